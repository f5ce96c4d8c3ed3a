#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AM_PathGeometry.h"
#include "LogCapture.h"

namespace path_geometry_test_cpp {
namespace {

namespace {

void expectPoint(AM_Point p, AM_Point e, float tolerance = 1e-5f) {
  EXPECT_NEAR(p.x, e.x, tolerance);
  EXPECT_NEAR(p.y, e.y, tolerance);
}

// Signed area of one ring (shoelace); positive for clockwise rings in screen coordinates.
double ringArea(const AM_Point* p, int n) {
  double a = 0.0;
  for (int i = 0; i < n; ++i) {
    const AM_Point& u = p[i];
    const AM_Point& v = p[(i + 1) % n];
    a += double(u.x) * v.y - double(v.x) * u.y;
  }
  return 0.5 * a;
}

}  // namespace

TEST(PathGeometry, OptimizePath) {
  struct Case {
    const char* what;
    std::vector<AM_Point> points;
    float minDistance, minDeviation;
    std::vector<AM_Point> expected;
  };
  const Case cases[] = {
      {"a spike out and back goes, the last point stays",
       {{0, 0}, {1, 0}, {0, 0}, {5, 0}},
       0.3f,
       0.005f,
       {{0, 0}, {5, 0}}},
      {"collinear middle point goes", {{0, 0}, {1, 0}, {2, 0}}, 0.3f, 0.005f, {{0, 0}, {2, 0}}},
      {"a corner stays", {{0, 0}, {1, 0}, {1, 1}}, 0.3f, 0.005f, {{0, 0}, {1, 0}, {1, 1}}},
      {"points closer than the distance go",
       {{0, 0}, {0.1f, 0.1f}, {0.2f, 0.25f}, {3, 0}},
       0.5f,
       0.005f,
       {{0, 0}, {3, 0}}},
      {"two equal points make one", {{2, 2}, {2, 2}}, 0.3f, 0.005f, {{2, 2}}},
      {"a closed triangle is no spike",
       {{0, 0}, {5, 9}, {9, 0}, {0, 0}},
       0.3f,
       0.005f,
       {{0, 0}, {5, 9}, {9, 0}, {0, 0}}},
      {"a long spike returning two points later goes",
       {{0, 0}, {4, 4}, {8, 0}, {0, 0}, {0, 9}},
       0.3f,
       0.005f,
       {{0, 0}, {0, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AM_Point> points = c.points;
    const std::int32_t n =
        optimizePath(points.data(), std::int32_t(points.size()), c.minDistance, c.minDeviation);
    ASSERT_EQ(n, std::int32_t(c.expected.size()));
    for (std::int32_t i = 0; i < n; ++i) expectPoint(points[i], c.expected[i]);
  }
  trx_test::LogCapture log;
  // A NaN point is logged and passes the tests like any other (no comparison with it holds).
  std::vector<AM_Point> withNan = {{0, 0}, {NAN, 1}, {3, 3}};
  EXPECT_EQ(optimizePath(withNan.data(), 3, 0.3f, 0.005f), 3);
  // A NaN last point that survives is not written a second time behind the others.
  std::unique_ptr<AM_Point[]> exact(new AM_Point[3]{{0, 0}, {5, 5}, {1, NAN}});
  EXPECT_EQ(optimizePath(exact.get(), 3, 0.3f, 0.005f), 3);
  EXPECT_TRUE(log.contains("optimizePath 1 is NaN"));
}

TEST(PathGeometry, VectorToSegmentAndNearestSegments) {
  expectPoint(vectorToSegment({2, 1}, {0, 0}, {1, 0}), {1, 1});
  expectPoint(vectorToSegment({2, 1}, {0, 0}, {0, 0}), {2, 1});
  expectPoint(vectorToSegment({0.5f, 3}, {0, 0}, {1, 0}), {0, 3});
  expectPoint(vectorToSegment({-1, -1}, {0, 0}, {1, 0}), {-1, -1});

  const AM_Point path[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  AM_Point segments[2][2];
  ASSERT_EQ(findNearestPathSegment({-3, 1}, path, 4, segments), 1);
  expectPoint(segments[0][0], path[0]);
  expectPoint(segments[0][1], path[1]);
  ASSERT_EQ(findNearestPathSegment({11, 5}, path, 4, segments), 2);
  expectPoint(segments[0][0], path[0]);
  expectPoint(segments[0][1], path[1]);
  expectPoint(segments[1][0], path[2]);
  expectPoint(segments[1][1], path[1]);
  ASSERT_EQ(findNearestPathSegment({40, 0}, path, 4, segments), 1);
  expectPoint(segments[0][0], path[3]);
  expectPoint(segments[0][1], path[2]);

  trx_test::LogCapture log;
  EXPECT_EQ(findNearestPathSegment({0, 0}, nullptr, 4, segments), 0);
  EXPECT_TRUE(log.contains("NULL? Why would you do that?!"));
  EXPECT_EQ(findNearestPathSegment({0, 0}, path, 1, segments), 0);
}

TEST(PathGeometry, SolveCubic) {
  struct Case {
    float a, b, c, d;
    std::vector<float> roots;
  };
  const Case cases[] = {
      {1, -6, 11, -6, {1, 2, 3}},   {0, 0, 0, 5, {}}, {0, 1, 0, -4, {-2, 2}},
      {0, 0, 2, -3, {1.5f}},        {0, 1, 0, 4, {}},  // no real root
      {1, 0, 0, -8, {2}},                              // one real root
      {1, -3, 3, -1, {1, 1}},                          // a triple root: the double-root branch
      {2, -4, -22, 24, {-3, 1, 4}},                    // not monic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
    float roots[3];
    const std::int32_t n = solveCubic(c.a, c.b, c.c, c.d, roots);
    ASSERT_EQ(n, std::int32_t(c.roots.size()));
    std::sort(roots, roots + n);
    for (std::int32_t i = 0; i < n; ++i) EXPECT_NEAR(roots[i], c.roots[std::size_t(i)], 1e-3f);
  }
}

TEST(PathGeometry, Log10Scale) {
  AM_Log10Scale s;
  setupLog10Scale(s, 1, 100);
  EXPECT_DOUBLE_EQ(s.logMinimum, 0.0);
  EXPECT_DOUBLE_EQ(s.range, 2.0);
  EXPECT_DOUBLE_EQ(s.reciprocalRange, 0.5);
  setupLog10Scale(s, 1e-3f, 0);
  EXPECT_NEAR(s.range, -13.0 - std::log10(double(1e-3f)), 1e-9);
  setupLog10Scale(s, 5, 5);
  EXPECT_DOUBLE_EQ(s.range, 1e-13);
}

TEST(PathGeometry, StrokeOutlines) {
  // A closed square: two rings around its corners, one separator between them, of opposite
  // direction so that the band between them is what is filled.
  const AM_Point square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  std::vector<AM_Point> outline(std::size_t(strokeOutlineCapacity(5)));
  const std::int32_t n =
      buildStrokeOutline(square, 5, 1.0f, outline.data(), std::int32_t(outline.size()));
  const auto separator = std::find_if(outline.begin(), outline.begin() + n, isPathSeparator);
  ASSERT_NE(separator, outline.begin() + n);
  EXPECT_EQ(std::count_if(outline.begin(), outline.begin() + n, isPathSeparator), 1);
  const int first = int(separator - outline.begin());
  const double outer = ringArea(outline.data(), first);
  const double inner = ringArea(outline.data() + first + 1, n - first - 1);
  EXPECT_NEAR(std::fabs(outer), 144.0, 1e-3);  // 12 x 12 and 8 x 8: mitred corners
  EXPECT_NEAR(std::fabs(inner), 64.0, 1e-3);
  EXPECT_LT(outer * inner, 0.0);

  // An open polyline: one ring with flat ends, as long as the line and twice the half width.
  const AM_Point line[] = {{0, 0}, {20, 0}};
  const std::int32_t m =
      buildStrokeOutline(line, 2, 2.0f, outline.data(), std::int32_t(outline.size()));
  EXPECT_EQ(m, 4);
  EXPECT_NEAR(std::fabs(ringArea(outline.data(), m)), 80.0, 1e-4);

  // A sharp turn is cut with three points instead of a long mitre.
  const AM_Point spike[] = {{0, 0}, {20, 1}, {0, 2}};
  const std::int32_t k =
      buildStrokeOutline(spike, 3, 1.0f, outline.data(), std::int32_t(outline.size()));
  float farthest = 0.0f;
  for (std::int32_t i = 0; i < k; ++i) farthest = std::max(farthest, outline[std::size_t(i)].x);
  EXPECT_LT(farthest, 21.01f);

  // Too small a buffer is refused, not overrun.
  trx_test::LogCapture log;
  AM_Point small[8];
  EXPECT_EQ(buildStrokeOutline(square, 5, 1.0f, small, 8), 0);
}

TEST(PathGeometry, CableOutline) {
  std::vector<AM_Point> points;
  for (int i = 0; i < 10; ++i) points.push_back({float(10 * i), 0});
  std::vector<AM_Point> out(26);
  trx_test::LogCapture log;
  std::int32_t capacity = 25;
  EXPECT_EQ(buildOutlinePath(points.data(), 10, 2.0f, out.data(), capacity), 0);
  EXPECT_EQ(capacity, 0);
  EXPECT_TRUE(log.contains("too many points in outline path!"));

  capacity = 26;
  ASSERT_EQ(buildOutlinePath(points.data(), 10, 2.0f, out.data(), capacity), 26);
  EXPECT_EQ(capacity, 26);
  expectPoint(out[0], {-2, 0});  // start tip
  expectPoint(out[2], {0, 2});   // side A at the start
  expectPoint(out[1], {-std::sqrt(2.0f), std::sqrt(2.0f)});
  expectPoint(out[13], {92, 0});   // end tip
  expectPoint(out[24], {0, -2});   // side B at the start
  for (const AM_Point& p : out) {  // every point at the half width from the path
    const AM_Point v = vectorToSegment(p, {0, 0}, {90, 0});
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 2.0f, 1e-4f);
  }
  capacity = 26;
  EXPECT_EQ(buildOutlinePath(points.data(), 1, 2.0f, out.data(), capacity), 0);  // one point
}

TEST(PathGeometry, CubicPaths) {
  std::vector<AM_CubicSegment> path = {{{0, 0}, {1, 1}, {2, 1}, {3, 0}},
                                       {{5, 0}, {6, 1}, {7, 1}, {8, 0}}};
  std::vector<AM_Point> flat;
  flattenCubicPath(path, flat);
  ASSERT_EQ(flat.size(), 32u + 1 + 32 + 1);  // a separator at the gap and one at the end
  expectPoint(flat[0], {0, 0});
  expectPoint(flat[31], {3, 0});
  EXPECT_TRUE(isPathSeparator(flat[32]));
  expectPoint(flat[33], {5, 0});
  EXPECT_TRUE(isPathSeparator(flat.back()));
  flat.clear();
  flattenCubicPath({}, flat);
  ASSERT_EQ(flat.size(), 1u);

  bridgeCubicGaps(path);
  ASSERT_EQ(path.size(), 3u);
  expectPoint(path[1].p0, {3, 0});
  expectPoint(path[1].c1, {3 + 2.0f / 3.0f, 0});
  expectPoint(path[1].p3, {5, 0});

  AM_CubicSegment first, second;
  splitCubicBezierAt(path[0], 0.5f, first, second);
  expectPoint(first.p3, {1.5f, 0.75f});
  expectPoint(second.p0, first.p3);
  expectPoint(second.p3, {3, 0});
}

TEST(PathGeometry, ClipCubicsToPolygon) {
  // A square cell; with its points in this order the inside is where the signed distance of
  // every edge is negative.
  const AM_Point cell[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // A horizontal line through the cell from outside to outside: cut at both walls.
  std::vector<AM_CubicSegment> segments = {{{-5, 5}, {0, 5}, {10, 5}, {15, 5}}};
  clipCubicsToPolygon(segments, cell, 4);
  ASSERT_EQ(segments.size(), 1u);
  expectPoint(segments[0].p0, {0, 5}, 1e-3f);
  expectPoint(segments[0].p3, {10, 5}, 1e-3f);
  // Wholly outside: removed. Wholly inside: kept as it is.
  segments = {{{20, 20}, {21, 21}, {22, 21}, {23, 20}}, {{2, 2}, {3, 3}, {4, 3}, {5, 2}}};
  clipCubicsToPolygon(segments, cell, 4);
  ASSERT_EQ(segments.size(), 1u);
  expectPoint(segments[0].p0, {2, 2});
  // An empty polygon changes nothing.
  clipCubicsToPolygon(segments, cell, 0);
  EXPECT_EQ(segments.size(), 1u);
}

TEST(PathGeometry, BoundingBox) {
  const AM_Point points[] = {{3, 4}, kPathSeparator, {-1, 9}, {5, 2}};
  AM_Rect box{7, 7, 7, 7};
  boundingBoxOfPointList(box, points, 4);
  EXPECT_FLOAT_EQ(box.x, -1);
  EXPECT_FLOAT_EQ(box.y, 2);
  EXPECT_FLOAT_EQ(box.width, 6);
  EXPECT_FLOAT_EQ(box.height, 7);
  AM_Rect untouched{7, 7, 7, 7};
  boundingBoxOfPointList(untouched, points, 1);
  EXPECT_FLOAT_EQ(untouched.x, 7);
}

}  // namespace
}  // namespace path_geometry_test_cpp
