/*
 * Turns image bytes held in memory into a paintable graphic. The constructor takes a private copy
 * of the bytes; loadPixels makes an adjusted working copy from it in mPixels, and painting reads
 * that working copy. mLoaded tells whether the working copy exists and mLoadFailed keeps the
 * result of the last attempt, true meaning failure. Painting and the size queries load on demand,
 * so no caller has to load first.
 */
#include "AM_MemoryPngGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_BlendModes.h"

namespace {

constexpr double kPngDegreesToRadians = 3.14159265358979323846 / 180.0;

// Removes the rounding noise of the sine and cosine: a coordinate of 2.9999999999 becomes 3, so
// its floor is 3 and its fraction 0 rather than a blend with pixel 2.
double snap(double v) { return std::round(v * 65536.0) / 65536.0; }

}  // namespace

// The sides are limited before the byte count is formed, and the caller's array must hold that
// many bytes: 1024 for a 16 x 16 image. A null image zeroes both sides, which makes the copied
// range empty.
AM_MemoryPngGraphic::AM_MemoryPngGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId,
                                         const char* fileName, std::int32_t width,
                                         std::int32_t height, const std::uint8_t* pixels)
    : AM_PngGraphic(registry, themeId, fileName),
      mSourceWidth(std::clamp(width, 0, AM_Context::kMaxSide)),
      mSourceHeight(std::clamp(height, 0, AM_Context::kMaxSide)) {
  if (!pixels) mSourceWidth = mSourceHeight = 0;
  const std::size_t bytes = std::size_t(mSourceWidth) * std::size_t(mSourceHeight) * 4;
  mSource.assign(pixels, pixels + bytes);
}

// The adjustments run on the copy, so a reload starts from the unadjusted bytes and they do not
// add up. The single memcpy needs the rows of mPixels to follow each other without gaps.
bool AM_MemoryPngGraphic::loadPixels() {
  if (mSource.empty()) return true;
  mPixels.resize(mSourceWidth, mSourceHeight);
  std::memcpy(mPixels.buffer(), mSource.data(), mSource.size());
  applyAdjustments(mPixels.buffer(), std::int64_t(mSourceWidth) * mSourceHeight, 1.0f);
  mWidth = float(mSourceWidth);
  mHeight = float(mSourceHeight);
  mLoaded = true;
  return false;
}

// A failed load is tried again at each call, while a loaded graphic returns false at once.
bool AM_MemoryPngGraphic::ensureLoaded() {
  if (mLoadFailed || !mLoaded) mLoadFailed = loadPixels();
  return mLoadFailed;
}

// Answers false only when this very call made the pixels; a graphic already loaded and a failed
// load both answer true.
bool AM_MemoryPngGraphic::load() {
  if (mLoaded) return true;
  mLoadFailed = loadPixels();
  return mLoadFailed;
}

// mSource stays, since the next load is made from it.
void AM_MemoryPngGraphic::release() {
  mLoaded = false;
  mPixels.resize(0, 0);
}

// An unloaded graphic stays unloaded here and picks up new adjustments at its next load. The
// change is announced after the new pixels are in place, so a repaint it causes finds them.
bool AM_MemoryPngGraphic::reloadOne() {
  if (!mLoaded) return AM_Graphic::reloadOne();
  release();
  mLoadFailed = loadPixels();
  graphicChanged();
  return AM_Graphic::reloadOne() || mLoadFailed;
}

float AM_MemoryPngGraphic::getWidth() {
  if (!mLoaded) ensureLoaded();
  return mLoaded ? float(mPixels.width()) : mWidth;
}

float AM_MemoryPngGraphic::getHeight() {
  if (!mLoaded) ensureLoaded();
  return mLoaded ? float(mPixels.height()) : mHeight;
}

void AM_MemoryPngGraphic::paint(AM_Context* context, const AM_Rect& rect, float /*value*/,
                                float angle, float alpha, AM_Colour* /*fill*/,
                                AM_Colour* /*second*/) {
  if (!context || !context->buffer()) return;
  if (!mLoaded) ensureLoaded();
  // The negated comparison turns away a NaN alpha as well as zero and negative ones.
  if (!mLoaded || !(alpha > 0.0f)) return;
  if (angle == 0.0f && alpha >= 1.0f) {
    const float s = context->getScale();
    mPixels.drawInto(context, {rect.x * s, rect.y * s, rect.width * s, rect.height * s}, 0);
    return;
  }
  drawTransformed(*context, rect, angle, std::fmin(alpha, 1.0f));
}

// Works backwards from each target pixel to a place in the image, so a turned or enlarged image
// has no holes.
void AM_MemoryPngGraphic::drawTransformed(AM_Context& target, const AM_Rect& rect, float angle,
                                          float alpha) const {
  const double s = target.getScale();
  const double tw = s * rect.width, th = s * rect.height;
  const double cx = target.originX() + s * (double(rect.x) + rect.width * 0.5);
  const double cy = target.originY() + s * (double(rect.y) + rect.height * 0.5);
  // The negated tests also catch NaN; nothing that is not finite may reach the conversions to
  // integers below.
  if (!(tw > 0.0) || !(th > 0.0) || !std::isfinite(tw) || !std::isfinite(th) ||
      !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(angle))
    return;
  const double a = double(angle) * kPngDegreesToRadians;
  const double cosA = std::cos(a), sinA = std::sin(a);
  // The turned rectangle's extent, cut to the clip and the buffer.
  const double ex = 0.5 * (std::fabs(tw * cosA) + std::fabs(th * sinA));
  // At 90 degrees a 40 x 10 rectangle gives ex 5 and ey 20.
  const double ey = 0.5 * (std::fabs(tw * sinA) + std::fabs(th * cosA));
  const AM_Rect clip = target.getClip();
  const std::int32_t left =
      truncToRange(std::floor(std::max(cx - ex, double(clip.x) * s)), 0, target.width());
  const std::int32_t top =
      truncToRange(std::floor(std::max(cy - ey, double(clip.y) * s)), 0, target.height());
  const std::int32_t right = truncToRange(
      std::ceil(std::min(cx + ex, (double(clip.x) + clip.width) * s)), 0, target.width());
  const std::int32_t bottom = truncToRange(
      std::ceil(std::min(cy + ey, (double(clip.y) + clip.height) * s)), 0, target.height());

  const std::int32_t iw = mPixels.width(), ih = mPixels.height();
  const double sx = iw / tw, sy = ih / th;
  const std::uint8_t* image = mPixels.buffer();
  // Outside the image a tap reads as transparent, so the border fades out over one pixel.
  auto tap = [&](std::int32_t x, std::int32_t y, std::int32_t c) -> double {
    if (x < 0 || y < 0 || x >= iw || y >= ih) return 0.0;
    return image[(std::size_t(y) * std::size_t(mPixels.stride()) + std::size_t(x)) * 4 + c];
  };
  const std::int32_t mode = target.getCompositeMode();
  for (std::int32_t py = top; py < bottom; ++py) {
    for (std::int32_t px = left; px < right; ++px) {
      // The pixel centre turned back by the angle into the image.
      const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
      // Snapped to 1/65536 of a pixel, so that a quarter turn lands on whole pixels.
      const double u = snap((dx * cosA + dy * sinA) * sx + iw * 0.5 - 0.5);
      // The last 0.5 turns a centre position into a row index: for 16 rows drawn at their own
      // size, dy -7.5 gives -7.5 + 8 - 0.5 = row 0.
      const double v = snap((-dx * sinA + dy * cosA) * sy + ih * 0.5 - 0.5);
      // From here outwards all four taps would miss the image.
      if (u <= -1.0 || v <= -1.0 || u >= iw || v >= ih) continue;
      const std::int32_t x0 = std::int32_t(std::floor(u)), y0 = std::int32_t(std::floor(v));
      const double fx = u - x0, fy = v - y0;
      std::uint32_t sample = 0;
      for (std::int32_t c = 0; c < 4; ++c) {
        // Alpha scales all four bytes alike, which keeps the sample premultiplied.
        const double value = (tap(x0, y0, c) * (1 - fx) + tap(x0 + 1, y0, c) * fx) * (1 - fy) +
                             (tap(x0, y0 + 1, c) * (1 - fx) + tap(x0 + 1, y0 + 1, c) * fx) * fy;
        sample |= std::uint32_t(truncToByte(value * alpha)) << (8 * c);
      }
      blendPixelWithMode(
          target.buffer() + (std::size_t(py) * std::size_t(target.stride()) + std::size_t(px)) * 4,
          sample, mode);
    }
  }
}
