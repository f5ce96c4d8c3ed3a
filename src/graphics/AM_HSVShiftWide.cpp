#include "AM_HSVShiftWide.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AM_HSV_WIDE 1
#else
#define AM_HSV_WIDE 0
#endif

namespace AM_HSVShiftWide {

#if AM_HSV_WIDE

namespace {

// AVX2 only, no FMA: a fused multiply-add would round once where the four-pixel form rounds
// twice.
#define AM_HSV_LANES [[gnu::target("avx2"), gnu::always_inline]] inline

// The comparisons of the SSE2 form (ordered: false where a lane is NaN).
AM_HSV_LANES __m256 hsvLess(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
AM_HSV_LANES __m256 hsvAtLeast(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
AM_HSV_LANES __m256 hsvEqual(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }

// Lanes of the mask (all bits set or none) take `yes`, the others `no`.
AM_HSV_LANES __m256 hsvSelect(__m256 mask, __m256 yes, __m256 no) {
  return _mm256_blendv_ps(no, yes, mask);
}

// Lanes below 0 become 0, lanes of 1 or more become 1.
AM_HSV_LANES __m256 hsvClampUnit(__m256 x) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  return hsvSelect(hsvLess(x, zero), zero, hsvSelect(hsvAtLeast(x, one), one, x));
}

// The colour of the lane's hue sector (`at` holds the masks of sectors 0 to 4).
AM_HSV_LANES __m256 hsvPick(const __m256 (&at)[5], __m256 c0, __m256 c1, __m256 c2, __m256 c3,
                            __m256 c4, __m256 rest) {
  return hsvSelect(
      at[0], c0,
      hsvSelect(at[1], c1, hsvSelect(at[2], c2, hsvSelect(at[3], c3, hsvSelect(at[4], c4, rest)))));
}

// One channel of the eight words as a fraction of 255.
AM_HSV_LANES __m256 hsvChannel(__m256i words, int shift) {
  const __m256i bytes =
      _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(255));
  return _mm256_div_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(255.0f));
}

// trunc(u x n) of the exact product for u limited to 0..1 and a whole n up to 255, as the
// four-pixel form finds it: the float product differs only where it rounds up onto a whole
// number, and there the product split into a high part (16 bits times 8, exact) and the rest
// says whether it lies below.
AM_HSV_LANES __m256i hsvTruncProduct(__m256 u, __m256 n) {
  const __m256 zero = _mm256_setzero_ps();
  u = _mm256_min_ps(_mm256_max_ps(u, zero), _mm256_set1_ps(1.0f));
  const __m256 product = _mm256_mul_ps(u, n);
  const __m256i whole = _mm256_cvttps_epi32(product);
  const __m256 w = _mm256_cvtepi32_ps(whole);
  const __m256 high = _mm256_castsi256_ps(
      _mm256_and_si256(_mm256_castps_si256(u), _mm256_set1_epi32(std::int32_t(0xFFFFFF00u))));
  const __m256 rest = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(high, n), w),
                                    _mm256_mul_ps(_mm256_sub_ps(u, high), n));
  const __m256 down = _mm256_and_ps(hsvEqual(product, w), hsvLess(rest, zero));
  return _mm256_sub_epi32(whole, _mm256_and_si256(_mm256_castps_si256(down), _mm256_set1_epi32(1)));
}

[[gnu::target("avx2")]] void hsvShiftEight(std::uint8_t* pixels, float hueShift,
                                           float saturationShift, float valueShift) {
  __m256i words;
  std::memcpy(&words, pixels, 32);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 full = _mm256_set1_ps(360.0f), sixty = _mm256_set1_ps(60.0f);
  const __m256 a = hsvChannel(words, 24);
  const __m256 opaque = hsvSelect(hsvEqual(a, zero), one, a);
  const __m256 r = _mm256_div_ps(hsvChannel(words, 16), opaque);
  const __m256 g = _mm256_div_ps(hsvChannel(words, 8), opaque);
  const __m256 b = _mm256_div_ps(hsvChannel(words, 0), opaque);
  const __m256 mx = _mm256_max_ps(r, _mm256_max_ps(g, b));
  const __m256 mn = _mm256_min_ps(r, _mm256_min_ps(g, b));
  const __m256 lit = hsvLess(zero, mx);
  __m256 s = hsvSelect(lit, _mm256_div_ps(_mm256_sub_ps(mx, mn), hsvSelect(lit, mx, one)), zero);
  const __m256 grey = hsvEqual(mx, mn);
  const __m256 d = hsvSelect(grey, one, _mm256_sub_ps(mx, mn));
  const __m256 fromRed = _mm256_mul_ps(sixty, _mm256_div_ps(_mm256_sub_ps(g, b), d));
  const __m256 fromGreen = _mm256_mul_ps(
      sixty, _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(b, r), d), _mm256_set1_ps(2.0f)));
  const __m256 fromBlue = _mm256_mul_ps(
      sixty, _mm256_add_ps(_mm256_div_ps(_mm256_sub_ps(r, g), d), _mm256_set1_ps(4.0f)));
  __m256 h = hsvSelect(hsvEqual(r, mx), fromRed, hsvSelect(hsvEqual(g, mx), fromGreen, fromBlue));
  h = hsvSelect(grey, zero, h);
  h = hsvSelect(hsvLess(h, zero), _mm256_add_ps(h, full), h);
  h = _mm256_add_ps(h, _mm256_set1_ps(hueShift));
  h = hsvSelect(hsvLess(h, zero), _mm256_add_ps(h, full), h);
  h = hsvSelect(hsvAtLeast(h, full), _mm256_sub_ps(h, full), h);
  s = hsvClampUnit(_mm256_add_ps(s, _mm256_set1_ps(saturationShift)));
  const __m256 v = hsvClampUnit(_mm256_add_ps(mx, _mm256_set1_ps(valueShift)));
  s = hsvSelect(hsvLess(s, zero), zero, s);
  const __m256 sector = hsvSelect(hsvAtLeast(h, full), zero, _mm256_div_ps(h, sixty));
  const __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(sector));
  const __m256 f = _mm256_sub_ps(sector, whole);
  const __m256 lo = _mm256_mul_ps(_mm256_sub_ps(one, s), v);
  const __m256 falling = _mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(s, f)), v);
  const __m256 rising =
      _mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(one, f), s)), v);
  const __m256 at[5] = {
      hsvEqual(whole, zero), hsvEqual(whole, one), hsvEqual(whole, _mm256_set1_ps(2.0f)),
      hsvEqual(whole, _mm256_set1_ps(3.0f)), hsvEqual(whole, _mm256_set1_ps(4.0f))};
  const __m256i alpha = hsvTruncProduct(a, _mm256_set1_ps(255.0f));
  const __m256 alphaF = _mm256_cvtepi32_ps(alpha);
  const __m256i blue = hsvTruncProduct(hsvPick(at, lo, lo, rising, v, v, falling), alphaF);
  const __m256i green = hsvTruncProduct(hsvPick(at, rising, v, v, falling, lo, lo), alphaF);
  const __m256i red = hsvTruncProduct(hsvPick(at, v, falling, lo, lo, rising, v), alphaF);
  const __m256i word =
      _mm256_add_epi32(_mm256_add_epi32(blue, _mm256_slli_epi32(green, 8)),
                       _mm256_add_epi32(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(alpha, 24)));
  // A transparent pixel becomes 0 in all four bytes.
  const __m256i out = _mm256_andnot_si256(_mm256_castps_si256(hsvEqual(a, zero)), word);
  std::memcpy(pixels, &out, 32);
}

#undef AM_HSV_LANES

}  // namespace

bool shiftEight(std::uint8_t* pixels, float hue, float saturation, float value) {
  hsvShiftEight(pixels, hue, saturation, value);
  return true;
}

#else

bool shiftEight(std::uint8_t*, float, float, float) { return false; }

#endif

}  // namespace AM_HSVShiftWide
