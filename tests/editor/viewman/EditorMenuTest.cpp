// The editor's own pop-up menu: levels of the flat model, what pointer and keys choose, and what
// it draws.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_EditorMenu.h"
#include "AM_EditorTypes.h"
#include "AM_Graphic.h"
#include "AM_PixelMap.h"
#include "TestPaths.h"

namespace editor_menu_test_cpp {
namespace {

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

TEST(EditorMenu, PopupsAreKeptInsideTheWorkArea) {
  const AM_WorkArea screen{0, 0, 1920, 1200, true};
  const AM_WorkArea panel{100, 30, 1820, 1140, true};  // a panel on top and one on the left
  struct Case {
    const char* what;
    std::int32_t x, y, width, height;
    AM_WorkArea area;
    std::int32_t placedX, placedY;
  } cases[] = {
      {"inside: unmoved", 300, 200, 160, 90, screen, 300, 200},
      {"past the right edge: moved left", 1890, 500, 160, 90, screen, 1760, 500},
      {"past the bottom right corner", 1900, 1190, 160, 90, screen, 1760, 1110},
      {"left of and above a work area", 20, 10, 160, 90, panel, 100, 30},
      {"larger than the area: its corner", 500, 500, 2000, 1300, screen, 0, 0},
      {"an unknown area", 5000, 5000, 160, 90, AM_WorkArea{}, 5000, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t x = c.x, y = c.y;
    placeInWorkArea(x, y, c.width, c.height, c.area);
    EXPECT_EQ(x, c.placedX);
    EXPECT_EQ(y, c.placedY);
  }
}

// A single column of n items "v0" .. (item i + 1 is "v<i>").
std::vector<AM_ViewMenuItem> column(int n) {
  std::vector<AM_ViewMenuItem> items{{"MainMenu", AM_ViewMenuItem::kSubMenu, 0, 0, 0}};
  for (int i = 0; i < n; ++i) items.push_back({"v" + std::to_string(i), 0, 100 + i, 0, 0});
  return items;
}

// The initial item's row opens hovered with its middle under the pointer; a level taller than
// the screen shows the screen's height of it, scrolled to put the row under the pointer as far
// as the scroll range allows; the opening release chooses nothing, a release after a move
// chooses the row under the pointer.
TEST(EditorMenu, TheInitialRowOpensUnderThePointerAndTallLevelsScrollToIt) {
  const AM_WorkArea screen{0, 0, 1280, 800, true};
  struct Case {
    const char* what;
    int items;
    std::int32_t initial;
    float scale;
    AM_WorkArea area;
    std::int32_t pointerY;
    std::int32_t top, height;
    float scroll;
  } const cases[] = {
      {"fits: the row's middle at the pointer", 10, 7, 1, screen, 400, 270, 200, 0},
      {"no initial item: the corner at the pointer", 10, 0, 1, screen, 400, 400, 200, 0},
      {"near the screen's top: moved down, the row shown", 10, 10, 1, screen, 100, 0, 200, 0},
      {"taller than the screen: scrolled to the row", 100, 51, 1, screen, 400, 0, 800, 610},
      {"the row near the end: scrolled to the end", 100, 99, 1, screen, 400, 0, 800, 1200},
      {"a 1,200-pixel column at scale 2", 60, 31, 2, screen, 400, 0, 800, 820},
      {"no screen known: kMaxRows rows", 100, 51, 1, AM_WorkArea{}, 400, -200, 1200, 410},
  };
  AM_AGG_Context measure(1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_EditorMenu menu(column(c.items), 0, c.scale, c.initial);
    menu.layout(measure);
    std::int32_t left = 0, top = 0;
    menu.place(300, c.pointerY, c.area, left, top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(std::int32_t(menu.height()), c.height);
    EXPECT_FLOAT_EQ(menu.scroll(), c.scroll);
    if (c.initial == 0) {
      EXPECT_EQ(menu.initialRow(), -1);
      EXPECT_EQ(menu.hovered(), -1);
      continue;
    }
    ASSERT_GE(menu.initialRow(), 0);
    EXPECT_EQ(menu.hovered(), menu.initialRow());
    // The row is wholly shown.
    const AM_EditorMenu::Row& row = menu.rows()[std::size_t(menu.initialRow())];
    EXPECT_GE(row.y - menu.scroll(), 0.0f);
    EXPECT_LE(row.y + row.height - menu.scroll(), menu.height());
    // The release of the opening press chooses nothing; after a move, the row under the pointer.
    const float y = float(c.pointerY - top);
    menu.pointer(Pointer::Release, 10, y);
    EXPECT_EQ(menu.chosen(), 0);
    const float rowMiddle = row.y + row.height / 2 - menu.scroll();
    menu.pointer(Pointer::Motion, 10, rowMiddle);
    menu.pointer(Pointer::Release, 10, rowMiddle);
    EXPECT_EQ(menu.chosen(), c.initial);
  }
}

// The wheel scrolls a tall level three rows a notch within its range; the keys scroll to the row
// they reach.
TEST(EditorMenu, WheelAndKeysScrollATallLevel) {
  AM_AGG_Context measure(1, 1);
  AM_EditorMenu menu(column(100), 0, 1.0f, 51);
  menu.layout(measure);
  std::int32_t left = 0, top = 0;
  menu.place(300, 400, AM_WorkArea{0, 0, 1280, 800, true}, left, top);
  ASSERT_FLOAT_EQ(menu.scroll(), 610);
  EXPECT_EQ(menu.wheel(1), AM_EditorMenu::Result::Redraw);
  EXPECT_FLOAT_EQ(menu.scroll(), 670);
  EXPECT_EQ(menu.wheel(-2), AM_EditorMenu::Result::Redraw);
  EXPECT_FLOAT_EQ(menu.scroll(), 550);
  menu.wheel(-1000);
  EXPECT_FLOAT_EQ(menu.scroll(), 0);
  EXPECT_EQ(menu.wheel(-1), AM_EditorMenu::Result::None);
  menu.wheel(1000);
  EXPECT_FLOAT_EQ(menu.scroll(), 1200);
  EXPECT_EQ(menu.wheel(std::nanf("")), AM_EditorMenu::Result::None);
  // Scrolled back to the top, the keys walk from the hovered row 50 down to row 95, which comes
  // into view at the bottom.
  menu.wheel(-1000);
  for (int i = 0; i < 45; ++i) menu.key(31);
  EXPECT_EQ(menu.hovered(), 95);
  EXPECT_FLOAT_EQ(menu.scroll(), 96 * 20 - 800);
  menu.key(13);
  EXPECT_EQ(menu.chosen(), 96);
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
  // A model far longer than a screen keeps every row and shows kMaxRows of them where the screen
  // is not known (it scrolls through the rest).
  std::vector<AM_ViewMenuItem> many{model()[0]};
  for (int i = 0; i < 8000; ++i) many.push_back({"x", 0, i, 0, 0});
  AM_EditorMenu longMenu(many);
  EXPECT_EQ(longMenu.rows().size(), 8000u);
  EXPECT_FLOAT_EQ(longMenu.height(), AM_EditorMenu::kMaxRows * AM_EditorMenu::kItemHeight);
  EXPECT_FLOAT_EQ(longMenu.contentHeight(), 8000 * AM_EditorMenu::kItemHeight);
  // A submenu that names an open level as its own does not loop.
  std::vector<AM_ViewMenuItem> loop = model();
  loop[6].value = 1;
  AM_EditorMenu looped(loop);
  looped.key(31), looped.key(31), looped.key(29);
  ASSERT_EQ(looped.level(), 1);
  looped.key(31), looped.key(31), looped.key(29);
  EXPECT_EQ(looped.level(), 1);
}

// At an interface scale the menu's size, rows and the pointer positions it takes are popup pixels
// of that scale; a scale the editor never has draws at 1.
TEST(EditorMenu, ScaleSizesTheRowsAndThePlacesThatChooseThem) {
  AM_AGG_Context measure(1, 1);
  AM_EditorMenu plain(model());
  plain.layout(measure);
  struct Case {
    float scale;
    float shown;  // the scale the menu takes
  } const cases[] = {
      {1.0f, 1.0f},  {2.0f, 2.0f},   {1.5f, 1.5f},          {4.0f, 4.0f}, {0.0f, 1.0f},
      {-2.0f, 1.0f}, {100.0f, 1.0f}, {std::nanf(""), 1.0f}, {0.1f, 1.0f}, {INFINITY, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    AM_EditorMenu menu(model(), 0, c.scale);
    menu.layout(measure);
    EXPECT_EQ(menu.scale(), c.shown);
    // The texts are narrow: the least width; the height in whole pixels.
    EXPECT_FLOAT_EQ(menu.width(), AM_EditorMenu::kMinWidth * c.shown);
    EXPECT_FLOAT_EQ(menu.height(), std::ceil(plain.height() * c.shown));
    ASSERT_EQ(menu.rows().size(), plain.rows().size());
    for (std::size_t i = 0; i < menu.rows().size(); ++i) {
      EXPECT_FLOAT_EQ(menu.rows()[i].y, plain.rows()[i].y * c.shown);
      EXPECT_FLOAT_EQ(menu.rows()[i].height, plain.rows()[i].height * c.shown);
    }
    // "Last" where it is drawn: at its scaled place; the measuring context keeps its scale.
    EXPECT_EQ(measure.getScale(), 1.0f);
    menu.pointer(Pointer::Motion, 10 * c.shown, rowY(plain, 8) * c.shown);
    menu.pointer(Pointer::Release, 10 * c.shown, rowY(plain, 8) * c.shown);
    EXPECT_EQ(menu.chosen(), 8);
  }
  // At 2 the unscaled place of "Last" is the greyed "Paste": nothing is chosen.
  AM_EditorMenu doubled(model(), 0, 2.0f);
  doubled.layout(measure);
  doubled.pointer(Pointer::Motion, 10, rowY(plain, 8));
  doubled.pointer(Pointer::Release, 10, rowY(plain, 8));
  EXPECT_EQ(doubled.chosen(), 0);
  // The context it drew into is handed back at its own scale.
  AM_AGG_Context context(std::int32_t(doubled.width()), std::int32_t(doubled.height()));
  doubled.draw(context);
  EXPECT_EQ(context.getScale(), 1.0f);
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

// A 16 x 16 icon: its left half red, its right half blue (any size it is painted at).
class TwoColourIcon : public AM_Graphic {
 public:
  TwoColourIcon() : AM_Graphic(nullptr, 0) {
    setWidth(8);
    setHeight(8);
  }
  void paint(AM_Context* context, const AM_Rect& rect, float, float, float, AM_Colour*,
             AM_Colour*) override {
    context->setPaintRGBA(0.9f, 0.1f, 0.1f, 1);
    context->fillRect(AM_Rect{rect.x, rect.y, rect.width / 2, rect.height});
    context->setPaintRGBA(0.1f, 0.1f, 0.9f, 1);
    context->fillRect(AM_Rect{rect.x + rect.width / 2, rect.y, rect.width / 2, rect.height});
  }
};

// 1 "Open" with an icon, 2 "Reveal" and its alternative 3 "Reveal in Browser", 4 "Solo"
// checked with an icon, 5 "Delete" and its alternative 6 "Delete Now", greyed.
std::vector<AM_ViewMenuItem> iconModel(AM_Graphic* icon) {
  using I = AM_ViewMenuItem;
  std::vector<AM_ViewMenuItem> items = {
      {"MainMenu", I::kSubMenu, 0, 0, 0},
      {"Open", 0, 100, 0, 0},
      {"Reveal", I::kHasAlternative, 101, 0, 0},
      {"Reveal in Browser", I::kIsAlternative, 102, 0, 0},
      {"Solo", I::kCheckedItem, 103, 0, 0},
      {"Delete", I::kHasAlternative, 104, 0, 0},
      {"Delete Now", I::kIsAlternative | I::kDisabled, 105, 0, 0},
  };
  items[1].icon = icon;
  items[4].icon = icon;
  return items;
}

TEST(EditorMenu, TheHeldModifierPicksAnItemOrItsAlternative) {
  TwoColourIcon icon;
  struct Case {
    std::uint32_t modifiers;
    std::vector<std::int32_t> shown;
    std::int32_t chosenByThirdRow;
  } const cases[] = {
      {0, {1, 2, 4, 5}, 4},
      {1 | 8, {1, 2, 4, 5}, 4},  // shift and alt show no alternatives
      {4, {1, 3, 4, 6}, 4},
      {4 | 1, {1, 3, 4, 6}, 4},
  };
  for (const Case& c : cases) {
    AM_EditorMenu menu(iconModel(&icon), c.modifiers);
    std::vector<std::int32_t> shown;
    for (const AM_EditorMenu::Row& row : menu.rows()) shown.push_back(row.item);
    EXPECT_EQ(shown, c.shown) << c.modifiers;
    menu.key(31), menu.key(31), menu.key(31), menu.key(13);
    EXPECT_EQ(menu.chosen(), c.chosenByThirdRow) << c.modifiers;
    // The greyed alternative is never chosen: the keys skip it.
    AM_EditorMenu last(iconModel(&icon), c.modifiers);
    last.key(30), last.key(13);
    EXPECT_EQ(last.chosen(), c.modifiers & 4 ? 4 : 5) << c.modifiers;
  }
}

// The pixels of a picture as straight RGBA rows (libpng's simplified API).
bool readPng(const std::filesystem::path& path, std::vector<std::uint8_t>& rgba, int& w, int& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  w = int(image.width), h = int(image.height);
  return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// Both menus (without and with the alternative modifier) side by side at the scale, against the
// committed picture (written again with TRX_UPDATE_GOLDEN set).
void expectPopupGolden(float scale, const char* goldenName, int tolerance) {
  TwoColourIcon icon;
  AM_AGG_Context measure(1, 1);
  AM_EditorMenu plain(iconModel(&icon), 0, scale), held(iconModel(&icon), 4, scale);
  plain.layout(measure);
  held.layout(measure);
  plain.pointer(Pointer::Motion, 10, rowY(plain, 1));
  const int w0 = int(plain.width()), w1 = int(held.width());
  const int height = int(std::max(plain.height(), held.height()));
  AM_AGG_Context left(w0, height), right(w1, height);
  plain.draw(left);
  held.draw(right);
  // Icon placement: red at the left of the 16 x 16 box, blue at its right, beside the text.
  const int iconY = int(rowY(held, 1));
  EXPECT_PRED2(near, rgbAt(right, int(5 * scale), iconY), 0xE61A1Au);
  EXPECT_PRED2(near, rgbAt(right, int(16 * scale), iconY), 0x1A1AE6u);
  std::vector<std::uint8_t> actual(std::size_t((w0 + w1) * height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < w0 + w1; ++x) {
      const AM_AGG_Context& from = x < w0 ? left : right;
      const std::uint32_t rgb = rgbAt(from, x < w0 ? x : x - w0, y);
      std::uint8_t* p = &actual[(std::size_t(y) * std::size_t(w0 + w1) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb);
      p[3] = 0xFF;
    }
  const std::filesystem::path golden =
      std::filesystem::path(trx_test::testPath("TRX_EDITOR_GOLDEN")) / goldenName;
  if (std::getenv("TRX_UPDATE_GOLDEN")) {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(w0 + w1), out.height = png_uint_32(height);
    out.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&out, golden.c_str(), 0, actual.data(), 0, nullptr));
  }
  std::vector<std::uint8_t> expected;
  int gw = 0, gh = 0;
  ASSERT_TRUE(readPng(golden, expected, gw, gh)) << golden;
  ASSERT_EQ(gw, w0 + w1);
  ASSERT_EQ(gh, height);
  int differing = 0;
  for (std::size_t i = 0; i < actual.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(actual[i + std::size_t(c)]) - int(expected[i + std::size_t(c)])) > 8) {
        ++differing;
        break;
      }
  EXPECT_LE(differing, tolerance);
}

// Icons and alternatives shown, at the interface scales 1 and 2 against the committed pictures:
// only pixels of text antialiasing may differ by more than 8 in a channel, at most 20 at scale 1
// and 80 (as many per area) at scale 2.
TEST(EditorMenu, PopupWithIconsAndAlternativesMatchesTheGoldenPictures) {
  struct Case {
    float scale;
    const char* golden;
    int tolerance;
  } const cases[] = {{1.0f, "popup-icons-alternatives.png", 20},
                     {2.0f, "popup-icons-alternatives-200.png", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    expectPopupGolden(c.scale, c.golden, c.tolerance);
  }
}

}  // namespace

}  // namespace
}  // namespace editor_menu_test_cpp
