// The live displays: one frame of a 256 x 256 oscilloscope data graph in each graph mode ("eco"
// to "wind": the afterglow pass, the trace and the mask-free composite) at scale 1 and 2, and
// one editor timer step with 20 live displays (8 oscilloscopes, 4 spectra, 4 two-curve graphs,
// 2 multi data graphs of three curves, 2 scene plotters) whose blocks the engine changed since
// the last step, the step's redraw included. Goal: the step with 20 displays under 5 ms at
// scale 2. The step's frames are painted on the draw workers: run it under taskset with 1, 2 and
// 4 processors to see it with 0, 1 and 3 workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_DrawWorkers.h"
#include "AM_StandardControls.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "EditorBench.h"
#include "LiveDisplayBlocks.h"
#include "LiveDisplayPanel.h"
#include "QuietLog.h"

namespace {

namespace live_blocks = trx_test::live_blocks;
using live_blocks::display;

constexpr float kWidth = 1200, kHeight = 600;

struct LiveIndices : live_display_panel::Indices {
  std::int32_t scene = -1;
};

// An editor on the test bench with every live block; the displays come from the text.
struct LivePanel : LiveIndices, trx_test::EditorBench<> {
  explicit LivePanel(const std::string& text)
      : EditorBench({.width = kWidth,
                     .height = kHeight,
                     .module = "Ana",
                     .registerTypes = &live_display_panel::registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       live_display_panel::addLiveParameters(p, m, *this);
                       scene = p.addParameter(m, "Scn", "Scene", k_chunk, 0, 336, 0);
                     }}) {
    editRoot->setEditable(false);
    const std::string setup = live_blocks::kLook + text;
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    fillBlocks(0);
  }

  // The engine's blocks at step t: a moving sine on the scope, a spectrum peak wandering, two
  // curves, three render curves with a new frame number, a scene marked changed.
  void fillBlocks(int t) {
    live_blocks::fillScope(static_cast<unsigned char*>(provider.valuePointer(scope)), t);
    provider.setChunk(spectrum, live_blocks::spectrum(40 + t % 200).data());
    provider.setChunk(curves, live_blocks::curves(t).data());
    provider.setChunk(render, live_blocks::renderData(t, t).data());
    auto* scn = static_cast<unsigned char*>(provider.valuePointer(scene));
    const float entry[2] = {0.5f + 0.3f * float(std::sin(0.1 * t)), 0.5f};
    std::memcpy(scn, entry, 8);
    const std::int32_t slot = 0;
    const float look[2] = {1.0f, 1.0f};
    std::memcpy(scn + 8, &slot, 4);
    std::memcpy(scn + 12, look, 8);
    const std::uint64_t count = 1;
    std::memcpy(scn + 320, &count, 8);
    scn[328] = 1;
  }
  void setScale(float scale) {
    screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    viewMan->setScale(scale);
    viewMan->redrawAll();
  }
};

void graphModeFrame(benchmark::State& state) {
  QuietLog quiet;
  const std::int32_t mode = std::int32_t(state.range(0));
  const float scale = float(state.range(1));
  LivePanel panel(display("DataGraph", "G", 10, 10, 256, 256, "Oscilloscope", "Osc"));
  panel.setScale(scale);
  // The bench's editor has no preference store: the mode is set directly and stays.
  AM_View_DataGraph::setGraphMode(mode);
  auto* graph = dynamic_cast<AM_View_DataGraph*>(panel.find("G"));
  if (!graph) return state.SkipWithError("no graph");
  for (auto _ : state) graph->renderFrame(true);
  state.counters["scale"] = scale;
  state.SetLabel(AM_GraphModes::kNames[mode]);
}

void editorTickWith20Displays(benchmark::State& state) {
  QuietLog quiet;
  const float scale = float(state.range(0));
  const std::int32_t mode = std::int32_t(state.range(1));
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += display("DataGraph", "Scope" + std::to_string(i), 10 + 145 * float(i), 10, 140, 120,
                    "Oscilloscope", "Osc");
  for (int i = 0; i < 4; ++i)
    text += display("DataGraph", "Spectrum" + std::to_string(i), 10 + 290 * float(i), 140, 280, 140,
                    "Plain Spectrum", "Spc");
  for (int i = 0; i < 4; ++i)
    text += display("DataGraph", "Curves" + std::to_string(i), 10 + 290 * float(i), 290, 280, 140,
                    "DataGraph Value", "Crv");
  for (int i = 0; i < 2; ++i)
    text += display("MultiDataGraph", "Plot" + std::to_string(i), 10 + 400 * float(i), 440, 390,
                    150, "RenderData", "Dat");
  for (int i = 0; i < 2; ++i)
    text += display("GraphicsScene", "Scene" + std::to_string(i), 820 + 190 * float(i), 440, 180,
                    150, "Scene", "Scn");
  LivePanel panel(text);
  panel.setScale(scale);
  AM_View_DataGraph::setGraphMode(mode);
  AM_View_MultiDataGraph::setGraphMode(mode);
  // The first step makes every display's images: not what a running editor pays each step.
  int t = 0;
  panel.fillBlocks(++t);
  panel.viewMan->onTimer();
  panel.viewMan->drawDirty();
  for (auto _ : state) {
    state.PauseTiming();
    panel.fillBlocks(++t);
    state.ResumeTiming();
    panel.viewMan->onTimer();
    panel.viewMan->drawDirty();
  }
  // Nothing in the editor may have put the displays back into another mode.
  if (AM_View_DataGraph::graphMode() != mode || AM_View_MultiDataGraph::graphMode() != mode)
    return state.SkipWithError("the displays left the mode under test");
  state.counters["scale"] = scale;
  // The draw workers the step's frames were painted on (the processors taskset allows, less one,
  // at most three).
  const AM_DrawWorkers* workers = panel.viewMan->frameBatch().workers();
  state.counters["workers"] = workers ? workers->workerCount() : 0;
  state.SetLabel(AM_GraphModes::kNames[mode]);
}

}  // namespace

BENCHMARK(graphModeFrame)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMicrosecond);
// Wall time: the step's frames are painted on the draw workers as well as the editor thread.
BENCHMARK(editorTickWith20Displays)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
