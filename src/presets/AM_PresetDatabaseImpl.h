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
// at a time runs the scan body; it writes only the status, the scan-running mark, the scan
// flag, the change counter and (under the library mutex) the tables and the folder trees. The
// connection is serialized, so the editor may query while a scan writes.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AM_FileLock.h"
#include "AM_PresetDatabase.h"
#include "AM_PresetScan.h"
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
inline constexpr std::int64_t kFirstMetaTagID = 10000;  // below: favourite and junk marks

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

class Database::Impl final : public AM_TimerClient {
 public:
  // Opens the connection on the database file, sets foreign_keys off, synchronous 3 and the WAL
  // journal. Throws the SQLite error when opening or a pragma fails.
  Impl(Database* owner, const std::filesystem::path& databasePath);
  // Stops a running scan and waits for it, then releases everything; the lock file last but
  // one, the connection last (statements still held elsewhere keep it open).
  ~Impl() override;

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- Opening and set-up (AM_PresetDatabaseOpen.cpp)

  // The set-up, once per library: schema, favourites dump, index repair, tags database and
  // taxonomy, search lists, lock, and the decision between ready, an update scan and a full
  // scan. True when the library is ready or a scan thread was started; false when it was set
  // up already (the search lists are then reloaded), when another process owns the library, or
  // when the set-up failed (logged; the library then answers from the database as it is).
  bool setUp(const std::filesystem::path& tagsFile, const std::filesystem::path& nksMapFile,
             bool profile, bool scanOnStartup, bool slowScan);
  // Reads, makes or replaces main.globals: kSchemaNew, kSchemaOlder (dropped) or kSchemaCurrent.
  int checkSchemaVersion();
  // Drops main.presets and main.tagMap (when main.presets exists) and creates them anew with
  // their indexes. True when main.presets existed. Errors throw.
  bool rebuildPresetTables();
  // True when the presets were scanned against the attached tags database's creation time.
  bool tagsInSync();
  // Takes the taxonomy over as the library's and fills it from the attached tags database.
  void adoptTagDescription(std::unique_ptr<AM_Tags::Description> taxonomy,
                           const AM_Sqlite::Database& connection);
  // Asks a running scan to stop and joins it. Not from the scan thread.
  void abortScanAndWait();
  // The library's search lists (before the set-up).
  void setSearchLists(std::unique_ptr<SearchLists> lists) { mSearchLists = std::move(lists); }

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
  // databasePresetsChanged / databaseFolderContentsChanged: while a status broadcast runs, to
  // the requester only; otherwise to every listener.
  void notifyUpdatesBegin(DatabaseUpdatesDelegate* requester);
  void notifyUpdatesEnd(DatabaseUpdatesDelegate* requester);
  // databaseSearchesChanged to every listener.
  void notifySearchesChanged();
  // Tells the listeners the status when it changed since the last time.
  void publishStatus();
  // The timer step: follows the scan flag, joins a finished scan, starts a deferred rescan,
  // publishes the status. Always true (the library stays in the timer).
  bool onTimer();
  bool timerTask() override { return onTimer(); }
  // Starts an update scan (mode 0 rebuild, 1 add new files only). False when the status is not
  // 6 or 1, a scan is marked as running, or another process owns the library. SQLite and
  // thread errors throw.
  bool startRescan(bool verbose, bool slowScan, int mode);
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
  std::vector<std::string> queryStrings(const std::string& sql);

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
  void updatePresetFile(std::int64_t presetID, const std::filesystem::path& file);
  std::optional<std::int64_t> addPresetFile(const std::filesystem::path& file,
                                            std::optional<std::int64_t> presetID);
  void addPresetFolder(const std::filesystem::path& folder);
  std::optional<std::int64_t> addPreset(const std::filesystem::path& folder,
                                        const std::string& name, const std::string& extension);
  void renamePreset(std::int64_t presetID, const std::string& newName);
  void movePreset(std::int64_t presetID, const std::filesystem::path& databaseFolder);
  void setMetaField(std::int64_t presetID, int fieldCode, const std::string& value);
  void updateBankName(int fieldCode, const std::string& oldValue, const std::string& newValue);
  std::vector<std::filesystem::path> presetFolderPaths(const std::filesystem::path& databaseFolder);
  // Moves the rows of a folder tree in one transaction; a failure leaves the table as it was.
  bool movePresetFolder(const std::filesystem::path& oldFolder,
                        const std::filesystem::path& newFolder, bool rebuildCache);
  bool removePresetFolder(const std::filesystem::path& databaseFolder);
  bool addTag(std::int64_t presetID, std::int64_t tagID);
  bool tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs);
  bool removeTag(std::int64_t presetID, std::int64_t tagID);
  bool removeTagRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest);
  // Sets (index into the group "Favourites"), changes or removes (-1) the preset's mark.
  void replaceTagInRange(std::int64_t presetID, int markIndex);
  // [any] dbcc and the scan flag of main.globals. The scan thread bumps with alone set: its
  // change must not join a transaction of the editor's statements on the shared connection.
  std::int64_t readChangeCounter();
  void bumpChangeCounter(bool alone = false);
  int readScanFlag();

  // ---- Folder trees (AM_PresetDirCache.cpp)

  bool rebuildFolderCache();
  bool validateDirCache(bool timing);
  void reloadDirCaches();
  bool dirCacheContains(const std::filesystem::path& fileSystemPath) const;
  // [any] The trees may be read while their valid mark is set.
  const PresetDirCacheNode& storedFolderTree() const { return mStoredTree; }
  const PresetDirCacheNode& scanFolderTree() const { return mScanTree; }
  bool storedFolderTreeValid() const { return mStoredTreeValid.load(); }
  bool scanFolderTreeValid() const { return mScanTreeValid.load(); }
  // Walks a folder and its sub-folders into the tree node (links to folders met before are
  // not followed again). False when a stop was requested.
  bool walkFolder(PresetDirCacheNode& node, const std::filesystem::path& folder,
                  const std::filesystem::path& databaseFolder, const PresetDirCacheNode& treeRoot);

  // ---- Favourite marks (AM_FavouritesDump.cpp)

  bool dumpFavourites(bool verbose);
  void clearFavouritesDump(bool verbose);

  // ---- Scanning (AM_PresetScan.cpp)

  // [scan thread] The scan body; true when it completed.
  bool runScan(int schemaCheck, bool profile, bool slowScan, int mode);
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

 private:
  struct Listener {
    DatabaseUpdatesDelegate* list;
    AM_TimerHost* timer;
  };

  bool setUpLibrary(const std::filesystem::path& tagsFile, const std::filesystem::path& nksMapFile,
                    bool profile, bool scanOnStartup, bool slowScan);
  std::optional<std::int64_t> storedSchemaVersion();
  void openReadOnly(std::int64_t version);
  void repairIndexes();
  void attachTagsDatabase(const std::filesystem::path& tagsDatabase, bool owner);
  void openSearchLists();
  void startScanThread(int schemaCheck, bool profile, bool slowScan, int mode);
  // [scan thread] Ends a scan that failed: flag 3 (tried for up to 10 s), status 6, mark off.
  void abandonScan();
  void joinScanThread();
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
  PresetDirCacheNode mStoredTree;
  std::atomic<bool> mStoredTreeValid{false};
  PresetDirCacheNode mScanTree;
  std::atomic<bool> mScanTreeValid{false};
  std::vector<PresetScanEntry> mScanEntries;
  std::atomic<bool> mScanRunning{false};
  std::atomic<bool> mAbortRequest{false};
  std::atomic<bool> mRescanPending{false};
  std::atomic<bool> mEventBatch{false};
  std::mutex mLibraryMutex;
};

// The process-wide moment (monotonic nanoseconds) of the latest set-up or rescan start; timing
// lines "%.2f:%s in %.4f sec." count their first number from it.
void markScanStartTime();
// Logs "<seconds since the scan start>:<label> in <seconds since startNanoseconds> sec.".
void logTiming(const char* label, std::uint64_t startNanoseconds);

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
