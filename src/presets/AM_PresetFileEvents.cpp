// How a preset library follows changes on disk between scans: the file-system listener
// operations (created, removed, modified, renamed and moved files and folders, told in batches
// by an observer on the editor's timer), which become edits of the rows and notifications of
// the preset lists, and the application of the files a sound-set install changed or added.
//
// While the library is not ready (a scan runs) an event only asks for a rescan, which starts
// when the library is ready again; the rescan reads everything anew, so nothing is lost.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "AM_DatabaseUpdatesDelegate.h"
#include "AM_DebugLog.h"
#include "AM_FolderWatcher.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFormat.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

constexpr std::size_t kListTypeSuffixLength = 8;  // "_Presets" of "<product>_Presets"
// The share of a timer step (25 ms) that reading and applying file-system events may take.
constexpr std::uint64_t kEventBudgetNanoseconds = 12000000ull;

// The format a row of the file would have (0: the file is stored in no row).
int storedFormat(const fs::path& path) {
  return path.has_extension() ? formatOfFile(path) : kFormatNone;
}

// The index in the group "Favourites" of a mark's tag (the marks' tag IDs are their indexes).
int markIndexOf(std::int32_t tagID) { return int(tagID); }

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
  try {
    // A bounded share of the timer step: thousands of files copied in at once are applied over
    // the following steps, so the editor never stops for them.
    const bool told = mObserver && mObserver->deliver(kEventBudgetNanoseconds);
    if (!told && removalsDue()) {
      beginEvents();
      endEvents(false);
    }
  } catch (const std::exception& e) {
    // The editor's timer must go on; the next scan reads what the events did not bring.
    AM_STD::debugPrintf("ERROR: file system changes could not be applied: %s", e.what());
    mRescanPending = true;
  }
}

// ---- Listener operations

bool Database::Impl::blockedEvent(const std::string& line) {
  // Without the tags a file read again would lose its tags: the change waits like one that
  // comes during a scan.
  if (mStatus == kStatusReady && taxonomyLoaded()) return false;
  AM_STD::debugPrintf("%s", line);
  mRescanPending = true;
  return true;
}

bool Database::Impl::removalsDue() const {
  const std::uint64_t now = monotonicNanoseconds();
  return std::any_of(mPendingRemovals.begin(), mPendingRemovals.end(),
                     [now](const auto& removal) { return removal.second <= now; });
}

void Database::Impl::readFileIntoLibrary(const fs::path& path) {
  // Temporary files of editors and copy tools ("X.qvp.tmp", ".X.qvp.Ab12Cd") and backups
  // ("X.qvp~", "X.qvp.bkp") are no preset files; nor is a file that is gone again.
  if (storedFormat(path) == kFormatNone) return;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  const int type = determinteTypeFromFile(path, productName()).type;
  if (type != AM_Clipboard::kMainPreset && type != AM_Clipboard::kHostPreset) return;
  if (const std::optional<std::int64_t> id = presetIDForFile(path)) {
    // A file replaced by a new one of the same name (an editor's or our own safe save): read
    // again, its marks kept.
    if (rereadPresetFile(*id, path)) mPresetsChangedMark = true;
    return;
  }
  addPreset(path.parent_path(), narrowPath(path.stem()), narrowPath(path.extension()));
  mPresetsChangedMark = true;
  mFoldersChangedMark = true;
}

bool Database::Impl::rereadPresetFile(std::int64_t presetID, const fs::path& file) {
  // A file that cannot be read now keeps its row as it was: the marks stay with a row.
  return inOneTransaction(
      [&] {
        if (!deletePresetRows(presetID, true)) return false;
        const std::optional<std::int64_t> added = addPresetFile(file, presetID);
        return added && *added >= 0;
      },
      "sqlite error:%s\n");
}

bool Database::Impl::inOneTransaction(const std::function<bool()>& steps,
                                      const std::function<void(const std::exception&)>& failed) {
  AM_Sqlite::TransactionGuard transaction(mConnection);
  try {
    if (steps()) {
      transaction.end();
      return true;
    }
    transaction.rollback();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    if (!transaction.isOpen()) throw;  // the commit failed (and was rolled back)
    transaction.rollback();
    failed(e);
  }
  return false;
}

bool Database::Impl::inOneTransaction(const std::function<bool()>& steps, const char* failure) {
  return inOneTransaction(
      steps, [failure](const std::exception& e) { AM_STD::debugPrintf(failure, e.what()); });
}

void Database::Impl::scheduleRemoval(const fs::path& path) {
  mPendingRemovals[path] = monotonicNanoseconds() + mRemovalDelay;
}

void Database::Impl::applyDueRemovals() {
  const std::uint64_t now = monotonicNanoseconds();
  for (auto it = mPendingRemovals.begin(); it != mPendingRemovals.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    const fs::path path = it->first;
    it = mPendingRemovals.erase(it);
    std::error_code error;
    if (fs::exists(path, error)) {
      // Put back in the meantime (the new file of a safe save): read again, marks kept.
      readFileIntoLibrary(path);
      continue;
    }
    if (const std::optional<std::int64_t> id = presetIDForFile(path)) forgetPresetKeepingMarks(*id);
    mPresetsChangedMark = true;
    mFoldersChangedMark = true;
  }
}

bool Database::Impl::forgetRowsKeepingMarks(const std::function<void()>& keepAside,
                                            const std::function<bool()>& remove) {
  // The marks go aside and the rows go together or not at all: a mark kept while its row stays
  // could later be given to a copy of the preset.
  if (inOneTransaction(
          [&] {
            keepAside();
            return remove();
          },
          "the marks of presets that left the library could not be kept: sqlite error:%s\n"))
    return true;
  // The rows stay until a rebuild, which keeps their marks aside itself.
  mRescanPending = true;
  return false;
}

void Database::Impl::forgetPresetKeepingMarks(std::int64_t presetID) {
  forgetRowsKeepingMarks([&] { keepMarkAsideOn(mConnection, presetID); },
                         [&] { return removePreset(presetID, false); });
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
  mPendingRemovals.erase(path);
  readFileIntoLibrary(path);
}

void Database::Impl::removed(const fs::path& path, int kind) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-removal of '{}' blocked.", narrowPath(path)))) return;
  if (kind == AM_FilesystemObserver::kFile) {
    // The row goes only when the file stays away: an editor that deletes a preset and writes
    // it anew, or renames it away and writes the new one, must not cost it its marks.
    if (presetIDForFile(path)) {
      scheduleRemoval(path);
      return;
    }
    mPresetsChangedMark = true;
    mFoldersChangedMark = true;
  } else if (kind == AM_FilesystemObserver::kFolder) {
    // Moved out of the library (or deleted outside the browser): the marks of its presets wait
    // for them to come back.
    const fs::path folder = withoutTrailingSeparator(toDatabasePath(path));
    forgetRowsKeepingMarks([&] { keepFolderMarksAsideOn(mConnection, folder); },
                           [&] { return removePresetFolder(folder); });
    mFoldersChangedMark = true;
    mTreeChangedMark = true;
  }
}

void Database::Impl::modified(const fs::path& path, int kind) {
  if (!holdsLock()) return;
  if (blockedEvent(fmt::format("-modification of '{}' blocked.", narrowPath(path)))) return;
  if (kind != AM_FilesystemObserver::kFile) return;
  mPendingRemovals.erase(path);
  readFileIntoLibrary(path);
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
  if (kind == AM_FilesystemObserver::kFolder) {
    movePresetFolder(withoutTrailingSeparator(toDatabasePath(oldPath)),
                     withoutTrailingSeparator(toDatabasePath(newPath)), true);
    mTreeChangedMark = true;
    return;
  }
  if (kind != AM_FilesystemObserver::kFile) return;
  const std::optional<std::int64_t> id = presetIDForFile(oldPath);
  if (!id) return;
  mPendingRemovals.erase(newPath);
  const int format = storedFormat(newPath);
  if (format == kFormatNone || format != storedFormat(oldPath) ||
      toDatabasePath(newPath.parent_path()).empty()) {
    // Renamed to a name that is no preset of the same format ("X.qvp.bkp" of a safe save,
    // "X.qvp~" of an editor) or out of the library: gone, unless a file of the old name comes
    // back soon.
    scheduleRemoval(oldPath);
    return;
  }
  if (const std::optional<std::int64_t> target = presetIDForFile(newPath);
      target && *target != *id) {
    // Renamed over another preset: that row stays and is read again from the file; it takes
    // the mark of the moved one when it has none of its own.
    const std::optional<std::int32_t> mark = tagsInRange(*id);
    if (mark && !tagsInRange(*target)) replaceTagInRange(*target, markIndexOf(*mark));
    removePreset(*id, false);
    readFileIntoLibrary(newPath);
    mPresetsChangedMark = true;
    mFoldersChangedMark = true;
    return;
  }
  // One rename(2) may move and rename the file at once: the row takes both.
  if (toOtherFolder)
    movePreset(*id, toDatabasePath(newPath.parent_path()), narrowPath(newPath.stem()));
  else
    renamePreset(*id, narrowPath(newPath.stem()));
  mPresetsChangedMark = true;
  mFoldersChangedMark = true;
}

void Database::Impl::beginEvents() {
  if (!holdsLock() || mRescanPending) return;
  mPresetsChangedMark = mFoldersChangedMark = mTreeChangedMark = mRescanWantedMark = false;
  mEventBatch = true;
  // One transaction for the batch: one commit and one sync to the disk instead of several per
  // file. Edits that bring their own transaction become savepoints of it.
  if (mStatus == kStatusReady && !mEventTransaction) {
    try {
      // The rows a batch writes mirror files on the disk, which any scan reads again: their
      // commit need not wait for the disk (a sync under a copy of thousands of files takes tens
      // of milliseconds of the editor's step). The database stays whole; a power cut may only
      // cost the last batch, which the next scan brings back.
      AM_Sqlite::exec(mConnection, "PRAGMA synchronous=1");
      mEventTransaction.emplace(mConnection);
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
  }
}

void Database::Impl::endEvents(bool inconclusive) {
  if (mEventTransaction && holdsLock() && mStatus == kStatusReady && taxonomyLoaded())
    applyDueRemovals();
  mEventBatch = false;
  if (mEventTransaction) {
    try {
      mEventTransaction->end();
    } catch (const AM_Sqlite::sqlite_exception& e) {
      // Rolled back: a rescan reads what the batch would have written.
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
      mRescanPending = true;
    }
    mEventTransaction.reset();
    try {
      AM_Sqlite::exec(mConnection, "PRAGMA synchronous=3");
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
  }
  if (!holdsLock()) return;
  bool rescanStarted = false;
  if (mRescanPending) {
    if (mStatus != kStatusReady) {
      AM_STD::debugPrintf("NOTE: file system changes blocked by database scan.");
      return;
    }
    // Kept when the rescan cannot start yet: the timer starts it later.
    rescanStarted = startRescan(false, false, 0);
    if (rescanStarted) mRescanPending = false;
  }
  if (inconclusive) {
    AM_STD::debugPrintf("NOTE: Encountered inconclusive filesystem event, rescan is required.");
    // Events were lost: only reading the whole library again brings it in line with its
    // folders. The rescan walks the folders itself (on its thread); until it can start, the
    // folder cache is rebuilt here and the rescan is pending.
    if (rescanStarted || (mStatus == kStatusReady && startRescan(false, false, 0))) return;
    rebuildFolderCache();
    mRescanPending = true;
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
  // Read without the tags, the changed files would lose theirs in the library.
  if (!taxonomyLoaded())
    throw std::runtime_error(
        "the preset library's tag list is not loaded; the files are read "
        "at its next scan");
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
