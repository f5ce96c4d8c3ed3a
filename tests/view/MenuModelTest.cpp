// The menu model: the tree of actions, separators and submenus with its command ids, the view
// manager's flat model with its limits and text copies, and the routing of a chosen item to the
// tree, the selection or the owner.
#include <gtest/gtest.h>

#include "AM_Menu.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace menu_model_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

TEST(MenuModel, ActionsAreNumberedInOrderWithTheOwnerTag) {
  Desk d;
  std::vector<std::string> ran;
  AM_Menu::Menu menu;
  menu.addAction("A", [&] { ran.push_back("A"); });
  AM_Menu::Action* b = menu.addAction("B", [&] { ran.push_back("B"); });
  b->addAlternative("B'", [&] { ran.push_back("B'"); });
  menu.addSeparator();
  // The submenu shares the running number of the whole tree: C comes after A, B and B', so it gets
  // 3, not a fresh 0.
  menu.addSubMenu("S")->addAction("C", [&] { ran.push_back("C"); });
  Recorder* owner = d.add("Owner", {10, 10, 20, 20});
  d.viewMan->beginMenu(owner, {15, 15}, 0);
  // Choices are indexes into the flat list, where the header "MainMenu" holds 0. An alternative
  // takes an index of its own, so A is 1, B is 2 and B' is 3.
  d.viewMan->menuChoices.push_back(3);  // B'
  EXPECT_TRUE(d.viewMan->showMenuModel(menu, {15, 15}));
  ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
  const std::vector<AM_ViewMenuItem>& items = d.viewMan->shownMenus[0];
  // An action's value is its running number times 65536 plus the tag 32: B' is number 2, so 2 *
  // 65536 + 32 = 131104. Separators and submenus use up no number. The value of S is its submenu
  // number 1, which C repeats in the low bits of its flags.
  struct Row {
    const char* text;
    std::int32_t value;
    std::uint32_t flags;
  } expected[] = {{"MainMenu", 0, 0x10000}, {"A", 32, 0},      {"B", 65568, 0x1000000},
                  {"B'", 131104, 0x800000}, {"-", 0, 0x80000}, {"S", 1, 0x110000},
                  {"C", 196640, 1}};
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].value, expected[i].value);
    EXPECT_EQ(items[i].flags, expected[i].flags);
  }
  // B' ran; the owner was not asked; the menu is closed and its tree gone.
  EXPECT_EQ(ran, (std::vector<std::string>{"B'"}));
  EXPECT_TRUE(owner->calls.empty());
  EXPECT_FALSE(d.viewMan->isMenuOpen());
  EXPECT_EQ(d.viewMan->currentMenu(), nullptr);
}

TEST(MenuModel, CheckableActionsToggleAndUnknownIdsPassToTheOwner) {
  Desk d;
  AM_Menu::Menu menu;
  // Without a callback the action can still be performed: the command only flips the check mark
  // and counts as handled.
  AM_Menu::Action* check = menu.addAction("Check", nullptr);
  check->setCheckable(true);
  AM_Menu::Action* off = menu.addAction("Off", [] {});
  off->setEnabled(false);
  EXPECT_EQ(off->flags(), AM_Menu::Action::kDisabled);
  std::uint32_t counter = 0;
  d.viewMan->beginMenu(nullptr, {0, 0}, 0);
  // Flattening the tree hands out the ids, so it has to come before the id() calls below.
  menu.appendEntriesToMenu(*d.viewMan, 0, 32, counter);
  d.viewMan->endMenu();
  EXPECT_TRUE(menu.performCommand(check->id()));
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(menu.performCommand(check->id()));
  EXPECT_FALSE(check->isChecked());
  // No action here has this id, and false tells the caller that the tree did not take the command.
  EXPECT_FALSE(menu.performCommand(12345));
  EXPECT_EQ(menu.findAction(off->id()), off);
  // A prepared action and menu move into the tree; the sources keep no callback.
  AM_Menu::Action prepared("Moved", [] {});
  AM_Menu::Action* moved = menu.appendAction(std::move(prepared));
  EXPECT_EQ(moved->text(), "Moved");
  // Chosen items the tree does not own reach the owner control.
  Recorder* owner = d.add("Owner", {10, 10, 20, 20});
  d.viewMan->beginMenu(owner, {15, 15}, 0x7FFFFFFF);
  d.viewMan->addMenuItem(0, 7, "Plain", 0, 0, 0);
  d.viewMan->menuChoices.push_back(1);
  d.viewMan->showMenu();
  // The 1 is the chosen index, not the item's value 7.
  EXPECT_EQ(owner->joined(), "perform 1 Plain");
}

TEST(MenuModel, TheFlatModelRefusesStraySeparatorsAndItemsBeyondItsLimits) {
  Desk d;
  d.viewMan->beginMenu(nullptr, {0, 0}, 0);
  // A separator is refused as the first entry and, below, straight after another one. The refusal
  // is 0, which no added item can return because index 0 is the header's.
  EXPECT_EQ(d.viewMan->addMenuItem(0, 0, "-", 0, 0x80000, 0), 0);
  EXPECT_EQ(d.viewMan->addMenuItem(0, 1, "one", 0, 0, 0), 1);
  EXPECT_EQ(d.viewMan->addMenuItem(0, 0, "-", 0, 0x80000, 0), 2);
  EXPECT_EQ(d.viewMan->addMenuItem(0, 0, "-", 0, 0x80000, 0), 0);
  // The header is not counted, so the count is also the index of the last item.
  EXPECT_EQ(d.viewMan->menuItemCount(), 2);
  // Texts are the model's own, whole, whatever their length.
  std::string text(100, 'x');
  const std::int32_t index = d.viewMan->addMenuItem(0, 2, text.c_str(), 0, 0, 0);
  // The new text has the same length and normally lands in the same buffer, so a model that had
  // kept only the pointer would now read y.
  text.assign(100, 'y');
  EXPECT_EQ(d.viewMan->menuItem(index)->text, std::string(100, 'x'));
  // 255 submenus, then refusals; 8191 items, then refusals.
  trx_test::LogCapture log;
  for (std::int32_t i = 1; i <= 255; ++i) ASSERT_EQ(d.viewMan->addSubMenu(0, "s", 0, false), i);
  // Submenus are refused with -1, unlike items, since 0 is the number of the main menu.
  EXPECT_EQ(d.viewMan->addSubMenu(0, "s", 0, false), -1);
  EXPECT_TRUE(log.contains("WARNING: more than max SubMenus!"));
  // A refused add would leave the count as it is and the loop endless; the assertion ends the test
  // instead.
  while (d.viewMan->menuItemCount() < 8191)
    ASSERT_GT(d.viewMan->addMenuItem(255, 3, "item", 0, 0, 0), 0);
  EXPECT_EQ(d.viewMan->addMenuItem(0, 4, "last", 0, 0, 0), 0);
  // The last slot still holds the loop's text, so the refused item overwrote nothing.
  EXPECT_EQ(d.viewMan->menuItem(8191)->text, "item");
  EXPECT_TRUE(log.contains("WARNING: more than max MenuItems!"));
  d.viewMan->endMenu();
  EXPECT_EQ(d.viewMan->menuItemCount(), 0);
}

TEST(MenuModel, ItemsForTheSelectionGoToEverySelectedControl) {
  Desk d(true);
  Recorder* a = d.add("A", {10, 10, 20, 20}, -1, nullptr, true);
  Recorder* b = d.add("B", {40, 10, 20, 20}, -1, nullptr, true);
  Recorder* c = d.add("C", {70, 10, 20, 20}, -1, nullptr, true);
  d.viewMan->selectControl(a, true);
  d.viewMan->selectControl(b, true);
  d.viewMan->beginMenu(b, {45, 15}, 0x7FFFFFFF);
  d.viewMan->addMenuItem(0, 9, "all", 0, AM_ViewMenuItem::kForSelection, 0);
  d.viewMan->addMenuItem(0, 10, "one", 0, 0, 0);
  d.viewMan->menuChoices = {1};
  d.viewMan->showMenu();
  EXPECT_EQ(a->joined(), "perform 1 all");
  // b is asked twice, first as one of the selected controls and then as the menu's owner.
  EXPECT_EQ(b->joined(), "perform 1 all,perform 1 all");  // no selected control took it
  EXPECT_TRUE(c->calls.empty());
  a->calls.clear();
  b->calls.clear();
  d.viewMan->beginMenu(b, {45, 15}, 0x7FFFFFFF);
  // Without kForSelection the item goes to the owner b alone, although a is still selected.
  d.viewMan->addMenuItem(0, 10, "one", 0, 0, 0);
  d.viewMan->menuChoices = {1};
  d.viewMan->showMenu();
  EXPECT_TRUE(a->calls.empty());
  EXPECT_EQ(b->joined(), "perform 1 one");
}

TEST(MenuModel, GraphicsAreListedUnderTheirCategories) {
  Desk d;
  const std::string setup =
      "GRAPHIC name='Dot' path='1' type='circ'\n"
      "GRAPHIC name='Frame' path='3' type='circ'\n"
      "GRAPHIC name='Odd' path='12' type='circ'\n";
  d.viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), true);
  d.viewMan->beginMenu(nullptr, {0, 0}, 0);
  d.viewMan->buildGraphicsMenu(4, 0);
  d.viewMan->showMenu();
  const std::vector<AM_ViewMenuItem>& items = d.viewMan->shownMenus.back();
  // The header, eight categories and three graphics make 12 entries, and the indexing below relies
  // on at least nine.
  ASSERT_GE(items.size(), 12u);
  for (std::int32_t i = 1; i <= 8; ++i)
    EXPECT_EQ(items[std::size_t(i)].text, d.viewMan->getPathName(i));
  auto submenuOf = [&](const char* name) {
    for (const AM_ViewMenuItem& item : items)
      if (item.text == name) return item.submenu();
    // -1 marks a missing entry, as 0 already means the main menu.
    return -1;
  };
  EXPECT_EQ(submenuOf("Dot"), 1);    // "Shapes"
  EXPECT_EQ(submenuOf("Frame"), 3);  // "Panes"
  // Path 12 lies beyond the eight categories, so the graphic lands in the main menu instead of
  // being dropped.
  EXPECT_EQ(submenuOf("Odd"), 0);
}

}  // namespace
}  // namespace menu_model_test_cpp
