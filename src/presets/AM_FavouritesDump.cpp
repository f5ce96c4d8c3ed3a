// The favourite and junk marks through a rebuilding scan: the marks of main.tagMap, keyed by
// folder, name and format, go into main.favDump before the rows are replaced and are attached
// to the new rows inside the scan's transaction. Also the one-time import of the mark lists of
// an older generation of the library ("Junk.db.txt", "Favourites.db.txt").
#include <fmt/format.h>

#include <algorithm>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetFormat.h"
#include "AM_PresetUtilities.h"

namespace fs = std::filesystem;

namespace AM_Presets {

namespace {

const char kMarksQuery[] =
    "SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, main.tagMap m WHERE "
    "m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name COLLATE NOCASE;";

bool isPrintable(char c) { return c >= ' ' && c <= '~'; }

}  // namespace

std::vector<std::string_view> oldFavouritesEntries(std::string_view bytes) {
  std::vector<std::string_view> entries;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && isPrintable(bytes[i])) continue;
    if (i > begin) entries.push_back(bytes.substr(begin, i - begin));
    begin = i + 1;
  }
  return entries;
}

bool Database::Impl::dumpFavourites(bool verbose, bool waitForLibrary) {
  std::unique_lock lock(mLibraryMutex, std::defer_lock);
  if (waitForLibrary) {
    lock.lock();
  } else if (!lock.try_lock()) {
    // An install holds the library: the rebuild makes its own copy in its transaction.
    AM_STD::debugPrintf(
        "the favourite marks are dumped by the rebuild itself: the library is "
        "being written.");
    return false;
  }
  try {
    dumpFavouritesOn(mConnection, verbose);
    return true;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("the favourite marks could not be dumped: sqlite error:%s\n", e.what());
    return false;
  }
}

void Database::Impl::dumpFavouritesOn(const AM_Sqlite::Database& connection, bool verbose) {
  const std::uint64_t start = monotonicNanoseconds();
  const bool existed = AM_Sqlite::exists(connection, "main.favDump", "table");
  // A library that never had a mark (a new one) gets no table.
  if (!existed && AM_Sqlite::queryInt64(connection,
                                        "SELECT EXISTS (SELECT 1 FROM main.tagMap WHERE tagID "
                                        "<= 9999);") == 0)
    return;
  // One transaction (or a part of the caller's): a dump is whole or not at all.
  AM_Sqlite::TransactionGuard transaction(connection,
                                          AM_Sqlite::TransactionGuard::Begin::Immediate);
  if (existed) {
    // Dumped marks of presets that have no row now were left by a rebuild that did not come
    // to its restore, or belong to folders a rebuild could not read: they are the only copy
    // and stay. The marks of presets that have rows are dumped anew from the rows.
    const std::uint64_t clean = monotonicNanoseconds();
    AM_Sqlite::exec(connection,
                    "DELETE FROM main.favDump WHERE EXISTS (SELECT 1 FROM main.presets p WHERE "
                    "p.path = replace(favDump.path, '/', '\\') AND p.name = favDump.name AND "
                    "p.format = favDump.format);");
    if (verbose) logTiming("clean favourites", clean);
    AM_Sqlite::exec(connection, (std::string("INSERT INTO main.favDump ") + kMarksQuery).c_str());
  } else {
    AM_Sqlite::exec(connection,
                    (std::string("CREATE TABLE main.favDump AS ") + kMarksQuery).c_str());
  }
  dumpPrintsOn(connection);
  transaction.end();
  if (verbose) logTiming(existed ? "dump favourites" : "create & dump favourites", start);
}

void Database::Impl::clearFavouritesDump(bool verbose) {
  clearFavouritesDumpOn(mConnection, verbose, {});
}

void Database::Impl::clearFavouritesDumpOn(const AM_Sqlite::Database& connection, bool verbose,
                                           const std::vector<fs::path>& keptFolders) {
  const std::uint64_t start = monotonicNanoseconds();
  try {
    // A new library has no dump (and nothing to clear).
    if (AM_Sqlite::tableExists(connection, "main.favDump")) {
      // The marks of presets in folders the rebuild could not read (a folder without read
      // permission, a root on a drive that is not there) stay for the rebuild that reads them.
      std::string sql = "DELETE FROM main.favDump";
      for (std::size_t i = 0; i < keptFolders.size(); ++i)
        sql += std::string(i ? " AND" : " WHERE") + " NOT " +
               folderPathClause("replace(path, '/', '\\')", int(2 * i + 1));
      AM_Sqlite::Statement clear(connection, sql.c_str());
      for (std::size_t i = 0; i < keptFolders.size(); ++i)
        bindFolderPath(clear, int(2 * i + 1), keptFolders[i]);
      clear.run();
      prunePrintsOfDumpOn(connection);
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  if (verbose) logTiming("clean favourites", start);
}

bool Database::Impl::restoreFavourites(bool verbose) {
  return restoreFavouritesOn(mConnection, verbose);
}

bool Database::Impl::restoreFavouritesOn(const AM_Sqlite::Database& connection, bool verbose) {
  const std::uint64_t start = monotonicNanoseconds();
  // Marks beyond those the taxonomy defines now are dropped.
  const std::int64_t markCount =
      mTaxonomy->groups().empty() ? 0 : std::int64_t(mTaxonomy->groups().front().tags.size());
  try {
    if (!AM_Sqlite::tableExists(connection, "main.favDump")) return true;
    // Marks whose place no preset has now: looked for by name and content afterwards, when every
    // mark that found its place is back.
    std::vector<UnplacedMark> unplaced;
    std::optional<AM_Sqlite::Statement> print;
    if (AM_Sqlite::tableExists(connection, "main.favDumpPrints"))
      print.emplace(connection,
                    "SELECT size, hash, presetID FROM main.favDumpPrints WHERE path=? AND name=? "
                    "AND format=?;");
    AM_Sqlite::Statement dump(connection, "SELECT path, name, format, tagID FROM main.favDump;");
    AM_Sqlite::Statement find(connection,
                              "SELECT presetID FROM main.presets WHERE path=? AND name=? and "
                              "format=?;");
    AM_Sqlite::Statement insert(connection,
                                "INSERT INTO main.tagMap(presetID, tagID) VALUES(?, ?);");
    for (int result = dump.step(); result != SQLITE_DONE; result = dump.step()) {
      if (result != SQLITE_ROW) AM_Sqlite::throwError(result);
      std::string path = dump.getString(0);
      const std::string name = dump.getString(1);
      const std::int64_t format = dump.getInt64(2);
      const std::int64_t tagID = dump.getInt64(3);
      if (tagID < 0 || tagID >= markCount) continue;
      const std::string dumpedPath = path;
      std::replace(path.begin(), path.end(), '/', '\\');
      find.bindText(1, path);
      find.bindText(2, name);
      find.bindInt64(3, format);
      if (find.next()) {
        insert.bindInt64(1, find.getInt64(0));
        insert.bindInt64(2, tagID);
        insert.run();
      } else if (print) {
        print->bindText(1, dumpedPath);
        print->bindText(2, name);
        print->bindInt64(3, format);
        if (print->next())
          unplaced.push_back({path, name, format, tagID, print->getInt64(0), print->getInt64(1),
                              print->getInt64(2)});
        print->reset();
      }
      find.reset();
    }
    std::vector<UnplacedMark> lost;
    if (const std::size_t moved = restoreMarksByContentOn(connection, unplaced, &lost))
      AM_STD::debugPrintf(
          "%zu favourite and junk marks went with their presets to other folders (found by name "
          "and content).",
          moved);
    // The marks of presets gone from the library wait for them to come back; those of folders
    // the rebuild could not read stay in the dump instead.
    std::erase_if(lost, [this](const UnplacedMark& mark) {
      return std::any_of(mUnreadFolders.begin(), mUnreadFolders.end(),
                         [&mark](const fs::path& folder) {
                           return databasePathBelow(folder, widePath(mark.path)).has_value();
                         });
    });
    keepUnplacedMarksAsideOn(connection, lost);
    if (!lost.empty())
      AM_STD::debugPrintf(
          "%zu favourite and junk marks of presets that are gone are kept until the presets "
          "come back.",
          lost.size());
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
  if (verbose) logTiming("favourites restore", start);
  return true;
}

void Database::Impl::importOldFavourites(const fs::path& file, int markIndex, bool verbose) {
  importOldFavouritesOn(mConnection, file, markIndex, verbose);
}

void Database::Impl::importOldFavouritesOn(const AM_Sqlite::Database& connection,
                                           const fs::path& file, int markIndex, bool verbose) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return;
  const std::uint64_t start = monotonicNanoseconds();
  const AM_FileView view = AM_FileView::open(file);
  if (!view) return;  // logged by the view
  try {
    AM_Sqlite::Statement find(connection,
                              "SELECT presetID FROM main.presets WHERE path=? AND name=? AND "
                              "format=?;");
    const auto lookUp = [&find](const fs::path& folder, const std::string& name,
                                int format) -> std::optional<std::int64_t> {
      find.bindText(1, narrowPath(folder));
      find.bindText(2, name);
      find.bindInt64(3, format);
      std::optional<std::int64_t> id;
      if (find.next()) id = find.getInt64(0);
      find.reset();
      return id;
    };
    fs::path localFolder;
    fs::path userFolder;
    for (const std::string_view entry :
         oldFavouritesEntries(std::string_view(view.data(), std::size_t(view.size())))) {
      if (entry.front() == '\\') {
        const std::string_view folder = entry.substr(0, entry.size() - 1);
        const std::vector<std::string> elements = databasePathElements(widePath(folder)).elements;
        userFolder = appendToDatabasePath(widePath("\\User"), elements);
        localFolder = appendToDatabasePath(widePath("\\Local"), elements);
        if (verbose) AM_STD::debugPrintf("old favourite path: '%s'", std::string(folder));
        continue;
      }
      const fs::path name = widePath(entry);
      std::optional<std::int64_t> id;
      // Lines before the first folder line have no folder and are not found.
      if (!localFolder.empty()) {
        const int format = formatOfFile(name);
        id = lookUp(localFolder, narrowPath(name.stem()), format);
        if (!id) id = lookUp(userFolder, narrowPath(name.stem()), format);
      }
      if (id) replaceTagInRangeOn(connection, *id, markIndex);
      if (verbose)
        AM_STD::debugPrintf("old favourite file: '%s' %s", std::string(entry),
                            id ? "found" : "not found");
    }
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  if (verbose) logTiming("restore old favourites", start);
}

}  // namespace AM_Presets
