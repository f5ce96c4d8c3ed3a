// The install job at scale: a sound set of 5,000 preset files (TRX_BENCH_FILES changes that)
// installed into a data folder in a temporary HOME.
//
//   InstallFresh              nothing installed yet: planning plus writing every file
//   InstallAgainWithReceipt   installed before, receipt kept: the install window covers every
//                             file, so planning reads none of them and nothing is written
//   InstallAgainWithoutReceipt  installed before, receipt removed: planning checksums every
//                             existing file, nothing is written
//
// Each reports peak_rss_MB (run one case per process for its own peak) and files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "AM_ArchiveProgress.h"
#include "AM_InstallJob.h"
#include "AM_PluginLocation.h"
#include "BenchEnv.h"

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// The folder service finds "<folder>/Trommelux.data" beside this stand-in plug-in file.
class BenchLocation final : public AM_Platform::PluginLocation {
 public:
  explicit BenchLocation(fs::path file) : mFile(std::move(file)) {}
  std::optional<fs::path> moduleFile() override { return mFile; }

 private:
  fs::path mFile;
};

struct Workload {
  fs::path root;
  fs::path set;
  fs::path data;
  std::size_t files = 0;
  std::unique_ptr<BenchLocation> location;

  Workload() {
    files = envOr("TRX_BENCH_FILES", 5000);
    root = fs::temp_directory_path() / ("trx-install-bench-" + std::to_string(::getpid()));
    ::setenv("HOME", root.c_str(), 1);
    data = root / "plugins" / "Trommelux.data";
    fs::create_directories(data / "Data");
    std::ofstream(root / "plugins" / "Trommelux.so") << "ELF";
    location = std::make_unique<BenchLocation>(root / "plugins" / "Trommelux.so");
    AM_Platform::installPluginLocation(location.get());
    set = root / "Bench Set";
    fs::create_directories(set);
    std::ofstream(set / "config.json", std::ios::binary)
        << R"({"type": "qorv-soundset", "title": "Bench Set", "sub_product": ["Trommelux"]})";
    const std::string body(2048, 'p');
    for (std::size_t i = 0; i < files; ++i) {
      const fs::path file = set / "Presets" / "Trommelux" / ("Folder " + std::to_string(i / 100)) /
                            ("Preset " + std::to_string(i) + ".qvp");
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << body << i;
    }
  }
  ~Workload() {
    AM_Platform::installPluginLocation(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void install() const {
    InstallThreadContext context;
    context.makerName = "Qorv";
    context.productFolderName = "Trommelux";
    context.productName = "Trommelux";
    SharedProgress progress;
    if (!installArchives({set}, true, progress, context, {}) || context.errorCount != 0)
      throw std::runtime_error("install failed: " + context.firstError);
  }
  void uninstall() const {
    for (const char* folder : {"Receipts", "Backups"}) fs::remove_all(data / folder);
    const FolderMap map = makeFolderMap("Qorv", "Trommelux", {"Trommelux"});
    fs::remove_all(map.find("Presets", "Trommelux")->target);
  }
};

const Workload& workload() {
  static const Workload instance;
  return instance;
}

void report(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["files"] = double(workload().files);
}

void InstallFresh(benchmark::State& state) {
  const Workload& w = workload();
  for (auto _ : state) {
    state.PauseTiming();
    w.uninstall();
    state.ResumeTiming();
    w.install();
  }
  report(state);
}
BENCHMARK(InstallFresh)->Unit(benchmark::kMillisecond);

void InstallAgainWithReceipt(benchmark::State& state) {
  const Workload& w = workload();
  w.uninstall();
  w.install();
  for (auto _ : state) w.install();
  report(state);
}
BENCHMARK(InstallAgainWithReceipt)->Unit(benchmark::kMillisecond);

void InstallAgainWithoutReceipt(benchmark::State& state) {
  const Workload& w = workload();
  w.uninstall();
  w.install();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(w.data / "Receipts");
    state.ResumeTiming();
    w.install();
  }
  report(state);
}
BENCHMARK(InstallAgainWithoutReceipt)->Unit(benchmark::kMillisecond);

}  // namespace
