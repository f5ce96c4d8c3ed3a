// Input routing and the writer on large trees: a mouse-down's hit test on a tree of 10,000
// controls (goal under 1 ms), one design drag event of a 500-control selection, and saveSetup of
// 10,000 editable controls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "InputTestSupport.h"
#include "QuietLog.h"

namespace {

// 100 panes of 100 controls each (10,000 in all) below the root view, in a 1200 x 600 editor.
std::unique_ptr<input_test::Desk> makeDesk(bool design) {
  auto d = std::make_unique<input_test::Desk>(design);
  if (design) d->viewMan->setEditMode(true);
  for (std::int32_t p = 0; p < 100; ++p) {
    AM_View_Pane* pane =
        d->addPane(("P" + std::to_string(p)).c_str(),
                   {float(p % 10) * 40.0f, float(p / 10) * 30.0f, 40, 30}, nullptr, design);
    for (std::int32_t c = 0; c < 99; ++c)
      d->add(
          ("C" + std::to_string(p) + "_" + std::to_string(c)).c_str(),
          {pane->bounds().x + float(c % 10) * 4.0f, pane->bounds().y + float(c / 10) * 3.0f, 4, 3},
          -1, pane, design);
  }
  return d;
}

void mouseDownHitTest(benchmark::State& state) {
  QuietLog quiet;
  auto d = makeDesk(false);
  float x = 1.0f;
  for (auto _ : state) {
    // A press and its release over a control deep in the last panes.
    d->viewMan->handleMouseDown({x, 281.0f}, 0);
    d->viewMan->handleMouseUp({x, 281.0f});
    x = x > 398.0f ? 1.0f : x + 3.7f;
  }
  state.counters["controls"] = 10000;
}

void designDragOfSelection(benchmark::State& state) {
  QuietLog quiet;
  auto d = makeDesk(true);
  // 500 selected controls: five panes' children.
  for (std::int32_t p = 0; p < 5; ++p)
    for (AM_ViewControl* c = d->find(("P" + std::to_string(p)).c_str())->firstChildControl(); c;
         c = c->nextControl())
      d->viewMan->selectControl(c, true);
  AM_ViewControl* first = d->viewMan->getSelection();
  const AM_Rect b = first->bounds();
  const AM_Point press{b.x + b.width * 0.5f, b.y + b.height * 0.5f};
  first->handleMouseDown(press, 0);
  float dx = 1.0f;
  for (auto _ : state) {
    first->handleMouseDrag({press.x + dx, press.y}, 0);
    dx = dx > 20.0f ? 1.0f : dx + 1.0f;
  }
  first->handleMouseUp(press, 0);
  state.counters["selected"] = 500;
}

void saveSetupOfTenThousand(benchmark::State& state) {
  QuietLog quiet;
  auto d = makeDesk(true);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("trx-bench-save-" + std::to_string(::getpid()));
  std::ofstream(file) << "";
  d->viewMan->loadSetup(file, 1, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(d->viewMan->saveSetup());
  state.counters["bytes"] = double(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(mouseDownHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(designDragOfSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveSetupOfTenThousand)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
