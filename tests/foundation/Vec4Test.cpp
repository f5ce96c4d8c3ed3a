#include <gtest/gtest.h>

#include <cmath>

#include "AM_Vec4.h"

TEST(Vec4, ArithmeticMasksAndSelection) {
  alignas(16) float in[4] = {1, -2, 3.5f, 0};
  alignas(16) float out[4];
  const AM_Vec4 a = AM_Vec4::load(in);
  const AM_Vec4 b = AM_Vec4::set(2, 2, 2, 2);
  ((a + b) * AM_Vec4::splat(0.5f) - a / b).store(out);
  const float expected[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]);

  struct Case {
    const char* what;
    AM_Vec4 mask;
    int bits;
  };
  const Case cases[] = {
      {"less", a < b, 0b1011},
      {"less or equal", a <= AM_Vec4::splat(1), 0b1011},
      {"greater", a > b, 0b0100},
      {"greater or equal", a >= AM_Vec4::splat(0), 0b1101},
      {"equal", a == AM_Vec4::splat(0), 0b1000},
      {"not equal", a != AM_Vec4::splat(0), 0b0111},
      {"and", (a < b) & (a > AM_Vec4::splat(-1)), 0b1001},
      {"or", (a > b) | (a == AM_Vec4::splat(-2)), 0b0110},
      {"NaN compares false", AM_Vec4::splat(NAN) < b, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.mask.maskBits(), c.bits);
  }
  const AM_Vec4 picked = AM_Vec4::select(a < AM_Vec4::splat(0.5f), AM_Vec4::splat(9), a);
  EXPECT_FLOAT_EQ(picked.lane(0), 1);
  EXPECT_FLOAT_EQ(picked.lane(1), 9);
  EXPECT_FLOAT_EQ(picked.lane(3), 9);
  EXPECT_FLOAT_EQ(AM_Vec4::min(a, b).lane(2), 2);
  EXPECT_FLOAT_EQ(AM_Vec4::max(a, b).lane(1), 2);
}
