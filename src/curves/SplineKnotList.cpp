#include "SplineKnotList.h"

#include <algorithm>

bool SplineKnotList::addKnot(const SplineKnot& knot) {
  if (count >= kCapacity || count < 0) return false;
  if (count == 0) {
    knots[0] = knot;
    knots[0].first = 1;
    knots[0].last = 1;
    knots[0].id = 0;
    count = 1;
    return true;
  }
  SplineKnot& end = knots[count - 1];
  if (knot.x > end.x) {
    end.last = 0;
    knots[count] = knot;
    knots[count].first = 0;
    knots[count].last = 1;
    knots[count].id = std::uint16_t(count);
  } else {
    knots[count] = end;
    knots[count].id = std::uint16_t(count);
    end = knot;
    end.first = end.last = 0;
    end.id = std::uint16_t(count - 1);
  }
  ++count;
  return true;
}

std::int32_t SplineKnotList::predecessor(std::int32_t k) const {
  std::int32_t best = -1;
  const SplineKnot& self = knots[k];
  for (std::int32_t i = 1; i < count - 1; ++i) {
    if (i == k) continue;
    const float x = knots[i].x;
    const bool below = x < self.x || (x == self.x && i < k);
    if (below && (best < 0 || x >= knots[best].x)) best = i;
  }
  return best < 0 ? 0 : best;
}

std::int32_t SplineKnotList::successor(std::int32_t k) const {
  std::int32_t best = -1;
  const SplineKnot& self = knots[k];
  for (std::int32_t i = 1; i < count - 1; ++i) {
    if (i == k) continue;
    const float x = knots[i].x;
    const bool above = x > self.x || (x == self.x && i > k);
    if (above && (best < 0 || x < knots[best].x)) best = i;
  }
  return best < 0 ? count - 1 : best;
}

void SplineKnotList::sortedByX(std::vector<SplineKnot>& out) const {
  out.assign(knots, knots + std::clamp(count, 0, kCapacity));
  std::sort(out.begin(), out.end(),
            [](const SplineKnot& a, const SplineKnot& b) { return a.x < b.x; });
}

float SplineKnotList::length() const {
  if (count <= 0) return 0.0f;
  float right = knots[0].x;
  for (std::int32_t i = 1; i < count; ++i) right = std::max(right, knots[i].x);
  return right - knots[0].x;
}
