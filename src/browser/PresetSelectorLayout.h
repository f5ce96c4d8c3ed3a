#pragma once
// The geometry of the preset selector's rows: where each preset of the folder on show is drawn,
// which preset lies under the pointer, the scroll bar and how far the rows are scrolled. Rows are
// 16 px high. Vertically the presets fill column 0 from the top, then column 1 ..., and the rows
// scroll up and down with a bar on the right (16 px are kept for it); horizontally the cells
// fill column by column and whole columns scroll sideways, with a bar along the bottom.
//
//   PresetSelectorLayout layout;
//   layout.columns = 2;
//   layout.arrange(presetCount, bounds);   // clamps the offset, fills bar and thumb
//   const std::int32_t index = layout.hit(point, presetCount, bounds);   // -1: no preset
//
// The state is what the last arrange computed; the mouse works with it until the next draw.
//
// Thread: [editor]; plain values.
#include <cstdint>
#include <vector>

#include "AM_GraphicsTypes.h"

struct PresetSelectorLayout {
  static constexpr float kRowHeight = 16.0f;
  // The configured scroll type.
  static constexpr std::int32_t kVertical = 0, kHorizontal = 1, kAuto = 2;

  // One preset's place: its index and the cell's top left corner and width.
  struct Cell {
    std::int32_t index;
    float x, y, width;
  };

  std::int32_t columns = 1;
  std::int32_t scrollType = kVertical;
  // Follows scrollType; for "auto" one column scrolls vertically, more horizontally.
  std::int32_t effective = kVertical;
  std::int32_t offset = 0;  // first visible row (vertical) or column (horizontal)
  std::int32_t totalRows = 0, visibleRows = 0;
  AM_Rect bar{}, thumb{};
  float step = 0.0f;  // bar pixels per row (column); 0 without a bar
  float textOffset = -2.0f;

  // scrollType's effective direction with the current column count.
  void followScrollType();
  bool horizontal() const { return effective == kHorizontal; }
  // Lays out n presets in the bounds: the rows, the offset pulled into range and the bar. The
  // cells to draw (only those that can be seen) go to cells when given.
  void arrange(std::int32_t n, const AM_Rect& bounds, std::vector<Cell>* cells = nullptr);
  // The preset under the point, or -1.
  std::int32_t hit(const AM_Point& point, std::int32_t n, const AM_Rect& bounds) const;
  // Scrolls so that preset i can be seen (by the last arrange's visible rows); false when there
  // was nothing to go by.
  bool reveal(std::int32_t i, std::int32_t n, const AM_Rect& bounds);
  bool isShown(std::int32_t i, std::int32_t n, const AM_Rect& bounds) const;
  // After the list's presets changed: the offset pulled back by what fits now.
  void clampAfterRefill(std::int32_t n, const AM_Rect& bounds);
  // Visible rows by the horizontal rule (a row less for the bar).
  std::int32_t horizontalRows(std::int32_t n, float height) const;
  // Rows per column of the vertical layout.
  std::int32_t verticalRowsPerColumn(std::int32_t n, float height) const;
};
