/*
 * Keeps the constant value-name lists and builds two tables on first use: the controller names
 * with "None" in front, and the rows of preference defaults. A row holds its own copies of
 * section, key and default text but only points at its value names, so those lists have to outlive
 * the rows. Building the rows first asks for the controller names, which have a once flag of their
 * own. Both accessors hand out views of storage that is not changed after its build.
 */
#include "AM_PreferenceDefaults.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

const ValueName YesNoNames[2] = {{"NO"}, {"YES"}};
const ValueName ScrollDirectionNames[2] = {{"standard"}, {"inverted"}};
const ValueName SmoothingNames[3] = {{"OFF"}, {"LIGHT"}, {"SMOOTH"}};
const ValueName AutomaticStepNames[3] = {{"never"}, {"on load"}, {"if empty"}};
// The list starts at "2", so an entry's position is two less than the count it shows: "4" is entry
// 2.
const ValueName ThreadCountNames[7] = {{"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}};
// Entry i reads 70 + 10 * i percent, which puts "100%" at entry 3.
const ValueName InterfaceSizeNames[14] = {{"70%"},  {"80%"},  {"90%"},  {"100%"}, {"110%"},
                                          {"120%"}, {"130%"}, {"140%"}, {"150%"}, {"160%"},
                                          {"170%"}, {"180%"}, {"190%"}, {"200%"}};
const ValueName GammaNames[5] = {{"brighter"}, {"bright"}, {"neutral"}, {"dark"}, {"darker"}};
const ValueName WireWeightNames[5] = {{"thick"}, {"slim"}, {"line"}, {"hair"}, {"natural"}};
const ValueName WireTransparencyNames[4] = {{"solid"}, {"see thru"}, {"x-ray"}, {"ghosted"}};
const ValueName FileKindNames[8] = {{"unknown"},       {"directory"}, {"patch"},
                                    {"module preset"}, {"tune file"}, {"midi file"},
                                    {"sample file"},   {"text"}};
const ValueName LibraryDomainNames[2] = {{"Local"}, {"User"}};

// Zero-filled, so every entry is an empty text until it is written; unlike the lists above it is
// not const.
ValueName SkinNames[kSkinNameCount] = {};

namespace {

// The list is finished inside call_once and left alone afterwards, so pointers into it stay valid
// after return. A second thread arriving during the build waits for it to end.
std::vector<ValueName>& controllerNames() {
  static std::vector<ValueName> names;
  static std::once_flag built;
  std::call_once(built, [] {
    // makeMidiCcValueNames empties the list it is given, so "None" cannot be put in front
    // beforehand; the controllers go into a list of their own and are joined on after it.
    std::vector<ValueName> controllers;
    makeMidiCcValueNames(controllers);
    names.reserve(controllers.size() + 1);
    names.push_back(makeValueName("None"));
    names.insert(names.end(), controllers.begin(), controllers.end());
  });
  return names;
}

// Taking the names as an array reference lets N come from the list itself, so valueCount follows
// when a list grows or shrinks.
template <std::size_t N>
PreferenceDefault row(const char* section, const char* key, const char* value, std::int32_t id,
                      std::int32_t kind, const ValueName (&names)[N]) {
  PreferenceDefault d{};
  // Each text passes through a ValueName, which cuts it to 31 characters and terminates it. The
  // copies below move all 32 bytes, so the three fields must be at least as large as
  // ValueName::text.
  const ValueName s = makeValueName(section);
  const ValueName k = makeValueName(key);
  const ValueName v = makeValueName(value);
  std::copy(std::begin(s.text), std::end(s.text), d.section);
  std::copy(std::begin(k.text), std::end(k.text), d.key);
  std::copy(std::begin(v.text), std::end(v.text), d.defaultValue);
  d.id = id;
  d.kind = kind;
  d.valueNames = names;
  d.valueCount = std::int32_t(N);
  return d;
}

}  // namespace

std::span<const ValueName> midiControllerPreferenceNames() {
  const auto& names = controllerNames();
  return {names.data(), names.size()};
}

std::span<const PreferenceDefault> preferenceDefaults() {
  static std::vector<PreferenceDefault> table;
  static std::once_flag built;
  std::call_once(built, [] {
    const auto controllers = midiControllerPreferenceNames();
    // row accepts only arrays, so YesNoNames merely fills the parameter here and both list fields
    // are replaced afterwards. With "None" at entry 0, entry n is controller n: 2 gives "CC 2
    // Breath" and 11 gives "CC 11 Expression". The entry must lie inside the list, as the index is
    // used unchecked.
    auto controllerRow = [&](const char* key, std::size_t entry) {
      PreferenceDefault d = row("AudioPrefs", key, controllers[entry].text, 0, 3, YesNoNames);
      d.valueNames = controllers.data();
      d.valueCount = std::int32_t(controllers.size());
      return d;
    };
    // Each default is spelled exactly like an entry of the list named in its row, for example "see
    // thru" in WireTransparencyNames; keep the two in step when renaming an entry.
    table = {
        row("All", "MouseWheel Raster", "YES", 0, 1, YesNoNames),
        row("All", "Scroll Horizontal", "standard", 0, 4, ScrollDirectionNames),
        row("AllViews", "Graphics Gamma", "neutral", 0, 1, GammaNames),
        row("AllViews", "DefaultUISize", "100%", 0, 1, InterfaceSizeNames),
        row("AllViews", "KeyControl", "NO", 0, 1, YesNoNames),
        row("AllViews", "Text Antialiasing", "YES", 0, 1, YesNoNames),
        row("AudioPrefs", "BaseLatencyBuffer16", "YES", 0, 3, YesNoNames),
        row("AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, 3, SmoothingNames),
        controllerRow("Control A Default", 2),
        controllerRow("Control B Default", 11),
        row("AudioPrefs", "NKS Colour Fit", "NO", 0, 3, YesNoNames),
        row("AudioPrefs", "XY Auto Setup", "if empty", 0, 3, AutomaticStepNames),
        row("AudioPrefs", "NKS Auto Map", "NO", 0, 3, YesNoNames),
        row("AudioPrefs", "Auto Tag Features", "never", 0, 3, AutomaticStepNames),
        row("AudioPrefs", "Number Of Threads", "4", 0, 3, ThreadCountNames),
        row("AudioPrefs", "SequencerAutoRoot", "YES", 0, 3, YesNoNames),
        row("AudioPrefs", "HQ Default", "NO", 0, 3, YesNoNames),
        row("AudioPrefs", "Sleepy Default", "NO", 0, 3, YesNoNames),
        row("Wire In", "WireWeight", "slim", 1, 1, WireWeightNames),
        row("Wire In", "WireTransparency", "see thru", 1, 1, WireTransparencyNames),
        row("PresetBrowser", "ShowJunk", "NO", 0, 1, YesNoNames),
        row("PresetBrowser", "ShowEmptyFolders", "NO", 0, 1, YesNoNames),
        row("PresetBrowser", "ShowTagInspector", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "ShowPresetInspector", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "Always Save Into User Folder", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "Generational Save", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "Duplicate Names Folder", "NO", 0, 1, YesNoNames),
        row("PresetBrowser", "Scan On Startup", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "Profile Preset Scan", "NO", 0, 1, YesNoNames),
        row("PresetBrowser", "Slow Preset Scan", "NO", 0, 1, YesNoNames),
        row("PresetBrowser", "Show Folder Icons", "YES", 0, 1, YesNoNames),
        row("PresetBrowser", "Consolidate Library", "NO", 0, 1, YesNoNames),
    };
  });
  return {table.data(), table.size()};
}
