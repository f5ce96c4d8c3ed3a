// The preset selector on a list over a real preset library (an SQLite file, real preset files):
// the click gestures and the multi-selection, the menu's targets kept from the moment it opened
// (also when the list refilled meanwhile), the recycle bin refusing a selection with a missing
// file, and the rename entry's start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_MemoryContext.h"
#include "AM_Menu.h"
#include "AM_RecycleBin.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_PresetSaver.h"
#include "AM_View_PresetSelector.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "InChildProcess.h"
#include "MainListFixture.h"
#include "ModulePresetList.h"

namespace preset_selector_test_cpp {
namespace {

namespace fs = std::filesystem;

// The main list's parameters and a saver's name parameter of 8 bytes.
void addPresetParameters(view_test::TestProvider& p, std::int32_t m) {
  trx_test::addPresetParameters(p, m);
  p.addParameter(m, "MPreset", "Presets", k_chunkText, 0, 8, 0);
}
using trx_test::ListInterface;

constexpr std::uint32_t kShift = 1, kRight = 2, kAlt = 8;

// Local/Bass with the presets A to E (in list order) on show in a selector of 400 x 160.
class SelectorTest : public trx_test::LibraryTest {
 protected:
  SelectorTest() {
    for (const char* name : {"A", "B", "C", "D", "E"})
      writePreset(local() / "Bass" / (std::string(name) + ".qvp"), "Author:\n'Someone'\n");
    setUpLibrary(true);
    list = trx_test::makeMainList(*bench.viewMan, local(), user(), mLibrary);
    list->showFolder(list->rootFolder()->findFolderByTreePath(L"\\Local\\Bass", false), 1);
    selector =
        std::make_unique<AM_View_PresetSelector>(bench.viewMan.get(), AM_Rect{0, 0, 400, 160});
    bench.viewInterface.shown = list.get();
    selector->bindList("Presets");
    EXPECT_EQ(selector->list(), list.get());
    selector->layout().arrange(std::int32_t(list->items().size()), {0, 0, 400, 160});
  }
  ~SelectorTest() override {
    selector.reset();
    list.reset();
  }
  AM_Point row(int index) { return {40.0f, float(index) * 16.0f + 8.0f}; }
  fs::path path(const char* name) { return local() / "Bass" / (std::string(name) + ".qvp"); }
  std::vector<fs::path> paths(std::initializer_list<const char*> names) {
    std::vector<fs::path> out;
    for (const char* name : names) out.push_back(path(name));
    return out;
  }
  // Runs the action of that text in the menu for a press on the row (-1: empty space).
  AM_Menu::Action* action(AM_Menu::Menu& menu, const std::string& text) {
    for (std::size_t i = 0; i < menu.size(); ++i)
      if (auto* each = dynamic_cast<AM_Menu::Action*>(menu.itemAt(i)); each && each->text() == text)
        return each;
    ADD_FAILURE() << "no entry " << text;
    return nullptr;
  }
  // Numbers the menu's actions as showing it does, so that they can be chosen.
  void number(AM_Menu::Menu& menu) {
    bench.viewMan->beginMenu(nullptr, {0, 0}, 0);
    std::uint32_t counter = 0;
    menu.appendEntriesToMenu(*bench.viewMan, 0, 32, counter);
    bench.viewMan->endMenu();
  }
  void run(AM_Menu::Menu& menu, const std::string& text) {
    number(menu);
    if (AM_Menu::Action* chosen = action(menu, text)) {
      EXPECT_TRUE(chosen->performCommand(chosen->id()));
    }
  }
  std::int64_t markOf(const fs::path& file) {
    const std::optional<std::int64_t> id = library().presetIDForFile(file);
    return id ? library().tagsInRange(*id).value_or(-1) : -2;
  }
  const PresetListItem* item(int index) { return &list->items()[std::size_t(index)]; }

  trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface> bench{
      {.product = "TrxSelector",
       .module = "PCore",
       .registerTypes = &registerBrowserControlTypes,
       .build = addPresetParameters}};
  std::unique_ptr<ModulePresetList> list;
  std::unique_ptr<AM_View_PresetSelector> selector;
};

TEST_F(SelectorTest, ClicksLoadAndShiftAndAltClicksShapeTheSelection) {
  ASSERT_EQ(list->items().size(), 5u);
  // A plain click loads the row.
  EXPECT_TRUE(selector->mouseDown(row(1), 0));
  EXPECT_EQ(list->currentPresetName(), "B");
  EXPECT_EQ(list->selection(), paths({"B"}));
  // Shift-click below the current one: the range from it, the clicked row last.
  selector->mouseDown(row(3), kShift);
  EXPECT_EQ(list->selection(), paths({"B", "C", "D"}));
  // Shift-click above the current one: the range runs towards the clicked row.
  list->setSelection(paths({"B"}));
  selector->mouseDown(row(0), kShift);
  EXPECT_EQ(list->selection(), paths({"B", "A"}));
  // Shift-click on a selected row cuts the selection after it.
  list->setSelection(paths({"B", "C", "D"}));
  selector->mouseDown(row(2), kShift);
  EXPECT_EQ(list->selection(), paths({"B", "C"}));
  // Alt toggles; Shift+Alt is a plain click.
  selector->mouseDown(row(4), kAlt);
  EXPECT_EQ(list->selection(), paths({"B", "C", "E"}));
  selector->mouseDown(row(2), kAlt);
  EXPECT_EQ(list->selection(), paths({"B", "E"}));
  // A plain click on one of several selected rows loads nothing and keeps them for a drag.
  selector->mouseDown(row(4), 0);
  EXPECT_EQ(list->currentPresetName(), "B");
  EXPECT_EQ(list->selection(), paths({"B", "E"}));
  EXPECT_TRUE(selector->dragArmed());
  selector->mouseDown(row(3), kShift | kAlt);
  EXPECT_EQ(list->currentPresetName(), "D");
  // A Shift+Alt drag carries one promised "Presets.zip"; a plain one the selected files.
  auto zip = selector->dragItems(kShift | kAlt);
  ASSERT_EQ(zip.size(), 1u);
  EXPECT_TRUE(zip[0]->promised);
  EXPECT_EQ(*zip[0]->userData<std::string>("DropName"), "Presets.zip");
  auto files = selector->dragItems(0);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->files, paths({"D"}));
  // A click on empty space clears the selection.
  selector->mouseDown({40, 150}, 0);
  EXPECT_TRUE(list->selection().empty());
}

TEST_F(SelectorTest, APressOnTheSelectionMovedPastTheDragDistanceDragsIt) {
  // The press goes through the view manager, as a window's does: a selector on the root view.
  auto* placed = new AM_View_PresetSelector(bench.viewMan.get(), AM_Rect{0, 0, 400, 160});
  bench.viewMan->getRootView()->addChild(placed, AM_ViewControl::kAllLayers, false);
  placed->setVisible(true, AM_ViewControl::kAllLayers, false);
  placed->setFlags(placed->getFlags() & ~AM_ViewControl::kFlagEditable);
  placed->bindList("Presets");
  placed->layout().arrange(std::int32_t(list->items().size()), {0, 0, 400, 160});
  list->setSelection(paths({"B", "E"}));
  ASSERT_TRUE(bench.viewMan->handleMouseDown(row(4), 0));
  // 9 units (|dx| + |dy|): still a press; 10: a drag of the selected files.
  bench.viewMan->handleMouseDrag({49.0f, row(4).y}, 0);
  EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
  bench.viewMan->handleMouseDrag({50.0f, row(4).y}, 0);
  const AM_DragDrop::Session* session = bench.viewMan->dragSession();
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->items.size(), 1u);
  EXPECT_EQ(session->items[0]->files, paths({"B", "E"}));
  // Released over no receiver: nothing dropped, the drag is over.
  bench.viewMan->handleMouseUp({50.0f, row(4).y}, 0);
  EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
}

TEST_F(SelectorTest, MenuActionsActOnTheTargetsOfTheMomentTheMenuOpened) {
  list->setSelection(paths({"A", "B", "C"}));
  // On a selected row: the whole selection; on another row: that row alone.
  AM_Menu::Menu onSelected, onOther, onNothing;
  selector->buildContextMenu(onSelected, item(1));
  selector->buildContextMenu(onOther, item(3));
  selector->buildContextMenu(onNothing, nullptr);
  for (const char* text :
       {"Rename...", "Move to Recycle Bin", "Mark as Favourite 1", "Mark as Junk"})
    if (AM_Menu::Action* entry = action(onNothing, text)) {
      EXPECT_FALSE(entry->isEnabled()) << text;
    }
  EXPECT_TRUE(action(onNothing, "Deselect")->isEnabled());

  // The list refills (a new file arrived) before the action runs: the paths still count.
  list->registerDroppedPaths(
      {writePreset(local() / "Bass" / "0 First.qvp", "Author:\n'Someone'\n")});
  list->refreshPresetList(true);
  ASSERT_EQ(list->items().size(), 6u);
  run(onSelected, "Mark as Favourite 2");
  run(onOther, "Mark as Favourite 1");
  for (const PresetListItem& each : list->items()) {
    const int expected = each.data()->name == "D"                                 ? 1
                         : (each.data()->name <= "C" && each.data()->name >= "A") ? 2
                                                                                  : -1;
    EXPECT_EQ(each.data()->mark, expected) << each.data()->name;
  }

  // Junk marks the pressed row alone.
  AM_Menu::Menu junkMenu;
  selector->buildContextMenu(junkMenu, list->itemAtPath(path("A")));
  run(junkMenu, "Mark as Junk");
  EXPECT_EQ(markOf(path("A")), 0);
  EXPECT_EQ(markOf(path("B")), 2);
  // Junk is hidden while "Show Junk" is off.
  EXPECT_EQ(list->itemAtPath(path("A")), nullptr);
}

TEST_F(SelectorTest, ARecycleWithAMissingFileDeletesNothing) {
  list->setSelection(paths({"A", "B"}));
  AM_Menu::Menu menu;
  selector->buildContextMenu(menu, list->itemAtPath(path("A")));
  fs::remove(path("B"));
  run(menu, "Move to Recycle Bin");
  EXPECT_TRUE(fs::exists(path("A")));
  EXPECT_TRUE(library().presetIDForFile(path("A")).has_value());
  EXPECT_EQ(bench.viewMan->boxes.size(), 1u);

  struct Uninstall {
    ~Uninstall() { AM_Platform::installRecycleBin(nullptr); }
  } uninstall;
  // A bin that refuses: the presets keep their rows (and marks).
  list->refreshPresetList(true);
  list->setFavouriteMark({list->itemAtPath(path("C"))}, 3);
  AM_Platform::FakeRecycleBin refusing;
  refusing.failWith(std::make_error_code(std::errc::permission_denied));
  AM_Platform::installRecycleBin(&refusing);
  AM_Menu::Menu refused;
  selector->buildContextMenu(refused, list->itemAtPath(path("C")));
  run(refused, "Move to Recycle Bin");
  EXPECT_EQ(markOf(path("C")), 3);
  // A bin that takes them: files and rows go.
  AM_Platform::FreedesktopTrash trash{local().parent_path() / "Trash"};
  AM_Platform::installRecycleBin(&trash);
  list->setSelection(paths({"C", "D"}));
  AM_Menu::Menu taken;
  selector->buildContextMenu(taken, list->itemAtPath(path("D")));
  run(taken, "Move to Recycle Bin");
  EXPECT_TRUE(fs::exists(local().parent_path() / "Trash/files/C.qvp"));
  EXPECT_FALSE(fs::exists(path("D")));
  EXPECT_EQ(markOf(path("C")), -2);
  EXPECT_EQ(markOf(path("D")), -2);
  EXPECT_NE(markOf(path("E")), -2);
}

TEST_F(SelectorTest, TheRenameEntryStartsWithTheFirst62BytesOfALongName) {
  const std::string name70(70, 'n');
  list->registerDroppedPaths(
      {writePreset(local() / "Bass" / (name70 + ".qvp"), "Author:\n'Someone'\n")});
  list->refreshPresetList(true);
  selector->startRename(local() / "Bass" / (name70 + ".qvp"));
  EXPECT_EQ(std::string(AM_View_PresetSelector::renameBuffer()), std::string(62, 'n'));
  // A two-byte character across the cut is left out whole.
  const std::string accented = std::string(61, 'a') + "\xC3\xA9" + "zzzzzzz";
  list->registerDroppedPaths(
      {writePreset(local() / "Bass" / (accented + ".qvp"), "Author:\n'Someone'\n")});
  list->refreshPresetList(true);
  bench.viewMan->abortTextInput(false);
  selector->startRename(local() / "Bass" / (accented + ".qvp"));
  EXPECT_EQ(std::string(AM_View_PresetSelector::renameBuffer()), std::string(61, 'a'));
}

// What the menu offers by library state, scan flag and the press, and the format conversion.
TEST_F(SelectorTest, MenuEntriesAreEnabledByLibraryScanAndTarget) {
  const char* markEntries[] = {"Mark as Favourite 1", "Mark as Favourite 8", "Mark as Junk"};
  // Presets of "Local" are copied into "User" ("Always Save Into User Folder" is on); with no
  // preset the entry keeps its plain name.
  const char* itemEntries[] = {"Rename...", "Copy to User Folder", "Move to Recycle Bin"};
  struct Case {
    int scanFlag;
    bool onItem;
    bool marks, items;
  };
  const Case cases[] = {
      {0, true, true, true}, {1, true, false, false},  {2, true, false, false},
      {3, true, true, true}, {0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scan flag " << c.scanFlag << (c.onItem ? " on a row" : " on empty space"));
    outsideExec("UPDATE globals SET scan=" + std::to_string(c.scanFlag) + ";");
    AM_Menu::Menu menu;
    selector->buildContextMenu(menu, c.onItem ? item(0) : nullptr);
    for (const char* text : markEntries)
      if (AM_Menu::Action* entry = action(menu, text)) {
        EXPECT_EQ(entry->isEnabled(), c.marks) << text;
      }
    for (const char* text : itemEntries) {
      const std::string shown = !c.onItem && text == itemEntries[1] ? "Duplicate" : text;
      if (AM_Menu::Action* entry = action(menu, shown)) {
        EXPECT_EQ(entry->isEnabled(), c.items) << text;
      }
    }
    // Nine tags in the first group: marks 1 to 8 and no ninth.
    for (std::size_t i = 0; i < menu.size(); ++i)
      if (auto* each = dynamic_cast<AM_Menu::Action*>(menu.itemAt(i))) {
        EXPECT_NE(each->text(), "Mark as Favourite 9");
      }
  }
  outsideExec("UPDATE globals SET scan=0;");

  // "Convert to native" only for a ".qvp" preset; another format converts to any format.
  writePreset(local() / "Bass" / "F.fxp", "");
  std::ofstream(local() / "Bass" / "F.fxp", std::ios::binary | std::ios::trunc) << "CcnK";
  list->registerDroppedPaths({local() / "Bass" / "F.fxp"});
  list->refreshPresetList(true);
  const PresetListItem* fxp = list->itemAtPath(local() / "Bass" / "F.fxp");
  struct Format {
    int format;
    const char* entry;
    bool qvp, fxp;
  };
  for (const Format f :
       {Format{0, "Convert to native", true, false}, Format{1, "Convert to qvp", true, true}}) {
    bench.viewInterface.setPresetFormat(f.format);
    AM_Menu::Menu qvpMenu;
    selector->buildContextMenu(qvpMenu, list->itemAtPath(path("B")));
    if (AM_Menu::Action* entry = action(qvpMenu, f.entry)) {
      EXPECT_EQ(entry->isEnabled(), f.qvp);
    }
    if (fxp) {
      AM_Menu::Menu fxpMenu;
      selector->buildContextMenu(fxpMenu, fxp);
      if (AM_Menu::Action* entry = action(fxpMenu, f.entry)) {
        EXPECT_EQ(entry->isEnabled(), f.fxp);
      }
    } else {
      ADD_FAILURE() << "the .fxp preset is not listed";
    }
  }
  // With the NKS code as the format no conversion is offered: the editor saves no NKS presets.
  bench.viewInterface.setPresetFormat(3);
  AM_Menu::Menu nksMenu;
  selector->buildContextMenu(nksMenu, list->itemAtPath(path("B")));
  for (std::size_t i = 0; i < nksMenu.size(); ++i)
    if (auto* each = dynamic_cast<AM_Menu::Action*>(nksMenu.itemAt(i))) {
      EXPECT_FALSE(each->text().starts_with("Convert to")) << each->text();
    }
}

// Shown among the favourites, the current preset's own folder is one menu step away; on a
// folder of the disk the step is disabled.
TEST_F(SelectorTest, ShowInBrowserShowsTheCurrentPresetsFolder) {
  PresetFolder* favourites =
      list->rootFolder()->addChild(std::make_unique<PresetFavouriteFolder>("Favourites 1", 1));
  PresetFolder* bass = list->currentFolder();
  selector->mouseDown(row(3), 0);
  ASSERT_EQ(list->currentPresetName(), "D");
  list->setFavouriteMark({list->itemAtPath(path("B")), list->itemAtPath(path("D"))}, 1);
  list->showFolder(favourites, 1);
  ASSERT_EQ(list->items().size(), 2u);
  const auto showInBrowser = [&](AM_Menu::Menu& menu) {
    AM_Menu::Action* reveal = action(menu, "Show in Explorer");
    AM_Menu::Action* alternative = reveal ? reveal->alternative() : nullptr;
    EXPECT_TRUE(alternative && alternative->text() == "Show in Browser");
    return alternative;
  };
  AM_Menu::Menu onBass;
  list->showFolder(bass, 1);
  selector->buildContextMenu(onBass, item(3));
  if (AM_Menu::Action* alternative = showInBrowser(onBass)) {
    EXPECT_FALSE(alternative->isEnabled());
  }

  list->showFolder(favourites, 1);
  list->setSelection(paths({"D"}));
  AM_Menu::Menu menu;
  selector->buildContextMenu(menu, item(1));
  AM_Menu::Action* alternative = showInBrowser(menu);
  ASSERT_NE(alternative, nullptr);
  EXPECT_TRUE(alternative->isEnabled());
  number(menu);
  EXPECT_TRUE(menu.performCommand(alternative->id()));
  EXPECT_EQ(list->currentFolder(), bass);
  EXPECT_EQ(list->items().size(), 5u);
  EXPECT_EQ(list->currentPresetName(), "D");
}

// The selector hands each preset it loads, by click or key, to the saver attached to it.
TEST_F(SelectorTest, LoadedNamesGoToTheAttachedSaver) {
  bench.parse(
      "CONTROL type='PresetSaver' name='Saver' bounds='0 0 50 16' parent='root'\n"
      "PARAMETER control='Saver' port='MPreset' module='PCore' parameter='MPreset'\n");
  auto* saver = dynamic_cast<AM_View_PresetSaver*>(bench.find("Saver"));
  ASSERT_NE(saver, nullptr);
  selector->attachSaver("Presets", saver);
  EXPECT_EQ(selector->attachedSaver(), saver);
  EXPECT_EQ(selector->list(), list.get());
  selector->mouseDown(row(1), 0);
  EXPECT_EQ(saver->shownName(), "B");
  EXPECT_TRUE(selector->handleKey(31, 0));
  EXPECT_EQ(saver->shownName(), "C");
}

TEST_F(SelectorTest, KeysWheelAndTheLibraryStateGuardTheRows) {
  selector->mouseDown(row(1), 0);
  ASSERT_EQ(list->currentPresetName(), "B");
  // Down and up step through the list; left and right need two columns.
  EXPECT_TRUE(selector->handleKey(31, 0));
  EXPECT_EQ(list->currentPresetName(), "C");
  EXPECT_TRUE(selector->handleKey(30, 0));
  EXPECT_EQ(list->currentPresetName(), "B");
  EXPECT_FALSE(selector->handleKey(29, 0));
  EXPECT_EQ(list->currentPresetName(), "B");
  // Two columns of 10 visible rows: right from B (index 1) is past the five presets.
  selector->layout().columns = 2;
  selector->layout().arrange(5, {0, 0, 400, 160});
  EXPECT_FALSE(selector->handleKey(29, 0));
  EXPECT_FALSE(selector->handleKey(13, 0));
  // The wheel never scrolls above the first row.
  selector->layout().offset = 0;
  selector->mouseWheel(3, 0);
  EXPECT_EQ(selector->layout().offset, 0);
  selector->mouseWheel(-2, 0);
  EXPECT_EQ(selector->layout().offset, 2);
}

// Control+C puts the selected presets' files on the desktop's clipboard in selection order,
// skipping entries the folder on show does not list; without a selection the current preset's.
TEST_F(SelectorTest, ControlCCopiesTheSelectedPresetFiles) {
  constexpr std::uint32_t kControl = 4;
  auto& clipboard = bench.viewMan->clipboard;
  selector->mouseDown(row(1), 0);
  list->setSelection({path("D"), local() / "Elsewhere" / "X.qvp", path("B")});
  EXPECT_TRUE(selector->handleKey('C', kControl));
  EXPECT_EQ(clipboard, paths({"D", "B"}));
  // F2 arrives as a lower-case 'c', and a plain C is no copy.
  clipboard.clear();
  EXPECT_FALSE(selector->handleKey('c', kControl));
  EXPECT_FALSE(selector->handleKey('C', 0));
  EXPECT_TRUE(clipboard.empty());
  list->setSelection({});
  EXPECT_TRUE(selector->handleKey('C', kControl));
  EXPECT_EQ(clipboard, paths({"B"}));
  // An empty folder has nothing to copy: the clipboard keeps what it held.
  list->showFolder(list->rootFolder()->findFolderByTreePath(L"\\User", false), 1);
  EXPECT_FALSE(selector->handleKey('C', kControl));
  EXPECT_EQ(clipboard, paths({"B"}));
}

TEST_F(SelectorTest, AnotherModulesPresetsAreNotAllowed) {
  AM_DragDrop::Session session;
  auto foreign =
      std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, list->dragDataType());
  foreign->files.push_back(path("A"));
  foreign->setUserData("ShortModuleType", std::string("Arp"));
  session.items.push_back(std::move(foreign));
  EXPECT_EQ(selector->dragOver(session), 0);
  EXPECT_EQ(session.response.text, "Not Allowed");
  EXPECT_EQ(selector->drop(session), nullptr);
  // The same files from this list are answered by the folder on show.
  session.items[0]->setUserData("ShortModuleType", list->shortName());
  session.sourceEffects = AM_DragDrop::kEffectCopy;
  selector->dragOver(session);
  EXPECT_NE(session.response.text, "Not Allowed");
}

// Records the texts drawn.
class TextRecordingContext : public AM_MemoryContext {
 public:
  using AM_MemoryContext::AM_MemoryContext;
  void drawText(const char* text, const AM_Rect&, std::int32_t, bool) override {
    drawn.emplace_back(text ? text : "");
  }
  std::vector<std::string> drawn;
};

TEST_F(SelectorTest, TheRowsOrTheEmptyFolderAreDrawn) {
  TextRecordingContext context(400, 160);
  selector->layout().offset = 2;
  selector->draw(&context);
  EXPECT_EQ(context.drawn, (std::vector<std::string>{"A", "B", "C", "D", "E"}))
      << "five presets fit: the offset goes back to the top";
  EXPECT_EQ(selector->layout().offset, 0);
  list->showFolder(list->rootFolder()->findFolderByTreePath(L"\\User", false), 1);
  context.drawn.clear();
  selector->draw(&context);
  EXPECT_EQ(context.drawn, std::vector<std::string>{"folder empty"});
  EXPECT_FALSE(selector->handleKey(29, 0));
}

// A library that another process owns (state 4) or whose rows it replaces (state 5) shows only
// "updating database..." instead of the rows it cannot trust. The second process opens the
// library beside this one, which holds the lock; a ready library draws the rows again.
TEST_F(SelectorTest, WhileAnotherProcessHoldsTheLibraryOnlyUpdatingIsDrawn) {
  expectWhileAnotherProcessHolds([&](const std::shared_ptr<AM_Presets::Database>& other) {
    ModulePresetList otherList(*bench.viewMan, "Trommelux", "Presets", "main", 0);
    PresetFolder& root = otherList.createRootFolder();
    root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
    otherList.setLibrary(other);
    otherList.showFolder(root.findFolderByTreePath(L"\\Local\\Bass", false), 1);
    bench.viewInterface.shown = &otherList;
    AM_View_PresetSelector shown(bench.viewMan.get(), AM_Rect{0, 0, 400, 160});
    shown.bindList("Presets");
    TextRecordingContext context(400, 160);
    shown.draw(&context);
    return shown.list() == &otherList &&
           context.drawn == std::vector<std::string>{"updating database..."};
  });
  TextRecordingContext context(400, 160);
  selector->draw(&context);
  EXPECT_EQ(context.drawn.size(), 5u);
}

// A description sets the columns and the scroll type; writing it back keeps them.
TEST(PresetSelectorDescription, PropertiesAreReadAndWrittenBack) {
  trx_test::EditorBench<> bench({.registerTypes = &registerBrowserControlTypes});
  bench.parse(
      "CONTROL type='PresetSelector' name='Sel' bounds='0 0 400 100' parent='root'\n"
      "PROPERTY control='Sel' name='Columns' id='1' value='3'\n"
      "PROPERTY control='Sel' name='ScrollType' id='1' value='auto'\n"
      "PROPERTY control='Sel' name='mLabelTextSize' id='0' value='13.5'\n"
      "PROPERTY control='Sel' name='Columns' id='1' value='40'\n");
  auto* selector = dynamic_cast<AM_View_PresetSelector*>(bench.find("Sel"));
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->layout().columns, 10) << "at most 10 columns";
  EXPECT_TRUE(selector->layout().horizontal()) << "auto with several columns";
  std::string lines;
  selector->outputProperties(&lines);
  for (const char* line :
       {"name='Columns' id='1' value='10'", "name='ScrollType' id='1' value='auto'",
        "name='mLabelTextSize' id='0' value='13.50'",
        "name='mLabelTextVOffset' id='0' value='-2.00'"})
    EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
  selector->readExtraProperty("Columns", 1, "1");
  EXPECT_FALSE(selector->layout().horizontal());
  selector->readExtraProperty("ScrollType", 1, "sideways");
  EXPECT_EQ(selector->layout().scrollType, PresetSelectorLayout::kAuto);
}

// Design mode: the edit menu sets 1 to 4 columns (checked as they stand); a clone takes the text
// look but arranges its rows afresh; the look properties name the columns and the scroll type.
TEST(PresetSelectorDescription, EditMenuCloneAndLookProperties) {
  trx_test::EditorBench<> bench({.registerTypes = &registerBrowserControlTypes});
  bench.parse(
      "CONTROL type='PresetSelector' name='Sel' bounds='0 0 400 100' parent='root'\n"
      "PROPERTY control='Sel' name='ScrollType' id='1' value='auto'\n"
      "PROPERTY control='Sel' name='mLabelTextSize' id='0' value='13.5'\n"
      "PROPERTY control='Sel' name='mLabelTextAlignment' id='0' value='2'\n");
  auto* selector = dynamic_cast<AM_View_PresetSelector*>(bench.find("Sel"));
  ASSERT_NE(selector, nullptr);
  AM_ViewMan& v = *bench.viewMan;
  const auto columnItems = [&] {
    v.beginMenu(selector, {5, 5}, AM_ViewMenuItem::kDesignOwnerTag);
    selector->buildEditMenu({5, 5}, false);
    std::vector<std::pair<std::string, bool>> items;
    for (std::int32_t i = 1; i <= v.menuItemCount(); ++i)
      if (const AM_ViewMenuItem* item = v.menuItem(i);
          std::uint64_t(std::uint32_t(item->value)) ==
          ((std::uint64_t(items.size() + 1) << 16) | 5))
        items.emplace_back(item->text, (item->flags & AM_ViewMenuItem::kChecked) != 0);
    return items;
  };
  using Items = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(columnItems(),
            (Items{{"1 Column", true}, {"2 Cols", false}, {"3 Cols", false}, {"4 Cols", false}}));
  const AM_ViewMenuItem three = *v.menuItem([&] {
    for (std::int32_t i = 1; i <= v.menuItemCount(); ++i)
      if (v.menuItem(i)->text == std::string("3 Cols")) return i;
    return 0;
  }());
  v.endMenu();
  EXPECT_TRUE(
      selector->performEditMenuCommand({5, 5}, AM_ViewMenuItem::kDesignOwnerTag, 1, &three));
  EXPECT_EQ(selector->layout().columns, 3);
  EXPECT_TRUE(selector->layout().horizontal()) << "auto with three columns";
  EXPECT_EQ(columnItems()[2], (std::pair<std::string, bool>{"3 Cols", true}));
  v.endMenu();

  AM_ViewControl* copy = selector->clone(false, nullptr, 0.0f, 110.0f);
  auto* clone = dynamic_cast<AM_View_PresetSelector*>(copy);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->textSize(), 13.5f);
  EXPECT_EQ(clone->textAlignment(), 2);
  EXPECT_EQ(clone->layout().columns, 1);
  EXPECT_EQ(clone->layout().scrollType, PresetSelectorLayout::kVertical);
  EXPECT_FALSE(clone->layout().horizontal());

  // The look properties: "Columns", "ScrollType" by name, then the resize properties.
  ASSERT_EQ(selector->propertyCount(), 6);
  EXPECT_STREQ(selector->propertyAt(0)->name, "Columns");
  EXPECT_STREQ(selector->propertyAt(1)->name, "ScrollType");
  EXPECT_STREQ(selector->propertyAt(2)->name, "Resize Type H");
  AM_View_Property::Property_string(*selector, "ScrollType", "vertical");
  AM_View_Property::Property_string(*selector, "Columns", "2");
  AM_MemoryContext context(400, 100);
  selector->draw(&context);
  EXPECT_EQ(selector->layout().columns, 2);
  EXPECT_FALSE(selector->layout().horizontal());
}

}  // namespace
}  // namespace preset_selector_test_cpp
