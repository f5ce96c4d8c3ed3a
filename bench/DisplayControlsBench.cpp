// The display controls on a 1200 x 600 editor at scale 1 and 2: one timer step with 100
// parameter displays showing meters and 100 value displays polling meters, every meter moving
// each step; and a full repaint of a panel of all the display and entry controls (text fields,
// headers in a stack, state buttons with progress, spacers, the information line). Goals: the
// step under 1 ms, the repaint under 8 ms. The memory context draws no glyphs: text cost is the
// font back end's and is left out here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AM_Colour.h"
#include "AM_LayoutSpacer.h"
#include "AM_StandardControls.h"
#include "AM_StateButton.h"
#include "AM_View_Display.h"
#include "AM_View_Header.h"
#include "AM_View_InfoDisplay.h"
#include "AM_View_TextInput.h"
#include "AM_View_ValueDisplay.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

struct Progress : AM_View_ProgressDelegate {
  float progress(AM_ViewControl*) override { return 0.4f; }
};

struct Panel {
  std::unique_ptr<view_test::Editor> e;
  std::vector<std::int32_t> meters;
  Progress progress;
  AM_Colour fill{nullptr, "fill", 0x406080FF};
  AM_Colour bar{nullptr, "bar", 0xC0E0FFFF};

  template <class Control>
  Control* add(const AM_Rect& bounds, AM_ViewControl* parent = nullptr) {
    auto* control = new Control(e->viewMan.get(), bounds);
    (parent ? parent : e->rootView())->addChild(control, AM_ViewControl::kAllLayers, false);
    return control;
  }

  explicit Panel(float scale) {
    registerStandardControlTypes();
    e = std::make_unique<view_test::Editor>(1200, 600);
    for (int i = 0; i < 200; ++i) {
      const std::string name = "M" + std::to_string(i);
      meters.push_back(
          e->provider.addParameter(e->module, name.c_str(), name.c_str(), k_meter, 0, 1, 0));
    }
    e->viewInterface.attachViewMan(e->viewMan.get());
    e->screen.resize(std::int32_t(1200 * scale), std::int32_t(600 * scale));
    e->viewMan->setScale(scale);
    for (int i = 0; i < 100; ++i) {
      const float x = float(i % 10) * 70, y = float(i / 10) * 30;
      auto* display = add<AM_View_Display>({x, y, 64, 12});
      display->connectParameterPort(1, e->viewInterface.getParameterInfo(meters[i], false));
      display->setColour(&fill, 0);
      auto* value = add<AM_View_ValueDisplay>({x, y + 14, 64, 12});
      value->connectParameterPort(0, e->viewInterface.getParameterInfo(meters[100 + i], false));
      value->setColour(&fill, 0);
      value->setDecimalPlaces(2);
    }
    auto* stack = add<AM_Layout::Stack>({720, 0, 300, 600});
    for (int i = 0; i < 12; ++i) {
      auto* header = add<AM_View_Header>({720, 0, 300, 16}, stack);
      header->setText(("Section " + std::to_string(i)).c_str());
      header->setColour(&fill, 0);
      add<AM_View_TextInput>({720, 0, 300, 24}, header)->setColour(&fill, 0);
      auto* spacer = add<AM_Layout::Spacer>({720, 0, 300, 6}, stack);
      spacer->setColour(&bar, 1);
    }
    for (int i = 0; i < 40; ++i) {
      auto* button = add<AM_StateButton::Control>({1030, float(i) * 14, 160, 12});
      button->states[0].colours[AM_StateButton::kBackgroundColour] = &fill;
      button->states[0].colours[AM_StateButton::kProgressColour] = &bar;
      button->states[0].colours[AM_StateButton::kFrameColour] = &bar;
      button->progressDelegate = &progress;
      button->caption = "Bank " + std::to_string(i);
    }
    add<AM_View_InfoDisplay>({0, 560, 700, 36})->setColour(&fill, 0);
    e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e->editRoot->setEditable(false);
    e->viewMan->requestTimerChainRebuild();
    e->viewMan->redrawAll();
  }
  ~Panel() { e.reset(); }
};

void timerStep(benchmark::State& state) {
  QuietLog quiet;
  Panel panel(float(state.range(0)));
  float level = 0.0f;
  for (auto _ : state) {
    level = level > 0.95f ? 0.0f : level + 0.01f;
    for (std::int32_t id : panel.meters) panel.e->provider.value(id) = level;
    panel.e->viewMan->onTimer();
  }
  state.SetLabel(state.range(0) == 1 ? "scale 1" : "scale 2");
}

void fullRepaint(benchmark::State& state) {
  QuietLog quiet;
  Panel panel(float(state.range(0)));
  for (auto _ : state) panel.e->viewMan->redrawAll();
  state.SetLabel(state.range(0) == 1 ? "scale 1" : "scale 2");
}

}  // namespace

BENCHMARK(timerStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
