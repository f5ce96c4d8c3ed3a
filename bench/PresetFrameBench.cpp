// The preset browser frame's relayout when the editor is resized: the frame of a 1200 x 600
// panel with three pane stacks of 40 rows each (labels and buttons) gets a new width, places its
// stacks again and draws, so that every stack lays its rows out (goal under 5 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "AM_BrowserControls.h"
#include "AM_StandardControls.h"
#include "AM_View_PresetBrowser.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

void registerFrameTypes() {
  registerStandardControlTypes();
  registerBrowserControlTypes();
}

std::string frameSetup() {
  std::string text =
      "CONTROL type='PresetBrowser' name='Browser' bounds='0 0 1200 600' parent='root'\n"
      "PROPERTY control='Browser' name='columns' id='0' value='4'\n"
      "PROPERTY control='Browser' name='spacing' id='0' value='10'\n"
      "PROPERTY control='Browser' name='margin H' id='0' value='5'\n"
      "PROPERTY control='Browser' name='margin V' id='0' value='5'\n";
  for (const char* stack :
       {"_PresetManagerStack", "_PresetSelectorStack", "_PresetInspectorStack"}) {
    text += std::string("CONTROL type='Layout-Stack' name='") + stack +
            "' bounds='0 0 100 100' parent='Browser'\n";
    for (int row = 0; row < 40; ++row) {
      const std::string name = std::string(stack) + "Row" + std::to_string(row);
      text += std::string("CONTROL type='") + (row % 2 ? "Label" : "Button On-Off") + "' name='" +
              name + "' bounds='0 0 80 14' parent='" + stack + "'\n";
    }
  }
  return text;
}

void BM_FrameRelayoutOnResize(benchmark::State& state) {
  QuietLog quiet;
  trx_test::EditorBench<> bench({.width = 1200,
                                 .height = 600,
                                 .product = "TrxFrameBench",
                                 .registerTypes = &registerFrameTypes,
                                 .standIns = false});
  bench.parse(frameSetup());
  auto* frame = dynamic_cast<AM_View_PresetBrowser*>(bench.find("Browser"));
  if (!frame) {
    state.SkipWithError("no frame");
    return;
  }
  frame->bindChildren(true);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    frame->setBoundsDirect({0, 0, wide ? 1200.0f : 900.0f, wide ? 600.0f : 450.0f});
    frame->layoutColumns();
    bench.viewMan->getRoot()->drawInRect(&bench.screen, {0, 0, 1200, 600}, true, true, true);
  }
}
BENCHMARK(BM_FrameRelayoutOnResize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
