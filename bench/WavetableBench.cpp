// The wavetable library of the selectors, 8,000 files by default (TRX_BENCH_WAVETABLES changes
// that), on real folders:
//  - scanAndSort/<folders>: the "Wavetables" folder scanned and sorted into the shared tree, the
//    files spread over that many folders (1: all in one folder);
//  - buildMenu/<folders>: a click on a selector: the tree's current file found by path and the
//    pop-up built (every file an item, every folder a submenu);
//  - stepNext: "Next Table" on the last file (the whole tree walked once, the record sent).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "AM_PatchingControls.h"
#include "AM_View_WavetableSelector.h"
#include "BenchEnv.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "QuietLog.h"
#include "TempDataFolder.h"
#include "WaveTableTree.h"

namespace fs = std::filesystem;

namespace {

// A data folder whose "Wavetables" holds the files spread over the folders.
struct Library {
  trx_test::TempDataFolder data;
  std::size_t files = envOr("TRX_BENCH_WAVETABLES", 8000);
  explicit Library(std::int64_t folders) {
    const fs::path root = data.dataFolder() / "Wavetables";
    for (std::size_t i = 0; i < files; ++i) {
      const fs::path folder = root / ("Set " + std::to_string(i % std::size_t(folders)));
      if (i < std::size_t(folders)) fs::create_directories(folder);
      std::ofstream(folder / ("Wave " + std::to_string(i * 7919 % files) + ".wav")) << "RIFF";
    }
  }
};

// The libraries, made once per folder count (writing 8,000 files is not what is measured).
Library& library(std::int64_t folders) {
  static std::map<std::int64_t, std::unique_ptr<Library>> made;
  auto& slot = made[folders];
  if (!slot) slot = std::make_unique<Library>(folders);
  return *slot;
}

struct Desk {
  std::int32_t file = -1;
  trx_test::EditorBench<input_test::RecordingViewMan> bench{
      {.width = 300,
       .height = 100,
       .product = "Trommelux",
       .module = "Osc1",
       .registerTypes = &registerPatchingControlTypes,
       .build = [this](view_test::TestProvider& p, std::int32_t osc) {
         file = p.addParameter(osc, "WFile", "Wavetable File", k_chunk, 0, 624, 0);
       }}};
  AM_View_WavetableSelector* selector = nullptr;
  Desk() {
    bench.parse(
        "CONTROL type='WavetableSelector On-Off' name='WS' bounds='10 10 200 40' parent='root'\n"
        "PARAMETER control='WS' port='Wavetable File' module='Osc1' parameter='WFile'\n");
    selector = dynamic_cast<AM_View_WavetableSelector*>(bench.find("WS"));
  }
};

void scanAndSort(benchmark::State& state) {
  QuietLog quiet;
  Library& lib = library(state.range(0));
  Desk desk;
  for (auto _ : state) desk.selector->rescanWavetables(true);
  state.counters["files"] = double(lib.files);
}

void buildMenu(benchmark::State& state) {
  QuietLog quiet;
  library(state.range(0));
  Desk desk;
  desk.selector->rescanWavetables(true);
  const WavetableFileRecord picked = WavetableFileRecord::forFile("Set 0/Wave 0.wav");
  desk.selector->setParameterValue(0, const_cast<std::uint8_t*>(picked.bytes().data()));
  for (auto _ : state) {
    desk.selector->mouseDown({50.0f, 20.0f}, 0);
    benchmark::DoNotOptimize(desk.bench.viewMan->shownMenus.back().size());
    desk.bench.viewMan->shownMenus.clear();
  }
}

void stepNext(benchmark::State& state) {
  QuietLog quiet;
  library(50);
  Desk desk;
  desk.selector->rescanWavetables(true);
  const WaveTableTree* root = WaveTableTree::shared();
  const WaveTableTree* last = stepTarget(*root, root, false, true);
  const WavetableFileRecord record = WavetableFileRecord::forFile(relativePathOf(*last));
  for (auto _ : state) {
    desk.selector->setParameterValue(0, const_cast<std::uint8_t*>(record.bytes().data()));
    float pressed = 1.0f;
    desk.selector->listenerValueChanged(AM_View_WavetableSelector::kNextTable, &pressed);
  }
}

}  // namespace

BENCHMARK(scanAndSort)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(buildMenu)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(stepNext)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
