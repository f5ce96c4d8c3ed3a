#pragma once
// fastExp2: a fast approximation of 2^x for turning offsets in octaves into factors (rates,
// pitches, modulation depths), as one float or four lanes at once:
//
//   float factor = fastExp2(rateOctaves);            // per chunk
//   AM_Vec4 q = fastExp2(fmDepth * source);          // per sample, four lanes
//
// x is split into n, the integer nearest to x - 0.5 (ties to even), and f = x - n in [0, 1];
// 2^f comes from a cubic and n is added to the exponent. So whole numbers come out exactly for
// even x (1 at 0, 4 at 2, 0.25 at -2) and at the top of the cubic for odd x (2.0000002 at 1,
// 0.50000006 at -1); the relative error stays below 1.6e-4 in between.
//
// x is first held to -126..127, where the result is a positive normal float (NaN counts as
// -126): without it the exponent add runs into the sign bit and a large x gives a tiny or
// negative factor. Header-only, no library call, no allocation: usable on the audio thread.
// Thread: [any].
#include <cstdint>
#include <cstring>

#include "AM_Vec4.h"

namespace AM_FastExp2Detail {
constexpr float kLowest = -126.f;
constexpr float kHighest = 127.f;
constexpr float kRoundingBias = 12582912.f;  // 1.5 * 2^23: adding it rounds to an integer
constexpr std::int32_t kRoundingBiasBits = 0x4B400000;
constexpr float kC3 = 0.079440236f, kC2 = 0.22449434f, kC1 = 0.69606566f;
}  // namespace AM_FastExp2Detail

inline float fastExp2(float x) {
  using namespace AM_FastExp2Detail;
  if (!(x >= kLowest)) x = kLowest;
  if (x > kHighest) x = kHighest;
  const float biased = (x - 0.5f) + kRoundingBias;
  std::int32_t n;
  std::memcpy(&n, &biased, sizeof n);
  n -= kRoundingBiasBits;
  const float f = x - float(n);
  const float p = ((kC3 * f + kC2) * f + kC1) * f + 1.f;
  std::int32_t bits;
  std::memcpy(&bits, &p, sizeof bits);
  bits += n * (1 << 23);
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

inline AM_Vec4 fastExp2(AM_Vec4 x) {
  using namespace AM_FastExp2Detail;
  // max passes its second operand on NaN, so a NaN lane becomes the low bound.
  x = min(max(x, AM_Vec4(kLowest)), AM_Vec4(kHighest));
  const AM_Vec4i n =
      bitsOf((x - AM_Vec4(0.5f)) + AM_Vec4(kRoundingBias)) - AM_Vec4i(kRoundingBiasBits);
  const AM_Vec4 f = x - toFloat(n);
  const AM_Vec4 p = ((AM_Vec4(kC3) * f + AM_Vec4(kC2)) * f + AM_Vec4(kC1)) * f + AM_Vec4(1.f);
  return fromBits(bitsOf(p) + shiftLeft<23>(n));
}
