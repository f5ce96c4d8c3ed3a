/*
 * Edits one bound parameter by dragging or, after a press with Alt, records the dragged value into
 * a series of step parameters. Ranges and names are copied when a port is connected, and incoming
 * values are kept in mValue and mMenuValue, from which the gestures, the child label and the
 * drawing work. A recording runs through mRecordingState: the press arms it, the next timer tick
 * starts the writing, and the release ends it. Drag and tick both finish in writeRecordedValue,
 * the first bringing a new value and the second a new step.
 */
#include "AM_View_Rec_Knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;
using namespace knob_common;

namespace {

const std::uint32_t kRecKnobValueTypes[] = {k_float, 2};
const std::uint32_t kRecKnobMenuTypes[] = {k_int};
const std::uint32_t kStepTypes[] = {k_meter};
// The methods below address these ports by plain number (0 to 3), so the order here has to match
// them.
const ParameterPortDescription kRecKnobPorts[] = {{0, "Value", 2, kRecKnobValueTypes},
                                                  {1, "Menu", 1, kRecKnobMenuTypes},
                                                  {2, "RecParam", 2, kRecKnobValueTypes},
                                                  {3, "RecStep", 1, kStepTypes}};
const char kRecKnobGraphicSlots[2][32] = {"Rec_KnobBackground", "Rec_KnobForeGround"};

// The menu commands: own commands (AM_MenuCommand::kOwn); the offset submenu's items have argument
// 1 and carry their offset, the name menu's items carry the name's index as argument (200 is kept
// for MIDI learn).
constexpr std::int32_t kRecKnobKind = AM_MenuCommand::kOwn;
constexpr std::int32_t kOffsetItem = 1;
constexpr std::int32_t kReservedItem = 200;
constexpr float kFineStep = 0.01f;
constexpr float kDragStep = 0.5f;

// (v - lo) / (hi - lo), 0 for an empty range.
float position(float v, float lo, float hi) { return hi != lo ? (v - lo) / (hi - lo) : 0.0f; }

}  // namespace

float recordingKnobSensitivity(const ParameterInfo& p, bool fineRanges) {
  const float r = p.maxValue - p.minValue;
  // Above 190: 4; else the knobs' wheel steps (the fine ones only with fineRanges).
  if (r > 190) return 4;
  // A range of 200 gives 4, so 2 units per pixel of a drag; 0 to 127 without fineRanges gives 1,
  // so half a unit.
  if (r > 130 || fineRanges) return wheelStepForRange(r);
  return 1;
}

// The timer chain is needed for recording: without ticks the state would stay at kArmed and
// nothing would be written.
const AM_ControlTraits AM_View_Rec_Knob::kTraits{.typeName = "Rec_Knob",
                                                 .designMenuOrder = 570,
                                                 .defaultWidth = 28,
                                                 .defaultHeight = 28,
                                                 .caption = AM_CaptionPlacement::kCentredBelow,
                                                 .ports = kRecKnobPorts,
                                                 .graphicSlots = kRecKnobGraphicSlots,
                                                 .inTimerChain = true};

AM_View_Rec_Knob::AM_View_Rec_Knob(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// --- ports and values -----------------------------------------------------------------------

void AM_View_Rec_Knob::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // A null parameter on port 0 leaves the last range in place, while on port 1 it empties the name
  // table, which also turns off the name menu and the label updates.
  if (port == 0 && parameter) {
    mMinValue = parameter->minValue;
    mMaxValue = parameter->maxValue;
    mDefaultValue = parameter->defaultValue;
    mSensitivity = recordingKnobSensitivity(*parameter, isFractional(*parameter));
  } else if (port == 1) {
    mNames.clear();
    if (parameter) {
      mMenuMin = parameter->minValue;
      mMenuMax = parameter->maxValue;
      mMenuDefault = parameter->defaultValue;
      // Entry i stands for the value mMenuMin + i; currentName, the menu and
      // performEditMenuCommand all count this way.
      mNames = valueNameTable(*this, *parameter, mMenuMin, std::trunc(mMenuMax - mMenuMin));
    }
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

const char* AM_View_Rec_Knob::currentName() const {
  const double index = std::trunc(double(mMenuValue) - mMenuMin);
  // The negated test also catches NaN, and both tests must precede the cast to an index. With
  // mMenuMin 2, a value of 4.7 gives index 2, the third name.
  if (!(index >= 0.0) || index >= double(mNames.size())) return nullptr;
  return mNames[std::size_t(index)].data();
}

void AM_View_Rec_Knob::showNameInChild() {
  AM_ViewControl* child = firstChildControl();
  // The cast of a null child is null too, so a knob without a child leaves here as well.
  auto* text = dynamic_cast<AM_View_ITextControl*>(child);
  if (!text) return;
  const char* name = currentName();
  text->setControlText(mNameShown && name ? name : "...");
  child->invalidate();
}

void AM_View_Rec_Knob::setParameterValue(std::int32_t port, void* value) {
  if (value && (port == 0 || port == 1)) {
    (port == 0 ? mValue : mMenuValue) = *static_cast<const float*>(value);
  }
  AM_ViewControl::setParameterValue(port, value);
  if (port != 1 || !value || mNames.empty()) return;
  const char* name = currentName();
  // Set before showNameInChild, which reads it: the entry "none" and a value outside the table
  // both appear as "...". addChild uses the same flag for a child that comes later.
  mNameShown = name && std::strcmp(name, "none") != 0;
  showNameInChild();
}

void AM_View_Rec_Knob::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  AM_ViewControl::addChild(child, layerMask, relative);
  // The caption shows the knob's name entry, not a text of its own.
  if (!mNames.empty() && child)
    knob_common::showNameInCaption(*child, mNameShown ? currentName() : nullptr);
}

// --- pointer and timer ----------------------------------------------------------------------

void AM_View_Rec_Knob::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  float v = mDefaultValue;
  setValue(0, &v);
}

bool AM_View_Rec_Knob::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // The press point is handed over before the gesture is chosen, because begin receives no point.
  mDrag.press(point);
  // The order of the tests decides between modifiers held together: the context menu wins over
  // Alt, and Alt over the request for the default.
  if (modifiers & kModContext) {
    if (!getParamInfo(1) || !mViewMan || mNames.empty()) return false;
    // The name menu: choosing an entry sets "Menu" to it.
    AM_IViewParts& v = *viewParts();
    v.menus().beginMenu(this, point, 0);
    // Truncated as in currentName, so that the checked entry is the one the label names.
    const auto current = std::int64_t(std::trunc(double(mMenuValue) - mMenuMin));
    for (std::size_t i = 0; i < mNames.size() && std::int64_t(i) < 0xFFFF; ++i) {
      // Later entries keep their own index, so entry 201 still sets mMenuMin + 201.
      if (std::int32_t(i) == kReservedItem) continue;
      if (v.menus().addMenuItem(0, AM_MenuCommand::own(std::int32_t(i)), mNames[i].data(), 0,
                                AM_ViewMenuItem::checkedIf(std::int64_t(i) == current), 0) == 0)
        break;  // the menu is full
    }
    // The menu took the press: no drag follows.
    v.menus().showMenu();
    return false;
  }
  if (modifiers & kModAlt) {
    mRecordingState = kArmed;
    mDrag.begin(0, false);
    // A recording drag counts from 0, not from mValue, and has no fine mode.
    mRecordingValue = 0;
    // Forgets the last written pair, so that the first write of this gesture is not dropped as a
    // repeat of the previous gesture's last one.
    mLastWrittenValue = 1000;
    mLastWrittenStep = -1;
    invalidate();
    return true;
  }
  if (AM_ValueDrag::defaultAsked(modifiers)) {
    float v = mDefaultValue;
    setValue(0, &v);
    return false;
  }
  mDrag.begin(mValue, AM_ValueDrag::fineAsked(modifiers));
  // The value goes out with the first change: a press alone changes nothing.
  return true;
}

void AM_View_Rec_Knob::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const float moved = mDrag.valueAt(point, {kDragStep, mSensitivity}, {kFineStep});
  if (mRecordingState != kIdle && getParamInfo(2)) {
    const ParameterInfo* target = getParamInfo(2);
    // std::clamp needs its low bound not above the high one; the max ensures that, and a reversed
    // range of 10 to 5 yields 10.
    mRecordingValue =
        std::clamp(moved, target->minValue, std::max(target->minValue, target->maxValue));
    // Does nothing while the state is still kArmed: until the first tick a drag only changes
    // mRecordingValue.
    writeRecordedValue();
    return;
  }
  float v = std::clamp(moved, mMinValue, std::max(mMinValue, mMaxValue));
  // At the end of the range the clamped value equals mValue, so dragging further sends nothing.
  if (v != mValue) setValue(0, &v);
}

void AM_View_Rec_Knob::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // Must run before the state is cleared: the last position then still goes to the recording,
  // whereas in kIdle it would change the "Value" parameter.
  mouseDrag(point, modifiers);
  mRecordingState = kIdle;
  invalidate();
}

void AM_View_Rec_Knob::timer() {
  if (!isVisible(true) || mRecordingState <= kIdle) return;
  mRecordingState = kRecording;
  const ParameterInfo* meter = getParamInfo(3);
  AM_View_Interface* provider = viewInterface();
  if (meter && provider) {
    const auto* now = static_cast<const float*>(provider->getParameterValuePointer(meter->ParamID));
    if (!now) return;
    // Aims one step ahead of the meter. With a meter range of 0 to 15, a reading of 3 gives step
    // 4, and 15 gives 16, which wraps to 0.
    float s = *now + 1.0f;
    if (!(s <= meter->maxValue)) s = meter->minValue;  // NaN wraps too
    // The limits keep the conversion to a 32-bit integer defined for huge meter values.
    mRecordingStep = std::int32_t(std::clamp(std::trunc(s), -1e9f, 1e9f));
  }
  // Also writes when the pointer rests, since a new step alone makes a new pair; a held value thus
  // fills the steps as they pass.
  writeRecordedValue();
}

void AM_View_Rec_Knob::writeRecordedValue() {
  const ParameterInfo* first = getParamInfo(2);
  if (mRecordingState != kRecording || !first || !mViewMan) return;
  if (mRecordingStep == mLastWrittenStep && mRecordingValue == mLastWrittenValue) return;
  // Stored before the target is checked, so a step outside the table is logged once per pair and
  // not at every tick.
  mLastWrittenStep = mRecordingStep;
  mLastWrittenValue = mRecordingValue;
  AM_View_Interface* provider = viewParts()->values();
  if (!provider) return;
  // With first id 40, offset 2 and step 3 the target is 46; offset 0 keeps every write on the
  // first parameter. The sum is 64-bit because 65536 times a large step exceeds 32 bits.
  const std::int64_t target =
      std::int64_t(first->ParamID) + std::int64_t(mRecParamOffset) * mRecordingStep;
  // The range test comes before the narrowing cast, which could otherwise turn a far target into
  // another parameter's id.
  if (target < 0 || target >= provider->getNumAllParameters() ||
      !provider->getParameterInfo(std::int32_t(target), false)) {
    debugPrintf("Rec_Knob %s: step %d writes outside the parameters (%lld), skipped", getName(),
                mRecordingStep, static_cast<long long>(target));
    return;
  }
  float v = mRecordingValue;
  // Addressed by id through the provider, because port 2 is bound to the first step parameter
  // only.
  provider->view_setParameter(std::int32_t(target), &v);
  invalidate();
}

// --- menus ----------------------------------------------------------------------------------

bool AM_View_Rec_Knob::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t offsets = v.menus().addSubMenu(0, "Rec Param Offset", 0, false);
  for (std::int32_t n = 1; offsets > 0 && n <= kMaxOffsetItem; ++n) {
    char text[32];
    // The items share one command argument and differ in the offset passed last, which returns as
    // dataA. An offset set by property outside 1 to 16 leaves them all unchecked.
    std::snprintf(text, sizeof text, "Param +%d", n);
    v.menus().addMenuItem(offsets, AM_MenuCommand::own(kOffsetItem), text, 0,
                          AM_ViewMenuItem::checkedIf(n == mRecParamOffset), std::uint64_t(n));
  }
  return open ? v.menus().showMenu() : true;
}

bool AM_View_Rec_Knob::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  const auto [kind, argument] = AM_MenuCommand::decode(item->value);
  // The owner tag is essential here: the second entry of the name menu also has the argument 1.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && kind == kRecKnobKind &&
      argument == kOffsetItem) {
    if (item->dataA >= 1 && item->dataA <= std::uint64_t(kMaxOffsetItem))
      mRecParamOffset = std::int32_t(item->dataA);
    return true;
  }
  if (ownerTag == 0 && kind == kRecKnobKind && argument != kReservedItem) {
    // An index beyond the current table is swallowed without a change. With mMenuMin 1, entry 3
    // sets the value 4.
    if (argument < std::int32_t(mNames.size())) {
      float v = mMenuMin + float(argument);
      setValue(1, &v);
    }
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing and lines ----------------------------------------------------------------------

float AM_View_Rec_Knob::graphicPosition() const {
  // From the press on, the foreground follows the recorded value in the target's range: 25 in 0 to
  // 100 is drawn at 0.25.
  if (mRecordingState != kIdle && mPorts[2].parameter) {
    const ParameterInfo& target = *mPorts[2].parameter;
    return position(mRecordingValue, target.minValue, target.maxValue);
  }
  return position(mValue, mMinValue, mMaxValue);
}

void AM_View_Rec_Knob::draw(AM_Context* context) {
  if (!context) return;
  // The background goes first so that the foreground lies over it; a missing graphic is skipped.
  if (AM_Graphic* back = getGraphic(0)) back->paint(context, mBounds, 1.0f);
  if (AM_Graphic* fore = getGraphic(1)) fore->paint(context, mBounds, graphicPosition());
}

void AM_View_Rec_Knob::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  appendPropertyLine(*out, getName(), "recParamOffset", 0, "%d", mRecParamOffset);
}

void AM_View_Rec_Knob::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && value && std::strcmp(name, "recParamOffset") == 0) {
    const long n = std::strtol(value, nullptr, 10);
    // Text that is no number gives 0, and an overflowing one ends at a limit before it is
    // narrowed. Negative offsets, which the menu does not offer, are accepted here.
    mRecParamOffset = std::int32_t(std::clamp(n, -65536L, 65536L));
  }
  AM_ViewControl::setProperty(name, id, value);
}
