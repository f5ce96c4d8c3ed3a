/*
 * Checks fastLog2 and fastLinearToDecibel at fixed inputs, zero, negative and NaN among them, then
 * along geometric sweeps against the standard library's logarithms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AM_FastLog2.h"

namespace FastLog2Test_cpp {
namespace {

TEST(FastLog2, PowersOfTwoComeOutAndNonPositiveInputsGiveZero) {
  const struct {
    float in;
    float out;
  } cases[] = {{1.f, 0.f},
               {2.f, 1.f},
               {0.5f, -1.f},
               {1024.f, 10.f},
               {0.f, 0.f},
               {-3.f, 0.f},
               {std::numeric_limits<float>::quiet_NaN(), 0.f}};
  for (const auto& c : cases) EXPECT_NEAR(fastLog2(c.in), c.out, 1e-6f) << c.in;
}

TEST(FastLog2, StaysCloseToTheLogarithmAndRisesEverywhere) {
  float previous = fastLog2(1e-6f);
  float worst = 0.f;
  for (float v = 1e-6f; v < 1e6f; v *= 1.0007f) {
    const float got = fastLog2(v);
    worst = std::max(worst, std::fabs(got - std::log2(v)));
    // Equal neighbours pass, a fall does not; a NaN result would fail here too, since it compares
    // false.
    ASSERT_GE(got, previous) << v;
    previous = got;
  }
  EXPECT_LT(worst, 0.01f);
}

TEST(FastLinearToDecibel, FloorsQuietInputsAndTracksTwentyLog10) {
  EXPECT_EQ(fastLinearToDecibel(0.f), -120.f);
  // Just under 1e-5, which is -100 dB, the result drops straight to -120; the sweep below
  // therefore starts at 1e-5. Its tolerance widens with level: 0.36 dB at -100 dB, 0.06 dB at 0
  // dB.
  EXPECT_EQ(fastLinearToDecibel(0.0000099f), -120.f);
  EXPECT_EQ(fastLinearToDecibel(-1.f), -120.f);
  EXPECT_EQ(fastLinearToDecibel(std::numeric_limits<float>::quiet_NaN()), -120.f);
  EXPECT_NEAR(fastLinearToDecibel(1.f), 0.f, 1e-6f);
  EXPECT_FLOAT_EQ(fastLinearToDecibel(2.f), 6.0377364f);
  for (float x = 0.00001f; x < 100.f; x *= 1.01f)
    ASSERT_NEAR(fastLinearToDecibel(x), 20.f * std::log10(x),
                0.06f + 0.003f * std::fabs(20.f * std::log10(x)))
        << x;
}

}  // namespace
}  // namespace FastLog2Test_cpp
