#include "AM_SmoothPassWide.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AM_SMOOTH_WIDE 1
#else
#define AM_SMOOTH_WIDE 0
#endif

namespace AM_SmoothPassWide {

#if AM_SMOOTH_WIDE

namespace {

// AVX2 only, no FMA: a fused multiply-add would round once where the baseline rounds twice.
#define AM_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

// Two pixels (8 bytes at two addresses) as two pixels of four float lanes, the first low.
AM_WIDE __m256 unpackTwo(std::uint32_t first, std::uint32_t second) {
  const __m128i bytes = _mm_insert_epi32(_mm_cvtsi32_si128(int(first)), int(second), 1);
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Lanes limited to 0..255 (NaN gives 0) and truncated, as the baseline's packing does.
AM_WIDE __m256i truncatedWords(__m256 v) {
  const __m256 limited =
      _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_cvttps_epi32(limited);
}

// Four vectors of two pixels each (a = pixels 0 and 1, b = 2 and 3, ...) packed into eight
// pixel words in order, each colour byte limited to its pixel's alpha.
AM_WIDE __m256i packEight(__m256 a, __m256 b, __m256 c, __m256 d) {
  // The packs work within 128-bit halves: the words come out as pixels 0 2 4 6 1 3 5 7.
  const __m256i ab = _mm256_packs_epi32(truncatedWords(a), truncatedWords(b));
  const __m256i cd = _mm256_packs_epi32(truncatedWords(c), truncatedWords(d));
  const __m256i mixed = _mm256_packus_epi16(ab, cd);
  const __m256i pixels =
      _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  __m256i alpha = _mm256_and_si256(pixels, _mm256_set1_epi32(int(0xFF000000u)));
  alpha = _mm256_or_si256(alpha, _mm256_srli_epi32(alpha, 8));
  alpha = _mm256_or_si256(alpha, _mm256_srli_epi32(alpha, 16));
  return _mm256_min_epu8(pixels, alpha);
}

AM_WIDE __m256 wideStep(__m256 running, __m256 pixels, __m256 k) {
  return _mm256_add_ps(running, _mm256_mul_ps(_mm256_sub_ps(pixels, running), k));
}

AM_WIDE std::uint32_t loadWord(const std::uint8_t* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// Lines at rest. Once every running value of a group is below `limit` in size it can be taken
// as 0: the bytes it gives truncate to 0 either way, and the first byte of 1 or more that
// follows rounds it away, as long as limit stays under 2^-26 x k (then byte - running rounds to
// the byte and running + byte x k to byte x k) and |1 - k| <= 1 keeps it from growing on the
// zero bytes in between. A group at rest over zero bytes then gives zero bytes and stays at rest,
// so it is skipped. 0 when the strengths allow no rest (k out of range, NaN).
float restLimit(float k0, float dk, std::int32_t length) {
  const float first = k0, last = k0 + float(length) * dk;
  if (!std::isfinite(first) || !std::isfinite(dk) || !std::isfinite(last)) return 0.0f;
  const float low = std::min(first, last), high = std::max(first, last);
  if (!(low > 0.0f) || !(high <= 1.9f)) return 0.0f;
  return std::ldexp(std::min(1.0f, 0.5f * low), -26);
}

AM_WIDE bool atRest(const __m256* v, __m256 limit) {
  const __m256 magnitude = _mm256_set1_ps(-0.0f);
  __m256 all = _mm256_cmp_ps(_mm256_andnot_ps(magnitude, v[0]), limit, _CMP_LT_OQ);
  for (int j = 1; j < 4; ++j)
    all = _mm256_and_ps(all, _mm256_cmp_ps(_mm256_andnot_ps(magnitude, v[j]), limit, _CMP_LT_OQ));
  return _mm256_movemask_ps(all) == 0xFF;
}

// Eight pixel words, one per row of a group (row 0 lowest), stepped once: running[j] holds rows
// 2j and 2j + 1 and takes the step; the words come back packed.
AM_WIDE __m256i stepWords(__m256i words, __m256* running, __m256 k) {
  const __m128i low = _mm256_castsi256_si128(words);
  const __m128i high = _mm256_extracti128_si256(words, 1);
  const __m128i pairs[4] = {low, _mm_srli_si128(low, 8), high, _mm_srli_si128(high, 8)};
  for (std::int32_t j = 0; j < 4; ++j)
    running[j] = wideStep(running[j], _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(pairs[j])), k);
  return packEight(running[0], running[1], running[2], running[3]);
}

// One step of a sideways pass over the words of a group's eight rows; a group at rest over
// zero words is left as it is.
AM_WIDE void stepGroup(__m256i& words, __m256* running, bool& resting, __m256 k, __m256 limit) {
  if (resting && _mm256_testz_si256(words, words)) return;
  words = stepWords(words, running, k);
  resting = atRest(running, limit);
  if (resting)
    for (std::int32_t j = 0; j < 4; ++j) running[j] = _mm256_setzero_ps();
}

// Eight rows of eight words become eight columns of eight words (and back: it is its own
// inverse).
AM_WIDE void transposeEight(__m256i* v) {
  __m256i t[8], u[8];
  for (std::int32_t j = 0; j < 4; ++j) {
    t[2 * j] = _mm256_unpacklo_epi32(v[2 * j], v[2 * j + 1]);
    t[2 * j + 1] = _mm256_unpackhi_epi32(v[2 * j], v[2 * j + 1]);
  }
  for (std::int32_t j = 0; j < 2; ++j) {
    u[4 * j] = _mm256_unpacklo_epi64(t[4 * j], t[4 * j + 2]);
    u[4 * j + 1] = _mm256_unpackhi_epi64(t[4 * j], t[4 * j + 2]);
    u[4 * j + 2] = _mm256_unpacklo_epi64(t[4 * j + 1], t[4 * j + 3]);
    u[4 * j + 3] = _mm256_unpackhi_epi64(t[4 * j + 1], t[4 * j + 3]);
  }
  for (std::int32_t j = 0; j < 4; ++j) {
    v[j] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x20);
    v[j + 4] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x31);
  }
}

[[gnu::target("avx2")]] std::int32_t wideRows(std::uint8_t* buffer, std::int32_t width,
                                              std::int32_t stride, std::int32_t height, bool right,
                                              float k0, float dk) {
  const std::ptrdiff_t row = std::ptrdiff_t(stride) * 4;
  const std::int32_t whole = height / 8 * 8;
  const __m256 limit = _mm256_set1_ps(restLimit(k0, dk, width));
  for (std::int32_t y = 0; y < whole; y += 8) {
    __m256 running[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                         _mm256_setzero_ps()};
    bool resting = true;
    std::uint8_t* const base = buffer + y * row;
    // Blocks of eight steps: eight rows of eight pixels loaded whole and turned into eight
    // columns, rather than 64 words gathered and scattered one by one.
    std::int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
      std::uint8_t* p = base + std::ptrdiff_t(right ? i : width - 8 - i) * 4;
      __m256i v[8];
      __m256i any = _mm256_setzero_si256();
      for (std::int32_t r = 0; r < 8; ++r) {
        v[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + r * row));
        any = _mm256_or_si256(any, v[r]);
      }
      if (resting && _mm256_testz_si256(any, any)) continue;
      transposeEight(v);
      for (std::int32_t c = 0; c < 8; ++c)
        stepGroup(v[right ? c : 7 - c], running, resting, _mm256_set1_ps(k0 + float(i + c) * dk),
                  limit);
      transposeEight(v);
      for (std::int32_t r = 0; r < 8; ++r)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + r * row), v[r]);
    }
    for (; i < width; ++i) {
      std::uint8_t* p = base + std::ptrdiff_t(right ? i : width - 1 - i) * 4;
      alignas(32) std::uint32_t words[8];
      for (std::int32_t r = 0; r < 8; ++r) words[r] = loadWord(p + r * row);
      __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(words));
      stepGroup(v, running, resting, _mm256_set1_ps(k0 + float(i) * dk), limit);
      _mm256_store_si256(reinterpret_cast<__m256i*>(words), v);
      for (std::int32_t r = 0; r < 8; ++r) std::memcpy(p + r * row, &words[r], 4);
    }
  }
  return whole;
}

[[gnu::target("avx2")]] std::int32_t wideColumns(std::uint8_t* buffer, std::int32_t width,
                                                 std::int32_t stride, std::int32_t height,
                                                 bool down, float k0, float dk) {
  const std::ptrdiff_t row = std::ptrdiff_t(stride) * 4;
  const std::int32_t whole = width / 8 * 8;
  if (whole == 0) return 0;
  // Four float lanes per column, two columns per vector; one flag per group of eight columns:
  // its running values are all 0. Kept per thread and grown only for a wider picture, so that a
  // display's every frame allocates nothing.
  thread_local std::vector<float> running;
  thread_local std::vector<std::uint8_t> resting;
  if (running.size() < std::size_t(whole) * 4) running.resize(std::size_t(whole) * 4);
  if (resting.size() < std::size_t(whole / 8)) resting.resize(std::size_t(whole / 8));
  std::fill_n(running.begin(), std::size_t(whole) * 4, 0.0f);
  std::fill_n(resting.begin(), std::size_t(whole / 8), std::uint8_t(1));
  const __m256 limit = _mm256_set1_ps(restLimit(k0, dk, height));
  for (std::int32_t i = 0; i < height; ++i) {
    std::uint8_t* p = buffer + (down ? i : height - 1 - i) * row;
    const __m256 k = _mm256_set1_ps(k0 + float(i) * dk);
    float* r = running.data();
    std::uint8_t* rest = resting.data();
    for (std::int32_t x = 0; x < whole; x += 8, p += 32, r += 32, ++rest) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      if (*rest && _mm256_testz_si256(bytes, bytes)) continue;
      const __m128i low = _mm256_castsi256_si128(bytes);
      const __m128i high = _mm256_extracti128_si256(bytes, 1);
      const __m128i pairs[4] = {low, _mm_srli_si128(low, 8), high, _mm_srli_si128(high, 8)};
      __m256 v[4];
      for (std::int32_t j = 0; j < 4; ++j) {
        const __m256 pixels = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(pairs[j]));
        v[j] = wideStep(_mm256_loadu_ps(r + 8 * j), pixels, k);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packEight(v[0], v[1], v[2], v[3]));
      *rest = atRest(v, limit) ? 1 : 0;
      for (std::int32_t j = 0; j < 4; ++j)
        _mm256_storeu_ps(r + 8 * j, *rest ? _mm256_setzero_ps() : v[j]);
    }
  }
  return whole;
}

#undef AM_WIDE

}  // namespace

std::int32_t run(std::uint8_t* buffer, std::int32_t width, std::int32_t stride, std::int32_t height,
                 Direction direction, float k0, float dk) {
  if (!buffer || width <= 0 || height <= 0) return 0;
  switch (direction) {
    case Direction::kRightward:
    case Direction::kLeftward:
      return wideRows(buffer, width, stride, height, direction == Direction::kRightward, k0, dk);
    case Direction::kDownward:
    case Direction::kUpward:
      return wideColumns(buffer, width, stride, height, direction == Direction::kDownward, k0, dk);
  }
  return 0;
}

#else

std::int32_t run(std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, Direction, float, float) {
  return 0;
}

#endif

}  // namespace AM_SmoothPassWide
