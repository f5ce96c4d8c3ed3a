#pragma once
// The step editor's arithmetic on a row of step values (-1 .. +1): the step-count table of the
// "NumSteps" index, the process-wide random generator, the shapes, and the whole-row commands.
// Pure functions over fixed arrays of kMaxSteps floats; the control (AM_View_GenericStep) decides
// which steps a command may change and sends the result.
//
//   float steps[AM_StepEdits::kMaxSteps];
//   AM_StepEdits::fillShape(steps, 16, AM_StepEdits::Shape::kSine);  // 8 periods over 128
//   AM_StepEdits::quantise(steps, 4);                                  // 9 levels
//
// Thread: [editor]. The random generator's state is process-wide and unguarded: every step
// editor of the process runs on the editor thread.
#include <cstdint>

namespace AM_StepEdits {

inline constexpr std::int32_t kMaxSteps = 128;
inline constexpr std::int32_t kTableSize = 18;
// Step counts of the "NumSteps" indices 0 .. 17.
inline constexpr std::int32_t kStepCountTable[kTableSize] = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                             11, 12, 16, 24, 32, 48, 64, 96, 128};

// A number as a whole step index or count: truncated toward zero, NaN as 0, held to lo .. hi.
std::int32_t wholeIn(float value, std::int32_t lo, std::int32_t hi);
// The step count of a "NumSteps" index (held to 0 .. 17).
std::int32_t countOfIndex(float index);

// The process-wide generator: a draw in 0 .. 1 (the mantissa of its second word under the
// exponent of 1.0, minus 1). resetRandom() puts it back to its state at load.
float nextRandom();
void resetRandom();

// Every value into -1 .. +1; a NaN becomes 0.
void clampAll(float* steps, std::int32_t count);

enum class Shape : std::int32_t { kRamp, kTriangle, kSine, kCosine, kRoot, kQuadric };
// The active steps 0 .. count-1 take the shape, and the rest of the kMaxSteps repeat them.
void fillShape(float* steps, std::int32_t count, Shape shape);
// Each of the kMaxSteps values to one of 2q + 1 levels.
void quantise(float* steps, std::int32_t q);
// Values 1 .. kMaxSteps-2 from the old row: 0.2 x (left + right) + 0.6 x own.
void soften(float* steps, const float* old);
// The considered active values (those with a set flag when flags is not null) stretched onto
// -1 .. +1 (unipolar: 0 .. 1); nothing when they are all equal or none is considered.
void normalize(float* steps, std::int32_t count, const std::int32_t* flags, bool unipolar);
// Additive resynthesis: the first 64 values are the amplitudes of harmonics 1 .. 64 with random
// phases; the result, scaled to a peak of 1 when the peak exceeds 0.001, replaces all kMaxSteps.
void spectralize(float* steps);

}  // namespace AM_StepEdits
