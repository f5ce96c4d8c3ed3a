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
    const struct {
      const char* name;
      const char* folder;
      std::vector<std::int64_t> tags;
    } rows[] = {
        {"Pad", "\\Local\\Bass", {kSub, kWarm}},
        {"Pad", "\\Local\\Bass 2", {kCold}},   // only a tag below 20000: untagged
        {"Lead", "\\Local\\Bass", {kSub, 0}},  // junk
        {"Keys", "\\User", {}},
        {"Lead", "\\User", {kMono}},
        {"pad", "\\User", {3}},  // a favourite mark only; another case than "Pad"
    };
    for (const auto& row : rows) {
      const std::int64_t id = insertRow(row.name, row.folder);
      for (const std::int64_t tag : row.tags)
        outsideExec("INSERT INTO tagMap(presetID, tagID) VALUES (" + std::to_string(id) + ", " +
                    std::to_string(tag) + ");");
    }
  }
  void TearDown() override { list.setLibrary(nullptr); }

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
