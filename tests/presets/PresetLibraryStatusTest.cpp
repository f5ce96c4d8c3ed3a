// How a preset library keeps its lists informed: registration, the broadcast rule, the
// publication of the status, the timer step after scans of this and other processes, rescans
// and the change check between two connections.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "LibraryTestSupport.h"
#include "LogCapture.h"

namespace preset_library_status_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

using AM_Presets::Database;

class PresetLibraryStatusTest : public trx_test::LibraryTest {};

// A list that runs an action when it hears a status.
class ReactingList : public trx_test::RecordingList {
 public:
  std::function<void(int)> onState;

 protected:
  void record(AM_Presets::Database* db, std::string call) override {
    trx_test::RecordingList::record(db, call);
    if (call.starts_with("state ") && onState) onState(std::stoi(call.substr(6)));
  }
};

TEST_F(PresetLibraryStatusTest, RegistrationTellsThePublishedStatusAndJoinsTheTimer) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  EXPECT_EQ(list.calls, std::vector<std::string>{"state 6"});
  EXPECT_EQ(list.lastDatabase, handle());
  EXPECT_EQ(timer.clientCount(), 1u);
  EXPECT_EQ(timer.tick(), 1u) << "the timer step keeps the library in the timer";
  handle()->removeListener(&list);
  EXPECT_EQ(timer.clientCount(), 0u);
}

TEST_F(PresetLibraryStatusTest, StatusIsPublishedOncePerChangeEvenWithoutListeners) {
  Database::Impl& library = openLibrary();
  library.publishStatus();
  EXPECT_EQ(library.publishedStatus(), 0) << "recorded without anyone to tell";
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  library.publishStatus();
  library.setUp(tagList(), nksMap(), false, false, false);
  waitForScan();
  library.onTimer();
  // Set-up shows 5 for its full scan; the timer publishes 6 once the scan has ended.
  EXPECT_EQ(list.calls, (std::vector<std::string>{"state 0", "state 5", "state 6"}));
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, ARequestDuringTheStatusBroadcastReachesOnlyTheRequester) {
  setUpLibrary();
  ReactingList asking;
  trx_test::RecordingList other;
  AM_TimerLoop timer;
  handle()->addListener(&asking, timer);
  handle()->addListener(&other, timer);
  asking.onState = [&](int) {
    library().notifyUpdatesBegin(&asking);
    library().notifyUpdatesEnd(&asking);
  };
  asking.calls.clear();
  other.calls.clear();
  library().startRescan(false, false, 1);
  EXPECT_EQ(asking.calls, (std::vector<std::string>{"state 2", "presets", "contents"}));
  EXPECT_EQ(other.calls, std::vector<std::string>{"state 2"});

  // Outside a broadcast every list hears it, the requester included.
  asking.onState = nullptr;
  waitForScan();
  asking.calls.clear();
  other.calls.clear();
  library().notifyUpdatesBegin(&asking);
  library().notifyUpdatesEnd(nullptr);
  library().notifySearchesChanged();
  const std::vector<std::string> all{"presets", "contents", "searches"};
  EXPECT_EQ(asking.calls, all);
  EXPECT_EQ(other.calls, all);
  handle()->removeListener(&asking);
  handle()->removeListener(&other);
}

TEST_F(PresetLibraryStatusTest, ListsMayLeaveWhileTheyAreBeingCalled) {
  setUpLibrary();
  ReactingList leaving;
  trx_test::RecordingList staying;
  AM_TimerLoop timer;
  handle()->addListener(&leaving, timer);
  handle()->addListener(&staying, timer);
  leaving.onState = [&](int) { handle()->removeListener(&leaving); };
  library().startRescan(false, false, 1);
  EXPECT_EQ(staying.calls, (std::vector<std::string>{"state 6", "state 2"}));
  EXPECT_EQ(library().listenerCount(), 1u);
  EXPECT_EQ(timer.clientCount(), 1u) << "the other list of the editor still needs the timer";
  waitForScan();
  handle()->removeListener(&staying);
  EXPECT_EQ(timer.clientCount(), 0u);
}

TEST_F(PresetLibraryStatusTest, TimerFollowsTheScanFlag) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  list.calls.clear();

  struct Step {
    const char* name;
    int flag;
    int status;  // after the tick
    std::vector<std::string> calls;
  };
  const Step steps[] = {
      {"idle and published: nothing", 0, 6, {}},
      {"another process scans", 2, 4, {"state 4"}},
      {"a full scan elsewhere", 1, 4, {}},
      {"an abandoned scan leaves the status", 3, 4, {}},
      {"the other scan ended", 0, 6, {"state 6"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    outsideExec("UPDATE globals SET scan=" + std::to_string(step.flag) + ";");
    list.calls.clear();
    timer.tick();
    EXPECT_EQ(library().status(), step.status);
    EXPECT_EQ(list.calls, step.calls);
  }

  trx_test::LogCapture log;
  outsideExec("DROP TABLE globals;");
  timer.tick();
  EXPECT_EQ(library().status(), AM_Presets::kStatusOtherOwner)
      << "unreadable globals count as a running scan";
  EXPECT_TRUE(log.contains("sqlite exception: SQL logic error")) << log.text();
  handle()->removeListener(&list);
}

// Reading the flag is a read transaction, the bulk of an idle editor's timer step: at rest the
// step reads it only after a write of the library's files, by any connection or process, and
// follows it at every step while it is not idle.
TEST_F(PresetLibraryStatusTest, AStepAtRestReadsTheScanFlagOnlyAfterAWrite) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  const auto readsOver = [&](int steps) {
    const std::int64_t before = library().scanFlagReadCount();
    for (int i = 0; i < steps; ++i) timer.tick();
    return library().scanFlagReadCount() - before;
  };
  // A checkpoint of the set-up's writes may still be copying the log into the file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (readsOver(5) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readsOver(40), 0) << "nobody wrote the library";

  mainShell("UPDATE globals SET scan=2;");
  EXPECT_EQ(readsOver(1), 1) << "another process wrote it";
  EXPECT_EQ(library().status(), AM_Presets::kStatusOtherOwner);
  EXPECT_EQ(readsOver(3), 3) << "a scan elsewhere is followed at every step";
  outsideExec("UPDATE globals SET scan=0;");
  EXPECT_EQ(readsOver(1), 1);
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  EXPECT_EQ(readsOver(10), 0);
  outsideExec("UPDATE globals SET dbcc=dbcc+1;");
  EXPECT_EQ(readsOver(10), 1) << "a write that left the flag: read once";
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, RescanStartsOnlyFromReadyWithoutARunningScan) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);

  outsideExec("UPDATE globals SET scan=2;");
  EXPECT_FALSE(library().startRescan(false, false, 0)) << "a scan is marked as running";
  EXPECT_FALSE(library().hasScanThread());
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 2);

  outsideExec("UPDATE globals SET scan=3;");
  list.calls.clear();
  EXPECT_TRUE(library().startRescan(false, true, 0)) << "an abandoned scan does not prevent it";
  EXPECT_EQ(list.calls, std::vector<std::string>{"state 2"});
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 2);
  EXPECT_FALSE(library().startRescan(false, false, 0)) << "status 2 or 3 refuses";

  library().abortScanAndWait();
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 3);
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady);
  EXPECT_EQ(library().publishedStatus(), 2) << "the aborted scan is published by the timer";
  list.calls.clear();
  timer.tick();
  EXPECT_EQ(list.calls, std::vector<std::string>{"state 6"});
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, TickRightAfterARescanStartNeverShowsAnotherOwner) {
  setUpLibrary();
  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(library().startRescan(false, false, 1));
    timer.tick();  // before the scan thread may have begun
    waitForScan();
  }
  EXPECT_EQ(list.count("state 4"), 0u);
  // Each scan ended ready (a status that changes while it is told may be told twice).
  EXPECT_GE(list.count("state 6"), 201u);
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, FinishedScanIsJoinedAndTheFoldersLoadedBeforeReadyIsTold) {
  fs::create_directories(local() / "Bass");
  setUpLibrary();
  library().rebuildFolderCache();
  // A folder that only the scan's walk stores in the table.
  fs::create_directories(user() / "Pads");
  ReactingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  bool joinedFirst = false;
  std::size_t userFolders = 0;
  list.onState = [&](int status) {
    if (status != 6) return;
    joinedFirst = !library().hasScanThread();
    userFolders = library().storedFolderTree()->children.at(1).children.size();
  };
  library().startRescan(false, false, 1);
  waitForScan();
  EXPECT_TRUE(joinedFirst);
  EXPECT_EQ(userFolders, 1u);
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, DeferredRescanIsStartedOnlyByTheLockHolder) {
  setUpLibrary();
  // A second library object on the same file, as another process would have it.
  Database other(databasePath());
  other.addRoot("\\Local", local());
  EXPECT_FALSE(other.impl().setUp(tagList(), nksMap(), false, false, false));
  EXPECT_FALSE(other.impl().holdsLock());
  trx_test::RecordingList otherList;
  AM_TimerLoop otherTimer;
  other.addListener(&otherList, otherTimer);
  other.impl().setRescanPending(true);
  otherTimer.tick();
  EXPECT_TRUE(other.impl().rescanPending());
  EXPECT_FALSE(other.impl().hasScanThread());
  EXPECT_EQ(otherList.count("folders true"), 0u);

  trx_test::RecordingList list;
  AM_TimerLoop timer;
  handle()->addListener(&list, timer);
  outsideExec("UPDATE globals SET scan=2;");
  timer.tick();  // status 4 published
  outsideExec("UPDATE globals SET scan=0;");
  library().setRescanPending(true);
  list.calls.clear();
  timer.tick();
  EXPECT_FALSE(library().rescanPending());
  // The scan thread may already have moved on when the step publishes again.
  ASSERT_GE(list.calls.size(), 2u);
  EXPECT_EQ(list.calls[0], "folders true");
  EXPECT_EQ(list.calls[1], "state 2");
  waitForScan();
  other.removeListener(&otherList);
  handle()->removeListener(&list);
}

TEST_F(PresetLibraryStatusTest, LastListLeavingStopsARunningScan) {
  setUpLibrary();
  trx_test::RecordingList first, second;
  AM_TimerLoop timer;
  handle()->addListener(&first, timer);
  handle()->addListener(&second, timer);
  ASSERT_TRUE(library().startRescan(false, true, 0));  // held in the slow-scan wait
  handle()->removeListener(&first);
  EXPECT_TRUE(library().scanRunning()) << "one list still shows the library";
  handle()->removeListener(&second);
  EXPECT_FALSE(library().hasScanThread());
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 3);
}

TEST_F(PresetLibraryStatusTest, AnEditOnOneConnectionReloadsTheOtherOnceAndItselfNever) {
  fs::create_directories(local() / "Bass");
  setUpLibrary();
  library().rebuildFolderCache();
  const std::int64_t id = insertRow("Deep", "\\Local\\Bass");
  Database other(databasePath());
  other.addRoot("\\Local", local());
  other.addRoot("\\User", user());
  other.impl().setUp(tagList(), nksMap(), false, false, false);
  trx_test::RecordingList listA, listB;
  AM_TimerLoop timerA, timerB;
  handle()->addListener(&listA, timerA);
  other.addListener(&listB, timerB);
  // Each side first settles on the counter as it stands.
  library().pollDatabaseChanges(false, false);
  other.impl().pollDatabaseChanges(false, false);
  listA.calls.clear();
  listB.calls.clear();

  library().renamePreset(id, "Deeper");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(library().pollDatabaseChanges(false, false));
    EXPECT_EQ(other.impl().pollDatabaseChanges(false, false), i == 0);
  }
  EXPECT_EQ(listA.calls, std::vector<std::string>{});
  EXPECT_EQ(listB.calls, std::vector<std::string>{"searches"});
  EXPECT_TRUE(other.impl().storedFolderTreeValid());
  EXPECT_EQ(other.impl().storedFolderTree()->children.size(), 2u) << "the folders were reloaded";

  // And the other way round.
  other.impl().setMetaField(id, 1, "Someone");
  EXPECT_FALSE(other.impl().pollDatabaseChanges(false, false));
  EXPECT_TRUE(library().pollDatabaseChanges(false, false));
  EXPECT_EQ(listA.calls, std::vector<std::string>{"searches"});
  handle()->removeListener(&listA);
  other.removeListener(&listB);
}

TEST_F(PresetLibraryStatusTest, OwnerRestartsAnAbandonedScanFromTheChangeCheck) {
  setUpLibrary();
  outsideExec("UPDATE globals SET scan=3;");
  library().onTimer();
  EXPECT_EQ(library().status(), AM_Presets::kStatusReady) << "flag 3 leaves the status";
  EXPECT_FALSE(library().pollDatabaseChanges(false, true));
  EXPECT_TRUE(library().hasScanThread()) << "a mode-0 rescan runs";
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 2);
}

// A rescan asked for while another connection writes (an install, another process) neither
// throws at the editor nor waits for the writer: it is refused for now and starts at the first
// timer step after the writer has committed.
TEST_F(PresetLibraryStatusTest, ARescanAskedForWhileAnotherConnectionWritesStartsLater) {
  setUpLibrary();
  {
    const AM_Sqlite::Database writer = AM_Sqlite::openDatabase(databasePath());
    AM_Sqlite::exec(writer, "BEGIN IMMEDIATE;");
    bool started = true;
    EXPECT_NO_THROW(started = library().startRescan(false, false, 1));
    EXPECT_FALSE(started);
    EXPECT_TRUE(library().rescanPending());
    EXPECT_FALSE(library().hasScanThread());
    AM_Sqlite::exec(writer, "COMMIT;");
  }
  library().onTimer();
  EXPECT_TRUE(library().hasScanThread() || library().scanRunning());
  waitForScan();
  EXPECT_FALSE(library().rescanPending());
  EXPECT_EQ(outside("SELECT scan FROM globals;"), 0);
}

}  // namespace

}  // namespace
}  // namespace preset_library_status_test_cpp
