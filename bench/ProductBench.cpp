// The instrument's default sound at 48 kHz with 8 and 16 held voices: one 256-frame host block
// per iteration; the counter "realtime" is the audio rendered per second of work (multiples of
// real time on one core). And an instance's whole life as a host's scan or a checker's load and
// unload makes it: made, engaged at 48 kHz, with no block (0) or one block rendered (1), shut
// down and destroyed.
#include <benchmark/benchmark.h>

#include "ProductBenchHarness.h"
#include "QuietLog.h"

namespace {

void defaultSound(benchmark::State& state) {
  QuietLog quiet;
  {
    ProductBenchHarness harness(std::int32_t(state.range(0)));
    for (int i = 0; i < 200; ++i) harness.block();  // the attack and the engine's first second
    for (auto _ : state) {
      harness.block();
      benchmark::DoNotOptimize(harness.lastSample());
    }
    state.counters["realtime"] =
        benchmark::Counter(double(ProductBenchHarness::kBlockFrames) / ProductBenchHarness::kRate,
                           benchmark::Counter::kIsIterationInvariantRate);
  }
}
BENCHMARK(defaultSound)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

void instanceLife(benchmark::State& state) {
  QuietLog quiet;
  for (auto _ : state) {
    ProductBenchHarness harness(0);
    if (state.range(0) > 0) harness.block();
    benchmark::DoNotOptimize(harness.lastSample());
  }
}
BENCHMARK(instanceLife)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
