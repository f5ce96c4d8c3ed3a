// The pane filters over a 1200 x 600 picture of an opaque panel with a soft-edged shape: the
// standard filter (brightness and contrast, gamma, hue shift, fade; and apart its blur), the bump
// filter, the shadow's highlight, shade and drop shadow, and the noise texture at 8 octaves
// (goal: each under 10 ms, the blur apart). The standard filter runs again over a picture whose
// colours hardly repeat, its slowest case.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "AM_View_BumpFilter.h"
#include "AM_View_PNoise.h"
#include "AM_View_Shadow.h"
#include "AM_View_StandardFilter.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

constexpr std::int32_t kFilterBenchW = 1200, kFilterBenchH = 600;

// The picture each run starts from: opaque grey with a translucent ellipse; or, as a picture
// whose colours hardly repeat, the same alphas under colours that change from pixel to pixel.
void fillFilterPicture(AM_Context& c, bool gradient = false) {
  for (std::int32_t y = 0; y < kFilterBenchH; ++y)
    for (std::int32_t x = 0; x < kFilterBenchW; ++x) {
      std::uint8_t* p = c.buffer() + (std::size_t(y) * c.stride() + std::size_t(x)) * 4;
      const float dx = (x - 600) / 400.0f, dy = (y - 300) / 200.0f;
      const bool inside = dx * dx + dy * dy < 1.0f;
      const std::int32_t a = inside ? 160 : 255;
      p[0] = std::uint8_t(gradient ? x * a / kFilterBenchW : a / 2);
      p[1] = std::uint8_t(gradient ? y * a / kFilterBenchH : a / 3);
      p[2] = std::uint8_t(gradient ? ((x ^ y) & 255) * a / 255 : a / 4);
      p[3] = std::uint8_t(a);
    }
}

std::string filterProperty(const char* name, const char* value) {
  return std::string("PROPERTY control='F' name='") + name + "' id='0' value='" + value + "'\n";
}

void imageFilter(benchmark::State& state, const char* type, const std::string& properties,
                 void (*run)(AM_ViewControl*, AM_Context*), bool gradient = false) {
  QuietLog quiet;
  trx_test::EditorBench<> bench({.width = 1300,
                                 .height = 700,
                                 .product = "FilterBench",
                                 .registerTypes = &registerStandardControlTypes});
  bench.parse(std::string("CONTROL type='Pane' name='Body' bounds='0 0 1200 600' parent='root'\n") +
              "CONTROL type='" + type + "' name='F' bounds='0 0 128 32' parent='Body'\n" +
              properties);
  AM_ViewControl* filter = bench.find("F");
  AM_MemoryContext picture(kFilterBenchW, kFilterBenchH);
  for (auto _ : state) {
    state.PauseTiming();
    fillFilterPicture(picture, gradient);
    state.ResumeTiming();
    run(filter, &picture);
    benchmark::DoNotOptimize(picture.buffer()[0]);
  }
}

void standardFilter(benchmark::State& state) {
  // The standard filter's own drawing takes a context of the parent's size.
  imageFilter(state, "StandardFilter",
              filterProperty("brightness", "0.1") + filterProperty("contrast", "0.2") +
                  filterProperty("gamma", "1.2") + filterProperty("hue", "0.1") +
                  filterProperty("alpha", "0.9"),
              [](AM_ViewControl* f, AM_Context* c) {
                f->drawInRect(c, {0, 0, 1200, 600}, true, false, false);
              });
}

// The same over the picture whose colours hardly repeat.
void standardFilterOnGradient(benchmark::State& state) {
  imageFilter(
      state, "StandardFilter",
      filterProperty("brightness", "0.1") + filterProperty("contrast", "0.2") +
          filterProperty("gamma", "1.2") + filterProperty("hue", "0.1") +
          filterProperty("alpha", "0.9"),
      [](AM_ViewControl* f, AM_Context* c) {
        f->drawInRect(c, {0, 0, 1200, 600}, true, false, false);
      },
      true);
}

void standardBlur(benchmark::State& state) {
  imageFilter(state, "StandardFilter", filterProperty("gauss", "3"),
              [](AM_ViewControl* f, AM_Context* c) {
                f->drawInRect(c, {0, 0, 1200, 600}, true, false, false);
              });
}

void bumpFilter(benchmark::State& state) {
  imageFilter(state, "BumpFilter", "", [](AM_ViewControl* f, AM_Context* c) {
    static_cast<AM_View_BumpFilter*>(f)->applyBump(c);
  });
}

void shadow(benchmark::State& state) {
  imageFilter(
      state, "Shadow",
      filterProperty("highLight", "1") + filterProperty("shade", "1") +
          filterProperty("depth", "0.5") + filterProperty("softness", "0.5"),
      [](AM_ViewControl* f, AM_Context* c) { static_cast<AM_View_Shadow*>(f)->paintShadow(c); });
}

void noiseTexture(benchmark::State& state) {
  imageFilter(state, "PNoise", "", [](AM_ViewControl* f, AM_Context* c) {
    static_cast<AM_View_PNoise*>(f)->paintNoise(c);
  });
}

BENCHMARK(standardFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(standardFilterOnGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(standardBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(bumpFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(shadow)->Unit(benchmark::kMillisecond);
BENCHMARK(noiseTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
