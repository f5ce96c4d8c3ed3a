/*
 * Reshapes, moves, splits and evaluates one cubic segment. Callers pair findTForX with pointAt to
 * get the height at a given x. The operations work on the record's own coordinates; only the
 * solver's evaluation count is shared between segments.
 */
#include "SplineSegment.h"

#include <cmath>

#include "AM_PathGeometry.h"

namespace {

// Each solver call overwrites this count; 0 means x lay exactly on an end.
std::int32_t gEvaluations = 0;

void clampUnit(float& v) {
  if (v < 0.0f)
    v = 0.0f;
  else if (v > 1.0f)
    v = 1.0f;
}

}  // namespace

std::int32_t SplineSegment::lastEvaluationCount() { return gEvaluations; }

void SplineSegment::clampYToUnit() {
  clampUnit(y0);
  clampUnit(c1y);
  clampUnit(c2y);
  clampUnit(y3);
}

void SplineSegment::updateControlPoints() {
  clampYToUnit();
  switch (rule()) {
    case kStraight:
      c1x = x0 + (x3 - x0) / 3.0f;
      c1y = y0 + (y3 - y0) / 3.0f;
      c2x = x3 - (x3 - x0) / 3.0f;
      c2y = y3 - (y3 - y0) / 3.0f;
      break;
    case kShared:
      c1x = c2x = (c1x + c2x) / 2.0f;
      c1y = c2y = (c1y + c2y) / 2.0f;
      break;
    default:
      // With both controls between x0 and x3, x never runs backwards along the curve, so each x
      // inside has one height.
      if (c1x < x0) c1x = x0;
      if (c2x < x0) c2x = x0;
      if (c1x > x3) c1x = x3;
      if (c2x > x3) c2x = x3;
      break;
  }
}

void SplineSegment::moveStartPoint(const AM_Point& p) {
  const float dx = p.x - x0;
  x0 += dx;
  c1x += dx;
  c2x += dx;
  x3 += dx;
  // A purely sideways move ends here and leaves the shape untouched. Otherwise c2y and y3 keep
  // their heights until the type's rule is applied.
  if (p.y == y0) return;
  const float dy = p.y - y0;
  y0 += dy;
  c1y += dy;
  clampYToUnit();
  updateControlPoints();
}

void SplineSegment::setCubic(const AM_CubicSegment& c) {
  x0 = c.p0.x, y0 = c.p0.y;
  c1x = c.c1.x, c1y = c.c1.y;
  c2x = c.c2.x, c2y = c.c2.y;
  x3 = c.p3.x, y3 = c.p3.y;
}

void SplineSegment::splitAt(float t, SplineSegment& first, SplineSegment& second) const {
  AM_CubicSegment a, b;
  splitCubicBezierAt(cubic(), t, a, b);
  const SplineSegment source = *this;  // first or second may be this record
  // The end-of-curve bit is copied into both halves, so whoever splits a last segment must clear
  // it in the first.
  first = source;
  second = source;
  first.setCubic(a);
  second.setCubic(b);
}

AM_Point SplineSegment::pointAt(float t) const {
  const float s = 1.0f - t;
  const float a = s * s * s, b = 3.0f * s * s * t, c = 3.0f * s * t * t, d = t * t * t;
  return {a * x0 + b * c1x + c * c2x + d * x3, a * y0 + b * c1y + c * c2y + d * y3};
}

float SplineSegment::findTForX(float x, float guess) const {
  return findCubicTForX(x0, c1x, c2x, x3, x, guess);
}

float findCubicTForX(float x0, float c1x, float c2x, float x3, float x, float guess) {
  gEvaluations = 0;
  if (x == x0) return 0.0f;
  if (x == x3) return 1.0f;
  gEvaluations = 1;
  float t = 0.0f;
  if (guess > 0.0f)
    t = guess;
  else if (x3 != x0)
    t = (x - x0) / (x3 - x0);
  else
    return 0.0f;  // no width: no x but x0 lies on the segment
  // Power form of x(t) - x. For x values 0, 0.3, 0.6, 0.9 and x = 0.45, a and b are 0 and c is
  // 0.9, so a guess of 0.2 reaches 0.5 in one update.
  const float a = 3.0f * c1x - x0 - 3.0f * c2x + x3;
  const float b = 3.0f * x0 - 6.0f * c1x + 3.0f * c2x;
  const float c = 3.0f * c1x - 3.0f * x0;
  const float d = x0 - x;
  for (int update = 0; update < 20; ++update) {
    const float f = ((a * t + b) * t + c) * t + d;
    // The tolerance is in the units of x. The negated test also ends the loop when f is not a
    // number.
    if (!(std::fabs(f) >= 0.001f)) break;
    const float slope = (3.0f * a * t + 2.0f * b) * t + c;
    if (slope == 0.0f || !std::isfinite(slope)) break;
    t -= f / slope;
    ++gEvaluations;
  }
  return t;
}
