// The root view's design menu (grid, spacing, design options, cloning mode, save, edit mode, tool
// shortcuts) reached by a context click on the editor's background, and the design frames drawn
// over controls (selection colours and the resize handles of a selected control).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "AM_RootView.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace root_view_design_test_cpp {
namespace {

using input_test::Desk;

namespace {

// A context click on the background answered with the item of that text (its path in the menu
// shown first without a choice).
std::vector<AM_ViewMenuItem> backgroundMenu(Desk& d, const std::string& choose = "") {
  d.viewMan->handleMouseDown({390, 290}, 2);
  d.viewMan->handleMouseUp({390, 290});
  if (!choose.empty()) {
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(choose));
    d.viewMan->handleMouseDown({390, 290}, 2);
    d.viewMan->handleMouseUp({390, 290});
  }
  return d.viewMan->shownMenus.back();
}

bool hasItem(const std::vector<AM_ViewMenuItem>& items, const char* text) {
  for (const AM_ViewMenuItem& item : items)
    if (item.text == text) return true;
  return false;
}

std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}

}  // namespace

TEST(RootViewDesign, TheBackgroundMenuSetsTheEditorsDesignOptions) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  AM_RootView* root = d.viewMan->getRootView();
  const std::vector<AM_ViewMenuItem> items = backgroundMenu(d);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[1].text, "root");
  for (const char* text :
       {"show Grid", "Grid Spacing", "Construction History", "Live Scale", "First Click", "Cloning",
        "save changes", "check out", "Inspector", "Delete Selection", "LayerMask"})
    EXPECT_TRUE(hasItem(items, text)) << text;
  // "16px" with the grid hidden, then "show Grid".
  backgroundMenu(d, "16px");
  EXPECT_EQ(root->gridSpacing(), 16);
  EXPECT_FALSE(root->isGridShown());
  backgroundMenu(d, "show Grid");
  EXPECT_TRUE(root->isGridShown());
  // Cloning mode, the design options.
  backgroundMenu(d, "Param +16");
  EXPECT_EQ(d.viewMan->getEditTool(), 16);
  const bool firstClick = d.viewMan->isFirstClickSelectOnly();
  backgroundMenu(d, "First Click");
  EXPECT_NE(d.viewMan->isFirstClickSelectOnly(), firstClick);
  backgroundMenu(d, "Live Scale");
  EXPECT_FALSE(d.viewMan->getDesignOptionB());
  // Leaving edit mode, and back.
  backgroundMenu(d, "check out");
  EXPECT_FALSE(d.viewMan->isEditMode());
  EXPECT_TRUE(hasItem(backgroundMenu(d), "back to edit"));
  EXPECT_FALSE(hasItem(d.viewMan->shownMenus.back(), "save changes"));
}

TEST(RootViewDesign, ToolItemsActAsTheirKeysAndSaveWrites) {
  trx_test::TempFolder folder("rootview");
  const std::filesystem::path file = folder / "Main.txt";
  std::ofstream(file) << "CONTROL type='Pane' name='P' bounds='10 10 50 50' parent='root'\n";
  Desk d(true);
  d.viewMan->loadSetup(file, 1, nullptr);
  d.viewMan->setEditMode(true);
  AM_ViewControl* pane = d.find("P");
  ASSERT_NE(pane, nullptr);
  d.click(30, 30);
  d.viewMan->handleKeyEvent(29, 0);
  d.viewMan->commitUndo();
  ASSERT_FLOAT_EQ(pane->bounds().x, 11.0f);
  // "Undo" is alt+u.
  backgroundMenu(d, "Undo");
  EXPECT_FLOAT_EQ(pane->bounds().x, 10.0f);
  backgroundMenu(d, "Redo");
  EXPECT_FLOAT_EQ(pane->bounds().x, 11.0f);
  backgroundMenu(d, "save changes");
  std::ifstream in(file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("name='P' bounds='11.00 10.00"), std::string::npos) << saved;
}

TEST(RootViewDesign, SelectedControlsShowTheirStateAndHandles) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  input_test::Recorder* plain = d.add("Plain", {20, 20, 40, 40}, -1, nullptr, true);
  input_test::Recorder* chosen = d.add("Chosen", {100, 20, 40, 40}, -1, nullptr, true);
  d.viewMan->selectControl(chosen, true);
  d.viewMan->redrawAll();
  // Inside the top-left handle: filled on the selected control only; the frame's colour differs.
  EXPECT_NE(pixel(d.screen, 102, 22), pixel(d.screen, 22, 22));
  EXPECT_EQ(pixel(d.screen, 22, 22), pixel(d.screen, 30, 30));
  EXPECT_NE(pixel(d.screen, 100, 40), pixel(d.screen, 20, 40));
  // Locked: no handles.
  chosen->setFlags(chosen->getFlags() | AM_ViewControl::kFlagLocked);
  d.viewMan->redrawAll();
  EXPECT_EQ(pixel(d.screen, 102, 22), pixel(d.screen, 110, 30));
  (void)plain;
}

}  // namespace
}  // namespace root_view_design_test_cpp
