// A damaged preset database: a file that is no database, fails SQLite's integrity check, or
// whose tables are not those of its schema version. Its owner reads from it what can still be
// read of the user's own data (the favourite and junk marks, the saved searches and the search
// history), moves the file aside under a name that says why (it is kept, never deleted), and
// builds the library anew from the preset folders; the marks it could read are restored by the
// first scan, as a rebuild restores them.
#include <fmt/format.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>
#include <tuple>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

const char kMarksOfRows[] =
    "SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap m WHERE "
    "m.presetID = p.presetID AND m.tagID <= 9999;";
const char kMarksOfDump[] = "SELECT path, name, format, tagID FROM main.favDump;";
const char kSearchColumns[] =
    "ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, allInGroup, "
    "userInput";

// The columns each table of schema version 8 must have.
const struct {
  const char* table;
  const char* query;
} kTablesOfVersion8[] = {
    {"globals",
     "SELECT version, product, creation, lastUp, count, dbcc, scan, tagCreate FROM main.globals "
     "LIMIT 0;"},
    {"presets",
     "SELECT presetID, name, format, path, last, author, desc, use, bank FROM main.presets LIMIT "
     "0;"},
    {"tagMap", "SELECT presetID, tagID FROM main.tagMap LIMIT 0;"},
};

std::optional<std::string> optionalText(const AM_Sqlite::Statement& row, int column) {
  if (row.isNull(column)) return std::nullopt;
  return row.getString(column);
}

void bindOptional(AM_Sqlite::Statement& statement, int index,
                  const std::optional<std::string>& text) {
  if (text)
    statement.bindText(index, *text);
  else
    statement.bindNull(index);
}

// Reads rows until the end or the first failure; the rows read before a failure are kept. True
// when every row was read.
template <class Row>
bool readWhatCanBeRead(const AM_Sqlite::Database& connection, const std::string& sql,
                       const char* what, Row&& row) {
  try {
    AM_Sqlite::Statement query(connection, sql.c_str());
    while (query.next()) row(query);
    return true;
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s", fmt::format("reading the {} of the damaged preset database "
                                          "stopped: {}",
                                          what, e.what()));
    return false;
  }
}

// How far past the highest ID known (or past the last preset found when none is known) the
// salvage looks for further presets, and the highest ID it ever tries.
constexpr std::int64_t kSalvageBeyond = 4096;
constexpr std::int64_t kSalvageMostID = std::int64_t(1) << 22;

// Gives a database file cut short the length its header names (the pages after the cut read as
// empty ones). Only a header of SQLite's with a plausible size is followed.
void restoreLengthFromHeader(const fs::path& file) {
  constexpr std::uintmax_t kMostRestored = 1ull << 30;
  unsigned char header[100] = {};
  {
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return;
  }
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return;
  const unsigned pageSize =
      header[16] == 0 && header[17] == 1 ? 65536u : unsigned(header[16]) << 8 | header[17];
  const std::uintmax_t pages = std::uintmax_t(header[28]) << 24 | std::uintmax_t(header[29]) << 16 |
                               std::uintmax_t(header[30]) << 8 | header[31];
  const std::uintmax_t length = pages * pageSize;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || pageSize < 512 || length <= size || length > kMostRestored) return;
  fs::resize_file(file, length, error);
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::optional<Database::Impl::Damage> Database::Impl::findDamage() {
  if (mInMemory) return std::nullopt;
  if (mDamage) return mDamage;
  try {
    {
      AM_Sqlite::Statement check(mConnection, "PRAGMA quick_check(1);");
      if (check.next() && check.getString(0) != "ok")
        return Damage{"malformed", "it fails its integrity check: " + check.getString(0)};
    }
    if (!AM_Sqlite::tableExists(mConnection, "main.globals")) return std::nullopt;
    std::int64_t version = 0;
    try {
      AM_Sqlite::Statement query(mConnection, "SELECT version FROM main.globals;");
      if (!query.next()) return std::nullopt;  // an empty table is replaced like an older one
      version = query.getInt64(0);
    } catch (const AM_Sqlite::exceptions::error&) {
      return Damage{"wrong-tables", "its table globals has no column version"};
    }
    if (version != kSchemaVersion) return std::nullopt;  // older: replaced; newer: not ours
    for (const auto& table : kTablesOfVersion8) {
      try {
        AM_Sqlite::Statement query(mConnection, table.query);
      } catch (const AM_Sqlite::exceptions::error&) {
        return Damage{"wrong-tables", fmt::format("its table {} is missing or lacks columns of "
                                                  "schema version {}",
                                                  table.table, kSchemaVersion)};
      }
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    if (!AM_Sqlite::isDamage(e)) throw;
    return damageOf(e);
  }
  return std::nullopt;
}

Database::Impl::Damage Database::Impl::damageOf(const AM_Sqlite::sqlite_exception& error) {
  const bool notADatabase = dynamic_cast<const AM_Sqlite::exceptions::notadb*>(&error) != nullptr;
  return Damage{
      notADatabase ? "not-a-database" : "malformed",
      notADatabase ? "it is not a database" : std::string("SQLite reports: ") + error.what()};
}

void Database::Impl::recoverFromDamagedFile() {
  mRecovered = {};
  // Read from a copy, so that the file set aside stays exactly as it was found. A file cut short
  // is given back its length (SQLite reads nothing of a file shorter than its header says), so
  // that the pages before the cut can be read.
  fs::path copy = mPath;
  copy += ".recovering";
  const auto sidecar = [](fs::path path, const char* suffix) { return path += suffix; };
  std::error_code error;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    fs::remove(sidecar(copy, suffix), error);
  ScopeExit removeCopy{[&] {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      fs::remove(sidecar(copy, suffix), ignored);
  }};
  fs::copy_file(mPath, copy, error);
  if (error) {
    AM_STD::debugPrintf("%s", fmt::format("the damaged preset database cannot be copied to be "
                                          "read: {}",
                                          error.message()));
    return;
  }
  if (fs::exists(sidecar(mPath, "-wal"), error))
    fs::copy_file(sidecar(mPath, "-wal"), sidecar(copy, "-wal"), error);
  restoreLengthFromHeader(copy);

  AM_Sqlite::Database connection;
  try {
    connection = AM_Sqlite::openDatabase(copy);
    AM_Sqlite::setBusyTimeout(connection, kWorkerBusyMilliseconds);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return;
  }
  salvageMarks(connection);
  for (const bool saved : {true, false})
    readWhatCanBeRead(connection,
                      std::string("SELECT ") + kSearchColumns + " FROM " +
                          (saved ? "main.savedSearches;" : "main.searchHistory;"),
                      "searches", [this, saved](AM_Sqlite::Statement& row) {
                        mRecovered.searches.push_back(
                            {saved, row.getInt64(0), row.getInt64(1), optionalText(row, 2),
                             optionalText(row, 3), optionalText(row, 4), optionalText(row, 5),
                             optionalText(row, 6), optionalText(row, 7), row.getString(8)});
                      });
  readWhatCanBeRead(connection, "SELECT id FROM main.installedSearches;", "installed searches",
                    [this](AM_Sqlite::Statement& row) {
                      mRecovered.installedSearches.push_back(row.getString(0));
                    });
}

void Database::Impl::salvageMarks(const AM_Sqlite::Database& connection) {
  std::set<std::tuple<std::string, std::string, std::int64_t, std::int64_t>> seen;
  const auto keep = [&](std::string path, std::string name, std::int64_t format,
                        std::int64_t tagID) {
    if (tagID < 0 || tagID > 9999) return;
    if (seen.emplace(path, name, format, tagID).second)
      mRecovered.marks.push_back({std::move(path), std::move(name), format, tagID});
  };
  const auto keepRow = [&](AM_Sqlite::Statement& row) {
    keep(row.getString(0), row.getString(1), row.getInt64(2), row.getInt64(3));
  };
  std::size_t lost = 0;
  bool lostKnown = true;
  if (!readWhatCanBeRead(connection, kMarksOfRows, "favourite marks", keepRow)) {
    // The join stops at the first damaged page. Instead each mark row is read by its row ID and
    // its preset's row by the preset's ID: such a lookup reads only the pages of the table on
    // its way (no index), so a damaged page costs the rows it held and no others.
    std::int64_t highest = -1;
    try {
      highest = AM_Sqlite::queryInt64(connection, "SELECT max(rowid) FROM main.tagMap;");
    } catch (const AM_Sqlite::sqlite_exception&) {
    }
    std::size_t rowsLost = 0;
    try {
      AM_Sqlite::Statement mark(connection,
                                "SELECT presetID, tagID FROM main.tagMap WHERE rowid=?;");
      AM_Sqlite::Statement preset(connection,
                                  "SELECT path, name, format FROM main.presets WHERE presetID=?;");
      std::int64_t lastFound = 0;
      for (std::int64_t row = 1;
           row < kSalvageMostID && (row <= highest || row - lastFound <= kSalvageBeyond); ++row) {
        std::optional<std::pair<std::int64_t, std::int64_t>> found;
        mark.bindInt64(1, row);
        try {
          if (mark.next()) found.emplace(mark.getInt64(0), mark.getInt64(1));
        } catch (const AM_Sqlite::sqlite_exception&) {
          // On a damaged page: lost with it.
        }
        mark.reset();
        // A damaged page on the way to rows past the last one fails every lookup there: only
        // a row found moves the end of the search.
        if (!found) continue;
        lastFound = row;
        if (found->second < 0 || found->second > 9999) continue;
        preset.bindInt64(1, found->first);
        bool placed = false;
        try {
          if (preset.next()) {
            keep(preset.getString(0), preset.getString(1), preset.getInt64(2), found->second);
            placed = true;
          }
        } catch (const AM_Sqlite::sqlite_exception&) {
          // The preset's row is on a damaged page: its mark has no place to go back to.
        }
        preset.reset();
        if (!placed) ++rowsLost;
      }
    } catch (const AM_Sqlite::sqlite_exception& e) {
      AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    }
    // The marks the index of the tags still counts, where it can be read.
    try {
      const std::int64_t total = AM_Sqlite::queryInt64(
          connection, "SELECT count(*) FROM main.tagMap WHERE tagID <= 9999;");
      lost = std::size_t(std::max<std::int64_t>(total - std::int64_t(mRecovered.marks.size()),
                                                std::int64_t(rowsLost)));
    } catch (const AM_Sqlite::sqlite_exception&) {
      lost = rowsLost;
      lostKnown = false;
    }
  }
  const std::size_t ofRows = mRecovered.marks.size();
  // A rebuild cut off before its restore left marks in the dump only.
  readWhatCanBeRead(connection, kMarksOfDump, "dumped favourite marks", keepRow);
  AM_STD::debugPrintf(
      "%s", fmt::format("{} favourite and junk marks were recovered from the damaged preset "
                        "database ({} of its presets, {} of its dump); {}{} could not be read "
                        "and are lost.",
                        mRecovered.marks.size(), ofRows, mRecovered.marks.size() - ofRows,
                        lostKnown ? "" : "at least ", lost));
}

void Database::Impl::setDamagedFileAside(const Damage& damage) {
  AM_STD::debugPrintf("%s", fmt::format("ERROR: the preset database '{}' is damaged: {}.",
                                        narrowPath(mPath), damage.description));

  // The file is set aside under a name of its own, never over an earlier one.
  fs::path aside = mPath;
  aside += ".damaged-" + damage.slug + "-" + timeStamp();
  std::error_code error;
  for (int i = 2; fs::exists(fs::symlink_status(aside, error)); ++i) {
    aside = mPath;
    aside += ".damaged-" + damage.slug + "-" + timeStamp() + "-" + std::to_string(i);
  }
  for (StatementHolder* holder : {&mInsertRow, &mListEntry, &mMetaFields, &mPresetTags}) {
    holder->release();
    holder->connection.reset();
  }
  releaseScanFlagQuery();
  mConnection.reset();
  mTagsDatabasePath.clear();
  recoverFromDamagedFile();
  fs::rename(mPath, aside, error);
  if (!error) {
    // The write-ahead log belongs to the file it was written for; the index of it is rebuilt.
    fs::path wal = mPath;
    wal += "-wal";
    fs::path walAside = aside;
    walAside += "-wal";
    std::error_code ignored;
    if (fs::exists(wal, ignored)) fs::rename(wal, walAside, ignored);
    fs::path shm = mPath;
    shm += "-shm";
    fs::remove(shm, ignored);
  }
  // Reopened whatever happened, so that the library has a connection again.
  mConnection = AM_Sqlite::openDatabase(mPath);
  initHolders();
  if (error)
    throw std::runtime_error(
        fmt::format("the damaged preset database cannot be moved aside: {}", error.message()));
  mDamage.reset();
  configureConnection();
  const std::size_t marks = mRecovered.marks.size();
  mDamageReport = fmt::format(
      "The preset database '{}' was damaged ({}). It has been kept as '{}', and the preset "
      "library is being built again from your preset folders. {} favourite and junk {} could "
      "be read from the damaged file and will be restored.",
      narrowPath(mPath.filename()), damage.description, narrowPath(aside.filename()), marks,
      marks == 1 ? "mark" : "marks");
  AM_STD::debugPrintf("%s", *mDamageReport);
}

void Database::Impl::storeRecoveredMarks() {
  if (mRecovered.marks.empty()) return;
  try {
    AM_Sqlite::TransactionGuard transaction(mConnection);
    // The dump of a rebuild: the first scan attaches its marks to the presets it finds.
    AM_Sqlite::exec(mConnection,
                    "CREATE TABLE IF NOT EXISTS main.favDump(path TEXT, name TEXT, format INT, "
                    "tagID INT);");
    AM_Sqlite::Statement insert(
        mConnection, "INSERT INTO main.favDump(path, name, format, tagID) VALUES(?, ?, ?, ?);");
    for (const RecoveredMark& mark : mRecovered.marks) {
      insert.bindText(1, mark.path);
      insert.bindText(2, mark.name);
      insert.bindInt64(3, mark.format);
      insert.bindInt64(4, mark.tagID);
      insert.run();
    }
    transaction.end();
    mRecovered.marks.clear();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
}

void Database::Impl::storeRecoveredSearches() {
  if (mRecovered.searches.empty() && mRecovered.installedSearches.empty()) return;
  try {
    if (mSearchLists)
      for (const std::shared_ptr<SearchList>& list :
           {mSearchLists->history(), mSearchLists->savedSearches()})
        if (list && !AM_Sqlite::tableExists(mConnection, list->tableName())) list->createTable();
    AM_Sqlite::TransactionGuard transaction(mConnection);
    for (const RecoveredSearch& search : mRecovered.searches) {
      const std::string sql = std::string("INSERT OR IGNORE INTO ") +
                              (search.saved ? "main.savedSearches(" : "main.searchHistory(") +
                              kSearchColumns + ") VALUES(?,?,?,?,?,?,?,?,?);";
      AM_Sqlite::Statement insert(mConnection, sql.c_str());
      insert.bindInt64(1, search.ID);
      insert.bindInt64(2, search.created);
      bindOptional(insert, 3, search.name);
      bindOptional(insert, 4, search.searchString);
      bindOptional(insert, 5, search.searchPath);
      bindOptional(insert, 6, search.tagsIncluded);
      bindOptional(insert, 7, search.tagsExcluded);
      bindOptional(insert, 8, search.allInGroup);
      insert.bindText(9, search.userInput);
      insert.run();
    }
    AM_Sqlite::exec(mConnection,
                    "CREATE TABLE IF NOT EXISTS main.installedSearches(id TEXT NOT NULL);");
    AM_Sqlite::Statement installed(mConnection,
                                   "INSERT INTO main.installedSearches(id) VALUES(?);");
    for (const std::string& id : mRecovered.installedSearches) {
      installed.bindText(1, id);
      installed.run();
    }
    transaction.end();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  mRecovered.searches.clear();
  mRecovered.installedSearches.clear();
}

}  // namespace AM_Presets
