/*
 * Places presets in columns of 16 px rows and translates between preset index, pointer position
 * and scroll offset. The arrange method stores the offset, row counts and bar, and the hit,
 * isShown, reveal and clampAfterRefill methods work from that state, so they need an arrange
 * first. Direction is taken from effective, which followScrollType must refresh after columns or
 * scrollType change. Both reveal and clampAfterRefill may leave an offset that only the next
 * arrange pulls into its final range.
 */
#include "PresetSelectorLayout.h"

#include <algorithm>

namespace {

// Rounds up for a count of zero or more: 45 presets in 2 columns need 23 rows.
std::int32_t ceilDiv(std::int32_t a, std::int32_t b) { return b > 0 ? (a + b - 1) / b : 0; }

bool layoutContains(const AM_Point& p, const AM_Rect& r) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace

void PresetSelectorLayout::followScrollType() {
  if (scrollType == kAuto)
    effective = columns > 1 ? kHorizontal : kVertical;
  else
    effective = scrollType == kHorizontal ? kHorizontal : kVertical;
}

std::int32_t PresetSelectorLayout::horizontalRows(std::int32_t n, float height) const {
  std::int32_t g = std::int32_t(height * 0.0625f);
  // "Auto" gives up a row whatever the count, a fixed horizontal layout only when the presets
  // overflow. At height 100 and 2 columns, 12 presets keep 6 rows and 13 get 5.
  if (scrollType == kAuto || (scrollType == kHorizontal && g * columns < n)) --g;
  return g;
}

std::int32_t PresetSelectorLayout::verticalRowsPerColumn(std::int32_t n, float height) const {
  return std::max(std::int32_t(height * 0.0625f), ceilDiv(n, std::max(columns, 1)));
}

void PresetSelectorLayout::arrange(std::int32_t n, const AM_Rect& bounds,
                                   std::vector<Cell>* cells) {
  // Cleared before anything can return early, so no cells of an older layout remain.
  if (cells) cells->clear();
  columns = std::max(columns, 1);
  offset = std::max(offset, 0);
  bar = thumb = AM_Rect{};
  step = 0.0f;
  if (!horizontal()) {
    const std::int32_t c = (std::int32_t(bounds.width) - 16) / columns;
    std::int32_t r = ceilDiv(n, columns);
    const std::int32_t g = std::int32_t(bounds.height * 0.0625f);
    // With r at least g, a short list has nothing to scroll and gets no bar.
    if (r < g) r = g;
    totalRows = r;
    visibleRows = g;
    // Keeps the last page full: with 23 rows, 10 of them visible, offset 20 becomes 13.
    if (r - offset < g) offset = r - g < 1 ? 0 : r - g;
    if (cells) {
      // Only the rows that can show: the rest of a column lies above or below the bounds.
      const std::int32_t first = std::max(offset - 1, 0);
      const std::int32_t last = std::min(offset + g + 1, r);
      for (std::int32_t column = 0; column < columns; ++column)
        for (std::int32_t row = first; row < last; ++row) {
          // Indices run down a column first, so past n the rest of this column is empty too.
          const std::int32_t k = column * r + row;
          if (k >= n) break;
          const float y = bounds.y + textOffset + float(row - offset) * kRowHeight;
          // Leaves out a row that has half its height or more outside the bounds.
          if (bounds.y - 8.0f < y && y < bounds.y + bounds.height - 8.0f)
            cells->push_back({k, bounds.x + float(column * c), y, float(c)});
        }
    }
    if (g < r) {
      bar = {float(columns * c) + 2.0f + bounds.x + 0.5f, bounds.y + 2.5f, 11.0f,
             bounds.height - 5.0f};
      const float t = float(g) / float(r) * (bar.height - 1.0f);
      // Spreads the track left beside the thumb over the hidden rows, so the thumb reaches the end
      // exactly at the largest offset, r - g.
      step = (bar.height - 1.0f - t) / float(r - g);
      thumb = {bar.x + 0.5f, bar.y + 0.5f + float(offset) * step, 10.0f, t};
    }
    return;
  }
  const std::int32_t g = horizontalRows(n, bounds.height);
  visibleRows = totalRows = g;
  if (g <= 0) return;
  std::int32_t total = 0;
  if (g * columns < n) {
    // Counts whole columns: 100 presets in 8 rows make 13, so with 3 columns on show the offset
    // ends at 10.
    total = ceilDiv(n, g);
    offset = std::max(std::min(offset, total - columns), 0);
  } else {
    offset = 0;
  }
  if (cells) {
    const std::int32_t start = g * offset;
    // The last page may be short: from offset 10 in that example, start is 80 and 20 cells remain.
    const std::int32_t count = std::min(g * columns, n - start);
    const std::int32_t c = std::int32_t(bounds.width) / columns;
    for (std::int32_t k = 0; k < count; ++k)
      cells->push_back({start + k, bounds.x + float((k / g) * c),
                        bounds.y + textOffset + float(k % g) * kRowHeight, float(c)});
  }
  if (total > 0) {
    bar = {bounds.x + 0.5f, bounds.y + bounds.height - 11.5f, bounds.width - 1.0f, 11.0f};
    step = (bar.width - 1.0f) / float(total);
    thumb = {bar.x + 0.5f + float(offset) * step, bar.y + 0.5f, float(columns) * step, 10.0f};
  }
}

std::int32_t PresetSelectorLayout::hit(const AM_Point& p, std::int32_t n,
                                       const AM_Rect& bounds) const {
  if (!layoutContains(p, bounds) || columns < 1) return -1;
  std::int64_t index = -1;
  if (horizontal()) {
    if (bounds.width <= 0.0f) return -1;
    index = std::int64_t(visibleRows) *
                std::int64_t(float(columns) * (p.x - bounds.x) / bounds.width + float(offset)) +
            std::int64_t((p.y - bounds.y) / kRowHeight);
  } else {
    const float usable = visibleRows < totalRows ? bounds.width - 16.0f : bounds.width;
    if (p.x >= bounds.x + usable) return -1;
    const std::int32_t columnWidth = std::int32_t(usable) / columns;
    if (columnWidth <= 0) return -1;
    // Must equal the column length arrange used, or a click in a later column would pick another
    // preset.
    const std::int32_t r = verticalRowsPerColumn(n, bounds.height);
    index = std::int64_t((p.y - bounds.y) * 0.0625f) +
            std::int64_t(r) * std::int64_t((p.x - bounds.x) / float(columnWidth)) + offset;
  }
  // The empty places after the last preset also answer -1.
  return index >= 0 && index < n ? std::int32_t(index) : -1;
}

bool PresetSelectorLayout::isShown(std::int32_t i, std::int32_t n, const AM_Rect& bounds) const {
  const std::int32_t g = visibleRows;
  if (horizontal()) return g * offset <= i && i <= g * (offset + columns) - 1;
  const std::int32_t r =
      std::max(ceilDiv(n, columns), std::int32_t(bounds.height * 0.0625f) - (scrollType == kAuto));
  if (r <= 0) return false;
  // All columns scroll together, so only the row within the column matters.
  const std::int32_t row = i % r;
  // Each column shows the rows offset .. offset + g - 1.
  return offset <= row && row < offset + g;
}

bool PresetSelectorLayout::reveal(std::int32_t i, std::int32_t n, const AM_Rect& bounds) {
  const std::int32_t g = visibleRows;
  if (g <= 0 || i < 0) return false;
  if (horizontal()) {
    // A hidden preset's column becomes the leftmost one: with 8 rows, preset 45 gives offset 5.
    if (i < g * offset || i > g * (offset + columns) - 1) offset = i / g;
    return true;
  }
  const std::int32_t r =
      std::max(ceilDiv(n, columns), std::int32_t(bounds.height * 0.0625f) - (scrollType == kAuto));
  if (r <= 0) return false;
  const std::int32_t row = i % r;
  // Scrolls no further than needed: with 10 visible rows at offset 0, row 14 gives offset 5 and
  // becomes the last visible row.
  if (row >= offset + g) offset = row - g + 1;
  if (row < offset) offset = row;
  return true;
}

void PresetSelectorLayout::clampAfterRefill(std::int32_t n, const AM_Rect& bounds) {
  // Without a layout there is nothing to clamp, and the division below would be by zero.
  if (visibleRows == 0) return;
  if (horizontal()) {
    if (n <= (offset + columns) * visibleRows) offset = std::max(0, n / visibleRows - columns + 1);
    return;
  }
  const std::int32_t fit = std::int32_t(bounds.height * 0.0625f) - (scrollType == kAuto);
  // An offset that still fits is kept. With 10 rows fitting and offset 13, a list shrunk to 18
  // rows goes back to offset 8.
  const std::int32_t r = ceilDiv(n, columns);
  if (r < fit)
    offset = 0;
  else if (r < offset - 1 + visibleRows)
    offset = std::max(r - fit, 0);
}
