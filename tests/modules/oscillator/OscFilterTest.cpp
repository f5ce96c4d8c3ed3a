// The ladder filter's pieces on their own: the saturation's shape, the filter's bounds under any
// resonance and drive, and its rest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Vendrak_OscFilter.h"

namespace osc_filter_test_cpp {
namespace {

namespace {

using namespace VendrakOsc;

TEST(OscFilter, SaturationFollowsTanhAndHoldsWhatIsNoNumber) {
  for (float v = -6.f; v <= 6.f; v += 0.25f) {
    const float s = saturate(AM_Vec4(v))[0];
    EXPECT_NEAR(s, std::tanh(v), 2e-3f) << v;
    EXPECT_FLOAT_EQ(saturate(AM_Vec4(-v))[0], -s) << v;
  }
  const float inf = std::numeric_limits<float>::infinity();
  const AM_Vec4 extremes = saturate(AM_Vec4(inf, -inf, std::nanf(""), 1e30f));
  EXPECT_NEAR(extremes[0], 1.f, 1e-6f);
  EXPECT_NEAR(extremes[1], -1.f, 1e-6f);
  EXPECT_NEAR(extremes[2], -1.f, 1e-6f);  // a NaN reads as the lower bound
  EXPECT_NEAR(extremes[3], 1.f, 1e-6f);
}

// Whatever the resonance (its modulation may push it far beyond 2) and the drive, every stage
// stays within the saturation's reach: the solved feedback never divides by 0.
TEST(OscFilter, LadderStaysBoundedForAnyResonanceAndDrive) {
  const float rate = 96000.f;
  const AM_Vec4 g =
      cutoffCoefficient(AM_Vec4(150.f, 120.f, 60.f, 0.f), AM_Vec4(kCutoffScale / rate));
  const AM_Vec4 highPass(feedbackHighPassCoefficient(0, rate));
  for (const float k : {0.f, 2.f, 22.f, 1e3f, 1e9f}) {
    LadderState state{};
    LadderOutputs out;
    std::uint32_t noise = 1;
    for (std::int32_t n = 0; n < 20000; ++n) {
      noise = noise * 1664525u + 1013904223u;
      const float x = float(std::int32_t(noise)) * (1e4f / 2147483648.f);
      ladderStep(state, g, AM_Vec4(k), AM_Vec4(x), AM_Vec4(0.f), highPass, AM_Vec4(1.f), out);
      for (const AM_Vec4 y : {out.lowpass, out.highpass, out.bandpass, out.pole1, out.pole3}) {
        for (int j = 0; j < 4; ++j) {
          ASSERT_TRUE(std::isfinite(y[j])) << "k " << k << " step " << n;
          ASSERT_LE(std::fabs(y[j]), 8.f) << "k " << k << " step " << n;
        }
      }
    }
  }
}

TEST(OscFilter, AFilterAtRestWithoutNoiseStaysAtRest) {
  LadderState state{};
  LadderOutputs out;
  const AM_Vec4 g = cutoffCoefficient(AM_Vec4(100.f), AM_Vec4(kCutoffScale / 96000.f));
  for (std::int32_t n = 0; n < 1000; ++n)
    ladderStep(state, g, AM_Vec4(2.f), AM_Vec4(0.f), AM_Vec4(0.f), AM_Vec4(0.99f), AM_Vec4(1.f),
               out);
  EXPECT_EQ(out.lowpass[0], 0.f);
  EXPECT_EQ(state.s1[0], 0.f);
}

TEST(OscFilter, CoefficientIsThePrewarpedTangentHeldAtTheLargestAngle) {
  // Cutoff 69 is 220 Hz: g = tan(pi 220 / rate); cutoff 150 at 88200 Hz is held at 0.79 / 2.
  EXPECT_NEAR(cutoffCoefficient(69.f, kCutoffScale / 88200.f),
              std::tan(3.14159265 * 220.0 / 88200.0), 2e-5);
  EXPECT_FLOAT_EQ(cutoffCoefficient(150.f, kCutoffScale / 88200.f), tanSeries(0.395f));
  // Cutoff 0 is about 4 Hz.
  EXPECT_NEAR(cutoffCoefficient(0.f, kCutoffScale / 88200.f) / (3.14159265 / 88200.0), 4.1, 0.1);
  // The feedback high-pass: F = 1 / (1 + tan(pi f / rate)) at 20, 35 and 50 Hz.
  const float corners[3] = {20.f, 35.f, 50.f};
  for (std::int32_t k = 0; k < 3; ++k)
    EXPECT_NEAR(feedbackHighPassCoefficient(k, 96000.f),
                1.0 / (1.0 + std::tan(3.14159265 * corners[k] / 96000.0)), 1e-6)
        << k;
}

}  // namespace

}  // namespace
}  // namespace osc_filter_test_cpp
