/*
 * Builds a cable's points from its two ends, then answers questions about them: their bounds and
 * the index range near a dirty rectangle. The curve is a quadratic Bézier with one control point
 * between the ends, sampled at even steps of its parameter.
 */
#include "WirePath.h"

#include <algorithm>
#include <cmath>

#include "AM_PathGeometry.h"

std::int32_t buildWirePath(AM_Point start, AM_Point end, AM_Point* out, bool simplify) {
  if (!out) return 0;
  const bool startIsUpper = start.y < end.y;
  const AM_Point u = startIsUpper ? start : end;
  const AM_Point l = startIsUpper ? end : start;
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // A length of 305 gives 30 points and one of 90 is raised to 16. The lower limit also keeps n -
  // 1 above zero for the division below.
  const std::int32_t n =
      std::clamp(truncToInt(double(length) * 0.1), kWirePathMinPoints, kWirePathMaxPoints);
  const bool straight = start.x == end.x;
  // From (0, 0) to (30, 40) the length is 50, so y is min(100, 50) and the control point (15, 50).
  // The curve bends towards it without reaching it.
  const AM_Point control{(u.x + l.x) * 0.5f, std::min(l.y + 60.0f, u.y + length)};
  for (std::int32_t i = 0; i < n; ++i) {
    const float t = float(i) / float(n - 1);
    if (straight) {
      out[i] = {u.x + t * (l.x - u.x), u.y + t * (l.y - u.y)};
      continue;
    }
    // Interpolates along both legs of the control polygon, then between the two results; t = 0
    // gives the upper end and t = 1 the lower.
    const AM_Point a{u.x + t * (control.x - u.x), u.y + t * (control.y - u.y)};
    const AM_Point b{control.x + t * (l.x - control.x), control.y + t * (l.y - control.y)};
    out[i] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  }
  if (!simplify) return n;
  return optimizePath(out, n, 0.5f, 0.2f);
}

AM_Rect pathBounds(const AM_Point* points, std::int32_t count) {
  if (!points || count <= 0) return {};
  float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (std::int32_t i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  return {std::floor(minX), std::floor(minY), std::ceil(maxX - minX), std::ceil(maxY - minY)};
}

AM_Rect grownBy8(const AM_Rect& r) {
  return {r.x - 8.0f, r.y - 8.0f, r.width + 16.0f, r.height + 16.0f};
}

bool findDirtyRange(const AM_Rect& dirty, const AM_Point* points, std::int32_t count,
                    std::int32_t& first, std::int32_t& last) {
  if (!points || count < 2) return false;
  const float left = dirty.x - 20.0f, top = dirty.y - 20.0f;
  const float right = dirty.x + dirty.width + 20.0f, bottom = dirty.y + dirty.height + 20.0f;
  first = -1;
  last = -1;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const AM_Point a = points[i], b = points[i + 1];
    // Compares bounding boxes only, so a diagonal segment that merely passes near a corner may
    // count as well.
    const bool meets = std::max(a.x, b.x) >= left && std::min(a.x, b.x) <= right &&
                       std::max(a.y, b.y) >= top && std::min(a.y, b.y) <= bottom;
    if (!meets) continue;
    if (first < 0) first = i;
    last = i + 1;
  }
  if (first < 0) return false;
  // If segments 5 and 6 of a 20-point path meet the rectangle, the range 5 to 7 becomes 4 to 8.
  if (first > 0) --first;
  if (last < count - 1) ++last;
  return true;
}
