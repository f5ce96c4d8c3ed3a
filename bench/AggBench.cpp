// The window back end's costs: drawing a 32-character label with FreeType glyphs from the
// cache, decoding a 1200 x 600 PNG file (the cache emptied each time, so every iteration
// decodes), and a full editor-sized frame through the AGG context (panels, 40 knobs with rings
// and labels, images at their own size and scaled, translucent overlays) presented to a window
// surface.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_Font.h"

namespace {

const char* kVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

// A 1200 x 600 RGBA image with gradients and translucency, written once.
std::filesystem::path largeImage() {
  static const std::filesystem::path path = [] {
    const int w = 1200, h = 600;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = rgba.data() + (std::size_t(y) * w + x) * 4;
        p[0] = std::uint8_t(x * 255 / w);
        p[1] = std::uint8_t(y * 255 / h);
        p[2] = std::uint8_t((x ^ y) & 255);
        p[3] = std::uint8_t(128 + (x + y) % 128);
      }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("trx-bench-" + std::to_string(::getpid()) + ".png");
    png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr);
    return file;
  }();
  return path;
}

struct NullSurface : AM_WindowSurface {
  std::int64_t pixels = 0;
  void present(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t,
               const AM_PixelRect& source, const AM_PixelRect&) override {
    pixels += std::int64_t(source.width) * source.height;
  }
};

void label(benchmark::State& state) {
  AM_Font font(kVera);
  AM_AGG_Context context(300, 30);
  context.setFont(&font);
  context.setPaintRGBA(1, 1, 1, 1);
  context.setOutlineText(state.range(0) != 0);
  const char* text = "Filter Envelope Attack Time 1.25";  // 32 characters
  for (auto _ : state) context.drawText(text, {2, 2, 296, 26}, 0, true);
}
BENCHMARK(label)->Arg(0)->Arg(1)->ArgNames({"outline"});

void pngLoad(benchmark::State& state) {
  const std::filesystem::path path = largeImage();
  for (auto _ : state) {
    AM_AGG_Graphic graphic(nullptr, path, "large.png", 0);
    benchmark::DoNotOptimize(graphic.ensureLoaded());
  }  // released each time: the next one decodes again
  state.SetBytesProcessed(state.iterations() * 1200 * 600 * 4);
}
BENCHMARK(pngLoad)->Unit(benchmark::kMillisecond);

void editorFrame(benchmark::State& state) {
  const float scale = float(state.range(0));
  AM_Font font(kVera);
  AM_AGG_Graphic background(nullptr, largeImage(), "large.png", 0);
  background.ensureLoaded();
  NullSurface surface;
  AM_AGG_Context window;
  window.setWindow(&surface);
  window.setScale(scale);
  window.setBounds({0, 0, 1200 * scale, 600 * scale});
  window.setFont(&font);
  for (auto _ : state) {
    window.beginDraw();
    background.paint(&window, {0, 0, 1200, 600}, 0.0f);
    window.setPaintRGBA(0.18f, 0.2f, 0.25f, 0.85f);
    for (int p = 0; p < 4; ++p) window.fillRect({10.0f + 297 * p, 60, 287, 530});
    for (int k = 0; k < 40; ++k) {
      const float x = 50.0f + 110 * (k % 10), y = 130.0f + 120 * (k / 10);
      window.setPaintRGBA(0.34f, 0.38f, 0.44f, 1);
      window.fillRing({x, y}, 18, 24, -135, 135);
      window.setPaintRGBA(1.0f, 0.6f, 0.18f, 1);
      window.fillRing({x, y}, 18, 24, -135, -135 + 6.75f * k);
      window.setPaintRGBA(0.9f, 0.92f, 0.95f, 1);
      window.drawLine({x, y}, {x, y - 14}, 2);
      window.setFontSize(9);
      window.drawText("Cutoff Frequency", {x - 45, y + 28, 90, 14}, 1, true);
    }
    background.paint(&window, {1100, 5, 96, 48}, 0.0f);  // a scaled copy
    window.setPaintRGBA(0, 0, 0, 0.5f);
    window.fillRect({300, 200, 600, 200});
    window.presentRect({0, 0, 1200, 600}, false);
  }
  benchmark::DoNotOptimize(surface.pixels);
}
BENCHMARK(editorFrame)->Arg(1)->Arg(2)->ArgNames({"scale"})->Unit(benchmark::kMillisecond);

}  // namespace
