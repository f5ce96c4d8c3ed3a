#pragma once
// Test support of the tag taxonomy: sample tag lists and an NKS map, the building of a tags
// database from them, reading a database file with the SQLite shell, and loading a taxonomy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_ChildProcess.h"
#include "AM_Sqlite.h"
#include "AM_Tags.h"
#include "AM_TagsDatabase.h"
#include "PresetTestSupport.h"

namespace trx_test {

// Favourites first, sub-groups with alternative names, flat groups, a comment.
inline const char kSampleTagList[] =
    "Favourites: 9\n"
    "Categories:\n"
    "'Bass: Sub/Low End, Acid,\n"
    " Lead: Mono, Sync/Hard Sync,\n"
    " Pad: Soft'\n"
    "\n"
    "Features:\n"
    "'Arp/Arpeggio, Mono/Monophonic, Chords // chord memory\n"
    "'\n"
    "Character:\n"
    "'Warm, Bright/Shiny/Glassy'\n";

// "Character" first, its tags paired: 10000 Warm to 10005 Hard. Then the sub-groups of
// "Categories", each with its own tag first: 30000 Bass (Sub 30001 to Deep 30005), 40000 Lead
// (Mono 40001 to Pluck 40005), 50000 Pad (Airy 50001); last "Features" with Arp 60000.
inline const char kPairedTagList[] =
    "Favourites: 9\n"
    "Character:\n'Warm, Cold, Bright, Dark, Soft, Hard'\n"
    "Categories:\n'Bass: Sub, Acid, Fat, Thin, Deep,\n Lead: Mono, Sync, Saw, Square, Pluck,\n "
    "Pad: Airy'\n"
    "Features:\n'Arp'\n";

// Rules naming tags by own and by alternative names.
inline const char kSampleNksMap[] =
    "// Trommelux NKS map\n"
    "Synth\n"
    "NKSVersion=1.5\n"
    "Category, 'Bass', 'Sub', 'Bass', 'Synth'\n"
    "Category, 'Bass', 'Acid', 'Bass'\n"
    "MonoCategory, 'Lead', 'Mono', 'Synth Lead', 'Classic Mono'\n"
    "PolyCategory, 'Lead', 'Sync', 'Synth Lead', 'Sync'\n"
    "Feature, 'Arp', 'Arpeggiated'\n"
    "Feature, 'Monophonic', 'Monophonic'\n"
    "Character, 'Warm', 'Analog'\n"
    "Character, 'Shiny', 'Bright'\n"
    "CategoryMode, 'Pad', 'Soft', 'Airy'\n"
    "Type, 'Synth Pad', ''\n"
    "Mode, 'Synthetic'\n";

class TagsFolderTest : public PresetFolderTest {
 protected:
  std::filesystem::path tagList() const { return folder() / "Trommelux_Presets.tags"; }
  std::filesystem::path tagsDb() const { return folder() / "Trommelux_Presets.tagsdb"; }
  std::filesystem::path nksMap() const { return folder() / "Trommelux.nksmap"; }

  // Writes the tag list and the map and builds the tags database from them.
  void build(const std::string& tags = kSampleTagList, const std::string& map = kSampleNksMap) {
    write(tagList().filename(), tags);
    write(nksMap().filename(), map);
    updateTagsDatabase(tagsDb(), tagList(), nksMap());
  }

  // What the SQLite shell (waiting for locks, as the library does) prints for the SQL on the tags
  // database (rows with "|" between columns, NULL as nothing).
  std::string shell(const std::string& sql) const {
    const AM_Platform::ChildResult result = AM_Platform::runChildProcess(
        {"sqlite3", "-batch", "-cmd", ".timeout 10000", tagsDb().string(), sql});
    EXPECT_FALSE(result.startError) << result.startError.message();
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << sql;
    return result.output;
  }

  // The taxonomy of the tags database, attached to a main database as the library does.
  void load(AM_Tags::Description& tags) const {
    const AM_Sqlite::Database main = AM_Sqlite::openDatabase(folder() / "main.db");
    AM_Sqlite::attachDatabase(main, tagsDb(), "tagsDB");
    tags.loadFromDatabase(main);
  }
};

}  // namespace trx_test
