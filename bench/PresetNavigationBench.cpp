// Stepping through presets and the tag and duplicate-name folders, on a real editor's preset
// list over a library of 100,000 presets (TRX_BENCH_PRESETS changes that) in 100 banks below
// "Local", every tenth sharing its name with another one, every third with a category tag:
//
//   NextAcrossEmptyFolders   the preset list's next from the last preset of a folder over 1,000
//                            empty folders to the one preset of the folder after them: each
//                            folder passed is shown and asked for its presets
//   DuplicateNamesCount/<d>  the count of "Duplicate Names" (d = 1: within one bank, whose
//                            names repeat only in another bank)
//   DuplicateNamesList/<d>   its list, with the browser's records in natural order
//   TagFolderCount, TagFolderList, UntaggedCount, UntaggedList   a category tag's folder and
//                            "[no Tags]" over the whole library
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "BenchEnv.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchLibrary.h"
#include "QuietLog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBanks = 100;
constexpr int kEmptyFolders = 1000;

struct Fixture {
  QuietLog quiet;
  fs::path root = benchLibraryFolder("trx-navigation-bench");
  std::shared_ptr<AM_Presets::Database> database;
  trx_test::EditorBench<> editor{{.product = "TrxNavigationBench", .module = "PCore"}};
  std::unique_ptr<ModulePresetList> list;
  PresetFolder *first = nullptr, *last = nullptr;
  PresetTagFolder* tag = nullptr;
  PresetUntaggedFolder* untagged = nullptr;
  PresetDoubleNameFolder* doubles = nullptr;
  std::size_t count = 0;

  Fixture() {
    database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    const std::int64_t sub = library.taxonomy().findTagIDs("Bass:Sub").at(0);
    const AM_Sqlite::Database& connection = library.connection();
    count = envOr("TRX_BENCH_PRESETS", 100000);
    {
      AM_Sqlite::TransactionGuard transaction(connection);
      AM_Sqlite::Statement preset(
          connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 1, '', '', '', '');");
      AM_Sqlite::Statement tagRow(connection, "INSERT INTO main.tagMap VALUES(?, ?);");
      for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id = std::int64_t(i) + 1;
        preset.bindInt64(1, id);
        // Every tenth preset takes the name of the one 5 after it: a fifth lie in pairs.
        const std::size_t number = i % 10 == 0 ? i + 5 : i;
        preset.bindText(2, "Preset " + std::to_string(number));
        preset.bindText(3, "\\Local\\Bank " + std::to_string(i % kBanks));
        preset.step();
        preset.reset();
        if (i % 3 == 0) {
          tagRow.bindInt64(1, id);
          tagRow.bindInt64(2, sub);
          tagRow.step();
          tagRow.reset();
        }
      }
      // The two presets around the empty folders, as files the list loads.
      for (const char* folder : {"First", "Last"}) {
        fs::create_directories(root / "Local" / folder);
        std::ofstream(root / "Local" / folder / "One.qvp") << "#AM=Trommelux\n";
        preset.bindInt64(1, std::int64_t(count) + (folder[0] == 'F' ? 1 : 2));
        preset.bindText(2, "One");
        preset.bindText(3, std::string("\\Local\\") + folder);
        preset.step();
        preset.reset();
      }
      transaction.end();
    }
    list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
    PresetFolder& top = list->createRootFolder();
    PresetFolder* local = top.addChild(std::make_unique<PresetDBFolder>("Local", root / "Local"));
    first = local->addChild(std::make_unique<PresetDBFolder>("First", root / "Local/First"));
    for (int i = 0; i < kEmptyFolders; ++i) {
      const std::string name = "Empty " + std::to_string(10000 + i);
      fs::create_directories(root / "Local" / name);
      local->addChild(std::make_unique<PresetDBFolder>(name, root / "Local" / name));
    }
    last = local->addChild(std::make_unique<PresetDBFolder>("Last", root / "Local/Last"));
    PresetFolder* tags = top.addChild(std::make_unique<PresetVirtualFolder>("Tags"));
    tag = static_cast<PresetTagFolder*>(
        tags->addChild(std::make_unique<PresetTagFolder>("Sub", sub)));
    untagged = static_cast<PresetUntaggedFolder*>(
        tags->addChild(std::make_unique<PresetUntaggedFolder>()));
    doubles = static_cast<PresetDoubleNameFolder*>(
        top.addChild(std::make_unique<PresetDoubleNameFolder>()));
    list->setLibrary(database);
    library.publishStatus();
  }
  ~Fixture() {
    list.reset();
    database.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void NextAcrossEmptyFolders(benchmark::State& state) {
  Fixture& f = fixture();
  ModulePresetList& list = *f.list;
  for (auto _ : state) {
    state.PauseTiming();
    list.showFolder(f.first, 0);
    list.loadPresetItem(list.items().front());
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.selectNextPreset());
  }
  if (list.currentFolderTreePath() != f.last->treePath())
    state.SkipWithError("next did not reach the folder after the empty ones");
  state.counters["folders"] = kEmptyFolders;
}

void DuplicateNamesCount(benchmark::State& state) {
  Fixture& f = fixture();
  const std::optional<fs::path> directory =
      state.range(0) ? std::optional(AM_Presets::widePath("\\Local\\Bank 5")) : std::nullopt;
  std::uint64_t found = 0;
  for (auto _ : state) found = f.doubles->presetCount({false, directory});
  state.counters["presets"] = double(f.count);
  state.counters["counted"] = double(found);
}

void DuplicateNamesList(benchmark::State& state) {
  Fixture& f = fixture();
  const std::optional<fs::path> directory =
      state.range(0) ? std::optional(AM_Presets::widePath("\\Local\\Bank 5")) : std::nullopt;
  std::size_t listed = 0;
  for (auto _ : state) listed = f.doubles->presets({false, directory}).size();
  state.counters["listed"] = double(listed);
}

template <class Folder>
void FolderCount(benchmark::State& state, Folder* Fixture::*member) {
  Fixture& f = fixture();
  std::uint64_t found = 0;
  for (auto _ : state) found = (f.*member)->presetCount({false, std::nullopt});
  state.counters["counted"] = double(found);
}

template <class Folder>
void FolderList(benchmark::State& state, Folder* Fixture::*member) {
  Fixture& f = fixture();
  std::size_t listed = 0;
  for (auto _ : state) listed = (f.*member)->presets({false, std::nullopt}).size();
  state.counters["listed"] = double(listed);
}

void TagFolderCount(benchmark::State& state) { FolderCount(state, &Fixture::tag); }
void TagFolderList(benchmark::State& state) { FolderList(state, &Fixture::tag); }
void UntaggedCount(benchmark::State& state) { FolderCount(state, &Fixture::untagged); }
void UntaggedList(benchmark::State& state) { FolderList(state, &Fixture::untagged); }

}  // namespace

BENCHMARK(NextAcrossEmptyFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateNamesCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateNamesList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TagFolderCount)->Unit(benchmark::kMillisecond);
BENCHMARK(TagFolderList)->Unit(benchmark::kMillisecond);
BENCHMARK(UntaggedCount)->Unit(benchmark::kMillisecond);
BENCHMARK(UntaggedList)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
