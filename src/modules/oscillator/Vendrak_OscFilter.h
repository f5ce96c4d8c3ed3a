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
inline AM_Vec4 tanSeries(AM_Vec4 b) {
  const AM_Vec4 b2 = b * b;
  return b * (AM_Vec4(1.f) + b2 * (AM_Vec4(0.33333334f) + b2 * AM_Vec4(0.13333334f)));
}

// The coefficient of a cutoff in semitones at an internal rate: angle = min(1382.3008 x
// 2^((cutoff - 69) / 12) / rate, 0.79), g = tan(angle / 2), with fastExp2 and the tangent series.
// angleScale is 1382.3008 / rate.
inline float cutoffCoefficient(float cutoff, float angleScale) {
  float w = fastExp2((cutoff - 69.f) * 0.083333336f) * angleScale;
  if (!(w < kMaxAngle)) w = kMaxAngle;
  return tanSeries(0.5f * w);
}
inline AM_Vec4 cutoffCoefficient(AM_Vec4 cutoff, AM_Vec4 angleScale) {
  const AM_Vec4 w = min(fastExp2((cutoff - AM_Vec4(69.f)) * AM_Vec4(0.083333336f)) * angleScale,
                        AM_Vec4(kMaxAngle));
  return tanSeries(AM_Vec4(0.5f) * w);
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

// sat(v) = p / sqrt(1 + p^2), p = v (1 + v^2 (0.16489087 + v^2 0.00985468)): close to tanh. The
// reciprocal square root is the hardware estimate refined by one Newton step; the input is
// held to +-kSaturationBound (a NaN lane reads as the lower bound). Always inlined: an out-of-line
// copy may come from a unit compiled without optimisation (a test), and the linker keeps one.
[[gnu::always_inline]] inline AM_Vec4 saturate(AM_Vec4 v) {
  v = clamp(v, AM_Vec4(-kSaturationBound), AM_Vec4(kSaturationBound));
  const AM_Vec4 v2 = v * v;
  const AM_Vec4 p = v * (AM_Vec4(1.f) + v2 * (AM_Vec4(0.16489087f) + v2 * AM_Vec4(0.00985468f)));
  const AM_Vec4 d = AM_Vec4(1.f) + p * p;
  const AM_Vec4 e = reciprocalSqrtEstimate(d);
  const AM_Vec4 r = e * (AM_Vec4(1.5f) - AM_Vec4(0.5f) * d * e * e);
  return p * r;
}

// The state of four lanes: the stages' integrator states and the two feedback high-passes.
struct alignas(16) LadderState {
  AM_Vec4 s1, s2, s3, s4;
  AM_Vec4 h1, h2;
};

// One step's outputs (before the block writes them to its patch sources).
struct alignas(16) LadderOutputs {
  AM_Vec4 lowpass;   // four-pole, o y4
  AM_Vec4 highpass;  // (1 - k/4) sat((y1 - (x + y2)/2) o)
  AM_Vec4 bandpass;  // o (y1 - y2)
  AM_Vec4 pole1;     // o y1
  AM_Vec4 pole2;     // o y2
  AM_Vec4 pole3;     // o y3
};

// One sample of four lanes. g: coefficients; k: resonance (0 .. 2, modulated up to
// kMaxResonance);
// input: the filter's input times its gain a (before the resonance boost); noise: the white
// noise of this frame, added at 0.0001; highPass: F; level: the output level 1 / a^(1/4).
[[gnu::always_inline]] inline void ladderStep(LadderState& st, AM_Vec4 g, AM_Vec4 k, AM_Vec4 input,
                                              AM_Vec4 noise, AM_Vec4 highPass, AM_Vec4 level,
                                              LadderOutputs& out) {
  const AM_Vec4 one(1.f);
  // E = 1 / (1 + g): the estimate refined by one Newton step.
  const AM_Vec4 d = one + g;
  AM_Vec4 e = reciprocalEstimate(d);
  e = e * (AM_Vec4(2.f) - d * e);
  k = clamp(k, AM_Vec4(0.f), AM_Vec4(kMaxResonance));
  const AM_Vec4 u = input * (one + k) + AM_Vec4(0.0001f) * noise;

  // The fourth stage as the states alone would give it, through the feedback high-passes.
  AM_Vec4 y = (g * saturate(u) + st.s1) * e;
  y = (g * y + st.s2) * e;
  y = (g * y + st.s3) * e;
  const AM_Vec4 predicted = (g * y + st.s4) * e;
  const AM_Vec4 q = ((predicted - st.h1) * highPass + st.h2) * highPass;
  const AM_Vec4 ge = g * e;
  const AM_Vec4 ge2 = ge * ge;
  const AM_Vec4 loop =
      min(AM_Vec4(4.f) * k * ge2 * ge2 * highPass * highPass, AM_Vec4(kMaxLoopGain));
  const AM_Vec4 feedback = q / (one - loop);

  const AM_Vec4 x = u - AM_Vec4(4.f) * k * saturate(feedback);
  const AM_Vec4 y1 = (AM_Vec4(4.f) * g * saturate(AM_Vec4(0.25f) * x) + st.s1) * e;
  const AM_Vec4 y2 = (AM_Vec4(3.f) * g * saturate(y1 * AM_Vec4(0.33333334f)) + st.s2) * e;
  const AM_Vec4 y3 = (AM_Vec4(2.f) * g * saturate(AM_Vec4(0.5f) * y2) + st.s3) * e;
  const AM_Vec4 y4 = (g * saturate(y3) + st.s4) * e;
  st.s1 = AM_Vec4(2.f) * y1 - st.s1;
  st.s2 = AM_Vec4(2.f) * y2 - st.s2;
  st.s3 = AM_Vec4(2.f) * y3 - st.s3;
  st.s4 = AM_Vec4(2.f) * y4 - st.s4;

  const AM_Vec4 hp1 = (y4 - st.h1) * highPass;
  st.h1 = AM_Vec4(2.f) * (y4 - hp1) - st.h1;
  const AM_Vec4 hp2 = (hp1 - st.h2) * highPass;
  st.h2 = AM_Vec4(2.f) * (hp1 - hp2) - st.h2;

  out.lowpass = level * y4;
  out.highpass = (one - AM_Vec4(0.25f) * k) * saturate((y1 - AM_Vec4(0.5f) * (x + y2)) * level);
  out.bandpass = level * (y1 - y2);
  out.pole1 = level * y1;
  out.pole2 = level * y2;
  out.pole3 = level * y3;
}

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
