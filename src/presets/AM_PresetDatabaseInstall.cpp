// The library during a sound-set install: another job writes into the library's folders, so the
// library shows an update scan and its own scanner stands aside until the install has ended.
#include "AM_DatabaseUpdatesDelegate.h"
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
  struct Ready {
    Impl& library;
    ~Ready() {
      library.mScanRunning = false;
      library.mStatus = kStatusReady;
      library.publishStatus();
    }
  };
  {
    const Ready ready{*this};
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=0;");
  }
  rebuildFolderCache();
  notifyUpdatesBegin(nullptr);
  notifyUpdatesEnd(nullptr);
  for (DatabaseUpdatesDelegate* listener : listeners()) listener->databaseContentInstalled(mDatabase);
}

}  // namespace AM_Presets
