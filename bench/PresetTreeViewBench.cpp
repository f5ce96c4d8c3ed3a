// The folder tree view's drawing over 5,000 open folders (50 top folders of 10 folders of 9),
// scrolled to the middle, at scale 1 and 2 into an AGG context with text: the view asks the list
// for its rows afresh at every drawing, so the walk over every open folder is part of each frame.
// Goal: under 5 ms per drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_BrowserControls.h"
#include "AM_Font.h"
#include "AM_PixelMap.h"
#include "AM_PresetFolders.h"
#include "AM_View_Pane.h"
#include "AM_View_PresetManager.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"
#include "QuietLog.h"

namespace {

const char* kVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

void registerTypes() { registerBrowserControlTypes(); }

void DrawTree(benchmark::State& state) {
  const float scale = float(state.range(0));
  QuietLog quiet;
  trx_test::EditorBench<AM_OffscreenViewMan, BenchListInterface> editor(
      {.width = 400, .height = 500, .product = "TrxTreeBench", .registerTypes = &registerTypes});
  auto list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
  PresetFolder& root = list->createRootFolder();
  for (int a = 0; a < 50; ++a) {
    PresetFolder* top =
        root.addChild(std::make_unique<PresetVirtualFolder>("Top " + std::to_string(a)));
    top->setExpanded(true);
    for (int b = 0; b < 10; ++b) {
      PresetFolder* middle =
          top->addChild(std::make_unique<PresetVirtualFolder>("Group " + std::to_string(b)));
      middle->setExpanded(true);
      for (int c = 0; c < 9; ++c)
        middle->addChild(std::make_unique<PresetVirtualFolder>("Folder " + std::to_string(c)));
    }
  }
  editor.viewInterface.list = list.get();
  editor.parse("CONTROL type='PresetManager' name='Tree' bounds='0 0 240 400' parent='root'\n");
  auto* tree = dynamic_cast<AM_View_PresetManager*>(editor.find("Tree"));
  if (!tree || !tree->list()) {
    state.SkipWithError("the tree view did not attach to the list");
    return;
  }
  AM_Font font(kVera);
  AM_AGG_Context context(std::int32_t(240 * scale), std::int32_t(400 * scale));
  context.setScale(scale);
  context.setFont(&font);
  tree->draw(&context);
  tree->setFirstRow(tree->rowTotal() / 2);
  for (auto _ : state) {
    context.beginDraw();
    tree->draw(&context);
    benchmark::ClobberMemory();
  }
  // What a frame leaves: the pixels the triangles and names covered (0 would mean nothing drew).
  double inked = 0;
  if (const AM_PixelMap* pixels = context.pixelMap())
    for (std::int32_t y = 0; y < pixels->height(); ++y)
      for (std::int32_t x = 0; x < pixels->width(); ++x) inked += pixels->row(y)[x * 4 + 3] != 0;
  state.counters["inked"] = inked;
  state.counters["rows"] = double(tree->rowTotal());
  state.counters["firstRow"] = double(tree->firstRow());
}
BENCHMARK(DrawTree)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
