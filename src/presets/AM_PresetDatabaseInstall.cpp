// The library during a sound-set install: another job writes into the library's folders, so the
// library shows an update scan and its own scanner stands aside until the install has ended.
#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_DebugLog.h"
#include "AM_PresetDatabaseImpl.h"

namespace AM_Presets {

bool Database::Impl::beginInstallUpdate() {
  if (mStatus != kStatusReady || mScanRunning || !holdsLock()) return false;
  AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=2;");
  // The mark keeps the timer step from reading the flag as another process's scan.
  mScanRunning = true;
  mStatus = kStatusWalking;
  publishStatus();
  return true;
}

void Database::Impl::endInstallUpdate() {
  // Ready with the flag still at 2, every timer step would take the library for another
  // owner's: it stays busy until a timer step has written the flag, without waiting there.
  mInstallEndWaiting = !endInstallWaitingAtMost(kEditorBusyMilliseconds);
}

bool Database::Impl::endInstallWaitingAtMost(int waitMilliseconds) {
  try {
    AM_Sqlite::execWaitingAtMost(mConnection, "UPDATE main.globals SET scan=0;", waitMilliseconds,
                                 kEditorBusyMilliseconds);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    if (waitMilliseconds != 0)
      AM_STD::debugPrintf("the end of the install waits for the library: sqlite error:%s\n",
                          e.what());
    return false;
  }
  mScanRunning = false;
  mStatus = kStatusReady;
  publishStatus();
  try {
    rebuildFolderCache();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    mRebuildWaiting = true;
  }
  notifyUpdatesBegin(nullptr);
  notifyUpdatesEnd(nullptr);
  for (DatabaseUpdatesDelegate* listener : listeners())
    listener->databaseContentInstalled(mDatabase);
  return true;
}

}  // namespace AM_Presets
