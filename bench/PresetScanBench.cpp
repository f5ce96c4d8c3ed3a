// The scan of a preset library of 30,000 small presets (TRX_BENCH_PRESETS changes that) in 150
// folders, each with a meta comment of author, bank and three tags:
//
//   ColdScan     the set-up of a new library: the full scan into an empty database
//   WarmRescan   a rebuilding rescan (mode 0) of the filled library, favourite marks kept
//   AddRescan    an add-mode rescan (mode 1) that finds nothing new
//
// Counters: insert_s, the transaction that writes the rows (part of the scan's time);
// editor_mutex_wait_ms, the longest time the editor thread waited for the library mutex that
// the scan holds (the library's own measure, over the benchmark's life so far); timer_step_ms,
// the longest timer step of the library while the scan ran. The editor thread here calls the
// timer step, folder-cache rebuilds and reloads and folder lookups every millisecond, far more
// often than its 25 ms timer would.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AM_PresetDatabaseImpl.h"
#include "BenchEnv.h"
#include "PresetBenchTags.h"

namespace fs = std::filesystem;

namespace {

const char* const kTagList = kPresetBenchTagList;
const char kNksMap[] = "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Bass', 'Synth'\n";

struct Workload {
  fs::path root;
  fs::path presets;
  std::size_t count = 0;

  Workload() {
    count = envOr("TRX_BENCH_PRESETS", 30000);
    root = fs::temp_directory_path() / ("trx-scan-bench-" + std::to_string(::getpid()));
    presets = root / "Local";
    fs::create_directories(presets);
    std::ofstream(root / "Bench_Presets.tags") << kTagList;
    std::ofstream(root / "Bench.nksmap") << kNksMap;
    const char* categories[] = {"Bass: Sub", "Bass: Acid", "Lead: Mono", "Lead: Sync", "Pad: Soft"};
    for (std::size_t i = 0; i < count; ++i) {
      const fs::path folder = presets / ("Bank " + std::to_string(i % 150));
      if (i < 150) fs::create_directories(folder);
      std::ofstream(folder / ("Preset " + std::to_string(i) + ".qvp"), std::ios::binary)
          << "/*@Meta\n\nAuthor:\n'Author " << i % 37 << "'\n\nBank:\n'Bank " << i % 150
          << "'\n\nCategories:\n'" << categories[i % 5] << "'\n\nCharacter:\n'"
          << (i % 2 ? "Warm" : "Bright") << "'\n\n*/\n#AM=Bench\n#cm=main\nPCore=1\n";
    }
  }
  ~Workload() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path database() const { return root / "Bench_Presets.presetsdb"; }
};

Workload& workload() {
  static Workload instance;
  return instance;
}

std::unique_ptr<AM_Presets::Database> openLibrary() {
  auto library = std::make_unique<AM_Presets::Database>(workload().database());
  library->addRoot("\\Local", workload().presets);
  return library;
}

// Plays the editor thread until the scan has ended: the timer step, a folder-cache rebuild and
// reload, folder lookups, back to back. Answers the longest timer step (milliseconds) made while
// the scan ran.
double editUntilScanned(AM_Presets::Database::Impl& library) {
  double longest = 0;
  const fs::path probe = workload().presets / "Bank 7";
  while (library.scanRunning() || library.hasScanThread() ||
         library.publishedStatus() != library.status()) {
    const bool during = library.scanRunning();
    const auto start = std::chrono::steady_clock::now();
    library.onTimer();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (during) longest = std::max(longest, ms);
    library.rebuildFolderCache();
    library.reloadDirCaches();
    benchmark::DoNotOptimize(library.dirCacheContains(probe));
    benchmark::DoNotOptimize(library.scanFolderTree()->children.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

void report(benchmark::State& state, const AM_Presets::Database::Impl& library, double seconds,
            double longestTimerStep) {
  state.SetIterationTime(seconds);
  state.counters["insert_s"] = library.scanStatistics().insertSeconds;
  state.counters["editor_mutex_wait_ms"] = double(library.longestLibraryWaitNanoseconds()) * 1e-6;
  state.counters["timer_step_ms"] = longestTimerStep;
  state.counters["presets"] = double(workload().count);
}

void ColdScan(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
      fs::remove(fs::path(workload().database()) += suffix);
    auto library = openLibrary();
    const auto start = std::chrono::steady_clock::now();
    library->impl().setUp(workload().root / "Bench_Presets.tags", workload().root / "Bench.nksmap",
                          false, false, false);
    const double longest = editUntilScanned(library->impl());
    report(state, library->impl(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           longest);
  }
}

void Rescan(benchmark::State& state, int mode) {
  auto library = openLibrary();
  library->impl().setUp(workload().root / "Bench_Presets.tags", workload().root / "Bench.nksmap",
                        false, false, false);
  editUntilScanned(library->impl());
  for (std::int64_t id = 0; id < 3000; id += 3) library->impl().replaceTagInRange(id, 1);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    library->impl().startRescan(false, false, mode);
    const double longest = editUntilScanned(library->impl());
    report(state, library->impl(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           longest);
  }
}

void WarmRescan(benchmark::State& state) { Rescan(state, 0); }
void AddRescan(benchmark::State& state) { Rescan(state, 1); }

}  // namespace

BENCHMARK(ColdScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmRescan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AddRescan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
