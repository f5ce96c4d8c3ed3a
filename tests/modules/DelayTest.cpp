// The stereo delay in a root circuit behind a programmed source: tap times at the host tempo,
// the glide, the clamps, the filters in the ring, feedback and the clearing after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectTestEngine.h"
#include "Selk_Delay.h"

namespace {

using trx_test::EffectFixture;

trx_test::EffectProduct::Factory delayFactory() {
  return [](AM_AudioMan* e) -> AM_AudioObject* { return new Selk_Delay(e); };
}

// An impulse at frame 64 (after the first block) into a delay with only its taps heard.
void tapsOnly(EffectFixture& f) {
  f.source->signal = [](std::int64_t frame) { return frame == 64 ? 1.f : 0.f; };
  f.set("Wow", 0.f);
  f.set("Dry", 0.f);
  f.set("FeedB", 0.f);
  f.set("LP", 100.f);
  f.set("HP", 0.f);
}

// The frame of the largest magnitude in [from, to).
std::size_t loudest(const std::vector<float>& v, std::size_t from, std::size_t to) {
  std::size_t best = from;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i)
    if (std::fabs(v[i]) > std::fabs(v[best])) best = i;
  return best;
}

float energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < std::min(to, v.size()); ++i) sum += double(v[i]) * v[i];
  return float(sum);
}

TEST(Delay, TapTimesAreSixteenthsAtTheHostTempo) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  tapsOnly(f);
  f.set("LDel", 2.f);
  f.set("CDel", 4.f);
  f.set("RDel", 3.f);
  f.set("SVol", 100.f);
  f.set("CVol", 0.f);
  f.render(44100);
  // LDel 2 at 120 BPM: a quarter of a second (the resamplers add a few samples).
  const std::size_t left = loudest(f.left, 64 + 1000, 40000) - 64;
  EXPECT_NEAR(double(left), 11025.0, 8.0);
  const std::size_t right = loudest(f.right, 64 + 1000, 40000) - 64;
  EXPECT_NEAR(double(right), 16537.5, 8.0);
  // The resamplers delay both taps alike: one sixteenth (5512.5 frames) apart.
  EXPECT_NEAR(double(right) - double(left), 5512.5, 1.0);
  // Nothing before the taps: the dry signal is off.
  EXPECT_LT(energy(f.left, 0, 64 + 11000), 1e-6f);

  // The centre tap alone, at -3 dB into both sides: half a second.
  EffectFixture c(delayFactory());
  c.start(44100.f, 120.0);
  tapsOnly(c);
  c.set("CDel", 4.f);
  c.set("SVol", 0.f);
  c.set("CVol", 100.f);
  c.render(30000);
  EXPECT_NEAR(double(loudest(c.left, 1000, 30000) - 64), 22050.0, 4.0);
  EXPECT_NEAR(double(loudest(c.right, 1000, 30000) - 64), 22050.0, 4.0);
  EXPECT_NEAR(energy(c.left, 0, 30000), energy(c.right, 0, 30000), 1e-6f);
}

TEST(Delay, FeedbackRepeatsTheCentreTapQuieterEachTime) {
  EffectFixture f(delayFactory());
  f.start(48000.f, 150.0);  // a sixteenth is 0.1 s, CDel 2 is 9600 frames
  tapsOnly(f);
  f.set("CDel", 2.f);
  f.set("SVol", 0.f);
  f.set("CVol", 100.f);
  f.set("FeedB", 50.f);
  f.render(48000);
  float previous = 1e9f;
  for (int repeat = 1; repeat <= 4; ++repeat) {
    const std::size_t at = std::size_t(64 + repeat * 9600);
    const std::size_t peak = loudest(f.left, at - 200, at + 200);
    EXPECT_NEAR(double(peak), double(at), 6.0) << repeat;
    const float level = std::fabs(f.left[peak]);
    EXPECT_LT(level, previous) << repeat;
    EXPECT_GT(level, 0.f) << repeat;
    previous = level;
  }
  // Without feedback there is one echo only.
  EffectFixture g(delayFactory());
  g.start(48000.f, 150.0);
  tapsOnly(g);
  g.set("CDel", 2.f);
  g.set("SVol", 0.f);
  g.set("CVol", 100.f);
  g.render(30000);
  EXPECT_GT(energy(g.left, 9000, 10500), 1e-3f);
  EXPECT_LT(energy(g.left, 18000, 21000), 1e-9f);
}

TEST(Delay, TapsAreClampedToTheRing) {
  // 2 BPM: sixteen sixteenths would be far beyond the ring; the tap stays at its last sample.
  EffectFixture f(delayFactory());
  f.start(44100.f, 2.0);
  tapsOnly(f);
  f.set("RDel", 16.f);
  f.set("LDel", 1.f);
  f.set("SVol", 100.f);
  f.render(64);
  const auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->delay[2], float(Selk_Delay::kRingMask));
  EXPECT_EQ(s->delay[0], float(Selk_Delay::kRingMask));  // 1 x 661,500 is beyond it too
  for (float v : f.right) EXPECT_TRUE(std::isfinite(v));
}

TEST(Delay, ATapTimeChangeGlidesOverOneChunk) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  tapsOnly(f);
  f.set("LDel", 2.f);
  f.render(64);
  const auto* s = static_cast<Selk_Delay*>(f.engine->module)->state();
  EXPECT_FLOAT_EQ(s->delay[0], 22050.f);
  // The parameter itself is smoothed; the tap follows it chunk by chunk without a jump.
  f.set("LDel", 3.f);
  float previous = s->delay[0];
  for (int chunk = 0; chunk < 200; ++chunk) {
    f.render(64);
    EXPECT_GE(s->delay[0], previous);
    EXPECT_LE(s->delay[0] - previous, 11025.f * 0.5f);
    previous = s->delay[0];
  }
  EXPECT_FLOAT_EQ(s->delay[0], 33075.f);
}

TEST(Delay, ResetClearsTheRingAndTheFilters) {
  EffectFixture f(delayFactory());
  f.start(44100.f, 120.0);
  f.source->signal = [](std::int64_t frame) { return std::sin(0.05f * float(frame)) * 0.5f; };
  f.set("FeedB", 90.f);
  f.render(20000);
  f.source->signal = nullptr;  // silence from now on
  f.engine->reset();
  f.left.clear();
  f.right.clear();
  f.render(44100);
  EXPECT_EQ(energy(f.left, 0, f.left.size()), 0.f);
  EXPECT_EQ(energy(f.right, 0, f.right.size()), 0.f);
}

TEST(Delay, DiffuseChangesNothingAndRendersRepeat) {
  auto renderWith = [](float diffuse) {
    EffectFixture f(delayFactory());
    f.start(44100.f, 133.0);
    f.source->signal = [](std::int64_t frame) {
      return (frame % 5000) < 300 ? std::sin(0.2f * float(frame)) : 0.f;
    };
    f.set("Difus", diffuse);
    f.set("LP", 40.f);
    f.set("HP", 60.f);
    f.render(30000);
    return f.left;
  };
  const std::vector<float> a = renderWith(0.f);
  EXPECT_EQ(a, renderWith(100.f));
  EXPECT_EQ(a, renderWith(0.f));
  EXPECT_GT(energy(a, 10000, 30000), 0.f);
}

TEST(Delay, FilterPositions) {
  // The ring's low-pass dulls a bright echo; the high-pass thins a low one.
  auto echoEnergy = [](float lp, float hp, float radians) {
    EffectFixture f(delayFactory());
    f.start(44100.f, 120.0);
    tapsOnly(f);
    f.source->signal = [radians](std::int64_t frame) {
      return frame < 4410 ? std::sin(radians * float(frame)) : 0.f;
    };
    f.set("LDel", 1.f);
    f.set("SVol", 100.f);
    f.set("LP", lp);
    f.set("HP", hp);
    f.render(16000);
    return energy(f.left, 5512, 5512 + 4410);
  };
  const float bright = 2.f * 3.14159265f * 8000.f / 44100.f;
  const float low = 2.f * 3.14159265f * 60.f / 44100.f;
  EXPECT_LT(echoEnergy(0.f, 0.f, bright), 0.05f * echoEnergy(100.f, 0.f, bright));
  EXPECT_NEAR(echoEnergy(75.f, 0.f, bright), echoEnergy(75.01f, 0.f, bright),
              0.01f * echoEnergy(75.f, 0.f, bright));
  EXPECT_LT(echoEnergy(100.f, 100.f, low), 0.1f * echoEnergy(100.f, 0.f, low));
}

}  // namespace
