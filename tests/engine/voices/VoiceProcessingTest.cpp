// The voice circuit's chunk processing, rendered headless through the sine test voice and the
// mixer: note timing inside a chunk, releases, fast releases after a change of the play
// settings, the per-voice sources and a clean signal.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_ChunkSpan.h"
#include "AM_MainLoopCircuit.h"
#include "AM_RealtimeLog.h"
#include "AM_VoiceCircuit.h"
#include "LogCapture.h"
#include "ParameterInfo.h"
#include "StateEngine.h"
#include "VoiceTestSupport.h"

namespace voice_processing_test_cpp {
namespace {

using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

// A per-voice module with one parameter that notes, call by call, the voice and whether the
// circuit let it keep what it derived from its parameters at its previous call of the chunk.
class KeptProbe : public AM_AudioObject {
 public:
  struct Call {
    std::int32_t voice;
    bool kept;
  };
  explicit KeptProbe(AM_AudioMan* engine) : AM_AudioObject(engine, "PRB: Probe") {
    mParameterCount = 1;
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return sizeof(float); }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t k) override {
    if (k != 0) return std::nullopt;
    ParameterInfo info{};
    makeParameterInfo(info, "Amt", "Amount", k_float, 0.f, 100.f, 0.f, "");
    info.flags = k_automatable;
    return info;
  }
  void* getParameterPointer(std::int32_t k) override { return k == 0 ? mParameterStruct : nullptr; }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return &procedure; }
  std::vector<Call> calls;

 private:
  static void procedure(std::int32_t*, std::int32_t*, CircuitEntry* entry, AM_ProcessInfo*) {
    static_cast<KeptProbe*>(entry->module)
        ->calls.push_back({entry->voice, (entry->flags & k_entryParametersKept) != 0});
  }
};

// A per-voice module whose "Variant" parameter chooses its procedure (a change is broadcast, and
// the circuit fetches the procedure again); each procedure notes the voice it runs for.
class VariantProbe : public AM_AudioObject {
 public:
  struct Call {
    std::int32_t voice;
    std::int32_t variant;
  };
  explicit VariantProbe(AM_AudioMan* engine) : AM_AudioObject(engine, "VAR: Variant") {
    mParameterCount = 1;
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return sizeof(std::int32_t); }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t k) override {
    if (k != 0) return std::nullopt;
    ParameterInfo info{};
    makeParameterInfo(info, "Var", "Variant", k_int, 0.f, 1.f, 0.f, "");
    info.flags = k_automatable | k_notifyModule | k_broadcastChange;
    return info;
  }
  void* getParameterPointer(std::int32_t k) override { return k == 0 ? mParameterStruct : nullptr; }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override {
    const auto* block = static_cast<const std::int32_t*>(mParameterStruct);
    return block && *block == 1 ? &second : &first;
  }
  std::vector<Call> calls;

 private:
  static void note(const CircuitEntry* entry, std::int32_t variant) {
    static_cast<VariantProbe*>(entry->module)->calls.push_back({entry->voice, variant});
  }
  static void first(std::int32_t*, std::int32_t*, CircuitEntry* entry, AM_ProcessInfo*) {
    note(entry, 0);
  }
  static void second(std::int32_t*, std::int32_t*, CircuitEntry* entry, AM_ProcessInfo*) {
    note(entry, 1);
  }
};

// A per-voice module without parameters or data whose procedure is the given one.
class PlainVoiceModule : public AM_AudioObject {
 public:
  PlainVoiceModule(AM_AudioMan* engine, const char* name, AM_ProcessProc procedure)
      : AM_AudioObject(engine, name), mProcedure(procedure) {}
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t) override { return std::nullopt; }
  void* getParameterPointer(std::int32_t) override { return nullptr; }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return mProcedure; }

 private:
  AM_ProcessProc mProcedure;
};

// A per-voice module that appends its letter to a shared trace at each call.
class OrderProbe : public PlainVoiceModule {
 public:
  OrderProbe(AM_AudioMan* engine, const char* name, char letter, std::string& trace)
      : PlainVoiceModule(engine, name, &procedure), mLetter(letter), mTrace(trace) {}

 private:
  static void procedure(std::int32_t*, std::int32_t*, CircuitEntry* entry, AM_ProcessInfo*) {
    auto* probe = static_cast<OrderProbe*>(entry->module);
    probe->mTrace.push_back(probe->mLetter);
  }
  char mLetter;
  std::string& mTrace;
};

// A per-voice module with two sources: the first row carries 0.25 plus the voice's index, the
// second is left unwritten (-5).
class VoiceRows : public PlainVoiceModule {
 public:
  explicit VoiceRows(AM_AudioMan* engine) : PlainVoiceModule(engine, "VR: VoiceRows", &procedure) {
    mModSourceCount = 2;
    mModSlotCount = 2;
  }

 private:
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    const auto* module = static_cast<VoiceRows*>(entry->module);
    const AM_ChunkSpan span(info, *offset, *count);
    float* own = span.row(module->firstModSlot());
    float* unwritten = span.row(module->firstModSlot() + 1);
    for (std::int32_t k = 0; k < span.controls(); ++k) {
      if (own) own[k] = 0.25f + float(entry->voice);
      if (unwritten) unwritten[k] = -5.f;
    }
  }
};

// A per-voice module that notes, call by call, the voice and the first value of the span in a
// row (set after the engine numbered its sources).
class RowReader : public PlainVoiceModule {
 public:
  struct Read {
    std::int32_t voice;
    float value;
  };
  explicit RowReader(AM_AudioMan* engine) : PlainVoiceModule(engine, "RR: RowReader", &procedure) {}
  std::int32_t row = -1;
  std::vector<Read> reads;

 private:
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    auto* reader = static_cast<RowReader*>(entry->module);
    const AM_ChunkSpan span(info, *offset, *count);
    if (const float* values = span.row(reader->row))
      reader->reads.push_back({entry->voice, values[0]});
  }
};

// After each voice's run of a module its sources are that voice's values; a row the module left
// unwritten counts as 0 and is reported once.
TEST(VoiceProcessing, EachVoiceKeepsItsOwnModulesSources) {
  trx_test::LogCapture log;
  VoiceEngine engine;
  VoiceRows* rows = engine.add(new VoiceRows(&engine), engine.voices());
  engine.start();
  engine.noteOn(64, 60);
  engine.noteOn(64, 64);
  engine.noteOn(64 + 40, 67);  // starts inside its chunk: a span of two units
  engine.renderChunks(4);
  const std::int32_t slot = rows->firstModSlot();
  for (std::int32_t v = 0; v < 3; ++v) {
    const voiceData& voice = engine.voices()->voice(v);
    ASSERT_EQ(voice.playing, 1) << v;
    EXPECT_EQ(voice.sourceValues[slot], 0.25f + float(v)) << v;
    EXPECT_EQ(voice.sourceValues[slot + 1], 0.f) << v;
  }
  AM_STD::RealtimeLog::shared().drain();
  const std::string report = "ALERT! ModSource value <-> buffer section mismatch VR: VoiceRows " +
                             std::to_string(slot + 1);
  const std::string text = log.text();
  ASSERT_NE(text.find(report), std::string::npos);
  EXPECT_EQ(text.find(report), text.rfind(report)) << "reported once";
}

// A later module's source that is in use reaches the modules before it as each voice's own last
// value; taken into use (or out of it) between chunks, from the next chunk on, in 16-frame calls
// as in whole chunks.
TEST(VoiceProcessing, ALaterSourceInUseCarriesEachVoicesLastValue) {
  for (const std::int32_t unitsPerCall : {1, 4}) {
    VoiceEngine engine(VoiceEngine::Options{.withSine = false, .withMixer = false});
    RowReader* reader = engine.add(new RowReader(&engine), engine.voices());
    VoiceRows* rows = engine.add(new VoiceRows(&engine), engine.voices());
    engine.start();
    const std::int32_t source = rows->firstModSlot();
    ASSERT_GT(source, 0);
    ASSERT_LT(source, 24);  // a bit of the first usage word
    reader->row = source;
    engine.noteOn(0, 60);
    engine.noteOn(0, 64);
    auto eachReadsItsOwn = [&] {
      bool own = !reader->reads.empty();
      for (const RowReader::Read& read : reader->reads)
        own = own && read.value == 0.25f + float(read.voice);
      return own;
    };
    engine.renderUnits(8, unitsPerCall);
    EXPECT_FALSE(eachReadsItsOwn()) << unitsPerCall << ": not in use, not filled";
    const std::uint32_t bit = 1u << (source - 1);
    engine.info()->usedSourceMasks[0] |= bit;
    reader->reads.clear();
    engine.renderUnits(8, unitsPerCall);
    EXPECT_EQ(reader->reads.size(), std::size_t(16 / unitsPerCall)) << unitsPerCall;
    EXPECT_TRUE(eachReadsItsOwn()) << unitsPerCall;
    engine.info()->usedSourceMasks[0] &= ~bit;
    reader->reads.clear();
    engine.renderUnits(8, unitsPerCall);
    EXPECT_FALSE(eachReadsItsOwn()) << unitsPerCall << ": out of use again";
  }
}

// The circuit keeps what it worked out about its children from chunk to chunk while their order
// stays; a new order runs from the next chunk on, in 16-frame calls as in whole chunks.
TEST(VoiceProcessing, ANewProcessOrderRunsFromTheNextChunk) {
  for (const std::int32_t unitsPerCall : {1, 4}) {
    std::string trace;
    VoiceEngine engine(VoiceEngine::Options{.withSine = false, .withMixer = false});
    engine.add(new OrderProbe(&engine, "PA: ProbeA", 'a', trace), engine.voices());
    engine.add(new OrderProbe(&engine, "PB: ProbeB", 'b', trace), engine.voices());
    engine.start();
    engine.noteOn(0, 60);
    engine.renderUnits(8, unitsPerCall);
    const std::string calls = unitsPerCall == 1 ? "abababababababab" : "abab";
    EXPECT_EQ(trace, calls) << unitsPerCall;
    CircuitProcessList* list = engine.voices()->processList();
    ASSERT_NE(list, nullptr);
    const std::int32_t last = list->activeCount - 1;
    ASSERT_GE(last, 1);
    std::swap(list->order[last - 1], list->order[last]);
    trace.clear();
    engine.renderUnits(8, unitsPerCall);
    EXPECT_EQ(trace, unitsPerCall == 1 ? "babababababababa" : "baba") << unitsPerCall;
  }
}

// The circuit copies its children's entries once per chunk for all its voices: a procedure that
// a parameter change replaced between two calls runs for every voice of the next one, in
// 16-frame calls as in whole chunks.
TEST(VoiceProcessing, AReplacedProcedureRunsForEveryVoiceOfTheNextCall) {
  for (const std::int32_t unitsPerCall : {1, 4}) {
    VoiceEngine engine(VoiceEngine::Options{.withSine = false, .withMixer = false});
    VariantProbe* probe = engine.add(new VariantProbe(&engine), engine.voices());
    engine.start();
    for (const std::int32_t key : {60, 64, 67}) engine.noteOn(0, key);
    engine.renderUnits(4, unitsPerCall);
    for (const std::int32_t variant : {1, 0, 1}) {
      engine.setParameterValue(engine.indexOf(probe, 0), float(variant), false);
      probe->calls.clear();
      engine.renderUnits(unitsPerCall, unitsPerCall);
      ASSERT_EQ(probe->calls.size(), 3u) << unitsPerCall;
      std::uint32_t voices = 0;
      for (const VariantProbe::Call& call : probe->calls) {
        EXPECT_EQ(call.variant, variant) << unitsPerCall << " voice " << call.voice;
        voices |= 1u << call.voice;
      }
      EXPECT_EQ(std::popcount(voices), 3) << unitsPerCall << ": three voices";
    }
  }
}

TEST(VoiceProcessing, ANoteStartsAtTheUnitOfItsEvent) {
  for (float rate : {44100.f, 48000.f}) {
    VoiceEngine engine;
    engine.start(rate);
    engine.renderChunks(2);
    const std::int64_t chunkStart = engine.chunkIndex() * 64;
    engine.noteOn(chunkStart + 40, 69);
    engine.renderChunks(4);
    // Frame 40 lies in the unit that starts at frame 32; nothing sounds before it.
    EXPECT_EQ(trx_test::firstAbove(engine.left, 0.0), chunkStart + 32) << rate;
    EXPECT_EQ(engine.voices()->voice(0).state, voiceData::noteOn);
  }
}

TEST(VoiceProcessing, ANormalReleaseEndsTheVoiceAfter111Units) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  engine.noteOff(64 * 10, 60);
  engine.renderChunks(60);
  const std::int64_t releaseStart = 64 * 10;
  const std::int64_t last = trx_test::lastAbove(engine.left, 0.0);
  // The gate reaches 0 after 448 values (112 units); the countdown of 111 units ends the voice
  // in that last span.
  EXPECT_GT(last, releaseStart + 16 * 100);
  EXPECT_LT(last, releaseStart + 16 * 112);
  EXPECT_EQ(engine.voices()->voice(0).playing, 0);
  EXPECT_EQ(engine.voices()->voice(0).state, voiceData::idle);
  const float* gate = engine.sourceRow(AM_VoiceCircuit::kGateSource);
  EXPECT_EQ(gate[0], 0.f);
}

TEST(VoiceProcessing, TheGateSourceFallsSquaredDuringARelease) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  engine.renderChunks(2);
  const float* gate = engine.sourceRow(AM_VoiceCircuit::kGateSource);
  EXPECT_EQ(gate[15], 1.f);
  engine.noteOff(128, 60);
  engine.renderChunks(1);
  for (std::int32_t k = 0; k < 16; ++k) {
    const float level = 1.f - float(k) / 448.f;
    EXPECT_NEAR(gate[k], level * level, 1e-5) << k;
  }
}

// The pressure source glides to a key's pressure by at most 0.0004 per value (smooth mode),
// rests on it, and moves again in the chunk after a new pressure arrives.
TEST(VoiceProcessing, ThePressureSourceGlidesRestsAndMovesAgain) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  engine.renderChunks(3);
  const float* pressure = engine.sourceRow(AM_VoiceCircuit::kPressureSource);
  for (std::int32_t k = 0; k < 16; ++k) ASSERT_EQ(pressure[k], 0.f) << k;
  const std::int64_t at = engine.chunkIndex() * 64;
  engine.event(at, 4, 0, 60.f, 0.004f);
  engine.renderChunks(1);
  for (std::int32_t k = 0; k < 16; ++k)
    EXPECT_NEAR(pressure[k], 0.00025f * float(k + 1), 1e-7) << k;
  engine.renderChunks(3);
  for (std::int32_t k = 0; k < 16; ++k) EXPECT_NEAR(pressure[k], 0.004f, 1e-7) << k;
  const float rest = pressure[15];
  engine.event(engine.chunkIndex() * 64, 4, 0, 60.f, 0.5f);
  engine.renderChunks(1);
  for (std::int32_t k = 0; k < 16; ++k)
    EXPECT_NEAR(pressure[k], rest + 0.0004f * float(k + 1), 1e-6) << k;
  engine.renderChunks(1);
  EXPECT_NEAR(pressure[0], rest + 0.0004f * 17.f, 1e-6);
}

TEST(VoiceProcessing, AChangeOfThePlaySettingsFadesEveryVoiceOut) {
  for (std::int32_t own : {VCP::kVoiceStack, VCP::kVoices, VCP::kMode, VCP::kPriority}) {
    VoiceEngine engine;
    engine.start();
    engine.noteOn(0, 60);
    engine.noteOn(0, 64);
    engine.noteOn(0, 67);
    engine.renderChunks(10);
    engine.recorder()->events.clear();
    engine.setVoiceParameter(own, own == VCP::kVoiceStack ? 2.f : 1.f + (own == VCP::kVoices));
    const std::int64_t change = engine.chunkIndex() * 64;
    engine.renderChunks(20);
    // Every sounding voice gets a fast release at the next chunk, and the mixer's fade of 448
    // frames leaves silence behind it.
    EXPECT_EQ(engine.recorder()->log(), "10:v0x 10:v1x 10:v2x") << own;
    EXPECT_GT(trx_test::peak(engine.left, change, change + 64), 0.01);
    EXPECT_EQ(trx_test::peak(engine.left, change + 448, engine.left.size()), 0.0) << own;
    for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
      EXPECT_EQ(engine.voices()->voice(v).playing, 0) << "within 31 units";
    // The voices are ready for the next note.
    engine.noteOn(engine.chunkIndex() * 64, 72);
    engine.renderChunks(4);
    EXPECT_GT(trx_test::rms(engine.left, engine.left.size() - 128, engine.left.size()), 0.05);
  }
}

TEST(VoiceProcessing, AKeyLetGoWithoutANoteOffIsReleased) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  engine.renderChunks(3);
  engine.voices()->data()->heldCounts[60] = 0;
  engine.renderChunks(2);
  EXPECT_EQ(engine.recorder()->log(), "0:v0+60 4:v0-");
}

TEST(VoiceProcessing, StackedVoicesCarryTheirMembersSources) {
  VoiceEngine engine;
  engine.start();
  engine.setVoiceParameter(VCP::kVoiceStack, 2.f);
  engine.renderChunks(1);
  engine.noteOn(64, 60);
  engine.renderChunks(2);
  AM_VoiceCircuit& vc = *engine.voices();
  EXPECT_EQ(vc.voice(0).stackIndex, 0);
  EXPECT_EQ(vc.voice(1).stackIndex, 1);
  EXPECT_EQ(vc.voice(0).stackVoice, 1.f);
  EXPECT_EQ(vc.voice(1).stackVoice, -1.f);
  // Voice 1 ran last: its values are in the rows.
  EXPECT_EQ(engine.sourceRow(AM_VoiceCircuit::kStackVoiceSource)[15], -1.f);
  EXPECT_NEAR(engine.sourceRow(AM_VoiceCircuit::kVelocitySource)[0], 100.f / 127.f, 1e-6);
  EXPECT_GE(vc.voice(0).random, -1.f);
  EXPECT_LT(vc.voice(0).random, 1.f);
  EXPECT_EQ(vc.voice(0).alternate, -1.f) << "the sign flips at the first member's start";
  EXPECT_EQ(vc.voice(1).alternate, -1.f);
  engine.noteOn(engine.chunkIndex() * 64, 64);
  engine.renderChunks(1);
  EXPECT_EQ(vc.voice(2).alternate, 1.f);
  EXPECT_EQ(engine.info()->lastKey, 64);
  EXPECT_EQ(engine.info()->lastVelocity, 100);
}

TEST(VoiceProcessing, PerVoiceControllersStartFromTheChannelsValues) {
  VoiceEngine engine;
  engine.start();
  engine.info()->controllerSmoothing = 0;
  engine.renderChunks(1);
  engine.event(64, 3, 0, 0.f, 0.5f);
  engine.noteOn(64, 60);
  engine.renderChunks(1);
  const std::int32_t modWheel = engine.voices()->parameters()->modWheelSource;
  EXPECT_EQ(modWheel, engine.main()->firstModSource()) << "the engine's first controller source";
  EXPECT_EQ(engine.row(modWheel)[0], 0.5f);
  // A change moves the voice's copy over one chunk without smoothing.
  engine.event(128, 3, 0, 0.f, 1.f);
  engine.renderChunks(1);
  EXPECT_NEAR(engine.row(modWheel)[0], 0.5f + 0.5f / 16.f, 1e-6);
  EXPECT_NEAR(engine.row(modWheel)[15], 1.f, 1e-6);
}

// A voice starts with its channel's controller values as they came; one outside the
// controller's range (a host's value past the wheel's end) sounds at the range's end in every
// value of every chunk, while it rests and after the voice's first chunk.
TEST(VoiceProcessing, ControllersOutsideTheirRangeSoundAtTheRangesEnd) {
  struct Case {
    std::int32_t type;  // 3 modulation wheel, 2 pitch wheel
    std::int32_t row;   // the controller's row after the first
    float value;
    float heard;
  };
  for (const Case c : {Case{3, 0, 1.75f, 1.f}, Case{3, 0, -0.5f, 0.f}, Case{2, 1, -3.f, -1.f},
                       Case{2, 1, 2.f, 1.f}}) {
    VoiceEngine engine;
    engine.start();
    engine.renderChunks(1);
    engine.event(64, c.type, 0, 0.f, c.value);
    engine.noteOn(64, 60);
    const std::int32_t row = engine.voices()->parameters()->modWheelSource + c.row;
    for (std::int32_t chunk = 0; chunk < 3; ++chunk) {
      engine.renderChunks(1);
      for (std::int32_t k = 0; k < 16; ++k)
        ASSERT_EQ(engine.row(row)[k], c.heard) << c.value << " chunk " << chunk << " value " << k;
    }
  }
}

TEST(VoiceProcessing, TheControllerSourcesAreFoundByIdNotByName) {
  // A module numbered before the main loop offers a source named "ModWheel"; the main loop's
  // own lane is called "ModWhl". The voices must copy the mod wheel into the main loop's row.
  struct EarlyModule : trx_test::SourceModule {
    explicit EarlyModule(AM_AudioMan* engine)
        : SourceModule(engine, "EARLY: Early", {}, {{"ModWheel", 0}, {"Other", 0}}) {
      offerModSources(2);
    }
  };
  VoiceEngine engine(VoiceEngine::Options{false, false, false});
  auto* early = new EarlyModule(&engine);
  early->setHost(engine.objectHost());
  engine.main()->setHost(nullptr);  // the root and its subtree register again, after it
  engine.main()->setHost(engine.objectHost());
  engine.add(early, engine.voices());
  engine.start();
  const std::int32_t lane = engine.main()->laneSource(AM_MainLoopCircuit::kModWheelLane);
  ASSERT_EQ(early->firstModSource(), 1);
  ASSERT_GT(lane, 2) << "the main loop's sources come after the early module's";
  engine.info()->controllerSmoothing = 0;
  engine.event(0, 3, 0, 0.f, 0.75f);
  engine.noteOn(0, 60);
  engine.renderChunks(2);
  EXPECT_EQ(engine.voices()->parameters()->modWheelSource, lane);
  EXPECT_EQ(engine.row(lane)[15], 0.75f);
  EXPECT_EQ(engine.row(lane + 1)[15], 0.f) << "the pitch wheel follows the mod wheel";
}

TEST(VoiceProcessing, ManyNotesStayCleanAtEveryRate) {
  for (float rate : {44100.f, 48000.f, 96000.f}) {
    VoiceEngine engine;
    engine.start(rate);
    engine.setVoiceParameter(VCP::kGlide, 20.f);
    for (std::int32_t i = 0; i < 40; ++i) {
      engine.noteOn(i * 300, 40 + (i * 7) % 40, 1 + (i * 37) % 127);
      if (i % 3 == 0) engine.noteOff(i * 300 + 1000, 40 + (i * 7) % 40);
      if (i % 10 == 5) engine.event(i * 300, 2, 0, 0.f, i % 2 ? 0.9f : -0.9f);
    }
    engine.render(40 * 300 + 20000);
    EXPECT_TRUE(trx_test::clean(engine.left)) << rate;
    EXPECT_TRUE(trx_test::clean(engine.right)) << rate;
    EXPECT_LE(trx_test::peak(engine.left, 0, engine.left.size()), 8 * 0.3);
    EXPECT_EQ(engine.voices()->notices().count(AM_VoiceNotice::kNegativeEventTime), 0u);
    EXPECT_EQ(engine.voices()->notices().count(AM_VoiceNotice::kEmptyVoiceList), 0u);
  }
}

TEST(VoiceProcessing, TheVoiceCountSwitchOffersMoreCounts) {
  VoiceEngine::Options options;
  options.voiceCountSwitch = true;
  VoiceEngine engine(options);
  engine.start();
  engine.renderChunks(1);
  EXPECT_EQ(engine.voices()->getVoiceCount(), 8) << "the default \"8\"";
  engine.setVoiceParameter(VCP::kVoices, 1.f);
  engine.renderChunks(1);
  EXPECT_EQ(engine.voices()->getVoiceCount(), 3);
  EXPECT_EQ(engine.voices()->getActiveClusterCount(), 3);
}

TEST(VoiceProcessing, TheEnginesOwnResetMarksEveryVoiceForAFreshStart) {
  VoiceEngine engine;
  engine.start();
  engine.renderChunks(1);
  engine.voices()->reset();
  engine.renderChunks(1);
  EXPECT_EQ(engine.voices()->voice(0).freshStart, 0);
  engine.setAutoResetting(true);
  engine.voices()->reset();
  engine.setAutoResetting(false);
  engine.renderChunks(1);
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    EXPECT_EQ(engine.voices()->voice(v).freshStart, 1) << v;
  engine.noteOn(engine.chunkIndex() * 64, 60);
  engine.renderChunks(1);
  EXPECT_EQ(engine.voices()->voice(0).freshStart, 0) << "the note started afresh";
}

// Within a chunk a module may keep what it derived from its parameters for the next voice, but
// not while a matrix slot writes them per voice.
TEST(VoiceProcessing, ParametersCountAsKeptOnlyWhileNoMatrixSlotWritesThem) {
  for (const bool routed : {false, true}) {
    VoiceEngine engine(VoiceEngine::Options{.matrixSlots = 2});
    KeptProbe* probe = engine.add(new KeptProbe(&engine), engine.voices());
    probe->setIndexBase(3, false, false);  // a matrix slot takes only numbered modules' parameters
    engine.start();
    if (routed) {
      AM_ParaMan* pm = engine.paraMan();
      pm->setParam(pm->coreIndex(pm->coreTable().matrixLocalIndex(1, 0)),
                   float(engine.indexOf(probe, 0)), 48000.f, false);
      engine.rebuildModulationRouting();
    }
    engine.noteOn(64, 60);
    engine.noteOn(64, 64);
    engine.renderChunks(3);
    probe->calls.clear();
    engine.renderChunks(1);
    ASSERT_EQ(probe->calls.size(), 2u) << routed;
    EXPECT_NE(probe->calls[0].voice, probe->calls[1].voice);
    EXPECT_FALSE(probe->calls[0].kept) << "the first call of a chunk reads them";
    EXPECT_EQ(probe->calls[1].kept, !routed);
  }
}

}  // namespace
}  // namespace voice_processing_test_cpp
