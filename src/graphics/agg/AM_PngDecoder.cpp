/*
 * Both entry points, for a file and for a block of memory, put their source into a Job and hand it
 * to decode, which creates the libpng structures, runs readRows and then converts the pixels in
 * place. A libpng error jumps back into readRows, so the row table and the libpng structures hang
 * on the Job, where decode frees them after success and failure alike. The FILE stays with
 * decodePngFile, which closes it once decode has returned.
 */
#include "AM_PngDecoder.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDefaultFileGamma = 0.45455;

struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

void readMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // Position never passes size, so the subtraction cannot wrap, while position + length could.
  // With size 100 and position 90, a request for 12 bytes exceeds the 10 left and png_error does
  // not return.
  if (length > source->size - source->position) png_error(png, "read past the end");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Everything that libpng's long jump may leave half done lives here, outside the jumping frame,
// and is released by the caller.
struct Job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  MemorySource* memory = nullptr;
  png_bytep* rows = nullptr;
  AM_PixelMap* map = nullptr;
  double screenGamma = 2.2;
};

// Straight RGBA rows into the map; false when libpng failed (through its long jump).
bool readRows(Job* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  // Every png_error below lands here a second time with 1. No local of this frame has a destructor
  // that the jump would skip.
  if (setjmp(png_jmpbuf(png))) return false;
  if (job->file)
    png_init_io(png, job->file);
  else
    png_set_read_fn(png, job->memory, readMemory);
  png_set_sig_bytes(png, 0);
  // The limits must be in place before png_read_info, which checks the header and the chunks
  // against them.
  png_set_user_limits(png, AM_PixelMap::kMaxSide, AM_PixelMap::kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  // Two 32-bit sides cannot overflow a 64-bit product.
  if (std::uint64_t(width) * height > std::uint64_t(AM_PixelMap::kMaxPixels))
    png_error(png, "image too large");

  // These calls only register conversions; png_read_update_info below puts them into effect and
  // recomputes the row size.
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((type & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  else if ((type & PNG_COLOR_MASK_ALPHA) == 0)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  double fileGamma = kDefaultFileGamma;
  int intent = 0;
  if (!png_get_sRGB(png, info, &intent)) {
    double chunk = 0.0;
    if (png_get_gAMA(png, info, &chunk) && chunk > 0.0) fileGamma = chunk;
  }
  png_set_gamma(png, job->screenGamma, fileGamma);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows point straight into the map, so a row must be exactly 4 bytes per pixel: 400 for a
  // width of 100. Anything longer would be written past its row.
  if (png_get_rowbytes(png, info) != png_size_t(width) * 4) png_error(png, "unexpected layout");
  if (!job->map->create(std::int32_t(width), std::int32_t(height)))
    png_error(png, "no memory for the image");
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!job->rows) png_error(png, "no memory for the rows");
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->map->row(std::int32_t(y));
  png_read_image(png, job->rows);
  png_read_end(png, nullptr);
  return true;
}

AM_PngResult decode(Job& job, AM_PixelMap& map, bool& transparent) {
  transparent = false;
  map.destroy();
  // The version of the libpng headers we were built with: libpng checks it against itself.
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!job.png) return AM_PngResult::kNoReadStruct;
  job.info = png_create_info_struct(job.png);
  if (!job.info) {
    png_destroy_read_struct(&job.png, nullptr, nullptr);
    return AM_PngResult::kNoInfoStruct;
  }
  job.map = &map;
  const bool read = readRows(&job);
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  std::free(job.rows);
  job.rows = nullptr;
  if (!read) {
    map.destroy();
    return AM_PngResult::kProblem;
  }
  // Straight RGBA to premultiplied BGRA.
  const std::uint64_t count = std::uint64_t(map.width()) * std::uint64_t(map.height());
  std::uint8_t* p = map.buf();
  for (std::uint64_t i = 0; i < count; ++i, p += 4) {
    const unsigned r = p[0], g = p[1], b = p[2], a = p[3];
    if (a != 255) transparent = true;
    // The added 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255 leaves
    // a colour unchanged. All four bytes were read first because red and blue swap places.
    p[0] = std::uint8_t((b * a + 127) / 255);
    p[1] = std::uint8_t((g * a + 127) / 255);
    p[2] = std::uint8_t((r * a + 127) / 255);
  }
  return AM_PngResult::kOk;
}

}  // namespace

AM_PngResult decodePngFile(const std::filesystem::path& path, float screenGamma, AM_PixelMap& map,
                           bool& transparent) {
  transparent = false;
  Job job;
  job.screenGamma = screenGamma;
  // Only regular files: opening a pipe or a device could wait for ever.
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) job.file = std::fopen(path.c_str(), "rb");
  if (!job.file) {
    map.destroy();
    return AM_PngResult::kCannotOpen;
  }
  const AM_PngResult result = decode(job, map, transparent);
  std::fclose(job.file);
  return result;
}

AM_PngResult decodePngMemory(const std::uint8_t* data, std::size_t size, float screenGamma,
                             AM_PixelMap& map, bool& transparent) {
  // Null data counts as zero bytes, so the first read fails in readMemory before any copy.
  MemorySource source{data, data ? size : 0, 0};
  Job job;
  job.screenGamma = screenGamma;
  job.memory = &source;
  return decode(job, map, transparent);
}
