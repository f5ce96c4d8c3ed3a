/*
 * Draws a title row with an optional fold triangle and keeps the first child control, the content,
 * directly below that row. A press in the triangle flips the folded state, which marks a parent
 * layout and then tells the listener; the height is not changed there but by updateHeight, which
 * both layout and draw call. Text changes empty the cache that draw hands to the shortening step,
 * so a stale shortened title is not shown.
 */
#include "AM_View_Header.h"

#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"

namespace {

// The position in the table is the slot number, so the order must match the constants below.
const char kHeaderColourNames[6][32] = {
    "Background", "Background disabled", "Text", "Text disabled", "Triangle", "Line"};
const char kHeaderGraphicNames[4][32] = {"Background", "Background disabled", "Triangle enflated",
                                         "Triangle deflated"};
const char kRenderStyleNames[2][32] = {"none", "undeline"};
const char kTriangleNames[3][32] = {"none", "left", "right"};
// Slots 0 and 1 mean the plain and the disabled background in both the colour and the graphic
// table, which is why draw passes one pair of indices for both.
enum : std::int32_t {
  kHeaderBackground = 0,
  kHeaderBackgroundDisabled = 1,
  kHeaderText = 2,
  kHeaderTextDisabled = 3
};
enum : std::int32_t { kLine = 5 };
enum : std::int32_t { kTriangleEnflated = 2, kTriangleDeflated = 3 };

}  // namespace

const AM_ControlTraits AM_View_Header::kTraits{.typeName = "Header",
                                               .designMenuOrder = 800,
                                               .defaultWidth = 64,
                                               .defaultHeight = 12,
                                               .colourSlots = kHeaderColourNames,
                                               .graphicSlots = kHeaderGraphicNames};

AM_View_Header::AM_View_Header(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  takeBlackWithoutDefault(kHeaderText);
  // Each property is bound to the address of a member, so an edit made through it lands in the
  // field without passing a setter.
  mProperties[0] =
      AM_View_Property::makeInt("text truncation", &mTruncation, 0, 1, 1, kTruncationNames, 2);
  mProperties[1] =
      AM_View_Property::makeInt("render style", &mRenderStyle, 0, 1, 0, kRenderStyleNames, 2);
  mProperties[2] = AM_View_Property::makeInt("triangle position", &mTrianglePosition, 0, 2, 0,
                                             kTriangleNames, 3);
  // The resize properties fill the array from index 3 on; another property of the header's own has
  // to move this index and the 3 in kOwnProperties together.
  fillResizeProperties(&mProperties[3]);
}

AM_View_Property* AM_View_Header::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

// Null counts as empty text. Text of 1024 bytes or more is cut through a local buffer of that
// size, terminator included.
void AM_View_Header::setText(const char* text) {
  mTextCache.clear();
  mText = text ? text : "";
  if (mText.size() >= kTextRoom) {
    char cut[kTextRoom];
    copyTextCut(cut, std::int32_t(kTextRoom), mText.c_str());
    mText = cut;
  }
  invalidate();
}

void AM_View_Header::clearText() {
  mTextCache.clear();
  mText.clear();
  invalidate();
}

// The cast gives null both for a missing parent and for a parent that is no layout, so neither
// case needs its own test.
void AM_View_Header::markParentLayout() {
  if (auto* layout = dynamic_cast<AM_Layout::Base*>(parentControl())) layout->markNeedsLayout();
}

// The new state is stored before the listener is called, so isDeflated already answers with it
// there. The early return also ends the recursion if a listener sets the same state again.
void AM_View_Header::setDeflated(bool deflated) {
  if (mDeflated == deflated) return;
  mDeflated = deflated;
  markParentLayout();
  if (mListener) mListener->enflateChanged(this);
}

// With y 10, a row of 16 and content 100 high, the content goes to y 26 and the header becomes 116
// high; folded, it is 16 high and the content's bounds are left alone.
void AM_View_Header::updateHeight() {
  AM_ViewControl* content = mDeflated ? nullptr : firstChildControl();
  if (!content) {
    // Folded, or open without content: the row alone.
    mBounds.height = mRowHeight;
    return;
  }
  AM_Rect placed = content->bounds();
  const float below = mBounds.y + mRowHeight;
  // Bounds are written and the content marked only when something differs, so repeated calls from
  // draw do not ask for a new layout each time.
  if (placed.x != mBounds.x || placed.width != mBounds.width || placed.y != below) {
    placed.x = mBounds.x;
    placed.width = mBounds.width;
    placed.y = below;
    content->setBoundsDirect(placed);
    if (auto* layout = dynamic_cast<AM_Layout::Base*>(content)) layout->markNeedsLayout();
  }
  mBounds.height = placed.height + mRowHeight;
}

// The triangle's area is a square with the row height as its side, edges included. With x 0, width
// 200 and row height 16, the right one spans x 184 to 200; presses on the content below the row
// never hit it.
bool AM_View_Header::inTriangle(const AM_Point& p) const {
  if (p.y < mBounds.y || p.y > mBounds.y + mRowHeight) return false;
  if (mTrianglePosition == kTriangleLeft) return p.x >= mBounds.x && p.x <= mBounds.x + mRowHeight;
  if (mTrianglePosition == kTriangleRight)
    return p.x >= mBounds.x + mBounds.width - mRowHeight && p.x <= mBounds.x + mBounds.width;
  return false;
}

bool AM_View_Header::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && mMenuDelegate) {
    bool result = false;
    // A delegate that declines the click lets it fall through to the triangle test, so a context
    // click can still fold the header.
    if (mMenuDelegate->contextClick(this, point, modifiers, result)) return result;
  }
  if (!inTriangle(point)) return false;
  setDeflated(!mDeflated);
  invalidate();
  markParentLayout();
  if (AM_ViewControl* parent = parentControl()) parent->invalidate();
  return false;
}

void AM_View_Header::readTextProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (readTextLayoutLine(name, value, "labelTextAlignment", "labelTextVAlignment")) return;
  if (std::strcmp(name, "labeltext") == 0) setText(value);
}

// The content is laid out first because its resulting height goes into the header's own height.
void AM_View_Header::layout(AM_Context* context, const AM_Rect& rect) {
  if (auto* content = dynamic_cast<AM_Layout::ILayouter*>(firstChildControl()))
    content->layout(context, rect);
  updateHeight();
}

// Moves the content without touching its size, and does so before the content repositions its own
// children.
void AM_View_Header::reposition() {
  AM_ViewControl* content = firstChildControl();
  if (!content) return;
  AM_Rect placed = content->bounds();
  placed.x = mBounds.x;
  placed.y = mBounds.y + mRowHeight;
  content->setBoundsDirect(placed);
  if (auto* layout = dynamic_cast<AM_Layout::ILayouter*>(content)) layout->reposition();
}

void AM_View_Header::draw(AM_Context* context) {
  if (!context) return;
  updateHeight();
  selectFont(context);
  const bool enabled = isEnabled();
  paintBackground(context, enabled, kHeaderBackground, kHeaderBackgroundDisabled);
  AM_Colour* colour = enabled ? nullptr : getColour(kHeaderTextDisabled);
  // An empty disabled-text slot falls back to the normal text colour.
  if (!colour) colour = getColour(kHeaderText);
  setTextPaint(context, colour);

  const AM_Rect& b = mBounds;
  const float row = mRowHeight;
  // This also runs while folded, when updateHeight leaves the content where it was, so the content
  // follows the header in both states.
  if (AM_ViewControl* content = firstChildControl()) {
    AM_Rect placed = content->bounds();
    placed.x = b.x;
    placed.y = b.y + row;
    content->setBoundsDirect(placed);
    if (auto* flow = dynamic_cast<AM_Layout::LineFlow*>(content)) flow->markNeedsLayout();
  }

  AM_Rect area{b.x, b.y, b.width, row};
  if (mTrianglePosition == kTriangleLeft) {
    area.x += row;
    area.width -= row;
  } else if (mTrianglePosition == kTriangleRight) {
    area.width -= row;
  }
  // The limit is 90 percent of the text area in context pixels: a width of 200 less a 16 triangle
  // leaves 184, which at scale 2 gives 331.
  const float limit = std::trunc(context->getScale() * area.width * 0.9f);
  const char* shown = cutTextLeft(context, mTextCache, mText.c_str(), limit, mTruncation != 0);
  {
    // The clip is half a row taller than the row, leaving room for text that vOffset moves down.
    AM_ClipScope clip(context, AM_Rect{area.x, b.y, area.width, 1.5f * row});
    context->drawText(shown, {area.x, b.y + vOffset(), area.width, row}, alignment(),
                      vAlignment() == AM_FontControl::kAlignCenter);
  }

  if (mTrianglePosition == kTriangleLeft || mTrianglePosition == kTriangleRight) {
    const float x = mTrianglePosition == kTriangleLeft ? b.x : b.x + b.width - row;
    if (AM_Graphic* triangle = getGraphic(mDeflated ? kTriangleDeflated : kTriangleEnflated))
      triangle->paint(context, {x, b.y, row, row}, 1.0f);
  }
  // The line sits 3 units above the row's foot and is drawn only when its colour slot is filled.
  if (AM_Colour* line = getColour(kLine)) {
    context->setPaintColour(line);
    context->drawLine({b.x, b.y + row - 3.0f}, {b.x + b.width, b.y + row - 3.0f}, 1.0f);
  }
}
