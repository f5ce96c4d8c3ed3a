/*
 * Stores knots in the order they are added, except that addKnot holds the end knot in the last
 * slot, and works out the order along the curve on demand. innerNeighbour searches the inner
 * knots, and predecessor and successor fall back to the first or last slot when it finds none.
 */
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
    // The end knot is copied up before its slot is overwritten. Adding x = 4 to knots at 0 and 10
    // gives 0, 4, 10; adding 2 then gives 0, 4, 2, 10.
    knots[count] = end;
    knots[count].id = std::uint16_t(count);
    end = knot;
    end.first = end.last = 0;
    end.id = std::uint16_t(count - 1);
  }
  ++count;
  return true;
}

// The inner knot next to k in the order of x, equal x in the order of index: the nearest one
// before it or after it; -1 for none.
std::int32_t SplineKnotList::innerNeighbour(std::int32_t k, bool after) const {
  // The index breaks ties, so two knots at the same x still have a definite order.
  const auto before = [this](std::int32_t a, std::int32_t b) {
    return knots[a].x < knots[b].x || (knots[a].x == knots[b].x && a < b);
  };
  std::int32_t best = -1;
  for (std::int32_t i = 1; i < count - 1; ++i) {
    if (i == k) continue;
    if (after ? before(k, i) && (best < 0 || before(i, best))
              : before(i, k) && (best < 0 || before(best, i)))
      best = i;
  }
  return best;
}

std::int32_t SplineKnotList::predecessor(std::int32_t k) const {
  const std::int32_t inner = innerNeighbour(k, false);
  return inner < 0 ? 0 : inner;
}

std::int32_t SplineKnotList::successor(std::int32_t k) const {
  const std::int32_t inner = innerNeighbour(k, true);
  return inner < 0 ? count - 1 : inner;
}

void SplineKnotList::sortedByX(std::vector<SplineKnot>& out) const {
  out.assign(knots, knots + std::clamp(count, 0, kCapacity));
  std::sort(out.begin(), out.end(),
            [](const SplineKnot& a, const SplineKnot& b) { return a.x < b.x; });
}

float SplineKnotList::length() const {
  if (count <= 0) return 0.0f;
  // Starting from knot 0 keeps the result from going negative; knots at 2, 9 and 5 give 7.
  float right = knots[0].x;
  for (std::int32_t i = 1; i < count; ++i) right = std::max(right, knots[i].x);
  return right - knots[0].x;
}
