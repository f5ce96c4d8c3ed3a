#include "AM_ValueToStringObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_Modifiers.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"
#include "ModeScales.h"
#include "ParameterInfo.h"

namespace {

constexpr const char* kUnnamed = "noSetATValueToStringObject";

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
                                            std::span<const TypedUnit> units, double& out) {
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

// An integer value whole with its whole unit, a continuous one in tiers.
void formatWholeOrTiers(char (&out)[32], float value, bool integer, const char* wholeUnit,
                        float whole, float tenth, const char* unit, bool byMagnitude) {
  if (integer)
    formatWhole(out, roundToInt(value), wholeUnit);
  else
    formatTiers(out, value, whole, tenth, unit, byMagnitude);
}

// Hertz and milliseconds: from 1000 on the thousands unit with two decimals.
void formatWithThousands(char (&out)[32], float value, bool integer, float tenth, const char* unit,
                         const char* thousandsUnit) {
  const bool thousands = integer ? roundToInt(value) >= 1000 : value >= 1000.0f;
  if (thousands)
    AM_STD::sprintf(out, "%.2f%s", double(value / 1000.0f), thousandsUnit);
  else
    formatWholeOrTiers(out, value, integer, unit, 100.0f, tenth, unit, false);
}

// Whole values of a pitch-like unit without decimals, others with two (after the prefix).
void formatPitchUnit(char (&out)[32], float value, const char* unit, const char* prefix = "") {
  const std::int32_t r = roundToInt(value);
  if (std::fabs(double(value) - r) < 0.005)
    AM_STD::sprintf(out, "%s%d%s", prefix, r, unit);
  else
    AM_STD::sprintf(out, "%s%.2f%s", prefix, double(value), unit);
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

// --- kinds of one unit ---------------------------------------------------------------------------

struct AM_UnitValueToStringObject::Kind {
  const char* name;
  // Writes a value of type 0, 1 or 2; `fine` while the focus control was pressed with shift.
  void (*write)(float value, bool integer, bool fine, char (&out)[kTextSize]);
  // The units a typed text may carry, up to the first without a text.
  TypedUnit units[6];
  // The plain value of a number read in those units (NaN to refuse it); null for the number.
  double (*plainOf)(double number) = nullptr;
};

namespace {

void writeRatio(float v, bool integer, bool, char (&out)[32]) {
  formatWholeOrTiers(out, v, integer, ":1", 10.0f, 2.0f, " : 1", false);
}

void writeHertz(float v, bool integer, bool, char (&out)[32]) {
  formatWithThousands(out, v, integer, 10.0f, "Hz", "kHz");
}

void writeMsec(float v, bool integer, bool, char (&out)[32]) {
  formatWithThousands(out, v, integer, 1.0f, "ms", "s");
}

void writePercent(float v, bool integer, bool fine, char (&out)[32]) {
  if (integer)
    formatWhole(out, roundToInt(v), "%");
  else if (fine)
    AM_STD::sprintf(out, "%.2f%%", double(v));
  else
    formatTiers(out, v, 10.0f, -INFINITY, "%", false);
}

void writeMix(float v, bool, bool fine, char (&out)[32]) {
  const std::int32_t r = roundToInt(v);
  if (!fine && std::fabs(double(v) - r) <= 0.005)
    AM_STD::sprintf(out, "%d : %d", 100 - r, r);
  else
    AM_STD::sprintf(out, "%.2f : %.2f", double(100.0f - v), double(v));
}

void writeBalance(float v, bool, bool fine, char (&out)[32]) {
  const float left = std::min(100.0f, (100.0f - v) * 2.0f);
  const float right = std::min(100.0f, v * 2.0f);
  if (fine)
    AM_STD::sprintf(out, "%.1f : %.1f", double(left), double(right));
  else
    AM_STD::sprintf(out, "%d : %d", roundToInt(left), roundToInt(right));
}

void writeDecibels(float v, bool integer, bool, char (&out)[32]) {
  formatWholeOrTiers(out, v, integer, "dB", 99.9999f, 10.0f, "dB", true);
}

void writeIps(float v, bool integer, bool, char (&out)[32]) {
  formatWholeOrTiers(out, v, integer, "ips", 50.0f, 10.0f, "ips", true);
}

void writeSemitones(float v, bool, bool, char (&out)[32]) { formatPitchUnit(out, v, "st"); }

void writeCents(float v, bool, bool, char (&out)[32]) { formatPitchUnit(out, v, "ct"); }

void writeSixteenths(float v, bool, bool, char (&out)[32]) { formatPitchUnit(out, v, "/16"); }

// An envelope segment's value of 0..100 and its time: 20 s x (value / 100)^3.
void writeEnvelopeTime(float v, bool, bool, char (&out)[32]) {
  const double x = v * 0.01;
  writeMsec(float(20.0 * x * x * x * 1000.0), false, false, out);
}

double envelopeValueOfSeconds(double seconds) { return 100.0 * std::cbrt(seconds / 20.0); }

// A filter's pitch in semitones and its frequency: 440 Hz x 2^((value - 81) / 12).
void writePitchHertz(float v, bool, bool, char (&out)[32]) {
  writeHertz(float(440.0 * std::exp2((double(v) - 81.0) / 12.0)), false, false, out);
}

double pitchOfHertz(double hertz) {
  // No pitch has a frequency of 0 Hz or below.
  return hertz > 0.0 ? 81.0 + 12.0 * std::log2(hertz / 440.0) : NAN;
}

const AM_UnitValueToStringObject::Kind kUnitKinds[] = {
    {"ratio", writeRatio, {{"", 1.0}, {":1", 1.0}}},
    {"hertz", writeHertz, {{"", 1.0}, {"hz", 1.0}, {"khz", 1000.0}}},
    {"msec", writeMsec, {{"", 1.0}, {"ms", 1.0}, {"s", 1000.0}}},
    {"percent", writePercent, {{"", 1.0}, {"%", 1.0}}},
    {"mix", writeMix, {{"", 1.0}}},
    {"balance", writeBalance, {{"", 1.0}}},
    {"dbval", writeDecibels, {{"", 1.0}, {"db", 1.0}}},
    {"ips", writeIps, {{"", 1.0}, {"ips", 1.0}}},
    {"semitones", writeSemitones, {{"", 1.0}, {"st", 1.0}, {"semi", 1.0}, {"semitones", 1.0}}},
    {"cents", writeCents, {{"", 1.0}, {"ct", 1.0}, {"cent", 1.0}, {"cents", 1.0}}},
    {"envtime", writeEnvelopeTime, {{"", 1.0}, {"s", 1.0}, {"ms", 0.001}}, envelopeValueOfSeconds},
    {"pitchhz", writePitchHertz, {{"", 1.0}, {"hz", 1.0}, {"khz", 1000.0}}, pitchOfHertz},
    {"sixteenths",
     writeSixteenths,
     {{"", 1.0}, {"/16", 1.0}, {"/8", 2.0}, {"/4", 4.0}, {"/2", 8.0}, {"/1", 16.0}}},
};

// A parsed plain value as the float every value ends as; false when it is not one.
bool storeParsed(double number, float& value) {
  if (!std::isfinite(number) || !(std::fabs(number) <= double(std::numeric_limits<float>::max())))
    return false;
  value = float(number);
  return true;
}

}  // namespace

AM_UnitValueToStringObject::AM_UnitValueToStringObject(const char* name)
    : AM_ValueToStringObject(name), mKind(nullptr) {
  for (const Kind& kind : kUnitKinds)
    if (name && std::strcmp(kind.name, name) == 0) mKind = &kind;
}

void AM_UnitValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                             const void* value, char (&out)[kTextSize]) {
  if (!mKind)
    formatGeneric(viewMan, record, value, out);
  else
    formatNumber(viewMan, record, value, out,
                 [&](float v, bool integer) { mKind->write(v, integer, isFine(viewMan), out); });
}

bool AM_UnitValueToStringObject::parseValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                            const char* text, float& value) {
  if (!mKind) return AM_ValueToStringObject::parseValue(viewMan, record, text, value);
  std::size_t count = 0;
  while (count < std::size(mKind->units) && mKind->units[count].unit) ++count;
  double number = 0.0;
  if (!parseWithUnits(record, text, std::span<const TypedUnit>(mKind->units, count), number))
    return false;
  return storeParsed(mKind->plainOf ? mKind->plainOf(number) : number, value);
}

// --- units chosen by a mode ------------------------------------------------------------------

AM_ModeValueToStringObject::AM_ModeValueToStringObject(const char* name, const char* modeName,
                                                       std::int32_t defaultMode, ModeFormat format,
                                                       ModeParse parse)
    : AM_ValueToStringObject(name),
      mModeName(modeName),
      mDefaultMode(defaultMode),
      mFormat(format),
      mParse(parse) {}

const ParameterInfo* AM_ModeValueToStringObject::followedParameter(
    AM_ViewMan* viewMan, const ParameterInfo& record) const {
  AM_View_Interface* provider = viewMan ? viewMan->getViewInterface() : nullptr;
  const AM_ModuleDescription* module =
      provider ? provider->getModuleInfo(record.moduleID) : nullptr;
  if (!module) return nullptr;
  // The module's first name (an alias list holds more after it).
  char moduleName[sizeof module->idText + 1];
  AM_STD::copyTextToField(moduleName, sizeof moduleName, module->idText);
  return provider->findParameter(moduleName, mModeName);
}

std::int32_t AM_ModeValueToStringObject::modeOf(AM_ViewMan* viewMan,
                                                const ParameterInfo& record) const {
  const ParameterInfo* mode = followedParameter(viewMan, record);
  if (!mode) return mDefaultMode;
  AM_View_Interface* provider = viewMan->getViewInterface();
  const auto* held = static_cast<const float*>(provider->getParameterValuePointer(mode->ParamID));
  const float value = held ? *held : mode->defaultValue;
  // A preset's value of any size or none: the kinds hold the mode to the range their module runs.
  return std::isfinite(value) ? roundToInt(std::clamp(value, -1e6f, 1e6f)) : mDefaultMode;
}

void AM_ModeValueToStringObject::formatValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                             const void* value, char (&out)[kTextSize]) {
  formatNumber(viewMan, record, value, out,
               [&](float v, bool) { mFormat(modeOf(viewMan, *record), v, out); });
}

bool AM_ModeValueToStringObject::parseValue(AM_ViewMan* viewMan, const ParameterInfo* record,
                                            const char* text, float& value) {
  if (!record || !text) return false;
  double number = 0.0;
  return mParse(modeOf(viewMan, *record), record, text, number) && storeParsed(number, value);
}

namespace {

using ModeUnit = AM_ValueToStringObject::TypedUnit;

bool readUnits(const ParameterInfo* record, const char* text, std::initializer_list<ModeUnit> units,
               double& out) {
  return AM_ValueToStringObject::parseWithUnits(record, text, units, out);
}

// "1 : n" read as n (blanks anywhere); false when the text does not start so.
bool readUnderRatio(const ParameterInfo* record, const char* text, double& out) {
  std::string_view rest(text);
  while (!rest.empty() && isTypedBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != '1') return false;
  rest.remove_prefix(1);
  while (!rest.empty() && isTypedBlank(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() != ':') return false;
  rest.remove_prefix(1);
  return readUnits(record, std::string(rest).c_str(), {{"", 1.0}}, out);
}

// A frequency in cycles per quarter note: whole ones without decimals, others with two.
void formatPerBeat(char (&out)[32], float cyclesPerBeat) {
  formatPitchUnit(out, cyclesPerBeat, "/beat");
}

constexpr double kPerBeat = ModeScales::kClockedUnitsPerBeat;

// "TMode": 0 semitones, 1 overtone ratio (value + 1) : 1, 2 undertone 1 : (value + 1), 3 hertz,
// 4 clocked at value / 8 cycles per beat.
std::int32_t tuneMode(std::int32_t mode) { return std::clamp(mode, 0, 4); }

void formatTune(std::int32_t mode, float v, char (&out)[32]) {
  switch (tuneMode(mode)) {
    case 1:
      formatPitchUnit(out, std::max(1.0f, v + 1.0f), " : 1");
      break;
    case 2:
      formatPitchUnit(out, std::max(1.0f, v + 1.0f), "", "1 : ");
      break;
    case 3:
      formatWithThousands(out, std::max(0.0f, v), false, 10.0f, "Hz", "kHz");
      break;
    case 4:
      formatPerBeat(out, std::max(0.0f, v) / float(kPerBeat));
      break;
    default:
      formatPitchUnit(out, v, "st");
      break;
  }
}

bool parseTune(std::int32_t mode, const ParameterInfo* record, const char* text, double& value) {
  double ratio = 0.0;
  switch (tuneMode(mode)) {
    case 1:
      if (!readUnits(record, text, {{"", 1.0}, {":1", 1.0}}, ratio)) return false;
      value = ratio - 1.0;
      return true;
    case 2:
      if (!readUnderRatio(record, text, ratio) && !readUnits(record, text, {{"", 1.0}}, ratio))
        return false;
      value = ratio - 1.0;
      return true;
    case 3:
      return readUnits(record, text, {{"", 1.0}, {"hz", 1.0}, {"khz", 1000.0}}, value);
    case 4:
      return readUnits(record, text, {{"", kPerBeat}, {"/beat", kPerBeat}}, value);
    default:
      return readUnits(record, text, {{"", 1.0}, {"st", 1.0}, {"semi", 1.0}, {"semitones", 1.0}},
                       value);
  }
}

// "FineTy": 0 cents (two per unit), 1 hertz (a tenth per unit), 2 value / 8 cycles per beat
// added, 3 multiply by the value (divide by its magnitude from -1 down).
constexpr double kCentsPerFineUnit = ModeScales::kFineSemitonesPerUnit * 100.0;
constexpr double kHertzPerFineUnit = ModeScales::kFineHertzPerUnit;

void formatFine(std::int32_t mode, float v, char (&out)[32]) {
  switch (std::clamp(mode, 0, 3)) {
    case 1:
      formatWithThousands(out, float(v * kHertzPerFineUnit), false, 10.0f, "Hz", "kHz");
      break;
    case 2:
      formatPerBeat(out, v / float(kPerBeat));
      break;
    case 3:
      if (v >= 0.0f)
        formatPitchUnit(out, v, " : 1");
      else
        formatPitchUnit(out, std::max(1.0f, -v), "", "1 : ");
      break;
    default:
      formatPitchUnit(out, float(v * kCentsPerFineUnit), "ct");
      break;
  }
}

bool parseFine(std::int32_t mode, const ParameterInfo* record, const char* text, double& value) {
  switch (std::clamp(mode, 0, 3)) {
    case 1: {
      const double h = 1.0 / kHertzPerFineUnit;
      return readUnits(record, text, {{"", h}, {"hz", h}, {"khz", 1000.0 * h}}, value);
    }
    case 2:
      return readUnits(record, text, {{"", kPerBeat}, {"/beat", kPerBeat}}, value);
    case 3: {
      double ratio = 0.0;
      if (readUnderRatio(record, text, ratio)) {
        value = -ratio;
        return true;
      }
      return readUnits(record, text, {{"", 1.0}, {":1", 1.0}}, value);
    }
    default: {
      const double c = 1.0 / kCentsPerFineUnit;
      return readUnits(record, text, {{"", c}, {"ct", c}, {"cent", c}, {"cents", c}}, value);
    }
  }
}

// "FMRes": a full swing of the source bends by the depth in cents (0, two per unit) or in
// semitones (1, a tenth per unit; 2, one per unit); the module reads any other mode as 0.
double fmSemitonesPerUnit(std::int32_t mode) {
  return 12.0 * double(ModeScales::kFmOctavesPerUnit[mode >= 0 && mode < 3 ? mode : 0]);
}

void formatFmDepth(std::int32_t mode, float v, char (&out)[32]) {
  const double semitones = v * fmSemitonesPerUnit(mode);
  if (mode > 0 && mode < 3)
    formatPitchUnit(out, float(semitones), "st");
  else
    formatPitchUnit(out, float(semitones * 100.0), "ct");
}

bool parseFmDepth(std::int32_t mode, const ParameterInfo* record, const char* text, double& value) {
  const double perUnit = fmSemitonesPerUnit(mode);
  if (mode > 0 && mode < 3) {
    const double s = 1.0 / perUnit;
    return readUnits(record, text, {{"", s}, {"st", s}, {"semi", s}, {"semitones", s}}, value);
  }
  const double c = 0.01 / perUnit;
  return readUnits(record, text, {{"", c}, {"ct", c}, {"cent", c}, {"cents", c}}, value);
}

// "Sync": -1 to -3 a cycle per 10, 1 or 0.1 seconds, 0 to 23 per note length; "Rate" moves it by
// octaves. Shown is the length of a cycle: a time, or quarter notes ("beats").
double lfoCyclesAtRate(std::int32_t sync, double rate) {
  sync = std::clamp(sync, ModeScales::kLfoFirstSync, ModeScales::kLfoLastSync);
  const double base =
      sync < 0 ? ModeScales::kLfoPerSecond[-sync - 1] : ModeScales::kLfoPerQuarter[sync];
  return base * std::exp2(rate);
}

void formatLfoRate(std::int32_t sync, float v, char (&out)[32]) {
  const double length = 1.0 / lfoCyclesAtRate(sync, v);
  if (sync < 0) {
    formatWithThousands(out, float(length * 1000.0), false, 1.0f, "ms", "s");
  } else if (length >= 0.1) {
    formatPitchUnit(out, float(length), " beats");
  } else {
    AM_STD::sprintf(out, "%.4f beats", length);
  }
}

bool parseLfoRate(std::int32_t sync, const ParameterInfo* record, const char* text, double& value) {
  double length = 0.0;
  const bool read =
      sync < 0 ? readUnits(record, text, {{"", 0.001}, {"ms", 0.001}, {"s", 1.0}}, length)
               : readUnits(record, text, {{"", 1.0}, {"beats", 1.0}, {"beat", 1.0}}, length);
  // No cycle lasts no time.
  if (!read || !(length > 0.0)) return false;
  value = -std::log2(length * lfoCyclesAtRate(sync, 0.0));
  return true;
}

// "PortaM": 0 the glide's time, 1 its time per octave; "Glide" 100 is 4 s, the time grows with
// the cube of the value.
void formatGlide(std::int32_t mode, float v, char (&out)[32]) {
  const double g = std::max(0.0f, v) / 100.0;
  const float ms = float(ModeScales::kGlideFullSeconds * g * g * g * 1000.0);
  if (mode == 1)
    formatWithThousands(out, ms, false, 1.0f, "ms/oct", "s/oct");
  else
    formatWithThousands(out, ms, false, 1.0f, "ms", "s");
}

bool parseGlide(std::int32_t mode, const ParameterInfo* record, const char* text, double& value) {
  double seconds = 0.0;
  const bool read =
      mode == 1 ? readUnits(record, text, {{"", 0.001}, {"ms/oct", 0.001}, {"s/oct", 1.0}}, seconds)
                : readUnits(record, text, {{"", 0.001}, {"ms", 0.001}, {"s", 1.0}}, seconds);
  if (!read || seconds < 0.0) return false;
  value = 100.0 * std::cbrt(seconds / ModeScales::kGlideFullSeconds);
  return true;
}

}  // namespace

void AM_ModeValueToStringObject::makeKinds(AM_ValueToStringObject* (&out)[5]) {
  // The default modes are the modules' defaults.
  out[0] = new AM_ModeValueToStringObject("tune", "TMode", 0, formatTune, parseTune);
  out[1] = new AM_ModeValueToStringObject("finetune", "FineTy", 0, formatFine, parseFine);
  out[2] = new AM_ModeValueToStringObject("fmdepth", "FMRes", 2, formatFmDepth, parseFmDepth);
  out[3] = new AM_ModeValueToStringObject("lforate", "Sync", 2, formatLfoRate, parseLfoRate);
  out[4] = new AM_ModeValueToStringObject("glide", "PortaM", 0, formatGlide, parseGlide);
}

void AM_ValueToStringObject::registerAll(AM_ViewMan* viewMan) {
  if (!viewMan) return;
  AM_ValueToStringObject* kinds[] = {
      new AM_ValueToStringObject("generic"),
      new AM_UnitValueToStringObject("ratio"),
      new AM_UnitValueToStringObject("hertz"),
      new AM_UnitValueToStringObject("msec"),
      new AM_UnitValueToStringObject("percent"),
      new AM_UnitValueToStringObject("mix"),
      new AM_UnitValueToStringObject("balance"),
      new AM_UnitValueToStringObject("dbval"),
      new AM_UnitValueToStringObject("ips"),
      new AM_BtnValueToStringObject("onoff", "Off", "On"),
      new AM_EmptyValueToStringObject,
      new AM_BtnValueToStringObject("onetwo", "1", "2"),
      new AM_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"),
      new AM_UnitValueToStringObject("semitones"),
      new AM_UnitValueToStringObject("cents"),
      new AM_UnitValueToStringObject("envtime"),
      new AM_UnitValueToStringObject("pitchhz"),
      new AM_UnitValueToStringObject("sixteenths"),
  };
  for (AM_ValueToStringObject* kind : kinds)
    if (!viewMan->registerValueToString(kind)) delete kind;
  AM_ValueToStringObject* modeKinds[5] = {};
  AM_ModeValueToStringObject::makeKinds(modeKinds);
  for (AM_ValueToStringObject* kind : modeKinds)
    if (!viewMan->registerValueToString(kind)) delete kind;
}
