// Packing a folder of the preset browser's tree into a zip file, as a drag out of the editor
// does: presets of 1 KB in folders of 100, read from disk by file-system folders.
//
//   PackFolderToZip/<presets>     the folder tree with its presets (packFolderToZip)
//   PackDirectoryToZip/<presets>  a file folder's directory as it lies on disk
//
// Both run at 1,000 and 10,000 presets; the fitted complexity line (expected: N) and the time
// per preset show that ten times the folder takes ten times as long.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AM_PresetFolders.h"
#include "PresetFolderTransfer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPresetsPerFolder = 100;

// A folder "Bank" holding the presets in sub-folders of 100, made once per size.
fs::path presetFolder(std::size_t presets) {
  const fs::path root = fs::temp_directory_path() /
                        ("trx-folder-pack-" + std::to_string(::getpid())) /
                        std::to_string(presets) / "Bank";
  if (fs::exists(root)) return root;
  const std::string bytes(1024, 'p');
  for (std::size_t i = 0; i < presets; ++i) {
    const fs::path folder = root / ("Folder " + std::to_string(i / kPresetsPerFolder));
    fs::create_directories(folder);
    std::ofstream(folder / ("Preset " + std::to_string(i) + ".qvp"), std::ios::binary) << bytes;
  }
  return root;
}

// Times the pack again and again, removing its zip file between the runs.
template <class Pack>
void timePacks(benchmark::State& state, const fs::path& zip, Pack pack) {
  for (auto _ : state) {
    if (!pack()) state.SkipWithError("pack failed");
    state.PauseTiming();
    fs::remove(zip);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_preset"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void PackFolderToZip(benchmark::State& state) {
  const fs::path directory = presetFolder(std::size_t(state.range(0)));
  PresetRootFolder root;
  PresetFolder& bank = *root.addChild(std::make_unique<PresetFSFolder>("Bank", directory));
  const fs::path zip = directory.parent_path() / "Bank.zip";
  timePacks(state, zip, [&] { return packFolderToZip(zip, bank); });
}

void PackDirectoryToZip(benchmark::State& state) {
  const fs::path directory = presetFolder(std::size_t(state.range(0)));
  const fs::path zip = directory.parent_path() / "Directory.zip";
  timePacks(state, zip, [&] { return packDirectoryToZip(directory, zip); });
}

BENCHMARK(PackFolderToZip)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(PackDirectoryToZip)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(fs::temp_directory_path() / ("trx-folder-pack-" + std::to_string(::getpid())),
                 error);
  return 0;
}
