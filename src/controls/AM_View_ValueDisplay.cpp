#include "AM_View_ValueDisplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kPortTypes[] = {k_meter, k_float};
const ParameterPortDescription kValueDisplayPorts[1] = {{0, "meter / parameter", 2, kPortTypes}};
const char kValueDisplayColourNames[3][32] = {"Background", "Border", "Text"};
const char kValueDisplayGraphicNames[2][32] = {"DisplayBackground", "DisplayValue"};
const char kFormatNames[2][32] = {"None", "Seconds"};
enum : std::int32_t { kValueDisplayBackground = 0, kValueDisplayBorder = 1, kValueDisplayText = 2 };
enum : std::int32_t { kValueDisplayGraphicBackground = 0, kValueDisplayGraphicValue = 1 };

bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The value the format layer holds for the parameter; null when the editor holds none.
const float* heldValue(AM_ViewMan* viewMan, const ParameterInfo* parameter) {
  AM_View_Interface* provider = viewMan ? viewMan->getViewInterface() : nullptr;
  return provider
             ? static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID))
             : nullptr;
}

}  // namespace

const AM_ControlTraits AM_View_ValueDisplay::kTraits{.typeName = "ValueDisplay",
                                                     .ports = kValueDisplayPorts,
                                                     .colourSlots = kValueDisplayColourNames,
                                                     .graphicSlots = kValueDisplayGraphicNames};

AM_View_ValueDisplay::AM_View_ValueDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  mProperties[0] =
      AM_View_Property::makeInt("Decimal Places", &mDecimalPlaces, 0, kMaxDecimalPlaces, 0);
  mProperties[1] = AM_View_Property::makeInt("Text Format", &mTextFormat, 0, 1, 0, kFormatNames, 2);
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
  if (port != 0 || !parameter || getParamInfo(0) != parameter) return;
  mMinimum = parameter->minValue;
  mMaximum = parameter->maxValue;
  mDefault = parameter->defaultValue;
  // The first frame shows the value a state or preset set, not the default until the first poll.
  const float* held = heldValue(mViewMan, parameter);
  mValue = held ? *held : mDefault;
  setInTimerChain(true);
}

void AM_View_ValueDisplay::timer() {
  const ParameterInfo* parameter = getParamInfo(0);
  if (!parameter || !isVisible(true) || !mViewMan) return;
  const float* value = heldValue(mViewMan, parameter);
  if (!value || sameValue(*value, mValue)) return;
  mValue = *value;
  invalidate();
}

std::string AM_View_ValueDisplay::valueText() const {
  if (!const_cast<AM_View_ValueDisplay*>(this)->getParamInfo(0)) return {};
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
  if (getParamInfo(0))
    context->drawText(valueText().c_str(), b, alignment(),
                      vAlignment() == AM_FontControl::kAlignCenter);
}
