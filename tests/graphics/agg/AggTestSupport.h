#pragma once
// Test support of the AGG back end: a window surface that records every presented rectangle
// (and can write what it received as a PNG file for a look), pixel reads, and PNG files written
// in the test with zlib (for inputs too big to commit).
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_WindowSurface.h"
#include "TestPaths.h"

namespace trx_test {

inline std::filesystem::path fixture(const char* name) {
  return std::filesystem::path(trx_test::testPath("PNG_FIXTURES")) / name;
}

// Keeps each present call and a copy of the window's pixels (premultiplied BGRA).
class RecordingSurface : public AM_WindowSurface {
 public:
  struct Copy {
    AM_PixelRect source, destination;
  };
  RecordingSurface(std::int32_t width, std::int32_t height)
      : mWidth(width), mHeight(height), window(std::size_t(width) * height * 4, 0) {}
  void present(const std::uint8_t* pixels, std::int32_t stride, std::int32_t width,
               std::int32_t height, const AM_PixelRect& source,
               const AM_PixelRect& destination) override {
    copies.push_back({source, destination});
    mapWidth = width;
    mapHeight = height;
    for (std::int32_t y = 0; y < source.height && y < destination.height; ++y)
      for (std::int32_t x = 0; x < source.width && x < destination.width; ++x) {
        const std::int32_t wx = destination.x + x, wy = destination.y + y;
        if (wx < 0 || wy < 0 || wx >= mWidth || wy >= mHeight) continue;
        const std::uint8_t* p = pixels + std::size_t(source.y + y) * stride + (source.x + x) * 4;
        std::copy(p, p + 4, window.begin() + (std::size_t(wy) * mWidth + wx) * 4);
      }
  }
  // The window as an RGBA PNG file (straight alpha).
  bool dump(const std::filesystem::path& path) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(mWidth);
    image.height = png_uint_32(mHeight);
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> straight(window);
    for (std::size_t i = 0; i < straight.size(); i += 4) {
      const unsigned a = straight[i + 3];
      for (int c = 0; c < 3; ++c)
        straight[i + c] =
            std::uint8_t(a ? std::min(255u, (straight[i + c] * 255u + a / 2) / a) : 0);
    }
    return png_image_write_to_file(&image, path.c_str(), 0, straight.data(), 0, nullptr) != 0;
  }
  std::vector<Copy> copies;
  std::int32_t mapWidth = 0, mapHeight = 0;

 private:
  std::int32_t mWidth, mHeight;

 public:
  std::vector<std::uint8_t> window;
};

// A PNG file from chunks, written with zlib's CRC: for files too big to commit.
inline std::string pngChunk(const char* type, const std::string& data) {
  std::string out;
  const std::uint32_t n = std::uint32_t(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((n >> shift) & 255));
  std::string body = std::string(type, 4) + data;
  out += body;
  const std::uint32_t crc =
      std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((crc >> shift) & 255));
  return out;
}

inline std::string pngHeader(std::uint32_t width, std::uint32_t height, int depth, int type) {
  std::string ihdr;
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(char((v >> shift) & 255));
  ihdr += {char(depth), char(type), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

inline std::string compressed(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 6);
  out.resize(size);
  return out;
}

}  // namespace trx_test
