/*
 * Builds the generic EQ's port, colour and layout tables once at start-up, then keeps the set
 * values and their live twins and decides which bands are shown. Incoming values pass through
 * setParameterValue, which files them as settings, meters or the mode. A mode takes effect only
 * after loadConfigurations, called from draw, has turned the mode parameter's value texts into
 * configurations; until then it is just remembered. setEQMode then copies the chosen band types
 * and their count into the fields that the drawing reads.
 */
#include "AM_View_GenericEQ.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_EQPorts.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// "Freq band1" .. "Freq band8", "Gain band<n>", "Q band<n>", then "Output Gain".
const auto kGenericEQSettingNames = [] {
  using V = AM_View_GenericEQ_View;
  std::array<char[32], V::kSettingsPorts> names{};
  const char* const words[3] = {"Freq", "Gain", "Q"};
  // n / 8 picks the word and n % 8 + 1 the band: port 17 gives 17 / 8 = 2 and 17 % 8 + 1 = 2, so
  // "Q band2".
  for (std::int32_t n = 0; n < V::kOutputGainPort; ++n)
    AM_STD::sprintf(names[std::size_t(n)], "%s band%d", words[n / V::kMaxBands],
                    n % V::kMaxBands + 1);
  AM_STD::sprintf(names[V::kOutputGainPort], "Output Gain");
  return names;
}();
const auto kGenericEQPorts = makeEQPorts<AM_View_GenericEQ_View::kSettingsPorts>(
    [](std::size_t i) { return kGenericEQSettingNames[i]; });

// The slots follow the Colour enum. The three runs of eight and the single names together cover
// all 32 slots; a colour added to the enum needs a name here too, or its slot stays an empty
// string.
std::array<char[32], AM_View_GenericEQ_View::kColourCount> makeGenericEQColourNames() {
  std::array<char[32], AM_View_GenericEQ_View::kColourCount> names{};
  const auto put = [&](std::int32_t slot, const char* text) {
    AM_STD::sprintf(names[std::size_t(slot)], "%s", text);
  };
  put(0, "Background");
  put(1, "Border");
  put(2, "Value");
  put(3, "Meter");
  for (std::int32_t i = 0; i < 8; ++i) {
    AM_STD::sprintf(names[std::size_t(AM_View_GenericEQ_View::kHandle1 + i)], "EQ_Handle%d", i + 1);
    AM_STD::sprintf(names[std::size_t(AM_View_GenericEQ_View::kFill1 + i)], "EQ_Fill%d", i + 1);
    AM_STD::sprintf(names[std::size_t(AM_View_GenericEQ_View::kOutline1 + i)], "EQ_Outline%d",
                    i + 1);
  }
  put(AM_View_GenericEQ_View::kHandleOutline, "EQ_HandleOutline");
  put(AM_View_GenericEQ_View::kHandleText, "EQ_HandleText");
  put(AM_View_GenericEQ_View::kNeutralLine, "EQ_NeutralLine");
  // Spelled so in every GUI description that sets it.
  put(AM_View_GenericEQ_View::kGainHandle, "GainHanlde");
  return names;
}

const auto kGenericEQColourNames = makeGenericEQColourNames();

struct GenericEQNamedLayout {
  const char* name;
  std::vector<std::int32_t> types;
};

// Names are compared exactly, so they must match the parameter's value texts character for
// character. The order counts as well, because the fallback is taken by index.
const GenericEQNamedLayout kGenericEQNamedLayouts[] = {
    {"4 Peaks", {kEQPeak, kEQPeak, kEQPeak, kEQPeak}},
    {"LS-Peak-Peak-HS", {kEQLowShelf, kEQPeak, kEQPeak, kEQHighShelf}},
    {"LS-P-P-P-P-HS", {kEQLowShelf, kEQPeak, kEQPeak, kEQPeak, kEQPeak, kEQHighShelf}},
    {"LP-BP-BP-HP", {kEQLowPass, kEQBandPass, kEQBandPass, kEQHighPass}},
    {"4 Bandpasses", {kEQBandPass, kEQBandPass, kEQBandPass, kEQBandPass}},
    {"Panned Bandpasses", {kEQBandPass, kEQBandPass, kEQBandPass, kEQBandPass}},
};
// The layout of a mode no configuration serves, and of the time before the first mode.
const GenericEQNamedLayout& kGenericEQFallbackLayout = kGenericEQNamedLayouts[2];

// Holds zeros until the first Copy, so a Paste before that sends 25 zeros.
float gGenericEQCopyBuffer[AM_View_GenericEQ_View::kSettingsPorts] = {};

// floor(value + 0.5) of a value that may be anything a host sends.
std::int32_t nearestGenericEQMode(float value) {
  // std::clamp lets a NaN through, and converting one to an integer is undefined, so it is caught
  // first. The clamp then keeps the result within 32 bits. Halves round up: 1.5 gives 2, and -1.1
  // gives floor(-0.6) = -1.
  if (std::isnan(value)) return 0;
  return std::int32_t(std::floor(std::clamp(value, -1.0e6f, 1.0e6f) + 0.5f));
}

}  // namespace

// Refers to the tables above, which must stay ahead of it: dynamic initialisation within one
// translation unit runs from top to bottom.
const AM_ControlTraits AM_View_GenericEQ_View::kTraits{
    .typeName = "GenericEQ_View",
    .designMenuOrder = 450,
    .defaultWidth = 221,
    .defaultHeight = 117,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kGenericEQPorts,
    .colourSlots = kGenericEQColourNames,
    .graphicSlots = AM_CurveParts::kGraphicNames,
    .naming = AM_ControlNaming::kUnnamed};

AM_View_GenericEQ_View::AM_View_GenericEQ_View(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds), AM_EQBandShapes(Layout::kGeneric) {
  setup(kTraits);
  nameAfterInstance("EQ_Generic_View");
  // Band 1 at 0, band n + 1 at 100 / n.
  for (std::int32_t n = 1; n < kMaxBands; ++n)
    mFrequency[n] = mMeterFrequency[n] = 100.0f / float(n);
  // The six fallback types leave the last two entries at 0; they are not drawn while mBandCount is
  // 6.
  for (std::size_t i = 0; i < kGenericEQFallbackLayout.types.size(); ++i)
    mBandTypes[i] = kGenericEQFallbackLayout.types[i];
  mBandCount = std::int32_t(kGenericEQFallbackLayout.types.size());
  for (std::int32_t i = 0; i < kMaxBands; ++i) mHandleSize[i] = {10.0f, 10.0f};
  mHandleSize[kMaxBands] = {kOutputHandleSize, kOutputHandleSize};
  mProperties[0] =
      AM_View_Property::makeFloat("MeterLineWidth", &mMeterLineWidth, 0.01f, 10, 0.1f, 0.01f);
  mProperties[1] =
      AM_View_Property::makeFloat("NeutralLineWidth", &mNeutralLineWidth, 0.01f, 10, 0.1f, 0.01f);
  mProperties[2] = AM_View_Property::makeFloat("HandleSize", &mHandleSizeProperty, 5, 20, 10, 0.1f);
  mProperties[3] =
      AM_View_Property::makeFloat("BandOutlineWidth", &mBandOutlineWidth, 0.01f, 10, 0.1f, 0.01f);
  mProperties[4] =
      AM_View_Property::makeFloat("HandleInactiveAlpha", &mHandleInactiveAlpha, 0, 1, 0.5f, 0.01f);
  mProperties[5] =
      AM_View_Property::makeFloat("BandOutlineAlpha", &mBandOutlineAlpha, 0, 1, 0.5f, 0.01f);
  mProperties[6] = AM_View_Property::makeFloat("HandleHighlightAlpha", &mHandleHighlightAlpha, 0,
                                               0.3f, 0.1f, 0.01f);
  mProperties[7] =
      AM_View_Property::makeBool("BandOutlineCompleteEQ", &mBandOutlineCompleteEQ, false);
  updateScales();
}

AM_View_Property* AM_View_GenericEQ_View::ownPropertyAt(std::int32_t index) {
  // The bound must agree with ownPropertyCount and with the size of mProperties.
  return index >= 0 && index < 8 ? &mProperties[index] : nullptr;
}

const float* AM_View_GenericEQ_View::copyBuffer() { return gGenericEQCopyBuffer; }
float* AM_View_GenericEQ_View::copyBufferStorage() { return gGenericEQCopyBuffer; }

void AM_View_GenericEQ_View::updateScales() {
  // The axes scale independently: a 442 x 117 box gives 2 and 1. The band shapes get the same
  // pair, so these must be refreshed whenever the bounds change.
  mScaleX = mBounds.width / kReferenceWidth;
  mScaleY = mBounds.height / kReferenceHeight;
  setShapeScales(mScaleX, mScaleY);
}

void AM_View_GenericEQ_View::boundsChanged() {
  AM_View_FontControl::boundsChanged();
  updateScales();
}

// --- values -----------------------------------------------------------------------------------

float* AM_View_GenericEQ_View::valuePointer(std::int32_t port) {
  return eqBandValue(mFrequency, mGain, mQ, mOutputGain, kMaxBands, port);
}

float AM_View_GenericEQ_View::storedValue(std::int32_t port) const {
  // valuePointer is not const because callers may write through it; here the value is only read.
  const float* v = const_cast<AM_View_GenericEQ_View*>(this)->valuePointer(port);
  return v ? *v : 0.0f;
}

void AM_View_GenericEQ_View::setParameterValue(std::int32_t port, void* value) {
  AM_View_FontControl::setParameterValue(port, value);
  if (!value || port < 0 || port >= kPortCount) return;
  const float v = *static_cast<const float*>(value);
  // A value that is no number (from a host or a preset) is not shown: the view keeps the last
  // one rather than drawing and dragging from nowhere.
  if (!std::isfinite(v)) return;
  // Settings are tried first, then the meters with the port shifted down by 25, so port 33 looks
  // up 8, the gain of band 1. Port 50 becomes 25, one past the last value, and falls through to
  // the mode.
  if (float* stored = valuePointer(port)) {
    *stored = v;
  } else if (float* meter = eqBandValue(mMeterFrequency, mMeterGain, mMeterQ, mMeterOutputGain,
                                        kMaxBands, port - kMeterFreqPort)) {
    *meter = v;
  } else if (port == kModePort) {
    // Remembered as well as applied, because setEQMode ignores the mode until the configurations
    // are loaded.
    mReceivedMode = nearestGenericEQMode(v);
    mModeReceived = true;
    setEQMode(mReceivedMode);
  }
}

void AM_View_GenericEQ_View::sendValue(std::int32_t port, float value) { setValue(port, &value); }

// --- configurations and modes -----------------------------------------------------------------

void AM_View_GenericEQ_View::addFilterConfigurationForName(std::int32_t id, const char* name) {
  // Both %s and strcmp need a real string, so null is replaced before either sees it.
  if (!name) name = "";
  AM_STD::debugPrintf("addFilterConfigurationForName is called with id %d and string %s", id, name);
  for (const GenericEQNamedLayout& layout : kGenericEQNamedLayouts) {
    if (std::strcmp(layout.name, name) != 0) continue;
    // The configuration gets its own copy of the types; the table is shared by all views.
    mConfigurations.push_back(std::make_unique<FilterConfiguration>(id, layout.types));
    AM_STD::debugPrintf("adding configuration for id %d, %s", id, name);
    return;
  }
  AM_STD::debugPrintf("Error: no configuration found for mode: %s.", name);
}

void AM_View_GenericEQ_View::setEQMode(std::int32_t mode) {
  if (!mConfigurationsLoaded || mode == mMode) return;
  const FilterConfiguration* chosen = nullptr;
  for (const auto& c : mConfigurations)
    if (c->id == mode) chosen = c.get();
  const std::vector<std::int32_t>& types =
      chosen ? chosen->bandTypes : kGenericEQFallbackLayout.types;
  // mBandTypes holds eight entries. Entries past the new count keep their old types, but the loops
  // over the bands stop at mBandCount.
  const std::int32_t count = std::min(std::int32_t(types.size()), kMaxBands);
  for (std::int32_t i = 0; i < count; ++i) mBandTypes[i] = types[std::size_t(i)];
  mBandCount = count;
  // Stored even when the fallback layout was taken, because draw also places the baseline by the
  // mode number.
  mMode = mode;
  invalidate();
}

std::int32_t AM_View_GenericEQ_View::modeValueCount() const {
  const ParameterInfo* parameter = mPorts[kModePort].parameter;
  if (!parameter || valueKind(parameter->valueType) != k_int) return 0;
  const float span = parameter->maxValue - parameter->minValue;
  // The negated test makes a NaN span give 0 too. Limiting the span to 100 before the cast keeps
  // the conversion in range: a span of 5 gives 6 values, one of 12 gives 13 and is cut to 10.
  if (!(span >= 0.0f)) return 0;
  return std::min(std::int32_t(std::min(span, 100.0f)) + 1, 10);
}

std::string AM_View_GenericEQ_View::modeValueText(std::int32_t k) const {
  const ParameterInfo* parameter = mPorts[kModePort].parameter;
  AM_View_Interface* provider = viewInterface();
  if (!parameter || !provider) return {};
  const float v = parameter->minValue + float(k);
  char text[32] = {};
  provider->getParameterValueText(parameter->ParamID, &v, text);
  // Forces an end to the text, so building the string cannot read past the 32 bytes.
  text[31] = 0;
  return text;
}

void AM_View_GenericEQ_View::loadConfigurations() {
  const ParameterInfo* parameter = mPorts[kModePort].parameter;
  if (!parameter) {
    // mConfigurationsLoaded stays false on this path, so the next draw tries again.
    AM_STD::debugPrintf("no ports yet?");
    return;
  }
  // Has to be set before the setEQMode calls below, which would otherwise return at once.
  mConfigurationsLoaded = true;
  if (valueKind(parameter->valueType) != k_int) {
    // -1.1 rounds to -1, the value mMode starts with, so setEQMode changes nothing and the
    // fallback layout stays.
    setEQMode(nearestGenericEQMode(-1.1f));
    return;
  }
  const std::int32_t count = modeValueCount();
  for (std::int32_t k = 0; k < count; ++k) {
    const std::string text = modeValueText(k);
    // The id is the parameter's value rather than the index k: a minimum of 1 gives the ids 1, 2,
    // 3, which are the numbers the mode port receives.
    addFilterConfigurationForName(std::int32_t(std::trunc(parameter->minValue + float(k))),
                                  text.c_str());
  }
  // A mode that arrived before the configurations were there (the values an editor hears when
  // it opens) counts; otherwise the parameter's default.
  setEQMode(mModeReceived ? mReceivedMode : nearestGenericEQMode(parameter->defaultValue));
}
