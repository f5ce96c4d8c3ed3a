#pragma once
// The geometry of a patch cable: a hanging cable between two jacks as a short point path, its
// bounds, and the part of it that a dirty rectangle needs redrawn.
//
//   AM_Point points[kWirePathMaxPoints];
//   const std::int32_t n = buildWirePath(outputCentre, inputCentre, points);
//   const AM_Rect r = pathBounds(points, n);
//   std::int32_t first = 0, last = 0;
//   if (findDirtyRange(dirty, points, n, first, last)) ... redraw points first..last
//
// Units: editor coordinates. A path always runs from the upper end to the lower one.
//
// Thread: [any]; pure functions (the cable worker builds nothing, it copies paths).
#include <cstdint>

#include "AM_GraphicsTypes.h"

inline constexpr std::int32_t kWirePathMinPoints = 16;
inline constexpr std::int32_t kWirePathMaxPoints = 64;

// The cable from start to end: max(16, min(64, length / 10)) points on the quadratic curve that
// sags below the lower end by up to 60 (never more than the length), simplified; a straight
// line when both ends share x. out needs room for kWirePathMaxPoints. Returns the point count.
// With simplify false the count before simplification is returned (the points are the same).
std::int32_t buildWirePath(AM_Point start, AM_Point end, AM_Point* out, bool simplify = true);

// x = floor(min x), y = floor(min y), width = ceil(max x - min x), height = ceil(max y - min y);
// an empty rectangle for no points.
AM_Rect pathBounds(const AM_Point* points, std::int32_t count);

// The rectangle grown by 8 on each side, as the cables are invalidated and painted.
AM_Rect grownBy8(const AM_Rect& r);

// Whether a segment of the path has its bounding box within 20 of the rectangle; first and last
// are then the point range to redraw, one point wider at each side where the path goes on.
bool findDirtyRange(const AM_Rect& dirty, const AM_Point* points, std::int32_t count,
                    std::int32_t& first, std::int32_t& last);
