// The list controller on a real preset library (an SQLite file, real preset files, the scan
// thread) inside a real editor, with other processes changing the library: the folder tree
// follows the library and keeps its open folders, the user's marks survive rescans and folder
// renames, and a focus poll notices another process's change but not while a scan runs.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_ChildProcess.h"
#include "AM_DialogProvider.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_RecycleBin.h"
#include "AM_RootView.h"
#include "AM_SearchList.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "OtherLibraryLock.h"
#include "PresetFolderTransfer.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace module_preset_list_library_test_cpp {
namespace {

namespace fs = std::filesystem;

// The view messages the list broadcasts, as "code argument".
class Heard : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void*) override {
    lines.push_back(std::to_string(code) + " " + std::to_string(argument));
  }
  bool has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::vector<std::string> lines;
};

// The names of a folder's sub-folders, "/"-joined with their own, depth first.
std::vector<std::string> folderNames(const PresetFolder& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const auto& child : folder.children()) {
    names.push_back(prefix + child->name());
    for (const std::string& below : folderNames(*child, prefix + child->name() + "/"))
      names.push_back(below);
  }
  return names;
}

// A folder of the library's presets at a database path (and below), counted and listed with the
// browser's statements.
class LibraryFolder final : public PresetFolderWithCountInName {
 public:
  LibraryFolder(std::string name, AM_Presets::Database::Impl& library, std::string databasePath)
      : PresetFolderWithCountInName(std::move(name)),
        mLibrary(library),
        mPath(AM_Presets::widePath(databasePath)) {}
  const char* className() const override { return "LibraryFolder"; }
  std::uint64_t presetCount(const PresetFolderQuery& query) const override {
    return std::uint64_t(
        mLibrary.queryIntBound(makeFilteredPresetCountQuery("", query.showJunk, mPath), {}));
  }
  std::vector<PresetListItem> presets(const PresetFolderQuery& query) override {
    return makePresetListItems(
        mLibrary.queryPresetList(makeFilteredPresetListQuery("", query.showJunk, mPath), {}), this,
        {});
  }

 private:
  AM_Presets::Database::Impl& mLibrary;
  fs::path mPath;
};

class LibraryListTest : public trx_test::LibraryTest {
 protected:
  LibraryListTest() {
    for (const char* file : {"Pads/Soft.qvp", "Pads/Warm.qvp", "Bass/Deep.qvp"})
      writePreset(local() / file, "Author:\n'Someone'\n");
    setUpLibrary(true);
    heard.setHost(bench.rootView()->host());
  }
  ~LibraryListTest() override {
    heard.setHost(nullptr);
    lists.clear();
  }

  // A main list with the two domain folders, listening to the library (which tells it the
  // status at once).
  ModulePresetList& attachList() {
    auto list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
    });
    lists.push_back(std::move(list));
    return *lists.back();
  }
  PresetFolder* folder(ModulePresetList& list, const std::string& treePath) {
    return list.rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  // The mark of the preset file as the database holds it ("-1": none, "gone": no such preset).
  std::string markOf(const fs::path& file) {
    const std::optional<std::int64_t> id = library().presetIDForFile(file);
    if (!id) return "gone";
    const std::optional<std::int32_t> mark = library().tagsInRange(*id);
    return std::to_string(mark.value_or(-1));
  }
  // Another process's statement on the library's database.
  void otherProcess(const std::string& sql) { mainShell(sql); }
  // Another process running the Python script with the library's database and a flag file as
  // its arguments; answers once the script made the flag (it has begun its work on the
  // database). join() the thread before reading output.
  std::thread startBeside(const std::string& script, std::string& output) {
    const fs::path flag = local().parent_path() / "started";
    fs::remove(flag);
    std::thread process([this, script, flag, &output] {
      output = trx_test::runPython(script, {databasePath().string(), flag.string()}).output;
    });
    for (int i = 0; i < 1000 && !fs::exists(flag); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(flag)) << "the other process did not start";
    return process;
  }
  void rescanAndSettle(ModulePresetList& list) {
    list.rescanLibrary();
    waitForScan();
  }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxBrowserLibrary", .module = "PCore"}};
  Heard heard;
  std::vector<std::unique_ptr<ModulePresetList>> lists;
};

TEST_F(LibraryListTest, TheTreeFollowsTheLibraryAndKeepsItsOpenFolders) {
  ModulePresetList& list = attachList();
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "User"}));
  EXPECT_TRUE(heard.has("120 0"));
  EXPECT_FALSE(list.treeOutOfDate());

  // A rescan shows the new folder; the ready library applies the expansion level again.
  fs::create_directories(local() / "Pads/Analog");
  writePreset(local() / "Pads/Analog/Glass.qvp", "");
  heard.lines.clear();
  rescanAndSettle(list);
  EXPECT_TRUE(heard.has("121 0") || heard.has("121 1")) << "the scan was shown";
  EXPECT_TRUE(heard.has("120 0"));
  EXPECT_EQ(
      folderNames(*list.rootFolder()),
      (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "Local/Pads/Analog", "User"}));

  // Between scans a rebuild keeps the folders the user opened and closed.
  folder(list, "\\Local\\Pads")->setExpanded(true);
  folder(list, "\\Local\\Bass")->setExpanded(false);
  fs::create_directories(local() / "Bass/Reese");
  ASSERT_TRUE(library().rebuildFolderCache());
  list.updateFolderList();
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Bass/Reese", "Local/Pads",
                                      "Local/Pads/Analog", "User"}));
  EXPECT_TRUE(folder(list, "\\Local\\Pads")->isExpanded());
  EXPECT_FALSE(folder(list, "\\Local\\Bass")->isExpanded());
}

TEST_F(LibraryListTest, MarksSurviveRescansAndARenamedFolder) {
  ModulePresetList& list = attachList();
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 2), 2);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "2");

  // Another process edits the library all the while (authors, its change counter), as a second
  // host does; the rescans keep the user's marks.
  std::string writerOutput;
  std::thread writer([&] {
    writerOutput = trx_test::runPython(
                       "import sqlite3, sys, time\n"
                       "db = sqlite3.connect(sys.argv[1], timeout=10)\n"
                       "done = 0\n"
                       "for i in range(150):\n"
                       "    db.execute(\"UPDATE presets SET author=? WHERE presetID=\"\n"
                       "               \"(SELECT MIN(presetID) FROM presets)\", ('w%d' % i,))\n"
                       "    db.execute('UPDATE globals SET dbcc = dbcc + 1')\n"
                       "    db.commit()\n"
                       "    done += 1\n"
                       "    time.sleep(0.005)\n"
                       "print('writes=%d' % done)\n",
                       {databasePath().string()})
                       .output;
  });
  rescanAndSettle(list);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "2");
  EXPECT_EQ(markOf(local() / "Pads/Warm.qvp"), "2");

  // The user renames the folder outside the editor (as a file manager does: one rename).
  list.selectFolder(folder(list, "\\Local\\Pads"));
  fs::rename(local() / "Pads", local() / "Pads Old");
  rescanAndSettle(list);
  writer.join();
  EXPECT_NE(writerOutput.find("writes=150"), std::string::npos) << writerOutput;
  list.pollDatabaseChanges();
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads Old", "User"}));
  EXPECT_EQ(markOf(local() / "Pads Old/Soft.qvp"), "2");
  EXPECT_EQ(markOf(local() / "Pads Old/Warm.qvp"), "2");
  // The selected folder is gone: nothing is selected until the user chooses again.
  EXPECT_EQ(list.selectedFolder(), nullptr);
}

TEST_F(LibraryListTest, AFocusPollSeesAnotherProcessesChangeButNotDuringAScan) {
  ModulePresetList& list = attachList();
  list.pollDatabaseChanges();  // nothing changed
  heard.lines.clear();
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.lines.empty());

  // A scan runs (in this or another process): the poll waits for it.
  for (int flag : {1, 2}) {
    SCOPED_TRACE(flag);
    otherProcess("UPDATE main.globals SET scan = " + std::to_string(flag) + ", dbcc = dbcc + 1;");
    list.pollDatabaseChanges();
    EXPECT_TRUE(heard.lines.empty());
  }
  otherProcess("UPDATE main.globals SET scan = 0;");
  fs::create_directories(local() / "Keys");
  otherProcess("INSERT INTO main.dirCache(level, fsPath, dbPath) VALUES (2, '" +
               (local() / "Keys").string() + "', '\\Local\\Keys');");
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.has("72 0")) << "the tree was rebuilt";
  EXPECT_TRUE(heard.has("71 0"));
  EXPECT_TRUE(heard.has("70 0"));
  heard.lines.clear();
  list.pollDatabaseChanges();
  EXPECT_TRUE(heard.lines.empty()) << "a change is taken once";
}

TEST_F(LibraryListTest, FolderCountsComeInTenMillisecondSlicesAndMatchTheDatabase) {
  ModulePresetList& list = attachList();
  // Folder F gets F % 7 presets, written by another process.
  otherProcess(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 13999) "
      "INSERT INTO main.presets SELECT 100000 + i, 'P' || i, 1, "
      "printf('\\Local\\Count\\F%04d', i % 2000), 1, '', '', '', '' "
      "FROM n WHERE i / 2000 < (i % 2000) % 7;");
  PresetFolder* counted = list.rootFolder()->addChild(std::make_unique<PresetVirtualFolder>("C"));
  std::vector<LibraryFolder*> folders;
  char name[8];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(name, sizeof name, "F%04d", i);
    folders.push_back(static_cast<LibraryFolder*>(counted->addChild(
        std::make_unique<LibraryFolder>(name, library(), std::string("\\Local\\Count\\") + name))));
  }
  counted->setExpanded(true);
  forEachFolder(*list.rootFolder(), [](PresetFolder& folder) { folder.shownInTreeView = true; });

  // Each look at the clock costs 3 ms: a slice ends after the count that passed 10 ms.
  std::uint64_t now = 0;
  list.setCountClock([&now] { return now += 3'000'000; });
  int calls = 0;
  std::size_t known = 0;
  while (list.folderCountState() != 0 && calls < 5000) {
    EXPECT_TRUE(list.updateFolderCounts(true) || list.folderCountState() == 0);
    ++calls;
    std::size_t nowKnown = 0;
    for (LibraryFolder* folder : folders) nowKnown += folder->countUnknown ? 0 : 1;
    ASSERT_LE(nowKnown - known, 4u) << "one slice counted more than 10 ms and one count";
    known = nowKnown;
  }
  EXPECT_EQ(list.folderCountState(), 0);
  EXPECT_FALSE(list.updateFolderCounts(true));
  EXPECT_FALSE(list.updateFolderCounts(false));

  std::map<std::string, std::int64_t> expected;
  std::istringstream rows(mainShell(
      "SELECT path, COUNT(*) FROM main.presets WHERE path GLOB '\\Local\\Count\\*' GROUP BY "
      "path;"));
  for (std::string row; std::getline(rows, row);) {
    const std::size_t bar = row.rfind('|');
    expected[row.substr(row.rfind('\\', bar) + 1, bar - row.rfind('\\', bar) - 1)] =
        std::stoll(row.substr(bar + 1));
  }
  ASSERT_FALSE(expected.empty());
  for (LibraryFolder* folder : folders) {
    const auto found = expected.find(folder->name());
    EXPECT_EQ(folder->cachedPresetCount(), found == expected.end() ? 0 : found->second)
        << folder->name();
  }
}

TEST_F(LibraryListTest, ConsolidationRewritesEachPresetOnceAndOnlyForTheMainList) {
  ModulePresetList& list = attachList();
  PresetFolder* group = list.rootFolder()->addChild(std::make_unique<PresetVirtualFolder>("G"));
  PresetFolder* all = group->addChild(std::make_unique<LibraryFolder>("All", library(), "\\Local"));
  PresetFolder* pads =
      group->addChild(std::make_unique<LibraryFolder>("Pads", library(), "\\Local\\Pads"));
  const fs::path soft = local() / "Pads/Soft.qvp";
  const std::optional<std::int64_t> id = library().presetIDForFile(soft);
  ASSERT_TRUE(id);
  library().setMetaField(*id, 1, "Somebody Else");

  // A module list on the same library rewrites nothing.
  auto module = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "ENV1", "Env", 2);
  module->createRootFolder();
  module->setLibrary(mLibrary);
  module->consolidatePresets({all});
  module->setLibrary(nullptr);
  EXPECT_EQ(trx_test::readFileText(soft).find("Somebody Else"), std::string::npos);

  trx_test::LogCapture log;
  list.consolidatePresets({pads, all});
  EXPECT_TRUE(log.contains("Found 3 presets to consolidate")) << log.text();
  EXPECT_NE(trx_test::readFileText(soft).find("Somebody Else"), std::string::npos)
      << trx_test::readFileText(soft);
  EXPECT_NE(trx_test::readFileText(local() / "Bass/Deep.qvp").find("Someone"), std::string::npos);
}

// Renames the folder at the tree path as the folder tree's inline rename does.
bool renameAt(ModulePresetList& list, PresetFolder* folder, const std::string& name) {
  return folder && list.renameFolder(*folder, name);
}

TEST_F(LibraryListTest, RenamingAFolderMovesItsPresetsAndMarksBesideAnotherWriter) {
  ModulePresetList& list = attachList();
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 3), 2);
  fs::create_directories(local() / "Pads/Analog");
  writePreset(local() / "Pads/Analog/Glass.qvp", "");
  rescanAndSettle(list);
  list.showFolder(folder(list, "\\Local\\Pads\\Analog"), 1);
  list.selectFolder(folder(list, "\\Local\\Pads"));

  // Another host writes the library all the while.
  std::string writerOutput;
  std::thread writer = startBeside(
      "import sqlite3, sys, time\n"
      "db = sqlite3.connect(sys.argv[1], timeout=10)\n"
      "for i in range(100):\n"
      "    db.execute(\"UPDATE presets SET author=? WHERE presetID=\"\n"
      "               \"(SELECT MIN(presetID) FROM presets)\", ('w%d' % i,))\n"
      "    db.execute('UPDATE globals SET dbcc = dbcc + 1')\n"
      "    db.commit()\n"
      "    if i == 0: open(sys.argv[2], 'w').close()\n"
      "    time.sleep(0.003)\n"
      "print('done')\n",
      writerOutput);
  // Through the folder's own rename, with blanks the rename trims.
  folder(list, "\\Local\\Pads")->rename("  Soft Pads ");
  writer.join();
  EXPECT_NE(writerOutput.find("done"), std::string::npos) << writerOutput;

  EXPECT_FALSE(fs::exists(local() / "Pads"));
  EXPECT_TRUE(fs::exists(local() / "Soft Pads/Analog/Glass.qvp"));
  EXPECT_EQ(markOf(local() / "Soft Pads/Soft.qvp"), "3");
  EXPECT_EQ(markOf(local() / "Soft Pads/Warm.qvp"), "3");
  EXPECT_NE(markOf(local() / "Soft Pads/Analog/Glass.qvp"), "gone");
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Soft Pads",
                                      "Local/Soft Pads/Analog", "User"}));
  // The folder on show lay inside and the selected one was it: both follow.
  EXPECT_EQ(AM_Presets::narrowPath(list.currentFolderTreePath()), "\\Local\\Soft Pads\\Analog");
  ASSERT_NE(list.currentFolder(), nullptr);
  EXPECT_EQ(list.currentFolder()->name(), "Analog");
  ASSERT_NE(list.selectedFolder(), nullptr);
  EXPECT_EQ(list.selectedFolder()->name(), "Soft Pads");

  // A rescan finds every preset where the library put it: the marks stay.
  rescanAndSettle(list);
  EXPECT_EQ(markOf(local() / "Soft Pads/Soft.qvp"), "3");
  EXPECT_TRUE(bench.viewMan->boxes.empty());
}

TEST_F(LibraryListTest, RenamesThatCannotBeDoneMoveNothing) {
  ModulePresetList& list = attachList();
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 1), 2);
  const struct {
    std::string name;
    bool result;
    std::string box;
  } cases[] = {
      {"A/B", false, "Renaming folder failed: The name 'A/B' can't be used."},
      {"Pads?", false, "Renaming folder failed: The name 'Pads?' can't be used."},
      {"..", false, "Renaming folder failed: The name '..' can't be used."},
      {".", false, "Renaming folder failed: The name '.' can't be used."},
      {"   ", false, "Renaming folder failed: The name '   ' can't be used."},
      {"Pads", false, ""},
      {" Pads", false, ""},  // the same path once trimmed
      {"Bass", false,
       "Rename Preset Folder Error: Can not rename folder from 'Pads' to 'Bass'. Folder already "
       "exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bench.viewMan->boxes.clear();
    EXPECT_EQ(renameAt(list, folder(list, "\\Local\\Pads"), c.name), c.result);
    EXPECT_EQ(bench.viewMan->boxes,
              c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "1");
    EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "-1");
    EXPECT_TRUE(fs::exists(local() / "Bass/Deep.qvp"));
  }
  EXPECT_EQ(trx_test::listTree(local()),
            (std::vector<std::string>{"Bass", "Bass/Deep.qvp", "Pads", "Pads/Soft.qvp",
                                      "Pads/Warm.qvp"}));

  // A folder gone behind the list's back: told, and the list refreshes.
  fs::rename(local() / "Pads", local().parent_path() / "Elsewhere");
  bench.viewMan->boxes.clear();
  EXPECT_FALSE(renameAt(list, folder(list, "\\Local\\Pads"), "New"));
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  EXPECT_EQ(bench.viewMan->boxes[0].rfind("Files/Folder Changed Error: File at ", 0), 0u);
  EXPECT_TRUE(list.folderListStale());
  EXPECT_FALSE(fs::exists(local() / "New"));
}

TEST_F(LibraryListTest, ARenameTheLibraryCannotFollowPutsTheFolderBack) {
  ModulePresetList& list = attachList();
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 2), 2);
  // Another process holds the library's write lock for as long as the editor waits for it.
  const std::string holderOutput = trx_test::besideOtherLibraryLock(
      databasePath(), local().parent_path(),
      [&] { EXPECT_FALSE(renameAt(list, folder(list, "\\Local\\Pads"), "Soft Pads")); });
  EXPECT_NE(holderOutput.find("released"), std::string::npos) << holderOutput;
  EXPECT_TRUE(fs::exists(local() / "Pads/Soft.qvp"));
  EXPECT_FALSE(fs::exists(local() / "Soft Pads"));
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  EXPECT_NE(bench.viewMan->boxes[0].find("busy"), std::string::npos) << bench.viewMan->boxes[0];
  rescanAndSettle(list);
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "2");
  EXPECT_EQ(markOf(local() / "Pads/Warm.qvp"), "2");
}

TEST_F(LibraryListTest, DeletingAFolderTrashesItAndShowsItsNeighbour) {
  AM_Platform::FreedesktopTrash trash{local().parent_path() / "Trash"};
  AM_Platform::installRecycleBin(&trash);
  struct Uninstall {
    ~Uninstall() { AM_Platform::installRecycleBin(nullptr); }
  } uninstall;
  fs::create_directories(local() / "Pads/Analog");
  writePreset(local() / "Pads/Analog/Glass.qvp", "");
  ModulePresetList& list = attachList();
  rescanAndSettle(list);
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads"}, 2), 3);
  list.showFolder(folder(list, "\\Local\\Pads\\Analog"), 1);
  list.selectFolder(folder(list, "\\Local\\Pads\\Analog"));

  // The top folders stay; a folder that is there goes through its menu action.
  EXPECT_FALSE(list.deleteFolder(*folder(list, "\\Local"), false));
  EXPECT_TRUE(fs::exists(local()));
  heard.lines.clear();
  folder(list, "\\Local\\Pads")->performAction("Move to Recycle Bin");

  EXPECT_FALSE(fs::exists(local() / "Pads"));
  EXPECT_TRUE(fs::exists(local().parent_path() / "Trash/files/Pads/Analog/Glass.qvp"));
  EXPECT_TRUE(fs::exists(local().parent_path() / "Trash/info/Pads.trashinfo"));
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "gone");
  EXPECT_EQ(markOf(local() / "Pads/Analog/Glass.qvp"), "gone");
  EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "-1");
  EXPECT_EQ(mainShell("SELECT COUNT(*) FROM main.presets WHERE path LIKE '%Pads%';"), "0\n");
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "User"}));
  // The folder on show lay inside: the one before the branch shows now.
  ASSERT_NE(list.currentFolder(), nullptr);
  EXPECT_EQ(list.currentFolder()->name(), "Bass");
  EXPECT_NE(list.selectedFolder(), nullptr) << "the selection left the deleted branch";
  EXPECT_TRUE(heard.has("72 0")) << "the tree was told";

  // A folder already gone (another program removed it) leaves tree and library alike.
  fs::remove_all(local() / "Bass");
  EXPECT_TRUE(list.deleteFolder(*folder(list, "\\Local\\Bass"), true));
  EXPECT_EQ(markOf(local() / "Bass/Deep.qvp"), "gone");
  EXPECT_EQ(folderNames(*list.rootFolder()), (std::vector<std::string>{"Local", "User"}));
  EXPECT_EQ(list.currentFolder()->name(), "Local");
}

// A drag that brings a promised folder (the library's "\Local\Pads" rows, as a virtual folder
// of another list offers them).
class PromisedFolderDrop {
 public:
  PromisedFolderDrop(AM_Presets::Database::Impl& library, const std::string& databasePath)
      : folder("Pads", library, databasePath) {
    addFolderClipboardItems(folder, session.items, AM_Clipboard::kFolder);
    session.recountItems();
  }
  LibraryFolder folder;
  AM_DragDrop::Session session;
};

TEST_F(LibraryListTest, APromisedFolderIsWrittenOnlyWhenDroppedOnAFileFolder) {
  AM_Platform::ScriptedDialogProvider dialogs;
  AM_Platform::installDialogProvider(&dialogs);
  struct Uninstall {
    ~Uninstall() { AM_Platform::installDialogProvider(nullptr); }
  } uninstall;
  ModulePresetList& list = attachList();
  PromisedFolderDrop drag(library(), "\\Local\\Pads");

  // Hovering writes nothing; only folders bound to a directory take the drop.
  const AM_DragDrop::Response response =
      list.folderDropResponse(drag.session, *folder(list, "\\User"));
  EXPECT_EQ(response.kind, AM_DragDrop::kEffectCopy);
  EXPECT_EQ(response.text, "Copy To %1");
  EXPECT_EQ(response.detail, "User");
  EXPECT_EQ(list.folderDropResponse(drag.session, *list.rootFolder()).text, "Not Allowed");
  EXPECT_TRUE(list.dropOnFolder(drag.session, *list.rootFolder()).empty());
  // A folder that is no promise (a directory dragged in) is the file folder's own drop, which
  // copies or moves it; hovering writes nothing either, and the promise's drop leaves it alone.
  AM_DragDrop::Session plain;
  plain.items.push_back(
      std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, AM_Clipboard::kFolder));
  plain.items.back()->files.push_back(local() / "Pads");
  EXPECT_EQ(list.folderDropResponse(plain, *folder(list, "\\User")).text, "Copy To %1");
  EXPECT_TRUE(list.dropOnFolder(plain, *folder(list, "\\User")).empty());
  EXPECT_TRUE(fs::is_empty(user()));

  // The drop asks for the folder: its presets are written, and library and tree take them in.
  EXPECT_EQ(list.dropOnFolder(drag.session, *folder(list, "\\User")),
            std::vector<fs::path>{user() / "Pads"});
  EXPECT_TRUE(dialogs.messages().empty()) << "a free name asks nothing";
  EXPECT_EQ(markOf(user() / "Pads/Soft.qvp"), "-1");
  EXPECT_EQ(markOf(user() / "Pads/Warm.qvp"), "-1");
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "User", "User/Pads"}));
  EXPECT_EQ(markOf(local() / "Pads/Soft.qvp"), "-1") << "the source stays";

  // Dropped again: the name is taken. Stop writes nothing, Keep Both writes "Pads 2".
  dialogs.queueButton(2);
  EXPECT_TRUE(list.dropOnFolder(drag.session, *folder(list, "\\User")).empty());
  dialogs.queueButton(1);
  EXPECT_EQ(list.dropOnFolder(drag.session, *folder(list, "\\User")),
            std::vector<fs::path>{user() / "Pads 2"});
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].buttons,
            (std::vector<std::string>{"Replace", "Keep Both", "Stop"}));
  EXPECT_EQ(markOf(user() / "Pads 2/Warm.qvp"), "-1");
  EXPECT_EQ(folderNames(*list.rootFolder()),
            (std::vector<std::string>{"Local", "Local/Bass", "Local/Pads", "User", "User/Pads",
                                      "User/Pads 2"}));

  // Dropped while a scan runs: the scan may have passed the target, so another one follows.
  list.rescanLibrary();
  const bool scanning = list.databaseState() != AM_Presets::kStatusReady;
  dialogs.queueButton(1);
  EXPECT_EQ(list.dropOnFolder(drag.session, *folder(list, "\\User")),
            std::vector<fs::path>{user() / "Pads 3"});
  if (scanning) {
    EXPECT_TRUE(library().rescanPending());
  }
  waitForScan();
  waitForScan();
  EXPECT_EQ(markOf(user() / "Pads 3/Soft.qvp"), "-1");
}

TEST_F(LibraryListTest, AReplacingDropLosesNothingAnotherWriterPutIntoTheOldFolder) {
  AM_Platform::ScriptedDialogProvider dialogs;
  AM_Platform::installDialogProvider(&dialogs);
  AM_Platform::FreedesktopTrash trash{local().parent_path() / "Trash"};
  AM_Platform::installRecycleBin(&trash);
  struct Uninstall {
    ~Uninstall() {
      AM_Platform::installDialogProvider(nullptr);
      AM_Platform::installRecycleBin(nullptr);
    }
  } uninstall;
  fs::create_directories(user() / "Pads");
  writePreset(user() / "Pads/Old.qvp", "");
  ModulePresetList& list = attachList();
  rescanAndSettle(list);
  PromisedFolderDrop drag(library(), "\\Local\\Pads");

  // Another program keeps writing presets into the folder the drop replaces.
  std::atomic<bool> stop{false};
  std::vector<std::string> written;
  std::thread writer([&] {
    for (int i = 0; !stop || i < 50; ++i) {
      const std::string name = "W" + std::to_string(i) + ".qvp";
      std::ofstream out(user() / "Pads" / name);
      out << "Author:\n'Writer'\n";
      out.close();
      if (out) written.push_back(name);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  dialogs.queueButton(0);  // Replace
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::vector<fs::path> result = list.dropOnFolder(drag.session, *folder(list, "\\User"));
  stop = true;
  writer.join();
  EXPECT_EQ(result, std::vector<fs::path>{user() / "Pads"});
  EXPECT_TRUE(fs::exists(user() / "Pads/Soft.qvp"));
  EXPECT_EQ(markOf(user() / "Pads/Warm.qvp"), "-1");
  EXPECT_EQ(markOf(user() / "Pads/Old.qvp"), "gone") << "the replaced folder left the library";

  // Every file the writer finished is in the new folder or in the recycle bin, whole.
  std::map<std::string, int> found;
  for (const auto& entry : fs::recursive_directory_iterator(local().parent_path() / "Trash/files"))
    if (entry.is_regular_file()) ++found[entry.path().filename().string()];
  for (const auto& entry : fs::directory_iterator(user() / "Pads"))
    ++found[entry.path().filename().string()];
  EXPECT_EQ(found["Old.qvp"], 1);
  ASSERT_FALSE(written.empty());
  for (const std::string& name : written) EXPECT_EQ(found[name], 1) << name;
}

PresetFolderQuery junkShown(bool showJunk) {
  PresetFolderQuery query;
  query.showJunk = showJunk;
  return query;
}

// The shown names of a folder's presets with their marks ("Soft:2"; no mark: the name alone).
std::vector<std::string> namesAndMarks(PresetFolder& folder, bool showJunk) {
  std::vector<std::string> out;
  for (const PresetListItem& item : folder.presets(junkShown(showJunk)))
    out.push_back(item.shownName() +
                  (item.data()->mark >= 0 ? ":" + std::to_string(item.data()->mark) : ""));
  return out;
}

TEST_F(LibraryListTest, ALibraryFolderListsItsOwnRowsInNaturalOrderWithTheirMarks) {
  for (const char* file :
       {"Pads/Pad 10.qvp", "Pads/pad 2.qvp", "Pads/Pad 1.fxp", "Pads/Sub/In.qvp", "Pads 2/Next.qvp",
        "O'Brien [live]/Take.qvp", "A*/Star.qvp", "AB/Bee.qvp"})
    writePreset(local() / file, "");
  ModulePresetList& list = attachList();
  rescanAndSettle(list);
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads/Soft.qvp"}, 2), 1);
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Pads/Warm.qvp"}, 0), 1);
  // Another program gave one preset a junk row beside its favourite row.
  otherProcess(
      "INSERT INTO main.tagMap(presetID, tagID) SELECT presetID, 0 FROM main.presets WHERE name "
      "= 'Take'; INSERT INTO main.tagMap(presetID, tagID) SELECT presetID, 3 FROM main.presets "
      "WHERE name = 'Take';");

  struct Case {
    const char* treePath;
    bool showJunk;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // Only the folder's own rows: not "Pads\Sub", not the sibling "Pads 2".
      {"\\Local\\Pads", false, {"Pad 1 (VST)", "pad 2", "Pad 10", "Soft:2"}},
      {"\\Local\\Pads", true, {"Pad 1 (VST)", "pad 2", "Pad 10", "Soft:2", "Warm:0"}},
      {"\\Local\\O'Brien [live]", true, {"Take:0"}},
      {"\\Local\\O'Brien [live]", false, {}},
      {"\\Local\\A*", false, {"Star"}},
      {"\\Local", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.treePath) + (c.showJunk ? " with junk" : ""));
    PresetFolder* shown = folder(list, c.treePath);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(namesAndMarks(*shown, c.showJunk), c.shown);
    EXPECT_EQ(shown->presetCount(junkShown(c.showJunk)), c.shown.size());
  }
  // The list shows them in the same order.
  list.showFolder(folder(list, "\\Local\\Pads"), 1);
  ASSERT_EQ(list.items().size(), 4u);
  EXPECT_EQ(list.items().back().fullPath(), local() / "Pads/Soft.qvp");

  // A vanished directory lists nothing; the list is told and asks for a rescan.
  fs::rename(local() / "AB", local() / "AB gone");
  EXPECT_TRUE(folder(list, "\\Local\\AB")->presets({}).empty());
  EXPECT_TRUE(list.folderListStale());
  ASSERT_FALSE(bench.viewMan->boxes.empty());
  EXPECT_NE(bench.viewMan->boxes.back().find("could not be found"), std::string::npos);
  // Without a usable library nothing is listed or counted.
  list.setLibrary(nullptr);
  EXPECT_TRUE(folder(list, "\\Local\\Pads")->presets({}).empty());
  EXPECT_EQ(folder(list, "\\Local\\Pads")->presetCount({}), 0u);
  list.setLibrary(mLibrary);
}

TEST_F(LibraryListTest, ListingsKeepEveryPresetAndMarkWhileAnotherProcessWrites) {
  for (int i = 0; i < 20; ++i)
    writePreset(local() / "Many" / ("P" + std::to_string(i) + ".qvp"), "");
  ModulePresetList& list = attachList();
  rescanAndSettle(list);
  ASSERT_EQ(list.setFavouriteMarkOfFiles({local() / "Many"}, 1), 20);
  std::string output;
  std::thread writer = startBeside(
      "import sqlite3, sys\n"
      "db = sqlite3.connect(sys.argv[1], timeout=10)\n"
      "open(sys.argv[2], 'w').close()\n"
      "for i in range(300):\n"
      "    db.execute(\"UPDATE presets SET author=? WHERE name LIKE 'P%'\", ('w%d' % i,))\n"
      "    db.execute('UPDATE globals SET dbcc = dbcc + 1')\n"
      "    db.commit()\n"
      "print('writes done')\n",
      output);
  PresetFolder* many = folder(list, "\\Local\\Many");
  ASSERT_NE(many, nullptr);
  for (int round = 0; round < 100; ++round) {
    const std::vector<PresetListItem> items = many->presets({});
    ASSERT_EQ(items.size(), 20u) << "round " << round;
    for (const PresetListItem& item : items) ASSERT_EQ(item.data()->mark, 1) << item.shownName();
    ASSERT_EQ(many->presetCount({}), 20u);
  }
  writer.join();
  EXPECT_NE(output.find("writes done"), std::string::npos) << output;
}

TEST_F(LibraryListTest, ASearchOnShowThatGoesFallsBackToAnEqualSearchThenToLocal) {
  ModulePresetList& list = attachList();
  AM_Presets::SearchLists* searches = library().searchLists();
  ASSERT_NE(searches, nullptr);
  const std::shared_ptr<AM_Presets::SearchList> saved = searches->savedSearches();
  PresetFolder* savedFolder = list.rootFolder()->addChild(makeSearchFolder(saved, false));
  const auto soft = saved->add("Soft", {}, {}, std::nullopt, std::string("Soft A"));
  const auto twin = saved->add("Soft", {}, {}, std::nullopt, std::string("Soft B"));
  const auto deep = saved->add("Deep", {}, {}, std::nullopt, std::string("Deep"));
  ASSERT_TRUE(soft && twin && deep);
  ASSERT_EQ(savedFolder->children().size(), 3u) << "the folder follows its list";
  auto searchShown = [&list]() -> std::int64_t {
    const auto* item = dynamic_cast<const PresetSearchItemFolder*>(list.currentFolder());
    return item ? item->search().ID : -1;
  };
  list.showFolder(
      findFolderIf(*savedFolder,
                   [&](const PresetFolder& f) { return f.name() == std::to_string(soft->ID); }),
      1);
  ASSERT_EQ(searchShown(), soft->ID);
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items()[0].fullPath(), local() / "Pads/Soft.qvp");
  EXPECT_EQ(list.currentFolder()->displayName(), "Soft A (*)");

  // The searches changed around it: the same search shows again in its new folder.
  heard.lines.clear();
  library().notifySearchesChanged();
  EXPECT_TRUE(heard.has("114 0"));
  EXPECT_EQ(searchShown(), soft->ID);
  EXPECT_EQ(list.items().size(), 1u);
  // It was deleted: another search with the same query shows; then, without one, "Local".
  saved->remove(soft->ID);
  library().notifySearchesChanged();
  EXPECT_EQ(searchShown(), twin->ID);
  EXPECT_EQ(list.items().size(), 1u);
  saved->remove(twin->ID);
  library().notifySearchesChanged();
  ASSERT_NE(list.currentFolder(), nullptr);
  EXPECT_EQ(list.currentFolder()->name(), "Local");
  EXPECT_TRUE(heard.has("116 0")) << "another folder is on show";
}

}  // namespace
}  // namespace module_preset_list_library_test_cpp
