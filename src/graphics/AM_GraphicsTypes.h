#pragma once
// The small value types of the drawing layer: points (AM_Point, from the foundation), rectangles,
// cubic Bézier segments, the sub-path separator of point lists and the float-to-integer
// conversions that every filler uses.
//
// Point lists are arrays of points in context units; a point whose x and y are both exactly
// -10000 (kPathSeparator) ends one sub-path (ring) and the next point starts another.
//
// Thread: [any]; plain values.
#include <cmath>
#include <cstdint>

#include "AM_SegmentIntersection.h"

// x, y, width, height; context units unless a function says pixels.
struct AM_Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// The point in the middle of a rectangle.
inline AM_Point centreOf(const AM_Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// p0 (start), c1 and c2 (controls), p3 (end):
// B(t) = p0 (1 - t)^3 + 3 c1 (1 - t)^2 t + 3 c2 (1 - t) t^2 + p3 t^3.
struct AM_CubicSegment {
  AM_Point p0, c1, c2, p3;
};

inline constexpr float kPathSeparatorValue = -10000.0f;
inline constexpr AM_Point kPathSeparator{kPathSeparatorValue, kPathSeparatorValue};

inline bool isPathSeparator(const AM_Point& p) {
  return p.x == kPathSeparatorValue && p.y == kPathSeparatorValue;
}
inline bool samePoint(const AM_Point& a, const AM_Point& b) { return a.x == b.x && a.y == b.y; }

// When A and B overlap (touching edges count) A becomes their intersection; otherwise A keeps
// its position and gets width and height 0.
void intersectRect(AM_Rect& a, const AM_Rect& b);

// Float to int by truncation toward zero, as every float-to-integer step of the drawing layer
// does, but defined for every input: NaN gives 0 and values beyond the int range the nearest
// end of it (a plain cast is undefined there, and coordinates come from callers and files).
inline std::int32_t truncToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(value);
}
// The same, limited to lo..hi.
inline std::int32_t truncToRange(double value, std::int32_t lo, std::int32_t hi) {
  const std::int32_t v = truncToInt(value);
  return v < lo ? lo : (v > hi ? hi : v);
}
// Float to the nearest int (halves up, as floor(value + 0.5)), defined for every input as
// truncToInt is: NaN gives 0.
inline std::int32_t roundToInt(double value) { return truncToInt(std::floor(value + 0.5)); }
// A value to a byte by truncation, limited to 0..255.
inline std::uint8_t truncToByte(double value) {
  return static_cast<std::uint8_t>(truncToRange(value, 0, 255));
}
