#include "AM_View_ValueDisplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "ParameterPort.h"

namespace {

const std::uint32_t kPortTypes[] = {k_meter, k_float};
const ParameterPortDescription kValueDisplayPorts[1] = {{0, "meter / parameter", 2, kPortTypes}};
const char kValueDisplayColourNames[3][32] = {"Background", "Border", "Text"};
const char kValueDisplayGraphicNames[2][32] = {"DisplayBackground", "DisplayValue"};
const char kFormatNames[3][32] = {"None", "Seconds", "Parameter"};
enum : std::int32_t { kValueDisplayBackground = 0, kValueDisplayBorder = 1, kValueDisplayText = 2 };
enum : std::int32_t { kValueDisplayGraphicBackground = 0, kValueDisplayGraphicValue = 1 };

bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The value the format layer holds for the parameter; null when the editor holds none.
const float* heldValue(const AM_ViewControl& control, std::int32_t index) {
  AM_View_Interface* provider = control.viewInterface();
  return provider ? static_cast<const float*>(provider->getParameterValuePointer(index)) : nullptr;
}

// Whether the provider hands the port its parameter's values. It does not for a meter (the
// engine writes it without telling the editor) nor for a port that found no free slot.
bool hearsValues(AM_View_Interface* provider, const ParameterPort* port,
                 const ParameterInfo& parameter) {
  if (!provider || !port || parameter.valueType == k_meter) return false;
  for (std::int32_t s = 0; s < AM_View_Interface::kConnectionsPerParameter; ++s)
    if (provider->connectionSlot(parameter.ParamID, s) == port) return true;
  return false;
}

const float* heldValue(const AM_ViewControl& control, const ParameterInfo* parameter) {
  return heldValue(control, parameter->ParamID);
}

}  // namespace

const AM_ControlTraits AM_View_ValueDisplay::kTraits{.typeName = "ValueDisplay",
                                                     .designMenuOrder = 60,
                                                     .defaultWidth = 64,
                                                     .defaultHeight = 12,
                                                     .caption = AM_CaptionPlacement::kLeftBelow,
                                                     .ports = kValueDisplayPorts,
                                                     .colourSlots = kValueDisplayColourNames,
                                                     .graphicSlots = kValueDisplayGraphicNames};

AM_View_ValueDisplay::AM_View_ValueDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  mProperties[0] =
      AM_View_Property::makeInt("Decimal Places", &mDecimalPlaces, 0, kMaxDecimalPlaces, 0);
  mProperties[1] = AM_View_Property::makeInt("Text Format", &mTextFormat, 0, kFormatParameter, 0,
                                             kFormatNames, 3);
}

AM_View_ValueDisplay::~AM_View_ValueDisplay() {
  // An entry still open on the buffer ends before it goes, and sets nothing: the editor closes.
  mClosing = true;
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this)
    viewParts()->textEntry().abortTextInput(false);
}

AM_View_Property* AM_View_ValueDisplay::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < 2 ? &mProperties[index] : nullptr;
}

void AM_View_ValueDisplay::readTextProperty(const char* name, std::int32_t /*id*/,
                                            const char* value) {
  readTextLayoutLine(name, value, "displayTextAlignment", "displayTextVAlignment");
}

void AM_View_ValueDisplay::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  AM_ViewControl::connectParameterPort(port, parameter);
  if (port != 0) return;
  AM_View_Interface* provider = viewInterface();
  if (!getParamInfo(0)) {
    setInTimerChain(false);
    if (provider) provider->watchParameter(this, -1);
    return;
  }
  if (!parameter || getParamInfo(0) != parameter) return;
  mMinimum = parameter->minValue;
  mMaximum = parameter->maxValue;
  mDefault = parameter->defaultValue;
  // The first frame shows the value a state or preset set, not the default until the first poll.
  const float* held = heldValue(*this, parameter);
  mValue = held ? *held : mDefault;
  // Only a value no port brings is polled: at rest the editor's steps pass the others by.
  setInTimerChain(!hearsValues(provider, getPort(0), *parameter));
  if (AM_ValueToStringObject* formatter = getPort(0)->valueToString)
    findFollowedParameter(*formatter, *parameter);
}

void AM_View_ValueDisplay::setParameterValue(std::int32_t port, void* value) {
  AM_View_FontControl::setParameterValue(port, value);
  const ParameterInfo* parameter = getParamInfo(0);
  if (port != 0 || !parameter || !value) return;
  // What the engine holds: it may have limited the value it was sent.
  const float* held = heldValue(*this, parameter);
  mValue = held ? *held : *static_cast<const float*>(value);
  // A port moved to another parameter without a new binding (a group's parameter offset) follows
  // the mode of its new parameter's module from now on.
  if (AM_ValueToStringObject* formatter = getPort(0)->valueToString)
    findFollowedParameter(*formatter, *parameter);
}

void AM_View_ValueDisplay::timer() {
  const ParameterInfo* parameter = getParamInfo(0);
  if (!parameter || !isVisible(true) || !mViewMan) return;
  const float* value = heldValue(*this, parameter);
  if (value && !sameValue(*value, mValue)) {
    mValue = *value;
    invalidate();
    return;
  }
  compareModeText();
}

void AM_View_ValueDisplay::watchedParameterChanged(std::int32_t index) {
  if (index == mFollowedIndex) compareModeText();
}

void AM_View_ValueDisplay::findFollowedParameter(AM_ValueToStringObject& formatter,
                                                 const ParameterInfo& parameter) {
  if (&formatter == mFollowedBy && &parameter == mFollowedFor) return;
  const ParameterInfo* followed = formatter.followedParameter(mViewMan, parameter);
  mFollowedBy = &formatter;
  mFollowedFor = &parameter;
  mFollowedIndex = followed ? followed->ParamID : -1;
  mFollowedSeen.reset();
  if (AM_View_Interface* provider = viewInterface()) provider->watchParameter(this, mFollowedIndex);
}

void AM_View_ValueDisplay::compareModeText() {
  // A unit that another parameter chooses (a mode) changes the text of the same value. Only a
  // mode that moved formats the text: a readout at rest formats nothing.
  const ParameterInfo* parameter = getParamInfo(0);
  const ParameterPort* port = getPort(0);
  AM_ValueToStringObject* formatter = port ? port->valueToString : nullptr;
  if (!parameter || mTextFormat != kFormatParameter || !formatter) return;
  findFollowedParameter(*formatter, *parameter);
  if (mFollowedIndex < 0) return;
  const float* mode = heldValue(*this, mFollowedIndex);
  const float seen = mode ? *mode : std::numeric_limits<float>::quiet_NaN();
  if (mFollowedSeen && sameValue(*mFollowedSeen, seen)) return;
  mFollowedSeen = seen;
  if (valueText() != mDrawnText) invalidate();
}

std::string AM_View_ValueDisplay::valueText() const {
  auto* self = const_cast<AM_View_ValueDisplay*>(this);
  const ParameterInfo* parameter = self->getParamInfo(0);
  if (!parameter) return {};
  if (mTextFormat == kFormatParameter) {
    const ParameterPort* port = self->getPort(0);
    AM_ValueToStringObject* formatter =
        port && port->valueToString
            ? port->valueToString
            : (mViewMan ? viewParts()->tree().findValueToString("generic") : nullptr);
    char text[AM_ValueToStringObject::kTextSize] = {};
    if (formatter) formatter->formatValue(mViewMan, parameter, &mValue, text);
    return text;
  }
  // A description may ask for any count: the text keeps to what a float can show.
  const std::int32_t places = std::clamp(mDecimalPlaces, 0, kMaxDecimalPlaces);
  const bool seconds = mTextFormat == kFormatSeconds;
  const bool milliseconds = seconds && mValue < 1.0f;
  const double shown = milliseconds ? double(mValue) * 1000.0 : double(mValue);
  // Rounded to the places (0.12 s shows as 120ms, not 119ms) and independent of the locale.
  char digits[80];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, shown, std::chars_format::fixed, places);
  std::string text(digits, written.ec == std::errc() ? written.ptr : digits);
  if (seconds) text += milliseconds ? "ms" : "s";
  return text;
}

float AM_View_ValueDisplay::graphicPosition() const {
  return rangePosition(mValue, mMinimum, mMaximum);
}

void AM_View_ValueDisplay::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  selectFont(context);
  paintDisplayBox(context, kValueDisplayGraphicBackground, kValueDisplayBackground,
                  kValueDisplayBorder);
  if (AM_Graphic* frames = getGraphic(kValueDisplayGraphicValue)) {
    frames->paint(context, b, graphicPosition());
    return;
  }
  if (AM_Colour* text = getColour(kValueDisplayText))
    context->setPaintColour(text);
  else
    context->setPaintRGBA32(0x000000FF);
  if (getParamInfo(0)) {
    mDrawnText = valueText();
    context->drawText(mDrawnText.c_str(), b, alignment(),
                      vAlignment() == AM_FontControl::kAlignCenter);
  }
}

// --- typed values -------------------------------------------------------------------------------

float AM_View_ValueDisplay::nearestWithSameText(AM_ValueToStringObject& formatter,
                                                const ParameterInfo& parameter, float typed) {
  // A value is sent rounded to hundredths, and a law such as the envelope's cube may move the
  // rounded value's text off the typed one ("1 s" would read "1000ms"): of the hundredths next
  // to the typed value, the nearest whose text reads as the typed value's does.
  char wanted[AM_ValueToStringObject::kTextSize] = {};
  formatter.formatValue(mViewMan, &parameter, &typed, wanted);
  const double hundredths = std::round(double(typed) * 100.0);
  for (const double step : {0.0, -1.0, 1.0, -2.0, 2.0}) {
    const float candidate =
        std::clamp(float((hundredths + step) / 100.0), parameter.minValue, parameter.maxValue);
    char text[AM_ValueToStringObject::kTextSize] = {};
    formatter.formatValue(mViewMan, &parameter, &candidate, text);
    if (std::strcmp(text, wanted) == 0) return candidate;
  }
  return typed;
}

bool AM_View_ValueDisplay::takesTypedValue(const ParameterInfo* parameter) {
  return parameter && getParamInfo(0) == parameter && mTextFormat == kFormatParameter &&
         valueKind(parameter->valueType) == k_float && parameter->minValue < parameter->maxValue;
}

bool AM_View_ValueDisplay::beginTypedValue() {
  const ParameterInfo* parameter = getParamInfo(0);
  if (!mViewMan || !takesTypedValue(parameter)) return false;
  // The entry starts from what the display shows now, selected for typing over.
  if (const float* held = heldValue(*this, parameter)) mValue = *held;
  AM_STD::copyTextToField(mEntry, sizeof mEntry, valueText().c_str());
  return viewParts()->textEntry().requestTextInput(this, mEntry, kEntryRoom, this);
}

void AM_View_ValueDisplay::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  if (!beginTypedValue()) AM_View_FontControl::mouseDoubleClick(point, modifiers);
}

void AM_View_ValueDisplay::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                   void* data) {
  if (code != AM_ViewMessage::kTextInputFinished || data != this) {
    AM_View_FontControl::receive(sender, code, argument, data);
    return;
  }
  const ParameterInfo* parameter = getParamInfo(0);
  if (mClosing || argument == 0 || !parameter || !takesTypedValue(parameter)) return;
  mEntry[kEntryRoom - 1] = 0;
  const ParameterPort* port = getPort(0);
  AM_ValueToStringObject* formatter = port && port->valueToString
                                          ? port->valueToString
                                          : viewParts()->tree().findValueToString("generic");
  float typed = 0.0f;
  if (!formatter || !formatter->parseValue(mViewMan, parameter, mEntry, typed)) {
    // Nothing changes; the information line says why.
    showParameterInfo(*parameter, "not a value");
    return;
  }
  typed = std::clamp(typed, parameter->minValue, parameter->maxValue);
  // One change and one undo step; the view interface gives a value no gesture holds an edit of
  // its own.
  viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
  changeValue(0, nearestWithSameText(*formatter, *parameter, typed));
  viewParts()->undos().commitUndo();
  if (const float* held = heldValue(*this, parameter)) mValue = *held;
  invalidate();
}
