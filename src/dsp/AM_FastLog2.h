#pragma once
// fastLog2 and fastLinearToDecibel: cheap logarithms for displays and pitch conversion, where a
// few thousandths of an octave or a tenth of a decibel do not show:
//
//   float level = fastLinearToDecibel(std::sqrt(power));   // a spectrum column's height
//   float octaves = fastLog2(frequency) - fastLog2(440.f);
//
// fastLog2 reads v's exponent e (biased, 8 bits) and its mantissa m scaled into [1, 2), and
// fits the mantissa's logarithm with a parabola through 1 -> 0 and 2 -> 1:
// (2 - m/3) * m - 2/3 + (e - 128). Powers of two come out within float rounding; in between the
// error stays below 0.01 octaves. v <= 0 and NaN give 0, as the callers treat "no signal".
// fastLinearToDecibel scales it by 6.0377364 (the parabola's best fit to 20 * log10 over an
// octave) and gives -120 below 0.00001 (and for NaN), the floor of every level display.
// Header-only, no library call, no allocation. Thread: [any].
#include <cstdint>
#include <cstring>

inline float fastLog2(float v) {
  if (!(v > 0.f)) return 0.f;
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const float e = float((bits >> 23) & 0xFFu);
  const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;  // exponent of 1.0
  float m;
  std::memcpy(&m, &mantissaBits, sizeof m);
  return (2.f - m / 3.f) * m - 2.f / 3.f + (e - 128.f);
}

inline float fastLinearToDecibel(float x) {
  if (!(x >= 0.00001f)) return -120.f;
  return fastLog2(x) * 6.0377364f;
}
