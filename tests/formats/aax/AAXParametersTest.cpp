// AM_AAX_Parameters through the test host: parameter ids and declarations, host moves and the
// bypass packet, the private data, the 'Qorv' chunk, the custom-data channel of the editor with
// undersized buffers and indices out of range, the engine's notices, and the end of an instance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AAXTestHost.h"
#include "AM_AAX_Chunk.h"
#include "AM_ModuleDescription.h"
#include "LogCapture.h"

namespace aax_parameters_test_cpp {
namespace {

namespace {

using trx_test::AAXEnvironment;
using trx_test::AAXHost;
using trx_test::AAXInstance;
using P = AM_AAX_Parameters;

// The one chunk id the effect answers for; the tests below send another to see it ignored.
constexpr AAX_CTypeID kQorv = AAX_fourCharCode("Qorv");

// Ids are written in lower-case hexadecimal without leading zeros and read in either case. Reading
// stops at the first character that is no digit: "1ax" gives 1 * 16 + 10 = 26. With no digit in
// front the answer is 0, which is also the index of a real parameter, so a caller can't tell a
// foreign id from parameter 0 by this result alone.
TEST(AAXParameterIds, HexadecimalBothWays) {
  const std::pair<std::int32_t, const char*> ids[] = {{0, "0"},   {9, "9"},    {10, "a"},
                                                      {26, "1a"}, {255, "ff"}, {4096, "1000"}};
  for (const auto& [index, id] : ids) {
    EXPECT_EQ(P::makeAAXParamID(index), id);
    EXPECT_EQ(P::automatableIndexOfID(id), index) << id;
  }
  const std::pair<const char*, std::int32_t> read[] = {
      {"1A", 26}, {"Ff", 255}, {"1ax", 26}, {"zz", 0}, {"", 0}, {"MasterBypassID", 0}, {"-1", 0}};
  for (const auto& [id, index] : read) EXPECT_EQ(P::automatableIndexOfID(id), index) << id;
  EXPECT_EQ(P::automatableIndexOfID(nullptr), 0);
  for (std::int32_t i = 0; i < 5000; ++i)
    ASSERT_EQ(P::automatableIndexOfID(P::makeAAXParamID(i).c_str()), i);
}

// Members are built in the order written: the environment, the host, the instance, then the
// references into it. Reordering them would bind the references too early, and they are valid only
// while the instance lives.
struct AAXInstanceTest : ::testing::Test {
  AAXEnvironment env;
  AAXHost host;
  std::unique_ptr<AAXInstance> instance = std::make_unique<AAXInstance>(host, 0, 1);
  AAXInstance& aax = *instance;
  AM_AAX_Parameters& effect = *aax.aax;
  trx_test::AAXTestProduct& engine = aax.product();

  // Two numberings meet here. aaxIndex turns the test product's local number into the engine's
  // index over all parameters; getAutomatableIndex turns that into the position among the
  // automatable ones, which is the number the host's ids are made of.
  std::int32_t automatable(std::int32_t local) {
    return engine.getAutomatableIndex(engine.aaxIndex(local));
  }
  std::string idOf(std::int32_t local) { return P::makeAAXParamID(automatable(local)); }
  // Null when the parameter is not declared to the host.
  AAX_IParameter* parameter(std::int32_t local) {
    return effect.parameterManager().GetParameterByID(idOf(local).c_str());
  }
};

// The bypass is the effect's own parameter and sits at position 0, ahead of those of the engine.
// That is why the manager must hold one more than the loop counts.
TEST_F(AAXInstanceTest, DeclaresTheBypassAndEveryAutomatableParameterButMeters) {
  ASSERT_EQ(aax.initResult, AAX_SUCCESS);
  const AAX_ParameterManager& m = effect.parameterManager();
  AAX_IParameter* bypass = m.GetParameter(0);
  ASSERT_NE(bypass, nullptr);
  EXPECT_EQ(bypass->Identifier(), "MasterBypassID");
  EXPECT_EQ(bypass->Name(), "Master Bypass");
  EXPECT_EQ(bypass->GetNumberOfSteps(), 2u);
  EXPECT_EQ(bypass->GetType(), AAX_ParameterType::Discrete);
  EXPECT_EQ(bypass->ValueText(), "bypass");

  std::int32_t declared = 0, meters = 0;
  for (std::int32_t i = 0; i < engine.getNumParameters(true); ++i) {
    // Asked with true, the engine counts automatable parameters only, the same numbering
    // makeAAXParamID expects.
    const ParameterInfo* rec = engine.getParameterInfo(i, true);
    AAX_IParameter* p = m.GetParameterByID(P::makeAAXParamID(i).c_str());
    // A meter has a place in the automatable numbering but is not declared, so the ids the host
    // sees may have gaps.
    if (valueKind(rec->valueType) == k_meter) {
      EXPECT_EQ(p, nullptr);
      ++meters;
      continue;
    }
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(p->Name(), rec->longName);
    EXPECT_EQ(p->GetType(), AAX_ParameterType::Continuous);
    ++declared;
  }
  // Makes sure the product has a meter at all; otherwise the null check in the loop would never
  // have run.
  EXPECT_GE(meters, 1);
  EXPECT_EQ(m.NumParameters(), declared + 1);

  // Steps: integer 0..3 -> 3, float -1..1 -> 200; defaults are the engine's values.
  EXPECT_EQ(parameter(1)->GetNumberOfSteps(), 3u);
  // The integer's count is that of the gaps between its values, 3 - 0, not of its four values. The
  // float's span of 2 in 200 steps makes 0.01 each.
  EXPECT_EQ(parameter(0)->GetNumberOfSteps(), 200u);
  // -1 and, below, 9 lie outside the parameters' ranges, so a getter that answers true without
  // writing is noticed.
  std::int32_t refresh = -1;
  EXPECT_TRUE(parameter(1)->GetValueAsInt32(&refresh));
  EXPECT_EQ(refresh, 1);
  float balance = 9.f;
  EXPECT_TRUE(parameter(0)->GetValueAsFloat(&balance));
  EXPECT_FLOAT_EQ(balance, 0.f);
  EXPECT_EQ(parameter(0)->ValueText(), "0.00");
  // Initialisation reports the latency to the controller exactly once.
  EXPECT_EQ(aax.controller.latencies.size(), 1u);
  EXPECT_EQ(aax.controller.latencies[0], engine.getLatencySamples());
}

// The host's 0.75 is normalised: on the range -1 to 1 it becomes -1 + 0.75 * 2 = 0.5. The move
// must not be sent back as automation, so the list of sets stays empty.
TEST_F(AAXInstanceTest, HostMovesReachTheEngineAndTheBypassGoesToTheRenderContext) {
  EXPECT_EQ(effect.UpdateParameterNormalizedValue(idOf(0).c_str(), 0.75), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(0), false), 0.5f);
  EXPECT_EQ(effect.changeCount(), 1);
  EXPECT_EQ(effect.numPlugInChanges(), 1);
  EXPECT_TRUE(aax.automation.sets.empty());

  // "nope" would read as index 0 if it were simply converted, and parameter 0 would move. The id
  // has to be looked up among the declared ones first, and a refused move counts as no change.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("nope", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect.changeCount(), 1);
  EXPECT_EQ(effect.numPlugInChanges(), 1);

  // The bypass changes no engine parameter and no change count; one packet to field 0.
  std::vector<float> before;
  // A snapshot over all parameters, the internal ones included, to compare with after the bypass.
  for (std::int32_t i = 0; i < engine.getNumAllParameters(); ++i)
    before.push_back(engine.getParameterValue(i, false));
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  for (std::int32_t i = 0; i < engine.getNumAllParameters(); ++i)
    EXPECT_EQ(engine.getParameterValue(i, false), before[std::size_t(i)]) << i;
  EXPECT_EQ(effect.changeCount(), 1);
  // The two counters differ here: the bypass is a change to the host but not one of the engine's
  // parameters, so numPlugInChanges goes to 2 while changeCount stays at 1.
  EXPECT_EQ(effect.numPlugInChanges(), 2);
  EXPECT_TRUE(effect.bypassChanged());

  // A failed post must leave the bypass marked as changed. If the mark were cleared first, the
  // render context would never learn of the new state.
  aax.controller.failPosts = true;
  EXPECT_EQ(effect.GenerateCoefficients(), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(effect.bypassChanged());
  aax.controller.failPosts = false;
  // The retry sends the packet that failed, and only now is the mark cleared.
  EXPECT_EQ(effect.GenerateCoefficients(), AAX_SUCCESS);
  ASSERT_EQ(aax.controller.packets.size(), 1u);
  EXPECT_EQ(aax.controller.packets[0].first, 0);
  std::int32_t posted = -1;
  ASSERT_EQ(aax.controller.packets[0].second.size(), 4u);
  std::memcpy(&posted, aax.controller.packets[0].second.data(), 4);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(effect.bypassChanged());
  // With nothing changed since, no second packet is posted.
  EXPECT_EQ(effect.GenerateCoefficients(), AAX_SUCCESS);
  EXPECT_EQ(aax.controller.packets.size(), 1u);
}

// A parameter with the refresh flag has every parameter's value sent back to the host.
TEST_F(AAXInstanceTest, ARefreshParameterUpdatesTheHost) {
  // On the range -1 to 1, -0.5 is (-0.5 + 1) / 2 = 0.25, the normalised value looked for below. It
  // is set in the engine directly, so the host can only learn it through the refresh.
  engine.setParameterValue(engine.aaxIndex(0), -0.5f, false);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue(idOf(1).c_str(), 1.0), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(1), false), 3.f);
  bool sawBalance = false;
  for (const auto& [id, x] : aax.automation.sets)
    if (id == idOf(0)) {
      sawBalance = true;
      EXPECT_DOUBLE_EQ(x, 0.25);
    }
  EXPECT_TRUE(sawBalance);
  // Every declared parameter but chunks, which have no value to send.
  std::int32_t values = 0;
  // Counts the parameters that have a value to send, leaving out meters as well. Comparing it with
  // the number of sets also catches a value sent twice.
  for (std::int32_t i = 0; i < engine.getNumParameters(true); ++i) {
    const std::uint32_t kind = valueKind(engine.getParameterInfo(i, true)->valueType);
    values += kind == k_int || kind == k_float || kind == k_meta || kind == k_target;
  }
  EXPECT_EQ(std::int32_t(aax.automation.sets.size()), values);
}

// Field 4 is the private data of the render context. The 16 bytes hold two slots of eight, and
// each must receive the engine's address; the fill of 0xAB shows any slot that was skipped.
TEST_F(AAXInstanceTest, ResetFieldDataWritesTheEngineAndTheSampleRate) {
  aax.controller.sampleRate = 44100.f;
  std::vector<std::uint8_t> block(16, 0xAB);
  EXPECT_EQ(effect.ResetFieldData(4, block.data(), 16), AAX_SUCCESS);
  AM_AudioMan* address[2] = {};
  std::memcpy(address, block.data(), 16);
  EXPECT_EQ(address[0], &engine);
  EXPECT_EQ(address[1], &engine);
  const AM_ProcessInfo& info = *engine.getProcessInfo();
  // The rate and its period are kept as float and as double, and all four must follow the
  // controller.
  EXPECT_FLOAT_EQ(info.sampleRate, 44100.f);
  EXPECT_FLOAT_EQ(info.samplePeriod, 1.f / 44100.f);
  EXPECT_DOUBLE_EQ(info.sampleRateD, 44100.0);
  EXPECT_DOUBLE_EQ(info.samplePeriodD, 1.0 / 44100.0);

  // Field 3 is a MIDI node, not private data: the call is refused and the buffer keeps its fill.
  std::vector<std::uint8_t> other(8, 0xAB);
  EXPECT_EQ(effect.ResetFieldData(3, other.data(), 8), AAX_ERROR_INVALID_FIELD_INDEX);
  EXPECT_EQ(other, std::vector<std::uint8_t>(8, 0xAB));
  // The engine renders at 8 to 768 kHz: any other rate the controller gives (no positive
  // number, or one past what whole frame counts hold, which once reached a float-to-int
  // conversion) leaves the record as it was, with a log line; the private data is written.
  trx_test::LogCapture log;
  // 7999 and 768001 lie just outside the limits and 3e9 is beyond a signed 32-bit integer. NaN
  // compares false with everything, so a check written as "below 8000 or above 768000" would let
  // it through.
  for (const float rate : {0.f, -44100.f, std::nanf(""), INFINITY, 7999.f, 768001.f, 3e9f}) {
    // Cleared for each rate, so that every refused one has to write its own line.
    log.clear();
    aax.controller.sampleRate = rate;
    // Zeroed again because the address left by the previous rate would otherwise pass for a new
    // one.
    std::memset(block.data(), 0, block.size());
    EXPECT_EQ(effect.ResetFieldData(4, block.data(), 8), AAX_SUCCESS) << rate;
    std::memcpy(address, block.data(), 8);
    EXPECT_EQ(address[0], &engine) << rate;
    EXPECT_FLOAT_EQ(engine.getProcessInfo()->sampleRate, 44100.f) << rate;
    EXPECT_TRUE(log.contains("AAX sample rate")) << rate;
  }
  // Both limits belong to the accepted range.
  for (const float rate : {8000.f, 768000.f}) {
    aax.controller.sampleRate = rate;
    EXPECT_EQ(effect.ResetFieldData(4, block.data(), 8), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(engine.getProcessInfo()->sampleRate, rate);
  }
}

// Copies the engine's state as text. The length comes back through the first argument, and strnlen
// stops at a NUL within it, so the result is the same whether or not that length counts a
// terminator.
std::string stateText(AM_AudioMan& engine) {
  std::int32_t length = 0;
  AM_StateText text = engine.getStateInfo(length, 0, nullptr);
  return std::string(text->data(), ::strnlen(text->data(), std::size_t(length)));
}

// The record is a header of 56 bytes followed by the state text: six 32-bit fields (text size,
// version 1, three ids, chunk id) fill 24 bytes and a name of 32 follows, 24 + 32 = 56.
TEST_F(AAXInstanceTest, TheChunkLayoutAndItsRoundTrip) {
  AAX_CTypeID id = 0;
  EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kQorv);
  EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  std::int32_t count = 0;
  EXPECT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  engine.setParameterValue(engine.aaxIndex(0), 0.25f, false);
  const std::string text = stateText(engine);
  // The argument asks for one byte beyond the reported size, which leaves room for the NUL checked
  // below.
  const std::vector<std::uint8_t> record = aax.chunk(1);
  // Reads a 32-bit field in the machine's byte order; memcpy avoids any demand on alignment.
  auto field = [&](std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, record.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(field(0), text.size());
  EXPECT_EQ(field(4), 1u);
  EXPECT_EQ(field(8), fourCharCode("TsMf"));
  EXPECT_EQ(field(12), fourCharCode("TsPr"));
  EXPECT_EQ(field(16), engine.getPluginID());
  EXPECT_EQ(field(20), kQorv);
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 24, record.begin() + 56),
            std::vector<std::uint8_t>(32, 0xEE));  // the name is the host's
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data()) + 56, text.size()), text);
  // The NUL is extra: the size in the first field doesn't count it.
  EXPECT_EQ(record[56 + text.size()], 0);

  // Restored into a changed engine, the chunk brings the value back, compares equal, and the
  // chunk taken again is the same byte for byte.
  engine.setParameterValue(engine.aaxIndex(0), -0.75f, false);
  EXPECT_EQ(aax.setChunk(record), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(0), false), 0.25f);
  EXPECT_TRUE(aax.compareChunk(record));
  EXPECT_EQ(aax.chunk(1), record);

  // 0.9 becomes 0.8 in the engine, away from the 0.25 in the record, so the comparison has to turn
  // false until the chunk is set again.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue(idOf(0).c_str(), 0.9), AAX_SUCCESS);
  EXPECT_FALSE(aax.compareChunk(record));
  EXPECT_EQ(aax.setChunk(record), AAX_SUCCESS);
  EXPECT_TRUE(aax.compareChunk(record));

  // A record of another chunk id leaves the answer alone; other ids are ignored everywhere.
  std::vector<std::uint8_t> other = record;
  const AAX_CTypeID otherId = AAX_fourCharCode("Othr");
  // Offset 20 is the chunk id; everything else in the copy still matches the active state. An
  // effect that ignored the id would therefore answer "equal".
  std::memcpy(other.data() + 20, &otherId, 4);
  bool equal = false;
  EXPECT_EQ(effect.CompareActiveChunk(reinterpret_cast<const AAX_ChunkRecord*>(other.data()),
                                      std::uint32_t(other.size()), &equal),
            AAX_SUCCESS);
  EXPECT_FALSE(equal);
  // 77 is a marker: a size query for a foreign id succeeds without writing.
  std::uint32_t size = 77;
  EXPECT_EQ(effect.GetChunkSize(otherId, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(effect.SetChunk(otherId, reinterpret_cast<const AAX_ChunkRecord*>(other.data()),
                            std::uint32_t(other.size())),
            AAX_SUCCESS);
}

// A record sized exactly as reported holds the text without its NUL; one without a size query
// before it still gets the current state; one too small gets nothing.
TEST_F(AAXInstanceTest, ChunkRecordsOfEverySize) {
  const std::string text = stateText(engine);
  // Without an argument the record has exactly the reported size, 56 bytes and the text.
  const std::vector<std::uint8_t> tight = aax.chunk();
  ASSERT_EQ(tight.size(), 56 + text.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tight.data()) + 56, text.size()), text);

  // The spare byte is filled with 0xEE, and the text is read back below as a C string, so the NUL
  // has to have been written.
  std::vector<std::uint8_t> unasked(56 + text.size() + 1, 0xEE);
  EXPECT_EQ(effect.GetChunk(kQorv, reinterpret_cast<AAX_ChunkRecord*>(unasked.data()),
                            std::uint32_t(unasked.size())),
            AAX_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unasked.data()) + 56), text);

  std::uint32_t size = 0;
  EXPECT_EQ(effect.GetChunkSize(kQorv, &size), AAX_SUCCESS);
  // One byte short of what the text needs. The record must stay wholly as it was, header included,
  // so that a host never stores a cut state that looks complete.
  std::vector<std::uint8_t> small(56 + size - 1, 0xEE);
  EXPECT_NE(effect.GetChunk(kQorv, reinterpret_cast<AAX_ChunkRecord*>(small.data()),
                            std::uint32_t(small.size())),
            AAX_SUCCESS);
  EXPECT_EQ(small, std::vector<std::uint8_t>(small.size(), 0xEE));
}

// Chunks from a damaged project: no size field is trusted beyond the record, and nothing that
// is not a state text changes the engine.
TEST_F(AAXInstanceTest, DamagedChunksChangeNothing) {
  // The good record holds Balance at its default 0, and the engine is then moved to 0.5. From here
  // on 0 means that a chunk was loaded and 0.5 that it was refused.
  const std::vector<std::uint8_t> good = aax.chunk();
  engine.setParameterValue(engine.aaxIndex(0), 0.5f, false);
  // Changes nothing but the first field, the claimed size of the text.
  auto withSize = [&](std::int32_t size) {
    std::vector<std::uint8_t> r = good;
    std::memcpy(r.data(), &size, 4);
    return r;
  };
  // A size past the record reads only the record: the whole text is there, so it loads.
  EXPECT_EQ(aax.setChunk(withSize(0x7fffffff)), AAX_SUCCESS);
  // The 0 shows that the record was loaded, so the next line moves the value away again before the
  // chunks that must be refused.
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(0), false), 0.f);
  engine.setParameterValue(engine.aaxIndex(0), 0.5f, false);
  // Taken as unsigned, -1 would be just another size past the record and would load like the one
  // above; it has to be refused as a negative number.
  EXPECT_NE(aax.setChunk(withSize(-1)), AAX_SUCCESS);
  EXPECT_NE(aax.setChunk(withSize(0)), AAX_SUCCESS);
  // Forty bytes end inside the header, before any text.
  EXPECT_NE(aax.setChunk(std::vector<std::uint8_t>(good.begin(), good.begin() + 40)), AAX_SUCCESS);
  EXPECT_NE(effect.SetChunk(kQorv, nullptr, 0), AAX_SUCCESS);
  // Megabytes of noise behind a header that claims them.
  std::vector<std::uint8_t> noise(4u << 20);
  std::uint32_t seed = 1;
  // A generator with a fixed seed, so each run tests the same bytes. The top byte is used because
  // the low bits of such a generator repeat after short periods.
  for (auto& b : noise) b = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  // A genuine header with a size that fits the record exactly: the ids and the size give no ground
  // for refusal, so the text itself has to be recognised as no state.
  std::memcpy(noise.data(), good.data(), 56);
  const std::int32_t claimed = std::int32_t(noise.size() - 56);
  std::memcpy(noise.data(), &claimed, 4);
  EXPECT_NE(aax.setChunk(noise), AAX_SUCCESS);
  // Checked once at the end, since none of the refused chunks may have moved the value.
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(0), false), 0.5f);
}

// A chunk restored before the host resets the render context, and then rendered.
TEST_F(AAXInstanceTest, AChunkRestoredBeforeActivation) {
  engine.setParameterValue(engine.aaxIndex(0), 0.25f, false);
  const std::vector<std::uint8_t> record = aax.chunk();
  // With false, the instance is made without its private data being written; the test calls
  // resetFieldData itself further down, after the chunks.
  AAXInstance fresh(host, 0, 1, false);
  EXPECT_EQ(fresh.setChunk(record), AAX_SUCCESS);
  // Set a second time to show that an earlier restore does not get in the way of a later one
  // before activation.
  EXPECT_EQ(fresh.setChunk(record), AAX_SUCCESS);
  ASSERT_EQ(fresh.resetFieldData(), AAX_SUCCESS);
  fresh.render(64);
  // The index comes from the fixture's engine, which is the same product and so numbers its
  // parameters alike.
  EXPECT_FLOAT_EQ(fresh.product().getParameterValue(engine.aaxIndex(0), false), 0.25f);
  EXPECT_TRUE(fresh.compareChunk(record));
  // Neither activation nor rendering may alter the restored state: the chunk taken now has the
  // same bytes.
  EXPECT_EQ(fresh.chunk(), record);
}

// A host restores its session before it plays, however long loading takes: a chunk before the
// first rendered block (bypassed or not) comes with the session, instance parameters (the look,
// the size, the controller assignments) included; a later one is a preset.
TEST_F(AAXInstanceTest, AChunkBeforeTheFirstRenderedBlockComesWithTheSession) {
  // GScale in PCore is the instance parameter that tells the two cases apart: a session brings it
  // along, a preset leaves it alone.
  const std::int32_t scale = engine.getParameterID("PCore", "GScale");
  engine.setParameterValue(scale, 5.f, false);
  const std::vector<std::uint8_t> record = aax.chunk();
  // A temporary instance gives the value a new one starts with; just the float outlives the
  // statement.
  const float before = AAXInstance(host, 0, 1).product().getParameterValue(scale, false);
  // If the default were 5 as well, a restored value and an untouched one could not be told apart.
  ASSERT_NE(before, 5.f);
  for (const bool bypassed : {false, true}) {
    SCOPED_TRACE(bypassed);
    AAXInstance loaded(host, 0, 1);
    EXPECT_EQ(loaded.setChunk(record), AAX_SUCCESS);
    EXPECT_EQ(loaded.product().getParameterValue(scale, false), 5.f);
    AAXInstance playing(host, 0, 1);
    // Set before the render call, so that the first block is already a bypassed one. Such a block
    // has to end the session phase just as a sounding one does.
    playing.bypassPort = bypassed ? 1 : 0;
    playing.render(64);
    EXPECT_EQ(playing.setChunk(record), AAX_SUCCESS);
    EXPECT_EQ(playing.product().getParameterValue(scale, false), before);
  }
}

// The editor's channel: every read honours the caller's size and every index is checked.
TEST_F(AAXInstanceTest, CustomDataListsAndRecords) {
  // The query works in place: the four bytes carry the id that is asked about in, and its size in
  // bytes out.
  auto sizeOf = [&](std::int32_t asked) {
    std::int32_t query = asked;
    std::uint32_t written = 0;
    EXPECT_EQ(effect.GetCustomData(P::k_PropertySize, 4, &query, &written), AAX_SUCCESS);
    EXPECT_EQ(written, 4u);
    return query;
  };
  const std::int32_t all = engine.getNumAllParameters();
  // Asserted because the list is read below into a buffer of this size.
  ASSERT_EQ(sizeOf(std::int32_t(P::k_ParamInfoList)), all * std::int32_t(sizeof(ParameterInfo)));
  EXPECT_EQ(sizeOf(std::int32_t(P::k_ModuleList)),
            engine.getNumModuleInfos() * std::int32_t(sizeof(AM_ModuleDescription)));
  EXPECT_EQ(sizeOf(std::int32_t(P::k_ValueString)), 40);
  EXPECT_EQ(sizeOf(std::int32_t(P::k_ProcessDescription)),
            std::int32_t(sizeof(ProcessDescription)));
  EXPECT_EQ(sizeOf(std::int32_t(P::k_AudioMan)), 8);
  EXPECT_EQ(sizeOf(std::int32_t(P::k_ProcessID)), 8);
  // Ids below the named ones are engine indices and answer with the size of that parameter's
  // value.
  EXPECT_EQ(sizeOf(engine.aaxIndex(3)), 64);  // the chunk parameter's bytes
  EXPECT_EQ(sizeOf(engine.aaxIndex(0)), 4);
  // The index one past the last and a negative one have size 0; the query itself still succeeds.
  EXPECT_EQ(sizeOf(all), 0);
  EXPECT_EQ(sizeOf(-5), 0);

  // Lists into buffers of exactly their size (ASan sees any byte past them).
  auto read = [&](AAX_CTypeID id, std::uint32_t bytes, std::uint32_t& written) {
    // The marker 0xFFFF in written shows whether a refused read touched it.
    std::vector<std::uint8_t> buffer(bytes);
    written = 0xFFFF;
    // An empty vector may have a null data(), and a null buffer is refused for its own reason, so
    // a size of 0 is paired with a valid address.
    void* at = bytes ? static_cast<void*>(buffer.data()) : static_cast<void*>(&written);
    const AAX_Result r = effect.GetCustomData(id, bytes, at, &written);
    return std::make_pair(r, buffer);
  };
  std::uint32_t written = 0;
  const std::uint32_t listBytes = std::uint32_t(all) * sizeof(ParameterInfo);
  auto [ok, list] = read(P::k_ParamInfoList, listBytes, written);
  EXPECT_EQ(ok, AAX_SUCCESS);
  EXPECT_EQ(written, listBytes);
  ParameterInfo rec;
  // Entries lie in the order of the engine's indices, so the one of Balance starts at its index
  // times the size of an entry.
  std::memcpy(&rec, list.data() + std::size_t(engine.aaxIndex(0)) * sizeof rec, sizeof rec);
  EXPECT_STREQ(rec.longName, "Balance");
  for (AAX_CTypeID id : {P::k_ParamInfoList, P::k_ModuleList, P::k_ProcessDescription,
                         P::k_AudioMan, P::k_ProcessID, P::k_ValueString}) {
    std::uint32_t needed = 0;
    std::int32_t q = std::int32_t(id);
    effect.GetCustomData(P::k_PropertySize, 4, &q, &needed);
    // One byte less than needed: the read must be refused whole rather than cut, with written left
    // alone.
    auto [r, unused] = read(id, std::uint32_t(q) - 1, written);
    EXPECT_NE(r, AAX_SUCCESS) << id;
    EXPECT_EQ(written, 0xFFFFu) << id;
  }
  std::int32_t q = 0;
  // The size query needs all four bytes of its own buffer, for the id as well as the answer.
  EXPECT_NE(effect.GetCustomData(P::k_PropertySize, 3, &q, &written), AAX_SUCCESS);

  std::uint64_t address = 0, pid = 0;
  EXPECT_EQ(effect.GetCustomData(P::k_AudioMan, 8, &address, &written), AAX_SUCCESS);
  // The address travels as a 64-bit number and means something only inside the process whose id is
  // read next.
  EXPECT_EQ(address, reinterpret_cast<std::uintptr_t>(&engine));
  EXPECT_EQ(effect.GetCustomData(P::k_ProcessID, 8, &pid, &written), AAX_SUCCESS);
  EXPECT_EQ(pid, std::uint64_t(::getpid()));
  ProcessDescription description;
  EXPECT_EQ(
      effect.GetCustomData(P::k_ProcessDescription, sizeof description, &description, &written),
      AAX_SUCCESS);
  EXPECT_STREQ(description.productName, "TestSynth");
}

TEST_F(AAXInstanceTest, CustomDataValueTextsAndState) {
  P::ValueStringRecord r{};
  std::uint32_t written = 0;
  struct Case {
    std::int32_t local;
    float value;
    const char* text;
  };
  // The expected names come from the same table the engine uses, so the test does not depend on
  // their wording.
  ValueNameView names(TempoSyncNames);
  // A value between two names takes the lower: 23.9 gives name 23, cut and not rounded. Past
  // either end of the names (100 and -3) the text is the number itself, as it is for parameter 6,
  // which has no names.
  const Case cases[] = {{5, 4.f, names.name(4)},
                        {5, 23.9f, names.name(23)},
                        {5, 100.f, "100"},
                        {5, -3.f, "-3"},
                        {6, 7.f, "7"}};
  for (const Case& c : cases) {
    // Cleared for each case, or the text of the previous one could pass for the answer.
    r = {};
    r.index = engine.aaxIndex(c.local);
    r.value = c.value;
    EXPECT_EQ(effect.GetCustomData(P::k_ValueString, sizeof r, &r, &written), AAX_SUCCESS);
    EXPECT_EQ(written, 40u);
    EXPECT_STREQ(r.text, c.text) << c.value;
  }
  // A float parameter's text is the caller's.
  r = {};
  r.index = engine.aaxIndex(0);
  // The record goes in with a text and must come back with it unchanged: the call succeeds without
  // writing one for a float.
  std::strcpy(r.text, "mine");
  EXPECT_EQ(effect.GetCustomData(P::k_ValueString, sizeof r, &r, &written), AAX_SUCCESS);
  EXPECT_STREQ(r.text, "mine");
  // A negative index, the first one past the end, and one so large that using it as an offset
  // would leave the array far behind.
  for (std::int32_t bad : {-1, engine.getNumAllParameters(), 1 << 30}) {
    r = {};
    r.index = bad;
    EXPECT_NE(effect.GetCustomData(P::k_ValueString, sizeof r, &r, &written), AAX_SUCCESS) << bad;
  }

  // The state text needs its size query first.
  std::vector<char> buffer(1 << 16, 'x');
  // The read below answers success although it delivers nothing, so the unchanged marker and the
  // log line are the signs of what happened. A caller has to look at written, not at the result
  // alone.
  written = 12345;
  trx_test::LogCapture log;
  EXPECT_EQ(effect.GetCustomData(P::k_State, std::uint32_t(buffer.size()), buffer.data(), &written),
            AAX_SUCCESS);
  EXPECT_EQ(written, 12345u);
  EXPECT_TRUE(log.contains("can not get k_State prior to size query"));
  // This query prepares the state text and gives its length without the NUL.
  std::int32_t q = std::int32_t(P::k_State);
  effect.GetCustomData(P::k_PropertySize, 4, &q, &written);
  const std::string text = stateText(engine);
  EXPECT_EQ(q, std::int32_t(text.size()));
  // Exactly the queried size, hence without a terminator; the string below is built with its
  // length for that reason.
  auto exact = std::vector<char>(std::size_t(q));
  EXPECT_EQ(effect.GetCustomData(P::k_State, std::uint32_t(q), exact.data(), &written),
            AAX_SUCCESS);
  EXPECT_EQ(written, std::uint32_t(q));
  EXPECT_EQ(std::string(exact.data(), exact.size()), text);

  // Setting a state through the channel loads it and tells the host.
  engine.setParameterValue(engine.aaxIndex(0), 0.75f, false);
  // The text was taken while Balance was at 0, so loading it undoes the 0.75 set just before.
  EXPECT_EQ(effect.SetCustomData(P::k_State, std::uint32_t(text.size()), text.data()), AAX_SUCCESS);
  EXPECT_FLOAT_EQ(engine.getParameterValue(engine.aaxIndex(0), false), 0.f);
  EXPECT_FALSE(aax.automation.sets.empty());
  EXPECT_NE(effect.SetCustomData(P::k_State, 5, "junk!"), AAX_SUCCESS);
}

TEST_F(AAXInstanceTest, CustomDataParameterValuesAndChunks) {
  // Values on this channel are in the engine's units, not normalised: -0.5 goes in and comes back
  // as -0.5.
  const float value = -0.5f;
  std::uint32_t written = 0;
  EXPECT_EQ(effect.SetCustomData(AAX_CTypeID(engine.aaxIndex(0)), 4, &value), AAX_SUCCESS);
  float back = 0.f;
  EXPECT_EQ(effect.GetCustomData(AAX_CTypeID(engine.aaxIndex(0)), 4, &back, &written), AAX_SUCCESS);
  EXPECT_EQ(written, 4u);
  EXPECT_FLOAT_EQ(back, -0.5f);
  // A float with fewer than its four bytes is refused in both directions.
  EXPECT_NE(effect.SetCustomData(AAX_CTypeID(engine.aaxIndex(0)), 2, &value), AAX_SUCCESS);
  EXPECT_NE(effect.GetCustomData(AAX_CTypeID(engine.aaxIndex(0)), 3, &back, &written), AAX_SUCCESS);

  std::vector<std::uint8_t> blob(64);
  // The 64 values all differ (7 is odd, so k * 7 + 1 does not repeat within 256), and a shifted or
  // partly copied block would show.
  for (std::size_t k = 0; k < blob.size(); ++k) blob[k] = std::uint8_t(k * 7 + 1);
  const auto blobId = AAX_CTypeID(engine.aaxIndex(3));
  EXPECT_EQ(effect.SetCustomData(blobId, 64, blob.data()), AAX_SUCCESS);
  std::vector<std::uint8_t> out(64);
  EXPECT_EQ(effect.GetCustomData(blobId, 64, out.data(), &written), AAX_SUCCESS);
  EXPECT_EQ(written, 64u);
  EXPECT_EQ(out, blob);
  // More bytes than the chunk holds are cut to it.
  std::vector<std::uint8_t> big(1 << 20, 0x5A);
  EXPECT_EQ(effect.SetCustomData(blobId, std::uint32_t(big.size()), big.data()), AAX_SUCCESS);
  EXPECT_EQ(effect.GetCustomData(blobId, 64, out.data(), &written), AAX_SUCCESS);
  EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0x5A));
  // Reading is stricter than writing: too many bytes sent are cut to 64, but a buffer of 63 gets
  // an error instead of a part.
  std::vector<std::uint8_t> small(63);
  EXPECT_NE(effect.GetCustomData(blobId, 63, small.data(), &written), AAX_SUCCESS);

  // Ids that name no parameter are refused both ways, and so are null buffers.
  for (AAX_CTypeID bad : {AAX_CTypeID(engine.getNumAllParameters()), AAX_CTypeID(0xFFFFFFFFu),
                          AAX_CTypeID(999999), P::k_ProcessDescription}) {
    // The ids include 0xFFFFFFFF, which is -1 once taken as a signed index, so the range check has
    // to cover both ends.
    EXPECT_NE(effect.SetCustomData(bad, 4, &value), AAX_SUCCESS) << bad;
    // The process description can be read but not set, so it is left out of the reading half.
    if (bad != P::k_ProcessDescription) {
      EXPECT_NE(effect.GetCustomData(bad, 4, &back, &written), AAX_SUCCESS) << bad;
    }
  }
  EXPECT_NE(effect.GetCustomData(blobId, 64, nullptr, &written), AAX_SUCCESS);
  EXPECT_NE(effect.SetCustomData(blobId, 64, nullptr), AAX_SUCCESS);
}

// Stands for the editor and records what it is told: changed parameters by index in order of
// arrival, presets by count. The effect keeps just its address, and the fixture's instance
// outlives this local object, so the link has to be taken back before the test ends.
struct ViewRecorder : AM_AAX_EditorLink {
  void noteParameterChanged(std::int32_t index) override { values.push_back(index); }
  void notePresetChanged() override { ++presets; }
  std::vector<std::int32_t> values;
  std::int32_t presets = 0;
};

TEST_F(AAXInstanceTest, EngineNoticesReachHostAndEditor) {
  ViewRecorder view;
  // The data pointer is the view itself, not the address of a variable holding it; the size is
  // that of a pointer.
  EXPECT_EQ(effect.SetCustomData(P::k_ViewInterface, sizeof(void*), &view), AAX_SUCCESS);
  EXPECT_EQ(effect.editorLink(), &view);

  // An automatable parameter changed inside the engine goes to the host.
  engine.setParameterValue(engine.aaxIndex(0), 0.5f, false);
  P::hostCallback(1, std::uint32_t(engine.aaxIndex(0)), &effect);
  ASSERT_EQ(aax.automation.sets.size(), 1u);
  EXPECT_EQ(aax.automation.sets[0].first, idOf(0));
  // 0.5 on the range -1 to 1 is (0.5 + 1) / 2 = 0.75, since the host is given normalised values.
  EXPECT_DOUBLE_EQ(aax.automation.sets[0].second, 0.75);
  // An internal one to the editor only; chunk parameters and unknown indices go nowhere.
  P::hostCallback(1, std::uint32_t(engine.aaxIndex(4)), &effect);
  ASSERT_EQ(view.values.size(), 1u);
  EXPECT_EQ(view.values[0], engine.aaxIndex(4));
  P::hostCallback(1, std::uint32_t(engine.aaxIndex(3)), &effect);
  // As a signed number this index is -16 and as an unsigned one far past the end; neither reading
  // may reach an array.
  P::hostCallback(1, 0xFFFFFFF0u, &effect);
  EXPECT_EQ(view.values.size(), 1u);
  EXPECT_EQ(aax.automation.sets.size(), 1u);

  // Notice 2 stands for a whole new preset: the editor gets one call, while the host is sent the
  // values again one by one.
  P::hostCallback(2, 0, &effect);
  EXPECT_EQ(view.presets, 1);
  EXPECT_GT(aax.automation.sets.size(), 1u);
  // Notice 3 reports the latency again even though it has not changed, so the count grows by one.
  const std::size_t latencies = aax.controller.latencies.size();
  P::hostCallback(3, 0, &effect);
  EXPECT_EQ(aax.controller.latencies.size(), latencies + 1);
  // A notice number with no expected effect, and a notice without an effect to go to, must both
  // simply return.
  P::hostCallback(8, 0, &effect);
  P::hostCallback(1, 0, nullptr);

  // A null pointer with size 0 takes the link back. The preset notice after it still runs but must
  // not reach the old view, so its count stays at 1.
  EXPECT_EQ(effect.SetCustomData(P::k_ViewInterface, 0, nullptr), AAX_SUCCESS);
  EXPECT_EQ(effect.editorLink(), nullptr);
  P::hostCallback(2, 0, &effect);
  EXPECT_EQ(view.presets, 1);
}

// The start notice switches the render mode to 1 and the end notice back to 0. Any other notice is
// answered with success and leaves the mode alone, so a host may send ones the effect does not
// handle.
TEST_F(AAXInstanceTest, OfflineNotificationsSetTheRenderMode) {
  EXPECT_EQ(effect.NotificationReceived(AAX_NOTIFICATION_OFFLINE_START, nullptr, 0), AAX_SUCCESS);
  EXPECT_EQ(engine.getRenderMode(), 1);
  EXPECT_EQ(effect.NotificationReceived(AAX_NOTIFICATION_OFFLINE_END, nullptr, 0), AAX_SUCCESS);
  EXPECT_EQ(engine.getRenderMode(), 0);
  EXPECT_EQ(effect.NotificationReceived(AAX_fourCharCode("Else"), nullptr, 0), AAX_SUCCESS);
  EXPECT_EQ(engine.getRenderMode(), 0);
}

// The refusal must come before anything is built: the engine stays the same object and no
// parameter is declared twice.
TEST_F(AAXInstanceTest, ASecondInitialisationIsRefused) {
  const std::int32_t parameters = effect.parameterManager().NumParameters();
  EXPECT_EQ(effect.Initialize(&aax.controller), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect.engine(), &engine);
  EXPECT_EQ(effect.parameterManager().NumParameters(), parameters);
}

// After Uninitialize the engine is gone and every hook answers without it.
TEST_F(AAXInstanceTest, UninitializeEndsTheEngineAndLaterCallsAreRefused) {
  EXPECT_EQ(effect.Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(effect.engine(), nullptr);
  EXPECT_EQ(effect.parameterManager().NumParameters(), 0);
  // Ending an instance twice is allowed, and the second call finds nothing left to do.
  EXPECT_EQ(effect.Uninitialize(), AAX_SUCCESS);
  std::uint32_t size = 0;
  EXPECT_NE(effect.GetChunkSize(kQorv, &size), AAX_SUCCESS);
  float value = 0.f;
  std::uint32_t written = 0;
  EXPECT_NE(effect.GetCustomData(0, 4, &value, &written), AAX_SUCCESS);
  // "0" is the well-formed id of parameter 0, but the parameter list is now empty, so it is
  // refused as unknown instead of reaching the missing engine.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("0", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  // The private data is still written, with a null address in place of the 0xAB fill, so the
  // render context can see that there is no engine and never follows an old pointer.
  std::vector<std::uint8_t> block(8, 0xAB);
  EXPECT_EQ(effect.ResetFieldData(4, block.data(), 8), AAX_SUCCESS);
  EXPECT_EQ(block, std::vector<std::uint8_t>(8, 0));
}

// Without a factory or a definition row there is no engine, and EffectInit says so.
TEST(AAXEffectInit, NoEngineIsReported) {
  AAXEnvironment env;
  // The factory is taken away after the environment is set up and before the instance is made, so
  // that initialisation is the first to miss it.
  AM_AAX_Parameters::setEngineFactory(nullptr);
  AAXHost host;
  AAXInstance instance(host, 0, 1);
  EXPECT_EQ(instance.initResult, AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(instance.aax->engine(), nullptr);
  // Rendering without an engine has to leave silence: 64 frames of zero, not whatever the buffer
  // held.
  instance.render(64);
  EXPECT_EQ(instance.left, std::vector<float>(64, 0.f));
}

}  // namespace

}  // namespace
}  // namespace aax_parameters_test_cpp
