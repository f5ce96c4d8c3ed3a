// How a preset library keeps its preset lists informed: registration, the broadcast rule of
// the update notifications, the publication of the status code, the timer step that follows a
// scan (of this process or another) and starts deferred rescans, the start of an update scan,
// and the check for changes that another process made.
//
// Everything here runs on the editor thread except markScanAborted (scan thread). The scan
// thread writes only the status, the scan-running mark and the scan flag; the timer step turns
// them into listener calls on the next tick.
#include <algorithm>
#include <stdexcept>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_DebugLog.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"
#include "AM_ThreadName.h"

namespace AM_Presets {

namespace {

constexpr std::uint64_t kAbandonBudgetNanoseconds = 10000000000ull;

}  // namespace

namespace {

thread_local bool tScanThread = false;

}  // namespace

void LibraryMutex::lock() {
  if (mMutex.try_lock()) return;
  const std::uint64_t start = monotonicNanoseconds();
  mMutex.lock();
  if (tScanThread) return;
  const std::uint64_t waited = monotonicNanoseconds() - start;
  std::uint64_t longest = mLongestWait.load();
  while (waited > longest && !mLongestWait.compare_exchange_weak(longest, waited)) {
  }
}

void LibraryMutex::markScanThread() { tScanThread = true; }

template <class Call>
void Database::Impl::forEachListener(Call&& call) {
  // Listeners may register or leave while they are being called: the loop walks the list by
  // position, leavers are blanked and dropped when the outermost loop ends.
  ++mListenerLoops;
  ScopeExit done{[this] {
    if (--mListenerLoops > 0) return;
    std::erase_if(mListeners, [](const Listener& entry) { return entry.list == nullptr; });
  }};
  const std::size_t count = mListeners.size();
  for (std::size_t i = 0; i < count && i < mListeners.size(); ++i)
    if (DatabaseUpdatesDelegate* list = mListeners[i].list) call(list);
}

void Database::Impl::addListener(DatabaseUpdatesDelegate* list, AM_TimerHost& editorTimer) {
  if (!list) return;
  mListeners.push_back({list, &editorTimer});
  list->databaseStateChanged(mDatabase, mPublishedStatus, false);
  editorTimer.addTimerTask(this);
}

void Database::Impl::removeListener(DatabaseUpdatesDelegate* list) {
  const auto found = std::find_if(mListeners.begin(), mListeners.end(),
                                  [list](const Listener& entry) { return entry.list == list; });
  if (list == nullptr || found == mListeners.end()) return;
  AM_TimerHost* timer = found->timer;
  if (mListenerLoops > 0)
    found->list = nullptr;
  else
    mListeners.erase(found);
  // Two lists of one editor share its timer: the library stays in it for the other one.
  const bool timerStillUsed = std::any_of(
      mListeners.begin(), mListeners.end(),
      [timer](const Listener& entry) { return entry.list != nullptr && entry.timer == timer; });
  if (!timerStillUsed) timer->removeTimerTask(this);
  if (listenerCount() == 0) abortScanAndWait();
}

std::vector<DatabaseUpdatesDelegate*> Database::Impl::listeners() const {
  std::vector<DatabaseUpdatesDelegate*> lists;
  for (const Listener& entry : mListeners)
    if (entry.list) lists.push_back(entry.list);
  return lists;
}

std::size_t Database::Impl::listenerCount() const {
  return std::size_t(std::count_if(mListeners.begin(), mListeners.end(),
                                   [](const Listener& entry) { return entry.list != nullptr; }));
}

void Database::Impl::notifyUpdatesBegin(DatabaseUpdatesDelegate* requester) {
  notifyByBroadcastRule(requester, &DatabaseUpdatesDelegate::databasePresetsChanged);
}

void Database::Impl::notifyUpdatesEnd(DatabaseUpdatesDelegate* requester) {
  notifyByBroadcastRule(requester, &DatabaseUpdatesDelegate::databaseFolderContentsChanged);
}

void Database::Impl::notifyByBroadcastRule(DatabaseUpdatesDelegate* requester,
                                           void (DatabaseUpdatesDelegate::*operation)(Database*)) {
  if (mBroadcasting) {
    if (requester) (requester->*operation)(mDatabase);
    return;
  }
  forEachListener(
      [this, operation](DatabaseUpdatesDelegate* list) { (list->*operation)(mDatabase); });
}

void Database::Impl::notifyFoldersRebuilt() {
  forEachListener(
      [this](DatabaseUpdatesDelegate* list) { list->databaseFoldersChanged(mDatabase, true); });
}

void Database::Impl::notifySearchesChanged() {
  forEachListener(
      [this](DatabaseUpdatesDelegate* list) { list->databaseSearchesChanged(mDatabase); });
}

void Database::Impl::notifySearchUpdated() {
  forEachListener(
      [this](DatabaseUpdatesDelegate* list) { list->databaseSearchUpdated(mDatabase); });
}

void Database::Impl::publishStatus() {
  mBroadcasting = true;
  ScopeExit done{[this] { mBroadcasting = false; }};
  const int status = mStatus;
  if (status == mPublishedStatus) return;
  if (status == kStatusReady) validateDirCache(false);
  mPublishedStatus = status;
  forEachListener([this](DatabaseUpdatesDelegate* list) {
    list->databaseStateChanged(mDatabase, mStatus.load(), false);
  });
}

bool Database::Impl::onTimer() {
  ScopeExit checkpoint{[this] { checkpointInBackground(); }};
  // An owner that has gone (its host quit or crashed, also in the middle of a scan) leaves the
  // library to this process, which would otherwise show "another process owns it" for good.
  takeOverIfFree();
  if (mInstallEndWaiting) mInstallEndWaiting = !endInstallWaitingAtMost(0);
  // Not while a scan writes its last rows of the globals with the status already ready: an edit
  // now would meet the scan's write lock. The events wait in the observer until the next step.
  if (!(mScanRunning && mStatus == kStatusReady)) deliverFileSystemEvents();
  if (!mScanRunning && scanFlagMayHaveChanged()) {
    const int flag = readScanFlag();
    mScanFlagIdle = flag == kScanIdle;
    if (flag == kScanIdle)
      mStatus = kStatusReady;
    else if (flag == kScanFull || flag == kScanUpdate)
      mStatus = kStatusOtherOwner;
  }
  // A scan that has set the ready status still holds the library for its last writes: it is
  // joined and announced at a later step, so the editor does not wait for those writes.
  if (mScanRunning && mStatus == kStatusReady) return true;
  if (mStatus == mPublishedStatus) {
    // A rescan asked for while the library was ready but could not start then.
    if (mStatus == kStatusReady) startDeferredRescan();
    runWaitingFolderWork();
    if (mObserver && mWatchedGeneration != mTreeGeneration) refreshWatchedFolders();
    return true;
  }
  if (mStatus == kStatusReady) {
    try {
      joinScanThread();
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("ERROR: preset library timer step failed: %s", e.what());
    }
    startDeferredRescan();
  }
  publishStatus();
  return true;
}

bool Database::Impl::scanFlagMayHaveChanged() {
  // Reading the flag is a read transaction (the log's index, its locks): at 40 steps a second
  // the bulk of an idle editor's step. Only a write, of this process or another, changes it.
  const sqlite3* connection = mConnection.get();
  if (mInMemory || !connection) return true;
  if (mWriteWatchConnection != connection || (mWriteWatch && mWriteWatch->isBroken())) {
    mWriteWatchConnection = connection;
    watchWrites();
  }
  const bool written = !mWriteWatch || mWriteWatch->takeWritten();
  return written || !mScanFlagIdle;
}

void Database::Impl::watchWrites() {
  mWriteWatch.reset();
  if (const char* file = sqlite3_db_filename(mConnection.get(), "main"); file && *file) {
    const std::filesystem::path database(file);
    std::filesystem::path log = database;
    log += "-wal";
    mWriteWatch = AM_Platform::makeFileWriteWatch({database, log});
  }
}

void Database::Impl::startDeferredRescan() {
  // Without the tags the rescan would be refused at every step: it waits for them.
  if (!mRescanPending || !holdsLock() || !taxonomyLoaded()) return;
  try {
    mRescanPending = false;
    rebuildFolderCache();
    notifyFoldersRebuilt();
    // Pending again when the scan cannot start yet (the last scan's flag is still being written).
    if (!startRescan(false, false, 0)) mRescanPending = true;
  } catch (const std::exception& e) {
    // The editor's timer must go on; the library shows what its database holds.
    AM_STD::debugPrintf("ERROR: preset library timer step failed: %s", e.what());
  }
}

void Database::Impl::joinScanThread() {
  if (mScanThread.joinable()) mScanThread.join();
}

bool Database::Impl::startRescan(bool verbose, bool slowScan, int mode) {
  const int status = mStatus;
  if (status != kStatusReady && status != kStatusSettingUp) return false;
  if (mReadOnly) return false;
  // Only the owner scans: a second process would replace the rows under the owner.
  if (!holdsLock()) return false;
  if (!taxonomyLoaded()) {
    // A rebuild without the tags would drop every mark and tag it cannot place.
    if (!mRefusalLogged)
      AM_STD::debugPrintf(
          "preset rescan refused: the library's tag list is not loaded; the "
          "presets, marks and tags stay as they are.");
    mRefusalLogged = true;
    return false;
  }
  const int flag = readScanFlag();
  if (flag == kScanFull || flag == kScanUpdate) return false;
  markScanStartTime();
  joinScanThread();
  try {
    // The editor does not wait for another connection's write here (an install, the last
    // scan's final writes): the rescan starts at a later timer step instead.
    AM_Sqlite::execWaitingAtMost(mConnection, "UPDATE main.globals SET scan=2;", 0,
                                 kEditorBusyMilliseconds);
  } catch (const AM_Sqlite::exceptions::busy&) {
    AM_STD::debugPrintf("preset rescan deferred: the library is being written");
    mRescanPending = true;
    return false;
  }
  mStatus = kStatusWalking;
  publishStatus();
  // A copy of the marks before the scan starts; the rebuild itself copies them again inside
  // its own transaction, so a copy that fails here (logged) loses nothing.
  if (mode == 0) dumpFavourites(verbose, false);
  startScanThread(kSchemaCurrent, verbose, slowScan, mode);
  return true;
}

void Database::Impl::startScanThread(int schemaCheck, bool profile, bool slowScan, int mode) {
  joinScanThread();
  // Marked before the thread exists: a timer step in between must not read the scan flag the
  // caller has just written and show the library as owned by another process.
  mScanRunning = true;
  mAbortRequest = false;
  // The indicator starts empty with the scan, not at the last scan's end.
  publishScanProgress(0.0f);
  try {
    mScanThread = std::thread([this, schemaCheck, profile, slowScan, mode] {
      AM_STD::setThreadName(AM_STD::currentThreadId(), "Qorv preset scan");
      LibraryMutex::markScanThread();
      try {
        runScan(schemaCheck, profile, slowScan, mode);
      } catch (const std::exception& e) {
        AM_STD::debugPrintf("ERROR: preset scan failed: %s", e.what());
        abandonScan();
      } catch (...) {
        AM_STD::debugPrintf("ERROR: preset scan failed.");
        abandonScan();
      }
    });
  } catch (...) {
    mScanRunning = false;
    throw;
  }
}

bool Database::Impl::markScanAborted() {
  AM_Sqlite::execAlone(scanConnection(), "UPDATE main.globals SET scan=3;",
                       kScanWriteBudgetNanoseconds);
  mScanRunning = false;
  publishScanProgress(1.0f);
  mStatus = kStatusReady;
  return false;
}

void Database::Impl::abandonScan() {
  // Marked as abandoned, so that the next start scans again (the change check of this process
  // does not: whatever made the scan fail would make that a loop). Another process may be
  // writing: tried again every 10 ms for up to 10 seconds (this is the scan thread; the library
  // stays marked as scanning meanwhile), or until the library closes.
  mScanFailed = true;
  const std::uint64_t deadline = monotonicNanoseconds() + kAbandonBudgetNanoseconds;
  for (;;) {
    try {
      AM_Sqlite::execAlone(mConnection, "UPDATE main.globals SET scan=3;",
                           kScanWriteBudgetNanoseconds);
      break;
    } catch (const AM_Sqlite::sqlite_exception& e) {
      if (mAbortRequest || monotonicNanoseconds() >= deadline) {
        AM_STD::debugPrintf("sqlite error:%s\n", e.what());
        break;
      }
      sleepUntil(monotonicNanoseconds() + 10000000ull);
    }
  }
  mStatus = kStatusReady;
  mScanRunning = false;
}

bool Database::Impl::pollDatabaseChanges(bool verbose, bool slowScan) {
  try {
    if (!holdsLock() && takeOverIfFree()) return false;
    if (holdsLock()) {
      const int flag = readScanFlag();
      if (flag == kScanAbandoned) {
        if (!mScanFailed) startRescan(verbose, slowScan, 0);
        return false;
      }
      if (flag == kScanFull || flag == kScanUpdate) return false;
    }
    const std::int64_t counter = readChangeCounter();
    if (counter == mChangeCount) return false;
    mChangeCount = counter;
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  // Another process changed the library: its searches too may have changed, and a library that
  // started before its owner had made the tags database can attach it now.
  if (mTagsDatabasePath.empty()) prepareTaxonomy(false);
  if (mSearchLists && mSearchListsOpen) mSearchLists->reloadQuietly();
  reloadDirCaches();
  notifySearchesChanged();
  return true;
}

}  // namespace AM_Presets
