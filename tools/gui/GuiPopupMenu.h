#pragma once
// GuiPopupMenu: a pop-up menu of the driver's offscreen view manager while it is open, as the
// editor's own pop-up shows and answers it (AM_EditorMenu: one level at a time, a submenu's row
// opens its level in place). It stands at the press that opened it (window pixels), with its
// initial item's row under the press, the editor's picture standing for the screen where the
// menu needs one (AM_EditorMenu::pictureArea); it is drawn by the picture's back end over the
// editor's picture, and takes presses, moves, the wheel and keys in window pixels as the pop-up
// window would: a release on a row chooses it, a press outside or Escape closes the menu with no
// choice.
//
//   GuiPopupMenu popup(items, modifiers, scale, x, y, measure, initial, 1200, 600);
//   if (popup.pointer(Pointer::Press, 40, 60, measure) == GuiPopupMenu::Outcome::Dismissed) ...
//   popup.drawOver(picture, std::move(canvas));   // canvas: a context of the picture's kind
//
// Thread: one thread (the editor thread's role).
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_EditorMenu.h"

class AM_Context;

class GuiPopupMenu {
 public:
  enum class Outcome { Open, Chosen, Dismissed };

  // Item 0 is the menu itself (AM_ViewMenuItem.h); measure sizes the rows; scale is the
  // editor's interface scale.
  GuiPopupMenu(std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers, float scale,
               std::int32_t x, std::int32_t y, AM_Context& measure, std::int32_t initialItem = 0,
               std::int32_t pictureWidth = 0, std::int32_t pictureHeight = 0);

  // A pointer event at window pixels.
  Outcome pointer(AM_PopupListener::Pointer kind, float x, float y, AM_Context& measure);
  // An editor key code (27 Escape, 13 Enter, 28-31 the arrows).
  Outcome key(std::int32_t code, AM_Context& measure);
  // Wheel notches (positive: down) over the menu.
  void wheel(float notches) { mMenu.wheel(notches); }
  // The chosen item's number (0 while none).
  std::int32_t chosen() const { return mMenu.chosen(); }
  const AM_EditorMenu& menu() const { return mMenu; }
  std::int32_t x() const { return mX; }
  std::int32_t y() const { return mY; }

  // Draws the shown level into the canvas (resized to the menu) and copies it over the
  // picture at its place.
  void drawOver(AM_Context& picture, std::unique_ptr<AM_Context> canvas) const;
  // Copies the pixels of from over the picture with from's top left at (x, y), clipped to the
  // picture.
  static void copyOver(AM_Context& picture, const AM_Context& from, std::int32_t x, std::int32_t y);

 private:
  Outcome follow(AM_EditorMenu::Result result, AM_Context& measure);
  // The place of the shown level for the press.
  void place();

  AM_EditorMenu mMenu;
  std::int32_t mPressX, mPressY;
  std::int32_t mPicture[2];
  std::int32_t mX;
  std::int32_t mY;
};
