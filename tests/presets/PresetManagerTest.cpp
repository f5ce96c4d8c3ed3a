// The preset manager on a real data folder: the main list's library shared by two editors, the
// move of an older database file, a database that cannot be opened, and the lists without
// library.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetManager.h"
#include "AM_SearchList.h"
#include "EditorTestSupport.h"
#include "LogCapture.h"
#include "NullPresetList.h"
#include "TagsTestSupport.h"
#include "TempDataFolder.h"

namespace preset_manager_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// A list controller that records what the manager and the library ask of it.
class TestList final : public trx_test::NullPresetList {
 public:
  using NullPresetList::NullPresetList;

  // The log keeps the order of the calls, and tests compare its texts literally, so a changed
  // wording in an override below must be changed in the expectations too.
  Texts calls;
  std::map<std::string, bool> preferences;

  // A call is logged as tree path and flag, for example "show \Local\Factory Set 1" for the folder
  // "Factory Set" below "Local" with flag 1.
  void showFolder(PresetFolder* folder, int flag) override {
    calls.push_back("show " + AM_Presets::narrowPath(folder->treePath()) + " " +
                    std::to_string(flag));
  }
  void applyFolderExpansionLevel() override { calls.push_back("expand"); }
  void rebuildFolderTree() override { calls.push_back("rebuild"); }
  // A key that was not set reads as false, so an optional folder such as "Duplicate Names" needs
  // its entry in the map before the list is made.
  bool preference(std::string_view key) const override {
    const auto found = preferences.find(std::string(key));
    return found != preferences.end() && found->second;
  }
  void databaseStateChanged(AM_Presets::Database*, int status, bool) override {
    calls.push_back("state " + std::to_string(status));
  }
  void databaseSearchesChanged(AM_Presets::Database*) override { calls.push_back("searches"); }
  // The call is recorded and then passed on, so the override adds to the base class's handling
  // instead of replacing it.
  void databaseClosing(AM_Presets::Database* database) override {
    calls.push_back("closing");
    NullPresetList::databaseClosing(database);
  }

  // Counts entries equal to the whole text, not prefixes: "show \Local 1" does not count an entry
  // "show \Local\Bass 1".
  std::size_t count(const std::string& call) const {
    return std::size_t(std::count(calls.begin(), calls.end(), call));
  }
};

// One manager, two editors and a temporary data folder for each test. The fixture owns the lists
// that the manager hands out, so a test can end either side first and look at what remains.
class PresetManagerTest : public testing::Test {
 protected:
  // The files in "Scripts" are written, and both editors pointed at the folder, before the manager
  // exists. Each stream is a temporary that closes at the end of its statement, so the contents
  // are complete by then.
  PresetManagerTest() {
    scripts = data.dataFolder() / "Scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "Trommelux_Presets.tags") << trx_test::kSampleTagList;
    std::ofstream(scripts / "Trommelux.nksmap") << trx_test::kSampleNksMap;
    for (trx_test::FakeEditor* editor : {&editorA, &editorB}) editor->scripts = scripts;
    manager = std::make_unique<AM_PresetManagerImpl>(factory());
  }
  // The lambda reads the fixture's preferences when a list is made and gives the list its own
  // copy. A later change of the map therefore reaches the lists made afterwards, not those that
  // already exist.
  PresetListFactory factory() {
    return [this](AM_Presets::EditorServices& editor, const std::string&, const std::string& module,
                  const std::string&, int kind) {
      auto list = std::make_unique<TestList>(editor, module, kind);
      list->preferences = preferences;
      return list;
    };
  }
  // Lists go before the manager here. A test that has already reset the manager itself is fine,
  // since resetting an empty pointer does nothing.
  ~PresetManagerTest() override {
    lists.clear();
    manager.reset();
  }

  // The cast holds because the fixture's factory makes nothing but TestList objects. The returned
  // reference survives further calls, as the vector moves pointers and not lists, but it ends with
  // lists.clear(). The 64 is the name length limit that a test reads back through maxNameLength().
  TestList& create(trx_test::FakeEditor& editor, const std::string& module, int kind = 2) {
    auto list = manager->createPresetList(editor, module, module, kind, 64);
    EXPECT_NE(list, nullptr);
    lists.emplace_back(static_cast<TestList*>(list.release()));
    return *lists.back();
  }
  // Ticks the editor until the library is ready and published (a scan under the sanitizers on a
  // loaded machine can take well over 20 s).
  static void settle(trx_test::FakeEditor& editor, AM_Presets::Database& library) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      // The wait has to drive the editor itself: the end of a scan is published from the timer
      // step, so sleeping alone would never show status 6.
      editor.tick();
      // Both conditions are needed. A published 6 may date from before a scan that has just begun,
      // and a missing scan thread does not yet mean that the lists were told.
      if (!library.impl().hasScanThread() && library.impl().publishedStatus() == 6) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // This failure does not end the test, so the checks after a timeout still run and may fail as
    // well.
    ADD_FAILURE() << "the library did not get ready";
  }
  // Gives the direct children in tree order, so a comparison checks the order of the folders as
  // well as their names.
  static Texts topFolders(const TestList& list) {
    Texts names;
    for (const auto& child : list.rootFolder()->children()) names.push_back(child->name());
    return names;
  }
  fs::path databaseFolder() const { return data.dataFolder() / "PresetDatabase"; }

  // Declared first and so destroyed last: the folder on disk outlives the manager and the lists
  // that work in it.
  trx_test::TempDataFolder data;
  fs::path scripts;
  trx_test::FakeEditor editorA, editorB;
  std::unique_ptr<AM_PresetManagerImpl> manager;
  std::vector<std::unique_ptr<TestList>> lists;
  std::map<std::string, bool> preferences;  // of the lists made next
};

TEST_F(PresetManagerTest, TwoEditorsShareOneLibraryAndTheSecondOnlyReloadsSearches) {
  TestList& first = create(editorA, "Presets");
  ASSERT_NE(first.library(), nullptr);
  settle(editorA, *first.library());
  EXPECT_TRUE(fs::exists(databaseFolder() / "Trommelux_Presets.presetsdb"));
  EXPECT_EQ(topFolders(first), (Texts{"Local", "User", "Search History", "Saved Searches", "Bank",
                                      "Favourites", "Junk", "Tags", "Author"}));
  EXPECT_EQ(first.maxNameLength(), 64);
  EXPECT_TRUE(first.calls.front().starts_with("state "));  // told at once
  EXPECT_EQ(first.count("show \\Local 1"), 1u);
  EXPECT_EQ(first.count("rebuild"), 0u);
  // Added through the first list before the second exists. Finding exactly this one item through
  // the second list shows that both use the same history.
  first.library()->impl().searchLists()->history()->add("deep", {}, {}, std::nullopt, {});

  TestList& second = create(editorB, "Presets");
  EXPECT_EQ(second.library(), first.library());
  EXPECT_EQ(manager->libraries().size(), 1u);
  EXPECT_FALSE(second.library()->impl().hasScanThread());
  // The first list came before the library was ready and had no rebuild; the second meets a ready
  // library and gets one at once, without a new scan.
  EXPECT_EQ(second.count("rebuild"), 1u);
  EXPECT_GE(second.count("searches"), 1u);
  EXPECT_EQ(second.library()->impl().searchLists()->history()->items().size(), 1u);
  EXPECT_EQ(editorB.tasks.size(), 1u);

  preferences["Duplicate Names Folder"] = true;
  TestList& third = create(editorB, "Presets");
  EXPECT_EQ(topFolders(third).back(), "Duplicate Names");

  // The lists are still owned by the fixture, so their logs can be read after the manager has
  // gone.
  manager.reset();  // the process ends: every list hears that its library closes
  EXPECT_EQ(first.count("closing"), 1u);
  EXPECT_EQ(second.count("closing"), 1u);
  EXPECT_EQ(first.library(), nullptr);
}

// The main list mirrors the product's two preset folders, the factory's and the user's, each
// once, whatever list kind the view passes: a preset in each is listed once, in its domain.
TEST_F(PresetManagerTest, TheMainListMirrorsTheFactoryAndTheUserPresetFoldersOnce) {
  const fs::path shipped = data.dataFolder() / "Presets" / "Trommelux";
  const fs::path user = data.dataFolder() / "UserPresets" / "Trommelux";
  fs::create_directories(shipped / "Bass");
  std::ofstream(shipped / "Bass" / "Deep.qvp") << "/*@Meta\n\nBank:\n'Bass'\n\n*/\n#AM=Trommelux\n";
  fs::create_directories(user);
  std::ofstream(user / "Mine.qvp") << "#AM=Trommelux\n";
  for (const int kind : {2, 1}) {
    // The data folder stays between the rounds, so the second kind runs on what the first left
    // there. The old lists go before their manager is replaced.
    lists.clear();
    manager = std::make_unique<AM_PresetManagerImpl>(factory());
    TestList& list = create(editorA, "Presets", kind);
    ASSERT_NE(list.library(), nullptr);
    settle(editorA, *list.library());
    std::vector<std::string> roots;
    for (const auto& root : list.library()->impl().roots())
      roots.push_back(AM_Presets::narrowPath(root.databasePath) + " " +
                      AM_Presets::narrowPath(root.fileSystemPath));
    EXPECT_EQ(roots, (Texts{"\\Local " + AM_Presets::narrowPath(shipped),
                            "\\User " + AM_Presets::narrowPath(user)}))
        << kind;
    // The query has no DISTINCT, so a file taken in through two roots would show up as an extra
    // row. "Deep.qvp" in "Bass" is expected as "\Local\Bass/Deep", without its extension.
    EXPECT_EQ(list.library()->impl().queryStrings(
                  "SELECT path || '/' || name FROM main.presets ORDER BY name;"),
              (Texts{"\\Local\\Bass/Deep", "\\User/Mine"}))
        << kind;
  }
}

TEST_F(PresetManagerTest, AnOlderDatabaseFileIsMovedToTheCurrentName) {
  // An empty table serves as a label inside the file: wherever the table turns up later, that
  // file's content went there. The connection is a temporary that ends with the statement, so the
  // file is not held open.
  const auto mark = [](const fs::path& file, const char* table) {
    AM_Sqlite::exec(AM_Sqlite::openDatabase(file),
                    (std::string("CREATE TABLE ") + table + "(x);").c_str());
  };
  fs::create_directories(databaseFolder());
  const fs::path old = databaseFolder() / "Trommelux_Presets.db";
  const fs::path current = databaseFolder() / "Trommelux_Presets.presetsdb";
  mark(old, "fromOld");
  TestList& list = create(editorA, "Presets");
  settle(editorA, *list.library());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(AM_Sqlite::tableExists(list.library()->impl().connection(), "main.fromOld"));

  // With both files the current one is used and the old one stays as it is.
  lists.clear();
  manager = std::make_unique<AM_PresetManagerImpl>(factory());
  // From here both names exist, each file with its own label, so the tables found below tell which
  // one was opened.
  mark(old, "secondOld");
  TestList& again = create(editorA, "Presets");
  settle(editorA, *again.library());
  EXPECT_TRUE(fs::exists(old));
  EXPECT_FALSE(AM_Sqlite::tableExists(again.library()->impl().connection(), "main.secondOld"));
  EXPECT_TRUE(AM_Sqlite::tableExists(again.library()->impl().connection(), "main.fromOld"));
}

TEST_F(PresetManagerTest, ADatabaseThatCannotBeOpenedGivesOneLibraryInMemoryAndOneMessage) {
  // A folder on the file's place makes opening fail whatever rights the test runs with.
  fs::create_directories(databaseFolder() / "Trommelux_Presets.presetsdb");  // no file can be
  trx_test::LogCapture log;
  TestList& first = create(editorA, "Presets");
  TestList& second = create(editorB, "Presets");
  ASSERT_NE(first.library(), nullptr);
  EXPECT_EQ(first.library(), second.library());
  // The sum over both editors proves a single message; the next check expects it at the editor
  // whose list came first.
  ASSERT_EQ(editorA.modal.size() + editorB.modal.size(), 1u);
  EXPECT_TRUE(editorA.modal.front().starts_with(
      "Preset Database not accessable|Please fix permission, then restart. path: "));
  EXPECT_TRUE(log.contains("ERROR: Preset Database not accessable at "));
  EXPECT_TRUE(log.contains("will not be kept"));
  // The library in memory works for the session.
  settle(editorA, *first.library());
  EXPECT_NE(first.library()->impl().searchLists()->history()->add("x", {}, {}, {}, {}), nullptr);
}

// A database file that is no database: the library sets it aside, is built anew on the file's
// place (not in memory), and the user hears of it once, without being asked to mend
// permissions.
TEST_F(PresetManagerTest, ADamagedDatabaseIsBuiltAnewAndTheUserToldOnce) {
  fs::create_directories(databaseFolder());
  // The text lacks the header of an SQLite file. SQLite reads a file lazily, so such content
  // typically shows up at the first access and not when the connection is opened.
  std::ofstream(databaseFolder() / "Trommelux_Presets.presetsdb") << std::string(4096, 'x');
  TestList& first = create(editorA, "Presets");
  TestList& second = create(editorB, "Presets");
  ASSERT_NE(first.library(), nullptr);
  EXPECT_EQ(first.library(), second.library());
  settle(editorA, *first.library());
  // SQLite reports an empty file name for a database in memory, so a first character other than
  // the terminator means that a file is behind the connection.
  EXPECT_NE(*sqlite3_db_filename(first.library()->impl().connection().get(), "main"), '\0')
      << "not a library in memory";
  EXPECT_TRUE(fs::is_regular_file(databaseFolder() / "Trommelux_Presets.presetsdb"));
  ASSERT_EQ(editorA.modal.size() + editorB.modal.size(), 1u);
  EXPECT_TRUE(editorA.modal.front().starts_with(
      "Preset Database damaged|The preset database 'Trommelux_Presets.presetsdb' was damaged "
      "(it is not a database). It has been kept as 'Trommelux_Presets.presetsdb.damaged-not-a-"
      "database-"))
      << editorA.modal.front();
  EXPECT_EQ(editorA.modal.front().find("permission"), std::string::npos);
  EXPECT_NE(first.library()->impl().searchLists()->history()->add("x", {}, {}, {}, {}), nullptr);
  // Asks the table itself, because a non-null result of add() alone would not show that the entry
  // was stored.
  EXPECT_EQ(AM_Sqlite::queryInt64(first.library()->impl().connection(),
                                  "SELECT count(*) FROM main.searchHistory;"),
            1)
      << "kept in the file";
}

TEST_F(PresetManagerTest, ListsWithoutLibraryShowTheirFolder) {
  const fs::path modules = data.dataFolder() / "Modules" / "LFO";
  fs::create_directories(modules / "Bass");
  fs::create_directories(modules / "Factory Set");
  fs::create_directories(modules / "Empty");
  std::ofstream(modules / "Bass" / "a.qvp") << "x";
  std::ofstream(modules / "Factory Set" / "b.qvp") << "x";
  // The list "LFO 2" is expected to show the folder "LFO": the number is not part of the folder's
  // name.
  TestList& lfo = create(editorA, "LFO 2");
  EXPECT_EQ(lfo.library(), nullptr);
  EXPECT_EQ(dumpFolderTree(*lfo.rootFolder()),
            "PresetRootFolder \"\\\" expanded drag\n  PresetFSFolder \"Local\" drag "
            "icon=BrowserIcon-FileFolder " +
                AM_Presets::narrowPath(modules) +
                "\n    PresetFSFolder \"Bass\" drag icon=BrowserIcon-FileFolder " +
                AM_Presets::narrowPath(modules / "Bass") +
                "\n    PresetFSFolder \"Empty\" drag icon=BrowserIcon-FileFolder " +
                AM_Presets::narrowPath(modules / "Empty") +
                "\n    PresetFSFolder \"Factory Set\" drag icon=BrowserIcon-FileFolder " +
                AM_Presets::narrowPath(modules / "Factory Set") + "\n");
  // "Factory Set" is shown first although "Bass" sorts before it and holds a preset too.
  EXPECT_EQ(lfo.calls, (Texts{"show \\Local\\Factory Set 1", "expand"}));

  // With its only preset gone, "Factory Set" still exists but is passed over, and a newly made
  // list starts at "Bass".
  fs::remove(modules / "Factory Set" / "b.qvp");
  EXPECT_EQ(create(editorA, "LFO").calls.front(), "show \\Local\\Bass 1");

  // Only the exact name "Presets" is the main list.
  TestList& lower = create(editorA, "presets");
  EXPECT_EQ(lower.library(), nullptr);
  EXPECT_EQ(manager->libraries().size(), 0u);

  // Without a "Scripts" folder the main list has no library and no folders.
  editorB.scripts.reset();
  TestList& bare = create(editorB, "Presets");
  EXPECT_EQ(bare.library(), nullptr);
  // Unlike the "LFO" lists, which have a root folder without any library, this one has not even a
  // root, so callers must expect null.
  EXPECT_EQ(bare.rootFolder(), nullptr);
}

TEST(PresetManagerLog, SqliteNoticesOfRecoveryAndAutoIndexAreDropped) {
  trx_test::LogCapture log;
  // The callback is called directly, without a connection. SQLite's extended codes hold the
  // primary code in the low byte: 283 is 256 + 27, a notice, and 284 is 256 + 28, a warning. Code
  // 1 is a plain error and has to reach the log.
  sqliteLogCallback(nullptr, 283, "recovered");
  sqliteLogCallback(nullptr, 284, "automatic index");
  sqliteLogCallback(nullptr, 1, "no such table");
  EXPECT_FALSE(log.contains("recovered"));
  EXPECT_FALSE(log.contains("automatic index"));
  EXPECT_TRUE(log.contains("sqlite log: (1) no such table"));
}

}  // namespace

}  // namespace
}  // namespace preset_manager_test_cpp
