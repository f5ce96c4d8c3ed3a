/*
 * Solves the two line equations with cross products sharing one denominator, den, which is near
 * zero for parallel lines or a segment without length.
 */
#include "AM_SegmentIntersection.h"

#include <cmath>

std::int32_t intersectSegments(SegmentPoint a, SegmentPoint b, SegmentPoint c, SegmentPoint d,
                               SegmentPoint& outPoint) {
  constexpr float kEpsilon = 1e-5f;
  const float uaNum = (a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y);
  const float ubNum = (a.y - c.y) * (b.x - a.x) - (a.x - c.x) * (b.y - a.y);
  const float den = (d.y - c.y) * (b.x - a.x) - (d.x - c.x) * (b.y - a.y);

  if (std::fabs(uaNum) < kEpsilon && std::fabs(ubNum) < kEpsilon && std::fabs(den) < kEpsilon) {
    outPoint = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    return kSegmentsCollinearOrParallel;
  }
  if (std::fabs(den) >= kEpsilon) {
    // ua is the fraction of the way from a to b, ub from c to d. For (0,0)-(4,0) and (1,-1)-(1,1),
    // ua is 2/8 and ub 4/8: a crossing at (1,0).
    const float ua = uaNum / den;
    const float ub = ubNum / den;
    outPoint = {a.x + ua * (b.x - a.x), a.y + ua * (b.y - a.y)};
    const bool inside = ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
    return inside ? kSegmentsCross : kSegmentLinesCrossOutside;
  }
  outPoint = {0.0f, 0.0f};
  return kSegmentsCollinearOrParallel;
}
