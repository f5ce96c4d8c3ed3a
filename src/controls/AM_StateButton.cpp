/*
 * Draws a button from the state picked by shownState and leaves behaviour to delegates: mouse
 * events go to the mouse or menu delegate, and the fill level comes from the progress delegate.
 * Each delegate may be missing; events are then ignored and the fill falls back to the plain
 * background.
 */
#include "AM_StateButton.h"

#include <cmath>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_Modifiers.h"

namespace AM_StateButton {

namespace {}  // namespace

const AM_ControlTraits Control::kTraits{
    .typeName = "StateButton", .designMenuOrder = 810, .defaultWidth = 26, .defaultHeight = 12};

Control::Control(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  fillResizeProperties(mProperties);
}

AM_View_Property* Control::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < ResizeSetable::kPropertyCount ? &mProperties[index] : nullptr;
}

void Control::setStateCount(std::int32_t count) {
  // Counts below 1 become 1. Shrinking drops the last states and leaves currentState as it is;
  // shownState copes with an index that no longer fits.
  states.resize(std::size_t(count < 1 ? 1 : count));
}

const State& Control::shownState() const {
  // An index out of range shows the first state: currentState 5 with three states gives states[0].
  // The static empty state lets a reference be returned even when there are none.
  if (currentState >= 0 && std::size_t(currentState) < states.size())
    return states[std::size_t(currentState)];
  static const State kEmpty;
  return states.empty() ? kEmpty : states.front();
}

void Control::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  if (mouseDelegate) mouseDelegate->doubleClick(this, point, modifiers);
}

bool Control::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && menuDelegate) {
    bool result = false;
    // The return value says whether the menu delegate took the click, and result is the answer to
    // pass on; if it declined, the mouse delegate gets the click.
    if (menuDelegate->contextClick(this, point, modifiers, result)) return result;
  }
  return mouseDelegate ? mouseDelegate->mouseDown(this, point, modifiers) : false;
}

void Control::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mouseDelegate) mouseDelegate->mouseDrag(this, point, modifiers);
}

void Control::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (mouseDelegate) mouseDelegate->mouseUp(this, point, modifiers);
}

void Control::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  const AM_Rect clip = context->getClip();
  AM_Rect r = b;
  intersectRect(r, clip);
  // Written as negations so that a NaN size also ends the drawing.
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
  const State& s = shownState();
  AM_Graphic* graphic = s.graphics.empty() ? nullptr : s.graphics[0];
  const auto colour = [&](std::int32_t k) {
    return std::size_t(k) < s.colours.size() ? s.colours[std::size_t(k)] : nullptr;
  };

  // Painted first, so the colours below go over it.
  if (graphicMode == kGraphicFills && graphic) graphic->paint(context, r, 1.0f);
  AM_Colour* background = colour(kBackgroundColour);
  AM_Colour* fill = colour(kProgressColour);
  // One reading of the progress for both parts of the fill: a worker may move it meanwhile.
  const float progress = progressDelegate && fill ? progressDelegate->progress(this) : 1.0f;
  if (progressDelegate && fill && !(progress >= 1.0f)) {
    // With r 26 wide and progress 0.3, 7.8 is floored to 7: the fill covers 7 and the background
    // the other 19. Negative progress counts as 0.
    const float done = std::floor(std::fmax(progress, 0.0f) * r.width);
    if (background) {
      context->setPaintColour(background);
      context->fillRect({r.x + done, r.y, r.width - done, r.height});
    }
    context->setPaintColour(fill);
    context->fillRect({r.x, r.y, done, r.height});
  } else if (progressDelegate && fill) {
    context->setPaintColour(fill);
    context->fillRect(r);
  } else if (background) {
    context->setPaintColour(background);
    context->fillRect(r);
  }
  if (AM_Colour* frame = colour(kFrameColour)) {
    context->setPaintColour(frame);
    context->strokeRect({r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f}, 1.0f);
  }

  // The icon and caption are placed from the full bounds, not the clipped r, so a partial redraw
  // does not move them.
  float areaX = b.x, areaWidth = b.width;
  if (graphicMode == kGraphicIcon && graphic) {
    // A square from the height: in a 26 by 12 button the icon is 8 by 8, and the caption area
    // starts 12 in and is 14 wide.
    graphic->paint(context, {b.x + 2.0f, b.y + 2.0f, b.height - 4.0f, b.height - 4.0f}, 1.0f);
    areaX += b.height;
    areaWidth -= b.height;
  }
  if (caption.empty()) return;
  setTextPaint(context, colour(kCaptionColour));
  const AM_Rect c{areaX + captionInsetH, b.y + captionInsetV + vOffset(),
                  areaWidth - 2.0f * captionInsetH, b.height - 2.0f * captionInsetV};
  context->setFontSize(getFontSize());
  // The push must come before setClip, so that popClip brings back the caller's clip.
  context->pushClip();
  context->setClip(clip);
  context->intersectClip({c.x, c.y, c.width, 1.5f * c.height});
  context->drawText(caption.c_str(), c, alignment(), vAlignment() == AM_FontControl::kAlignCenter);
  context->popClip();
}

}  // namespace AM_StateButton
