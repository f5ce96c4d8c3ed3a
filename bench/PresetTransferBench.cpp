// Dropping presets onto a folder of the main list with a ready preset library, and unpacking a
// dropped zip of presets:
//
//   MoveThousandPresets   1,000 presets with library rows moved from one folder to another
//                         (each iteration moves them back the other way): the files renamed,
//                         every row moved
//   CopyThousandPresets   1,000 presets copied into a new folder: the files copied, every copy
//                         given its row (and a source's mark)
//   UnpackZip/N           a zip of N presets in folders unpacked into a new folder; the time per
//                         entry stays flat as N grows (linear, see the complexity line)
//
// Everything lives on the temporary folder's file system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AM_FileArchive.h"
#include "AM_PresetDatabaseImpl.h"
#include "ModulePresetList.h"
#include "PresetBenchList.h"
#include "PresetZipUnpack.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPreset = "#AM=Bench\n#cm=main\n";
constexpr int kPresets = 1000;

struct Fixture : BenchPresetList<> {
  std::vector<fs::path> inA, inB;

  Fixture()
      : BenchPresetList("trx-transfer-bench", {.product = "TrxTransferBench", .module = "PCore"}) {
    attachList();
    fs::create_directories(root / "Local/A");
    fs::create_directories(root / "Local/B");
    for (int i = 0; i < kPresets; ++i) {
      const std::string name = "Preset " + std::to_string(i);
      std::ofstream(root / "Local/A" / (name + ".qvp")) << kPreset;
      database->impl().addPreset(root / "Local/A", name, ".qvp");
      inA.push_back(root / "Local/A" / (name + ".qvp"));
      inB.push_back(root / "Local/B" / (name + ".qvp"));
    }
    database->impl().rebuildFolderCache();
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void MoveThousandPresets(benchmark::State& state) {
  Fixture& f = fixture();
  PresetFSFolder a("A", f.root / "Local/A"), b("B", f.root / "Local/B");
  bool toB = true;
  for (auto _ : state) {
    if (!f.list->moveItems(toB ? f.inA : f.inB, toB ? b : a)) state.SkipWithError("move failed");
    toB = !toB;
  }
  if (!toB) f.list->moveItems(f.inB, a);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kPresets);
}

void CopyThousandPresets(benchmark::State& state) {
  Fixture& f = fixture();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path target = f.root / "Local" / ("Copy " + std::to_string(round++));
    fs::create_directories(target);
    PresetFSFolder folder("Copy", target);
    state.ResumeTiming();
    if (!f.list->copyItems(f.inA, folder)) state.SkipWithError("copy failed");
    state.PauseTiming();
    f.database->impl().removePresetFolder(f.database->impl().toDatabasePath(target));
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kPresets);
}

void UnpackZip(benchmark::State& state) {
  Fixture& f = fixture();
  const int entries = int(state.range(0));
  const fs::path zip = f.root / ("bench-" + std::to_string(entries) + ".zip");
  {
    std::unique_ptr<AM_FileArchive::Writer> writer =
        AM_FileArchive::createWriter(AM_FileArchive::kKindZip);
    const std::string bytes = kPreset;
    if (!writer || !writer->create(zip)) {
      state.SkipWithError("no zip writer");
      return;
    }
    for (int i = 0; i < entries; ++i)
      writer->addData("Pads/Set " + std::to_string(i % 50) + "/Pad " + std::to_string(i) + ".qvp",
                      bytes.data(), bytes.size(), false);
    writer->close();
  }
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path target = f.root / "Unpacked";
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<fs::path> written;
    state.ResumeTiming();
    if (!unpackZipInto(zip, target, written, ZipUnpackCheck{"Bench", "main"}))
      state.SkipWithError("unpack failed");
  }
  fs::remove(zip);
  state.SetComplexityN(entries);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * entries);
}

}  // namespace

BENCHMARK(MoveThousandPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyThousandPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(UnpackZip)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
