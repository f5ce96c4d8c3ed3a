#pragma once
// SplineKnotList: the free spline editor's knots, kept in the order they were made (at most
// 256). The curve joins them by ascending x; each knot holds its two handles as fractions of the
// segments on its sides: the segment from knot P to knot K has its second control at
// P + (K - P) * (K.inX, K.inY), the segment from K to S its first control at
// K + (S - K) * (K.outX, K.outY). Knot 0 starts the curve; the last knot in the list ends it.
//
// Thread: [editor]; plain values.
#include <cstdint>
#include <vector>

struct SplineKnot {
  float x = 0, y = 0;
  float inX = 0, inY = 0;
  float outX = 0, outY = 0;
  std::uint8_t first = 0;
  std::uint8_t last = 0;
  std::uint8_t selected = 0;
  std::uint8_t spare = 0;
  std::uint16_t id = 0;  // the knot's index in the list
};

struct SplineKnotList {
  static constexpr std::int32_t kCapacity = 256;

  std::int32_t count = 0;
  SplineKnot knots[kCapacity];

  // Appends a knot right of the end knot, else puts it just before the end knot (which stays
  // last). False when the list is full.
  bool addKnot(const SplineKnot& knot);
  // The knot before k along the curve (knot 0 when none is left of it among the inner knots)
  // and the one after it (the last knot when none is right of it).
  std::int32_t predecessor(std::int32_t k) const;
  std::int32_t successor(std::int32_t k) const;
  // The knots sorted by ascending x.
  void sortedByX(std::vector<SplineKnot>& out) const;
  // The largest knot x less knot 0's x.
  float length() const;
  std::int32_t lastIndex() const { return count - 1; }

 private:
  std::int32_t innerNeighbour(std::int32_t k, bool after) const;
};
