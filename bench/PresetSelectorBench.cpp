// The preset selector of a real editor on a library folder of 30,000 presets
// (TRX_BENCH_PRESETS changes that), every tenth with a favourite mark and some junk:
//
//   DrawMiddle/1, /2    the selector (400 x 600, one column) scrolled to the middle of the
//                       folder, drawn with text into an AGG context at scale 1 and 2
//   PromisedZip1000     the promised "Presets.zip" of 1,000 selected presets written into a
//                       drop folder (through its private folder) and taken away again
//
// Goal: a draw under 5 ms at either scale.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_View_PresetSelector.h"
#include "BenchEnv.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"
#include "PresetZipExport.h"

namespace fs = std::filesystem;

namespace {

constexpr float kWidth = 400.0f, kHeight = 600.0f;
constexpr int kZipped = 1000;

struct Fixture : BenchPresetList<> {
  std::size_t count = envOr("TRX_BENCH_PRESETS", 30000);
  std::unique_ptr<AM_View_PresetSelector> selector;

  Fixture()
      : BenchPresetList("trx-selector-bench", {.product = "TrxSelectorBench", .module = "PCore"}) {
    {
      const AM_Sqlite::Database& connection = database->impl().connection();
      AM_Sqlite::TransactionGuard transaction(connection);
      BenchPresetRows rows(connection);
      for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id = std::int64_t(i) + 1;
        rows.addPreset(id, "Preset " + std::to_string(i), "\\Local", "", "", "");
        if (i % 10 == 0) rows.addTag(id, std::int64_t(1 + (i / 10) % 8));
        if (i % 100 == 7) rows.addTag(id, 0);
      }
      transaction.end();
    }
    attachList();
    database->impl().onTimer();
    list->setShowJunk(true);
    list->showFolder(local, 0);
    selector = std::make_unique<AM_View_PresetSelector>(editor.viewMan.get(),
                                                        AM_Rect{0, 0, kWidth, kHeight});
    selector->setList(list.get());
    // Every tenth row selected, as after a few Alt-clicks.
    std::vector<fs::path> selection;
    for (std::size_t i = 0; i < list->items().size(); i += 10)
      selection.push_back(list->items()[i].fullPath());
    list->setSelection(std::move(selection));
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void DrawMiddle(benchmark::State& state) {
  Fixture& f = fixture();
  if (f.list->items().size() != f.count) state.SkipWithError("presets missing");
  const auto scale = float(state.range(0));
  AM_AGG_Context context(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
  context.setScale(scale);
  f.selector->layout().arrange(std::int32_t(f.count), {0, 0, kWidth, kHeight});
  f.selector->layout().offset = std::int32_t(f.count / 2);
  for (auto _ : state) f.selector->draw(&context);
  if (f.selector->layout().offset != std::int32_t(f.count / 2))
    state.SkipWithError("not in the middle");
}

void PromisedZip1000(benchmark::State& state) {
  const fs::path folder = benchLibraryFolder("trx-selector-zip");
  fs::create_directories(folder / "presets");
  fs::create_directories(folder / "drop");
  std::vector<fs::path> files;
  const std::string body = "#AM=Trommelux\n#cm=main\n" + std::string(4096, 'x') + "\n";
  for (int i = 0; i < kZipped; ++i) {
    files.push_back(folder / "presets" / ("Preset " + std::to_string(i) + ".qvp"));
    std::ofstream(files.back(), std::ios::binary) << body;
  }
  for (auto _ : state) {
    const std::vector<fs::path> written = writePromisedPresetsZip(folder / "drop", files);
    if (written.size() != 1) state.SkipWithError("no archive");
    state.PauseTiming();
    for (const fs::path& path : written) fs::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kZipped);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(DrawMiddle)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(PromisedZip1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
