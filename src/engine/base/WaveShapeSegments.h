#pragma once
// The curve a segment-shape data block describes for one step (the segment that starts there):
// one cycle of the step's shape as cubic Bezier segments in the unit box (x 0 .. 1 across the
// step, y the level), repeated across the box when the step asks for more than one cycle. The
// engine's preview and the editor's segment envelope (src/curves) draw the same curve.
//
//   WaveShapeSegment segments[32];
//   const std::int32_t n = buildWaveShapeSegments(segments, 32, block, step);
//   for (k < n) draw segments[k] (start, control 1, control 2, end)
//
// Shapes: 1 pulse (the level changes from start to end at the width w x 0.5 + 0.5), 2 triangle
// (start level in the middle, end level at both sides, bent by the curve), any other a ramp
// from the start to the end level bent towards a corner. Cycles above 1 repeat the cycle:
// fractions between whole numbers become a flat gap at the end level or a copy faded towards it.
//
// Both functions write no more segments than the caller's array holds: a repetition that would
// not fit keeps the copies that do (the count says how many were written).
//
// Thread: [any]; no state.
#include <cstdint>

struct WaveShapePoint {
  float x;
  float y;
};

struct WaveShapeSegment {
  WaveShapePoint start;
  WaveShapePoint control1;
  WaveShapePoint control2;
  WaveShapePoint end;
};
static_assert(sizeof(WaveShapeSegment) == 32);

// The step fields of a segment-shape data block, as the display keeps them.
struct WaveShapeSteps {
  static constexpr std::int32_t kSteps = 32;
  std::uint8_t header[8];
  std::int32_t shape[kSteps];         // 1 pulse, 2 triangle, else ramp
  std::int32_t segmentStart[kSteps];  // >= 1: a segment starts at this step
  float curve[kSteps];                // -1 .. 1
  float endLevel[kSteps];
  float startLevel[kSteps];
  float cycles[kSteps];
};

// One cycle of step `step` (0 .. 31), repeated when its cycles value is above 1; answers the
// segments written (0 for a step index outside the block or no room).
std::int32_t buildWaveShapeSegments(WaveShapeSegment* out, std::int32_t capacity,
                                    const WaveShapeSteps& steps, std::int32_t step);

// Repeats the `count` segments of one cycle at the start of `segments` for `cycles` (> 1)
// repetitions ending at `endLevel`; answers the total written (at most `capacity`).
std::int32_t repeatWaveShapeSegments(WaveShapeSegment* segments, std::int32_t capacity,
                                     std::int32_t count, float cycles, float endLevel);
