/*
 * Defines the shared name lists, looks up the name for a parameter value, and keeps one
 * process-wide list of MIDI controller names. That list is filled on demand from a small table of
 * named ranges. Each access to it takes the same lock, and callers receive copies, so no reference
 * to it leaves the lock.
 */
#include "AM_ValueNames.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AM_FieldText.h"
#include "AM_Format.h"

// Plain divisions come first, then dotted, then triplets, then whole multiples. A value selects
// its name by position, so moving an entry changes what existing values mean.
const ValueName TempoSyncNames[24] = {
    {"1/64"},      {"1/32"},     {"1/16"},     {"1/8"},      {"1/4"},      {"1/2"},
    {"1/1"},       {"1/32 dot"}, {"1/16 dot"}, {"1/8 dot"},  {"1/4 dot"},  {"1/2 dot"},
    {"1/16 trip"}, {"1/8 trip"}, {"1/4 trip"}, {"1/2 trip"}, {"1/1 trip"}, {"2/1"},
    {"3/1"},       {"4/1"},      {"5/1"},      {"6/1"},      {"7/1"},      {"8/1"}};
// Sorted by duration: "1/16 trip" lasts 1/24 and so stands between "1/32" and "1/32 dot" (3/64).
const ValueName TempoSyncNamesAscending[24] = {
    {"1/64"},     {"1/32"}, {"1/16 trip"}, {"1/32 dot"}, {"1/16"}, {"1/8 trip"},
    {"1/16 dot"}, {"1/8"},  {"1/4 trip"},  {"1/8 dot"},  {"1/4"},  {"1/2 trip"},
    {"1/4 dot"},  {"1/2"},  {"1/1 trip"},  {"1/2 dot"},  {"1/1"},  {"2/1"},
    {"3/1"},      {"4/1"},  {"5/1"},       {"6/1"},      {"7/1"},  {"8/1"}};
// The ascending list mirrored: entry i here is entry 23 - i there.
const ValueName TempoSyncNamesDescending[24] = {
    {"8/1"},      {"7/1"},  {"6/1"},      {"5/1"},       {"4/1"},  {"3/1"},
    {"2/1"},      {"1/1"},  {"1/2 dot"},  {"1/1 trip"},  {"1/2"},  {"1/4 dot"},
    {"1/2 trip"}, {"1/4"},  {"1/8 dot"},  {"1/4 trip"},  {"1/8"},  {"1/16 dot"},
    {"1/8 trip"}, {"1/16"}, {"1/32 dot"}, {"1/16 trip"}, {"1/32"}, {"1/64"}};
// Three fixed times, then TempoSyncNames in its own order, shifted by three: "1/64" is entry 3.
const ValueName TempoSyncNamesWithSeconds[27] = {
    {"0.1s"},    {"1s"},        {"10s"},      {"1/64"},     {"1/32"},     {"1/16"},     {"1/8"},
    {"1/4"},     {"1/2"},       {"1/1"},      {"1/32 dot"}, {"1/16 dot"}, {"1/8 dot"},  {"1/4 dot"},
    {"1/2 dot"}, {"1/16 trip"}, {"1/8 trip"}, {"1/4 trip"}, {"1/2 trip"}, {"1/1 trip"}, {"2/1"},
    {"3/1"},     {"4/1"},       {"5/1"},      {"6/1"},      {"7/1"},      {"8/1"}};
// From entry 1 on, the position is the number of bars.
const ValueName BarCountNames[33] = {
    {"off"},     {"each bar"}, {"2 bars"},  {"3 bars"},  {"4 bars"},  {"5 bars"},  {"6 bars"},
    {"7 bars"},  {"8 bars"},   {"9 bars"},  {"10 bars"}, {"11 bars"}, {"12 bars"}, {"13 bars"},
    {"14 bars"}, {"15 bars"},  {"16 bars"}, {"17 bars"}, {"18 bars"}, {"19 bars"}, {"20 bars"},
    {"21 bars"}, {"22 bars"},  {"23 bars"}, {"24 bars"}, {"25 bars"}, {"26 bars"}, {"27 bars"},
    {"28 bars"}, {"29 bars"},  {"30 bars"}, {"31 bars"}, {"32 bars"}};
// Two special entries instead of one shift the bars by one: "2 bars" is entry 3.
const ValueName BarCountNamesGateFree[34] = {
    {"gate"},    {"free"},    {"each bar"}, {"2 bars"},  {"3 bars"},  {"4 bars"},  {"5 bars"},
    {"6 bars"},  {"7 bars"},  {"8 bars"},   {"9 bars"},  {"10 bars"}, {"11 bars"}, {"12 bars"},
    {"13 bars"}, {"14 bars"}, {"15 bars"},  {"16 bars"}, {"17 bars"}, {"18 bars"}, {"19 bars"},
    {"20 bars"}, {"21 bars"}, {"22 bars"},  {"23 bars"}, {"24 bars"}, {"25 bars"}, {"26 bars"},
    {"27 bars"}, {"28 bars"}, {"29 bars"},  {"30 bars"}, {"31 bars"}, {"32 bars"}};

const char* ValueNameView::nameForValue(float minValue, float value) const {
  // Rounding down matters below the range: with minimum 1, a value of 0.9 gives -1 and no name,
  // where truncation would give entry 0. A value of 3.7 gives entry 2.
  const double position = std::floor(double(value) - double(minValue));
  // The negated test also turns away NaN. Both limits are checked before the conversion, since
  // converting a double that does not fit an int32 is undefined.
  if (!(position >= 0.0) || position >= double(mCount)) return nullptr;
  return name(std::int32_t(position));
}

ValueName makeValueName(const char* text) {
  ValueName entry{};
  AM_STD::copyTextToField(entry.text, sizeof entry.text, text);
  return entry;
}

namespace {

struct ControllerNameRange {
  std::int32_t first;
  std::int32_t last;
  const char* name;  // "%d" is replaced by the position in the range, counted from firstNumber
  std::int32_t firstNumber;
};

// Named controllers; every other number from 1 to 119 is "CC <n>" alone.
constexpr ControllerNameRange kNamedControllers[] = {
    {1, 1, "Mod Wheel", 0},
    {2, 2, "Breath", 0},
    {4, 4, "Foot Ctrl", 0},
    {5, 5, "Portamento", 0},
    {7, 7, "Volume", 0},
    {8, 8, "Balance", 0},
    {9, 9, "", 0},
    {10, 10, "Pan", 0},
    {11, 11, "Expression", 0},
    {12, 13, "Effects %d", 1},
    {16, 19, "General %d", 1},
    {64, 64, "Sustain", 0},
    {65, 65, "Portamento", 0},
    {66, 66, "Sostenuto", 0},
    {67, 67, "Soft Pedal", 0},
    {68, 68, "Legato", 0},
    {69, 69, "Hold 2", 0},
    {70, 79, "Sound %d", 1},
    {80, 83, "General %d", 5},
    {84, 84, "Portamento", 0},
    {91, 95, "FX%d Depth", 1},
};

std::mutex& controllerLock() {
  static std::mutex lock;
  return lock;
}

// Callers must hold controllerLock while they use the returned reference.
std::vector<MidiCcName>& controllerList() {
  static std::vector<MidiCcName> list;
  return list;
}

// The first range holding the number supplies the name. For 17 the range 16 to 19 gives 17 - 16 +
// 1 = 2, so the text is "CC 17 General 2"; for 80 the count starts at 5, giving "CC 80 General 5".
std::string controllerText(std::int32_t number) {
  for (const auto& range : kNamedControllers) {
    if (number < range.first || number > range.last) continue;
    const std::string name = AM_STD::format(range.name, number - range.first + range.firstNumber);
    // Controller 9 has an empty name and keeps the blank in front of it.
    return AM_STD::format("CC %d %s", number, name.c_str());
  }
  return AM_STD::format("CC %d", number);
}

}  // namespace

void buildMidiCcNames() {
  std::lock_guard<std::mutex> guard(controllerLock());
  auto& list = controllerList();
  if (!list.empty()) return;
  // Guarded by the lock and never reset, so a list rebuilt after destroyMidiCcNames does not
  // register the handler again.
  static bool exitRegistered = false;
  if (!exitRegistered) {
    exitRegistered = true;
    // The lock and the list were constructed above, before this registration, so at exit the
    // handler runs before either is destroyed.
    std::atexit(destroyMidiCcNames);
  }
  list.reserve(119);
  for (std::int32_t number = 1; number <= 119; ++number)
    list.push_back({number, controllerText(number)});
}

void makeMidiCcValueNames(std::vector<ValueName>& list) {
  // Must come before the guard below: buildMidiCcNames takes the same non-recursive mutex.
  buildMidiCcNames();
  list.clear();
  std::lock_guard<std::mutex> guard(controllerLock());
  for (const auto& entry : controllerList()) list.push_back(makeValueName(entry.text.c_str()));
}

void destroyMidiCcNames() {
  std::lock_guard<std::mutex> guard(controllerLock());
  controllerList().clear();
  // clear keeps the capacity; this asks for the memory back too. An empty list lets
  // buildMidiCcNames fill it again.
  controllerList().shrink_to_fit();
}

std::vector<MidiCcName> midiCcNames() {
  // The copy is made before the guard is released.
  std::lock_guard<std::mutex> guard(controllerLock());
  return controllerList();
}
