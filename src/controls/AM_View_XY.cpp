/*
 * Two mouse-driven controls that turn pointer positions into parameter values and draw the stored
 * values back. Both keep four floats per value, in the order minimum, maximum, default, current:
 * binding a port fills the first three, and setParameterValue the fourth. The pad maps a point
 * straight to two values. The range control also holds a target record chosen by the value of its
 * third port; that choice resets the span of both amounts, so dragging, hit testing and drawing
 * all depend on it. Target and axis values are polled by its timer. The double-click step and the
 * typed-code buffer are shared by its instances.
 */
#include "AM_View_XY.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kXYAxisTypes[] = {k_float, k_meta};
// The port numbers are used directly as 0 for X and 1 for Y in the methods below, so the order
// must stay.
const ParameterPortDescription kXYPorts[] = {{0, "X Value", 2, kXYAxisTypes},
                                             {1, "Y Value", 2, kXYAxisTypes}};
// Positions in the name tables are the indices draw passes to getColour and getGraphic; new names
// belong at the end.
const char kXYColourNames[3][32] = {"Background", "Border", "Value"};
const char kXYGraphicNames[2][32] = {"XYBackground", "XYPuck"};

const std::uint32_t kAmountTypes[] = {k_float};
const std::uint32_t kXYTargetTypes[] = {k_target};
// The numbers must match kUpper, kLower and kParam in the class.
const ParameterPortDescription kRangePorts[] = {
    {0, "Upper", 1, kAmountTypes}, {1, "Lower", 1, kAmountTypes}, {2, "Param", 1, kXYTargetTypes}};
const char kRangeColourNames[4][32] = {"Background", "Border", "Value", "MetaLine"};
// Entries 3 and 4 are picked by number in scaleGraphic.
const char kRangeGraphicNames[5][32] = {"MetaRangeBackground", "MetaRangeUpper", "MetaRangeLower",
                                        "MetaUniPolar", "MetaBiPolar"};
// Indexed by the axis digit minus one, so X and Y alternate: axis 1 is X_1, axis 2 is Y_1, axis 8
// is Y_4.
const char* const kAxisNames[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};

// Shared by every MetaRange of the process (all editors run on one thread).
std::int32_t gDoubleClickStep = 0;
// Static because the text entry writes into it after mouseDoubleClick has returned; receive reads
// it when the entry finishes. The size is repeated as 32 in the beginTextInput call.
char gCodeText[32] = {};

}  // namespace

// --- XY ---------------------------------------------------------------------------------------

const AM_ControlTraits AM_View_XY::kTraits{.typeName = "XY",
                                           .designMenuOrder = 550,
                                           .defaultWidth = 167,
                                           .defaultHeight = 167,
                                           .caption = AM_CaptionPlacement::kCentredBelow,
                                           .ports = kXYPorts,
                                           .colourSlots = kXYColourNames,
                                           .graphicSlots = kXYGraphicNames};

AM_View_XY::AM_View_XY(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// Leaves the current value in element 3 alone; that arrives separately through setParameterValue.
// A null parameter keeps the previous range but still reaches the base class.
void AM_View_XY::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (parameter && (port == 0 || port == 1)) {
    float* axis = port == 0 ? mX : mY;
    axis[0] = parameter->minValue;
    axis[1] = parameter->maxValue;
    axis[2] = parameter->defaultValue;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// The local copy is updated before the base class runs. A null value keeps the old position, and
// ports other than the two axes are dropped.
void AM_View_XY::setParameterValue(std::int32_t port, void* value) {
  if (port != 0 && port != 1) return;
  if (value) (port == 0 ? mX : mY)[3] = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_XY::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  // Copies are passed because setValue takes a pointer to a writable value; the stored defaults
  // stay out of its reach.
  float x = mX[2], y = mY[2];
  setValue(0, &x);
  setValue(1, &y);
}

// A context click opens the parameter menu of port 0, the X axis, and leaves the puck where it is.
// Any other press is handled as a drag to that point, so the puck jumps there at once.
bool AM_View_XY::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && mViewMan) {
    viewParts()->menus().beginMenu(this, point, 0);
    buildParameterMenu(0);
    return viewParts()->menus().showMenu();
  }
  mouseDrag(point, modifiers);
  return true;
}

void AM_View_XY::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The travel is 7 units less than the pad, the room taken by the outlined puck in draw, and
  // starts 3 units in. With a width of 167 the travel is 160: a point 43 units from the left edge
  // gives 40 / 160 = 0.25, which is -50 in a range of -100 to 100. Points outside are clamped to
  // the ends.
  const float w = mBounds.width - 7.0f, h = mBounds.height - 7.0f;
  // A pad of 7 units or less has no travel, and the divisions below need a positive one.
  if (w <= 0.0f || h <= 0.0f) return;
  const float nx = std::clamp((point.x - (mBounds.x + 3.0f)) / w, 0.0f, 1.0f);
  const float ny = std::clamp(1.0f - (point.y - (mBounds.y + 3.0f)) / h, 0.0f, 1.0f);
  float x = nx * (mX[1] - mX[0]) + mX[0], y = ny * (mY[1] - mY[0]) + mY[0];
  // Each axis is sent only when it differs from the stored value, so a purely horizontal drag
  // sends nothing for Y.
  if (x != mX[3]) setValue(0, &x);
  if (y != mY[3]) setValue(1, &y);
}

void AM_View_XY::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // Applies the release point too, which may differ from the last drag position.
  mouseDrag(point, modifiers);
}

void AM_View_XY::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool /*relative*/) {
  AM_ViewControl::addChild(child, layerMask, true);
}

void AM_View_XY::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  paintBackdrop(context, b, getColour(0), getColour(1), 0.8f);
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, b, 1.0f);
  // An empty range would divide by zero; the puck then sits at the left or bottom end.
  const float nx = mX[1] != mX[0] ? (mX[3] - mX[0]) / (mX[1] - mX[0]) : 0.0f;
  const float ny = mY[1] != mY[0] ? (mY[3] - mY[0]) / (mY[1] - mY[0]) : 0.0f;
  if (AM_Graphic* puck = getGraphic(1)) {
    // The graphic's own size is taken off the travel, so at 0 and 1 it touches the pad's edges
    // without crossing them. Y is inverted because screen coordinates grow downwards.
    const float gw = puck->getWidth(), gh = puck->getHeight();
    puck->paint(context,
                AM_Rect{b.x + (b.width - gw) * nx, b.y + (b.height - gh) * (1.0f - ny), gw, gh},
                1.0f);
  } else if (AM_Colour* value = getColour(2)) {
    context->setPaintColour(value);
    // A 6 unit square, shifted by half a unit. At nx = 0.5 and width 167 it starts at 80.5, so its
    // middle is at 83.5, the centre of the pad.
    context->strokeRect(AM_Rect{b.x + (b.width - 7.0f) * nx + 0.5f,
                                b.y + (b.height - 7.0f) * (1.0f - ny) + 0.5f, 6.0f, 6.0f},
                        0.8f);
  }
}

// --- MetaRange --------------------------------------------------------------------------------

const AM_ControlTraits AM_View_MetaRange::kTraits{.typeName = "MetaRange",
                                                  .designMenuOrder = 560,
                                                  .defaultWidth = 167,
                                                  .defaultHeight = 167,
                                                  .caption = AM_CaptionPlacement::kCentredBelow,
                                                  .ports = kRangePorts,
                                                  .colourSlots = kRangeColourNames,
                                                  .graphicSlots = kRangeGraphicNames,
                                                  .inTimerChain = true};

AM_View_MetaRange::AM_View_MetaRange(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

std::int32_t AM_View_MetaRange::doubleClickStep() { return gDoubleClickStep; }

bool AM_View_MetaRange::bindAssignment(std::int32_t code) {
  const std::int32_t axis = code / 10, slot = code % 10;
  // The range check alone is not enough: 19 and 20 lie between 11 and 88 but have slots 9 and 0. A
  // valid code such as 23 binds ML23, MR23 and MT23.
  if (code < 11 || code > 88 || axis < 1 || axis > 8 || slot < 1 || slot > 8) return false;
  char name[16];
  AM_STD::sprintf(name, "ML%d%d", axis, slot);
  connectParameter("Upper", "PCore", name, "generic");
  AM_STD::sprintf(name, "MR%d%d", axis, slot);
  connectParameter("Lower", "PCore", name, "generic");
  AM_STD::sprintf(name, "MT%d%d", axis, slot);
  connectParameter("Param", "PCore", name, "generic");
  return true;
}

void AM_View_MetaRange::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  if (code == AM_ViewMessage::kTextInputFinished && (mEditFlags & kFlagEditable)) {
    // Exactly two digits, each 1-8: the axis and the slot.
    const char* text = gCodeText;
    // The digits are checked before conversion, so an empty or malformed entry leaves the bindings
    // as they are. The message goes on to the base class in either case.
    if (std::strlen(text) == 2 && text[0] >= '1' && text[0] <= '8' && text[1] >= '1' &&
        text[1] <= '8')
      bindAssignment((text[0] - '0') * 10 + (text[1] - '0'));
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_MetaRange::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (parameter && port == kUpper) {
    mUpper[0] = parameter->minValue;
    mUpper[1] = parameter->maxValue;
    mUpper[2] = parameter->defaultValue;
    std::int32_t number = 0;
    // The axis is found from the amount's name: ML23 reads as 23, and 23 / 10 = 2 selects Y_1. The
    // slot digit plays no part. The record found here is what timer polls for the offset line.
    if (std::sscanf(parameter->shortName, "ML%d", &number) == 1 && number / 10 >= 1 &&
        number / 10 <= 8 && mViewMan)
      if (AM_View_Interface* provider = viewParts()->values())
        mAxis = provider->findParameter("PCore", kAxisNames[number / 10 - 1]);
  } else if (parameter && port == kLower) {
    mLower[0] = parameter->minValue;
    mLower[1] = parameter->maxValue;
    mLower[2] = parameter->defaultValue;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// For the two amounts the value is stored and passed to the base class. For kParam the value is
// itself a parameter index that selects the target, and a negative one means no target.
void AM_View_MetaRange::setParameterValue(std::int32_t port, void* value) {
  invalidate();
  if (!value) return;
  const float v = *static_cast<const float*>(value);
  if (port == kUpper || port == kLower) {
    (port == kUpper ? mUpper : mLower)[3] = v;
    AM_ViewControl::setParameterValue(port, value);
    return;
  }
  if (port != kParam) return;
  // Without a target the amounts go back to their initial span of -100 to 100 and to zero.
  if (v < 0.0f) {
    mTarget = nullptr;
    for (float* range : {mUpper, mLower}) {
      range[0] = -100.0f;
      range[1] = 100.0f;
      range[2] = range[3] = 0.0f;
    }
    return;
  }
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* target =
      provider ? provider->getParameterInfo(std::int32_t(std::trunc(v)), false) : nullptr;
  // An index that yields no record leaves the previous target and ranges in place.
  if (!target) return;
  mTarget = target;
  // Must follow the assignment of mTarget, which targetValue reads.
  mTargetValue = targetValue();
  // Bipolar means symmetric around zero: -50 to 50 qualifies, 0 to 100 does not. It selects the
  // scale graphic.
  mBipolar = target->maxValue == -target->minValue ? 1 : 0;
  // An amount can move the target across its whole span in either direction: a target from 20 to
  // 120 gives amounts from -100 to 100.
  const float range = target->maxValue - target->minValue;
  for (float* r : {mUpper, mLower}) {
    r[0] = -range;
    r[1] = range;
    r[2] = 0.0f;
  }
  // The amounts span ± the target's range in the editor's copies of their records; a port
  // without a parameter has no record to touch.
  for (std::int32_t p : {kUpper, kLower})
    if (const ParameterInfo* amount = mPorts[p].parameter)
      provider->setParameterCopyRange(amount, -range, range, 0.0f);
  // Amounts kept from a wider target are limited to the new span, after the records have received
  // it: 80 becomes 50 when the range is 50. The base class gets the limited value, so it agrees
  // with the local one.
  for (std::int32_t p : {kUpper, kLower}) {
    float* r = p == kUpper ? mUpper : mLower;
    float clamped = std::clamp(r[3], -range, range);
    r[3] = clamped;
    AM_ViewControl::setParameterValue(p, &clamped);
  }
}

float AM_View_MetaRange::targetValue() const {
  AM_View_Interface* provider = viewInterface();
  return provider && mTarget ? provider->getParameterValue(mTarget->ParamID, false) : 0.0f;
}

void AM_View_MetaRange::setTargetValue(float value) {
  AM_View_Interface* provider = viewInterface();
  if (!provider || !mTarget) return;
  // Stored before the provider is told, so the next timer step sees no change if the provider
  // reports this same value.
  mTargetValue = value;
  provider->view_setParameter(mTarget->ParamID, &value);
  provider->extern_setParameter(mTarget->ParamID, &value, false);
}

// The 3.5 unit margin is half a marker's width, which keeps the triangle inside at both ends. For
// width 167, range -100 to 100 and value 50, the marker is at 3.5 + 160 * 0.75 = 123.5 from the
// left. An empty range puts it at the left end.
float AM_View_MetaRange::markerX(const float (&range)[4]) const {
  const float span = range[1] - range[0];
  const float n = span != 0.0f ? (range[3] - range[0]) / span : 0.0f;
  return mBounds.x + 3.5f + (mBounds.width - 7.0f) * n;
}

AM_Graphic* AM_View_MetaRange::scaleGraphic() const { return getGraphic(mBipolar ? 4 : 3); }

// Places the graphic so that the spot for the target's current value lies on the control's centre
// line. A graphic 200 wide for a target from 0 to 100 at 25 starts 50 units left of the centre.
// Without a target or graphic the rectangle is empty.
AM_Rect AM_View_MetaRange::scaleRect() const {
  AM_Graphic* g = scaleGraphic();
  if (!g || !mTarget) return AM_Rect{};
  const float span = mTarget->maxValue - mTarget->minValue;
  const float n = span != 0.0f ? (mTargetValue - mTarget->minValue) / span : 0.0f;
  const float gw = g->getWidth(), gh = g->getHeight();
  return AM_Rect{mBounds.x + mBounds.width * 0.5f - gw * n,
                 mBounds.y + (mBounds.height - gh) * 0.5f, gw, gh};
}

// Distances are measured to the middle of each marker's base, on the top edge for upper and the
// bottom edge for lower, and compared squared: 100 means within 10 units. The nearer marker wins,
// lower on a tie, and both take precedence over the scale they overlap.
std::int32_t AM_View_MetaRange::partAt(const AM_Point& point) const {
  const float xu = markerX(mUpper), xl = markerX(mLower);
  const float ux = point.x - xu, uy = point.y - mBounds.y;
  const float lx = point.x - xl, ly = point.y - (mBounds.y + mBounds.height);
  const float du = ux * ux + uy * uy, dl = lx * lx + ly * ly;
  if (dl > du && du < 100.0f) return kUpperMarker;
  if (dl <= du && dl < 100.0f) return kLowerMarker;
  if (mTarget && scaleGraphic() && rectContainsPoint(scaleRect(), point)) return kScale;
  return -1;
}

// Records what was grabbed and the value and limits the drag starts from. When no part is hit,
// mGrabbed becomes -1, which makes mouseDrag do nothing.
bool AM_View_MetaRange::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mDrag.press(point, AM_ValueDrag::Axis::kRight);
  mDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
  mGrabbed = partAt(point);
  switch (mGrabbed) {
    case kUpperMarker:
      mDragStart = mUpper[3], mDragMin = mUpper[0], mDragMax = mUpper[1];
      return true;
    case kLowerMarker:
      mDragStart = mLower[3], mDragMin = mLower[0], mDragMax = mLower[1];
      return true;
    case kScale:
      // Read afresh, since the value polled by timer may be out of date. mTarget is set here,
      // because partAt reports the scale only with a target.
      mTargetValue = targetValue();
      mDragStart = mTargetAtPress = mTargetValue;
      mDragMin = mTarget->minValue, mDragMax = mTarget->maxValue;
      return true;
    default:
      return false;
  }
}

void AM_View_MetaRange::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mGrabbed < 0) return;
  const float travel = mBounds.width - 7.0f;
  float value;
  const float moved = mDrag.travel(point);
  // Fine dragging counts whole units from the press at 0.01 each: a start of 10 moved by 12.6
  // rounds to 13 and gives 10.13. The sign is reversed for the scale, because pulling it right
  // brings lower values under the centre line.
  if (mDrag.fine()) {
    const float v = std::floor(moved + 0.5f);
    value = std::clamp(mDragStart + (mGrabbed == kScale ? -v : v) * 0.01f, mDragMin, mDragMax);
  } else if (mGrabbed == kScale) {
    if (moved == 0.0f || travel <= 0.0f) return;
    const float span = mTarget->maxValue - mTarget->minValue;
    // Calculated from the value at the press, not the last one, so rounding does not add up and
    // returning to the press point's neighbourhood restores the value. With a travel of 160 and a
    // span of 100, moving 16 right lowers the target by 10.
    value =
        std::clamp(mTargetAtPress - span / travel * moved, mTarget->minValue, mTarget->maxValue);
    if (value == mTargetValue) return;
  } else {
    // A marker follows the pointer's absolute position, unlike the scale, which moves relative to
    // the press.
    const float t =
        travel > 0.0f ? std::clamp((point.x - (mBounds.x + 3.0f)) / travel, 0.0f, 1.0f) : 0.0f;
    const float* r = mGrabbed == kUpperMarker ? mUpper : mLower;
    value = t * (r[1] - r[0]) + r[0];
    if (value == r[3]) return;
  }
  if (mGrabbed == kScale)
    setTargetValue(value);
  else
    setValue(mGrabbed == kUpperMarker ? kUpper : kLower, &value);
  invalidate();
}

void AM_View_MetaRange::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (mEditFlags & kFlagEditable) {
    gCodeText[0] = 0;
    if (mViewMan) viewParts()->textEntry().beginTextInput(this, gCodeText, 32, nullptr, false);
    return;
  }
  // Without a target there is no range to sweep, so the step falls back to the one that sends the
  // defaults.
  if (!mTarget) gDoubleClickStep = 0;
  const float v = targetValue();
  float upper = mUpper[2], lower = mLower[2];
  // The amounts are offsets from the target's present value. For a target from 0 to 100 at 30,
  // upper becomes -30 and lower 70, which reach exactly its two limits; the next step swaps them.
  if (gDoubleClickStep == 1 && mTarget) {
    upper = mTarget->minValue - v;
    lower = mTarget->maxValue - v;
  } else if (gDoubleClickStep == 2 && mTarget) {
    lower = mTarget->minValue - v;
    upper = mTarget->maxValue - v;
  }
  setValue(kUpper, &upper);
  setValue(kLower, &lower);
  gDoubleClickStep = (gDoubleClickStep + 1) % 3;
}

bool AM_View_MetaRange::mouseEntered(const AM_Point& point) {
  // Entering directly over a marker counts as hovering it, without waiting for the next move.
  mouseHover(point);
  return true;
}

void AM_View_MetaRange::mouseHover(const AM_Point& point) {
  const std::int32_t part = partAt(point);
  // Sends an amount once when the pointer reaches its marker, not on every move. mouseExited
  // resets mHovered, so coming back sends it again.
  if (part == mHovered) return;
  mHovered = part;
  if (part == kUpperMarker) sendParameterValue(kUpper, &mUpper[3]);
  if (part == kLowerMarker) sendParameterValue(kLower, &mLower[3]);
}

// Does nothing while hidden or without a target; the offset line that needs the axis value is
// drawn only with a target as well.
void AM_View_MetaRange::timer() {
  if (!isVisible(true) || !mTarget || !mViewMan) return;
  AM_View_Interface* provider = viewParts()->values();
  if (!provider) return;
  bool changed = false;
  const float target = provider->getParameterValue(mTarget->ParamID, false);
  if (target != mTargetValue) mTargetValue = target, changed = true;
  if (mAxis) {
    const float axis = provider->getParameterValue(mAxis->ParamID, false);
    if (axis != mAxisValue) mAxisValue = axis, changed = true;
  }
  if (changed) invalidate();
}

bool AM_View_MetaRange::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Tag 0 is reported as handled without reaching the base class.
  if (ownerTag == 0) return true;
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_MetaRange::addChild(AM_ViewControl* child, std::uint32_t layerMask,
                                 bool /*relative*/) {
  AM_ViewControl::addChild(child, layerMask, true);
}

void AM_View_MetaRange::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  // The border is left out here and painted after the scale, which would otherwise cover it.
  paintBackdrop(context, b, getColour(0), nullptr, 0.8f);
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, b, 1.0f);
  const float cx = b.x + b.width * 0.5f, cy = b.y + b.height * 0.5f;
  if (mTarget) {
    if (AM_Graphic* scale = scaleGraphic()) {
      const AM_Rect r = scaleRect();
      // Both edges are rounded down to whole device pixels and the size is taken from the rounded
      // edges, so the sliding graphic stays on the pixel grid. At scale 2, 10.3 becomes
      // floor(20.6) / 2 = 10. A scale of zero or less is replaced by 1 to keep the division valid.
      const float s = context->getScale() > 0.0f ? context->getScale() : 1.0f;
      auto pixel = [s](float v) { return std::floor(v * s) / s; };
      const float left = pixel(r.x), top = pixel(r.y);
      scale->paint(context,
                   AM_Rect{left, top, pixel(r.x + r.width) - left, pixel(r.y + r.height) - top},
                   1.0f);
    }
    if (AM_Colour* line = getColour(3); line && mAxis) {
      const float p = mAxisValue;
      // The sign of the axis value selects the amount, as a fraction of its limit. The lower one
      // is divided by its negative minimum, so a positive amount still draws to the right: 50 /
      // -100 = -0.5, times an axis value of -100 is 50. The factor 0.005 turns that into a quarter
      // of the travel, so a full amount at 100 reaches half of it.
      const float a = p < 0.0f ? (mLower[0] != 0.0f ? mLower[3] / mLower[0] : 0.0f)
                               : (mUpper[1] != 0.0f ? mUpper[3] / mUpper[1] : 0.0f);
      context->setPaintColour(line);
      context->drawLine({cx, cy}, {cx + a * p * 0.005f * (b.width - 7.0f), cy}, 0.8f);
    }
  }
  if (AM_Colour* border = getColour(1)) {
    paintBackdrop(context, b, nullptr, border, 0.8f);
    context->drawLine({cx, b.y + 0.5f}, {cx, b.y + b.height - 0.5f}, 0.8f);
  }
  if (AM_Colour* value = getColour(2)) {
    const float xu = markerX(mUpper), xl = markerX(mLower);
    // The triangles point at the middle from the top and bottom edges, and are filled last so that
    // they stay visible over the scale and lines.
    const AM_Point upper[3] = {{xu - 3.5f, b.y}, {xu, cy}, {xu + 3.5f, b.y}};
    const AM_Point lower[3] = {{xl + 3.5f, b.y + b.height}, {xl, cy}, {xl - 3.5f, b.y + b.height}};
    context->fillPolygonWith(upper, 3, value);
    context->fillPolygonWith(lower, 3, value);
  }
}
