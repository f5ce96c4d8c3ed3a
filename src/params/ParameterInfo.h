#pragma once
// ParameterInfo: the fixed-size description of one parameter of a module, of the engine core or
// of a circuit.
//
// Modules declare their parameters as static tables of these records (one record per local
// index, built once); the parameter manager copies every table into one engine-wide array and
// fills in what depends on the module tree (global index, module id, local index, published
// index, revision, modulation-source limits). Everything else — host wrappers, the editor, MIDI
// learn, the preset text, the script machine — reads parameters through these records.
//
// Building a table entry:
//   ParameterInfo rec;
//   makeParameterInfo(rec, "Cut", "Cutoff", k_float, 0.f, 100.f, 50.f, "%");
//   rec.flags = k_smooth | k_automatable | k_modTarget;
//   checkParameterInfo(rec);
//
// Records are plain values: copy them by assignment. Names are NUL-terminated 8-bit texts; an
// over-long name is reported and cut, never written past its field. Values (minValue, maxValue,
// defaultValue) are in the parameter's own units; for a data chunk maxValue is its size in bytes.
//
// Thread: the builders work on the caller's record only: [any].
#include <cstddef>
#include <cstdint>

// Value types (ParameterInfo::valueType). The low byte is the kind; for kind 4 the second byte
// tells what the data is.
inline constexpr std::uint32_t k_int = 0;             // whole numbers, kept as i32 floor(v + 0.5)
inline constexpr std::uint32_t k_float = 1;           // continuous, kept as f32; may be smoothed
inline constexpr std::uint32_t k_meta = 2;            // an XY/meta controller axis
inline constexpr std::uint32_t k_meter = 3;           // display only, written by the engine
inline constexpr std::uint32_t k_chunk = 4;           // a block of maxValue bytes
inline constexpr std::uint32_t k_chunkArray = 0x104;  // packed array (levels, keys, plots, tuning)
inline constexpr std::uint32_t k_chunkGrid = 0x504;   // structure block read by the grid control
inline constexpr std::uint32_t k_chunkText = 0x604;   // NUL-terminated text of maxValue - 1 chars
inline constexpr std::uint32_t k_target = 5;          // global index of another parameter, -1 none

// The kind of a value type: its low byte (k_chunkText is a k_chunk).
constexpr std::uint32_t valueKind(std::uint32_t valueType) { return valueType & 0xFFu; }

// Flag bits (ParameterInfo::flags). Bits not named here (0x1000, 0x2000000, 0x8000000) are
// carried as the tables set them.
inline constexpr std::uint32_t k_fractional = 0x1;
inline constexpr std::uint32_t k_smooth = 0x2;
inline constexpr std::uint32_t k_automatable = 0x4;
inline constexpr std::uint32_t k_modTarget = 0x8;
inline constexpr std::uint32_t k_modSource = 0x10;
inline constexpr std::uint32_t k_broadcastChange = 0x20;
inline constexpr std::uint32_t k_structural = 0x40;
inline constexpr std::uint32_t k_notifyModule = 0x80;
inline constexpr std::uint32_t k_internal = 0x100;
inline constexpr std::uint32_t k_cyclic = 0x200;
inline constexpr std::uint32_t k_transient = 0x400;
inline constexpr std::uint32_t k_locked = 0x800;
inline constexpr std::uint32_t k_refreshAll = 0x2000;
inline constexpr std::uint32_t k_valueNames = 0x4000;
inline constexpr std::uint32_t k_instance = 0x8000;
inline constexpr std::uint32_t k_sourceKind = 0xF0000;  // 4-bit field, bits 16 to 19
inline constexpr std::uint32_t k_sourceListDefault = 0x100000;
inline constexpr std::uint32_t k_sourceList = 0x400000;
inline constexpr std::uint32_t k_flaggedSourceDefault = 0x800000;
inline constexpr std::uint32_t k_noMidiLearn = 0x1000000;
inline constexpr std::uint32_t k_written = 0x4000000;
inline constexpr std::uint32_t k_presetOnly = 0x10000000;
inline constexpr std::uint32_t k_noUndo = 0x20000000;
inline constexpr std::uint32_t k_stateUndo = 0x40000000;
// An action rather than a setting: a chosen value is sent even when it is the current one, and
// no value is shown as the current choice.
inline constexpr std::uint32_t k_action = 0x80000000;
// On a target selector (k_target), the low bits of the source-kind field mark the destination of
// a modulation-matrix slot, whose menus offer the slot's sibling selectors.
inline constexpr std::uint32_t k_matrixSlot = 0x30000;

// Source kinds in the k_sourceKind field: the default becomes the first source of that kind;
// k_sourceKindSelectable instead limits the selector to the selectable sources.
inline constexpr std::uint32_t k_sourceKindGate = 1;
inline constexpr std::uint32_t k_sourceKindKey = 2;
inline constexpr std::uint32_t k_sourceKindVelocity = 3;
inline constexpr std::uint32_t k_sourceKindSelectable = 0xE;
constexpr std::uint32_t sourceKindOf(std::uint32_t flags) { return (flags & k_sourceKind) >> 16; }

// Extended flag bits (ParameterInfo::extFlags).
inline constexpr std::uint32_t k_extSelectModule = 0x2;  // special while "SelectModule" is on
inline constexpr std::uint32_t k_extFormatter = 0x4;     // shown through formatterName
inline constexpr std::uint32_t k_extOwnSources = 0x8;    // selector reaches its module's sources
inline constexpr std::uint32_t k_extNoScriptSet = 0x10;  // the script machine may not set it
inline constexpr std::uint32_t k_extMenuKey = 0x20;      // values named by the menu of menuKey

struct ParameterInfo {
  std::int32_t ParamID = 0;     // global index; 0 in a module's own table
  char shortName[32] = {};      // at most 7 characters, or an alias list (hasAliases)
  char longName[60] = {};       // at most 59 characters
  char depthName[8] = {};       // selector: short name of its depth parameter
  char unitText[16] = {};       // at most 15 characters
  char formatterName[16] = {};  // value-to-string formatter, with k_extFormatter
  std::uint32_t valueType = k_int;
  float minValue = 0.f;
  float maxValue = 0.f;  // chunk: size in bytes
  float defaultValue = 0.f;
  std::uint32_t flags = 0;
  std::int32_t moduleID = -1;
  std::int32_t localIndex = 0;      // XY axis: the axis number
  std::int32_t publishedIndex = 0;  // -1 when not automatable (after set-up)
  std::uint32_t revision = 0;       // orders published indices
  std::uint32_t extFlags = 0;
  std::uint32_t allowedSources[4] = {~0u, ~0u, ~0u, ~0u};  // bit n of word n / 32
  std::uint8_t hasAllowedSources = 0;
  std::uint8_t hasAliases = 0;
  char menuKey[16] = {};  // with k_extMenuKey: key of a product menu naming the values
};

// What the flag bits mean, asked by name (editor code tests flags only through these).
constexpr bool isFractional(const ParameterInfo& r) { return (r.flags & k_fractional) != 0; }
constexpr bool isAutomatable(const ParameterInfo& r) { return (r.flags & k_automatable) != 0; }
constexpr bool isModTarget(const ParameterInfo& r) { return (r.flags & k_modTarget) != 0; }
constexpr bool isModSource(const ParameterInfo& r) { return (r.flags & k_modSource) != 0; }
// Changing it changes the module's structure (other parameters, their ranges or names).
constexpr bool isStructural(const ParameterInfo& r) { return (r.flags & k_structural) != 0; }
// The engine's own: not offered to the user's menus, hover texts or snapshots.
constexpr bool isInternal(const ParameterInfo& r) { return (r.flags & k_internal) != 0; }
// A momentary value: no key control, no lock, no MIDI learn, no refresh.
constexpr bool isTransient(const ParameterInfo& r) { return (r.flags & k_transient) != 0; }
constexpr bool isLocked(const ParameterInfo& r) { return (r.flags & k_locked) != 0; }
// A change of it refreshes every control of the editor.
constexpr bool needsFullRefresh(const ParameterInfo& r) { return (r.flags & k_refreshAll) != 0; }
// Kept per plug-in instance, never by a lock across presets.
constexpr bool isPerInstance(const ParameterInfo& r) { return (r.flags & k_instance) != 0; }
// Stored in presets only: hidden from parameter and destination menus.
constexpr bool isPresetOnly(const ParameterInfo& r) { return (r.flags & k_presetOnly) != 0; }
// Gestures on it leave no undo step.
constexpr bool skipsUndo(const ParameterInfo& r) { return (r.flags & k_noUndo) != 0; }
// Its undo step records the whole state (the change reaches other parameters).
constexpr bool undoesState(const ParameterInfo& r) { return (r.flags & k_stateUndo) != 0; }
constexpr bool isAction(const ParameterInfo& r) { return (r.flags & k_action) != 0; }
constexpr bool isMatrixSlot(const ParameterInfo& r) { return (r.flags & k_matrixSlot) != 0; }
// Its values are named by the product menu of menuKey.
constexpr bool hasMenuKey(const ParameterInfo& r) { return (r.extFlags & k_extMenuKey) != 0; }
// Whether a user may lock it against preset changes: not per instance, transient or internal.
constexpr bool isLockable(const ParameterInfo& r) {
  return !isPerInstance(r) && !isTransient(r) && !isInternal(r);
}
// Internal, transient or marked k_noMidiLearn: no controller is ever learned for it (canMidiLearn
// adds the value type and range).
constexpr bool refusesMidiLearn(const ParameterInfo& r) {
  return isInternal(r) || isTransient(r) || (r.flags & k_noMidiLearn) != 0;
}

// Clears shortName, logs "Error! short name is too long!" for 8 or more characters and
// "Error! long name is too long!" for 60 or more, then copies the short name with its terminator
// but at most 8 bytes, and the long name cut to 59 characters. Null names count as empty.
// Returns a copy of the whole record.
ParameterInfo setParameterNames(ParameterInfo& record, const char* shortName, const char* longName);

// Logs "Error! inUnitText is too long!" for more than 15 characters and stores the text cut to
// 15. Returns a copy of the whole record.
ParameterInfo setParameterUnit(ParameterInfo& record, const char* inUnitText);

// Names and unit as above; ParamID 0, the value type and range, flags 0, moduleID -1,
// localIndex, publishedIndex, revision and extFlags 0, empty depthName and formatterName, every
// source bit allowed, hasAllowedSources and hasAliases 0. Returns a copy of the whole record.
ParameterInfo makeParameterInfo(ParameterInfo& record, const char* shortName, const char* longName,
                                std::uint32_t valueType, float minValue, float maxValue,
                                float defaultValue, const char* unitText);

// The assertion "ModSources must be integers!" when k_modSource is set on a non-integer type.
void checkParameterInfo(const ParameterInfo& record);

// One row of a module's static parameter table.
struct ParameterSpec {
  const char* shortName;
  const char* longName;
  std::uint32_t valueType;
  float minValue;
  float maxValue;
  float defaultValue;
  std::uint32_t flags;
  // A modulation source selector: the short name of the depth parameter of its module that
  // scales it (controls bound to that depth take a dropped source through the selector).
  const char* depthName = nullptr;
};

// The checked record of a table row: makeParameterInfo without unit text, then the row's flags.
ParameterInfo parameterInfoFrom(const ParameterSpec& spec);

// The records of a module's static table of rows, built once on first use (on whichever thread
// asks first) and kept for the process; modules hand out copies of them.
//   constexpr ParameterSpec kRows[] = {{"Atk", "Attack", k_float, 0.f, 100.f, 1.f, 0xf}, ...};
//   ParameterInfo record = staticParameterTable<kRows>()[k];
template <const auto& kRows>
const ParameterInfo* staticParameterTable() {
  static const struct Table {
    ParameterInfo rows[sizeof kRows / sizeof kRows[0]];
    Table() {
      for (std::size_t k = 0; k < sizeof kRows / sizeof kRows[0]; ++k)
        rows[k] = parameterInfoFrom(kRows[k]);
    }
  } table;
  return table.rows;
}

// Clears hasAllowedSources and hasAliases; for every element of a fresh record array.
void initParameterInfo(ParameterInfo& record);

// Whether a control may learn a MIDI controller for this parameter: not a meter, chunk or target
// selector, none of k_internal, k_transient, k_noMidiLearn, and a range that is not empty.
bool canMidiLearn(const ParameterInfo& record);

// Copies text into a field of the given size, cut so that the field stays terminated and no
// UTF-8 character is split (AM_STD::copyTextToField). Returns true when the whole text fit.
bool copyParameterText(char* field, std::int32_t fieldSize, const char* text);
