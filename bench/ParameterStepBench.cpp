// The parameter manager's per-block step with a given number of running ramps.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_parameter_step
#include <benchmark/benchmark.h>

#include <vector>

#include "AM_Format.h"
#include "AM_ParaMan.h"
#include "TestEngine.h"

namespace {

constexpr int kSmoothed = 500;

void parameterBlockStep(benchmark::State& state) {
  const auto ramps = static_cast<std::int32_t>(state.range(0));
  std::vector<ParameterInfo> params;
  for (int i = 0; i < kSmoothed; ++i) {
    char shortName[8];
    char longName[16];
    AM_STD::sprintf(shortName, "p%d", i);
    AM_STD::sprintf(longName, "Param %d", i);
    params.push_back(
        trx_test::param(shortName, longName, k_float, 0, 1000, 0, k_smooth | k_automatable));
  }
  trx_test::TestEngine engine;
  auto* module = engine.add(new trx_test::TestModule(&engine, "B: Bench", params));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t base = module->getParameterBase();

  float target = 1000.f;
  // Starts `ramps` ramps and lets one block take them; each then runs for 49 more blocks.
  auto startRamps = [&] {
    for (std::int32_t i = 0; i < ramps; ++i) pm->setParam(base + i, target, 44100.f, false);
    target = target > 0.f ? 0.f : 1000.f;
    engine.block();
  };
  startRamps();
  int blocksLeft = AM_ParaMan::kRampSteps - 2;
  for (auto _ : state) {
    if (blocksLeft == 0) {
      state.PauseTiming();
      startRamps();
      blocksLeft = AM_ParaMan::kRampSteps - 2;
      state.ResumeTiming();
    }
    engine.block();
    --blocksLeft;
  }
  if (pm->runningRampCount() != (ramps > 0 ? ramps : 0))
    state.SkipWithError("the ramps did not keep running");
  state.counters["ramps"] = double(ramps);
}

}  // namespace

BENCHMARK(parameterBlockStep)->Arg(0)->Arg(10)->Arg(500);
