// The browser opened from the preset bar over a library of 53 factory presets in nine banks and
// 10,000 of the user's (TRX_BENCH_PRESETS changes that) beside them, the user's shown in the
// preset list:
//
//   OpenAndStep/1, /2   one open: the bar's button shows the browser pane (folder tree and preset
//                       list over a 1200 x 600 panel), then ten editor timer steps (each with its
//                       drawing pass) at scale 1 and 2; closed again outside the timing
//
// Counter worst_ms: the slowest single timer step (the open's own work counts into the first).
// Goal: every timer step under 25 ms, so the editor never misses a tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "AM_BrowserControls.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_StandardControls.h"
#include "AM_View_PresetBar.h"
#include "BenchEnv.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBanks = 9, kFactoryPresets = 53, kSteps = 10;

// The browser pane is a standard "Pane".
void registerTypes() {
  registerStandardControlTypes();
  registerBrowserControlTypes();
}

struct Fixture : BenchPresetList<BenchListInterface> {
  std::size_t count = envOr("TRX_BENCH_PRESETS", 10000);
  AM_View_PresetBar* bar = nullptr;

  Fixture()
      : BenchPresetList("trx-browser-open-bench", {.width = 1200,
                                                   .height = 684,
                                                   .product = "TrxBrowserOpenBench",
                                                   .module = "PCore",
                                                   .registerTypes = &registerTypes}) {
    for (int b = 0; b < kBanks; ++b)
      fs::create_directories(root / "Local" / "Factory" / ("Bank " + std::to_string(b)));
    {
      const AM_Sqlite::Database& connection = database->impl().connection();
      AM_Sqlite::TransactionGuard transaction(connection);
      BenchPresetRows rows(connection);
      std::int64_t id = 0;
      for (int i = 0; i < kFactoryPresets; ++i)
        rows.addPreset(++id, "Factory " + std::to_string(i),
                       "\\Local\\Factory\\Bank " + std::to_string(i % kBanks), "Qorv", "", "");
      for (std::size_t i = 0; i < count; ++i) {
        rows.addPreset(++id, "Mine " + std::to_string(i), "\\Local", "Me", "", "");
        if (i % 10 == 0) rows.addTag(id, std::int64_t(1 + (i / 10) % 8));
      }
      transaction.end();
    }
    attachList();
    database->impl().onTimer();
    editor.viewInterface.list = list.get();
    list->rebuildFolderTree();
    list->setShowJunk(true);
    list->showFolder(local, 0);
    editor.parse(
        "CONTROL type='PresetBar' name='Bar' bounds='0 0 1200 24' parent='root'\n"
        "CONTROL type='Pane' name='Browser' bounds='0 24 1200 600' parent='root'\n"
        "CONTROL type='PresetManager' name='Folders' bounds='8 8 300 580' parent='Browser'\n"
        "CONTROL type='PresetSelector' name='Presets' bounds='316 8 872 580' parent='Browser'\n"
        "PROPERTY control='Bar' name='BrowserPane' id='0' value='Browser'\n");
    bar = dynamic_cast<AM_View_PresetBar*>(editor.find("Bar"));
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void OpenAndStep(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.bar || f.list->items().size() != f.count) {
    state.SkipWithError("no bar, or the user folder is not on show");
    return;
  }
  f.editor.viewMan->setScale(float(state.range(0)));
  f.editor.viewMan->redrawAll();
  double worst = 0.0;
  for (auto _ : state) {
    f.bar->showBrowser(true);
    for (int i = 0; i < kSteps; ++i) {
      const auto start = std::chrono::steady_clock::now();
      f.editor.viewMan->onTimer();
      worst = std::max(
          worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    }
    state.PauseTiming();
    if (!f.bar->browserShown()) state.SkipWithError("the browser did not open");
    f.bar->showBrowser(false);
    f.editor.viewMan->onTimer();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["presets"] = double(f.list->items().size());
}

}  // namespace

BENCHMARK(OpenAndStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
