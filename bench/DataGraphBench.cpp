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
#include "QuietLog.h"

namespace {

constexpr float kWidth = 1200, kHeight = 600;

template <class T>
void put(std::vector<char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct LiveIndices {
  std::int32_t scope = -1, spectrum = -1, curves = -1, render = -1, scene = -1;
};

// An editor on the test bench with every live block; the displays come from the text.
struct LivePanel : LiveIndices, trx_test::EditorBench<> {
  explicit LivePanel(const std::string& text)
      : EditorBench({.width = kWidth,
                     .height = kHeight,
                     .module = "Ana",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       scope = p.addParameter(m, "Osc", "Scope", k_chunkArray, 0, 512, 0);
                       spectrum = p.addParameter(m, "Spc", "Spectrum", k_chunk, 0, 8200, 0);
                       curves =
                           p.addParameter(m, "Crv", "Curves", k_chunkArray, 0, 160 + 8 * 512, 0);
                       render = p.addParameter(m, "Dat", "Render Data", k_chunk, 0, 4096, 0);
                       scene = p.addParameter(m, "Scn", "Scene", k_chunk, 0, 336, 0);
                     }}) {
    editRoot->setEditable(false);
    const std::string setup =
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='v' rgba='e8c36aff'\nCOLOUR name='e' rgba='5a6070ff'\n"
        "COLOUR name='w' rgba='f0f0f0c0'\n"
        "GRAPHIC name='g' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='g' name='width' id='0' value='24'\n"
        "GR_PROPERTY graphic='g' name='height' id='0' value='24'\n"
        "GR_PROPERTY graphic='g' name='colour' id='0' value='v'\n" +
        text;
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    fillBlocks(0);
  }

  // The engine's blocks at step t: a moving sine on the scope, a spectrum peak wandering, two
  // curves, three render curves with a new frame number, a scene marked changed.
  void fillBlocks(int t) {
    auto* osc = static_cast<unsigned char*>(provider.valuePointer(scope));
    for (int i = 0; i < 512; ++i)
      osc[i] = static_cast<unsigned char>(127 + 100 * std::sin(0.05 * (i + 7 * t)));
    std::vector<char> spc(8200, 0);
    put(spc, 0, std::int32_t(2048));
    put(spc, 4, 48000.0f);
    for (int k = 0; k < 1024; ++k)
      put(spc, 8 + 4 * std::size_t(k), float(40000.0 / (1.0 + std::abs(k - 40 - t % 200))));
    provider.setChunk(spectrum, spc.data());
    std::vector<char> crv(160 + 8 * 512, 0);
    put(crv, 0, std::int32_t(2));
    put(crv, 4, std::int32_t(512));
    for (int i = 0; i < 1024; ++i)
      put(crv, 160 + 4 * std::size_t(i), float(0.5 + 0.4 * std::sin(0.02 * (i + t))));
    provider.setChunk(curves, crv.data());
    std::vector<char> dat(4096, 0);
    put(dat, 8, std::uint32_t(3));
    put(dat, 16, std::int64_t(64));
    put(dat, 24, std::int64_t(40));
    put(dat, 60, std::uint8_t(1));
    put(dat, 64, std::int32_t(t));
    for (int c = 0; c < 3; ++c) {
      const std::size_t record = 64 + 40 * std::size_t(c), points = 256 + 1200 * std::size_t(c);
      put(dat, record + 8, std::int64_t(points - record));
      put(dat, record + 20, std::uint32_t(128));
      put(dat, record + 24, std::uint8_t(1));
      put(dat, record + 28, std::int32_t(c));
      put(dat, record + 32, std::int32_t(c));
      for (int i = 0; i < 128; ++i) {
        put(dat, points + 8 * std::size_t(i), float(i) / 127.0f);
        put(dat, points + 8 * std::size_t(i) + 4, float(0.5 + 0.3 * std::sin(0.1 * (i + t) + c)));
      }
    }
    provider.setChunk(render, dat.data());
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

std::string display(const std::string& type, const std::string& name, float x, float y, float w,
                    float h, const std::string& port, const std::string& parameter) {
  std::string text = "CONTROL type='" + type + "' name='" + name + "' bounds='" +
                     std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                     std::to_string(h) + "' parent='root'\n";
  const char* colours[] = {"b", "e", "v", "l", "w", "e", "l", "v"};
  for (int slot = 0; slot < 8; ++slot)
    text += "PROPERTY control='" + name + "' name='colours' id='" + std::to_string(slot) +
            "' value='" + colours[slot] + "'\n";
  if (type == "MultiDataGraph")
    text += "PROPERTY control='" + name +
            "' name='colours' id='10' value='b'\n"
            "PROPERTY control='" +
            name + "' name='colours' id='14' value='w'\n";
  if (type == "GraphicsScene")
    text += "PROPERTY control='" + name + "' name='graphics' id='0' value='g'\n";
  text += "PARAMETER control='" + name + "' port='" + port + "' module='Ana' parameter='" +
          parameter + "'\n";
  return text;
}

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
