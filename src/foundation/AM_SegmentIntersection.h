#pragma once
// Where two line segments in the plane meet: used by shape outlines, curve editors and patch-
// cable geometry. Coordinates are whatever unit the caller draws in (pixels, normalised).
//
// Thread: [any]; pure arithmetic.
#include <cstdint>

// A point of the plane: the point of the drawing layer's paths and polygons too.
struct AM_Point {
  float x = 0.0f;
  float y = 0.0f;
};
using SegmentPoint = AM_Point;

// Segments lying on one line (within 1e-5): the point is the middle of a-b.
inline constexpr std::int32_t kSegmentsCollinearOrParallel = 0;
inline constexpr std::int32_t kSegmentsCross = 1;
inline constexpr std::int32_t kSegmentLinesCrossOutside = 2;

// Intersects segment a-b with segment c-d and writes the point to outPoint:
//  1: the segments cross; the point is the crossing;
//  2: their lines cross outside at least one segment; the point is that crossing;
//  0: they lie on one line (the point is the middle of a-b) or are parallel (the point is 0,0).
std::int32_t intersectSegments(SegmentPoint a, SegmentPoint b, SegmentPoint c, SegmentPoint d,
                               SegmentPoint& outPoint);
