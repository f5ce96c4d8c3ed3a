// The simple voice mixer: its procedures called the way the voice circuit calls them, with
// hand-set modulation rows and inputs, and rendered through the sine test voice.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace simple_voice_mixer_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::VoiceEngine;
using Params = AM_SimpleVoiceMixer::Parameters;
using Voice = AM_SimpleVoiceMixer::Voice;

namespace {

constexpr std::int32_t kInput = 2;  // the circuit's channel offset

// A voice circuit with a primary and a secondary mixer; the mixers' procedures are called
// directly with entries made as the voice circuit makes them.
struct MixerRig {
  CircuitEngine engine{4};
  AM_VoiceCircuit* vc;
  AM_SimpleVoiceMixer* primary;
  AM_SimpleVoiceMixer* secondary;

  explicit MixerRig(std::int32_t primaryMode = 1) {
    vc = engine.add(new AM_VoiceCircuit(&engine));
    vc->setFullConfiguration();
    primary = engine.add(new AM_SimpleVoiceMixer(&engine, "VCA1: VoiceMix1"), vc);
    primary->setMode(primaryMode);
    secondary = engine.add(new AM_SimpleVoiceMixer(&engine, "VCA2: VoiceMix2"), vc);
    secondary->linkPrimary(1, primary);
    engine.engage(48000.f);
    setVca(1.f);
  }

  Params& params(AM_SimpleVoiceMixer* m) { return *static_cast<Params*>(m->getParameterStruct()); }
  Voice& voice(AM_SimpleVoiceMixer* m, std::int32_t v = 0) { return *m->voiceBlock(v); }
  // The voice circuit's entry for a mixer, moved to a voice.
  CircuitEntry entry(AM_SimpleVoiceMixer* m, std::int32_t v = 0) {
    const CircuitProcessList* list = vc->processList();
    for (std::int32_t i = 0; i < list->entryCount; ++i) {
      if (list->entries[i].module != m) continue;
      CircuitEntry e = list->entries[i];
      e.dataBlock = static_cast<std::uint8_t*>(e.dataBlock) + v * vc->parameters()->voiceStride;
      e.voice = v;
      return e;
    }
    return CircuitEntry{};
  }
  std::int32_t vcaSource() { return engine.info()->sourceListMap[params(primary).vca]; }
  void setVca(float value, bool active = true) {
    std::fill_n(engine.row(vcaSource()), 16, value);
    engine.info()->sourceActivity[vcaSource()] = active ? 1 : 0;
  }
  void setSource(std::int32_t source, float value) { std::fill_n(engine.row(source), 16, value); }
  void clearChannels() {
    for (std::int32_t c = 0; c < 4; ++c) std::fill_n(engine.channel(c), 64, 0.f);
  }
  void input(std::int32_t channel, float value) { std::fill_n(engine.channel(channel), 64, value); }
  void call(CircuitEntry& e, std::int32_t offset = 0, std::int32_t count = 4) {
    e.procedure(&offset, &count, &e, engine.info());
  }
  // One call with the input at 1.0; answers the entry after it.
  CircuitEntry run(AM_SimpleVoiceMixer* m, std::int32_t count = 4, std::uint32_t flagsIn = 0) {
    clearChannels();
    input(kInput, 1.f);
    input(kInput + 1, 1.f);
    CircuitEntry e = entry(m);
    e.flags = (e.flags & ~k_entryVoiceEnded) | flagsIn;
    call(e, 0, count);
    return e;
  }
  void gate(AM_SimpleVoiceMixer* m, std::int32_t value, std::int32_t v = 0) {
    m->handleGateEvent(AM_GateEvent{v, value, 0.f, 60.f}, engine.info());
  }
};

}  // namespace

TEST(SimpleVoiceMixer, ParametersAndValueNames) {
  MixerRig rig;
  const auto pan = rig.primary->getParameterInfo(0);
  ASSERT_TRUE(pan);
  EXPECT_STREQ(pan->shortName, "Pan");
  EXPECT_EQ(pan->flags, 0xFu);
  EXPECT_EQ(rig.primary->getParameterInfo(3)->flags, 0x500010u);
  EXPECT_STREQ(rig.primary->getParameterInfo(8)->longName, "AttackSmooth");
  EXPECT_FALSE(rig.primary->getParameterInfo(9));
  ValueNameView names;
  ASSERT_EQ(rig.primary->getValueNames(8, names), 2);
  EXPECT_STREQ(names.name(0), "off");
  EXPECT_STREQ(names.name(1), "on");
  EXPECT_EQ(rig.primary->getValueNames(1, names), 0);
  EXPECT_EQ(rig.primary->getParameterPointer(8), &rig.params(rig.primary).attackSmooth);
  EXPECT_EQ(rig.primary->getParameterPointer(9), nullptr);
  // Selectors are kept as whole numbers, halves away from zero.
  for (auto [index, value, stored] : {std::tuple{2, 2.5f, 3}, {3, 1.4f, 1}, {4, -2.5f, -3}}) {
    std::int32_t k = index;
    float v = value;
    float rate = 48000.f;
    rig.primary->parameterChanged(k, v, rate);
    EXPECT_EQ(*static_cast<std::int32_t*>(rig.primary->getParameterPointer(index)), stored);
  }
  // The fixed words of the parameter block.
  EXPECT_EQ(rig.params(rig.secondary).inputOffset, 1);
  EXPECT_EQ(rig.params(rig.secondary).channelNeed, 1);
  EXPECT_TRUE(rig.primary->isPrimary());
  EXPECT_FALSE(rig.secondary->isPrimary());
  EXPECT_EQ(rig.secondary->getPrimaryParameterBlock(), rig.primary->getParameterStruct());
}

TEST(SimpleVoiceMixer, SmoothStartRampsGainsAmplitudeAndAttack) {
  MixerRig rig;
  CircuitEntry e = rig.run(rig.primary);
  const float target = std::sqrt(0.5f) * 0.3f;  // defaults: Pan 0, Volume 30
  EXPECT_NEAR(rig.voice(rig.primary).gainLeft, target, 1e-6);
  EXPECT_NEAR(rig.voice(rig.primary).gainRight, target, 1e-6);
  const float* out = rig.engine.channel(0);
  for (std::int32_t k = 0; k < 64; ++k) {
    const float gain = target * float(k + 1) / 64.f;
    const float amplitude = k < 4 ? 0.25f * float(k + 1) : 1.f;
    const float ramp = float(k + 1) / 64.f;
    EXPECT_NEAR(out[k], gain * amplitude * ramp, 1e-6) << k;
  }
  EXPECT_EQ(rig.voice(rig.primary).startPending, 0);
  EXPECT_EQ(e.flags & k_entryVoiceEnded, 0u);
  for (std::int32_t k = 0; k < 64; ++k) EXPECT_EQ(rig.engine.channel(kInput)[k], 0.f);
}

TEST(SimpleVoiceMixer, ImmediateStartFollowsThePrimarysAttackSmoothing) {
  MixerRig rig;
  rig.params(rig.primary).attackSmooth = 0;
  rig.params(rig.secondary).attackSmooth = 1;
  rig.run(rig.primary);
  const float target = std::sqrt(0.5f) * 0.3f;
  EXPECT_NEAR(rig.engine.channel(0)[0], target, 1e-6) << "the first frame at full gain";
  rig.run(rig.secondary);
  EXPECT_NEAR(rig.engine.channel(0)[0], target, 1e-6) << "the secondary follows its primary";
  rig.params(rig.primary).attackSmooth = 1;
  rig.params(rig.secondary).attackSmooth = 0;
  rig.gate(rig.secondary, 1);
  rig.run(rig.secondary);
  EXPECT_LT(rig.engine.channel(0)[0], 0.01f * target);
}

TEST(SimpleVoiceMixer, PanLaw) {
  struct Case {
    float pan, panDepth, source;
    bool depthIsPosition;
    std::int32_t panSource;
    float left, right;
  };
  const float v = 0.3f;
  const float half = std::sqrt(0.5f) * v;
  const Case cases[] = {
      {0.f, 0.f, 0.f, false, 0, half, half},
      {-100.f, 0.f, 0.f, false, 0, v, 0.f},
      {100.f, 0.f, 0.f, false, 0, 0.f, v},
      {80.f, 50.f, 1.f, false, 1, 0.f, v},  // 80 + 50 clamps to 100
      {80.f, -50.f, 0.f, true, 0, v * std::sqrt(0.75f), v * std::sqrt(0.25f)},  // PanDpt is it
      {80.f, -50.f, 1.f, true, 1, v * std::sqrt(0.35f), v * std::sqrt(0.65f)},  // 80 - 50
  };
  for (const Case& c : cases) {
    MixerRig rig;
    Params& p = rig.params(rig.primary);
    p.pan = c.pan;
    p.panDepth = c.panDepth;
    p.panSource = c.panSource;
    p.panDepthIsPosition = c.depthIsPosition ? 1 : 0;
    p.attackSmooth = 0;
    rig.setSource(c.panSource, c.source);
    rig.run(rig.primary);
    EXPECT_NEAR(rig.engine.channel(0)[63], c.left, 1e-6) << c.pan << " " << c.panDepth;
    EXPECT_NEAR(rig.engine.channel(1)[63], c.right, 1e-6) << c.pan << " " << c.panDepth;
  }
}

TEST(SimpleVoiceMixer, ModulationDepthScalesTheAmplitude) {
  MixerRig rig;
  Params& p = rig.params(rig.primary);
  p.attackSmooth = 0;
  p.modSource = 1;
  rig.setSource(1, 1.f);
  p.modDepth = -100.f;
  rig.run(rig.primary);
  EXPECT_EQ(rig.engine.channel(0)[10], 0.f);
  EXPECT_EQ(rig.voice(rig.primary).amplitude, 0.f);
  p.modDepth = 0.f;
  rig.setVca(0.5f);
  rig.run(rig.primary);
  EXPECT_NEAR(rig.voice(rig.primary).amplitude, 0.5f, 1e-6) << "the VCA source alone";
}

TEST(SimpleVoiceMixer, GainsAFewBitsShortOfTheirTargetsRestWhereTheyAre) {
  // Past the attack the gains stall a few of their last bits short of their targets (a step
  // below half the last bit rounds back). Such a gain mixes every frame at itself and stays;
  // one further away moves towards its target within the call.
  struct Case {
    std::int32_t bitsShort;  // below the target, in steps of the gain's last bit
    bool rests;
  };
  const Case cases[] = {{0, true}, {1, true}, {3, true}, {7, true}, {64, false}, {5000, false}};
  const float target = std::sqrt(0.5f) * (0.01f * 30.f);  // defaults: Pan 0, Volume 30
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitsShort);
    MixerRig rig;
    rig.run(rig.primary);  // the start
    Voice& v = rig.voice(rig.primary);
    v.attackRamp = 1.f;
    v.amplitude = 1.f;
    float gain = target;
    for (std::int32_t k = 0; k < c.bitsShort; ++k) gain = std::nextafter(gain, 0.f);
    v.gainLeft = v.gainRight = gain;
    rig.run(rig.primary);
    const float* left = rig.engine.channel(0);
    const float* right = rig.engine.channel(1);
    if (c.rests) {
      for (std::int32_t k = 0; k < 64; ++k) {
        ASSERT_EQ(left[k], gain) << k;
        ASSERT_EQ(right[k], gain) << k;
      }
      EXPECT_EQ(v.gainLeft, gain);
      EXPECT_EQ(v.gainRight, gain);
    } else {
      EXPECT_GT(left[0], gain);
      EXPECT_GT(left[63], left[0]);
      EXPECT_LT(std::fabs(left[63] - target), std::fabs(left[0] - target));
      EXPECT_EQ(right[63], left[63]);
      EXPECT_GT(v.gainLeft, gain);
    }
  }
}

TEST(SimpleVoiceMixer, AnAmplitudeOnEveryTargetRestsThereAndOtherwiseMoves) {
  // Past the attack with the gains at rest: an amplitude that every control value's target
  // equals mixes every frame at gain x amplitude and stays; a target that moves, a -0 amplitude
  // (its line gives +0) and an infinite one (its line gives no number) take the line.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float amplitude;
    float row;
    float lastValue;  // the row's last control value
    bool rests;
    float after;  // the amplitude after the call (NaN: no number)
  };
  const Case cases[] = {
      {1.f, 1.f, 1.f, true, 1.f},
      {0.75f, 0.75f, 0.75f, true, 0.75f},
      {1.f, 1.f, 0.5f, false, 0.5f},
      {1.f, 0.5f, 0.5f, false, 0.5f},
      {-0.f, 0.f, 0.f, false, 0.f},
      {inf, inf, inf, false, std::numeric_limits<float>::quiet_NaN()},
  };
  const float gain = std::sqrt(0.5f) * (0.01f * 30.f);  // defaults: Pan 0, Volume 30
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amplitude);
    SCOPED_TRACE(c.lastValue);
    MixerRig rig;
    rig.run(rig.primary);  // the start
    Voice& v = rig.voice(rig.primary);
    v.attackRamp = 1.f;
    v.amplitude = c.amplitude;
    v.gainLeft = v.gainRight = gain;
    rig.setVca(c.row);
    rig.engine.row(rig.vcaSource())[15] = c.lastValue;
    rig.run(rig.primary);
    const float* left = rig.engine.channel(0);
    if (std::isnan(c.after)) {
      EXPECT_TRUE(std::isnan(v.amplitude));
      continue;
    }
    EXPECT_EQ(v.amplitude, c.after);
    EXPECT_FALSE(std::signbit(v.amplitude));
    if (c.rests) {
      for (std::int32_t k = 0; k < 64; ++k) ASSERT_EQ(left[k], gain * c.amplitude) << k;
    } else if (c.row != c.lastValue) {
      for (std::int32_t k = 0; k < 60; ++k) ASSERT_EQ(left[k], gain * c.amplitude) << k;
      EXPECT_EQ(left[60], gain * (c.amplitude + 0.25f * (c.lastValue - c.amplitude)));
      EXPECT_EQ(left[63], gain * c.lastValue);
    }
  }
}

TEST(SimpleVoiceMixer, FastFadeEndsTheVoiceAfter28Units) {
  // An ended fade keeps its counter below 0 (-1 when it lands on 0) and the voice silent.
  for (auto [count, calls, counterAfter] : {std::tuple{4, 7, -1}, {3, 10, -2}}) {
    MixerRig rig;
    rig.run(rig.primary, count);
    rig.gate(rig.primary, 2);
    std::int32_t endedIn = 0;
    for (std::int32_t call = 1; call <= 12 && endedIn == 0; ++call) {
      const CircuitEntry e = rig.run(rig.primary, count);
      if (e.flags & k_entryVoiceEnded) endedIn = call;
    }
    EXPECT_EQ(endedIn, calls) << "count " << count;
    EXPECT_EQ(rig.voice(rig.primary).fadeCounter, counterAfter);
    EXPECT_EQ(rig.voice(rig.primary).fadeGain, 0.f);
    rig.run(rig.primary, count);
    for (std::int32_t k = 0; k < 64; ++k) EXPECT_EQ(rig.engine.channel(0)[k], 0.f);
  }
}

TEST(SimpleVoiceMixer, GateOffAndContinuousGateChangeNothing) {
  MixerRig rig;
  rig.run(rig.primary);
  const Voice before = rig.voice(rig.primary);
  rig.gate(rig.primary, 0);
  rig.gate(rig.primary, 3);
  EXPECT_EQ(rig.voice(rig.primary).startPending, before.startPending);
  EXPECT_EQ(rig.voice(rig.primary).fadeCounter, 0);
  rig.gate(rig.primary, 1);
  EXPECT_EQ(rig.voice(rig.primary).startPending, 1);
  // Gate events of another voice reach that voice's block only.
  rig.gate(rig.primary, 2, 3);
  EXPECT_EQ(rig.voice(rig.primary, 3).fadeCounter, AM_SimpleVoiceMixer::kFadeUnits);
  EXPECT_EQ(rig.voice(rig.primary, 0).fadeCounter, 0);
}

TEST(SimpleVoiceMixer, EndOfVoiceVerdicts) {
  MixerRig rig;
  rig.run(rig.primary);
  rig.run(rig.secondary);
  rig.setVca(1.f, false);
  EXPECT_NE(rig.run(rig.primary).flags & k_entryVoiceEnded, 0u)
      << "a primary ends as soon as its source is inactive";
  EXPECT_EQ(rig.run(rig.secondary).flags & k_entryVoiceEnded, 0u)
      << "a secondary needs the verdict carried in";
  EXPECT_NE(rig.run(rig.secondary, 4, k_entryVoiceEnded).flags & k_entryVoiceEnded, 0u);
  rig.setVca(1.f, true);
  EXPECT_EQ(rig.run(rig.secondary, 4, k_entryVoiceEnded).flags & k_entryVoiceEnded, 0u)
      << "the carried verdict is cleared while its own source runs";
  // At a voice start the carried verdict is dropped.
  rig.setVca(1.f, false);
  rig.gate(rig.secondary, 1);
  EXPECT_EQ(rig.run(rig.secondary, 4, k_entryVoiceEnded).flags & k_entryVoiceEnded, 0u);
}

TEST(SimpleVoiceMixer, CountZeroVolumeZeroAndSilentInputs) {
  MixerRig rig;
  CircuitEntry e = rig.run(rig.primary, 0);
  EXPECT_EQ(rig.voice(rig.primary).startPending, 0) << "start pending is consumed";
  for (std::int32_t k = 0; k < 64; ++k) EXPECT_EQ(rig.engine.channel(0)[k], 0.f);

  rig.params(rig.primary).volume = 0.f;
  e = rig.run(rig.primary);
  for (std::int32_t k = 0; k < 64; ++k) EXPECT_EQ(rig.engine.channel(0)[k], 0.f);
  EXPECT_EQ(e.flags & k_entryVoiceEnded, 0u) << "silent but not ended";

  // A second mixer on the same channel reads the silence the first one left.
  rig.params(rig.primary).volume = 30.f;
  rig.clearChannels();
  rig.input(kInput, 1.f);
  CircuitEntry first = rig.entry(rig.primary);
  rig.call(first);
  const float afterFirst = rig.engine.channel(0)[63];
  CircuitEntry again = rig.entry(rig.primary);
  rig.call(again);
  EXPECT_EQ(rig.engine.channel(0)[63], afterFirst);
}

TEST(SimpleVoiceMixer, StereoReadsTwoInputsAsABalance) {
  MixerRig rig(2);
  Params& p = rig.params(rig.primary);
  p.attackSmooth = 0;
  rig.clearChannels();
  rig.input(kInput, 1.f);
  rig.input(kInput + 1, -1.f);
  CircuitEntry e = rig.entry(rig.primary);
  rig.call(e);
  const float half = std::sqrt(0.5f) * 0.3f;
  EXPECT_NEAR(rig.engine.channel(0)[63], half, 1e-6);
  EXPECT_NEAR(rig.engine.channel(1)[63], -half, 1e-6);
  EXPECT_EQ(rig.engine.channel(kInput + 1)[63], 0.f);
  // A stereo start leaves a running fade alone.
  rig.gate(rig.primary, 2);
  rig.voice(rig.primary).startPending = 1;
  rig.call(e);
  EXPECT_EQ(rig.voice(rig.primary).fadeCounter, AM_SimpleVoiceMixer::kFadeUnits - 4);
}

TEST(SimpleVoiceMixer, ResetRestartsEveryVoiceAtItsNextCall) {
  MixerRig rig;
  rig.run(rig.primary);
  rig.gate(rig.primary, 2);
  rig.primary->reset();
  rig.run(rig.primary);
  EXPECT_EQ(rig.voice(rig.primary).fadeCounter, 0);
  EXPECT_NEAR(rig.voice(rig.primary).attackRamp, 1.f, 1e-6) << "started afresh";
}

// The voices of a chunk share what the mixer derives from its parameters; each chunk derives it
// again, so a parameter on its smoothing ramp reaches every voice at every chunk.
TEST(SimpleVoiceMixer, EveryVoiceFollowsAVolumeOnItsRamp) {
  struct Case {
    bool depthIsPosition;
    float right;  // the right side's share of the power at the end
  };
  for (const Case c : {Case{false, 0.5f}, Case{true, 0.75f}}) {
    SCOPED_TRACE(c.depthIsPosition);
    VoiceEngine engine;
    engine.mixer()->setPanDepthIsPosition(c.depthIsPosition);
    engine.start();
    engine.setMixerParameter(7, 50.f);  // "PanDpt": the position when it is one
    engine.renderChunks(60);
    engine.noteOn(engine.chunkIndex() * 64, 60);
    engine.noteOn(engine.chunkIndex() * 64, 64);
    engine.renderChunks(20);
    engine.setMixerParameter(1, 60.f);  // "Vol", from 30
    const Voice& first = *engine.mixer()->voiceBlock(0);
    const Voice& second = *engine.mixer()->voiceBlock(1);
    float last = first.gainLeft;
    std::int32_t moved = 0;
    for (std::int32_t chunk = 0; chunk < 60; ++chunk) {
      engine.renderChunks(1);
      ASSERT_EQ(second.gainLeft, first.gainLeft) << chunk;
      ASSERT_EQ(second.gainRight, first.gainRight) << chunk;
      if (first.gainLeft != last) ++moved;
      last = first.gainLeft;
    }
    EXPECT_GT(moved, 10) << "the gains follow the ramp chunk by chunk";
    EXPECT_NEAR(first.gainLeft, std::sqrt(1.f - c.right) * 0.6f, 1e-6);
    EXPECT_NEAR(first.gainRight, std::sqrt(c.right) * 0.6f, 1e-6);
  }
}

// A whole chunk of a mono voice mixes eight frames at a time where the processor runs x86-64-v3
// code; TROMMELUX_SIMD=sse2 keeps the four-frame loop. Both give the same bits, also while the
// gains and the amplitude move and when notes start inside a chunk.
TEST(SimpleVoiceMixer, BothCodePathsMixTheSameBits) {
  auto render = [](const char* simd) {
    const char* old = std::getenv("TROMMELUX_SIMD");
    const std::string kept = old ? old : "";
    if (simd)
      setenv("TROMMELUX_SIMD", simd, 1);
    else
      unsetenv("TROMMELUX_SIMD");
    VoiceEngine engine;
    engine.start();
    if (old)
      setenv("TROMMELUX_SIMD", kept.c_str(), 1);
    else
      unsetenv("TROMMELUX_SIMD");
    engine.noteOn(64, 60);
    engine.noteOn(64 + 20, 64);
    engine.noteOn(64 * 5 + 40, 67);
    engine.renderChunks(8);
    engine.setMixerParameter(0, -60.f);  // "Pan" on its ramp
    engine.noteOff(64 * 12, 60);
    engine.renderChunks(30);
    return std::pair{engine.left, engine.right};
  };
  const auto chosen = render(nullptr);
  const auto plain = render("sse2");
  ASSERT_EQ(chosen.first.size(), plain.first.size());
  EXPECT_GT(trx_test::peak(chosen.first, 0, chosen.first.size()), 0.01);
  for (std::size_t k = 0; k < chosen.first.size(); ++k) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(chosen.first[k]),
              std::bit_cast<std::uint32_t>(plain.first[k]))
        << k;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(chosen.second[k]),
              std::bit_cast<std::uint32_t>(plain.second[k]))
        << k;
  }
}

TEST(SimpleVoiceMixer, RenderedPanLeavesTheOtherSideSilent) {
  for (float pan : {-100.f, 100.f}) {
    VoiceEngine engine;
    engine.start();
    engine.setMixerParameter(0, pan);
    engine.renderChunks(60);  // the smoothing ramp of "Pan"
    engine.noteOn(engine.chunkIndex() * 64, 64);
    engine.renderChunks(40);
    const std::vector<float>& quiet = pan < 0.f ? engine.right : engine.left;
    const std::vector<float>& loud = pan < 0.f ? engine.left : engine.right;
    EXPECT_EQ(trx_test::peak(quiet, 0, quiet.size()), 0.0) << pan;
    EXPECT_NEAR(trx_test::rms(loud, loud.size() - 1024, loud.size()), 0.3 * std::sqrt(0.5), 0.01);
  }
}

}  // namespace
}  // namespace simple_voice_mixer_test_cpp
