// Fuzzes the reading of one preset file into a library: any bytes as a text preset in a
// library root, read by the meta-comment delegate into a preset row and its tags (as when a
// preset is saved or dropped in), then read again over the same row (a file changed on disk)
// and removed. Every stored tag must be a tag of the taxonomy and stored once; the row's marks
// survive the re-read; the removal leaves no row behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "AM_PresetDatabaseImpl.h"
#include "FuzzFolder.h"

namespace fs = std::filesystem;

namespace {

const char kTagList[] =
    "Favourites: 4\n"
    "Categories:\n"
    "'Bass: Sub/Low End, Acid,\n"
    " Lead: Mono, Sync/Hard Sync'\n"
    "Character:\n"
    "'Warm, Bright/Shiny'\n";
const char kNksMap[] = "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Bass', 'Synth'\n";

AM_Presets::Database& library() {
  static const std::unique_ptr<AM_Presets::Database> db = [] {
    const fs::path folder = fuzzFolder() / "library";
    fs::create_directories(folder / "Local");
    writeFuzzFile(folder / "Fuzz_Presets.tags", reinterpret_cast<const std::uint8_t*>(kTagList),
                  sizeof kTagList - 1);
    writeFuzzFile(folder / "Fuzz.nksmap", reinterpret_cast<const std::uint8_t*>(kNksMap),
                  sizeof kNksMap - 1);
    auto created = std::make_unique<AM_Presets::Database>(folder / "Fuzz_Presets.presetsdb");
    created->addRoot("\\Local", folder / "Local");
    created->impl().setUp(folder / "Fuzz_Presets.tags", folder / "Fuzz.nksmap", false, false,
                          false);
    created->impl().abortScanAndWait();
    return created;
  }();
  return *db;
}

void checkTags(AM_Presets::Database::Impl& impl, std::int64_t id) {
  const AM_Sqlite::Database& db = impl.connection();
  AM_Sqlite::Statement tags(db, "SELECT tagID FROM tagMap WHERE presetID=? AND tagID >= 10000;");
  tags.bindInt64(1, id);
  std::set<std::int64_t> seen;
  while (tags.step() == SQLITE_ROW) {
    const std::int64_t tag = tags.getInt64(0);
    if (!seen.insert(tag).second) std::abort();               // stored twice
    if (!impl.taxonomy().groupHoldingTag(tag)) std::abort();  // not a tag of the taxonomy
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AM_Presets::Database::Impl& impl = library().impl();
  const fs::path file = fuzzFolder() / "library" / "Local" / "Fuzzed.qvp";
  writeFuzzFile(file, data, size);
  const std::optional<std::int64_t> id = impl.addPresetFile(file, std::nullopt);
  if (!id) return 0;
  if (*id < 0) std::abort();
  checkTags(impl, *id);
  impl.replaceTagInRange(*id, 2);
  impl.updatePresetFile(*id, file);
  if (impl.tagsInRange(*id) != 2) std::abort();  // the mark survives the re-read
  checkTags(impl, *id);
  if (!impl.removePreset(*id, false)) std::abort();
  if (impl.presetEntry(*id)) std::abort();
  return 0;
}
