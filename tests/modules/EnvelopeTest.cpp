// The envelope through a real engine: its records, the timing of its stages measured from its
// output, the trigger modes and what a voice's gate events do to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_Lfo.h"
#include "AM_SimpleVoiceMixer.h"
#include "ModuleTestEngine.h"
#include "Vendrak_ADSR.h"

namespace envelope_test_cpp {
namespace {

using trx_test::ModuleEngine;
using trx_test::ModuleRig;
using Env = Vendrak_ADSR;

namespace {

const ValueName kProductTriggers[5] = {{"Gate"}, {"Loop"}, {"LFO1"}, {"ModSeq1"}, {"ModSeq2"}};

// An engine with one envelope (optionally with the product's trigger names) under the voices.
ModuleEngine::Builder envelope(bool productNames = false, const char* name = "ENV1: Env1") {
  return [=](ModuleEngine& e) -> AM_AudioObject* {
    auto* env = e.addVoiceModule(new Env(&e, name));
    env->setAlwaysActive(true);
    if (productNames) env->setTriggerNames(kProductTriggers, 5);
    return env;
  };
}

Env* env(ModuleRig& rig) { return static_cast<Env*>(rig.engine.watched()); }

// Seconds from a control position to the first later one at or below `level`; -1 for none.
double secondsUntilAtMost(const std::vector<float>& t, std::size_t from, float level,
                          double sampleRate) {
  const std::int64_t at = trx_test::firstWhere(
      t, [&](float v) { return v <= level; }, from);
  return at < 0 ? -1.0 : double(at - std::int64_t(from)) * 4.0 / sampleRate;
}

}  // namespace

TEST(Envelope, RecordsNamesAndSource) {
  ModuleRig rig(envelope(false, "ENV2: Env2"));
  rig.engine.start();
  Env* e = env(rig);
  trx_test::expectRecords(
      e, {{Env::kAttack, "Atk", "Attack", k_float, 0, 100, 1, 0xf, 0, 0},
          {Env::kFallRise, "FR", "Fall-Rise", k_float, -100, 100, 0, 0xf, 0, 0},
          {Env::kRelease, "Rel", "Release", k_float, 0, 100, 20, 0xf, 0, 0},
          {Env::kVelocitySource, "VSrc", "VelocitySource", k_int, 0, 0, 0, 0x30110, 0, 0},
          {Env::kRateModSource, "RMSrc", "RateModSource", k_int, 0, 0, 0, 0x14, 0, 0},
          {Env::kSnappy, "Snappy", "SnappyMode", k_int, 0, 1, 0, 0x4, 0, 0},
          {Env::kLabel, "Label", "Label", k_chunkText, 0, 32, 0, 0x8000000, 0, 0},
          {Env::kAttract, "Attr", "Attract", k_float, 0, 100, 0, 0xb, 0, 0},
          {Env::kTrigger, "Trig", "Trigger", k_int, 0, 1, 0, 0x84, 0, 2}});
  EXPECT_TRUE(e->getParameterInfo(Env::kRateModSource)->extFlags & k_extOwnSources);
  EXPECT_FALSE(e->getParameterInfo(Env::kLevelModSource)->extFlags & k_extOwnSources);
  EXPECT_STREQ(e->label(), "ADSR 2");

  ValueNameView names;
  ASSERT_EQ(e->getValueNames(Env::kTrigger, names), 2);
  EXPECT_STREQ(names.name(1), "Single");
  EXPECT_EQ(e->getValueNames(Env::kAttack, names), 0);
  // The product's names widen "Trig" and are what it offers; each call hands out its own copy.
  e->setTriggerNames(kProductTriggers, 5);
  ParameterInfo first = *e->getParameterInfo(Env::kTrigger);
  first.maxValue = 99.f;
  EXPECT_EQ(e->getParameterInfo(Env::kTrigger)->maxValue, 4.f) << first.maxValue;
  ASSERT_EQ(e->getValueNames(Env::kTrigger, names), 5);
  EXPECT_STREQ(names.name(3), "ModSeq1");

  ModSourceName entry;
  e->getModSourceInfo(0, entry);
  EXPECT_STREQ(entry.text, "Env2");
  EXPECT_EQ(entry.flags, 0x590000u);
  EXPECT_EQ(entry.laneCount, 1);
  EXPECT_EQ(rig.engine.getModSourceIndex("Env2"), e->firstModSource());
}

// The stage times of the timing table, measured from the output at two sample rates.
TEST(Envelope, StageTimesFollowTheTimingTable) {
  for (float rate : {44100.f, 48000.f}) {
    SCOPED_TRACE(rate);
    // Defaults: Atk 1 reaches the top in the first unit; then decay towards Sus 100 stays there.
    ModuleRig rig(envelope());
    rig.engine.start(rate);
    rig.engine.set(env(rig), Env::kRelease, 20.f);
    rig.engine.noteOn(0, 60);
    rig.engine.noteOff(4800, 60);
    rig.engine.render(std::int64_t(rate));
    const std::vector<float>& t = rig.engine.trace(0);
    ASSERT_GT(t.size(), 1200u);
    EXPECT_NEAR(t[3], 1.f, 1e-6f) << "the attack is at its top within the first unit";
    // Sustain 100: the decay's first unit dipped below, sustain brings it back at the decay rate.
    EXPECT_NEAR(t[1000], 1.f, 1e-4f) << "sustain 100";
    // Rel 20: N0 = 16, the distance to -1 shrinks to 1 % in 0.16 s, and 0 comes just before.
    const std::size_t release = 4800 / 4;
    const double seconds = secondsUntilAtMost(t, release, 0.f, rate);
    EXPECT_NEAR(seconds, 0.16, 0.005);
    EXPECT_GT(t[release + 4], 0.9f) << "the release starts at the note-off's chunk";
    // The voice ends with the envelope: the mixer reports it, the voice circuit frees it.
    EXPECT_EQ(rig.engine.voices()->voice(0).playing, 0);
    EXPECT_EQ(rig.engine.recorder()->uncleanValues(), 0);
  }
}

// A release that ends inside a chunk leaves the chunk's later values at 0, also where the row
// held another voice's values (the envelope writes its row in place).
TEST(Envelope, AReleaseThatEndsInsideAChunkLeavesTheRestSilent) {
  std::int32_t endedInside = 0;
  for (float release : {3.f, 4.f, 5.f, 6.f, 8.f}) {
    SCOPED_TRACE(release);
    ModuleRig rig(envelope());
    rig.engine.start();
    rig.engine.set(env(rig), Env::kRelease, release);
    rig.engine.noteOn(0, 60);  // held at the top (sustain 100) beside the released voice
    rig.engine.noteOn(0, 64);
    rig.engine.noteOff(4800, 64);
    rig.engine.render(9600);
    std::int32_t released = -1;
    for (std::int32_t v : {0, 1})
      if (rig.engine.voices()->voice(v).playing == 0) released = v;
    ASSERT_GE(released, 0);
    ASSERT_EQ(rig.engine.voices()->voice(1 - released).playing, 1);
    const std::vector<float>& t = rig.engine.trace(released);
    const std::vector<float>& held = rig.engine.trace(1 - released);
    const std::int64_t end = trx_test::firstWhere(
        t, [](float v) { return v == 0.f; }, 1200);
    ASSERT_GT(end, 1200);
    // 16 values per 64-frame chunk, 4 per unit: the stage ends with the unit of the first 0.
    if (end % 16 < 12) ++endedInside;
    const auto chunkEnd = std::size_t(end / 16 + 1) * 16;
    ASSERT_LE(chunkEnd, std::min(t.size(), held.size()));
    for (auto i = std::size_t(end); i < chunkEnd; ++i) {
      EXPECT_EQ(t[i], 0.f) << i;
      EXPECT_GT(held[i], 0.9f) << i;
    }
  }
  EXPECT_GT(endedInside, 0) << "no release of the table ended before its chunk's last unit";
}

TEST(Envelope, ItsOwnOutputModulatesRateAndLevel) {
  // Level: the gain is (b x + 1 - b) / 100 with b = LvlMod / 100, so with the pitch wheel at
  // rest (x = 0) the output sustains at (1 - b) of the plain envelope's S. Rate: the envelope's
  // own source reads its latest output, and each stage's time grows by 2^(RateMod / 20 out), so
  // a release from the sustain takes longer with a positive depth and less time with a negative
  // one than without.
  struct Result {
    double settled, release;
  };
  auto play = [](std::int32_t source, std::int32_t depth, float value, const char* from) {
    ModuleRig rig(envelope());
    rig.engine.start(48000.f);
    Env* e = env(rig);
    rig.engine.set(e, Env::kDecay, 20.f);
    rig.engine.set(e, Env::kSustain, 50.f);
    rig.engine.set(e, Env::kRelease, 20.f);
    if (source >= 0) {
      rig.engine.set(e, source, float(rig.engine.getModSourceIndex(from)));
      rig.engine.set(e, depth, value);
    }
    rig.engine.noteOn(0, 60);
    rig.engine.noteOff(24000, 60);
    rig.engine.render(48000);
    const std::vector<float>& t = rig.engine.trace(0);
    EXPECT_GT(t.size(), 6000u);
    if (t.size() <= 6000u) return Result{0.0, 0.0};
    EXPECT_NEAR(t[5990], t[5000], 1e-4) << "settled before the note-off";
    return Result{double(t[5990]), secondsUntilAtMost(t, 6000, 0.f, 48000.0)};
  };
  const Result plain = play(-1, -1, 0.f, nullptr);
  EXPECT_NEAR(plain.settled, 0.5, 1e-3);
  EXPECT_GT(plain.release, 0.1);

  const double s = plain.settled;
  const Result level = play(Env::kLevelModSource, Env::kLevelMod, 50.f, "PitchW");
  EXPECT_NEAR(level.settled, 0.5 * s, 2e-3);

  const Result slower = play(Env::kRateModSource, Env::kRateMod, 50.f, "Env1");
  const Result faster = play(Env::kRateModSource, Env::kRateMod, -50.f, "Env1");
  EXPECT_NEAR(slower.settled, s, 2e-3);
  EXPECT_NEAR(faster.settled, s, 2e-3);
  EXPECT_GT(slower.release, 1.2 * plain.release);
  EXPECT_GT(faster.release, 0.0);
  EXPECT_LT(faster.release, plain.release / 1.15);
}

TEST(Envelope, AStageGoesOnAtTheStepOfANewSampleRate) {
  // Rel 10: N0 = 2, each control value takes the distance to the target down by
  // q = exp(4 ln 0.01 / (0.01 N0 rate)); at twice the rate a value's step is the square root.
  ModuleRig rig(envelope());
  rig.engine.start(48000.f);
  rig.engine.set(env(rig), Env::kRelease, 10.f);
  rig.engine.noteOn(0, 60);
  rig.engine.noteOff(4800, 60);
  rig.engine.render(4800 + 192);
  // The ratio of the last two steps of the trace.
  auto lastStep = [&] {
    const std::vector<float>& t = rig.engine.trace(0);
    const std::size_t n = t.size();
    EXPECT_GT(t[n - 1], 0.1f) << "still releasing";
    return (t[n - 1] - t[n - 2]) / (t[n - 2] - t[n - 3]);
  };
  const double q = std::exp(4.0 * std::log(0.01) / (0.01 * 2.0 * 48000.0));
  EXPECT_NEAR(lastStep(), q, 1e-4);
  ASSERT_TRUE(rig.engine.setSampleRate(96000.0));
  rig.engine.render(256);
  EXPECT_NEAR(lastStep(), std::sqrt(q), 1e-4) << "the step of the new rate";
}

TEST(Envelope, StartsByTheFirstNonZeroStage) {
  struct Case {
    float atk, dec, sus, fr;
    float firstValue;  // the first value after the gate-on
    bool staysIdle;
  };
  const Case cases[] = {
      {1, 50, 100, 0, 1.f, false},  // attack to the top at once
      {0, 50, 40, 0, 1.f, false},   // no attack: jumps to 100 and decays
      {0, 0, 40, 0, 0.4f, false},   // sustain only
      {0, 0, 0, 10, 0.f, false},    // a rise from 0
      {0, 0, 0, 0, 0.f, true},      // nothing: idle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.atk << " " << c.dec << " " << c.sus << " " << c.fr);
    ModuleRig rig(envelope());
    rig.engine.start();
    Env* e = env(rig);
    rig.engine.set(e, Env::kAttack, c.atk);
    rig.engine.set(e, Env::kDecay, c.dec);
    rig.engine.set(e, Env::kSustain, c.sus);
    rig.engine.set(e, Env::kFallRise, c.fr);
    rig.engine.noteOn(0, 60);
    rig.engine.render(48000);
    const std::vector<float>& t = rig.engine.trace(0);
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(t[0], c.firstValue, 1e-3f);
    if (c.staysIdle) {
      for (float v : t) ASSERT_EQ(v, 0.f);
      EXPECT_EQ(rig.engine.voices()->voice(0).playing, 0) << "an idle envelope ends the voice";
    } else {
      EXPECT_GT(t.back(), 0.f);
    }
    if (c.dec == 50 && c.atk == 0) {
      // Dec 50: N0 = 250, so after 2.5 s the decay is within 1 % of its way to Sus - 1.
      EXPECT_LT(t[100], 1.f);
      EXPECT_GT(t.back(), 0.4f - 0.02f);
    }
  }
}

TEST(Envelope, VelocityScalesTheOutput) {
  struct Case {
    float vel;          // "Vel" in percent
    std::int32_t note;  // velocity 1 to 127
    float sustainValue;
  };
  // The gain is Vel x velocity + (1 - Vel), velocity = note velocity / 127.
  const Case cases[] = {
      {0, 32, 1.f}, {100, 127, 1.f}, {100, 64, 64.f / 127.f}, {50, 1, 0.5f + 0.5f / 127.f}};
  for (const Case& c : cases) {
    ModuleRig rig(envelope());
    rig.engine.start();
    rig.engine.set(env(rig), Env::kVelocity, c.vel);
    rig.engine.noteOn(0, 60, c.note);
    rig.engine.render(4096);
    EXPECT_NEAR(rig.engine.trace(0).back(), c.sustainValue, 1e-4f) << c.vel << " " << c.note;
  }
}

TEST(Envelope, AHeldSustainFollowsAChangeBetweenTwoShortBlocks) {
  // A voice held at its sustain gives the same values call after call, which the envelope may
  // keep; a change between two host blocks moves it from the next unit on, in blocks of 16
  // frames as in whole chunks, and a change that moves nothing keeps it where it was.
  struct Case {
    const char* what;
    std::int32_t parameter;
    float value;
    float direction;  // of the values after the change
  };
  const Case cases[] = {{"sustain", Env::kSustain, 30.f, -1.f},
                        {"velocity depth", Env::kVelocity, 100.f, -1.f},
                        {"rise", Env::kFallRise, 95.f, 1.f},
                        {"release time", Env::kRelease, 5.f, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::int32_t block : {16, 64}) {
      SCOPED_TRACE(block);
      ModuleRig rig(envelope());
      rig.engine.start();
      rig.engine.set(env(rig), Env::kDecay, 5.f);
      rig.engine.set(env(rig), Env::kSustain, 60.f);
      rig.engine.noteOn(0, 60, 90);
      rig.engine.render(9600, block);
      rig.engine.set(env(rig), c.parameter, c.value);
      rig.engine.render(2560, block);
      const std::vector<float>& t = rig.engine.trace(0);
      const std::size_t change = 2400;
      ASSERT_EQ(t.size(), change + 640);
      // At rest before the change: the last chunk's values are one value.
      const float rest = t[change - 1];
      for (std::size_t i = change - 16; i < change; ++i) ASSERT_EQ(t[i], rest) << i;
      if (c.direction == 0.f) {
        for (std::size_t i = change; i < t.size(); ++i) ASSERT_EQ(t[i], rest) << i;
        continue;
      }
      // The unit after the change moves already, and the values go on the same way.
      EXPECT_EQ(t[change + 3] > rest, c.direction > 0.f);
      EXPECT_NE(t[change + 3], rest);
      EXPECT_EQ(t.back() > t[change + 3], c.direction > 0.f);
      EXPECT_GT(std::fabs(t.back() - rest), 0.02f);
    }
  }
}

TEST(Envelope, LoopModeCyclesWhileTheKeyIsHeld) {
  ModuleRig rig(envelope(true));
  rig.engine.start();
  Env* e = env(rig);
  rig.engine.set(e, Env::kTrigger, 1.f);  // "Loop"
  EXPECT_EQ(e->triggerMode(), Env::kLoopMode);
  rig.engine.set(e, Env::kAttack, 20.f);  // 16 ms
  rig.engine.set(e, Env::kDecay, 20.f);
  rig.engine.set(e, Env::kSustain, 50.f);  // FR 0: decay goes straight to release
  rig.engine.set(e, Env::kRelease, 20.f);
  rig.engine.noteOn(0, 60);
  rig.engine.noteOff(96000, 60);
  rig.engine.render(144000);
  const std::vector<float>& t = rig.engine.trace(0);
  // Rises through 0.9 while held: a cycle of attack (71 ms), decay and release (137 ms each).
  std::int32_t peaks = 0;
  for (std::size_t i = 1; i < 24000; ++i)
    if (t[i - 1] < 0.9f && t[i] >= 0.9f) ++peaks;
  EXPECT_GE(peaks, 5);
  EXPECT_LE(peaks, 7);
  // After the key is up the envelope ends at 0, and so does the voice.
  EXPECT_EQ(t.back(), 0.f);
  EXPECT_EQ(rig.engine.voices()->voice(0).playing, 0);
}

TEST(Envelope, SingleModeGivesEveryVoiceTheSameEnvelope) {
  ModuleRig rig(envelope());
  rig.engine.start();
  Env* e = env(rig);
  rig.engine.set(e, Env::kTrigger, 1.f);  // "Single"
  ASSERT_EQ(e->triggerMode(), Env::kSingleMode);
  rig.engine.set(e, Env::kAttack, 40.f);
  rig.engine.noteOn(0, 60);
  rig.engine.noteOn(6400, 64);  // a second voice joins the shared envelope halfway up
  rig.engine.render(19200);
  const std::vector<float>& a = rig.engine.trace(0);
  const std::vector<float>& b = rig.engine.trace(1);
  ASSERT_GE(b.size(), 4800u);
  std::int32_t compared = 0;
  for (std::size_t i = 1600; i < b.size(); ++i) {
    if (std::isnan(b[i])) continue;
    ASSERT_EQ(a[i], b[i]) << i;
    ++compared;
  }
  EXPECT_GT(compared, 3000);
  EXPECT_GT(b[1700], 0.1f) << "the second voice does not start the envelope again";
}

TEST(Envelope, TriggerNamesChooseModeMaskAndSource) {
  // The product's names, in an engine with an LFO "LFO1" and without an oscillator block.
  ModuleRig rig([](ModuleEngine& e) -> AM_AudioObject* {
    e.addVoiceModule(new AM_Lfo(&e, "LFO1: LFO1"));
    auto* env = e.addVoiceModule(new Env(&e, "ENV1: Env1"));
    env->setTriggerNames(kProductTriggers, 5);
    return env;
  });
  rig.engine.start();
  Env* e = env(rig);
  struct Step {
    float value;
    Env::TriggerMode mode;
    std::int32_t mask;
    bool withSource;
  };
  const Step steps[] = {
      {1, Env::kLoopMode, 1, false},     // "Loop"
      {2, Env::kExternalMode, 1, true},  // "LFO1": the module of that name
      {4, Env::kPatternMode, 2, false},  // "ModSeq2": no oscillator block here
      {0, Env::kGateMode, 2, false},     // "Gate": the mask stays
  };
  for (const Step& s : steps) {
    rig.engine.set(e, Env::kTrigger, s.value);
    EXPECT_EQ(e->triggerMode(), s.mode) << s.value;
    EXPECT_EQ(e->triggerMask(), s.mask) << s.value;
    EXPECT_EQ(e->triggerObject() != nullptr, s.withSource) << s.value;
  }
}

TEST(Envelope, AnUnknownTriggerNameKeepsThePreviousMode) {
  ModuleRig rig(envelope(true));  // no module "LFO1" in this engine
  rig.engine.start();
  Env* e = env(rig);
  rig.engine.set(e, Env::kTrigger, 1.f);  // "Loop"
  rig.engine.set(e, Env::kTrigger, 2.f);  // "LFO1": nothing of that name
  EXPECT_EQ(e->triggerMode(), Env::kLoopMode);
  EXPECT_EQ(e->triggerObject(), nullptr);
  // A pattern name without its module sets pattern mode: the envelope then stays idle.
  rig.engine.set(e, Env::kTrigger, 3.f);
  EXPECT_EQ(e->triggerMode(), Env::kPatternMode);
  rig.engine.noteOn(0, 60);
  rig.engine.render(4800);
  for (float v : rig.engine.trace(0)) ASSERT_EQ(v, 0.f);
}

TEST(Envelope, TheLfosGateTriggersItWhileTheKeyIsDown) {
  ModuleRig rig([](ModuleEngine& e) -> AM_AudioObject* {
    auto* lfo = e.addVoiceModule(new AM_Lfo(&e, "LFO1: LFO1"));
    lfo->setAlwaysActive(true);
    auto* env = e.addVoiceModule(new Env(&e, "ENV1: Env1"));
    env->setTriggerNames(kProductTriggers, 5);
    return env;
  });
  rig.engine.start();
  Env* e = env(rig);
  auto* lfo = dynamic_cast<AM_Lfo*>(rig.engine.findModule("LFO1"));
  ASSERT_TRUE(lfo);
  rig.engine.set(lfo, AM_Lfo::kSync, -2.f);  // "1s": 1 Hz, rising for half of each cycle
  rig.engine.set(lfo, AM_Lfo::kRestart, AM_Lfo::kGateRestart);
  rig.engine.set(lfo, AM_Lfo::kDepth, 0.f);
  rig.engine.set(e, Env::kTrigger, 2.f);  // "LFO1"
  rig.engine.set(e, Env::kAttack, 0.f);
  rig.engine.set(e, Env::kDecay, 0.f);
  rig.engine.set(e, Env::kRelease, 5.f);  // 2.5 ms
  rig.engine.noteOn(0, 60);
  rig.engine.noteOff(144000, 60);  // 3 s
  rig.engine.render(192000);
  const std::vector<float>& t = rig.engine.trace(0);
  // The voice ends with the envelope; what it no longer rendered counts as silence.
  const auto at = [&](double seconds) {
    const auto i = std::size_t(seconds * 48000 / 4);
    return i < t.size() && !std::isnan(t[i]) ? t[i] : 0.f;
  };
  // Open while the triangle rises (the first half of each second), closed while it falls.
  for (double s : {0.25, 1.25, 2.25}) EXPECT_NEAR(at(s), 1.f, 1e-4f) << s;
  for (double s : {0.75, 1.75, 2.75}) EXPECT_EQ(at(s), 0.f) << s;
  // With the key up the external gate opens nothing.
  EXPECT_EQ(at(3.25), 0.f);
}

TEST(Envelope, GateEventsOfEveryKind) {
  ModuleRig rig(envelope());
  rig.engine.start();
  Env* e = env(rig);
  rig.engine.set(e, Env::kSustain, 50.f);
  rig.engine.set(e, Env::kDecay, 10.f);
  rig.engine.noteOn(0, 60, 127);
  rig.engine.render(9600);
  AM_ProcessInfo* info = rig.engine.getProcessInfo();
  // The engine reset while engaging: the first steal still starts the attack at 0.
  e->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kContinue, 1.f, 62.f}, info);
  EXPECT_EQ(e->voiceState(0)->level, 0.f);
  rig.engine.render(9600);
  const Env::Voice before = *e->voiceState(0);
  ASSERT_EQ(before.stage, Env::kSustainStage);
  // A fast release (2) changes nothing of the envelope.
  e->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kFastRelease, 0.f, 60.f}, info);
  EXPECT_EQ(e->voiceState(0)->stage, before.stage);
  EXPECT_EQ(e->voiceState(0)->level, before.level);
  // Later steals (3) continue the attack from the present level instead of starting at 0.
  e->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kContinue, 1.f, 62.f}, info);
  EXPECT_EQ(e->voiceState(0)->stage, Env::kAttackStage);
  EXPECT_NEAR(e->voiceState(0)->level, before.level, 1e-4f);
  // After a reset the first steal counts as a new note again.
  e->reset();
  e->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kContinue, 1.f, 62.f}, info);
  EXPECT_EQ(e->voiceState(0)->level, 0.f);
  EXPECT_EQ(e->voiceState(0)->freshStart, 0);
  // A gate-off releases.
  e->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kRelease, 0.f, 62.f}, info);
  EXPECT_EQ(e->voiceState(0)->stage, Env::kReleaseStage);
}

TEST(Envelope, AContinuousRetriggerKeepsTheLevel) {
  // Mono with "ContinuousEnv": a new note on the sounding voice arrives as gate 3. The first
  // such steal after a reset still starts afresh; the ones after it continue.
  for (bool continuous : {false, true}) {
    ModuleRig rig(envelope());
    rig.engine.start();
    Env* e = env(rig);
    rig.engine.setVoiceParameter(AM_VoiceCircuitParameters::kMode, 1.f);  // mono
    rig.engine.setVoiceParameter(AM_VoiceCircuitParameters::kContinuousEnv, continuous ? 1 : 0);
    rig.engine.set(e, Env::kAttack, 30.f);  // 54 ms
    rig.engine.set(e, Env::kSustain, 50.f);
    rig.engine.noteOn(0, 60);
    rig.engine.noteOn(12000, 64);
    rig.engine.noteOn(36000, 67);
    rig.engine.render(48000);
    // Without the switch the note takes another voice after a fast release.
    const std::vector<float>& t = rig.engine.newestTrace();
    float lowest = 1.f;
    for (std::size_t i = 36000 / 4; i < 36000 / 4 + 800 && i < t.size(); ++i)
      if (!std::isnan(t[i])) lowest = std::min(lowest, t[i]);
    if (continuous)
      EXPECT_GT(lowest, 0.45f) << "the attack continues from the sustain level";
    else
      EXPECT_LT(lowest, 0.05f) << "a fast release, then a new attack from 0";
  }
}

TEST(Envelope, ALabelOfMegabytesIsRefusedAndTheLabelKept) {
  ModuleRig rig(envelope());
  rig.engine.start();
  Env* e = env(rig);
  const std::int32_t index = rig.engine.indexOf(e, Env::kLabel);
  const std::string label = "Filter Env";
  rig.engine.setParameterValueComplex(index, label.c_str(), std::int32_t(label.size() + 1));
  EXPECT_STREQ(e->label(), "Filter Env");
  const std::string huge(4 << 20, 'x');  // no terminator within the label's 32 bytes
  rig.engine.setParameterValueComplex(index, huge.c_str(), std::int32_t(huge.size()));
  EXPECT_STREQ(e->label(), "Filter Env") << "refused, the label unchanged";
}

}  // namespace
}  // namespace envelope_test_cpp
