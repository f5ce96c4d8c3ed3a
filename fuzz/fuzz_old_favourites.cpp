// Fuzzes the old mark lists ("Favourites.db.txt", "Junk.db.txt"): any bytes as a list imported
// into a library of four presets, with the first byte choosing the mark. The list's entries must
// be the runs of printable bytes; only presets of the library get a mark, each one mark of the
// favourites group at most, and that mark is the one chosen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "FuzzLibrary.h"

namespace fs = std::filesystem;

namespace {

AM_Presets::Database& library() {
  static const std::unique_ptr<AM_Presets::Database> db =
      makeFuzzLibrary("marks", "Favourites: 4\nCharacter:\n'Warm'\n");
  return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t printable = 0;
  for (const char c : bytes) printable += c >= ' ' && c <= '~';
  std::size_t entryBytes = 0;
  for (const std::string_view entry : AM_Presets::oldFavouritesEntries(bytes)) {
    if (entry.empty()) std::abort();
    for (const char c : entry)
      if (c < ' ' || c > '~') std::abort();
    entryBytes += entry.size();
  }
  if (entryBytes != printable) std::abort();

  AM_Presets::Database::Impl& impl = library().impl();
  const int mark = data[0] & 1;
  const fs::path file = fuzzFolder() / "marks" / "Favourites.db.txt";
  writeFuzzFile(file, data + 1, size - 1);
  impl.importOldFavourites(file, mark, false);
  AM_Sqlite::Statement marks(impl.connection(),
                             "SELECT m.presetID, count(*), min(m.tagID), max(m.tagID), "
                             "(SELECT count(*) FROM presets p WHERE p.presetID = m.presetID) "
                             "FROM tagMap m GROUP BY m.presetID;");
  while (marks.step() == SQLITE_ROW) {
    if (marks.getInt64(4) != 1) std::abort();  // a mark on no preset
    if (marks.getInt64(1) != 1) std::abort();  // more than one mark
    if (marks.getInt64(2) != mark || marks.getInt64(3) != mark) std::abort();
  }
  AM_Sqlite::exec(impl.connection(), "DELETE FROM tagMap;");
  return 0;
}
