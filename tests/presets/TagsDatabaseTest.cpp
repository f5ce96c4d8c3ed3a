/*
 * Checks the compiling of a text tag list and an NKS map into the SQLite tags database, from
 * outside: each test writes input files into the fixture's folder, runs updateTagsDatabase
 * directly or through build(), and compares what the sqlite3 shell prints with literal text. The
 * golden constants hold the expected dump of the sample list and map. Other tests cover clamping,
 * duplicates, the rule for when a rebuild is due, missing inputs, quoting and size. Whether an
 * update does anything depends on which files exist and on their modification times, so the order
 * of writes, removals and time changes within a test matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "LogCapture.h"
#include "TagsTestSupport.h"

namespace tags_database_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class TagsDatabaseTest : public trx_test::TagsFolderTest {};

// Compared as exact text, so spacing and table order count. An index left in the database would
// show up here too, as .schema prints those as well.
const char kGoldenSchema[] =
    "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);\n"
    "CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT NOT NULL);\n"
    "CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT NULL);\n"
    "CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);\n"
    "CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT NULL,mode TEXT "
    "NOT NULL);\n"
    "CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT NULL,subcategory TEXT NOT "
    "NULL,type TEXT NOT NULL,subtype TEXT NOT NULL);\n"
    "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode "
    "INTEGER NOT NULL,parentID INTEGER,alt TEXT);\n"
    "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER "
    "NOT NULL,alt TEXT);\n"
    "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
    "NULL,displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);\n";

// Columns are tagGroupID, name, mode, parentID and alt. Bass, Lead and Pad point to Categories (1)
// as their parent; a NULL prints as nothing.
const char kGoldenGroups[] =
    "0|Favourites|0||\n"
    "1|Categories|0||\n"
    "2|Bass|0|1|\n"
    "3|Lead|0|1|\n"
    "4|Pad|0|1|\n"
    "5|Features|0||\n"
    "6|Character|1||\n";

// A tagID is the group's ID times 10000 plus the tag's place in the group: Sub is second in group
// 2, so 20001. A sub-group starts with a tag of its own name, while Categories itself has none.
// Only the first slash splits name from alternative, so "Bright/Shiny/Glassy" keeps "Shiny/Glassy"
// as alt. Mono may appear in both Lead and Features because names need to be unique only within a
// group.
const char kGoldenTags[] =
    "0|Junk|0|\n"
    "1|Favourite 1|0|1\n"
    "2|Favourite 2|0|2\n"
    "3|Favourite 3|0|3\n"
    "4|Favourite 4|0|4\n"
    "5|Favourite 5|0|5\n"
    "6|Favourite 6|0|6\n"
    "7|Favourite 7|0|7\n"
    "8|Favourite 8|0|8\n"
    "20000|Bass|2|\n"
    "20001|Sub|2|Low End\n"
    "20002|Acid|2|\n"
    "30000|Lead|3|\n"
    "30001|Mono|3|\n"
    "30002|Sync|3|Hard Sync\n"
    "40000|Pad|4|\n"
    "40001|Soft|4|\n"
    "50000|Arp|5|Arpeggio\n"
    "50001|Mono|5|Monophonic\n"
    "50002|Chords|5|\n"
    "60000|Warm|6|\n"
    "60001|Bright|6|Shiny/Glassy\n";

// Rows come in the order of the SELECTs in kListNksTables, so the two must change together. The
// leading 0, 1 or 2 tells Category, MonoCategory and PolyCategory rules apart. A rule without a
// subtype stores an empty text, and names stay as the map writes them, alternative or not.
const char kGoldenNksTables[] =
    "0|Bass|Sub|Bass|Synth\n"
    "0|Bass|Acid|Bass|\n"
    "1|Lead|Mono|Synth Lead|Classic Mono\n"
    "2|Lead|Sync|Synth Lead|Sync\n"
    "Arp|Arpeggiated\n"
    "Monophonic|Monophonic\n"
    "Warm|Analog\n"
    "Shiny|Bright\n"
    "Pad|Soft|Airy\n"
    "Synth Pad|\n"
    "Synthetic\n";

const char kListNksTables[] =
    "SELECT * FROM NKSTypes; SELECT * FROM NKSFeatureApplicationModes;"
    "SELECT * FROM NKSCharacterModes; SELECT * FROM NKSCategoryModes;"
    "SELECT * FROM NKSPreDefinedTypes; SELECT * FROM NKSPreDefinedModes;";

// Sets a file's modification time some seconds from the test's start.
void setModified(const fs::path& path, int secondsFromStart) {
  // Set once, at the first call, so two files given the same offset get exactly equal times.
  static const fs::file_time_type start = fs::file_time_type::clock::now();
  fs::last_write_time(path, start + std::chrono::seconds(secondsFromStart));
}

}  // namespace

TEST_F(TagsDatabaseTest, SampleCompilesToTheGoldenTables) {
  // Taken before the build so that the stored creation time, in whole seconds, can be bracketed
  // from both sides.
  const std::time_t before = std::time(nullptr);
  build();
  EXPECT_EQ(shell(".schema"), kGoldenSchema);
  EXPECT_EQ(shell("SELECT * FROM tagGroups;"), kGoldenGroups);
  EXPECT_EQ(shell("SELECT * FROM tags;"), kGoldenTags);
  EXPECT_EQ(shell(kListNksTables), kGoldenNksTables);
  EXPECT_EQ(shell("SELECT version, product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
            "1|Trommelux|1|0|1\n");
  const long creation = std::stol(shell("SELECT creation FROM tagGlobals;"));
  EXPECT_GE(creation, long(before));
  EXPECT_LE(creation, long(std::time(nullptr)));
  EXPECT_EQ(shell("PRAGMA integrity_check;"), "ok\n");
  EXPECT_FALSE(fs::exists(folder() / "Trommelux_Presets.tagsdb.building"));
}

// With the categories hidden, the sub-groups lose their own name tags and the first listed tag
// moves up into the free ID: Sub gets 20000 instead of 20001. displaysGroups becomes 0.
TEST_F(TagsDatabaseTest, HiddenCategoriesHaveNoOwnNameTags) {
  build("Favourites: 2\nCategoriesHidden:\n'Bass: Sub, Lead: Mono'\n", "Synth\n");
  EXPECT_EQ(shell("SELECT * FROM tagGroups;"),
            "0|Favourites|0||\n1|Categories|0||\n2|Bass|0|1|\n3|Lead|0|1|\n");
  EXPECT_EQ(shell("SELECT * FROM tags;"),
            "0|Junk|0|\n1|Favourite 1|0|1\n20000|Sub|2|\n30000|Mono|3|\n");
  EXPECT_EQ(shell("SELECT displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"), "0|0|1\n");
}

// The count includes Junk at ID 0, so 9 marks run from 0 to 8 and 200 is cut to 98, ending at 97.
// An empty count gives the minimum. Arp stays at 10000 whatever the number of marks.
TEST_F(TagsDatabaseTest, FavouriteMarksAreClampedToTwoAndNinetyEight) {
  struct Case {
    const char* count;
    int marks;
  } cases[] = {{"0", 2}, {"1", 2}, {"2", 2}, {"9", 9}, {"200", 98}, {"", 2}};
  for (const Case& c : cases) {
    build(std::string("Favourites: ") + c.count + "\nFeatures:\n'Arp'\n", "Synth\n");
    EXPECT_EQ(shell("SELECT count(*), min(tagID), max(tagID) FROM tags WHERE tagGroupID=0;"),
              std::to_string(c.marks) + "|0|" + std::to_string(c.marks - 1) + "\n")
        << c.count;
    EXPECT_EQ(shell("SELECT tagID FROM tags WHERE name='Arp';"), "10000\n") << c.count;
    // Without this the next build could find a database no older than the new tag list and leave
    // it alone.
    fs::remove(tagsDb());
  }
}

// A failed build leaves no tags database and no temporary file, so the next start builds again.
TEST_F(TagsDatabaseTest, ADuplicateAbortsCleanly) {
  // Each message is matched in full. In the last case the name clashes with the tag that the
  // sub-group Bass gets for itself, not with a listed one.
  struct Case {
    std::string tags;
    std::string message;
  } cases[] = {
      {"Favourites: 9\nFeatures:\n'Arp, Mono, Arp'\n", "tag already registered: Arp"},
      {"Features:\n'Arp'\nCharacter:\n'Warm'\nFeatures:\n'Mono'\n",
       "tag list has tag-category with same name: Features"},
      {"Categories:\n'Bass: Sub, Lead: Mono, Bass: Acid'\n",
       "tag list has sub-category with same name Bass of categoryCategories"},
      {"Categories:\n'Bass: Sub, Bass'\n", "tag already registered: Bass"},
  };
  for (const Case& c : cases) {
    try {
      build(c.tags);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_FALSE(fs::exists(tagsDb())) << c.message;
    // Only the two inputs may remain, which also rules out a leftover temporary file under another
    // name.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
      EXPECT_TRUE(entry.path() == tagList() || entry.path() == nksMap()) << entry.path();
  }
  // Mended, the list builds at the next start.
  build();
  // 9 marks, 8 tags in the three sub-groups, 3 features and 2 characters.
  EXPECT_EQ(shell("SELECT count(*) FROM tags;"), "22\n");
  // Broken again: the database of the mended list stays as it was.
  const std::string before = shell(".dump");
  write(tagList().filename(), cases[0].tags);
  // Moves the list clearly past the database, so that the update really attempts a rebuild and the
  // unchanged dump is not just a skipped one.
  fs::last_write_time(tagList(), fs::last_write_time(tagsDb()) + std::chrono::hours(1));
  EXPECT_THROW(updateTagsDatabase(tagsDb(), tagList(), nksMap()), std::runtime_error);
  EXPECT_EQ(shell(".dump"), before);
}

TEST_F(TagsDatabaseTest, RebuiltOnlyWhenOlderThanTheTagListWhileAMapExists) {
  build();
  // A row of our own shows whether the file was rebuilt.
  shell("INSERT INTO tags VALUES(99999, 'marker', 0, NULL);");
  const auto marked = [&] {
    return shell("SELECT count(*) FROM tags WHERE name='marker';") == "1\n";
  };

  setModified(tagList(), -100);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_TRUE(marked()) << "rebuilt although newer than the tag list";

  // Equal times count as up to date; only a strictly newer list causes a rebuild.
  setModified(tagsDb(), -100);
  setModified(tagList(), -100);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_TRUE(marked()) << "rebuilt although as old as the tag list";

  fs::rename(tagList(), folder() / "elsewhere.tags");
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_TRUE(marked()) << "rebuilt without a tag list";
  fs::rename(folder() / "elsewhere.tags", tagList());

  fs::remove(nksMap());
  // The list is now newer than the database, so the missing map alone holds the rebuild back. The
  // list keeps this time for the last step, where the map is back.
  setModified(tagList(), 100);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_TRUE(marked()) << "rebuilt without an NKS map";

  write(nksMap().filename(), trx_test::kSampleNksMap);
  setModified(tagsDb(), -100);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_FALSE(marked()) << "not rebuilt although older than the tag list";
  EXPECT_EQ(shell("SELECT count(*) FROM tags;"), "22\n");
}

// Without both inputs the Favourites group gets mode 2 instead of 0, and the globals show NKSKind
// 1 and NKSVersion 0.
TEST_F(TagsDatabaseTest, WithoutTagListOrMapOnlyTheMarksAreMade) {
  // No NKS map and no database: a new one with the two marks; the tag list is not read.
  write(tagList().filename(), trx_test::kSampleTagList);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  const char marksOnly[] = "0|Junk|0|\n1|Favourite 1|0|1\n";
  EXPECT_EQ(shell("SELECT * FROM tagGroups;"), "0|Favourites|2||\n");
  EXPECT_EQ(shell("SELECT * FROM tags;"), marksOnly);
  EXPECT_EQ(shell("SELECT product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
            "Trommelux|1|1|0\n");

  // A map but no tag list: the same marks, and the map is not read.
  fs::remove(tagsDb());
  fs::remove(tagList());
  write(nksMap().filename(), trx_test::kSampleNksMap);
  updateTagsDatabase(tagsDb(), tagList(), nksMap());
  EXPECT_EQ(shell("SELECT * FROM tags;"), marksOnly);
  EXPECT_EQ(shell("SELECT count(*) FROM NKSTypes;"), "0\n");

  // A short stem is the product as it is.
  fs::remove(tagsDb());
  // No such list exists; the product comes from the path alone. "Tx" is shorter than the
  // "_Presets" ending that is dropped from "Trommelux_Presets".
  updateTagsDatabase(tagsDb(), folder() / "Tx.tags", nksMap());
  EXPECT_EQ(shell("SELECT product FROM tagGlobals;"), "Tx\n");
}

// The apostrophes would end an SQL string literal early if the name were pasted into a statement
// unescaped.
TEST_F(TagsDatabaseTest, ProductTextIsStoredAsWritten) {
  const fs::path list = folder() / "It's 'Q'_Presets.tags";
  write(list.filename(), "Features:\n'Arp'\n");
  write(nksMap().filename(), "Synth\n");
  updateTagsDatabase(tagsDb(), list, nksMap());
  EXPECT_EQ(shell("SELECT product FROM tagGlobals;"), "It's 'Q'\n");
}

// Hostile size: a tag list of megabytes compiles in time that grows with its length.
TEST_F(TagsDatabaseTest, MegabytesOfTags) {
  std::string tags = "Favourites: 9\nFeatures:\n'";
  // 9000 features take IDs 10000 to 18999, which stays below 20000, where the next group's range
  // begins.
  for (int i = 0; i < 9000; ++i)
    tags += "Feature number " + std::to_string(i) + "/alt" + std::to_string(i) + ", ";
  tags += "'\nCategories:\n'";
  for (int g = 0; g < 400; ++g) {
    tags += "Group " + std::to_string(g) + ": ";
    for (int i = 0; i < 400; ++i) tags += "Tag " + std::to_string(i) + ", ";
  }
  tags += "'\n";
  // Guards the test's own premise: the generated list must exceed 1.5 MiB.
  ASSERT_GT(tags.size(), 3u << 19);
  build(tags, "Synth\n");
  // Each of the 400 sub-groups holds 400 tags and its own name tag. The trailing commas in the
  // list add no tags.
  EXPECT_EQ(shell("SELECT count(*) FROM tags;"), std::to_string(9 + 9000 + 400 * 401) + "\n");
  EXPECT_EQ(shell("SELECT count(*) FROM tagGroups;"), "403\n");
  // Favourites, Features and Categories take groups 0 to 2, so "Group 399" is 402. Its own tag
  // sits at 4020000 and "Tag 0" at 4020001, which puts "Tag 399" at 4020400.
  EXPECT_EQ(shell("SELECT tagID FROM tags WHERE name='Tag 399' AND tagGroupID=402;"), "4020400\n");
  EXPECT_EQ(shell(".indexes"), "") << "the build's lookup indexes are gone";
}

}  // namespace
}  // namespace tags_database_test_cpp
