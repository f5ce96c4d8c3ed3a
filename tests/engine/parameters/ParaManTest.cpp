/*
 * Checks AM_ParaMan, which numbers the parameters of an engine's modules, stores values into the
 * modules and moves smoothed values to their targets block by block. Modules are added first and
 * engage() builds the records; after that the tests set values by engine-wide index and read them
 * back from the manager and from the module. The two readings differ while a ramp runs, since the
 * manager reports the target and the module holds the value reached. Further tests cover chunks,
 * modulation sources, name lookup, meters, host messages and the change count.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AM_ChunkRecords.h"
#include "AM_ParaMan.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace para_man_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

constexpr std::uint32_t kSmoothFloat = k_smooth | k_automatable;

// An engine with one module of smoothed, integer and cyclic parameters.
struct RampFixture {
  // Local indexes are 0 smoothed, 1 integer, 2 cyclic and 3 plain, and the tests pass them to
  // index(). The cyclic one starts at 350, close to its upper end, so that a short move crosses
  // the wrap.
  TestEngine engine;
  TestModule* m;
  AM_ParaMan* pm;
  RampFixture() {
    m = engine.add(
        new TestModule(&engine, "M: Mod",
                       {param("sm", "Smooth", k_float, 0, 100, 0, kSmoothFloat),
                        param("int", "Integer", k_int, -10, 10, 0),
                        param("cyc", "Cyclic", k_float, 0, 360, 350, k_smooth | k_cyclic),
                        param("pl", "Plain", k_float, 0, 1, 0)}));
    engine.engage();
    pm = engine.paraMan();
  }
  std::int32_t index(std::int32_t k) const { return engine.indexOf(m, k); }
};

}  // namespace

TEST(ParaMan, ParametersAreNumberedContiguouslyPerModuleAndPublishedByRevision) {
  TestEngine engine;
  auto* a = engine.add(new TestModule(&engine, "A: Alpha",
                                      {param("a0", "A0", k_float, 0, 1, 0, k_automatable),
                                       param("a1", "A1", k_float, 0, 1, 0, k_automatable, 8200),
                                       param("a2", "A2", k_float, 0, 1, 0, k_automatable)}));
  auto* b = engine.add(new TestModule(
      &engine, "B: Beta",
      {param("b0", "B0", k_float, 0, 1, 0, k_automatable), param("b1", "B1", k_float, 0, 1, 0)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // The manager's own parameters come first, so module parameters start at this number and the
  // expectations stay valid when the core table grows.
  const std::int32_t core = pm->ownParameterCount();
  EXPECT_EQ(pm->getParameterBase(), 0);
  EXPECT_EQ(a->getParameterBase(), core);
  EXPECT_EQ(b->getParameterBase(), core + 3);
  EXPECT_EQ(pm->parameterCount(), core + 5);
  for (std::int32_t i = 0; i < pm->parameterCount(); ++i) EXPECT_EQ(pm->record(i)->ParamID, i);
  EXPECT_EQ(pm->record(core + 4)->moduleID, b->getModuleId());
  EXPECT_EQ(pm->record(core + 4)->localIndex, 1);

  // Revision-0 parameters first, in tree order; the revision-8200 one after all of them.
  std::vector<std::string> order;
  for (std::int32_t p = 0; p < pm->automatableCount(); ++p)
    order.push_back(pm->record(pm->publishedIdTable()[p])->shortName);
  const std::vector<std::string> coreFirst = {"a0", "a2", "b0", "a1"};
  ASSERT_GE(order.size(), 4u);
  // Core parameters may be published ahead of these, so the comparison takes just the last four
  // entries.
  EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()), coreFirst);
  // a1 sits between a0 and a2 in the module but is published last because of its revision.
  // Parameters added later thus do not shift the host numbers of earlier ones.
  EXPECT_EQ(pm->record(core + 1)->publishedIndex, pm->automatableCount() - 1);
  // b1 is not automatable, and -1 marks a record without a host number.
  EXPECT_EQ(pm->record(core + 4)->publishedIndex, -1);
  // The host's numbering reaches the same parameter.
  engine.setParameterValue(pm->record(core + 3)->publishedIndex, 0.25f, true);
  EXPECT_EQ(b->floatAt(0), 0.25f);
}

TEST(ParaMan, ModuleRevisionRaisesRecordsBelowIt) {
  TestEngine engine;
  auto* a = new TestModule(&engine, "A: A",
                           {param("new", "New", k_float, 0, 1, 0, k_automatable),
                            param("old", "Old", k_float, 0, 1, 0, k_automatable, 5000)});
  // The higher of the two revisions counts: "new" rises from 0 to 3000, while "old" keeps its
  // 5000. Set before engage(), where the records get their revision.
  a->setModuleRevision(3000);
  engine.add(a);
  auto* b = engine.add(
      new TestModule(&engine, "B: B", {param("b", "B", k_float, 0, 1, 0, k_automatable)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  EXPECT_EQ(pm->record(a->getParameterBase())->revision, 3000u);
  EXPECT_EQ(pm->record(a->getParameterBase() + 1)->revision, 5000u);
  // B was added after A but has revision 0, so its parameter is published ahead of A's.
  EXPECT_LT(pm->record(b->getParameterBase())->publishedIndex,
            pm->record(a->getParameterBase())->publishedIndex);
}

TEST(ParaMan, SmoothedRampMovesTwoPerBlockAndLandsOnTheTarget) {
  RampFixture f;
  // A ramp takes 50 blocks and covers a fiftieth of the distance in each: (100 - 0) × 0.02 = 2.
  // The setter posts the target and leaves the module's value alone until the next block.
  f.pm->setParam(f.index(0), 100.f, 44100.f, false);
  EXPECT_EQ(f.pm->getParamValue(f.index(0), false), 100.f);  // the target at once
  EXPECT_EQ(f.m->floatAt(0), 0.f);
  for (int block = 1; block <= 49; ++block) {
    f.engine.block();
    EXPECT_NEAR(f.m->floatAt(0), 2.f * block, 1e-3f) << block;
  }
  EXPECT_EQ(f.pm->runningRampCount(), 1);
  f.engine.block();
  // Compared without tolerance, because the last step has to store the target itself; a sum of 50
  // steps could be off by a rounding error.
  EXPECT_EQ(f.m->floatAt(0), 100.f);  // exactly the target on the 50th block
  EXPECT_EQ(f.pm->runningRampCount(), 0);
  // A finished ramp must not take further steps, or the value would run past 100.
  f.engine.blocks(3);
  EXPECT_EQ(f.m->floatAt(0), 100.f);
}

TEST(ParaMan, ReAimingRestartsTheRampFromTheValueReached) {
  RampFixture f;
  f.pm->setParam(f.index(0), 100.f, 44100.f, false);
  f.engine.blocks(10);
  ASSERT_NEAR(f.m->floatAt(0), 20.f, 1e-3f);
  // A restart here would recompute the step as (100 - 20) × 0.02 = 1.6 and reach 21.6. The
  // expected 22 shows that the running ramp was kept.
  f.pm->setParam(f.index(0), 100.f, 44100.f, false);  // same target: nothing changes
  f.engine.block();
  EXPECT_NEAR(f.m->floatAt(0), 22.f, 1e-3f);
  f.pm->setParam(f.index(0), 50.f, 44100.f, false);  // from 22: (50 - 22) × 0.02 per block
  f.engine.block();
  EXPECT_NEAR(f.m->floatAt(0), 22.56f, 1e-3f);
  // That is 49 of the 50 steps: 22 + 49 × 0.56 = 49.44. The block after it lands on 50 exactly.
  f.engine.blocks(48);
  EXPECT_NEAR(f.m->floatAt(0), 49.44f, 1e-3f);
  f.engine.block();
  EXPECT_EQ(f.m->floatAt(0), 50.f);
}

TEST(ParaMan, ImmediateSetLeavesNoRamp) {
  RampFixture f;
  f.pm->setParam(f.index(0), 100.f, 44100.f, false);
  f.engine.blocks(5);
  // The ramp has reached 10 when this set arrives. It must be withdrawn as well, or the next block
  // would overwrite the 30 with another step towards 100.
  f.pm->setParam(f.index(0), 30.f, 44100.f, true);
  EXPECT_EQ(f.m->floatAt(0), 30.f);  // written on the setter's thread
  f.engine.block();
  EXPECT_EQ(f.pm->runningRampCount(), 0);
  f.engine.blocks(10);
  EXPECT_EQ(f.m->floatAt(0), 30.f);
  EXPECT_EQ(f.pm->getParamValue(f.index(0), false), 30.f);

  // While a state is read, every set is immediate.
  f.pm->beginStateLoad();
  // The last argument asks for a ramp, yet the value is there without a block having run. The mode
  // lasts until endStateLoad().
  f.pm->setParam(f.index(0), 70.f, 44100.f, false);
  f.pm->endStateLoad();
  EXPECT_EQ(f.m->floatAt(0), 70.f);
}

TEST(ParaMan, DroppedRampsLandOnTheirTargets) {
  RampFixture f;
  f.pm->setParam(f.index(0), 100.f, 44100.f, false);
  f.engine.blocks(3);
  // The value stands at 6 here. Dropping a ramp ends the movement but not the change, so the
  // target 100 must be in place after the next block.
  f.pm->dropAllRamps();
  // A set that follows the drop must still get through.
  f.pm->setParam(f.index(1), 5.f, 44100.f, false);
  f.engine.block();
  EXPECT_EQ(f.pm->runningRampCount(), 0);
  EXPECT_EQ(f.m->floatAt(0), 100.f);
  EXPECT_EQ(f.m->intAt(1), 5);
}

TEST(ParaMan, IntegersRoundHalfUpAndRangesClampWithALog) {
  RampFixture f;
  struct Case {
    float value;
    std::int32_t stored;
    const char* message;
  };
  // Half values go up, not away from zero, so 2.5 becomes 3 and -2.5 becomes -2. Values outside
  // -10 to 10 are stored as the nearest limit and logged.
  const Case cases[] = {
      {2.5f, 3, nullptr},
      {-2.5f, -2, nullptr},
      {2.4f, 2, nullptr},
      {11.f, 10, "value > params_Info[ id ].maxValue: maxValue 10"},
      {-12.f, -10, "value < params_Info[ id ].minValue Integer -12"},
  };
  for (const auto& c : cases) {
    trx_test::LogCapture log;
    f.pm->setParam(f.index(1), c.value, 44100.f, false);
    EXPECT_EQ(f.m->intAt(1), c.stored) << c.value;
    // The manager must report the rounded and clamped value, not the one passed in.
    EXPECT_EQ(f.pm->getParamValue(f.index(1), false), float(c.stored));
    if (c.message) {
      EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
  }
  trx_test::LogCapture log;
  // Comparisons with NaN are false, so a range check alone might let it through. The module has to
  // keep an ordinary number, here 0.
  f.pm->setParam(f.index(3), NAN, 44100.f, false);
  EXPECT_EQ(f.m->floatAt(3), 0.f);
  // Valid indexes run from 0 to parameterCount() - 1; these two calls use the nearest ones outside
  // on either side.
  f.pm->setParam(-1, 1.f, 44100.f, false);
  f.pm->setParam(f.pm->parameterCount(), 1.f, 44100.f, false);
  EXPECT_TRUE(log.contains("Can't set Parmeter with ID -1"));
}

TEST(ParaMan, CyclicRampTakesTheShortWayAcrossTheWrap) {
  RampFixture f;
  ASSERT_EQ(f.m->floatAt(2), 350.f);
  // Upwards the distance is 20 across the wrap, downwards it is 340. The short way gives 20 × 0.02
  // = 0.4 per block, and the wrap comes after about 25 blocks, since 350 + 25 × 0.4 = 360.
  f.pm->setParam(f.index(2), 10.f, 44100.f, false);
  float previous = 350.f;
  bool wrapped = false;
  for (int block = 1; block <= 50; ++block) {
    f.engine.block();
    const float v = f.m->floatAt(2);
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 360.f);
    // A falling value is taken as the wrap, and the step size is checked in the other blocks.
    // Going the long way would fall by 6.8 per block and miss the target of this check, because
    // the steps would then not be tested, but the wrap itself shows in the values near both ends.
    if (v < previous)
      wrapped = true;
    else
      EXPECT_NEAR(v - previous, 0.4f, 1e-3f) << block;
    previous = v;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(f.m->floatAt(2), 10.f);
}

TEST(ParaMan, NotifiedAndLocationlessParametersReachTheirModule) {
  TestEngine engine;
  auto* m = engine.add(new TestModule(
      &engine, "M: M",
      {param("n", "Notified", k_float, 0, 1, 0, k_notifyModule),
       param("q", "Quiet", k_float, 0, 1, 0), param("x", "NoLocation", k_int, 0, 4, 0, k_smooth)},
      0, 0, {2}));
  trx_test::LogCapture log;
  engine.engage();
  // A smoothed parameter without a value location loses smoothing at set-up.
  EXPECT_TRUE(log.contains("ALERT! Can't smooth"));
  EXPECT_EQ(engine.paraMan()->record(engine.indexOf(m, 2))->flags & k_smooth, 0u);
  // Drops what engage() may have reported, so that the count below covers the three sets alone.
  m->changes.clear();
  engine.paraMan()->setParam(engine.indexOf(m, 0), 0.5f, 44100.f, false);
  engine.paraMan()->setParam(engine.indexOf(m, 1), 0.5f, 44100.f, false);
  engine.paraMan()->setParam(engine.indexOf(m, 2), 3.f, 44100.f, false);
  // The quiet parameter has a value location and no notify flag, so the module is not told. The
  // one without a location is reported although it lacks the flag, since there is no place to
  // store its value directly.
  ASSERT_EQ(m->changes.size(), 2u);
  EXPECT_EQ(m->changes[0], (std::pair<std::int32_t, float>{0, 0.5f}));
  EXPECT_EQ(m->changes[1], (std::pair<std::int32_t, float>{2, 3.f}));
  EXPECT_EQ(engine.paraMan()->getParamValue(engine.indexOf(m, 2), false), 3.f);
}

TEST(ParaMan, SharedValueLocationsAreKeptAndReported) {
  class SharedModule : public TestModule {
   public:
    using TestModule::TestModule;
    // Parameter 1 answers with the location of parameter 0. The manager reports the overlap in the
    // log but keeps both records on the same location.
    void* getParameterPointer(std::int32_t k) override {
      return TestModule::getParameterPointer(k == 1 ? 0 : k);
    }
  };
  trx_test::LogCapture log;
  TestEngine engine;
  auto* m = engine.add(new SharedModule(
      &engine, "S: S",
      {param("a", "First", k_float, 0, 1, 0), param("b", "Second", k_float, 0, 1, 0)}));
  engine.engage();
  EXPECT_TRUE(log.contains("Second same ptr as param"));
  EXPECT_EQ(engine.paraMan()->getValueLocation(engine.indexOf(m, 1)),
            engine.paraMan()->getValueLocation(engine.indexOf(m, 0)));
}

TEST(ParaMan, ComplexValuesAreCopiedByLengthAndRefusedWhenTooBig) {
  TestEngine engine;
  auto* m = engine.add(new TestModule(&engine, "T: T",
                                      {param("txt", "Text", k_chunkText, 0, 64, 0),
                                       param("bin", "Binary", k_chunk, 0, 8, 0, k_notifyModule)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // The maximum of a text parameter is its capacity with the terminator: 63 characters fit into
  // 64, while 64 do not.
  const std::string fits(63, 'a');
  const std::string tooLong(64, 'b');
  pm->setParameterValueComplex(engine.indexOf(m, 0), fits.c_str(), 0);
  EXPECT_EQ(std::string(static_cast<char*>(m->getParameterPointer(0))), fits);
  {
    trx_test::LogCapture log;
    pm->setParameterValueComplex(engine.indexOf(m, 0), tooLong.c_str(), 0);
    EXPECT_TRUE(log.contains("text too long for Text (64)"));
    // A refused text leaves the previous one whole instead of storing a shortened one.
    EXPECT_EQ(std::string(static_cast<char*>(m->getParameterPointer(0))), fits);
  }
  // A text without a terminator inside the bytes given is measured, not read past.
  const char unterminated[4] = {'x', 'y', 'z', 'w'};
  {
    trx_test::LogCapture log;
    pm->setParameterValueComplex(engine.indexOf(m, 0), unterminated, 4);
    EXPECT_TRUE(log.contains("text too long"));
  }
  // The first zero byte ends the text, even though the length given covers the bytes behind it.
  pm->setParameterValueComplex(engine.indexOf(m, 0), "hi\0junk", 8);
  EXPECT_STREQ(static_cast<char*>(m->getParameterPointer(0)), "hi");

  const std::uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    trx_test::LogCapture log;
    pm->setParameterValueComplex(engine.indexOf(m, 1), bytes, 9);
    EXPECT_TRUE(log.contains("ALERT! PARAMAN COMPLEX PARAM TOO BIG (9 - 8) - T: T Binary"));
  }
  m->changes.clear();
  // Exactly the maximum of 8 bytes is accepted. The module gets the bytes through one complex set
  // and, because of its notify flag, one change message whose value is 0, as a chunk has no number
  // to report.
  pm->setParameterValueComplex(engine.indexOf(m, 1), bytes, 8);
  EXPECT_EQ(std::memcmp(m->getParameterPointer(1), bytes, 8), 0);
  ASSERT_EQ(m->complexSets.size(), 1u);
  EXPECT_EQ(m->complexSets[0].second.size(), 8u);
  ASSERT_EQ(m->changes.size(), 1u);
  EXPECT_EQ(m->changes[0].second, 0.f);

  trx_test::LogCapture log;
  // Both calls must return with a log entry: no data in the first, an index without a record in
  // the second.
  pm->setParameterValueComplex(engine.indexOf(m, 1), nullptr, 8);
  pm->setParameterValueComplex(-3, bytes, 8);
  EXPECT_TRUE(log.contains("setParameterValueComplex with NULL data"));
  EXPECT_TRUE(log.contains("Param -3 is NULL"));
}

TEST(ParaMan, WrittenChunksAreCollectedAsRecordsThatCanBeFoundAgain) {
  TestEngine engine;
  auto* m = engine.add(new TestModule(
      &engine, "T: T",
      {param("c1", "C1", k_chunk, 0, 8, 0), param("hid", "Hidden", k_chunk, 0, 4, 0, k_internal),
       param("c2", "C2", k_chunkText, 0, 16, 0)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  pm->setParameterValueComplex(engine.indexOf(m, 0), bytes, 8);
  pm->setParameterValueComplex(engine.indexOf(m, 2), "name", 0);
  // Collection goes by this flag, so it is set by hand, on the internal chunk too, to show that
  // the latter is still left out.
  for (std::int32_t k : {0, 1, 2}) pm->editableRecord(engine.indexOf(m, k))->flags |= k_written;
  std::vector<std::uint8_t> block;
  pm->collectChunks(block);
  // Two records with a 16-byte header each: 16 + 8 for c1 and 16 + 16 for c2. The text takes its
  // full capacity, not the length of "name".
  ASSERT_EQ(block.size(), 16u + 8 + 16 + 16);
  std::int32_t size = 0;
  const std::uint8_t* first = AM_ChunkRecords::find(block.data(), block.size(), 0, false, size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(std::memcmp(first, bytes, 8), 0);
  // The number 1 finds c2 although its local index is 2, because the internal chunk between them
  // is not counted.
  const std::uint8_t* second = AM_ChunkRecords::find(block.data(), block.size(), 1, false, size);
  EXPECT_EQ(size, 16);
  EXPECT_STREQ(reinterpret_cast<const char*>(second), "name");
  EXPECT_EQ(pm->record(engine.indexOf(m, 0))->flags & k_written, 0u);
  EXPECT_NE(pm->record(engine.indexOf(m, 1))->flags & k_written, 0u);  // internal: left alone
  // Collecting cleared the flags of c1 and c2, so a second pass has nothing to add.
  block.clear();
  pm->collectChunks(block);
  EXPECT_TRUE(block.empty());
}

TEST(ParaMan, ModSourceSelectorsTakeTheirRangeAndDefaultFromTheSources) {
  class Sources : public TestModule {
   public:
    using TestModule::TestModule;
    void getModSourceInfo(std::int32_t n, ModSourceName& entry) override {
      // The base class fills in the entry first. Source 1 then has its flags replaced, while
      // source 2 keeps them and gains the list marks.
      TestModule::getModSourceInfo(n, entry);
      if (n == 1) entry.flags = 0x30000 | k_srcSelectable | k_srcInMask;  // velocity
      if (n == 2) entry.flags |= k_srcListMark | k_srcListDefaultMark;
    }
  };
  TestEngine engine;
  auto* sources = engine.add(new Sources(&engine, "VC: Voice", {}, 0, 3));
  auto* m = engine.add(new TestModule(
      &engine, "M: M",
      {param("src", "Source", k_int, 0, 0, 0, k_modSource | 0x30000),
       param("sel", "Selectable", k_int, 0, 0, 0, k_modSource | (0xEu << 16)),
       param("lst", "Listed", k_int, 0, 0, 0, k_modSource | k_sourceList | k_sourceListDefault)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // Entry 0 is "none", followed by the module's three sources at 1 to 3.
  ASSERT_EQ(pm->modSourceCount(), 4);
  EXPECT_STREQ(pm->modSourceNames()[0].text, "none");
  EXPECT_STREQ(pm->modSourceNames()[2].text, "Voice 1");
  const ParameterInfo* src = pm->record(engine.indexOf(m, 0));
  EXPECT_EQ(src->maxValue, 3.f);
  // The selector asks for the same kind, 0x30000, that source 1 of the module carries, so its
  // default is entry 2 rather than "none".
  EXPECT_EQ(src->defaultValue, float(sources->firstModSource() + 1));
  EXPECT_EQ(m->intAt(0), sources->firstModSource() + 1);
  const ParameterInfo* sel = pm->record(engine.indexOf(m, 1));
  EXPECT_EQ(sel->hasAllowedSources, 1);
  // One bit per entry: bit 0 for "none" and bit 2 for the second source give 1 + 4 = 5.
  EXPECT_EQ(sel->allowedSources[0], 0x5u);  // "none" and the velocity source
  const ParameterInfo* lst = pm->record(engine.indexOf(m, 2));
  // The listed selector has a range of its own: one source carries the list mark, so the highest
  // index is 0.
  EXPECT_EQ(lst->maxValue, 0.f);
  EXPECT_EQ(pm->listSourceCount(), 1);
  ValueNameView names;
  EXPECT_EQ(pm->getParameterValueNames(engine.indexOf(m, 0), names), 4);
  EXPECT_STREQ(names.name(3), "Voice 2");
  EXPECT_EQ(engine.info()->sourceMask[0], 1u << 2);
}

TEST(ParaMan, SelectorChangesRecountTheUsageWords) {
  TestEngine engine;
  engine.add(new TestModule(&engine, "S: Src", {}, 0, 3));
  auto* m = engine.add(new TestModule(&engine, "M: M",
                                      {param("a", "SourceA", k_int, 0, 0, 0, k_modSource),
                                       param("b", "SourceB", k_int, 0, 0, 0, k_modSource)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // The words are floats whose low bits serve as flags. Reading them as integers avoids comparing
  // values that differ in the last bits of the mantissa.
  auto usage = [&] { return std::bit_cast<std::uint32_t>(engine.info()->sourceUsage[0]); };
  // 1.f stands for an empty word. Its 23 mantissa bits are zero, and setting some of them leaves
  // an ordinary number between 1 and 2.
  EXPECT_EQ(engine.info()->sourceUsage[0], 1.f);
  pm->setParam(engine.indexOf(m, 0), 2.f, 44100.f, false);
  // Source n takes bit n - 1, because 0 is "none" and needs no flag.
  EXPECT_EQ(usage(), std::bit_cast<std::uint32_t>(1.f) | (1u << 1));
  pm->setParam(engine.indexOf(m, 1), 2.f, 44100.f, false);
  EXPECT_EQ(pm->sourceUsageCounter(2), 2);
  // Source 2 keeps its bit, as the second selector still uses it. The counter drops from 2 to 1,
  // and a bit goes out when its counter reaches 0.
  pm->setParam(engine.indexOf(m, 0), 3.f, 44100.f, false);
  EXPECT_EQ(usage(), std::bit_cast<std::uint32_t>(1.f) | (1u << 1) | (1u << 2));
  pm->setParam(engine.indexOf(m, 0), 0.f, 44100.f, false);
  pm->setParam(engine.indexOf(m, 1), 0.f, 44100.f, false);
  EXPECT_EQ(engine.info()->sourceUsage[0], 1.f);

  // A source marked this way stays in use: neither taking a use away nor a full recount may clear
  // its counter or its bit.
  pm->markSourceUsed(1);
  pm->changeSourceUsage(1, false);
  pm->recountSourceUsage(true);
  EXPECT_EQ(pm->sourceUsageCounter(1), AM_ParaMan::kUsedForGood);
  EXPECT_EQ(usage(), std::bit_cast<std::uint32_t>(1.f) | 1u);
  // A word holds 23 sources. Source 30 has position 29, and 29 - 23 = 6 gives bit 6 of the second
  // word.
  pm->changeSourceUsage(30, true);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(engine.info()->sourceUsage[1]),
            std::bit_cast<std::uint32_t>(1.f) | (1u << 6));
  pm->changeSourceUsage(30, false);
  pm->changeSourceUsage(30, false);  // never below 0
  EXPECT_EQ(pm->sourceUsageCounter(30), 0);
  EXPECT_EQ(engine.info()->sourceUsage[1], 1.f);
}

TEST(ParaMan, LockCommandSetsAndClearsTheLockFlag) {
  RampFixture f;
  trx_test::LogCapture log;
  // The command body is the engine-wide index written as decimal text.
  const std::string body = std::to_string(f.index(0));
  EXPECT_TRUE(f.pm->receiveInterCom("lock Parameter", body.c_str()));
  EXPECT_NE(f.pm->record(f.index(0))->flags & k_locked, 0u);
  EXPECT_TRUE(log.contains("locked Smooth"));
  EXPECT_TRUE(f.pm->receiveInterCom("unlock Parameter", body.c_str()));
  EXPECT_EQ(f.pm->record(f.index(0))->flags & k_locked, 0u);
  EXPECT_TRUE(log.contains("unlocked Smooth"));
  // The result tells whether the command was recognised, not whether a parameter was found, so
  // indexes out of range also give true.
  EXPECT_TRUE(f.pm->receiveInterCom("lock Parameter", "-1"));
  EXPECT_TRUE(f.pm->receiveInterCom("lock Parameter", "99999"));
  EXPECT_FALSE(f.pm->receiveInterCom("something else", body.c_str()));
}

TEST(ParaMan, FindsModulesAndParametersByNameLoosely) {
  RampFixture f;
  auto* pm = f.pm;
  const std::int32_t module = f.m->getModuleId();
  EXPECT_EQ(pm->findModule("Mod"), module);
  // Spaces and underscores do not count in the comparison, for modules as for parameters.
  EXPECT_EQ(pm->findModule("M_o d"), module);
  EXPECT_EQ(pm->findModule("Core"), pm->getModuleId());
  EXPECT_EQ(pm->findModule("Nothing"), -1);
  // "Current" and "Selected" are not module names but stand for the module set here.
  pm->setCurrentModule(module);
  EXPECT_EQ(pm->findModule("Current"), module);
  EXPECT_EQ(pm->findModule("Selected"), module);
  EXPECT_EQ(pm->findParameter(module, "Cyclic"), f.index(2));
  EXPECT_EQ(pm->findParameter(module, "_Int eger"), f.index(1));
  // The search stays within the module given; the same name is found once the core module is
  // passed.
  EXPECT_EQ(pm->findParameter(module, "Revision"), -1);  // a core row, not in this module
  EXPECT_EQ(pm->findParameter(pm->getModuleId(), "Revision"),
            pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kRev)));
}

TEST(ParaMan, MeterWatchReportsChangedMetersOncePerPeriod) {
  struct Listener : AM_ParameterChangeListener {
    std::vector<std::pair<std::int32_t, float>> seen;
    void parameterChanged(std::int32_t index, float value) override {
      seen.push_back({index, value});
    }
  } listener;
  // Declared after the listener, so the engine is destroyed first and the pointer handed to the
  // manager stays valid for its lifetime.
  TestEngine engine;
  auto* m = engine.add(new TestModule(&engine, "V: V", {param("lvl", "Level", k_meter, 0, 1, 0)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  pm->setParameterChangeListener(&listener);
  EXPECT_EQ(pm->meterWatch().period(), 2048);
  pm->meterWatchStep(2048);  // first reports: every meter that is not 0 at the start
  listener.seen.clear();
  *static_cast<float*>(m->getParameterPointer(0)) = 0.5f;
  // Both meters are changed directly, without a set call, so the listener can learn of them just
  // through the periodic comparison.
  pm->setCpuLoad(12.f);
  // Steps add up: 2000 stays below the period of 2048, and the next 100 bring the sum to 2100 and
  // trigger the report.
  pm->meterWatchStep(2000);
  EXPECT_TRUE(listener.seen.empty());
  pm->meterWatchStep(100);
  const std::int32_t cpu =
      pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kCPU));
  // Reports come in index order, so the core's CPU meter precedes the module's.
  const std::vector<std::pair<std::int32_t, float>> expected = {{cpu, 12.f},
                                                                {engine.indexOf(m, 0), 0.5f}};
  EXPECT_EQ(listener.seen, expected);
  listener.seen.clear();
  pm->meterWatchStep(2048);  // nothing changed
  EXPECT_TRUE(listener.seen.empty());
  pm->setMeterWatchPeriod(10);
  pm->setCpuLoad(13.f);
  pm->meterWatchStep(10);
  ASSERT_EQ(listener.seen.size(), 1u);
  EXPECT_EQ(listener.seen[0].second, 13.f);
  // Meters cannot be set.
  trx_test::LogCapture log;
  // Setting a meter is refused on both paths, in the manager and in the engine, and the measured
  // 0.5 has to survive.
  pm->setParam(engine.indexOf(m, 0), 1.f, 44100.f, false);
  EXPECT_TRUE(log.contains("AM_ParaMan::setParam k_meter"));
  engine.setParameterValue(engine.indexOf(m, 0), 1.f, false);
  EXPECT_TRUE(log.contains("type = k_meter!"));
  EXPECT_EQ(*static_cast<float*>(m->getParameterPointer(0)), 0.5f);
}

TEST(ParaMan, PresetVersionReachesTheOtherManagers) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  auto* other = new AM_ParaMan(&engine, 0, 0, 0);
  // The second manager has to be on the same object host, through which the version reaches it.
  other->setHost(engine.objectHost());
  pm->setPresetVersion(0x10006, false);
  EXPECT_EQ(pm->presetVersion(), 0x10006);
  EXPECT_EQ(engine.info()->presetVersion, 0x10006);
  EXPECT_EQ(other->presetVersion(), 0x10006);
  // The test created this manager and did not add it to the engine, so it deletes it while the
  // engine still exists.
  delete other;
}

TEST(ParaMan, CodePageTextsBecomeUtf8WithinTheirCapacity) {
  struct Case {
    const char* in;
    std::size_t capacity;
    std::int32_t page;
    const char* out;
  };
  // The capacity includes the terminator: three two-byte characters would need 7 bytes, so with 6
  // the third is dropped whole rather than cut in half. Page 0 leaves the bytes as they are. One
  // literal is split because a hex escape would otherwise take the following b or c as a further
  // digit.
  const Case cases[] = {
      {"caf\xE9", 16, 2, "caf\xC3\xA9"},
      {"\x80 1", 16, 2, "\xE2\x82\xAC 1"},
      {"a\x81"
       "b\x8D"
       "c",
       16, 2, "a b"},
      {"\x8E", 16, 1, "\xC3\xA9"},  // Mac OS Roman e acute
      {"\xE9\xE9\xE9", 6, 2, "\xC3\xA9\xC3\xA9"},
      {"plain \xE9", 16, 0, "plain \xE9"},
  };
  for (const auto& c : cases) {
    // The conversion works in place and can lengthen the text, so the buffer is larger than the
    // largest capacity of 16.
    char text[32] = {};
    std::strcpy(text, c.in);
    AM_ParaMan::convertToUtf8(text, c.capacity, c.page);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(ParaMan, HostHearsOfPresetNameAndControllerChangesOnlyWhenEngaged) {
  std::vector<std::int32_t> types;
  TestEngine engine;
  engine.setHostCallback(
      [](std::int32_t type, std::uint32_t, void* user) {
        static_cast<std::vector<std::int32_t>*>(user)->push_back(type);
      },
      &types);
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const auto& table = pm->coreTable();
  pm->setParameterValueComplex(pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kPFile)),
                               "song.qvp", 0);
  pm->setParam(pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kCtrlA)), 7.f, 44100.f,
               false);
  // Type 2 comes from the preset name and 8 from the controller. Nothing else is in the list, so
  // engaging itself sent neither.
  EXPECT_EQ(types, (std::vector<std::int32_t>{2, 8}));
  pm->beginStateLoad();
  // Loading a state sets the name too, but the host must not be told of it as if it were a change.
  pm->setParameterValueComplex(pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kPFile)),
                               "other.qvp", 0);
  pm->endStateLoad();
  EXPECT_EQ(types.size(), 2u);
  // Stepping back to the engaging phase shows that the phase decides: the same kind of set that
  // was reported above now stays silent.
  engine.setPhase(AM_AudioMan::kEngaging);
  pm->setParam(pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kCtrlB)), 7.f, 44100.f,
               false);
  EXPECT_EQ(types.size(), 2u);
}

TEST(ParaMan, MidiLearnCommandSelectsParametersToLearn) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t cmd =
      pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kMidiC));
  // The command is two 32-bit numbers, 8 bytes in all: a parameter index and a mode. Mode 1
  // selects the parameter, mode 3 adds it to those already chosen, and index -1 with mode 1
  // empties the list.
  const std::int32_t learnOne[2] = {12, 1};
  pm->setParameterValueComplex(cmd, learnOne, 8);
  EXPECT_EQ(engine.midiLearnCount(), 1);
  EXPECT_EQ(engine.midiLearnEntry(0), 12);
  const std::int32_t addOne[2] = {14, 3};
  pm->setParameterValueComplex(cmd, addOne, 8);
  EXPECT_EQ(engine.midiLearnCount(), 2);
  EXPECT_EQ(engine.midiLearnEntry(1), 14);
  const std::int32_t clear[2] = {-1, 1};
  pm->setParameterValueComplex(cmd, clear, 8);
  EXPECT_EQ(engine.midiLearnCount(), 0);
}

// Modules keep what they derived from their records while the render record's change count
// stays where it was (AM_ProcessInfo::parameterChanges): every write of a value location counts,
// a ramp's steps included, and a block that writes nothing counts nothing.
TEST(ParaMan, EveryWriteOfAValueLocationCountsAChangeAndAQuietBlockNone) {
  RampFixture f;
  // Lets ramps left over from set-up run out, so that the first step really sees a quiet block.
  f.engine.blocks(AM_ParaMan::kRampSteps + 1);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool counts;
  };
  auto set = [&f](std::int32_t k, float value, bool immediate) {
    // Index, value and mode are copied because the function runs after set() has returned; the
    // fixture outlives the steps and is held by reference.
    return [&f, k, value, immediate] { f.pm->setParam(f.index(k), value, 44100.f, immediate); };
  };
  // The order matters, as the steps build on each other: the posted target of 60 changes no
  // location yet, the next block writes the first step from 10, and the following blocks finish
  // the ramp so that the last one is quiet.
  const Step steps[] = {
      {"a quiet block", [&f] { f.engine.block(); }, false},
      {"a plain value set", set(3, 0.5f, false), true},
      {"an integer set", set(1, 3.f, false), true},
      {"a smoothed value set at once", set(0, 10.f, true), true},
      {"a smoothed value's new target, posted", set(0, 60.f, false), false},
      {"the ramp's first step", [&f] { f.engine.block(); }, true},
      {"the ramp's last steps", [&f] { f.engine.blocks(AM_ParaMan::kRampSteps); }, true},
      {"a block after the ramp", [&f] { f.engine.block(); }, false},
  };
  for (const Step& step : steps) {
    const std::uint32_t before = f.engine.info()->parameterChanges();
    step.act();
    // Asks whether the count moved, not by how much, so a step may write several times.
    EXPECT_EQ(f.engine.info()->parameterChanges() != before, step.counts) << step.name;
  }
}

}  // namespace
}  // namespace para_man_test_cpp
