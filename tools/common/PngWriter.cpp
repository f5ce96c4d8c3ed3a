/*
 * Turns a drawing context's pixels into PNG bytes in memory and, for a file, hands the finished
 * bytes on to be written. Encoding comes first, so a failure there returns before the target path
 * is touched.
 */
#include "PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "AM_AtomicFile.h"
#include "AM_Context.h"

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes go to a string, so there is nothing to flush; given null instead, libpng would use its
// default flush, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

}  // namespace

bool encodePng(const AM_Context& context, std::string& out, std::string& error) {
  const std::uint8_t* pixels = context.buffer();
  const int width = context.width(), height = context.height(), stride = context.stride();
  if (!pixels || width <= 0 || height <= 0) {
    error = "the context has no pixels";
    return false;
  }
  // Straight-alpha RGBA rows, prepared before libpng is entered.
  std::vector<png_byte> rgba(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The stride counts pixels, not bytes, and may differ from the width; the output rows are
      // packed.
      const std::uint8_t* p = pixels + (std::size_t(y) * stride + x) * 4;
      png_byte* q = rgba.data() + (std::size_t(y) * width + x) * 4;
      const unsigned a = p[3];
      auto straight = [a](unsigned c) {
        // Rounds to nearest: c 64 with a 128 gives (16320 + 64) / 128 = 128. A colour at or above
        // its alpha is capped at 255, so the result fits a byte.
        return a == 0 ? 0u : (c >= a ? 255u : (c * 255u + a / 2) / a);
      };
      // The context stores blue first, so red and blue change places.
      q[0] = png_byte(straight(p[2]));
      q[1] = png_byte(straight(p[1]));
      q[2] = png_byte(straight(p[0]));
      q[3] = png_byte(a);
    }
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = rgba.data() + std::size_t(y) * width * 4;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    error = "libpng could not start";
    return false;
  }
  std::string bytes;
  // libpng's errors jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "libpng failed while encoding";
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  // Reached only on success, so a failed encode leaves the caller's string as it was.
  out.swap(bytes);
  return true;
}

bool writePng(const AM_Context& context, const std::filesystem::path& path, std::string& error) {
  std::string png;
  if (!encodePng(context, png, error)) return false;
  return AM_STD::replaceFileContents(path, png, error);
}
