/*
 * Fills, limits and reshapes rows of step values in the caller's array. The shape, quantise,
 * soften and resynthesis commands work across the whole kMaxSteps row, while clampAll and
 * normalize touch only the first count values. State outlives a call in two places that do not
 * affect each other: the two words behind nextRandom, and the phase generator inside spectralize.
 */
#include "AM_StepEdits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

namespace AM_StepEdits {

namespace {

std::uint32_t gRandomA = 0;
std::uint32_t gRandomH = 0;

}  // namespace

std::int32_t wholeIn(float value, std::int32_t lo, std::int32_t hi) {
  // NaN fails every ordered comparison, so it has to leave here. The limits are then tested as
  // floats, because casting a float that does not fit an int32 is undefined.
  if (!(value == value)) return std::clamp(0, lo, hi);
  const float t = std::trunc(value);
  if (t <= float(lo)) return lo;
  if (t >= float(hi)) return hi;
  return std::int32_t(t);
}

std::int32_t countOfIndex(float index) {
  return kStepCountTable[wholeIn(index, 0, kTableSize - 1)];
}

float nextRandom() {
  gRandomA += 0x3336A4C3u;
  gRandomH = (gRandomH ^ 0x8C52Fu) + gRandomA;
  // The low 23 bits become the mantissa of a float in 1 .. 2, so the result can be 0 but never 1.
  // The first draw after a reset has 0x3F69F2 there, about 0.495.
  const std::uint32_t bits = 0x3F800000u | (gRandomH & 0x7FFFFFu);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f - 1.0f;
}

void resetRandom() { gRandomA = gRandomH = 0; }

void clampAll(float* steps, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    float& v = steps[i];
    if (!(v == v))
      v = 0.0f;
    else
      v = std::clamp(v, -1.0f, 1.0f);
  }
}

void fillShape(float* steps, std::int32_t count, Shape shape) {
  count = std::clamp(count, 1, kMaxSteps);
  // Closed shapes reach x = 1 on the last step; the others stop one step short, so the repeat
  // joins without a doubled value. A ramp of 5 gives -1, -0.5, 0, 0.5, 1; a triangle of 4 gives
  // -1, 0, 1, 0.
  const bool closed = shape == Shape::kRamp || shape == Shape::kRoot || shape == Shape::kQuadric;
  // One step has no span to spread a closed shape over: it stays at its start.
  const std::int32_t d = closed ? std::max(count - 1, 1) : count;
  const float dx = 1.0f / float(d);
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  float x = 0.0f;
  for (std::int32_t i = 0; i < count; ++i, x += dx) {
    switch (shape) {
      case Shape::kRamp:
        steps[i] = 2.0f * x - 1.0f;
        break;
      case Shape::kTriangle:
        steps[i] = 1.0f - 2.0f * std::fabs(1.0f - 2.0f * x);
        break;
      case Shape::kSine:
        steps[i] = std::sin(kTwoPi * x);
        break;
      case Shape::kCosine:
        steps[i] = -std::cos(kTwoPi * x);
        break;
      case Shape::kRoot:
        steps[i] = 2.0f * std::sqrt(std::max(x, 0.0f)) - 1.0f;
        break;
      case Shape::kQuadric:
        steps[i] = 2.0f * x * x - 1.0f;
        break;
    }
  }
  for (std::int32_t i = count; i < kMaxSteps; ++i) steps[i] = steps[i % count];
}

void quantise(float* steps, std::int32_t q) {
  if (q <= 0) return;
  // With q = 4, 0.3 becomes trunc(1.3 * 4 + 0.5) = 5, and 5 / 4 - 1 = 0.25.
  for (std::int32_t i = 0; i < kMaxSteps; ++i)
    steps[i] = std::trunc((steps[i] + 1.0f) * float(q) + 0.5f) / float(q) - 1.0f;
}

void soften(float* steps, const float* old) {
  // The old row must be a separate copy, or each left neighbour would already be softened. Both
  // end values stay as they are.
  for (std::int32_t i = 1; i < kMaxSteps - 1; ++i)
    steps[i] = 0.2f * (old[i - 1] + old[i + 1]) + 0.6f * old[i];
}

void normalize(float* steps, std::int32_t count, const std::int32_t* flags, bool unipolar) {
  count = std::clamp(count, 0, kMaxSteps);
  float lo = 1.0f, hi = -1.0f;
  for (std::int32_t i = 0; i < count; ++i) {
    if (flags && !flags[i]) continue;
    lo = std::min(lo, steps[i]);
    hi = std::max(hi, steps[i]);
  }
  // Equal values (or none considered) have no range to stretch.
  if (!(hi > lo)) return;
  // The flags only narrow the search for lo and hi; every active value is rescaled. With lo = -0.2
  // and hi = 0.6, mid is 0.2 and span 0.8, so 0.6 maps to 1.
  const float mid = (hi + lo) / 2.0f, span = hi - lo;
  for (std::int32_t i = 0; i < count; ++i)
    steps[i] = unipolar ? (steps[i] - mid) / span + 0.5f : (steps[i] - mid) * 2.0f / span;
}

void spectralize(float* steps) {
  // The fixed seed gives the same phases in each run of the program, but the generator moves on
  // between calls, so repeating the command gives another row.
  static std::minstd_rand phases(0x5eed);
  std::uniform_int_distribution<std::int32_t> pick(0, kMaxSteps - 1);
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double sum[kMaxSteps] = {};
  for (std::int32_t h = 0; h < kMaxSteps / 2; ++h) {
    const double phase = double(pick(phases)) * kTwoPi / kMaxSteps;
    const double amplitude = steps[h];
    for (std::int32_t i = 0; i < kMaxSteps; ++i)
      sum[i] += std::sin(double(i) * double(h + 1) * kTwoPi / kMaxSteps + phase) * amplitude;
  }
  double peak = 0.0;
  for (double v : sum) peak = std::max(peak, std::fabs(v));
  for (std::int32_t i = 0; i < kMaxSteps; ++i)
    steps[i] = float(peak > 0.001 ? sum[i] / peak : sum[i]);
}

}  // namespace AM_StepEdits
