#pragma once
// The point of a curve editor that a press picks: the nearest of a few points by squared
// distance in pixels, within a capture radius. The editors differ only in whether a point at
// exactly the radius is caught and in how a NaN distance (a point or a pointer off every scale)
// counts; the caller names its rule, so each keeps its own.
//
//   const std::int32_t hit = nearestPoint(
//       4, [&](std::int32_t i) { return squaredDistance(pointOnScreen(i), at); }, 49.0f,
//       AM_PointPick::kNotFartherThanRadius);
//
// Ties go to the first point. Thread: [any]; pure (the distance function is called once a
// point, in order).
#include <cstdint>

enum class AM_PointPick {
  // Among the points nearer than the radius, the first nearest; a NaN distance never catches.
  kNearerThanRadius,
  // The first nearest point, caught when it is not farther than the radius. The first point
  // stands until a nearer one comes and the radius is checked last: a NaN distance of the first
  // point catches it (nothing is nearer, and NaN is not farther), a later one never does.
  kNotFartherThanRadius,
};

// Squared distance of two points of any type with x and y.
template <class A, class B>
float squaredDistance(const A& a, const B& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The index of the picked point among count, or -1.
template <class SquaredDistance>
std::int32_t nearestPoint(std::int32_t count, SquaredDistance squaredDistance, float radiusSquared,
                          AM_PointPick pick) {
  const bool seeded = pick == AM_PointPick::kNotFartherThanRadius;
  if (seeded && count <= 0) return -1;
  std::int32_t found = seeded ? 0 : -1;
  float best = seeded ? squaredDistance(0) : radiusSquared;
  for (std::int32_t i = found + 1; i < count; ++i) {
    const float d = squaredDistance(i);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return seeded && best > radiusSquared ? -1 : found;
}
