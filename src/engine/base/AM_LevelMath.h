#pragma once
// Level helper of the render path: a fast decibel conversion for the level meters.
//
//   float db = AM_LevelMath::fastDecibels(peak);      // -120 below 0.00001
//
// Units: linear amplitude in, decibels out. Thread: [any]; neither allocates nor locks.
#include <cstdint>

namespace AM_LevelMath {

// -120 for values below 0.00001 (and for NaN); otherwise an approximation of 20 log10(value)
// within about 0.2 dB, from the float's exponent and a parabola over its mantissa.
float fastDecibels(float value);

}  // namespace AM_LevelMath
