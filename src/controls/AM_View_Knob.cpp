/*
 * Turns one parameter into a rotary control: port 0 holds the value, and an optional Menu port can
 * name what the knob currently stands for or switch it off. Drawing reduces the value to a
 * position from 0 to 1 that picks the frame of up to three stacked graphics, or places the pointer
 * on a 300 degree sweep. A press stores the start value and the fine flag in the shared drag
 * helper, and later drag points are turned into a new value by one routine that also handles
 * snapping, stepping and limits. The wheel reuses that routine, either inside a held gesture or
 * through a simulated press at the centre. Port ranges must be connected first, because position,
 * angle and step arithmetic use them.
 */
#include "AM_View_Knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "AM_View_KnobInt.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;
using namespace knob_common;
using AM_ViewMessage::kGroupControls;

// One flag shared by the knobs: mouseDown clears it on a press that starts no matrix drag and sets
// it again when the press jumps to an angle, and dragTo reads it to choose between angle and
// travel mode.
bool AM_View_Knob::sAngleDragActive = false;

namespace {

const std::uint32_t kKnobValueTypes[] = {k_float, k_meta};
const std::uint32_t kKnobMenuTypes[] = {k_int};
const ParameterPortDescription kKnobPorts[] = {{0, "Knob Value", 2, kKnobValueTypes},
                                               {1, "Menu", 1, kKnobMenuTypes}};

constexpr float kKnobPi = 3.14159265358979f;

// Half away from zero, to hundredths.
float knobRoundHundredths(float v) {
  // The negative branch rounds the magnitude, so 0.125 gives 0.13 and -0.125 gives -0.13; a plain
  // floor(v * 100 + 0.5) would turn the second into -0.12.
  return float(v >= 0.0f ? std::floor(double(v) * 100.0 + 0.5) / 100.0
                         : -std::floor(-double(v) * 100.0 + 0.5) / 100.0);
}

// The finite test is needed because trunc of infinity equals infinity, which would otherwise count
// as whole.
bool isWhole(float v) { return std::isfinite(v) && v == std::trunc(v); }

}  // namespace

const AM_ControlTraits AM_View_Knob::kTraits{.typeName = "Knob",
                                             .designMenuOrder = 10,
                                             .defaultWidth = 48,
                                             .defaultHeight = 48,
                                             .caption = AM_CaptionPlacement::kCentredBelow,
                                             .ports = kKnobPorts,
                                             .graphicSlots = kKnobGraphicSlots,
                                             .takesWheelGestures = true};

AM_View_Knob::AM_View_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ModClient(viewMan, bounds) {
  setup(kTraits);
  makeBlendProperties(mProperties, &mForeGroundBlend, &mPointerBlend);
  mProperties[2] = AM_View_Property::makeBool("pointerNeedsRotation", &mPointerNeedsRotation, true);
  mProperties[3] = AM_View_Property::makeBool("backgroundNeedsValue", &mBackgroundNeedsValue, true);
  mProperties[4] = AM_View_Property::makeFloat("customScale", &mCustomScale, 0, 10, 0, 0.01f);
  mProperties[5] = AM_View_Property::makeFloat("customSnap", &mCustomSnap, 0, 10, 0, 0.01f);
  mProperties[6] = AM_View_Property::makeFloat("radialExtent", &mRadialExtent, -0.5f, 3, 0, 0.01f);
  mProperties[7] = AM_View_Property::makeFloat("quantize step", &mQuantiseMod, 0, 20, 0, 0.1f);
  mProperties[8] = AM_View_Property::makeBool("use modulo", &mUseModulo, false);
  mProperties[9] = AM_View_Property::makeInt("normedMouseTravel", &mNormedMouseTravel, 0, 100, 0);
  mProperties[10] =
      AM_View_Property::makeFloat("MatrixRingRadius", &mMatrixRingRadius, 1, 99, 95, 1);
  mProperties[11] =
      AM_View_Property::makeFloat("MatrixRingWidth", &mMatrixRingWidth, 1, 99, 4, 0.2f);
}

// The indices run through the base's properties first and then the knob's own, which are rebased
// to start at 0. An index past the end gives null.
AM_View_Property* AM_View_Knob::propertyAt(std::int32_t index) {
  if (index < kSpotPropertyCount) return AM_View_ModClient::propertyAt(index);
  index -= kSpotPropertyCount;
  return index < kOwnPropertyCount ? &mProperties[index] : nullptr;
}

// Copies settings to another knob and does nothing for a control of a different type. Value, range
// and menu state are left alone, since the target gets those from its own ports.
void AM_View_Knob::copyPropertiesTo(AM_ViewControl* other) {
  auto* knob = dynamic_cast<AM_View_Knob*>(other);
  if (!knob) return;
  copySpotTo(knob);
  knob->mCustomScale = mCustomScale;
  knob->mCustomSnap = mCustomSnap;
  knob->mRadialExtent = mRadialExtent;
  knob->mQuantiseMod = mQuantiseMod;
  knob->mUseModulo = mUseModulo;
  knob->mNormedMouseTravel = mNormedMouseTravel;
  knob->mPointerSize = mPointerSize;
  knob->mPointerRadius = mPointerRadius;
  knob->mForeGroundBlend = mForeGroundBlend;
  knob->mPointerBlend = mPointerBlend;
  knob->mTouchSelect = mTouchSelect;
  knob->mPointerNeedsRotation = mPointerNeedsRotation;
  knob->mBackgroundNeedsValue = mBackgroundNeedsValue;
  knob->mMatrixRingRadius = mMatrixRingRadius;
  knob->mMatrixRingWidth = mMatrixRingWidth;
}

// --- ports and values -----------------------------------------------------------------------

float AM_View_Knob::range() const {
  // Equal ends give 1 instead of 0, so callers can divide by the result without a check.
  const float r = mMaxValue - mMinValue;
  return r == 0.0f ? 1.0f : r;
}

// Takes over the range of the connected parameter before the base class handles the connection. A
// null parameter skips both branches, so the previous range and names stay in place.
void AM_View_Knob::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (port == 0 && parameter) {
    mMinValue = parameter->minValue;
    mMaxValue = parameter->maxValue;
    mDefaultValue = parameter->defaultValue;
    mWheelStep = wheelStepForRange(mMaxValue - mMinValue);
  } else if (port == 1 && parameter) {
    mMenuMin = parameter->minValue;
    mMenuMax = parameter->maxValue;
    mMenuDefault = parameter->defaultValue;
    // Entry k of the table names the Menu value mMenuMin + k; currentMenuName, applyMenuValue and
    // openMenuList all index it that way.
    mMenuNames = valueNameTable(*this, *parameter, mMenuMin,
                                std::trunc(double(mMenuMax) - double(mMenuMin)));
  }
  AM_View_ModClient::connectParameterPort(port, parameter);
}

// With mMenuMin 1 and a Menu value of 3 the name is entry 2. Apart from the "..." fallback, the
// pointer leads into mMenuNames, so it must not be kept across a reconnection of port 1.
const char* AM_View_Knob::currentMenuName() const {
  if (!mMenuActive || mMenuNames.empty()) return "...";
  // The test below is written as !(k >= 0.0) so that a NaN is rejected too, before k is cast to an
  // index.
  const double k = std::trunc(double(mMenuValue) - double(mMenuMin));
  if (!(k >= 0.0) || k >= double(mMenuNames.size())) return "...";
  return mMenuNames[std::size_t(k)].data();
}

// Decides whether the knob is active. Without a name table it is active whatever the value; with
// one, the entry spelled exactly "none" turns it off.
void AM_View_Knob::applyMenuValue(float menuValue) {
  mMenuValue = menuValue;
  const double k = std::trunc(double(mMenuValue) - double(mMenuMin));
  // A value outside the declared range names nothing: the knob is off and captions "...".
  if (mMenuNames.empty())
    mMenuActive = true;
  else if (!(k >= 0.0) || k >= double(mMenuNames.size()))
    mMenuActive = false;
  else
    mMenuActive = std::strcmp(mMenuNames[std::size_t(k)].data(), "none") != 0;
  // The active flag has to be settled before this point, because currentMenuName reads it: a knob
  // set to "none" gets the caption "...", not "none".
  if (AM_ViewControl* child = firstChildControl()) {
    setCaptionText(currentMenuName());
    child->invalidate();
  }
}

// Port 1 goes through applyMenuValue before the base class sees it, and a null value there keeps
// the current menu state.
void AM_View_Knob::setParameterValue(std::int32_t port, void* value) {
  if (port == 1) {
    if (value) applyMenuValue(*static_cast<const float*>(value));
    AM_View_ModClient::setParameterValue(port, value);
    invalidate();
    return;
  }
  AM_View_ModClient::setParameterValue(port, value);
  // The value is read again from the interface by parameter id and converted, in place of using
  // the pointer passed in. Without a parameter or an interface, mValue stays as the base call left
  // it.
  if (port == 0)
    if (const ParameterInfo* p = getParamInfo(0))
      if (AM_View_Interface* provider = viewInterface())
        mValue = convertValue(0, 1, provider->getParameterValue(p->ParamID, false));
}

void AM_View_Knob::setKnobValue(float v) { setValue(0, &v); }

void AM_View_Knob::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  AM_View_ModClient::addChild(child, layerMask, relative);
  // The caption's text comes from the knob: the current Menu name.
  if (!mMenuNames.empty() && child) knob_common::showNameInCaption(*child, currentMenuName());
}

bool AM_View_Knob::acceptsKeyControl() {
  return mMenuActive ? AM_View_ModClient::acceptsKeyControl() : false;
}

// Appends the port 0 parameter if it can be assigned, without clearing the list. Meters, chunks
// and targets are left out, and so is a parameter with equal ends, which has nothing to move.
void AM_View_Knob::getMidiAssignedParameters(std::vector<const ParameterInfo*>& out) {
  const ParameterInfo* p = getParamInfo(0);
  if (!p) return;
  const std::uint32_t kind = valueKind(p->valueType);
  if (kind == k_meter || kind == k_chunk || kind == k_target) return;
  if (refusesMidiLearn(*p)) return;
  if (p->minValue == p->maxValue) return;
  out.push_back(p);
}

bool AM_View_Knob::mouseEntered(const AM_Point& /*point*/) {
  const ParameterInfo* p = getParamInfo(0);
  if (p && isInternal(*p)) return false;
  // A converted copy is published, so mValue itself keeps its own scale.
  float shown = convertValue(0, 0, mValue);
  publishValueInfo(0, &shown);
  return true;
}

// --- drawing --------------------------------------------------------------------------------

float AM_View_Knob::drawingPosition() const {
  // Maps mValue to 0..1 for the graphics. Modulo and step settings change only what is shown here;
  // mValue is not touched.
  float r = range();
  float q = mQuantiseMod;
  float v = mValue;
  if (mUseModulo && q != 0.0f) {
    // One cycle of length q is stretched over the whole range, and the wrap further down drops the
    // full cycles. With range 0..100, q 25 and value 30, v is 120, p is 1.2 and the wrap leaves
    // 0.2, which is 5 / 25. Clearing q afterwards skips the step branch.
    v = r * mValue / q;
    q = 0.0f;
  } else if (mUseModulo) {
    q = 0.0f;
  }
  float p = (v - mMinValue) / r;
  if (q != 0.0f) {
    if (mMinValue > 0.0f) {
      float upper = std::trunc((r + mMaxValue) / q + 0.5f) * q - std::trunc(r);
      float lower = std::trunc((r + mMinValue) / q + 0.5f) * q - std::trunc(r);
      if (upper > mMaxValue) upper -= q;
      if (lower < mMinValue) lower += q;
      r = upper - lower;
      if (r == 0.0f) r = 1.0f;
    } else {
      // Whole steps: the thresholds min + q, min + 2q, ... that the value exceeds. With fewer than
      // two steps in the range the one step spans the scale.
      const double steps = std::trunc(double(range()) / double(q)) - 1.0;
      // For range 0..10 and q 2 there are 4 steps of 0.25. Value 5 gives ceil(2.5) - 1 = 2 steps
      // passed, so 0.5; value 4 gives ceil(2) - 1 = 1, so 0.25, because a threshold counts once it
      // is exceeded, not when it is met.
      const double perStep = steps > 0.0 ? 1.0 / steps : 1.0;
      const double passed = std::max(0.0, std::ceil((double(mValue) - mMinValue) / q) - 1.0);
      p = float(std::min(1.0, passed * perStep));
    }
  }
  // Wraps into the span above 0 up to and including 1, so a completed cycle shows as full rather
  // than empty. The -1e6 bound stops a far negative position from looping for very long.
  if (mUseModulo && mPorts && mPorts[0].parameter) {
    while (p > 1.0f) p -= 1.0f;
    while (p <= 0.0f && std::isfinite(p) && p > -1e6f) p += 1.0f;
  }
  // Pins the two ends after wrapping and stepping: a modulo knob at value 0 in a range from 0
  // would otherwise have been wrapped from 0 to 1. The minimum is tested second, so it wins when
  // both ends are equal.
  if (mValue == mMaxValue) p = 1.0f;
  if (mValue == mMinValue) p = 0.0f;
  // An inactive knob rests at the position of its default value, whatever mValue holds.
  if (!mMenuActive) p = (mDefaultValue - mMinValue) / r;
  return std::isfinite(p) ? p : 0.0f;
}

// Paints slot 0, then 1, then 2 over one another, with the modulation spot on top. A slot without
// a graphic is skipped.
void AM_View_Knob::draw(AM_Context* context) {
  if (!context) return;
  const float p = drawingPosition();
  if (AM_Graphic* g = getGraphic(0)) g->paint(context, mBounds, mBackgroundNeedsValue ? p : 1.0f);
  if (AM_Graphic* g = getGraphic(1)) {
    BlendScope blend(context, mForeGroundBlend);
    g->paint(context, mBounds, p);
  }
  if (AM_Graphic* g = getGraphic(2)) {
    BlendScope blend(context, mPointerBlend);
    if (mPointerNeedsRotation) {
      // Position 0.5 points straight up, 0 lies at -150 degrees and 1 at +150, so 0.75 gives 75
      // degrees clockwise. The pointer graphic is moved along this circle and is not itself
      // turned.
      const float a = (p - 0.5f) * 300.0f * kKnobPi / 180.0f;
      // The size is a percentage of the width and the radius a percentage of half the width: at
      // width 48, size 10 gives a side of 4.8 and radius 50 gives 12.
      const float side = mBounds.width * mPointerSize / 100.0f;
      const float r = mBounds.width * mPointerRadius / 200.0f;
      const float cx = mBounds.x + mBounds.width / 2.0f + r * std::sin(a);
      const float cy = mBounds.y + mBounds.height / 2.0f - r * std::cos(a);
      g->paint(context, AM_Rect{cx - side / 2.0f, cy - side / 2.0f, side, side}, 1.0f);
    } else {
      g->paint(context, mBounds, p);
    }
  }
  drawMatrixSpot(context);
}

// Strokes an arc from the current value to where the modulation depth would take it.
// mLastRingPoints stays 0 unless an arc was really drawn.
void AM_View_Knob::drawModulationRing(AM_Context* context, float depth, bool /*halve*/,
                                      AM_Colour* outer, AM_Colour* inner) {
  mLastRingPoints = 0;
  if (!context) return;
  const float cx = mBounds.x + mBounds.width / 2.0f;
  const float cy = mBounds.y + mBounds.height / 2.0f;
  const float radius = mBounds.width * mMatrixRingRadius / 200.0f;
  const float line = mBounds.width * mMatrixRingWidth / 100.0f;
  const float r = range();
  const float s = (mValue - mMinValue) / r;
  // A range symmetric about 0 moves half as far for the same depth. At -1..1 and value 0, depth 50
  // leads from 0.5 to 0.75; at 0..1 and value 0.25, it leads from 0.25 to 0.75.
  const float factor = mMaxValue == -mMinValue ? 0.005f : 0.01f;
  const float e = std::clamp(s + depth * factor, 0.0f, 1.0f);
  // Once clamped, the end can coincide with the start, for example at full value with a positive
  // depth, and then there is no arc to draw.
  if (!std::isfinite(e) || e == s) return;
  // The buffer bounds the count: a wide knob's ring gets coarser, never longer.
  const double wanted = std::trunc(std::fabs(double(e) - s) * radius * 3.0);
  // The count grows with arc length: radius 22.8 and half the sweep give trunc(34.2) = 34 points.
  // The limit is applied while still a double, before the cast to integer.
  const std::int32_t n = std::int32_t(std::min<double>(wanted, kRingPoints));
  // Fewer than two points would make the n - 1 in the loop's division zero.
  if (n < 2) return;
  for (std::int32_t i = 0; i < n; ++i) {
    const float position = s + (e - s) * float(i) / float(n - 1);
    const float a = (position - 0.5f) * 300.0f * kKnobPi / 180.0f;
    mRing[std::size_t(i)] = AM_Point{cx + radius * std::sin(a), cy - radius * std::cos(a)};
  }
  // The same points are stroked twice, the second time at half the width, so the outer colour
  // remains visible as an edge along both sides of the inner one.
  context->setPaintColour(outer);
  context->strokePolyline(mRing.data(), n, line, false);
  context->setPaintColour(inner);
  context->strokePolyline(mRing.data(), n, line / 2.0f, false);
  mLastRingPoints = n;
}

// --- pointer --------------------------------------------------------------------------------

float AM_View_Knob::angleOf(const AM_Point& point) const {
  // The result is measured clockwise from the knob's minimum, with y growing downwards: the lower
  // left end is 0, left is 60, straight up 150, right 240 and the lower right end 300. Straight
  // down is 330, in the gap between the ends.
  const float dx = std::trunc(point.x - (mBounds.x + mBounds.width / 2.0f));
  const float dy = std::trunc(point.y - (mBounds.y + mBounds.height / 2.0f));
  float a = -30.0f - std::atan2(dx, dy) * 180.0f / kKnobPi;
  if (a < 0.0f) a += 360.0f;
  if (a > 360.0f) a -= 360.0f;
  return a;
}

// Gives the value for the direction of a point. The outer 10 degrees of the gap at the bottom snap
// to the nearer end, and the 40 degrees between them keep mValue, so crossing the bottom does not
// flip the knob from one end to the other.
float AM_View_Knob::valueAtAngle(const AM_Point& point) {
  float a = angleOf(point);
  if (a > 350.0f)
    a = 0.0f;
  else if (a > 300.0f && a < 310.0f)
    a = 300.0f;
  else if (a >= 310.0f && a <= 350.0f)
    return mValue;
  const float r = range();
  // The step grows with the range. For 0..10 it is 0.25, so angle 100 gives 3.33, which is cut to
  // 3.25.
  const float t = r < 25.0f ? 0.25f : r < 50.0f ? 0.5f : 1.0f;
  return t * std::trunc((r * a / 300.0f + mMinValue) / t);
}

// Builds the value list followed by the parameter and assign items. viewParts() is dereferenced
// without a check, so callers must make sure mViewMan is set, as mouseDown does.
bool AM_View_Knob::openMenuList(const AM_Point& point) {
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  // The menu opens at the current Menu value.
  std::int32_t current = 0;
  if (!mMenuNames.empty()) {
    // Command 5 carries the Menu index; arguments 202 and 203 stay key control's (off, on), so
    // a list of more than 202 values cannot choose its entries 202 and 203 here.
    const std::int64_t first = std::int64_t(std::trunc(mMenuMin));
    const std::int64_t last = std::int64_t(std::trunc(mMenuMax));
    for (std::int64_t value = first; value <= last; ++value) {
      const std::int64_t k = value - first;
      if (k >= std::int64_t(mMenuNames.size())) break;
      // The comparison is exact: a fractional Menu value ticks no entry, and the menu is then
      // shown with 0 as its current item.
      const bool checked = float(value) == mMenuValue;
      // A full menu refuses further items: stop rather than be refused thousands of times.
      const std::int32_t item = v.menus().addMenuItem(0, AM_MenuCommand::own(std::int32_t(k)),
                                                      mMenuNames[std::size_t(k)].data(), 0,
                                                      AM_ViewMenuItem::checkedIf(checked), 0);
      if (item == 0) break;
      if (checked) current = item;
    }
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  }
  buildParameterMenu(0);
  addAssignMenu(0);
  return v.menus().showMenu(current);
}

// The order of the tests matters: a matrix drag takes precedence, then the menus, then the reset
// to default, and a value drag begins when none of them applied.
bool AM_View_Knob::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (beginMatrixDrag(point, modifiers)) return true;
  mDrag.press(point);
  sAngleDragActive = false;
  const bool context = (modifiers & kModContext) != 0;
  const bool hasMenu = getParamInfo(1) != nullptr;
  if (context && !hasMenu) {
    if (!getParamInfo(0) || !mViewMan) return false;
    AM_IViewParts& v = *viewParts();
    v.menus().beginMenu(this, point, 0);
    buildParameterMenu(0);
    addAssignMenu(0);
    AM_Menu::Menu model;
    if (buildModulationMenu(model, getParamInfo(0))) {
      model.addSeparator();
      return v.menus().showMenuModel(model, point);
    }
    return v.menus().showMenu();
  }
  // An inactive knob opens the list on a plain click as well, so that another Menu value can be
  // chosen; dragging it would have no use.
  if (!mMenuActive || (context && hasMenu)) return mViewMan ? openMenuList(point) : false;
  if (mTouchSelect && hasMenu && mViewMan) viewParts()->tree().announceName(currentMenuName());
  showMatrixSource();
  if (AM_ValueDrag::defaultAsked(modifiers)) {
    changeValue(0, convertValue(0, 1, mDefaultValue));
    return false;
  }
  // With a radial extent set, a press outside the circle of half the width jumps straight to the
  // value at that angle. A press in the gap at the bottom has no value of its own, so it adds the
  // shift modifier that is passed to fineAsked below.
  if (mRadialExtent != 0.0f) {
    const float dx = std::trunc(point.x - (mBounds.x + mBounds.width / 2.0f));
    const float dy = std::trunc(point.y - (mBounds.y + mBounds.height / 2.0f));
    const float half = std::trunc(mBounds.width / 2.0f);
    if (dx * dx + dy * dy > half * half) {
      const float a = angleOf(point);
      if (a >= 310.0f && a <= 350.0f) {
        modifiers |= kModShift;
      } else {
        // mValue has to change before mDrag.begin, which takes it as the start of the drag.
        mValue = valueAtAngle(point);
        setKnobValue(mValue);
        sAngleDragActive = true;
      }
    }
  }
  mDrag.begin(mValue, AM_ValueDrag::fineAsked(modifiers) || mCustomScale == 0.01f);
  // The value goes out with the first change: a press alone changes nothing.
  return true;
}

// Turns a drag point into a value in one of four ways: by angle, by the helper's standard travel,
// by customScale, or by a share of the root's height. The last three then pass through snapping,
// limiting and stepping. Modulo knobs set q to 0 here and so move without steps.
void AM_View_Knob::dragTo(const AM_Point& point) {
  const float q = mUseModulo ? 0.0f : mQuantiseMod;
  const bool fine = mDrag.fine();
  const float start = mDrag.startValue();
  if (sAngleDragActive && !fine) {
    mDrag.travel(point);
    float target = valueAtAngle(point);
    // Moves by as many whole steps as the grid cells crossed, so the value keeps its offset from
    // the grid. With value 3, q 2 and target 6.5 the cells are 1 and 3, and the result is 7.
    if (q != 0.0f) target = mValue + q * (std::floor(target / q) - std::floor(mValue / q));
    if (target != mValue) setKnobValue(target);
    return;
  }
  const float r = range();
  float c;
  if (fine || (mCustomScale == 0.0f && mNormedMouseTravel == 0)) {
    c = mDrag.valueAt(point, {0.5f, mWheelStep}, {mWheelStep > 9.0f ? 1.0f : 0.01f});
  } else if (mCustomScale != 0.0f) {
    const float dy = mDrag.travel(point);
    const float t = r < 11.0f ? 0.1f : r < 25.0f ? 0.2f : r < 50.0f ? 0.5f : 1.0f;
    // The change is cut to multiples of t towards zero. With range 10, t is 0.1, so a travel of 7
    // at scale 0.05 gives 0.35, cut to 0.3.
    c = start + t * std::trunc(dy * mCustomScale / t);
  } else {
    const float dy = mDrag.travel(point);
    const AM_ViewControl* root = mViewMan ? viewParts()->tree().getRoot() : nullptr;
    const float height = root ? root->bounds().height : mBounds.height;
    // At 50 percent and a root height of 400, a travel of 200 covers the full range. A height of 0
    // leaves the value at the start instead of dividing by it.
    const float travel = float(mNormedMouseTravel) / 100.0f * height;
    c = travel > 0.0f ? start + r * dy / travel : start;
  }
  // Holds the knob on a multiple of customSnap by swallowing up to three calls; the last line of
  // this method arms the counter again. A fine drag is not held.
  if (!fine && mCustomSnap != 0.0f && isWhole(mValue / mCustomSnap) && mSnapHold > 0) {
    --mSnapHold;
    return;
  }
  bool limited = false;
  // Steps of 6 or more in a normal drag are not clamped here. They are brought back by whole steps
  // further down, which an exact clamp to the end would prevent.
  if (!(q >= 6.0f && !fine)) {
    const float held = std::clamp(c, mMinValue, mMaxValue);
    limited = held != c;
    c = held;
  }
  if (c != mValue) {
    c = knobRoundHundredths(c);
    float request = c;
    if (q != 0.0f && !fine) {
      // When the limit was hit, the end itself is taken, even if it does not lie a whole number of
      // steps from the current value.
      if (limited) {
        mValue = c;
      } else {
        // Steps count from the current value, not from a fixed grid: value 3, q 2 and c 7.5 give
        // floor(2.25) = 2 steps, so 7. If c is less than one step away, the value stays.
        if (c <= mValue - q) mValue -= q * std::floor((mValue - c) / q);
        if (c >= mValue + q) mValue += q * std::floor((c - mValue) / q);
        // Range 0..24, q 12 and value 24 with c 37 first give 36; one step back brings 24, so the
        // offset within a step is kept.
        if (q >= 6.0f) {
          if (mValue < mMinValue) mValue += q * std::ceil((mMinValue - mValue) / q);
          if (mValue > mMaxValue) mValue -= q * std::ceil((mValue - mMaxValue) / q);
        }
      }
      request = mValue;
    }
    setKnobValue(request);
  }
  if (mCustomSnap != 0.0f && isWhole(mValue / mCustomSnap)) mSnapHold = 3;
}

void AM_View_Knob::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (isMatrixDragging()) {
    matrixDragTo(point);
    return;
  }
  dragTo(point);
}

void AM_View_Knob::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  endMatrixDrag();
}

// Handles matrix depth first, and an inactive knob consumes the wheel without changing anything.
// The rest depends on a held gesture, the shift key and the step setting, in that order.
bool AM_View_Knob::mouseWheel(float delta, std::uint32_t modifiers) {
  if (wheelMatrixDepth(delta, modifiers)) return true;
  if (!mMenuActive) return true;
  // The run of wheel steps undoes in one step: the wheel gesture's record (or the press's,
  // while the button is held) covers it.
  if (mGestureActive) {
    dragTo(mDrag.wheelWhileHeld(delta));
    return true;
  }
  if (modifiers & kModShift) {
    const float next = std::clamp(mValue + (delta > 0.0f ? 0.01f : -0.01f), mMinValue, mMaxValue);
    if (next != mValue) setKnobValue(next);
    return true;
  }
  if (mQuantiseMod != 0.0f && !mUseModulo) {
    // A step that would leave the range is dropped, not clamped, so the value keeps its offset: at
    // 0..10 with step 3, value 9 stays at 9.
    const float next = mValue + (delta > 0.0f ? mQuantiseMod : -mQuantiseMod);
    if (next >= mMinValue && next <= mMaxValue) setKnobValue(next);
    return true;
  }
  // The scale is cleared for the simulated drag so that dragTo does not apply it and a scale of
  // 0.01 does not make the drag fine. It must be restored before returning. Pressing at the centre
  // also keeps the angle jump in mouseDown from firing.
  const float scale = mCustomScale;
  mCustomScale = 0.0f;
  const AM_Point centre{std::trunc(mBounds.x + mBounds.width / 2.0f),
                        std::trunc(mBounds.y + mBounds.height / 2.0f)};
  mouseDown(centre, 0);
  dragTo(AM_ValueDrag::wheelStepEnd(centre, delta));
  mCustomScale = scale;
  return true;
}

void AM_View_Knob::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (resetMatrixDepth(point)) return;
  // The undo entry is pushed before changeValue alters the parameter.
  if (getParamInfo(0) && mViewMan)
    viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
  float target = mDefaultValue;
  const float m = mQuantiseMod;
  // Moves the default by whole cycles to the turn nearest the current value, then back into the
  // range if needed. With default 0, cycle 10 and value 23, ceil(1.8) = 2 cycles are added, so the
  // knob goes to 20 and not all the way to 0.
  if (mUseModulo && m > 0.0f) {
    if (target >= mValue + m / 2.0f) target -= m * std::ceil((target - mValue - m / 2.0f) / m);
    if (target >= mValue + m / 2.0f) target -= m;
    if (target <= mValue - m / 2.0f) target += m * std::ceil((mValue - m / 2.0f - target) / m);
    if (target <= mValue - m / 2.0f) target += m;
    if (target < mMinValue) target += m * std::ceil((mMinValue - target) / m);
    if (target > mMaxValue) target -= m * std::ceil((target - mMaxValue) / m);
  }
  changeValue(0, convertValue(0, 1, target));
}

// For a parameter whose module id starts with "MM", reads the "Source" parameter of the same
// module and sends its number to the controls group. Numbers below 1 send nothing.
void AM_View_Knob::showMatrixSource() {
  const ParameterInfo* p = getParamInfo(0);
  AM_View_Interface* provider = viewInterface();
  if (!p || !provider) return;
  const AM_ModuleDescription* module = provider->getModuleInfo(p->moduleID);
  if (!module || std::strncmp(module->idText, "MM", 2) != 0) return;
  const ParameterInfo* source = provider->findParameter(module->idText, "Source");
  if (!source) return;
  const auto number = std::int32_t(provider->getParameterValue(source->ParamID, false));
  if (number >= 1) send(AM_ViewMessage::kGroupControls, kShowModulationDepth, number, nullptr);
}

// --- hit test, messages, menus ----------------------------------------------------------------

AM_ViewControl* AM_View_Knob::getControlInPoint(const AM_Point& point, bool relative,
                                                AM_ViewControl* candidate) {
  AM_ViewControl* r = AM_View_ModClient::getControlInPoint(point, relative, candidate);
  // In edit mode, when hidden, or without a radial extent, the base class's answer stands.
  if ((getFlags() & kFlagEditable) || !isVisible(false) || mRadialExtent == 0.0f) return r;
  const float dx = std::trunc(point.x - (mBounds.x + mBounds.width / 2.0f));
  const float dy = std::trunc(point.y - (mBounds.y + mBounds.height / 2.0f));
  // Width 48 gives a reach of 36 at extent 0.5 and of 12 at extent -0.5, so a negative extent
  // shrinks the active area.
  const float reach = (1.0f + mRadialExtent) * mBounds.width / 2.0f;
  if (dx * dx + dy * dy < reach * reach) return this;
  // Outside the circle the knob gives up a hit that the base reported for it, which excludes the
  // corners of its rectangle; a hit on another control is passed on.
  return r == this ? nullptr : r;
}

void AM_View_Knob::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  // A link offer is answered here and does not reach the base class.
  if (code == kLinkOffer) {
    offerLink(*this, argument, data);
    return;
  }
  AM_View_ModClient::receive(sender, code, argument, data);
}

bool AM_View_Knob::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                          std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  const auto [kind, argument] = AM_MenuCommand::decode(item->value);
  if (ownerTag == 0 && kind == AM_MenuCommand::kOwn) {
    // These two arguments switch key control off and on, so they must be sorted out before the
    // argument is read as a Menu index.
    if (argument == 202 || argument == 203) {
      if (mViewMan) viewParts()->input().setKeyControlEnabled(argument == 203);
      invalidate();
      return AM_View_ModClient::performEditMenuCommand(point, ownerTag, chosen, item);
    }
    // Reverses the indexing of openMenuList: with mMenuMin 1, argument 2 sets the Menu value 3.
    float menuValue = mMenuMin + float(argument);
    setValue(1, &menuValue);
    return true;
  }
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && kind == AM_MenuCommand::kOwn &&
      argument >= 1 && argument <= 7) {
    // The numbers match the items added by buildEditMenu and must change together with them. Cases
    // 2 to 7 store the knob's current value as the setting, so the user turns the knob to the
    // wanted figure before choosing the item.
    switch (argument) {
      case 1:
        mTouchSelect = !mTouchSelect;
        break;
      case 2:
        mCustomScale = mValue;
        break;
      case 3:
        mCustomSnap = mValue;
        break;
      case 4:
        mQuantiseMod = mValue;
        mUseModulo = false;
        break;
      case 5:
        mQuantiseMod = mValue;
        // A step of 0 leaves modulo off, as the step is the divisor of the cycle.
        mUseModulo = mValue != 0.0f;
        break;
      case 6:
        mPointerRadius = mValue;
        break;
      case 7:
        mPointerSize = mValue;
        break;
    }
    invalidate();
    return true;
  }
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && kind == AM_MenuCommand::kChooseData &&
      chooseValueToString(*this, *item))
    return true;
  return AM_View_ModClient::performEditMenuCommand(point, ownerTag, chosen, item);
}

bool AM_View_Knob::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, AM_MenuCommand::own(1), "touchSelect", 0,
                        AM_ViewMenuItem::checkedIf(mTouchSelect), 0);
  static const char* const kValueTo[] = {"Value To CustomScale",   "Value To CustomSnap",
                                         "Value To Quantise",      "Value To Modulo",
                                         "Value To PointerRadius", "Value To PointerSize"};
  // The position in kValueTo sets the command: entry 0 sends 2 and entry 5 sends 7, so reordering
  // the names would change what they do.
  for (std::int32_t i = 0; i < 6; ++i)
    v.menus().addMenuItem(0, AM_MenuCommand::own(i + 2), kValueTo[i], 0, 0, 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  addValueToStringMenu(*this);
  // With open false the items are added but the menu is not shown.
  return open ? v.menus().showMenu() : true;
}

// --- description lines ------------------------------------------------------------------------

void AM_View_Knob::writeSetupLines(std::string* out) {
  // A line is written just for a setting that differs from the figure tested here. Reading back
  // without the line leaves the member at its initial value, so these figures have to agree with
  // the initial values.
  AM_View_ModClient::writeSetupLines(out);
  if (!out) return;
  if (!mTouchSelect) appendPropertyLine(*out, getName(), "touchSelect", 0, "NO");
  if (mPointerSize != 10.0f)
    appendPropertyLine(*out, getName(), "pointerSize", 0, "%.2f", double(mPointerSize));
  if (mPointerRadius != 50.0f)
    appendPropertyLine(*out, getName(), "pointerRadius", 0, "%.2f", double(mPointerRadius));
  if (mNormedMouseTravel != 0)
    appendPropertyLine(*out, getName(), "mouseTravelInPercentageOfUISize", 0, "%d",
                       mNormedMouseTravel);
}

void AM_View_Knob::setProperty(const char* name, std::int32_t id, const char* value) {
  // The base class sees each property first, even those handled below.
  AM_View_ModClient::setProperty(name, id, value);
  if (!name || !value) return;
  if (std::strcmp(name, "touchSelect") == 0) {
    if (std::strcmp(value, "NO") == 0) mTouchSelect = false;
  } else if (std::strcmp(name, "quantize") == 0) {
    // "quantize" and "modulo" share mQuantiseMod and both set the mode flag, so whichever is read
    // last decides.
    mQuantiseMod = readFloat(value);
    mUseModulo = false;
    debugPrintf("%s quantise->quantise_mod %f", getName(), double(mQuantiseMod));
  } else if (std::strcmp(name, "modulo") == 0) {
    mQuantiseMod = readFloat(value);
    // A cycle of length 0 does not exist.
    mUseModulo = mQuantiseMod != 0.0f;
    debugPrintf("%s modulo->quantise_mod %f", getName(), double(mQuantiseMod));
  } else if (std::strcmp(name, "pointerSize") == 0) {
    mPointerSize = readFloat(value);
  } else if (std::strcmp(name, "pointerRadius") == 0) {
    mPointerRadius = readFloat(value);
  } else if (std::strcmp(name, "mouseTravelInPercentageOfUISize") == 0) {
    // Text that is not a number gives 0, which dragTo treats as this mode being off.
    mNormedMouseTravel = std::int32_t(std::strtol(value, nullptr, 10));
  }
}
