/*
 * Keeps one AM_EditorMenu open for a fixed press point and converts window pixels to the menu's
 * own. Pointer and key input goes to the menu, and follow() turns its result into an Outcome,
 * laying out and placing the menu again when its size changed. mPressX and mPressY keep the
 * original press, while mX and mY hold the corner from the latest place(), which hit testing and
 * drawing share.
 */
#include "GuiPopupMenu.h"

#include <algorithm>
#include <cstring>

#include "AM_Context.h"

GuiPopupMenu::GuiPopupMenu(std::vector<AM_ViewMenuItem> items, std::uint32_t modifiers, float scale,
                           std::int32_t x, std::int32_t y, AM_Context& measure,
                           std::int32_t initialItem, std::int32_t pictureWidth,
                           std::int32_t pictureHeight)
    : mMenu(std::move(items), modifiers, scale, initialItem),
      mPressX(x),
      mPressY(y),
      mPicture{pictureWidth, pictureHeight},
      mX(x),
      mY(y) {
  // The rows are measured first because the placing depends on the menu's size; follow() keeps the
  // same order.
  mMenu.layout(measure);
  place();
}

void GuiPopupMenu::place() {
  mMenu.place(mPressX, mPressY, mMenu.pictureArea(mPicture[0], mPicture[1]), mX, mY);
}

GuiPopupMenu::Outcome GuiPopupMenu::pointer(AM_PopupListener::Pointer kind, float x, float y,
                                            AM_Context& measure) {
  // With mX at 100, a pointer at x 130 gives px 30. The right and bottom edges count as outside:
  // px equal to the width is already off the menu.
  const float px = x - float(mX), py = y - float(mY);
  const bool outside = px < 0.0f || py < 0.0f || px >= mMenu.width() || py >= mMenu.height();
  // The pop-up window holds the pointer: a press anywhere else closes it.
  if (kind == AM_PopupListener::Pointer::Press && outside) return Outcome::Dismissed;
  return follow(mMenu.pointer(kind, px, py), measure);
}

GuiPopupMenu::Outcome GuiPopupMenu::key(std::int32_t code, AM_Context& measure) {
  if (code == 27) return Outcome::Dismissed;
  return follow(mMenu.key(code), measure);
}

GuiPopupMenu::Outcome GuiPopupMenu::follow(AM_EditorMenu::Result result, AM_Context& measure) {
  switch (result) {
    case AM_EditorMenu::Result::Chosen:
      return Outcome::Chosen;
    case AM_EditorMenu::Result::Dismissed:
      return Outcome::Dismissed;
    case AM_EditorMenu::Result::Resized:
      // Another level: placed for the press again, at the level's size.
      mMenu.layout(measure);
      place();
      return Outcome::Open;
    default:
      return Outcome::Open;
  }
}

void GuiPopupMenu::drawOver(AM_Context& picture, std::unique_ptr<AM_Context> canvas) const {
  if (!canvas) return;
  canvas->resize(std::int32_t(mMenu.width()), std::int32_t(mMenu.height()));
  mMenu.draw(*canvas);
  copyOver(picture, *canvas, mX, mY);
}

void GuiPopupMenu::copyOver(AM_Context& picture, const AM_Context& from, std::int32_t x,
                            std::int32_t y) {
  std::uint8_t* to = picture.buffer();
  const std::uint8_t* source = from.buffer();
  if (!to || !source) return;
  // Columns are clipped once for all rows, and rows one by one. With x -10, a source 100 wide and
  // a picture 80 wide, x0 is 0 and x1 is 80, and copying starts at source column 10.
  const std::int32_t x0 = std::max(x, 0);
  const std::int32_t x1 = std::min(x + from.width(), picture.width());
  if (x1 <= x0) return;
  for (std::int32_t row = 0; row < from.height(); ++row) {
    const std::int32_t ty = y + row;
    if (ty < 0 || ty >= picture.height()) continue;
    std::memcpy(to + (std::size_t(ty) * std::size_t(picture.stride()) + std::size_t(x0)) * 4,
                source + (std::size_t(row) * std::size_t(from.stride()) + std::size_t(x0 - x)) * 4,
                std::size_t(x1 - x0) * 4);
  }
}
