// The lit primitive: one frame of a 128 x 32 bevelled box (every pixel a hit) shaded from 1, 4
// and 32 hard lights, with 1 or 8 other primitives each light ray-tests for shadows, at scale 1
// (goal: one light under 1 ms). Soft lights (size 2) run the same rays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MemoryContext.h"
#include "AM_StandardControls.h"
#include "AM_ViewLight.h"
#include "AM_ViewPrimitive.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

void litPrimitive(benchmark::State& state) {
  QuietLog quiet;
  const auto lights = std::int32_t(state.range(0));
  const auto occluders = std::int32_t(state.range(1));
  const bool soft = state.range(2) != 0;
  trx_test::EditorBench<> bench({.width = 128, .height = 32, .registerTypes = &registerTypes});
  AM_ViewMan* v = bench.viewMan.get();
  AM_MemoryContext context(128, 32);
  std::vector<std::unique_ptr<AM_ViewControl>> owned;
  auto* box = new AM_ViewPrimitive(v, {0, 0, 128, 32});
  owned.emplace_back(box);
  AM_View_Property::Property_string(*box, "baseShape", "2");
  AM_View_Property::Property_string(*box, "bevel", "1");
  AM_View_Property::Property_string(*box, "extent2", "0.5");
  for (std::int32_t i = 0; i < lights; ++i) {
    auto* light = new AM_ViewLight(v, {float(i % 8) * 16, 0, 16, 32});
    owned.emplace_back(light);
    AM_View_Property::Property_string(*light, "z", "8");
    if (soft) AM_View_Property::Property_string(*light, "size", "2");
    context.addLight(light);
  }
  // Small spheres off to the side: every shadow ray is tested against each and none blocks.
  for (std::int32_t i = 0; i < occluders; ++i) {
    auto* ball = new AM_ViewPrimitive(v, {float(i) * 16, 40, 8, 8});
    owned.emplace_back(ball);
    AM_View_Property::Property_string(*ball, "baseShape", "0");
    context.addPrimitive(ball);
  }
  context.addPrimitive(box);
  for (auto _ : state) {
    box->render(&context);
    benchmark::DoNotOptimize(context.buffer()[0]);
  }
  state.counters["lights"] = double(lights);
  state.counters["occluders"] = double(occluders);
}
BENCHMARK(litPrimitive)->ArgsProduct({{1, 4, 32}, {1, 8}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
