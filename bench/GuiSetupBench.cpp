// Reading GUI description texts: 1,000, 10,000 and 100,000 knobs under the root view, each with
// two PROPERTY lines, the PROPERTY lines either in the order of their controls or shuffled (then
// every lookup misses the reader's cursors and goes through the name index). The time per text
// should grow linearly with the number of controls; the goal is 10,000 controls under 100 ms.
// Building the editor (vocabulary, top objects) and tearing the tree down are outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "EditorBench.h"
#include "QuietLog.h"

namespace {

std::string makeText(std::int32_t count, bool shuffled) {
  std::string text;
  std::vector<std::string> properties;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = "k" + std::to_string(i);
    text += "CONTROL type='Knob' name='" + name + "' bounds='" + std::to_string(i % 1000) + " " +
            std::to_string(i / 1000) + " 4 4' parent='root' layerMask='ffffffff'\n";
    properties.push_back("PROPERTY control='" + name + "' name='colours' id='0' value='red'\n" +
                         "PROPERTY control='" + name + "' name='Fine' id='0' value='0.25'\n");
  }
  if (shuffled) std::shuffle(properties.begin(), properties.end(), std::mt19937(1));
  for (const std::string& p : properties) text += p;
  return text;
}

void parseControls(benchmark::State& state) {
  QuietLog quiet;
  const std::int32_t count = std::int32_t(state.range(0));
  const std::string text = makeText(count, state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<view_test::Editor>();
    state.ResumeTiming();
    editor->parse(text);
    state.PauseTiming();
    benchmark::DoNotOptimize(editor->find("k0"));
    editor.reset();
    state.ResumeTiming();
  }
  state.counters["controls"] = double(count);
  state.SetLabel(state.range(1) ? "properties shuffled" : "properties in order");
}

}  // namespace

BENCHMARK(parseControls)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
