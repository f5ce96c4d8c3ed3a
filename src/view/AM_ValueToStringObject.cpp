#include "AM_ValueToStringObject.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_Modifiers.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

constexpr const char* kUnnamed = "noSetATValueToStringObject";

std::int32_t rounded(float value) { return truncToInt(std::floor(double(value) + 0.5)); }

std::uint32_t typeOf(const ParameterInfo& record) { return valueKind(record.valueType); }

}  // namespace

AM_ValueToStringObject::AM_ValueToStringObject() : AM_ValueToStringObject(kUnnamed) {}

AM_ValueToStringObject::AM_ValueToStringObject(const char* name) { setName(name); }

void AM_ValueToStringObject::setName(const char* name) {
  AM_STD::copyTextToField(mName, sizeof mName, name ? name : "");
}

AM_ValueToStringObject* AM_ValueToStringObject::findFormatter(const char* name) {
  if (!name) return nullptr;
  // The next siblings in a loop, the children (a short depth) by recursion.
  for (AM_Tree* node = this; node; node = node->nextSibling()) {
    auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node);
    if (!formatter) continue;
    if (std::strncmp(formatter->mName, name, kTextSize) == 0) return formatter;
    if (auto* child = dynamic_cast<AM_ValueToStringObject*>(node->firstChild()))
      if (AM_ValueToStringObject* found = child->findFormatter(name)) return found;
  }
  return nullptr;
}

float AM_ValueToStringObject::valueOf(const void* value) {
  return value ? *static_cast<const float*>(value) : 0.0f;
}

bool AM_ValueToStringObject::isFine(AM_ViewMan* viewMan) {
  AM_ViewControl* focus = viewMan ? viewMan->getFocusControl() : nullptr;
  return focus && modifierHeld(focus->getModifiers(), AM_Modifier::kShift);
}

void AM_ValueToStringObject::formatGeneric(AM_ViewMan* viewMan, const ParameterInfo* record,
                                           const void* value, char (&out)[kTextSize]) {
  if (!record) return;
  const std::uint32_t type = typeOf(*record);
  if (type == k_int) {
    AM_STD::sprintf(out, "%d", truncToInt(valueOf(value)));
  } else if (type == k_float || type == k_meta) {
    AM_STD::sprintf(out, "%.2f", double(valueOf(value)));
  } else if (type == k_target) {
    const std::int32_t index = truncToInt(valueOf(value));
    if (index == -1) {
      AM_STD::sprintf(out, "none");
      return;
    }
    // The value comes from presets and hosts: only an index of the provider names a parameter.
    AM_View_Interface* provider = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!provider || index < 0 || index >= provider->getNumAllParameters()) return;
    const ParameterInfo* target = provider->getParameterInfo(index, false);
    const AM_ModuleDescription* module =
        target ? provider->getModuleInfo(target->moduleID) : nullptr;
    if (!module || !module->idText[0]) return;
    char moduleName[33];
    AM_STD::copyTextToField(moduleName, sizeof moduleName, module->idText);
    // Cut to the buffer on a character boundary.
    const std::string text = AM_STD::format("%s: %s", moduleName, target->longName);
    AM_STD::copyTextToField(out, sizeof out, text.c_str());
  } else {
    AM_STD::sprintf(out, "unknown value");
  }
}

void AM_ValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                         const void* value, char (&out)[kTextSize]) {
  formatGeneric(viewMan, record, value, out);
}

namespace {

bool isTypedBlank(char c) { return c == ' ' || c == '\t'; }

// The typed unit without blanks and in lower case (ASCII; other bytes never match a unit).
std::string typedUnitKey(std::string_view unit) {
  std::string key;
  for (char c : unit)
    if (!isTypedBlank(c)) key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return key;
}

}  // namespace

bool AM_ValueToStringObject::parseWithUnits(const ParameterInfo* record, const char* text,
                                            std::initializer_list<TypedUnit> units, double& out) {
  if (!record || !text || typeOf(*record) > k_meta) return false;
  std::string_view rest(text);
  while (!rest.empty() && isTypedBlank(rest.front())) rest.remove_prefix(1);
  // from_chars takes a minus but no plus; "+3" is what a bipolar readout may show.
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest.front() == '-' || rest.front() == '+') return false;
  double number = 0.0;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), number, std::chars_format::fixed);
  if (error != std::errc() || !std::isfinite(number)) return false;
  const std::string key = typedUnitKey(rest.substr(std::size_t(end - rest.data())));
  for (const TypedUnit& unit : units) {
    if (key != unit.unit) continue;
    const double result = (negative ? -number : number) * unit.scale;
    // Every value is a float in the end.
    if (!(std::fabs(result) <= double(std::numeric_limits<float>::max()))) return false;
    out = result;
    return true;
  }
  return false;
}

bool AM_ValueToStringObject::parseValue(AM_ViewMan* /*viewMan*/, const ParameterInfo* record,
                                        const char* text, float& value) {
  double number = 0.0;
  if (!parseWithUnits(record, text, {{"", 1.0}}, number)) return false;
  value = float(number);
  return true;
}

namespace {

// A whole number and its unit.
void formatWhole(char (&out)[32], std::int32_t value, const char* unit) {
  AM_STD::sprintf(out, "%d%s", value, unit);
}

// A continuous value and its unit with no decimal from `whole` on, one from `tenth` on, else two
// (the thresholds compared with the magnitude when asked).
void formatTiers(char (&out)[32], float value, float whole, float tenth, const char* unit,
                 bool byMagnitude) {
  const float v = byMagnitude ? std::fabs(value) : value;
  if (v >= whole) {
    // The framework's "%.0f" cuts the fraction off; a whole-number text is the nearest one
    // (999.96 Hz reads "1000Hz").
    AM_STD::sprintf(out, "%.0f%s", std::nearbyint(double(value)), unit);
    return;
  }
  AM_STD::sprintf(out, v >= tenth ? "%.1f%s" : "%.2f%s", double(value), unit);
}

// Hertz and milliseconds: from 1000 on the thousands unit with two decimals.
void formatWithThousands(char (&out)[32], float value, bool integer, float tenth, const char* unit,
                         const char* thousandsUnit) {
  const bool thousands = integer ? rounded(value) >= 1000 : value >= 1000.0f;
  if (thousands)
    AM_STD::sprintf(out, "%.2f%s", double(value / 1000.0f), thousandsUnit);
  else if (integer)
    formatWhole(out, rounded(value), unit);
  else
    formatTiers(out, value, 100.0f, tenth, unit, false);
}

// The skeleton of every kind: a record of value type 0, 1 or 2 goes to the kind's own rule (told
// whether the value is an integer), any other type to the generic rules; no record, no text.
template <class Rule>
void formatNumber(AM_ViewMan* viewMan, const ParameterInfo* record, const void* value,
                  char (&out)[32], Rule&& rule) {
  if (!record) return;
  const std::uint32_t type = typeOf(*record);
  if (type > k_meta)
    AM_ValueToStringObject::formatGeneric(viewMan, record, value, out);
  else
    rule(value ? *static_cast<const float*>(value) : 0.0f, type == k_int);
}

}  // namespace

void AM_RatioValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                              const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    if (integer)
      formatWhole(out, rounded(v), ":1");
    else
      formatTiers(out, v, 10.0f, 2.0f, " : 1", false);
  });
}

void AM_HertzValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                              const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    formatWithThousands(out, v, integer, 10.0f, "Hz", "kHz");
  });
}

void AM_MsecValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                             const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    formatWithThousands(out, v, integer, 1.0f, "ms", "s");
  });
}

void AM_PercentValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                                const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    if (integer)
      formatWhole(out, rounded(v), "%");
    else if (isFine(viewMan))
      AM_STD::sprintf(out, "%.2f%%", double(v));
    else
      formatTiers(out, v, 10.0f, -INFINITY, "%", false);
  });
}

// Mix and balance treat integer and continuous values alike.
void AM_MixValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                            const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) {
    const std::int32_t r = rounded(v);
    if (!isFine(viewMan) && std::fabs(double(v) - r) <= 0.005)
      AM_STD::sprintf(out, "%d : %d", 100 - r, r);
    else
      AM_STD::sprintf(out, "%.2f : %.2f", double(100.0f - v), double(v));
  });
}

void AM_BalanceValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                                const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) {
    const float left = std::min(100.0f, (100.0f - v) * 2.0f);
    const float right = std::min(100.0f, v * 2.0f);
    if (isFine(viewMan))
      AM_STD::sprintf(out, "%.1f : %.1f", double(left), double(right));
    else
      AM_STD::sprintf(out, "%d : %d", rounded(left), rounded(right));
  });
}

void AM_DBValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                           const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    if (integer)
      formatWhole(out, rounded(v), "dB");
    else
      formatTiers(out, v, 99.9999f, 10.0f, "dB", true);
  });
}

void AM_IpsValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                            const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool integer) {
    if (integer)
      formatWhole(out, rounded(v), "ips");
    else
      formatTiers(out, v, 50.0f, 10.0f, "ips", true);
  });
}

void AM_BtnValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                            const void* value, char (&out)[kTextSize]) {
  if (!record) return;
  if (typeOf(*record) != k_int) {
    formatGeneric(viewMan, record, value, out);
    return;
  }
  AM_STD::sprintf(out, "%s", truncToInt(valueOf(value)) <= 0 ? mOffText : mOnText);
}

void AM_EmptyValueToStringObject::formatValue(AM_ViewMan* /*viewMan*/, const ParameterInfo* record,
                                              const void* /*value*/, char (&out)[kTextSize]) {
  if (record) out[0] = 0;
}

// --- typed values -------------------------------------------------------------------------------

#define TRX_TYPED_UNITS(kind, ...)                                                  \
  bool kind::parseValue(AM_ViewMan*, const ParameterInfo* record, const char* text, \
                        float& value) {                                             \
    double number = 0.0;                                                            \
    if (!parseWithUnits(record, text, {__VA_ARGS__}, number)) return false;         \
    value = float(number);                                                          \
    return true;                                                                    \
  }
TRX_TYPED_UNITS(AM_RatioValueToStringObject, {"", 1.0}, {":1", 1.0})
TRX_TYPED_UNITS(AM_HertzValueToStringObject, {"", 1.0}, {"hz", 1.0}, {"khz", 1000.0})
TRX_TYPED_UNITS(AM_MsecValueToStringObject, {"", 1.0}, {"ms", 1.0}, {"s", 1000.0})
TRX_TYPED_UNITS(AM_PercentValueToStringObject, {"", 1.0}, {"%", 1.0})
TRX_TYPED_UNITS(AM_DBValueToStringObject, {"", 1.0}, {"db", 1.0})
TRX_TYPED_UNITS(AM_IpsValueToStringObject, {"", 1.0}, {"ips", 1.0})
TRX_TYPED_UNITS(AM_SemitonesValueToStringObject, {"", 1.0}, {"st", 1.0}, {"semi", 1.0},
                {"semitones", 1.0})
TRX_TYPED_UNITS(AM_CentsValueToStringObject, {"", 1.0}, {"ct", 1.0}, {"cent", 1.0}, {"cents", 1.0})
TRX_TYPED_UNITS(AM_SixteenthsValueToStringObject, {"", 1.0}, {"/16", 1.0}, {"/8", 2.0}, {"/4", 4.0},
                {"/2", 8.0}, {"/1", 16.0})
#undef TRX_TYPED_UNITS

bool AM_BtnValueToStringObject::parseValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                           const char* text, float& value) {
  if (record && text && typeOf(*record) == k_int) {
    const std::string key = typedUnitKey(text);
    if (key == typedUnitKey(mOffText) || key == typedUnitKey(mOnText)) {
      value = key == typedUnitKey(mOnText) ? 1.0f : 0.0f;
      return true;
    }
  }
  return AM_ValueToStringObject::parseValue(viewMan, record, text, value);
}

namespace {

// Whole values of a pitch-like unit without decimals, others with two.
void formatPitchUnit(char (&out)[32], float value, const char* unit) {
  const std::int32_t r = rounded(value);
  if (std::fabs(double(value) - r) < 0.005)
    AM_STD::sprintf(out, "%d%s", r, unit);
  else
    AM_STD::sprintf(out, "%.2f%s", double(value), unit);
}

}  // namespace

void AM_SemitonesValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                                  const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) { formatPitchUnit(out, v, "st"); });
}

void AM_CentsValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                              const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) { formatPitchUnit(out, v, "ct"); });
}

double AM_EnvelopeTimeValueToStringObject::secondsOf(double value) {
  const double x = value * 0.01;
  return 20.0 * x * x * x;
}

double AM_EnvelopeTimeValueToStringObject::valueOfSeconds(double seconds) {
  return 100.0 * std::cbrt(seconds / 20.0);
}

void AM_EnvelopeTimeValueToStringObject::formatValue(AM_ViewMan* viewMan,
                                                     const ParameterInfo* record, const void* value,
                                                     char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) {
    formatWithThousands(out, float(secondsOf(v) * 1000.0), false, 1.0f, "ms", "s");
  });
}

bool AM_EnvelopeTimeValueToStringObject::parseValue(AM_ViewMan*, const ParameterInfo* record,
                                                    const char* text, float& value) {
  double seconds = 0.0;
  if (!parseWithUnits(record, text, {{"", 1.0}, {"s", 1.0}, {"ms", 0.001}}, seconds)) return false;
  value = float(valueOfSeconds(seconds));
  return true;
}

double AM_PitchHertzValueToStringObject::hertzOf(double value) {
  return 440.0 * std::exp2((value - 81.0) / 12.0);
}

double AM_PitchHertzValueToStringObject::valueOfHertz(double hertz) {
  return 81.0 + 12.0 * std::log2(hertz / 440.0);
}

void AM_PitchHertzValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                                   const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) {
    formatWithThousands(out, float(hertzOf(v)), false, 10.0f, "Hz", "kHz");
  });
}

bool AM_PitchHertzValueToStringObject::parseValue(AM_ViewMan*, const ParameterInfo* record,
                                                  const char* text, float& value) {
  double hertz = 0.0;
  // No pitch has a frequency of 0 Hz or below.
  if (!parseWithUnits(record, text, {{"", 1.0}, {"hz", 1.0}, {"khz", 1000.0}}, hertz) ||
      !(hertz > 0.0))
    return false;
  value = float(valueOfHertz(hertz));
  return true;
}

void AM_SixteenthsValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                                   const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out, [&](float v, bool) { formatPitchUnit(out, v, "/16"); });
}

void AM_ValueToStringObject::registerAll(AM_ViewMan* viewMan) {
  if (!viewMan) return;
  AM_ValueToStringObject* kinds[] = {
      new AM_ValueToStringObject("generic"),
      new AM_RatioValueToStringObject,
      new AM_HertzValueToStringObject,
      new AM_MsecValueToStringObject,
      new AM_PercentValueToStringObject,
      new AM_MixValueToStringObject,
      new AM_BalanceValueToStringObject,
      new AM_DBValueToStringObject,
      new AM_IpsValueToStringObject,
      new AM_BtnValueToStringObject("onoff", "Off", "On"),
      new AM_EmptyValueToStringObject,
      new AM_BtnValueToStringObject("onetwo", "1", "2"),
      new AM_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"),
      new AM_SemitonesValueToStringObject,
      new AM_CentsValueToStringObject,
      new AM_EnvelopeTimeValueToStringObject,
      new AM_PitchHertzValueToStringObject,
      new AM_SixteenthsValueToStringObject,
  };
  for (AM_ValueToStringObject* kind : kinds)
    if (!viewMan->registerValueToString(kind)) delete kind;
}
