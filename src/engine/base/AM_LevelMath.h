#pragma once
// Level helpers of the render path: a fast decibel conversion for the level meters and a
// cleaner that keeps denormal and non-finite samples out of the host's buffers.
//
//   float db = AM_LevelMath::fastDecibels(peak);      // -120 below 0.00001
//   AM_LevelMath::cleanFloats(chunk, 64 / 4);          // groups of four floats
//
// Units: linear amplitude in, decibels out. Thread: [any]; neither allocates nor locks.
#include <cstdint>

namespace AM_LevelMath {

// -120 for values below 0.00001 (and for NaN); otherwise an approximation of 20 log10(value)
// within about 0.2 dB, from the float's exponent and a parabola over its mantissa.
float fastDecibels(float value);

// Replaces every float whose exponent bits are all 0 (zero, denormal) or all 1 (infinite, NaN)
// by 0 in groups x 4 floats.
void cleanFloats(float* buffer, std::int32_t groups);

}  // namespace AM_LevelMath
