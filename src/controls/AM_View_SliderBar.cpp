/*
 * Paints the frame and the value bar for the slider family and keeps no state between calls. The
 * bar is measured from the coordinate where a value of zero would lie, then both ends are clamped
 * to the area, so a value outside the range cannot paint beyond it. The bar function sets no
 * colour, so the caller has to set the paint first.
 */
#include "AM_View_SliderBar.h"

#include <algorithm>
#include <cmath>

#include "AM_Context.h"

void drawSliderFrame(AM_Context* context, const AM_Rect& bounds, AM_Colour* background,
                     AM_Colour* border) {
  if (!context) return;
  if (background) {
    context->setPaintColour(background);
    context->fillRect(bounds);
  }
  if (border) {
    context->setPaintColour(border);
    context->strokeRect(
        {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}, 1.0f);
  }
}

void drawSliderValueBar(AM_Context* context, const AM_Rect& area, float value, float minimum,
                        float maximum, bool vertical, bool atLeastOnePixel) {
  const float range = maximum - minimum;
  if (!context || !(range != 0.0f) || !std::isfinite(range) || !std::isfinite(value)) return;
  const float extent = vertical ? area.height : area.width;
  if (!(extent > 0.0f)) return;
  const float length = std::fabs(value / range) * extent;
  // Start and end along the travel axis, measured as the drawing's coordinate grows.
  float start, end;
  if (vertical) {
    // With a range of -1 to 1, y 0 and height 100, zero lies at 100 + 100 * -1 / 2 = 50, and a
    // value of 0.5 fills from 25 to 50.
    const float zero = area.y + area.height + area.height * minimum / range;
    start = value >= 0.0f ? zero - length : zero;
    end = value >= 0.0f ? zero : zero + length;
  } else {
    const float zero = area.x - area.width * minimum / range;
    start = value >= 0.0f ? zero : zero - length;
    end = value >= 0.0f ? zero + length : zero;
  }
  const float low = vertical ? area.y : area.x;
  const float high = low + extent;
  const float middle = (start + end) * 0.5f;
  start = std::clamp(start, low, high);
  end = std::clamp(end, low, high);
  if (atLeastOnePixel && end - start < 1.0f) {
    // The middle dates from before the clamping, so it can lie outside the area; the limits bring
    // the widened pixel back in.
    start = std::clamp(middle - 0.5f, low, std::max(low, high - 1.0f));
    end = std::min(start + 1.0f, high);
  }
  if (!(end > start)) return;
  context->fillRect(vertical ? AM_Rect{area.x, start, area.width, end - start}
                             : AM_Rect{start, area.y, end - start, area.height});
}
