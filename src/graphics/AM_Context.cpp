// The drawing context's state: buffer, mapping, clip stack, paint and tint colours, lights and
// primitives. The fillers are in AM_ContextFill.cpp, the shapes, text and context-into-context
// drawing in AM_ContextPrimitives.cpp.
#include "AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"
#include "AM_SceneObjects.h"

// The clip stack starts with one base record that popClip never removes, so back() is valid
// however many pops occur. Reserving 8 leaves room for seven pushes before the vector has to grow.
AM_Context::AM_Context() : mScratch(kScratchPoints), mClipStack(1) { mClipStack.reserve(8); }

AM_Context::~AM_Context() {
  if (mBuffer && mOwnsBuffer) AM_TRACKED_FREE(mBuffer);
}

void AM_Context::attachBuffer(std::uint8_t* pixels, std::int32_t width, std::int32_t stride,
                              std::int32_t height) {
  // Only a buffer that resize allocated is freed here; a previously lent one is just dropped,
  // since its owner still holds it.
  if (mBuffer && mOwnsBuffer) AM_TRACKED_FREE(mBuffer);
  mBuffer = pixels;
  mOwnsBuffer = false;
  // Detaching with null also zeroes the sizes, so a later resize computes an old area of 0 and
  // allocates for whatever non-empty size it is given.
  mWidth = pixels ? width : 0;
  mStride = pixels ? stride : 0;
  mHeight = pixels ? height : 0;
}

bool AM_Context::acceptsSize(std::int32_t width, std::int32_t height) {
  // The sides are tested before the area, so both limits apply: 32768 x 2048 is exactly 2^26
  // pixels and passes, while 32768 x 32768 passes the side test but fails on the area.
  if (width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
      std::int64_t(width) * height <= kMaxPixels)
    return true;
  AM_STD::debugPrintf("ALERT: context size %d x %d refused (at most %d a side, %lld pixels)", width,
                      height, kMaxSide, static_cast<long long>(kMaxPixels));
  return false;
}

void AM_Context::resize(std::int32_t width, std::int32_t height) {
  if (!acceptsSize(width, height)) return;
  mClip = {0.0f, 0.0f, float(width), float(height)};
  // Must be taken before the members below are overwritten. It measures the current stride and
  // height, not the allocation: after 100 x 100 and then 50 x 50, a resize to 80 x 80 compares
  // 6400 with 2500 and allocates again.
  const std::int64_t oldArea = std::int64_t(mHeight) * mStride;
  const std::int64_t newArea = std::int64_t(width) * height;
  mWidth = width;
  mHeight = height;
  mStride = width;
  // Kept bytes are now read with the new stride, so the old picture no longer lines up if the
  // width changed; callers wanting an empty image must clear it. A lent buffer can be kept this
  // way too.
  if (newArea <= oldArea && mBuffer) return;  // the old buffer is large enough: kept as it is
  if (mBuffer && mOwnsBuffer) AM_TRACKED_FREE(mBuffer);
  // Reset before allocating, so that if the allocation throws, the destructor does not free the
  // old block a second time.
  mBuffer = nullptr;
  mOwnsBuffer = false;
  if (newArea == 0) return;
  const std::uint64_t bytes = std::uint64_t(newArea) * 4;
  try {
    mBuffer = static_cast<std::uint8_t*>(AM_TRACKED_ALLOC(bytes));
  } catch (const char*) {
    // The tracked allocator reports and throws its text; callers get the standard type.
    mWidth = mHeight = mStride = 0;
    throw std::bad_alloc();
  }
  mOwnsBuffer = true;
  std::memset(mBuffer, 0, bytes);
}

void AM_Context::setOrigin(float x, float y) {
  mOriginX = x;
  mOriginY = y;
}

void AM_Context::setScale(float scale, float /*width*/, float /*height*/) { mScale = scale; }

void AM_Context::setCompositeMode(std::int32_t mode) {
  if (mode != 0) mCompositeMode = mode;
}

AM_Colour* AM_Context::setPaintRGBA(float r, float g, float b, float a) {
  mEmbeddedPaint.setRGBAf(r, g, b, a);
  mPaint = &mEmbeddedPaint;
  return mPaint;
}

AM_Colour* AM_Context::setPaintRGBA32(std::uint32_t rgba) {
  return setPaintRGBA(float(rgba >> 24) / 255.0f, float((rgba >> 16) & 255) / 255.0f,
                      float((rgba >> 8) & 255) / 255.0f, float(rgba & 255) / 255.0f);
}

void AM_Context::setPaintFromGradient(const AM_Colour* colour, float position) {
  if (!colour) {
    setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  mEmbeddedPaint.sampleGradient(colour, position);
  // Goes through the virtual setter so that a back end's override sees the sampled channels, and
  // so that the embedded colour becomes current.
  setPaintRGBA(mEmbeddedPaint.red(), mEmbeddedPaint.green(), mEmbeddedPaint.blue(),
               mEmbeddedPaint.alpha());
}

void AM_Context::setPaintColour(AM_Colour* colour) {
  if (!colour) {
    setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  // Back ends that keep their own copy of the paint colour see the plain channels; the fillers
  // then read the colour itself, so a gradient stays a gradient.
  setPaintRGBA(colour->red(), colour->green(), colour->blue(), colour->alpha());
  // Has to follow setPaintRGBA, which leaves mPaint pointing at the embedded colour.
  mPaint = colour;
}

AM_Colour* AM_Context::tinted(const AM_Colour* colour) {
  mEmbeddedTint.copyRGBA(colour);
  if (mTint) mEmbeddedTint.tintTowards(mTint);
  return &mEmbeddedTint;
}

void AM_Context::fillPolygonWith(const AM_Point* points, std::int32_t count, AM_Colour* colour) {
  AM_Colour* const previous = mPaint;
  // Swaps only the pointer: the embedded paint's channels stay intact, and an override of
  // setPaintRGBA is not told of the temporary colour.
  mPaint = colour;
  fillPolygon(points, count, nullptr);
  mPaint = previous;
}

std::int32_t AM_Context::strokePolylineWith(const AM_Point* points, std::int32_t count, float width,
                                            bool closed, AM_Colour* colour) {
  AM_Colour* const previous = mPaint;
  mPaint = colour;
  const std::int32_t result = strokePolyline(points, count, width, closed);
  mPaint = previous;
  return result;
}

// Rounded down to whole pixels: size 9 at scale 1.5 gives 13, not 13.5.
float AM_Context::scaledFontSize() const { return std::floor(mScale * mFontSize); }

float AM_Context::measureString(const std::string& text) {
  return measureText(text.c_str()) / mScale;
}

void AM_Context::setTextPair(float first, float second) {
  mTextPair[0] = first;
  mTextPair[1] = second;
}

void AM_Context::drawTextIfUnbuffered(const char* text, const AM_Rect& rect, std::int32_t alignment,
                                      bool verticalCentre) {
  if (!mBuffer) drawText(text, rect, alignment, verticalCentre);
}

void AM_Context::intersectClip(const AM_Rect& rect) {
  AM_Rect placed = rect;
  // Converts the pixel origin to context units. With origin 100, scale 2 and x 10, the placed x is
  // 60, which pixelsOf turns into pixel 120, the same as 2 x 10 + 100 for a shape. A scale of 0 or
  // less skips the division.
  if (mScale > 0.0f) {
    placed.x += mOriginX / mScale;
    placed.y += mOriginY / mScale;
  }
  intersectRect(mClip, placed);
}

void AM_Context::pushClip() { mClipStack.push_back(mClip); }

void AM_Context::popClip() {
  mClip = mClipStack.back();
  if (mClipStack.size() > 1) mClipStack.pop_back();
}

void AM_Context::drawInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode) {
  if (!destination) return;
  if (mode == 0) mode = destination->getCompositeMode();
  if (mBuffer && destination->buffer()) compositeInto(destination, rect, mode);
}

void AM_Context::setDeviceOffset(float x, float y) {
  mDeviceOffsetX = x;
  mDeviceOffsetY = y;
}

void AM_Context::clear() {
  if (mBuffer) std::memset(mBuffer, 0, std::size_t(mHeight) * std::size_t(mStride) * 4);
}

void AM_Context::clearClip() {
  if (!mBuffer) return;
  const PixelClip clip = pixelClip();
  // pixelClip may return -1 or one past the buffer, so the edges are limited again before they
  // become addresses.
  const std::int32_t left = std::max(clip.left, 0), right = std::min(clip.right, mWidth);
  const std::int32_t top = std::max(clip.top, 0), bottom = std::min(clip.bottom, mHeight);
  // Without this test a negative width would turn into a huge unsigned byte count in memset. Rows
  // need no such test, as the loop simply does not run.
  if (left >= right) return;
  for (std::int32_t y = top; y < bottom; ++y)
    std::memset(mBuffer + (std::size_t(y) * std::size_t(mStride) + std::size_t(left)) * 4, 0,
                std::size_t(right - left) * 4);
}

// The range is half open and is not limited here: callers must keep both ends within 0 to mHeight.
void AM_Context::clearRows(std::int32_t from, std::int32_t to) {
  if (!mBuffer || from >= to) return;
  std::memset(mBuffer + std::size_t(from) * std::size_t(mStride) * 4, 0,
              std::size_t(to - from) * std::size_t(mStride) * 4);
}

void AM_Context::addLight(AM_IViewLight* light) { mLights.add(light, *this); }

AM_IViewLight* AM_Context::lightAt(std::int32_t index) const { return mLights.at(index); }

void AM_Context::addPrimitive(AM_IViewPrimitive* primitive) { mPrimitives.add(primitive, *this); }

AM_IViewPrimitive* AM_Context::primitiveAt(std::int32_t index) const {
  return mPrimitives.at(index);
}

// The array never shrinks and keeps old contents. A later call asking for more points may move it,
// so earlier pointers must not be used after that.
AM_Point* AM_Context::scratch(std::int32_t count) {
  if (count > std::int32_t(mScratch.size())) mScratch.resize(std::size_t(count));
  return mScratch.data();
}

AM_Context::PixelClip AM_Context::pixelClip() const { return pixelsOf(mClip); }

AM_Context::PixelClip AM_Context::shapePixelClip() const {
  return pixelsOf(mHasShapeClip ? mShapeClip : mClip);
}

AM_Context::PixelClip AM_Context::pixelsOf(const AM_Rect& clip) const {
  // Limited to one pixel beyond the buffer on each side: enough to decide what is painted.
  const double s = mScale;
  const std::int32_t w = mWidth, h = mHeight;
  // Near edges are truncated and far edges rounded up, so partly covered pixels count as inside: x
  // 1.5 with width 2 at scale 1 gives 1 to 4, that is pixels 1, 2 and 3.
  return PixelClip{truncToRange(double(clip.x) * s, -1, w + 1),
                   truncToRange(double(clip.y) * s, -1, h + 1),
                   truncToRange(std::ceil((double(clip.x) + clip.width) * s), -1, w + 1),
                   truncToRange(std::ceil((double(clip.y) + clip.height) * s), -1, h + 1)};
}

void AM_Context::setShapeClip(const AM_Rect* clip) {
  mHasShapeClip = clip != nullptr;
  // The rectangle is copied, so the caller's need not outlive the call. After null the old copy
  // remains but is ignored because the flag is off.
  if (clip) mShapeClip = *clip;
}
