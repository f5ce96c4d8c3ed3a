#pragma once
// The oscillator block's filter: four lanes of a resonant four-stage ladder low-pass with
// saturating stages, solved without a delay in its feedback loop, with two one-pole high-passes
// inside the feedback. One step filters one internal sample of all four lanes.
//
//   VendrakOsc::LadderState state{};                 // zero = reset
//   const AM_Vec4 g = VendrakOsc::cutoffCoefficient(cutoff, AM_Vec4(scale));
//   VendrakOsc::LadderOutputs out;
//   VendrakOsc::ladderStep(state, g, resonance, drive, noise, feedbackHighPass, level, out);
//
// Units: cutoffs in semitones on the block's pitch scale (69 is 220 Hz, where the oscillators'
// pitch 69 sounds); the coefficient g is the prewarped tan(pi f / rate); the resonance k runs from
// 0 to 2 for "Res" 0 to 100 (self-oscillation from about 1).
// Thread: plain functions on the caller's state [any]; the audio thread runs them per sample.
#include <cstdint>

#include "AM_FastExp2.h"
#include "AM_Vec4.h"

namespace VendrakOsc {

// 2 pi x 220 Hz: the angular frequency of cutoff 69.
inline constexpr float kCutoffScale = 1382.3008f;
// Normalised angular frequencies above this are held there (about 0.126 of the internal rate).
inline constexpr float kMaxAngle = 0.79f;
// Stage input bound of the saturation: sat(16) is 1 to seven digits, and the polynomial's fifth
// power stays far from the float range.
inline constexpr float kSaturationBound = 16.f;
// The feedback's loop gain 4 k g^4 E^4 F^2 is held below 1 by this margin, so that the solved
// feedback's denominator never reaches 0 (whatever the resonance modulation asks for).
inline constexpr float kMaxLoopGain = 0.95f;
// The resonance is held to 0 .. this: "Res" gives up to 2, its modulation with the patch bus at
// +-10 up to 20 more; beyond, the high-pass output (scaled by 1 - k/4) would only grow louder.
inline constexpr float kMaxResonance = 24.f;

// tan(b) for b up to 0.395 by its first three series terms.
inline float tanSeries(float b) { return b * (1.f + b * b * (0.33333334f + b * b * 0.13333334f)); }

// The coefficient of a cutoff in semitones at an internal rate: angle = min(1382.3008 x
// 2^((cutoff - 69) / 12) / rate, 0.79), g = tan(angle / 2), with fastExp2 and the tangent series.
// angleScale is 1382.3008 / rate.
inline float cutoffCoefficient(float cutoff, float angleScale) {
  float w = fastExp2((cutoff - 69.f) * 0.083333336f) * angleScale;
  if (!(w < kMaxAngle)) w = kMaxAngle;
  return tanSeries(0.5f * w);
}

// The largest coefficient the calibrated table may give (tan of half the largest angle is
// 0.42): whatever a damaged table says, 1 + g stays >= 1.
inline constexpr float kMaxTableCoefficient = 1.f;

// The coefficient of the calibrated table (Vendrak_OscParams::cutoffTable) for a cutoff in
// semitones: the Catmull-Rom segment of point clamp(cutoff, 0, 150) / 6, held to
// 0 .. kMaxTableCoefficient.
[[gnu::always_inline]] inline float tableCoefficient(const float (*table)[4], float cutoff) {
  const AM_Vec4 l = clamp(AM_Vec4(cutoff), AM_Vec4(0.f), AM_Vec4(150.f)) * AM_Vec4(1.f / 6.f);
  const std::int32_t point = toIntTruncate(l)[0];
  const float t = l[0] - float(point);
  const float* e = table[point < 29 ? point : 29];
  const float g = ((e[0] * t - e[1]) * t + e[2]) * t + e[3];
  return clamp(AM_Vec4(g), AM_Vec4(0.f), AM_Vec4(kMaxTableCoefficient))[0];
}

// The feedback high-pass coefficient F = 1 / (1 + tan(pi f / rate)) for the corner f (20, 35
// or 50 Hz by "FiltHP" 0, 1, 2; other values count as 2).
float feedbackHighPassCoefficient(std::int32_t filterHighPass, float internalRate);

// The vector forms of the above, the saturation and the ladder step on four lanes
// (tanSeries, cutoffCoefficient, saturate, LadderState, LadderOutputs, ladderStep).
using LaneVector = AM_Vec4;
#include "Vendrak_OscLadderMath.h"

// The frequencies (Hz) at which four filter lanes ring when they oscillate by themselves: each
// lane runs at resonance 2 ("Res" 100) with silent input and the filter's own noise, at the
// internal rate `internalRate` with the feedback high-pass "FiltHP" 2 (50 Hz, its default), its
// coefficient from the cutoff (semitones) as cutoffCoefficient gives it; after the oscillation
// has settled, its frequency is counted from the zero crossings of the four-pole output over at
// least `cycles` periods. A lane that does not oscillate reports 0. Used to measure the
// calibration reference tables (Vendrak_OscCalibration). [any]
void measureSelfOscillation(const float (&cutoffs)[4], float internalRate, float (&hertz)[4],
                            std::int32_t cycles = 60);

}  // namespace VendrakOsc
