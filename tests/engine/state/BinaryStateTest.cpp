/*
 * These tests pin down the parameter manager's binary snapshot: its record layout, what it leaves
 * out, what it restores and how it fits a buffer that is too small. A snapshot needs a state taken
 * beforehand, so the tests call getState or takeState first and then getBinaryState, whose bytes
 * go to recordsOf for inspection or back through setBinaryState. Where values change in between,
 * the bytes are first copied into a vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AM_ParaMan.h"
#include "LogCapture.h"
#include "StateEngine.h"

namespace binary_state_test_cpp {
namespace {

using namespace trx_test;

namespace {

struct Record {
  std::size_t offset;
  std::uint16_t size;
  std::uint16_t index;
};

// The records of a snapshot, up to the one of size 0.
std::vector<Record> recordsOf(const std::uint8_t* snapshot, std::size_t length) {
  std::vector<Record> records;
  std::size_t offset = 0;
  while (offset + 4 <= length) {
    Record r{offset, 0, 0};
    std::memcpy(&r.size, snapshot + offset, 2);
    std::memcpy(&r.index, snapshot + offset + 2, 2);
    if (r.size == 0) break;
    records.push_back(r);
    offset += 4 + ((r.size + 3u) & ~3u);
  }
  return records;
}

}  // namespace

TEST(BinaryState, NeedsAStateTakenFirst) {
  StateEngine e;
  LogCapture log;
  // Starting at -1 shows that the 0 expected below was written by the call and was not there
  // before.
  std::int32_t size = -1;
  EXPECT_EQ(e.pm->getBinaryState(size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST(BinaryState, RecordsStartAtMultiplesOfFourAndEndWithSizeZero) {
  TestEngine engine;
  auto* m = engine.add(new TestModule(
      &engine, "M: M",
      {param("a", "A", k_float, 0, 10, 1), param("six", "Six", k_chunk, 0, 6, 0),
       param("b", "B", k_int, 0, 10, 2), param("t", "T", k_float, 0, 1, 0, k_transient)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // Six bytes are no multiple of four, so this chunk forces two bytes of padding into the
  // snapshot.
  const std::uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  pm->setParameterValueComplex(engine.indexOf(m, 1), six, 6);
  std::int32_t size = 0;
  // With no buffer to fill, this call serves to take the state that getBinaryState depends on.
  pm->getState(size, 0, nullptr);
  const std::uint8_t* snapshot = pm->getBinaryState(size);
  ASSERT_NE(snapshot, nullptr);
  const auto records = recordsOf(snapshot, std::size_t(size));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].index, 0xFFFF);  // the version record comes first
  EXPECT_EQ(records[0].size, 4);
  std::size_t values = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    EXPECT_EQ(r.offset % 4, 0u);
    // The version record's index 0xFFFF is no place in the parameter table and must not be looked
    // up there.
    const ParameterInfo* info = r.index == 0xFFFF ? nullptr : pm->record(r.index);
    if (info && valueKind(info->valueType) != k_chunk) ++values;
    if (r.index == engine.indexOf(m, 1)) {
      EXPECT_EQ(r.size, 6);
      EXPECT_EQ(std::memcmp(snapshot + r.offset + 4, six, 6), 0);
      // 4 + 6 + 2 filler bytes.
      ASSERT_LT(i + 1, records.size());
      EXPECT_EQ(records[i + 1].offset, r.offset + 12);
    }
    EXPECT_NE(r.index, engine.indexOf(m, 3));  // transient values are not kept
    end = r.offset + 4 + ((r.size + 3u) & ~3u);
  }
  // The walk stopped at a header of size 0 right after the last record, and 20 bytes are left from
  // there to the end of the snapshot.
  EXPECT_EQ(std::size_t(size), end + 20);
  // Every stored value of the table: the module's three and the core's.
  std::size_t expected = 0;
  for (std::int32_t i = 0; i < pm->parameterCount(); ++i) {
    const ParameterInfo* info = pm->record(i);
    // Chunks are skipped here because the loop above did not count them either. Both sides must
    // leave out the same kinds, or the totals drift apart.
    if (info->valueType == k_meter || valueKind(info->valueType) == k_chunk) continue;
    if (info->flags & (k_internal | k_transient | k_instance)) continue;
    ++expected;
  }
  EXPECT_EQ(values, expected);
}

TEST(BinaryState, SnapshotRestoresValuesButNotLockedOnes) {
  StateEngine e;
  e.set(e.env, kAtk, 42);
  e.set(e.env, kCnt, -3);
  e.set(e.osc2, 0, 5.5f);
  e.setText(e.env, kName, "snap");
  e.takeState();
  std::int32_t size = 0;
  const std::uint8_t* taken = e.pm->getBinaryState(size);
  const std::vector<std::uint8_t> snapshot(taken, taken + size);

  e.set(e.env, kAtk, 1);
  e.set(e.env, kCnt, 9);
  e.set(e.osc2, 0, 0);
  e.setText(e.env, kName, "other");
  // The lock is set after the snapshot was taken, so the snapshot does hold -3 for this parameter.
  // It is the restore that passes over it, and 9 stays.
  e.pm->editableRecord(e.index(e.env, kCnt))->flags |= k_locked;
  e.pm->setBinaryState(snapshot.data(), snapshot.size());
  EXPECT_EQ(e.value(e.env, kAtk), 42.f);
  EXPECT_EQ(e.value(e.env, kCnt), 9.f);
  EXPECT_EQ(e.value(e.osc2, 0), 5.5f);
  EXPECT_EQ(e.text(e.env, kName), "snap");

  // A snapshot cut short applies what it holds and stops.
  e.set(e.env, kAtk, 1);
  LogCapture log;
  // Half the length may end inside a record, and 3 bytes are less than one header. Nothing is
  // compared afterwards; the check is that both calls return.
  e.pm->setBinaryState(snapshot.data(), snapshot.size() / 2);
  e.pm->setBinaryState(snapshot.data(), 3);
  SUCCEED();
}

TEST(BinaryState, InactiveModulesAreLeftOutAndKeepTheirValues) {
  TestEngine engine;
  auto* idle = engine.add(new TestModule(&engine, "MOD1: Mod1",
                                         {param("Amt", "Amount", k_float, 0, 1, 0.5f)},
                                         AM_AudioObject::k_typeModSource, 1));
  auto* amp =
      engine.add(new TestModule(&engine, "AMP: Amp", {param("Gain", "Gain", k_float, 0, 1, 1)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  std::int32_t size = 0;
  pm->getState(size, 0, nullptr);
  const std::uint8_t* taken = pm->getBinaryState(size);
  const std::vector<std::uint8_t> snapshot(taken, taken + size);
  for (const Record& r : recordsOf(snapshot.data(), snapshot.size()))
    EXPECT_NE(r.index, engine.indexOf(idle, 0));
  // Both values move away from the snapshot's. The idle module has no record, so its 0.25 stays,
  // while the amplifier returns from 0.75 to 1.
  pm->setParam(engine.indexOf(idle, 0), 0.25f, 44100.f, true);
  pm->setParam(engine.indexOf(amp, 0), 0.75f, 44100.f, true);
  pm->setBinaryState(snapshot.data(), snapshot.size());
  EXPECT_EQ(pm->getParamValue(engine.indexOf(idle, 0), false), 0.25f);
  EXPECT_EQ(pm->getParamValue(engine.indexOf(amp, 0), false), 1.f);
}

TEST(BinaryState, AfterAModulePresetTheSnapshotStaysInsideTheSmallerBuffer) {
  // A module preset's text sizes the manager's buffer for one small module; the snapshot that
  // follows covers the whole engine and must leave out what does not fit. Chunk sizes around
  // the room left at the chunk (found by halving) are tried, padded and not; records after the
  // chunk would be written past the buffer if its room were miscounted.
  struct Engine {
    TestEngine engine;
    TestModule* small;
    TestModule* big;
    explicit Engine(std::int32_t chunk) {
      small =
          engine.add(new TestModule(&engine, "SML: Small", {param("x", "X", k_float, 0, 1, 0)}));
      // The chunk is the first parameter of the big module, so its 64 floats come after it in the
      // table.
      std::vector<ParameterInfo> params{param("c", "Chunk", k_chunk, 0, float(chunk), 0)};
      for (std::int32_t i = 0; i < 64; ++i) {
        const std::string name = "v" + std::to_string(i);
        params.push_back(param(name.c_str(), name.c_str(), k_float, 0, 100, float(i)));
      }
      big = engine.add(new TestModule(&engine, "BIG: Big", params));
      engine.engage();
    }
    // The snapshot taken right after the small module's preset text.
    std::vector<std::uint8_t> snapshot() {
      AM_ParaMan* pm = engine.paraMan();
      const std::int32_t selMod =
          pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kSelMod));
      // With the small module selected, getState produces the short text. The selection goes back
      // to 0 before the snapshot is taken, and no further getState may come between, since it
      // would size the buffer anew.
      pm->setParam(selMod, float(small->getModuleId()), 44100.f, true);
      std::int32_t size = 0;
      pm->getState(size, 0, nullptr);
      pm->setParam(selMod, 0.f, 44100.f, true);
      const std::uint8_t* data = pm->getBinaryState(size);
      return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    }
    bool hasChunk(const std::vector<std::uint8_t>& s) {
      const std::int32_t index = engine.indexOf(big, 0);
      for (const Record& r : recordsOf(s.data(), s.size()))
        if (r.index == index) return true;
      return false;
    }
  };
  std::int32_t low = 1;
  std::int32_t high = 0xFFFF;
  // A chunk of size low is taken to fit and one of size high not to. The first try is (1 + 65535)
  // / 2 = 32768, and each round halves the gap until low is the largest size found to fit, after
  // about 16 engines.
  while (high - low > 1) {
    const std::int32_t mid = (low + high) / 2;
    Engine e(mid);
    (e.hasChunk(e.snapshot()) ? low : high) = mid;
  }
  // Up to 17 sizes around the limit cover every remainder modulo four on both sides of it, with 1
  // as the smallest size.
  for (std::int32_t chunk = std::max(1, low - 8); chunk <= low + 8; ++chunk) {
    Engine e(chunk);
    const std::vector<std::uint8_t> s = e.snapshot();
    ASSERT_GE(s.size(), 20u) << chunk;
    const auto records = recordsOf(s.data(), s.size());
    ASSERT_FALSE(records.empty()) << chunk;
    const Record& last = records.back();
    EXPECT_LE(last.offset + 4 + ((last.size + 3u) & ~3u) + 20, s.size()) << chunk;
    // What the snapshot holds is what it gives back.
    Engine f(chunk);
    // The receiving engine is built with the same chunk size, so both tables match index for
    // index, and its values are still the defaults.
    f.engine.paraMan()->setBinaryState(s.data(), s.size());
    for (const Record& r : records) {
      // The version record falls in the skipped index range, and only records of four bytes are
      // compared as single numbers.
      if (r.index >= 0xFFF1 || r.size != 4) continue;
      EXPECT_EQ(f.engine.paraMan()->getParamValue(r.index, false),
                e.engine.paraMan()->getParamValue(r.index, false))
          << chunk << " " << r.index;
    }
  }
}

}  // namespace
}  // namespace binary_state_test_cpp
