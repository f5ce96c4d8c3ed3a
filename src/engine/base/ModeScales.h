#pragma once
// The scales by which a mode parameter sets what another parameter of its module means: the
// LFO's cycles per "Sync" value, the oscillators' fine-tune and frequency-modulation laws, the
// clocked tune and the glide time. The modules run by them and the editor's readouts show values
// in the units they give (AM_ModeValueToStringObject), so both read the same numbers.
//
//   const double hz = ModeScales::kLfoPerSecond[-sync - 1] * std::exp2(rate);   // sync -1 .. -3
//
// Thread: [any]; constants only.
#include <cstdint>

namespace ModeScales {

// Cycles per second of the LFO's "Sync" values -1 to -3 ("10s", "1s", "0.1s").
inline constexpr double kLfoPerSecond[3] = {0.1, 1.0, 10.0};
// Cycles per quarter note of the "Sync" values 0 to 23 ("1/64" ... "8/1").
inline constexpr double kLfoPerQuarter[24] = {
    16.0,      8.0,       4.0,       2.0,       1.0,  0.5,     0.25,       16.0 / 3.0,
    8.0 / 3.0, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 6.0,  3.0,     1.5,        0.75,
    0.375,     0.125,     1.0 / 12., 0.0625,    0.05, 1. / 24, 1.0 / 28.0, 0.03125};
inline constexpr std::int32_t kLfoFirstSync = -3;
inline constexpr std::int32_t kLfoLastSync = 23;

// Octaves per unit of an oscillator's "FMDpt" by its "FMRes" ("Cents", "5 Semi", "50 Semi").
inline constexpr float kFmOctavesPerUnit[3] = {1.f / 600.f, 1.f / 120.f, 1.f / 12.f};
// Semitones per unit of "Fine" in its fine type "Cents", and hertz per unit in "5 Hertz".
inline constexpr float kFineSemitonesPerUnit = 0.02f;
inline constexpr float kFineHertzPerUnit = 0.1f;
// The clocked tune and the fine type "Beats" run at value x tempo / 480 Hz: value / 8 cycles per
// quarter note.
inline constexpr float kClockedUnitsPerBeat = 8.f;
// A glide at "Glide" 100 takes this many seconds ((Glide / 100)^3 of them); with the glide mode
// "rate" that is the time per octave.
inline constexpr float kGlideFullSeconds = 4.f;

}  // namespace ModeScales
