/*
 * Runs an image filter over the parent's area as part of drawing. The filter is applied before the
 * base class draws, and only when content is being drawn, the control is visible and not editable,
 * and its filter bounds meet the dirty area.
 */
#include "AM_View_ImageFilter.h"

#include <cmath>

#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"

const AM_Rect& AM_View_ImageFilter::getDrawBounds() const {
  const AM_ViewControl* parent = parentControl();
  return parent ? parent->bounds() : mBounds;
}

bool AM_View_ImageFilter::hasPixels(const AM_Context* target) {
  return target->buffer() != nullptr;
}

void AM_View_ImageFilter::logFilterLine(const char* line) { AM_STD::debugPrintf("%s", line); }

bool AM_View_ImageFilter::filtersNow() const {
  return isVisible(true) && !(getFlags() & kFlagEditable);
}

AM_Context* AM_View_ImageFilter::targetFor(AM_Context* drawn, bool withDrawnContext) {
  AM_ViewControl* parent = parentControl();
  if (withDrawnContext && drawn && drawn->buffer()) {
    // The parent's picture in pixels: its bounds at the context's scale.
    const AM_Rect& p = parent ? parent->bounds() : mBounds;
    const float s = drawn->getScale();
    // The drawn context is used only if its pixel size matches the parent's: 300 by 200 at scale
    // 1.5 needs 450 by 300. Otherwise the parent's off-screen context serves, or null without a
    // parent.
    if (drawn->width() == std::int32_t(p.width * s) &&
        drawn->height() == std::int32_t(p.height * s))
      return drawn;
  }
  return parent ? parent->getOffScreenContext() : nullptr;
}

void AM_View_ImageFilter::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                        bool overlays) {
  if (content && context && filtersNow() && rectsMeet(filterBounds(), dirty)) applyFilter(context);
  AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
}
