// One editor timer step of a panel of the standard controls on a 1200 x 600 editor at scale 1
// and 2: 200 multi-meters whose level records change every step, a KeyboardV2 fading its pressed
// keys by velocity while the engine plays a new note each step, and a rack of eight units that
// keeps animating (one unit hidden and shown again every 40 steps). Reported: the typical step
// (the mean) and the worst step of the run ("worst_ms"); goals: under 5 ms typical and under
// the 25 ms period at worst.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_Graphic.h"
#include "AM_StandardControls.h"
#include "AM_View_Keyboard.h"
#include "AM_View_Meter.h"
#include "AM_View_Rack.h"
#include "EditorBench.h"
#include "QuietLog.h"
#include "WorstStep.h"

namespace {

// A key graphic of a fixed size that fills its rectangle.
class KeyGraphic : public AM_Graphic {
 public:
  KeyGraphic(AM_ViewMan* viewMan, float w, float h) : AM_Graphic(viewMan, 0) {
    setWidth(w);
    setHeight(h);
  }
  void paint(AM_Context* context, const AM_Rect& rect, float, float, float alpha, AM_Colour*,
             AM_Colour*) override {
    context->setPaintRGBA(0.9f, 0.5f, 0.1f, alpha);
    context->fillRect(rect);
  }
};

struct Panel {
  std::unique_ptr<view_test::Editor> e;
  std::vector<std::int32_t> records;
  std::int32_t keyMeter = -1, velMeter = -1, pressed = -1;
  AM_View_Rack* rack = nullptr;
  std::int64_t step = 0;

  explicit Panel(float scale) {
    registerStandardControlTypes();
    e = std::make_unique<view_test::Editor>(1200, 600);
    auto& p = e->provider;
    for (int i = 0; i < 200; ++i)
      records.push_back(p.addParameter(e->module, ("MM" + std::to_string(i)).c_str(), "Levels",
                                       k_chunkArray, 0, 12, 0));
    keyMeter = p.addParameter(e->module, "KMtr", "Key", k_meter, 0, 127, 60);
    velMeter = p.addParameter(e->module, "VMtr", "Velocity", k_meter, 0, 127, 64);
    pressed = p.addParameter(e->module, "KeyP", "Pressed", k_chunkArray, 0, 16, 0);
    e->viewInterface.attachViewMan(e->viewMan.get());
    std::string text =
        "COLOUR name='defaultValue' rgba='40c060ff'\n"
        "COLOUR name='defaultBackground' rgba='202830ff'\n";
    for (int i = 0; i < 200; ++i) {
      const std::string name = "m" + std::to_string(i);
      text += "CONTROL type='Meter' name='" + name + "' bounds='" + std::to_string((i % 20) * 40) +
              " " + std::to_string((i / 20) * 30) + " 36 26' parent='root'\nPARAMETER control='" +
              name + "' port='MultiMeter' module='Mod' parameter='MM" + std::to_string(i) + "'\n";
    }
    text +=
        "CONTROL type='KeyboardV2' name='keys' bounds='0 400 720 100' parent='root'\n"
        "PARAMETER control='keys' port='KeyMeter' module='Mod' parameter='KMtr'\n"
        "PARAMETER control='keys' port='VelMeter' module='Mod' parameter='VMtr'\n"
        "PARAMETER control='keys' port='KeyPressed' module='Mod' parameter='KeyP'\n"
        "PROPERTY control='keys' name='velocityEffectOnAlpha' id='0' value='1'\n"
        "CONTROL type='Rack' name='rack' bounds='820 0 200 300' parent='root'\n";
    for (int u = 0; u < 8; ++u)
      text += "CONTROL type='Pane' name='u" + std::to_string(u) +
              "' bounds='0 0 180 90' parent='rack'\n";
    e->parse(text);
    auto* keys = dynamic_cast<AM_View_KeyboardV2*>(e->find("keys"));
    auto add = [&](float w, float h, std::int32_t slot) {
      auto* g = new KeyGraphic(e->viewMan.get(), w, h);
      e->viewMan->addGraphic(g);
      keys->setGraphic(g, slot);
    };
    add(720, 100, AM_View_KeyboardBase::kBackgroundGraphic);
    add(20, 100, AM_View_KeyboardBase::kTopKeyGraphic);
    for (int s = 0; s < 12; ++s)
      add(AM_View_KeyboardBase::kIsBlack[s] ? 12 : 20, AM_View_KeyboardBase::kIsBlack[s] ? 60 : 100,
          AM_View_KeyboardBase::kPressedGraphic + s);
    keys->updateKeyGeometry();
    rack = dynamic_cast<AM_View_Rack*>(e->find("rack"));
    e->screen.resize(std::int32_t(1200 * scale), std::int32_t(600 * scale));
    e->viewMan->setScale(scale);
    e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e->editRoot->setEditable(false);
    e->viewMan->requestTimerChainRebuild();
    for (int i = 0; i < 6; ++i) e->viewMan->onTimer();  // past the scale's own steps
  }

  // What the engine publishes between two steps.
  void engineStep() {
    ++step;
    auto& p = e->provider;
    for (std::size_t i = 0; i < records.size(); ++i) {
      auto* bytes = static_cast<std::uint8_t*>(p.valuePointer(records[i]));
      for (int c = 0; c < 8; ++c) bytes[c] = std::uint8_t((step * 7 + std::int64_t(i) + c) % 100);
      const std::int32_t divisions = 100;
      std::memcpy(bytes + 8, &divisions, 4);
    }
    const int note = 36 + int(step % 60);
    p.value(keyMeter) = float(note);
    p.value(velMeter) = float(20 + step % 100);
    auto* keys = static_cast<std::uint8_t*>(p.valuePointer(pressed));
    std::memset(keys, 0, 16);
    for (int n : {note, note + 4, note + 7}) keys[n / 8] |= std::uint8_t(1u << (n % 8));
    if (step % 40 == 0) rack->setUnitState("RackUnit 3", AM_View_Rack::kHide);
    if (step % 40 == 20) rack->setUnitState("RackUnit 3", AM_View_Rack::kShow);
  }
};

void controlsTick(benchmark::State& state) {
  QuietLog quiet;
  const float scale = float(state.range(0));
  Panel panel(scale);
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    panel.engineStep();
    state.ResumeTiming();
    timeWorstStep(worst, [&] { panel.e->viewMan->onTimer(); });
  }
  state.counters["worst_ms"] = worst;
  state.SetLabel(scale == 1 ? "scale 1" : "scale 2");
}

}  // namespace

BENCHMARK(controlsTick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_MAIN();
