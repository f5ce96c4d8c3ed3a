// The patch cables in the "natural" weight:
//  - shadeCable: the cable worker's job for one 64-point cable hanging over about 400 x 300 (the
//    lit fill into its own context and the compression into the jack's image), run on the
//    bench's thread and timed alone, at scale 1 and 2;
//  - plugDragTick: a 1200 x 600 editor with 50 cables, one plug dragged: per 25 ms tick the
//    pointer's move and the editor's timer step with its dirty redraw, the editor thread's whole
//    cost; the mean and the worst step ("worst_ms"), at scale 1 and 2. Goal: under 10 ms. The
//    cable worker runs beside it as in the product (it repaints the cables the drag uncovers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_PatchingControls.h"
#include "AM_ViewMessages.h"
#include "AM_View_WireIn.h"
#include "EditorBench.h"
#include "QuietLog.h"
#include "WireDrawing.h"
#include "WirePaintWorker.h"
#include "WirePath.h"
#include "WorstStep.h"

namespace {

// --- one cable on the worker --------------------------------------------------------------------

void shadeCable(benchmark::State& state) {
  QuietLog quiet;
  WireLook::reset();
  WireCableImage image;
  PaintWireJob job;
  job.owner = &image;
  job.image = &image;
  // A cable from (40, 20) sagging below its lower end (440, 240), 64 points (the most a path
  // has): about 400 x 300.
  job.count = kWirePathMaxPoints;
  const AM_Point a{40, 20}, control{240, 480}, b{440, 240};
  for (std::int32_t i = 0; i < job.count; ++i) {
    const float t = float(i) / float(job.count - 1), u = 1.0f - t;
    job.points[std::size_t(i)] = {u * u * a.x + 2 * u * t * control.x + t * t * b.x,
                                  u * u * a.y + 2 * u * t * control.y + t * t * b.y};
  }
  job.colour = {0.85f, 0.3f, 0.2f, 1.0f};
  job.rect = grownBy8(pathBounds(job.points.data(), job.count));
  job.thickness = WireLook::thickness(WireLook::kNatural);
  job.scale = float(state.range(0));
  WireLook::lookCopy(job.look);
  for (auto _ : state) {
    image.pending.fetch_add(1, std::memory_order_acq_rel);
    runWirePaintJob(job);
  }
  std::lock_guard lock(image.mutex);
  if (!image.data.isCompressed()) state.SkipWithError("no cable image");
  state.SetLabel(std::to_string(std::lround(job.rect.width)) + "x" +
                 std::to_string(std::lround(job.rect.height)) + " scale " +
                 std::to_string(state.range(0)));
}

// --- 50 cables, a plug dragged -------------------------------------------------------------------

constexpr int kCables = 50;
constexpr float kWidth = 1200, kHeight = 600;

// 50 sources "Wire@S1".."Wire@S50" in two rows at the top; 50 input jacks in two rows below, each
// bound to the source selector of its own module and set to a source far from it, so the cables
// cross the editor. "In1" is the boss that keeps the sequence and colour texts.
struct CablePanel {
  std::unique_ptr<trx_test::EditorBench<>> e;
  std::vector<std::int32_t> selectors;
  std::vector<AM_View_WireIn*> jacks;

  explicit CablePanel(float scale) {
    WireLook::reset();
    WireLook::setWeight(WireLook::kNatural);
    e = std::make_unique<trx_test::EditorBench<>>(
        trx_test::BenchOptions{.width = kWidth,
                               .height = kHeight,
                               .product = "WireBench",
                               .registerTypes = &registerPatchingControlTypes,
                               .attach = false});
    auto& p = e->provider;
    std::vector<std::string> names{"none"};
    // Appended rather than "S" + ...: GCC 12's -Wrestrict misreads the temporary in Release.
    for (int i = 1; i <= kCables; ++i) names.push_back(std::string("S").append(std::to_string(i)));
    for (int i = 0; i < kCables; ++i) {
      const std::int32_t module = p.addModule(std::string("M").append(std::to_string(i)).c_str());
      selectors.push_back(p.addParameter(module, "Src", "Source", k_int, 0, kCables, 0,
                                         k_modSource | k_automatable));
      p.setValueNames(selectors.back(), names);
    }
    // The boss's texts: the cables are sequenced (and drawn from their images) only with them.
    const std::int32_t core = p.addModule("PCore");
    p.addParameter(core, "WSeq", "WireSequence", k_chunkText, 0, 8192, 0);
    p.addParameter(core, "Cmap", "WireColorMap", k_chunkText, 0, 8192, 0);
    e->attach();
    std::string text = "COLOUR name='defaultBackground' rgba='202830ff'\n";
    for (int i = 0; i < kCables; ++i) {
      const std::string n = std::to_string(i + 1);
      text += "CONTROL type='Wire Out' name='Wire@S" + n + "' bounds='" +
              std::to_string(20 + (i % 25) * 46) + " " + std::to_string(20 + (i / 25) * 50) +
              " 24 24' parent='root'\n";
      text += "CONTROL type='Wire In' name='In" + n + "' bounds='" +
              std::to_string(30 + (i % 25) * 46) + " " + std::to_string(420 + (i / 25) * 80) +
              " 24 24' parent='root'\nPARAMETER control='In" + n + "' port='Wire Param' module='M" +
              std::to_string(i) + "' parameter='Src'\n";
    }
    text +=
        "PARAMETER control='In1' port='WireSeqText' module='PCore' parameter='WSeq'\n"
        "PARAMETER control='In1' port='WireColourText' module='PCore' parameter='Cmap'\n";
    e->parse(text);
    for (int i = 0; i < kCables; ++i) {
      jacks.push_back(
          dynamic_cast<AM_View_WireIn*>(e->find(("In" + std::to_string(i + 1)).c_str())));
      // Source (i * 17) mod 50: the cables run across each other.
      const std::int32_t index = selectors[std::size_t(i)];
      p.value(index) = float(1 + (i * 17) % kCables);
      e->viewInterface.extern_setParameter(index, &p.value(index), false);
    }
    e->viewMan->objectHost()->broadcast(nullptr, 0, AM_ViewMessage::kViewInitialized, 0, nullptr);
    e->screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    e->viewMan->setScale(scale);
    e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e->editRoot->setEditable(false);
    e->viewMan->requestTimerChainRebuild();
    e->viewMan->redrawAll();
    settle();
  }
  ~CablePanel() {
    killWirePaintWorker();
    WireLook::reset();
  }

  // Ticks until the worker has painted every cable and the editor has shown them (at most 10 s).
  void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      e->viewMan->onTimer();
      bool busy = false;
      for (AM_View_WireIn* jack : jacks) busy = busy || !jack || jack->isPaintBusy();
      if (!busy && wirePaintQueueSize() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 4; ++i) e->viewMan->onTimer();
  }
  // Cables connected, sequenced by the boss and drawn from their images.
  std::int32_t ready() {
    std::int32_t n = 0;
    for (AM_View_WireIn* jack : jacks)
      n += jack && jack->sourceJack() && jack->isSequenced() && jack->isImageShown() ? 1 : 0;
    return n;
  }
};

void plugDragTick(benchmark::State& state) {
  QuietLog quiet;
  const float scale = float(state.range(0));
  CablePanel panel(scale);
  if (panel.ready() != kCables) {
    state.SkipWithError("the cables were not connected, sequenced and painted");
    return;
  }
  // The plug of the 13th jack (middle of the upper input row) is taken and moved in a loop over the
  // editor, across the other cables.
  AM_View_WireIn* jack = panel.jacks[12];
  const AM_Rect& r = jack->bounds();
  const AM_Point plug{r.x + r.width / 2, r.y + r.height / 2};
  panel.e->viewMan->handleMouseDown({plug.x * scale, plug.y * scale}, 0);
  if (!jack->isPlugDragged()) {
    state.SkipWithError("no plug dragged");
    return;
  }
  double worst = 0.0;
  std::int32_t step = 0;
  for (auto _ : state) {
    const float t = float(step++ % 200) / 200.0f * 6.2831853f;
    const AM_Point at{600 + 520 * std::cos(t), 300 + 240 * std::sin(2 * t)};
    timeWorstStep(worst, [&] {
      panel.e->viewMan->handleMouseDrag({at.x * scale, at.y * scale}, 0);
      panel.e->viewMan->onTimer();
    });
  }
  panel.e->viewMan->handleMouseUp({plug.x * scale, plug.y * scale}, 0);
  state.counters["worst_ms"] = worst;
  state.SetLabel("50 cables, scale " + std::to_string(state.range(0)));
}

}  // namespace

BENCHMARK(shadeCable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(plugDragTick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_MAIN();
