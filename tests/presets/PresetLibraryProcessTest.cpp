// Two real processes on one preset library: the owner (this test) holds the lock file; a
// second program sets the same library up, shows status 5 or 4 as the owner's scan flag says,
// changes nothing of the schema, and its edits reach the owner through the change counter.
#include <gtest/gtest.h>

#include <string>

#include "AM_ChildProcess.h"
#include "AM_FileOps.h"
#include "LibraryTestSupport.h"

namespace fs = std::filesystem;

namespace {

class PresetLibraryProcessTest : public trx_test::LibraryTest {
 protected:
  std::string runProbe(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{TRX_LIBRARY_PROBE, databasePath().string(),
                                       tagList().string(), nksMap().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const AM_Platform::ChildResult result = AM_Platform::runChildProcess(arguments);
    EXPECT_FALSE(result.startError) << result.startError.message();
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.output;
    return result.output;
  }

  void waitForStoredWalk() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (outside("SELECT count(*) FROM sqlite_master WHERE name='dirCache';") == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the scan stored no folders";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(PresetLibraryProcessTest, SecondProcessShowsTheOwnersScanStateAndChangesNothing) {
  struct Case {
    const char* name;
    bool newFile;        // the owner's set-up runs a full scan (flag 1)
    bool scanOnStartup;  // the owner's set-up runs an update scan (flag 2)
    int flag;            // written by hand while the owner is idle; -1 leaves it
    const char* seen;
  };
  const Case cases[] = {
      {"owner runs a full scan", true, false, -1, "setup=0 status=5 lock=0\n"},
      {"owner runs an update scan", false, true, -1, "setup=0 status=4 lock=0\n"},
      {"owner is idle", false, false, -1, "setup=0 status=4 lock=0\n"},
      {"owner left an abandoned scan", false, false, 3, "setup=0 status=5 lock=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closeLibrary();
    if (c.newFile) {
      fs::remove(databasePath());
      fs::remove(fs::path(databasePath()) += "-wal");
      fs::remove(fs::path(databasePath()) += "-shm");
    } else {
      setUpLibrary();
      library().replaceTagInRange(insertRow("Deep", "\\Local"), 1);
      closeLibrary();
    }
    // The owner: its scan, if any, held in the slow-scan wait.
    AM_Presets::Database::Impl& owner = openLibrary();
    owner.setUp(tagList(), nksMap(), false, c.scanOnStartup, true);
    ASSERT_TRUE(owner.holdsLock());
    // The scan has stored its walk of the folders before it waits.
    if (owner.hasScanThread()) waitForStoredWalk();
    if (c.flag >= 0) outsideExec("UPDATE globals SET scan=" + std::to_string(c.flag) + ";");
    // What an owner would repair or rebuild: a missing index, a tag list newer than its
    // tags database.
    if (!c.newFile) outsideExec("DROP INDEX idt;");
    fs::last_write_time(tagList(), fs::last_write_time(tagsDb()) + std::chrono::hours(1));
    const std::string before = mainShell(".dump");
    const std::string tagsBefore = shell("SELECT creation FROM tagGlobals;");
    std::error_code error;
    const auto tagsIdentity = AM_Platform::fileIdentity(tagsDb(), error);

    EXPECT_EQ(runProbe(), c.seen);

    EXPECT_EQ(mainShell(".dump"), before) << "the second process wrote nothing";
    EXPECT_EQ(shell("SELECT creation FROM tagGlobals;"), tagsBefore);
    EXPECT_EQ(AM_Platform::fileIdentity(tagsDb(), error), tagsIdentity)
        << "nor rebuilt the tags database";
    EXPECT_TRUE(owner.holdsLock());
  }
}

TEST_F(PresetLibraryProcessTest, EditOfTheSecondProcessReloadsTheOwnerOnce) {
  setUpLibrary();
  const std::int64_t id = insertRow("Deep", "\\Local");
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  EXPECT_FALSE(library().pollDatabaseChanges(false, false));
  list.calls.clear();

  const std::string seen = runProbe({"rename", std::to_string(id), "Deeper"});
  EXPECT_NE(seen.find("changes=1\n"), std::string::npos) << seen;
  EXPECT_EQ(library().presetEntry(id)->name, "Deeper");

  EXPECT_TRUE(library().pollDatabaseChanges(false, false));
  EXPECT_FALSE(library().pollDatabaseChanges(false, false));
  EXPECT_EQ(list.calls, std::vector<std::string>{"searches"});
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryProcessTest, SecondProcessBecomesTheOwnerOnceTheFirstHasGone) {
  setUpLibrary();
  closeLibrary();
  EXPECT_EQ(runProbe(), "setup=1 status=6 lock=1\n");
  EXPECT_FALSE(fs::exists(fs::path(databasePath()) += ".lock"))
      << "the probe released its lock on exit";
}

}  // namespace
