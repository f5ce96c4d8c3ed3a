// The folder trees of a preset library: the rows of main.dirCache and the tree restored from
// them, the check of a stored table, lookups, rebuilds during event batches and with a root that
// cannot be read, rebuilds and reloads asked for while a scan holds the library, and stored
// tables of hostile depth.
#include <gtest/gtest.h>

#include <string>

#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace dir_cache_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::Database;

class DirCacheTest : public trx_test::LibraryTest {
 protected:
  std::string storedRows() const {
    return mainShell("SELECT level, replace(fsPath, '" + folder().string() +
                     "', '<tmp>'), dbPath FROM dirCache ORDER BY rowid;");
  }
  // A tree in the rows' layout: "level|fsPath|dbPath" per node in pre-order, below the root.
  std::string treeRows(const PresetDirCacheNode& node, int level = 0) const {
    std::string text;
    if (level > 0) {
      std::string fsPath = node.fsPath.string();
      if (fsPath.starts_with(folder().string()))
        fsPath = "<tmp>" + fsPath.substr(folder().string().size());
      text = std::to_string(level) + "|" + fsPath + "|" + node.dbPath.string() + "\n";
    }
    for (const PresetDirCacheNode& child : node.children) text += treeRows(child, level + 1);
    return text;
  }
};

TEST_F(DirCacheTest, LocalAndUserTreeIsStoredInPreOrderAndRestoredToTheSameShape) {
  fs::create_directories(local() / "A" / "B");
  setUpLibrary();
  ASSERT_TRUE(library().rebuildFolderCache());
  const char expected[] =
      "0|\\|\\\n"
      "1|<tmp>/Local|\\Local\n"
      "2|<tmp>/Local/A|\\Local\\A\n"
      "3|<tmp>/Local/A/B|\\Local\\A\\B\n"
      "1|<tmp>/User|\\User\n";
  EXPECT_EQ(storedRows(), expected);
  ASSERT_TRUE(library().storedFolderTreeValid());
  const std::string restored = treeRows(*library().storedFolderTree());
  EXPECT_EQ("0|\\|\\\n" + restored, expected);
  EXPECT_EQ(restored, treeRows(*library().scanFolderTree())) << "the walked tree has that shape";
  EXPECT_TRUE(library().storedFolderTree()->children[0].canonical.empty())
      << "restored nodes have no canonical path";
}

TEST_F(DirCacheTest, StoredTableIsCheckedBeforeItIsRestored) {
  struct Case {
    const char* name;
    const char* table;  // SQL run on the stored table first
    bool result;
    const char* rowsAfter;
    std::size_t rootsAfter;  // level-1 nodes of the stored tree after the check
  };
  const Case cases[] = {
      {"the table as written", "", true, "0|\\|\\\n1|L|\\Local\n", 1},
      {"an empty table", "DELETE FROM dirCache;", true, "", 0},
      {"a root row of another program", "UPDATE dirCache SET fsPath='/' WHERE level=0;", false, "",
       2},
      {"no table", "DROP TABLE dirCache;", false, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpLibrary();
    ASSERT_TRUE(library().rebuildFolderCache());  // the stored tree holds Local and User
    outsideExec(
        "DELETE FROM dirCache WHERE level > 0 AND dbPath != '\\Local'; UPDATE dirCache "
        "SET fsPath='L' WHERE level = 1;");
    outsideExec(c.table);
    EXPECT_EQ(library().validateDirCache(false), c.result);
    EXPECT_EQ(
        c.name == std::string("no table") ? std::string() : mainShell("SELECT * FROM dirCache;"),
        c.rowsAfter);
    EXPECT_EQ(library().storedFolderTree()->children.size(), c.rootsAfter);
  }
}

TEST_F(DirCacheTest, LookupsFindTheRootAndEveryWalkedFolderOnly) {
  fs::create_directories(local() / "A" / "B");
  setUpLibrary();
  ASSERT_TRUE(library().rebuildFolderCache());
  fs::create_directories(local() / "Later");
  const struct {
    fs::path path;
    bool found;
  } cases[] = {
      {"\\", true},
      {local(), true},
      {local() / "A" / "B", true},
      {user(), true},
      {local() / "Later", false},
      {folder(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(library().dirCacheContains(c.path), c.found);
  }
  const PresetDirCacheNode& localNode = library().scanFolderTree()->children[0];
  ASSERT_NE(localNode.findChild("A"), nullptr);
  EXPECT_EQ(localNode.findChild("A")->dbPath, AM_Presets::widePath("\\Local\\A"));
  EXPECT_EQ(localNode.findChild("B"), nullptr) << "children only";
}

TEST_F(DirCacheTest, RebuildDuringAnEventBatchDoesNothing) {
  setUpLibrary();
  ASSERT_TRUE(library().rebuildFolderCache());
  fs::create_directories(local() / "New");
  const std::int64_t dbcc = outside("SELECT dbcc FROM globals;");
  library().beginEvents();
  EXPECT_FALSE(library().rebuildFolderCache());
  library().reloadDirCaches();
  EXPECT_FALSE(library().dirCacheContains(local() / "New"));
  EXPECT_EQ(outside("SELECT dbcc FROM globals;"), dbcc);
  library().endEvents(false);
  EXPECT_TRUE(library().rebuildFolderCache());
  EXPECT_TRUE(library().dirCacheContains(local() / "New"));
}

// An entry whose type cannot be read (a link that points to itself) is passed over with a log
// line; the rest of its root and the other roots still appear.
TEST_F(DirCacheTest, EntryThatCannotBeReadIsLoggedAndTheOthersStillAppear) {
  fs::create_directories(user() / "Pads");
  fs::create_directories(local() / "Bass");
  setUpLibrary();
  fs::create_symlink("self", local() / "self");
  trx_test::LogCapture log;
  EXPECT_TRUE(library().rebuildFolderCache());
  EXPECT_TRUE(
      log.contains("skipping '" + (local() / "self").string() + "' in the preset folders: "))
      << log.text();
  EXPECT_TRUE(library().dirCacheContains(local() / "Bass"));
  EXPECT_TRUE(library().dirCacheContains(user() / "Pads"));
}

// A rebuild or reload asked for while a scan holds the library (here held for a minute by
// "Slow Preset Scan") returns at once instead of waiting for the scan, and is done by the timer
// step after the scan, which tells the lists that the folders changed.
TEST_F(DirCacheTest, RebuildAndReloadDuringAScanWaitForTheTimerInsteadOfTheScan) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  ASSERT_TRUE(library().startRescan(false, true, 1));
  // The scan has walked and waits, holding the library.
  const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
  while (library().status() != AM_Presets::kStatusReading)
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  fs::create_directories(local() / "Moved");
  EXPECT_FALSE(library().rebuildFolderCache());
  library().reloadDirCaches();
  EXPECT_TRUE(library().scanRunning()) << "both returned while the scan still runs";
  EXPECT_FALSE(library().dirCacheContains(local() / "Moved"));

  library().abortScanAndWait();
  list.calls.clear();
  for (int i = 0; i < 3; ++i) timer.tick();
  EXPECT_TRUE(library().dirCacheContains(local() / "Moved"));
  EXPECT_EQ(list.count("folders true"), 1u);
  handle()->removeListener(&list);
}

// A stored table written by another program, hostile in depth: 300,000 rows each one level
// deeper than the last, then a jump of a million levels. Expected: the restore reads it in one
// pass, keeps folders to a depth of 2048 (logged once) and never recurses deeper than that.
TEST_F(DirCacheTest, HostileDepthOfAStoredTableIsCut) {
  setUpLibrary();
  outsideExec(
      "DELETE FROM dirCache; INSERT INTO dirCache VALUES(0, '\\', '\\');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
      "INSERT INTO dirCache SELECT i, '/f' || i, '\\d' || i FROM n;"
      "INSERT INTO dirCache VALUES(1000000, '/jump', '\\jump');");
  trx_test::LogCapture log;
  EXPECT_TRUE(library().validateDirCache(false));
  EXPECT_TRUE(log.contains("directory cache: folders deeper than 2048 levels were left out."));
  EXPECT_EQ(trx_test::treeDepth(*library().storedFolderTree()), 2048);
}

}  // namespace

}  // namespace
}  // namespace dir_cache_test_cpp
