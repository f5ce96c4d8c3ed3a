/*
 * Draws a one-dimensional value control with an optional handle and turns presses, drags, clicks
 * and wheel steps into values for its parameter. Gestures send values through setValueTo into
 * setValue, which clamps, switches the attached panes, hands on to the base class and announces
 * integer values. Painting and hit tests share the handle rectangle, which updateHandleRect
 * recomputes from the current value, so it has to run before that rectangle is read. A press
 * decides how the following drag behaves (jump, fine, relative or absolute), and mouseDrag relies
 * on those flags. A bound feedback parameter is polled by the timer and can stand in for the
 * value.
 */
#include "AM_View_Slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "AM_View_SliderBar.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kSliderValueTypes[] = {k_float, k_meta, k_int};
constexpr std::uint32_t kFeedbackTypes[] = {k_meter};
constexpr std::uint32_t kSnappingTypes[] = {k_chunk};
// The first number of each row is the port index; it has to agree with the enum below, which
// indexes mPorts. The third number is the length of the type array beside it.
const ParameterPortDescription kSliderPorts[] = {{0, "Slider Value", 3, kSliderValueTypes},
                                                 {1, "Feedback", 1, kFeedbackTypes},
                                                 {2, "Snapping", 1, kSnappingTypes}};
enum { kValuePort, kFeedbackPort, kSnappingPort };
// The colour and graphic names stand in slot order: getColour and getGraphic are called with the
// enum values below, so a name moved here needs its enum entry moved too.
constexpr char kSliderColourNames[3][32] = {"Background", "Border", "Value"};
constexpr char kSliderGraphicNames[3][32] = {"SliderBackground", "SliderValue", "SliderHandle"};
enum { kColourBackground, kColourBorder, kColourValue };
enum { kSliderGraphicBackground, kSliderGraphicValue, kSliderGraphicHandle };

constexpr std::uint32_t kContextClick = modifierBit(AM_Modifier::kContextClick),
                        kControl = modifierBit(AM_Modifier::kControl),
                        kAlt = modifierBit(AM_Modifier::kAlt);

// These numbers overlap with the snap entries of the context menu, where point 0 is also own(2).
// The owner tag keeps them apart: performEditMenuCommand reads these two under the design tag and
// the snap entries under tag 0.
constexpr std::uint32_t kSliderVerticalCommand = AM_MenuCommand::own(1);
constexpr std::uint32_t kUpsideDownCommand = AM_MenuCommand::own(2);
// This is a choose-data command, not an own command, because its menu item carries a pane. The
// value-to-string chooser uses the same kind and is asked first.
constexpr std::uint32_t kSliderAttachCommand =
    AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 2);
// These arguments share their number space with the snap entries, which start at 2, and
// performEditMenuCommand tests them before it looks for a snap point.
constexpr std::int32_t kLearnArgument = 200, kUnlearnArgument = 201;

// preferenceChanged compares the texts "Only Buttons" and "All" literally. If one is reworded here
// alone, choosing it switches the iterative mode off.
constexpr char kIterativeNames[4][32] = {"Off", "Only Buttons", "All", ""};
const AM_ViewPreferenceDescription kIterativePreference = {
    "Slider",
    "Iterative Mode",
    "Off",
    0,
    1,
    AM_ViewPreferenceDescription::kScopeSection,
    kIterativeNames,
    4};

}  // namespace

const AM_ControlTraits AM_View_Slider::kTraits{.typeName = "Slider",
                                               .designMenuOrder = 190,
                                               .defaultWidth = 24,
                                               .defaultHeight = 103,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kSliderPorts,
                                               .colourSlots = kSliderColourNames,
                                               .graphicSlots = kSliderGraphicNames,
                                               .takesWheelGestures = true};

AM_View_Slider::AM_View_Slider(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ModClient(viewMan, bounds) {
  setup(kTraits);
  // Each entry holds the address of the member it edits, and its position is its index after the
  // base class's properties. A new property also needs kOwnProperties raised.
  mProperties[0] = AM_View_Property::makeFloat("leftInset", &mLeftInset, 0, 16, 0, 1);
  mProperties[1] = AM_View_Property::makeFloat("rightInset", &mRightInset, 0, 16, 0, 1);
  mProperties[2] = AM_View_Property::makeFloat("topInset", &mTopInset, 0, 16, 0, 1);
  mProperties[3] = AM_View_Property::makeFloat("bottomInset", &mBottomInset, 0, 16, 0, 1);
  mProperties[4] = AM_View_Property::makeBool("feedbackIsValue", &mFeedbackIsValue, false);
  mProperties[5] = AM_View_Property::makeBool("wantRTZ", &mWantRTZ, false);
  mProperties[6] = AM_View_Property::makeBool("enableRelative", &mEnableRelative, true);
}

AM_View_Slider::~AM_View_Slider() = default;

std::int32_t AM_View_Slider::propertyCount() const { return kSpotPropertyCount + kOwnProperties; }

// The base class's properties come first, so own property 0 has index kSpotPropertyCount. An index
// past the last own property gives null.
AM_View_Property* AM_View_Slider::propertyAt(std::int32_t index) {
  if (index < kSpotPropertyCount) return AM_View_ModClient::propertyAt(index);
  index -= kSpotPropertyCount;
  return index < kOwnProperties ? &mProperties[index] : nullptr;
}

// --- preference -------------------------------------------------------------------------------

void AM_View_Slider::getPreferenceDescriptions(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  out.push_back(&kIterativePreference);
}

bool AM_View_Slider::wantsPreference(const char* key) {
  return key && std::strcmp(key, kIterativePreference.key) == 0;
}

// Unknown or null text selects the off mode, so a damaged setting leaves normal dragging in place.
void AM_View_Slider::preferenceChanged(const char* key, const char* value) {
  if (!wantsPreference(key)) return;
  const char* v = value ? value : "";
  mIterativeMode = std::strcmp(v, "Only Buttons") == 0 ? kIterativeOnlyButtons
                   : std::strcmp(v, "All") == 0        ? kIterativeAll
                                                       : kIterativeOff;
}

// In iterative mode a press steps to the next value instead of starting a drag. Float sliders do
// not take part, whatever the preference says.
bool AM_View_Slider::isIterative() const {
  if (!mIsInteger) return false;
  if (mIterativeMode == kIterativeAll) return true;
  // "Only Buttons" means a range that rounds to one, that is two states: 0..1 qualifies, 0..2 does
  // not.
  return mIterativeMode == kIterativeOnlyButtons &&
         std::floor(mMaxValue - mMinValue + 0.5f) == 1.0f;
}

// --- ports and values -------------------------------------------------------------------------

void* AM_View_Slider::getCurrentValuePtr(std::int32_t port) {
  // The Snapping port's value is its data block, never the slider's float.
  if (port == kSnappingPort) return AM_ViewControl::getCurrentValuePtr(port);
  return &mValue;
}

bool AM_View_Slider::feedbackBound() const { return mPorts[kFeedbackPort].parameter != nullptr; }

// The value port's range, default and kind are copied here, so the mouse and drawing code need no
// parameter lookup. A null parameter leaves the previous range in force.
void AM_View_Slider::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (port == kValuePort && parameter) {
    mMinValue = parameter->minValue;
    mMaxValue = parameter->maxValue;
    mDefaultValue = parameter->defaultValue;
    mIsInteger = valueKind(parameter->valueType) == k_int;
    // Cleared even for a float parameter, so that names of a formerly connected integer parameter
    // are not kept; mouseWheel also reads the emptiness of this table.
    mValueNames.clear();
    if (mIsInteger)
      if (AM_View_Interface* provider = viewInterface())
        mValueNames = provider->buildValueNameList(parameter);
  }
  // Feedback is polled, so binding it starts the timer. Once the port is unbound, timer() returns
  // early.
  if (port == kFeedbackPort && parameter) setInTimerChain(true);
  AM_ViewControl::connectParameterPort(port, parameter);
}

const char* AM_View_Slider::valueName(std::int32_t index) const {
  // The last entry is the empty end mark: an index beyond the table names nothing.
  return index >= 0 && std::size_t(index) + 1 < mValueNames.size() ? mValueNames[index].data()
                                                                   : nullptr;
}

// Takes the incoming value unclamped, unlike setValue, which limits what the slider itself sends.
void AM_View_Slider::setParameterValue(std::int32_t port, void* value) {
  if (port == kValuePort && value) mValue = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
}

// The negated comparison is deliberate: every comparison with NaN is false, so NaN lands on the
// minimum instead of passing through.
float AM_View_Slider::clampToRange(float v) const {
  if (!(v >= mMinValue)) return mMinValue;  // NaN too
  return v > mMaxValue ? mMaxValue : v;
}

void AM_View_Slider::setRange(float minimum, float maximum, float defaultValue) {
  // Refuses a reversed range and also one with a NaN limit, leaving the old range untouched.
  if (!(minimum <= maximum)) return;
  mMinValue = minimum;
  mMaxValue = maximum;
  mDefaultValue = clampToRange(defaultValue);
  // The value is pulled into the new range without being sent out through setValue.
  mValue = clampToRange(mValue);
  invalidate();
}

void AM_View_Slider::setValueTo(float v) {
  // The value goes out by pointer, so it is held in a member rather than in the by-value argument.
  mScratch = v;
  setValue(kValuePort, &mScratch);
}

// Handles just a non-null value on the value port; everything else goes straight to the base
// class. The caller's float is not modified, as the clamped copy v is what is passed on.
void AM_View_Slider::setValue(std::int32_t port, void* value) {
  if (port != kValuePort || !value) return AM_ViewControl::setValue(port, value);
  float v = clampToRange(*static_cast<const float*>(value));
  // The attached panes show the layer of the value.
  if (mPaneSwitch.first()) {
    float span = range();
    // With an empty range v equals the minimum, so dividing by 1 gives layer 0 instead of NaN.
    if (span == 0.0f) span = 1.0f;
    // Spreads the range over layers 0 to highestLayer, rounding to the nearest. With range 0..1
    // and highestLayer 3, a value of 0.5 gives 1.5 and so layer 2.
    const float layer = std::round((v - mMinValue) / span * float(mPaneSwitch.highestLayer));
    mPaneSwitch.selectedLayer = truncToRange(layer, 0, mPaneSwitch.highestLayer);
    mPaneSwitch.showSelectedLayer();
  }
  AM_ViewControl::setValue(kValuePort, &v);
  if (mIsInteger && getParamInfo(kValuePort)) publishIntegerValueInfo(v);
}

// Picks the text for an integer value: the port's own value-to-string conversion if it has one,
// then the name table, then the plain number.
void AM_View_Slider::publishIntegerValueInfo(float v) {
  const ParameterPort& port = mPorts[kValuePort];
  if (!port.parameter || !mViewMan) return;
  if (port.valueToString) return publishValueInfo(kValuePort, &v);
  // The table starts at the range minimum, not at zero: with a minimum of 1, value 3 reads entry
  // 2.
  const char* name = valueName(truncToInt(v - mMinValue));
  const std::string text = name ? std::string(name) : AM_STD::format("%d", truncToInt(v));
  showParameterInfo(*port.parameter, text.c_str());
}

void AM_View_Slider::timer() {
  const ParameterInfo* feedback = mPorts[kFeedbackPort].parameter;
  AM_View_Interface* provider = viewInterface();
  if (!isVisible(false) || !feedback || !provider) return;
  const auto* current =
      static_cast<const float*>(provider->getParameterValuePointer(feedback->ParamID));
  // Repaints on a change only. Ticks skipped while the slider is invisible lose nothing, because
  // the stale mFeedbackValue still differs on the next visible tick.
  if (!current || *current == mFeedbackValue) return;
  mFeedbackValue = *current;
  invalidate();
}

// --- geometry ---------------------------------------------------------------------------------

AM_Rect AM_View_Slider::trackRect() const {
  // The insets come off the bounds unchecked, so large insets on a small slider give a zero or
  // negative size. Code that divides by the track length has to test it first.
  return {mBounds.x + mLeftInset, mBounds.y + mTopInset, mBounds.width - (mLeftInset + mRightInset),
          mBounds.height - (mTopInset + mBottomInset)};
}

// Gives the handle's position as a fraction, already turned round for an upside-down slider. An
// empty range or a non-finite value counts as the minimum, which is 1 when upside down.
float AM_View_Slider::normalisedValue() {
  const float span = range();
  float n = span != 0.0f ? (mValue - mMinValue) / span : 0.0f;
  if (!std::isfinite(n)) n = 0.0f;
  return mUpsideDown ? 1.0f - n : n;
}

// Places the handle for the current value. Without a usable handle graphic the rectangle stays the
// whole track and the length 0; the size test also protects the divisions below.
void AM_View_Slider::updateHandleRect() {
  const AM_Rect track = trackRect();
  mHandleRect = track;
  mHandleLength = 0.0f;
  AM_Graphic* handle = getGraphic(kSliderGraphicHandle);
  if (!handle || !(handle->getWidth() > 0.0f) || !(handle->getHeight() > 0.0f)) return;
  const float n = normalisedValue();
  if (mVertical) {
    // The graphic fills the track's width and keeps its proportions: a 20 by 40 graphic on a track
    // 10 wide becomes 20 high.
    mHandleRect.height = handle->getHeight() * track.width / handle->getWidth();
    // Screen y grows downward, so fraction 1 is at the top. On a track 100 high with a handle of
    // 20, fraction 0.25 puts the handle 0.75 * 80 = 60 below the track's top.
    mHandleRect.y = track.y + (1.0f - n) * (track.height - mHandleRect.height);
    mHandleLength = mHandleRect.height;
  } else {
    mHandleRect.width = handle->getWidth() * track.height / handle->getHeight();
    mHandleRect.x = track.x + n * (track.width - mHandleRect.width);
    mHandleLength = mHandleRect.width;
  }
}

bool AM_View_Slider::isInHandle(const AM_Point& point) {
  updateHandleRect();
  if (!getGraphic(kSliderGraphicHandle)) return false;
  return rectContainsPoint(mHandleRect, point);
}

float AM_View_Slider::handleExtent(float trackLength) {
  if (!getGraphic(kSliderGraphicHandle)) return 0.0f;
  updateHandleRect();
  // A handle as long as the track leaves one pixel of travel.
  return mHandleLength == trackLength ? trackLength - 1.0f : mHandleLength;
}

// Maps a point to a value on the inset track. Integers use the full track length, floats the
// travel left beside the handle.
float AM_View_Slider::valueAtPoint(const AM_Point& point) {
  const AM_Rect track = trackRect();
  const float origin = mVertical ? track.y : track.x;
  const float length = mVertical ? track.height : track.width;
  const float coordinate = mVertical ? point.y : point.x;
  const float h = handleExtent(length);
  if (mIsInteger) {
    if (!(length > 0.0f)) return mMinValue;
    float f = std::clamp((coordinate - origin) / length, 0.0f, 1.0f);
    if (mVertical) f = 1.0f - f;
    if (mUpsideDown) f = 1.0f - f;
    // The added 1 gives each integer an equal cell: over 0..3, f = 0.5 gives 4 * 0.5 = 2. At f = 1
    // the result would be 4, which the clamp brings back to 3.
    return clampToRange(std::trunc((range() + 1.0f) * f + mMinValue));
  }
  // A track no longer than its handle has no travel: the range start.
  if (!(length - h > 0.0f)) return mMinValue;
  // Half the handle is subtracted so that its centre follows the pointer. With a track of 100 and
  // a handle of 20, coordinate 30 gives (30 - 10) / 80 = 0.25.
  float f = std::clamp((coordinate - origin - h / 2.0f) / (length - h), 0.0f, 1.0f);
  if (mVertical) f = 1.0f - f;
  if (mUpsideDown) f = 1.0f - f;
  return mMinValue + f * range();
}

// Chooses a round value step for a relative drag by comparing the range with the handle's travel
// in units. Ranges close to the travel use 1; wider ones use a step from the series, narrower ones
// its reciprocal.
float AM_View_Slider::relativeStep() {
  const AM_Rect track = trackRect();
  const float trackLength = mVertical ? track.height : track.width;
  float travel = trackLength - handleExtent(trackLength);
  if (!(travel > 0.0f)) travel = 1.0f;
  const double span = range();
  if (!std::isfinite(span) || span == travel) return 1.0f;
  const double e = 1.5 * travel;
  if (span > travel && span <= e) return 1.0f;
  // The series 2, 2.5, 5, 10, 20, 25, 50, 100, ... (1, 2, 2.5 and 5 times the powers of ten).
  static constexpr double kFactors[4] = {1.0, 2.0, 2.5, 5.0};
  for (double decade = 1.0; decade < 1e38; decade *= 10.0)
    for (double factor : kFactors) {
      // The first fitting step wins. For a travel of 100, e is 150: a span of 1000 fails at 5
      // (750) and fits at 10 (1500), giving 10. A span of 1 fails at 100 (1.5) and fits at 200
      // (0.75), giving 0.005.
      const double s = factor * decade;
      if (s < 2.0) continue;
      if (span > travel && span <= e * s) return float(s);
      if (span < travel && span >= e / s) return float(1.0 / s);
    }
  return 1.0f;
}

float AM_View_Slider::snapped(float v) const {
  // Snapping needs both the mode chosen at the press and a bound Snapping port; otherwise the
  // value passes unchanged.
  if (!mSnapMode || !mPorts[kSnappingPort].parameter) return v;
  return mSnapPoints.snap(v, mMinValue, mMaxValue);
}

void AM_View_Slider::refreshSnapPoints() {
  const ParameterInfo* snapping = mPorts[kSnappingPort].parameter;
  AM_View_Interface* provider = viewInterface();
  if (!snapping || !provider) {
    mSnapPoints.clear();
    return;
  }
  // The parameter's maxValue serves as the size handed to read. It is raised to at least 0 first,
  // since converting a negative float to an unsigned type is undefined.
  mSnapPoints.read(provider->getParameterValuePointer(snapping->ParamID),
                   std::size_t(std::max(snapping->maxValue, 0.0f)));
}

// --- the mouse --------------------------------------------------------------------------------

bool AM_View_Slider::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (beginMatrixDrag(point, modifiers)) return true;
  // 2., 3.
  refreshSnapPoints();
  // Fixed for the whole gesture: pressing or releasing Alt during the drag changes nothing, and
  // vertical sliders do not snap.
  mSnapMode = (modifiers & kAlt) && !mVertical;
  const ParameterInfo* parameter = getParamInfo(kValuePort);
  if ((modifiers & kContextClick) && parameter && mViewMan) {
    AM_IViewParts& v = *viewParts();
    v.menus().beginMenu(this, point, 0);
    buildParameterMenu(0);
    addAssignMenu(0);
    if (mSnapPoints.count() > 0) {
      v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      // Listed from the last point to the first. The command number is the point's index plus 2,
      // which performEditMenuCommand subtracts again, so both places must change together.
      for (std::int32_t k = mSnapPoints.count() - 1; k >= 0; --k) {
        const std::string text = std::string("set to ") + mSnapPoints.at(k)->name;
        v.menus().addMenuItem(0, AM_MenuCommand::own(k + 2), text.c_str(), 0,
                              AM_ViewMenuItem::kCopiedText, 0);
      }
    }
    AM_Menu::Menu modulation;
    if (buildModulationMenu(modulation, parameter))
      return v.menus().showMenuModel(modulation, point);
    return v.menus().showMenu();
  }
  if (isIterative()) {
    // When the slider displays its feedback, stepping has to start from that value, not from the
    // one last set.
    if (mFeedbackIsValue && feedbackBound()) setValueTo(mFeedbackValue);
    // Rounds to the nearest integer, adds one and wraps: over 0..3, 2 becomes 3 and 3 goes back to
    // 0.
    float next = std::floor(mValue + 1.0f + 0.5f);
    if (next > mMaxValue) next = mMinValue;
    setValueTo(next);
    return false;
  }
  if (modifiers & kControl) {
    setValueTo(convertValue(kValuePort, 1, mDefaultValue));
    return false;
  }
  if (mFeedbackIsValue && feedbackBound()) setValueTo(mFeedbackValue);
  if (mIsInteger) {
    mJumpToPointer = true;
  } else {
    mJumpToPointer = false;
    // A relative drag measures along the track from the value at the press.
    mDrag.press(point, mVertical ? AM_ValueDrag::Axis::kUp : AM_ValueDrag::Axis::kRight);
    mDrag.begin(mValue, AM_ValueDrag::fineAsked(modifiers));
    // Vertical float sliders drag relatively wherever they are pressed. Horizontal ones do so for
    // a fine drag, or when the handle itself is grabbed with relative dragging enabled and
    // snapping off.
    mRelativeDrag =
        mVertical || mDrag.fine() || (!mSnapMode && mEnableRelative && isInHandle(point));
    // A press beside the handle on a range wider than 3 jumps to the pointer, and mouseDrag then
    // rounds to whole numbers.
    if (!mRelativeDrag && range() > 3.0f) {
      AM_STD::debugPrintf("click ain't in handle, we set a straight value");
      mJumpToPointer = true;
    }
  }
  if (!mRelativeDrag || mIsInteger || mJumpToPointer) mouseDrag(point, modifiers);
  // The value goes out with the first change (a jump to the pointer is one): a press alone
  // changes nothing.
  return true;
}

// Applies the mode chosen by mouseDown. The order of the tests matters: jumping beats fine, and
// fine beats the hundredths rule, which in turn comes before relative dragging.
void AM_View_Slider::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // 1., 2.
  if (isMatrixDragging()) return matrixDragTo(point);
  if (isIterative()) return;
  const float span = range();
  if (mJumpToPointer) {
    float v = std::floor(valueAtPoint(point) + 0.5f);
    if (!mIsInteger) v = snapped(v);
    return setValueTo(v);
  }
  if (mDrag.fine()) return setValueTo(clampToRange(mDrag.valueAt(point, {0.0f}, {0.01f})));
  // With more than 100 units of length per unit of value, the pointer sets the value directly in
  // steps of 0.01. A slider 103 high over 0..1 qualifies, as 103 exceeds 100, even if the press
  // asked for a relative drag.
  if ((mVertical ? mBounds.height : mBounds.width) > 100.0f * span)
    return setValueTo(std::floor(valueAtPoint(point) * 100.0f + 0.5f) * 0.01f);
  if (mRelativeDrag && !mIsInteger)
    return setValueTo(mDrag.valueAt(point, {relativeStep()}, {0.01f}));
  // Absolute from the inner track.
  updateHandleRect();
  const float hs = getGraphic(kSliderGraphicHandle) ? mHandleLength : 0.0f;
  // This path measures from the bounds less a border of 1 on each side, not from the inset track.
  // At width 102 without a handle, inner is 100; a pointer 26 from the left edge gives f = 0.25,
  // so 0.5 over 0..2.
  const float inner = (mVertical ? mBounds.height : mBounds.width) - 2.0f - hs;
  float v = mMinValue;
  if (inner > 0.0f) {
    float f = mVertical ? 1.0f - (point.y - (mBounds.y + 1.0f + std::floor(hs / 2.0f))) / inner
                        : (point.x - (mBounds.x + 1.0f + std::floor(hs / 2.0f))) / inner;
    if (mIsInteger && span != 0.0f) f = std::floor(f * span + 0.5f) / span;
    v = mUpsideDown ? mMaxValue - span * f : mMinValue + span * f;
    if (!mIsInteger) v = snapped(v);
  }
  // f is not limited here, so a pointer beyond the ends gives a value outside the range, which
  // setValue clamps.
  if (v != mValue) setValueTo(v);
}

void AM_View_Slider::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (isMatrixDragging()) return endMatrixDrag();
  // With wantRTZ set the slider springs back to its default on release. The end of a matrix drag
  // returns earlier and leaves the value alone.
  if (mWantRTZ) setValueTo(mDefaultValue);
}

void AM_View_Slider::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  if (resetMatrixDepth(point)) return;
  // Treats the second click as one more press, so that quick clicking still advances a step each
  // time instead of resetting to the default.
  if (isIterative()) {
    mouseDown(point, modifiers);
    return;
  }
  // The undo record is pushed before the value changes.
  if (getParamInfo(kValuePort) && mViewMan)
    viewParts()->undos().pushParameterUndo(this, kValuePort, "Change Parameter");
  setValueTo(mDefaultValue);
}

bool AM_View_Slider::mouseWheel(float amount, std::uint32_t modifiers) {
  // The view manager's wheel gesture keeps the undo records of the wheel.
  if (wheelMatrixDepth(amount, modifiers)) return true;
  // The wheel is consumed without effect here. A slider that returns to its default does so in
  // mouseUp, which a wheel step does not bring about.
  if (mWantRTZ || mGestureActive) return true;
  const bool fine = (range() <= 1.0f && mValueNames.empty()) || AM_ValueDrag::fineAsked(modifiers);
  const float step = AM_ValueDrag::fineFactor(fine);
  // Just the sign of amount counts, not its size, and zero counts as up. An upside-down slider
  // reverses the direction.
  const bool up = (amount >= 0.0f) != mUpsideDown;
  const float v = clampToRange(mValue + (up ? step : -step));
  // At the end of the range the clamped value equals the current one, and nothing is sent.
  if (v != mValue) setValueTo(v);
  return true;
}

// Announces the current value without changing it; a parameter that counts as internal is not
// announced.
bool AM_View_Slider::mouseEntered(const AM_Point& /*point*/) {
  const ParameterInfo* parameter = getParamInfo(kValuePort);
  if (parameter && isInternal(*parameter)) return false;
  if (mIsInteger) {
    publishIntegerValueInfo(mValue);
    return true;
  }
  float shown = convertValue(kValuePort, 0, mValue);
  publishValueInfo(kValuePort, &shown);
  return true;
}

// --- messages and menus -----------------------------------------------------------------------

void AM_View_Slider::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  if (code == knob_common::kLinkOffer) return knob_common::offerLink(*this, argument, data);
  // An attached pane that leaves the tree must be dropped, or setValue would go on switching a
  // removed control. The message still reaches the base class afterwards.
  if (code == AM_ViewMessage::kControlRemoved)
    mPaneSwitch.forgetPane(dynamic_cast<AM_ViewControl*>(sender));
  AM_View_ModClient::receive(sender, code, argument, data);
}

bool AM_View_Slider::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, kSliderVerticalCommand, "vertical", 0,
                        AM_ViewMenuItem::checkedIf(mVertical), 0);
  v.menus().addMenuItem(0, kUpsideDownCommand, "upsideDown", 0,
                        AM_ViewMenuItem::checkedIf(mUpsideDown), 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  knob_common::addValueToStringMenu(*this);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t attach = v.menus().addSubMenu(0, "Attach Pane", 0, false);
  if (attach > 0) mPaneSwitch.addAttachItems(v, attach, kSliderAttachCommand);
  // With open false the items are added but the menu is not shown, and the result is true.
  return open ? v.menus().showMenu() : true;
}

bool AM_View_Slider::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item)
    return AM_View_ModClient::performEditMenuCommand(point, ownerTag, chosen, item);
  const auto word = std::uint32_t(item->value);
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    // The attach command is also of the choose-data kind, so it reaches the switch below only when
    // the value-to-string chooser declines the item.
    if (AM_MenuCommand::decode(word).kind == AM_MenuCommand::kChooseData &&
        knob_common::chooseValueToString(*this, *item))
      return true;
    switch (word) {
      case kSliderVerticalCommand:
        mVertical = !mVertical;
        invalidate();
        return true;
      case kUpsideDownCommand:
        mUpsideDown = !mUpsideDown;
        invalidate();
        return true;
      case kSliderAttachCommand:
        // The menu may outlive a pane: only a pane still in the tree is taken.
        if (AM_ViewControl* pane = AM_ControlChoice::inTree(viewParts(), *item))
          mPaneSwitch.attachPane(pane, -1);
        invalidate();
        return true;
      default:
        break;
    }
  } else if (ownerTag == 0 && AM_MenuCommand::decode(word).kind == AM_MenuCommand::kOwn) {
    const auto argument = AM_MenuCommand::decode(word).argument;
    const ParameterInfo* parameter = getParamInfo(kValuePort);
    if (argument == kLearnArgument && mViewMan) {
      viewParts()->midiLearn().midiLearnParameter(parameter);
    } else if (argument == kUnlearnArgument && mViewMan) {
      viewParts()->midiLearn().midiUnlearnParameter(parameter);
    } else if (const SliderSnapPoint* point = mSnapPoints.at(argument - 2)) {
      // A snap point's position is a fraction of the range: 0.25 over 0..8 sets 2.
      setValueTo(mMinValue + range() * point->position);
    }
  }
  return AM_View_ModClient::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Slider::draw(AM_Context* context) {
  if (!context) return;
  if (mFeedbackIsValue) mValue = mFeedbackValue;
  // 2., 3.
  if (AM_Graphic* background = getGraphic(kSliderGraphicBackground))
    background->paint(context, mBounds, 1.0f);
  // Painted before the frame, the value graphic and the bar, so those lie over the handle where
  // they overlap.
  if (AM_Graphic* handle = getGraphic(kSliderGraphicHandle)) {
    updateHandleRect();
    handle->paint(context, mHandleRect, 1.0f);
  }
  drawSliderFrame(context, mBounds, getColour(kColourBackground), getColour(kColourBorder));
  const float span = range();
  if (AM_Graphic* valueGraphic = getGraphic(kSliderGraphicValue)) {
    // The value graphic receives the plain fraction, not normalisedValue, so the upside-down
    // setting does not alter it.
    float position = span != 0.0f ? (mValue - mMinValue) / span : 0.0f;
    if (!std::isfinite(position)) position = 0.0f;
    valueGraphic->paint(context, mBounds, position);
  }
  if (AM_Colour* bar = getColour(kColourValue)) {
    context->setPaintColour(bar);
    const AM_Rect inner{mBounds.x + 1.0f, mBounds.y + 1.0f, mBounds.width - 2.0f,
                        mBounds.height - 2.0f};
    // A bound feedback parameter takes over the bar and is scaled by its own limits, which may
    // differ from the slider's range.
    if (const ParameterInfo* feedback = mPorts[kFeedbackPort].parameter)
      drawSliderValueBar(context, inner, mFeedbackValue, feedback->minValue, feedback->maxValue,
                         mVertical, false);
    else
      drawSliderValueBar(context, inner, mValue, mMinValue, mMaxValue, mVertical, false);
  }
  // Outlines the inset track while the slider is editable; without insets the track equals the
  // bounds and no outline is drawn.
  if ((mEditFlags & kFlagEditable) &&
      (mLeftInset != 0.0f || mTopInset != 0.0f || mRightInset != 0.0f || mBottomInset != 0.0f)) {
    const AM_Rect track = trackRect();
    context->setPaintRGBA32(0xff880044u);
    context->strokeRect({track.x + 0.5f, track.y + 0.5f, track.width - 1.0f, track.height - 1.0f},
                        1.0f);
  }
  drawMatrixSpot(context);
}

void AM_View_Slider::drawModulationRing(AM_Context* context, float depth, bool halve,
                                        AM_Colour* outer, AM_Colour* inner) {
  if (!context || depth == 0.0f || !std::isfinite(depth)) return;
  updateHandleRect();
  const float handleHeight = mHandleRect.height;
  // Depth is a percentage of the handle's travel and may be negative, which draws downward. With
  // bounds 100 high, a handle of 20, no insets and depth 50 the line is 40 long, or 20 when
  // halved.
  float length = (mBounds.height - handleHeight - mTopInset - mBottomInset) * depth / 100.0f;
  if (halve) length *= 0.5f;
  const AM_Point centre{mHandleRect.x + mHandleRect.width / 2.0f,
                        mHandleRect.y + handleHeight / 2.0f};
  const float top = mBounds.y + handleHeight / 2.0f;
  // The lower limit is kept at or below the upper one on screen, because std::clamp is undefined
  // when its limits are reversed, as they would be with a handle taller than the bounds.
  const float bottom = std::max(top, mBounds.y + mBounds.height - handleHeight / 2.0f);
  const AM_Point end{centre.x, std::clamp(centre.y - length, top, bottom)};
  // The wide line goes first so that the narrower one lies on top and leaves the outer colour as
  // an edge.
  if (outer) {
    context->setPaintColour(outer);
    context->drawLine(centre, end, 3.0f);
  }
  if (inner) {
    context->setPaintColour(inner);
    context->drawLine(centre, end, 1.5f);
  }
}

// --- clone and description lines --------------------------------------------------------------

void AM_View_Slider::copyPropertiesTo(AM_ViewControl* other) {
  auto* slider = dynamic_cast<AM_View_Slider*>(other);
  if (!slider) return;
  slider->mVertical = mVertical;
  slider->mUpsideDown = mUpsideDown;
  copySpotTo(slider);
}

void AM_View_Slider::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  // Direction is written in either case, while the order line appears just for an upside-down
  // slider. setProperty parses the same words, so both ends must change together.
  appendPropertyLine(*out, getName(), "direction", 0, "%s", mVertical ? "vertical" : "horizontal");
  if (mUpsideDown) appendPropertyLine(*out, getName(), "order", 0, "upsideDown");
}

void AM_View_Slider::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  mPaneSwitch.writeClientPaneLines(getName(), out);
}

void AM_View_Slider::setProperty(const char* name, std::int32_t id, const char* value) {
  const char* text = value ? value : "";
  if (name && std::strcmp(name, "direction") == 0) {
    // Any text other than "vertical", including null, makes the slider horizontal.
    mVertical = std::strcmp(text, "vertical") == 0;
    invalidate();
  } else if (name && std::strcmp(name, "order") == 0) {
    mUpsideDown = std::strcmp(text, "upsideDown") == 0;
    invalidate();
  } else if (name && std::strcmp(name, "clientpane") == 0) {
    // The slot number comes from the description text, so it is checked before use. A pane that
    // findInEditor cannot find is skipped, leaving the slot as it was.
    if (id >= 0 && id < LayerSelectionExtension::kSlots && mViewMan)
      if (AM_ViewControl* pane = findInEditor(text)) mPaneSwitch.attachPane(pane, id);
  }
  // The base class also receives the properties handled above.
  AM_View_ModClient::setProperty(name, id, value);
}
