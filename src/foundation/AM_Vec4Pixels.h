// Pixel arithmetic on AM_Vec4i (four 32-bit premultiplied pixels, bytes blue, green, red, alpha)
// for the drawing code's inner loops, kept apart from AM_Vec4.h, which the audio code includes.
// Header-only and allocation-free. [any]
#pragma once

#include <cstdint>
#include <cstring>

#include "AM_Vec4.h"

#if AM_VEC4_SSE2

// The premultiplied "over" of four source pixels on four destination pixels, byte by byte:
// ((d x (255 - a) + 127) >> 8) + min(s, a), a the source pixel's alpha. The sum never passes 255.
inline AM_Vec4i overPixels(AM_Vec4i inDestination, AM_Vec4i inSource) {
  const __m128i zero = _mm_setzero_si128();
  // Four empty source pixels (most of a live display's image): the formula reduces to
  // d - (d > 127), a few steps instead of the widening multiply.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(inSource.v, zero)) == 0xFFFF) {
    const __m128i high = _mm_and_si128(_mm_srli_epi16(inDestination.v, 7), _mm_set1_epi8(1));
    return AM_Vec4i(_mm_sub_epi8(inDestination.v, high));
  }
  __m128i alpha = _mm_srli_epi32(inSource.v, 24);
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
  alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
  const __m128i keep = _mm_xor_si128(alpha, _mm_set1_epi32(-1));
  const __m128i half = _mm_set1_epi16(127);
  auto scaled = [&](__m128i d, __m128i k) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, k), half), 8);
  };
  const __m128i lo =
      scaled(_mm_unpacklo_epi8(inDestination.v, zero), _mm_unpacklo_epi8(keep, zero));
  const __m128i hi =
      scaled(_mm_unpackhi_epi8(inDestination.v, zero), _mm_unpackhi_epi8(keep, zero));
  return AM_Vec4i(_mm_add_epi8(_mm_packus_epi16(lo, hi), _mm_min_epu8(inSource.v, alpha)));
}

#else

// The same, byte by byte.
inline AM_Vec4i overPixels(AM_Vec4i inDestination, AM_Vec4i inSource) {
  std::uint8_t d[16], s[16];
  std::memcpy(d, inDestination.v, sizeof d);
  std::memcpy(s, inSource.v, sizeof s);
  for (int i = 0; i < 16; ++i) {
    const unsigned a = s[(i & ~3) + 3], c = s[i] < a ? s[i] : a;
    d[i] = static_cast<std::uint8_t>(((d[i] * (255u - a) + 127u) >> 8) + c);
  }
  AM_Vec4i out;
  std::memcpy(out.v, d, sizeof d);
  return out;
}

#endif
