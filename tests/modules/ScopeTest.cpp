// The oscilloscope behind a programmed source: the display bytes, the decimation, the trigger,
// the two modes and the clearing, and that no sweep writes past its 512 points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "AM_Oscilloscope.h"
#include "EffectTestEngine.h"

namespace scope_test_cpp {
namespace {

namespace {

using trx_test::EffectFixture;

trx_test::EffectProduct::Factory scopeFactory() {
  return [](AM_AudioMan* e) -> AM_AudioObject* { return new AM_Oscilloscope(e); };
}

AM_Oscilloscope* scope(EffectFixture& f) { return static_cast<AM_Oscilloscope*>(f.engine->module); }

const std::uint8_t* plot(EffectFixture& f) {
  return static_cast<const std::uint8_t*>(scope(f)->getParameterData(AM_Oscilloscope::kPlot));
}

TEST(Scope, EncodingAndDecimation) {
  EXPECT_EQ(AM_Oscilloscope::encode(0.f), 127);
  EXPECT_EQ(AM_Oscilloscope::encode(-1.f), 0);
  EXPECT_EQ(AM_Oscilloscope::encode(1.f), 254);
  EXPECT_EQ(AM_Oscilloscope::encode(0.5f), 191);
  EXPECT_EQ(AM_Oscilloscope::encode(3.f), 254);
  EXPECT_EQ(AM_Oscilloscope::encode(-7.f), 0);
  EXPECT_EQ(AM_Oscilloscope::encode(std::nanf("")), 0);
  struct Case {
    float rate, exponent;
    std::int32_t samples;
  };
  for (const Case& c : {Case{44100.f, -5.f, 2}, Case{44100.f, -8.f, 1}, Case{44100.f, 0.f, 86},
                        Case{48000.f, 8.f, 24000}, Case{0.f, 0.f, 1}})
    EXPECT_EQ(AM_Oscilloscope::decimation(c.rate, c.exponent), c.samples) << c.exponent;
}

TEST(Scope, ConstantInputGivesItsBytes) {
  struct Case {
    float value, gainExponent;
    std::uint8_t mean, maximum;
  };
  for (const Case& c : {Case{0.5f, 0.f, 191, 191}, Case{0.5f, 1.f, 254, 254},
                        Case{1.5f, 1.f, 254, 254}, Case{-0.5f, 0.f, 64, 64}}) {
    EffectFixture f(scopeFactory());
    f.start(44100.f);
    f.set("scl", c.gainExponent);
    f.set("frq", -8.f);  // one point per sample
    const float value = c.value;
    f.source->signal = [value](std::int64_t) { return value; };
    f.render(640);
    const std::uint8_t* bytes = plot(f);
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 512; ++i) {
      ASSERT_EQ(bytes[i], c.mean) << i;
      ASSERT_EQ(bytes[512 + i], c.maximum) << i;
      ASSERT_EQ(bytes[1024 + i], c.maximum) << i;
    }
    // The audio passes unchanged.
    EXPECT_FLOAT_EQ(f.left.back(), value);
  }
}

TEST(Scope, ReadyRisesAndTheFetchLowersIt) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("frq", -8.f);
  f.set("Mode", 1.f);  // buffered: once per sweep
  f.source->signal = [](std::int64_t frame) { return std::sin(0.1f * float(frame)); };
  f.render(256);
  EXPECT_EQ(scope(f)->ready(), 0.f);
  f.render(320);
  EXPECT_EQ(scope(f)->ready(), 1.f);
  (void)plot(f);
  EXPECT_EQ(scope(f)->ready(), 0.f);
}

TEST(Scope, WrongDataIndexAnswersNull) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  EXPECT_EQ(scope(f)->getParameterData(AM_Oscilloscope::kMode), nullptr);
  EXPECT_EQ(scope(f)->getParameterData(-1), nullptr);
}

TEST(Scope, TriggeredSweepsStartAtARisingCrossing) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("frq", -8.f);
  f.set("scl", 0.f);
  // A sine of 100 samples a cycle; the first sweep starts at once (after the set-up's reset).
  f.source->signal = [](std::int64_t frame) {
    return std::sin(2.f * 3.14159265f * float(frame % 100) / 100.f + 0.3f);
  };
  f.render(640);
  f.render(640);
  const AM_Oscilloscope::State* s = scope(f)->state();
  ASSERT_NE(s, nullptr);
  // Later sweeps begin with the sample that rose through 0 after being below it.
  const std::uint8_t* bytes = plot(f);
  EXPECT_GE(bytes[0], 127);
  EXPECT_LT(bytes[0], 127 + 12);
  EXPECT_GT(bytes[10], bytes[0]);
}

TEST(Scope, BufferedModeNeverHandsOutTheAreaBeingWritten) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("Mode", 1.f);
  f.set("frq", -8.f);
  f.source->signal = [](std::int64_t frame) { return std::sin(0.37f * float(frame)); };
  for (int block = 0; block < 200; ++block) {
    f.render(64);
    const AM_Oscilloscope::State* s = scope(f)->state();
    const std::uint8_t* writing = s->area[s->selector == 1 ? 1 : 0];
    ASSERT_NE(plot(f), writing) << block;
  }
}

TEST(Scope, ACrossingWithAPositivePreviousValueStaysInsideTheArrays) {
  // c2 above 0: the signal rises through it from a positive value. The sweep starts over
  // instead of collecting past point 512 into the other arrays.
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("frq", -8.f);
  f.set("scl", 0.f);
  f.set("cs1", 20.f);
  f.set("cs2", 50.f);
  f.source->signal = [](std::int64_t frame) {
    return std::sin(2.f * 3.14159265f * float(frame % 64) / 64.f) * 0.4f + 0.45f;  // 0.05 .. 0.85
  };
  for (int block = 0; block < 100; ++block) {
    f.render(64);
    const AM_Oscilloscope::State* s = scope(f)->state();
    ASSERT_LE(s->point, AM_Oscilloscope::kPoints);
    ASSERT_GE(s->point, 0);
  }
  // Maxima are of the signal (at most 0.85), never a stray mean byte.
  const std::uint8_t* bytes = plot(f);
  for (int i = 0; i < 512; ++i) ASSERT_LE(bytes[512 + i], AM_Oscilloscope::encode(0.86f));
}

TEST(Scope, ResetAndGateOnClearTheDisplay) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("frq", -8.f);
  f.source->signal = [](std::int64_t) { return 0.5f; };
  f.render(640);
  EXPECT_NE(plot(f)[0], 127);
  f.source->signal = nullptr;
  f.engine->reset();
  f.render(16, 16);
  const AM_Oscilloscope::State* s = scope(f)->state();
  EXPECT_EQ(s->point, 16);  // a new sweep at once, without a trigger
  for (int i = 16; i < 512; ++i) ASSERT_EQ(s->area[0][i], 127) << i;
  for (int i = 512; i < 1536; ++i) {
    if (i % 512 >= 16) {
      ASSERT_EQ(s->area[0][i], 127) << i;
    }
  }
  for (int i = 0; i < 1536; ++i) ASSERT_EQ(s->area[1][i], 127) << i;

  f.source->signal = [](std::int64_t) { return 0.5f; };
  f.render(640);
  scope(f)->handleGateEvent(AM_GateEvent{0, AM_GateEvent::kStart, 1.f, 60.f}, nullptr);
  scope(f)->handleGateEvent(AM_GateEvent{7, AM_GateEvent::kStart, 1.f, 60.f}, nullptr);  // none
  f.source->signal = nullptr;
  f.render(64);
  EXPECT_EQ(s->point, 64);
  EXPECT_EQ(s->area[0][100], 127);
}

TEST(Scope, ModulationSourceInputReadsOneValuePerFourFrames) {
  EffectFixture f(scopeFactory());
  f.start(44100.f);
  f.set("frq", -8.f);
  f.set("Inp", 3.f);
  f.render(64);
  EXPECT_EQ(scope(f)->state()->point, 16);
}

}  // namespace

}  // namespace
}  // namespace scope_test_cpp
