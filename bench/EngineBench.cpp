// Construct, engage and destroy one engine of the test product (tests/engine/TestProduct.h):
// the module graph, the process block, the preferences with their files, the published table
// and the 50 ms timer on the process's timer thread.
//
// Build and run (Release, without the tests):
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROMMELUX_BENCH=ON
//   cmake --build build/bench && build/bench/bench/bench_engine
#include <benchmark/benchmark.h>

#include <string_view>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "AM_PluginDefinition.h"
#include "TempDataFolder.h"
#include "TestProduct.h"

namespace {

// The engine logs while it builds itself; the benchmark measures the engine, not the terminal.
class DiscardingOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

void engineLifecycle(benchmark::State& state) {
  trx_test::TempDataFolder folder("TestSynth");
  DiscardingOutput output;
  AM_STD::resetLogForTesting();
  AM_Platform::installDebugOutput(&output);
  AM_PluginDefinitions::install(trx_test::testDefinitionTable());
  for (auto _ : state) {
    auto* engine = new trx_test::TestProduct;
    engine->setHostName("Bench");
    engine->setPluginAPI("VST3");
    engine->engage();
    engine->shutdown();
    delete engine;
  }
  AM_PluginDefinitions::install(nullptr);
  AM_Platform::installDebugOutput(nullptr);
  AM_STD::resetLogForTesting();
}

}  // namespace

BENCHMARK(engineLifecycle)->Unit(benchmark::kMicrosecond);
