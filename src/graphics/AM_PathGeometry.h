#pragma once
// Path geometry: free functions on points and cubic Bézier segments shared by the drawing
// context, the curve editors and the patch cables: simplifying point paths, building stroke and
// cable outlines, flattening, bridging and clipping cubic paths, finding the part of a path
// nearest to a point, solving cubic equations and preparing a logarithmic axis.
//
//   std::vector<AM_Point> points = ...;
//   const std::int32_t n = optimizePath(points.data(), std::int32_t(points.size()), 0.3f, 0.005f);
//   std::vector<AM_Point> outline(strokeOutlineCapacity(n));
//   const std::int32_t m = buildStrokeOutline(points.data(), n, 2.0f, outline.data(),
//                                             std::int32_t(outline.size()));
//
// Points are in the caller's unit (context units for drawing). Nothing keeps state between
// calls; everything works in place or into the caller's buffers, and no function writes past the
// count or capacity it is given.
//
// Thread: [any]; pure functions.
#include <cstdint>
#include <vector>

#include "AM_GraphicsTypes.h"

// Drops points that add nothing: a point closer than minDistance to the last kept point, a
// point that deviates less than minDeviation from the line to its successor, and out-and-back
// spikes (P(i + 1), or P(i + 2) before the last point, equal to the last kept point). The first
// and the last point always survive, so a closed triangle stays closed. Works in place; returns
// the new count. NaN points are logged and tested like others.
std::int32_t optimizePath(AM_Point* points, std::int32_t count, float minDistance,
                          float minDeviation);

// The most points buildStrokeOutline can write for count input points.
std::int32_t strokeOutlineCapacity(std::int32_t count);

// The closed outline of a polyline stroked with half width halfWidth: one side, then the other
// side backwards. A closed polyline (first point equal to the last) gives two rings separated by
// kPathSeparator (the band between them is the stroke); an open one a single ring with flat ends.
// Sharp joins are cut with three points. Returns the outline's point count, or 0 (logged) when
// capacity is below strokeOutlineCapacity(count) or the polyline has no usable segment.
std::int32_t buildStrokeOutline(const AM_Point* points, std::int32_t count, float halfWidth,
                                AM_Point* outline, std::int32_t capacity);

// The outline of a patch cable: 2 count + 6 points, one closed ring with round (five-point) caps;
// interior points are offset along the chord of their neighbours, not mitred. capacity is in and
// out: below 2 count + 6 (logged "too many points in outline path!") or with fewer than 2 points
// it becomes 0 and nothing is written; otherwise it becomes 2 count + 6, which is also returned.
std::int32_t buildOutlinePath(const AM_Point* points, std::int32_t count, float halfWidth,
                              AM_Point* outline, std::int32_t& capacity);

// The vector from the point of segment a -> b nearest to p, to p.
AM_Point vectorToSegment(AM_Point p, AM_Point a, AM_Point b);

// The segments around the path point nearest to p (the first of equal distances): one segment
// (P0, P1) at the start, (P(n-1), P(n-2)) at the end, else (P(k-1), P(k)) and (P(k+1), P(k)).
// Returns how many were written (0 for a null, empty or one-point path, with log lines for the
// first two).
std::int32_t findNearestPathSegment(AM_Point p, const AM_Point* path, std::int32_t count,
                                    AM_Point outSegments[2][2]);

// Inserts a straight segment wherever a segment does not start where the previous one ended.
void bridgeCubicGaps(std::vector<AM_CubicSegment>& segments);

// Appends 32 points per segment (t = 0, 1/31, ..., 1), a separator where a segment does not start
// at the previous end (unless one was just appended), and a final separator.
void flattenCubicPath(const std::vector<AM_CubicSegment>& segments, std::vector<AM_Point>& out);

// Keeps the parts of the segments on the inner side of every polygon edge (the side where the
// signed distance (q.y - a.y) e.x - (q.x - a.x) e.y is negative), splitting segments where they
// cross an edge. An empty polygon changes nothing.
void clipCubicsToPolygon(std::vector<AM_CubicSegment>& segments, const AM_Point* polygon,
                         std::int32_t count);

// Real roots of a x^3 + b x^2 + c x + d (falling back to the quadratic and linear forms when
// |a| or |b| is below 0.001); returns their number (0..3), written to roots in order.
std::int32_t solveCubic(float a, float b, float c, float d, float roots[3]);

// A logarithmic axis: log10 of the minimum, the reciprocal of the range and the range in
// decades.
struct AM_Log10Scale {
  double logMinimum = 0.0;
  double reciprocalRange = 0.0;
  double range = 0.0;
};
// A minimum or maximum of exactly 0 is taken as 1e-13, and a range of exactly 0 too.
AM_Log10Scale& setupLog10Scale(AM_Log10Scale& scale, float minimum, float maximum);

// De Casteljau split of a segment at t into the part up to B(t) and the part from there.
void splitCubicBezierAt(const AM_CubicSegment& segment, float t, AM_CubicSegment& first,
                        AM_CubicSegment& second);

// The box (min x, min y, max x - min x, max y - min y) of the points that are not separators;
// with fewer than 2 points (or none but separators) the rectangle is left as it was.
void boundingBoxOfPointList(AM_Rect& out, const AM_Point* points, std::int32_t count);

// The most points circlePolygon writes.
inline constexpr std::int32_t kCirclePolygonCapacity = 4 * 64;
// The polygon every circle of the drawing context is made of: 4 d points from the bottom of the
// circle through right, top and left, d = the radius within 1 .. 64 (so a circle looks the same
// at every scale). Returns 4 d.
std::int32_t circlePolygon(AM_Point* out, AM_Point centre, float radius);
