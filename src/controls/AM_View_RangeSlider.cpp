/*
 * Edits a window, a low and a high value, inside a range that starts at 0 and whose end and
 * minimum width come from a client. Dragging works from the values at the press, while the wheel,
 * the double click and the automatic slide go through setRange, which limits the window and passes
 * it on. The ends live in mLowValue and mHighValue and, where ports are bound, in their parameters
 * as well. After a change by the user, updateZoomAndScroll derives the zoom and scroll parameters
 * from the window. edges() turns the ends into the rectangles used for both drawing and hit
 * testing.
 */
#include "AM_View_RangeSlider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_View_ControlsRegistrar.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kRangeSliderFloatTypes[] = {k_float};
const ParameterPortDescription kRangeSliderPorts[] = {{0, "Min Value", 1, kRangeSliderFloatTypes},
                                                      {1, "Max Value", 1, kRangeSliderFloatTypes},
                                                      {2, "Zoom", 1, kRangeSliderFloatTypes},
                                                      {3, "Scroll", 1, kRangeSliderFloatTypes}};
// The order is the slot number used in drawing: 0 and 1 go to the backdrop, 2 fills the handle
// triangles and 3 the bar.
const char kRangeSliderColourNames[4][32] = {"Background", "Border", "Value", "Bar"};
const char kRangeSliderGraphicNames[3][32] = {"SliderBackground", "SliderMin", "SliderMax"};

// Takes two opposite corners in either order, so the width and height never come out negative when
// the ends have crossed.
AM_Rect ordered(float x0, float y0, float x1, float y1) {
  return AM_Rect{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

}  // namespace

// --- the client side --------------------------------------------------------------------------

iRangeSliderClient::~iRangeSliderClient() {
  // A client unties itself when it is destroyed, while the slider it names can still be reached
  // through rangeSlider().
  if (AM_View_RangeSlider* owner = rangeSlider()) owner->connectClient(this, false);
}

// --- construction -----------------------------------------------------------------------------

const AM_ControlTraits AM_View_RangeSlider::kTraits{.typeName = "RangeSlider",
                                                    .designMenuOrder = 200,
                                                    .defaultWidth = 24,
                                                    .defaultHeight = 103,
                                                    .caption = AM_CaptionPlacement::kCentredBelow,
                                                    .ports = kRangeSliderPorts,
                                                    .colourSlots = kRangeSliderColourNames,
                                                    .graphicSlots = kRangeSliderGraphicNames};

AM_View_RangeSlider::AM_View_RangeSlider(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ClientTiesControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeFloat("triangle Height", &mThickness, 3, 16, 6, 1);
  mProperties[1] = AM_View_Property::makeFloat("Glue Distance", &mGlue, 3, 24, 6, 1);
  mProperties[2] = AM_View_Property::makeBool("Vertical", &mVertical, true);
  mProperties[3] = AM_View_Property::makeBool("Flip Triangles", &mFlipTriangles, false);
  mProperties[4] = AM_View_Property::makeBool("Drag Middle", &mDragMiddle, false);
  mProperties[5] = AM_View_Property::makeBool("Slidable", &mSlidable, false);
}

AM_View_RangeSlider::~AM_View_RangeSlider() = default;

// --- clients ----------------------------------------------------------------------------------

void AM_View_RangeSlider::takeLimits(iRangeSliderClient* client) {
  // With a range maximum of 10 and a minimum span of 2, the low end may go up to 8 and the high
  // end down to 2.
  mRangeStart = 0.0f;
  mMinimumSpan = client->getMinimumSpan();
  mRangeEnd = client->getRangeMaximum();
  mHighestLow = mRangeEnd - mMinimumSpan;
  mLowestHigh = mMinimumSpan;
}

// The slider has one set of limits, so the client handled last decides them, and the window is
// opened to the full range.
void AM_View_RangeSlider::connectClient(iRangeSliderClient* client, bool connect) {
  if (!mClients.tie(client, connect)) return;
  takeLimits(client);
  mLowValue = mRangeStart;
  mHighValue = mRangeEnd;
  invalidate();
}

// The exception keeps a client that sent a change from getting it back; null tells all tied
// clients. Slots may be empty.
void AM_View_RangeSlider::notifyClients(const void* except) {
  for (iRangeSliderClient* client : mClients.slots())
    if (client && static_cast<const void*>(client) != except)
      client->rangeChanged(mLowValue, mHighValue);
}

// --- values -----------------------------------------------------------------------------------

void AM_View_RangeSlider::setPortValue(std::int32_t port, float value) { setValue(port, &value); }

// A bound parameter is the authority for its end; the member is used only while the port is
// unbound.
float AM_View_RangeSlider::getLowValue() {
  return mPorts[kMinPort].parameter ? getValue(kMinPort) : mLowValue;
}

float AM_View_RangeSlider::getHighValue() {
  return mPorts[kMaxPort].parameter ? getValue(kMaxPort) : mHighValue;
}

// Gives the place along the track, 0 at the low end and 1 at the high end. A bound port is
// measured against its own parameter's limits, an unbound one against the client's range.
float AM_View_RangeSlider::position(std::int32_t port, float unboundValue) {
  if (const ParameterInfo* p = mPorts[port].parameter) {
    // A parameter with equal limits has no span to divide by.
    if (p->maxValue == p->minValue) return 0.0f;
    return std::clamp((getValue(port) - p->minValue) / (p->maxValue - p->minValue), 0.0f, 1.0f);
  }
  const float range = mRangeEnd - mRangeStart;
  return range != 0.0f ? unboundValue / range : 0.0f;
}

float AM_View_RangeSlider::getLowPosition() { return position(kMinPort, mLowValue); }

float AM_View_RangeSlider::getHighPosition() { return position(kMaxPort, mHighValue); }

// The handles lie outside the window's edges, so the track loses one thickness at each end: a
// height of 103 with handles of 6 leaves 91. The result can be zero or negative, and callers have
// to allow for that.
float AM_View_RangeSlider::travel() const {
  return (mVertical ? mBounds.height : mBounds.width) - 2.0f * mThickness;
}

float AM_View_RangeSlider::valueAtPoint(const AM_Point& point) const {
  const float t = travel();
  // Shorter than its two handles: no travel to divide by.
  if (t <= 0.0f) return mRangeStart;
  const float range = mRangeEnd - mRangeStart;
  // Screen y grows downwards while values grow upwards, so the distance is taken from the bottom
  // of the track. Points over the handles give values outside the range; the caller has to limit
  // them.
  if (mVertical) return range * ((mBounds.y + mBounds.height - mThickness) - point.y) / t;
  return range * (point.x - (mBounds.x + mThickness)) / t;
}

// Moves the window on behalf of a sender, which is left out of the notification. With both ends
// bound, a request outside the parameters' limits is refused as a whole; otherwise the window is
// pushed back inside the range.
void AM_View_RangeSlider::setRange(float low, float high, const void* sender) {
  // A client that calls may have new limits, so they are read again before the request is checked
  // against them.
  for (iRangeSliderClient* client : mClients.slots())
    if (client && static_cast<const void*>(client) == sender) takeLimits(client);
  const ParameterInfo* minParameter = mPorts[kMinPort].parameter;
  const ParameterInfo* maxParameter = mPorts[kMaxPort].parameter;
  if (minParameter && maxParameter) {
    if (low < minParameter->minValue || high > maxParameter->maxValue) return;
    setPortValue(kMinPort, low);
    setPortValue(kMaxPort, high);
    mLowValue = low;
    mHighValue = high;
    notifyClients(sender);
    return;
  }
  // This is the width of the present window, not of the request. In a range of 10 with the window
  // at 2 to 5, a request for -1 to 2 becomes 0 to 3.
  const float width = mHighValue - mLowValue;
  if (low < mRangeStart) {
    low = mRangeStart;
    high = mRangeStart + width;
  }
  if (high > mRangeEnd) {
    high = mRangeEnd;
    low = mRangeEnd - width;
  }
  // Still outside after the shifts means the window is wider than the range: a width of 12 in a
  // range of 10 ends with low at -2. The old window then stays.
  if (low < 0.0f || high > mRangeEnd) return;
  mLowValue = low;
  mHighValue = high;
  notifyClients(sender);
  invalidate();
}

// Does its work only when both the zoom and the scroll port are bound, since the two values
// describe the window together.
void AM_View_RangeSlider::updateZoomAndScroll() {
  const ParameterInfo* scroll = mPorts[kScrollPort].parameter;
  if (!mPorts[kZoomPort].parameter || !scroll) return;
  const float range = mRangeEnd - mRangeStart;
  if (range <= 0.0f) return;
  // The logarithm needs a width above zero and the scroll quotient needs one short of the full
  // range, hence a limit on each side.
  const float w = std::min(std::max(mHighValue - mLowValue, range * 0.0001f), range - 0.0001f);
  // Zoom counts doublings: a window of 2.5 in a range of 10 is a quarter of it and gives 2.
  setPortValue(kZoomPort, std::log2(range / w));
  // Scroll is the low end's share of the room left for moving, mapped to the parameter's limits.
  // With the low end at 3 and 10 - 2.5 = 7.5 of room, it is 0.4 of the way.
  setPortValue(kScrollPort,
               mLowValue / (range - w) * (scroll->maxValue - scroll->minValue) + scroll->minValue);
}

// --- geometry ---------------------------------------------------------------------------------

AM_View_RangeSlider::Edges AM_View_RangeSlider::edges() {
  const AM_Rect& b = mBounds;
  // A slider shorter than its handles gets a track of length zero here.
  const float t = std::max(travel(), 0.0f), T = mThickness;
  const float lowPosition = getLowPosition(), highPosition = getHighPosition();
  Edges e;
  if (mVertical) {
    // With the top at 0, a height of 103 and handles of 6, position 0 lies at y = 97 and position
    // 1 at y = 6. The low handle then covers 97 to 103, the high one 0 to 6, and the bar the 91
    // pixels between.
    const float ql = b.y + T + (1.0f - lowPosition) * t, qh = b.y + T + (1.0f - highPosition) * t;
    e.low = AM_Rect{b.x, ql, b.width, T};
    e.high = AM_Rect{b.x, qh - T, b.width, T};
    e.bar = ordered(b.x, qh, b.x + b.width, ql);
  } else {
    const float pl = b.x + T + lowPosition * t, ph = b.x + T + highPosition * t;
    e.low = AM_Rect{pl - T, b.y, T, b.height};
    e.high = AM_Rect{ph, b.y, T, b.height};
    e.bar = ordered(pl, b.y, ph, b.y + b.height);
  }
  return e;
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_RangeSlider::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A press ends a running slide. The speed is cleared as well, so a non-zero speed later on means
  // that this press started a slide.
  stopAutoSlide();
  mSlideSpeed = 0.0f;
  const float c = axis(point);
  const Edges e = edges();
  const float lowCentre = mVertical ? e.low.y + e.low.height * 0.5f : e.low.x + e.low.width * 0.5f;
  const float highCentre =
      mVertical ? e.high.y + e.high.height * 0.5f : e.high.x + e.high.width * 0.5f;
  const float toLow = std::fabs(c - lowCentre), toHigh = std::fabs(c - highCentre);
  // The nearer handle wins, the low one on a tie, but only within the glue distance of its centre.
  if (toLow <= toHigh)
    mDragMode = toLow < mGlue ? kDragLow : kDragNothing;
  else
    mDragMode = toHigh < mGlue ? kDragHigh : kDragNothing;
  const bool inBar = rectContainsPoint(e.bar, point);
  // Tested after the handles and overrides them, so with this property set a press inside the bar
  // moves the whole window even close to a handle.
  if (mDragMiddle && inBar) mDragMode = kDragWindow;
  if (mSlidable && mDragMode == kDragNothing) {
    // One window width is the distance of the slide, so the window pages towards the press.
    const float width = mHighValue - mLowValue;
    // The low side lies left, or below (greater y) in a vertical slider.
    const bool beyondLow = mVertical ? c > lowCentre : c < lowCentre;
    const bool beyondHigh = mVertical ? c < highCentre : c > highCentre;
    if (beyondLow)
      startAutoSlide(-width);
    else if (beyondHigh)
      startAutoSlide(width);
  }
  // A press outside the bar ends the zoom toggle, so the next double click on the bar saves the
  // window afresh.
  if (!inBar) mZoomToggled = false;
  // The drag adds the whole travel to these values at each step, so limits and rounding met on the
  // way do not build up.
  mLowAtPress = getLowValue();
  mHighAtPress = getHighValue();
  // The ends move from where they were at the press, along the track.
  mDrag.press(point, mVertical ? AM_ValueDrag::Axis::kUp : AM_ValueDrag::Axis::kRight);
  mDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
  mPressed = true;
  return true;
}

void AM_View_RangeSlider::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const float t = travel();
  // Pixels become value units through the range less the minimum span. With a range of 10, a span
  // of 2 and a track of 100, a movement of 25 gives 2.
  float d = t > 0.0f ? (mRangeEnd - mLowestHigh) * mDrag.travel(point) / t : 0.0f;
  d *= AM_ValueDrag::fineFactor(mDrag.fine());
  const bool moveLow = mDragMode == kDragWindow || mDragMode == kDragLow;
  const bool moveHigh = mDragMode == kDragWindow || mDragMode == kDragHigh;
  // The end that leads in the direction of movement goes first. If it meets the end of the range,
  // d is cut to what it could really move, and the other end follows by that amount. A window of 1
  // to 4 dragged by -3 stops at 0 to 3 and keeps its width.
  if (d < 0.0f) {
    float low = mLowAtPress;
    if (moveLow) {
      low = mLowAtPress + d;
      if (low < mRangeStart) {
        low = mRangeStart;
        d = mRangeStart - mLowAtPress;
      }
      setPortValue(kMinPort, low);
      mLowValue = low;
    }
    if (moveHigh) {
      // The high end keeps the minimum span above the low end: the newly placed one when the
      // window moves, the one from the press when only the high end does.
      const float floor = (mDragMode == kDragWindow ? low : mLowAtPress) + mMinimumSpan;
      const float high = std::max({mHighAtPress + d, floor, mLowestHigh});
      setPortValue(kMaxPort, high);
      mHighValue = high;
    }
  } else {
    // The mirror image for upward movement, with the high end leading. In a range of 10, a window
    // of 6 to 9 dragged by 3 stops at 7 to 10.
    float high = mHighAtPress;
    if (moveHigh) {
      high = mHighAtPress + d;
      if (high > mRangeEnd) {
        high = mRangeEnd;
        d = mRangeEnd - mHighAtPress;
      }
      setPortValue(kMaxPort, high);
      mHighValue = high;
    }
    if (moveLow) {
      const float ceiling = (mDragMode == kDragWindow ? high : mHighAtPress) - mMinimumSpan;
      const float low = std::min({mLowAtPress + d, ceiling, mHighestLow});
      setPortValue(kMinPort, low);
      mLowValue = low;
    }
  }
  notifyClients(nullptr);
  updateZoomAndScroll();
  invalidate();
}

void AM_View_RangeSlider::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mPressed = false;
}

bool AM_View_RangeSlider::mouseWheel(float amount, std::uint32_t modifiers) {
  mZoomToggled = false;
  // Changes from the wheel during a press would be overwritten, because the drag works from the
  // values at the press.
  if (mPressed) return true;
  float shift = (mRangeEnd - mLowestHigh) * amount / 100.0f;
  shift *= AM_ValueDrag::fineFactor(AM_ValueDrag::fineAsked(modifiers));
  // Passing the slider itself as sender leaves out no client, so the tied clients learn of the
  // move.
  setRange(getLowValue() + shift, getHighValue() + shift, this);
  updateZoomAndScroll();
  return true;
}

void AM_View_RangeSlider::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // True when the press before began a slide. The double click replaces it with a direct jump that
  // centres the window on the point.
  if (mSlidable && mDragMode == kDragNothing && mSlideSpeed != 0.0f) {
    stopAutoSlide();
    const float width = mHighValue - mLowValue, v = valueAtPoint(point);
    float low = v - width * 0.5f, high = v + width * 0.5f;
    // The window is shifted, not cut: in a range of 10 with a width of 4, a click at 9 asks for 7
    // to 11 and gets 6 to 10.
    if (high > mRangeEnd) high = mRangeEnd, low = mRangeEnd - width;
    if (low < mRangeStart) low = mRangeStart, high = mRangeStart + width;
    setRange(low, high, this);
  } else if (rectContainsPoint(edges().bar, point)) {
    // Double clicks on the bar alternate between the full range and the window saved before it.
    // The wheel and a press outside the bar reset the toggle.
    if (mZoomToggled) {
      mZoomToggled = false;
      setRange(mSavedLow, mSavedHigh, this);
    } else {
      mSavedLow = mLowValue;
      mSavedHigh = mHighValue;
      mZoomToggled = true;
      setRange(mRangeStart, mRangeEnd, this);
    }
  }
  updateZoomAndScroll();
}

// --- automatic slide --------------------------------------------------------------------------

void AM_View_RangeSlider::startAutoSlide(float distance) {
  AM_STD::debugPrintf("startAutoSlide %f", double(distance));
  mSlideSpeed = distance;
  // The target is where the high end has to arrive, in both directions, and stops at the end of
  // the range.
  mSlideTarget = std::min(mHighValue + distance, mRangeEnd);
  // Sliding down, the low end meets the range first. A window of 2 to 5 sent by -3 would start at
  // -1, so the target becomes 3 and the window lands at 0 to 3.
  if (mLowValue + distance < mRangeStart) mSlideTarget = mHighValue + (mRangeStart - mLowValue);
  mSlideWidth = mHighValue - mLowValue;
  if (!isInTimerChain()) setInTimerChain(true);
}

// Only the timer chain is left here; mSlideSpeed keeps its value, and mouseDown and autoSlideStep
// clear it themselves.
void AM_View_RangeSlider::stopAutoSlide() { setInTimerChain(false); }

void AM_View_RangeSlider::autoSlideStep() {
  if (mSlideSpeed == 0.0f) return;
  // Each step covers 16 percent of the distance, so a slide that meets no limit ends on the
  // seventh step.
  const float step = mSlideSpeed * 0.16f;
  float low = mLowValue + step, high = mHighValue + step;
  // The comparison depends on the direction, since a downward slide approaches its target from
  // above.
  const bool passed = mSlideSpeed > 0.0f ? high >= mSlideTarget : high <= mSlideTarget;
  if (passed) {
    // The last step lands exactly on the target, with the width from the start of the slide,
    // instead of overshooting.
    low = mSlideTarget - mSlideWidth;
    high = mSlideTarget;
    stopAutoSlide();
    mSlideSpeed = 0.0f;
  }
  setRange(low, high, this);
  updateZoomAndScroll();
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_RangeSlider::drawHandle(AM_Context* context, const AM_Rect& r, AM_Graphic* graphic,
                                     bool low) {
  // A graphic replaces the triangle entirely. Without one and without a value colour, the handle
  // is not drawn.
  if (graphic) {
    graphic->paint(context, r, 1.0f);
    return;
  }
  AM_Colour* colour = getColour(2);
  if (!colour) return;
  // One leg on the handle's line (the edge facing the bar), the other on the top or right edge
  // ("Flip Triangles": bottom or left).
  AM_Point p[3];
  if (mVertical) {
    // In a vertical slider the low handle lies below the bar, so its line is the top edge; the
    // high handle's is the bottom edge.
    const float line = low ? r.y : r.y + r.height, other = low ? r.y + r.height : r.y;
    const float legX = mFlipTriangles ? r.x : r.x + r.width;
    p[0] = {r.x, line};
    p[1] = {r.x + r.width, line};
    p[2] = {legX, other};
  } else {
    const float line = low ? r.x + r.width : r.x, other = low ? r.x : r.x + r.width;
    const float legY = mFlipTriangles ? r.y + r.height : r.y;
    p[0] = {line, r.y};
    p[1] = {line, r.y + r.height};
    p[2] = {other, legY};
  }
  context->fillPolygonWith(p, 3, colour);
}

void AM_View_RangeSlider::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, b, 1.0f);
  paintBackdrop(context, b, getColour(0), getColour(1), 1.0f);
  const Edges e = edges();
  if (AM_Colour* bar = getColour(3)) {
    context->setPaintColour(bar);
    context->fillRect(e.bar);
  }
  // The handles come last, over the background, the border and the bar.
  drawHandle(context, e.low, getGraphic(1), true);
  drawHandle(context, e.high, getGraphic(2), false);
}
