#pragma once
// frequencyToNoteFast and noteToFrequencyFast: pitch conversions for oscillators and displays
// where speed matters more than the last digits, built on fastLog2 and fastExp2:
//
//   float note = frequencyToNoteFast(handleHz) - 33.f;   // an EQ handle's port value
//   float hz = noteToFrequencyFast(note + 57.f);          // back, two octaves lower
//
// frequencyToNoteFast measures from 440 Hz = note 69 through fastLog2 on both sides, so 440 Hz
// is exactly 69 and every octave exactly 12 notes; 0 Hz, negative frequencies and NaN give the
// note of fastLog2's 0, -36.43359375.
// noteToFrequencyFast is 110 * 2^((note - 69) / 12) through fastExp2: its reference is 110 Hz at
// note 69 (two octaves below the other's), so the two are not each other's inverse. Note 69 is
// exactly 110 Hz, a whole number of octaves away within fastExp2's cubic (81 -> 220.00003).
//
// Header-only, no library call, no allocation: usable on the audio thread. Thread: [any].
#include "AM_FastExp2.h"
#include "AM_FastLog2.h"

inline float frequencyToNoteFast(float frequency) {
  // Through the same approximation as the frequency, so that 440 Hz lands exactly on 69.
  static const float reference = fastLog2(440.f);
  return (fastLog2(frequency) - reference) * 12.f + 69.f;
}

inline float noteToFrequencyFast(float note) { return fastExp2((note - 69.f) / 12.f) * 110.f; }
