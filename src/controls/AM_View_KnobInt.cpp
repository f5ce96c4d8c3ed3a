/*
 * Runs a rotary switch whose state is a whole number, mValue. Connecting an integer parameter to
 * port 0 caches its limits and value names. Drags, wheel steps and menu choices compute a plain
 * value and pass it to setValue, while a return to the default goes through convertValue and
 * changeValue. mValue is refreshed in setParameterValue, which reads the parameter back through
 * the editor's interface; texts, check marks and drawing derive from it. mDragStartValue, taken on
 * a press, anchors the drag, and the wheel shifts it during a gesture.
 */
#include "AM_View_KnobInt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;
using namespace knob_common;

namespace {

const std::uint32_t kKnobIntValueTypes[] = {k_int, k_meta};
const std::uint32_t kKnobIntTargetTypes[] = {k_float, 0x804u};
const ParameterPortDescription kKnobIntPorts[] = {{0, "Knob Value", 2, kKnobIntValueTypes},
                                                  {1, "Mod Target", 2, kKnobIntTargetTypes}};

// The first rows of a property table as a list of their own.
class LeadingRows final : public iView_PropertyInterface {
 public:
  // Borrows the rows without copying them, so the list must not outlive the table it points into.
  LeadingRows(AM_View_Property* rows, std::int32_t count) : mRows(rows), mCount(count) {}
  std::int32_t propertyCount() const override { return mCount; }
  AM_View_Property* propertyAt(std::int32_t index) override {
    return index >= 0 && index < mCount ? &mRows[index] : nullptr;
  }

 private:
  AM_View_Property* mRows;
  std::int32_t mCount;
};

// Limits v before the cast, since converting an out-of-range double to an integer is undefined.
// The negated first test sends NaN to lo as well. The cast drops the fraction (3.9 becomes 3), so
// callers that want rounding add 0.5 and floor first.
std::int32_t clampInt(double v, std::int32_t lo, std::int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return std::int32_t(v);
}

}  // namespace

const AM_ControlTraits AM_View_KnobInt::kTraits{.typeName = "Rotary Switch",
                                                .designMenuOrder = 20,
                                                .defaultWidth = 28,
                                                .defaultHeight = 28,
                                                .caption = AM_CaptionPlacement::kCentredBelow,
                                                .ports = kKnobIntPorts,
                                                .graphicSlots = kKnobGraphicSlots,
                                                .takesWheelGestures = true};

AM_View_KnobInt::AM_View_KnobInt(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // The blend rows must stay at the front of the table, because outputProperties writes out the
  // leading rows only.
  makeBlendProperties(mProperties, &mForeGroundBlend, &mPointerBlend);
  mProperties[2] = AM_View_Property::makeInt("constSteps", &mConstSteps, 0, 1, 1);
  mProperties[3] = AM_View_Property::makeInt("stepSize", &mStepSize, 1, 400, 20);
  mProperties[4] = AM_View_Property::makeFloat("angleValue1", &mAngleValue1, 0, 100, 0, 0.5f);
  mProperties[5] = AM_View_Property::makeFloat("angleValueN", &mAngleValueN, 0, 100, 100, 0.5f);
}

void AM_View_KnobInt::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                              void* data) {
  if (code == kLinkOffer) {
    offerLink(*this, argument, data);
    return;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- ports and values -----------------------------------------------------------------------

void AM_View_KnobInt::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // A null parameter or one of another kind leaves the cached limits and names as they were; the
  // base class still gets the connection.
  if (port == 0 && parameter && valueKind(parameter->valueType) == k_int) {
    mMinValue = clampInt(std::trunc(parameter->minValue), INT32_MIN, INT32_MAX);
    mMaxValue = clampInt(std::trunc(parameter->maxValue), INT32_MIN, INT32_MAX);
    mDefaultValue = clampInt(std::trunc(parameter->defaultValue), INT32_MIN, INT32_MAX);
    // Needs the limits set just above. The subtraction is done in 64 bits because the distance
    // between two 32-bit limits can exceed 32 bits.
    mValueNames =
        valueNameTable(*this, *parameter, mMinValue, double(std::int64_t(mMaxValue) - mMinValue));
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// The index counts from the minimum and is not the value itself: with a minimum of -2, value 0 has
// index 2. The pointer leads into mValueNames and is good until the table is rebuilt; an index
// outside it gives null.
const char* AM_View_KnobInt::valueName(std::int64_t index) const {
  return index >= 0 && index < std::int64_t(mValueNames.size())
             ? mValueNames[std::size_t(index)].data()
             : nullptr;
}

void AM_View_KnobInt::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  AM_ViewControl::addChild(child, layerMask, relative);
  // The caption's text comes from the switch: the current value's name (not updated later).
  if (!mValueNames.empty() && child)
    knob_common::showNameInCaption(*child, valueName(std::int64_t(mValue) - mMinValue));
}

void AM_View_KnobInt::setParameterValue(std::int32_t port, void* value) {
  if (port != 0) return;
  AM_ViewControl::setParameterValue(port, value);
  const ParameterInfo* p = getParamInfo(0);
  AM_View_Interface* provider = viewInterface();
  if (p && provider)
    mValue = clampInt(
        std::floor(convertValue(0, 1, provider->getParameterValue(p->ParamID, false)) + 0.5),
        INT32_MIN, INT32_MAX);
}

// Tries the value's name first, then the "generic" formatter for a target parameter, and falls
// back to the plain number. With a minimum of 1, value 3 looks up index 2.
std::string AM_View_KnobInt::valueText() {
  const ParameterInfo* p = getParamInfo(0);
  if (!mValueNames.empty()) {
    const double minimum = p ? p->minValue : mMinValue;
    if (const char* name = valueName(std::int64_t(std::floor(mValue - minimum + 0.5)))) return name;
  }
  if (p && valueKind(p->valueType) == k_target && mViewMan) {
    if (AM_ValueToStringObject* generic = viewParts()->tree().findValueToString("generic")) {
      char text[AM_ValueToStringObject::kTextSize] = {};
      float v = float(mValue);
      generic->formatValue(mViewMan, p, &v, text);
      return text;
    }
  }
  return std::to_string(mValue);
}

void AM_View_KnobInt::publishValueText() {
  const ParameterInfo* p = getParamInfo(0);
  if (!p || !mViewMan) return;
  showParameterInfo(*p, valueText().c_str());
}

void AM_View_KnobInt::setValue(std::int32_t port, void* value) {
  AM_ViewControl::setValue(port, value);
  if (getParamInfo(0)) publishValueText();
}

bool AM_View_KnobInt::mouseEntered(const AM_Point& /*point*/) {
  const ParameterInfo* p = getParamInfo(0);
  if (!p) return true;
  // An internal parameter shows no text and is the one case that answers false.
  if (isInternal(*p)) return false;
  publishValueText();
  return true;
}

// --- pointer --------------------------------------------------------------------------------

float AM_View_KnobInt::dragDistance() const {
  // Gives the pointer travel that makes one value step. With constSteps on, that is stepSize
  // itself; otherwise stepSize covers the whole range. For stepSize 20 and values 0 to 4, a step
  // takes 20 in the first mode and 5 in the second. The floor of 1 on stepSize and the substitute
  // range of 1 keep the result above zero, as callers divide by it.
  if (mConstSteps != 0) return float(std::max(mStepSize, 1));
  const float range = mMaxValue > mMinValue ? float(mMaxValue) - float(mMinValue) : 1.0f;
  return float(std::max(mStepSize, 1)) / range;
}

void AM_View_KnobInt::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  // The undo record has to be pushed before the value changes.
  if (getParamInfo(0) && mViewMan)
    viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
  changeValue(0, convertValue(0, 1, float(mDefaultValue)));
}

bool AM_View_KnobInt::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifiers & kModContext) {
    if (!mViewMan) return false;
    AM_IViewParts& v = *viewParts();
    // Owner tag 0 given here is what performEditMenuCommand tests for before it handles a choice.
    v.menus().beginMenu(this, point, 0);
    // Fewer than 40 values are listed (39 are, 40 are not); the menu opens at the current one.
    std::int32_t current = 0;
    if (getParamInfo(0) && std::int64_t(mMaxValue) - mMinValue + 1 < kMenuListLimit) {
      current = addValueListItems();
      v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    }
    buildParameterMenu(0);
    return v.menus().showMenu(current);
  }
  mDrag.press(point);
  // Drags count from this value rather than from mValue, which is rounded: adding small movements
  // to a rounded value would lose them.
  mDragStartValue = mValue;
  if (AM_ValueDrag::defaultAsked(modifiers)) {
    changeValue(0, convertValue(0, 1, float(mDefaultValue)));
    return false;
  }
  // The value goes out with the first change: a press alone changes nothing.
  return true;
}

// Works out the value afresh from the press. Starting at 3 with 20 per step, a travel of 45 gives
// 5.25; the fraction is sent on, and rounding happens when setParameterValue reads the value back.
void AM_View_KnobInt::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  float v = float(mDragStartValue) + mDrag.travel(point) / dragDistance();
  v = std::clamp(v, float(mMinValue), float(mMaxValue));
  setValue(0, &v);
}

bool AM_View_KnobInt::mouseWheel(float delta, std::uint32_t /*modifiers*/) {
  // The run of wheel steps undoes in one step: the wheel gesture's record covers it (the
  // press's while the button is held).
  const std::int32_t s = delta < 1.0f ? -1 : 1;
  float v;
  if (mGestureActive) {
    // Moves the anchor instead of the value, so the next drag event keeps the wheel step. With an
    // anchor of 3 and a drag worth 2 steps, one step up makes the anchor 4 and the value 6.
    mDragStartValue =
        clampInt(double(mDragStartValue) + s, mMinValue, std::max(mMinValue, mMaxValue));
    v = float(mDragStartValue) + mDrag.travel(mDrag.lastPoint()) / dragDistance();
  } else {
    v = float(mValue) + float(s);
  }
  // std::clamp requires its lower bound not to exceed the upper one, hence the raised maximum.
  v = std::clamp(v, float(mMinValue), float(std::max(mMinValue, mMaxValue)));
  setValue(0, &v);
  return true;
}

// --- menus ----------------------------------------------------------------------------------

std::int32_t AM_View_KnobInt::addValueListItems() {
  // Returns the menu index of the checked entry, or 0 if there is none. That index can differ from
  // k, since hidden names take no place in the menu.
  const ParameterInfo* p = getParamInfo(0);
  if (!p || mValueNames.empty() || !mViewMan) return 0;
  const auto first = std::int64_t(std::trunc(p->minValue));
  const auto last = std::int64_t(std::trunc(p->maxValue));
  const std::int64_t current = std::int64_t(std::floor(double(mValue) + 0.5));
  std::int32_t checkedIndex = 0;
  for (std::int64_t value = first; value <= last; ++value) {
    const std::int64_t k = value - first;
    const char* name = valueName(k);
    if (!name) break;
    // Skipping an entry leaves k untouched, so the commands of later entries still lead to their
    // own values.
    if (std::strcmp(name, "#hidden") == 0) continue;
    // An action parameter gets no check mark.
    const bool checked = value == current && !isAction(*p);
    const std::int32_t index = viewParts()->menus().addMenuItem(
        0, AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, std::int32_t(k)), name, 0,
        AM_ViewMenuItem::checkedIf(checked), 0);
    if (index == 0) break;  // the menu is full
    if (checked) checkedIndex = index;
  }
  return checkedIndex;
}

bool AM_View_KnobInt::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (ownerTag != 0 || chosen == 0 || !item)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  const auto [kind, argument] = command;
  if (kind != AM_MenuCommand::kChooseIndex)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const ParameterInfo* p = getParamInfo(0);
  float v = float(argument);
  // The menu stored an offset from the minimum, so it is added back: offset 2 with a minimum of 1
  // gives 3. Other kinds take the argument as the value.
  if (p && valueKind(p->valueType) == k_int) v += p->minValue;
  // For a target parameter, an argument that reads as -1 when signed stands for the value -1, not
  // for its large unsigned form.
  if (p && valueKind(p->valueType) == k_target && command.signedArgument() == -1) v = -1.0f;
  v = std::floor(v + 0.5f);
  // Choosing the current value again sends nothing, except for an action parameter, where the same
  // choice must be able to go out repeatedly.
  if (v != float(mValue) || (p && isAction(*p))) {
    debugPrintf("ParameterValueSet ( 0, &inValue ); %f", double(v));
    setValue(0, &v);
  }
  return true;
}

const ParameterInfo* AM_View_KnobInt::findModulationTargetPort(std::int32_t kind, const char* name,
                                                               std::int32_t hint) {
  // Port 1's parameter answers only a request of kind 1 that has neither a name nor a hint. With
  // port 1 unconnected, the base class decides.
  if (kind == 1 && (!name || !*name) && hint < 0)
    if (const ParameterInfo* target = getParamInfo(1)) return target;
  return AM_ViewControl::findModulationTargetPort(kind, name, hint);
}

// --- drawing and lines ----------------------------------------------------------------------

float AM_View_KnobInt::graphicPosition() const {
  // Maps the value linearly between the two angle percentages. With angles 10 and 90 and values 0
  // to 4, value 1 gives 0.1 + 0.8 * 0.25 = 0.3. The substitute range of 1 avoids dividing by zero
  // when both limits are equal.
  const double range = mMaxValue != mMinValue ? double(mMaxValue) - mMinValue : 1.0;
  const double p = (double(mValue) - mMinValue) / range;
  return float(mAngleValue1 / 100.0 + (double(mAngleValueN) - mAngleValue1) / 100.0 * p);
}

void AM_View_KnobInt::draw(AM_Context* context) {
  if (!context) return;
  const float g = graphicPosition();
  // The background is painted at a fixed position of 1, while the two graphics above it follow the
  // value. Their order decides what covers what.
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, mBounds, 1.0f);
  if (AM_Graphic* graphic = getGraphic(1)) {
    // The enclosing block ends the scope, so this blend mode is undone before the pointer is
    // painted.
    BlendScope blend(context, mForeGroundBlend);
    graphic->paint(context, mBounds, g);
  }
  if (AM_Graphic* graphic = getGraphic(2)) {
    BlendScope blend(context, mPointerBlend);
    graphic->paint(context, mBounds, g);
  }
}

void AM_View_KnobInt::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  const char* name = getName();
  appendPropertyLine(*out, name, "constSteps", 0, "%d", mConstSteps);
  appendPropertyLine(*out, name, "stepSize", 0, "%d", mStepSize);
  // Two decimals are written, so finer differences in the angles are lost in the text.
  appendPropertyLine(*out, name, "angleValue1", 0, "%.2f", double(mAngleValue1));
  appendPropertyLine(*out, name, "angleValueN", 0, "%.2f", double(mAngleValueN));
}

void AM_View_KnobInt::outputProperties(std::string* out) {
  // Only the blend modes' rows: the stepping rows after them went out with the control line.
  LeadingRows blendModes(mProperties, kBlendRows);
  outputPropertiesWith(out, blendModes);
}

// Takes the same names that writeSetupLines writes. Numbers are stored without a range check, and
// a text that is no number gives 0; dragDistance copes with a stepSize below 1 by raising it.
void AM_View_KnobInt::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  if (!name || !value) return;
  if (std::strcmp(name, "constSteps") == 0)
    mConstSteps = std::int32_t(std::strtol(value, nullptr, 10));
  else if (std::strcmp(name, "stepSize") == 0)
    mStepSize = std::int32_t(std::strtol(value, nullptr, 10));
  else if (std::strcmp(name, "angleValue1") == 0)
    mAngleValue1 = readFloat(value);
  else if (std::strcmp(name, "angleValueN") == 0)
    mAngleValueN = readFloat(value);
}
