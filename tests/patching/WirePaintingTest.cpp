// Patch-cable geometry and painting: the hanging path, the dirty range, the looks of the five
// weights and four transparencies measured in pixels, and the lit cable's shading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AM_MemoryContext.h"
#include "LogCapture.h"
#include "WireDrawing.h"
#include "WirePath.h"
#include "WireShader.h"

namespace wire_painting_test_cpp {
namespace {

struct LookGuard {
  LookGuard() { WireLook::reset(); }
  ~LookGuard() { WireLook::reset(); }
};

std::vector<AM_Point> rawPath(AM_Point a, AM_Point b) {
  std::vector<AM_Point> points(kWirePathMaxPoints);
  points.resize(std::size_t(buildWirePath(a, b, points.data(), false)));
  return points;
}

struct Pixel {
  int b, g, r, a;
};
Pixel pixelAt(const AM_Context& c, int x, int y) {
  const std::uint8_t* p =
      c.buffer() + (std::size_t(y) * std::size_t(c.stride()) + std::size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}
long paintedPixels(const AM_Context& c) {
  long n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) n += pixelAt(c, x, y).a > 0;
  return n;
}

TEST(WirePath, PointCountFollowsTheLengthWithinSixteenAndSixtyFour) {
  struct Case {
    AM_Point a, b;
    std::size_t points;
  };
  const Case cases[] = {{{0, 0}, {50, 0}, 16},    {{0, 0}, {0, 159}, 16},
                        {{0, 0}, {300, 400}, 50}, {{10, 10}, {1010, 10}, 64},
                        {{0, 0}, {0, 0}, 16},     {{5, 900}, {5, -3000}, 64}};
  for (const Case& c : cases) {
    EXPECT_EQ(rawPath(c.a, c.b).size(), c.points) << c.b.x << "," << c.b.y;
    AM_Point simplified[kWirePathMaxPoints];
    const std::int32_t n = buildWirePath(c.a, c.b, simplified);
    EXPECT_GE(n, c.a.x == c.b.x && c.a.y == c.b.y ? 1 : 2);  // equal ends: one point is left
    EXPECT_LE(std::size_t(n), c.points);
  }
}

TEST(WirePath, RunsFromTheUpperEndAndSagsBelowTheLowerOne) {
  // Equal x: a straight vertical cable, from the upper end whichever end comes first.
  for (const auto& p : rawPath({40, 300}, {40, 100})) EXPECT_FLOAT_EQ(p.x, 40.0f);
  EXPECT_FLOAT_EQ(rawPath({40, 300}, {40, 100}).front().y, 100.0f);
  // Equal heights: symmetric, and the control point lies min(60, length) below; the curve's
  // middle is half as deep.
  for (const float length : {40.0f, 100.0f, 700.0f}) {
    const auto path = rawPath({100, 50}, {100 + length, 50});
    const float deepest =
        std::max_element(path.begin(), path.end(), [](auto& l, auto& r) { return l.y < r.y; })->y;
    const float sag = std::min(60.0f, length) / 2.0f;
    EXPECT_LE(deepest, 50.0f + sag + 1e-3f) << length;
    EXPECT_GE(deepest, 50.0f + sag * 0.97f) << length;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const AM_Point mirror = path[path.size() - 1 - i];
      EXPECT_NEAR(path[i].x - 100.0f, 100.0f + length - mirror.x, 1e-2f);
      EXPECT_NEAR(path[i].y, mirror.y, 1e-2f);
    }
  }
  // Ends at different heights: first point upper, last lower, never below lower + 60.
  const auto slanted = rawPath({400, 500}, {100, 100});
  EXPECT_FLOAT_EQ(slanted.front().y, 100.0f);
  EXPECT_FLOAT_EQ(slanted.back().y, 500.0f);
  for (const auto& p : slanted) EXPECT_LE(p.y, 500.0f + 30.0f + 1e-3f);
}

TEST(WirePath, BoundsAreWholeUnits) {
  const AM_Point points[3] = {{10.6f, 20.2f}, {30.1f, 5.7f}, {12.0f, 40.9f}};
  const AM_Rect r = pathBounds(points, 3);
  EXPECT_EQ(r.x, 10.0f);
  EXPECT_EQ(r.y, 5.0f);
  EXPECT_EQ(r.width, 20.0f);   // ceil(19.5)
  EXPECT_EQ(r.height, 36.0f);  // ceil(35.2)
  EXPECT_EQ(pathBounds(points, 0).width, 0.0f);
}

TEST(WirePath, DirtyRangeGrowsByTwentyAndOnePointEachSide) {
  // Ten points along y = 0 at x = 0, 100, ..., 900.
  std::vector<AM_Point> line;
  for (int i = 0; i < 10; ++i) line.push_back({float(i) * 100.0f, 0.0f});
  struct Case {
    AM_Rect dirty;
    bool touches;
    int first, last;
  };
  const Case cases[] = {
      {{-50, -50, 2000, 100}, true, 0, 9},  // the whole cable
      {{430, 10, 20, 20}, true, 3, 6},      // near segment 4 only: points 4..5, one more each side
      {{420, 10, 20, 20}, true, 2, 6},      // segment 3 ends at x = 400: edges count
      {{0, 20, 10, 10}, true, 0, 2},        // 20 away from segment 0 counts (edges included)
      {{0, 20.5f, 10, 10}, false, 0, 0},    // just beyond the margin
      {{880, -5, 5, 5}, true, 7, 9},        // the last segment: nothing beyond the end
      {{100, 500, 10, 10}, false, 0, 0},
  };
  for (const Case& c : cases) {
    int first = -7, last = -7;
    ASSERT_EQ(findDirtyRange(c.dirty, line.data(), 10, first, last), c.touches) << c.dirty.x;
    if (!c.touches) continue;
    EXPECT_EQ(first, c.first) << c.dirty.x;
    EXPECT_EQ(last, c.last) << c.dirty.x;
  }
  int first = 0, last = 0;
  EXPECT_FALSE(findDirtyRange({0, 0, 10, 10}, line.data(), 1, first, last));
}

// A horizontal cable at y = 20.5 across a 200 x 40 context.
std::vector<AM_Point> straightCable() {
  std::vector<AM_Point> p;
  for (int i = 0; i < 16; ++i) p.push_back({10.0f + float(i) * 12.0f, 20.5f});
  return p;
}

TEST(WireDrawing, HairSeeThruIsOnePixelAtTheSquareRootOfHalfAlpha) {
  LookGuard look;
  WireLook::setWeight(WireLook::kHair);
  WireLook::setTransparency(1);
  AM_MemoryContext c(200, 40);
  const auto cable = straightCable();
  drawWire(c, {0, 0, 200, 40}, cable.data(), std::int32_t(cable.size()), {1, 1, 1, 1});
  const Pixel centre = pixelAt(c, 100, 20);
  EXPECT_NEAR(centre.a, 255.0 * std::sqrt(0.5), 3.0);
  EXPECT_EQ(pixelAt(c, 100, 18).a, 0);
  EXPECT_EQ(pixelAt(c, 100, 22).a, 0);
}

TEST(WireDrawing, EachWeightHasItsWidthAndEachTransparencyItsAlpha) {
  LookGuard look;
  const auto cable = straightCable();
  // Rows painted at the middle of the cable per weight (see thru).
  struct WeightCase {
    std::int32_t weight;
    int minRows, maxRows;
  };
  for (const WeightCase& w : {WeightCase{WireLook::kThick, 9, 12},
                              {WireLook::kSlim, 7, 10},
                              {WireLook::kLine, 3, 5},
                              {WireLook::kHair, 1, 2},
                              {WireLook::kNatural, 2, 5},
                              {17, 9, 12}}) {
    WireLook::setWeight(w.weight);
    AM_MemoryContext c(200, 40);
    drawWire(c, {0, 0, 200, 40}, cable.data(), std::int32_t(cable.size()), {1, 0.5f, 0, 1});
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += pixelAt(c, 100, y).a > 0;
    EXPECT_GE(rows, w.minRows) << w.weight;
    EXPECT_LE(rows, w.maxRows) << w.weight;
  }
  // The "line" weight shows the fill alpha of each transparency at its centre row.
  WireLook::setWeight(WireLook::kLine);
  const double alphas[] = {255, 127.5, 89.25, 51, 255};
  for (std::int32_t t = 0; t < 5; ++t) {
    WireLook::setTransparency(t == 4 ? 9 : t);
    AM_MemoryContext c(200, 40);
    drawWire(c, {0, 0, 200, 40}, cable.data(), std::int32_t(cable.size()), {1, 1, 1, 1});
    EXPECT_NEAR(pixelAt(c, 100, 20).a, alphas[t], 3.0) << t;
  }
}

TEST(WireDrawing, SolidBandsHaveDarkOpaqueEdgesAndTheColoursAlphaInside) {
  LookGuard look;
  WireLook::setWeight(WireLook::kThick);
  WireLook::setTransparency(0);
  const auto cable = straightCable();
  AM_MemoryContext c(200, 40);
  drawWire(c, {0, 0, 200, 40}, cable.data(), std::int32_t(cable.size()), {0, 1, 0, 0.5f});
  int top = -1;
  for (int y = 0; y < 40 && top < 0; ++y)
    if (pixelAt(c, 100, y).a > 0) top = y;
  ASSERT_GE(top, 0);
  // The first row is partly covered; the one below lies wholly in the outer band.
  const Pixel edge = pixelAt(c, 100, top + 1), centre = pixelAt(c, 100, 20);
  EXPECT_GT(edge.a, 200);
  EXPECT_LT(edge.g, 80);  // black towards the edge
  EXPECT_GT(centre.g, edge.g);
  EXPECT_LT(centre.a, 255);  // the colour's own alpha shows in the middle
}

TEST(WireDrawing, ADirtyCornerNearOneSegmentRedrawsTheWholeBandedCable) {
  LookGuard look;
  const auto cable = straightCable();
  AM_MemoryContext c(200, 40);
  // Near the first segment only: the widened range spans fewer than 5 points.
  drawWire(c, {0, 0, 15, 15}, cable.data(), std::int32_t(cable.size()), {1, 1, 1, 1});
  EXPECT_GT(pixelAt(c, 180, 20).a, 0);
  AM_MemoryContext untouched(200, 40);
  drawWire(untouched, {0, 300, 15, 15}, cable.data(), std::int32_t(cable.size()), {1, 1, 1, 1});
  EXPECT_EQ(paintedPixels(untouched), 0);
}

TEST(WireDrawing, AOnePointCableIsNotFilledAndSaysSo) {
  LookGuard look;
  trx_test::LogCapture log;
  AM_MemoryContext c(50, 50);
  const AM_Point one{10, 10};
  paintWireUsingFillPath(c, &one, 1, {1, 1, 1, 1}, true, 3.0f);
  EXPECT_EQ(paintedPixels(c), 0);
  EXPECT_TRUE(log.contains("paintWireUsingFillPath with just 1 points"));
}

TEST(WireDrawing, TheLitFillDiffersFromTheFlatFillOverTheSameOutline) {
  LookGuard look;
  WireLook::setTransparency(0);
  const auto cable = rawPath({20, 20}, {180, 60});
  AM_MemoryContext flat(200, 120), lit(200, 120);
  paintWireUsingFillPath(flat, cable.data(), std::int32_t(cable.size()), {0.2f, 0.4f, 1, 1}, false,
                         9);
  paintWireUsingFillPath(lit, cable.data(), std::int32_t(cable.size()), {0.2f, 0.4f, 1, 1}, true,
                         9);
  long covered = 0, differing = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      const Pixel f = pixelAt(flat, x, y), l = pixelAt(lit, x, y);
      covered += l.a > 0;
      differing += l.a > 0 && (f.b != l.b || f.g != l.g);
      if (l.a > 0) {
        EXPECT_GT(f.a, 0) << x << "," << y;  // same outline
      }
    }
  EXPECT_GT(covered, 500);
  EXPECT_GT(differing, covered / 2);
}

TEST(WireShader, TheCentreLineIsBrighterThanTheEdgeAndNothingExceedsFull) {
  const AM_Point cable[4] = {{0, 100}, {100, 100}, {200, 100}, {300, 100}};
  const float look[4] = {0.05f, 0.35f, 0.35f, 0.18f};
  WireShader shader(cable, 4, 9.0f, 1.0f, look);
  float centre[3] = {0.5f, 0.5f, 0.5f}, edge[3] = {0.5f, 0.5f, 0.5f};
  shader.shadeAt({150, 100}, centre);
  shader.shadeAt({150, 108.5f}, edge);
  EXPECT_GT(centre[0], edge[0]);
  const float white[4] = {1, 1, 1, 1};
  WireShader bright(cable, 4, 9.0f, 1.0f, white);
  for (float dy = -9; dy <= 9; dy += 0.5f) {
    float rgb[3] = {1, 1, 1};
    bright.shadeAt({150, 100 + dy}, rgb);
    for (float v : rgb) {
      EXPECT_LE(v, 1.0f);
      EXPECT_GE(v, 0.0f);
    }
  }
}

}  // namespace
}  // namespace wire_painting_test_cpp
