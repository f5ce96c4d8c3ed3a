// Opening a preset library: the connection and its pragmas, the schema of version 8 and the
// migration from older versions, the set-up decision between ready, an update scan and a full
// scan, the lock file that makes one process the owner, and the teardown.
#include <fmt/format.h>

#include <ctime>
#include <string>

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
    "tagMap(tagID);";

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

// The indexes the set-up recreates when they went missing (idb is left alone).
const struct {
  const char* name;
  const char* create;
} kRepairedIndexes[] = {
    {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
    {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
    {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
    {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
};

std::atomic<std::uint64_t> gScanStartNanoseconds{0};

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
  initHolder(mInsertRow, mConnection, kInsertRowSql);
  initHolder(mListEntry, mConnection, kListEntrySql.c_str());
  initHolder(mMetaFields, mConnection, kMetaFieldsSql);
  initHolder(mPresetTags, mConnection, kPresetTagsSql);
  AM_Sqlite::exec(mConnection, "PRAGMA foreign_keys=OFF");
  AM_Sqlite::exec(mConnection, ("PRAGMA synchronous=" + std::to_string(3)).c_str());
  if (AM_Sqlite::queryJournalMode(mConnection) != AM_Sqlite::kJournalWal)
    AM_Sqlite::exec(mConnection, "PRAGMA journal_mode = WAL");
  // A library in memory (no file) has no other process to share with.
  const char* file = sqlite3_db_filename(mConnection.get(), "main");
  mInMemory = file == nullptr || *file == '\0';
}

Database::Impl::~Impl() {
  mObserver.reset();
  abortScanAndWait();
  mScanEntries.clear();
  mScanTree.reset();
  mStoredTree.reset();
  for (StatementHolder* holder : {&mInsertRow, &mListEntry, &mMetaFields, &mPresetTags}) {
    holder->release();
    holder->connection.reset();
  }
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
    AM_Sqlite::exec(mConnection, kCreateGlobals);
    AM_Sqlite::Statement insert(mConnection, kInsertGlobals);
    const char* file = sqlite3_db_filename(mConnection.get(), "main");
    insert.bindText(1, file ? file : "");
    insert.bindInt64(2, std::int64_t(std::time(nullptr)));
    const int step = insert.step();
    if (step != SQLITE_DONE) AM_Sqlite::throwError(step);
    mSchemaVersion = kSchemaVersion;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite("could not create tables, error: %s\n", e);
  }
  return result;
}

std::optional<std::int64_t> Database::Impl::storedSchemaVersion() {
  if (!AM_Sqlite::tableExists(mConnection, "main.globals")) return std::nullopt;
  AM_Sqlite::Statement query(mConnection, "SELECT version FROM main.globals;");
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return query.getInt64(0);
}

bool Database::Impl::rebuildPresetTables() {
  const bool existed = AM_Sqlite::tableExists(mConnection, "main.presets");
  if (existed) {
    const std::uint64_t start = monotonicNanoseconds();
    AM_Sqlite::exec(mConnection,
                    "DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; DROP "
                    "TABLE IF EXISTS main.presets;");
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
    return query.step() == SQLITE_ROW && !query.isNull(0) && query.getInt64(0) != 0;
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
                                          "empty until the next start.",
                                          narrowPath(tagsDatabase)));
    return;
  }
  AM_Sqlite::attachDatabase(mConnection, tagsDatabase, "tagsDB");
  mTagsDatabasePath = tagsDatabase;
  adoptTagDescription(std::make_unique<AM_Tags::Description>(), mConnection);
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
  if (!mSearchLists) mSearchLists = std::make_unique<LibrarySearchLists>(mDatabase);
  try {
    return setUpLibrary(tagsFile, nksMapFile, profile, scanOnStartup, slowScan);
  } catch (const std::exception& e) {
    // A broken tag list or a damaged file: the library keeps answering from what it holds.
    AM_STD::debugPrintf("ERROR: preset library set-up failed: %s", e.what());
    mScanRunning = false;
    mStatus = holdsLock() || mReadOnly ? kStatusReady : kStatusOtherOwner;
    return false;
  }
}

bool Database::Impl::setUpLibrary(const fs::path& tagsFile, const fs::path& nksMapFile,
                                  bool profile, bool scanOnStartup, bool slowScan) {
  // The lock decides first: only its holder may change the schema or the tags database.
  const bool owner = mInMemory || mLock.acquire();
  fs::path tagsDatabase = tagsFile;
  tagsDatabase += "db";

  if (const std::optional<std::int64_t> version = storedSchemaVersion();
      version && *version > kSchemaVersion) {
    openReadOnly(*version);
    attachTagsDatabase(tagsDatabase, false);
    openSearchLists();
    mStatus = kStatusReady;
    publishStatus();
    return true;
  }

  int schema = kSchemaCurrent;
  if (owner) {
    schema = checkSchemaVersion();
    if (schema != kSchemaNew) dumpFavourites(profile);
    if (schema == kSchemaCurrent) {
      repairIndexes();
      if (storedFolderTree()->children.empty()) validateDirCache(true);
    } else {
      rebuildPresetTables();
    }
    updateTagsDatabase(tagsDatabase, tagsFile, nksMapFile);
  }
  attachTagsDatabase(tagsDatabase, owner);
  openSearchLists();

  if (!owner) {
    const int flag = readScanFlag();
    mStatus = flag == kScanFull || flag == kScanAbandoned ? kStatusReplacing : kStatusOtherOwner;
    return false;
  }
  // The owner follows its folders between scans when the user wants the library kept current.
  if (scanOnStartup) {
    try {
      attachFilesystemObserver(AM_Platform::makeFolderWatcher());
    } catch (const std::exception& e) {
      AM_STD::debugPrintf("%s",
                          fmt::format("ERROR: the preset folders cannot be watched: {}", e.what()));
    }
  }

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
  } else if (!tagsInSync()) {
    AM_STD::debugPrintf(
        "TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...");
    recovery = outOfSync = true;
  }

  if (schema != kSchemaCurrent) {
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=1;");
    if (mStatus != kStatusReplacing) {
      mStatus = kStatusReplacing;
      publishStatus();
    }
  } else if (scanOnStartup || recovery) {
    AM_Sqlite::exec(mConnection, "UPDATE main.globals SET scan=2;");
    mStatus = outOfSync ? kStatusReplacing : kStatusWalking;
    publishStatus();
  } else {
    mStatus = kStatusReady;
    return true;
  }
  startScanThread(schema, profile, slowScan, 0);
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
  return query.step() == SQLITE_ROW ? int(query.getInt64(0)) : 0;
}

void Database::addListener(DatabaseUpdatesDelegate* list, AM_TimerHost& editorTimer) {
  mImpl->addListener(list, editorTimer);
}

void Database::removeListener(DatabaseUpdatesDelegate* list) { mImpl->removeListener(list); }

void Database::removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs) {
  mImpl->removeTagEverywhere(tagIDs);
}

}  // namespace AM_Presets
