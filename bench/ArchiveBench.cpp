// Sound-set archives at scale: a folder of 10,000 files holding 1 GB (TRX_BENCH_FILES and
// TRX_BENCH_MB change that) is listed, packed and unpacked, and the packed archive listed.
//
//   ListFolder        the folder reader's listing, which reads every byte for the CRC-32
//   PackFileSources   the writer fed file sources and closed once (what trommelux-soundset does)
//   PackViewsCommit100  views kept alive and a commit after every 100 files (the pack job's way)
//   ListZip           the zip reader's listing of the packed archive
//   UnpackZip         every entry extracted into a new folder
//   StreamLargeEntry  one entry of TRX_BENCH_MB read in chunks (readEntryChunks): its peak RSS
//                     stays far below the entry's size
//
// Each reports peak_rss_MB, the process's peak resident size so far: run one case per process
// (--benchmark_filter=NAME) for its own peak. The files are made once per process, in the
// temporary folder, of bytes that compress to about half.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "BenchEnv.h"

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

struct Workload {
  fs::path root;
  fs::path source;
  fs::path archive;
  std::size_t files = 0;
  std::uint64_t bytes = 0;

  Workload() {
    files = envOr("TRX_BENCH_FILES", 10000);
    const std::uint64_t total = std::uint64_t(envOr("TRX_BENCH_MB", 1024)) << 20;
    root = fs::temp_directory_path() / ("trx-archive-bench-" + std::to_string(::getpid()));
    source = root / "Bench Set";
    archive = root / "packed.zip";
    fs::create_directories(source);
    const std::size_t fileBytes = std::size_t(total / files);
    std::vector<char> buffer(fileBytes);
    std::uint32_t state = 0x12345678;
    for (std::size_t i = 0; i < files; ++i) {
      // 4 random bits per byte: compresses to about half, like preset and sample data.
      for (auto& byte : buffer) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char('a' + (state & 0xf));
      }
      const fs::path folder = source / ("Folder " + std::to_string(i % 100));
      fs::create_directories(folder);
      std::ofstream(folder / ("File " + std::to_string(i) + ".qvp"), std::ios::binary)
          .write(buffer.data(), std::streamsize(buffer.size()));
      bytes += buffer.size();
    }
  }
  ~Workload() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Workload& workload() {
  static Workload instance;
  return instance;
}

void reportPeak(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["files"] = double(workload().files);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(workload().bytes));
}

void packWithFileSources(const fs::path& archive) {
  DIR::Reader reader;
  reader.open(workload().source, false, keepEverything());
  auto writer = createWriter(kKindZip);
  writer->create(archive);
  for (const auto& entry : reader.entries()) {
    if (entry.isFolder)
      writer->addDirectory(entry.name);
    else
      writer->addFile(entry.name, reader.baseFolder() / entry.name, false);
  }
  if (!writer->close()) std::abort();
}

template <class ReaderType>
void listing(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    ReaderType reader;
    reader.open(path, false, keepEverything());
    benchmark::DoNotOptimize(reader.entries().size());
  }
  reportPeak(state);
}

void BM_ListFolder(benchmark::State& state) { listing<DIR::Reader>(state, workload().source); }

void BM_PackFileSources(benchmark::State& state) {
  workload();
  for (auto _ : state) {
    fs::remove(workload().archive);
    packWithFileSources(workload().archive);
  }
  state.counters["archive_MB"] = double(fs::file_size(workload().archive)) / (1 << 20);
  reportPeak(state);
}

void BM_PackViewsCommit100(benchmark::State& state) {
  workload();
  const fs::path archive = workload().root / "packed-views.zip";
  for (auto _ : state) {
    fs::remove(archive);
    DIR::Reader reader;
    reader.open(workload().source, false, keepEverything());
    auto writer = createWriter(kKindZip);
    writer->create(archive);
    std::list<AM_FileView> alive;
    for (const auto& entry : reader.entries()) {
      if (entry.isFolder) {
        writer->addDirectory(entry.name);
        continue;
      }
      alive.push_back(std::move(*reader.readEntry(entry.name.string())));
      writer->addView(entry.name, alive.back(), false);
      if (alive.size() == 100) {
        if (!writer->commit()) std::abort();
        alive.clear();
      }
    }
    if (!writer->close()) std::abort();
  }
  reportPeak(state);
}

void BM_ListZip(benchmark::State& state) {
  if (!fs::exists(workload().archive)) packWithFileSources(workload().archive);
  listing<ZIP::Reader>(state, workload().archive);
}

void BM_UnpackZip(benchmark::State& state) {
  if (!fs::exists(workload().archive)) packWithFileSources(workload().archive);
  const fs::path out = workload().root / "unpacked";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    ZIP::Reader reader;
    reader.open(workload().archive, false, keepEverything());
    for (const auto& entry : reader.entries()) {
      const auto target = *confinedTarget(out, entry.name.string());
      if (entry.isFolder) {
        fs::create_directories(target);
      } else {
        fs::create_directories(target.parent_path());
        if (!reader.extractEntry(entry.name.string(), target)) std::abort();
      }
    }
  }
  reportPeak(state);
}

void BM_StreamLargeEntry(benchmark::State& state) {
  const fs::path archive = workload().root / "large.zip";
  if (!fs::exists(archive)) {
    // One file of the workload's size, compressible like the rest, packed alone.
    const fs::path file = workload().root / "large.bin";
    {
      std::ofstream out(file, std::ios::binary);
      std::vector<char> chunk(1 << 20);
      for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = char('a' + (i * 7 + i / 13) % 16);
      for (std::uint64_t left = workload().bytes; left > 0;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
        out.write(chunk.data(), std::streamsize(count));
        left -= count;
      }
    }
    auto writer = createWriter(kKindZip);
    writer->create(archive);
    writer->addFile("large.bin", file, false);
    if (!writer->close()) std::abort();
    fs::remove(file);
  }
  for (auto _ : state) {
    ZIP::Reader reader;
    reader.open(archive, false, keepEverything());
    std::uint64_t total = 0;
    if (!reader.readEntryChunks("large.bin", [&](const char*, std::size_t count) {
          total += count;
          return true;
        }))
      std::abort();
    benchmark::DoNotOptimize(total);
  }
  reportPeak(state);
}

}  // namespace

BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PackFileSources)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PackViewsCommit100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListZip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnpackZip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StreamLargeEntry)->Unit(benchmark::kMillisecond)->Iterations(1);
