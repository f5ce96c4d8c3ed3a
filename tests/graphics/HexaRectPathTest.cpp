// The hexagon-cut outline that graph displays clip to: the hexagon, the octagon whose slanted
// ends are cut at the sides, and percentages that give no outline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AM_ControlGeometry.h"

namespace hexa_rect_path_test_cpp {
namespace {

namespace {

TEST(HexaRectPath, HexagonOctagonOrNothing) {
  const AM_Rect rect{10, 20, 100, 40};  // inset: 11, 21, 98 x 38
  const float tip = 11 + 29.4f - 19 * 0.5f / 0.8660254f;
  struct Case {
    float percent;
    std::vector<AM_Point> expected;
  };
  const float slope = 4.9f * 1.7320508f;  // the slanted edge's drop over 4.9 pixels
  const Case cases[] = {
      {30, {{40.4f, 21}, {tip, 40}, {40.4f, 59}, {79.6f, 59}, {11 + 109 - tip, 40}, {79.6f, 21}}},
      {5,
       {{11, 21 + slope},
        {11, 59 - slope},
        {15.9f, 59},
        {104.1f, 59},
        {109, 59 - slope},
        {109, 21 + slope},
        {104.1f, 21},
        {15.9f, 21}}},
      {0, {}},
      {-3, {}},
      {std::numeric_limits<float>::quiet_NaN(), {}},
  };
  for (const Case& c : cases) {
    // The list is appended to, never cleared.
    std::vector<AM_Point> path{kPathSeparator};
    const std::int32_t n = buildHexaRectPath(path, c.percent, rect);
    ASSERT_EQ(n, std::int32_t(c.expected.size())) << c.percent;
    ASSERT_EQ(path.size(), c.expected.size() + 1) << c.percent;
    EXPECT_EQ(path[0].x, kPathSeparator.x);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(path[i + 1].x, c.expected[i].x, 1e-3f) << c.percent << " point " << i;
      EXPECT_NEAR(path[i + 1].y, c.expected[i].y, 1e-3f) << c.percent << " point " << i;
    }
  }
}

TEST(HexaRectPath, TipsMirrorOnTheMiddleLineAtEveryCut) {
  // From the deepest cut down to the first octagon: the tips stay on the middle line, mirrored,
  // and every point stays on the inset rectangle.
  const AM_Rect rect{0, 0, 200, 60};
  for (float percent = 1; percent <= 50; percent += 0.5f) {
    std::vector<AM_Point> path;
    const std::int32_t n = buildHexaRectPath(path, percent, rect);
    ASSERT_TRUE(n == 6 || n == 8) << percent;
    for (const AM_Point& p : path) {
      EXPECT_GE(p.x, 1 - 1e-3f);
      EXPECT_LE(p.x, 199 + 1e-3f);
      EXPECT_GE(p.y, 1 - 1e-3f);
      EXPECT_LE(p.y, 59 + 1e-3f);
    }
    if (n == 6) {
      EXPECT_NEAR(path[1].y, 30, 1e-3f);
      EXPECT_NEAR(path[1].x - 1, 199 - path[4].x, 1e-3f);
    }
  }
}

}  // namespace

}  // namespace
}  // namespace hexa_rect_path_test_cpp
