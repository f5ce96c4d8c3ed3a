// How a preset library follows changes on disk between scans: the file-system listener
// operations (created, removed, modified, renamed and moved files and folders, told in batches
// by an observer on the editor's timer), which become edits of the rows and notifications of
// the preset lists, and the application of the files a sound-set install changed or added.
//
// While the library is not ready (a scan runs) an event only asks for a rescan, which starts
// when the library is ready again; the rescan reads everything anew, so nothing is lost.
#include <fmt/format.h>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_DebugLog.h"
#include "AM_FolderWatcher.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

constexpr std::size_t kListTypeSuffixLength = 8;  // "_Presets" of "<product>_Presets"

// A database path of a folder without one separator at its end.
fs::path withoutTrailingSeparator(fs::path path) {
  std::string text = narrowPath(path);
  if (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
    text.pop_back();
    return widePath(text);
  }
  return path;
}

}  // namespace

std::string Database::Impl::productName() const {
  const std::string stem = narrowPath(mPath.stem());
  return stem.size() >= kListTypeSuffixLength ? stem.substr(0, stem.size() - kListTypeSuffixLength)
                                              : std::string();
}

// ---- The observer

void Database::Impl::attachFilesystemObserver(std::unique_ptr<AM_Platform::FolderWatcher> watcher) {
  mObserver.reset();
  mObserver = std::make_unique<AM_FilesystemObserver>(std::move(watcher), *this);
  refreshWatchedFolders();
}

std::size_t Database::Impl::watchedFolderCount() const {
  return mObserver ? mObserver->watchedCount() : 0;
}

void Database::Impl::deliverFileSystemEvents() {
  if (!mObserver) return;
  try {
    mObserver->deliver();
  } catch (const std::exception& e) {
    // The editor's timer must go on; the next scan reads what the events did not bring.
    AM_STD::debugPrintf("ERROR: file system changes could not be applied: %s", e.what());
    mRescanPending = true;
  }
}

// ---- Listener operations

bool Database::Impl::blockedEvent(const std::string& line) {
  if (mStatus == kStatusReady) return false;
  AM_STD::debugPrintf("%s", line);
  mRescanPending = true;
  return true;
}

void Database::Impl::created(const fs::path& path, int kind) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-creation of '{}' blocked.", narrowPath(path)))) return;
  if (kind == AM_FilesystemObserver::kFolder) {
    mTreeChangedMark = true;
    mRescanWantedMark = true;
    return;
  }
  if (kind != AM_FilesystemObserver::kFile) return;
  const int type = determinteTypeFromFile(path, productName()).type;
  if (type != AM_Clipboard::kMainPreset && type != AM_Clipboard::kHostPreset) return;
  if (presetIDForFile(path)) return;
  addPreset(path.parent_path(), narrowPath(path.stem()), narrowPath(path.extension()));
  mPresetsChangedMark = true;
  mFoldersChangedMark = true;
}

void Database::Impl::removed(const fs::path& path, int kind) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-removal of '{}' blocked.", narrowPath(path)))) return;
  if (kind == AM_FilesystemObserver::kFile) {
    if (const std::optional<std::int64_t> id = presetIDForFile(path)) removePreset(*id, false);
    mPresetsChangedMark = true;
    mFoldersChangedMark = true;
  } else if (kind == AM_FilesystemObserver::kFolder) {
    removePresetFolder(withoutTrailingSeparator(toDatabasePath(path)));
    mFoldersChangedMark = true;
    mTreeChangedMark = true;
  }
}

void Database::Impl::modified(const fs::path& path, int kind) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-modification of '{}' blocked.", narrowPath(path)))) return;
  if (kind != AM_FilesystemObserver::kFile) return;
  if (const std::optional<std::int64_t> id = presetIDForFile(path)) {
    updatePresetFile(*id, path);
    mPresetsChangedMark = true;
  }
}

void Database::Impl::nameChanged(const fs::path& oldPath, const fs::path& newPath, int kind) {
  relocated(oldPath, newPath, kind, false);
}

void Database::Impl::moved(const fs::path& oldPath, const fs::path& newPath, int kind) {
  relocated(oldPath, newPath, kind, true);
}

void Database::Impl::relocated(const fs::path& oldPath, const fs::path& newPath, int kind,
                               bool toOtherFolder) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-{} of '{}' to '{}' blocked.",
                               toOtherFolder ? "moving" : "renaming", narrowPath(oldPath),
                               narrowPath(newPath))))
    return;
  if (kind == AM_FilesystemObserver::kFile) {
    if (const std::optional<std::int64_t> id = presetIDForFile(oldPath)) {
      if (toOtherFolder)
        movePreset(*id, toDatabasePath(newPath.parent_path()));
      else
        renamePreset(*id, narrowPath(newPath.stem()));
      mPresetsChangedMark = true;
      mFoldersChangedMark = true;
    }
  } else if (kind == AM_FilesystemObserver::kFolder) {
    movePresetFolder(withoutTrailingSeparator(toDatabasePath(oldPath)),
                     withoutTrailingSeparator(toDatabasePath(newPath)), true);
    mTreeChangedMark = true;
  }
}

void Database::Impl::beginEvents() {
  if (!holdsLock() || mRescanPending) return;
  mPresetsChangedMark = mFoldersChangedMark = mTreeChangedMark = mRescanWantedMark = false;
  mEventBatch = true;
}

void Database::Impl::endEvents(bool inconclusive) {
  mEventBatch = false;
  if (!holdsLock()) return;
  if (mRescanPending) {
    if (mStatus != kStatusReady) {
      AM_STD::debugPrintf("NOTE: file system changes blocked by database scan.");
      return;
    }
    // Kept when the rescan cannot start yet: the timer starts it later.
    if (startRescan(false, false, 0)) mRescanPending = false;
  }
  if (inconclusive) {
    AM_STD::debugPrintf("NOTE: Encountered inconclusive filesystem event, rescan is required.");
    rebuildFolderCache();
    return;
  }
  if (mTreeChangedMark) {
    mTreeChangedMark = false;
    rebuildFolderCache();
    notifyFoldersRebuilt();
  }
  if (mPresetsChangedMark) {
    mPresetsChangedMark = false;
    notifyByBroadcastRule(nullptr, &DatabaseUpdatesDelegate::databasePresetsChanged);
  }
  if (mFoldersChangedMark) {
    mFoldersChangedMark = false;
    notifyByBroadcastRule(nullptr, &DatabaseUpdatesDelegate::databaseFolderContentsChanged);
  }
  if (mRescanWantedMark) {
    mRescanWantedMark = false;
    startRescan(false, false, 1);
  }
}

// ---- Files of a sound-set install

void Database::Impl::applyFileChanges(const std::vector<fs::path>& changedFiles,
                                      const std::vector<fs::path>& newFiles,
                                      FileChangeProgress progress) {
  std::lock_guard lock(mLibraryMutex);
  // A connection of its own: the editor's statements must not join this transaction (nor be
  // rolled back with it), and the editor reads the rows as they were until it commits.
  const AM_Sqlite::Database connection = openWorkerConnection();
  const Writer writer{connection, false};
  const AM_Sqlite::ExclusiveUse use(connection, kScanWriteBudgetNanoseconds);
  AM_Sqlite::TransactionGuard transaction(connection,
                                          AM_Sqlite::TransactionGuard::Begin::Immediate);
  const int last = int(changedFiles.size() + newFiles.size()) - 1;
  int counter = 0;
  const auto refused = [](const fs::path& file) {
    return AM_Sqlite::sqlite_exception("the row of '" + narrowPath(file) +
                                       "' could not be written");
  };
  try {
    for (const fs::path& file : changedFiles) {
      const std::optional<std::int64_t> id = presetIDForFileOn(connection, file);
      if (!id) continue;
      if (!deletePresetRowsOn(connection, *id, true)) throw refused(file);
      const std::optional<std::int64_t> added = addPresetFileWith(writer, file, *id);
      if (added && *added < 0) throw refused(file);
      if (progress) progress(last, counter);
      ++counter;
    }
    for (const fs::path& file : newFiles) {
      const std::optional<std::int64_t> added = addPresetWith(
          writer, file.parent_path(), narrowPath(file.stem()), narrowPath(file.extension()));
      if (added && *added < 0) throw refused(file);
      if (progress) progress(last, counter);
      ++counter;
    }
    transaction.end();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    if (transaction.isOpen()) transaction.rollback();
    AM_STD::debugPrintf("could not rescan presets, error: %s\n", e.what());
  }
}

}  // namespace AM_Presets
