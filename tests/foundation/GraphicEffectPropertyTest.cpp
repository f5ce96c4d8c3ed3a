/*
 * Checks how GraphicEffectProperty::addScaled changes a value through the pointer it is bound to.
 * The step is the delta times the scale, and numeric results are held between minimum and maximum.
 * The property works on the test's own variable, so each check reads that variable directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "GraphicEffectProperty.h"

namespace graphic_effect_property_test_cpp {
namespace {

TEST(GraphicEffectProperty, FloatPropertyStaysInRange) {
  float value = 0.5f;
  GraphicEffectProperty p{GraphicEffectProperty::kFloat, &value, 0.0f, 1.0f, 0.1f};
  p.addScaled(3.0f);
  EXPECT_NEAR(value, 0.8f, 1e-6f);
  p.addScaled(3.0f);
  EXPECT_EQ(value, 1.0f);
  p.addScaled(-100.0f);
  EXPECT_EQ(value, 0.0f);
  // Plain comparisons with NaN are false, so a simple range check could let it through. The test
  // asks only that no NaN is stored, not which number is.
  p.addScaled(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(std::isnan(value));
}

TEST(GraphicEffectProperty, IntegerPropertyTruncatesSteps) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* name;
    std::int32_t start;
    float minimum, maximum, scale, delta;
    std::int32_t expected;
  } cases[] = {
      {"0.8 truncates to 0", 2, 0, 8, 0.4f, 2, 2},
      {"1.2 truncates to 1", 2, 0, 8, 0.4f, 3, 3},
      {"negative step truncates toward zero", 2, 0, 8, 0.4f, -3, 1},
      {"limited by the maximum", 2, 0, 8, 1, 50, 8},
      {"limited by the minimum", 2, 0, 8, 1, -50, 0},
      {"bounds truncate too", 2, 0.9f, 5.9f, 1, 10, 5},
      {"step beyond 32 bits becomes the smallest int", 2, -10, 10, 1, 1e10f, -10},
      {"NaN step becomes the smallest int", 2, -10, 10, 1, kNaN, -10},
      {"maximum beyond 32 bits becomes the smallest int", 2, -1e10f, 3e9f, 1, 1, kMin},
      {"sum past the int range is limited, not wrapped", 2147483520, 0, 2147483520.0f, 1, 1e3f,
       2147483520},
  };
  // In the last case 2147483520 + 1000 lies beyond the largest int, 2147483647. That bound is the
  // largest float below 2^31, so it converts to int exactly.
  for (const auto& c : cases) {
    std::int32_t value = c.start;
    GraphicEffectProperty p{GraphicEffectProperty::kInt, &value, c.minimum, c.maximum, c.scale};
    p.addScaled(c.delta);
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST(GraphicEffectProperty, FlagAndOtherKinds) {
  std::uint8_t flag = 1;
  GraphicEffectProperty p{GraphicEffectProperty::kFlag, &flag, 0, 1, 1};
  for (float delta : {0.0f, -1.0f}) {
    // Set again in each pass, so that both deltas have to clear the flag themselves.
    flag = 1;
    p.addScaled(delta);
    EXPECT_EQ(flag, 0) << delta;
  }
  // A flag goes by the sign of the step: 0.25 switches it on, though truncation would make it 0.
  p.addScaled(0.25f);
  EXPECT_EQ(flag, 1);

  std::int32_t untouched = 7;
  GraphicEffectProperty other{2, &untouched, 0, 100, 1};
  other.addScaled(5);
  EXPECT_EQ(untouched, 7);

  GraphicEffectProperty unbound{GraphicEffectProperty::kFloat, nullptr, 0, 1, 1};
  unbound.addScaled(1);  // nothing to change, nothing to crash on
}

}  // namespace
}  // namespace graphic_effect_property_test_cpp
