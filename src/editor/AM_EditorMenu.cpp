/*
 * Runs a pop-up menu over a flat item list in which each item names the level it belongs to.
 * buildRows turns the current level into rows with pixel positions, and hit testing, scrolling,
 * keys and drawing all work on those rows. Input goes through pointer, key and wheel, whose Result
 * tells the caller whether to redraw, resize or take the choice. Opening or leaving a level
 * rebuilds the rows and resets height, scroll and hover but not the width, so layout has to run
 * again for the new texts, and before place, which uses the width.
 */
#include "AM_EditorMenu.h"

#include <algorithm>
#include <cmath>

#include "AM_Context.h"
#include "AM_Graphic.h"

// A scale that is not finite or lies outside kMinScale to kMaxScale becomes 1. mWidth is computed
// from mScale, so mScale must be declared before it in the class.
AM_EditorMenu::AM_EditorMenu(std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers,
                             float scale, std::int32_t initialItem)
    : mItems(std::move(items)),
      mModifiers(modifiers),
      mScale(std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale ? scale : 1.0f),
      mWidth(kMinWidth * mScale),
      mInitialItem(initialItem) {
  buildRows();
}

bool AM_EditorMenu::isSeparator(const AM_ViewMenuItem& item) const {
  return item.isSeparator() || item.text == "-";
}

void AM_EditorMenu::buildRows() {
  mRows.clear();
  float y = 0.0f;
  const float itemHeight = kItemHeight * mScale;
  if (level() != 0) {
    mRows.push_back(Row{kBackRow, y, itemHeight});
    y += itemHeight;
  }
  mInitialRow = -1;
  // Item 0 is never shown, which lets an mInitialItem of 0 stand for no initial item.
  for (std::size_t i = 1; i < mItems.size(); ++i) {
    const AM_ViewMenuItem& item = mItems[i];
    if (item.submenu() != level() || item.hiddenWith(mModifiers)) continue;
    const float h = isSeparator(item) ? kSeparatorHeight * mScale : itemHeight;
    if (std::int32_t(i) == mInitialItem && !isSeparator(item))
      mInitialRow = std::int32_t(mRows.size());
    mRows.push_back(Row{std::int32_t(i), y, h});
    y += h;
  }
  // Only the first level shown opens at the initial item.
  mInitialItem = 0;
  // Whole pixels: the popup is that many, and its last row is not cut.
  mContentHeight = std::ceil(std::max(y, itemHeight));
  mHeight = std::min(mContentHeight, std::ceil(float(kMaxRows) * itemHeight));
  mScroll = 0.0f;
  // A disabled initial item gets no highlight, but mInitialRow still names it, so place can put it
  // at the pointer.
  mHovered = isSelectable(mInitialRow) ? mInitialRow : -1;
}

// The inner max keeps the upper bound from going below 0 when the level is shorter than the popup;
// std::clamp is undefined with crossed bounds.
void AM_EditorMenu::clampScroll() {
  mScroll = std::clamp(mScroll, 0.0f, std::max(0.0f, mContentHeight - mHeight));
}

// Scrolls just far enough to show the row whole and tells whether that moved anything. With scroll
// 0 and height 100, a row at 90 that is 20 high gives 90 + 20 - 100 = 10. Row -1 changes nothing,
// which place relies on when there is no initial row.
bool AM_EditorMenu::reveal(std::int32_t row) {
  if (row < 0 || row >= std::int32_t(mRows.size())) return false;
  const Row& r = mRows[std::size_t(row)];
  const float before = mScroll;
  if (r.y < mScroll)
    mScroll = r.y;
  else if (r.y + r.height > mScroll + mHeight)
    mScroll = r.y + r.height - mHeight;
  clampScroll();
  return mScroll != before;
}

// Only a menu with an initial row, or one taller than the picture, is confined to the picture; any
// other gets a default area.
AM_WorkArea AM_EditorMenu::pictureArea(std::int32_t width, std::int32_t height) const {
  if (width <= 0 || height <= 0) return {};
  if (mInitialRow < 0 && mContentHeight <= float(height)) return {};
  return AM_WorkArea{0, 0, width, height, true};
}

// Lines the middle of the initial row up with the pointer: a centre of 30 and a pointer at 200
// give a top of 170. Without an initial row the popup's corner starts at the pointer.
void AM_EditorMenu::place(std::int32_t pointerX, std::int32_t pointerY, const AM_WorkArea& area,
                          std::int32_t& left, std::int32_t& top) {
  const float screen = area.valid && area.height > 0
                           ? float(area.height)
                           : std::ceil(float(kMaxRows) * kItemHeight * mScale);
  // Replaces the kMaxRows limit from buildRows, so a valid area may show more rows than that. At
  // least one pixel remains.
  mHeight = std::max(1.0f, std::min(mContentHeight, screen));
  mScroll = 0.0f;
  left = pointerX;
  top = pointerY;
  if (mInitialRow >= 0) {
    const Row& row = mRows[std::size_t(mInitialRow)];
    const float centre = row.y + row.height / 2.0f;
    if (mContentHeight > mHeight) {
      // A screen's height of the level, scrolled to put the row's middle at the pointer.
      top = area.valid ? area.y : pointerY - std::int32_t(mHeight / 2.0f);
      // With top 0, a centre of 500 and the pointer at 300, the scroll becomes 200 and the row's
      // middle shows at 300. Near either end of the level clampScroll wins and the row lies off
      // the pointer.
      mScroll = centre - float(pointerY - top);
      clampScroll();
    } else {
      top = pointerY - std::int32_t(std::lround(centre));
    }
  }
  placeInWorkArea(left, top, std::int32_t(mWidth), std::int32_t(mHeight), area);
  // However the area moved it, the initial row shows whole.
  reveal(mInitialRow);
}

// A level has no title of its own; it borrows the text of the first submenu item that opens it.
const char* AM_EditorMenu::levelTitle() const {
  for (std::size_t i = 1; i < mItems.size(); ++i)
    if (mItems[i].isSubMenu() && mItems[i].value == level()) return mItems[i].text.c_str();
  return "";
}

// Sets the width from the widest text of the current level, separators left out, plus the scaled
// margins and within the scaled limits. The context gets its scale back but keeps the menu's font
// size.
void AM_EditorMenu::layout(AM_Context& measure) {
  // Texts are measured in pixels at the menu's scale, as they are drawn.
  const float contextScale = measure.getScale();
  measure.setScale(mScale);
  measure.setFontSize(kFontSize);
  float widest = 0.0f;
  for (const Row& row : mRows) {
    const char* text = row.item == kBackRow ? levelTitle() : nullptr;
    if (row.item != kBackRow) {
      const AM_ViewMenuItem& item = mItems[std::size_t(row.item)];
      if (isSeparator(item)) continue;
      text = item.text.c_str();
    }
    widest = std::max(widest, measure.measureText(text));
  }
  measure.setScale(contextScale);
  mWidth = std::ceil(std::clamp(std::ceil(widest) + (kTextLeft + kTextRight) * mScale,
                                kMinWidth * mScale, kMaxWidth * mScale));
}

// Accepts any row number, so callers can pass the -1 of rowAt or mHovered unchecked.
bool AM_EditorMenu::isSelectable(std::int32_t row) const {
  if (row < 0 || row >= std::int32_t(mRows.size())) return false;
  if (mRows[std::size_t(row)].item == kBackRow) return true;
  const AM_ViewMenuItem& item = mItems[std::size_t(mRows[std::size_t(row)].item)];
  return !isSeparator(item) && !(item.flags & AM_ViewMenuItem::kDisabled);
}

// Takes popup pixels and adds the scroll. Row bounds are half open, so a position on a shared edge
// belongs to the lower row, and the sliver that rounding up leaves below the last row belongs to
// none.
std::int32_t AM_EditorMenu::rowAt(float x, float y) const {
  if (x < 0.0f || x >= mWidth || y < 0.0f || y >= mHeight) return -1;
  const float at = y + mScroll;
  for (std::size_t i = 0; i < mRows.size(); ++i)
    if (at >= mRows[i].y && at < mRows[i].y + mRows[i].height) return std::int32_t(i);
  return -1;
}

// Used by both mouse and keyboard. Separators, disabled items and row -1 give None, which leaves
// the menu as it is.
AM_EditorMenu::Result AM_EditorMenu::activate(std::int32_t row) {
  if (!isSelectable(row)) return Result::None;
  const std::int32_t item = mRows[std::size_t(row)].item;
  if (item == kBackRow) {
    mLevels.pop_back();
    buildRows();
    return Result::Resized;
  }
  const AM_ViewMenuItem& entry = mItems[std::size_t(item)];
  if (entry.isSubMenu()) {
    // A level that is already open above this one would loop: the model's numbers are its own.
    if (std::find(mLevels.begin(), mLevels.end(), entry.value) != mLevels.end())
      return Result::None;
    mLevels.push_back(entry.value);
    buildRows();
    return Result::Resized;
  }
  // An index into mItems, not a row number, so it does not depend on how the level was laid out.
  mChosen = item;
  return Result::Chosen;
}

AM_EditorMenu::Result AM_EditorMenu::pointer(AM_PopupListener::Pointer kind, float x, float y) {
  const std::int32_t row = rowAt(x, y);
  switch (kind) {
    case AM_PopupListener::Pointer::Motion: {
      mArmed = true;
      const std::int32_t hover = isSelectable(row) ? row : -1;
      // Motion within one row asks for no redraw.
      if (hover == mHovered) return Result::None;
      mHovered = hover;
      return Result::Redraw;
    }
    case AM_PopupListener::Pointer::Press:
      mArmed = true;
      return Result::None;
    case AM_PopupListener::Pointer::Release:
      // A release that comes before any motion or press only arms the menu, so letting go of the
      // button that opened it does not choose the row under the pointer.
      if (!mArmed) {
        mArmed = true;
        return Result::None;
      }
      return activate(row);
  }
  return Result::None;
}

AM_EditorMenu::Result AM_EditorMenu::key(std::int32_t code) {
  const std::int32_t count = std::int32_t(mRows.size());
  switch (code) {
    case 30:  // up
    case 31: {
      const std::int32_t step = code == 31 ? 1 : -1;
      std::int32_t row = mHovered;
      // At most one round, so a level with nothing selectable ends with None. With 5 rows, down
      // from row 4 gives (4 + 1 + 5) % 5 = 0 and up from row 0 gives 4; with no hovered row, down
      // starts at the first and up at the last.
      for (std::int32_t n = 0; n < count; ++n) {
        row = row < 0 ? (step > 0 ? 0 : count - 1) : (row + step + count) % count;
        if (isSelectable(row)) {
          mHovered = row;
          reveal(row);
          return Result::Redraw;
        }
      }
      return Result::None;
    }
    case 13:
      return activate(mHovered);
    // Right only opens submenus: it neither chooses an item nor follows the back row.
    case 29:
      if (isSelectable(mHovered) && mRows[std::size_t(mHovered)].item != kBackRow &&
          mItems[std::size_t(mRows[std::size_t(mHovered)].item)].isSubMenu())
        return activate(mHovered);
      return Result::None;
    // Left goes up one level whichever row is hovered.
    case 28:
      if (level() == 0) return Result::None;
      mLevels.pop_back();
      buildRows();
      return Result::Resized;
    default:
      return Result::None;
  }
}

AM_EditorMenu::Result AM_EditorMenu::wheel(float notches) {
  // A NaN would pass through std::clamp and stay in mScroll.
  if (!std::isfinite(notches)) return Result::None;
  const float before = mScroll;
  mScroll += notches * kWheelRows * kItemHeight * mScale;
  clampScroll();
  return mScroll != before ? Result::Redraw : Result::None;
}

void AM_EditorMenu::draw(AM_Context& context) const {
  // Drawn in menu units through the context's scale; the rows and size are pixels.
  const float contextScale = context.getScale();
  context.setScale(mScale);
  const float width = mWidth / mScale, height = mHeight / mScale;
  context.beginDraw();
  context.setPaintRGBA(0.94f, 0.94f, 0.94f, 1.0f);
  context.fillRect(AM_Rect{0, 0, width, height});
  context.setFontSize(kFontSize);
  for (std::size_t i = 0; i < mRows.size(); ++i) {
    // Only the shown part of a scrolled level.
    if (mRows[i].y + mRows[i].height <= mScroll || mRows[i].y >= mScroll + mHeight) continue;
    // From pixels to menu units: at scale 2 with scroll 20, a row at 80 is drawn at (80 - 20) / 2
    // = 30.
    const Row row{mRows[i].item, (mRows[i].y - mScroll) / mScale, mRows[i].height / mScale};
    const AM_Rect box{0, row.y, width, row.height};
    const bool hovered = std::int32_t(i) == mHovered;
    if (row.item != kBackRow && isSeparator(mItems[std::size_t(row.item)])) {
      context.setPaintRGBA(0.72f, 0.72f, 0.72f, 1.0f);
      context.fillRect(AM_Rect{4, row.y + std::floor(row.height / 2), width - 8, 1});
      continue;
    }
    if (hovered) {
      context.setPaintRGBA(0.20f, 0.42f, 0.80f, 1.0f);
      context.fillRect(box);
    }
    const AM_ViewMenuItem* item = row.item == kBackRow ? nullptr : &mItems[std::size_t(row.item)];
    const bool greyed = item && (item->flags & AM_ViewMenuItem::kDisabled);
    if (hovered)
      context.setPaintRGBA(1, 1, 1, 1);
    else if (greyed)
      context.setPaintRGBA(0.62f, 0.62f, 0.62f, 1);
    else
      context.setPaintRGBA(0.08f, 0.08f, 0.08f, 1);
    // The left margin leaves room for the check mark, icon or back arrow, the right one for the
    // submenu arrow.
    const AM_Rect text{kTextLeft, row.y, width - kTextLeft - kTextRight, row.height};
    if (!item) {
      // The way back: an arrow to the left and the parent's title.
      context.drawLine({12, row.y + 6}, {7, row.y + 10}, 1.5f);
      context.drawLine({7, row.y + 10}, {12, row.y + 14}, 1.5f);
      context.drawText(levelTitle(), text, AM_Context::kAlignLeft, true);
      continue;
    }
    context.drawText(item->text.c_str(), text, AM_Context::kAlignLeft, true);
    if (item->icon) {
      // In place of the check mark; a checked item with an icon gets a frame around it.
      const AM_Rect icon{kIconLeft, row.y + (row.height - kIconSize) / 2, kIconSize, kIconSize};
      item->icon->paint(&context, icon, 0.0f);
      if (item->flags & AM_ViewMenuItem::kChecked)
        context.strokeRect(AM_Rect{icon.x - 1, icon.y - 1, icon.width + 2, icon.height + 2}, 1.0f);
    } else if (item->flags & AM_ViewMenuItem::kChecked) {
      context.drawLine({6, row.y + 10}, {9, row.y + 14}, 1.5f);
      context.drawLine({9, row.y + 14}, {16, row.y + 5}, 1.5f);
    }
    if (item->isSubMenu()) {
      const float x = width - 12;
      context.drawLine({x - 4, row.y + 6}, {x + 1, row.y + 10}, 1.5f);
      context.drawLine({x + 1, row.y + 10}, {x - 4, row.y + 14}, 1.5f);
    }
  }
  // The frame comes last, as the row highlights span the full width and would cover it.
  context.setPaintRGBA(0.45f, 0.45f, 0.45f, 1.0f);
  context.strokeRect(AM_Rect{0, 0, width, height}, 1.0f);
  context.setScale(contextScale);
}
