// The editor's own pop-up menu: levels of the flat model, what pointer and keys choose, and what
// it draws.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AM_AGG_Context.h"
#include "AM_EditorMenu.h"
#include "AM_PixelMap.h"

namespace {

using Pointer = AM_PopupListener::Pointer;
using Result = AM_EditorMenu::Result;

// Item 0 the menu; then: 1 "Copy", 2 separator, 3 "Paste" greyed, 4 "More" submenu 1,
// 5 "Deep" in 1 (checked), 6 "Sub" submenu 2 in 1, 7 "Leaf" in 2, 8 "Last" at the top.
std::vector<AM_ViewMenuItem> model() {
  using I = AM_ViewMenuItem;
  return {
      {"MainMenu", I::kSubMenu, 0, 0, 0},
      {"Copy", 0, 100, 0, 0},
      {"-", I::kSeparator, 0, 0, 0},
      {"Paste", I::kDisabled, 101, 0, 0},
      {"More", I::kSubMenu, 1, 0, 0},
      {"Deep", 1 | I::kCheckedItem, 102, 0, 0},
      {"Sub", I::kSubMenu | 1, 2, 0, 0},
      {"Leaf", 2, 103, 0, 0},
      {"Last", 0, 104, 0, 0},
  };
}

// The y of the middle of the row showing that item (the back row for -1).
float rowY(const AM_EditorMenu& menu, std::int32_t item) {
  for (const AM_EditorMenu::Row& row : menu.rows())
    if (row.item == item) return row.y + row.height / 2;
  ADD_FAILURE() << "no row of item " << item;
  return -100;
}

TEST(EditorMenu, PointerChoosesOnlyChoosableRowsAfterTheOpeningRelease) {
  struct Step {
    Pointer kind;
    std::int32_t item;  // row of this item (-1 the back row, -2 outside the menu)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::int32_t chosen;
    std::int32_t level;
  };
  const Case cases[] = {
      {"the opening release chooses nothing", {{Pointer::Release, 1}}, 0, 0},
      {"moved, then released", {{Pointer::Motion, 1}, {Pointer::Release, 1}}, 1, 0},
      {"pressed, then released", {{Pointer::Press, 8}, {Pointer::Release, 8}}, 8, 0},
      {"greyed", {{Pointer::Motion, 3}, {Pointer::Release, 3}}, 0, 0},
      {"separator", {{Pointer::Motion, 2}, {Pointer::Release, 2}}, 0, 0},
      {"outside", {{Pointer::Motion, 1}, {Pointer::Release, -2}}, 0, 0},
      {"into a submenu", {{Pointer::Motion, 4}, {Pointer::Release, 4}}, 0, 1},
      {"a submenu's item",
       {{Pointer::Motion, 4}, {Pointer::Release, 4}, {Pointer::Release, 5}},
       5,
       1},
      {"two levels down",
       {{Pointer::Press, 4}, {Pointer::Release, 4}, {Pointer::Release, 6}, {Pointer::Release, 7}},
       7,
       2},
      {"and back up",
       {{Pointer::Press, 4}, {Pointer::Release, 4}, {Pointer::Release, -1}, {Pointer::Release, 1}},
       1,
       0},
  };
  for (const Case& c : cases) {
    AM_EditorMenu menu(model());
    AM_AGG_Context measure(1, 1);
    menu.layout(measure);
    for (const Step& s : c.steps) {
      const float y = s.item == -2 ? menu.height() + 5 : rowY(menu, s.item);
      if (menu.pointer(s.kind, 10, y) == Result::Resized) menu.layout(measure);
    }
    EXPECT_EQ(menu.chosen(), c.chosen) << c.name;
    EXPECT_EQ(menu.level(), c.level) << c.name;
  }
}

TEST(EditorMenu, KeysWalkTheChoosableRows) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> keys;
    std::int32_t chosen;
  };
  const Case cases[] = {
      {"down once", {31, 13}, 1},
      {"down skips the separator and the greyed item", {31, 31, 13}, 0},  // 4 is a submenu
      {"up wraps to the last", {30, 13}, 8},
      {"right opens, the back row first", {31, 31, 29, 31, 31, 13}, 5},
      {"the back row goes back", {31, 31, 29, 31, 13, 31, 13}, 1},
      {"left goes back", {31, 31, 29, 28, 31, 13}, 1},
      {"enter with nothing hovered", {13}, 0},
      {"other keys", {65, 27, 13}, 0},
  };
  for (const Case& c : cases) {
    AM_EditorMenu menu(model());
    for (std::int32_t k : c.keys) menu.key(k);
    EXPECT_EQ(menu.chosen(), c.chosen) << c.name;
  }
}

TEST(EditorMenu, SizeFollowsTheTextsAndLevels) {
  AM_AGG_Context measure(1, 1);
  AM_EditorMenu menu(model());
  menu.layout(measure);
  // Four items and a separator at the top.
  EXPECT_FLOAT_EQ(menu.height(), 4 * AM_EditorMenu::kItemHeight + AM_EditorMenu::kSeparatorHeight);
  EXPECT_GE(menu.width(), AM_EditorMenu::kMinWidth);
  std::vector<AM_ViewMenuItem> wide = model();
  wide[1].text = std::string(2000, 'W');
  AM_EditorMenu capped(wide);
  capped.layout(measure);
  EXPECT_FLOAT_EQ(capped.width(), AM_EditorMenu::kMaxWidth);
  // A model far longer than a screen is cut.
  std::vector<AM_ViewMenuItem> many{model()[0]};
  for (int i = 0; i < 8000; ++i) many.push_back({"x", 0, i, 0, 0});
  AM_EditorMenu longMenu(many);
  EXPECT_EQ(std::int32_t(longMenu.rows().size()), AM_EditorMenu::kMaxRows);
  // A submenu that names an open level as its own does not loop.
  std::vector<AM_ViewMenuItem> loop = model();
  loop[6].value = 1;
  AM_EditorMenu looped(loop);
  looped.key(31), looped.key(31), looped.key(29);
  ASSERT_EQ(looped.level(), 1);
  looped.key(31), looped.key(31), looped.key(29);
  EXPECT_EQ(looped.level(), 1);
}

// Whether two 0xRRGGBB colours differ by at most 2 in each channel (rounding of the painter).
bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// The colour of a pixel as 0xRRGGBB.
std::uint32_t rgbAt(const AM_AGG_Context& context, int x, int y) {
  const AM_PixelMap* map = context.pixelMap();
  const std::uint8_t* p = map->buf() + std::size_t(y) * map->stride() + std::size_t(x) * 4;
  return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

TEST(EditorMenu, DrawsTheHoveredRowSeparatorsAndMarks) {
  AM_AGG_Context measure(1, 1);
  AM_EditorMenu menu(model());
  menu.layout(measure);
  menu.pointer(Pointer::Motion, 10, rowY(menu, 8));
  AM_AGG_Context context(std::int32_t(menu.width()), std::int32_t(menu.height()));
  menu.draw(context);
  const int right = int(menu.width()) - 6;
  // Background, the hovered row's highlight and the separator's line, away from the texts.
  EXPECT_PRED2(near, rgbAt(context, right, int(rowY(menu, 1))), 0xF0F0F0u);
  EXPECT_PRED2(near, rgbAt(context, right, int(rowY(menu, 8))), 0x336BCCu);
  const AM_EditorMenu::Row& separator = menu.rows()[1];
  EXPECT_PRED2(near, rgbAt(context, right, int(separator.y + 3)), 0xB8B8B8u);
  // Texts are drawn: dark pixels in the "Copy" row, grey ones in the greyed "Paste" row.
  auto darkest = [&](std::int32_t item) {
    std::uint32_t low = 0xFF;
    const AM_EditorMenu::Row* row = nullptr;
    for (const auto& r : menu.rows())
      if (r.item == item) row = &r;
    for (int y = int(row->y) + 2; y < int(row->y + row->height) - 2; ++y)
      for (int x = int(AM_EditorMenu::kTextLeft); x < int(AM_EditorMenu::kTextLeft) + 30; ++x)
        low = std::min(low, rgbAt(context, x, y) & 0xFF);
    return low;
  };
  EXPECT_LT(darkest(1), 0x40u);
  EXPECT_GT(darkest(3), 0x80u);
  EXPECT_LT(darkest(3), 0xE0u);
}

}  // namespace
