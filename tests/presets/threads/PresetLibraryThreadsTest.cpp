// Threads on one preset library, run under ThreadSanitizer as well: the editor thread ticks the
// library's timer with a list registered, starts rescans (each on a scan thread of its own, which
// reads 20 preset files and writes on a connection of its own) and edits presets, while a second
// editor thread with its own library object on the same file (as a second plug-in instance in
// another process would have it) edits and checks for changes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
  for (int i = 0; i < 300; ++i) {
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

}  // namespace
