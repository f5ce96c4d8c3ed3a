// The data-block editors under a drag: one drag event of the step editor (128 steps in a
// 520 x 200 editor, drawn as bars with dots) from the window's event to the whole block sent to
// the engine and the editor redrawn, at scale 1 and 2. A 1 kHz event rate leaves 1 ms per event:
// the goal.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_GenericStep.h"
#include "QuietLog.h"
#include "ViewTestSupport.h"

namespace {

constexpr float kWidth = 540, kHeight = 220;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// The editor over the test provider (view manager, memory screen, parameter tables), as the fuzz
// targets build it.
struct StepPanel {
  StepPanel() : screen(std::int32_t(kWidth), std::int32_t(kHeight)), vi(&provider) {
    registerTypes();
    const std::int32_t m = provider.addModule("MMap1");
    steps = provider.addParameter(m, "Stps", "Steps", 0x904, 0, 512, 1, k_notifyModule);
    provider.addParameter(m, "Num", "Number", k_int, 0, 17, 17);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, kWidth, kHeight});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    const std::string text =
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='d' rgba='f0f0f0ff'\n"
        "CONTROL type='GenericStep' name='S' bounds='10 10 520 200' parent='root'\n"
        "PROPERTY control='S' name='colours' id='0' value='b'\n"
        "PROPERTY control='S' name='colours' id='2' value='d'\n"
        "PROPERTY control='S' name='colours' id='3' value='l'\n"
        "PARAMETER control='S' port='Steps' module='MMap1' parameter='Stps'\n"
        "PARAMETER control='S' port='NumSteps' module='MMap1' parameter='Num'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    if (auto* s = AM_ViewControl::findControlByName(viewMan->getRoot(), "S"))
      s->setFlags(s->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  void setScale(float scale) {
    screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    viewMan->setScale(scale);
    viewMan->redrawAll();
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  std::int32_t steps = -1;
};

void stepEditorDragEvent(benchmark::State& state) {
  QuietLog quiet;
  StepPanel panel;
  const float scale = float(state.range(0));
  panel.setScale(scale);
  // Window coordinates of an editor point.
  const auto at = [scale](float x, float y) { return AM_Point{x * scale, y * scale}; };
  // A plain drag across the row and back, each event drawing a line of steps.
  panel.viewMan->handleMouseDown(at(20, 110), 0);
  float x = 20.0f, dx = 7.0f, y = 30.0f;
  for (auto _ : state) {
    panel.viewMan->handleMouseDrag(at(x, y));
    panel.viewMan->drawDirty();
    x += dx;
    if (x > 520.0f || x < 20.0f) dx = -dx;
    y = y > 190.0f ? 30.0f : y + 3.0f;
  }
  panel.viewMan->handleMouseUp(at(x, y));
  state.counters["scale"] = scale;
  state.counters["blocks"] = double(panel.vi.sent.size());
}

}  // namespace

BENCHMARK(stepEditorDragEvent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
