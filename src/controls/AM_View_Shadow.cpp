#include "AM_View_Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MemoryRecord.h"
#include "AM_Vec4.h"

namespace {

const char kShadowColourNames[1][32] = {"Highlight"};

// A drop-shadow offset in whole pixels; non-finite or huge distances stay within the limit.
std::int32_t shadowOffset(double v) {
  if (!std::isfinite(v)) return 0;
  return std::int32_t(
      std::clamp(v, -double(AM_View_Shadow::kMaxDistance), double(AM_View_Shadow::kMaxDistance)));
}

// The integer part of a strength times 255, 0 for what is not a positive finite number.
std::int32_t reliefFactor(float strength) {
  if (!(strength > 0.0f)) return 0;
  return std::int32_t(std::min(strength, 255.0f)) * 255;
}

// One step of the relief smoothing: rises follow by g, falls by g times the softness, and a
// transparent byte starts again from 0. Hostile depth or softness values (NaN) give 0, not a
// wild byte.
inline void reliefStep(float& s, std::uint8_t& p, float g, float softness) {
  const float x = float(p);
  s += x >= s ? (x - s) * g : (x - s) * g * softness;
  if (p == 0) s = 0.0f;
  p = std::uint8_t(s > 0.0f ? std::min(s, 255.0f) : 0.0f);
}

// One step of the mask's one-pole blur. A gain above 1 (or a hostile one) cannot take a byte
// out of its range.
inline void blurStep(float& s, std::uint8_t& p, float coefficient, float gain) {
  s += (float(p) - s) * coefficient;
  const float out = s * gain;
  p = std::uint8_t(out > 0.0f ? std::min(out, 255.0f) : 0.0f);
}

// The two steps on four lines at once, one line per lane: the same operations in the same
// order, so each line gets the bytes the scalar step gives it (packBytesTruncated is the scalar
// step's "s > 0 ? min(s, 255) : 0", NaN included). Bytes come and go as one word, lane 0 the low
// byte.
struct ShadowReliefLanes {
  AM_Vec4 g, softness;
  std::uint32_t operator()(AM_Vec4& s, std::uint32_t bytes) const {
    const AM_Vec4 x = unpackBytes(bytes);
    const AM_Vec4 rise = (x - s) * g;
    s = s + select(x >= s, rise, rise * softness);
    s = select(x == AM_Vec4(), AM_Vec4(), s);
    return packBytesTruncated(s);
  }
};

struct ShadowBlurLanes {
  AM_Vec4 coefficient, gain;
  std::uint32_t operator()(AM_Vec4& s, std::uint32_t bytes) const {
    s = s + (unpackBytes(bytes) - s) * coefficient;
    return packBytesTruncated(s * gain);
  }
};

// Runs a pass over every row (rightward or leftward) of a width x height byte mask, each row
// from 0: four rows at a time in lanes, the rest one by one.
template <class Step, class Lanes>
void sweepShadowRows(std::uint8_t* mask, std::int32_t w, std::int32_t h, bool rightward, Step step,
                     Lanes lanes) {
  constexpr std::int32_t kLanes = 4;
  const std::size_t row = std::size_t(w);
  std::int32_t y = 0;
  for (; y + 2 * kLanes <= h; y += 2 * kLanes) {
    // Two groups side by side: each group's steps wait on its last one.
    AM_Vec4 upper, lower;
    std::uint8_t* const first = mask + std::size_t(y) * row;
    for (std::int32_t i = 0; i < w; ++i) {
      std::uint8_t* const p = first + (rightward ? i : w - 1 - i);
      std::uint32_t a = 0, b = 0;
      for (std::int32_t r = 0; r < kLanes; ++r) {
        a |= std::uint32_t(p[std::size_t(r) * row]) << (8 * r);
        b |= std::uint32_t(p[std::size_t(r + kLanes) * row]) << (8 * r);
      }
      a = lanes(upper, a);
      b = lanes(lower, b);
      for (std::int32_t r = 0; r < kLanes; ++r) {
        p[std::size_t(r) * row] = std::uint8_t(a >> (8 * r));
        p[std::size_t(r + kLanes) * row] = std::uint8_t(b >> (8 * r));
      }
    }
  }
  for (; y < h; ++y) {
    float state = 0.0f;
    std::uint8_t* const line = mask + std::size_t(y) * row;
    for (std::int32_t i = 0; i < w; ++i) step(state, line[rightward ? i : w - 1 - i]);
  }
}

// The same over every column (downward or upward), row by row with one running value per
// column (state, width values) so that the mask is read in memory order: four columns at a time
// in lanes, the rest one by one.
template <class Step, class Lanes>
void sweepShadowColumns(std::uint8_t* mask, std::int32_t w, std::int32_t h, bool downward,
                        float* state, Step step, Lanes lanes) {
  constexpr std::int32_t kLanes = 4;
  std::fill(state, state + w, 0.0f);
  for (std::int32_t i = 0; i < h; ++i) {
    std::uint8_t* const line = mask + std::size_t(downward ? i : h - 1 - i) * std::size_t(w);
    std::int32_t x = 0;
    for (; x + kLanes <= w; x += kLanes) {
      AM_Vec4 s = AM_Vec4::loadUnaligned(state + x);
      std::uint32_t bytes;
      std::memcpy(&bytes, line + x, 4);
      bytes = lanes(s, bytes);
      std::memcpy(line + x, &bytes, 4);
      s.storeUnaligned(state + x);
    }
    for (; x < w; ++x) step(state[x], line[x]);
  }
}

#if defined(__SSE2__)
// The relief's colour change on eight pixels at once in 16-bit lanes, giving the bytes of the
// one-pixel loop: amount = min(255, ((alpha x open >> 8) x s x 255) >> 8) is a high-half
// multiply by 255 x 256; the highlight's 255 p + c (alpha - p) is p (255 - c) + c alpha, both
// terms at most 255 x 255, so an unsigned saturating sum clamps at 255 after the shift as the
// loop does. Pixels whose mask byte is 255 stay as they are. Returns how many pixels of the row
// it did (a multiple of eight); tint gives the highlight word of an amount, alpha byte 0.
template <class Tint>
std::int32_t paintReliefLanes(std::uint8_t* px, const std::uint8_t* m, std::int32_t width,
                              std::int32_t s, bool highlight, Tint& tint) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i factor = _mm_set1_epi16(std::int16_t(s));
  const __m128i byTwoFiftyFive = _mm_set1_epi16(std::int16_t(std::uint16_t(255 * 256)));
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  std::int32_t x = 0;
  for (; x + 8 <= width; x += 8, px += 32) {
    const __m128i maskBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + x));
    const __m128i shut = _mm_cmpeq_epi8(maskBytes, _mm_set1_epi8(-1));
    if ((_mm_movemask_epi8(shut) & 0xFF) == 0xFF) continue;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(first, 24), _mm_srli_epi32(second, 24));
    const __m128i open = _mm_sub_epi16(full, _mm_unpacklo_epi8(maskBytes, zero));
    const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(alpha, open), 8);
    const __m128i scaled = _mm_mulhi_epu16(_mm_mullo_epi16(t, factor), byTwoFiftyFive);
    const __m128i amount = _mm_sub_epi16(scaled, _mm_subs_epu16(scaled, full));
    // Per pixel, each of its four channels: the pixel's alpha or amount in each 16-bit lane.
    auto spread = [](__m128i v, int pair) {
      const __m128i twice = pair < 2 ? _mm_unpacklo_epi16(v, v) : _mm_unpackhi_epi16(v, v);
      return (pair & 1) == 0 ? _mm_unpacklo_epi32(twice, twice) : _mm_unpackhi_epi32(twice, twice);
    };
    alignas(16) std::uint16_t amounts[8];
    if (highlight) _mm_store_si128(reinterpret_cast<__m128i*>(amounts), amount);
    __m128i out[4];
    for (int pair = 0; pair < 4; ++pair) {
      const __m128i source = pair < 2 ? first : second;
      const __m128i p =
          (pair & 1) == 0 ? _mm_unpacklo_epi8(source, zero) : _mm_unpackhi_epi8(source, zero);
      if (highlight) {
        const __m128i c =
            _mm_unpacklo_epi8(_mm_set_epi32(0, 0, std::int32_t(tint(amounts[2 * pair + 1])),
                                            std::int32_t(tint(amounts[2 * pair]))),
                              zero);
        const __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(p, _mm_sub_epi16(full, c)),
                                           _mm_mullo_epi16(c, spread(alpha, pair)));
        out[pair] = _mm_srli_epi16(_mm_adds_epu16(sum, half), 8);
      } else {
        const __m128i keep =
            _mm_sub_epi16(full, _mm_andnot_si128(alphaLanes, spread(amount, pair)));
        out[pair] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, keep), half), 8);
      }
    }
    const __m128i shutWords = _mm_unpacklo_epi8(shut, shut);
    const __m128i shutFirst = _mm_unpacklo_epi16(shutWords, shutWords);
    const __m128i shutSecond = _mm_unpackhi_epi16(shutWords, shutWords);
    const __m128i doneFirst = _mm_packus_epi16(out[0], out[1]);
    const __m128i doneSecond = _mm_packus_epi16(out[2], out[3]);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(px),
        _mm_or_si128(_mm_and_si128(shutFirst, first), _mm_andnot_si128(shutFirst, doneFirst)));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(px + 16),
        _mm_or_si128(_mm_and_si128(shutSecond, second), _mm_andnot_si128(shutSecond, doneSecond)));
  }
  return x;
}
#endif

}  // namespace

const AM_ControlTraits AM_View_Shadow::kTraits = filterTraits("Shadow", 390, kShadowColourNames);

AM_View_Shadow::AM_View_Shadow(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ImageFilter(viewMan, bounds, kTraits, mProperties) {
  using P = AM_View_Property;
  mProperties[0] = P::makeFloat("angle", &mAngle, 0, 360, 45, 5);
  mProperties[1] = P::makeFloat("distance", &mDistance, 0, 20, 3, 1);
  mProperties[2] = P::makeFloat("blur", &mBlur, 0, 1, 0.5f, 0.01f);
  mProperties[3] = P::makeFloat("alpha", &mAlpha, 0, 1, 0.8f, 0.01f);
  mProperties[4] = P::makeBool("inside", &mInside, true);
  mProperties[5] = P::makeBool("ParentBounds", &mParentBounds, true);
  mProperties[6] = P::makeFloat("highLight", &mHighLight, 0, 4, 0, 0.01f);
  mProperties[7] = P::makeFloat("shade", &mShade, 0, 4, 0, 0.01f);
  mProperties[8] = P::makeFloat("depth", &mDepth, 0, 1, 0.5f, 0.01f);
  mProperties[9] = P::makeFloat("softness", &mSoftness, 0, 1, 0.5f, 0.01f);
}

AM_View_Shadow::~AM_View_Shadow() {
  if (mMask) AM_STD::trackedFree(mMask, __FILE__, __LINE__);
}

const AM_Rect& AM_View_Shadow::getDrawBounds() const {
  const AM_ViewControl* parent = parentControl();
  return mParentBounds && parent ? parent->bounds() : mBounds;
}

void AM_View_Shadow::applyFilter(AM_Context* drawn) { paintShadow(targetFor(drawn, true)); }

bool AM_View_Shadow::sizeMask(const AM_Context* target) {
  const std::int32_t w = target->width(), h = target->height();
  if (w <= 0 || h <= 0) return false;
  if (mMask && w == mMaskWidth && h == mMaskHeight) return true;
  if (mMask) AM_STD::trackedFree(mMask, __FILE__, __LINE__);
  mMask = static_cast<std::uint8_t*>(
      AM_STD::trackedAlloc(std::uint64_t(w) * std::uint64_t(h), 0, __FILE__, __LINE__));
  std::memset(mMask, 0, std::size_t(w) * std::size_t(h));
  mMaskWidth = w;
  mMaskHeight = h;
  return true;
}

void AM_View_Shadow::sweepRows(bool rightward, float a, float b, bool blur) {
  if (blur)
    sweepShadowRows(
        mMask, mMaskWidth, mMaskHeight, rightward,
        [a, b](float& v, std::uint8_t& p) { blurStep(v, p, a, b); },
        ShadowBlurLanes{AM_Vec4(a), AM_Vec4(b)});
  else
    sweepShadowRows(
        mMask, mMaskWidth, mMaskHeight, rightward,
        [a, b](float& v, std::uint8_t& p) { reliefStep(v, p, a, b); },
        ShadowReliefLanes{AM_Vec4(a), AM_Vec4(b)});
}

void AM_View_Shadow::sweepColumns(bool downward, float a, float b, bool blur) {
  mColumns.resize(std::size_t(mMaskWidth));
  if (blur)
    sweepShadowColumns(
        mMask, mMaskWidth, mMaskHeight, downward, mColumns.data(),
        [a, b](float& v, std::uint8_t& p) { blurStep(v, p, a, b); },
        ShadowBlurLanes{AM_Vec4(a), AM_Vec4(b)});
  else
    sweepShadowColumns(
        mMask, mMaskWidth, mMaskHeight, downward, mColumns.data(),
        [a, b](float& v, std::uint8_t& p) { reliefStep(v, p, a, b); },
        ShadowReliefLanes{AM_Vec4(a), AM_Vec4(b)});
}

void AM_View_Shadow::buildRelief(AM_Context* target, float direction) {
  if (!target || !target->buffer() || !sizeMask(target)) return;
  const std::int32_t w = mMaskWidth, h = mMaskHeight;
  const std::size_t stride = std::size_t(target->stride()) * 4;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* const alpha = target->buffer() + std::size_t(y) * stride + 3;
    std::uint8_t* const m = mMask + std::size_t(y) * std::size_t(w);
    for (std::int32_t x = 0; x < w; ++x) m[x] = alpha[std::size_t(x) * 4];
  }
  const double theta = double(direction) * 2.0 * std::numbers::pi;
  const float hd = float(2.0 * std::sin(theta)), vd = float(2.0 * std::cos(theta));
  AM_STD::debugPrintf("h/v %f %f", double(hd), double(vd));
  if (hd != 0.0f) {
    const float g = 1.0f - std::min(std::fabs(hd), 1.0f) * mDepth;
    sweepRows(hd > 0.0f, g, mSoftness, false);
  }
  if (vd != 0.0f) {
    const float g = 1.0f - std::min(std::fabs(vd), 1.0f) * mDepth;
    sweepColumns(vd > 0.0f, g, mSoftness, false);
  }
}

void AM_View_Shadow::blurMask(float coefficient, float gain) {
  if (!mMask) return;
  // Every row forwards and backwards, then every column down and up.
  sweepRows(true, coefficient, gain, true);
  sweepRows(false, coefficient, gain, true);
  sweepColumns(true, coefficient, gain, true);
  sweepColumns(false, coefficient, gain, true);
}

void AM_View_Shadow::paintRelief(AM_Context* target, float strength, bool highlight) {
  const std::int32_t k = reliefFactor(strength);
  AM_Colour* colour = colourOr(0, "white");
  const std::size_t stride = std::size_t(target->stride()) * 4;
  // The highlight colour depends on the amount alone: worked out once per amount and call, kept
  // as a pixel word whose alpha byte is 0 (the alpha is only rounded, whatever the colour).
  std::uint32_t tinted[256] = {};
  bool tintKnown[256] = {};
  auto tint = [&](std::int32_t amount) {
    if (!tintKnown[amount]) {
      tintKnown[amount] = true;
      if (colour && amount > 0) {
        std::uint8_t c[4] = {};
        colour->premultipliedBGRA8At(c, float(amount) / 255.0f);
        for (int i = 0; i < 3; ++i) c[i] = std::uint8_t((c[i] * amount + 127) >> 8);
        c[3] = 0;
        std::memcpy(&tinted[amount], c, 4);
      }
    }
    return tinted[amount];
  };
  for (std::int32_t y = 0; y < mMaskHeight; ++y) {
    std::uint8_t* px = target->buffer() + std::size_t(y) * stride;
    const std::uint8_t* m = mMask + std::size_t(y) * std::size_t(mMaskWidth);
    std::int32_t x = 0;
#if defined(__SSE2__)
    x = paintReliefLanes(px, m, mMaskWidth, k / 255, highlight, tint);
    px += std::size_t(x) * 4;
#endif
    for (; x < mMaskWidth; ++x, px += 4) {
      const std::int32_t open = 255 - m[x];
      if (open == 0) continue;
      const std::int32_t alpha = px[3];
      const std::int32_t amount = std::min(255, (((alpha * open) >> 8) * k) >> 8);
      if (highlight) {
        std::uint8_t c[4];
        const std::uint32_t word = tint(amount);
        std::memcpy(c, &word, 4);
        for (int i = 0; i < 3; ++i) {
          const std::int32_t v = (255 * px[i] + c[i] * (alpha - px[i]) + 127) >> 8;
          px[i] = std::uint8_t(std::clamp(v, 0, 255));
        }
      } else {
        const std::int32_t keep = 255 - amount;
        for (int i = 0; i < 3; ++i) px[i] = std::uint8_t((px[i] * keep + 127) >> 8);
      }
      px[3] = std::uint8_t((255 * alpha + 127) >> 8);
    }
  }
}

void AM_View_Shadow::paintShadow(AM_Context* target) {
  if (!target || !target->buffer()) {
    AM_STD::debugPrintf("AM_View_Shadow::paintShadow without OffScreenContext");
    return;
  }
  if (!sizeMask(target)) return;
  if (mHighLight > 0.0f) {
    buildRelief(target, mAngle / 360.0f);
    paintRelief(target, mHighLight, true);
    AM_STD::debugPrintf("done painting Highlight %d %d", int(mMaskWidth), int(mMaskHeight));
  }
  if (mShade > 0.0f) {
    buildRelief(target, mAngle / 360.0f + 0.5f);
    paintRelief(target, mShade, false);
  }
  if (mAlpha > 0.0f) {
    const double theta = double(mAngle) / 360.0 * 2.0 * std::numbers::pi;
    const std::int32_t dx = shadowOffset(std::sin(theta) * -double(mDistance));
    const std::int32_t dy = shadowOffset(std::cos(theta) * -double(mDistance));
    const std::int32_t w = mMaskWidth, h = mMaskHeight;
    const std::size_t stride = std::size_t(target->stride()) * 4;
    const std::uint8_t* pixels = target->buffer();
    // Each mask row is the alpha of the row dy away, moved by dx, 0 where that falls outside.
    const std::int32_t from = std::clamp(-dx, 0, w), to = std::clamp(w - dx, from, w);
    for (std::int32_t y = 0; y < h; ++y) {
      std::uint8_t* const m = mMask + std::size_t(y) * std::size_t(w);
      const std::int32_t sy = y + dy;
      if (sy < 0 || sy >= h) {
        std::memset(m, 0, std::size_t(w));
        continue;
      }
      const std::uint8_t* const source = pixels + std::size_t(sy) * stride + 3;
      std::memset(m, 0, std::size_t(from));
      for (std::int32_t x = from; x < to; ++x) m[x] = source[std::size_t(x + dx) * 4];
      std::memset(m + to, 0, std::size_t(w - to));
    }
    AM_STD::debugPrintf("painting Shadow %d %d", int(dx), int(dy));
    blurMask(1.0f - mBlur, mAlpha);
    for (std::int32_t y = 0; y < h; ++y) {
      std::uint8_t* px = target->buffer() + std::size_t(y) * stride;
      const std::uint8_t* m = mMask + std::size_t(y) * std::size_t(w);
      for (std::int32_t x = 0; x < w; ++x, px += 4)
        px[3] = std::uint8_t(px[3] + ((m[x] * (255 - px[3]) + 127) >> 8));
    }
    AM_STD::debugPrintf("done painting Shadow %d %d", int(dx), int(dy));
  }
}
