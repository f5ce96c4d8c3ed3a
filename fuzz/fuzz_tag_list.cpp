// Fuzzes the tag-list compiler: any bytes as the tag-list file of a tags database built with a
// fixed NKS map, then the taxonomy loaded from it and its lookups run over its own tag IDs and
// over pieces of the input; every loaded tag is found again by its ID. A build may refuse the list
// (a duplicate name), but must then leave no tags database behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "AM_Sqlite.h"
#include "AM_Tags.h"
#include "FuzzFolder.h"
#include "PresetMetaData.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzTagFiles files;
  try {
    buildFuzzTagsDatabase(files, true, data, size,
                          "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Bass', 'Synth'\n"
                          "Feature, 'Mono', 'Monophonic'\nCharacter, 'Warm', 'Analog'\n");
  } catch (const std::runtime_error&) {
    if (fs::exists(files.database)) std::abort();  // a refused list leaves no database
    return 0;
  }
  const AM_Sqlite::Database main = AM_Sqlite::openDatabase(std::string(":memory:"));
  AM_Sqlite::attachDatabase(main, files.database, "tagsDB");
  AM_Tags::Description taxonomy;
  taxonomy.loadFromDatabase(main);

  const std::string text(reinterpret_cast<const char*>(data), size);
  PresetMetaData meta;
  for (const AM_Tags::TagGroup& group : taxonomy.groups()) {
    for (const AM_Tags::Tag& tag : group.tags) {
      // Every loaded tag is found again by its ID.
      if (taxonomy.tagName(tag.tagID, 0) != tag.name) std::abort();
      taxonomy.tagName(tag.tagID, 1);
      taxonomy.tagName(tag.tagID, 2);
      meta.tags[group.groupID].push_back(tag.tagID);
    }
    taxonomy.subGroupCount(group);
    taxonomy.parseTagList(text.substr(0, 256), group);
  }
  for (const AM_Tags::TagGroup& group : taxonomy.groups())
    if (!group.parentID) taxonomy.tagsOfGroup(group.groupID, meta);
  taxonomy.findTagIDs(text.substr(0, 64));
  return 0;
}
