// The oscillator block's sound through the real engine: the master phase's rate, the filter's
// self-oscillation at its calibrated pitch, the patch bus's sources and processors, the CV
// outputs and the phase resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "AM_ParameterAccess.h"
#include "AM_VectorLevel.h"
#include "OscTestEngine.h"
#include "Vendrak_OscRenderer.h"
#include "VoiceTestSupport.h"

namespace osc_signal_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using Osc = Vendrak_ModOsc;
using Filter = Vendrak_Filter<Vendrak_OscParams>;
using Multiple = Vendrak_Multiple<Vendrak_OscParams>;

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

// The RMS of the difference between the signal and itself `lag` frames later, relative to the
// signal's RMS, from `from` on.
double shiftDifference(const std::vector<float>& s, std::size_t from, std::size_t lag) {
  double difference = 0.0, energy = 0.0;
  for (std::size_t i = from; i + lag < s.size(); ++i) {
    const double d = double(s[i]) - double(s[i + lag]);
    difference += d * d;
    energy += double(s[i]) * double(s[i]);
  }
  return energy > 0.0 ? std::sqrt(difference / energy) : 1.0;
}

TEST(OscSignal, TransposeDefaultPlaysAnOctaveDown) {
  // The voice circuit's own default "Transpose" of -12 shifts the keys an octave down.
  OscFixture f;
  f.start(48000.f, 64, false);
  f.noteOn(69);
  f.render(24000);
  EXPECT_NEAR(cents(trx_test::frequency(f.left, 4800, f.left.size(), 48000.0), 220.0), 0.0, 1.0);
}

TEST(OscSignal, HertzModeRunsTheMasterPhaseAtTheTuneWhateverTheKey) {
  // With two different half-period shapes the output repeats once per master period: 24 Hz is
  // 2000 frames at 48 kHz; half of that is no period.
  for (const std::int32_t key : {40, 90}) {
    OscFixture f;
    f.start(48000.f);
    f.set(f.engine->osc1, Osc::kTMode, 3.f);
    f.set(f.engine->osc1, Osc::kTune, 24.f);
    f.set(f.engine->osc1, Osc::kPDVal, 100.f);  // full distortion: the shapes differ
    f.set(f.engine->osc1, Osc::kPDWv2, 2.f);    // "Square" in the second half
    f.noteOn(key);
    f.render(48000);
    const auto from = std::size_t(24000);
    EXPECT_LT(shiftDifference(f.left, from, 2000), 0.01) << key;
    EXPECT_GT(shiftDifference(f.left, from, 1000), 0.5) << key;
    EXPECT_GT(trx_test::rms(f.left, from, f.left.size()), 0.05) << key;
  }
}

TEST(OscSignal, ResonanceSelfOscillatesFromSilenceAtTheCalibratedPitch) {
  struct Case {
    float rate;
    float cutoff;  // semitones; pitch p sounds 220 x 2^((p - 69) / 12) Hz
    float keyFollow;
    std::int32_t key;
    double hertz;
    double cents;  // tolerance
  };
  // The filter runs at the host's rate at every rate, low ones included: its calibration too.
  const Case cases[] = {
      {22050.f, 60.f, 0.f, 60, 130.81278, 1.0},  // calibration points
      {22050.f, 120.f, 0.f, 60, 4186.009, 1.0},
      {32000.f, 96.f, 0.f, 60, 1046.5023, 1.0},
      {32000.f, 114.f, 0.f, 60, 2959.9554, 1.0},
      {44100.f, 60.f, 0.f, 60, 130.81278, 1.0},
      {48000.f, 96.f, 0.f, 60, 1046.5023, 1.0},
      {96000.f, 63.f, 0.f, 60, 155.56349, 3.0},  // between two points
      {192000.f, 108.f, 0.f, 60, 2093.0045, 1.0},
      {192000.f, 120.f, 0.f, 60, 4186.009, 1.0},
      {48000.f, 0.f, 100.f, 69, 440.0, 3.0},  // following the key: in tune with Osc1
      {48000.f, 0.f, 100.f, 57, 220.0, 3.0},
  };
  for (const Case& c : cases) {
    OscFixture f;
    f.start(c.rate);
    trx_test::OscProduct& e = *f.engine;
    f.set(e.block, Vendrak_Osc::kOutSrc1, 12.f);  // "Lowpass1", with no input
    f.set(e.filter, Filter::kRes, 100.f);
    f.set(e.filter, Filter::kCutoff, c.cutoff);
    f.set(e.filter, Filter::kKeyFol, c.keyFollow);
    f.noteOn(c.key);
    f.render(std::int64_t(c.rate));
    const auto from = std::size_t(c.rate * 0.5f);
    const double hz = trx_test::frequency(f.left, from, f.left.size(), c.rate);
    EXPECT_NEAR(cents(hz, c.hertz), 0.0, c.cents)
        << c.rate << " Hz, cutoff " << c.cutoff << ": " << hz;
    EXPECT_GT(trx_test::rms(f.left, from, f.left.size()), 0.1) << c.rate;
  }
}

TEST(OscSignal, UnavailableSourcesReadSilence) {
  OscFixture f;
  f.start(48000.f);
  // "Osc3" is computed but not offered here: a selector naming it reads "none".
  f.set(f.engine->block, Vendrak_Osc::kOutSrc1, 10.f);
  f.noteOn(69);
  f.render(4800);
  EXPECT_EQ(trx_test::peak(f.left, 0, f.left.size()), 0.0);
}

TEST(OscSignal, CvOutputsCarryTheirSourceAcrossEachChunk) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  f.set(e.block, Vendrak_Osc::kCVSrc1, 1.f);   // "Current": 1.0
  f.set(e.block, Vendrak_Osc::kCVSrc2, 38.f);  // "Velocity"
  f.noteOn(69, 127);
  f.render(640);
  for (std::size_t k = 16; k < f.cv1.size(); ++k) EXPECT_EQ(f.cv1[k], 1.f) << k;
  EXPECT_NEAR(f.cv2.back(), 1.f, 1e-6f);
}

// The quantiser rounds to 1 / "Qtz1"; the sample-and-hold takes its input on a rising trigger;
// the inverter and the rectifier negate and take the magnitude. Read through the CV outputs.
TEST(OscSignal, QuantiserSampleHoldInverterAndRectifier) {
  struct Case {
    const char* what;
    std::int32_t cvSource;  // what CV1 shows
    float steps;            // "Qtz1"
    std::int32_t velocity;
    float expected;
  };
  // Velocity 100 reads 100/127 = 0.7874.
  const Case cases[] = {
      {"quantiser 1", 54, 1.f, 100, 1.f},
      {"quantiser 50", 54, 50.f, 100, 0.78f},
      {"inverter", 20, 1.f, 100, -100.f / 127.f},
      {"rectifier of the inverter", 22, 1.f, 100, 100.f / 127.f},
      {"sample-and-hold", 55, 1.f, 100, 100.f / 127.f},
  };
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    trx_test::OscProduct& e = *f.engine;
    f.set(e.block, Vendrak_Osc::kQtz1S, 38.f);
    f.set(e.block, Vendrak_Osc::kQtz1, c.steps);
    f.set(e.block, Vendrak_Osc::kInvSrc1, 38.f);
    f.set(e.block, Vendrak_Osc::kRecSrc1, 20.f);
    f.set(e.block, Vendrak_Osc::kSHSrc1, 38.f);
    f.set(e.block, Vendrak_Osc::kSHTrg1, 42.f);  // "Gate" rises at the note
    f.set(e.block, Vendrak_Osc::kCVSrc1, float(c.cvSource));
    f.noteOn(69, c.velocity);
    f.render(8192);
    EXPECT_NEAR(f.cv1.back(), c.expected, 1e-5f) << c.what;
  }
}

// A multiple mixes its two pairs at their gains; with a ring input the first pair is ring
// modulated by it. Constant sources make the arithmetic visible at the CV output.
TEST(OscSignal, MultiplesMixAndRingModulate) {
  struct Case {
    float in1A, in2A, ring;
    float gain12, gain34;
    float expected;
  };
  // Sources: 1 "Current" (1.0), 38 "Velocity" (0.5 at velocity 63.5), 20 "Inverter1" (-1).
  const Case cases[] = {
      {1, 1, 0, 100, 100, 2.f},
      {1, 1, 0, 50, 25, 0.75f},
      {1, 0, 20, 100, 100, -1.f},  // the first pair times the ring input
      {1, 1, 20, 50, 50, 1.5f},    // (0.5 r + 0.5) x 1 + (1 - 0.5 r) x 1 at r = -1
  };
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    trx_test::OscProduct& e = *f.engine;
    f.set(e.block, Vendrak_Osc::kInvSrc1, 1.f);  // Inverter1 = -1
    f.set(e.multi1, Multiple::kIn1A, c.in1A);
    f.set(e.multi1, Multiple::kIn2A, c.in2A);
    f.set(e.multi1, Multiple::kInRM, c.ring);
    f.set(e.multi1, Multiple::kGain12, c.gain12);
    f.set(e.multi1, Multiple::kGain34, c.gain34);
    f.set(e.block, Vendrak_Osc::kCVSrc1, 16.f);  // "Multiple1"
    f.noteOn(69);
    f.render(8192);
    EXPECT_NEAR(f.cv1.back(), c.expected, 1e-5f) << c.in1A << " " << c.in2A << " ring " << c.ring
                                                 << " gains " << c.gain12 << "/" << c.gain34;
  }
}

// A lag follows a step of its input with the attack time rising and the release time falling:
// T = 2^time - 1, reaching 1% of the distance after T x 0.01 seconds.
TEST(OscSignal, LagRisesAndFallsAtItsOwnTimes) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  f.set(e.lag, Vendrak_Lag::kInput, 42.f);  // "Gate": 1 while the key is held, then falls
  f.set(e.lag, Vendrak_Lag::kAttack, std::log2(11.f));   // T = 10: 1% left after 0.1 s
  f.set(e.lag, Vendrak_Lag::kRelease, std::log2(21.f));  // T = 20: after 0.2 s
  f.set(e.block, Vendrak_Osc::kCVSrc1, 24.f);            // "Lag1A"
  f.render(8192);                                        // the smoothing of the times
  f.cv1.clear();
  f.noteOn(69);
  f.render(48000);
  // 16 values per 64-frame block: value k stands for frame 4 (k + 1).
  auto at = [&](double seconds) { return f.cv1[std::size_t(seconds * 48000.0 / 4.0)]; };
  EXPECT_NEAR(at(0.1), 0.99f, 0.01f);
  EXPECT_LT(at(0.05), 0.95f);
}

// On a reset chunk (a new note) each oscillator's phase starts by its "Reset": at 0 ("gate"),
// or where the free-running phase is ("catch").
TEST(OscSignal, PhaseResetStartsEachNoteAtZeroOrCatchesTheFreePhase) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  f.noteOn(69);
  f.render(640);
  const Vendrak_OscVoice* voice = e.block->voiceState(0);
  ASSERT_NE(voice, nullptr);
  // "gate" (the default): 10 chunks at 220 Hz master rate from 0.
  EXPECT_NEAR(voice->phase[0], std::fmod(220.0 * 640.0 / 48000.0, 1.0), 1e-4);
  EXPECT_NEAR(e.block->freeRunningPhase(0), voice->phase[0], 1e-6);
  f.set(e.osc1, Osc::kPhase, 25.f);
  f.render(8192);
  float expected = voice->phase[0] + 0.25f;
  expected -= std::floor(expected);
  EXPECT_NEAR(e.block->freeRunningPhase(0), expected, 1e-4f);
}

// The tap maps: a lane reads the copy that keeps its harmonics under the internal Nyquist for
// the increment it ran at. Each copy here is a cosine of a different harmonic.
TEST(OscSignal, TapMapCopyFollowsTheIncrement) {
  std::vector<float> maps(VendrakOsc::kTapCopies * VendrakOsc::kCycleStride);
  for (std::int32_t copy = 0; copy < VendrakOsc::kTapCopies; ++copy)
    for (std::int32_t j = 0; j < VendrakOsc::kCycleStride; ++j)
      maps[std::size_t(copy * VendrakOsc::kCycleStride + j)] =
          -float(std::cos(2.0 * M_PI * double(copy + 1) * j / 2048.0));
  struct Case {
    std::int32_t key;
    std::int32_t harmonic;  // copy + 1
  };
  // Key 57 runs the master at 110 Hz: 110 / 96000 = 0.00115 per internal sample lies above
  // 3/8192 x 2^1 and below 3/8192 x 2^2: copy 2. Key 81 (440 Hz): copy 4.
  const Case cases[] = {{57, 3}, {81, 5}};
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    f.engine->block->setTapMap(0, maps.data());
    f.set(f.engine->block, Vendrak_Osc::kMap1, 1.f);
    f.noteOn(c.key);
    f.render(24000);
    const double master = 110.0 * std::exp2((c.key + 12 - 69) / 12.0);
    const double hz = trx_test::frequency(f.left, 4800, f.left.size(), 48000.0);
    EXPECT_NEAR(cents(hz, 2.0 * master * c.harmonic), 0.0, 1.0) << c.key;
  }
}

// A reset (the engine's, from any thread) starts every voice afresh at its next chunk, draws new
// free-running phases and calibrates for the engine's rate when something changed.
TEST(OscSignal, ChangesAreHeardFromTheChunkAfterThem) {
  // The block keeps its set-up while the record stays as it is: a change of a value, of a
  // selector or a new note must still reach the very next chunk, and nothing before it.
  struct Case {
    const char* name;
    void (*change)(OscFixture&);
  };
  const Case cases[] = {
      {"a level", [](OscFixture& f) { f.set(f.engine->osc1, Osc::kVol, 40.f); }},
      {"a distortion", [](OscFixture& f) { f.set(f.engine->osc1, Osc::kPDVal, 80.f); }},
      {"a tuning", [](OscFixture& f) { f.set(f.engine->osc1, Osc::kTune, 7.f); }},
      {"a selector", [](OscFixture& f) { f.set(f.engine->block, Vendrak_Osc::kOutSrc1, 12.f); }},
      {"a new note", [](OscFixture& f) { f.noteOn(76); }},
  };
  constexpr std::int64_t kBefore = 64 * 10;
  auto play = [](OscFixture& f, void (*change)(OscFixture&)) {
    f.start(48000.f);
    f.set(f.engine->osc1, Osc::kPDVal, 30.f);
    f.noteOn(57);
    f.render(kBefore);
    if (change) change(f);
    f.render(64 * 10);
  };
  OscFixture plain;
  play(plain, nullptr);
  for (const Case& c : cases) {
    OscFixture f;
    play(f, c.change);
    ASSERT_EQ(f.left.size(), plain.left.size()) << c.name;
    float before = 0.f, next = 0.f;
    for (std::size_t i = 0; i < std::size_t(kBefore); ++i)
      before = std::max(before, std::fabs(f.left[i] - plain.left[i]));
    for (std::size_t i = kBefore; i < std::size_t(kBefore + 64); ++i)
      next = std::max(next, std::fabs(f.left[i] - plain.left[i]));
    EXPECT_EQ(before, 0.f) << c.name;
    EXPECT_GT(next, 1e-3f) << c.name;
  }
}

TEST(OscSignal, ResetRestartsVoicesDrawsFreePhasesAndRecalibrates) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  f.noteOn(69);
  f.render(6400);
  Vendrak_OscVoice* voice = e.block->voiceState(0);
  ASSERT_NE(voice->phase[0], 0.f);

  AM_ParameterAccess::storeInt(&e.block->params()->quality, 1);
  e.block->reset();
  EXPECT_EQ(e.block->params()->calibratedQuality, 1) << "calibrated by the reset itself";
  float drawn[4];
  for (std::int32_t lane = 0; lane < 4; ++lane) {
    drawn[lane] = e.block->freeRunningPhase(lane);
    EXPECT_GE(drawn[lane], 0.f);
    EXPECT_LT(drawn[lane], 1.f);
  }
  EXPECT_NE(drawn[0], drawn[1]);

  // The next chunk starts the voice again: "gate" phase reset from 0, at 4x now.
  f.render(64);
  EXPECT_NEAR(voice->phase[0], 220.f * 64.f / 48000.f, 1e-5f);
  EXPECT_EQ(voice->resetFlag, 0);
}

TEST(OscSignal, AVoiceCarryingNoNumberStartsAfresh) {
  // Any float the voice carries from chunk to chunk that is no number restarts the voice at its
  // next chunk, once: the phase starts from 0 again, runs on from there, and the output stays
  // finite.
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    void (*poison)(Vendrak_OscVoice&, float);
  };
  const Case cases[] = {
      {"first bus source", [](Vendrak_OscVoice& v, float x) { v.bus[VendrakOsc::kPink] = x; }},
      {"last bus source",
       [](Vendrak_OscVoice& v, float x) { v.bus[VendrakOsc::kPatchSourceCount - 1] = x; }},
      {"phase", [](Vendrak_OscVoice& v, float x) { v.phase = AM_Vec4(x); }},
      {"last increment", [](Vendrak_OscVoice& v, float x) { v.lastIncrement = AM_Vec4(x); }},
      {"ladder", [](Vendrak_OscVoice& v, float x) { v.ladder.h2 = AM_Vec4(x); }},
      {"last ramp",
       [](Vendrak_OscVoice& v, float x) { v.ramp[Vendrak_OscVoice::kRampCount - 1] = AM_Vec4(x); }},
      {"decimator stage",
       [](Vendrak_OscVoice& v, float x) { v.decimateSecond.stageOutput[5] = AM_Vec4(x); }},
      {"decimator input",
       [](Vendrak_OscVoice& v, float x) { v.decimateFirst.previousInput = AM_Vec4(x); }},
      {"DC blocker", [](Vendrak_OscVoice& v, float x) { v.dcOut[1] = x; }},
      {"CV output", [](Vendrak_OscVoice& v, float x) { v.lastCv[1] = x; }},
      {"pink row", [](Vendrak_OscVoice& v, float x) { v.pinkRows[8] = x; }},
      {"sequencer phase", [](Vendrak_OscVoice& v, float x) { v.seqPhase[3] = double(x); }},
      {"snapshot phase", [](Vendrak_OscVoice& v, float x) { v.snapshotPhase = double(x); }},
  };
  for (const Case& c : cases) {
    for (const float bad : {kNaN, kInf}) {
      OscFixture f;
      f.start(48000.f);
      f.noteOn(69);
      f.render(6400);
      Vendrak_OscVoice* voice = f.engine->block->voiceState(0);
      c.poison(*voice, bad);
      f.left.clear();
      f.render(64);
      EXPECT_NEAR(voice->phase[0], 220.f * 64.f / 48000.f, 1e-5f) << c.name << " " << bad;
      f.render(64);
      EXPECT_NEAR(voice->phase[0], 2.f * 220.f * 64.f / 48000.f, 1e-5f) << c.name << " " << bad;
      EXPECT_TRUE(
          std::all_of(f.left.begin(), f.left.end(), [](float x) { return std::isfinite(x); }))
          << c.name << " " << bad;
    }
  }
}

TEST(OscSignal, TheNumberCheckReadsEveryCarriedValueOnBothKernels) {
  // The AVX2 kernel's check reads neighbouring values eight at a time: each value the voice
  // carries must still count, alone, and finite extremes must not.
  using V = Vendrak_OscVoice;
  struct Span {
    const char* name;
    std::size_t offset;
    std::size_t count;
    bool isDouble;
  };
  const Span spans[] = {
      {"bus", offsetof(V, bus), 80, false},
      {"phase", offsetof(V, phase), 4, false},
      {"last increment", offsetof(V, lastIncrement), 4, false},
      {"PM input", offsetof(V, pmInput), 4, false},
      {"lag", offsetof(V, lagOut), 4, false},
      {"ladder", offsetof(V, ladder), 24, false},
      {"ramps", offsetof(V, ramp), 4 * V::kRampCount, false},
      {"first decimator", offsetof(V, decimateFirst), 28, false},
      {"second decimator", offsetof(V, decimateSecond), 28, false},
      {"DC in", offsetof(V, dcIn), 2, false},
      {"DC out", offsetof(V, dcOut), 2, false},
      {"CV", offsetof(V, lastCv), 2, false},
      {"trigger", offsetof(V, lastTrigger), 1, false},
      {"pink sum", offsetof(V, pinkSum), 1, false},
      {"previous white", offsetof(V, previousWhite), 1, false},
      {"pink rows", offsetof(V, pinkRows), 9, false},
      {"sequencer phases", offsetof(V, seqPhase), 4, true},
      {"snapshot phase", offsetof(V, snapshotPhase), 1, true},
  };
  std::vector<Vendrak_Osc::Kernel> kernels = {Vendrak_Osc::Kernel::kSse2};
  if (AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2)
    kernels.push_back(Vendrak_Osc::Kernel::kAvx2);
  auto voice = std::make_unique<V>();
  auto* bytes = reinterpret_cast<unsigned char*>(voice.get());
  auto set = [&](const Span& s, std::size_t i, double x) {
    if (s.isDouble)
      std::memcpy(bytes + s.offset + 8 * i, &x, 8);
    else {
      const float f = float(x);
      std::memcpy(bytes + s.offset + 4 * i, &f, 4);
    }
  };
  const double finite[] = {0.0, -0.0, 3.4e38, -3.4e38, 1e-45, -1.5};
  for (const double x : finite) {
    for (const Span& s : spans)
      for (std::size_t i = 0; i < s.count; ++i) set(s, i, x);
    for (const Vendrak_Osc::Kernel k : kernels)
      EXPECT_TRUE(Vendrak_OscRenderer::isFinite(*voice, k)) << x << " kernel " << int(k);
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (const Span& s : spans) {
    for (std::size_t i = 0; i < s.count; ++i) {
      for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        set(s, i, bad);
        for (const Vendrak_Osc::Kernel k : kernels)
          EXPECT_FALSE(Vendrak_OscRenderer::isFinite(*voice, k))
              << s.name << " " << i << " " << bad << " kernel " << int(k);
        set(s, i, -1.5);
      }
    }
  }
}

// The white noise of a chunk is the block's generator stepped frame by frame, whichever way a
// chunk's frames are filled (several at a time, or one by one), and a chunk that reads no noise
// still moves the generator on by its frames.
TEST(OscSignal, ChunkNoiseFollowsTheFrameByFrameGenerator) {
  using Use = Vendrak_Osc::NoiseUse;
  struct Step {
    std::int32_t frames;
    Use use;
  };
  const Step steps[] = {{64, Use::kWhite}, {16, Use::kNone}, {32, Use::kWhite}, {48, Use::kWhite},
                        {4, Use::kWhite},  {0, Use::kWhite}, {64, Use::kNone},  {16, Use::kWhite},
                        {3, Use::kWhite},  {64, Use::kWhite}};
  // Each frame's noise bits, or nothing for a frame of a chunk that reads none.
  auto noise = [&](bool byFrame) {
    OscFixture f;
    f.start(48000.f);
    Vendrak_Osc& block = *f.engine->block;
    auto voice = std::make_unique<Vendrak_OscVoice>();
    std::vector<std::uint32_t> bits;
    for (const Step& step : steps) {
      if (!byFrame) block.fillNoise(*voice, step.frames, step.use);
      for (std::int32_t i = 0; i < step.frames; ++i) {
        if (byFrame) block.fillNoise(*voice, 1, Use::kWhite);
        if (step.use == Use::kNone) continue;
        const float white = voice->white[byFrame ? 0 : i];
        EXPECT_TRUE(white >= -1.f && white < 1.f) << white;
        bits.push_back(std::bit_cast<std::uint32_t>(white));
      }
    }
    return bits;
  };
  EXPECT_EQ(noise(false), noise(true));
}

}  // namespace

}  // namespace
}  // namespace osc_signal_test_cpp
