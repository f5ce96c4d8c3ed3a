// The oscillator block's cost per voice per second of audio at 48 kHz, for 1, 4 and 16 voices:
// the counter "cost" is the CPU seconds one voice takes for one second of audio (0.01 is 1% of
// a core). The instructions per voice-sample come from bench/osc-callgrind.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_osc
#include <benchmark/benchmark.h>

#include <string_view>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "OscBenchHarness.h"

namespace {

// The engine logs while it starts; the benchmark measures the block, not the terminal.
class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

void oscillatorBlock(benchmark::State& state) {
  QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  const auto voices = std::int32_t(state.range(0));
  OscBenchHarness harness(voices);
  for (auto _ : state) {
    harness.chunk();
    benchmark::DoNotOptimize(harness.lastSample());
  }
  const double audioSeconds = double(OscBenchHarness::kChunkFrames) / OscBenchHarness::kRate;
  state.counters["cost"] =
      benchmark::Counter(audioSeconds * voices, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
  state.counters["voices"] = double(voices);
  AM_Platform::installDebugOutput(nullptr);
}

}  // namespace

BENCHMARK(oscillatorBlock)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK_MAIN();
