// The tag folders, "[no Tags]" and "Duplicate Names" on a real library: what they count and
// list with junk shown or hidden and within a directory, checked against presets chosen so that
// each rule matters (a sibling folder "Bass 2", a preset with only tags below 20000, a junk
// preset with a duplicated name), and their counts as the SQLite shell gives them.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_PresetBrowserQueries.h"
#include "AM_PresetFolders.h"
#include "EditorTestSupport.h"
#include "LibraryTestSupport.h"
#include "NullPresetList.h"

namespace preset_tag_folders_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Presets::widePath;
using Texts = std::vector<std::string>;

// "Character" first, so its tags are 10000 and up (below the category tags of 20000 and up).
constexpr char kTags[] =
    "Favourites: 9\n"
    "Character:\n'Warm, Cold'\n"
    "Categories:\n'Bass: Sub, Acid,\n Lead: Mono'\n";
constexpr std::int64_t kWarm = 10000, kCold = 10001, kSub = 30001, kMono = 40001;

Texts entries(const std::vector<PresetListItem>& items) {
  Texts names;
  for (const PresetListItem& item : items)
    names.push_back(item.data()->name + " " + AM_Presets::narrowPath(item.data()->sourcePath()));
  return names;
}

class TagFoldersTest : public trx_test::LibraryTest {
 protected:
  void SetUp() override {
    write(tagList().filename(), kTags);
    setUpLibrary();
    list.setLibrary(mLibrary);
    PresetFolder& root = list.createRootFolder();
    sub = static_cast<PresetTagFolder*>(
        root.addChild(std::make_unique<PresetTagFolder>("Sub", kSub)));
    untagged =
        static_cast<PresetUntaggedFolder*>(root.addChild(std::make_unique<PresetUntaggedFolder>()));
    doubles = static_cast<PresetDoubleNameFolder*>(
        root.addChild(std::make_unique<PresetDoubleNameFolder>()));
    insertTaggedRows({
        {"Pad", "\\Local\\Bass", {kSub, kWarm}},
        {"Pad", "\\Local\\Bass 2", {kCold}},   // only a tag below 20000: untagged
        {"Lead", "\\Local\\Bass", {kSub, 0}},  // junk
        {"Keys", "\\User", {}},
        {"Lead", "\\User", {kMono}},
        {"pad", "\\User", {3}},  // a favourite mark only; another case than "Pad"
    });
  }
  void TearDown() override { list.setLibrary(nullptr); }

  struct TaggedRow {
    const char* name;
    const char* folder;
    std::vector<std::int64_t> tags;
  };
  void insertTaggedRows(const std::vector<TaggedRow>& rows) {
    for (const TaggedRow& row : rows) {
      const std::int64_t id = insertRow(row.name, row.folder);
      for (const std::int64_t tag : row.tags)
        outsideExec("INSERT INTO tagMap(presetID, tagID) VALUES (" + std::to_string(id) + ", " +
                    std::to_string(tag) + ");");
    }
  }

  trx_test::FakeEditor editor;
  trx_test::NullPresetList list{editor, "Presets", 0};
  PresetTagFolder* sub = nullptr;
  PresetUntaggedFolder* untagged = nullptr;
  PresetDoubleNameFolder* doubles = nullptr;
};

TEST_F(TagFoldersTest, CountsAndListsFollowJunkAndTheDirectory) {
  const std::optional<fs::path> all, bass = widePath("\\Local\\Bass");
  const struct {
    const char* what;
    PresetFolder* folder;
    bool showJunk;
    std::optional<fs::path> directory;
    std::uint64_t count;
    Texts listed;
  } cases[] = {
      {"tag, junk hidden", sub, false, all, 1, {"Pad \\Local\\Bass"}},
      {"tag, junk shown", sub, true, all, 2, {"Lead \\Local\\Bass", "Pad \\Local\\Bass"}},
      {"tag, in Bass 2", sub, true, widePath("\\Local\\Bass 2"), 0, {}},
      // Tags below 20000 and favourite marks leave a preset untagged; "Bass 2" is not in Bass.
      {"untagged", untagged, false, all, 3, {"Keys \\User", "Pad \\Local\\Bass 2", "pad \\User"}},
      {"untagged, in Bass", untagged, true, bass, 0, {}},
      // Names that repeat (letter case counts): Pad twice, Lead twice, junk or not.
      {"duplicates",
       doubles,
       false,
       all,
       4,
       {"Lead \\Local\\Bass", "Lead \\User", "Pad \\Local\\Bass", "Pad \\Local\\Bass 2"}},
      // Within Bass no name repeats, so nothing is counted; the list takes the names that
      // repeat in the whole library and shows those of them that lie in Bass.
      {"duplicates, in Bass", doubles, false, bass, 0, {"Lead \\Local\\Bass", "Pad \\Local\\Bass"}},
      {"duplicates, in Local",
       doubles,
       false,
       widePath("\\Local"),
       2,
       {"Lead \\Local\\Bass", "Pad \\Local\\Bass", "Pad \\Local\\Bass 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PresetFolderQuery query{c.showJunk, c.directory};
    EXPECT_EQ(c.folder->presetCount(query), c.count);
    EXPECT_EQ(entries(c.folder->presets(query)), c.listed);
  }
}

TEST_F(TagFoldersTest, TheDuplicateCountStatementIsTheOneTheShellAnswers) {
  const fs::path local = widePath("\\Local");
  EXPECT_EQ(makeDuplicateNamesCountQuery(local),
            "SELECT COUNT(p.presetID) FROM presets p WHERE p.name IN (SELECT p.name FROM presets p "
            "WHERE (p.path GLOB '\\Local\\*' OR p.path = '\\Local') GROUP BY p.name HAVING "
            "COUNT(*) > 1);");
  EXPECT_EQ(makeDuplicateNamesCountQuery(std::nullopt),
            "SELECT COALESCE(SUM(n), 0) FROM (SELECT COUNT(*) AS n FROM presets GROUP BY name "
            "HAVING n > 1);");
  for (const std::optional<fs::path>& directory : {std::optional<fs::path>(), std::optional(local)})
    EXPECT_EQ(mainShell(makeDuplicateNamesCountQuery(directory)),
              std::to_string(doubles->presetCount({false, directory})) + "\n");
  // The library and a folder holding a large share of it are counted by a pass over the names:
  // the same number, also where no name repeats within the folder or where it holds nothing.
  for (const char* directory : {"", "\\", "\\Local", "\\Local\\Bass", "\\User", "\\None"}) {
    SCOPED_TRACE(directory);
    const std::optional<fs::path> folder =
        *directory ? std::optional(widePath(directory)) : std::nullopt;
    EXPECT_EQ(std::to_string(library().countDuplicateNames(folder)) + "\n",
              mainShell(makeDuplicateNamesCountQuery(folder)));
  }
  EXPECT_EQ(library().countDuplicateNames(local), 2);
  EXPECT_EQ(
      mainShell("SELECT COUNT(*) FROM presets p WHERE " + std::string(kUntaggedCondition) + ";"),
      "3\n");
  // No name repeats: a count of 0, not an empty answer.
  outsideExec("DELETE FROM presets WHERE name IN ('Pad', 'Lead');");
  EXPECT_EQ(mainShell(makeDuplicateNamesCountQuery(std::nullopt)), "0\n");
  EXPECT_EQ(doubles->presetCount({true, std::nullopt}), 0u);
}

TEST_F(TagFoldersTest, ListsJoinTheMarkOfAPresetFromAnIndex) {
  // A row look-up per tag of each preset made the lists of a large library slow.
  for (const std::string& sql :
       {makePresetListQuery(kSub, false, std::nullopt),
        makeFilteredPresetListQuery(kUntaggedCondition, false, widePath("\\Local")),
        makeDuplicateNamesQuery(std::nullopt)}) {
    SCOPED_TRACE(sql);
    const std::string plan = mainShell("EXPLAIN QUERY PLAN " + sql);
    EXPECT_NE(plan.find("COVERING INDEX idpt (presetID=? AND tagID"), std::string::npos) << plan;
  }
}

// A tag folder or "[no Tags]" holding a large share of the library reads presets and tags in one
// pass instead of running its statements: both must give the same records (marks included), and
// "[no Tags]" the same count.
TEST_F(TagFoldersTest, LargeSetsListWhatTheirStatementsList) {
  insertTaggedRows({
      {"Two Marks", "\\User", {5, 3, kWarm}},  // the lowest mark is shown
      {"Junk Fav", "\\Local\\Bass", {4, 0, kSub}},
      {"Junk Only", "\\User", {0}},
      {"Star", "\\Local\\A*", {kSub}},
      {"Quote", "\\Local\\O'Neil", {kCold, 7}},
      {"Bracket", "\\Local\\[x]", {kMono, kSub}},
      // Tags between the marks and the tag asked for, and above it, change nothing.
      {"\xc3\x89tude \xe2\x80\x9c"
       "B\xe2\x80\x9d",
       "\\Local\\Bass",
       {kCold, kSub, kMono, 6}},
      {"Warm Only", "\\Local\\[x]", {kWarm, kCold}},
  });
  // Tag rows of a preset that is gone list nothing.
  outsideExec("INSERT INTO tagMap(presetID, tagID) VALUES (999, 2), (999, " + std::to_string(kSub) +
              ");");
  // Another program wrote a name as a blob, and gave its preset a mark and the tag Sub.
  outsideExec(
      "INSERT INTO presets(name, format, path, last) VALUES (CAST('Blob' AS BLOB), 1, "
      "'\\Local\\Bass', 1);");
  outsideExec(
      "INSERT INTO tagMap(presetID, tagID) SELECT presetID, 1 FROM presets WHERE "
      "name=CAST('Blob' AS BLOB) UNION ALL SELECT presetID, " +
      std::to_string(kSub) + " FROM presets WHERE name=CAST('Blob' AS BLOB);");
  const auto marked = [](const std::vector<PresetListItem>& items) {
    Texts texts;
    for (const PresetListItem& item : items)
      texts.push_back(item.data()->name + " " + AM_Presets::narrowPath(item.data()->sourcePath()) +
                      " " + std::to_string(item.data()->mark));
    return texts;
  };
  const auto records = [&marked](const std::vector<PresetListItem>& items) {
    Texts texts = marked(items);
    for (std::size_t i = 0; i < items.size(); ++i)
      texts[i] = std::to_string(items[i].data()->id) + " " + texts[i];
    return texts;
  };
  const auto statementList = [&](const std::string& sql) {
    AM_Presets::PresetList list = library().queryPresetList(sql, nullptr);
    orderPresetRecords(list);
    return records(makePresetListItems(std::move(list), nullptr, {}));
  };
  for (const char* directory :
       {"", "\\Local", "\\Local\\Bass", "\\Local\\A*", "\\Local\\O'Neil", "\\Local\\[x]", "\\"}) {
    for (const bool showJunk : {false, true}) {
      const std::optional<fs::path> filter =
          *directory ? std::optional(widePath(directory)) : std::nullopt;
      SCOPED_TRACE(std::string(directory) + (showJunk ? ", junk shown" : ", junk hidden"));
      const PresetFolderQuery query{showJunk, filter};
      EXPECT_EQ(records(sub->presets(query)),
                statementList(makePresetListQuery(kSub, showJunk, filter)));
      EXPECT_EQ(records(untagged->presets(query)),
                statementList(makeFilteredPresetListQuery(kUntaggedCondition, showJunk, filter)));
      // "[no Tags]" counts a large set by the same pass.
      EXPECT_EQ(std::to_string(untagged->presetCount(query)) + "\n",
                mainShell(makeFilteredPresetCountQuery(kUntaggedCondition, showJunk, filter)));
    }
  }
  // The one pass does run here: "[no Tags]" and the tag Sub each hold a fifth of the library.
  EXPECT_TRUE(library().holdsShareOfLibrary(std::nullopt, kSub, 5));
  EXPECT_EQ(marked(untagged->presets({true, std::nullopt})),
            (Texts{"Junk Only \\User 0", "Keys \\User -1", "Pad \\Local\\Bass 2 -1", "pad \\User 3",
                   "Quote \\Local\\O'Neil 7", "Two Marks \\User 3", "Warm Only \\Local\\[x] -1"}));
  EXPECT_EQ(marked(sub->presets({false, widePath("\\Local\\Bass")})),
            (Texts{"Blob \\Local\\Bass 1", "Pad \\Local\\Bass -1",
                   "\xc3\x89tude \xe2\x80\x9c"
                   "B\xe2\x80\x9d \\Local\\Bass 6"}));
}

// "Duplicate Names" reads the name index in one pass instead of running its statements: the
// same records (marks included) and counts, within every kind of folder.
TEST_F(TagFoldersTest, DuplicateNamesPassGivesWhatItsStatementsGive) {
  insertTaggedRows({
      {"Pad", "\\Local\\[x]", {6, 2, kSub}},  // two marks: the lowest is shown
      {"Lead", "\\Local\\O'Neil", {0, 8}},    // junk is never left out
      {"Keys", "\\Local\\A*", {}},
      {"keys", "\\Local\\A*", {1}},  // another case: a name of its own
      {"Solo", "\\Local\\Bass 2", {kWarm}},
  });
  // Another program wrote a name as a blob: the bytes of the text "Solo", yet not a repeat.
  outsideExec(
      "INSERT INTO presets(name, format, path, last) VALUES (CAST('Solo' AS BLOB), 1, "
      "'\\Local\\Bass 2', 1);");
  const auto records = [](const std::vector<PresetListItem>& items) {
    Texts texts;
    for (const PresetListItem& item : items)
      texts.push_back(std::to_string(item.data()->id) + " " + item.data()->name + " " +
                      AM_Presets::narrowPath(item.data()->sourcePath()) + " " +
                      std::to_string(item.data()->mark));
    return texts;
  };
  for (const char* directory :
       {"", "\\", "\\Local", "\\Local\\Bass", "\\Local\\Bass 2", "\\Local\\A*", "\\Local\\O'Neil",
        "\\Local\\[x]", "\\User", "\\None"}) {
    SCOPED_TRACE(directory);
    const std::optional<fs::path> filter =
        *directory ? std::optional(widePath(directory)) : std::nullopt;
    AM_Presets::PresetList list =
        library().queryPresetList(makeDuplicateNamesQuery(filter), nullptr);
    orderPresetRecords(list);
    EXPECT_EQ(records(doubles->presets({false, filter})),
              records(makePresetListItems(std::move(list), nullptr, {})));
    EXPECT_EQ(std::to_string(library().countDuplicateNames(filter)) + "\n",
              mainShell(makeDuplicateNamesCountQuery(filter)));
    EXPECT_EQ(std::to_string(doubles->presetCount({false, filter})) + "\n",
              mainShell(makeDuplicateNamesCountQuery(filter)));
  }
  EXPECT_EQ(records(doubles->presets({false, widePath("\\Local")})),
            (Texts{"9 Keys \\Local\\A* -1", "3 Lead \\Local\\Bass 0", "8 Lead \\Local\\O'Neil 0",
                   "1 Pad \\Local\\Bass -1", "2 Pad \\Local\\Bass 2 -1", "7 Pad \\Local\\[x] 2"}));
}

TEST_F(TagFoldersTest, TheShareOfTheLibraryIsCountedPerFolderAndTag) {
  // Six presets: a share of 1/3 is two presets; Bass holds two, "Bass 2" one, User three.
  const struct {
    const char* what;
    std::optional<fs::path> folder;
    std::optional<std::int64_t> tag;
    bool holds;
  } cases[] = {
      {"the library", std::nullopt, std::nullopt, true},
      {"a folder of two", widePath("\\Local\\Bass"), std::nullopt, true},
      {"a folder of one", widePath("\\Local\\Bass 2"), std::nullopt, false},
      {"a folder of none", widePath("\\Nowhere"), std::nullopt, false},
      {"a tag of two", std::nullopt, kSub, true},
      {"a tag of one", std::nullopt, kMono, false},
      {"a tag of two in a folder of one", widePath("\\Local\\Bass 2"), kSub, false},
      {"the root", widePath("\\"), kSub, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(library().holdsShareOfLibrary(c.folder, c.tag, 3), c.holds) << c.what;
}

TEST_F(TagFoldersTest, ALibraryThatIsNotUsableGivesNothing) {
  const PresetFolderQuery query{true, std::nullopt};
  // The same file, opened but not set up (status 0): nothing is read from it.
  list.setLibrary(std::make_shared<AM_Presets::Database>(databasePath()));
  for (PresetFolder* folder : std::initializer_list<PresetFolder*>{sub, untagged, doubles}) {
    EXPECT_EQ(folder->presetCount(query), 0u) << folder->name();
    EXPECT_TRUE(folder->presets(query).empty()) << folder->name();
  }
  list.setLibrary(nullptr);
  EXPECT_EQ(sub->presetCount(query), 0u);
  list.setLibrary(mLibrary);
  EXPECT_EQ(sub->presetCount(query), 2u);
}

TEST_F(TagFoldersTest, EventsMakeTheCountsUnknownAsEachFolderDependsOnThem) {
  const PresetFolderQuery query{false, std::nullopt};
  const struct {
    const char* what;
    std::function<void(PresetFolder&)> event;
    bool tag, untagged, doubles;  // unknown afterwards
  } cases[] = {
      {"tags changed", [](PresetFolder& f) { f.onTagsChanged(); }, true, true, false},
      {"a name changed", [](PresetFolder& f) { f.onMetaDataChanged(4); }, false, false, true},
      {"an author changed", [](PresetFolder& f) { f.onMetaDataChanged(1); }, false, false, false},
      {"directory", [](PresetFolder& f) { f.onCurrentFolderChanged(); }, true, true, true},
      {"folders", [](PresetFolder& f) { f.onFoldersChanged(); }, true, true, true},
      {"ready", [](PresetFolder& f) { f.onDatabaseReady(); }, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (PresetFolder* folder : std::initializer_list<PresetFolder*>{sub, untagged, doubles}) {
      folder->updateCount(query);
      ASSERT_FALSE(folder->countUnknown);
      c.event(*folder);
    }
    EXPECT_EQ(sub->countUnknown, c.tag);
    EXPECT_EQ(untagged->countUnknown, c.untagged);
    EXPECT_EQ(doubles->countUnknown, c.doubles);
    EXPECT_EQ(doubles->displayName(), c.doubles ? "Duplicate Names (*)" : "Duplicate Names (4)");
  }
}

}  // namespace
}  // namespace preset_tag_folders_test_cpp
