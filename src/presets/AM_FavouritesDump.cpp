// The copy of the favourite and junk marks that a rebuilding scan puts back: the marks of
// main.tagMap, keyed by folder, name and format, go into main.favDump before the rows are
// replaced.
#include "AM_DebugLog.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_PresetUtilities.h"

namespace AM_Presets {

bool Database::Impl::dumpFavourites(bool verbose) {
  std::lock_guard lock(mLibraryMutex);
  const std::uint64_t start = monotonicNanoseconds();
  try {
    const bool existed = AM_Sqlite::exists(mConnection, "main.favDump", "table");
    bool done = false;
    if (existed) {
      clearFavouritesDump(verbose);
      AM_Sqlite::Statement insert(
          mConnection,
          "INSERT INTO main.favDump SELECT p.path, p.name, p.format, m.tagID FROM main.presets p, "
          "main.tagMap m WHERE m.presetID = p.presetID AND m.tagID <= 9999 ORDER BY p.name "
          "COLLATE NOCASE;");
      done = insert.step() == SQLITE_DONE;
    } else {
      AM_Sqlite::Statement create(
          mConnection,
          "CREATE TABLE main.favDump AS SELECT p.path, p.name, p.format, m.tagID FROM "
          "main.presets p, main.tagMap m WHERE m.presetID = p.presetID AND m.tagID <= 9999 ORDER "
          "BY p.name COLLATE NOCASE;");
      done = create.step() == SQLITE_DONE;
    }
    if (verbose) logTiming(existed ? "dump favourites" : "create & dump favourites", start);
    return done;
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
    return false;
  }
}

void Database::Impl::clearFavouritesDump(bool verbose) {
  const std::uint64_t start = monotonicNanoseconds();
  try {
    AM_Sqlite::exec(mConnection, "DELETE FROM main.favDump");
  } catch (const AM_Sqlite::sqlite_exception& e) {
    AM_STD::debugPrintf("sqlite error:%s\n", e.what());
  }
  if (verbose) logTiming("clean favourites", start);
}

}  // namespace AM_Presets
