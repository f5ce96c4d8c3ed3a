/*
 * Compiles a tag-list file and an NKS map into SQLite tables. The update function decides whether
 * a build is due, the build helper runs a fill callback inside one transaction on a sibling file,
 * and the fill parses the list through the delegate, which turns parser callbacks into rows. The
 * delegate keeps the group and sub-group that are open and the next tag ID, so its result depends
 * on the order of the callbacks. Single lookups and inserts log SQLite errors and carry on, while
 * a duplicate name throws and discards the whole build.
 */
#include "AM_TagsDatabase.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_NKSTypeMapping.h"
#include "AM_SearchList.h"

namespace fs = std::filesystem;

namespace {

// Only the two ID columns are primary keys. Nothing in the schema makes names unique, so duplicate
// names are caught solely by the lookups done before an insert.
const char kCreateTables[] =
    "DROP TABLE IF EXISTS tagGlobals;"
    "DROP TABLE IF EXISTS tags;"
    "DROP TABLE IF EXISTS tagGroups;"
    "DROP TABLE IF EXISTS NKSTypes;"
    "DROP TABLE IF EXISTS NKSFeatureApplicationModes;"
    "DROP TABLE IF EXISTS NKSCharacterModes;"
    "DROP TABLE IF EXISTS NKSCategoryModes;"
    "DROP TABLE IF EXISTS NKSPreDefinedModes;"
    "DROP TABLE IF EXISTS NKSPreDefinedTypes;"
    "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);"
    "CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT NULL,mode TEXT NOT "
    "NULL);"
    "CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT NULL,subcategory TEXT NOT "
    "NULL,type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode "
    "INTEGER NOT NULL,parentID INTEGER,alt TEXT);"
    "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER "
    "NOT "
    "NULL,alt TEXT);"
    "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
    "NULL,displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);";

// Top-level groups need a query of their own: in SQL, parentID=? with NULL bound matches no row.
const char kFindTopGroup[] = "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;";
const char kFindSubGroup[] = "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;";
// The order of the columns fixes the bind indexes used in insertGroupRow.
const char kInsertGroup[] =
    "INSERT INTO tagGroups(tagGroupID, name, mode, parentID, alt) VALUES(?,?,?,?,?);";
const char kFindTag[] = "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;";
const char kInsertTag[] = "INSERT INTO tags(tagID, name, tagGroupID, alt) VALUES(?,?,?,?);";

// Name lookups while a tags database is built; dropped again before the build is committed,
// so the finished file holds the nine tables only. Without them every lookup would read the
// whole table, and a long tag list would take time that grows with its square.
const char kCreateBuildIndexes[] =
    "CREATE INDEX buildGroupNames ON tagGroups(name,parentID);"
    "CREATE INDEX buildTagNames ON tags(tagGroupID,name);";
const char kDropBuildIndexes[] = "DROP INDEX buildGroupNames;DROP INDEX buildTagNames;";

void logSqliteException(const AM_Sqlite::sqlite_exception& e) {
  AM_STD::debugPrintf("sqlite error:%s\n", e.what());
}

void bindOptionalText(AM_Sqlite::Statement& statement, int index,
                      std::optional<std::string_view> text) {
  // NULL keeps "no alternative name" apart from an alternative that is an empty text.
  if (text)
    statement.bindText(index, *text);
  else
    statement.bindNull(index);
}

// The ID the lookup finds for the name (and the group or parent, when given). SQLite errors are
// logged and answer nothing.
std::optional<std::int64_t> lookUp(AM_Sqlite::Statement& query, std::string_view name,
                                   std::optional<std::int64_t> second) {
  // No row and a failed query give the same empty answer, so callers go on to insert in both
  // cases.
  std::optional<std::int64_t> found;
  try {
    query.bindText(1, name);
    // The number of arguments has to suit the query: kFindTopGroup has one parameter, the other
    // two lookups have two. A second parameter left unbound would be NULL and match nothing.
    if (second) query.bindInt64(2, *second);
    if (query.next()) found = query.getInt64(0);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqliteException(e);
  }
  // Runs after an error as well, so that the shared statement can be bound again and holds no read
  // open on the table.
  query.reset();
  return found;
}

// Inserts a row; a row that SQLite refuses (a tag ID taken twice) is simply missing.
template <class Bind>
void insertRow(AM_Sqlite::Statement& insert, Bind&& bind) {
  // Only SQLite errors are absorbed here; anything else the binder throws passes through and ends
  // the build.
  try {
    bind(insert);
    insert.step();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqliteException(e);
  }
  insert.reset();
}

void insertGroupRow(AM_Sqlite::Statement& insert, std::int64_t id, std::string_view name,
                    std::int32_t mode, std::optional<std::int64_t> parent,
                    std::optional<std::string_view> alternative) {
  // Each binding sets all five parameters, with explicit nulls for a missing parent or
  // alternative, so that no value of the row before can carry over.
  insertRow(insert, [&](AM_Sqlite::Statement& s) {
    s.bindInt64(1, id);
    s.bindText(2, name);
    s.bindInt64(3, mode);
    if (parent)
      s.bindInt64(4, *parent);
    else
      s.bindNull(4);
    bindOptionalText(s, 5, alternative);
  });
}

void insertTagRow(AM_Sqlite::Statement& insert, std::int64_t id, std::string_view name,
                  std::int64_t groupID, std::optional<std::string_view> alternative) {
  insertRow(insert, [&](AM_Sqlite::Statement& s) {
    s.bindInt64(1, id);
    s.bindText(2, name);
    s.bindInt64(3, groupID);
    bindOptionalText(s, 4, alternative);
  });
}

// The product a tag-list file belongs to: its stem without the list name ("_Presets").
std::string productOfStem(std::string_view stem) {
  // Cuts eight bytes whatever they are: "Synth_Presets" (13 bytes) gives "Synth", a stem of
  // exactly eight gives an empty product, and a shorter one is kept whole.
  return std::string(stem.size() < 8 ? stem : stem.substr(0, stem.size() - 8));
}

// The journal has to go together with the file. SQLite would take a journal left by an interrupted
// build for one that belongs to the new file of the same name and try to roll it back.
void removeBuildFiles(const fs::path& building) {
  std::error_code ignored;
  fs::remove(building, ignored);
  fs::path journal = building;
  journal += "-journal";
  fs::remove(journal, ignored);
}

// Builds a tags database in a file beside the target and moves it there once it is complete.
template <class Fill>
void buildTagsDatabase(const fs::path& target, const fs::path& tagListPath, Fill&& fill) {
  // The suffix is appended to the full name, so "x.db" is built as "x.db.building" in the same
  // folder. That keeps the final rename within one file system.
  fs::path building = target;
  building += ".building";
  removeBuildFiles(building);
  try {
    {
      // The inner block ends this handle before the rename, since some platforms refuse to move an
      // open file. A fill must therefore not keep a copy of the connection beyond its call.
      const AM_Sqlite::Database connection = AM_Sqlite::openDatabase(building);
      AM_Sqlite::exec(connection, "BEGIN;");
      createTagDatabase(connection, tagListPath.stem().string());
      // Has to follow createTagDatabase, which drops and creates the tables that these indexes are
      // on.
      AM_Sqlite::exec(connection, kCreateBuildIndexes);
      fill(connection);
      AM_Sqlite::exec(connection, kDropBuildIndexes);
      AM_Sqlite::exec(connection, "COMMIT;");
    }
    fs::rename(building, target);
  } catch (...) {
    // Stack unwinding has already released the connection here, so the files can be deleted. No
    // ROLLBACK is needed because the whole file is thrown away, and the target has not been
    // touched.
    removeBuildFiles(building);
    throw;
  }
}

// Why the tags database cannot be read, or nothing when it can (its globals row and a quick
// integrity check).
std::optional<std::string> unreadableBecause(const fs::path& tagsDatabasePath) {
  try {
    // Opening alone proves little, as SQLite reads the file only when a statement needs it; the
    // query below forces that. The connection is local, so it is released before the caller
    // renames a new file over this one.
    const AM_Sqlite::Database connection = AM_Sqlite::openDatabase(tagsDatabasePath);
    // Waits up to five seconds for a lock held by another connection, so that a short write
    // elsewhere is not taken for damage.
    AM_Sqlite::setBusyTimeout(connection, 5000);
    AM_Sqlite::queryInt64(connection, "SELECT version FROM tagGlobals;");
    // The argument stops the check at the first problem. A sound database answers the single row
    // "ok"; any other text becomes the reason.
    AM_Sqlite::Statement check(connection, "PRAGMA quick_check(1);");
    if (check.next() && check.getString(0) != "ok") return check.getString(0);
  } catch (const AM_Sqlite::sqlite_exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

void fillFromTagList(const AM_Sqlite::Database& connection, const fs::path& tagListPath,
                     const fs::path& nksMapPath) {
  // Runs inside the build's transaction with the tables already created. A missing list still
  // gives a usable database with "Junk" and "Favourite 1", whereas a list that exists but cannot
  // be read throws and abandons the build.
  std::error_code error;
  if (tagListPath.empty() || !fs::is_regular_file(tagListPath, error)) {
    createFavouriteTags(connection, 2);
    return;
  }
  const AM_FileView tagList = AM_FileView::open(tagListPath);
  if (!tagList) throw std::runtime_error("cannot read the tag list " + tagListPath.string());
  // Prepares its statements at once, which works only because the tables exist by now. A duplicate
  // name thrown while parsing passes straight through to the build helper.
  AM_Tags::DatabaseCreationDelegate delegate(connection);
  AM_Parser::parseMetaComment(std::string_view(tagList.data(), tagList.size()), delegate);
  if (!fs::exists(nksMapPath, error)) return;
  // Stands outside the try block below, so an exception from the mapping ends the build, unlike
  // one from the predefined searches.
  NKSMapping(nksMapPath, connection);
  // A broken predefined-searches file costs the library its predefined searches, not its tags.
  try {
    AM_Presets::createPredefinedSearches(connection,
                                         AM_Presets::predefinedSearchesFile(nksMapPath));
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("%s",
                        fmt::format("ERROR: Predefined Searches are not created: {}", e.what()));
    // Removes what a failed attempt may have left of this one table; the tags and mappings written
    // earlier in the transaction stay.
    AM_Sqlite::exec(connection, "DROP TABLE IF EXISTS predefinedSearches;");
  }
}

}  // namespace

void createTagDatabase(const AM_Sqlite::Database& connection, std::string_view tagListStem) {
  try {
    AM_Sqlite::exec(connection, kCreateTables);
    // Prepared only after the tables are created, because SQLite compiles a statement against the
    // schema it finds.
    AM_Sqlite::Statement insert(connection,
                                "INSERT INTO tagGlobals(version, product, creation, "
                                "displaysGroups, NKSKind, NKSVersion) VALUES(1, ?, ?,1,1,0);");
    insert.bindText(1, productOfStem(tagListStem));
    insert.bindInt64(2, std::int64_t(std::time(nullptr)));
    insert.run();
  } catch (const std::exception& e) {
    AM_STD::debugPrintf("sqlite error createing tag database:%s", e.what());
    throw;
  }
}

void createFavouriteTags(const AM_Sqlite::Database& connection, int count) {
  try {
    // Can be run again on a filled database: an existing group is used under whatever ID it has,
    // and only missing marks are added.
    AM_Sqlite::Statement findGroup(connection, kFindTopGroup);
    std::optional<std::int64_t> group = lookUp(findGroup, "Favourites", std::nullopt);
    if (!group) {
      AM_Sqlite::Statement insertGroup(connection, kInsertGroup);
      insertGroupRow(insertGroup, 0, "Favourites", 2, std::nullopt, std::nullopt);
      group = 0;
    }
    AM_Sqlite::Statement findTag(connection, kFindTag);
    AM_Sqlite::Statement insertTag(connection, kInsertTag);
    // A count of 1 becomes 2, giving "Junk" as tag 0 and "Favourite 1" as tag 1; a count of 200
    // becomes 98, with "Favourite 97" as the last.
    const int marks = std::clamp(count, 2, 98);
    for (int i = 0; i < marks; ++i) {
      const std::string name = i == 0 ? "Junk" : "Favourite " + std::to_string(i);
      // The ID depends on the mark's number alone, so going from 2 marks to 5 adds tags 2, 3 and 4
      // and renumbers nothing.
      if (lookUp(findTag, name, *group)) continue;
      // The optional below holds only a view, so this string has to live until the row is
      // inserted.
      const std::string number = std::to_string(i);
      insertTagRow(insertTag, i, name, *group,
                   i >= 1 ? std::optional<std::string_view>(number) : std::nullopt);
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqliteException(e);
  }
}

void updateTagsDatabase(const fs::path& tagsDatabasePath, const fs::path& tagListPath,
                        const fs::path& nksMapPath) {
  std::error_code error;
  // The overload with an error code answers false on failure, so a path that cannot be examined is
  // handled like a missing database.
  const bool databaseExists = fs::exists(tagsDatabasePath, error);
  if (databaseExists) {
    // A damaged file (overwritten, cut short, emptied) would refuse every scan for good: it is
    // compiled anew from its tag list, aside and renamed into place like every build.
    if (const std::optional<std::string> reason = unreadableBecause(tagsDatabasePath)) {
      AM_STD::debugPrintf("%s", fmt::format("ERROR: the tags database '{}' cannot be read ({}); "
                                            "it is built again from its tag list.",
                                            tagsDatabasePath.string(), *reason));
      // The damage check comes before the tests for the map and the file times, so a damaged file
      // is rebuilt even when there is no map or the list is older.
      buildTagsDatabase(tagsDatabasePath, tagListPath, [&](const AM_Sqlite::Database& connection) {
        fillFromTagList(connection, tagListPath, nksMapPath);
      });
      return;
    }
  }
  if (!fs::exists(nksMapPath, error)) {
    // Without an NKS map nothing is rebuilt; only a missing database is made, with the marks.
    if (databaseExists) return;
    // The tag list is not parsed in this case; its path only supplies the product name for the
    // globals row.
    buildTagsDatabase(tagsDatabasePath, tagListPath, [](const AM_Sqlite::Database& connection) {
      createFavouriteTags(connection, 2);
    });
    return;
  }
  // Only a strictly newer list triggers a build: with the database written at second 100, a list
  // from second 100 is left alone and one from 101 is compiled. The map's own time is not
  // compared. A missing database skips these tests and is built even without a list.
  if (databaseExists &&
      (!fs::exists(tagListPath, error) ||
       !(fs::last_write_time(tagsDatabasePath) < fs::last_write_time(tagListPath))))
    return;
  // The database of the earlier list stays until the new one is complete: a list that cannot
  // be compiled must not leave the library without the taxonomy of its marks and tags.
  buildTagsDatabase(tagsDatabasePath, tagListPath, [&](const AM_Sqlite::Database& connection) {
    fillFromTagList(connection, tagListPath, nksMapPath);
  });
}

namespace AM_Tags {

// The statements are prepared on mConnection because the parameter has been moved from. The
// connection is declared before them in the class, so it is set up first and destroyed last.
DatabaseCreationDelegate::DatabaseCreationDelegate(AM_Sqlite::Database connection)
    : mConnection(std::move(connection)),
      mFindTopGroup(mConnection, kFindTopGroup),
      mFindSubGroup(mConnection, kFindSubGroup),
      mInsertGroup(mConnection, kInsertGroup),
      mFindTag(mConnection, kFindTag),
      mInsertTag(mConnection, kInsertTag) {}

std::optional<std::int64_t> DatabaseCreationDelegate::findGroup(
    std::string_view name, std::optional<std::int64_t> parent) {
  return lookUp(parent ? mFindSubGroup : mFindTopGroup, name, parent);
}

std::int64_t DatabaseCreationDelegate::insertGroup(std::string_view name, std::int32_t mode,
                                                   std::optional<std::int64_t> parent,
                                                   std::optional<std::string_view> alternative) {
  // Top-level groups and sub-groups share one counter. If "Categories" is group 1, its first
  // sub-group "Bass" is group 2 and the tag IDs continue at 20000. A range holds 10000 IDs before
  // it reaches that of the next group, and the jump means that later tags have to belong to the
  // group just made.
  const std::int64_t id = mGroupCount++;
  insertGroupRow(mInsertGroup, id, name, mode, parent, alternative);
  mNextTagID = id * 10000;
  return id;
}

void DatabaseCreationDelegate::insertTag(std::string_view name, std::int64_t groupID,
                                         std::optional<std::string_view> alternative) {
  // The ID is used up even when SQLite refuses the row, which leaves a gap in the numbering.
  insertTagRow(mInsertTag, mNextTagID++, name, groupID, alternative);
}

void DatabaseCreationDelegate::setFavouriteCount(int count) {
  createFavouriteTags(mConnection, count);
  // The marks were inserted with fixed IDs, not through insertTag, so the counter has to be moved
  // past them: after "Favourites: 9" in group 0 they hold 0 to 8 and the next tag gets 9.
  mNextTagID += count;
  mFavouriteCount = count;
}

void DatabaseCreationDelegate::beginKey(std::string_view key) {
  // Searches top-level groups only, so a key may share its name with a sub-group.
  if (const std::optional<std::int64_t> found = findGroup(key, std::nullopt)) {
    if (!mAllowDuplicates)
      throw std::runtime_error("tag list has tag-category with same name: " + std::string(key));
    mGroup = found;
  } else {
    // Of the groups made by the delegate, only "Character" gets mode 1. Mode 2 is written by
    // createFavouriteTags when it has to make its group itself.
    mGroup = insertGroup(key, key == "Character" ? 1 : 0, std::nullopt, std::nullopt);
  }
  // Without this, values of a flat key would still go into the last sub-group of the key before
  // it.
  mSubGroup.reset();
}

void DatabaseCreationDelegate::setCategory(std::string_view key, std::string_view category,
                                           std::optional<std::string_view> alternative) {
  // The key must have been opened by beginKey and still be the current one. Otherwise the
  // sub-group would be attached to a group that the parser has already left.
  const std::optional<std::int64_t> group = findGroup(key, std::nullopt);
  if (!group)
    throw std::runtime_error("tag list has not tag-category with name " + std::string(key) +
                             " requested by " + std::string(category));
  if (group != mGroup) throw std::runtime_error("tag list category set to different category");
  if (const std::optional<std::int64_t> found = findGroup(category, mGroup)) {
    if (!mAllowDuplicates)
      throw std::runtime_error("tag list has sub-category with same name " + std::string(category) +
                               " of category" + std::string(key));
    mSubGroup = found;
    return;
  }
  // Has to come before the sub-group's own tag, because insertGroup sets the tag counter: "Bass"
  // as group 2 takes tag 20000 and its first value 20001.
  mSubGroup = insertGroup(category, 0, mGroup, alternative);
  // A shown sub-group is also a tag of its own, at the start of its range.
  if (mDisplaysGroups) insertTag(category, *mSubGroup, alternative);
}

void DatabaseCreationDelegate::addValue(std::string_view, std::string_view, std::string_view value,
                                        std::optional<std::string_view> alternative, int) {
  // An open sub-group takes precedence over its key's group. A value that arrives before any key
  // has nowhere to go and is dropped silently.
  const std::optional<std::int64_t> target = mSubGroup ? mSubGroup : mGroup;
  if (!target) return;
  // Names are unique per group, so "Mono" may stand under both "Bass" and "Lead". A shown
  // sub-group is already a tag in itself, so a value "Bass" inside "Bass" counts as a duplicate.
  if (lookUp(mFindTag, value, target)) {
    if (!mAllowDuplicates)
      throw std::runtime_error("tag already registered: " + std::string(value));
    return;
  }
  insertTag(value, *target, alternative);
}

void DatabaseCreationDelegate::setDisplaysGroups(bool displaysGroups) {
  // Affects only sub-groups opened afterwards, so it has to be called before the first
  // setCategory. The member's initial true matches the 1 that createTagDatabase writes.
  AM_Sqlite::exec(mConnection, displaysGroups ? "UPDATE tagGlobals SET displaysGroups=1;"
                                              : "UPDATE tagGlobals SET displaysGroups=0;");
  mDisplaysGroups = displaysGroups;
}

}  // namespace AM_Tags
