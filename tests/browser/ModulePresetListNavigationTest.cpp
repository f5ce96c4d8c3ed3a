// Stepping through the presets of a real library's folder tree with next and previous: within a
// folder, across empty folders, through virtual folders, the wraps at both ends (which differ),
// no current preset, a library that is busy, the messages when a search folder ends; the finds
// by file; and the rows of the folder view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_Object.h"
#include "AM_RootView.h"
#include "AM_SearchInput.h"
#include "BoxRecordingViewMan.h"
#include "EchoStateInterface.h"
#include "EditorBench.h"
#include "FileText.h"
#include "LibraryList.h"
#include "ModulePresetList.h"

namespace module_preset_list_navigation_test_cpp {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using trx_test::readFileText;

void addCoreParameters(view_test::TestProvider& p, std::int32_t m) {
  for (const char* name : {"PFile", "PFold", "DFold"})
    p.addParameter(m, name, name, k_chunkText, 0, 256, 0);
}

Texts childNames(const PresetFolder& folder) {
  Texts names;
  for (const auto& child : folder.children()) names.push_back(child->name());
  return names;
}

// Hears the codes of the view messages 115 and 116 with their texts.
class Heard : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == 115 || code == 116)
      lines.push_back(std::to_string(code) + " " + std::to_string(argument) + " " +
                      static_cast<const char*>(data));
  }
  Texts lines;
};

// Local (no presets of its own) with Bass (A, B), Empty and Pads (Soft); User (Hat); then the
// virtual folders: "Saved" with a search for "Soft", "Junk", and "Tags" with Warm (B), which
// holds Cold (nothing) as a group's tag folder holds the group's tags.
class NavigationTest : public trx_test::LibraryTest {
 protected:
  NavigationTest() {
    for (const char* file : {"Bass/A.qvp", "Bass/B.qvp", "Pads/Soft.qvp"})
      writePreset(local() / file, "");
    fs::create_directories(local() / "Empty");
    writePreset(user() / "Hat.qvp", "");
    setUpLibrary(true);
    library().addTag(*library().presetIDForFile(local() / "Bass/B.qvp"), kWarm);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      localFolder = root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      saved = root.addChild(std::make_unique<PresetVirtualFolder>("Saved"));
      auto search = std::make_shared<AM_Presets::SearchItem>();
      search->ID = 1;
      search->name = "Soft ones";
      search->query.searchString = "Soft";
      searchFolder = saved->addChild(std::make_unique<PresetSearchItemFolder>(search));
      junk = root.addChild(std::make_unique<PresetFavouriteFolder>("Junk", 0));
      tags = root.addChild(std::make_unique<PresetVirtualFolder>("Tags"));
      warm = tags->addChild(std::make_unique<PresetTagFolder>("Warm", kWarm));
      cold = warm->addChild(std::make_unique<PresetTagFolder>("Cold", kCold));
    });
    // The library's folder tree makes the folders below the domains.
    list->rebuildFolderTree();
    bass = list->rootFolder()->findFolderByTreePath(AM_Presets::widePath("\\Local\\Bass"), false);
    EXPECT_NE(bass, nullptr);
    EXPECT_EQ(childNames(*localFolder), (Texts{"Bass", "Empty", "Pads"}));
    heard.setHost(bench.rootView()->host());
  }
  ~NavigationTest() override {
    heard.setHost(nullptr);
    list.reset();
  }

  // Shows the folder and loads its preset of that name.
  void load(PresetFolder* folder, const std::string& name) {
    list->showFolder(folder, 0);
    for (const PresetListItem& item : list->items())
      if (item.data()->name == name) {
        ASSERT_TRUE(list->loadPresetItem(item));
        return;
      }
    FAIL() << name;
  }
  // The current preset and the folder on show: "B \Local\Bass".
  std::string where() const {
    return list->currentPresetName() + " " + AM_Presets::narrowPath(list->currentFolderTreePath());
  }

  static constexpr std::int64_t kWarm = 60000, kCold = 60001;  // "Character" of the sample tags
  trx_test::EditorBench<trx_test::BoxRecordingViewMan, trx_test::EchoStateInterface> bench{
      {.product = "TrxBrowserSteps", .module = "PCore", .build = addCoreParameters}};
  std::unique_ptr<ModulePresetList> list;
  PresetFolder *localFolder = nullptr, *bass = nullptr, *saved = nullptr, *searchFolder = nullptr,
               *junk = nullptr, *tags = nullptr, *warm = nullptr, *cold = nullptr;
  Heard heard;
};

TEST_F(NavigationTest, StepsRunThroughTheTreeAndWrapDifferentlyAtEachEnd) {
  load(bass, "A");
  // Closed folders are stepped into as well.
  for (PresetFolder* folder : {saved, tags, warm}) folder->setExpanded(false);
  const struct {
    const char* what;
    bool next;
    std::int32_t index;
    const char* where;
  } steps[] = {
      {"within the folder", true, 1, "B \\Local\\Bass"},
      {"over the empty folder", true, 0, "Soft \\Local\\Pads"},
      {"into the other domain", true, 0, "Hat \\User"},
      {"into a virtual folder", true, 0, "Soft \\Saved\\1"},
      {"past the search, Tags and Junk", true, 0, "B \\Tags\\Warm"},
      {"past the end: the first of Local", true, -1, "A \\Local\\Bass"},
      {"before the start: the end of the tree", false, -1, "B \\Tags\\Warm"},
      {"back over empty folders", false, 0, "Soft \\Saved\\1"},
      {"back into the other domain", false, 0, "Hat \\User"},
      {"back over the empty folder", false, 0, "Soft \\Local\\Pads"},
      {"back to the last of a folder", false, 1, "B \\Local\\Bass"},
      {"within the folder backwards", false, 0, "A \\Local\\Bass"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.next ? list->selectNextPreset() : list->selectPreviousPreset(), step.index);
    EXPECT_EQ(where(), step.where);
    EXPECT_EQ(bench.viewInterface.state,
              readFileText(list->items().at(std::size_t(list->currentPresetIndex())).fullPath()))
        << "the preset is loaded";
  }
}

TEST_F(NavigationTest, WithoutACurrentPresetEachDirectionLoadsFromItsOwnEnd) {
  EXPECT_EQ(list->selectNextPreset(), -1);
  EXPECT_EQ(where(), "A \\Local\\Bass");
  list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
  // A fresh list on the same tree shape: previous takes the last preset of the directory
  // folders, not of the virtual ones.
  PresetFolder& root = list->createRootFolder();
  root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
  root.addChild(std::make_unique<PresetDBFolder>("User", user()));
  root.addChild(std::make_unique<PresetVirtualFolder>("Tags"))
      ->addChild(std::make_unique<PresetTagFolder>("Warm", kWarm));
  list->setLibrary(mLibrary);
  list->rebuildFolderTree();
  EXPECT_EQ(list->selectPreviousPreset(), -1);
  EXPECT_EQ(where(), "Hat \\User");
  list->setLibrary(nullptr);
}

TEST_F(NavigationTest, ABusyLibraryStopsSteppingAndAnUpdateScanDoesNot) {
  load(bass, "A");
  // Another process scans: the library is not usable, nothing happens.
  outsideExec("UPDATE globals SET scan=2;");
  library().onTimer();
  ASSERT_EQ(list->databaseState(), AM_Presets::kStatusOtherOwner);
  const std::string state = bench.viewInterface.state;
  EXPECT_EQ(list->selectNextPreset(), -1);
  EXPECT_EQ(list->selectPreviousPreset(), -1);
  EXPECT_EQ(where(), "A \\Local\\Bass");
  EXPECT_EQ(bench.viewInterface.state, state);
  outsideExec("UPDATE globals SET scan=0;");
  library().onTimer();
  // An update scan of this process keeps the library usable (its status stays on show until the
  // next timer step): stepping goes on.
  ASSERT_TRUE(library().startRescan(false, false, 1));
  ASSERT_EQ(list->databaseState(), AM_Presets::kStatusWalking);
  EXPECT_EQ(list->selectNextPreset(), 1);
  EXPECT_EQ(where(), "B \\Local\\Bass");
  waitForScan();
}

TEST_F(NavigationTest, LeavingASearchFolderTellsTheSearchFieldFirst) {
  load(searchFolder, "Soft");
  heard.lines.clear();
  EXPECT_EQ(list->selectNextPreset(), 0);
  ASSERT_GE(heard.lines.size(), 2u);
  EXPECT_EQ(heard.lines[0], "115 0 main");
  EXPECT_EQ(heard.lines[1], "116 0 main");
  // A plain folder's end sends no 115.
  heard.lines.clear();
  load(bass, "B");
  list->selectNextPreset();
  EXPECT_EQ(std::count(heard.lines.begin(), heard.lines.end(), "115 0 main"), 0);
}

TEST_F(NavigationTest, ItemsAreFoundByTheirFileWithOrWithoutTheFolder) {
  list->showFolder(bass, 0);
  const fs::path b = local() / "Bass/B.qvp";
  ASSERT_NE(list->findItemByPath(b), nullptr);
  EXPECT_EQ(list->findItemByPath(b)->fullPath(), b);
  const struct {
    fs::path path;
    bool byPath;
    int index;  // by file name
  } cases[] = {
      {b, true, 1},
      {local() / "Other/B.qvp", false, 1},  // another folder: only the file name matches
      {local() / "Bass/B.fxp", false, -1},  // another extension
      {local() / "Bass/b.qvp", false, -1},  // another case
      {local() / "Bass/B", false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(list->findItemByPath(c.path) != nullptr, c.byPath);
    const auto [item, index] = list->findItemIndexByFileName(c.path);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(item != nullptr, c.index >= 0);
  }
}

TEST_F(NavigationTest, FolderRowsLeaveOutJunkAndEmptyTagsAndTheOtherDomains) {
  const auto rows = [this](bool all) {
    Texts out;
    for (const ModulePresetList::FolderRow& row : list->collectFolderRows(all))
      out.push_back(std::to_string(row.depth) + " " + row.folder->name());
    return out;
  };
  const auto count = [this] {
    for (PresetFolder* folder : {warm, cold}) folder->updateCount({false, std::nullopt});
  };
  list->setShowJunk(false);
  list->selectFolder(localFolder);
  for (PresetFolder* folder : {saved, tags, warm}) folder->setExpanded(false);
  // Below Local, then the other top folders that are not bound to a directory (not User).
  EXPECT_EQ(rows(false), (Texts{"1 Bass", "1 Empty", "1 Pads", "1 Saved", "1 Tags"}));
  for (PresetFolder* folder : {saved, tags, warm}) folder->setExpanded(true);
  // A tag not counted yet still shows.
  EXPECT_EQ(rows(false),
            (Texts{"1 Bass", "1 Empty", "1 Pads", "1 Saved", "2 1", "1 Tags", "2 Warm", "3 Cold"}));
  list->setShowJunk(true);
  EXPECT_EQ(rows(false), (Texts{"1 Bass", "1 Empty", "1 Pads", "1 Saved", "2 1", "1 Junk", "1 Tags",
                                "2 Warm", "3 Cold"}));
  list->setShowJunk(false);
  count();
  EXPECT_EQ(rows(false),
            (Texts{"1 Bass", "1 Empty", "1 Pads", "1 Saved", "2 1", "1 Tags", "2 Warm"}))
      << "a counted tag without presets goes";

  // From the root: the whole tree, through closed folders only when all are asked for.
  list->selectFolder(list->rootFolder());
  tags->setExpanded(false);
  count();
  EXPECT_EQ(rows(false), (Texts{"1 Local", "2 Bass", "2 Empty", "2 Pads", "1 User", "1 Saved",
                                "2 1", "1 Tags"}));
  EXPECT_EQ(rows(true), (Texts{"1 Local", "2 Bass", "2 Empty", "2 Pads", "1 User", "1 Saved", "2 1",
                               "1 Tags", "2 Warm"}));
}

}  // namespace
}  // namespace module_preset_list_navigation_test_cpp
