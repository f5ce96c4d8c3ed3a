/*
 * Runs a table of segment pairs, a-b against c-d, through the intersection routine and checks both
 * its result code and the point it writes.
 */
#include <gtest/gtest.h>

#include "AM_SegmentIntersection.h"

namespace segment_intersection_test_cpp {
namespace {

namespace {

struct Case {
  const char* name;
  SegmentPoint a, b, c, d;
  // 1 means the segments meet, end points included; 2 means only their lines meet; 0 means
  // parallel or on one line.
  std::int32_t result;
  SegmentPoint point;
};

}  // namespace

TEST(SegmentIntersection, CasesOfTwoSegments) {
  const Case cases[] = {
      {"diagonals of the unit square", {0, 0}, {1, 1}, {0, 1}, {1, 0}, 1, {0.5f, 0.5f}},
      {"touching at an end point", {0, 0}, {2, 0}, {2, -1}, {2, 1}, 1, {2.0f, 0.0f}},
      {"on one line", {0, 0}, {2, 2}, {3, 3}, {5, 5}, 0, {1.0f, 1.0f}},
      {"parallel a little apart", {0, 0}, {1, 0}, {0, 0.01f}, {1, 0.01f}, 0, {0.0f, 0.0f}},
      {"lines cross beyond the first segment", {0, 0}, {1, 0}, {3, -1}, {3, 1}, 2, {3.0f, 0.0f}},
      {"lines cross beyond the second segment", {0, 0}, {4, 0}, {1, 1}, {1, 2}, 2, {1.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects -7, so a point left unwritten fails, even where the result is 0.
    SegmentPoint out{-7.0f, -7.0f};
    EXPECT_EQ(intersectSegments(c.a, c.b, c.c, c.d, out), c.result);
    EXPECT_NEAR(out.x, c.point.x, 1e-5f);
    EXPECT_NEAR(out.y, c.point.y, 1e-5f);
  }
}

}  // namespace
}  // namespace segment_intersection_test_cpp
