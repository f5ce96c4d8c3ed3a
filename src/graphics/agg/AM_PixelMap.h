#pragma once
// AM_PixelMap: the pixel map of the drawing back end: a block of 32-bit pixels, bytes blue,
// green, red, alpha, premultiplied, row 0 at the start of the block and at the top of the image,
// rows of width x 4 bytes without padding. The window context draws into one and hands
// rectangles of it to its window surface; a PNG graphic holds its decoded image in one (shared
// through the pixmap cache).
//
//   AM_PixelMap map;
//   if (map.create(1200, 600)) std::memset(map.buf(), 0, map.byteCount());
//
// Sides are limited to kMaxSide and the area to kMaxPixels, the limits of every drawing context,
// so that a size from a file cannot ask for more memory than any editor image needs.
//
// Thread: [any] thread that owns it; a loaded image is only read after loading.
#include <cstdint>
#include <memory>

#include "AM_Context.h"

class AM_PixelMap {
 public:
  static constexpr std::int32_t kMaxSide = AM_Context::kMaxSide;
  static constexpr std::int64_t kMaxPixels = AM_Context::kMaxPixels;  // 256 MB of pixels

  AM_PixelMap() = default;
  AM_PixelMap(const AM_PixelMap&) = delete;
  AM_PixelMap& operator=(const AM_PixelMap&) = delete;

  // A new zeroed block of width x height pixels in place of the old one. False (and the map
  // empty) for a side below 1, beyond kMaxSide, an area beyond kMaxPixels or no memory.
  bool create(std::int32_t width, std::int32_t height);
  void destroy();

  std::uint8_t* buf() const { return mPixels.get(); }
  std::int32_t width() const { return mWidth; }
  std::int32_t height() const { return mHeight; }
  // Bytes per row.
  std::int32_t stride() const { return mWidth * 4; }
  std::uint64_t byteCount() const { return std::uint64_t(mWidth) * std::uint64_t(mHeight) * 4; }
  std::uint8_t* row(std::int32_t y) const { return mPixels.get() + std::size_t(y) * stride(); }

 private:
  std::unique_ptr<std::uint8_t[]> mPixels;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
};
