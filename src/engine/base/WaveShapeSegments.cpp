/*
 * Turns one step of a shape block into cubic curve pieces and, for cycle values above 1, squeezes
 * that cycle and copies it along the box. buildWaveShapeSegments writes one or two segments and
 * hands its array to repeatWaveShapeSegments, which works in place and takes the first count
 * segments as its pattern. Nothing is kept between calls.
 */
#include "WaveShapeSegments.h"

#include <cmath>

namespace {

WaveShapeSegment flat(float x0, float x1, float y, float c1, float c2) {
  return {{x0, y}, {c1, y}, {c2, y}, {x1, y}};
}

}  // namespace

std::int32_t buildWaveShapeSegments(WaveShapeSegment* out, std::int32_t capacity,
                                    const WaveShapeSteps& steps, std::int32_t step) {
  if (!out || capacity <= 0 || step < 0 || step >= WaveShapeSteps::kSteps) return 0;
  const float a = steps.startLevel[step];
  const float v = steps.endLevel[step];
  const float w = steps.curve[step];
  const float e = std::fabs(w);
  WaveShapeSegment cycle[2];
  std::int32_t k = 0;
  switch (steps.shape[step]) {
    case 1: {
      // Curve -1 gives c = 0 and just the end level, 0 gives c = 0.5, and 1 gives c = 1 and just
      // the start level; a part of zero width is not written.
      const float c = w * 0.5f + 0.5f;
      if (c > 0.f) cycle[k++] = flat(0.f, c, a, c * 0.5f, c * 0.5f);
      if (1.f - c > 0.f) {
        const float middle = c + (1.f - c) * 0.5f;
        cycle[k++] = flat(c, 1.f, v, middle, middle);
      }
      break;
    }
    case 2:
      if (w > 0.f) {
        const float b = w * 0.5f;
        cycle[0] = {{0.f, v}, {b, v}, {0.5f - b, a}, {0.5f, a}};
        cycle[1] = {{0.5f, a}, {b + 0.5f, a}, {1.f - b, v}, {1.f, v}};
      } else {
        // At curve 0 the control points fall on the ends and both sides are straight; at -1 f
        // equals v, so the line stays near the end level and peaks sharply in the middle.
        const float b = e * 0.5f;
        const float f = (v - a) * e + a;
        cycle[0] = {{0.f, v}, {b, v}, {0.5f, f}, {0.5f, a}};
        cycle[1] = {{0.5f, a}, {0.5f, f}, {1.f - b, v}, {1.f, v}};
      }
      k = 2;
      break;
    default: {
      const float cornerX = w > 0.f ? 1.f : 0.f;
      const float cornerY = w > 0.f ? a : v;
      const float y75 = (a - v) * 0.75f + v;
      const float y25 = (a - v) * 0.25f + v;
      // At curve 0 the controls lie on the straight line; at 1 or -1 both lie on the chosen
      // corner.
      cycle[0] = {{0.f, a},
                  {(cornerX - 0.25f) * e + 0.25f, (cornerY - y75) * e + y75},
                  {(cornerX - 0.75f) * e + 0.75f, (cornerY - y25) * e + y25},
                  {1.f, v}};
      k = 1;
      break;
    }
  }
  if (k > capacity) k = capacity;
  for (std::int32_t i = 0; i < k; ++i) out[i] = cycle[i];
  const float cycles = steps.cycles[step];
  if (cycles > 1.f) return repeatWaveShapeSegments(out, capacity, k, cycles, v);
  return k;
}

std::int32_t repeatWaveShapeSegments(WaveShapeSegment* segments, std::int32_t capacity,
                                     std::int32_t count, float cycles, float endLevel) {
  if (!segments || count <= 0 || capacity <= 0) return 0;
  if (count > capacity) count = capacity;
  if (!(cycles > 1.f)) return count;  // NaN too: one cycle as it is
  const float r = cycles;
  std::int32_t copies = 1, gapAt = 0, fadeAt = 0;
  float gap = 0.f, fade = 1.f;
  // The ranges meet without a jump: 1.5 gives a copy and a gap of 0.5 each, and just above it the
  // second copy is faded almost flat.
  if (r <= 1.5f) {
    gap = r - 1.f;
    gapAt = 1;
  } else if (r <= 2.f) {
    copies = 2;
    fadeAt = 1;
    fade = (r - 1.5f) * 2.f;
  } else if (r <= 2.5f) {
    copies = 2;
    gap = (r - 2.f) * 2.f / 3.f;
    gapAt = 1;
  } else if (r <= 3.f) {
    copies = 3;
    fadeAt = 1;
    fade = (r - 2.5f) * 2.f;
  } else if (r <= 3.5f) {
    copies = 3;
    gap = (r - 3.f) * 0.5f;
    gapAt = 3;
  } else if (r <= 4.f) {
    copies = 4;
    fadeAt = 3;
    fade = (r - 3.5f) * 2.f;
  } else {
    // Only as many copies as the array holds (a huge cycles value must not run for long).
    const float wanted = std::floor(r + 0.5f);
    const std::int32_t fit = capacity / count;
    copies = wanted < float(fit) ? std::int32_t(wanted) : fit;
  }
  const std::int32_t steps = copies + (gapAt ? 1 : 0);
  // For cycles 2.3 the gap is 0.2, so two copies of width 0.4 stand at 0 and 0.6 with the gap
  // between them.
  const float width = (1.f - gap) / float(copies);
  for (std::int32_t s = 0; s < count; ++s) {
    segments[s].start.x *= width;
    segments[s].control1.x *= width;
    segments[s].control2.x *= width;
    segments[s].end.x *= width;
  }
  std::int32_t total = count;
  for (std::int32_t i = 1; i < steps; ++i) {
    // The pattern begins at x 0, so adding this end puts the copy right behind the last piece.
    const float x0 = segments[total - 1].end.x;
    if (i == gapAt) {
      if (total + 1 > capacity) break;
      segments[total++] = flat(x0, x0 + gap, endLevel, x0 + gap / 3.f, x0 + gap * 2.f / 3.f);
      continue;
    }
    if (total + count > capacity) break;
    for (std::int32_t s = 0; s < count; ++s) {
      WaveShapeSegment copy = segments[s];
      WaveShapePoint* points[4] = {&copy.start, &copy.control1, &copy.control2, &copy.end};
      for (WaveShapePoint* point : points) {
        point->x += x0;
        if (i == fadeAt) point->y = (point->y - endLevel) * fade + endLevel;
      }
      segments[total++] = copy;
    }
  }
  return total;
}
