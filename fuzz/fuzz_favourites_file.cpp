// Fuzzes favourites files (".qorv-fav"): any bytes as a file read for its header and imported
// into a library of four marked presets, replacing or not (first byte). An import that reports
// an error must leave every mark as it was; one that does not must leave each preset one mark
// at most.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "FuzzLibrary.h"

namespace fs = std::filesystem;

namespace {

AM_Presets::Database& library() {
  static const std::unique_ptr<AM_Presets::Database> db =
      makeFuzzLibrary("favourites", "Favourites: 4\nCharacter:\n'Warm'\n");
  return *db;
}

std::string marks(AM_Presets::Database::Impl& impl) {
  std::string text;
  AM_Sqlite::Statement query(impl.connection(),
                             "SELECT presetID, tagID FROM tagMap ORDER BY presetID, tagID;");
  while (query.step() == SQLITE_ROW)
    text += std::to_string(query.getInt64(0)) + ":" + std::to_string(query.getInt64(1)) + " ";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  AM_Presets::Database::Impl& impl = library().impl();
  AM_Sqlite::exec(impl.connection(), "DELETE FROM tagMap;");
  impl.replaceTagInRange(1, 1);
  impl.replaceTagInRange(2, 3);
  impl.replaceTagInRange(3, 0);
  const fs::path file = fuzzFolder() / "favourites" / "Fuzz.qorv-fav";
  writeFuzzFile(file, data + 1, size - 1);
  (void)readFavouritesFileInfo(file);
  const std::string before = marks(impl);
  const FavouritesImportResult result = impl.importFavourites(
      file, "Qorv", "Trommelux", "Trommelux", std::nullopt, std::nullopt, (data[0] & 1) != 0);
  if (result.error) {
    if (marks(impl) != before) std::abort();
    return 0;
  }
  AM_Sqlite::Statement twice(impl.connection(),
                             "SELECT COUNT(*) FROM tagMap WHERE tagID < 4 GROUP BY presetID "
                             "HAVING COUNT(*) > 1;");
  if (twice.step() == SQLITE_ROW) std::abort();
  return 0;
}
