// Threads on one preset library, run under ThreadSanitizer as well: the editor thread ticks the
// library's timer with a list registered, starts rescans (each on a scan thread of its own, which
// reads 20 preset files and writes on a connection of its own) and edits presets, while a second
// editor thread with its own library object on the same file (as a second plug-in instance in
// another process would have it) edits and checks for changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

#include "LibraryTestSupport.h"

namespace {

class PresetLibraryThreadsTest : public trx_test::LibraryTest {};

// Runs an edit that may meet the other editor's write lock: SQLite's "database is locked" then
// reaches the caller (a commit that finds its transaction rolled back by SQLite included).
template <class Edit>
void tolerateLock(Edit&& edit) {
  try {
    edit();
  } catch (const AM_Sqlite::sqlite_exception&) {
  }
}

TEST_F(PresetLibraryThreadsTest, ScanThreadsTimerListenersAndEditsOnOneLibrary) {
  for (int i = 0; i < 20; ++i)
    writePreset(local() / ("P" + std::to_string(i) + ".qvp"), "Author:\n'A'\n");
  setUpLibrary();  // the full scan of a new library numbers the files from 0
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(i);
  ASSERT_EQ(outside("SELECT count(*) FROM presets;"), 20);

  std::atomic<bool> stop{false};
  std::atomic<int> reloads{0};
  std::thread secondEditor([&] {
    AM_Presets::Database other(databasePath());
    other.addRoot("\\Local", local());
    other.impl().setUp(tagList(), nksMap(), false, false, false);
    trx_test::RecordingList list;
    AM_TimerLoop timer;
    other.addListener(&list, timer);
    for (int i = 0; !stop; ++i) {
      timer.tick();
      other.impl().setMetaField(ids[std::size_t(i) % ids.size()], 1, "Author " + std::to_string(i));
      other.impl().replaceTagInRange(ids[std::size_t(i) % ids.size()], i % 4);
      if (other.impl().pollDatabaseChanges(false, false)) ++reloads;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    other.removeListener(&list);
  });

  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  int rescans = 0;
  // The edits go on past the 300 rounds until the second editor has seen one of them: on a
  // loaded machine its thread may open its library only after this one's last edit.
  const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
  for (int i = 0; i < 300 || (reloads.load() == 0 && std::chrono::steady_clock::now() < deadline);
       ++i) {
    timer.tick();
    tolerateLock([&] { rescans += library().startRescan(false, false, i % 2); });
    tolerateLock(
        [&] { library().renamePreset(ids[std::size_t(i) % ids.size()], "R" + std::to_string(i)); });
    library().addTag(ids[std::size_t(i) % ids.size()], 60000 + i % 2);
    library().removeTag(ids[std::size_t(i + 7) % ids.size()], 60000 + i % 2);
    library().pollDatabaseChanges(false, false);
    (void)library().status();
    (void)library().scanRunning();
  }
  stop = true;
  secondEditor.join();
  // A scan that met the other editor's write lock was abandoned; the change check restarts it.
  waitForScan();
  library().pollDatabaseChanges(false, false);
  waitForScan();
  // Add-mode scans added renamed presets' files again; a rebuild mirrors the folder once more.
  ASSERT_TRUE(library().startRescan(false, false, 0));
  waitForScan();
  handle()->removeListener(&list);

  EXPECT_GT(rescans, 0);
  EXPECT_GT(reloads.load(), 0) << "the second editor saw the first one's edits";
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
  EXPECT_EQ(outside("SELECT count(*) FROM presets;"), 20) << "the rows mirror the 20 files";
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name GLOB 'P*';"), 20);
}

// The editor reads the folder trees, asks for rebuilds and reloads and ticks the timer while
// scan threads publish new trees, and an installer thread applies files meanwhile. Expected: no
// data race, every tree read is whole (each node's children below their parent's paths), and
// the rows end as the folders hold them.
TEST_F(PresetLibraryThreadsTest, TreesAreReadWholeWhileScansAndAnInstallReplaceThem) {
  for (int folder = 0; folder < 8; ++folder)
    for (int i = 0; i < 5; ++i)
      writePreset(local() / ("F" + std::to_string(folder)) / ("P" + std::to_string(i) + ".qvp"),
                  "Author:\n'A'\n");
  setUpLibrary();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread installer([&] {
    for (int round = 0; !stop || round < 4; ++round) {
      const fs::path file = writePreset(user() / ("I" + std::to_string(round % 4) + ".qvp"), "");
      library().applyFileChanges({}, {file}, [](int, int) {});
      rounds = round + 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  std::size_t wholeTrees = 0;
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 0) library().startRescan(false, false, i % 40 == 0 ? 0 : 1);
    timer.tick();
    if (i % 7 == 0) library().rebuildFolderCache();
    if (i % 11 == 0) library().reloadDirCaches();
    for (const auto& tree : {library().scanFolderTree(), library().storedFolderTree()}) {
      bool whole = true;
      for (const PresetDirCacheNode& root : tree->children)
        for (const PresetDirCacheNode& child : root.children)
          whole = whole && child.dbPath.string().starts_with(root.dbPath.string());
      wholeTrees += whole;
    }
    (void)library().dirCacheContains(local() / "F3");
  }
  stop = true;
  installer.join();
  waitForScan();
  ASSERT_TRUE(library().startRescan(false, false, 0));
  waitForScan();
  handle()->removeListener(&list);
  EXPECT_EQ(wholeTrees, 400u);
  EXPECT_EQ(outside("SELECT count(*) FROM presets;"), 44) << "40 presets and 4 installed files";
}

// A library in memory has one connection: its scan holds it while it writes, and the editor's
// queries and edits on another thread wait for it instead of joining the scan's transaction.
TEST_F(PresetLibraryThreadsTest, ScanOfALibraryInMemoryAndTheEditorShareItsOneConnection) {
  for (int i = 0; i < 30; ++i)
    writePreset(local() / ("P" + std::to_string(i) + ".qvp"), "Character:\n'Warm'\n");
  AM_Presets::Database memory(":memory:");
  memory.addRoot("\\Local", local());
  AM_Presets::Database::Impl& impl = memory.impl();
  impl.setUp(tagList(), nksMap(), false, false, false);
  std::int64_t edits = 0;
  for (int round = 0; round < 20; ++round) {
    impl.startRescan(false, false, round % 2);
    while (impl.scanRunning() || impl.hasScanThread() || impl.publishedStatus() != impl.status()) {
      impl.onTimer();
      impl.setMetaField(round % 30, 1, "Author " + std::to_string(round));
      edits += impl.queryIntBound("SELECT count(*) FROM presets;", {}) >= 0;
    }
  }
  EXPECT_GT(edits, 0);
  EXPECT_EQ(memory.queryInt("SELECT count(*) FROM presets;"), 30);
  EXPECT_EQ(memory.queryInt("SELECT count(*) FROM tagMap WHERE tagID = 60000;"), 30);
  EXPECT_EQ(memory.queryInt("SELECT scan FROM globals;"), 0);
}

// The editor's commits grow the write-ahead log past the size at which the timer step has a
// thread of its own copy it into the file, again and again, while rescans run on their threads
// and presets copied into a watched folder are applied in the editor's timer steps (those that
// come during a scan by the rebuild that follows it). Expected: no data race, and the rows of
// the folders' presets end as the folders hold them.
TEST_F(PresetLibraryThreadsTest, LogCopiesEventBatchesAndScansSideBySide) {
  for (int i = 0; i < 20; ++i) writePreset(local() / ("P" + std::to_string(i) + ".qvp"), "");
  setUpLibrary(true);  // the folders watched
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  for (int i = 0; i < 400; ++i) {
    insertRow("Row " + std::to_string(i), "\\Elsewhere", std::string(4000, 'b'));
    if (i % 50 == 0) library().startRescan(false, false, 1);
    if (i % 10 == 0) writePreset(local() / ("C" + std::to_string(i) + ".qvp"), "");
    timer.tick();
  }
  waitForScan();
  const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
  while (outside("SELECT count(*) FROM presets WHERE name GLOB 'C*';") < 40 &&
         std::chrono::steady_clock::now() < deadline) {
    timer.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waitForScan();
  handle()->removeListener(&list);
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name GLOB 'C*';"), 40);
  EXPECT_EQ(outside("SELECT count(*) FROM presets WHERE name GLOB 'P*';"), 20);
}

}  // namespace
