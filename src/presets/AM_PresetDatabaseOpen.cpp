// Opening a preset library: the connection and its pragmas, the schema of version 8 and the
// migration from older versions, the set-up decision between ready, an update scan and a full
// scan, the lock file that makes one process the owner, and the teardown.
#include <fmt/format.h>

#include <ctime>
#include <string>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FolderWatcher.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"
#include "AM_SearchList.h"
#include "AM_TagsDatabase.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

const char kCreatePresetTables[] =
    "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format "
    "INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank "
    "TEXT);CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);CREATE "
    "UNIQUE INDEX idi ON presets(presetID);CREATE INDEX idb ON presets(bank);CREATE INDEX idx ON "
    "presets(name, format, path);CREATE INDEX idp ON tagMap(presetID);CREATE INDEX idt ON "
    "tagMap(tagID);CREATE INDEX idtp ON tagMap(tagID, presetID);CREATE INDEX idn ON "
    "presets(path, format, name COLLATE NOCASE);CREATE INDEX idpt ON tagMap(presetID, tagID);";

const char kCreateGlobals[] =
    "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
    "NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);";

const char kInsertGlobals[] =
    "INSERT INTO main.globals(version, product, creation, lastUp, count, dbcc, scan, tagCreate) "
    "VALUES(8, ?1, ?2, ?2, 1, 0, 1, 0);";

const char kInsertRowSql[] =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, bank) "
    "VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);";
const std::string kListEntrySql =
    "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN tagMap m "
    "ON m.presetID = p.presetID AND m.tagID < " +
    std::to_string(kFirstMetaTagID) + " WHERE p.presetID=?;";
const char kMetaFieldsSql[] = "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;";
const char kPresetTagsSql[] = "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;";

// The indexes the set-up recreates when they went missing (idb is left alone). idtp holds the
// preset IDs beside the tag IDs: a search's tag filters then read the index alone, which halves
// them. idn serves the lookup of a file's row (its name compared without regard to letter case,
// which idx cannot serve): without it every file event and every imported favourite read the
// whole table. idpt holds each preset's tags beside its ID: the lists join a preset's mark from
// the index alone, without a row look-up per tag. Libraries made before them get them at their
// next set-up; older versions open a library with them.
const struct {
  const char* name;
  const char* create;
} kRepairedIndexes[] = {
    {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
    {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
    {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
    {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
    {"idtp", "CREATE INDEX idtp ON tagMap(tagID, presetID);"},
    {"idn", "CREATE INDEX idn ON presets(path, format, name COLLATE NOCASE);"},
    {"idpt", "CREATE INDEX idpt ON tagMap(presetID, tagID);"},
};

std::atomic<std::uint64_t> gScanStartNanoseconds{0};

// How often a library owned by another process looks whether that process has gone.
constexpr std::uint64_t kLockTryIntervalNanoseconds = 1000000000ull;

void logSqlite(const char* format, const std::exception& e) {
  AM_STD::debugPrintf(format, e.what());
}

void initHolder(StatementHolder& holder, const AM_Sqlite::Database& connection, const char* sql) {
  holder.connection = connection;
  holder.sql = sql;
  holder.cursor = 0;
}

}  // namespace

void markScanStartTime() { gScanStartNanoseconds = monotonicNanoseconds(); }

void logTiming(const char* label, std::uint64_t startNanoseconds) {
  const std::uint64_t now = monotonicNanoseconds();
  AM_STD::debugPrintf("%.2f:%s in %.4f sec.", double(now - gScanStartNanoseconds.load()) * 1e-9,
                      label, double(now - startNanoseconds) * 1e-9);
}

double secondsSinceScanStart() {
  return double(monotonicNanoseconds() - gScanStartNanoseconds.load()) * 1e-9;
}

const char* fieldColumnName(int fieldCode) {
  switch (fieldCode) {
    case 1:
      return "author";
    case 2:
      return "desc";
    case 3:
      return "use";
    case 4:
      return "name";
    case 7:
      return "bank";
    default:
      return "";
  }
}

void StatementHolder::reset() {
  if (!statement)
    statement = AM_Sqlite::prepare(connection, sql);
  else
    statement->reset();
  cursor = 1;
}

std::int64_t StatementHolder::nextInt64() { return statement->getInt64(cursor++); }

std::string StatementHolder::nextText() { return statement->getString(cursor++); }

// ---- Construction and teardown

Database::Impl::Impl(Database* owner, const fs::path& databasePath)
    : mDatabase(owner),
      mPath(databasePath),
      mConnection(AM_Sqlite::openDatabase(databasePath)),
      mTaxonomy(std::make_unique<AM_Tags::Description>()),
      mStoredTree(std::make_shared<const PresetDirCacheNode>()),
      mScanTree(std::make_shared<const PresetDirCacheNode>()) {
  fs::path lockPath = databasePath;
  lockPath += ".lock";
  mLock.setPath(std::move(lockPath));
  // A library in memory (no file) has no other process to share with.
  const char* file = sqlite3_db_filename(mConnection.get(), "main");
  mInMemory = file == nullptr || *file == '\0';
  try {
    configureConnection();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // A file that is no database or is damaged is not an error of the opening: the owner moves
    // it aside at set-up and builds the library anew.
    if (!AM_Sqlite::isDamage(e)) throw;
    mDamage = damageOf(e);
  }
  initHolders();
  // The write watch comes with the connection, so that what the library keeps open does not
  // depend on how soon its first scan ends. A read makes the log exist to be watched; when that
  // fails, the first timer step tries as before.
  if (!mInMemory && !mDamage) {
    try {
      AM_Sqlite::queryInt64(mConnection, "SELECT count(*) FROM main.sqlite_master;");
      watchWrites();
      if (mWriteWatch) mWriteWatchConnection = mConnection.get();
    } catch (const AM_Sqlite::sqlite_exception&) {
    }
  }
}

void Database::Impl::initHolders() {
  initHolder(mInsertRow, mConnection, kInsertRowSql);
  initHolder(mListEntry, mConnection, kListEntrySql.c_str());
  initHolder(mMetaFields, mConnection, kMetaFieldsSql);
  initHolder(mPresetTags, mConnection, kPresetTagsSql);
}

void Database::Impl::configureConnection() {
  // First of all: every statement of the editor, the pragmas below included, waits for another
  // connection's lock instead of failing at once ("database is locked").
  AM_Sqlite::setBusyTimeout(mConnection, kEditorBusyMilliseconds);
  // The editor's commits do not copy the write-ahead log into the database file themselves (a
  // copy syncs the disk, tens of milliseconds while other programs write): the hook only counts
  // the log's pages, and the timer step has a thread of its own do the copy (checkpoint).
  sqlite3_wal_hook(
      mConnection.get(),
      [](void* impl, sqlite3*, const char*, int pages) {
        static_cast<Impl*>(impl)->mWalPages = pages;
        return SQLITE_OK;
      },
      this);
  AM_Sqlite::exec(mConnection, "PRAGMA foreign_keys=OFF");
  AM_Sqlite::exec(mConnection, ("PRAGMA synchronous=" + std::to_string(3)).c_str());
  // Searches read the presets table and the tag index anew after each key: a cache that holds
  // them (16 MiB, the default's 2 MiB holds about a fifth of a 30,000-preset library) spares
  // the page reads, a fifth of a search.
  AM_Sqlite::exec(mConnection, "PRAGMA cache_size=-16384");
  // A file without a page yet (a new library) holds nothing to lose: its switch to the
  // write-ahead log, the one write of its opening, need not wait for the disk four times
  // (journal, file and folder). Cut off by a power loss it leaves an empty or unreadable file,
  // which the set-up moves aside and builds anew as it would a missing one.
  bool empty = false;
  try {
    empty = !mInMemory && AM_Sqlite::queryInt64(mConnection, "PRAGMA page_count;") == 0;
  } catch (const AM_Sqlite::exceptions::busy&) {  // another process switches it: as before
  } catch (const AM_Sqlite::exceptions::locked&) {
  }
  if (!empty) {
    switchToWriteAheadLog();
    return;
  }
  AM_Sqlite::exec(mConnection, "PRAGMA synchronous=0");
  try {
    switchToWriteAheadLog();
  } catch (...) {
    sqlite3_exec(mConnection.get(), "PRAGMA synchronous=3", nullptr, nullptr, nullptr);
    throw;
  }
  AM_Sqlite::exec(mConnection, "PRAGMA synchronous=3");
}

void Database::Impl::switchToWriteAheadLog() {
  // Two processes opening a new library at once: the switch needs the file to itself and
  // fails while the other one switches or reads, so it is tried again until the wait is over.
  const std::uint64_t deadline =
      monotonicNanoseconds() + std::uint64_t(kEditorBusyMilliseconds) * 1000000ull;
  for (;;) {
    try {
      if (AM_Sqlite::queryJournalMode(mConnection) == AM_Sqlite::kJournalWal) return;
      AM_Sqlite::exec(mConnection, "PRAGMA journal_mode = WAL");
      if (AM_Sqlite::queryJournalMode(mConnection) == AM_Sqlite::kJournalWal) return;
    } catch (const AM_Sqlite::exceptions::busy&) {
    } catch (const AM_Sqlite::exceptions::locked&) {
    }
    if (mInMemory) return;  // a database in memory keeps its own journal
    if (monotonicNanoseconds() >= deadline) AM_Sqlite::throwError(SQLITE_BUSY);
    sleepUntil(monotonicNanoseconds() + 10000000ull);
  }
}

Database::Impl::~Impl() {
  mObserver.reset();
  abortScanAndWait();
  if (mCheckpointThread.joinable()) mCheckpointThread.join();
  mScanEntries.clear();
  mScanTree.reset();
  mStoredTree.reset();
  for (StatementHolder* holder : {&mInsertRow, &mListEntry, &mMetaFields, &mPresetTags}) {
    holder->release();
    holder->connection.reset();
  }
  releaseScanFlagQuery();
  mListeners.clear();
  mLock.release();
  mSearchLists.reset();
  mTaxonomy.reset();
  mRoots.clear();
  mConnection.reset();
}

void Database::Impl::abortScanAndWait() {
  if (!mScanThread.joinable() || mScanThread.get_id() == std::this_thread::get_id()) return;
  AM_STD::debugPrintf("waiting for preset scan to abort...");
  mAbortRequest = true;
  mScanThread.join();
  mAbortRequest = false;
  mScanEntries.clear();
}

void Database::Impl::checkpointInBackground() {
  if (mInMemory || mCheckpointing || mWalPages < kCheckpointPages) return;
  if (mCheckpointThread.joinable()) mCheckpointThread.join();
  mCheckpointing = true;
  mWalPages = 0;
  try {
    mCheckpointThread = std::thread([this] {
      try {
        const AM_Sqlite::Database connection = AM_Sqlite::openDatabase(mPath);
        AM_Sqlite::setBusyTimeout(connection, kWorkerBusyMilliseconds);
        // Passive: never waits for readers or writers, copies what it can.
        AM_Sqlite::exec(connection, "PRAGMA wal_checkpoint(PASSIVE);");
      } catch (const std::exception& e) {
        AM_STD::debugPrintf("sqlite error:%s\n", e.what());
      }
      mCheckpointing = false;
    });
  } catch (const std::system_error& e) {
    mCheckpointing = false;
    AM_STD::debugPrintf("the preset database's log is not copied now: %s", e.what());
  }
}

bool Database::Impl::holdsOrTakesLock() {
  if (mInMemory || mLock.isHeld()) return true;
  return !mReadOnly && mLock.acquire();
}

void Database::Impl::addRoot(const fs::path& databasePath, const fs::path& fileSystemPath) {
  for (const LibraryRoot& root : mRoots)
    if (sameDatabasePath(root.databasePath, databasePath)) return;
  mRoots.push_back({databasePath, fileSystemPath});
}

// ---- Schema

int Database::Impl::checkSchemaVersion() {
  int result = kSchemaNew;
  if (AM_Sqlite::tableExists(mConnection, "main.globals")) {
    std::int64_t version = 0;
    {
      AM_Sqlite::Statement query(mConnection, "SELECT version FROM main.globals;");
      const int step = query.step();
      if (step == SQLITE_ROW)
        version = query.getInt64(0);
      else if (step == SQLITE_DONE)
        // A table without its row (cut off between creating and filling it) would fail every
        // start; it is replaced like one of an older version, the marks dumped first.
        AM_STD::debugPrintf("main.globals holds no row; the preset tables are rebuilt.");
      else
        AM_Sqlite::throwError(step);
    }
    if (version >= kSchemaVersion) {
      try {
        const std::int64_t count =
            AM_Sqlite::queryInt64(mConnection, "SELECT count FROM main.globals;");
        const std::string update =
            "UPDATE main.globals SET lastUp=" + std::to_string(std::int64_t(std::time(nullptr))) +
            ", count=" + std::to_string(count + 1) + ";";
        AM_Sqlite::exec(mConnection, update.c_str());
      } catch (const AM_Sqlite::sqlite_exception& e) {
        logSqlite("could not create tables, error: %s\n", e);
      }
      try {
        mSchemaVersion = AM_Sqlite::queryInt64(mConnection, "SELECT version FROM globals;");
      } catch (const AM_Sqlite::sqlite_exception& e) {
        logSqlite("could not find version, error: %s\n", e);
      }
      return kSchemaCurrent;
    }
    AM_Sqlite::exec(mConnection, "DROP TABLE IF EXISTS main.globals;");
    if (version < 3)
      AM_Sqlite::exec(mConnection,
                      "DROP TABLE IF EXISTS main.tags; DROP TABLE IF EXISTS main.tagGroups;");
    result = kSchemaOlder;
  }
  try {
    // The table with its row or nothing (one commit).
    AM_Sqlite::TransactionGuard transaction(mConnection);
    AM_Sqlite::exec(mConnection, kCreateGlobals);
    AM_Sqlite::Statement insert(mConnection, kInsertGlobals);
    const char* file = sqlite3_db_filename(mConnection.get(), "main");
    insert.bindText(1, file ? file : "");
    insert.bindInt64(2, std::int64_t(std::time(nullptr)));
    insert.run();
    transaction.end();
    mSchemaVersion = kSchemaVersion;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite("could not create tables, error: %s\n", e);
  }
  return result;
}

std::optional<std::int64_t> Database::Impl::storedSchemaVersion() {
  if (!AM_Sqlite::tableExists(mConnection, "main.globals")) return std::nullopt;
  AM_Sqlite::Statement query(mConnection, "SELECT version FROM main.globals;");
  if (!query.next()) return std::nullopt;
  return query.getInt64(0);
}

bool Database::Impl::rebuildPresetTables() {
  const bool existed = AM_Sqlite::tableExists(mConnection, "main.presets");
  if (existed) {
    const std::uint64_t start = monotonicNanoseconds();
    AM_Sqlite::exec(mConnection,
                    "DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; DROP "
                    "TABLE IF EXISTS main.presets; DROP TABLE IF EXISTS main.presetPrints;");
    logTiming("clean old scan tables", start);
  }
  const std::uint64_t start = monotonicNanoseconds();
  AM_Sqlite::exec(mConnection, kCreatePresetTables);
  logTiming("database setup", start);
  return existed;
}

void Database::Impl::repairIndexes() {
  for (const auto& index : kRepairedIndexes) {
    if (AM_Sqlite::exists(mConnection, index.name, "index")) continue;
    AM_STD::debugPrintf("WARNING: index %s didn't exist. Trying to create.", index.name);
    try {
      AM_Sqlite::exec(mConnection, index.create);
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf(
          "%s", fmt::format("ERROR: could not create index {}. {}", index.name, e.what()));
    }
  }
}

bool Database::Impl::tagsInSync() {
  try {
    AM_Sqlite::Statement query(
        mConnection,
        "SELECT (SELECT tagCreate FROM main.globals) = (SELECT creation FROM tagsDB.tagGlobals);");
    return query.next() && !query.isNull(0) && query.getInt64(0) != 0;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite("sqlite error:%s\n", e);
    return false;
  }
}

void Database::Impl::adoptTagDescription(std::unique_ptr<AM_Tags::Description> taxonomy,
                                         const AM_Sqlite::Database& connection) {
  // Filled before it replaces the current one, so a failed load keeps the taxonomy in use.
  taxonomy->loadFromDatabase(connection);
  mTaxonomy = std::move(taxonomy);
}

void Database::Impl::attachTagsDatabase(const fs::path& tagsDatabase, bool owner) {
  std::error_code error;
  if (!owner && !fs::exists(tagsDatabase, error)) {
    // Attaching would create an empty file that the owner would then take for a current one.
    AM_STD::debugPrintf("%s", fmt::format("Tags database '{}' does not exist yet; the tags stay "
                                          "empty until the library's owner has made it.",
                                          narrowPath(tagsDatabase)));
    return;
  }
  if (!mTagsDatabasePath.empty()) {
    // Attached before (a take-over after the owner has gone): the file may have been rebuilt.
    AM_Sqlite::exec(mConnection, "DETACH DATABASE tagsDB;");
    mTagsDatabasePath.clear();
  }
  AM_Sqlite::attachDatabase(mConnection, tagsDatabase, "tagsDB");
  mTagsDatabasePath = tagsDatabase;
  adoptTagDescription(std::make_unique<AM_Tags::Description>(), mConnection);
}

bool Database::Impl::taxonomyLoaded() const {
  // The marks are the tags of the first group; without them a rebuild would drop every mark,
  // and without the attached tags database every tag of the presets.
  if (mTagsDatabasePath.empty() || mTaxonomy->groups().empty()) return false;
  const AM_Tags::TagGroup& first = mTaxonomy->groups().front();
  return first.groupID == 0 && !first.tags.empty();
}

void Database::Impl::prepareTaxonomy(bool owner) {
  fs::path tagsDatabase = mSetUpArguments.tagsFile;
  tagsDatabase += "db";
  if (owner) {
    try {
      updateTagsDatabase(tagsDatabase, mSetUpArguments.tagsFile, mSetUpArguments.nksMapFile);
    } catch (const std::exception& e) {
      // The tags database as it was (if any) stays in use; nothing is scanned without one.
      AM_STD::debugPrintf("%s", fmt::format("ERROR: preset library set-up failed: the tag list "
                                            "'{}' cannot be used: {}",
                                            narrowPath(mSetUpArguments.tagsFile), e.what()));
    }
  }
  std::error_code error;
  if (owner && !fs::exists(tagsDatabase, error)) return;
  try {
    attachTagsDatabase(tagsDatabase, owner);
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s", fmt::format("ERROR: preset library set-up failed: the tags "
                                          "database '{}' cannot be read: {}",
                                          narrowPath(tagsDatabase), e.what()));
  }
}

void Database::Impl::openSearchLists() {
  if (!mSearchLists || mSearchListsOpen) return;
  mSearchLists->open();
  mSearchListsOpen = true;
}

void Database::Impl::openReadOnly(std::int64_t version) {
  AM_STD::debugPrintf("%s", fmt::format("Preset database '{}' has schema version {}, newer than "
                                        "this program's {}: opened read-only, nothing is "
                                        "scanned or changed.",
                                        narrowPath(mPath), version, kSchemaVersion));
  mReadOnly = true;
  mSchemaVersion = version;
  mLock.release();  // a newer program may own the library
  AM_Sqlite::exec(mConnection, "PRAGMA query_only=1");
}

// ---- Set-up

bool Database::Impl::setUp(const fs::path& tagsFile, const fs::path& nksMapFile, bool profile,
                           bool scanOnStartup, bool slowScan) {
  markScanStartTime();
  if (mStatus != kStatusNotSetUp) {
    if (mSearchLists && mSearchListsOpen) mSearchLists->reload();
    notifySearchesChanged();
    return false;
  }
  mStatus = kStatusSettingUp;
  mSetUpArguments = {tagsFile, nksMapFile, profile, scanOnStartup, slowScan};
  if (!mSearchLists) mSearchLists = std::make_unique<LibrarySearchLists>(mDatabase);
  try {
    return setUpLibrary();
  } catch (const std::exception& e) {
    // A damaged file that could not be set aside: the library keeps answering from what it
    // holds.
    AM_STD::debugPrintf("ERROR: preset library set-up failed: %s", e.what());
    mScanRunning = false;
    mStatus = holdsLock() || mReadOnly ? kStatusReady : kStatusOtherOwner;
    return false;
  }
}

bool Database::Impl::setUpLibrary() {
  // The lock decides first: only its holder may change the schema or the tags database.
  const bool owner = mInMemory || mLock.acquire();
  if (owner) {
    if (const std::optional<Damage> damage = findDamage()) setDamagedFileAside(*damage);
  } else if (mDamage) {
    AM_STD::debugPrintf("%s", fmt::format("ERROR: the preset database '{}' is damaged ({}); it "
                                          "is mended by the process that owns it.",
                                          narrowPath(mPath), mDamage->description));
  }

  if (const std::optional<std::int64_t> version = storedSchemaVersion();
      version && *version > kSchemaVersion) {
    openReadOnly(*version);
    prepareTaxonomy(false);
    openSearchLists();
    mStatus = kStatusReady;
    publishStatus();
    return true;
  }

  if (!owner) {
    prepareTaxonomy(false);
    openSearchLists();
    const int flag = readScanFlag();
    mStatus = flag == kScanFull || flag == kScanAbandoned ? kStatusReplacing : kStatusOtherOwner;
    return false;
  }
  return ownLibrary();
}

bool Database::Impl::ownLibrary() {
  const SetUpArguments& arguments = mSetUpArguments;
  prepareTaxonomy(true);
  const bool taxonomy = taxonomyLoaded();
  if (!taxonomy && storedSchemaVersion() != kSchemaVersion && !isNewFile()) {
    // An older library would have its tables replaced, and the rebuild that fills them again
    // would drop every mark and tag it cannot place: it waits for a tag list that can be read.
    AM_STD::debugPrintf(
        "ERROR: the preset library is left as it is until its tag list can "
        "be read.");
    openSearchLists();
    mStatus = kStatusReady;
    return false;
  }

  const int schema = checkSchemaVersion();
  if (schema != kSchemaNew && !dumpFavourites(arguments.profile) && schema == kSchemaOlder)
    // The older tables are dropped below: never without a copy of the marks.
    throw std::runtime_error(
        "the favourite marks could not be copied; the older tables are "
        "kept until they can be");
  if (schema == kSchemaCurrent) {
    repairIndexes();
    // Takes the library mutex: before the transaction below, never inside it.
    if (storedFolderTree()->children.empty()) validateDirCache(true);
  }
  // The owner follows its folders between scans when the user wants the library kept current.
  if (arguments.scanOnStartup && !mObserver) {
    try {
      attachFilesystemObserver(AM_Platform::makeFolderWatcher());
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("%s",
                          fmt::format("ERROR: the preset folders cannot be watched: {}", e.what()));
    }
  }

  // The set-up's writes (new tables, restored marks and searches, the counter and the scan flag)
  // are one transaction: one sync to the disk where each statement on its own took one (a dozen
  // for a new library, tens of milliseconds of the editor's opening on a busy disk), and a
  // set-up cut off halfway leaves the library as it was. It ends before any listener is told
  // and before the scan thread, whose connection writes too, starts.
  AM_Sqlite::TransactionGuard writes(mConnection, AM_Sqlite::TransactionGuard::Begin::Immediate);
  const auto commit = [&writes] { writes.end(); };
  if (schema != kSchemaCurrent) rebuildPresetTables();
  storeRecoveredMarks();
  openSearchLists();
  storeRecoveredSearches();

  if (AM_Sqlite::tableExists(mConnection, "main.globals"))
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET dbcc = 0;");

  bool recovery = false;
  bool outOfSync = false;
  const int flag = readScanFlag();
  if (flag == kScanFull || flag == kScanUpdate) {
    AM_STD::debugPrintf("ALERT! Recovering database from crash or misbehaving host...");
    recovery = true;
  } else if (flag == kScanAbandoned) {
    AM_STD::debugPrintf("Recovering database from quitting while scanning...");
    recovery = true;
  } else if (taxonomy && !tagsInSync()) {
    AM_STD::debugPrintf(
        "TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...");
    recovery = outOfSync = true;
  }

  const bool scan = schema != kSchemaCurrent || arguments.scanOnStartup || recovery;
  if (scan && !taxonomy) {
    // The rows stay as they are: a rebuild without the tags would lose every mark and tag. A
    // scan that was owed stays owed (abandoned), without showing the library as busy.
    AM_STD::debugPrintf(
        "ERROR: the preset library is not scanned until its tag list can be "
        "read; the presets, marks and tags stay as they are.");
    if (flag == kScanFull || flag == kScanUpdate)
      AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=3;");
    commit();
    mStatus = kStatusReady;
    return false;
  }
  if (schema != kSchemaCurrent) {
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=1;");
    commit();
    if (mStatus != kStatusReplacing) {
      mStatus = kStatusReplacing;
      publishStatus();
    }
  } else if (scan) {
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=2;");
    commit();
    mStatus = outOfSync ? kStatusReplacing : kStatusWalking;
    publishStatus();
  } else {
    commit();
    mStatus = kStatusReady;
    return true;
  }
  startScanThread(schema, arguments.profile, arguments.slowScan, 0);
  return true;
}

bool Database::Impl::isNewFile() {
  return !AM_Sqlite::tableExists(mConnection, "main.globals") &&
         !AM_Sqlite::tableExists(mConnection, "main.presets");
}

bool Database::Impl::takeOverIfFree() {
  if (mInMemory || mReadOnly || mLock.isHeld() || mStatus == kStatusNotSetUp ||
      mStatus == kStatusSettingUp)
    return false;
  // Looked at once a second: every timer step and every list's change check ask.
  const std::uint64_t now = monotonicNanoseconds();
  if (mLastLockTry != 0 && now - mLastLockTry < kLockTryIntervalNanoseconds) return false;
  mLastLockTry = now;
  if (!mLock.acquire()) return false;
  AM_STD::debugPrintf("%s", fmt::format("The process that owned the preset library '{}' has "
                                        "ended; this one takes it over.",
                                        narrowPath(mPath)));
  mStatus = kStatusSettingUp;
  try {
    if (const std::optional<Damage> damage = findDamage()) setDamagedFileAside(*damage);
    ownLibrary();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("ERROR: preset library set-up failed: %s", e.what());
    mScanRunning = false;
    mStatus = kStatusReady;
  }
  return true;
}

// ---- The handle

Database::Database(const fs::path& databasePath)
    : mImpl(std::make_unique<Impl>(this, databasePath)) {}

Database::~Database() = default;

void Database::addRoot(const fs::path& databasePath, const fs::path& fileSystemPath) {
  mImpl->addRoot(databasePath, fileSystemPath);
}

int Database::queryInt(const char* sql) {
  AM_Sqlite::Statement query(mImpl->connection(), sql);
  return query.next() ? int(query.getInt64(0)) : 0;
}

void Database::addListener(DatabaseUpdatesDelegate* list, AM_TimerHost& editorTimer) {
  mImpl->addListener(list, editorTimer);
}

void Database::removeListener(DatabaseUpdatesDelegate* list) { mImpl->removeListener(list); }

void Database::removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs) {
  mImpl->removeTagEverywhere(tagIDs);
}

}  // namespace AM_Presets
