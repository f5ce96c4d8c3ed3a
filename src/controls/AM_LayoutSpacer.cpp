/*
 * Draws an optional background and one separator line, and filters itself out of mouse lookups.
 * The constructor ties the line fields to property rows, and draw reads those fields afresh each
 * time, so a changed value shows at the next drawing.
 */
#include "AM_LayoutSpacer.h"

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"

namespace AM_Layout {

namespace {

const char kColourNames[2][32] = {"Background", "Line"};

// Where a line of that width lies across a span: at its start, middle or end.
float linePosition(std::int32_t align, float start, float length, float size) {
  // The result is the centre of the stroke, hence the half width that keeps it inside the edge:
  // start 0, length 10 and size 2 give 1 for kMin, 9 for kMax and 5 otherwise.
  if (align == kMin) return start + size * 0.5f;
  if (align == kMax) return start + length - size * 0.5f;
  return start + length * 0.5f;
}

}  // namespace

const AM_ControlTraits Spacer::kTraits{.typeName = "Layout-Spacer",
                                       .designMenuOrder = 760,
                                       .defaultWidth = 10,
                                       .defaultHeight = 10,
                                       .colourSlots = kColourNames};

Spacer::Spacer(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  setColour(nullptr, 0);  // a spacer shows what lies behind it unless a background is chosen
  mProperties[0] = AM_View_Property::makeFloat("Line Size", &mLineSize, 0, 999, 1, 1);
  mProperties[1] =
      AM_View_Property::makeInt("Line Align", &mLineAlign, 0, 2, 1, kAlignmentNames, 3);
  // Rows 0 and 1 are the line's own, so the resize rows start at 2, matching the 2 in
  // kPropertyCount.
  fillResizeProperties(&mProperties[2]);
}

void Spacer::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  if (AM_Colour* background = getColour(0)) {
    context->setPaintColour(background);
    context->fillRect(b);
  }
  AM_Colour* line = getColour(1);
  if (!line) return;
  context->setPaintColour(line);
  // Equal sides count as vertical, so the default 10 by 10 spacer draws a vertical line.
  if (b.height < b.width) {
    const float y = linePosition(mLineAlign, b.y, b.height, mLineSize);
    context->drawLine({b.x, y}, {b.x + b.width, y}, mLineSize);
  } else {
    const float x = linePosition(mLineAlign, b.x, b.width, mLineSize);
    context->drawLine({x, b.y}, {x, b.y + b.height}, mLineSize);
  }
}

AM_ViewControl* Spacer::controlInPointOwn(const AM_Point& point, bool relative,
                                          AM_ViewControl* candidate) {
  return passThroughSelf(*this, AM_ViewControl::controlInPointOwn(point, relative, candidate));
}

}  // namespace AM_Layout
