// The preset selector's geometry: rows and bar of the vertical layout, pages of columns of the
// horizontal one, the preset under the pointer, an offset pulled back after the list shrank,
// and scrolling a preset into view.
#include <gtest/gtest.h>

#include "PresetSelectorLayout.h"

namespace preset_selector_layout_test_cpp {
namespace {

TEST(PresetSelectorLayout, RowsBarsAndHitsFollowTheLayoutTable) {
  struct Case {
    const char* what;
    std::int32_t n, columns, scrollType;
    float height;
    std::int32_t offset;
    // Expected after arrange.
    std::int32_t visible, total, offsetAfter;
    float barWidth;
    std::size_t cells;
    // A point and the preset under it.
    AM_Point point;
    std::int32_t hit;
  };
  const Case cases[] = {
      {"100 presets, 1 column", 100, 1, 0, 160, 0, 10, 100, 0, 11, 10, {20, 5 * 16 + 4}, 5},
      {"scrolled past the end", 100, 1, 0, 160, 95, 10, 100, 90, 11, 10, {20, 4}, 90},
      {"shrunk to 20", 20, 1, 0, 160, 95, 10, 20, 10, 11, 10, {20, 4}, 10},
      {"fewer than fit: no bar", 5, 1, 0, 160, 3, 10, 10, 0, 0, 5, {20, 16 * 7}, -1},
      {"the bar's strip is no row", 100, 1, 0, 160, 0, 10, 100, 0, 11, 10, {395, 4}, -1},
      {"30 in 2 columns", 30, 2, 0, 160, 0, 10, 15, 0, 11, 20, {200 + 10, 5 * 16 + 4}, 20},
      {"30 in 2 columns, 400 high", 30, 2, 0, 400, 0, 25, 25, 0, 0, 30, {10, 20 * 16 + 4}, 20},
      {"auto, 3 columns, 40", 40, 3, 2, 100, 9, 5, 5, 5, 399, 15, {10, 4}, 25},
      {"horizontal that fits", 10, 3, 1, 100, 4, 6, 6, 0, 0, 10, {140, 16 + 4}, 7},
      {"above the bounds", 100, 1, 0, 160, 0, 10, 100, 0, 11, 10, {20, -4}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetSelectorLayout layout;
    layout.columns = c.columns;
    layout.scrollType = c.scrollType;
    layout.followScrollType();
    layout.offset = c.offset;
    const AM_Rect bounds{0, 0, 400, c.height};
    std::vector<PresetSelectorLayout::Cell> cells;
    layout.arrange(c.n, bounds, &cells);
    EXPECT_EQ(layout.visibleRows, c.visible);
    EXPECT_EQ(layout.totalRows, c.total);
    EXPECT_EQ(layout.offset, c.offsetAfter);
    EXPECT_FLOAT_EQ(layout.bar.width, c.barWidth);
    EXPECT_EQ(cells.size(), c.cells);
    EXPECT_EQ(layout.hit(c.point, c.n, bounds), c.hit);
    // Every drawn cell lies where the hit test finds its preset.
    for (const PresetSelectorLayout::Cell& cell : cells)
      if (cell.y + 2.0f >= 0.0f && cell.y + 10.0f < c.height) {
        EXPECT_EQ(layout.hit({cell.x + 20.0f, cell.y + 10.0f}, c.n, bounds), cell.index)
            << "cell " << cell.index;
      }
  }
}

TEST(PresetSelectorLayout, ARefillPullsTheOffsetBackAndRevealScrollsToThePreset) {
  PresetSelectorLayout layout;
  const AM_Rect bounds{0, 0, 400, 160};
  layout.arrange(100, bounds);
  layout.offset = 85;
  layout.clampAfterRefill(20, bounds);
  EXPECT_EQ(layout.offset, 10);
  layout.clampAfterRefill(5, bounds);
  EXPECT_EQ(layout.offset, 0);

  layout.arrange(100, bounds);
  EXPECT_TRUE(layout.reveal(57, 100, bounds));
  EXPECT_EQ(layout.offset, 48);
  EXPECT_TRUE(layout.isShown(57, 100, bounds));
  EXPECT_TRUE(layout.reveal(3, 100, bounds));
  EXPECT_EQ(layout.offset, 3);

  // Two columns of 50 rows: preset 70 is row 20 of column 1, and must come into view.
  PresetSelectorLayout two;
  two.columns = 2;
  two.arrange(100, bounds);
  EXPECT_TRUE(two.reveal(70, 100, bounds));
  EXPECT_TRUE(two.isShown(70, 100, bounds));
  EXPECT_EQ(two.offset, 11);

  PresetSelectorLayout pages;
  pages.columns = 3;
  pages.scrollType = PresetSelectorLayout::kAuto;
  pages.followScrollType();
  pages.arrange(40, {0, 0, 400, 100});
  EXPECT_TRUE(pages.reveal(33, 40, {0, 0, 400, 100}));
  EXPECT_EQ(pages.offset, 6);

  PresetSelectorLayout empty;
  EXPECT_FALSE(empty.reveal(0, 0, bounds));
}

}  // namespace
}  // namespace preset_selector_layout_test_cpp
