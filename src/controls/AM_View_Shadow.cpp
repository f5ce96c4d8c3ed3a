#include "AM_View_Shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"

namespace {

const char kShadowColourNames[1][32] = {"Highlight"};

// A drop-shadow offset in whole pixels; non-finite or huge distances stay within the limit.
std::int32_t shadowOffset(double v) {
  if (!std::isfinite(v)) return 0;
  return std::int32_t(std::clamp(v, -double(AM_View_Shadow::kMaxDistance),
                                 double(AM_View_Shadow::kMaxDistance)));
}

// The integer part of a strength times 255, 0 for what is not a positive finite number.
std::int32_t reliefFactor(float strength) {
  if (!(strength > 0.0f)) return 0;
  return std::int32_t(std::min(strength, 255.0f)) * 255;
}

}  // namespace

const AM_ControlTraits AM_View_Shadow::kTraits{.typeName = "Shadow",
                                               .colourSlots = kShadowColourNames,
                                               .messageFlags = AM_ViewMessage::kKindFilter};

AM_View_Shadow::AM_View_Shadow(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ImageFilter(viewMan, bounds) {
  setup(kTraits);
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

AM_View_Property* AM_View_Shadow::propertyAt(std::int32_t index) {
  return index >= 0 && index < kPropertyCount ? &mProperties[index] : nullptr;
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

void AM_View_Shadow::smoothLine(std::uint8_t* first, std::int32_t count, std::ptrdiff_t step,
                                float g) const {
  float s = 0.0f;
  std::uint8_t* p = first;
  for (std::int32_t i = 0; i < count; ++i, p += step) {
    const float x = float(*p);
    s += x >= s ? (x - s) * g : (x - s) * g * mSoftness;
    if (*p == 0) s = 0.0f;
    // Hostile depth or softness values (NaN) give 0, not a wild byte.
    *p = std::uint8_t(s > 0.0f ? std::min(s, 255.0f) : 0.0f);
  }
}

void AM_View_Shadow::buildRelief(AM_Context* target, float direction) {
  if (!target || !target->buffer() || !sizeMask(target)) return;
  const std::int32_t w = mMaskWidth, h = mMaskHeight;
  const std::size_t stride = std::size_t(target->stride()) * 4;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      mMask[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          target->buffer()[std::size_t(y) * stride + std::size_t(x) * 4 + 3];
  const double theta = double(direction) * 2.0 * std::numbers::pi;
  const float hd = float(2.0 * std::sin(theta)), vd = float(2.0 * std::cos(theta));
  AM_STD::debugPrintf("h/v %f %f", double(hd), double(vd));
  if (hd != 0.0f) {
    const float g = 1.0f - std::min(std::fabs(hd), 1.0f) * mDepth;
    for (std::int32_t y = 0; y < h; ++y) {
      std::uint8_t* row = mMask + std::size_t(y) * std::size_t(w);
      if (hd > 0.0f)
        smoothLine(row, w, 1, g);
      else
        smoothLine(row + (w - 1), w, -1, g);
    }
  }
  if (vd != 0.0f) {
    const float g = 1.0f - std::min(std::fabs(vd), 1.0f) * mDepth;
    for (std::int32_t x = 0; x < w; ++x) {
      if (vd > 0.0f)
        smoothLine(mMask + x, h, w, g);
      else
        smoothLine(mMask + std::size_t(h - 1) * std::size_t(w) + std::size_t(x), h, -w, g);
    }
  }
}

void AM_View_Shadow::blurMask(float coefficient, float gain) {
  if (!mMask) return;
  const std::int32_t w = mMaskWidth, h = mMaskHeight;
  auto pass = [&](std::uint8_t* first, std::int32_t count, std::ptrdiff_t step) {
    float s = 0.0f;
    std::uint8_t* p = first;
    for (std::int32_t i = 0; i < count; ++i, p += step) {
      s += (float(*p) - s) * coefficient;
      const float out = s * gain;
      // A gain above 1 (or a hostile one) cannot take a byte out of its range.
      *p = std::uint8_t(out > 0.0f ? std::min(out, 255.0f) : 0.0f);
    }
  };
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = mMask + std::size_t(y) * std::size_t(w);
    pass(row, w, 1);
    pass(row + (w - 1), w, -1);
  }
  for (std::int32_t x = 0; x < w; ++x) {
    pass(mMask + x, h, w);
    pass(mMask + std::size_t(h - 1) * std::size_t(w) + std::size_t(x), h, -w);
  }
}

void AM_View_Shadow::paintRelief(AM_Context* target, float strength, bool highlight) {
  const std::int32_t k = reliefFactor(strength);
  AM_Colour* colour = getColour(0);
  if (!colour && mViewMan) colour = mViewMan->findColour("white");
  const std::size_t stride = std::size_t(target->stride()) * 4;
  for (std::int32_t y = 0; y < mMaskHeight; ++y) {
    std::uint8_t* px = target->buffer() + std::size_t(y) * stride;
    const std::uint8_t* m = mMask + std::size_t(y) * std::size_t(mMaskWidth);
    for (std::int32_t x = 0; x < mMaskWidth; ++x, px += 4) {
      const std::int32_t open = 255 - m[x];
      if (open == 0) continue;
      const std::int32_t alpha = px[3];
      const std::int32_t amount = std::min(255, (((alpha * open) >> 8) * k) >> 8);
      if (highlight) {
        std::uint8_t c[4] = {0, 0, 0, 0};
        if (colour && amount > 0) {
          colour->premultipliedBGRA8At(c, float(amount) / 255.0f);
          for (std::uint8_t& b : c) b = std::uint8_t((b * amount + 127) >> 8);
        }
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
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const std::int32_t sx = x + dx, sy = y + dy;
        mMask[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
            sx >= 0 && sx < w && sy >= 0 && sy < h
                ? pixels[std::size_t(sy) * stride + std::size_t(sx) * 4 + 3]
                : 0;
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
