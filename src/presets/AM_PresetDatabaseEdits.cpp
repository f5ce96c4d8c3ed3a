// The write side of a preset library: preset rows, folders of presets, tags and marks, and the
// change counter main.globals.dbcc through which other processes notice changes. Each edit
// that changes the database raises the counter and this process's copy of it (changeCount),
// so a process never takes its own changes for foreign ones.
//
// Thread: [editor], except bumpChangeCounter and readScanFlag, which the scan thread calls too.
#include <fmt/format.h>
#include <fmt/printf.h>

#include <set>

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"
#include "AM_PresetVocabulary.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

// The same 100 ms in two units, milliseconds for the SQL wait and nanoseconds for ExclusiveUse;
// change both together.
constexpr int kBumpBudgetMilliseconds = 100;
constexpr std::uint64_t kBumpBudgetNanoseconds = 100000000ull;

// Takes the base exception type so that it serves in the catch blocks here and also as the failure
// handler given to inOneTransaction.
void logSqlite(const std::exception& e) { AM_STD::debugPrintf("sqlite error:%s\n", e.what()); }

// Runs one change with two integer parameters and answers whether the step completed.
bool stepWithIDs(const AM_Sqlite::Database& connection, const char* sql, std::int64_t first,
                 std::int64_t second) {
  AM_Sqlite::Statement statement(connection, sql);
  statement.bindInt64(1, first);
  statement.bindInt64(2, second);
  return statement.step() == SQLITE_DONE;
}

}  // namespace

// ---- Rows of presets

std::int64_t Database::Impl::insertPresetRow(const std::string& name, int format,
                                             const fs::path& databaseFolder, std::int64_t last,
                                             const std::string& author, const std::string& desc,
                                             const std::string& use, const std::string& bank,
                                             std::optional<std::int64_t> presetID) {
  return insertRowWith(editorWriter(), name, format, databaseFolder, last, author, desc, use, bank,
                       presetID);
}

// Inserts one row and answers its ID, or -1 when the step does not complete; exceptions pass
// through. The values are bound by position, so the order of the bind calls below must match the
// placeholders in mInsertRow.sql. A writer marked as editor uses the held statement, any other
// prepares its own on its own connection.
std::int64_t Database::Impl::insertRowWith(const Writer& writer, const std::string& name,
                                           int format, const fs::path& databaseFolder,
                                           std::int64_t last, const std::string& author,
                                           const std::string& desc, const std::string& use,
                                           const std::string& bank,
                                           std::optional<std::int64_t> presetID) {
  // Without an ID SQLite picks the next one as it inserts: reading MAX(presetID) first raced with
  // another process inserting between the read and the insert, and the row was lost.
  std::int64_t id = presetID.value_or(0);
  const std::string folder = narrowPath(databaseFolder);
  // The holder is the editor's; a worker on another thread prepares the same text for itself.
  std::optional<AM_Sqlite::Statement> own;
  if (writer.editor)
    mInsertRow.reset();
  else
    own.emplace(writer.connection, mInsertRow.sql);
  AM_Sqlite::Statement& insert = writer.editor ? *mInsertRow.statement : *own;
  int cursor = 1;
  int result = SQLITE_ERROR;
  try {
    // Both branches advance the cursor, so the name is bound at position 2 with or without a given
    // ID.
    if (presetID)
      insert.bindInt64(cursor++, id);
    else
      insert.bindNull(cursor++);
    insert.bindText(cursor++, name);
    insert.bindInt64(cursor++, format);
    insert.bindText(cursor++, folder);
    insert.bindInt64(cursor++, last);
    insert.bindText(cursor++, author);
    insert.bindText(cursor++, desc);
    insert.bindText(cursor++, use);
    insert.bindText(cursor++, bank);
    result = insert.step();
  } catch (...) {
    // The held statement is released on this path as well as on the normal one; a worker's own
    // copy ends with the function.
    if (writer.editor) mInsertRow.release();
    throw;
  }
  if (writer.editor) mInsertRow.release();
  if (result != SQLITE_DONE) {
    AM_STD::debugPrintf("preset %s @ %s format: %d could not be saved with error code: %d\n", name,
                        folder, format, result);
    return -1;
  }
  if (!presetID) {
    // SQLite keeps this value per connection, so inserts made through other connections cannot
    // disturb it. It must be read from the connection that ran the insert and before that
    // connection inserts again. With an ID given by the caller neither this value nor
    // mNextPresetID is touched.
    id = sqlite3_last_insert_rowid(writer.connection.get());
    mNextPresetID = id + 1;
  }
  return id;
}

bool Database::Impl::deletePresetRows(std::int64_t presetID, bool keepMarks) {
  return deletePresetRowsOn(mConnection, presetID, keepMarks);
}

// Deletes the tag rows, the preset row and the print of one preset on the given connection. It
// opens no transaction, and a false answer can leave earlier deletions standing, so a caller that
// needs all or nothing wraps it as removePreset does. keepMarks spares the tagMap rows below
// 10000, the favourite and junk marks, which then still apply if a row with the same ID is
// inserted later.
bool Database::Impl::deletePresetRowsOn(const AM_Sqlite::Database& connection,
                                        std::int64_t presetID, bool keepMarks) {
  AM_Sqlite::Statement tags(
      connection, keepMarks ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                            : "DELETE FROM main.tagMap WHERE presetID=?;");
  tags.bindInt64(1, presetID);
  if (tags.step() != SQLITE_DONE) return false;
  AM_Sqlite::Statement preset(connection, "DELETE FROM main.presets WHERE presetID=?;");
  preset.bindInt64(1, presetID);
  if (preset.step() != SQLITE_DONE) return false;
  // The table can be missing, and a statement that names a missing table cannot be prepared.
  if (AM_Sqlite::tableExists(connection, "main.presetPrints")) {
    AM_Sqlite::Statement print(connection, "DELETE FROM main.presetPrints WHERE presetID=?;");
    print.bindInt64(1, presetID);
    if (print.step() != SQLITE_DONE) return false;
  }
  // Written on the same connection, so the raise belongs to the caller's transaction when one is
  // open. A raise that fails is only logged and does not turn the deletion into a failure.
  bumpChangeCounterOn(connection, false);
  return true;
}

bool Database::Impl::removePreset(std::int64_t presetID, bool keepMarks) {
  // Half a removal (the tags gone, the row still there) is not kept.
  return inOneTransaction([&] { return deletePresetRows(presetID, keepMarks); },
                          [&](const std::exception& e) {
                            AM_STD::debugPrintf("could not delete preset with id=%d, error: %s\n",
                                                presetID, e.what());
                          });
}

void Database::Impl::updatePresetFile(std::int64_t presetID, const fs::path& file) {
  if (!taxonomyLoaded()) {
    // Read without its tags, the file would lose them in the library.
    AM_STD::debugPrintf("%s", fmt::format("'{}' is not read again: the library's tag list is "
                                          "not loaded.",
                                          narrowPath(file)));
    return;
  }
  // An AppleDouble file holds macOS metadata and no preset, so a row that points to one is removed
  // instead of read again. Its marks are kept.
  if (isAppleDoubleName(file)) {
    removePreset(presetID, true);
    return;
  }
  rereadPresetFile(presetID, file);
  // The listeners are told only after the row and the counter are written, so what they read in
  // answer is the new state.
  bumpChangeCounter();
  notifyUpdatesBegin(nullptr);
  notifyUpdatesEnd(nullptr);
}

std::optional<std::int64_t> Database::Impl::addPresetFile(const fs::path& file,
                                                          std::optional<std::int64_t> presetID) {
  return addPresetFileWith(editorWriter(), file, presetID);
}

// Scans the file under the first entry of mRoots that contains it; where roots lie inside each
// other, the order of mRoots decides and not the depth. A file below no root is scanned with empty
// root paths.
std::optional<std::int64_t> Database::Impl::addPresetFileWith(
    const Writer& writer, const fs::path& file, std::optional<std::int64_t> presetID) {
  for (const LibraryRoot& root : mRoots)
    if (fileSystemPathBelow(root.fileSystemPath, file))
      return scanSingleFileWith(writer, file, root.databasePath, root.fileSystemPath, presetID);
  return scanSingleFileWith(writer, file, {}, {}, presetID);
}

void Database::Impl::addPresetFolder(const fs::path& folder) {
  // Links are followed, but a folder reached twice (a link back up the tree) is walked once;
  // otherwise a loop would add its files again at every level until the path grew too long.
  std::set<fs::path> visited;
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    const fs::path current = pending.back();
    pending.pop_back();
    // The canonical path resolves links, so two ways to the same folder compare equal. This
    // overload and the directory iterator below throw on failure: an unreadable folder ends the
    // walk with an exception, and the files added up to then stay.
    if (!visited.insert(fs::canonical(current)).second) continue;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(current)) {
      if (entry.is_directory())
        folders.push_back(entry.path());
      else if (entry.is_regular_file() && !isAppleDoubleName(entry.path()))
        files.push_back(entry.path());
    }
    // The files of a folder are added before its sub-folders are entered. Each file raises the
    // counter and tells the listeners by itself, so lists can grow while a long walk is still
    // running.
    for (const fs::path& file : files) {
      addPresetFile(file, std::nullopt);
      bumpChangeCounter();
      notifyUpdatesBegin(nullptr);
      notifyUpdatesEnd(nullptr);
    }
    // Walked in listing order: the stack takes the last listed first.
    pending.insert(pending.end(), folders.rbegin(), folders.rend());
  }
}

std::optional<std::int64_t> Database::Impl::addPreset(const fs::path& folder,
                                                      const std::string& name,
                                                      const std::string& extension) {
  return addPresetWith(editorWriter(), folder, name, extension);
}

std::optional<std::int64_t> Database::Impl::addPresetWith(const Writer& writer,
                                                          const fs::path& folder,
                                                          const std::string& name,
                                                          const std::string& extension) {
  // The extension must bring its own dot, since nothing is put between it and the name: "Pad" with
  // ".fxp" gives "Pad.fxp".
  const fs::path file = folder / widePath(name + extension);
  if (isAppleDoubleName(file)) return std::nullopt;
  // The folder comes in as a path on disk, and both roots are looked up from its database path, so
  // the conversion has to come first.
  const fs::path databaseFolder = toDatabasePath(folder);
  return scanSingleFileWith(writer, file, databaseRootOf(databaseFolder),
                            fileSystemRootOf(databaseFolder), std::nullopt);
}

// Changes the name in the row only and does not touch the file. The new name and the counter are
// written in one transaction; a failure is logged and not reported to the caller.
void Database::Impl::renamePreset(std::int64_t presetID, const std::string& newName) {
  inOneTransaction(
      [&] {
        AM_Sqlite::Statement update(mConnection,
                                    "UPDATE main.presets SET name=? WHERE presetID=?;");
        update.bindText(1, newName);
        update.bindInt64(2, presetID);
        update.step();
        bumpChangeCounter();
        return true;
      },
      logSqlite);
}

// Rewrites the place, and the name if one is given, in the preset's row; no file is moved here.
// Tags and marks refer to the presetID, which stays the same, so they follow without a change.
bool Database::Impl::movePreset(std::int64_t presetID, const fs::path& databaseFolder,
                                const std::optional<std::string>& newName) {
  try {
    AM_Sqlite::Statement update(mConnection,
                                newName ? "UPDATE main.presets SET path=?, name=? WHERE presetID=?;"
                                        : "UPDATE main.presets SET path=? WHERE presetID=?;");
    update.bindText(1, narrowPath(databaseFolder));
    if (newName) update.bindText(2, *newName);
    // The optional name takes position 2 and pushes the ID to 3; without it the ID is number 2.
    update.bindInt64(newName ? 3 : 2, presetID);
    update.run();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite(e);
    return false;
  }
  bumpChangeCounter();
  return true;
}

// A column name cannot be a bound parameter, so it is written into the text. It comes from
// fieldColumnName and not from the caller, while the value is bound and may hold any characters.
// The field code must be one that fieldColumnName knows.
void Database::Impl::setMetaField(std::int64_t presetID, int fieldCode, const std::string& value) {
  const char* column = fieldColumnName(fieldCode);
  try {
    const std::string sql =
        std::string("UPDATE main.presets SET ") + column + "=? WHERE presetID=?;";
    AM_Sqlite::Statement update(mConnection, sql.c_str());
    update.bindText(1, value);
    update.bindInt64(2, presetID);
    update.step();
    bumpChangeCounter();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf(
        "%s", fmt::sprintf("could not change field %s to '%s' for presetID %lld, error: %s\n",
                           column, value, static_cast<long long>(presetID), e.what()));
  }
}

void Database::Impl::updateBankName(int fieldCode, const std::string& oldValue,
                                    const std::string& newValue) {
  // Field code 1 selects the author and 7 the bank; with any other code the function returns
  // without a change. One statement renames the value in all presets that hold it.
  const char* sql = fieldCode == 1   ? "UPDATE main.presets SET author=? WHERE author=?;"
                    : fieldCode == 7 ? "UPDATE main.presets SET bank=? WHERE bank=?;"
                                     : nullptr;
  if (!sql) return;
  try {
    AM_Sqlite::Statement update(mConnection, sql);
    update.bindText(1, newValue);
    update.bindText(2, oldValue);
    update.step();
    bumpChangeCounter();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("ERROR: Database::Impl::updateBankName() query '%s' sqlite error:%s\n", sql,
                        e.what());
  }
}

// ---- Folders

std::vector<fs::path> Database::Impl::presetFolderPaths(const fs::path& databaseFolder) {
  // Answers each matching path once, whatever number of presets it holds. A folder that has
  // presets only in its sub-folders does not appear itself. After an SQLite error the paths read
  // so far are returned, so a short or empty list does not prove that there are no more.
  std::vector<fs::path> paths;
  try {
    const std::string sql =
        "SELECT path FROM main.presets WHERE " + folderPathClause("path", 1) + " GROUP BY path;";
    AM_Sqlite::Statement query(mConnection, sql.c_str());
    bindFolderPath(query, 1, databaseFolder);
    while (query.next()) paths.push_back(widePath(query.getString(0)));
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite(e);
  }
  return paths;
}

// Moves the rows of a folder and of the folders below it by rewriting their paths, one UPDATE for
// each distinct path. The answer tells whether the rows were committed; the folder cache is
// handled separately and does not influence it.
bool Database::Impl::movePresetFolder(const fs::path& oldFolder, const fs::path& newFolder,
                                      bool rebuildCache) {
  std::vector<fs::path> paths = presetFolderPaths(oldFolder);
  // Added by hand because the query leaves it out when no preset lies directly in it. If it is
  // listed twice, the second UPDATE finds no row left under the old path.
  paths.push_back(oldFolder);
  const std::string oldText = narrowPath(oldFolder);
  const std::string newText = narrowPath(newFolder);
  bool moved = false;
  {
    // All rows move or none: a folder half moved would split its presets between two places.
    AM_Sqlite::TransactionGuard transaction(mConnection);
    try {
      AM_Sqlite::Statement update(mConnection, "UPDATE main.presets SET path=? WHERE path=?;");
      for (const fs::path& path : paths) {
        const std::string text = narrowPath(path);
        std::string target;
        // The folder itself takes the new path whole, and a path below it keeps its tail: moving
        // "\Local\Bass" to "\Local\Low" turns "\Local\Bass\Sub" into "\Local\Low\Sub". A path that
        // does not begin with the old text byte for byte is left alone, since cutting it at that
        // length would give a wrong tail.
        if (sameDatabasePath(path, oldFolder))
          target = newText;
        else if (text.starts_with(oldText))
          target = newText + text.substr(oldText.size());
        else
          continue;
        update.bindText(1, target);
        update.bindText(2, text);
        update.run();
      }
      transaction.end();
      moved = true;
    } catch (const AM_Sqlite::sqlite_exception& e) {
      // The exception may come from an UPDATE or from end() itself, so the transaction is not
      // certain to be open still.
      if (transaction.isOpen()) transaction.rollback();
      logSqlite(e);
    }
  }
  // The folders on disk have moved whether or not the rows could follow. A rebuild that meets
  // another connection's write lock is left to the timer step: its failure must not hide
  // whether the rows moved, which decides whether the caller puts the folder back.
  if (rebuildCache) {
    try {
      rebuildFolderCache();
    } catch (const AM_Sqlite::sqlite_exception& e) {
      logSqlite(e);
      mRebuildWaiting = true;
    }
  }
  // Raised after the commit and only when the rows moved, so another process that notices the new
  // count finds the new paths.
  if (moved) bumpChangeCounter();
  return moved;
}

bool Database::Impl::removePresetFolder(const fs::path& databaseFolder) {
  const std::string presets = folderPathClause("path", 1);
  // The order matters: the first two statements find their rows through main.presets, so the
  // presets must still be there when they run. With the presets deleted first, their tags and
  // prints would match nothing and stay behind.
  const std::string statements[] = {
      "DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
          presets + ");",
      "DELETE FROM main.presetPrints WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
          presets + ");",
      "DELETE FROM main.presets WHERE " + presets + ";",
      "DELETE FROM main.dirCache WHERE " + folderPathClause("dbPath", 1) + ";",
  };
  // A library whose folders were never walked has no folder table, and nothing to delete there;
  // one scanned by an earlier release has no prints.
  const bool hasDirCache = AM_Sqlite::tableExists(mConnection, "main.dirCache");
  const bool hasPrints = AM_Sqlite::tableExists(mConnection, "main.presetPrints");
  const bool deleted = inOneTransaction(
      [&] {
        for (const std::string& sql : statements) {
          // The two optional statements are recognised by their place in the array, 3 for the
          // folder table and 1 for the prints. Whoever inserts or reorders statements above must
          // adjust these numbers.
          if (&sql == &statements[3] && !hasDirCache) continue;
          if (&sql == &statements[1] && !hasPrints) continue;
          AM_Sqlite::Statement statement(mConnection, sql.c_str());
          // Each statement uses parameter number 1 for the folder, so the same binding fits all
          // four.
          bindFolderPath(statement, 1, databaseFolder);
          statement.run();
        }
        bumpChangeCounter();
        return true;
      },
      [&](const std::exception& e) {
        AM_STD::debugPrintf("could not delete presets in dir '%s', error: %s\n",
                            narrowPath(databaseFolder), e.what());
      });
  if (!deleted) {
    reloadDirCaches();
    return false;
  }
  // Reloaded after the commit: the reload waits for the library mutex, which a scan holds for
  // its whole run, and the scan's statements must not become part of this transaction.
  reloadDirCaches();
  return true;
}

// ---- Tags and marks

bool Database::Impl::addTag(std::int64_t presetID, std::int64_t tagID) {
  // A tagID of -1 stands for no tag. False is also the answer when the limit below is reached or
  // the insert fails.
  if (tagID == -1) return false;
  const AM_Tags::TagGroup* group = mTaxonomy->groupHoldingTag(tagID);
  const AM_Tags::TagGroup* categories =
      mTaxonomy->findGroup(AM_PresetVocabulary::kCategories, AM_Tags::compareExact);
  if (group && group->parentID && categories) {
    // A preset holds at most 10 tags in the sub-groups of "Categories".
    const std::unique_ptr<PresetMetaData> meta = presetMetaData(presetID);
    // Counts over all sub-groups together: 4 tags in one and 6 in another make 10, and a further
    // one is refused. Groups in which the preset has no tag are absent from the map and add
    // nothing.
    std::size_t count = 0;
    for (const AM_Tags::TagGroup* sub : mTaxonomy->subGroupsOf(*categories))
      if (const auto found = meta->tags.find(sub->groupID); found != meta->tags.end())
        count += found->second.size();
    if (count >= 10) return false;
  }
  // A tag that is already there counts as success, and the test keeps a second row for the same
  // pair out of tagMap.
  if (hasTag(presetID, tagID)) return true;
  return changeTagRow("INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);", presetID, tagID);
}

// Shared by addTag and removeTag, so the statement must take the presetID first and the tagID
// second. A DELETE that finds no row also completes: the answer is then true, and the counter is
// raised all the same.
bool Database::Impl::changeTagRow(const char* sql, std::int64_t presetID, std::int64_t tagID) {
  try {
    const bool done = stepWithIDs(mConnection, sql, presetID, tagID);
    bumpChangeCounter();
    return done;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite(e);
    return false;
  }
}

bool Database::Impl::tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs) {
  return tagsNoCheckOn(mConnection, presetID, tagIDs);
}

// Inserts the tags without looking for existing rows or applying the limit of addTag, so the
// caller vouches for the list. It neither raises the change counter nor opens a transaction; both
// are left to the caller, and after a failure the tags inserted before it remain unless the caller
// rolls back.
bool Database::Impl::tagsNoCheckOn(const AM_Sqlite::Database& connection, std::int64_t presetID,
                                   const std::vector<std::int64_t>& tagIDs) {
  try {
    AM_Sqlite::Statement insert(connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
    for (const std::int64_t tagID : tagIDs) {
      insert.bindInt64(1, presetID);
      insert.bindInt64(2, tagID);
      if (insert.step() != SQLITE_DONE) return false;
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // next tag could not be bound without this.
      insert.reset();
    }
    return true;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("Database::Impl::tagsNoCheck - sqlite error:%s\n", e.what());
    return false;
  }
}

bool Database::Impl::removeTag(std::int64_t presetID, std::int64_t tagID) {
  return changeTagRow("DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;", presetID, tagID);
}

// Both bounds are included: 0 to 9999 removes the marks and leaves the ordinary tags from 10000
// on. The answer tells that the statement completed, not that a row was found.
bool Database::Impl::removeTagRange(std::int64_t presetID, std::int64_t lowest,
                                    std::int64_t highest) {
  try {
    AM_Sqlite::Statement remove(
        mConnection, "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
    remove.bindInt64(1, presetID);
    remove.bindInt64(2, lowest);
    remove.bindInt64(3, highest);
    const bool done = remove.step() == SQLITE_DONE;
    bumpChangeCounter();
    return done;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite(e);
    return false;
  }
}

void Database::Impl::replaceTagInRange(std::int64_t presetID, int markIndex) {
  try {
    // The counter is raised only when a row was to be written; otherwise other processes would
    // reload for nothing.
    if (replaceTagInRangeOn(mConnection, presetID, markIndex)) bumpChangeCounter();
  } catch (const AM_Sqlite::sqlite_exception& e) {
    logSqlite(e);
  }
}

// Sets, exchanges or removes a preset's favourite mark and answers whether there was something to
// write. markIndex is a position in the tag list of the favourites group, and -1 removes the mark.
// Raising the change counter is left to the caller. If the group held tags 1, 2 and 3, markIndex 2
// would turn a stored 1 into 3.
bool Database::Impl::replaceTagInRangeOn(const AM_Sqlite::Database& connection,
                                         std::int64_t presetID, int markIndex) {
  const AM_Tags::TagGroup* favourites =
      mTaxonomy->findGroup(AM_PresetVocabulary::kFavourites, AM_Tags::compareExact);
  if (!favourites || favourites->tags.empty()) return false;
  if (markIndex != -1 && (markIndex < 0 || std::size_t(markIndex) >= favourites->tags.size())) {
    AM_STD::debugPrintf("ERROR: favourite mark %d does not exist.", markIndex);
    return false;
  }
  // The range runs from the first to the last tag of the group, so the list has to be in ascending
  // order of tagID. Otherwise an existing mark could fall outside and a second one be inserted.
  const std::int64_t lowest = favourites->tags.front().tagID;
  const std::int64_t highest = favourites->tags.back().tagID;
  std::optional<std::int64_t> found;
  {
    // The block ends the reading statement before tagMap is written, so no open read is left on
    // the table.
    AM_Sqlite::Statement query(
        connection,
        "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
    query.bindInt64(1, presetID);
    query.bindInt64(2, lowest);
    query.bindInt64(3, highest);
    if (query.next()) found = query.getInt64(0);
  }
  if (found) {
    if (markIndex == -1) {
      stepWithIDs(connection, "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;", presetID,
                  *found);
    } else {
      // Changing the row in place keeps the preset at one favourite row, with no moment in which
      // it has none.
      AM_Sqlite::Statement update(connection,
                                  "UPDATE main.tagMap SET tagID=? WHERE presetID=? AND tagID=?;");
      update.bindInt64(1, favourites->tags[std::size_t(markIndex)].tagID);
      update.bindInt64(2, presetID);
      update.bindInt64(3, *found);
      update.step();
    }
    return true;
  }
  // No mark is stored and none is wanted, so nothing is written and the caller leaves the counter
  // alone.
  if (markIndex == -1) return false;
  stepWithIDs(connection, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);", presetID,
              favourites->tags[std::size_t(markIndex)].tagID);
  return true;
}

// ---- Change counter and scan flag

std::int64_t Database::Impl::readChangeCounter() {
  return AM_Sqlite::queryInt64(mConnection, "SELECT dbcc FROM main.globals;");
}

void Database::Impl::bumpChangeCounter(bool alone) { bumpChangeCounterOn(mConnection, alone); }

// SQLite does the addition itself, so raises from two processes add up: from 7, two of them give
// 9, where reading and writing back could lose one. A failure is logged and not passed on, because
// the edit it belongs to has already been made.
void Database::Impl::bumpChangeCounterOn(const AM_Sqlite::Database& connection, bool alone) {
  // Another process may hold the write lock for a moment; the counter waits for it at most
  // 100 ms, since the editor thread waits here (the change itself is written already).
  const char* sql = "UPDATE main.globals SET dbcc = dbcc + 1;";
  // The busy time to put back after the short wait: the editor's connection and a worker's
  // connection have different ones.
  const int restore = connection == mConnection ? kEditorBusyMilliseconds : kWorkerBusyMilliseconds;
  try {
    if (alone) {
      // Held until the end of the block, so it covers the whole statement.
      const AM_Sqlite::ExclusiveUse use(connection, kBumpBudgetNanoseconds);
      AM_Sqlite::execWaitingAtMost(connection, sql, kBumpBudgetMilliseconds, restore);
    } else {
      AM_Sqlite::execWaitingAtMost(connection, sql, kBumpBudgetMilliseconds, restore);
    }
    // Reached only when the UPDATE went through. Counting a failed raise would put this process's
    // copy ahead of the table.
    ++mChangeCount;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("the change counter could not be raised: sqlite error:%s\n", e.what());
  }
}

// Reads the scan state through a statement that is kept between calls. The editor and the scan
// thread both come here, so the mutex covers the preparing, the step and the reset as a whole.
int Database::Impl::readScanFlag() {
  const std::lock_guard<std::mutex> hold(mScanFlagMutex);
  try {
    // A prepared statement belongs to the connection it was made on, so a changed handle means
    // that it must be prepared again.
    if (!mScanFlagQuery || mScanFlagConnection != mConnection.get()) {
      mScanFlagQuery.reset();
      mScanFlagQuery.emplace(mConnection, "SELECT scan FROM main.globals;");
      mScanFlagConnection = mConnection.get();
    }
    AM_Sqlite::Statement& query = *mScanFlagQuery;
    ++mScanFlagReads;
    const int result = query.step();
    // The column has to be read before the reset, which ends the row. The reset comes before the
    // throw, so the statement does not keep its read open. A missing row gives another result than
    // SQLITE_ROW and is treated as an error.
    const std::int64_t flag = result == SQLITE_ROW ? query.getInt64(0) : 0;
    query.reset();
    if (result != SQLITE_ROW) AM_Sqlite::throwError(result);
    // Values outside kScanFull to kScanAbandoned, both included, count as idle.
    return flag >= kScanFull && flag <= kScanAbandoned ? int(flag) : kScanIdle;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    // Prepared again on the next read.
    mScanFlagQuery.reset();
    AM_STD::debugPrintf("sqlite exception: %s", e.what());
    // A failed read must not pass for an idle library, so it answers kScanFull.
    return kScanFull;
  }
}

// Gives up the held statement, because SQLite does not fully close a connection while statements
// on it are open. The next readScanFlag prepares a new one.
void Database::Impl::releaseScanFlagQuery() {
  const std::lock_guard<std::mutex> hold(mScanFlagMutex);
  mScanFlagQuery.reset();
  mScanFlagConnection = nullptr;
}

}  // namespace AM_Presets
