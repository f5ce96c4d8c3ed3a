// The scan body that the scan thread runs: it walks the library roots into a new folder tree,
// collects and reads the preset files, writes every row in one transaction and ends by marking
// the library ready. Its statistics and timing lines appear with the profile flag.
#include "AM_PresetScan.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

constexpr double kSlowScanSeconds = 60.0;
constexpr std::uint64_t kSlowScanSliceNanoseconds = 100000000ull;

const struct {
  const char* indent;
  const char* label;
  const char* sql;
} kLibraryCounts[] = {
    {"  ", "presets", "SELECT COUNT(*) FROM main.presets;"},
    {"    ", "qvp", "SELECT COUNT(*) FROM main.presets WHERE format=1;"},
    {"    ", "other", "SELECT COUNT(*) FROM main.presets WHERE NOT format=1;"},
    {"  ", "tags in presets", "SELECT COUNT(*) FROM main.tagMap;"},
    {"    ", "fav", "SELECT COUNT(*) FROM main.tagMap WHERE tagID > 0 AND tagID < 10000;"},
    {"    ", "junk", "SELECT COUNT(*) FROM main.tagMap WHERE tagID = 0;"},
    {"    ", "other", "SELECT COUNT(*) FROM main.tagMap WHERE tagID >= 10000;"},
    {"  ", "search entries", "SELECT COUNT(*) FROM main.searchHistory;"},
    {"  ", "saved searches", "SELECT COUNT(*) FROM main.savedSearches;"},
    {"  ", "fav dump cache", "SELECT COUNT(*) FROM main.favDump;"},
    {"  ", "soundbanks cnt", "SELECT COUNT(DISTINCT bank) FROM main.presets;"},
};

void waitForSlowScan(std::uint64_t start, const std::atomic<bool>& abortRequest) {
  const int seconds = slowScanWaitSeconds(double(monotonicNanoseconds() - start) * 1e-9);
  const std::uint64_t deadline = monotonicNanoseconds() + std::uint64_t(seconds) * 1000000000ull;
  // Waited in slices, so that closing the library does not wait a minute for it.
  while (!abortRequest && monotonicNanoseconds() < deadline)
    sleepUntil(std::min(deadline, monotonicNanoseconds() + kSlowScanSliceNanoseconds));
}

}  // namespace

void Database::Impl::publishScanProgress(float progress) {
  if (progress == mScanProgress.load(std::memory_order_relaxed)) return;
  mScanProgress.store(progress, std::memory_order_relaxed);
  if (mScanProgressWatcher) mScanProgressWatcher(progress);
}

int slowScanWaitSeconds(double elapsedSeconds) {
  if (!(elapsedSeconds < kSlowScanSeconds)) return 0;
  return int(kSlowScanSeconds - double(std::int64_t(std::max(elapsedSeconds, 0.0))));
}

AM_Sqlite::Database Database::Impl::openWorkerConnection() {
  if (mInMemory) return mConnection;
  AM_Sqlite::Database connection = AM_Sqlite::openDatabase(mPath);
  // Set first: preparing even a pragma reads the schema, which waits while another connection
  // recovers or checkpoints the write-ahead log; without the timeout the scan failed at once.
  AM_Sqlite::setBusyTimeout(connection, kWorkerBusyMilliseconds);
  AM_Sqlite::exec(connection, "PRAGMA foreign_keys=OFF");
  AM_Sqlite::exec(connection, "PRAGMA synchronous=3");
  if (!mTagsDatabasePath.empty())
    AM_Sqlite::attachDatabase(connection, mTagsDatabasePath, "tagsDB");
  return connection;
}

void Database::Impl::logLibraryStatistics() {
  AM_STD::debugPrintf("preset library stats");
  for (const auto& count : kLibraryCounts)
    countAndLog(count.indent, count.label, count.sql, scanConnection());
  AM_STD::debugPrintf("scanning presets:");
}

void Database::Impl::logScanStatistics() {
  const ScanStatistics& s = mScanStatistics;
  const double files = s.parsedFiles > 0 ? double(s.parsedFiles) : 1.0;
  const double whole = s.scan.total > 0 ? s.scan.total : 1.0;
  AM_STD::debugPrintf("  scan   time min %.6f avg %.6f max %.6f total %.4f", s.scan.minimum,
                      s.scan.total / files, s.scan.maximum, s.scan.total);
  AM_STD::debugPrintf("  load   time min %.6f avg %.6f max %.6f total %.4f(%.1f)", s.load.minimum,
                      s.load.total / files, s.load.maximum, s.load.total,
                      s.load.total / whole * 100.0);
  AM_STD::debugPrintf("  parse  time min %.6f avg %.6f max %.6f total %.4f(%.1f)", s.parse.minimum,
                      s.parse.total / files, s.parse.maximum, s.parse.total,
                      s.parse.total / whole * 100.0);
}

bool Database::Impl::runScan(int schemaCheck, bool profile, bool slowScan, int mode) {
  // A scan without the tags would drop every mark and tag it cannot place: ended as failed.
  if (!taxonomyLoaded()) throw std::runtime_error("the library's tag list is not loaded");
  std::lock_guard lock(mLibraryMutex);
  mScanConnection = openWorkerConnection();
  // The entries are released whichever way the scan ends, the connection last.
  ScopeExit release{[this] {
    std::vector<PresetScanEntry>().swap(mScanEntries);
    mScanConnection.reset();
  }};
  if (profile) logLibraryStatistics();
  publishScanProgress(0.0f);
  // However the scan ends, none runs any more.
  ScopeExit finished{[this] { publishScanProgress(1.0f); }};
  mScanRunning = true;
  mScanStatistics = {};
  const std::uint64_t start = monotonicNanoseconds();

  // The walk fills a tree of its own; readers keep the published one until it is finished.
  mScanTreeValid = false;
  if (mScanEntries.capacity() < kReservedScanEntries) mScanEntries.reserve(kReservedScanEntries);
  auto tree = std::make_shared<PresetDirCacheNode>();
  mUnreadFolders.clear();
  for (const LibraryRoot& root : mRoots) {
    std::error_code error;
    const fs::path folder = fs::absolute(root.fileSystemPath, error);
    if (!error && fs::is_directory(folder, error)) {
      try {
        walkFolder(*tree, folder, root.databasePath, folder, root.databasePath, true, *tree);
      } catch (const std::exception& e) {
        AM_STD::debugPrintf("%s", fmt::format("ERROR: during directory scan '{}' - {}",
                                              narrowPath(folder), e.what()));
        AM_STD::debugPrintf("       preset browser content might not be correct.");
        mUnreadFolders.push_back(root.databasePath);
      }
      logTiming("scan directories", start);
    } else {
      // A root that is not there (a drive not mounted): its presets' marks wait in the dump.
      mUnreadFolders.push_back(root.databasePath);
    }
    if (mAbortRequest) return markScanAborted();
  }

  publishScanTree(tree);
  try {
    const AM_Sqlite::ExclusiveUse use(scanConnection(), kScanWriteBudgetNanoseconds);
    tree->store(scanConnection(), profile);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // The rows matter more than the stored folders: the next walk stores them again.
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }

  if (mStatus != kStatusReplacing) mStatus = kStatusReading;
  if (mode == 1) keepNewFilesOnly(mScanEntries);
  parseScanEntries(mScanEntries, profile);
  if (mAbortRequest) return markScanAborted();
  if (slowScan) waitForSlowScan(start, mAbortRequest);
  if (mAbortRequest) return markScanAborted();

  mStatus = kStatusReplacing;
  const std::uint64_t insertStart = monotonicNanoseconds();
  insertScanEntries(mScanEntries, profile, mode);
  mScanStatistics.insertSeconds = double(monotonicNanoseconds() - insertStart) * 1e-9;
  std::vector<PresetScanEntry>().swap(mScanEntries);

  if (schemaCheck == kSchemaNew && !mRoots.empty()) {
    const AM_Sqlite::ExclusiveUse use(scanConnection(), kScanWriteBudgetNanoseconds);
    const fs::path& first = mRoots.front().fileSystemPath;
    importOldFavouritesOn(scanConnection(), first / "Junk.db.txt", 0, profile);
    importOldFavouritesOn(scanConnection(), first / "Favourites.db.txt", 1, profile);
  }
  AM_STD::debugPrintf("preset scan completed in %.3f seconds.",
                      double(monotonicNanoseconds() - start) * 1e-9);
  if (profile) logScanStatistics();

  // In a library in memory the scan shares the editor's connection: these changes must not
  // become part of a transaction of the editor's statements (execAlone).
  try {
    AM_Sqlite::execAlone(scanConnection(),
                         "UPDATE main.globals SET tagCreate = (SELECT creation FROM "
                         "tagsDB.tagGlobals);",
                         kScanWriteBudgetNanoseconds);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // The rows are written; the next start finds the tags out of step and scans once more.
    AM_STD::debugPrintf("the preset scan could not note its tags database: sqlite error:%s\n",
                        e.what());
  }
  bumpChangeCounterOn(scanConnection(), true);
  mScanFailed = false;
  publishScanProgress(1.0f);
  mStatus = kStatusReady;
  AM_Sqlite::execAlone(scanConnection(), "UPDATE main.globals SET scan=0;",
                       kScanWriteBudgetNanoseconds);
  mScanRunning = false;
  return true;
}

}  // namespace AM_Presets
