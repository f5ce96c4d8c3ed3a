#pragma once
// The constant tables of the oscillator block (Vendrak_Osc): the patch-source list that every
// patch selector of the block and its fronts indexes, which of those sources this product
// computes, the phase-distortion shapes, the modulation-resolution factors, the fractal window
// constants and the single-cycle cosine the oscillators read.
//
//   const ValueName* names = VendrakOsc::patchSourceNames();   // 76 names, 75 published
//   if (!VendrakOsc::isPatchSourceAvailable(selector)) selector = 0;
//   const float* cycle = VendrakOsc::cosineTable();            // 2052 floats
//
// Every table is built once per process, before first use, on whichever thread asks first
// (thread-safe one-time initialisation); afterwards they are read-only. Thread: [any].
#include <cstdint>

#include "AM_ValueNames.h"

namespace VendrakOsc {

// Patch sources: the block publishes 75 (selectors range 0 to 74); the list holds one more.
inline constexpr std::int32_t kPatchSourceCount = 75;
inline constexpr std::int32_t kPatchListLength = 76;

// Indices of the patch bus (names in patchSourceNames()).
enum PatchSource : std::int32_t {
  kNone = 0,
  kCurrent = 1,
  kPink = 2,
  kWhite = 3,
  kOscRaw1 = 4,  // .. kOscRaw1 + 3
  kOsc1 = 8,     // .. kOsc1 + 3
  kLowpass1 = 12,
  kHighpass1 = 13,
  kLowpass2 = 14,
  kHighpass2 = 15,
  kMultiple1 = 16,  // .. + 3
  kInverter1 = 20,
  kInverter2 = 21,
  kRectifier1 = 22,
  kRectifier2 = 23,
  kLag1A = 24,  // Lag1A, Lag1B, Lag2A, Lag2B
  kSeq4 = 28,   // Seq4, Seq8, Seq12, Seq16
  kSeq16 = 31,
  kAdsr1 = 32,  // .. + 3
  kModWheel = 36,
  kPitchWheel = 37,
  kVelocity = 38,
  kKey1 = 39,
  kPressure = 40,
  kBreath = 41,
  kGate = 42,
  kXPress = 43,
  kBP1 = 44,
  kBP2 = 45,
  kLP6_1 = 46,
  kLP6_2 = 47,
  kLP12_1 = 48,
  kLP12_2 = 49,
  kLP18_1 = 50,
  kLP18_2 = 51,
  kLfo1Tri = 52,
  kLfo2Tri = 53,
  kQuantiser1 = 54,
  kSampleHold1 = 55,
  kLfo1Sqr = 56,
  kLfo2Sqr = 57,
  kLfo1Rnd = 58,
  kLfo2Rnd = 59,
  kFilter3LP = 60,
  kFilter4LP = 61,
  kFilter3HP = 62,
  kFilter4HP = 63,
  kFilter3BP = 64,
  kFilter4BP = 65,
  kMap1 = 66,
  kMap2 = 67,
  kRamp1 = 68,
  kRamp2 = 69,
  kKey2 = 70,
  kNotAvailable = 71,
  kRandom = 72,
  kAlternate = 73,
  kStackIndex = 74,
};

// The 76 names ("none" .. "StackIndex", then an unpublished "n/a").
const ValueName* patchSourceNames();
// Whether this product computes a patch source; false outside 0 .. 74. A selector naming a
// source that is not available reads "none".
bool isPatchSourceAvailable(std::int32_t source);

// Phase-distortion shapes: 8 rows of 13 values s0 .. s12 ("Saw", "Square", "Impulse", "2Pulse",
// "HalfSaw", "Res I", "Res II", "Res III"); s11 is kept but not used.
inline constexpr std::int32_t kShapeRows = 8;
inline constexpr std::int32_t kShapeValues = 13;
const float (&phaseDistortionShape(std::int32_t row))[kShapeValues];

// Phase-modulation resolution by "PMRes" (values outside 0 .. 7 count as 0): A is a phase offset
// per unit of modulation, B a phase added per internal sample (still to be multiplied by
// 4 / (sample rate x oversampling)), C a relative change of the increment.
struct PhaseModResolution {
  float offset;    // A
  float linear;    // B
  float relative;  // C
};
PhaseModResolution phaseModResolution(std::int32_t pmRes);
// Octaves per unit of "FMDpt" x source by "FMRes" (values outside 0 .. 2 count as 0): 1/600,
// 1/120, 1/12, so that a depth of 50 with a source at 1 gives 1, 5 or 50 semitones.
float frequencyModResolution(std::int32_t fmRes);

// The fractal window constants (O, P, N) by "FType" (values outside 0 .. 3 count as 0 "off").
struct FractalWindow {
  float offset;  // O
  float slope;   // P
  float scale;   // N
};
FractalWindow fractalWindow(std::int32_t fractalType);

// One cycle of -cos(2 pi j / 2048) for j = 0 .. 2051 (four guard points for the interpolation).
inline constexpr std::int32_t kCycleLength = 2048;
inline constexpr std::int32_t kCycleStride = 2052;
const float* cosineTable();

// A tap map of the modulation mapper: kTapCopies consecutive cycles of kCycleStride floats,
// copy 0 the full table and copy k keeping the harmonics up to 2^(10 - k).
inline constexpr std::int32_t kTapCopies = 10;

}  // namespace VendrakOsc
