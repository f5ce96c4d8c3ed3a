// The preset browser's folder tree on a library of 100,000 presets (TRX_BENCH_PRESETS changes
// that) with 10,000 folders, a tag per folder:
//
//   HangBranch/<folders>   a branch of that many folders (ten per parent, three levels) hung
//                          under a root: depths and tree paths of every folder
//   EventFanOut/<folders>  one library event passed to every folder of such a tree, as a list
//                          does with forEachFolder (each counted folder forgets its count)
//   CountsKnown/<folders>  from "every count stale" until every shown folder shows its count,
//                          in the browser's 10 ms slices with the library's count statement;
//                          the counters say how many slices it took and the longest one
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "AM_PresetBrowserQueries.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "BenchEnv.h"
#include "FolderCountSlices.h"
#include "PresetBenchLibrary.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kFirstTag = 100000;

struct Library {
  fs::path root;
  std::unique_ptr<AM_Presets::Database> database;

  Library() {
    const std::size_t count = envOr("TRX_BENCH_PRESETS", 100000);
    root = benchLibraryFolder("trx-folder-bench");
    database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    const AM_Sqlite::Database& connection = library.connection();
    AM_Sqlite::TransactionGuard transaction(connection);
    AM_Sqlite::Statement preset(connection,
                                "INSERT INTO main.presets VALUES(?, ?, 1, ?, 1, '', '', '', '');");
    AM_Sqlite::Statement tag(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t id = std::int64_t(i) + 1;
      preset.bindInt64(1, id);
      preset.bindText(2, "Preset " + std::to_string(i));
      preset.bindText(3, "\\Local\\Bank " + std::to_string(i % 1000));
      preset.step();
      preset.reset();
      tag.bindInt64(1, id);
      tag.bindInt64(2, kFirstTag + std::int64_t(i % 10000));
      tag.step();
      tag.reset();
      if (i % 100 == 7) {
        tag.bindInt64(1, id);
        tag.bindInt64(2, 0);
        tag.step();
        tag.reset();
      }
    }
    transaction.end();
  }
  ~Library() {
    database.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Library& library() {
  static Library instance;
  return instance;
}

// A folder of one tag, counted with the browser's statement on the library.
class TagFolder final : public PresetFolderWithCountInName {
 public:
  TagFolder(std::string name, std::int64_t tagID)
      : PresetFolderWithCountInName(std::move(name)), mTagID(tagID) {}
  const char* className() const override { return "TagFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override {
    const std::string sql = makePresetCountQuery(mTagID, query.showJunk, query.directoryFilter);
    return std::uint64_t(library().database->queryInt(sql.c_str()));
  }
  void onTagsChanged() override { invalidateCount(); }

 private:
  std::int64_t mTagID;
};

// Ten folders per parent, filled level by level.
std::unique_ptr<PresetFolder> makeBranch(int folders) {
  auto top = std::make_unique<PresetVirtualFolder>("Tags");
  std::vector<PresetFolder*> parents{top.get()};
  int made = 0;
  for (std::size_t next = 0; made < folders; ++next) {
    PresetFolder* parent = parents[next];
    for (int child = 0; child < 10 && made < folders; ++child, ++made)
      parents.push_back(parent->addChild(
          std::make_unique<TagFolder>("Tag " + std::to_string(made), kFirstTag + made)));
  }
  return top;
}

void HangBranch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    PresetRootFolder root;
    std::unique_ptr<PresetFolder> branch = makeBranch(int(state.range(0)));
    state.ResumeTiming();
    root.addChild(std::move(branch));
    benchmark::DoNotOptimize(root.rowCount(true));
  }
}

void EventFanOut(benchmark::State& state) {
  PresetRootFolder root;
  root.addChild(makeBranch(int(state.range(0))));
  for (auto _ : state) forEachFolder(root, [](PresetFolder& folder) { folder.onTagsChanged(); });
}

void CountsKnown(benchmark::State& state) {
  library();
  PresetRootFolder root;
  root.addChild(makeBranch(int(state.range(0))))->setExpanded(true);
  std::vector<PresetFolder*> rows;
  for (PresetFolder* folder = root.firstChild(); folder; folder = folder->nextInTree(true)) {
    folder->setExpanded(true);
    folder->shownInTreeView = true;
    rows.push_back(folder);
  }
  double slices = 0;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    forEachFolder(root, [](PresetFolder& folder) { folder.onTagsChanged(); });
    FolderCountSlices counts;
    slices = 0;
    longest = 0;
    state.ResumeTiming();
    while (counts.state() != FolderCountSlices::kDone) {
      const auto start = std::chrono::steady_clock::now();
      counts.step(true, true, [&rows] { return rows; }, {});
      longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
      ++slices;
    }
  }
  state.counters["slices"] = slices;
  state.counters["longest_ms"] = longest;
}

}  // namespace

BENCHMARK(HangBranch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EventFanOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CountsKnown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
