// The preset list controller of a real editor on a library of 100,000 presets
// (TRX_BENCH_PRESETS changes that) in 10,100 folders (100 groups of 100 banks below "Local"):
//
//   RebuildFolderTree   the folders below "Local" made again from the library's folder tree,
//                       the open folders kept
//   DatabaseReady       the ready status after a scan: rebuild, expansion level, the core's
//                       folder parameters, every folder told, the folder on show listed again
//
// The time until every shown count is known is bench_folder_tree's CountsKnown.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AM_PresetDatabaseImpl.h"
#include "BenchEnv.h"
#include "EditorBench.h"
#include "ModulePresetList.h"
#include "PresetBenchLibrary.h"
#include "QuietLog.h"

namespace fs = std::filesystem;

namespace {

// 100 groups of 100 banks make 10,000 banks, with the groups 10,100 folders; "\" and "\Local"
// bring the dirCache rows to 10,102.
constexpr int kGroups = 100;
constexpr int kBanksPerGroup = 100;

// bankPath(3, 7) gives "\Local\Group 3\Bank 7". Folder rows and preset rows both take their path
// from here, so the two match to the letter.
std::string bankPath(int group, int bank) {
  return "\\Local\\Group " + std::to_string(group) + "\\Bank " + std::to_string(bank);
}

struct Fixture {
  QuietLog quiet;
  fs::path root = benchLibraryFolder("trx-list-bench");
  std::shared_ptr<AM_Presets::Database> database;
  trx_test::EditorBench<> editor{{.product = "TrxListBench", .module = "PCore"}};
  std::unique_ptr<ModulePresetList> list;

  // The folders exist as database rows only: no group or bank is created on disk and no preset
  // file is written.
  Fixture() {
    database = openBenchLibrary(root);
    AM_Presets::Database::Impl& library = database->impl();
    const AM_Sqlite::Database& connection = library.connection();
    {
      // One transaction for all rows; otherwise SQLite would commit each of the roughly 110,000
      // inserts on its own.
      AM_Sqlite::TransactionGuard transaction(connection);
      AM_Sqlite::Statement folder(
          connection, "INSERT INTO main.dirCache(level, fsPath, dbPath) VALUES(?, ?, ?);");
      AM_Sqlite::exec(connection, "DELETE FROM main.dirCache;");
      // The reset after each step lets the one prepared statement be bound and run again for the
      // next row.
      auto add = [&](int level, const fs::path& fsPath, const std::string& dbPath) {
        folder.bindInt64(1, level);
        folder.bindText(2, fsPath.string());
        folder.bindText(3, dbPath);
        folder.step();
        folder.reset();
      };
      // The level is the depth of the path: 0 for "\", 1 for "\Local", 2 for a group, 3 for a
      // bank.
      add(0, "\\", "\\");
      add(1, root / "Local", "\\Local");
      for (int group = 0; group < kGroups; ++group) {
        const std::string groupName = "Group " + std::to_string(group);
        add(2, root / "Local" / groupName, "\\Local\\" + groupName);
        for (int bank = 0; bank < kBanksPerGroup; ++bank)
          add(3, root / "Local" / groupName / ("Bank " + std::to_string(bank)),
              bankPath(group, bank));
      }
      AM_Sqlite::Statement preset(
          connection, "INSERT INTO main.presets VALUES(?, ?, 1, ?, 1, '', '', '', '');");
      const std::size_t count = envOr("TRX_BENCH_PRESETS", 100000);
      for (std::size_t i = 0; i < count; ++i) {
        // Deals the presets out in turn: i = 12345 gives 2345, so group 23, bank 45. The default
        // 100,000 presets put 10 in each bank; fewer than 10,000 leave banks empty.
        const int folderIndex = int(i % (kGroups * kBanksPerGroup));
        preset.bindInt64(1, std::int64_t(i) + 1);
        preset.bindText(2, "Preset " + std::to_string(i));
        preset.bindText(3, bankPath(folderIndex / kBanksPerGroup, folderIndex % kBanksPerGroup));
        preset.step();
        preset.reset();
      }
      transaction.end();
    }
    // The rows went in by plain SQL, so the library has to read its folder caches again before the
    // list uses them.
    library.reloadDirCaches();
    list = std::make_unique<ModulePresetList>(*editor.viewMan, "Bench", "Presets", "main", 0);
    list->createRootFolder().addChild(std::make_unique<PresetDBFolder>("Local", root / "Local"));
    list->setLibrary(database);
    database->addListener(list.get(), *editor.viewMan);
  }
  // The list goes before the database it was given, and both before the folder is deleted; a
  // failed deletion is ignored.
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

std::size_t folderCount(PresetFolder& root) {
  std::size_t count = 0;
  forEachFolder(root, [&](PresetFolder&) { ++count; });
  return count;
}

// Folders are counted after the loop, so the walk over the tree is not timed.
void RebuildFolderTree(benchmark::State& state) {
  ModulePresetList& list = *fixture().list;
  for (auto _ : state) list.rebuildFolderTree();
  state.counters["folders"] = double(folderCount(*list.rootFolder()));
}

// The untimed step back to walking makes every timed call a change to ready, not a repeat of it.
// Both calls go straight to the list, so the library itself scans nothing.
void DatabaseReady(benchmark::State& state) {
  Fixture& f = fixture();
  ModulePresetList& list = *f.list;
  for (auto _ : state) {
    state.PauseTiming();
    list.databaseStateChanged(f.database.get(), AM_Presets::kStatusWalking, false);
    state.ResumeTiming();
    list.databaseStateChanged(f.database.get(), AM_Presets::kStatusReady, false);
  }
  state.counters["folders"] = double(folderCount(*list.rootFolder()));
}

}  // namespace

BENCHMARK(RebuildFolderTree)->Unit(benchmark::kMillisecond);
BENCHMARK(DatabaseReady)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
