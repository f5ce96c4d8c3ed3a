// The virtual folders of a library's list built from real tags databases: whole trees dumped
// and compared with golden dumps, for the taxonomies that decide which folders exist.
#include <gtest/gtest.h>

#include "AM_PresetFolders.h"
#include "AM_SearchList.h"
#include "LibraryTestSupport.h"

namespace preset_folders_test_cpp {
namespace {

namespace {

// Checks which virtual folders a preset library offers for a given tag list, and how its preset
// rows are ordered. The folder tests write a tag list, have the fixture's library compile it into
// a fresh tags database, hang the resulting folders under a root and compare a text dump of the
// whole tree with a literal. Dumps carry names, icons, marks and tag IDs, so a change in any of
// these fails a test just as a missing folder does. The ordering test needs no library: it hands
// hand-made records to the sort and compares what is left.
class PresetFoldersTest : public trx_test::LibraryTest {
 protected:
  // The folders after the search folders, for a library on the tag list.
  std::string tree(const std::string& tags, bool duplicateNames) {
    write(tagList().filename(), tags);
    // A tags database left by an earlier set-up could still be accepted, and the tree would then
    // reflect the old list. With the file gone, set-up has to compile the list just written.
    std::filesystem::remove(tagsDb());
    setUpLibrary();
    PresetRootFolder root;
    AM_Presets::SearchLists* searches = library().searchLists();
    // The dump keeps child order, so history comes first, then the saved searches, then the
    // library folders. The flag shows up in the dump as history=1 or history=0.
    root.addChild(makeSearchFolder(searches->history(), true));
    root.addChild(makeSearchFolder(searches->savedSearches(), false));
    // With duplicateNames true the tree ends in a "Duplicate Names" folder; the taxonomy cases
    // below pass false and expect none.
    appendLibraryFolders(root, *handle(), duplicateNames);
    return dumpFolderTree(root);
  }
};

// Depth is two spaces per level, and the root's name is a single backslash. The text ends in a
// newline, so the raw string appended to it must begin with the indentation of its own first line.
const char kHead[] =
    "PresetRootFolder \"\\\" drag\n"
    "  PresetSearchFolder \"Search History\" icon=BrowserIcon-SearchFolder history=1\n"
    "  PresetSearchFolder \"Saved Searches\" icon=BrowserIcon-SavedSearch history=0\n"
    "  PresetBankParentFolder \"Bank\" collapsed icon=BrowserIcon-BankFolder\n";

// "Mono" is expected twice, as 30001 under "Lead" and as 50001 under "Features": equal names in
// different groups stay separate folders, told apart by tag ID.
TEST_F(PresetFoldersTest, SampleTaxonomyWithGroupsShown) {
  EXPECT_EQ(
      tree(trx_test::kSampleTagList, true),
      std::string(kHead) + R"(  PresetFavouriteParentFolder "Favourites" icon=BrowserIcon-FavFolder
    PresetFavouriteFolder "Favourite 1" drag icon=FavIcon-1 mark=1
    PresetFavouriteFolder "Favourite 2" drag icon=FavIcon-2 mark=2
    PresetFavouriteFolder "Favourite 3" drag icon=FavIcon-3 mark=3
    PresetFavouriteFolder "Favourite 4" drag icon=FavIcon-4 mark=4
    PresetFavouriteFolder "Favourite 5" drag icon=FavIcon-5 mark=5
    PresetFavouriteFolder "Favourite 6" drag icon=FavIcon-6 mark=6
    PresetFavouriteFolder "Favourite 7" drag icon=FavIcon-7 mark=7
    PresetFavouriteFolder "Favourite 8" drag icon=FavIcon-8 mark=8
  PresetFavouriteFolder "Junk" collapsed drag icon=JunkIcon mark=0
  PresetVirtualFolder "Tags" collapsed icon=BrowserIcon-TagsFolder
    PresetVirtualFolder "Categories" collapsed icon=BrowserIcon-TagsFolder
      PresetVirtualFolder "Bass" drag icon=BrowserIcon-TagsFolder
        PresetTagFolder "Bass" drag icon=BrowserIcon-TagsFolder tag=20000
        PresetTagFolder "Sub" drag icon=BrowserIcon-TagsFolder tag=20001
        PresetTagFolder "Acid" drag icon=BrowserIcon-TagsFolder tag=20002
      PresetVirtualFolder "Lead" drag icon=BrowserIcon-TagsFolder
        PresetTagFolder "Lead" drag icon=BrowserIcon-TagsFolder tag=30000
        PresetTagFolder "Mono" drag icon=BrowserIcon-TagsFolder tag=30001
        PresetTagFolder "Sync" drag icon=BrowserIcon-TagsFolder tag=30002
      PresetVirtualFolder "Pad" drag icon=BrowserIcon-TagsFolder
        PresetTagFolder "Pad" drag icon=BrowserIcon-TagsFolder tag=40000
        PresetTagFolder "Soft" drag icon=BrowserIcon-TagsFolder tag=40001
    PresetVirtualFolder "Features" collapsed icon=BrowserIcon-TagsFolder
      PresetTagFolder "Arp" drag icon=BrowserIcon-TagsFolder tag=50000
      PresetTagFolder "Mono" drag icon=BrowserIcon-TagsFolder tag=50001
      PresetTagFolder "Chords" drag icon=BrowserIcon-TagsFolder tag=50002
    PresetVirtualFolder "Character" collapsed drag icon=BrowserIcon-TagsFolder
      PresetTagFolder "Warm" drag icon=BrowserIcon-TagsFolder tag=60000
      PresetTagFolder "Bright" drag icon=BrowserIcon-TagsFolder tag=60001
    PresetUntaggedFolder "[no Tags]" icon=BrowserIcon-UntaggedFolder
  PresetAuthorParentFolder "Author" collapsed icon=BrowserIcon-AuthorFolder
  PresetDoubleNameFolder "Duplicate Names" icon=BrowserIcon-SearchFolder
)");
}

TEST_F(PresetFoldersTest, TaxonomiesDecideWhichFoldersExist) {
  // No search folders appear because this test adds none to the root. The text stops after the
  // "Favourites" line, so each case goes on with that folder's children, indented by four spaces.
  const std::string head =
      "PresetRootFolder \"\\\" drag\n"
      "  PresetBankParentFolder \"Bank\" collapsed icon=BrowserIcon-BankFolder\n"
      "  PresetFavouriteParentFolder \"Favourites\" icon=BrowserIcon-FavFolder\n";
  // The number after "Favourites:" is one more than the count of favourite folders: 3 gives marks
  // 1 and 2, while mark 0 is "Junk". Tag IDs step by 10000 per group and by 1 within it, so in the
  // first case "Acid" is 20001 and "Mono", in the next group, 30000. The order of the cases
  // matters, as the checks after the loop use the last list.
  const struct {
    const char* tags;
    std::string dump;
  } cases[] = {
      // Groups not shown: every category tag flat, by its first alternative name.
      {"Favourites: 3\nCategoriesHidden:\n'Bass: Sub/Low End, Acid,\n Lead: Mono'\n"
       "Character:\n'Warm'\n",
       head + R"(    PresetFavouriteFolder "Favourite 1" drag icon=FavIcon-1 mark=1
    PresetFavouriteFolder "Favourite 2" drag icon=FavIcon-2 mark=2
  PresetFavouriteFolder "Junk" collapsed drag icon=JunkIcon mark=0
  PresetVirtualFolder "Tags" collapsed icon=BrowserIcon-TagsFolder
    PresetVirtualFolder "Categories" collapsed icon=BrowserIcon-TagsFolder
      PresetTagFolder "Low End" drag icon=BrowserIcon-TagsFolder tag=20000
      PresetTagFolder "Acid" drag icon=BrowserIcon-TagsFolder tag=20001
      PresetTagFolder "Mono" drag icon=BrowserIcon-TagsFolder tag=30000
    PresetVirtualFolder "Character" collapsed drag icon=BrowserIcon-TagsFolder
      PresetTagFolder "Warm" drag icon=BrowserIcon-TagsFolder tag=40000
    PresetUntaggedFolder "[no Tags]" icon=BrowserIcon-UntaggedFolder
  PresetAuthorParentFolder "Author" collapsed icon=BrowserIcon-AuthorFolder
)"},
      // Only the marks: no "Tags" folder.
      {"Favourites: 4\n",
       head + R"(    PresetFavouriteFolder "Favourite 1" drag icon=FavIcon-1 mark=1
    PresetFavouriteFolder "Favourite 2" drag icon=FavIcon-2 mark=2
    PresetFavouriteFolder "Favourite 3" drag icon=FavIcon-3 mark=3
  PresetFavouriteFolder "Junk" collapsed drag icon=JunkIcon mark=0
  PresetAuthorParentFolder "Author" collapsed icon=BrowserIcon-AuthorFolder
)"},
      // A second group of another name: "Tags" with an empty "Categories".
      {"Favourites: 2\nMood:\n'Calm, Dark'\n",
       head + R"(    PresetFavouriteFolder "Favourite 1" drag icon=FavIcon-1 mark=1
  PresetFavouriteFolder "Junk" collapsed drag icon=JunkIcon mark=0
  PresetVirtualFolder "Tags" collapsed icon=BrowserIcon-TagsFolder
    PresetVirtualFolder "Categories" collapsed icon=BrowserIcon-TagsFolder
    PresetUntaggedFolder "[no Tags]" icon=BrowserIcon-UntaggedFolder
  PresetAuthorParentFolder "Author" collapsed icon=BrowserIcon-AuthorFolder
)"},
  };
  for (const auto& c : cases) {
    write(tagList().filename(), c.tags);
    std::filesystem::remove(tagsDb());
    setUpLibrary();
    // A new root for each case, otherwise the folders of the previous list would still be in the
    // dump.
    PresetRootFolder root;
    appendLibraryFolders(root, *handle(), false);
    EXPECT_EQ(dumpFolderTree(root), c.dump) << c.tags;
  }
  // The library still holds the last case's list, whose only group besides the favourites is
  // "Mood". An unknown group name yields a null pointer, not an empty folder.
  EXPECT_EQ(makeTagGroupFolder(*handle(), "Nothing", 0, false), nullptr);
  // The 7 is not a tag of this list; it only has to come back as tag=7 on the group's own line,
  // while the children keep their IDs from the database.
  const auto asTag = makeTagGroupFolder(*handle(), "Mood", 7, true);
  // Fatal on failure, because the next check dereferences the pointer.
  ASSERT_NE(asTag, nullptr);
  EXPECT_EQ(dumpFolderTree(*asTag),
            "PresetTagFolder \"Mood\" drag icon=BrowserIcon-TagsFolder tag=7\n"
            "  PresetTagFolder \"Calm\" drag icon=BrowserIcon-TagsFolder tag=10000\n"
            "  PresetTagFolder \"Dark\" drag icon=BrowserIcon-TagsFolder tag=10001\n");
  // Names do not depend on the loaded list: it asks for 2 favourites, yet 98 still has a name. 98
  // is the last number named, and -1 stands for no mark.
  EXPECT_EQ(favouriteMarkName(98), "Favourite 98");
  EXPECT_EQ(favouriteMarkName(99), "?");
  EXPECT_EQ(favouriteMarkName(-1), "None");
}

// Every library folder lists its rows in this order: names in natural order, equal names (the
// same name in two folders) by preset ID, and one row per preset, the one of its lowest mark.
TEST(PresetRecordOrder, NamesNaturallyThenPresetIDOneRowPerPreset) {
  // The defaulted comparison includes the mark, so keeping the wrong one of two rows with the same
  // ID fails the test.
  struct Row {
    std::int64_t id;
    std::string name;
    int mark;
    bool operator==(const Row&) const = default;
  };
  // "Zebra\0" is built with an explicit length of 6, since a plain literal would lose its trailing
  // zero byte. Its ID 12 lies between 8 and 13, the two plain "Zebra" rows, so it would sort
  // between them if the names counted as equal; expecting it after both proves that the extra byte
  // is compared.
  const std::vector<Row> rows = {
      {5, "Pad 2", -1},
      {3, "pad 10", -1},
      {9, "Pad 1", -1},
      {7, "Pad 1", 2},
      {7, "Pad 1", 1},
      {6, "\xc3\xa9tude", -1},
      {4, "\xc3\x89tude", -1},
      {2, "Etude 2", -1},
      {8, "Zebra", -1},
      {1, "Pad 01", -1},
      // Keys that agree in their first 16 bytes, and one that only ends later.
      {10, "Very Long Preset Name 10", -1},
      {11, "very long preset name 9", -1},
      {12, std::string("Zebra\0", 6), -1},
      // Neighbours of one name share a key; a name one byte shorter is another name.
      {13, "Zebra", -1},
      {14, "Very Long Preset Name 10", 3},
      {14, "Very Long Preset Name 10", 0},
      {15, "Very Long Preset Name 10", -1},
  };
  std::vector<std::unique_ptr<PresetListItem::Data>> records;
  for (const Row& row : rows) {
    records.push_back(std::make_unique<PresetListItem::Data>());
    records.back()->id = row.id;
    records.back()->name = row.name;
    records.back()->mark = row.mark;
  }
  // Sorts and drops rows in place: 17 records go in and 15 come out, as preset 7 keeps mark 1 over
  // 2 and preset 14 keeps mark 0 over 3.
  orderPresetRecords(records);
  std::vector<Row> ordered;
  for (const auto& record : records) ordered.push_back({record->id, record->name, record->mark});
  // Digits compare as numbers and case is ignored, so "Pad 2" precedes "pad 10" and "very long
  // preset name 9" precedes "Very Long Preset Name 10". "Pad 01" goes before "Pad 1", and the
  // accented names follow "Zebra" instead of joining "Etude 2".
  const std::vector<Row> expected = {
      {2, "Etude 2", -1},
      {1, "Pad 01", -1},
      {7, "Pad 1", 1},
      {9, "Pad 1", -1},
      {5, "Pad 2", -1},
      {3, "pad 10", -1},
      {11, "very long preset name 9", -1},
      {10, "Very Long Preset Name 10", -1},
      {14, "Very Long Preset Name 10", 0},
      {15, "Very Long Preset Name 10", -1},
      {8, "Zebra", -1},
      {13, "Zebra", -1},
      {12, std::string("Zebra\0", 6), -1},
      {4, "\xc3\x89tude", -1},
      {6, "\xc3\xa9tude", -1},
  };
  // Must stop the test on a mismatch, since the loop indexes both vectors by the expected size.
  ASSERT_EQ(ordered.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(ordered[i] == expected[i]) << i << ": " << ordered[i].id << " " << ordered[i].name;
}

}  // namespace

}  // namespace
}  // namespace preset_folders_test_cpp
