// The folder tree view on the editor test bench: a real list over real directories (and, for
// drops, a real library), the control made by its registered type name. Rows, clicks by zone,
// scrolling, automatic scrolling at the edges with a fake clock, the text entries for new and
// renamed folders, the context menu and its Explorer entries with the recorded file manager, and
// the binding of a second view to the same module list.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../presets/LibraryTestSupport.h"
#include "AM_BrowserControls.h"
#include "AM_DialogProvider.h"
#include "AM_FileManager.h"
#include "AM_LibraryPaths.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Pane.h"
#include "AM_View_PresetManager.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "LibraryList.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "TempFolder.h"

namespace preset_tree_view_test_cpp {
namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t kShift = modifierBit(AM_Modifier::kShift);
constexpr std::uint32_t kAlt = modifierBit(AM_Modifier::kAlt);
constexpr std::uint32_t kControl = modifierBit(AM_Modifier::kControl);
constexpr std::uint32_t kContext = modifierBit(AM_Modifier::kContextClick);
using Texts = std::vector<std::string>;

// The view interface of the bench keeps the list a test made under its module name, and records
// the lists the control asks it to make.
class ListInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  AM_ViewPresetList* findPresetList(const char* name) const override {
    return list && name && list->presetListName() == name ? list : nullptr;
  }
  AM_ViewPresetList* createPresetList(const char* name, const char* secondName, std::int32_t,
                                      std::uint64_t) override {
    created.push_back(std::string(name) + "/" + secondName);
    return nullptr;
  }
  ModulePresetList* list = nullptr;
  Texts created;
};

using Bench = trx_test::EditorBench<trx_test::BoxRecordingViewMan, ListInterface>;

void registerTypes() { registerBrowserControlTypes(); }

// Factory/Bass/Deep/Sub, Factory/Bass/Soft, Factory/Keys, Factory/Pads, Factory/Strings.
class TreeView : public ::testing::Test {
 protected:
  TreeView() {
    for (const char* dir : {"Bass/Deep/Sub", "Bass/Soft", "Keys", "Pads", "Strings"})
      fs::create_directories(disk.root() / "Factory" / dir);
    AM_Platform::installDialogProvider(&dialogs);
    list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
    list->createRootFolder().addChild(
        std::make_unique<PresetFSFolder>("Factory", disk.root() / "Factory"));
    bench.viewInterface.list = list.get();
    bench.parse("CONTROL type='PresetManager' name='Tree' bounds='0 0 200 64' parent='root'\n");
    tree = dynamic_cast<AM_View_PresetManager*>(bench.find("Tree"));
    tree->setClock([this] { return clock; });
  }
  ~TreeView() override {
    AM_Platform::installDialogProvider(nullptr);
    AM_Platform::installFileManager(nullptr);
  }
  PresetFolder* folder(const std::string& treePath) {
    return list->rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  void open(std::initializer_list<const char*> treePaths) {
    for (const char* path : treePaths) folder(path)->setExpanded(true);
  }
  void drawn() { tree->draw(&bench.screen); }
  Texts shownRows() {
    Texts names;
    drawn();
    for (std::int32_t i = 0; i < tree->visibleRows(); ++i)
      if (PresetFolder* f = tree->folderAtPoint({50.0f, float(i) * 16.0f + 8.0f}))
        names.push_back(std::string(std::size_t(f->depth() - 1), ' ') + f->name());
    return names;
  }
  AM_Point rowPoint(std::int32_t row, float dx) { return {dx, float(row) * 16.0f + 8.0f}; }
  std::string current() { return list->currentFolder() ? list->currentFolder()->name() : "none"; }

  trx_test::TempFolder disk{"tree-view"};
  AM_Platform::ScriptedDialogProvider dialogs;
  Bench bench{
      {.width = 400, .height = 300, .product = "TrxTreeView", .registerTypes = &registerTypes}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetManager* tree = nullptr;
  std::int64_t clock = 1'000'000'000;
};

TEST_F(TreeView, RowsFollowTheOpenFoldersAndScrollInWholeRows) {
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->list(), list.get()) << "a view without a port shows the list \"Presets\"";
  // Fewer rows than fit (4): no scroll bar, and the wheel leaves the rows where they are.
  EXPECT_EQ(shownRows(), (Texts{"Factory"}));
  tree->mouseWheel(-3.0f, 0);
  drawn();
  EXPECT_EQ(tree->firstRow(), 0);
  EXPECT_EQ(tree->thumbRect().height, 0.0f);

  open({"\\Factory", "\\Factory\\Bass", "\\Factory\\Bass\\Deep"});
  EXPECT_EQ(shownRows(), (Texts{"Factory", " Bass", "  Deep", "   Sub"}));
  EXPECT_EQ(tree->rowTotal(), 8);
  // The scroll bar: track 2.5 inside the strip, thumb as tall as the shown part of the rows.
  EXPECT_FLOAT_EQ(tree->trackRect().x, 186.5f);
  EXPECT_FLOAT_EQ(tree->thumbRect().height, (59.0f - 1.0f) * 4.0f / 8.0f);
  tree->mouseWheel(-10.0f, 0);
  EXPECT_EQ(tree->firstRow(), 4) << "held where the last row ends the view";
  EXPECT_EQ(shownRows(), (Texts{"  Soft", " Keys", " Pads", " Strings"}));
  // The list loses rows while scrolled to its end: the next drawing pulls firstRow back.
  folder("\\Factory\\Bass")->setExpanded(false);
  EXPECT_EQ(shownRows(), (Texts{" Bass", " Keys", " Pads", " Strings"}));
  EXPECT_EQ(tree->firstRow(), 1);

  // A press on the track below the thumb moves its middle there in whole rows, not captured.
  tree->setFirstRow(0);
  open({"\\Factory\\Bass"});
  drawn();
  const AM_Rect thumb = tree->thumbRect();
  EXPECT_FALSE(tree->mouseDown({190.0f, 40.0f}, 0));
  EXPECT_EQ(tree->firstRow(), 3) << "(40 - 17.5) / 7.25 rows, truncated";
  // A press on the thumb captures; dragging moves whole rows only.
  drawn();
  const AM_Rect moved = tree->thumbRect();
  ASSERT_GT(moved.y, thumb.y);
  EXPECT_TRUE(tree->mouseDown({190.0f, moved.y + 1.0f}, 0));
  tree->mouseDrag({190.0f, moved.y + 1.0f - 5.0f}, 0);
  EXPECT_EQ(tree->firstRow(), 3) << "less than a row";
  tree->mouseDrag({190.0f, moved.y + 1.0f - 8.0f}, 0);
  EXPECT_EQ(tree->firstRow(), 2);
  tree->mouseDrag({190.0f, moved.y + 1.0f - 9.0f}, 0);
  EXPECT_EQ(tree->firstRow(), 2) << "less than a row more";
  tree->mouseDrag({190.0f, 0.0f}, 0);
  EXPECT_EQ(tree->firstRow(), 0);
}

TEST_F(TreeView, ClicksToggleInTheTriangleZoneAndSelectBeyondIt) {
  open({"\\Factory", "\\Factory\\Bass"});
  ASSERT_EQ(shownRows(), (Texts{"Factory", " Bass", "  Deep", "  Soft"}));
  struct Case {
    const char* name;
    std::int32_t row;
    float dx;
    const char* before;  // the current folder
    const char* rows;    // the rows afterwards, "|" between them
    const char* after;
  };
  // Bass is depth 2: the triangle zone is [16, 28), the name from 28 on.
  const Case cases[] = {
      {"left of the zone does nothing", 1, 15.0f, "Soft", "Factory| Bass|  Deep|  Soft", "Soft"},
      {"collapsing an ancestor of the current folder shows it", 1, 16.0f, "Soft",
       "Factory| Bass| Keys| Pads", "Bass"},
      {"the triangle opens a closed folder", 1, 27.9f, "Bass", "Factory| Bass|  Deep|  Soft",
       "Bass"},
      {"collapsing another folder keeps the current one", 1, 16.0f, "Keys",
       "Factory| Bass| Keys| Pads", "Keys"},
      {"opening keeps it too", 1, 20.0f, "Keys", "Factory| Bass|  Deep|  Soft", "Keys"},
      {"the name selects", 1, 28.0f, "Keys", "Factory| Bass|  Deep|  Soft", "Bass"},
      {"a folder without children only collapses", 3, 32.0f, "Bass", "Factory| Bass|  Deep|  Soft",
       "Bass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->showFolder(list->rootFolder()->findFolderByName(c.before, false), 1);
    tree->mouseDown(rowPoint(c.row, c.dx), 0);
    std::string rows;
    for (const std::string& row : shownRows()) rows += (rows.empty() ? "" : "|") + row;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(current(), c.after);
  }
  EXPECT_FALSE(folder("\\Factory\\Bass\\Soft")->isExpanded());
  tree->mouseDown(rowPoint(3, 32.0f), 0);
  EXPECT_FALSE(folder("\\Factory\\Bass\\Soft")->isExpanded()) << "never expands";
  // A press on a name with Shift and Alt may start a drag that promises a zip.
  EXPECT_TRUE(tree->mouseDown(rowPoint(2, 50.0f), kShift | kAlt));
  EXPECT_EQ(tree->pressedFolder(), folder("\\Factory\\Bass\\Deep"));
  EXPECT_EQ(tree->dragModifierCode(), 2);
}

TEST_F(TreeView, ADragOutCarriesThePressedFolderAsItsModifiersAsk) {
  open({"\\Factory", "\\Factory\\Bass"});
  drawn();
  struct Case {
    std::uint32_t modifiers;
    std::int32_t code;
    bool promised;  // a zip written where it is dropped; else the directory itself
  };
  for (const Case& c : {Case{0, 0, false}, Case{kShift, 1, false}, Case{kShift | kAlt, 2, true}}) {
    SCOPED_TRACE(c.code);
    // Soft, depth 3, row 3: its name from 44 on.
    ASSERT_TRUE(tree->mouseDown(rowPoint(3, 50.0f), c.modifiers));
    EXPECT_EQ(tree->dragModifierCode(), c.code);
    EXPECT_EQ(tree->allowedDropEffects(), 54);
    std::vector<AM_Clipboard::Item*> items;
    tree->collectItems(items);
    // The items are the caller's.
    std::vector<std::unique_ptr<AM_Clipboard::Item>> owned(items.begin(), items.end());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->promised, c.promised);
    if (!c.promised) {
      EXPECT_EQ(items[0]->files, (std::vector<fs::path>{disk.root() / "Factory/Bass/Soft"}));
    }
    // Where the drag image's name starts: depth x indent + text offset, the row's middle.
    const auto* at = items[0]->userData<std::vector<AM_Point>>("PathItemPositions");
    ASSERT_NE(at, nullptr);
    ASSERT_EQ(at->size(), 1u);
    EXPECT_FLOAT_EQ(at->front().x, 3 * 16.0f + 12.0f);
    EXPECT_FLOAT_EQ(at->front().y, 3 * 16.0f + 8.0f);
    tree->transferFinished(false);
  }
  // The library reports ready: the pressed folder is forgotten, nothing is offered any more.
  tree->receive(nullptr, PresetListMessage::kLibraryReady, 0, nullptr);
  EXPECT_EQ(tree->allowedDropEffects(), 4);
  std::vector<AM_Clipboard::Item*> none;
  tree->collectItems(none);
  EXPECT_TRUE(none.empty());
}

// Takes drops at the right of the tree and records what reached it.
class Bin : public AM_ViewControl, public AM_DragDrop::Receiver {
 public:
  using AM_ViewControl::AM_ViewControl;
  const char* getTypeName() const override { return "Bin"; }
  void dragEnter(AM_DragDrop::Session&) override { calls.push_back("enter"); }
  std::int32_t dragOver(AM_DragDrop::Session&) override {
    if (calls.empty() || calls.back() != "over") calls.push_back("over");
    return 1;
  }
  void dragLeave(AM_DragDrop::Session&) override { calls.push_back("leave"); }
  void* drop(AM_DragDrop::Session& session) override {
    calls.push_back("drop");
    for (const auto& item : session.items)
      dropped.insert(dropped.end(), item->files.begin(), item->files.end());
    return this;
  }
  Texts calls;
  std::vector<fs::path> dropped;
};

TEST_F(TreeView, APressOnARowMovedPastTheDragDistanceDragsItsFolder) {
  open({"\\Factory", "\\Factory\\Bass"});
  drawn();
  struct Case {
    std::uint32_t modifiers;
    bool promised;
  };
  for (const Case& c : {Case{0, false}, Case{kShift, false}, Case{kShift | kAlt, true}}) {
    SCOPED_TRACE(c.modifiers);
    // Soft, row 3.
    ASSERT_TRUE(bench.viewMan->handleMouseDown(rowPoint(3, 50.0f), c.modifiers));
    // 9 units (|dx| + |dy|): still a press.
    bench.viewMan->handleMouseDrag({55.0f, 3 * 16.0f + 12.0f}, c.modifiers);
    EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
    bench.viewMan->handleMouseDrag({56.0f, 3 * 16.0f + 12.0f}, c.modifiers);
    const AM_DragDrop::Session* session = bench.viewMan->dragSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->items.size(), 1u);
    EXPECT_EQ(session->items[0]->promised, c.promised);
    if (!c.promised) {
      EXPECT_EQ(session->items[0]->files,
                (std::vector<fs::path>{disk.root() / "Factory/Bass/Soft"}));
    }
    // Released over no receiver: nothing dropped, the drag is over.
    bench.viewMan->handleMouseUp({56.0f, 3 * 16.0f + 12.0f}, c.modifiers);
    EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
  }
  // A release below the distance was a click: the next far move starts nothing.
  ASSERT_TRUE(bench.viewMan->handleMouseDown(rowPoint(3, 50.0f), 0));
  bench.viewMan->handleMouseUp(rowPoint(3, 52.0f), 0);
  bench.viewMan->handleMouseDrag({150.0f, 150.0f}, 0);
  EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
}

TEST_F(TreeView, ADraggedFolderDropsOnAnotherReceiverOfTheEditor) {
  open({"\\Factory", "\\Factory\\Bass"});
  drawn();
  auto* bin = new Bin(bench.viewMan.get(), AM_Rect{250, 100, 50, 50});
  bin->setName("Bin");
  bench.viewMan->getRootView()->addChild(bin, AM_ViewControl::kAllLayers, false);
  bin->setVisible(true, AM_ViewControl::kAllLayers, false);
  bin->setFlags(bin->getFlags() & ~AM_ViewControl::kFlagEditable);

  // A drag cut off over the receiver (the pointer was taken) drops nothing.
  ASSERT_TRUE(bench.viewMan->handleMouseDown(rowPoint(3, 50.0f), 0));
  bench.viewMan->handleMouseDrag({270.0f, 120.0f}, 0);
  bench.viewMan->endPointerGestures();
  EXPECT_EQ(bin->calls, (Texts{"enter", "over", "leave"}));
  EXPECT_EQ(bench.viewMan->dragSession(), nullptr);

  bin->calls.clear();
  ASSERT_TRUE(bench.viewMan->handleMouseDown(rowPoint(3, 50.0f), 0));
  bench.viewMan->handleMouseDrag({150.0f, 120.0f}, 0);  // over the root view only
  bench.viewMan->handleMouseDrag({270.0f, 120.0f}, 0);
  bench.viewMan->handleMouseDrag({280.0f, 130.0f}, 0);
  bench.viewMan->handleMouseUp({280.0f, 130.0f}, 0);
  EXPECT_EQ(bin->calls, (Texts{"enter", "over", "drop"}));
  EXPECT_EQ(bin->dropped, (std::vector<fs::path>{disk.root() / "Factory/Bass/Soft"}));
  EXPECT_EQ(bench.viewMan->dragSession(), nullptr);
}

TEST_F(TreeView, MessagesOfTheModuleNameMoveTheSelection) {
  open({"\\Factory", "\\Factory\\Bass"});
  list->selectFolder(folder("\\Factory\\Bass"));
  std::string other = "Osc1", own = "Presets";
  tree->receive(nullptr, 111, 0, other.data());
  EXPECT_EQ(list->selectedFolder(), folder("\\Factory\\Bass")) << "another list's message";
  tree->receive(nullptr, 111, 0, own.data());
  EXPECT_EQ(list->selectedFolder(), folder("\\Factory"));
  tree->receive(nullptr, 112, 0, own.data());
  EXPECT_EQ(list->selectedFolder(), list->rootFolder());
  tree->receive(nullptr, 111, 0, own.data());
  EXPECT_EQ(list->selectedFolder(), list->rootFolder()) << "the root has no parent to go to";
  // 117 keeps the current folder in view.
  folder("\\Factory\\Bass\\Deep")->setExpanded(true);
  list->showFolder(folder("\\Factory\\Strings"), 1);
  tree->receive(nullptr, 117, 0, nullptr);
  EXPECT_EQ(tree->firstRow(), 4) << "Strings, row 7, ends the four rows";
  list->showFolder(folder("\\Factory"), 1);
  tree->receive(nullptr, 117, 0, nullptr);
  EXPECT_EQ(tree->firstRow(), 0);
}

TEST_F(TreeView, TextEntriesCreateAndRenameThroughTheListsChecks) {
  open({"\\Factory"});
  drawn();
  trx_test::LogCapture log;
  const auto menuEntry = [&](const char* text) -> const AM_ViewMenuItem* {
    for (std::int32_t i = 1; i <= bench.viewMan->menuItemCount(); ++i)
      if (bench.viewMan->menuItem(i) && bench.viewMan->menuItem(i)->text == text)
        return bench.viewMan->menuItem(i);
    return nullptr;
  };
  const auto choose = [&](std::int32_t row, const char* text) {
    tree->mouseDown(rowPoint(row, 40.0f), kContext);
    const AM_ViewMenuItem* entry = menuEntry(text);
    ASSERT_NE(entry, nullptr) << text;
    ASSERT_EQ(entry->flags & AM_ViewMenuItem::kDisabled, 0u) << text;
    tree->performEditMenuCommand(rowPoint(row, 40.0f), 0, 1, entry);
    bench.viewMan->endMenu();
  };
  const auto type = [&](const char* text, bool commit) {
    ASSERT_EQ(bench.viewMan->textEntryOwner(), tree);
    bench.viewMan->setTextEntryText(text);
    bench.viewMan->abortTextInput(commit);
  };
  const fs::path keys = disk.root() / "Factory/Keys";

  choose(2, "Create New...");
  EXPECT_STREQ(tree->entryText(), "new");
  type("  New  ", true);
  EXPECT_TRUE(fs::is_directory(keys / "New")) << "trimmed of the blanks around it";
  EXPECT_TRUE(log.contains("New folder '  New  '"));

  drawn();
  choose(2, "Create New...");
  type("   ", true);
  EXPECT_TRUE(log.contains("zero length - preset folder creation discarted"));
  choose(2, "Create New...");
  type("..", true);
  EXPECT_EQ(bench.viewMan->boxes.size(), 1u) << "\"..\" is refused by the list's name check";
  choose(2, "Create New...");
  type("Cancelled", false);
  EXPECT_FALSE(fs::exists(keys / "Cancelled"));
  EXPECT_TRUE(tree->editPath().empty());

  // Rename: the entry offers the name; the same name, blanks and ".." change nothing.
  drawn();
  choose(2, "Rename ...");
  EXPECT_STREQ(tree->entryText(), "Keys");
  type("Keys", true);
  EXPECT_TRUE(fs::is_directory(keys));
  choose(2, "Rename ...");
  type("  ", true);
  EXPECT_TRUE(log.contains("zero length - preset folder rename discarted"));
  choose(2, "Rename ...");
  type("..", true);
  EXPECT_TRUE(fs::is_directory(keys));
  choose(2, "Rename ...");
  type("Organs", true);
  EXPECT_TRUE(fs::is_directory(disk.root() / "Factory/Organs"));
  EXPECT_FALSE(fs::exists(keys));

  // The folder went while its name was typed: logged, nothing made.
  drawn();
  choose(2, "Create New...");
  fs::remove_all(disk.root() / "Factory/Organs");
  list->rebuildFolderTree();
  type("Late", true);
  EXPECT_TRUE(log.contains("ERORR: Could not find folder '"));
  EXPECT_FALSE(fs::exists(disk.root() / "Factory/Organs/Late"));
}

TEST_F(TreeView, MenuEntriesFollowControlAndThePreference) {
  open({"\\Factory"});
  drawn();
  const auto entries = [&](std::uint32_t modifiers) {
    tree->mouseDown(rowPoint(1, 40.0f), kContext | modifiers);
    Texts texts;
    for (std::int32_t i = 1; i <= bench.viewMan->menuItemCount(); ++i) {
      const AM_ViewMenuItem* item = bench.viewMan->menuItem(i);
      if (item && (item->flags & AM_ViewMenuItem::kSeparator) == 0 && item->value != 0 &&
          (std::uint32_t(item->value) & 0xFFFFu) == 5u && (item->value >> 16) < 50)
        texts.push_back(item->text);
    }
    EXPECT_EQ(tree->menuFolder(), folder("\\Factory\\Bass"));
    bench.viewMan->endMenu();
    tree->performEditMenuCommand({}, 0, 0, nullptr);
    return texts;
  };
  const Texts plain{"Refresh", "Create New...", "Rename ...", "Open in Explorer",
                    "Move to Recycle Bin"};
  EXPECT_EQ(entries(0), plain);
  EXPECT_EQ(entries(kControl), (Texts{"Refresh", "Create New...", "Rename ...", "Show in Explorer",
                                      "Move to Recycle Bin"}));
  list->preferences().consolidateLibrary.set(true);
  EXPECT_EQ(entries(0), plain);
  EXPECT_EQ(entries(kControl), (Texts{"Consolidate Library", "Create New...", "Rename ...",
                                      "Show in Explorer", "Move to Recycle Bin"}));
  EXPECT_EQ(tree->menuFolder(), nullptr) << "the frame goes with the menu";
}

TEST_F(TreeView, OpenInExplorerOpensOnlyAFolderThatIsThere) {
  AM_Platform::FakeFileManager opener;
  AM_Platform::installFileManager(&opener);
  open({"\\Factory"});
  drawn();
  const auto openRow = [&](std::int32_t row, std::uint32_t modifiers, const char* text) {
    tree->mouseDown(rowPoint(row, 40.0f), kContext | modifiers);
    for (std::int32_t i = 1; i <= bench.viewMan->menuItemCount(); ++i)
      if (const AM_ViewMenuItem* item = bench.viewMan->menuItem(i); item && item->text == text)
        tree->performEditMenuCommand({}, 0, i, item);
    bench.viewMan->endMenu();
  };
  openRow(2, 0, "Open in Explorer");
  EXPECT_EQ(opener.shownFolders(), (std::vector<fs::path>{disk.root() / "Factory/Keys"}));
  openRow(3, kControl, "Show in Explorer");
  EXPECT_EQ(opener.shownItems(), (std::vector<fs::path>{disk.root() / "Factory/Pads"}));
  // Vanished, or replaced by a file (an executable one perhaps): nothing goes to the desktop.
  fs::remove_all(disk.root() / "Factory/Strings");
  openRow(4, 0, "Open in Explorer");
  fs::remove_all(disk.root() / "Factory/Keys");
  trx_test::writeFile(disk.root() / "Factory/Keys", "#!/bin/sh\n");
  fs::permissions(disk.root() / "Factory/Keys", fs::perms::owner_all);
  openRow(2, 0, "Open in Explorer");
  EXPECT_EQ(opener.shownFolders().size(), 1u);
  // The tree is read again while the menu is open and its folder is gone from it: the entry
  // chosen afterwards finds no folder and does nothing (it must not reach the deleted one).
  fs::remove_all(disk.root() / "Factory/Keys");
  list->rebuildFolderTree();
  drawn();
  tree->mouseDown(rowPoint(2, 40.0f), kContext);  // Pads
  const AM_ViewMenuItem* entry = nullptr;
  for (std::int32_t i = 1; i <= bench.viewMan->menuItemCount(); ++i)
    if (bench.viewMan->menuItem(i)->text == "Open in Explorer") entry = bench.viewMan->menuItem(i);
  ASSERT_NE(entry, nullptr);
  fs::remove_all(disk.root() / "Factory/Pads");
  list->rebuildFolderTree();
  tree->performEditMenuCommand({}, 0, 1, entry);
  bench.viewMan->endMenu();
  EXPECT_EQ(opener.shownFolders().size(), 1u);
}

TEST_F(TreeView, ASecondViewOfAModuleListReusesIt) {
  bench.provider.addParameter(bench.module, "OscP2", "Osc1", k_chunkText, 0, 64, 0);
  bench.attach();
  const ParameterInfo* parameter = bench.viewInterface.findParameter("Mod", "OscP2");
  ASSERT_NE(parameter, nullptr);
  trx_test::LogCapture log;
  tree->connectParameterPort(0, parameter);
  EXPECT_EQ(bench.viewInterface.created, (Texts{"Osc1/OscP"})) << "trailing digits go";
  // The list exists now (here: the test's list under that name).
  auto second = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Osc1", "OscP", 2);
  bench.viewInterface.list = second.get();
  bench.parse("CONTROL type='PresetManager' name='Again' bounds='0 100 200 64' parent='root'\n");
  auto* again = dynamic_cast<AM_View_PresetManager*>(bench.find("Again"));
  again->connectParameterPort(0, parameter);
  EXPECT_TRUE(log.contains(
      "ERROR: Module 'Osc1' got connected again with ModulePresetList in PresetManager"));
  EXPECT_EQ(bench.viewInterface.created.size(), 1u);
  EXPECT_EQ(again->list(), second.get());
  bench.viewInterface.list = list.get();
}

// Drops need the main list's library ready: Local/Bass, Local/Keys, Local/Leads, Local/Pads, User
// and the parent "Bank", in a view three rows high.
class TreeViewDrops : public trx_test::LibraryTest {
 protected:
  TreeViewDrops() {
    for (const char* name : {"Bass/A.qvp", "Keys/K.qvp", "Leads/L.qvp", "Pads/P.qvp"})
      writePreset(local() / name, "Bank:\n'Drums'\n");
    setUpLibrary(true);
    AM_Platform::installDialogProvider(&dialogs);
    list = trx_test::makeLibraryList(*bench.viewMan, mLibrary, [&](PresetFolder& root) {
      root.addChild(std::make_unique<PresetDBFolder>("Local", local()));
      root.addChild(std::make_unique<PresetDBFolder>("User", user()));
      root.addChild(std::make_unique<PresetBankParentFolder>());
    });
    list->onDatabaseReady(mLibrary.get(), false);
    bench.viewInterface.list = list.get();
    bench.parse("CONTROL type='PresetManager' name='Tree' bounds='0 0 200 48' parent='root'\n");
    tree = dynamic_cast<AM_View_PresetManager*>(bench.find("Tree"));
    tree->setClock([this] { return clock; });
  }
  ~TreeViewDrops() override {
    list.reset();
    AM_Platform::installDialogProvider(nullptr);
  }
  PresetFolder* folder(const std::string& treePath) {
    return list->rootFolder()->findFolderByTreePath(AM_Presets::widePath(treePath), false);
  }
  // A drag of preset files that allows copying, moving and the own effect A, at y in the view.
  static AM_DragDrop::Session presetDrag(const std::vector<fs::path>& files, float y) {
    AM_DragDrop::Session session;
    auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles, 3);
    item->files = files;
    session.items.push_back(std::move(item));
    session.recountItems();
    session.sourceEffects =
        AM_DragDrop::kEffectCopy | AM_DragDrop::kEffectMove | AM_DragDrop::kEffectOwnA;
    session.point = {50.0f, y};
    return session;
  }
  std::string bankOf(const char* name) {
    std::string bank =
        mainShell(std::string("SELECT bank FROM presets WHERE name = '") + name + "';");
    while (!bank.empty() && bank.back() == '\n') bank.pop_back();
    return bank;
  }

  AM_Platform::ScriptedDialogProvider dialogs;
  Bench bench{
      {.width = 400, .height = 300, .product = "TrxTreeDrops", .registerTypes = &registerTypes}};
  std::unique_ptr<ModulePresetList> list;
  AM_View_PresetManager* tree = nullptr;
  std::int64_t clock = 1'000'000'000;
};

TEST_F(TreeViewDrops, DragsAtTheEdgesScrollOneRowPerTenthOfASecond) {
  // Local, its four folders, User, Bank, Drums, [no Bank].
  tree->draw(&bench.screen);
  ASSERT_EQ(tree->rowTotal(), 9);
  ASSERT_EQ(tree->visibleRows(), 3);
  const fs::path a = local() / "Bass/A.qvp";
  // At the top with firstRow 0 the folder under the point answers.
  auto top = presetDrag({a}, 5.0f);
  EXPECT_NE(tree->dragOver(top), 0);
  EXPECT_EQ(tree->autoScrollMode(), 0);
  EXPECT_EQ(tree->dropTarget(), folder("\\Local"));

  // At the bottom: "Not Allowed", and the rows move up one per 0.1 s until the last one shows
  // (the first step at once: no press in this view started the clock).
  auto bottom = presetDrag({a}, 48.0f - 5.0f);
  EXPECT_EQ(bench.viewMan->dragOver(bottom), 0);
  EXPECT_EQ(bottom.response.text, "Not Allowed");
  EXPECT_EQ(tree->autoScrollMode(), 2);
  const std::pair<std::int64_t, std::int32_t> steps[] = {
      {0, 1},           {50'000'000, 1},  {50'000'000, 1},  {1, 2},          {200'000'000, 3},
      {200'000'000, 4}, {200'000'000, 5}, {200'000'000, 6}, {200'000'000, 6}};
  for (const auto& [advance, firstRow] : steps) {
    clock += advance;
    tree->timer();
    EXPECT_EQ(tree->firstRow(), firstRow) << "after " << clock;
  }
  // At the top with firstRow >= 1: "Not Allowed", and back down one row per step.
  top = presetDrag({a}, 5.0f);
  EXPECT_EQ(tree->dragOver(top), 0);
  EXPECT_EQ(tree->autoScrollMode(), 1);
  clock += 100'000'001;
  tree->timer();
  EXPECT_EQ(tree->firstRow(), 5);
  // Over the middle, scrolling stops; leaving clears the drop target too.
  auto middle = presetDrag({a}, 24.0f);
  tree->dragOver(middle);
  EXPECT_EQ(tree->autoScrollMode(), 0);
  clock += 500'000'000;
  tree->timer();
  EXPECT_EQ(tree->firstRow(), 5);
  tree->dragLeave(middle);
  EXPECT_EQ(tree->dropTarget(), nullptr);
  EXPECT_EQ(tree->autoScrollMode(), 0);
}

TEST_F(TreeViewDrops, ADropThatAsksForANameKeepsItWhenTheEntryIsCancelled) {
  folder("\\Local")->setExpanded(false);
  folder("\\Bank")->setExpanded(false);
  tree->draw(&bench.screen);
  ASSERT_EQ(tree->folderAtPoint({50.0f, 40.0f}), folder("\\Bank"));
  const fs::path a = local() / "Bass/A.qvp", k = local() / "Keys/K.qvp";
  auto drag = presetDrag({a, k}, 40.0f);
  ASSERT_NE(bench.viewMan->dragOver(drag), 0);
  ASSERT_NE(bench.viewMan->dragDrop(drag), nullptr);
  auto& parent = static_cast<PresetMetaParentFolder&>(*folder("\\Bank"));
  EXPECT_EQ(parent.droppedPresets, (std::vector<fs::path>{a, k}));
  ASSERT_EQ(bench.viewMan->textEntryOwner(), tree) << "the new bank's name is asked for";
  EXPECT_STREQ(tree->entryText(), "new");
  bench.viewMan->setTextEntryText("Organs");
  bench.viewMan->abortTextInput(false);
  EXPECT_EQ(bankOf("A"), "Drums") << "a cancelled entry calls no action";
  EXPECT_EQ(parent.droppedPresets, (std::vector<fs::path>{a, k})) << "the drop stays";

  auto again = presetDrag({a, k}, 40.0f);
  ASSERT_NE(bench.viewMan->dragOver(again), 0);
  ASSERT_NE(bench.viewMan->dragDrop(again), nullptr);
  bench.viewMan->setTextEntryText("Organs");
  bench.viewMan->abortTextInput(true);
  EXPECT_EQ(bankOf("A"), "Organs");
  EXPECT_EQ(bankOf("K"), "Organs");
  EXPECT_EQ(bankOf("L"), "Drums");
}

TEST_F(TreeViewDrops, ATagFolderUnderTheDropTagsThePresets) {
  // "Warm" (10000, the first tag of the group "Character") as a top folder, shown as row 3.
  list->rootFolder()->addChild(std::make_unique<PresetTagFolder>("Warm", 10000));
  folder("\\Local")->setExpanded(false);
  folder("\\Bank")->setExpanded(false);
  tree->setFirstRow(1);
  tree->draw(&bench.screen);
  ASSERT_EQ(tree->folderAtPoint({50.0f, 40.0f}), folder("\\Warm"));
  auto drag = presetDrag({local() / "Bass/A.qvp"}, 40.0f);
  ASSERT_NE(bench.viewMan->dragOver(drag), 0);
  EXPECT_EQ(drag.response.text, "Change Tag To %1") << "the drag allows the own effect A";
  EXPECT_EQ(drag.response.detail, "Warm");
  ASSERT_NE(bench.viewMan->dragDrop(drag), nullptr);
  EXPECT_EQ(mainShell("SELECT tagID FROM tagMap JOIN presets ON presets.presetID = tagMap.presetID "
                      "WHERE presets.name = 'A';"),
            "10000\n");
}

TEST_F(TreeViewDrops, NothingIsTakenWhileTheLibraryIsBusy) {
  tree->draw(&bench.screen);
  const fs::path a = local() / "Bass/A.qvp";
  const std::string before = mainShell("SELECT name, bank FROM presets ORDER BY name;");
  list->setLibrary(nullptr);  // the main list without a ready library
  auto drag = presetDrag({a}, 40.0f);
  EXPECT_EQ(tree->dragOver(drag), 0);
  EXPECT_EQ(drag.response.text, "Not Allowed");
  EXPECT_FALSE(tree->performDrop(drag));
  EXPECT_EQ(bench.viewMan->textEntryOwner(), nullptr);
  list->setLibrary(mLibrary);
  EXPECT_EQ(mainShell("SELECT name, bank FROM presets ORDER BY name;"), before);
}

TEST(LogFormatOneString, ReplacesEveryPlaceholder) {
  trx_test::LogCapture log;
  logFormatOneString("a '{}' b {}", "x{}");
  EXPECT_TRUE(log.contains("a 'x{}' b x{}"));
}

}  // namespace
}  // namespace preset_tree_view_test_cpp
