// The favourite-mark and search folders of the preset browser on a library of 50,000 presets
// (TRX_BENCH_PRESETS changes that), a tenth of them with one of eight favourite marks and a
// hundredth junk-marked, in 150 folders:
//
//   Count/Favourite/<scope>  the count of the presets of one mark (625 of them in the whole
//                            library), scope 0 the whole library, 1 one folder
//   List/Favourite/<scope>   the list of the same presets, with the browser's records
//   Count/Search/<scope>     the count of a saved search (a text that a third of the presets
//                            hold, one category tag)
//   List/Search/<scope>      its list
//
// Goal: under 20 ms per folder. The folders hang below a list that holds the library and shows
// nothing (the tests' NullPresetList), as the browser's folders hang below their list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_PresetManager.h"
#include "AM_SearchInput.h"
#include "BenchEnv.h"
#include "NullPresetList.h"
#include "PresetBenchLibrary.h"

namespace fs = std::filesystem;

namespace {

class BenchEditor final : public AM_Presets::EditorServices {
 public:
  std::optional<fs::path> scriptsFolder() const override { return std::nullopt; }
  ProductIdentity productIdentity() const override { return {}; }
  void queueMessageBox(const std::string&, const std::string&) override {}
  void showModalMessageBox(const std::string&, const std::string&) override {}
  void addTimerTask(AM_TimerClient*) override {}
  void removeTimerTask(AM_TimerClient*) override {}
};

struct Library {
  fs::path root;
  BenchEditor editor;
  trx_test::NullPresetList list{editor, "Presets", 0};
  PresetFavouriteFolder* favourite = nullptr;
  PresetSearchItemFolder* search = nullptr;

  Library() {
    const std::size_t count = envOr("TRX_BENCH_PRESETS", 50000);
    root = benchLibraryFolder("trx-marks-bench");
    std::shared_ptr<AM_Presets::Database> database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    const AM_Tags::Description& tags = library.taxonomy();
    const std::int64_t subTag = tags.findTagIDs("Bass:Sub").at(0);
    const std::int64_t categoryTags[] = {subTag, tags.findTagIDs("Bass:Acid").at(0),
                                         tags.findTagIDs("Lead:Mono").at(0),
                                         tags.findTagIDs("Pad:Soft").at(0)};
    const AM_Sqlite::Database& connection = library.connection();
    AM_Sqlite::TransactionGuard transaction(connection);
    BenchPresetRows rows(connection);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t id = std::int64_t(i) + 1;
      rows.addPreset(id, (i % 3 ? "Preset " : "Deep Bass ") + std::to_string(i),
                     "\\Local\\Bank " + std::to_string(i % 150), "Author " + std::to_string(i % 37),
                     "", "Bank " + std::to_string(i % 150));
      rows.addTag(id, categoryTags[i % 4]);
      if (i % 10 == 0) rows.addTag(id, std::int64_t(1 + (i / 10) % 8));
      if (i % 100 == 7) rows.addTag(id, 0);
    }
    transaction.end();

    list.setLibrary(database);
    PresetFolder& top = list.createRootFolder();
    PresetFolder* marks = top.addChild(makeFavouritesFolder(*database));
    favourite = static_cast<PresetFavouriteFolder*>(marks->findFolderByName("Favourite 3", false));
    auto item = std::make_shared<AM_Presets::SearchItem>();
    item->name = "Deep Subs";
    item->query.searchString = "deep";
    item->query.tagsIncluded = {subTag};
    PresetFolder* searches = top.addChild(makeSearchFolder(nullptr, false));
    search = static_cast<PresetSearchItemFolder*>(
        searches->addChild(std::make_unique<PresetSearchItemFolder>(item)));
  }
  ~Library() {
    if (PresetFolder* top = list.rootFolder()) top->removeAllChildren();
    list.setLibrary(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static PresetFolderQuery query(std::int64_t scope) {
    PresetFolderQuery made;
    if (scope == 1) made.directoryFilter = AM_Presets::widePath("\\Local\\Bank 30");
    return made;
  }
};

Library& library() {
  static Library instance;
  return instance;
}

// The count and the list of the favourite folder or of the search's folder.
PresetFolder& folderOf(bool search) {
  Library& lib = library();
  return search ? static_cast<PresetFolder&>(*lib.search) : *lib.favourite;
}

void Count(benchmark::State& state, bool search) {
  PresetFolder& folder = folderOf(search);
  const PresetFolderQuery query = Library::query(state.range(0));
  std::uint64_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = folder.presetCount(query));
  state.counters["found"] = double(found);
}

void List(benchmark::State& state, bool search) {
  PresetFolder& folder = folderOf(search);
  const PresetFolderQuery query = Library::query(state.range(0));
  std::size_t rows = 0;
  for (auto _ : state) benchmark::DoNotOptimize(rows = folder.presets(query).size());
  state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK_CAPTURE(Count, Favourite, false)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, Favourite, false)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Count, Search, true)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(List, Search, true)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
