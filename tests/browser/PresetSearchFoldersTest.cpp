// The search folders of a real list on a real preset library: what a search counts and lists
// (within the current directory; a stored search that cannot be read finds nothing and says so
// once), its caption, and the actions of the two lists ("Clear", "Save Search", "Delete", a new
// name) as the library's tables show them afterwards.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_SearchList.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"

namespace preset_search_folders_test_cpp {
namespace {

namespace fs = std::filesystem;

// Each test here fills the library's two search lists through history() and saved(), finds the
// matching folders in the list's tree, acts on them and compares captions and counts with what
// mainShell reads from the tables. The tree has three root folders: the preset directory "Local",
// the history and the saved searches. Counts and preset names are asked with list->folderQuery(),
// so they depend on the folder the list currently shows. The folder objects are looked up again by
// caption after an action, because saving, deleting and renaming change the children.
class SearchFoldersTest : public trx_test::LibraryTest {
 protected:
  SearchFoldersTest() {
    // The counts further down rest on these three files: 3 presets in all, 2 of them in Bass. A
    // file added here changes the expected numbers.
    for (const char* file : {"Bass/Deep.qvp", "Bass/Sub.qvp", "Pads/Soft.qvp"})
      writePreset(local() / file, "");
    setUpLibrary(true);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(makeSearchFolder(history(), true));
      root.addChild(makeSearchFolder(saved(), false));
    });
  }
  ~SearchFoldersTest() override { list.reset(); }

  std::shared_ptr<AM_Presets::SearchList> history() { return library().searchLists()->history(); }
  std::shared_ptr<AM_Presets::SearchList> saved() {
    return library().searchLists()->savedSearches();
  }
  PresetSearchFolder& listFolder(bool isHistory) {
    // The cast to a reference throws std::bad_cast when the folder found is of another type, which
    // ends the test instead of handing on a null.
    return dynamic_cast<PresetSearchFolder&>(*list->rootFolder()->findFolderByName(
        isHistory ? "Search History" : "Saved Searches", false));
  }
  // The search folder of the list whose caption is the text.
  PresetSearchItemFolder* search(bool isHistory, const std::string& caption) {
    // Compares baseName(), not displayName(), because the latter carries the count, as in "all
    // presets (3)". With equal captions the first child wins.
    for (const auto& child : listFolder(isHistory).children())
      if (child->baseName() == caption) return dynamic_cast<PresetSearchItemFolder*>(child.get());
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still receives the
    // null pointer. Tests that keep the pointer check it with ASSERT first.
    ADD_FAILURE() << "no search " << caption;
    return nullptr;
  }
  std::vector<std::string> captions(bool isHistory) {
    std::vector<std::string> shown;
    for (const auto& child : listFolder(isHistory).children()) shown.push_back(child->baseName());
    return shown;
  }
  std::vector<std::string> names(PresetFolder* folder) {
    std::vector<std::string> shown;
    for (const PresetListItem& item : folder->presets(list->folderQuery()))
      shown.push_back(item.shownName());
    return shown;
  }
  std::string current() { return AM_Presets::narrowPath(list->currentFolderTreePath()); }
  std::uint64_t count(PresetFolder& folder) { return folder.presetCount(list->folderQuery()); }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan> bench{
      {.product = "TrxSearches", .module = "PCore"}};
  trx_test::LogCapture log;
  // Built on bench.viewMan and therefore declared after bench: members are destroyed in reverse
  // order, so the list must stay below it.
  std::unique_ptr<ModulePresetList> list;
};

TEST_F(SearchFoldersTest, ListsAndSearchesOfferTheirOwnActions) {
  history()->add("Deep", {}, {}, std::nullopt, std::nullopt);
  // The last argument is the name and becomes the caption, so this search for "Soft" is found as
  // "Pads". The history entry above has no name and shows its search text.
  saved()->add("Soft", {}, {}, std::nullopt, std::string("Pads"));
  EXPECT_EQ(listFolder(true).iconName(), "BrowserIcon-SearchFolder");
  EXPECT_EQ(listFolder(false).iconName(), "BrowserIcon-SavedSearch");
  EXPECT_EQ(listFolder(true).extraActionLabels(), (std::vector<std::string>{"Clear"}));
  EXPECT_TRUE(listFolder(false).extraActionLabels().empty());
  PresetSearchItemFolder* entry = search(true, "Deep");
  PresetSearchItemFolder* kept = search(false, "Pads");
  ASSERT_TRUE(entry && kept);
  EXPECT_EQ(entry->iconName(), "BrowserIcon-SearchFolder");
  EXPECT_EQ(entry->extraActionLabels(), (std::vector<std::string>{"Save Search"}));
  EXPECT_EQ(kept->extraActionLabels(), (std::vector<std::string>{"Delete"}));
  EXPECT_FALSE(entry->canRename());
  EXPECT_TRUE(kept->canRename());
  EXPECT_TRUE(entry->hasContent());
  EXPECT_EQ(count(listFolder(true)), 1u);  // searches, not presets

  // History entries keep their text; saved searches take a new name (not one with a slash).
  entry->rename("Mine");
  EXPECT_EQ(captions(true), (std::vector<std::string>{"Deep"}));
  search(false, "Pads")->rename("Pads/Soft");
  EXPECT_EQ(
      bench.viewMan->boxes,
      (std::vector<std::string>{"Renaming folder failed: The name 'Pads/Soft' can't be used."}));
  // Looking it up as "Pads" again also shows that the refused name left the old caption in place.
  search(false, "Pads")->rename("Soft Pads");
  EXPECT_EQ(captions(false), (std::vector<std::string>{"Soft Pads"}));
  EXPECT_EQ(mainShell("SELECT name FROM savedSearches;"), "Soft Pads\n");
  // The unchanged caption alone would not show whether the ignored rename had reached the table.
  EXPECT_EQ(mainShell("SELECT COUNT(*) FROM searchHistory WHERE name = 'Mine';"), "0\n");
}

TEST_F(SearchFoldersTest, SaveSearchMovesTheEntryUnderTheFirstFreeIDAndShowsIt) {
  history()->add("Soft", {}, {}, std::nullopt, std::nullopt);
  history()->add("Deep", {}, {}, std::nullopt, std::nullopt);
  // With no saved searches yet, the first free ID is 0, which the path and the table below rely
  // on.
  ASSERT_TRUE(saved()->items().empty());
  // The entry is on show when it is saved, so the list has to leave a history folder that is about
  // to vanish.
  list->showFolder(search(true, "Deep"), 1);
  search(true, "Deep")->performAction("Save Search");
  EXPECT_EQ(captions(true), (std::vector<std::string>{"Soft"}));
  EXPECT_EQ(captions(false), (std::vector<std::string>{"Deep"}));
  // The last part of the tree path is the search's ID, not its caption.
  EXPECT_EQ(current(), "\\Saved Searches\\0");
  EXPECT_EQ(mainShell("SELECT ID || ' ' || searchString FROM savedSearches;"), "0 Deep\n");
  EXPECT_EQ(mainShell("SELECT searchString FROM searchHistory;"), "Soft\n");
  EXPECT_EQ(names(search(false, "Deep")), (std::vector<std::string>{"Deep"}));

  // This entry is not on show, yet saving it still moves the list to the new search. ID 0 is
  // taken, so it gets 1.
  search(true, "Soft")->performAction("Save Search");
  EXPECT_EQ(mainShell("SELECT ID || ' ' || searchString FROM savedSearches ORDER BY ID;"),
            "0 Deep\n1 Soft\n");
  EXPECT_EQ(current(), "\\Saved Searches\\1");
  EXPECT_TRUE(listFolder(true).children().empty());
}

TEST_F(SearchFoldersTest, DeleteShowsTheListOnlyWhileItHoldsSearches) {
  saved()->add("Deep", {}, {}, std::nullopt, std::string("Deep"));
  saved()->add("Soft", {}, {}, std::nullopt, std::string("Soft"));
  list->showFolder(search(false, "Deep"), 1);
  search(false, "Deep")->performAction("Delete");
  EXPECT_EQ(captions(false), (std::vector<std::string>{"Soft"}));
  // "Soft" is still there, so the list falls back to the parent folder. Once the last search is
  // deleted below, it goes to "\Local" instead.
  EXPECT_EQ(current(), "\\Saved Searches");
  list->showFolder(search(false, "Soft"), 1);
  search(false, "Soft")->performAction("Delete");
  EXPECT_TRUE(listFolder(false).children().empty());
  EXPECT_EQ(current(), "\\Local");
  EXPECT_EQ(mainShell("SELECT COUNT(*) FROM savedSearches;"), "0\n");
}

TEST_F(SearchFoldersTest, ClearEmptiesTheHistory) {
  history()->add("Soft", {}, {}, std::nullopt, std::nullopt);
  history()->add("Deep", {}, {}, std::nullopt, std::nullopt);
  EXPECT_EQ(count(listFolder(true)), 2u);
  // Both calls must be ignored without effect; the count of 2 afterwards proves it.
  search(true, "Deep")->performAction("Clear");  // not an action of a search
  listFolder(false).performAction("Clear");      // nor of the saved searches
  EXPECT_EQ(count(listFolder(true)), 2u);
  listFolder(true).performAction("Clear");
  EXPECT_EQ(count(listFolder(true)), 0u);
  EXPECT_FALSE(listFolder(true).hasContent());
  EXPECT_TRUE(listFolder(true).children().empty());
  EXPECT_EQ(mainShell("SELECT COUNT(*) FROM searchHistory;"), "0\n");
}

TEST_F(SearchFoldersTest, ASearchCountsWithinTheCurrentDirectory) {
  history()->add("O'Neil OR Soft OR Sub", {}, {}, std::nullopt, std::nullopt);
  // An empty search text matches every preset and is captioned "all presets".
  history()->add("", {}, {}, std::nullopt, std::nullopt);
  PresetSearchItemFolder* all = search(true, "all presets");
  ASSERT_NE(all, nullptr);
  all->updateCount(list->folderQuery());
  EXPECT_EQ(all->displayName(), "all presets (3)");
  // A quote in the text is a value, not SQL.
  EXPECT_EQ(count(*search(true, "O'Neil OR Soft OR Sub")), 2u);

  // Changing the directory makes the stored count stale: the caption shows (*) until updateCount
  // runs again, then 2 for Deep and Sub. The three-word search drops from 2 (Soft, Sub) to 1, as
  // Soft lies in Pads.
  list->selectFolder(list->rootFolder()->findFolderByName("Bass", true));
  EXPECT_TRUE(all->countUnknown);
  EXPECT_EQ(all->displayName(), "all presets (*)");
  all->updateCount(list->folderQuery());
  EXPECT_EQ(all->displayName(), "all presets (2)");
  EXPECT_EQ(count(*search(true, "O'Neil OR Soft OR Sub")), 1u);
  // An SQL error caused by the quote would have left a "PresetSearch" line in the log.
  EXPECT_EQ(log.text().find("PresetSearch"), std::string::npos) << log.text();
}

TEST_F(SearchFoldersTest, AMalformedStoredSearchFindsNothingWithOneLogLine) {
  const struct { const char* text; } cases[] = {{"(Deep"}, {"Deep AND"}, {"AND OR"}, {"()"}};
  std::int64_t id = 20;
  // The rows go straight into the table with IDs 20 to 23, past add(), so load() has to read them
  // in afterwards. The texts are pasted into an SQL literal and must not contain a single quote.
  for (const auto& c : cases)
    mainShell(
        "INSERT INTO searchHistory(ID, created, searchString, tagsIncluded, tagsExcluded, "
        "allInGroup) VALUES(" +
        std::to_string(id++) + ", 1, '" + c.text + "', '', '', '');");
  history()->load();
  for (const auto& c : cases) {
    PresetSearchItemFolder* folder = search(true, c.text);
    ASSERT_NE(folder, nullptr) << c.text;
    // Emptied before each query, so that the lines counted belong to this one call.
    log.clear();
    EXPECT_EQ(count(*folder), 0u) << c.text;
    // One line, and only that one.
    const std::string text = log.text();
    // rfind yields the last occurrence, so 0 means that the message opens the log and does not
    // occur again later.
    EXPECT_EQ(text.rfind("PresetSearch getPresetCount error:"), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    log.clear();
    // Listing reports under its own prefix, getPresets, separate from the getPresetCount line of
    // the count above.
    EXPECT_TRUE(folder->presets(list->folderQuery()).empty()) << c.text;
    EXPECT_NE(log.text().find("PresetSearch getPresets error:"), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace preset_search_folders_test_cpp
