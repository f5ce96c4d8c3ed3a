// The pane's mouse and menus: the standard context menu (GUI sizes greyed beyond the work area
// unless Shift, scale and "GScale", skins, text antialiasing, gamma), movable panes kept inside
// their parent, rack members reordered by their edges, presses forwarded to the parent, and the
// design commands that rename and straighten children.
#include <gtest/gtest.h>

#include "InputTestSupport.h"

namespace pane_menu_test_cpp {
namespace {

using input_test::Desk;

namespace {

// A secondary click at the point, answered with the item of that text (0: none).
std::vector<AM_ViewMenuItem> contextMenu(Desk& d, AM_Point at, const std::string& choose = "",
                                         std::uint32_t modifiers = 2) {
  d.viewMan->handleMouseDown(at, modifiers);
  d.viewMan->handleMouseUp(at);
  if (!choose.empty()) {
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(choose));
    d.viewMan->handleMouseDown(at, modifiers);
    d.viewMan->handleMouseUp(at);
  }
  return d.viewMan->shownMenus.back();
}

const AM_ViewMenuItem* find(const std::vector<AM_ViewMenuItem>& items, const std::string& text) {
  for (const AM_ViewMenuItem& item : items)
    if (item.text == text) return &item;
  return nullptr;
}

}  // namespace

TEST(PaneMenu, SizesBeyondTheWorkAreaAreGreyedUnlessShift) {
  Desk d;
  const std::int32_t core = d.provider.addModule("PCore");
  const std::int32_t gscale =
      d.provider.addParameter(core, "GScale", "GUI Scale", k_int, -3, 10, 0);
  d.viewInterface.attachViewMan(d.viewMan.get());
  d.addPane("Main", {0, 0, 400, 300});
  // The editor is 400 x 300; a work area of exactly 480 x 360 shows up to 120 %, whatever the
  // scale the editor has now.
  d.viewMan->workArea = {0, 0, 480, 360};
  std::vector<AM_ViewMenuItem> items;
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    d.viewMan->setScale(scale);
    items = contextMenu(d, {50 * scale, 50 * scale});
    ASSERT_NE(find(items, "120% - 480 x 360"), nullptr);
    EXPECT_FALSE(find(items, "120% - 480 x 360")->flags & AM_ViewMenuItem::kDisabled);
    EXPECT_TRUE(find(items, "130% - 520 x 390")->flags & AM_ViewMenuItem::kDisabled);
    EXPECT_TRUE(find(items, "200% - 800 x 600")->flags & AM_ViewMenuItem::kDisabled);
  }
  d.viewMan->setScale(1.0f);
  items = contextMenu(d, {50, 50});
  EXPECT_TRUE(find(items, "100% - 400 x 300")->flags & AM_ViewMenuItem::kChecked);
  // One pixel short in height: 120 % no longer fits.
  d.viewMan->workArea = {0, 0, 480, 359};
  EXPECT_TRUE(find(contextMenu(d, {50, 50}), "120% - 480 x 360")->flags &
              AM_ViewMenuItem::kDisabled);
  items = contextMenu(d, {50, 50}, "", 2 | 1);
  EXPECT_FALSE(find(items, "130% - 520 x 390")->flags & AM_ViewMenuItem::kDisabled);
  // Choosing 150 % (index 9): "GScale" 5 and the scale.
  contextMenu(d, {50, 50}, "150% - 600 x 450", 2 | 1);
  EXPECT_FLOAT_EQ(d.value(gscale), 5.0f);
  EXPECT_FLOAT_EQ(d.viewMan->getScale(), 1.5f);
}

TEST(PaneMenu, AntialiasingGammaAndSkins) {
  Desk d;
  const std::int32_t core = d.provider.addModule("PCore");
  const std::int32_t gfile =
      d.provider.addParameter(core, "GFile", "GUI File", k_chunkText, 0, 32, 0);
  d.viewInterface.attachViewMan(d.viewMan.get());
  d.addPane("Main", {0, 0, 400, 300});
  EXPECT_TRUE(find(contextMenu(d, {50, 50}), "Text Antialiasing")->flags &
              AM_ViewMenuItem::kChecked);
  contextMenu(d, {50, 50}, "Text Antialiasing");
  EXPECT_STREQ(d.viewMan->getPreference("AllViews", "Text Antialiasing", 0), "NO");
  contextMenu(d, {50, 50}, "darker");
  EXPECT_EQ(d.viewMan->getGraphicsGamma(), 4);
  // No skins with one alternative; with two, a choice requests the switch and names "GFile".
  d.viewMan->addAlternative("Light.txt", "Light", 0, 0);
  EXPECT_EQ(find(contextMenu(d, {50, 50}), "Light"), nullptr);
  d.viewMan->addAlternative("Dark.txt", "Dark", 0, 0);
  contextMenu(d, {50, 50}, "Dark");
  EXPECT_EQ(d.viewMan->getPendingSkin(), 1);
  EXPECT_STREQ(static_cast<const char*>(d.provider.valuePointer(gfile)), "Dark");
  // A pane that disables the menu shows none.
  d.find("Main")->setProperty("disableStandardMenu", 0, "YES");
  const std::size_t shown = d.viewMan->shownMenus.size();
  contextMenu(d, {50, 50});
  EXPECT_EQ(d.viewMan->shownMenus.size(), shown);
}

TEST(PaneMenu, MovableRackAndForwardedPresses) {
  Desk d;
  AM_View_Pane* parent = d.addPane("Parent", {0, 0, 200, 200});
  AM_View_Pane* movable = d.addPane("Movable", {10, 10, 50, 50}, parent);
  d.addPane("Other", {100, 100, 50, 50}, parent);
  movable->setProperty("movable", 0, "YES");
  ASSERT_TRUE(d.viewMan->handleMouseDown({20, 20}, 0));
  EXPECT_EQ(parent->lastChildControl(), movable);  // drawn on top
  d.viewMan->handleMouseDrag({400, 60});
  d.viewMan->handleMouseUp({400, 60});
  // Kept inside the parent: x at most 200 - 50.
  EXPECT_FLOAT_EQ(movable->bounds().x, 150.0f);
  EXPECT_FLOAT_EQ(movable->bounds().y, 50.0f);
  // Rack members: a press on the top edge moves before the previous visible sibling.
  AM_View_Pane* rack = d.addPane("Rack", {220, 0, 100, 300});
  AM_View_Pane* a = d.addPane("A", {220, 0, 100, 50}, rack);
  AM_View_Pane* b = d.addPane("B", {220, 60, 100, 50}, rack);
  b->setProperty("RackMember", 0, "YES");
  EXPECT_FALSE(d.viewMan->handleMouseDown({250, 62}, 0));
  EXPECT_EQ(rack->firstChildControl(), b);
  EXPECT_EQ(b->nextControl(), a);
  // The middle of a plain pane goes to its parent.
  EXPECT_FALSE(d.viewMan->handleMouseDown({250, 80}, 0));
}

TEST(PaneMenu, EnumerateAndIntegerizeChildren) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  AM_View_Pane* pane = d.addPane("Grp", {0, 0, 300, 300}, nullptr, true);
  AM_View_Pane* inner = d.addPane("Inner", {10.7f, 20.2f, 40.9f, 40.2f}, pane, true);
  d.add("K", {60, 20, 20.6f, 30.9f}, -1, inner, true);
  auto choose = [&](const std::string& text) {
    pane->buildEditMenu({5, 5}, true);
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(text));
    pane->buildEditMenu({5, 5}, true);
  };
  choose("integerize children");
  EXPECT_FLOAT_EQ(inner->bounds().x, 10.0f);
  EXPECT_FLOAT_EQ(inner->bounds().width, 40.0f);  // 40 and 40 differ by at most 1: the height
  choose("enumerate children");
  EXPECT_STREQ(inner->getName(), "GrpPa0");
  EXPECT_NE(d.find("GrpKn1"), nullptr);
  // A long pane name: the counter goes in front, the whole cut to 31 characters.
  pane->setName("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");  // 30 characters
  choose("enumerate children");
  EXPECT_STREQ(inner->getName(), "Pa0ABCDEFGHIJKLMNOPQRSTUVWXYZab");
  // The blend mode and a flag.
  choose("multiply");
  std::int32_t blend = -1;
  for (std::int32_t i = 0; i < pane->propertyCount(); ++i)
    if (std::string(pane->propertyAt(i)->name) == "BlendMode")
      blend = *static_cast<const std::int32_t*>(pane->propertyAt(i)->value);
  EXPECT_EQ(blend, 2);
  choose("movable");
  std::string lines;
  pane->writeSetupLines(&lines);
  EXPECT_NE(lines.find("name='movable' id='0' value='YES'"), std::string::npos);
}

}  // namespace
}  // namespace pane_menu_test_cpp
