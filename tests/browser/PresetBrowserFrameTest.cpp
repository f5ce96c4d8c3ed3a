// The browser frame as a GUI description builds it (real buttons, labels, stacks, search field,
// indicator, folder tree and preset list) over a real list on a real preset library: the column
// layout, the library state shown by the indicator and the search field, the search started by
// "SEARCH" and the one followed from a search folder (rows read back with sqlite3), the "RESTORE"
// snapshot taken when the frame is shown, the menus, and a frame without its children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_Layout.h"
#include "AM_LibraryPaths.h"
#include "AM_Menu.h"
#include "AM_SearchList.h"
#include "AM_StandardControls.h"
#include "AM_StateButton.h"
#include "AM_TagFilterSelection.h"
#include "AM_Tags.h"
#include "AM_ViewMessages.h"
#include "AM_View_Button.h"
#include "AM_View_Label.h"
#include "AM_View_PresetBrowser.h"
#include "AM_View_PresetSelector.h"
#include "AM_View_TagFilter.h"
#include "AM_View_TextInput.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "MainListFixture.h"
#include "ModulePresetList.h"

namespace preset_browser_frame_test_cpp {
namespace {

namespace fs = std::filesystem;

void registerFrameTypes() {
  registerStandardControlTypes();
  registerBrowserControlTypes();
}

using trx_test::addPresetParameters;
using trx_test::ListInterface;

// The tag filter pane as the frame sees it: its selections, and the sub-categories it is asked
// to open (message 196).
class StandInTagFilter final : public AM_ViewControl, public AM_TagFilterSelection {
 public:
  static const AM_ControlTraits kTraits;
  explicit StandInTagFilter(AM_ViewMan* viewMan) : AM_ViewControl(viewMan, {0, 0, 100, 100}) {
    setup(kTraits);
    setName("_TagFilterView 1");
  }
  const char* getTypeName() const override { return kTraits.typeName; }
  std::vector<std::int64_t> includedTags() const override { return included; }
  std::vector<std::int64_t> allInGroupGroups() const override { return groups; }
  void setSelections(const std::vector<std::int64_t>& tags,
                     const std::vector<std::int64_t>& all) override {
    included = tags;
    groups = all;
  }
  void setSelectionListener(AM_TagFilterDelegate* l) override { listener = l; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_View_PresetBrowser::kOpenSubGroup)
      opened.push_back(std::to_string(argument) + " " +
                       (data ? static_cast<const char*>(data) : ""));
    AM_ViewControl::receive(sender, code, argument, data);
  }
  std::vector<std::int64_t> included, groups;
  AM_TagFilterDelegate* listener = nullptr;
  std::vector<std::string> opened;
};
const AM_ControlTraits StandInTagFilter::kTraits{.typeName = "TagFilter"};

// The frame of a browser panel: three pane stacks, the two frames of the folder side, the
// buttons, the labels, the search field and the indicator.
const char kFrameSetup[] =
    "CONTROL type='PresetBrowser' name='Browser' bounds='0 0 600 405' parent='root'\n"
    "CONTROL type='Layout-Stack' name='_PresetManagerStack' bounds='0 0 100 100' parent='Browser'\n"
    "CONTROL type='Layout-Stack' name='_DisplayRootStack' bounds='0 0 100 16' "
    "parent='_PresetManagerStack'\n"
    "CONTROL type='Label' name='_DisplayPathLabel' bounds='0 0 100 16' parent='_DisplayRootStack'\n"
    "CONTROL type='Layout-Stack' name='_PresetManagerFrameStack' bounds='0 16 100 80' "
    "parent='_PresetManagerStack'\n"
    "CONTROL type='PresetManager' name='_PresetManagerView' bounds='0 0 100 80' "
    "parent='_PresetManagerFrameStack'\n"
    "CONTROL type='Layout-Stack' name='_TagFilterFrameStack' bounds='0 16 100 80' "
    "parent='_PresetManagerStack'\n"
    "CONTROL type='Layout-Stack' name='_PresetSelectorStack' bounds='0 0 100 100' "
    "parent='Browser'\n"
    "CONTROL type='PresetSelector' name='_PresetSelectorView' bounds='0 0 100 100' "
    "parent='_PresetSelectorStack'\n"
    "CONTROL type='Layout-Stack' name='_PresetInspectorStack' bounds='0 0 100 100' "
    "parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_DirectoryButton' bounds='0 390 60 15' parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_SearchButton' bounds='60 390 60 15' parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_ViewMenuButtonPS' bounds='120 390 15 15' "
    "parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_ViewMenuButtonPI' bounds='135 390 15 15' "
    "parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_ShowJunkButton' bounds='150 390 15 15' parent='Browser'\n"
    "CONTROL type='Button On-Off' name='_RestoreButton' bounds='165 390 60 15' parent='Browser'\n"
    "CONTROL type='Label' name='_RestoreLabel' bounds='225 390 100 15' parent='Browser'\n"
    "CONTROL type='TextInput' name='_SearchTextInput' bounds='325 390 150 15' parent='Browser'\n"
    "CONTROL type='StateButton' name='_DatabaseUpdateIndicator' bounds='475 390 40 15' "
    "parent='Browser'\n";

class FrameTest : public trx_test::LibraryTest {
 protected:
  FrameTest() {
    for (const char* file : {"Bass/A.qvp", "Bass/B.qvp", "Bass/C.qvp", "Pads/Soft.qvp"})
      writePreset(local() / file, "Author:\n'Someone'\n");
    setUpLibrary(true);
    list = trx_test::makeMainList(*bench.viewMan, local(), user(), mLibrary);
    list->rootFolder()->addChild(makeSearchFolder(library().searchLists()->history(), true));
    bench.viewInterface.shown = list.get();
    bench.parse(kFrameSetup);
    frame = dynamic_cast<AM_View_PresetBrowser*>(bench.find("Browser"));
    filter = new StandInTagFilter(bench.viewMan.get());
    bench.find("_TagFilterFrameStack")->addChild(filter, AM_ViewControl::kAllLayers, false);
  }
  ~FrameTest() override { bench.viewInterface.shown = nullptr; }
  // The editor's setup is loaded.
  void setupLoaded() { bench.rootView()->send(0, AM_ViewMessage::kViewInitialized, 0, nullptr); }
  template <class Control>
  Control* get(const char* name) {
    auto* control = dynamic_cast<Control*>(bench.find(name));
    EXPECT_TRUE(control) << name;
    return control;
  }
  void property(const char* name, const std::string& value) {
    bench.parse(std::string("PROPERTY control='Browser' name='") + name + "' id='0' value='" +
                value + "'\n");
  }
  std::string history() {
    return mainShell("SELECT searchString, tagsIncluded FROM searchHistory;");
  }
  PresetFolder* folder(const wchar_t* treePath) {
    return list->rootFolder()->findFolderByTreePath(treePath, false);
  }
  PresetSearchItemFolder* folderOf(const std::shared_ptr<AM_Presets::SearchItem>& search) {
    PresetSearchItemFolder* found = nullptr;
    forEachFolder(*list->rootFolder(), [&](PresetFolder& each) {
      if (auto* f = dynamic_cast<PresetSearchItemFolder*>(&each); f && f->searchHandle() == search)
        found = f;
    });
    return found;
  }
  std::int64_t subGroupTag(const char* subGroup) {
    for (const AM_Tags::TagGroup& group : library().taxonomy().groups())
      if (group.parentID && group.name == subGroup && !group.tags.empty())
        return group.tags.front().tagID;
    ADD_FAILURE() << "no sub-group " << subGroup;
    return -1;
  }
  bool on(const char* button) { return get<AM_View_Button>(button)->value() != 0.0f; }
  bool visible(const char* name) { return bench.find(name)->isVisible(false); }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface> bench{
      {.width = 800,
       .height = 500,
       .product = "TrxFrame",
       .module = "PCore",
       .registerTypes = &registerFrameTypes,
       .build = addPresetParameters,
       .standIns = false}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetBrowser* frame = nullptr;
  StandInTagFilter* filter = nullptr;
};

TEST_F(FrameTest, TheStacksTakeTheirColumnsOnARowGrid) {
  ASSERT_TRUE(frame);
  setupLoaded();
  struct Stack {
    float x, width;
    bool shown;
  };
  struct Case {
    const char* columns;
    bool inspector;
    float height, marginV;
    Stack manager, selector, inspectorStack;
    std::int32_t selectorColumns;
    float stackHeight;
  } cases[] = {
      // (600 - 2 x 10 - 2 x 5) / 3 = 190: one column for the folders, two for the presets.
      {"3", false, 405, 0, {5, 190, true}, {205, 390, true}, {0, 0, false}, 2, 400},
      // Margin V 8 leaves 389 px: 24 rows of 16.
      {"3", false, 405, 8, {5, 190, true}, {205, 390, true}, {0, 0, false}, 2, 384},
      {"4", true, 405, 0, {5, 140, true}, {155, 290, true}, {455, 140, true}, 2, 400},
      {"2", true, 405, 0, {5, 290, true}, {0, 0, false}, {305, 290, true}, 0, 400},
      // One column with the inspector: the preset list gets none (no negative width).
      {"1", true, 405, 0, {5, 290, true}, {0, 0, false}, {305, 290, true}, 0, 400},
      // Outside text is read without a range check.
      {"-7", false, 405, 0, {5, 590, true}, {0, 0, false}, {0, 0, false}, 0, 400},
      {"2147483647", false, 405, 0, {5, 4, true}, {19, 969, true}, {0, 0, false}, 98, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("columns ") + c.columns + (c.inspector ? " with inspector" : ""));
    property("columns", c.columns);
    property("spacing", "10");
    property("margin H", "5");
    property("margin V", std::to_string(c.marginV));
    frame->setBoundsDirect({0, 0, 600, c.height});
    list->preferences().showPresetInspector.set(c.inspector);
    frame->applyLayoutMode();
    frame->layoutColumns();
    const auto check = [&](const char* name, const Stack& expected) {
      SCOPED_TRACE(name);
      AM_ViewControl* stack = bench.find(name);
      EXPECT_EQ(stack->isVisible(false), expected.shown);
      if (!expected.shown) return;
      EXPECT_FLOAT_EQ(stack->bounds().x, expected.x);
      EXPECT_FLOAT_EQ(stack->bounds().width, expected.width);
      EXPECT_FLOAT_EQ(stack->bounds().y, c.marginV);
      EXPECT_FLOAT_EQ(stack->bounds().height, c.stackHeight);
    };
    if (c.columns != std::string("2147483647")) {
      check("_PresetManagerStack", c.manager);
      check("_PresetSelectorStack", c.selector);
      check("_PresetInspectorStack", c.inspectorStack);
    } else {
      // 99 columns at most; with more spacing than width no stack gets a negative width.
      for (const char* name : {"_PresetManagerStack", "_PresetSelectorStack"}) {
        const AM_Rect& b = bench.find(name)->bounds();
        EXPECT_TRUE(std::isfinite(b.x) && b.width >= 0.0f) << name;
      }
    }
    if (c.selectorColumns > 0) {
      EXPECT_EQ(get<AM_View_PresetSelector>("_PresetSelectorView")->layout().columns,
                std::min(c.selectorColumns, 10));
    }
    // The view-menu button of the other state is the one shown.
    EXPECT_EQ(visible("_ViewMenuButtonPS"), !c.inspector);
    EXPECT_EQ(visible("_ViewMenuButtonPI"), c.inspector);
  }
  // Hostile lengths: a huge negative spacing and a negative margin count as none.
  property("columns", "3");
  property("spacing", "-1e30");
  property("margin H", "-50");
  list->preferences().showPresetInspector.set(false);
  frame->applyLayoutMode();
  frame->layoutColumns();
  EXPECT_FLOAT_EQ(bench.find("_PresetManagerStack")->bounds().x, 0.0f);
  EXPECT_FLOAT_EQ(bench.find("_PresetSelectorStack")->bounds().width, 400.0f);
}

TEST_F(FrameTest, TheIndicatorFollowsTheLibraryAndTheSearchFieldWaitsForIt) {
  ASSERT_TRUE(frame);
  setupLoaded();
  auto* indicator = get<AM_StateButton::Control>("_DatabaseUpdateIndicator");
  auto* field = get<AM_View_TextInput>("_SearchTextInput");
  // Bound to a ready library: the list told its state again.
  EXPECT_EQ(indicator->caption, "ready");
  EXPECT_EQ(indicator->currentState, 0);
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(indicator->states.size(), 2u);
  EXPECT_EQ(indicator->progressDelegate, frame);
  struct Case {
    int status;
    const char* text;
    std::int32_t state;
    bool enabled;
  } cases[] = {
      {AM_Presets::kStatusWalking, "scan", 1, false},
      {AM_Presets::kStatusReading, "scan", 1, false},
      {AM_Presets::kStatusOtherOwner, "wait", 1, false},
      {AM_Presets::kStatusReplacing, "refresh", 1, false},
      {AM_Presets::kStatusReady, "ready", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    list->databaseStateChanged(handle(), c.status, true);
    EXPECT_EQ(indicator->caption, c.text);
    EXPECT_EQ(indicator->currentState, c.state);
    EXPECT_EQ(field->isEnabled(), c.enabled);
    // The tree dump shows the caption as it shows a label's text.
    const std::string dump = bench.dump();
    const std::size_t line = dump.find("'_DatabaseUpdateIndicator'");
    ASSERT_NE(line, std::string::npos);
    const std::string shown = dump.substr(line, dump.find('\n', line) - line);
    EXPECT_NE(shown.find(std::string(" text='") + c.text + "'"), std::string::npos) << shown;
  }
}

// A rescan of 1,000 more presets held by its progress watcher at the first value past one half:
// the indicator shows "scan" and exactly that fill, its next timer step redraws it, and once the
// scan goes on to its end the fill is whole at "ready".
TEST_F(FrameTest, TheIndicatorFillsWithTheScanAndIsWholeWhenReady) {
  ASSERT_TRUE(frame);
  setupLoaded();
  auto* indicator = get<AM_StateButton::Control>("_DatabaseUpdateIndicator");
  EXPECT_EQ(frame->progress(indicator), 1.0f);
  for (int i = 0; i < 1000; ++i)
    writePreset(local() / "Many" / ("P" + std::to_string(i) + ".qvp"), "Author:\n'A'\n");

  std::mutex mutex;
  std::condition_variable changed;
  float heldAt = -1.0f;
  bool released = false;
  library().setScanProgressWatcher([&](float p) {
    std::unique_lock lock(mutex);
    if (heldAt >= 0.0f || p < 0.5f) return;
    heldAt = p;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  // Whatever the test's outcome, the scan is let go before the library closes.
  struct Release {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& released;
    ~Release() {
      std::lock_guard lock(mutex);
      released = true;
      changed.notify_all();
    }
  } release{mutex, changed, released};

  ASSERT_TRUE(library().startRescan(false, false, 0));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, trx_test::kLibraryWait, [&] { return heldAt >= 0.0f; }));
  }
  library().onTimer();
  EXPECT_EQ(indicator->caption, "scan");
  EXPECT_GE(heldAt, 0.5f);
  EXPECT_LT(heldAt, 1.0f);
  EXPECT_EQ(frame->progress(indicator), heldAt);
  AM_Rect dirty;
  bench.viewMan->takeInvalidRegion(dirty);
  frame->timer();
  ASSERT_TRUE(bench.viewMan->takeInvalidRegion(dirty)) << "the new step is drawn";
  const AM_Rect& shown = indicator->bounds();
  EXPECT_TRUE(dirty.x <= shown.x && dirty.y <= shown.y &&
              dirty.x + dirty.width >= shown.x + shown.width &&
              dirty.y + dirty.height >= shown.y + shown.height);
  frame->timer();
  EXPECT_FALSE(bench.viewMan->takeInvalidRegion(dirty)) << "the same step is not drawn again";

  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  waitForScan();
  library().setScanProgressWatcher(nullptr);
  EXPECT_EQ(indicator->caption, "ready");
  EXPECT_EQ(frame->progress(indicator), 1.0f);
}

TEST_F(FrameTest, SearchStartsAnEmptySearchFilteredToTheSelectedFolder) {
  ASSERT_TRUE(frame);
  setupLoaded();
  // At the root: no folder filter.
  list->selectFolder(list->rootFolder());
  EXPECT_FALSE(frame->folderFilter());
  bench.viewMan->dispatchCommand(0x70625353 /* 'pbSS' */, nullptr, nullptr);
  EXPECT_TRUE(frame->isSearchMode());
  EXPECT_FALSE(frame->isDirectoryMode());
  ASSERT_TRUE(frame->currentSearch());
  EXPECT_EQ(history(), "|\n");
  // The new search is the folder on show; the tag filter replaces the folder tree.
  EXPECT_EQ(list->currentFolder(), folderOf(frame->currentSearch()));
  EXPECT_TRUE(on("_SearchButton"));
  EXPECT_FALSE(on("_DirectoryButton"));
  EXPECT_TRUE(visible("_TagFilterFrameStack"));
  EXPECT_FALSE(visible("_PresetManagerFrameStack"));
  // Pressing it again keeps the search; "DIRECTORY" shows the folders and keeps it too.
  const auto first = frame->currentSearch();
  bench.viewMan->dispatchCommand(0x70625353, nullptr, nullptr);
  EXPECT_EQ(frame->currentSearch(), first);
  bench.viewMan->dispatchCommand(0x70625344 /* 'pbSD' */, nullptr, nullptr);
  EXPECT_TRUE(frame->isDirectoryMode());
  EXPECT_TRUE(visible("_PresetManagerFrameStack"));
  EXPECT_FALSE(visible("_TagFilterFrameStack"));
  EXPECT_TRUE(on("_DirectoryButton"));

  // In a folder: its tree path and "*".
  list->selectFolder(folder(L"\\Local\\Bass"));
  EXPECT_EQ(frame->folderFilter(), std::optional<std::string>("\\Local\\Bass*"));
  EXPECT_EQ(get<AM_View_Label>("_DisplayPathLabel")->getText(), std::string("\\Local\\Bass"));

  // Typing in the field changes the current search; tags chosen in the filter join it.
  auto* field = get<AM_View_TextInput>("_SearchTextInput");
  const std::int64_t sub = subGroupTag("Bass");
  filter->included = {sub};
  bench.viewMan->dispatchCommand(0x70625353, nullptr, nullptr);
  frame->textChanged(field, "deep", false);
  EXPECT_EQ(frame->currentSearch(), first);
  EXPECT_EQ(history(), "deep|" + std::to_string(sub) + "\n");
  // An entry of no field or of another field is not the search's.
  frame->textChanged(nullptr, "ignored", false);
  EXPECT_EQ(history(), "deep|" + std::to_string(sub) + "\n");
}

TEST_F(FrameTest, ASearchFolderOpenedByTheUserIsFollowedAndItsNextEditStartsANewEntry) {
  ASSERT_TRUE(frame);
  setupLoaded();
  ASSERT_EQ(filter->listener, frame);
  const std::int64_t sub = subGroupTag("Bass");
  // What "Create Search from Tags" of the inspector does: a history row with the preset's tags,
  // and its folder shown.
  const std::shared_ptr<AM_Presets::SearchItem> made =
      library().searchLists()->history()->add("", {sub}, {}, std::string(), std::nullopt);
  ASSERT_TRUE(made);
  ASSERT_TRUE(folderOf(made));
  list->showFolder(folderOf(made), 1);
  EXPECT_EQ(history(), "|" + std::to_string(sub) + "\n");
  EXPECT_EQ(frame->currentSearch(), made);
  EXPECT_TRUE(frame->searchAdopted());
  EXPECT_EQ(filter->included, std::vector<std::int64_t>{sub});
  // The tag filter opens the tag's sub-category (its group's ID, the list's short name).
  ASSERT_EQ(filter->opened.size(), 1u);
  EXPECT_EQ(filter->opened[0].substr(filter->opened[0].find(' ') + 1), "main");

  // The next change of the tags starts a new entry with the search's text.
  filter->listener->tagFilterChanged({}, {});
  EXPECT_NE(frame->currentSearch(), made);
  EXPECT_FALSE(frame->searchAdopted());
  EXPECT_EQ(mainShell("SELECT count(*) FROM searchHistory;"), "2\n");
  // A further change edits that entry in place.
  filter->listener->tagFilterChanged({sub}, {});
  EXPECT_EQ(mainShell("SELECT count(*) FROM searchHistory;"), "2\n");

  // Another folder on show clears the search and the filter; of the two equal entries the older
  // one goes.
  list->showFolder(folder(L"\\Local\\Pads"), 1);
  EXPECT_FALSE(frame->currentSearch());
  EXPECT_TRUE(filter->included.empty());
  EXPECT_EQ(mainShell("SELECT count(*) FROM searchHistory;"), "1\n");
}

// The product's tag filter in the frame's place for it: the frame listens to it, a followed
// search shows its tags there, and leaving the search clears them.
TEST_F(FrameTest, TheRealTagFilterIsBoundAndFollowsTheSearch) {
  ASSERT_TRUE(frame);
  filter->setName("stand-in put aside");
  bench.parse(
      "CONTROL type='TagFilter' name='_TagFilterView' bounds='0 0 100 80' "
      "parent='_TagFilterFrameStack'\n");
  auto* real = get<AM_View_TagFilter>("_TagFilterView");
  ASSERT_TRUE(real);
  setupLoaded();
  EXPECT_EQ(real->delegate, frame);

  const std::int64_t sub = subGroupTag("Bass");
  const std::shared_ptr<AM_Presets::SearchItem> made =
      library().searchLists()->history()->add("", {sub}, {}, std::string(), std::nullopt);
  ASSERT_TRUE(made && folderOf(made));
  list->showFolder(folderOf(made), 1);
  EXPECT_EQ(real->includedTags(), std::vector<std::int64_t>{sub});
  // A change the user makes in the filter reaches the frame's search.
  real->delegate->tagFilterChanged({}, {});
  EXPECT_FALSE(frame->searchAdopted());
  list->showFolder(folder(L"\\Local\\Pads"), 1);
  EXPECT_TRUE(real->includedTags().empty());
}

TEST_F(FrameTest, RestoreGoesBackToThePresetCurrentWhenTheFrameWasLastShown) {
  ASSERT_TRUE(frame);
  setupLoaded();
  ASSERT_TRUE(list->loadPresetFromPath(local() / "Bass/A.qvp"));
  frame->setVisible(false, AM_ViewControl::kAllLayers, false);
  EXPECT_FALSE(list->revertSnapshot());
  ASSERT_TRUE(list->loadPresetFromPath(local() / "Bass/B.qvp"));
  frame->setVisible(true, AM_ViewControl::kAllLayers, false);
  ASSERT_TRUE(list->revertSnapshot());
  EXPECT_EQ(get<AM_View_Label>("_RestoreLabel")->getText(), std::string("B"));
  // Showing it again without hiding takes no new snapshot.
  ASSERT_TRUE(list->loadPresetFromPath(local() / "Bass/C.qvp"));
  frame->setVisible(true, AM_ViewControl::kAllLayers, false);
  EXPECT_EQ(list->revertSnapshot()->name, "B");
  // "RESTORE" through the view manager's command.
  EXPECT_EQ(get<AM_View_Button>("_RestoreButton")->getControlText(), std::string("RESTORE"));
  bench.viewMan->dispatchCommand(0x72657350 /* 'resP' */, nullptr, nullptr);
  EXPECT_EQ(list->currentPresetName(), "B");
  // Hidden, the frame has nothing to restore and names nothing.
  frame->setVisible(false, AM_ViewControl::kAllLayers, false);
  EXPECT_EQ(get<AM_View_Label>("_RestoreLabel")->getText(), std::string());
}

TEST_F(FrameTest, TheViewAndPathMenusActOnTheMainList) {
  ASSERT_TRUE(frame);
  setupLoaded();
  list->preferences().showPresetInspector.set(false);
  const auto entry = [](AM_Menu::Menu& menu, std::size_t i) {
    return dynamic_cast<AM_Menu::Action*>(menu.itemAt(i));
  };
  // Numbers the actions as showing the menu does, so that they can be chosen.
  const auto number = [this](AM_Menu::Menu& menu) {
    bench.viewMan->beginMenu(nullptr, {0, 0}, 0);
    std::uint32_t counter = 0;
    menu.appendEntriesToMenu(*bench.viewMan, 0, 32, counter);
    bench.viewMan->endMenu();
  };
  {
    AM_Menu::Menu menu;
    ASSERT_TRUE(frame->buildViewMenu(menu));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(entry(menu, 0)->text(), "Show Preset Info");
    EXPECT_FALSE(entry(menu, 0)->isChecked());
    // Tags in the info only while the info is shown.
    EXPECT_EQ(entry(menu, 1)->text(), "Show Tags In Preset Info");
    EXPECT_FALSE(entry(menu, 1)->isEnabled());
    number(menu);
    entry(menu, 0)->performCommand(entry(menu, 0)->id());
  }
  EXPECT_TRUE(list->preferences().showPresetInspector.value());
  frame->layoutColumns();
  EXPECT_TRUE(visible("_PresetInspectorStack"));
  EXPECT_TRUE(visible("_ViewMenuButtonPI"));
  {
    AM_Menu::Menu menu;
    frame->buildViewMenu(menu);
    EXPECT_TRUE(entry(menu, 1)->isEnabled());
  }
  // The path menu: the selected folder up to the root; choosing "Local" selects it.
  list->selectFolder(folder(L"\\Local\\Bass"));
  AM_Menu::Menu path;
  ASSERT_TRUE(frame->buildPathMenu(path));
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < path.size(); ++i) texts.push_back(entry(path, i)->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"Bass", "Local", "/"}));
  number(path);
  entry(path, 1)->performCommand(entry(path, 1)->id());
  EXPECT_EQ(AM_Presets::narrowPath(list->selectedFolderPath()), "\\Local");
}

// A frame without children, and one without the list "Presets": every message and gesture does
// nothing.
TEST(PresetBrowserFrame, AFrameWithoutChildrenOrListIgnoresEverything) {
  trx_test::EditorBench<> bench(
      {.product = "TrxBareFrame", .registerTypes = &registerFrameTypes, .standIns = false});
  bench.parse(
      "CONTROL type='PresetBrowser' name='Bare' bounds='0 0 300 200' parent='root'\n"
      "PROPERTY control='Bare' name='columns' id='0' value='3'\n");
  auto* frame = dynamic_cast<AM_View_PresetBrowser*>(bench.find("Bare"));
  ASSERT_TRUE(frame);
  for (std::int32_t code :
       {45, 70, 71, 72, 74, 113, 114, 115, 116, 118, 120, 121, 122, 123, 124, 125, 195})
    bench.rootView()->send(0, code, 2, const_cast<char*>("main"));
  frame->tagFilterChanged({1}, {2});
  frame->textChanged(nullptr, "x", false);
  EXPECT_FALSE(frame->mouseDown({10, 10}, 2));
  frame->timer();
  AM_Menu::Menu menu;
  EXPECT_FALSE(frame->buildViewMenu(menu));
  EXPECT_FALSE(frame->folderFilter());
  EXPECT_EQ(frame->progress(frame), 0.0f);
  frame->setVisible(false, AM_ViewControl::kAllLayers, false);
  frame->setVisible(true, AM_ViewControl::kAllLayers, false);
  frame->applyLayoutMode();
  frame->layoutColumns();
  EXPECT_TRUE(frame->columnEntries().empty());
}

}  // namespace
}  // namespace preset_browser_frame_test_cpp
