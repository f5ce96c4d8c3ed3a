// Fuzzes the NKS map reader: any bytes as the NKS map of a tags database built from a fixed tag
// list, then the taxonomy loaded, which hands the rows that passed to its NKS mapping. Reading
// never throws for content; the tables hold only rows whose NKS side is in the NKS lists, and
// the mapping is made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AM_Sqlite.h"
#include "AM_Tags.h"
#include "FuzzFolder.h"
#include "NKS_Taxonomy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzTagFiles files;
  buildFuzzTagsDatabase(files, false, data, size,
                        "Favourites: 4\nCategories:\n'Bass: Sub/Low, Acid, Lead: Mono'\n"
                        "Features:\n'Mono/Monophonic, Arp'\nCharacter:\n'Warm, Bright/Shiny'\n");

  const AM_Sqlite::Database main = AM_Sqlite::openDatabase(std::string(":memory:"));
  AM_Sqlite::attachDatabase(main, files.database, "tagsDB");
  AM_Tags::Description taxonomy;
  taxonomy.loadFromDatabase(main);
  if (!taxonomy.mapping()) std::abort();

  // A file may change its kind and version between lines, so a stored name need only be in
  // one of the lists.
  const auto knownMode = [](const std::string& mode) {
    return nksIsKnownMode(mode, 0, 0) || nksIsKnownMode(mode, 0, 1) || nksIsKnownMode(mode, 1, 0) ||
           nksIsKnownMode(mode, 1, 1);
  };
  const auto knownType = [](const std::string& type, const std::string& subType) {
    return nksIsKnownSubType(type, subType, 0, 0) || nksIsKnownSubType(type, subType, 0, 1) ||
           nksIsKnownSubType(type, subType, 1, 0) || nksIsKnownSubType(type, subType, 1, 1);
  };
  AM_Sqlite::Statement modes(main,
                             "SELECT mode FROM tagsDB.NKSPreDefinedModes UNION ALL SELECT mode "
                             "FROM tagsDB.NKSCharacterModes UNION ALL SELECT mode FROM "
                             "tagsDB.NKSCategoryModes UNION ALL SELECT mode FROM "
                             "tagsDB.NKSFeatureApplicationModes;");
  while (modes.step() == SQLITE_ROW)
    if (!knownMode(modes.getString(0))) std::abort();
  AM_Sqlite::Statement types(main,
                             "SELECT type, subtype FROM tagsDB.NKSPreDefinedTypes UNION ALL "
                             "SELECT type, subtype FROM tagsDB.NKSTypes;");
  while (types.step() == SQLITE_ROW)
    if (!knownType(types.getString(0), types.getString(1))) std::abort();
  return 0;
}
