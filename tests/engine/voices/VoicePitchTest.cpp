// Pitch of the voices: tuning of a key (transpose, quantized keys, tuning table, the microtuning
// service, drift), fine tune, pitch bend and glide. Sound is measured from the rendered output
// of the sine test voice at more than one sample rate.
#include <gtest/gtest.h>

#include <cmath>

#include "AM_TuningSource.h"
#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace voice_pitch_test_cpp {
namespace {

using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

namespace {

double hzOf(double pitch) { return 440.0 * std::exp2((pitch - 69.0) / 12.0); }

// Installs a fake tuning service for the life of the object (before the engine is built).
class TuningScope {
 public:
  TuningScope() { AM_Platform::installTuningSource(&fake); }
  ~TuningScope() { AM_Platform::installTuningSource(nullptr); }
  AM_Platform::FakeTuningSource fake;
};

// Renders one held note and answers its frequency measured over the steady part.
double playedFrequency(VoiceEngine& engine, std::int32_t key, float sampleRate,
                       std::int32_t channel = 0) {
  engine.noteOn(engine.chunkIndex() * 64, key, 100, channel);
  const std::size_t from = engine.left.size();
  engine.render(8192);
  return trx_test::frequency(engine.left, from + 1024, engine.left.size(), sampleRate);
}

}  // namespace

class VoicePitchAtRate : public ::testing::TestWithParam<float> {};

TEST_P(VoicePitchAtRate, KeysSoundEquallyTempered) {
  const float rate = GetParam();
  for (std::int32_t key : {45, 69, 76}) {
    VoiceEngine engine;
    engine.start(rate);
    engine.setVoiceParameter(VCP::kDrift, 0.f);
    EXPECT_NEAR(playedFrequency(engine, key, rate), hzOf(key), hzOf(key) * 2e-4) << key;
    EXPECT_TRUE(trx_test::clean(engine.left));
  }
}

TEST_P(VoicePitchAtRate, AFakeTuningSourceAt442HzShiftsThePitch) {
  const float rate = GetParam();
  TuningScope tuning;
  tuning.fake.setReference(442.0);
  for (std::int32_t key : {69, 81}) {
    VoiceEngine engine;
    engine.start(rate);
    engine.setVoiceParameter(VCP::kDrift, 0.f);
    EXPECT_TRUE(engine.voices()->hasTuningClient());
    EXPECT_EQ(tuning.fake.clientCount(), 1);
    const double expected = 442.0 * std::exp2((key - 69) / 12.0);
    EXPECT_NEAR(playedFrequency(engine, key, rate), expected, expected * 2e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, VoicePitchAtRate,
                         ::testing::Values(44100.f, 48000.f, 96000.f, 192000.f));

TEST(VoicePitch, TheTuningSourceTunesChannelsAndOnlyWhileConnected) {
  TuningScope tuning;
  tuning.fake.setChannelNoteFrequency(2, 69, 430.0);
  tuning.fake.useChannelTable(2, true);
  {
    VoiceEngine engine;
    engine.start();
    engine.setVoiceParameter(VCP::kDrift, 0.f);
    engine.setVoiceParameter(VCP::kTranspose, -12.f);
    AM_VoiceCircuit& vc = *engine.voices();
    engine.renderChunks(1);
    // Key 81 is note 69 after the transpose.
    EXPECT_NEAR(vc.getTunedPitch(81, 0, 2), 81.f + 12.f * std::log2(430.f / 440.f), 1e-4);
    EXPECT_NEAR(vc.getTunedPitch(82, 0, 2), 82.f, 1e-4) << "only note 69 is retuned";
    EXPECT_NEAR(vc.getTunedPitch(81, 0, 1), 81.f, 1e-4) << "channel 1 uses the global table";
    EXPECT_NEAR(vc.getTunedPitch(81, 0, -1), 81.f, 1e-4);
    tuning.fake.setMultiChannelSupported(false);
    EXPECT_NEAR(vc.getTunedPitch(81, 0, 2), 81.f, 1e-4);
    tuning.fake.setReference(466.1637615);  // one semitone up
    EXPECT_NEAR(vc.getTunedPitch(81, 0, 1), 82.f, 1e-3);
    tuning.fake.setMaster(false);
    EXPECT_NEAR(vc.getTunedPitch(81, 0, 1), 81.f, 1e-4) << "without a master: equal temperament";
  }
  EXPECT_EQ(tuning.fake.clientCount(), 0) << "the client is deregistered with the circuit";
}

TEST(VoicePitch, TransposeQuantizeTableAndDrift) {
  VoiceEngine engine;
  engine.start();
  AM_VoiceCircuit& vc = *engine.voices();
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.renderChunks(1);
  // "Transpose" -12 (the default) cancels the 12 the tuning adds.
  EXPECT_EQ(vc.getTunedPitch(60, 0, 0), 60.f);
  engine.setVoiceParameter(VCP::kTranspose, 3.f);
  EXPECT_EQ(vc.getTunedPitch(60, 0, 0), 75.f);
  engine.setVoiceParameter(VCP::kTranspose, -12.f);

  // Only C allowed: every key sounds as the C at or below it.
  engine.setVoiceParameter(VCP::kQuantizeKeys, 1.f);
  for (std::int32_t key : {60, 61, 64, 71}) EXPECT_EQ(vc.getTunedPitch(key, 0, 0), 60.f) << key;
  EXPECT_EQ(vc.getTunedPitch(72, 0, 0), 72.f);
  engine.setVoiceParameter(VCP::kQuantizeKeys, 0.f);
  EXPECT_EQ(vc.getTunedPitch(61, 0, 0), 61.f);

  // The identity table sounds like equal temperament; a changed entry moves its key.
  engine.setVoiceParameter(VCP::kTuningMode, 1.f);
  for (std::int32_t key : {0, 40, 60, 127})
    EXPECT_EQ(vc.getTunedPitch(key + 12, 0, 0), float(key + 12));
  vc.parameters()->tuningTable[48] = 48.5f;
  EXPECT_EQ(vc.getTunedPitch(60, 0, 0), 60.5f);
  vc.parameters()->tuningTable[48] = NAN;
  EXPECT_EQ(vc.getTunedPitch(60, 0, 0), 60.f) << "an entry that is no number keeps the key";
  engine.setVoiceParameter(VCP::kTuningMode, 0.f);

  engine.setVoiceParameter(VCP::kDrift, 1.f);
  EXPECT_NEAR(vc.getTunedPitch(60, 3, 0) - vc.getTunedPitch(60, 0, 0), 0.03f, 1e-5);
  EXPECT_NEAR(vc.getPitchInterval(7, 0, false), 7.f, 1e-5);
}

TEST(VoicePitch, KeyFollowCarriesFineTuneAndPitchBend) {
  VoiceEngine engine;
  engine.start();
  engine.info()->controllerSmoothing = 0;
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.noteOn(0, 60);
  engine.renderChunks(2);
  const float* keyFollow = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  EXPECT_NEAR(keyFollow[15], 60.f / 64.f - 1.f, 1e-6) << "-0.0625";

  engine.setVoiceParameter(VCP::kFineTune, 50.f);
  engine.renderChunks(1);
  EXPECT_NEAR(keyFollow[15], -0.0625f + 0.5f / 64.f, 1e-6);
  engine.setVoiceParameter(VCP::kFineTune, 0.f);

  engine.setVoiceParameter(VCP::kBendDown, 12.f);
  engine.event(engine.chunkIndex() * 64, 2, 0, 0.f, -1.f);
  engine.renderChunks(2);
  EXPECT_NEAR(keyFollow[15], -0.0625f - 12.f / 64.f, 1e-6);
  engine.setVoiceParameter(VCP::kBendUp, 26.f);  // "48"
  engine.event(engine.chunkIndex() * 64, 2, 0, 0.f, 0.5f);
  engine.renderChunks(2);
  EXPECT_NEAR(keyFollow[15], -0.0625f + 0.5f * 48.f / 64.f, 1e-6);
}

// In a host's 16-frame blocks (four calls to a chunk of 64 frames), a fine tune or bend range set
// between two blocks moves "KeyFollow" from the next block on, and one set back moves it back.
TEST(VoicePitch, SixteenFrameBlocksTakeFineTuneAndBendRangeFromTheNextBlock) {
  VoiceEngine engine;
  engine.start();
  engine.info()->controllerSmoothing = 0;
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.setVoiceParameter(VCP::kBendDown, 12.f);
  engine.noteOn(0, 60);
  engine.event(0, 2, 0, 0.f, -1.f);  // the wheel all the way down
  engine.renderChunks(2);
  const float* keyFollow = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  const float key = 60.f / 64.f - 1.f;
  const float down12 = float(VCP::bendRangeSemitones(12)) / 64.f;
  const float down24 = float(VCP::bendRangeSemitones(24)) / 64.f;
  struct Case {
    const char* name;
    std::int32_t parameter;
    float value;
    float expected;
  };
  const Case cases[] = {
      {"fine tune 50", VCP::kFineTune, 50.f, key - down12 + 0.5f / 64.f},
      {"bend down 24", VCP::kBendDown, 24.f, key - down24 + 0.5f / 64.f},
      {"fine tune 0", VCP::kFineTune, 0.f, key - down24},
      {"bend down 12", VCP::kBendDown, 12.f, key - down12},
  };
  for (const Case& c : cases) {
    engine.renderUnits(1, 1);
    const float before = keyFollow[3];
    engine.setVoiceParameter(c.parameter, c.value);
    engine.renderUnits(1, 1);
    EXPECT_NE(keyFollow[3], before) << c.name;
    EXPECT_NEAR(keyFollow[3], c.expected, 1e-6) << c.name;
    engine.renderUnits(2, 1);
    EXPECT_NEAR(keyFollow[3], c.expected, 1e-6) << c.name << ", later blocks";
  }
}

namespace {

// Chunks until "KeyFollow" reaches the target of a glide from one key to another.
std::int32_t glideChunks(float sampleRate, std::int32_t from, std::int32_t to, bool rateMode,
                         std::int32_t unitsPerCall = 4) {
  VoiceEngine engine;
  engine.start(sampleRate);
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.setVoiceParameter(VCP::kGlide, 40.f);
  engine.setVoiceParameter(VCP::kGlideMode, rateMode ? 1.f : 0.f);
  engine.setVoiceParameter(VCP::kMode, 1.f);  // mono
  // The first note glides from the channel's start pitch (60); it is held until it is there.
  engine.noteOn(0, from);
  engine.renderChunks(1000);
  engine.noteOn(engine.chunkIndex() * 64, to);
  const float target = (float(to) - 64.f) / 64.f;
  const float* keyFollow = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  for (std::int32_t units = 0; units < 20000; units += unitsPerCall) {
    engine.renderUnits(unitsPerCall, unitsPerCall);
    if (std::fabs(keyFollow[4 * unitsPerCall - 1] - target) < 1e-6f) return units / 4;
  }
  return -1;
}

}  // namespace

TEST(VoicePitch, GlideTakesItsTimeWhateverTheSampleRateAndBlockSize) {
  const std::int32_t at48 = glideChunks(48000.f, 60, 72, false);
  ASSERT_GT(at48, 10);
  // 4 · 0.4³ seconds at 48 kHz in chunks of 64 frames.
  EXPECT_NEAR(at48, 4.0 * 0.064 * 48000.0 / 64.0, 2.0);
  const std::int32_t at96 = glideChunks(96000.f, 60, 72, false);
  EXPECT_NEAR(double(at96), 2.0 * at48, 2.0) << "twice the chunks at twice the rate";
  const std::int32_t smallBlocks = glideChunks(48000.f, 60, 72, false, 1);
  EXPECT_NEAR(smallBlocks, at48, 1) << "the same time with 16-frame blocks";
}

TEST(VoicePitch, RateGlidesTakeTwiceAsLongOverTwiceTheDistance) {
  const std::int32_t twelve = glideChunks(48000.f, 60, 72, true);
  const std::int32_t twentyFour = glideChunks(48000.f, 48, 72, true);
  ASSERT_GT(twelve, 10);
  EXPECT_NEAR(double(twentyFour), 2.0 * twelve, 2.0);
  // In "time" mode the distance does not matter.
  EXPECT_NEAR(glideChunks(48000.f, 48, 72, false), glideChunks(48000.f, 60, 72, false), 1);
}

TEST(VoicePitch, WithoutGlideTheLastPitchFollowsEveryNote) {
  VoiceEngine engine;
  engine.start();
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.noteOn(0, 60);
  engine.renderChunks(2);
  EXPECT_EQ(engine.voices()->channelState(0).lastGlideA, 60.f);
  engine.noteOn(128, 67);
  engine.renderChunks(1);
  EXPECT_EQ(engine.voices()->channelState(0).lastGlideA, 67.f);
  const float* keyFollow = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  EXPECT_NEAR(keyFollow[0], (67.f - 64.f) / 64.f, 1e-6) << "no glide from 60";
}

TEST(VoicePitch, InLegatoTheFirstNoteOfAPhraseDoesNotGlideButTheNextDoes) {
  VoiceEngine engine;
  engine.start();
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.setVoiceParameter(VCP::kMode, 2.f);
  engine.setVoiceParameter(VCP::kGlide, 30.f);
  engine.noteOn(0, 48);
  engine.noteOff(64, 48);
  engine.renderChunks(60);
  engine.noteOn(engine.chunkIndex() * 64, 60);
  engine.renderChunks(1);
  const float* keyFollow = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  EXPECT_NEAR(keyFollow[0], -0.0625f, 1e-6) << "the phrase starts at its own pitch";
  engine.noteOn(engine.chunkIndex() * 64, 72);
  engine.renderChunks(1);
  EXPECT_GT(keyFollow[15], -0.0625f);
  EXPECT_LT(keyFollow[15], (72.f - 64.f) / 64.f) << "the overlapping note glides";
  engine.renderChunks(400);
  EXPECT_NEAR(keyFollow[15], (72.f - 64.f) / 64.f, 1e-6);
}

namespace {

// Chunks until the voice's pitch A ("KeyFollow") or B ("KeyFollow2") reaches a glide's target,
// in mono mode with "Glide" 40 and the given "Glide2" and glide-time table.
std::int32_t glideChunksOf(std::int32_t source, float glide2, const float* table,
                           std::int32_t tableCount) {
  VoiceEngine engine;
  if (table) engine.voices()->setGlideTimeTable(table, tableCount);
  engine.start(48000.f);
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.setVoiceParameter(VCP::kGlide, 40.f);
  engine.setVoiceParameter(VCP::kGlide2, glide2);
  engine.setVoiceParameter(VCP::kMode, 1.f);
  engine.noteOn(0, 60);
  engine.renderChunks(2000);
  engine.noteOn(engine.chunkIndex() * 64, 72);
  const float target = (72.f - 64.f) / 64.f;
  const float* keyFollow = engine.sourceRow(source);
  for (std::int32_t chunks = 0; chunks < 20000; ++chunks) {
    engine.renderChunks(1);
    if (std::fabs(keyFollow[15] - target) < 1e-6f) return chunks;
  }
  return -1;
}

}  // namespace

TEST(VoicePitch, Glide2AndTheGlideTimeTableScaleTheGlide) {
  // A glide takes 4 g^3 seconds: g is "Glide" / 100 for pitch A, ("Glide" + "Glide2") / 100 (at
  // least 0) for pitch B, and the table's entry e for the voice makes it g (1 + 0.9 e).
  const float slow[1] = {1.f};
  struct Case {
    const char* name;
    std::int32_t source;
    float glide2;
    const float* table;
    double g;
  };
  const Case cases[] = {
      {"pitch A", AM_VoiceCircuit::kKeyFollowSource, 0.f, nullptr, 0.4},
      {"pitch B, Glide2 0", AM_VoiceCircuit::kKeyFollow2Source, 0.f, nullptr, 0.4},
      {"pitch B, Glide2 20", AM_VoiceCircuit::kKeyFollow2Source, 20.f, nullptr, 0.6},
      {"pitch A, Glide2 20", AM_VoiceCircuit::kKeyFollowSource, 20.f, nullptr, 0.4},
      {"pitch B, Glide2 -60", AM_VoiceCircuit::kKeyFollow2Source, -60.f, nullptr, 0.0},
      {"pitch A, table 1", AM_VoiceCircuit::kKeyFollowSource, 0.f, slow, 0.4 * 1.9},
  };
  for (const Case& c : cases) {
    const double expected = 4.0 * c.g * c.g * c.g * 48000.0 / 64.0;
    EXPECT_NEAR(glideChunksOf(c.source, c.glide2, c.table, 1), expected, 2.0) << c.name;
  }
}

TEST(VoicePitch, DuoPlaysTheLowestAndHighestHeldKeys) {
  VoiceEngine engine;
  engine.start();
  engine.setVoiceParameter(VCP::kDrift, 0.f);
  engine.setVoiceParameter(VCP::kMode, 3.f);  // duo
  const float* a = engine.sourceRow(AM_VoiceCircuit::kKeyFollowSource);
  const float* b = engine.sourceRow(AM_VoiceCircuit::kKeyFollow2Source);
  auto key = [](float follow) { return std::lround(64.f + 64.f * follow); };
  struct Step {
    bool on;
    std::int32_t key;
    long lowest, highest;
  };
  const Step steps[] = {{true, 60, 60, 60}, {true, 67, 60, 67},  {true, 55, 55, 67},
                        {true, 64, 55, 67}, {false, 55, 60, 67}, {false, 67, 60, 64},
                        {false, 60, 64, 64}};
  for (const Step& s : steps) {
    if (s.on)
      engine.noteOn(engine.chunkIndex() * 64, s.key);
    else
      engine.noteOff(engine.chunkIndex() * 64, s.key);
    engine.renderChunks(4);
    EXPECT_EQ(key(a[15]), s.lowest) << (s.on ? "on " : "off ") << s.key;
    EXPECT_EQ(key(b[15]), s.highest) << (s.on ? "on " : "off ") << s.key;
  }
}

}  // namespace
}  // namespace voice_pitch_test_cpp
