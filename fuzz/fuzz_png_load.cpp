// Fuzzes PNG loading as the editor does it: the bytes are written to a file that a PNG graphic
// of the back end loads (decoding, the pixmap cache), then painted at its own size, scaled and
// turned into a window context, and given back; the same bytes are also decoded from memory.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_PixmapCache.h"
#include "AM_PngDecoder.h"

namespace {

const std::filesystem::path& fuzzFile() {
  static const std::filesystem::path path =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path()) /
      ("trx-fuzz-png-" + std::to_string(::getpid()) + ".png");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AM_PixelMap map;
  bool transparent = false;
  const AM_PngResult fromMemory = decodePngMemory(data, size, 2.2f, map, transparent);

  FILE* file = std::fopen(fuzzFile().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  {
    AM_AGG_Graphic graphic(nullptr, fuzzFile(), "fuzz.png", 0);
    const bool failed = graphic.ensureLoaded();
    // The file and the memory decoders agree.
    if (failed != (fromMemory != AM_PngResult::kOk)) __builtin_trap();
    if (!failed) {
      const AM_PixelMap* pixels = graphic.pixelMap();
      if (pixels->width() != map.width() || pixels->height() != map.height()) __builtin_trap();
      AM_AGG_Context window(64, 48);
      graphic.paint(&window, {0, 0, float(pixels->width()), float(pixels->height())}, 0.0f);
      graphic.paint(&window, {3, 2, 40, 30}, 0.0f);
      graphic.paint(&window, {-5, 10, 20, 70}, 0.0f, 33.0f, 1.0f, nullptr, nullptr);
      window.copyPixmapFiveHalves(&graphic, {0, 0, 64, 48});
    }
  }
  if (AM_PixmapCache::entryCount() != 0) __builtin_trap();  // everything given back
  std::remove(fuzzFile().c_str());
  return 0;
}
