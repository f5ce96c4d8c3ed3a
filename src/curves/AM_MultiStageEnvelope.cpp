/*
 * Edits and queries one envelope record whose points are joined by cubic curves. A point carries
 * the curvature of the segment starting at it, so both travel together through inserts and
 * removals. The edits call holdCounts before they change a point, because the segment count and
 * loop markers serve as indices; the hit tests work in screen pixels, only cap the count and leave
 * the record alone.
 */
#include "AM_MultiStageEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_NearestPoint.h"

// A block shorter than the record replaces only the leading bytes; the rest keeps its earlier
// contents. Only the counts are corrected afterwards, the point values are taken as they come.
bool MultiStageEnvelope::readFrom(const void* block, std::size_t size) {
  if (!block) return false;
  std::memcpy(static_cast<void*>(this), block, std::min(size, sizeof *this));
  holdCounts();
  return true;
}

// The segment count is settled first because it limits the markers. Crossed markers meet at the
// end marker: start 10 and end 6 become 6 and 6.
void MultiStageEnvelope::holdCounts() {
  numSegments = std::clamp(numSegments, 1, kMaxSegments);
  loopStart = std::clamp(loopStart, 0, numSegments);
  loopEnd = std::clamp(loopEnd, 0, numSegments);
  if (loopStart > loopEnd) loopStart = loopEnd;
}

MultiStageEnvelope& clearMultiStageEnvelope(MultiStageEnvelope& envelope) {
  std::memset(static_cast<void*>(&envelope), 0, sizeof envelope);
  return envelope;
}

MultiStageEnvelope newMultiStageEnvelope() {
  MultiStageEnvelope e;
  clearMultiStageEnvelope(e);
  e.numSegments = 16;
  e.loopStart = 4;
  e.loopEnd = 12;
  for (std::int32_t i = 0; i < MultiStageEnvelope::kMaxSegments; ++i) {
    e.points[i].x = float(i);
    e.points[i].vertical = -0.3f;
  }
  return e;
}

// The control points start at the thirds of the straight line and are pulled towards a corner by
// the larger curvature; the smaller one is ignored and a tie goes to vertical. Horizontal pulls
// them to opposite corners (an S), vertical to the same one (a bow). From (0,0) to (1,1) with
// vertical -0.3 they become about (0.23, 0.53) and (0.47, 0.77).
void segmentControlPoints(AM_CurvePoint p0, float horizontal, float vertical, AM_CurvePoint p1,
                          AM_CurvePoint& c1, AM_CurvePoint& c2) {
  const AM_CurvePoint t1{p0.x + (p1.x - p0.x) * 0.33333f, p0.y + (p1.y - p0.y) * 0.33333f};
  const AM_CurvePoint t2{p0.x + (p1.x - p0.x) * 0.66667f, p0.y + (p1.y - p0.y) * 0.66667f};
  const auto toward = [](AM_CurvePoint from, AM_CurvePoint corner, float k) {
    return AM_CurvePoint{from.x + k * (corner.x - from.x), from.y + k * (corner.y - from.y)};
  };
  const AM_CurvePoint early{p0.x, p1.y}, late{p1.x, p0.y};
  if (std::fabs(horizontal) > std::fabs(vertical)) {
    const float k = std::fabs(horizontal);
    c1 = toward(t1, horizontal >= 0.0f ? early : late, k);
    c2 = toward(t2, horizontal >= 0.0f ? late : early, k);
  } else {
    const float k = std::fabs(vertical);
    const AM_CurvePoint corner = vertical < 0.0f ? early : late;
    c1 = toward(t1, corner, k);
    c2 = toward(t2, corner, k);
  }
}

// Converts the Bezier form to powers of t. The a terms take the remainder, so a + b + c equals end
// minus start and t = 1 lands on the end point.
void computeSegmentCurveCoefficients(const MultiStagePoint& start, const MultiStagePoint& end,
                                     SegmentCurve& out) {
  AM_CurvePoint c1{}, c2{};
  segmentControlPoints({start.x, start.y}, start.horizontal, start.vertical, {end.x, end.y}, c1,
                       c2);
  out.x0 = start.x;
  out.x1 = end.x;
  out.y0 = start.y;
  out.cX = 3.0f * (c1.x - start.x);
  out.bX = 3.0f * (c2.x - c1.x) - out.cX;
  out.aX = (end.x - start.x) - out.cX - out.bX;
  out.cY = 3.0f * (c1.y - start.y);
  out.bY = 3.0f * (c2.y - c1.y) - out.cY;
  out.aY = (end.y - start.y) - out.cY - out.bY;
  out.x = start.x;
  out.y = start.y;
  out.t = 0.0f;
}

std::int32_t hitTestPoint(const MultiStageEnvelope& envelope, const MultiStageView& view,
                          AM_CurvePoint mouse, AM_CurvePoint* grab) {
  if (envelope.numSegments < 0) return -1;
  const std::int32_t last = std::min(envelope.numSegments, MultiStageEnvelope::kMaxSegments);
  const auto onScreen = [&](std::int32_t i) {
    return view.toScreen(envelope.points[i].x, envelope.points[i].y);
  };
  // The limit applies to the squared distance, so the reach is about 7.7 pixels. The count is last
  // + 1 because n segments have n + 1 points.
  const std::int32_t hit = nearestPoint(
      last + 1, [&](std::int32_t i) { return squaredDistance(onScreen(i), mouse); }, 59.0f,
      AM_PointPick::kNearerThanRadius);
  if (hit >= 0 && grab) {
    const AM_CurvePoint at = onScreen(hit);
    *grab = {at.x - mouse.x, at.y - mouse.y};
  }
  return hit;
}

std::int32_t hitTestSegment(const MultiStageEnvelope& envelope, const MultiStageView& view,
                            AM_CurvePoint mouse) {
  const float x = view.unitsAt(mouse.x);
  if (envelope.points[0].x > x) return -1;
  const std::int32_t last = std::min(envelope.numSegments, MultiStageEnvelope::kMaxSegments);
  std::int32_t segment = -1;
  // The first point strictly right of the mouse ends the segment, so a position exactly on a
  // shared point belongs to the segment on its right. At or beyond the last point there is none.
  for (std::int32_t i = 0; i < last; ++i)
    if (envelope.points[i + 1].x > x) {
      segment = i;
      break;
    }
  if (segment < 0) return -1;
  SegmentCurve curve{};
  computeSegmentCurveCoefficients(envelope.points[segment], envelope.points[segment + 1], curve);
  const auto walk = [&](float from, float step, std::int32_t boxes) {
    AM_CurvePoint previous = view.toScreen(curve.xAt(from), curve.yAt(from));
    for (std::int32_t b = 1; b <= boxes; ++b) {
      const float t = from + step * float(b);
      const AM_CurvePoint next = view.toScreen(curve.xAt(t), curve.yAt(t));
      float top = std::min(previous.y, next.y), height = std::fabs(next.y - previous.y);
      // A flat stretch would give a box too thin to hit, so it grows by 2.5 pixels above and
      // below.
      if (height < 5.0f) {
        top -= 2.5f;
        height += 5.0f;
      }
      const float left = std::min(previous.x, next.x), width = std::fabs(next.x - previous.x);
      if (mouse.x >= left && mouse.x <= left + width && mouse.y >= top && mouse.y <= top + height)
        return true;
      previous = next;
    }
    return false;
  };
  // The second walk is shifted by half a step, so its boxes span the joins of the first.
  if (walk(0.0f, 0.2f, 5) || walk(0.1f, 0.2f, 4)) return segment;
  return -1;
}

// The search starts at point 1, so point 0 stays first, and a point at an equal x goes after the
// existing one. With points at x = index and loop 4 .. 12, inserting at 3.5 gives index 4 and loop
// 5 .. 13: the markers stay on their points.
bool insertPoint(MultiStageEnvelope& e, float x, float y, std::int32_t* at) {
  if (e.numSegments >= MultiStageEnvelope::kMaxSegments) return false;
  e.holdCounts();
  x = std::clamp(x, 0.0f, MultiStageEnvelope::kMaxUnits);
  std::int32_t j = e.numSegments + 1;
  for (std::int32_t i = 1; i <= e.numSegments; ++i)
    if (e.points[i].x > x) {
      j = i;
      break;
    }
  // Runs from the end down so that no point is overwritten before it has been copied.
  for (std::int32_t i = e.numSegments; i >= j; --i) e.points[i + 1] = e.points[i];
  e.points[j] = e.points[j - 1];
  e.points[j].x = x;
  e.points[j].y = std::clamp(y, 0.0f, 1.0f);
  if (e.loopStart >= j) ++e.loopStart;
  if (e.loopEnd >= j) ++e.loopEnd;
  ++e.numSegments;
  if (at) *at = j;
  return true;
}

// The removed point is parked just past the new last point. A start marker on it passes to the
// following point and an end marker to the preceding one: with loop 4 .. 12, removing point 4
// gives 4 .. 11. If both sat on it, the start is then lowered to the end.
bool removePoint(MultiStageEnvelope& e, std::int32_t k) {
  e.holdCounts();
  if (k < 1 || k > e.numSegments || e.numSegments < 2) return false;
  const MultiStagePoint removed = e.points[k];
  for (std::int32_t i = k; i < e.numSegments; ++i) e.points[i] = e.points[i + 1];
  e.points[e.numSegments] = removed;
  if (e.loopStart > k) --e.loopStart;
  if (e.loopEnd >= k) --e.loopEnd;
  if (e.loopEnd < e.loopStart) e.loopStart = e.loopEnd;
  --e.numSegments;
  return true;
}

bool transformEnvelope(MultiStageEnvelope& e, MultiStageTransform transform) {
  e.holdCounts();
  const std::int32_t n = e.numSegments;
  switch (transform) {
    case MultiStageTransform::kHalfSize:
      for (std::int32_t i = 0; i <= n; ++i) e.points[i].x *= 0.5f;
      return true;
    // The whole check precedes the first change, so a refusal leaves the points intact; the
    // negated comparison also refuses NaN.
    case MultiStageTransform::kDoubleSize:
      // Every point, not only the last: a block from outside may hold points out of order.
      for (std::int32_t i = 0; i <= n; ++i)
        if (!(e.points[i].x <= 64.0f)) return false;
      for (std::int32_t i = 0; i <= n; ++i) e.points[i].x *= 2.0f;
      return true;
    case MultiStageTransform::kUpsideDown:
      for (std::int32_t i = 0; i <= n; ++i) e.points[i].y = 1.0f - e.points[i].y;
      return true;
    // A snap is the number of steps per unit, and 0 leaves that axis alone. With unit snap 4, x
    // 1.3 becomes trunc(5.7) / 4 = 1.25.
    case MultiStageTransform::kQuantise: {
      const float u = float(e.unitSnap()), s = float(e.valueSnap());
      for (std::int32_t i = 0; i <= n; ++i) {
        MultiStagePoint& p = e.points[i];
        if (u > 0.0f)
          p.x = std::min(MultiStageEnvelope::kMaxUnits,
                         std::max(0.0f, std::trunc(u * p.x + 0.5f) / u));
        if (s > 0.0f) p.y = std::min(1.0f, std::max(0.0f, std::trunc(s * p.y + 0.5f) / s));
      }
      return u > 0.0f || s > 0.0f;
    }
    case MultiStageTransform::kUnitSpacing:
      for (std::int32_t i = 0; i <= n; ++i) e.points[i].x = float(i);
      return true;
    // The last point keeps its x and the others divide the span from 0: a last x of 16 with 4
    // segments gives 0, 4, 8, 12, 16.
    case MultiStageTransform::kEvenSpacing: {
      if (n < 2) return false;
      const float step = e.points[n].x / float(n);
      for (std::int32_t i = 0; i < n; ++i) e.points[i].x = float(i) * step;
      return true;
    }
  }
  return false;
}
