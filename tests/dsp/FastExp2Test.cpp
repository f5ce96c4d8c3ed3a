// fastExp2: its exact values at whole numbers, its accuracy in between, the four-lane form
// against the scalar one, and inputs far outside the float range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_FastExp2.h"

namespace fast_exp2_test_cpp {
namespace {

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(FastExp2, WholeNumbersAndHalf) {
  struct Case {
    float x, expected;
  } exact[] = {
      {0.f, 1.f},
      {2.f, 4.f},
      {-2.f, 0.25f},
      {10.f, 1024.f},
      {-10.f, 1.f / 1024.f},
      // Odd numbers sit at the top of the cubic, one float step above the power of two.
      {1.f, 2.0000002f},
      {-1.f, 0.50000006f},
      {3.f, 8.000001f},
  };
  for (const Case& c : exact) EXPECT_EQ(fastExp2(c.x), c.expected) << c.x;
  EXPECT_NEAR(fastExp2(0.5f), 1.41409f, 1e-5f);
}

TEST(FastExp2, StaysWithinOnePointSixTenThousandthsOfTheTruePower) {
  double worst = 0.0;
  for (int i = -40000; i <= 40000; ++i) {
    const float x = float(i) * 0.0005f;
    const double relative = std::fabs(fastExp2(x) / std::exp2(double(x)) - 1.0);
    worst = std::max(worst, relative);
  }
  EXPECT_LT(worst, 1.6e-4);
}

TEST(FastExp2, FourLanesGiveTheScalarResultBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {nan, inf, -inf, 1e30f, -1e30f, 127.f, -126.f, 126.5f, -126.5f};
  for (float s : specials) {
    const AM_Vec4 v = fastExp2(AM_Vec4(s, -s, 0.5f, -0.5f));
    EXPECT_EQ(bits(v[0]), bits(fastExp2(s))) << s;
    EXPECT_EQ(bits(v[1]), bits(fastExp2(-s))) << s;
  }
  for (int i = -3000; i <= 3000; i += 4) {
    const float x[4] = {i * 0.01f, (i + 1) * 0.01f, (i + 2) * 0.037f, (i + 3) * -0.029f};
    const AM_Vec4 v = fastExp2(AM_Vec4(x[0], x[1], x[2], x[3]));
    for (int lane = 0; lane < 4; ++lane)
      ASSERT_EQ(bits(v[lane]), bits(fastExp2(x[lane]))) << x[lane];
  }
}

// Beyond the float range the exponent add would run into the sign bit; the input is held so
// that the answer is always a positive normal float: at most about 2^127, at least 2^-126.
TEST(FastExp2, InputsBeyondTheFloatRangeGivePositiveNormalResults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, expected;
  } cases[] = {
      {200.f, fastExp2(127.f)}, {inf, fastExp2(127.f)}, {1e30f, fastExp2(127.f)},
      {-200.f, 0x1p-126f},      {-inf, 0x1p-126f},      {-1e30f, 0x1p-126f},
      {nan, 0x1p-126f},         {-126.f, 0x1p-126f},
  };
  for (const Case& c : cases) EXPECT_EQ(fastExp2(c.x), c.expected) << c.x;
  const float top = fastExp2(127.f);
  EXPECT_TRUE(std::isnormal(top));
  EXPECT_NEAR(top / 0x1p127f, 1.0f, 1e-4f);
  for (float x = 120.f; x <= 127.f; x += 0.0625f) {
    const float y = fastExp2(x);
    ASSERT_TRUE(std::isnormal(y) && y > 0.f) << x;
    ASSERT_TRUE(std::isnormal(fastExp2(-x)) && fastExp2(-x) > 0.f) << -x;
  }
}

}  // namespace

}  // namespace
}  // namespace fast_exp2_test_cpp
