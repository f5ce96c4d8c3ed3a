// AM_Vec4 and AM_Vec4i: four float (or int32) lanes in one 16-byte value, the unit of all
// vectorised signal and pixel code. On x86-64 each is one SSE2 register; elsewhere a plain array
// that the compiler vectorises as it can. Code above this header never uses intrinsics itself.
//
// Loads and stores named `load`/`store` need 16-byte-aligned addresses (the engine's buffers are);
// `loadUnaligned`/`storeUnaligned` take any address. Comparisons give lane masks (all bits set
// where true) for `select`. Header-only and allocation-free: usable on the audio thread. [any]
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define AM_VEC4_SSE2 1
#else
#define AM_VEC4_SSE2 0
#endif

struct AM_Vec4i;

struct alignas(16) AM_Vec4 {
#if AM_VEC4_SSE2
  __m128 v;
  AM_Vec4() : v(_mm_setzero_ps()) {}
  explicit AM_Vec4(__m128 inV) : v(inV) {}
  explicit AM_Vec4(float inAll) : v(_mm_set1_ps(inAll)) {}
  AM_Vec4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

  static AM_Vec4 load(const float* inP) { return AM_Vec4(_mm_load_ps(inP)); }
  static AM_Vec4 loadUnaligned(const float* inP) { return AM_Vec4(_mm_loadu_ps(inP)); }
  void store(float* outP) const { _mm_store_ps(outP, v); }
  void storeUnaligned(float* outP) const { _mm_storeu_ps(outP, v); }
  float operator[](int inLane) const {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    return lanes[inLane & 3];
  }
#else
  float v[4];
  AM_Vec4() : v{0.f, 0.f, 0.f, 0.f} {}
  explicit AM_Vec4(float inAll) : v{inAll, inAll, inAll, inAll} {}
  AM_Vec4(float a, float b, float c, float d) : v{a, b, c, d} {}

  static AM_Vec4 load(const float* inP) { return loadUnaligned(inP); }
  static AM_Vec4 loadUnaligned(const float* inP) { return AM_Vec4(inP[0], inP[1], inP[2], inP[3]); }
  void store(float* outP) const { storeUnaligned(outP); }
  void storeUnaligned(float* outP) const { std::memcpy(outP, v, sizeof v); }
  float operator[](int inLane) const { return v[inLane & 3]; }
#endif
  static AM_Vec4 zero() { return AM_Vec4(); }
};

struct alignas(16) AM_Vec4i {
#if AM_VEC4_SSE2
  __m128i v;
  AM_Vec4i() : v(_mm_setzero_si128()) {}
  explicit AM_Vec4i(__m128i inV) : v(inV) {}
  explicit AM_Vec4i(int32_t inAll) : v(_mm_set1_epi32(inAll)) {}
  AM_Vec4i(int32_t a, int32_t b, int32_t c, int32_t d) : v(_mm_setr_epi32(a, b, c, d)) {}
  void storeUnaligned(int32_t* outP) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outP), v);
  }
#else
  int32_t v[4];
  AM_Vec4i() : v{0, 0, 0, 0} {}
  explicit AM_Vec4i(int32_t inAll) : v{inAll, inAll, inAll, inAll} {}
  AM_Vec4i(int32_t a, int32_t b, int32_t c, int32_t d) : v{a, b, c, d} {}
  void storeUnaligned(int32_t* outP) const { std::memcpy(outP, v, sizeof v); }
#endif
  int32_t operator[](int inLane) const {
    int32_t lanes[4];
    storeUnaligned(lanes);
    return lanes[inLane & 3];
  }
};

#if AM_VEC4_SSE2

inline AM_Vec4 operator+(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_add_ps(a.v, b.v)); }
inline AM_Vec4 operator-(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_sub_ps(a.v, b.v)); }
inline AM_Vec4 operator*(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_mul_ps(a.v, b.v)); }
inline AM_Vec4 operator/(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_div_ps(a.v, b.v)); }
inline AM_Vec4 operator-(AM_Vec4 a) { return AM_Vec4(_mm_xor_ps(a.v, _mm_set1_ps(-0.f))); }
inline AM_Vec4 min(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_min_ps(a.v, b.v)); }
inline AM_Vec4 max(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_max_ps(a.v, b.v)); }
inline AM_Vec4 abs(AM_Vec4 a) { return AM_Vec4(_mm_andnot_ps(_mm_set1_ps(-0.f), a.v)); }
inline AM_Vec4 sqrt(AM_Vec4 a) { return AM_Vec4(_mm_sqrt_ps(a.v)); }
inline AM_Vec4 operator<(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_cmplt_ps(a.v, b.v)); }
inline AM_Vec4 operator<=(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_cmple_ps(a.v, b.v)); }
inline AM_Vec4 operator>(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_cmpgt_ps(a.v, b.v)); }
inline AM_Vec4 operator>=(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_cmpge_ps(a.v, b.v)); }
inline AM_Vec4 operator==(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_cmpeq_ps(a.v, b.v)); }
inline AM_Vec4 operator&(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_and_ps(a.v, b.v)); }
inline AM_Vec4 operator|(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_or_ps(a.v, b.v)); }
// Lanes of `inMask` that are set take `inTrue`, the others `inFalse`.
inline AM_Vec4 select(AM_Vec4 inMask, AM_Vec4 inTrue, AM_Vec4 inFalse) {
  return AM_Vec4(_mm_or_ps(_mm_and_ps(inMask.v, inTrue.v), _mm_andnot_ps(inMask.v, inFalse.v)));
}
// Bit i of the result is set when lane i of the mask is set.
inline int laneMask(AM_Vec4 inMask) { return _mm_movemask_ps(inMask.v); }
// Rounds to the nearest integer, ties to even (the current rounding mode).
inline AM_Vec4i toIntRound(AM_Vec4 a) { return AM_Vec4i(_mm_cvtps_epi32(a.v)); }
inline AM_Vec4i toIntTruncate(AM_Vec4 a) { return AM_Vec4i(_mm_cvttps_epi32(a.v)); }
inline AM_Vec4 toFloat(AM_Vec4i a) { return AM_Vec4(_mm_cvtepi32_ps(a.v)); }
inline AM_Vec4i operator+(AM_Vec4i a, AM_Vec4i b) { return AM_Vec4i(_mm_add_epi32(a.v, b.v)); }
inline AM_Vec4i operator-(AM_Vec4i a, AM_Vec4i b) { return AM_Vec4i(_mm_sub_epi32(a.v, b.v)); }
inline AM_Vec4i operator&(AM_Vec4i a, AM_Vec4i b) { return AM_Vec4i(_mm_and_si128(a.v, b.v)); }
// Every lane shifted left by kBits (0 to 31); bits shifted out are lost.
template <int kBits>
inline AM_Vec4i shiftLeft(AM_Vec4i a) {
  static_assert(kBits >= 0 && kBits < 32);
  return AM_Vec4i(_mm_slli_epi32(a.v, kBits));
}
// The same 128 bits seen as the other type (no conversion of values).
inline AM_Vec4i bitsOf(AM_Vec4 a) { return AM_Vec4i(_mm_castps_si128(a.v)); }
inline AM_Vec4 fromBits(AM_Vec4i a) { return AM_Vec4(_mm_castsi128_ps(a.v)); }
// (a0, a1, b0, b1) and (a2, a3, b2, b3): the halves that hold one stereo frame each.
inline AM_Vec4 lowHalves(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_movelh_ps(a.v, b.v)); }
inline AM_Vec4 highHalves(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(_mm_movehl_ps(b.v, a.v)); }
// Hardware estimates of 1 / a and 1 / sqrt(a), relative error at most 1.5 * 2^-12 (callers that
// need more refine with a Newton step).
inline AM_Vec4 reciprocalEstimate(AM_Vec4 a) { return AM_Vec4(_mm_rcp_ps(a.v)); }
inline AM_Vec4 reciprocalSqrtEstimate(AM_Vec4 a) { return AM_Vec4(_mm_rsqrt_ps(a.v)); }

// Pixel helpers: an AM_Vec4i seen as 16 bytes (four 32-bit pixels, any address), and one
// 32-bit pixel as four float lanes (lane 0 the low byte).
inline AM_Vec4i loadBytes(const void* inP) {
  return AM_Vec4i(_mm_loadu_si128(static_cast<const __m128i*>(inP)));
}
inline void storeBytes(AM_Vec4i a, void* outP) {
  _mm_storeu_si128(static_cast<__m128i*>(outP), a.v);
}
// Each of the 16 bytes becomes (byte x inFactor) >> 8.
inline AM_Vec4i scaleBytes(AM_Vec4i a, std::uint8_t inFactor) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<short>(inFactor));
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a.v, zero), factor), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a.v, zero), factor), 8);
  return AM_Vec4i(_mm_packus_epi16(lo, hi));
}
inline AM_Vec4 unpackBytes(std::uint32_t inWord) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(inWord));
  return AM_Vec4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
}
// Lanes limited to 0..255 (NaN gives 0), truncated toward zero and packed, lane 0 the low byte.
inline std::uint32_t packBytesTruncated(AM_Vec4 a) {
  const __m128 limited = _mm_min_ps(_mm_max_ps(a.v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(limited), _mm_setzero_si128());
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
// The four pixels of 16 bytes (any address) as four float lanes each, lane 0 the low byte.
inline void unpackPixels(AM_Vec4i inBytes, AM_Vec4 outPixels[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(inBytes.v, zero);
  const __m128i hi = _mm_unpackhi_epi8(inBytes.v, zero);
  outPixels[0] = AM_Vec4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
  outPixels[1] = AM_Vec4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
  outPixels[2] = AM_Vec4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
  outPixels[3] = AM_Vec4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
}
// Four pixels packed as packBytesTruncated packs one, pixel 0 in the low four bytes.
inline AM_Vec4i packPixelsTruncated(AM_Vec4 a, AM_Vec4 b, AM_Vec4 c, AM_Vec4 d) {
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
  auto word = [&](AM_Vec4 x) { return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x.v, zero), top)); };
  return AM_Vec4i(
      _mm_packus_epi16(_mm_packs_epi32(word(a), word(b)), _mm_packs_epi32(word(c), word(d))));
}
// Every pixel's colour bytes (the low three) limited to its alpha byte (the high one).
inline AM_Vec4i colourWithinAlpha(AM_Vec4i inPixels) {
  __m128i alpha = _mm_and_si128(inPixels.v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  alpha = _mm_or_si128(alpha, _mm_srli_epi32(alpha, 8));
  alpha = _mm_or_si128(alpha, _mm_srli_epi32(alpha, 16));
  return AM_Vec4i(_mm_min_epu8(inPixels.v, alpha));
}

#else

namespace AM_Vec4Detail {
template <typename F>
inline AM_Vec4 map2(AM_Vec4 a, AM_Vec4 b, F f) {
  return AM_Vec4(f(a.v[0], b.v[0]), f(a.v[1], b.v[1]), f(a.v[2], b.v[2]), f(a.v[3], b.v[3]));
}
inline float maskOf(bool inTrue) {
  uint32_t bits = inTrue ? 0xFFFFFFFFu : 0u;
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}
inline uint32_t bitsOf(float inF) {
  uint32_t bits;
  std::memcpy(&bits, &inF, sizeof bits);
  return bits;
}
inline float fromBits(uint32_t inBits) {
  float out;
  std::memcpy(&out, &inBits, sizeof out);
  return out;
}
}  // namespace AM_Vec4Detail

inline AM_Vec4 operator+(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x + y; });
}
inline AM_Vec4 operator-(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x - y; });
}
inline AM_Vec4 operator*(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x * y; });
}
inline AM_Vec4 operator/(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x / y; });
}
inline AM_Vec4 operator-(AM_Vec4 a) { return AM_Vec4(-a.v[0], -a.v[1], -a.v[2], -a.v[3]); }
// Same lane rules as minps/maxps: the second operand wins when either is NaN.
inline AM_Vec4 min(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline AM_Vec4 max(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline AM_Vec4 abs(AM_Vec4 a) {
  return AM_Vec4(std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3]));
}
inline AM_Vec4 sqrt(AM_Vec4 a) {
  return AM_Vec4(std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3]));
}
#define AM_VEC4_COMPARE(op)                                                                     \
  inline AM_Vec4 operator op(AM_Vec4 a, AM_Vec4 b) {                                            \
    return AM_Vec4Detail::map2(a, b,                                                            \
                               [](float x, float y) { return AM_Vec4Detail::maskOf(x op y); }); \
  }
AM_VEC4_COMPARE(<)
AM_VEC4_COMPARE(<=)
AM_VEC4_COMPARE(>)
AM_VEC4_COMPARE(>=)
AM_VEC4_COMPARE(==)
#undef AM_VEC4_COMPARE
inline AM_Vec4 operator&(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) {
    return AM_Vec4Detail::fromBits(AM_Vec4Detail::bitsOf(x) & AM_Vec4Detail::bitsOf(y));
  });
}
inline AM_Vec4 operator|(AM_Vec4 a, AM_Vec4 b) {
  return AM_Vec4Detail::map2(a, b, [](float x, float y) {
    return AM_Vec4Detail::fromBits(AM_Vec4Detail::bitsOf(x) | AM_Vec4Detail::bitsOf(y));
  });
}
inline AM_Vec4 select(AM_Vec4 inMask, AM_Vec4 inTrue, AM_Vec4 inFalse) {
  AM_Vec4 out;
  for (int i = 0; i < 4; ++i)
    out.v[i] = AM_Vec4Detail::bitsOf(inMask.v[i]) ? inTrue.v[i] : inFalse.v[i];
  return out;
}
inline int laneMask(AM_Vec4 inMask) {
  int bits = 0;
  for (int i = 0; i < 4; ++i) bits |= (AM_Vec4Detail::bitsOf(inMask.v[i]) >> 31) << i;
  return bits;
}
inline AM_Vec4i toIntRound(AM_Vec4 a) {
  return AM_Vec4i(
      static_cast<int32_t>(std::nearbyint(a.v[0])), static_cast<int32_t>(std::nearbyint(a.v[1])),
      static_cast<int32_t>(std::nearbyint(a.v[2])), static_cast<int32_t>(std::nearbyint(a.v[3])));
}
inline AM_Vec4i toIntTruncate(AM_Vec4 a) {
  return AM_Vec4i(static_cast<int32_t>(a.v[0]), static_cast<int32_t>(a.v[1]),
                  static_cast<int32_t>(a.v[2]), static_cast<int32_t>(a.v[3]));
}
inline AM_Vec4 toFloat(AM_Vec4i a) {
  return AM_Vec4(static_cast<float>(a.v[0]), static_cast<float>(a.v[1]), static_cast<float>(a.v[2]),
                 static_cast<float>(a.v[3]));
}
inline AM_Vec4i operator+(AM_Vec4i a, AM_Vec4i b) {
  return AM_Vec4i(a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]);
}
inline AM_Vec4i operator-(AM_Vec4i a, AM_Vec4i b) {
  return AM_Vec4i(a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]);
}
inline AM_Vec4i operator&(AM_Vec4i a, AM_Vec4i b) {
  return AM_Vec4i(a.v[0] & b.v[0], a.v[1] & b.v[1], a.v[2] & b.v[2], a.v[3] & b.v[3]);
}
template <int kBits>
inline AM_Vec4i shiftLeft(AM_Vec4i a) {
  static_assert(kBits >= 0 && kBits < 32);
  AM_Vec4i out;
  for (int i = 0; i < 4; ++i)
    out.v[i] = static_cast<int32_t>(static_cast<uint32_t>(a.v[i]) << kBits);
  return out;
}
inline AM_Vec4i bitsOf(AM_Vec4 a) {
  AM_Vec4i out;
  std::memcpy(out.v, a.v, sizeof out.v);
  return out;
}
inline AM_Vec4 fromBits(AM_Vec4i a) {
  AM_Vec4 out;
  std::memcpy(out.v, a.v, sizeof out.v);
  return out;
}
inline AM_Vec4 lowHalves(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.v[0], a.v[1], b.v[0], b.v[1]); }
inline AM_Vec4 highHalves(AM_Vec4 a, AM_Vec4 b) { return AM_Vec4(a.v[2], a.v[3], b.v[2], b.v[3]); }
inline AM_Vec4 reciprocalEstimate(AM_Vec4 a) {
  return AM_Vec4(1.f / a.v[0], 1.f / a.v[1], 1.f / a.v[2], 1.f / a.v[3]);
}
inline AM_Vec4 reciprocalSqrtEstimate(AM_Vec4 a) { return reciprocalEstimate(sqrt(a)); }

inline AM_Vec4i loadBytes(const void* inP) {
  AM_Vec4i out;
  std::memcpy(out.v, inP, sizeof out.v);
  return out;
}
inline void storeBytes(AM_Vec4i a, void* outP) { std::memcpy(outP, a.v, sizeof a.v); }
inline AM_Vec4i scaleBytes(AM_Vec4i a, std::uint8_t inFactor) {
  uint8_t bytes[16];
  std::memcpy(bytes, a.v, sizeof bytes);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((unsigned(b) * inFactor) >> 8);
  AM_Vec4i out;
  std::memcpy(out.v, bytes, sizeof bytes);
  return out;
}
inline AM_Vec4 unpackBytes(std::uint32_t inWord) {
  return AM_Vec4(float(inWord & 255u), float((inWord >> 8) & 255u), float((inWord >> 16) & 255u),
                 float(inWord >> 24));
}
inline std::uint32_t packBytesTruncated(AM_Vec4 a) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const float v = a.v[i] > 0.0f ? (a.v[i] < 255.0f ? a.v[i] : 255.0f) : 0.0f;
    out |= static_cast<std::uint32_t>(v) << (8 * i);
  }
  return out;
}
inline void unpackPixels(AM_Vec4i inBytes, AM_Vec4 outPixels[4]) {
  for (int i = 0; i < 4; ++i) outPixels[i] = unpackBytes(static_cast<std::uint32_t>(inBytes.v[i]));
}
inline AM_Vec4i packPixelsTruncated(AM_Vec4 a, AM_Vec4 b, AM_Vec4 c, AM_Vec4 d) {
  return AM_Vec4i(
      static_cast<int32_t>(packBytesTruncated(a)), static_cast<int32_t>(packBytesTruncated(b)),
      static_cast<int32_t>(packBytesTruncated(c)), static_cast<int32_t>(packBytesTruncated(d)));
}
inline AM_Vec4i colourWithinAlpha(AM_Vec4i inPixels) {
  AM_Vec4i out;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = static_cast<std::uint32_t>(inPixels.v[i]), a = word >> 24;
    std::uint32_t limited = word & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t c = (word >> shift) & 255u;
      limited |= (c < a ? c : a) << shift;
    }
    out.v[i] = static_cast<int32_t>(limited);
  }
  return out;
}

#endif

inline AM_Vec4& operator+=(AM_Vec4& a, AM_Vec4 b) { return a = a + b; }
inline AM_Vec4& operator-=(AM_Vec4& a, AM_Vec4 b) { return a = a - b; }
inline AM_Vec4& operator*=(AM_Vec4& a, AM_Vec4 b) { return a = a * b; }
// Clamps every lane into [inLow, inHigh]; a NaN lane becomes inLow (max and min pass their second
// operand on NaN), so a clamped value is always finite when the bounds are.
inline AM_Vec4 clamp(AM_Vec4 a, AM_Vec4 inLow, AM_Vec4 inHigh) {
  return min(max(a, inLow), inHigh);
}
inline float horizontalSum(AM_Vec4 a) { return (a[0] + a[1]) + (a[2] + a[3]); }
// The largest whole number not above each lane. Lanes of 2^23 and more in magnitude are whole
// already and pass unchanged, as do infinities; a NaN lane stays NaN.
inline AM_Vec4 floor(AM_Vec4 a) {
  const AM_Vec4 truncated = toFloat(toIntTruncate(a));
  const AM_Vec4 below = truncated - (AM_Vec4(1.f) & (truncated > a));
  return select(abs(a) < AM_Vec4(8388608.f), below, a);
}
