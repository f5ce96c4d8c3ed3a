#pragma once
// The calibration of the oscillator block's filter: which cutoff makes the resonance sound at a
// pitch, at the block's sample rate and oversampling, turned into the table of Catmull-Rom
// segments that the filter reads its coefficient from (one segment per 6 semitones).
//
//   float table[VendrakOsc::kCalibrationPoints][4];
//   if (VendrakOsc::buildCutoffTable(48000.f, 0, table)) ...   // 2x oversampling
//
// Fourteen reference tables (quality 0 and 1 at 22050, 32000, 44100, 48000, 88200, 96000 and
// 192000 Hz) hold, for the pitches 42 to 126, the measured cutoff; the rate's two neighbouring
// tables are interpolated (and extrapolated below 22050 and above 192000), the deviation of the
// cutoff from the pitch is continued linearly below 42 and above 126, and each point's coefficient
// becomes a segment.
//
// Units: pitches and cutoffs in semitones on the block's pitch scale (69 is 220 Hz); rates in Hz.
// Thread: plain functions [any].
#include <cstdint>

#include "Vendrak_OscParams.h"

namespace VendrakOsc {

// Pitches 0, 6, .. 174 (the last two points of a table are empty).
inline constexpr std::int32_t kPitchPoints = 30;
inline constexpr float kPitchStep = 6.f;

struct ReferencePoint {
  float pitch;
  float cutoff;
  bool measured;  // a measured point; the others have cutoff = pitch
};

// The reference rates, in table order.
inline constexpr std::int32_t kReferenceRateCount = 7;
inline constexpr float kReferenceRates[kReferenceRateCount] = {22050.f, 32000.f, 44100.f, 48000.f,
                                                               88200.f, 96000.f, 192000.f};

// Reference table of a quality (0 or 1) and rate index (0 .. kReferenceRateCount - 1); null
// otherwise.
const ReferencePoint* referenceTable(std::int32_t quality, std::int32_t rateIndex);

// The two reference rates a rate interpolates between, and the fraction from the lower to the
// upper one (not clamped: rates below 22050 and above 192000 extrapolate).
struct ReferenceChoice {
  std::int32_t lower;  // rate index
  std::int32_t upper;
  float fraction;
};
ReferenceChoice chooseReferences(float sampleRate);

// The cutoffs of the 30 pitch points for a rate and quality after interpolation and the linear
// continuation of the deviation; false (nothing written) for a quality other than 0 or 1.
bool calibratedCutoffs(float sampleRate, std::int32_t quality, float (&cutoffs)[kPitchPoints]);

// The coefficient table for a rate and quality (oversampling 2x for quality 0, 4x for 1): per
// point i with coefficient g_i = cutoffCoefficient(cutoff_i), the segment A = 2(g_i - g_i+1) +
// m0 + m1, B = 3(g_i - g_i+1) + 2 m0 + m1, C = m0, D = g_i with the tangents m0 = (g_i+1 -
// g_i-1) / 2 and m1 = (g_i+2 - g_i) / 2 (missing neighbours repeat the end value). The two
// entries past the points are cleared. False (table untouched) for a quality other than 0 or 1.
bool buildCutoffTable(float sampleRate, std::int32_t quality,
                      float (&table)[kCalibrationPoints][4]);

// The Catmull-Rom interpolation of values at the whole positions 0 .. count - 1 at a position
// (held to that range; neighbours past the ends repeat the end value).
float catmullRom(const float* values, std::int32_t count, float position);

}  // namespace VendrakOsc
