// Counting and listing the folders of a library's browser tree on 50,000 presets
// (TRX_BENCH_PRESETS changes that): 150 library folders with a sub-folder each, 37 authors, 150
// banks (a tenth of the presets without one), a category and a character tag per preset, a
// tenth with a favourite mark, a hundredth junk-marked, a third of the names used twice, and a
// search in the history. The tree is the one a main list gets (domain folder "Local", search
// lists, "Bank", "Favourites", "Junk", "Tags", "Author", "Duplicate Names"), queried with junk
// hidden and the current directory "\Local" as the list would. Every folder is reached through
// PresetFolder's virtual presetCount and presets, so a kind of folder that gains its statements
// is measured here without a change:
//
//   Count/<class>, List/<class>   the count and the list of the folder of that class that holds
//                                 the most presets (goal: under 20 ms each)
//   EveryFolder                   count and list of every folder of the tree, one after the other;
//                                 the counter "slowest_ms" is the slowest folder's count and list,
//                                 the label names that folder
//   RebuildMetaParents            "Author" and "Bank" make their value folders anew, as after
//                                 every change of the library's folder contents
//
// Statements are built anew in every call, as the browser does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFolders.h"
#include "AM_SearchList.h"
#include "BenchEnv.h"
#include "EditorTestSupport.h"
#include "NullPresetList.h"
#include "PresetBenchLibrary.h"

namespace fs = std::filesystem;

namespace {

// A main list as the folders see it: its library, junk hidden, "\Local" chosen last.
class BenchList final : public trx_test::NullPresetList {
 public:
  explicit BenchList(AM_Presets::EditorServices& editor) : NullPresetList(editor, "Presets", 0) {}
  PresetFolderQuery folderQuery() const override {
    return {false, AM_Presets::widePath("\\Local")};
  }
};

struct Tree {
  fs::path root;
  std::shared_ptr<AM_Presets::Database> database;
  trx_test::FakeEditor editor;
  BenchList list{editor};
  // The folder of each class with the most presets.
  std::map<std::string, PresetFolder*> largest;

  Tree() {
    const std::size_t count = envOr("TRX_BENCH_PRESETS", 50000);
    root = benchLibraryFolder("trx-folders-bench");
    database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    fill(library, count);

    list.setLibrary(database);
    PresetFolder& top = list.createRootFolder();
    auto* local = static_cast<PresetDBFolder*>(
        top.addChild(std::make_unique<PresetDBFolder>("Local", root / "Local")));
    for (int bank = 0; bank < 150; ++bank)
      fs::create_directories(root / "Local" / ("Bank " + std::to_string(bank)) / "Sub");
    local->scanSubfolders();
    AM_Presets::SearchLists* searches = library.searchLists();
    searches->history()->add("bass", {}, {}, std::nullopt, std::nullopt);
    top.addChild(makeSearchFolder(searches->history(), true));
    top.addChild(makeSearchFolder(searches->savedSearches(), false));
    appendLibraryFolders(top, *database, true);
    forEachFolder(top, [](PresetFolder& folder) { folder.onDatabaseReady(); });

    std::map<std::string, std::uint64_t> most;
    const PresetFolderQuery query = list.folderQuery();
    forEachFolder(top, [&](PresetFolder& folder) {
      if (folder.isRoot()) return;
      const std::uint64_t presets = folder.presetCount(query);
      auto [at, added] = most.emplace(folder.className(), presets);
      if (added || presets > at->second) {
        at->second = presets;
        largest[folder.className()] = &folder;
      }
    });
  }
  ~Tree() {
    list.createRootFolder();
    list.setLibrary(nullptr);
    database.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void fill(AM_Presets::Database::Impl& library, std::size_t count) {
    const AM_Tags::Description& taxonomy = library.taxonomy();
    const std::int64_t categories[] = {
        taxonomy.findTagIDs("Bass:Sub").at(0), taxonomy.findTagIDs("Bass:Acid").at(0),
        taxonomy.findTagIDs("Lead:Mono").at(0), taxonomy.findTagIDs("Pad:Soft").at(0)};
    const std::int64_t warm = taxonomy.findTagIDs("Warm").at(0);
    const AM_Sqlite::Database& connection = library.connection();
    AM_Sqlite::TransactionGuard transaction(connection);
    AM_Sqlite::Statement preset(connection,
                                "INSERT INTO main.presets VALUES(?, ?, 1, ?, 1, ?, '', '', ?);");
    BenchTagRows tags(connection);
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t id = std::int64_t(i) + 1;
      const std::string bank = "Bank " + std::to_string(i % 150);
      preset.bindInt64(1, id);
      preset.bindText(2, "Preset " + std::to_string(i % 3 == 0 ? i + 1 : i));
      preset.bindText(3, "\\Local\\" + bank + (i % 4 == 0 ? "\\Sub" : ""));
      preset.bindText(4, "Author " + std::to_string(i % 37));
      preset.bindText(5, i % 10 == 3 ? std::string() : bank);
      preset.step();
      preset.reset();
      tags.add(id, categories[i % 4]);
      if (i % 2) tags.add(id, warm);
      if (i % 10 == 0) tags.add(id, std::int64_t(1 + i % 8));
      if (i % 100 == 7) tags.add(id, 0);
    }
    transaction.end();
  }
};

Tree& tree() {
  static Tree instance;
  return instance;
}

void CountFolder(benchmark::State& state, const std::string& kind) {
  Tree& t = tree();
  PresetFolder* folder = t.largest.at(kind);
  const PresetFolderQuery query = t.list.folderQuery();
  std::uint64_t found = 0;
  for (auto _ : state) {
    found = folder->presetCount(query);
    benchmark::DoNotOptimize(found);
  }
  state.counters["presets"] = double(found);
  state.SetLabel(AM_Presets::narrowPath(folder->treePath()));
}

void ListFolder(benchmark::State& state, const std::string& kind) {
  Tree& t = tree();
  PresetFolder* folder = t.largest.at(kind);
  const PresetFolderQuery query = t.list.folderQuery();
  std::size_t found = 0;
  for (auto _ : state) {
    found = folder->presets(query).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["presets"] = double(found);
  state.SetLabel(AM_Presets::narrowPath(folder->treePath()));
}

void EveryFolder(benchmark::State& state) {
  Tree& t = tree();
  const PresetFolderQuery query = t.list.folderQuery();
  double slowest = 0.0;
  std::string slowestFolder;
  std::size_t folders = 0;
  for (auto _ : state) {
    folders = 0;
    forEachFolder(*t.list.rootFolder(), [&](PresetFolder& folder) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(folder.presetCount(query));
      benchmark::DoNotOptimize(folder.presets(query).size());
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (ms > slowest) {
        slowest = ms;
        slowestFolder = AM_Presets::narrowPath(folder.treePath());
      }
      ++folders;
    });
  }
  state.counters["folders"] = double(folders);
  state.counters["slowest_ms"] = slowest;
  state.SetLabel(slowestFolder);
}

void RebuildMetaParents(benchmark::State& state) {
  Tree& t = tree();
  std::vector<PresetMetaParentFolder*> parents;
  for (const auto& child : t.list.rootFolder()->children())
    if (auto* parent = dynamic_cast<PresetMetaParentFolder*>(child.get()))
      parents.push_back(parent);
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    for (PresetMetaParentFolder* parent : parents) {
      parent->onFoldersChanged();
      values += parent->children().size();
    }
  }
  state.counters["value_folders"] = double(values);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const auto& [kind, folder] : tree().largest) {
    benchmark::RegisterBenchmark(("Count/" + kind).c_str(), CountFolder, kind)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("List/" + kind).c_str(), ListFolder, kind)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("EveryFolder", EveryFolder)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RebuildMetaParents", RebuildMetaParents)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
