// The scan of a preset library of 30,000 presets (TRX_BENCH_PRESETS changes that) laid out as a
// user's library is: a factory tree of 24 banks with six categories each, and a user tree of 12
// authors with three project folders, some with an older sub-folder; files of 2 to 10 KB (a
// meta comment of author, bank and three tags, then parameter lines):
//
//   ColdScan     the set-up of a new library: the full scan into an empty database, with the
//                pages of every preset file dropped from the page cache first (posix_fadvise
//                DONTNEED after the files were synced), so the files are read from the disk
//   WarmRescan   a rebuilding rescan (mode 0) of the filled library, favourite marks kept
//   AddRescan    an add-mode rescan (mode 1) that finds nothing new
//   CopyIntoWatchedFolder/<while ticking>
//                10,000 presets copied by cp into a folder the library watches ("Scan On
//                Startup"): 0 copies them while the editor's timer is stopped (the events pile
//                up, as behind a busy editor), 1 copies them while the timer ticks every 25 ms.
//                The time runs until the library holds all of them.
//
// Counters: insert_s, the transaction that writes the rows (part of the scan's time);
// editor_mutex_wait_ms, the longest time the editor thread waited for the library mutex that
// the scan holds (the library's own measure, over the benchmark's life so far); timer_step_ms,
// the longest timer step of the library (while the scan ran, or while the copied files were
// applied; goal under 50 ms); steps, the timer steps until the copied files were all in. The
// editor thread of the scans calls the timer step, folder-cache rebuilds and reloads and folder
// lookups every millisecond, far more often than its 25 ms timer would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AM_ChildProcess.h"
#include "AM_PresetDatabaseImpl.h"
#include "BenchEnv.h"
#include "PresetBenchTags.h"

namespace fs = std::filesystem;

namespace {

const char* const kTagList = kPresetBenchTagList;
const char kNksMap[] = "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Bass', 'Synth'\n";
const char* const kCategories[] = {"Bass: Sub", "Bass: Acid", "Lead: Mono", "Lead: Sync",
                                   "Pad: Soft"};
const char* const kFactoryFolders[] = {"Bass", "Lead", "Pad", "Keys", "FX", "Arp"};
const char* const kUserFolders[] = {"Live", "Studio", "Sketches"};

// One preset of about the given size: its meta comment, then parameter lines.
void writePreset(const fs::path& file, std::size_t i, std::size_t bytes) {
  std::string text = "/*@Meta\n\nAuthor:\n'Author " + std::to_string(i % 37) +
                     "'\n\nBank:\n'Bank " + std::to_string(i % 150) + "'\n\nCategories:\n'" +
                     kCategories[i % 5] + "'\n\nCharacter:\n'" + (i % 2 ? "Warm" : "Bright") +
                     "'\n\n*/\n#AM=Bench\n#cm=main\n";
  for (int line = 0; text.size() < bytes; ++line)
    text += "Module" + std::to_string(line % 40) + ":Param" + std::to_string(line) + "=" +
            std::to_string((i * 7919 + std::size_t(line) * 104729) % 100000) + "\n";
  std::ofstream(file, std::ios::binary) << text;
}

// The pages of the file dropped from the page cache (it was synced, so none is dirty).
void dropFromCache(const fs::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
}

struct Workload {
  fs::path root;
  fs::path local, user;
  std::vector<fs::path> files;

  Workload() {
    const std::size_t count = envOr("TRX_BENCH_PRESETS", 30000);
    root = fs::temp_directory_path() / ("trx-scan-bench-" + std::to_string(::getpid()));
    local = root / "Local";
    user = root / "User";
    fs::create_directories(root);
    std::ofstream(root / "Bench_Presets.tags") << kTagList;
    std::ofstream(root / "Bench.nksmap") << kNksMap;
    const std::size_t factory = count * 4 / 5;
    for (std::size_t i = 0; i < count; ++i) {
      fs::path folder;
      if (i < factory) {
        folder = local / "Factory" / ("Bank " + std::to_string(1 + i % 24)) /
                 kFactoryFolders[(i / 24) % 6];
      } else {
        folder = user / ("Author " + std::to_string(1 + i % 12)) / kUserFolders[(i / 12) % 3];
        if (i % 4 == 0) folder /= "Older";
      }
      fs::create_directories(folder);
      files.push_back(folder / ("Preset " + std::to_string(i) + ".qvp"));
      writePreset(files.back(), i, 2048 + (i * 2654435761u) % 8192);
    }
    // Synced once, so that dropping the pages of a file is not refused for dirty pages.
    const int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
      ::syncfs(descriptor);
      ::close(descriptor);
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

void removeDatabase(const fs::path& database) {
  for (const char* suffix : {"", "-wal", "-shm", ".lock"}) {
    std::error_code ignored;
    fs::remove(fs::path(database) += suffix, ignored);
  }
}

std::unique_ptr<AM_Presets::Database> openLibrary() {
  auto library = std::make_unique<AM_Presets::Database>(workload().database());
  library->addRoot("\\Local", workload().local);
  library->addRoot("\\User", workload().user);
  return library;
}

bool settled(const AM_Presets::Database::Impl& library) {
  return !library.scanRunning() && !library.hasScanThread() &&
         library.publishedStatus() == library.status();
}

// Plays the editor thread until the scan has ended: the timer step, a folder-cache rebuild and
// reload, folder lookups, back to back. Answers the longest timer step (milliseconds) made while
// the scan ran.
double editUntilScanned(AM_Presets::Database::Impl& library) {
  double longest = 0;
  const fs::path probe = workload().local / "Factory" / "Bank 7";
  while (!settled(library)) {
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
  state.counters["presets"] = double(workload().files.size());
}

void ColdScan(benchmark::State& state) {
  for (auto _ : state) {
    removeDatabase(workload().database());
    for (const fs::path& file : workload().files) dropFromCache(file);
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

// 10,000 presets to copy, and a library that watches one empty folder.
struct CopyWorkload {
  static constexpr std::size_t kFiles = 10000;
  fs::path root, source, watched;

  CopyWorkload() {
    root = fs::temp_directory_path() / ("trx-copy-bench-" + std::to_string(::getpid()));
    source = root / "Incoming";
    watched = root / "Local" / "Watched";
    fs::create_directories(source);
    std::ofstream(root / "Bench_Presets.tags") << kTagList;
    std::ofstream(root / "Bench.nksmap") << kNksMap;
    for (std::size_t i = 0; i < kFiles; ++i)
      writePreset(source / ("Preset " + std::to_string(i) + ".qvp"), i, 2048);
  }
  ~CopyWorkload() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void CopyIntoWatchedFolder(benchmark::State& state) {
  static CopyWorkload copy;
  const bool ticking = state.range(0) != 0;
  const fs::path database = copy.root / "Bench_Presets.presetsdb";
  for (auto _ : state) {
    state.PauseTiming();
    removeDatabase(database);
    std::error_code ignored;
    fs::remove_all(copy.watched, ignored);
    fs::create_directories(copy.watched);
    AM_Presets::Database library(database);
    library.addRoot("\\Local", copy.root / "Local");
    AM_Presets::Database::Impl& impl = library.impl();
    impl.setUp(copy.root / "Bench_Presets.tags", copy.root / "Bench.nksmap", false, true, false);
    while (!settled(impl) || impl.watchedFolderCount() < 2) {
      impl.onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> command{"cp", "-r", (copy.source / ".").string(),
                                           copy.watched.string()};
    std::atomic<bool> copied{false};
    std::thread copier;
    if (ticking)
      copier = std::thread([&command, &copied] {
        AM_Platform::runChildProcess(command);
        copied = true;
      });
    else
      AM_Platform::runChildProcess(command);
    double longest = 0;
    int steps = 0;
    for (;;) {
      const auto stepStart = std::chrono::steady_clock::now();
      impl.onTimer();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - stepStart)
                                      .count());
      ++steps;
      if (!copier.joinable() && settled(impl) &&
          library.queryInt("SELECT count(*) FROM main.presets;") == int(CopyWorkload::kFiles))
        break;
      if (copier.joinable() && copied) copier.join();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["timer_step_ms"] = longest;
    state.counters["steps"] = steps;
  }
}

}  // namespace

BENCHMARK(ColdScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmRescan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(AddRescan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyIntoWatchedFolder)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
