// Pixel arithmetic on AM_Vec4i (four 32-bit premultiplied pixels, bytes blue, green, red, alpha)
// for the drawing code's inner loops, kept apart from AM_Vec4.h, which the audio code includes.
// Header-only and allocation-free. [any]
#pragma once

#include <cstdint>
#include <cstring>

#include "AM_Vec4.h"

// x / 255 correctly rounded, x = byte x byte (at most 255 x 255): (t + (t >> 8)) >> 8 with
// t = x + 128, exact over that whole range and within 16 bits, so it also serves 16-bit lanes.
// Dividing by 256 instead would darken every byte above 127 by one level when nothing is drawn.
inline constexpr unsigned divide255(unsigned inProduct) {
  const unsigned t = inProduct + 128u;
  return (t + (t >> 8)) >> 8;
}

#if AM_VEC4_SSE2

// True when all sixteen bytes are 0 (four empty pixels).
inline bool isZero(AM_Vec4i inPixels) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(inPixels.v, _mm_setzero_si128())) == 0xFFFF;
}

// The premultiplied "over" of four source pixels on four destination pixels, byte by byte:
// d x (255 - a) / 255 rounded, + min(s, a), a the source pixel's alpha. The sum never passes 255;
// an empty source leaves the destination as it is and an opaque one replaces it.
inline AM_Vec4i overPixels(AM_Vec4i inDestination, AM_Vec4i inSource) {
  const __m128i zero = _mm_setzero_si128();
  // Four empty source pixels (most of a live display's image) change nothing.
  if (isZero(inSource)) return inDestination;
  __m128i alpha = _mm_srli_epi32(inSource.v, 24);
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi32(-1));
  const __m128i half = _mm_set1_epi16(128);
  auto scaled = [&](__m128i d, __m128i k) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, k), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i lo =
      scaled(_mm_unpacklo_epi8(inDestination.v, zero), _mm_unpacklo_epi8(keep, zero));
  const __m128i hi =
      scaled(_mm_unpackhi_epi8(inDestination.v, zero), _mm_unpackhi_epi8(keep, zero));
  return AM_Vec4i(_mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_min_epu8(inSource.v, alpha)));
}

#else

inline bool isZero(AM_Vec4i inPixels) {
  std::uint64_t w[2];
  std::memcpy(w, inPixels.v, sizeof w);
  return (w[0] | w[1]) == 0;
}

// The same, byte by byte.
inline AM_Vec4i overPixels(AM_Vec4i inDestination, AM_Vec4i inSource) {
  std::uint8_t d[16], s[16];
  std::memcpy(d, inDestination.v, sizeof d);
  std::memcpy(s, inSource.v, sizeof s);
  for (int i = 0; i < 16; ++i) {
    const unsigned a = s[(i & ~3) + 3], c = s[i] < a ? s[i] : a;
    d[i] = static_cast<std::uint8_t>(divide255(d[i] * (255u - a)) + c);
  }
  AM_Vec4i out;
  std::memcpy(out.v, d, sizeof d);
  return out;
}

#endif
