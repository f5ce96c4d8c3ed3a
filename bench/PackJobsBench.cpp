// The verify and pack jobs at scale: a sound set of 10,000 presets (TRX_BENCH_FILES changes
// that) verified with the library's checks and packed into a ".qorv-soundset"; and, when
// TRX_BENCH_PACK_GB is set (a whole number of gigabytes), packing a set of that size made of
// 16 MB sample files that do not compress.
//
//   VerifyPresets   the verify job over the set (every preset scanned, keys matched)
//   PackPresets     the pack job over the set (the archive removed between runs)
//   PackGigabytes   the pack job over the large set (only with TRX_BENCH_PACK_GB)
//
// Each reports peak_rss_MB (run one case per process for its own peak) and files. The sets are
// made in a temporary folder at start and removed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "AM_ArchiveProgress.h"
#include "AM_FileArchive.h"
#include "AM_PackJobs.h"
#include "AM_PluginDefinition.h"
#include "AM_VerifyJob.h"
#include "ArchiveVerifyBridge.h"
#include "BenchEnv.h"

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

constexpr const char* kConfig = R"({"type": "qorv-soundset", "manufacturer": "Qorv",
    "main_product": "Trommelux", "sub_product": ["Trommelux"], "title": "Bench Set",
    "min_product_version": "1.0.0", "author": "Bench", "copyright": "c", "description": "d",
    "revision": 1})";

fs::path benchRoot() {
  static const fs::path root =
      fs::temp_directory_path() / ("trx-pack-bench-" + std::to_string(::getpid()));
  return root;
}

// Holds its own copy: the function's static may be gone when this runs at exit.
struct Cleanup {
  fs::path root = benchRoot();
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
} gCleanup;

struct PresetSet {
  fs::path folder = benchRoot() / "Bench Set";
  std::size_t files = envOr("TRX_BENCH_FILES", 10000);
  PresetSet() {
    static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
        {0, fourCharCode("KqTx"), 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200,
         600}};
    AM_PluginDefinitions::install(table);
    fs::create_directories(folder);
    std::ofstream(folder / "config.json", std::ios::binary) << kConfig;
    const std::string body =
        "/*@Meta\n\nAuthor:\n'Bench'\n\nBank:\n'Factory'\n\n*/\n"
        "#AM=Trommelux\n#cm=main\n" +
        std::string(2000, 'p') + "\n";
    for (std::size_t i = 0; i < files; ++i) {
      const fs::path file = folder / "Presets" / "Trommelux" /
                            ("Folder " + std::to_string(i / 100)) /
                            ("Preset " + std::to_string(i) + ".qvp");
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << body << i;
    }
  }
};

const PresetSet& presetSet() {
  static const PresetSet set;
  return set;
}

void report(benchmark::State& state, std::size_t files) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["files"] = double(files);
}

void packOnce(const fs::path& folder) {
  fs::remove(fs::path(folder.string() + kExtensionSoundSet));
  PackThreadContext context;
  context.conflictDecision = PackThreadContext::kSkip;
  SharedProgress progress;
  if (!packFolders(kKindSoundSet, {folder}, std::nullopt, true, progress, context))
    throw std::runtime_error("pack failed");
}

void VerifyPresets(benchmark::State& state) {
  const PresetSet& set = presetSet();
  const auto checks = std::make_shared<ArchiveVerifyBridge>();
  for (auto _ : state) {
    VerifyThreadContext context;
    context.pluginName = "Trommelux";
    context.presets = checks;
    SharedProgress progress;
    if (!verify({set.folder}, true, progress, context))
      throw std::runtime_error("verify failed: " + context.reports[0].errors[0]);
  }
  report(state, set.files);
}
BENCHMARK(VerifyPresets)->Unit(benchmark::kMillisecond);

void PackPresets(benchmark::State& state) {
  const PresetSet& set = presetSet();
  for (auto _ : state) packOnce(set.folder);
  report(state, set.files);
}
BENCHMARK(PackPresets)->Unit(benchmark::kMillisecond);

void PackGigabytes(benchmark::State& state) {
  const std::size_t gigabytes = envOr("TRX_BENCH_PACK_GB", 0);
  const fs::path folder = benchRoot() / "Large Set";
  constexpr std::size_t kFileBytes = 16u << 20;
  const std::size_t files = gigabytes * (std::size_t(1) << 30) / kFileBytes;
  fs::create_directories(folder / "Wavetables" / "Large Set");
  std::ofstream(folder / "config.json", std::ios::binary) << kConfig;
  std::vector<std::uint64_t> block(kFileBytes / 8);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < files; ++i) {
    for (auto& word : block) {  // xorshift: bytes that do not compress, made fast
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    std::ofstream(folder / "Wavetables" / "Large Set" / ("Noise " + std::to_string(i) + ".wav"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), std::streamsize(kFileBytes));
  }
  block = {};
  for (auto _ : state) packOnce(folder);
  report(state, files);
  state.counters["MB"] = double(files * kFileBytes) / (1 << 20);
}

// The large set takes minutes: only on request.
const bool gLargeRegistered = [] {
  if (envOr("TRX_BENCH_PACK_GB", 0) > 0)
    benchmark::RegisterBenchmark("PackGigabytes", PackGigabytes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return true;
}();

}  // namespace
