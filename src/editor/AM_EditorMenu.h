#pragma once
// AM_EditorMenu: a pop-up menu of the view manager's flat menu model as the editor draws it
// itself (X has no menus of its own): one level at a time, the top level first; a submenu's
// row opens its level in place, with a row back to its parent on top. Separators, greyed and
// checked items and 16 x 16 icons are drawn; greyed items, separators and rows outside do
// nothing when clicked. Of an item and its modifier alternative only one shows: the alternative
// while the alternative modifier was held when the menu opened.
//
// It follows the editor's interface scale: the sizes below are menu units, drawn times the
// scale; everything the menu answers (width, height, rows) and every pointer position it takes
// is in popup pixels.
//
// An initial item (a top-level item the owner names, its current value) opens hovered, its row
// under the pointer. A level taller than the screen (the work area, else kMaxRows rows) shows a
// screen's height of it and scrolls: by the wheel, and by the keys to the row they reach.
//
//   AM_EditorMenu menu(items, modifiers, scale, initial);  // item 0 is the menu
//   (AM_ViewMenuItem.h) menu.layout(context);                      // sizes from the texts
//   menu.place(pointerX, pointerY, workArea, x, y);  // the pop-up's screen position
//   popup.open(x, y, menu.width(), menu.height());
//   menu.draw(popup.context());
//   switch (menu.pointer(kind, x, y)) { case Result::Chosen: closeMenu(menu.chosen()); ... }
//
// It draws and answers; opening, grabbing and closing the window is its owner's.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_EditorTypes.h"
#include "AM_PopupWindow.h"
#include "AM_ViewMenuItem.h"

class AM_Context;

class AM_EditorMenu {
 public:
  static constexpr float kItemHeight = 20.0f;
  static constexpr float kSeparatorHeight = 7.0f;
  static constexpr float kMinWidth = 120.0f;
  static constexpr float kMaxWidth = 600.0f;
  static constexpr float kTextLeft = 22.0f;
  static constexpr float kTextRight = 24.0f;
  static constexpr float kFontSize = 12.0f;
  static constexpr float kIconSize = 16.0f;
  static constexpr float kIconLeft = 3.0f;
  // Rows a level shows at once where the screen is not known (a longer level scrolls).
  static constexpr std::int32_t kMaxRows = 60;
  // Rows one wheel notch scrolls.
  static constexpr float kWheelRows = 3.0f;
  // The row back to the parent level.
  static constexpr std::int32_t kBackRow = -1;

  enum class Result { None, Redraw, Chosen, Dismissed, Resized };

  // Scales outside these (or not finite) draw at 1.
  static constexpr float kMinScale = 0.25f;
  static constexpr float kMaxScale = 4.0f;

  struct Row {
    std::int32_t item;  // index into the items, or kBackRow
    float y;            // popup pixels from the level's top (scroll() of them are above the popup)
    float height;
  };

  // initialItem: the index of an item of the top level (0: none).
  explicit AM_EditorMenu(std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers = 0,
                         float scale = 1.0f, std::int32_t initialItem = 0);

  // The rows of the shown level and the size they need, measured with the context's font (at
  // the menu's scale; the context's own scale is restored).
  void layout(AM_Context& measure);
  // The pop-up's top-left corner on the screen for the pointer at (pointerX, pointerY), after
  // layout: the initial row (on the first level shown) centred under the pointer, else the corner
  // at the pointer; kept inside the area (placeInWorkArea). A level taller than the area (or than
  // kMaxRows rows where the area is not known) gets that height and scrolls, the initial row
  // under the pointer as far as the scroll range allows, and always inside.
  void place(std::int32_t pointerX, std::int32_t pointerY, const AM_WorkArea& area,
             std::int32_t& left, std::int32_t& top);
  // The screen of a pop-up drawn over the editor's own picture of that size (no display): the
  // picture, once the level needs one (an initial row to place, more rows than the picture
  // holds); otherwise none, and the pop-up opens at the pointer whatever it covers.
  AM_WorkArea pictureArea(std::int32_t width, std::int32_t height) const;
  float scale() const { return mScale; }
  // Whole popup pixels: the shown part of the level.
  float width() const { return mWidth; }
  float height() const { return mHeight; }
  // The level's whole height and how far it is scrolled (popup pixels).
  float contentHeight() const { return mContentHeight; }
  float scroll() const { return mScroll; }
  const std::vector<Row>& rows() const { return mRows; }
  // The row of the initial item while the first level shows (-1: none).
  std::int32_t initialRow() const { return mInitialRow; }
  // The submenu number of the shown level (0: the top).
  std::int32_t level() const { return mLevels.back(); }
  // The row under the pointer or chosen by keys (-1: none).
  std::int32_t hovered() const { return mHovered; }
  // The item number that was chosen (0 while none).
  std::int32_t chosen() const { return mChosen; }

  // Clears to the menu's background and draws the shown level (pixels 0, 0 .. width, height;
  // the context's scale is the menu's while it draws and restored after).
  void draw(AM_Context& context) const;

  // A pointer event in menu pixels. A release chooses the row under it once the pointer moved
  // or pressed in the menu (the release of the press that opened the menu chooses nothing);
  // Resized: the level changed and the menu needs layout and a new size.
  Result pointer(AM_PopupListener::Pointer kind, float x, float y);
  // Editor key codes: 30 / 31 up and down, 13 choose, 29 into a submenu, 28 back.
  Result key(std::int32_t code);
  // A wheel's notches (positive: towards the level's end), kWheelRows rows each; Redraw when
  // the level moved.
  Result wheel(float notches);
  // Scrolls the least so that the row is wholly shown; true when it moved.
  bool reveal(std::int32_t row);

 private:
  bool isSeparator(const AM_ViewMenuItem& item) const;
  // The shown submenu's own text (its header item's).
  const char* levelTitle() const;
  bool isSelectable(std::int32_t row) const;
  std::int32_t rowAt(float x, float y) const;
  Result activate(std::int32_t row);
  void buildRows();
  // Keeps the scroll within 0 .. content - shown height.
  void clampScroll();

  std::vector<AM_ViewMenuItem> mItems;
  std::uint32_t mModifiers = 0;
  float mScale = 1.0f;
  std::vector<std::int32_t> mLevels{0};
  std::vector<Row> mRows;
  float mWidth = kMinWidth;
  float mHeight = 0.0f;
  float mContentHeight = 0.0f;
  float mScroll = 0.0f;
  std::int32_t mInitialItem = 0;
  std::int32_t mInitialRow = -1;
  std::int32_t mHovered = -1;
  std::int32_t mChosen = 0;
  bool mArmed = false;
};
