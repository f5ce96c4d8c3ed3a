/*
 * Turns wheel steps, thumb drags and track clicks into one clamped position, and paints the track
 * and thumb from it. A change of position sets thumbDirty, and updateThumb rebuilds the rectangle
 * only then, so an owner that changes content, area or track must set the flag itself. mouseDown
 * stores the anchor that later dragTo calls measure from.
 */
#include "AM_View_ScrollBar.h"

#include <cmath>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"

float AM_View_ScrollBar::clamped(float value) const {
  const float end = std::max(content - viewLength(), 0.0f);
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > end ? end : value;
}

void AM_View_ScrollBar::updateThumb() {
  if (!thumbDirty) return;
  thumbDirty = 0;
  thumb = AM_Rect{track.x + 0.5f, track.y + 0.5f, track.width - 1.0f, track.height - 1.0f};
  if (!(content > 0.0f)) return;
  // With a view of 100, content of 400 and position 200 the ratio is 0.25: the thumb starts 50.5
  // below the track's top and is 25 long.
  const float view = viewLength();
  const float ratio = view / content;
  if (horizontal) {
    thumb.x = ratio * position + track.x + 0.5f;
    thumb.width = view * ratio;
  } else {
    thumb.y = ratio * position + track.y + 0.5f;
    thumb.height = view * ratio;
  }
}

void AM_View_ScrollBar::paint(AM_Context* context, AM_Colour* trackFill, AM_Colour* trackFrame,
                              AM_Colour* thumbColour) {
  if (!context || !thumbColour || !scrolls()) return;
  updateThumb();
  AM_ClipScope clip(context, area);
  if (trackFill) {
    context->setPaintColour(trackFill);
    context->fillRect(track);
  }
  if (trackFrame) {
    context->setPaintColour(trackFrame);
    context->strokeRect(track, 1.0f);
  }
  context->setPaintColour(thumbColour);
  context->fillRect(thumb);
}

bool AM_View_ScrollBar::scrollBySteps(float steps) {
  if (!scrolls()) return false;
  position = clamped(position - steps * step);
  thumbDirty = 1;
  updateThumb();
  return true;
}

bool AM_View_ScrollBar::dragTo(const AM_Point& point) {
  const float distance = horizontal ? point.x - anchor.x : point.y - anchor.y;
  if (distance == 0.0f) return false;
  const float view = viewLength();
  if (!(view > 0.0f) || !(step > 0.0f)) return false;
  // The anchor stays fixed during a drag, so rounding does not add up. With view 100, content 400
  // and step 20, 12 units of travel give 48, which rounds to 40.
  const float moved = anchorPosition + distance * content / view;
  // Clamping follows rounding, so the end can be reached even when it is no multiple of step.
  const float next = clamped(std::floor(moved / step + 0.5f) * step);
  if (next == position) return false;
  position = next;
  thumbDirty = 1;
  updateThumb();
  return true;
}

bool AM_View_ScrollBar::mouseDown(const AM_Point& point, bool& grabbed) {
  grabbed = false;
  updateThumb();
  if (scrolls() && rectContainsPoint(thumb, point)) {
    anchor = point;
    dragging = 1;
    anchorPosition = position;
    anchorValid = 1;
    grabbed = true;
    return false;
  }
  if (!rectContainsPoint(track, point)) return false;
  // Centring the anchor along the axis makes the click's distance from the middle the jump: 25
  // past the centre moves 100 in content four times the view.
  anchor = horizontal ? AM_Point{track.x + track.width * 0.5f, point.y}
                      : AM_Point{point.x, track.y + track.height * 0.5f};
  anchorPosition = position;
  anchorValid = 1;
  dragTo(point);
  dragging = 0;
  return true;
}
