// Two real processes on one preset library: the owner (this test) holds the lock file; a
// second program sets the same library up, shows status 5 or 4 as the owner's scan flag says,
// changes nothing of the schema, and its edits reach the owner through the change counter.
// And the paths on which a second process could cost the user marks, tags or searches: rebuilds
// while another process writes, a tag list that cannot be compiled, a process that started
// before the tags database existed and takes the library over once its owner has gone, two
// processes making a new library at once, and searches saved by each.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "AM_ChildProcess.h"
#include "AM_FileLock.h"
#include "AM_FileOps.h"
#include "AM_SearchList.h"
#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "ProbeProcess.h"
#include "TestPaths.h"

namespace preset_library_process_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class PresetLibraryProcessTest : public trx_test::LibraryTest {
 protected:
  std::string runProbe(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{trx_test::testPath("TRX_LIBRARY_PROBE"),
                                       databasePath().string(), tagList().string(),
                                       nksMap().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const AM_Platform::ChildResult result = AM_Platform::runChildProcess(arguments);
    EXPECT_FALSE(result.startError) << result.startError.message();
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.output;
    return result.output;
  }

  std::vector<std::string> probeArguments(const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments{trx_test::testPath("TRX_LIBRARY_PROBE"),
                                       databasePath().string(),
                                       tagList().string(),
                                       nksMap().string(),
                                       "--root",
                                       "\\Local",
                                       local().string(),
                                       "--root",
                                       "\\User",
                                       user().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // A library of presets in 10 banks, each with two meta tags, every one of them marked
  // (junk and the eight favourite marks in turn).
  void makeMarkedLibrary(int count) {
    for (int i = 0; i < count; ++i)
      writePreset(local() / ("Bank " + std::to_string(i % 10)) / ("P" + std::to_string(i) + ".qvp"),
                  std::string("Categories:\n'Bass: Sub'\n\nCharacter:\n'") +
                      (i % 2 ? "Warm" : "Bright") + "'\n");
    setUpLibrary();
    for (int i = 0; i < count; ++i)
      library().replaceTagInRange(
          outside("SELECT presetID FROM presets WHERE name='P" + std::to_string(i) + "';"), i % 9);
  }
  // "folder|name|tag" of every mark, and of every meta tag, in one order.
  std::string marks() const { return tagRows("m.tagID < 10000"); }
  std::string metaTags() const { return tagRows("m.tagID >= 10000"); }
  std::string tagRows(const std::string& condition) const {
    return mainShell(
        "SELECT p.path || '|' || p.name || '|' || m.tagID FROM presets p, tagMap m "
        "WHERE m.presetID = p.presetID AND " +
        condition + " ORDER BY p.path, p.name, m.tagID;");
  }
  static std::size_t lines(const std::string& text) {
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
  }

  void waitForStoredWalk() {
    const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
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

// A rebuild copies the marks, deletes every row and writes them again. Another process (a
// second plug-in host) edits the library every 4 ms meanwhile. Expected: after every rebuild
// the 440 marks and the meta tags are exactly those before, whatever moment the writer hit.
TEST_F(PresetLibraryProcessTest, MarksSurviveRebuildsWhileAnotherProcessWrites) {
  makeMarkedLibrary(440);
  const std::string marksBefore = marks();
  const std::string tagsBefore = metaTags();
  ASSERT_EQ(lines(marksBefore), 440u);
  ASSERT_EQ(lines(tagsBefore), 880u);

  trx_test::ProbeProcess writer(probeArguments({"write", "4"}));
  ASSERT_TRUE(writer.started());
  EXPECT_EQ(writer.readLine(), "setup=0 status=4 lock=0");
  trx_test::LogCapture log;
  constexpr int kRebuilds = 12;
  for (int i = 0; i < kRebuilds; ++i) {
    SCOPED_TRACE(i);
    // A start that meets the writer's lock waits for a later timer step.
    if (!library().startRescan(false, false, 0)) {
      ASSERT_TRUE(library().rescanPending());
      const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
      while (library().rescanPending() && std::chrono::steady_clock::now() < deadline) {
        library().onTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    waitForScan();
    ASSERT_EQ(marks(), marksBefore);
    ASSERT_EQ(metaTags(), tagsBefore);
  }
  const std::string text = log.text();
  std::size_t completed = 0;
  for (std::size_t at = 0; (at = text.find("preset scan completed", at)) != std::string::npos; ++at)
    ++completed;
  EXPECT_EQ(completed, std::size_t(kRebuilds));
  EXPECT_EQ(writer.finish(), 0);
}

// The owner's tag list names a tag twice (a broken list, as a user's edit may leave it). The
// owner is a second process; it starts with and without the tags database of the earlier list,
// and with and without a scan that an earlier session abandoned. Expected: with the earlier
// tags database it scans as asked (once for the abandoned scan, never again by itself) and every
// mark and tag survives; without one it scans nothing, refuses a rescan, and the rows, marks and
// tags stay exactly as they were.
TEST_F(PresetLibraryProcessTest, ABrokenTagListInTheOwningProcessLosesNoMarkAndNoTag) {
  makeMarkedLibrary(40);
  const std::string marksBefore = marks();
  const std::string tagsBefore = metaTags();
  closeLibrary();
  fs::copy_file(tagsDb(), folder() / "earlier.tagsdb");
  const struct {
    const char* name;
    bool earlierTags;
    int flag;
    const char* afterStart;
    const char* rescan;
    const char* atEnd;
  } cases[] = {
      {"earlier tags database", true, 0, "status=6 lock=1 flag=0 scans=0 taxonomy=1", "started=1",
       "status=6 lock=1 flag=0 scans=1 taxonomy=1"},
      {"earlier tags database, abandoned scan", true, 3,
       "status=6 lock=1 flag=0 scans=1 taxonomy=1", "started=1",
       "status=6 lock=1 flag=0 scans=2 taxonomy=1"},
      {"no tags database", false, 0, "status=6 lock=1 flag=0 scans=0 taxonomy=0", "started=0",
       "status=6 lock=1 flag=0 scans=0 taxonomy=0"},
      {"no tags database, abandoned scan", false, 3, "status=6 lock=1 flag=3 scans=0 taxonomy=0",
       "started=0", "status=6 lock=1 flag=3 scans=0 taxonomy=0"},
      // A scan cut off by a crash stays owed, without the library showing as busy for good.
      {"no tags database, a scan cut off", false, 1, "status=6 lock=1 flag=3 scans=0 taxonomy=0",
       "started=0", "status=6 lock=1 flag=3 scans=0 taxonomy=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tagsDb());
    if (c.earlierTags) fs::copy_file(folder() / "earlier.tagsdb", tagsDb());
    write(tagList().filename(), "Favourites: 9\nCharacter:\n'Warm, Bright, Warm'\n");
    fs::last_write_time(tagList(), fs::file_time_type::clock::now() + std::chrono::hours(1));
    outsideExec("UPDATE globals SET scan=" + std::to_string(c.flag) + ";");

    trx_test::ProbeProcess owner(probeArguments({"serve"}));
    ASSERT_TRUE(owner.started());
    EXPECT_NE(owner.readLine().find("lock=1"), std::string::npos);
    EXPECT_EQ(owner.ask("settle 30"), "settled");
    EXPECT_EQ(owner.ask("tick 1500"), "ticked");  // no scan starts by itself, no loop
    EXPECT_EQ(owner.ask("state"), c.afterStart);
    EXPECT_EQ(owner.ask("rescan 0"), c.rescan);
    EXPECT_EQ(owner.ask("save Broken warm"), "saved=1") << "its searches work";
    EXPECT_EQ(owner.ask("settle 30"), "settled");
    EXPECT_EQ(owner.ask("tick 500"), "ticked");
    EXPECT_EQ(owner.ask("state"), c.atEnd);
    EXPECT_EQ(owner.ask("quit"), "");
    EXPECT_EQ(owner.finish(), 0);

    EXPECT_EQ(marks(), marksBefore);
    EXPECT_EQ(metaTags(), tagsBefore);
    EXPECT_EQ(outside("SELECT count(*) FROM presets;"), 40);
  }
}

// A second process starts while its owner has not made the tags database yet (the owner here is
// this test, holding the lock file). The owner then quits in the middle of a scan. Expected: the
// second process takes the library over, builds and loads the tags, and rescans; every mark and
// tag survives.
TEST_F(PresetLibraryProcessTest, ASecondProcessStartedBeforeTheTagsTakesOverAndKeepsEveryMark) {
  makeMarkedLibrary(40);
  const std::string marksBefore = marks();
  const std::string tagsBefore = metaTags();
  closeLibrary();
  fs::remove(tagsDb());
  AM_FileLock owner(fs::path(databasePath()) += ".lock");
  ASSERT_TRUE(owner.acquire());

  trx_test::ProbeProcess second(probeArguments({"serve"}));
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.readLine(), "setup=0 status=4 lock=0");
  EXPECT_EQ(second.ask("tick 200"), "ticked");
  EXPECT_EQ(second.ask("state"), "status=6 lock=0 flag=0 scans=0 taxonomy=0");
  EXPECT_FALSE(fs::exists(tagsDb())) << "the second process made no tags database";

  outsideExec("UPDATE globals SET scan=3;");  // the owner quits while it scans
  owner.release();
  // It looks for a free lock once a second; a loaded machine may run its timer steps seldom.
  EXPECT_EQ(second.ask("own 30"), "owned");
  EXPECT_EQ(second.ask("settle 30"), "settled");
  EXPECT_EQ(second.ask("state"), "status=6 lock=1 flag=0 scans=1 taxonomy=1");
  EXPECT_EQ(second.ask("quit"), "");
  EXPECT_EQ(second.finish(), 0);
  EXPECT_EQ(marks(), marksBefore);
  EXPECT_EQ(metaTags(), tagsBefore);
}

// The owner is a second process, quitting while its scan waits ("Slow Preset Scan"): the scan
// is abandoned (flag 3). Expected: this process, which showed "another process owns the
// library", takes it over, rescans and shows it ready, with every mark.
TEST_F(PresetLibraryProcessTest, WhenTheOwnerQuitsMidScanTheOtherProcessTakesOver) {
  makeMarkedLibrary(40);
  const std::string marksBefore = marks();
  closeLibrary();
  trx_test::ProbeProcess owner(probeArguments({"--slow-scan", "serve"}));
  ASSERT_TRUE(owner.started());
  EXPECT_EQ(owner.readLine(), "setup=1 status=6 lock=1");
  EXPECT_EQ(owner.ask("rescan 0"), "started=1");

  AM_Presets::Database::Impl& other = openLibrary();
  EXPECT_FALSE(other.setUp(tagList(), nksMap(), false, false, false));
  other.onTimer();
  EXPECT_EQ(other.status(), AM_Presets::kStatusOtherOwner);
  EXPECT_EQ(owner.ask("quit"), "");
  EXPECT_EQ(owner.finish(), 0);
  EXPECT_EQ(outside("SELECT scan FROM globals;"), AM_Presets::kScanAbandoned);

  trx_test::LogCapture log;
  const auto deadline = std::chrono::steady_clock::now() + trx_test::kLibraryWait;
  while (!other.holdsLock() && std::chrono::steady_clock::now() < deadline) {
    other.onTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(other.holdsLock());
  EXPECT_TRUE(log.contains("this one takes it over")) << log.text();
  waitForScan();
  EXPECT_EQ(other.status(), AM_Presets::kStatusReady);
  EXPECT_EQ(outside("SELECT scan FROM globals;"), AM_Presets::kScanIdle);
  EXPECT_EQ(marks(), marksBefore);
}

// Several processes open a library that does not exist yet at the same moment: each switches
// the new file to the write-ahead log while the others do. Expected: every one of them opens the
// file (none falls back to a library in memory) and the file is in WAL mode.
TEST_F(PresetLibraryProcessTest, ProcessesMakingANewLibraryAtOnceAllOpenTheFile) {
  closeLibrary();
  const fs::path go = folder() / "go";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
      fs::remove(fs::path(databasePath()) += suffix);
    fs::remove(go);
    std::vector<std::unique_ptr<trx_test::ProbeProcess>> probes;
    for (int i = 0; i < 4; ++i)
      probes.push_back(
          std::make_unique<trx_test::ProbeProcess>(probeArguments({"--wait-for", go.string()})));
    std::ofstream(go) << "";
    for (auto& probe : probes) {
      const std::string line = probe->readLine();
      EXPECT_TRUE(line.starts_with("setup=")) << line;
      EXPECT_EQ(probe->finish(), 0) << line;
    }
    EXPECT_EQ(mainShell("PRAGMA journal_mode;"), "wal\n");
  }
}

// A search saved in a second process, and one saved here afterwards. Expected: neither takes the
// other's ID, and each process lists both once it has noticed the other's change.
TEST_F(PresetLibraryProcessTest, SearchesSavedInTwoProcessesAreBothKept) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  library().pollDatabaseChanges(false, false);
  trx_test::ProbeProcess second(probeArguments({"serve"}));
  ASSERT_TRUE(second.started());
  second.readLine();
  EXPECT_EQ(second.ask("save FromSecond bass"), "saved=1");

  const auto saved = library().searchLists()->savedSearches();
  EXPECT_NE(saved->add("lead", {}, {}, {}, std::string("FromFirst")), nullptr);
  list.calls.clear();
  EXPECT_TRUE(library().pollDatabaseChanges(false, false));
  EXPECT_EQ(list.calls, std::vector<std::string>{"searches"}) << "told once";
  std::vector<std::string> names;
  for (const auto& item : saved->items()) names.push_back(item->name);
  EXPECT_EQ(names, (std::vector<std::string>{"FromFirst", "FromSecond"}));

  EXPECT_EQ(second.ask("tick 100"), "ticked");
  EXPECT_EQ(second.ask("searches"), "FromFirst|FromSecond");
  EXPECT_EQ(second.ask("quit"), "");
  EXPECT_EQ(second.finish(), 0);
  EXPECT_EQ(mainShell("SELECT ID, name FROM savedSearches ORDER BY ID;"),
            "0|FromSecond\n1|FromFirst\n");
  handle()->removeListener(&list);
}

}  // namespace

}  // namespace
}  // namespace preset_library_process_test_cpp
