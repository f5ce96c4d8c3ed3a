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
//   AM_EditorMenu menu(items, modifiers, scale);  // item 0 is the menu itself (AM_ViewMenuItem.h)
//   menu.layout(context);                      // sizes from the texts
//   popup.open(x, y, menu.width(), menu.height());
//   menu.draw(popup.context());
//   switch (menu.pointer(kind, x, y)) { case Result::Chosen: closeMenu(menu.chosen()); ... }
//
// It draws and answers; opening, grabbing and closing the window is its owner's.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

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
  // Rows of one level at most (a longer level is cut: a pop-up taller than any screen).
  static constexpr std::int32_t kMaxRows = 60;
  // The row back to the parent level.
  static constexpr std::int32_t kBackRow = -1;

  enum class Result { None, Redraw, Chosen, Dismissed, Resized };

  // Scales outside these (or not finite) draw at 1.
  static constexpr float kMinScale = 0.25f;
  static constexpr float kMaxScale = 4.0f;

  struct Row {
    std::int32_t item;  // index into the items, or kBackRow
    float y;            // popup pixels
    float height;
  };

  explicit AM_EditorMenu(std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers = 0,
                         float scale = 1.0f);

  // The rows of the shown level and the size they need, measured with the context's font (at
  // the menu's scale; the context's own scale is restored).
  void layout(AM_Context& measure);
  float scale() const { return mScale; }
  // Whole popup pixels.
  float width() const { return mWidth; }
  float height() const { return mHeight; }
  const std::vector<Row>& rows() const { return mRows; }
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

 private:
  bool isSeparator(const AM_ViewMenuItem& item) const;
  // The shown submenu's own text (its header item's).
  const char* levelTitle() const;
  bool isSelectable(std::int32_t row) const;
  std::int32_t rowAt(float x, float y) const;
  Result activate(std::int32_t row);
  void buildRows();

  std::vector<AM_ViewMenuItem> mItems;
  std::uint32_t mModifiers = 0;
  float mScale = 1.0f;
  std::vector<std::int32_t> mLevels{0};
  std::vector<Row> mRows;
  float mWidth = kMinWidth;
  float mHeight = 0.0f;
  std::int32_t mHovered = -1;
  std::int32_t mChosen = 0;
  bool mArmed = false;
};
