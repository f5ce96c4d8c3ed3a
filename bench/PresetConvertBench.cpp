// Converting a folder of 100 presets from the list of a real editor on a real preset library,
// and renaming the bank they share:
//
//   Convert100      every preset loaded into the engine and saved again in the host format beside
//                   itself ("Replace" after the first round), the library rows of the new files
//                   read, then the instrument's state put back; states of 64 KiB
//   MergeBank100    the bank of the 100 presets renamed in the library and in each file's meta
//                   comment (back and forth, one rename a round)
//
// The files and the library live on the temporary folder's file system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AM_PresetDatabaseImpl.h"
#include "EchoStateInterface.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConvertedPresets = 100;

struct Fixture : BenchPresetList<trx_test::EchoStateInterface> {
  bool banksAreDrums = true;

  Fixture()
      : BenchPresetList(
            "trx-convert-bench",
            {.product = "TrxConvertBench", .module = "PCore", .build = [](auto& p, std::int32_t m) {
               p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
               p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
               p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
               p.addParameter(m, "MetaB", "MetaBank", k_chunkText, 0, 128, 0);
             }}) {
    const std::string body = "#AM=Trommelux\n#cm=main\n" + std::string(64 << 10, 'x') + "\n";
    for (int i = 0; i < kConvertedPresets; ++i) {
      const fs::path file = root / "Local" / ("Preset " + std::to_string(i) + ".qvp");
      std::ofstream(file, std::ios::binary) << "/*@Meta\n\nBank:\n'Drums'\n\n*/\n" << body;
      database->impl().addPresetFile(file, std::nullopt);
    }
    attachList();
    database->impl().onTimer();  // publishes the ready status
    editor.viewInterface.setPresetFormat(0);
  }
  std::vector<const PresetListItem*> qvpItems() {
    list->showFolder(local, 0);
    std::vector<const PresetListItem*> items;
    for (const PresetListItem& item : list->items())
      if (item.data() && item.data()->extension == ".qvp") items.push_back(&item);
    return items;
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void Convert100(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<const PresetListItem*> items = f.qvpItems();
    if (items.size() != std::size_t(kConvertedPresets)) state.SkipWithError("presets missing");
    if (fs::exists(f.root / "Local/Preset 0.fxp")) f.dialogs.queueButton(0);  // "Replace"
    state.ResumeTiming();
    if (!f.list->convertPresets(items)) state.SkipWithError("conversion failed");
  }
  if (!fs::exists(f.root / "Local/Preset 99.fxp")) state.SkipWithError("nothing converted");
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kConvertedPresets);
}

void MergeBank100(benchmark::State& state) {
  Fixture& f = fixture();
  bool& drums = f.banksAreDrums;
  for (auto _ : state) {
    if (!f.list->mergeMetaValue(7, drums ? "Drums" : "Perc", drums ? "Perc" : "Drums"))
      state.SkipWithError("rename failed");
    drums = !drums;
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kConvertedPresets);
}

}  // namespace

BENCHMARK(Convert100)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeBank100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
