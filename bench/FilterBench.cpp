// Each image filter of the drawing context on a pane of 1200 x 600 pixels (the editor at its
// default size), the filters the filter controls and layered graphics run every repaint. The
// pane holds a drawn picture, so that the per-pixel paths see translucent and opaque pixels
// alike; the filters run again and again on the same pane, as their cost does not depend on
// the values.
#include <benchmark/benchmark.h>

#include <cmath>

#include "AM_MemoryContext.h"

namespace {

void drawPicture(AM_Context& context) {
  context.clear();
  for (int i = 0; i < 60; ++i) {
    context.setPaintRGBA(float(i % 5) / 4.0f, float(i % 7) / 6.0f, 0.6f, i % 3 ? 1.0f : 0.5f);
    context.fillCircle({20.0f + 20.0f * i, 300.0f + 200.0f * std::sin(float(i))}, 60.0f);
  }
}

template <class Filter>
void runFilter(benchmark::State& state, Filter filter) {
  AM_MemoryContext pane(1200, 600), mask(1200, 600);
  drawPicture(pane);
  drawPicture(mask);
  for (auto _ : state) {
    filter(pane, mask);
    benchmark::DoNotOptimize(pane.buffer()[0]);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 1200 * 600);
}

#define FILTER_BENCHMARK(name, call)                          \
  void name(benchmark::State& state) {                        \
    runFilter(state, [](AM_Context& pane, AM_Context& mask) { \
      (void)mask;                                             \
      call;                                                   \
    });                                                       \
  }                                                           \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)

FILTER_BENCHMARK(fade, pane.fade(0.5f));
FILTER_BENCHMARK(maskWith, pane.maskWith(&mask, 0.7f, false));
FILTER_BENCHMARK(alphaToGrey, pane.alphaToGrey(&mask));
FILTER_BENCHMARK(toMagnitudeGrey, pane.toMagnitudeGrey());
FILTER_BENCHMARK(alphaFromBlue, pane.alphaFromBlue());
FILTER_BENCHMARK(smear, pane.smear(0.5f, 0.5f, 0.5f, 0.5f));
FILTER_BENCHMARK(smearGraded, pane.smearGraded(0, 0.2f, 0, 0.2f, 0.8f, 0.6f, 0.8f, 0.6f));
FILTER_BENCHMARK(softenBothWays, pane.softenBothWays(0.5f, 0.0f));
FILTER_BENCHMARK(adjustContrast, pane.adjustContrast(0.1f, 0.5f));
FILTER_BENCHMARK(applyGamma, pane.applyGamma(2.2f));
FILTER_BENCHMARK(gaussianBlurRadius3, pane.gaussianBlur(3.0f));
FILTER_BENCHMARK(gaussianBlurRadius15, pane.gaussianBlur(15.0f));
FILTER_BENCHMARK(ringingFilter, pane.ringingFilter(0.2f));
FILTER_BENCHMARK(addSeededNoise, pane.addSeededNoise(0.5f, 3.0f));
FILTER_BENCHMARK(addNoise, pane.addNoise(0.5f));
FILTER_BENCHMARK(setPixelsHueSaturation, pane.setPixelsHueSaturation(200.0f, 0.5f));
FILTER_BENCHMARK(shiftPixelsHSV, pane.shiftPixelsHSV(30.0f, 0.1f, 0.0f));

}  // namespace
