// The author and bank folders on a real preset library: one folder per value below the current
// directory (whole path elements, names with quotes, brackets and stars taken literally), the
// presets of each value with the junk rule, folders that keep their state across rebuilds, and
// the no-value folder that can be neither renamed nor removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_LibraryPaths.h"
#include "AM_PresetFolders.h"
#include "EditorTestSupport.h"
#include "LibraryTestSupport.h"
#include "NullPresetList.h"

namespace preset_meta_folders_test_cpp {
namespace {

namespace fs = std::filesystem;
using AM_Presets::widePath;
using Texts = std::vector<std::string>;

// A list whose folders are queried with a query the test sets, recording what they ask of it.
class QueryList final : public trx_test::FolderEditsList {
 public:
  QueryList(AM_Presets::EditorServices& editor) : FolderEditsList(editor, "Presets", 0) {}
  PresetFolderQuery folderQuery() const override { return query; }
  PresetFolderQuery query;
};

// The children as "name:count", counted with the list's query.
Texts countedChildren(const PresetFolder& parent, const PresetFolderQuery& query) {
  Texts shown;
  for (const auto& child : parent.children())
    shown.push_back(child->name() + ":" + std::to_string(child->presetCount(query)));
  return shown;
}

Texts presetNames(PresetFolder& folder, const PresetFolderQuery& query) {
  Texts names;
  for (const PresetListItem& item : folder.presets(query)) names.push_back(item.shownName());
  return names;
}

class PresetMetaFoldersTest : public trx_test::LibraryTest {
 protected:
  PresetMetaFoldersTest() {
    setUpLibrary();
    struct Row {
      const char *name, *folder, *author, *bank;
    };
    const Row rows[] = {
        {"One", "\\Local\\Bass", "bob", "Drums"},
        {"Two", "\\Local\\Bass", "Alice", ""},
        {"Three", "\\Local\\Bass", "", "Drums"},
        {"Four", "\\Local\\Bass", "O'Neil", ""},
        {"Five", "\\Local\\Bass", "[x]", ""},
        {"Six", "\\Local\\Bass", "A*", ""},
        {"Seven", "\\Local\\Bass\\Soft", "Alice", "Soft's"},
        {"Eight", "\\Local\\Bass 2", "Zed", ""},
        {"Nine", "\\Local\\[Live]", "Stage", ""},
        {"Ten", "\\User", "Far", ""},
    };
    for (const Row& row : rows)
      library().insertPresetRow(row.name, 1, widePath(row.folder), 1, row.author, "", "", row.bank,
                                std::nullopt);
    list.setLibrary(mLibrary);
    PresetFolder& root = list.createRootFolder();
    authors = static_cast<PresetMetaParentFolder*>(
        root.addChild(std::make_unique<PresetAuthorParentFolder>()));
    banks = static_cast<PresetMetaParentFolder*>(
        root.addChild(std::make_unique<PresetBankParentFolder>()));
  }
  // The list's current directory changes and every folder is told.
  void chooseDirectory(std::optional<std::string> directory) {
    list.query.directoryFilter =
        directory ? std::optional<fs::path>(widePath(*directory)) : std::nullopt;
    forEachFolder(*list.rootFolder(),
                  [](PresetFolder& folder) { folder.onCurrentFolderChanged(); });
  }
  PresetFolder* child(PresetFolder& parent, const std::string& name) {
    for (const auto& each : parent.children())
      if (each->name() == name) return each.get();
    return nullptr;
  }

  trx_test::FakeEditor editor;
  QueryList list{editor};
  PresetMetaParentFolder* authors = nullptr;
  PresetMetaParentFolder* banks = nullptr;
};

TEST_F(PresetMetaFoldersTest, EachValueBelowTheCurrentDirectoryHasAFolderWithItsPresets) {
  const struct {
    std::optional<std::string> directory;
    Texts authors;
  } cases[] = {
      // Not the sibling "Bass 2"; the sub-folder "Soft" counts.
      {"\\Local\\Bass", {"[x]:1", "A*:1", "Alice:2", "bob:1", "O'Neil:1", "[no Author]:1"}},
      {"\\Local\\Bass 2", {"Zed:1", "[no Author]:0"}},
      // Brackets in a folder's name are no pattern.
      {"\\Local\\[Live]", {"Stage:1", "[no Author]:0"}},
      {std::nullopt,
       {"[x]:1", "A*:1", "Alice:2", "bob:1", "Far:1", "O'Neil:1", "Stage:1", "Zed:1",
        "[no Author]:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory.value_or("no directory"));
    chooseDirectory(c.directory);
    EXPECT_EQ(countedChildren(*authors, list.query), c.authors);
    for (const auto& folder : authors->children())
      EXPECT_EQ(folder->presets(list.query).size(), folder->presetCount(list.query))
          << folder->name();
  }

  // Values with a quote, a star or brackets are compared as they are, never as patterns.
  chooseDirectory("\\Local\\Bass");
  const struct {
    const char* folder;
    Texts presets;
  } lists[] = {{"A*", {"Six"}},
               {"[x]", {"Five"}},
               {"O'Neil", {"Four"}},
               {"Alice", {"Seven", "Two"}},
               {"[no Author]", {"Three"}}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.folder);
    PresetFolder* folder = child(*authors, l.folder);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(presetNames(*folder, list.query), l.presets);
  }
  // The bank parent is the same over the bank column.
  EXPECT_EQ(countedChildren(*banks, list.query), (Texts{"Drums:2", "Soft's:1", "[no Bank]:4"}));
  EXPECT_EQ(presetNames(*child(*banks, "Soft's"), list.query), Texts{"Seven"});
}

TEST_F(PresetMetaFoldersTest, JunkIsCountedAndListedOnlyWhenShown) {
  chooseDirectory("\\Local\\Bass");
  const std::int64_t two = library().findPresetID("Two", ".qvp", widePath("\\Local\\Bass")).value();
  outsideExec("INSERT INTO tagMap(presetID, tagID) VALUES(" + std::to_string(two) + ", 0);");
  PresetFolder* alice = child(*authors, "Alice");
  ASSERT_NE(alice, nullptr);
  const PresetFolderQuery hidden{false, list.query.directoryFilter};
  const PresetFolderQuery shown{true, list.query.directoryFilter};
  EXPECT_EQ(alice->presetCount(hidden), 1u);
  EXPECT_EQ(presetNames(*alice, hidden), Texts{"Seven"});
  EXPECT_EQ(alice->presetCount(shown), 2u);
  EXPECT_EQ(presetNames(*alice, shown), (Texts{"Seven", "Two"}));

  // Without a usable library nothing is counted and the folders stay as they are.
  list.setLibrary(nullptr);
  EXPECT_EQ(alice->presetCount(shown), 0u);
  EXPECT_TRUE(alice->presets(shown).empty());
  chooseDirectory(std::nullopt);
  EXPECT_EQ(child(*authors, "Alice"), alice);
  EXPECT_EQ(child(*authors, "Far"), nullptr);
}

TEST_F(PresetMetaFoldersTest, ARebuildKeepsTheFoldersOfValuesThatAreStillThere) {
  chooseDirectory("\\Local\\Bass");
  PresetFolder* alice = child(*authors, "Alice");
  ASSERT_NE(alice, nullptr);
  alice->setExpanded(true);
  alice->updateCount(list.query);
  ASSERT_EQ(alice->displayName(), "Alice (2)");

  // bob's only preset loses its author: bob goes, Alice stays as it was.
  const std::int64_t one = library().findPresetID("One", ".qvp", widePath("\\Local\\Bass")).value();
  library().setMetaField(one, 1, "");
  authors->onMetaDataChanged(7);  // the bank's news: nothing to do here
  EXPECT_NE(child(*authors, "bob"), nullptr);
  authors->onMetaDataChanged(1);
  EXPECT_EQ(child(*authors, "bob"), nullptr);
  EXPECT_EQ(child(*authors, "Alice"), alice);
  EXPECT_TRUE(alice->isExpanded());
  EXPECT_EQ(alice->displayName(), "Alice (2)");
  EXPECT_EQ(child(*authors, "[no Author]")->presetCount(list.query), 2u);

  // Another directory: the values that are only elsewhere vanish, in both parents.
  chooseDirectory("\\User");
  EXPECT_EQ(countedChildren(*authors, list.query), (Texts{"Far:1", "[no Author]:0"}));
  EXPECT_EQ(countedChildren(*banks, list.query), (Texts{"[no Bank]:1"}));
}

TEST_F(PresetMetaFoldersTest, TheNoValueFolderCanBeNeitherRenamedNorRemoved) {
  chooseDirectory("\\Local\\Bass");
  const struct {
    PresetMetaParentFolder* parent;
    const char* folder;
    bool isValue;
    const char* dropLabel;
    const char* removeLabel;  // "" for none
    const char* icon;
  } cases[] = {
      {authors, "bob", true, "Change Author To %1", "Remove Author from Presets",
       "BrowserIcon-AuthorFolder"},
      {authors, "[no Author]", false, "Remove Author", "", "BrowserIcon-UntaggedFolder"},
      {banks, "Drums", true, "Change Bank To %1", "Remove Presets from Bank",
       "BrowserIcon-BankFolder"},
      {banks, "[no Bank]", false, "Remove Bank", "", "BrowserIcon-UntaggedFolder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto* folder = dynamic_cast<PresetMetaDataFolder*>(child(*c.parent, c.folder));
    ASSERT_NE(folder, nullptr);
    list.calls.clear();
    EXPECT_EQ(folder->canRename(), c.isValue);
    EXPECT_EQ(folder->canDelete(), c.isValue);
    EXPECT_EQ(folder->dropLabel(), c.dropLabel);
    EXPECT_EQ(folder->deleteActionLabel().value_or(""), c.removeLabel);
    EXPECT_EQ(folder->iconName(), c.icon);
    folder->rename("New");
    folder->performAction("Move to Recycle Bin");
    folder->performAction(c.removeLabel);
    const Texts expected = c.isValue ? Texts{std::string("rename ") + c.folder + " New",
                                             std::string("delete ") + c.folder}
                                     : Texts{};
    EXPECT_EQ(list.calls, expected);
  }
  EXPECT_EQ(authors->selectionAfterDrop(), "New Author...");
  EXPECT_EQ(banks->selectionAfterDrop(), "New Bank...");
}

}  // namespace
}  // namespace preset_meta_folders_test_cpp
