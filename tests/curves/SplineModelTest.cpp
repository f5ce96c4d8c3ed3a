// The spline segment and its container: the control-point rules, the split and the t-for-x
// solver on single segments; inserting, removing and dragging points of a curve (passing a
// neighbour, leaving the curve), the refusals with their log lines and a full container.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SplineContainer.h"
#include "SplineSegment.h"

namespace spline_model_test_cpp {
namespace {

SplineSegment segment(float x0, float y0, float x3, float y3, std::uint8_t type) {
  SplineSegment s;
  s.x0 = x0, s.y0 = y0, s.x3 = x3, s.y3 = y3;
  s.type = type;
  s.updateControlPoints();
  return s;
}

// Curve 0 of straight segments through the points (the first at x = 0).
std::unique_ptr<SplineContainer> curveThrough(const std::vector<AM_Point>& points) {
  auto c = std::make_unique<SplineContainer>();
  c->insertCurve(segment(0, points[0].y, points[1].x, points[1].y, SplineSegment::kStraight));
  for (std::size_t i = points.size() - 1; i >= 2; --i) {
    const AM_Point a = points[i - 1], b = points[i];
    c->insertSegments(segment(0, a.y, b.x - a.x, b.y, SplineSegment::kStraight));
  }
  return c;
}

std::vector<AM_Point> pointsOf(const SplineContainer& c) {
  std::vector<AM_Point> out;
  const std::int32_t n = c.getNumSegments(0);
  out.push_back({c.segments[0].x0, c.segments[0].y0});
  for (std::int32_t i = 0; i < n; ++i) out.push_back({c.segments[i].x3, c.segments[i].y3});
  return out;
}

// Every segment starts where the one before ends, x never decreases, y stays in 0..1, and the
// selection of a shared point is held by both of its records.
void expectChained(const SplineContainer& c) {
  const std::int32_t n = c.getNumSegments(0);
  ASSERT_TRUE(c.segments[n - 1].isEndOfCurve());
  EXPECT_EQ(c.segmentsUsed(), n);
  EXPECT_EQ(c.segments[0].x0, 0.0f);
  for (std::int32_t i = 0; i < n; ++i) {
    const SplineSegment& s = c.segments[i];
    EXPECT_LE(s.x0, s.x3) << "segment " << i;
    for (float y : {s.y0, s.c1y, s.c2y, s.y3}) EXPECT_TRUE(y >= 0 && y <= 1) << "segment " << i;
    if (i + 1 < n) {
      const SplineSegment& next = c.segments[i + 1];
      EXPECT_FALSE(s.isEndOfCurve());
      EXPECT_EQ(s.x3, next.x0) << "segment " << i;
      EXPECT_EQ(s.y3, next.y0) << "segment " << i;
      EXPECT_EQ(bool(s.selection & 2), bool(next.selection & 1)) << "segment " << i;
    }
  }
}

TEST(SplineSegment, RulesSplitAndSolverOnSingleSegments) {
  // The straight rule puts the controls on the chord at a third and two thirds.
  SplineSegment straight = segment(0, 0, 0.9f, 0.6f, SplineSegment::kStraight);
  EXPECT_NEAR(straight.c1x, 0.3f, 1e-6f);
  EXPECT_NEAR(straight.c1y, 0.2f, 1e-6f);
  EXPECT_NEAR(straight.c2x, 0.6f, 1e-6f);
  EXPECT_NEAR(straight.c2y, 0.4f, 1e-6f);

  // Both halves meet on the curve and carry the type, the 16-bit field and the selection.
  straight.type = 0x40;
  straight.extra = 0xBEEF;
  straight.selection = 3;
  SplineSegment a, b;
  straight.splitAt(0.5f, a, b);
  EXPECT_NEAR(a.x3, 0.45f, 1e-6f);
  EXPECT_NEAR(a.y3, 0.3f, 1e-6f);
  EXPECT_EQ(a.x3, b.x0);
  EXPECT_EQ(a.y3, b.y0);
  for (const SplineSegment* half : {&a, &b}) {
    EXPECT_EQ(half->type, 0x40);
    EXPECT_EQ(half->extra, 0xBEEF);
    EXPECT_EQ(half->selection, 3);
  }

  // Exact ends without iterating; a straight segment is solved by its start value.
  EXPECT_EQ(straight.findTForX(0.0f, 0.7f), 0.0f);
  EXPECT_EQ(straight.findTForX(0.9f, 0.2f), 1.0f);
  EXPECT_NEAR(straight.findTForX(0.3f, 0.0f), 1.0f / 3.0f, 1e-6f);
  EXPECT_EQ(SplineSegment::lastEvaluationCount(), 1);

  // Free controls outside the x range are pulled to the nearest end x, y untouched; shared
  // controls meet at their midpoint; y values are clamped to 0..1.
  SplineSegment free = segment(0.2f, 0.5f, 0.8f, 0.5f, SplineSegment::kFree);
  free.c1x = -1.0f, free.c1y = 1.5f, free.c2x = 3.0f, free.c2y = 0.25f;
  free.updateControlPoints();
  EXPECT_EQ(free.c1x, 0.2f);
  EXPECT_EQ(free.c2x, 0.8f);
  EXPECT_EQ(free.c1y, 1.0f);
  EXPECT_EQ(free.c2y, 0.25f);
  SplineSegment shared = free;
  shared.type = SplineSegment::kShared;
  shared.c1x = 0.3f, shared.c1y = 0.1f, shared.c2x = 0.5f, shared.c2y = 0.9f;
  shared.updateControlPoints();
  EXPECT_FLOAT_EQ(shared.c1x, 0.4f);
  EXPECT_FLOAT_EQ(shared.c2x, 0.4f);
  EXPECT_FLOAT_EQ(shared.c1y, 0.5f);
  EXPECT_FLOAT_EQ(shared.c2y, 0.5f);

  // Moving the start with the same height carries the segment sideways and clamps nothing.
  SplineSegment outside = segment(0, 0, 1, 0, SplineSegment::kFree);
  outside.c1y = 1.7f;
  outside.moveStartPoint({2.0f, 0.0f});
  EXPECT_EQ(outside.x0, 2.0f);
  EXPECT_EQ(outside.x3, 3.0f);
  EXPECT_EQ(outside.c1y, 1.7f);

  // No width, or a flat spot of the x polynomial: a finite answer without dividing by zero.
  SplineSegment thin = segment(0.5f, 0, 0.5f, 1, SplineSegment::kFree);
  EXPECT_TRUE(std::isfinite(thin.findTForX(0.7f, 0.0f)));
  SplineSegment flat = segment(0, 0, 1, 1, SplineSegment::kFree);
  flat.c1x = 0.5f, flat.c2x = 0.5f;  // dx/dt = 0 at t = 0.5
  EXPECT_TRUE(std::isfinite(flat.findTForX(0.75f, 0.5f)));
}

TEST(SplineSegment, BothHalvesOfRandomSplitsLieOnTheCurve) {
  std::mt19937 random(73);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 500; ++round) {
    SplineSegment s;
    for (float* v : {&s.x0, &s.y0, &s.c1x, &s.c1y, &s.c2x, &s.c2y, &s.x3, &s.y3}) *v = unit(random);
    const float t = unit(random);
    SplineSegment first, second;
    s.splitAt(t, first, second);
    for (float u : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
      const AM_Point p = first.pointAt(u), q = s.pointAt(t * u);
      EXPECT_NEAR(p.x, q.x, 1e-5f);
      EXPECT_NEAR(p.y, q.y, 1e-5f);
      const AM_Point r = second.pointAt(u), w = s.pointAt(t + (1 - t) * u);
      EXPECT_NEAR(r.x, w.x, 1e-5f);
      EXPECT_NEAR(r.y, w.y, 1e-5f);
    }
  }
}

TEST(SplineContainer, InsertsChainSegmentsAndAFullContainerRefuses) {
  trx_test::LogCapture log;
  auto c = std::make_unique<SplineContainer>();
  EXPECT_EQ(c->segmentsUsed(), 0);
  EXPECT_EQ(c->getNumSegments(0), 1024);
  EXPECT_TRUE(log.contains("SplineContainer::getNumSegments( 0 ) called, found no end!"));
  EXPECT_EQ(c->getCurve(1), -1);
  EXPECT_TRUE(log.contains("SplineContainer::getCurve( 1 ) called, but wasn't found!"));

  const SplineSegment hump = [] {
    SplineSegment s = segment(0, 0, 1, 0, SplineSegment::kFree);
    s.c1y = s.c2y = 1.0f;
    return s;
  }();
  c->insertCurve(hump);
  for (int i = 0; i < 3; ++i) c->insertSegments(hump);
  EXPECT_EQ(c->getNumSegments(0), 4);
  EXPECT_EQ(c->getCurveLength(0), 4.0f);
  expectChained(*c);
  EXPECT_EQ(c->segments[3].c1x, 3.0f);  // each hump carried to its place
  EXPECT_EQ(c->segments[3].c1y, 1.0f);

  // Fill the container up to its capacity, then one more: refused, the end marker kept.
  for (int i = 4; i < 1024; ++i) c->insertSegments(hump);
  EXPECT_EQ(c->segmentsUsed(), 1024);
  EXPECT_TRUE(c->segments[1023].isEndOfCurve());
  log.clear();
  c->insertSegments(hump);
  c->insertCurve(hump);
  EXPECT_TRUE(log.contains("insertSegments: (inNumSegments + segmentsUsed()) > maxSegments"));
  EXPECT_TRUE(log.contains("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments"));
  EXPECT_TRUE(c->segments[1023].isEndOfCurve());
  EXPECT_EQ(c->getNumSegments(0), 1024);
  EXPECT_EQ(c->getCurveLength(0), 1024.0f);

  // A second curve starts at x = 0 behind the first curve's end.
  auto two = std::make_unique<SplineContainer>();
  two->insertCurve(hump);
  two->insertCurve(hump);
  EXPECT_EQ(two->getCurve(1), 1);
  EXPECT_EQ(two->segments[1].x0, 0.0f);
}

TEST(SplineContainer, RemovingPointsKeepsTheLengthOrIsRefused) {
  struct Case {
    const char* name;
    std::vector<AM_Point> points;
    std::int32_t point;
    bool removed;
    const char* logLine;
  };
  const Case cases[] = {
      {"interior", {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {3, 0.5f}}, 2, true, nullptr},
      {"first, wide",
       {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}},
       0,
       false,
       "Trying to remove Point 0 of curve"},
      {"first, zero width", {{0, 0.5f}, {0, 0.2f}, {2, 0.8f}}, 0, true, nullptr},
      {"last, wide",
       {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}},
       2,
       false,
       "Trying to remove last Point of curve with fixed length"},
      {"last, zero width",
       {{0, 0.5f}, {2, 0.2f}, {2, 0.8f}},
       2,
       true,
       "Done trying to remove last point..."},
      {"only segment's end",
       {{0, 0.5f}, {1, 0.2f}},
       1,
       false,
       "Trying to remove end point from very last segment"},
      {"only segment's start",
       {{0, 0.5f}, {1, 0.2f}},
       0,
       false,
       "Trying to remove start point from very last segment"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    trx_test::LogCapture log;
    auto c = curveThrough(k.points);
    const float length = c->getCurveLength(0);
    const auto before = pointsOf(*c);
    EXPECT_EQ(c->removePoint(0, k.point), k.removed);
    if (k.logLine) {
      EXPECT_TRUE(log.contains(k.logLine)) << log.text();
    }
    EXPECT_EQ(c->getCurveLength(0), length);
    EXPECT_EQ(c->getNumSegments(0), std::int32_t(before.size()) - 1 - (k.removed ? 1 : 0));
    expectChained(*c);
    if (!k.removed) {
      const auto after = pointsOf(*c);
      for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].y, before[i].y);
    }
  }
}

TEST(SplineContainer, DraggingSelectedPoints) {
  // Points 0, 1, 2, 3, 4 at x = 0, 1, 2, 3, 4; one point selected and dragged from the
  // mouse-down state.
  const std::vector<AM_Point> start{{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {3, 0.4f}, {4, 0.6f}};
  struct Case {
    const char* name;
    std::int32_t point;
    float dx, dy;
    std::vector<AM_Point> expected;
  };
  const Case cases[] = {
      {"within its neighbours",
       2,
       -0.5f,
       0.1f,
       {{0, 0.5f}, {1, 0.2f}, {1.5f, 0.9f}, {3, 0.4f}, {4, 0.6f}}},
      {"onto its left neighbour",
       2,
       -1.0f,
       0.0f,
       {{0, 0.5f}, {1, 0.2f}, {1, 0.8f}, {3, 0.4f}, {4, 0.6f}}},
      {"past its right neighbour",
       1,
       2.5f,
       0.0f,
       {{0, 0.5f}, {2, 0.8f}, {3, 0.4f}, {3.5f, 0.2f}, {4, 0.6f}}},
      {"past its left neighbour",
       3,
       -2.5f,
       0.1f,
       {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.2f}, {2, 0.8f}, {4, 0.6f}}},
      {"out past the end", 2, 2.5f, 0.0f, {{0, 0.5f}, {1, 0.2f}, {3, 0.4f}, {4, 0.6f}}},
      {"out below zero", 3, -3.5f, 0.0f, {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {4, 0.6f}}},
      {"first point keeps x = 0",
       0,
       0.7f,
       0.2f,
       {{0, 0.7f}, {1, 0.2f}, {2, 0.8f}, {3, 0.4f}, {4, 0.6f}}},
      {"last point keeps the length",
       4,
       -0.7f,
       -0.2f,
       {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {3, 0.4f}, {4, 0.4f}}},
      {"last point, rightwards",
       4,
       0.7f,
       0.3f,
       {{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {3, 0.4f}, {4, 0.9f}}},
      {"clamped to the top",
       1,
       0.0f,
       5.0f,
       {{0, 0.5f}, {1, 1.0f}, {2, 0.8f}, {3, 0.4f}, {4, 0.6f}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    trx_test::LogCapture log;
    auto c = curveThrough(start);
    c->selectPoint(0, k.point, true);
    c->moveSelectedPoints(0, k.dx, k.dy);
    expectChained(*c);
    const auto points = pointsOf(*c);
    ASSERT_EQ(points.size(), k.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].x, k.expected[i].x, 1e-4f) << "point " << i;
      EXPECT_NEAR(points[i].y, k.expected[i].y, 1e-4f) << "point " << i;
    }
    if (k.dx < 0 && k.expected.size() < start.size()) {
      EXPECT_TRUE(log.contains("newX < 0.f"));
    }
  }
}

TEST(SplineContainer, AGroupLeavingLeftwardsLosesAllItsPoints) {
  // Two neighbouring selected points dragged below x = 0: both leave, neither stays behind in
  // the slot the first one vacated.
  auto c = curveThrough({{0, 0.5f}, {1, 0.2f}, {2, 0.8f}, {3, 0.4f}, {4, 0.6f}});
  c->selectPoint(0, 1, true);
  c->selectPoint(0, 2, true);
  c->moveSelectedPoints(0, -2.5f, 0.0f);
  expectChained(*c);
  const auto points = pointsOf(*c);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].x, 3.0f);
  EXPECT_FALSE(c->anySelected(0));
}

TEST(SplineContainer, APassingPointKeepsItsControlsAndTheSelection) {
  // A free curve: the dragged point's own handles travel with it into the split segment.
  auto c = curveThrough({{0, 0.5f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}});
  for (int i = 0; i < 3; ++i) c->segments[i].type |= SplineSegment::kFree;
  c->segments[0].c2x = 0.8f, c->segments[0].c2y = 0.9f;
  c->segments[1].c1x = 1.2f, c->segments[1].c1y = 0.1f;
  c->selectPoint(0, 1, true);
  c->moveSelectedPoints(0, 1.5f, 0.0f);
  expectChained(*c);
  EXPECT_EQ(c->getNumSegments(0), 3);
  EXPECT_NEAR(c->segments[1].x3, 2.5f, 1e-5f);
  EXPECT_NEAR(c->segments[1].c2x, 2.3f, 1e-5f);
  EXPECT_NEAR(c->segments[1].c2y, 0.9f, 1e-5f);
  EXPECT_NEAR(c->segments[2].c1x, 2.7f, 1e-5f);
  EXPECT_NEAR(c->segments[2].c1y, 0.1f, 1e-5f);
  EXPECT_TRUE(c->isPointSelected(0, 2));
  EXPECT_FALSE(c->isPointSelected(0, 1));
}

}  // namespace
}  // namespace spline_model_test_cpp
