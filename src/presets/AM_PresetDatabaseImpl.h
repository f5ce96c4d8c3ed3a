#pragma once
// The preset library behind one AM_Presets::Database handle: the connection to its database
// file with the tags database attached as "tagsDB", the lock file that makes one process the
// library's owner, the library roots, the tag taxonomy, the status shown to the preset lists,
// the scan thread, the two folder trees and the listeners.
//
// Schema version 8 of the main database (WAL journal, synchronous level 3):
//   main.presets(presetID, name, format, path, last, author, desc, use, bank)
//   main.tagMap(presetID, tagID)      tagID 0 junk, 1..9999 favourite marks, 10000+ meta tags
//   main.globals: one row (version, product, creation, lastUp, count, dbcc, scan, tagCreate)
//   main.dirCache, main.favDump, and the tables of the search lists
//   main.presetPrints, main.favDumpPrints, main.keptMarks (AM_PresetPrints.cpp): made when first
//   needed, so a database of an earlier release opens as it is and gains them on its first use
//
// Life: construct (connection and pragmas) -> setUp once on the editor thread (schema, tags
// database, taxonomy, lock, and the decision whether a scan starts) -> the editor's timer
// steps (onTimer) publish the status to the listeners -> destructor (stops a scan first).
//
// Ownership across processes: the lock file (database path + ".lock") is taken at set-up.
// Only its holder repairs, rebuilds or migrates the schema, rebuilds the tags database, dumps
// the favourite marks and scans; another process shows status 4 (another process owns the
// library) or 5 (its rows are being replaced) and follows the owner's changes through the
// change counter main.globals.dbcc. A database of a newer schema than 8 is opened read-only.
//
// Threads: [editor] for every operation unless its comment says otherwise. One scan thread
// at a time runs the scan body under the library mutex; besides the tables and the folder trees
// it writes only the status, the scan-running mark, the scan flag and the change counter.
//
// Connections: the editor's statements run on the library's connection. Work on other threads
// that writes many rows (the scan, applyFileChanges) runs on a connection of its own to the same
// file (a worker connection), so that none of the editor's statements joins its transaction and
// the editor goes on reading the rows as they were (WAL) while the new ones are written; only
// an edit of the editor meets the busy write lock, and SQLite refuses it ("database is locked")
// instead of waiting. A library in memory has one connection only: its worker holds that
// connection for itself (AM_Sqlite::ExclusiveUse) while it writes.
//
// The library mutex is taken before any transaction is begun, never inside one. The editor
// thread never waits for it while a scan holds it: a folder-cache rebuild or reload asked for
// then is done by the timer step once the scan has ended. The folder trees are published whole
// (a refill builds a new tree and swaps it in), so a reader never sees one half built.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "AM_FavouritesFile.h"
#include "AM_FileLock.h"
#include "AM_FileWriteWatch.h"
#include "AM_FilesystemObserver.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetScan.h"
#include "AM_SearchQuery.h"
#include "AM_Sqlite.h"
#include "AM_Tags.h"
#include "AM_TimerClient.h"
#include "PresetDirCacheNode.h"
#include "PresetListItem.h"
#include "PresetMetaData.h"

namespace AM_Presets {

class DatabaseUpdatesDelegate;

enum PresetLibraryStatus : int {
  kStatusNotSetUp = 0,
  kStatusSettingUp = 1,
  kStatusWalking = 2,     // an update scan walks the folders
  kStatusReading = 3,     // an update scan reads the collected files
  kStatusOtherOwner = 4,  // another process owns the library
  kStatusReplacing = 5,   // the rows are being replaced
  kStatusReady = 6,
};

enum PresetScanFlag : int {
  kScanIdle = 0,
  kScanFull = 1,       // a full scan runs (or was cut off)
  kScanUpdate = 2,     // an update scan runs (or was cut off)
  kScanAbandoned = 3,  // a scan stopped on request
};

// Schema versions checkSchemaVersion answers.
enum SchemaCheck : int { kSchemaNew = 0, kSchemaOlder = 1, kSchemaCurrent = 2 };

inline constexpr std::int64_t kSchemaVersion = 8;
// How long the scan thread waits for the editor's statements to finish before it writes.
inline constexpr std::uint64_t kScanWriteBudgetNanoseconds = 10000000000ull;
// How long a worker connection waits for another connection's write lock.
inline constexpr int kWorkerBusyMilliseconds = 10000;
// How long a statement of the editor waits for another connection's write lock (another
// process's edit, a scan committing its rows) before it gives up: an edit that gave up at once
// would be lost.
inline constexpr int kEditorBusyMilliseconds = 5000;
// Room for this many scan entries is made before a walk.
inline constexpr std::size_t kReservedScanEntries = 30000;
inline constexpr std::int64_t kFirstMetaTagID = 10000;  // below: favourite and junk marks
// How many marks of presets that left the library are kept for their return (main.keptMarks).
inline constexpr std::int64_t kKeptMarksLimit = 10000;

// Text columns of main.presets by field code: 1 author, 2 desc, 3 use, 4 name, 7 bank; any
// other code has no column (an empty name).
const char* fieldColumnName(int fieldCode);

// A prepared statement kept with its SQL text, prepared on use and released after each use.
struct StatementHolder {
  AM_Sqlite::StatementPtr statement{nullptr, AM_Sqlite::deleteStatement};
  AM_Sqlite::Database connection;
  int cursor = 0;
  const char* sql = nullptr;

  // Prepares the statement when there is none, else resets it and clears its bindings; the
  // cursor becomes 1 (the first parameter).
  void reset();
  // Column reads at the cursor, which then advances (readers set it to 0 first).
  std::int64_t nextInt64();
  std::string nextText();
  // Finalizes the statement.
  void release() { statement.reset(); }
};

struct LibraryRoot {
  std::filesystem::path databasePath;
  std::filesystem::path fileSystemPath;
};

// Orders two list entries (the browser's sort predicates).
using PresetOrder =
    std::function<bool(const PresetListItem::Data& first, const PresetListItem::Data& second)>;
using PresetList = std::vector<std::unique_ptr<PresetListItem::Data>>;

// Called by applyFileChanges after each applied file with (last index, current index).
using FileChangeProgress = std::function<void(int last, int current)>;

// Minimum, maximum and total seconds of one measure over a scan's files.
struct ScanMeasure {
  double minimum = 0, maximum = 0, total = 0;
  void add(double seconds, bool first);
};
struct ScanStatistics {
  int parsedFiles = 0;
  ScanMeasure scan, load, parse;
  double insertSeconds = 0;  // the transaction that writes the rows, from BEGIN to its end
};

// The library mutex: a plain mutex that keeps, for threads other than a scan thread, the
// longest time one of them waited for it (the scan holds it for its whole run, so a wait of the
// editor thread would freeze the editor).
class LibraryMutex {
 public:
  void lock();
  bool try_lock() { return mMutex.try_lock(); }
  void unlock() { mMutex.unlock(); }
  // [any]
  std::uint64_t longestWaitNanoseconds() const { return mLongestWait.load(); }
  // [scan thread] Marks the calling thread as a scan thread, whose waits are not kept.
  static void markScanThread();

 private:
  std::mutex mMutex;
  std::atomic<std::uint64_t> mLongestWait{0};
};

class Database::Impl final : public AM_TimerClient, public AM_FilesystemObserver::Listener {
 public:
  // Opens the connection on the database file, sets a busy timeout, foreign_keys off,
  // synchronous 3 and the WAL journal (tried again while another process switches it). Throws
  // the SQLite error when opening or a pragma fails; a file that is damaged or no database is
  // kept for the set-up, which moves it aside (damageReport).
  Impl(Database* owner, const std::filesystem::path& databasePath);
  // Detaches the file-system observer, stops a running scan and waits for it, then releases
  // everything; the lock file last but one, the connection last (statements still held
  // elsewhere keep it open).
  ~Impl() override;

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- Opening and set-up (AM_PresetDatabaseOpen.cpp)

  // The set-up, once per library: lock, damage check, tags database and taxonomy, schema,
  // favourites dump, index repair, search lists, and the decision between ready, an update
  // scan and a full scan. True when the library is ready or a scan thread was started; false
  // when it was set up already (the search lists are then reloaded), when another process owns
  // the library, or when the set-up failed (logged; the library then answers from the database
  // as it is). Without a taxonomy (a tag list that cannot be compiled and no tags database
  // from before) nothing is scanned or replaced, so no mark and no tag is lost. A damaged file
  // is moved aside and the library built anew, with the marks that could be read from it.
  // With scanOnStartup the owner also watches its folders (a file-system observer on the
  // system's watcher), so that files copied into them reach the library between scans.
  bool setUp(const std::filesystem::path& tagsFile, const std::filesystem::path& nksMapFile,
             bool profile, bool scanOnStartup, bool slowScan);
  // Reads, makes or replaces main.globals: kSchemaNew, kSchemaOlder (dropped) or kSchemaCurrent.
  int checkSchemaVersion();
  // Drops main.presets and main.tagMap (when main.presets exists) and creates them anew with
  // their indexes. True when main.presets existed. Errors throw.
  bool rebuildPresetTables();
  // True when the presets were scanned against the attached tags database's creation time.
  bool tagsInSync();
  // True when the tags database is attached and its taxonomy holds the marks: what a scan needs
  // to keep the marks and the tags of the presets.
  bool taxonomyLoaded() const;
  // The owner's message about a damaged database file that was moved aside, once it was; take
  // gives it once (the editors of the process share the library, the user hears of it once).
  const std::optional<std::string>& damageReport() const { return mDamageReport; }
  std::optional<std::string> takeDamageReport() {
    std::optional<std::string> report;
    report.swap(mDamageReport);
    return report;
  }
  // Takes the library over when its owner has gone (the lock file is free again): the owner's
  // part of the set-up runs, with a recovery scan when the scan flag or the tags ask for one.
  // True when this process took it over.
  bool takeOverIfFree();
  // Takes the taxonomy over as the library's and fills it from the attached tags database.
  void adoptTagDescription(std::unique_ptr<AM_Tags::Description> taxonomy,
                           const AM_Sqlite::Database& connection);
  // Asks a running scan to stop and joins it. Not from the scan thread.
  void abortScanAndWait();
  // [any] Asks the scan to stop at its next look without waiting for it; a new scan thread
  // starts without the request.
  void requestScanStop() { mAbortRequest = true; }
  // The library's search lists (before the set-up; the set-up makes the history and the saved
  // searches when none were given).
  void setSearchLists(std::unique_ptr<SearchLists> lists) { mSearchLists = std::move(lists); }
  SearchLists* searchLists() const { return mSearchLists.get(); }
  // Watches the library's folders through the watcher (replacing an observer attached before)
  // and tells their changes to this library on the timer steps. A failure to watch some folders
  // is logged; the others are watched.
  void attachFilesystemObserver(std::unique_ptr<AM_Platform::FolderWatcher> watcher);
  bool hasFilesystemObserver() const { return mObserver != nullptr; }
  std::size_t watchedFolderCount() const;
  // True while a file event is still to be applied: one the observer has not told yet, or the
  // row of a removed file waiting for its file to come back. [the editor's thread]
  bool fileEventsWaiting() const {
    return !mPendingRemovals.empty() || (mObserver && mObserver->holdsUntoldChanges());
  }

  // True when this process holds the lock file; the second form takes it when it is free
  // (never for a read-only library).
  bool holdsLock() const { return mInMemory || mLock.isHeld(); }
  bool holdsOrTakesLock();
  // True for a database of a newer schema: nothing is written to it.
  bool isReadOnly() const { return mReadOnly; }

  void addRoot(const std::filesystem::path& databasePath,
               const std::filesystem::path& fileSystemPath);
  const std::vector<LibraryRoot>& roots() const { return mRoots; }

  const AM_Sqlite::Database& connection() const { return mConnection; }
  Database* database() const { return mDatabase; }
  const AM_Tags::Description& taxonomy() const { return *mTaxonomy; }
  const std::filesystem::path& lockPath() const { return mLock.path(); }
  // [any]
  int status() const { return mStatus.load(); }
  int publishedStatus() const { return mPublishedStatus; }
  bool scanRunning() const { return mScanRunning.load(); }
  bool hasScanThread() const { return mScanThread.joinable(); }
  // [any] The scan's progress from 0 to 1: the files read over the files found (0 while the walk
  // finds them); 1 once every file is read, and while no scan runs. One lock-free word, never
  // lower than its last value during one scan.
  float scanProgress() const { return mScanProgress.load(std::memory_order_relaxed); }
  // [editor] Called with each new value once it is readable, on the thread that publishes it (the
  // editor's as a scan thread starts, then the scan thread): tools and tests that follow a scan,
  // or hold it at a value. Set it only while no scan runs; an empty function removes it.
  void setScanProgressWatcher(std::function<void(float)> watcher) {
    mScanProgressWatcher = std::move(watcher);
  }
  std::int64_t changeCount() const { return mChangeCount.load(); }
  std::int64_t schemaVersion() const { return mSchemaVersion; }
  // The next free preset ID that the last insert without a given ID left.
  std::int64_t nextPresetID() const { return mNextPresetID.load(); }
  // A change on disk waits for a rescan (set by the file-system events).
  void setRescanPending(bool pending) { mRescanPending = pending; }
  bool rescanPending() const { return mRescanPending.load(); }

  // ---- Status and listeners (AM_PresetDatabaseStatus.cpp)

  void addListener(DatabaseUpdatesDelegate* list, AM_TimerHost& editorTimer);
  void removeListener(DatabaseUpdatesDelegate* list);
  std::size_t listenerCount() const;
  std::vector<DatabaseUpdatesDelegate*> listeners() const;
  // databasePresetsChanged / databaseFolderContentsChanged: while a status broadcast runs, to
  // the requester only; otherwise to every listener.
  void notifyUpdatesBegin(DatabaseUpdatesDelegate* requester);
  void notifyUpdatesEnd(DatabaseUpdatesDelegate* requester);
  // databaseSearchesChanged / databaseSearchUpdated to every listener.
  void notifySearchesChanged();
  void notifySearchUpdated();
  // databaseFoldersChanged (rebuild) to every listener.
  void notifyFoldersRebuilt();
  // Tells the listeners the status when it changed since the last time.
  void publishStatus();
  // The timer step: tells the file-system events that arrived, follows the scan flag, joins a
  // finished scan, starts a deferred rescan, does a folder-cache rebuild or reload that had to
  // wait for a scan, publishes the status. Always true (the library stays in the timer).
  bool onTimer();
  bool timerTask() override { return onTimer(); }
  // [editor] Whether the timer step reads the scan flag: unless the last read found it idle and
  // nobody has written the library's files since.
  bool scanFlagMayHaveChanged();
  // [constructor, timer] Watches the database and its log for writes (none when a file is
  // missing: the steps then read the flag each time).
  void watchWrites();
  // Starts an update scan (mode 0 rebuild, 1 add new files only). False when the status is not
  // 6 or 1, a scan is marked as running, or another process owns the library. SQLite and
  // thread errors throw.
  bool startRescan(bool verbose, bool slowScan, int mode);
  // Installs (AM_PresetDatabaseInstall.cpp). [editor] An install writes into the library's
  // folders: scan flag 2 and status 2, published; the scan-running mark holds scans and the
  // flag check off meanwhile. False (nothing changed) unless the library is ready and owned by
  // this process; SQLite errors throw.
  bool beginInstallUpdate();
  // [editor] The install has ended: scan flag 0, status 6, published, mark off, folder cache
  // rebuilt, and every listener told about the installed content. A flag that cannot be
  // written yet (another process holds the write lock) is written by a later timer step, which
  // then does the rest; the library stays busy until then.
  void endInstallUpdate();
  // [scan thread] Ends a scan told to stop: scan flag 3, status 6, scan-running mark off.
  // Always false. Throws when the flag cannot be written (nothing else changes then).
  bool markScanAborted();
  // The change check of a preset list's timer step: the owner restarts an abandoned scan; a
  // change counter that moved without this process reloads the folder trees and tells the
  // listeners that the searches changed. True when it reloaded.
  bool pollDatabaseChanges(bool verbose, bool slowScan);

  // ---- Queries (AM_PresetDatabaseQueries.cpp)

  std::vector<std::int64_t> findPresetIDs(const std::string& name,
                                          const std::filesystem::path& file);
  std::optional<std::int64_t> findPresetID(const std::string& name, const std::string& extension,
                                           const std::filesystem::path& databaseFolder);
  std::optional<std::int64_t> presetIDForFile(const std::filesystem::path& file);
  // [any] The same on the given connection.
  std::optional<std::int64_t> findPresetIDOn(const AM_Sqlite::Database& connection,
                                             const std::string& name, const std::string& extension,
                                             const std::filesystem::path& databaseFolder);
  std::optional<std::int64_t> presetIDForFileOn(const AM_Sqlite::Database& connection,
                                                const std::filesystem::path& file);
  std::filesystem::path presetPath(std::int64_t presetID);
  std::string getBank(int fieldCode, std::int64_t presetID);
  std::unique_ptr<PresetListItem::Data> presetEntry(std::int64_t presetID);
  std::unique_ptr<PresetMetaData> presetMetaData(std::int64_t presetID);
  bool hasTag(std::int64_t presetID, std::int64_t tagID);
  std::int64_t countMetaTags(std::int64_t presetID);
  // The preset's favourite or junk mark (the range of the group "Favourites").
  std::optional<std::int32_t> tagsInRange(std::int64_t presetID);
  // Rows of presetID, name, path, format, tagID become records, sorted when an order is given.
  PresetList queryPresetList(const std::string& sql, const PresetOrder& order);
  PresetList queryPresetListBound(const std::string& sql, const std::vector<std::string>& values,
                                  const PresetOrder& order);
  std::int32_t queryIntBound(const std::string& sql, const std::vector<std::string>& values);
  // The presets within the folder (the whole library without one) whose tags pass the test
  // (given them in ascending order), each once, with its lowest mark (a tag below
  // kFirstMetaTagID; -1 for none), unsorted. One pass over the presets and the tag index side
  // by side, without a look-up per preset: for sets that hold a large share of the library,
  // which the look-ups of a join make slow. With onlyTag the test is given a preset's marks and
  // that tag alone of its other tags (a test that asks for no other tag answers the same).
  using TagSetTest = std::function<bool(const std::vector<std::int64_t>& tags)>;
  PresetList listPresetsByTags(const TagSetTest& passes, std::optional<std::int64_t> onlyTag,
                               const std::optional<std::filesystem::path>& folder);
  // The number of those presets, by the same pass.
  std::int32_t countPresetsByTags(const TagSetTest& passes,
                                  const std::optional<std::filesystem::path>& folder);
  // The presets whose name (letter case counts) occurs more than once, in one pass over the
  // name index: each name's presets are counted in the library and within the folder (no
  // folder: the whole library), with no look-up per name or per preset. The count: every
  // preset of a name that repeats within the folder, wherever it lies. The list: the presets
  // within the folder of a name that repeats in the library, with their lowest mark, unsorted.
  std::int32_t countDuplicateNames(const std::optional<std::filesystem::path>& folder);
  PresetList listDuplicateNames(const std::optional<std::filesystem::path>& folder);
  // Whether the folder (no folder: the whole library) and the presets with the tag (when
  // given) each hold at least 1/fraction of the library's presets. Index-only counts.
  bool holdsShareOfLibrary(const std::optional<std::filesystem::path>& folder,
                           std::optional<std::int64_t> tagID, int fraction);
  // A search's count and list in this library (AM_SearchQuery.h); a statement SQLite refuses,
  // and a search text that is refused (too long, nested too deep), is logged and finds nothing.
  std::int32_t countSearch(const SearchQuery& query, std::optional<std::int64_t> folderTag,
                           const std::optional<std::filesystem::path>& folderFilter, bool showJunk);
  PresetList listSearch(const SearchQuery& query, std::optional<std::int64_t> folderTag,
                        const std::optional<std::filesystem::path>& folderFilter, bool showJunk);
  // Both at once, as the browser asks after each key: the count is that of the presets in the
  // list, so the search runs once.
  struct SearchResult {
    std::int32_t count = 0;
    PresetList list;
    std::optional<std::string> error;  // why the search found nothing, for the user
  };
  SearchResult countAndListSearch(const SearchQuery& query, std::optional<std::int64_t> folderTag,
                                  const std::optional<std::filesystem::path>& folderFilter,
                                  bool showJunk);
  // How a search's statements read its folder (PathAccess): a scan once the folder (the folder
  // filter, else the search's own folder) holds a fifth of the library or more. Two counts, the
  // library's and the folder's up to that fifth, both from indexes without reading a row.
  PathAccess searchPathAccess(const SearchQuery& query,
                              const std::optional<std::filesystem::path>& folderFilter);
  std::vector<std::string> queryStrings(const std::string& sql);
  // The refusal of a search text (logged), or nothing.
  std::optional<std::string> refusedSearch(const SearchQuery& query);

  // Folder mapping by path elements through the roots in order.
  std::filesystem::path toDatabasePath(const std::filesystem::path& fileSystemFolder) const;
  std::filesystem::path toFileSystemPath(const std::filesystem::path& databaseFolder) const;
  std::filesystem::path fileSystemRootOf(const std::filesystem::path& databasePath) const;
  std::filesystem::path databaseRootOf(const std::filesystem::path& databasePath) const;

  // ---- Edits and the change counter (AM_PresetDatabaseEdits.cpp)

  std::int64_t insertPresetRow(const std::string& name, int format,
                               const std::filesystem::path& databaseFolder, std::int64_t last,
                               const std::string& author, const std::string& desc,
                               const std::string& use, const std::string& bank,
                               std::optional<std::int64_t> presetID);
  bool removePreset(std::int64_t presetID, bool keepMarks);
  bool deletePresetRows(std::int64_t presetID, bool keepMarks);
  // [any] The same on the given connection.
  bool deletePresetRowsOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                          bool keepMarks);
  void updatePresetFile(std::int64_t presetID, const std::filesystem::path& file);
  std::optional<std::int64_t> addPresetFile(const std::filesystem::path& file,
                                            std::optional<std::int64_t> presetID);
  void addPresetFolder(const std::filesystem::path& folder);
  std::optional<std::int64_t> addPreset(const std::filesystem::path& folder,
                                        const std::string& name, const std::string& extension);
  void renamePreset(std::int64_t presetID, const std::string& newName);
  // Moves the row to the folder, and renames it too when a name is given, in one statement: a
  // row half moved would name no file. False (logged) when the row could not be changed.
  bool movePreset(std::int64_t presetID, const std::filesystem::path& databaseFolder,
                  const std::optional<std::string>& newName = std::nullopt);
  void setMetaField(std::int64_t presetID, int fieldCode, const std::string& value);
  void updateBankName(int fieldCode, const std::string& oldValue, const std::string& newValue);
  std::vector<std::filesystem::path> presetFolderPaths(const std::filesystem::path& databaseFolder);
  // Moves the rows of a folder tree in one transaction; a failure leaves the table as it was.
  bool movePresetFolder(const std::filesystem::path& oldFolder,
                        const std::filesystem::path& newFolder, bool rebuildCache);
  bool removePresetFolder(const std::filesystem::path& databaseFolder);
  bool addTag(std::int64_t presetID, std::int64_t tagID);
  bool tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs);
  bool tagsNoCheckOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                     const std::vector<std::int64_t>& tagIDs);
  bool removeTag(std::int64_t presetID, std::int64_t tagID);
  bool removeTagRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest);
  // Sets (index into the group "Favourites"), changes or removes (-1) the preset's mark.
  void replaceTagInRange(std::int64_t presetID, int markIndex);
  // [any] The same on the given connection, without raising the change counter; true when the
  // mark changed.
  bool replaceTagInRangeOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                           int markIndex);
  // [any] dbcc and the scan flag of main.globals. The scan thread bumps with alone set on its
  // connection: in a library in memory that connection is the editor's, and its change must not
  // join a transaction of the editor's statements.
  std::int64_t readChangeCounter();
  void bumpChangeCounter(bool alone = false);
  void bumpChangeCounterOn(const AM_Sqlite::Database& connection, bool alone);
  int readScanFlag();
  // Finalizes the kept scan-flag query (before its connection closes or is replaced).
  void releaseScanFlagQuery();
  // [any] How often the scan flag was read (what a timer step at rest costs).
  std::int64_t scanFlagReadCount() const { return mScanFlagReads.load(); }

  // ---- Folder trees (AM_PresetDirCache.cpp)

  // Walks the roots into a new scan folder tree (no files), stores it, restores the stored tree
  // from the table, refreshes the watched folders and raises the change counter. False, doing
  // nothing, during an event batch; false while a scan holds the library, in which case the
  // timer step rebuilds once the scan has ended. SQLite errors of the store throw.
  bool rebuildFolderCache();
  // Checks main.dirCache and restores the stored tree from it (false: no table, or one of
  // another form, which is emptied).
  bool validateDirCache(bool timing);
  // Restores both trees from the table and refreshes the watched folders; during an event batch
  // nothing; while a scan holds the library, done by the timer step once it has ended.
  void reloadDirCaches();
  // [any] True when a node of the scan folder tree, its root included, has the path.
  bool dirCacheContains(const std::filesystem::path& fileSystemPath) const;
  // [any] The trees as last published; a published tree never changes. Use one while its valid
  // mark is set.
  std::shared_ptr<const PresetDirCacheNode> storedFolderTree() const;
  std::shared_ptr<const PresetDirCacheNode> scanFolderTree() const;
  bool storedFolderTreeValid() const { return mStoredTreeValid.load(); }
  bool scanFolderTreeValid() const { return mScanTreeValid.load(); }
  // Walks a folder and its sub-folders into the tree node, in the order of their names: a node
  // per folder, and with collectFiles the preset files into the scan entries. A link to a folder
  // met before (in the tree of treeRoot) is not followed. False when a stop was requested. A
  // folder that cannot be listed or an entry whose type cannot be read is passed over with a
  // log line (with collectFiles, its database path joins the folders the scan could not read).
  bool walkFolder(PresetDirCacheNode& node, const std::filesystem::path& folder,
                  const std::filesystem::path& databaseFolder,
                  const std::filesystem::path& rootFolder,
                  const std::filesystem::path& rootDatabasePath, bool collectFiles,
                  const PresetDirCacheNode& treeRoot);

  // ---- Favourite marks (AM_FavouritesDump.cpp)

  // Copies the marks into main.favDump, in one transaction. Marks dumped before whose presets
  // have no row now (a rebuild that did not come to its restore, a folder it could not read)
  // are kept: they are the only copy. False (logged) when the copy failed, or, without
  // waitForLibrary, when another thread holds the library.
  bool dumpFavourites(bool verbose, bool waitForLibrary = true);
  void clearFavouritesDump(bool verbose);
  // Attaches the dumped marks to the presets of the same folder, name and format; false (logged)
  // when an SQLite error stopped it.
  bool restoreFavourites(bool verbose);
  // Marks the presets an old mark list names (markIndex into the group "Favourites").
  void importOldFavourites(const std::filesystem::path& file, int markIndex, bool verbose);

  // ---- Favourites files (AM_FavouritesExchange.cpp)

  // Writes a favourites file of one mark, or of the marks 1 to n-1 (n the marks of the group
  // "Favourites"): members ordered by name, 4 blanks of indent, a line end at the end. The file
  // is written beside its place and renamed over it; a file that cannot be written is logged.
  void exportFavourites(const std::filesystem::path& file, const std::string& manufacturer,
                        const std::string& mainProduct, const std::string& subProduct,
                        std::optional<int> mark);
  // Reads a favourites file and applies its marks (only the filter mark's member when given;
  // every entry to the target mark when given). The whole file is checked first (readable JSON,
  // the three product names equal the expected ones, every entry an object with the three
  // texts); a rejected file changes nothing. replace: the marks being imported (the target mark,
  // else the marks 1 to n-1) are first removed from every preset, in the same transaction, so a
  // failure leaves every mark as it was. Presets not in the library are logged and counted.
  FavouritesImportResult importFavourites(const std::filesystem::path& file,
                                          const std::string& manufacturer,
                                          const std::string& mainProduct,
                                          const std::string& subProduct,
                                          std::optional<int> filterMark,
                                          std::optional<int> targetMark, bool replace = false);
  // Removes the tags from every preset (default: the marks 1 to n-1); SQLite errors are logged
  // and the next tag is tried; the change counter is raised once.
  void removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs = std::nullopt);

  // ---- Scanning (AM_PresetScan.cpp, AM_PresetScanFiles.cpp)

  // [scan thread] The scan body (mode 0 replaces every row, 1 adds the files not in the library
  // yet); true when it completed. Holds the library mutex throughout; writes on a worker
  // connection.
  bool runScan(int schemaCheck, bool profile, bool slowScan, int mode);
  // [scan thread] Steps of the scan body on the scan entries.
  void collectPresetFile(const std::filesystem::path& file,
                         const std::filesystem::path& rootDatabasePath,
                         const std::filesystem::path& rootFolder);
  void parseScanEntries(std::vector<PresetScanEntry>& entries, bool profile);
  // [scan thread, editor before the thread starts] Makes the value the scan's progress.
  void publishScanProgress(float progress);
  bool insertScanEntries(std::vector<PresetScanEntry>& entries, bool profile, int mode);
  const std::vector<PresetScanEntry>& scanEntries() const { return mScanEntries; }
  const ScanStatistics& scanStatistics() const { return mScanStatistics; }
  // [any] The longest time a thread other than a scan thread waited for the library mutex.
  std::uint64_t longestLibraryWaitNanoseconds() const {
    return mLibraryMutex.longestWaitNanoseconds();
  }

  // One file read into the library outside a scan; the ID of its new row (-1 when SQLite
  // refused the row), nothing when the file was skipped (logged).
  std::optional<std::int64_t> scanSingleFile(const std::filesystem::path& file,
                                             const std::filesystem::path& rootDatabasePath,
                                             const std::filesystem::path& rootFolder,
                                             std::optional<std::int64_t> presetID);
  std::int64_t addParsedPresetFile(const std::filesystem::path& file,
                                   const std::filesystem::path& databaseFolder,
                                   std::optional<std::int64_t> presetID);
  std::int64_t addPlainPresetFile(const std::filesystem::path& file,
                                  const std::filesystem::path& databaseFolder, int format,
                                  std::optional<std::int64_t> presetID);

  // ---- File-system events (AM_PresetFileEvents.cpp)

  // The listener operations: while the library is not ready they only log that they were
  // blocked and ask for a rescan; without the lock file they do nothing.
  void created(const std::filesystem::path& path, int kind) override;
  void removed(const std::filesystem::path& path, int kind) override;
  void modified(const std::filesystem::path& path, int kind) override;
  void nameChanged(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                   int kind) override;
  void moved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
             int kind) override;
  void beginEvents() override;
  void endEvents(bool inconclusive) override;
  // [any thread but the editor's while a scan may run: it waits for the library mutex] Puts
  // changed files (read again under their IDs, marks kept) and new files into the library in
  // one transaction on a worker connection; an SQLite error rolls all of it back and is logged.
  // A failed BEGIN throws, and so does a library whose tag list is not loaded
  // (std::runtime_error): its files would lose their tags.
  void applyFileChanges(const std::vector<std::filesystem::path>& changedFiles,
                        const std::vector<std::filesystem::path>& newFiles,
                        FileChangeProgress progress);
  // The product name in the database file's name ("Trommelux" of
  // "Trommelux_Presets.presetsdb").
  std::string productName() const;
  // How long the row of a file that was deleted or renamed away waits for a file of its name
  // to come back (an editor's or our own safe save) before it goes. Default a second.
  void setFileRemovalDelay(std::uint64_t nanoseconds) { mRemovalDelay = nanoseconds; }
  static constexpr std::uint64_t kFileRemovalDelayNanoseconds = 1000000000ull;

 private:
  struct Listener {
    DatabaseUpdatesDelegate* list;
    AM_TimerHost* timer;
  };

  struct SetUpArguments {
    std::filesystem::path tagsFile;
    std::filesystem::path nksMapFile;
    bool profile = false;
    bool scanOnStartup = false;
    bool slowScan = false;
  };
  // What is wrong with a damaged file: a word for the name it is set aside under, and a text.
  struct Damage {
    std::string slug;
    std::string description;
  };
  struct RecoveredMark {
    std::string path, name;
    std::int64_t format = 0, tagID = 0;
  };
  struct RecoveredSearch {
    bool saved = false;
    std::int64_t ID = 0, created = 0;
    std::optional<std::string> name, searchString, searchPath, tagsIncluded, tagsExcluded,
        allInGroup;
    std::string userInput;
  };
  struct Recovered {
    std::vector<RecoveredMark> marks;
    std::vector<RecoveredSearch> searches;
    std::vector<std::string> installedSearches;
  };

  void initHolders();
  void configureConnection();
  // The connection's journal made the write-ahead log (tried again while another process
  // switches it); throws SQLITE_BUSY when the wait is over.
  void switchToWriteAheadLog();
  // [editor] Copies the write-ahead log into the database file on a thread of its own once the
  // editor's commits have grown it past kCheckpointPages.
  void checkpointInBackground();
  static constexpr int kCheckpointPages = 1000;
  bool setUpLibrary();
  // The owner's part of the set-up (also of a take-over).
  bool ownLibrary();
  bool isNewFile();
  // Updates (owner) and attaches the tags database and loads the taxonomy; failures logged.
  void prepareTaxonomy(bool owner);
  // Damaged files (AM_PresetDatabaseRepair.cpp).
  std::optional<Damage> findDamage();
  static Damage damageOf(const AM_Sqlite::sqlite_exception& error);
  void recoverFromDamagedFile();
  // Reads the marks of a damaged file (its presets' marks, then its dump) into mRecovered: all
  // at once where the file allows, else preset by preset; logs how many were recovered and lost.
  void salvageMarks(const AM_Sqlite::Database& connection);
  void setDamagedFileAside(const Damage& damage);
  void storeRecoveredMarks();
  void storeRecoveredSearches();
  std::optional<std::int64_t> storedSchemaVersion();
  void openReadOnly(std::int64_t version);
  void repairIndexes();
  void attachTagsDatabase(const std::filesystem::path& tagsDatabase, bool owner);
  void openSearchLists();
  void startScanThread(int schemaCheck, bool profile, bool slowScan, int mode);
  // [scan thread] Ends a scan that failed: flag 3 (tried for up to 10 s), status 6, mark off.
  void abandonScan();
  // A connection of its own to the database file for work on another thread (the library's
  // connection for a library in memory), with the tags database attached.
  AM_Sqlite::Database openWorkerConnection();
  // [scan thread] The connection the running scan writes on.
  const AM_Sqlite::Database& scanConnection() const {
    return mScanConnection ? mScanConnection : mConnection;
  }
  void logLibraryStatistics();
  void logScanStatistics();
  void keepNewFilesOnly(std::vector<PresetScanEntry>& entries);
  // Favourite marks on a given connection (the scan's inside its transaction).
  bool restoreFavouritesOn(const AM_Sqlite::Database& connection, bool verbose);
  // [any] The dump on a connection (the scan's inside its transaction); SQLite errors throw.
  void dumpFavouritesOn(const AM_Sqlite::Database& connection, bool verbose);
  // Empties the dump but for the marks of presets in the kept folders (database paths).
  void clearFavouritesDumpOn(const AM_Sqlite::Database& connection, bool verbose,
                             const std::vector<std::filesystem::path>& keptFolders);
  void importOldFavouritesOn(const AM_Sqlite::Database& connection,
                             const std::filesystem::path& file, int markIndex, bool verbose);
  // Prints of the presets (AM_PresetPrints.cpp). The table main.presetPrints (with its index)
  // is made when missing.
  static void ensurePrintTable(const AM_Sqlite::Database& connection);
  // The prints of the dumped marks' presets into main.favDumpPrints (made when missing), and
  // those of places the dump no longer holds out of it. SQLite errors throw.
  static void dumpPrintsOn(const AM_Sqlite::Database& connection);
  static void prunePrintsOfDumpOn(const AM_Sqlite::Database& connection);
  // The print of a row's file; a failure is logged (the row is then found by its place only).
  void storePrintOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                    std::string_view bytes);
  void storeFilePrintOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                        const std::filesystem::path& file);
  // [scan thread] Gives each entry of a rebuild its row's ID: the ID of the old row of the same
  // folder, name and format; else, for a row gone from its place, the ID of the old row of the
  // same name, format and print (a moved preset); else a new one above every old ID. Answers
  // how many were recognised as moved.
  // Entries that are presets whose marks were kept aside claim them (claims, given back by
  // giveBackKeptMarksOn once the rows are written), and their old IDs where no row holds them;
  // a preset changed in a folder whose other presets were found moved keeps the ID of the row
  // of its name and format in the folder they came from.
  struct KeptClaim;
  std::size_t keepPresetIDs(const AM_Sqlite::Database& connection,
                            std::vector<PresetScanEntry>& entries, std::vector<KeptClaim>& claims);
  void writePrintsOn(const AM_Sqlite::Database& connection,
                     const std::vector<PresetScanEntry>& entries);
  // A dumped mark that no preset of its folder, name and format took.
  struct UnplacedMark {
    std::string path, name;
    std::int64_t format = 0, tagID = 0, size = 0, hash = 0, presetID = -1;
  };
  // Gives each such mark to a preset of the same name, format and print: the one that kept the
  // marked preset's ID, else the first without a mark; else to the unmarked preset of the same
  // name and format that kept the marked one's ID. Answers how many found one, and adds the
  // others to lost; SQLite errors throw.
  std::size_t restoreMarksByContentOn(const AM_Sqlite::Database& connection,
                                      const std::vector<UnplacedMark>& marks,
                                      std::vector<UnplacedMark>* lost = nullptr);

  // Marks kept aside (AM_PresetPrints.cpp). The favourite and junk marks of presets whose files
  // left the library without the user deleting them (moved or renamed away, a folder moved out,
  // files gone while the library was closed) wait in main.keptMarks(name, format, size, hash,
  // presetID, tagID), made when first needed, by name, format and print. A preset of that name,
  // format and print that comes into the library again, anywhere and at any later time, takes
  // its mark back and its old ID where no row holds it. At most kKeptMarksLimit rows are kept,
  // the oldest dropped first. The browser's own delete keeps nothing aside. SQLite errors throw.
  struct KeptClaim {
    std::string name;
    std::int64_t format = 0, size = 0, hash = 0;
    std::int64_t keptID = -1;    // the ID the marks were kept under
    std::int64_t presetID = -1;  // the row that takes them
    std::size_t entry = 0;       // of a scan: the entry that takes them
  };
  static void ensureKeptMarksTable(const AM_Sqlite::Database& connection);
  static void limitKeptMarksOn(const AM_Sqlite::Database& connection);
  // The marks of a preset's row, or of the rows in a folder tree (database path), before the
  // rows go.
  static void keepMarkAsideOn(const AM_Sqlite::Database& connection, std::int64_t presetID);
  static void keepFolderMarksAsideOn(const AM_Sqlite::Database& connection,
                                     const std::filesystem::path& databaseFolder);
  // Those of the presets "p" that the condition selects; bind binds its parameters (from 1) on
  // each statement that uses it.
  static void keepMarksAsideWhereOn(const AM_Sqlite::Database& connection,
                                    const std::string& condition,
                                    const std::function<void(AM_Sqlite::Statement&)>& bind);
  // Dumped marks that a rebuild found no preset for.
  static void keepUnplacedMarksAsideOn(const AM_Sqlite::Database& connection,
                                       const std::vector<UnplacedMark>& marks);
  // The IDs under which marks of a preset of this name, format and print are kept, oldest first.
  static std::vector<std::int64_t> keptPresetIDsOn(const AM_Sqlite::Database& connection,
                                                   std::string_view name, std::int64_t format,
                                                   std::int64_t size, std::int64_t hash);
  static bool presetIDInUseOn(const AM_Sqlite::Database& connection, std::int64_t presetID);
  // -1 without kept marks.
  static std::int64_t highestKeptPresetIDOn(const AM_Sqlite::Database& connection);
  // Scan entries without an ID that match kept marks claim them; each takes the kept ID unless
  // it is in taken or a row holds it. settleClaims notes the entries' final IDs.
  static std::vector<KeptClaim> claimKeptIDsOn(const AM_Sqlite::Database& connection,
                                               std::vector<PresetScanEntry>& entries,
                                               const std::unordered_set<std::int64_t>& taken);
  static void settleClaims(std::vector<KeptClaim>& claims,
                           const std::vector<PresetScanEntry>& entries);
  // Attaches the claimed marks to their rows and forgets them; answers the marks given back.
  static std::size_t giveBackKeptMarksOn(const AM_Sqlite::Database& connection,
                                         const std::vector<KeptClaim>& claims);
  // Reading one file into a row on a connection. On the library's connection from the editor
  // (Writer::editor) the insert goes through the statement holder; a worker's statements are
  // its own.
  struct Writer {
    const AM_Sqlite::Database& connection;
    bool editor;
  };
  Writer editorWriter() const { return {mConnection, true}; }
  // Kept marks (see above) for one file read into a row outside a scan (no ID given): the
  // claim, with the kept ID in presetID where no row holds it; then its mark given back to the
  // new row. SQLite errors are logged (the marks stay kept).
  std::optional<KeptClaim> claimKeptMark(const Writer& writer, const std::filesystem::path& file,
                                         int format, std::string_view bytes,
                                         std::optional<std::int64_t>& presetID);
  void giveBackKeptMark(const Writer& writer, std::optional<KeptClaim>& claim,
                        std::int64_t presetID);
  std::int64_t insertRowWith(const Writer& writer, const std::string& name, int format,
                             const std::filesystem::path& databaseFolder, std::int64_t last,
                             const std::string& author, const std::string& desc,
                             const std::string& use, const std::string& bank,
                             std::optional<std::int64_t> presetID);
  std::optional<std::int64_t> scanSingleFileWith(const Writer& writer,
                                                 const std::filesystem::path& file,
                                                 const std::filesystem::path& rootDatabasePath,
                                                 const std::filesystem::path& rootFolder,
                                                 std::optional<std::int64_t> presetID);
  std::int64_t addParsedPresetFileWith(const Writer& writer, const std::filesystem::path& file,
                                       const std::filesystem::path& databaseFolder,
                                       std::optional<std::int64_t> presetID);
  std::int64_t addPlainPresetFileWith(const Writer& writer, const std::filesystem::path& file,
                                      const std::filesystem::path& databaseFolder, int format,
                                      std::optional<std::int64_t> presetID);
  std::optional<std::int64_t> addPresetFileWith(const Writer& writer,
                                                const std::filesystem::path& file,
                                                std::optional<std::int64_t> presetID);
  std::optional<std::int64_t> addPresetWith(const Writer& writer,
                                            const std::filesystem::path& folder,
                                            const std::string& name, const std::string& extension);
  // The database folder of a file below a root, or nothing (logged) when the file is empty or
  // missing, or is "default.qvp".
  std::optional<std::filesystem::path> collectedDatabaseFolder(
      const std::filesystem::path& file, const std::filesystem::path& rootDatabasePath,
      const std::filesystem::path& rootFolder);
  // Folder trees: publishing a finished tree, and the work the timer step does once a scan
  // that held the library has ended.
  void publishScanTree(std::shared_ptr<const PresetDirCacheNode> tree);
  void publishStoredTree(std::shared_ptr<const PresetDirCacheNode> tree);
  std::shared_ptr<PresetDirCacheNode> restoredTree(bool timing);
  void reloadDirCachesLocked();
  void runWaitingFolderWork();
  // The end of an install once its scan flag is 0: ready, the folder cache rebuilt, the
  // listeners told. False, nothing done, when the flag could not be written within the wait.
  bool endInstallWaitingAtMost(int waitMilliseconds);
  // The observer: the folders it watches follow the scan tree (the stored tree while the scan
  // tree is not valid).
  void refreshWatchedFolders();
  void deliverFileSystemEvents();
  // Events: the log line of an event that came while the library was not ready; a file or
  // folder renamed in its folder or moved to another.
  bool blockedEvent(const std::string& line);
  // A file's row as the disk now holds the file: read again (marks kept) when it has a row, added
  // when it has none; nothing for a file that is no preset of the product or is gone.
  void readFileIntoLibrary(const std::filesystem::path& path);
  // Reads a preset's file again under its ID with its marks; the row stays as it was when the
  // file cannot be read. True when it was read.
  bool rereadPresetFile(std::int64_t presetID, const std::filesystem::path& file);
  void scheduleRemoval(const std::filesystem::path& path);
  bool removalsDue() const;
  // The rows of files whose wait is over and that did not come back.
  void applyDueRemovals();
  // Rows of files that left the library: their marks kept aside, then the rows removed, in one
  // transaction; on a failure nothing changes and a rebuild is asked for. True when removed.
  bool forgetRowsKeepingMarks(const std::function<void()>& keepAside,
                              const std::function<bool()>& remove);
  void forgetPresetKeepingMarks(std::int64_t presetID);
  // Runs the steps in one transaction (a savepoint inside an open one): kept when they answer
  // true; rolled back when they answer false or an SQLite error stops them (handed to failed
  // after the rollback, or logged with the format, which takes the error text). A failed commit
  // throws. True when kept.
  bool inOneTransaction(const std::function<bool()>& steps,
                        const std::function<void(const std::exception&)>& failed);
  bool inOneTransaction(const std::function<bool()>& steps, const char* failure);
  void relocated(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                 int kind, bool toOtherFolder);
  void joinScanThread();
  // The rebuild scan that file-system events asked for while a scan ran (with the folder cache
  // rebuilt first); pending again when it cannot start yet.
  void startDeferredRescan();
  template <class Call>
  void forEachListener(Call&& call);
  // While a status broadcast runs, to the requester only; otherwise to every listener.
  void notifyByBroadcastRule(DatabaseUpdatesDelegate* requester,
                             void (DatabaseUpdatesDelegate::*operation)(Database*));
  // Steps a change of one tagMap row and bumps; SQLite errors are logged and give false.
  bool changeTagRow(const char* sql, std::int64_t presetID, std::int64_t tagID);
  void runStep(const char* sql, const char* label);

  Database* mDatabase;
  std::filesystem::path mPath;
  AM_Sqlite::Database mConnection;
  bool mInMemory = false;
  SetUpArguments mSetUpArguments;
  std::optional<Damage> mDamage;  // found by the constructor, mended by the owner's set-up
  std::optional<std::string> mDamageReport;
  Recovered mRecovered;
  std::vector<LibraryRoot> mRoots;
  std::unique_ptr<AM_Tags::Description> mTaxonomy;
  std::unique_ptr<SearchLists> mSearchLists;
  bool mSearchListsOpen = false;
  AM_FileLock mLock;
  bool mReadOnly = false;
  std::atomic<int> mStatus{kStatusNotSetUp};
  int mPublishedStatus = kStatusReplacing;
  bool mBroadcasting = false;
  std::atomic<std::int64_t> mNextPresetID{0};
  std::vector<Listener> mListeners;
  int mListenerLoops = 0;  // notification loops running; removals wait for their end
  StatementHolder mInsertRow;
  StatementHolder mListEntry;
  StatementHolder mMetaFields;
  StatementHolder mPresetTags;
  std::atomic<std::int64_t> mChangeCount{0};
  std::int64_t mSchemaVersion = 0;
  std::thread mScanThread;
  mutable std::mutex mTreeMutex;  // guards the two tree pointers only
  // The scan-flag query stays prepared between reads (every timer step reads the flag): reset
  // after each read, so that it holds no read transaction open; tied to the connection it was
  // prepared on. The mutex keeps the editor and the scan thread from stepping it at once.
  std::mutex mScanFlagMutex;
  std::optional<AM_Sqlite::Statement> mScanFlagQuery;
  const sqlite3* mScanFlagConnection = nullptr;
  std::atomic<std::int64_t> mScanFlagReads{0};
  // [editor] The library's files watched for writes (of any process): at rest the timer step
  // reads the flag only after a write. Null in memory, without a write-ahead log or when the
  // system refuses a watch (the flag is then read at every step); made for the connection whose
  // files it watches.
  std::unique_ptr<AM_Platform::FileWriteWatch> mWriteWatch;
  const sqlite3* mWriteWatchConnection = nullptr;
  bool mScanFlagIdle = false;  // the timer step's last read found the flag idle
  std::shared_ptr<const PresetDirCacheNode> mStoredTree;
  std::atomic<bool> mStoredTreeValid{false};
  std::shared_ptr<const PresetDirCacheNode> mScanTree;
  std::atomic<bool> mScanTreeValid{false};
  std::atomic<std::uint64_t> mTreeGeneration{0};     // raised by each publication
  std::atomic<std::uint64_t> mWatchedGeneration{0};  // the generation the observer follows
  std::atomic<bool> mRebuildWaiting{false};          // asked while a scan held the library
  bool mInstallEndWaiting = false;  // [editor] an install's end waits to write the scan flag
  std::atomic<bool> mReloadWaiting{false};
  std::vector<PresetScanEntry> mScanEntries;
  ScanStatistics mScanStatistics;
  DroppedTagTally mDroppedTags;
  AM_Sqlite::Database mScanConnection;  // set while the scan body runs
  std::filesystem::path mTagsDatabasePath;
  std::atomic<bool> mScanRunning{false};
  std::atomic<bool> mAbortRequest{false};
  std::atomic<float> mScanProgress{1.0f};
  static_assert(std::atomic<float>::is_always_lock_free);
  std::function<void(float)> mScanProgressWatcher;
  // A scan of this process failed: the change check does not start it again by itself (a cause
  // that stays would make that a loop); a rescan asked for, or the next start, scans again.
  std::atomic<bool> mScanFailed{false};
  bool mRefusalLogged = false;     // a rescan refused for want of the tags was logged
  std::uint64_t mLastLockTry = 0;  // when a library owned elsewhere last tried the lock
  // [scan thread] Database folders the running scan could not read (roots that are missing
  // included): the marks of their presets stay in the dump for a later rebuild.
  std::vector<std::filesystem::path> mUnreadFolders;
  std::atomic<bool> mRescanPending{false};
  // File-system event marks (besides mRescanPending); the editor thread's.
  bool mPresetsChangedMark = false;
  bool mFoldersChangedMark = false;
  bool mTreeChangedMark = false;
  bool mRescanWantedMark = false;
  std::atomic<bool> mEventBatch{false};
  std::optional<AM_Sqlite::TransactionGuard> mEventTransaction;  // the batch's, while it runs
  // Files deleted or renamed away whose rows wait: path, and when the wait is over.
  std::map<std::filesystem::path, std::uint64_t> mPendingRemovals;
  std::uint64_t mRemovalDelay = kFileRemovalDelayNanoseconds;
  std::unique_ptr<AM_FilesystemObserver> mObserver;
  LibraryMutex mLibraryMutex;
  // The write-ahead log: its pages after the editor's last commit, and the thread that copies it
  // into the database file once it has grown (checkpointInBackground).
  std::atomic<int> mWalPages{0};
  std::atomic<bool> mCheckpointing{false};
  std::thread mCheckpointThread;
};

// The process-wide moment (monotonic nanoseconds) of the latest set-up or rescan start; timing
// lines "%.2f:%s in %.4f sec." count their first number from it.
void markScanStartTime();
// Logs "<seconds since the scan start>:<label> in <seconds since startNanoseconds> sec.".
void logTiming(const char* label, std::uint64_t startNanoseconds);
// The seconds since that moment, the first number of every timing line.
double secondsSinceScanStart();
// The entries of an old mark list ("Favourites.db.txt", "Junk.db.txt"): the runs of printable
// ASCII bytes (space to tilde) between other bytes; empty runs are dropped, and an entry that
// runs to the end of the file is complete.
std::vector<std::string_view> oldFavouritesEntries(std::string_view bytes);

}  // namespace AM_Presets

// "(column GLOB ... OR column = ...)" lives in AM_LibraryPaths.h; these two are SQL helpers of
// the tags tables, usable on any connection (the library's, where the unqualified names resolve
// to the attached tags database, or the tags database's own).
std::optional<std::int64_t> findTagGroupID(const AM_Sqlite::Database& connection,
                                           const AM_Tags::Description* taxonomy,
                                           std::string_view name,
                                           std::optional<std::int64_t> parentID);
std::optional<std::int64_t> findTagID(const AM_Sqlite::Database& connection, std::string_view name,
                                      std::int64_t tagGroupID);
// Runs the count and logs "<indent><label>:<count>", or "counting <label> failed with error:..".
void countAndLog(const char* indent, const char* label, const char* sql,
                 const AM_Sqlite::Database& connection);
