#pragma once
// The multi-point wave editor's data and its maths: 16 waves as curves through up to 32 points
// (the curve block, kind 0x204) and as tables of 128 samples (the wavetables block, kind 0x404),
// the curve's cubic segments, point insertion and removal across all waves, the shape and
// wavetable commands, and the operations between waves (move, copy, morph, render, peaks).
//
//   MultipointCurves c;
//   AM_MultipointWaves::initialise(c);
//   const float v = AM_MultipointWaves::curveValue(c, 3, true, 0.25f);
//
// Both blocks are stored little-endian exactly as laid out here; the host is little-endian.
//
// Thread: [any] on the caller's records.
#include <cstdint>

struct MultipointCurves {
  static constexpr std::int32_t kWaves = 16;
  static constexpr std::int32_t kPoints = 32;
  static constexpr std::int32_t kMinPoints = 4;
  // The rows without the count, and with it.
  static constexpr std::int32_t kRowBytes = 8192;
  static constexpr std::int32_t kBytes = 8196;
  float x[kWaves][kPoints];  // positions 0 .. 1, ascending; point 0 stays at 0
  float y[kWaves][kPoints];  // values -1 (top) .. +1 (bottom)
  float s[kWaves][kPoints];  // in-shapes: bend the segment ending at the point
  float t[kWaves][kPoints];  // out-shapes: bend the segment starting at the point
  std::int32_t count;        // points per wave, shared by all waves
};
static_assert(sizeof(MultipointCurves) == MultipointCurves::kBytes);

struct MultipointTables {
  static constexpr std::int32_t kWaves = 16;
  static constexpr std::int32_t kSamples = 128;
  static constexpr std::int32_t kBytes = 8192;
  float w[kWaves][kSamples];  // samples -1 .. +1 (+1 at the top)
};
static_assert(sizeof(MultipointTables) == MultipointTables::kBytes);

namespace AM_MultipointWaves {

constexpr std::int32_t kRenderSize = 256;
constexpr float kSmooth = 0.33333334f;

// One cubic segment: from (xa, ya) to (xb, yb), with the value before its start and after its
// end and the two shapes that bend it.
struct Segment {
  float xa = 0, ya = 0, xb = 1, yb = 0, before = 0, after = 0, outShape = 0, inShape = 0;
  // The value at x (the position moves linearly along the segment).
  float valueAt(float x) const;
};

// Every wave: (0, 0), (0.1, 0.5), (0.5, 0), (0.9, -0.5), shapes 0, 4 points.
void initialise(MultipointCurves& c);
// What presets and hosts hand over made safe to use: the count held to 4 .. 32, non-numbers 0,
// positions held to 0 .. 1 and values and shapes to -1 .. +1, and the points in use of each wave
// put in ascending order of position (a point keeps its value and shapes). Values in range stay
// as they came.
void sanitise(MultipointCurves& c);
void sanitise(MultipointTables& t);

// Segment k (0 .. count - 1; the last runs to the end of the wave at X = 1) of a wave; closed
// curves wrap around, open ones end at +1.
Segment segment(const MultipointCurves& c, std::int32_t wave, bool closed, std::int32_t k);
// The curve of a wave at x in 0 .. 1.
float curveValue(const MultipointCurves& c, std::int32_t wave, bool closed, float x);

// Inserts a point at (x, y) into every wave (x held to 0.001 .. 0.999); the other waves' new
// points take their curve's value at x so that they keep their shape. Returns the new point's
// index in the given wave, or -1 when the waves are full. selection (32 flags of that wave, may be
// null) follows the reordering.
std::int32_t insertPoint(MultipointCurves& c, std::int32_t wave, bool closed, float x, float y,
                         std::int32_t* selection);
// Removes point r (1 .. count - 1) of every wave while more than 4 remain; selection (may be
// null) follows. False when refused.
bool removePoint(MultipointCurves& c, std::int32_t r, std::int32_t* selection);

// Both shapes of the selected points (every entry without a selection) of one wave.
void setShapes(MultipointCurves& c, std::int32_t wave, const std::int32_t* selection, float shape);
// Points 1 .. count - 1 to p / count.
void distribute(MultipointCurves& c, std::int32_t wave);
// Points 1 .. count - 1 to point 0's value.
void flatten(MultipointCurves& c, std::int32_t wave);
// The selected points after the first on the line through the first and the last selected (a
// horizontal line at point 0's value when the first is point 0). False (and a log line) without
// a first or last selected point.
bool lineUp(MultipointCurves& c, std::int32_t wave, const std::int32_t* selection);

// The wavetable commands on 128 samples (indices wrap around).
void blur(float* samples);
void sharpen(float* samples);
void maximize(float* samples);

// Between waves: "from" taken out and put in at "to"; wave "to" a copy of "from"; the waves
// strictly between a and b the linear mix of the two. Out-of-range indices do nothing.
void moveWave(MultipointCurves& c, std::int32_t from, std::int32_t to);
void moveWave(MultipointTables& t, std::int32_t from, std::int32_t to);
void copyWave(MultipointCurves& c, std::int32_t from, std::int32_t to);
void copyWave(MultipointTables& t, std::int32_t from, std::int32_t to);
void morphWaves(MultipointCurves& c, std::int32_t a, std::int32_t b);
void morphWaves(MultipointTables& t, std::int32_t a, std::int32_t b);

// 256 values of a wave, +1 up: the curve sampled evenly and negated, or the table stretched.
void renderCurve(const MultipointCurves& c, std::int32_t wave, bool closed, float* out);
void renderTable(const MultipointTables& t, std::int32_t wave, float* out);
// The 256 values cut into count runs; entry i of values becomes run i's largest magnitude.
void peaksInPlace(float* values, std::int32_t count);

}  // namespace AM_MultipointWaves
