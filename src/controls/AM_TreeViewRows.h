#pragma once
// What the two tree views share (AM_View_TreeGraph lists the editor's controls, AM_View_NodeView
// the layers of a stack graphic): the paint modes a press starts, their five colour slots, a
// row's cell, the insertion mark of a row being moved, and the list part of the view itself
// (AM_TreeRowList: the rows' geometry, the scroll, the gesture's state, its drag and its end).
//
// Thread: [editor].
#include <algorithm>
#include <cstdint>

#include "AM_ControlBackdrop.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_ViewControl.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;

struct AM_TreeViewModes {
  // What a press started; a drag over more rows does the same to them.
  static constexpr std::int32_t k_TreeViewPaintMode_Hide = 0;
  static constexpr std::int32_t k_TreeViewPaintMode_Show = 1;
  static constexpr std::int32_t k_TreeViewPaintMode_Select = 2;
  static constexpr std::int32_t k_TreeViewPaintMode_Deselect = 3;
  static constexpr std::int32_t k_TreeViewPaintMode_Move = 4;
  // Colour slots (kTreeViewColourNames).
  static constexpr std::int32_t kColourBackground = 0;
  static constexpr std::int32_t kColourBorder = 1;
  static constexpr std::int32_t kColourText = 2;
  static constexpr std::int32_t kColourCellBack = 3;
  static constexpr std::int32_t kColourCellSelected = 4;
};

extern const char kTreeViewColourNames[5][32];

// A row's cell in its colour (none: not filled) and, with a border colour, a line in it along the
// row's top and a black one along its bottom.
void drawTreeRowCell(AM_Context* context, AM_Colour* cell, AM_Colour* border, const AM_Rect& row);

// A row's graphic (its eye, its icon) at the left of r, centred in r's height; answers its width,
// or 0 after logging `missing` when there is none.
float drawTreeRowGraphic(AM_Context* context, AM_Graphic* graphic, const AM_Rect& r,
                         const char* missing);

// A row being moved: a light band one row high at the pointer's y and a black line at the row
// boundary nearest to it.
void drawTreeDropMark(AM_Context* context, const AM_Rect& bounds, float header, float rowHeight,
                      float dropY);

// The list part of a tree view over items of type Item (a control or a node): rows of
// mRowHeight pixels below a header of mHeaderHeight, scrolled by whole rows, and the state of a
// press's gesture (the paint mode, the item being moved, the pointer's y while it moves). The
// view answers which item a row shows (itemAt) and does the gestures' work on its items
// (paintItem, dropDragged).
template <class Item>
class AM_TreeRowList : public AM_ViewControl, public AM_TreeViewModes {
 public:
  using AM_ViewControl::AM_ViewControl;

  // Scrolls by whole rows (positive: up); always taken.
  bool mouseWheel(float amount, std::uint32_t /*modifiers*/) override {
    mScroll = std::max(0, mScroll - std::int32_t(amount));
    itemAt(0.0f);
    invalidate();
    return true;
  }

  // The item of the row at y (pixels below the header) and its depth; null beyond the shown rows
  // or the list. Pulls the scroll back when the list ends above the last shown row.
  virtual Item* itemAt(float y, std::int32_t* depth = nullptr) = 0;

  std::int32_t scroll() const { return mScroll; }
  std::int32_t paintMode() const { return mPaintMode; }
  float rowHeight() const { return float(mRowHeight); }
  float headerHeight() const { return float(mHeaderHeight); }

 protected:
  // Rows that fit below the header.
  std::int32_t shownRows() const {
    if (mRowHeight <= 0) return 0;
    return std::max(0, std::int32_t((mBounds.height - float(mHeaderHeight)) / float(mRowHeight)));
  }
  // The row item under an editor point (null in the header or past the list).
  Item* rowItemAt(const AM_Point& point, std::int32_t* depth = nullptr) {
    const float y = point.y - mBounds.y - float(mHeaderHeight);
    if (depth) *depth = 0;
    return y < 0.0f ? nullptr : itemAt(y, depth);
  }
  // A drag's step inside the list's width: over the header the list scrolls up a row, past the
  // list down a row; over a row the press's paint mode is done to its item, or a moved item
  // follows the pointer. Repaints unless it scrolled.
  void dragGesture(const AM_Point& point) {
    if (!insideWidth(point)) return;
    Item* item = itemUnderGesture(point);
    if (!item) return;
    if (mPaintMode == k_TreeViewPaintMode_Move)
      mDropY = point.y;
    else
      paintItem(item, mPaintMode);
    invalidate();
  }
  // The release inside the list's width scrolls as a drag does, or drops a moved item on the row
  // under the pointer; the gesture ends. False when it scrolled (nothing is repainted then).
  bool releaseGesture(const AM_Point& point) {
    if (insideWidth(point)) {
      Item* target = itemUnderGesture(point);
      if (!target) {
        endGesture();
        return false;
      }
      if (mPaintMode == k_TreeViewPaintMode_Move && mDragged) dropDragged(target);
    }
    endGesture();
    invalidate();
    return true;
  }
  // What a paint mode other than a move does to an item the drag passes over.
  virtual void paintItem(Item* item, std::int32_t mode) = 0;
  // The moved item (mDragged) is dropped on the target's row.
  virtual void dropDragged(Item* target) = 0;
  // A moved item that is destroyed elsewhere ends the move.
  void forgetDragged(const Item* gone) {
    if (gone != mDragged) return;
    mDragged = nullptr;
    if (mPaintMode == k_TreeViewPaintMode_Move) mPaintMode = k_TreeViewPaintMode_Hide;
  }
  void endGesture() {
    mPaintMode = k_TreeViewPaintMode_Hide;
    mDragged = nullptr;
  }
  void drawBackground(AM_Context* context) {
    paintBackdrop(context, mBounds, mColourSlots[kColourBackground], nullptr, 1.0f);
  }
  // The start of a row: its cell and, at its left, the eye ("empty" for a hidden item). Answers
  // the row's inner rectangle, where the rest is drawn.
  AM_Rect drawRowStart(AM_Context* context, const AM_Rect& row, bool selected, bool hidden) {
    drawTreeRowCell(context, mColourSlots[selected ? kColourCellSelected : kColourCellBack],
                    mColourSlots[kColourBorder], row);
    const AM_Rect inner{row.x + 1.0f, row.y + 1.0f, row.width - 2.0f, row.height - 2.0f};
    drawTreeRowGraphic(context, viewParts()->graphics().findGraphic(hidden ? "empty" : "eye"),
                       inner, "no eye");
    return inner;
  }
  // Over the rows, while an item is moved.
  void drawMoveMark(AM_Context* context) {
    if (mPaintMode == k_TreeViewPaintMode_Move && mDragged)
      drawTreeDropMark(context, mBounds, float(mHeaderHeight), float(mRowHeight), mDropY);
  }

  std::int32_t mScroll = 0;
  std::int32_t mRowHeight = 40;
  std::int32_t mHeaderHeight = 24;
  Item* mDragged = nullptr;
  float mDropY = 0.0f;
  std::int32_t mPaintMode = k_TreeViewPaintMode_Hide;

 private:
  bool insideWidth(const AM_Point& point) const {
    return point.x >= mBounds.x && point.x <= mBounds.x + mBounds.width;
  }
  // The item of the row under the pointer; over the header or past the list the list scrolls a
  // row (up, down) and there is none.
  Item* itemUnderGesture(const AM_Point& point) {
    if (point.y - mBounds.y <= float(mHeaderHeight)) {
      mouseWheel(1.0f, 0);
      return nullptr;
    }
    Item* item = rowItemAt(point);
    if (!item) mouseWheel(-1.0f, 0);
    return item;
  }
};
