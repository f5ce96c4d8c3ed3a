// The editor's timer step and drawing pass on a 1200 x 600 editor at scale 1 and 2: 500 panes,
// 200 of them meters in the timer chain that move every step (each marks its own rectangle),
// four controls in the overlay list. Reported: the typical step (the mean) and the worst step
// of the run (counter "worst_ms"); the goals are under 5 ms typical and under 25 ms worst.
// Also a full repaint at scale 1 (goal under 8 ms), refreshAllParameters with 2,000 connected
// parameters, and message 74 (the editor started) to 2,000 hosted controls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AM_ViewMessages.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

// A level meter: each timer tick it moves and marks its rectangle for the drawing pass.
class Meter : public view_test::StandInControl {
 public:
  Meter(AM_ViewMan* viewMan, const AM_Rect& bounds)
      : StandInControl(viewMan, bounds, "Knob", view_test::kKnobPorts) {}
  void timer() override {
    ++sTicks;
    mLevel = mLevel > 0.95f ? 0.0f : mLevel + 0.05f;
    invalidate();
  }
  void draw(AM_Context* context) override {
    if (!context) return;
    context->setPaintColour(getColour(0));
    AM_Rect bar = bounds();
    bar.height *= mLevel;
    context->fillRect(bar);
  }

 private:
  float mLevel = 0.0f;

 public:
  static inline std::int64_t sTicks = 0;
};

// A control drawn over the tree, as a hint or a drag image is.
class Floating : public view_test::StandInControl {
 public:
  Floating(AM_ViewMan* viewMan, const AM_Rect& bounds)
      : StandInControl(viewMan, bounds, "Knob", view_test::kKnobPorts) {}
  void drawAsOverlay(AM_Context* context, const AM_Rect&) override {
    if (!context) return;
    context->setPaintColour(getColour(0));
    context->strokeRect(bounds(), 2.0f);
  }
};

// 500 panes in a 25 x 20 grid of 48 x 30 cells; every fifth pane of the first 1,000 cells and
// the panes of two columns hold meters (200 in all); four floating controls.
std::unique_ptr<view_test::Editor> makeEditor(float scale) {
  auto e = std::make_unique<view_test::Editor>(1200, 600);
  std::string text =
      "COLOUR name='defaultBackground' rgba='203040ff'\n"
      "COLOUR name='defaultBorder' rgba='8090a0ff'\n";
  for (int i = 0; i < 500; ++i) {
    const int x = (i % 25) * 48, y = (i / 25) * 30;
    text += "CONTROL type='Pane' name='p" + std::to_string(i) + "' bounds='" + std::to_string(x) +
            " " + std::to_string(y) + " 46 28' parent='root'\n";
  }
  e->parse(text);
  e->screen.resize(std::int32_t(1200 * scale), std::int32_t(600 * scale));
  e->viewMan->setScale(scale);
  for (int i = 0; i < 500; i += 5) {
    for (int j = 0; j < 2; ++j) {
      AM_ViewControl* pane = e->find(("p" + std::to_string(i + j)).c_str());
      const AM_Rect b = pane->bounds();
      auto* meter = new Meter(e->viewMan.get(), {b.x + 4, b.y + 4, 12 + 12 * float(j), 20});
      pane->addChild(meter, AM_ViewControl::kAllLayers, false);
      meter->setInTimerChain(true);
    }
  }
  for (int i = 0; i < 4; ++i) {
    auto* floating = new Floating(e->viewMan.get(), {100 + 250 * float(i), 200, 120, 80});
    e->rootView()->addChild(floating, AM_ViewControl::kAllLayers, false);
    e->viewMan->setOverlay(floating);
  }
  // As after the editor's own loading: shown by its layers, nothing editable.
  e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  e->editRoot->setEditable(false);
  e->viewMan->requestTimerChainRebuild();
  e->viewMan->redrawAll();
  return e;
}

void timerStep(benchmark::State& state) {
  QuietLog quiet;
  const float scale = float(state.range(0));
  auto e = makeEditor(scale);
  double worst = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    e->viewMan->onTimer();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
  }
  state.counters["worst_ms"] = worst;
  state.counters["meter_ticks_per_step"] =
      double(Meter::sTicks) / double(std::max<std::int64_t>(state.iterations(), 1));
  Meter::sTicks = 0;
  state.SetLabel(scale == 1 ? "scale 1" : "scale 2");
  e.reset();
}

void fullRepaint(benchmark::State& state) {
  QuietLog quiet;
  auto e = makeEditor(1.0f);
  for (auto _ : state) e->viewMan->redrawAll();
}

// 2,000 parameters, each bound to one knob.
std::unique_ptr<view_test::Editor> makeConnectedEditor() {
  auto e = std::make_unique<view_test::Editor>(1200, 600);
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "P" + std::to_string(i);
    e->provider.addParameter(e->module, name.c_str(), name.c_str(), k_float, 0, 100, 50);
    text += "CONTROL type='Knob' name='k" + std::to_string(i) + "' bounds='" +
            std::to_string((i % 50) * 24) + " " + std::to_string((i / 50) * 15) +
            " 20 12' parent='root'\n"
            "PARAMETER control='k" +
            std::to_string(i) + "' port='Value' module='Mod' parameter='" + name + "'\n";
  }
  e->viewInterface.attachViewMan(e->viewMan.get());
  e->parse(text);
  return e;
}

void refreshAllParameters(benchmark::State& state) {
  QuietLog quiet;
  auto e = makeConnectedEditor();
  std::int32_t connected = 0;
  for (std::int32_t i = 0; i < 2000; ++i) connected += e->viewInterface.isParameterConnected(i);
  for (auto _ : state) e->viewInterface.refreshAllParameters();
  state.counters["connected"] = connected;
}

void editorStartedMessage(benchmark::State& state) {
  QuietLog quiet;
  auto e = makeConnectedEditor();
  std::int32_t openings = 1;
  for (auto _ : state) e->editRoot->send(0, AM_ViewMessage::kViewInitialized, 0, &openings);
  state.counters["controls"] = 2000;
}

}  // namespace

BENCHMARK(timerStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(fullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(refreshAllParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(editorStartedMessage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
