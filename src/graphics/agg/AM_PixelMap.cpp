/*
 * Allocates and frees the pixel block, setting the size only once memory is there, so a failed
 * create leaves 0 x 0.
 */
#include "AM_PixelMap.h"

#include <new>

bool AM_PixelMap::create(std::int32_t width, std::int32_t height) {
  destroy();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      std::int64_t(width) * height > kMaxPixels)
    return false;
  // The trailing parentheses zero the block.
  mPixels.reset(new (std::nothrow) std::uint8_t[std::size_t(width) * std::size_t(height) * 4]());
  if (!mPixels) return false;
  mWidth = width;
  mHeight = height;
  return true;
}

void AM_PixelMap::destroy() {
  mPixels.reset();
  mWidth = 0;
  mHeight = 0;
}
