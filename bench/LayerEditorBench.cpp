// The layered graphic editor drawing a stack of 10 image layers (two in a folder) in a 400 x 300
// view, with a single selected layer's bottom strip, and its node view listing the layers: one
// whole drawing each, at interface scale 1. And reading a hostile stack description: 100,000
// image layers in one folder, all but the first 255 refused for lack of room.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_Object.h"
#include "AM_StandardControls.h"
#include "AM_ViewGraphicControl.h"
#include "AM_View_NodeView.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "EditorBench.h"
#include "QuietLog.h"

namespace {

// Ten layers: eight images of the shape, then a folder with two more.
std::string layerBenchSetup() {
  std::string text =
      "GRAPHIC name='Box' path='1' type='rounded rect'\n"
      "GRAPHIC name='Stack' path='8' type='stack'\n"
      "GR_PROPERTY graphic='Stack' name='Folder' id='1' value='Root'\n";
  // Images and the inner folder draw from one counter, starting after the root folder's id 1;
  // lines with the same id describe one layer.
  std::int32_t id = 2;
  // `parent` is a folder's name, not its id. `i` sets only the place, a diagonal: i = 0 gives 20
  // 40 and i = 9 gives 290 175, which with 90 x 60 ends at 380 x 235, inside the 400 x 300 view.
  auto image = [&](const char* parent, int i) {
    const std::string n = std::to_string(id);
    text += "GR_PROPERTY graphic='Stack' name='Image' id='" + n + "' value='Box'\n";
    text += "GR_PROPERTY graphic='Stack' name='Parent' id='" + n + "' value='" + parent + "'\n";
    text += "GR_PROPERTY graphic='Stack' name='Bounds' id='" + n + "' value='" +
            std::to_string(20 + 30 * i) + " " + std::to_string(40 + 15 * i) + " 90 60'\n";
    ++id;
  };
  for (int i = 0; i < 8; ++i) image("Root", i);
  // The eight images took ids 2 to 9, so this folder gets 10 and its two images 11 and 12.
  const std::string folder = std::to_string(id++);
  text += "GR_PROPERTY graphic='Stack' name='Folder' id='" + folder +
          "' value='Inner'\nGR_PROPERTY graphic='Stack' name='Parent' id='" + folder +
          "' value='Root'\n";
  for (int i = 8; i < 10; ++i) image("Inner", i);
  text +=
      "CONTROL type='GraphicControl' name='Editor' bounds='0 0 400 300' parent='root'\n"
      "CONTROL type='NodeView' name='List' bounds='400 0 200 300' parent='root'\n"
      "PROPERTY control='Editor' name='clientNodeView' id='1' value='List'\n";
  return text;
}

// Builds the editor and its layers once, outside the timing, then times `draw` alone.
template <class Draw>
void layerEditor(benchmark::State& state, Draw draw) {
  QuietLog quiet;
  trx_test::EditorBench<> bench({.width = 600,
                                 .height = 300,
                                 .product = "LayerBench",
                                 .registerTypes = &registerStandardControlTypes});
  bench.parse(layerBenchSetup());
  // A cast gives null for a missing object as well as for one of another type, so the one test
  // below covers both.
  auto* editor = dynamic_cast<AM_ViewGraphicControl*>(bench.find("Editor"));
  auto* stack = dynamic_cast<AM_View_StackGraphic*>(bench.viewMan->findGraphic("Stack"));
  if (!editor || !stack) {
    state.SkipWithError("no editor or stack");
    return;
  }
  editor->setEditedStack(stack);
  stack->root()->firstChildElement()->setSelected(true);
  // As large as the whole editor, since the list starts at x = 400. It is not cleared between
  // iterations: each drawing goes over the one before.
  AM_MemoryContext picture(600, 300);
  for (auto _ : state) {
    draw(bench, &picture);
    benchmark::DoNotOptimize(picture.buffer()[0]);
  }
}

void editorDraw(benchmark::State& state) {
  // Draws the one control directly, so the list beside it adds nothing to the time.
  layerEditor(state, [](trx_test::EditorBench<>& b, AM_Context* c) { b.find("Editor")->draw(c); });
}

void nodeViewDraw(benchmark::State& state) {
  layerEditor(state, [](trx_test::EditorBench<>& b, AM_Context* c) { b.find("List")->draw(c); });
}

void stackReadBeyondItsRoom(benchmark::State& state) {
  QuietLog quiet;
  // The text is built once, before the timing; at under 130 bytes per image it stays below 13 MB,
  // well within the 32-bit length passed to the reader.
  std::string text =
      "GRAPHIC name='Wide' type='stack'\n"
      "GR_PROPERTY graphic='Wide' name='Folder' id='1' value='R'\n";
  for (int i = 2; i <= 100000; ++i)
    text += "GR_PROPERTY graphic='Wide' name='Image' id='" + std::to_string(i) +
            "' value='none'\nGR_PROPERTY graphic='Wide' name='Parent' id='" + std::to_string(i) +
            "' value='R'\n";
  for (auto _ : state) {
    // A new host and registry per iteration let every read start empty; their construction and
    // destruction are timed too. The registry is given the host's address, so the host is declared
    // first and destroyed last.
    AM_ObjectHost host{256};
    AM_GraphicsRegistry registry{&host};
    readGraphicSetupText(registry, text.data(), std::int32_t(text.size()), false, 0);
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(registry.findGraphic("Wide"));
    if (!stack || !stack->root()) state.SkipWithError("no stack read");
  }
}

}  // namespace

BENCHMARK(editorDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(nodeViewDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(stackReadBeyondItsRoom)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
