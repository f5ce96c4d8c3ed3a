#pragma once
// Decoding of PNG files into premultiplied BGRA pixel maps with libpng: every colour type and
// bit depth (palette with or without tRNS, grey with or without alpha, 1 to 16 bits, interlaced
// or not) becomes 8-bit blue, green, red, alpha; colours are gamma corrected from the file's
// gamma (sRGB counts as 0.45455, else the gAMA chunk, else 0.45455) to the screen gamma, then
// premultiplied by their alpha.
//
//   AM_PixelMap map;
//   bool transparent = false;
//   if (decodePngFile(path, 2.2f, map, transparent) == AM_PngResult::kOk) ...
//
// Limits against hostile files: sides up to AM_PixelMap::kMaxSide, at most AM_PixelMap::kMaxPixels
// pixels, ancillary chunks of at most kMaxChunkBytes; a file that breaks them, is truncated or
// corrupt fails as kProblem and leaves the map empty.
//
// Thread: [any]; each call has its own libpng state (the pixmap cache adds the lock).
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "AM_PixelMap.h"

enum class AM_PngResult {
  kOk = 0,
  kCannotOpen,    // the file cannot be opened for reading
  kNoReadStruct,  // libpng could not start ("png_ptr == NULL")
  kNoInfoStruct,  // "info_ptr == NULL"
  kProblem,       // not a PNG file, corrupt, truncated, or beyond the limits
};

inline constexpr std::uint32_t kMaxChunkBytes = 8u * 1024 * 1024;

// transparent: whether any pixel's alpha is below 255.
AM_PngResult decodePngFile(const std::filesystem::path& path, float screenGamma, AM_PixelMap& map,
                           bool& transparent);
AM_PngResult decodePngMemory(const std::uint8_t* data, std::size_t size, float screenGamma,
                             AM_PixelMap& map, bool& transparent);
