// AM_AudioMan: parameter and module access — the two numberings, value setting, value names,
// lookups by name with aliases, modulation-source names and the product's set-up calls.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_ParaMan.h"

namespace {

// Whether a name field (a single name, or with the alias flag a list of NUL-ended names ended by
// an empty one) holds the name. The walk stays inside the field.
bool nameFieldMatches(const char* field, std::size_t fieldSize, bool aliases, const char* name) {
  if (!name) return false;
  // strncmp stops after fieldSize bytes, so the length test turns away a longer name that merely
  // agrees with a field lacking its NUL. With a 4-byte field holding "Gain", the name "Gains"
  // compares equal over 4 bytes, but strnlen gives 4 and 4 < 4 fails.
  if (!aliases)
    return ::strncmp(field, name, fieldSize) == 0 && ::strnlen(name, fieldSize) < fieldSize;
  // Whole lengths are compared, so a prefix does not match. For the field "Cut", NUL, "Cutoff",
  // NUL, NUL the walk reads length 3 at offset 0, length 6 at offset 4, and stops at the empty
  // name at offset 11.
  const std::size_t nameLength = std::strlen(name);
  std::size_t offset = 0;
  while (offset < fieldSize && field[offset] != 0) {
    // An entry without its NUL is measured up to the field's end; the offset then lands past
    // fieldSize and the loop ends without reading beyond the field.
    const std::size_t length = ::strnlen(field + offset, fieldSize - offset);
    if (length == nameLength && std::memcmp(field + offset, name, length) == 0) return true;
    offset += length + 1;
  }
  return false;
}

bool recordMatches(const ParameterInfo& info, const char* name) {
  return nameFieldMatches(info.shortName, sizeof info.shortName, info.hasAliases != 0, name);
}

bool descriptionMatches(const AM_ModuleDescription& d, const char* name) {
  return nameFieldMatches(d.idText, sizeof d.idText, d.aliasFlag != 0, name);
}

// Older names of modulation sources, matched in either direction.
constexpr const char* kLegacySourceNames[][2] = {
    {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"},
    {"Voice", "StackVoice"},    {"ADSR1", "Env1"},      {"ADSR2", "Env2"},
    {"ADSR3", "Env3"},          {"ADSR4", "Env4"}};

// The number at the start of a text (blanks before it skipped, a "+" sign allowed), read the
// same way whatever the process's locale; nothing when the text starts with no number.
std::optional<double> leadingNumber(const char* text) {
  if (!text) return std::nullopt;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  // from_chars rejects a leading "+", so it is stepped over here. "+-5" keeps its plus and
  // therefore fails instead of being read as -5.
  if (*text == '+' && text[1] != '-') ++text;
  double value = 0.0;
  // At most 256 bytes are looked at, and whatever follows the number is ignored: "12.5 dB" gives
  // 12.5.
  const auto [end, error] = std::from_chars(text, text + ::strnlen(text, 256), value);
  // A number too large for a double is an error here, but from_chars accepts "inf" and "nan", so
  // callers have to test for a finite result themselves.
  if (error != std::errc() || end == text) return std::nullopt;
  return value;
}

}  // namespace

// --- the two numberings and value access --------------------------------------------------

const ParameterInfo* AM_AudioMan::getParameterInfo(std::int32_t index, bool automatable) {
  // With automatable set, index counts the published parameters; otherwise it is the internal
  // record number. The range test uses the count of the same numbering.
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) {
    AM_STD::debugPrintf("ALERT! Something is requesting unknown ParamInfo %d (773)", index);
    return nullptr;
  }
  // The table is subscripted unchecked, so this translation must stay behind the range test above.
  if (automatable) index = mParaMan->publishedIdTable()[index];
  return mParaMan->record(index);
}

// Answers 0 while there is no manager, which makes the index checks built on it refuse any index.
std::int32_t AM_AudioMan::getNumParameters(bool automatable) {
  if (!mParaMan) return 0;
  return automatable ? mParaMan->automatableCount() : mParaMan->parameterCount();
}

std::int32_t AM_AudioMan::getNumAllParameters() {
  return mParaMan ? mParaMan->parameterCount() : 0;
}

float AM_AudioMan::getParameterValue(std::int32_t index, bool automatable) {
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::getParameterValue - Something is requesting unknown ParamInfo %d",
        index);
    return 0.f;
  }
  // The index is handed on untranslated together with its flag; the manager resolves the
  // numbering. Translating it here as well would apply the table twice.
  return mParaMan->getParamValue(index, automatable);
}

// Stores a plain, unnormalised value. The index is made internal first, then meters are refused,
// whole-number kinds are rounded, and a real change goes to the state object or the manager. The
// value is not clamped to the parameter's range here; setParameterValueNormalized does that for
// its callers.
void AM_AudioMan::setParameterValue(std::int32_t index, float value, bool automatable) {
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo %d",
        index);
    return;
  }
  if (automatable) index = mParaMan->publishedIdTable()[index];
  const ParameterInfo* info = mParaMan->record(index);
  if (!info) return;
  const std::uint32_t kind = valueKind(info->valueType);
  // Refused before anything is recorded, so an attempt to set a meter leaves mLastTouched and the
  // control countdown alone.
  if (kind == k_meter) {
    AM_STD::debugPrintf("type = k_meter!");
    return;
  }
  // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. The countdown is cleared before the
  // comparison below, so it restarts even when the value turns out to be unchanged.
  if (kind == k_int || kind == k_target) {
    value = std::floor(value + 0.5f);
    mControlCountdown.store(0, std::memory_order_relaxed);
  }
  // Holds the internal index whichever numbering the caller used, and is set even if the value
  // stays the same.
  mLastTouched.store(index, std::memory_order_relaxed);
  // Compared after rounding: sending 2.4 to an integer parameter that stands at 2 ends here and no
  // setter is called.
  if (mParaMan->getParamValue(index, false) == value) return;
  // 44100 stands in until the process info exists, so that a value can be set before processing is
  // prepared.
  const float sampleRate = mProcessInfo ? mProcessInfo->sampleRate : 44100.f;
  // The state object takes the change when there is one; the manager is the fallback.
  // setParameterValueComplex chooses its target the same way.
  AM_ParameterInterface* target = mStateObject ? mStateObject : mParaMan;
  target->setParameter(index, value, sampleRate, false);
}

void AM_AudioMan::setParameterValueNormalized(std::int32_t index, float normalised,
                                              bool automatable) {
  // The info is fetched through the caller's numbering, but index itself is left as it came,
  // because setParameterValue translates it at the end.
  const ParameterInfo* info = (mParaMan && index >= 0 && index < getNumParameters(automatable))
                                  ? getParameterInfo(index, automatable)
                                  : nullptr;
  if (!info) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo %d",
        index);
    return;
  }
  // A host's NaN would pass every clamp below it and silence the voices for good.
  if (!std::isfinite(normalised)) {
    AM_STD::debugPrintf("ALERT! AM_AudioMan::setParameterValueNormalized - %d: no number, ignored",
                        index);
    return;
  }
  // From here the input lies in 0..1, and the line below maps it linearly onto the range: 0.75 on
  // -12..12 gives -12 + 24 * 0.75 = 6. A parameter whose limits are equal gets that one value.
  normalised = std::clamp(normalised, 0.f, 1.f);
  const float value = info->minValue == info->maxValue
                          ? info->minValue
                          : info->minValue + (info->maxValue - info->minValue) * normalised;
  // Rounding of whole-number kinds is left to this call: 0.5 on 0..3 arrives as 1.5 and is stored
  // as 2.
  setParameterValue(index, value, automatable);
}

// Takes internal numbers, having no flag for the published numbering. Anything but a chunk
// parameter answers null, as does an index out of range.
void* AM_AudioMan::getParameterValueComplex(std::int32_t index) {
  if (!mParaMan || index < 0 || index >= mParaMan->parameterCount()) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::getParameterValueComplex - Something is requesting unknown "
        "ParamInfo %d",
        index);
    return nullptr;
  }
  const ParameterInfo* info = mParaMan->record(index);
  if (!info || valueKind(info->valueType) != k_chunk) return nullptr;
  // The module that owns the chunk answers first (level codes, fixed texts); where it has
  // nothing to say, the bytes are those the complex setter stored at the value location, so
  // that texts such as the preset file name survive a state round trip.
  AM_AudioObject* module = getModuleById(info->moduleID);
  if (module) {
    if (void* data = module->getParameterData(info->localIndex)) return data;
  }
  // This is the value location itself and not a copy, so a later complex set can change the bytes
  // behind the pointer.
  return mParaMan->getValueLocation(index);
}

void AM_AudioMan::setParameterValueComplex(std::int32_t index, const void* data,
                                           std::int32_t length) {
  if (!mParaMan || index < 0 || index >= mParaMan->parameterCount()) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::setParameterValueComplex - Something is requesting unknown "
        "ParamInfo %d",
        index);
    return;
  }
  // Like the getter, this works with internal numbers. Data and length go on unchecked, so they
  // must describe a valid buffer.
  AM_ParameterInterface* target = mStateObject ? mStateObject : mParaMan;
  {
    // Not in the middle of a state load or save of another thread: both copy the chunk bytes.
    // The render thread never waits for that lock.
    std::unique_lock<std::recursive_mutex> state(mStateLock, std::defer_lock);
    // With defer_lock the guard starts out unheld; on the realtime thread it stays so, and its
    // destructor then has nothing to release. The mutex is recursive, so a thread already holding
    // it for a state operation can come through here without blocking itself.
    if (!AM_STD::isRealtimeThread()) state.lock();
    target->setParameterValueComplex(index, data, length);
  }
  // Done after the lock is released, and without comparing old and new bytes: setting the same
  // chunk again also clears the countdown.
  mControlCountdown.store(0, std::memory_order_relaxed);
}

std::int32_t AM_AudioMan::getValueStrings(std::int32_t index, ValueNameView& names,
                                          bool automatable) {
  // The view is emptied first, so a caller that gets 0 back is not left with the names of an
  // earlier parameter.
  names = ValueNameView();
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) return 0;
  if (automatable) index = mParaMan->publishedIdTable()[index];
  return mParaMan->getParameterValueNames(index, names);
}

const char* AM_AudioMan::getValueString(std::int32_t index, bool automatable) {
  const ParameterInfo* info = (mParaMan && index >= 0 && index < getNumParameters(automatable))
                                  ? getParameterInfo(index, automatable)
                                  : nullptr;
  if (!info) return "n/a";
  // The value is read by ParamID, which is an internal number, while index goes on with its own
  // flag because the next method translates it again.
  return getValueStringForValue(index, mParaMan->getParamValue(info->ParamID, false), automatable);
}

// Turns a value into its name without touching the parameter. The first name belongs to minValue
// and each following one to a value 1 higher; a value outside the list gives "n/a".
// getValueForText does the reverse.
const char* AM_AudioMan::getValueStringForValue(std::int32_t index, float value, bool automatable) {
  ValueNameView names;
  const std::int32_t count = getValueStrings(index, names, automatable);
  if (count <= 0) return "n/a";
  // Safe to subscript without another test: a count above 0 means getValueStrings has already
  // accepted the index and the manager.
  const std::int32_t internal = automatable ? mParaMan->publishedIdTable()[index] : index;
  const ParameterInfo* info = mParaMan->record(internal);
  if (!info) return "n/a";
  // Rounds down, not to the nearest: with minValue 1, both 3.0 and 3.9 give position 2, the third
  // name.
  const float position = std::floor(value - info->minValue);
  // Written as a negated range test so that NaN, for which both comparisons are false, also ends
  // in "n/a". It must come before the cast to an integer.
  if (!(position >= 0.f && position < float(count))) return "n/a";
  const char* name = names.name(std::int32_t(position));
  return name ? name : "n/a";
}

bool AM_AudioMan::getValueForText(std::int32_t index, const char* text, float& value,
                                  bool automatable) {
  if (!text || !mParaMan || index < 0 || index >= getNumParameters(automatable)) return false;
  ValueNameView names;
  const std::int32_t count = getValueStrings(index, names, automatable);
  const std::int32_t internal = automatable ? mParaMan->publishedIdTable()[index] : index;
  const ParameterInfo* info = mParaMan->record(internal);
  if (!info) return false;
  // Names are tried before numbers, so a parameter with a value named "2" answers with that name's
  // position and not with the number 2. The match is exact and case-sensitive, and a parameter
  // without names skips the loop.
  for (std::int32_t k = 0; k < count; ++k) {
    const char* entry = names.name(k);
    if (entry && ::strncmp(entry, text, sizeof(ValueName)) == 0 &&
        ::strnlen(text, sizeof(ValueName)) < sizeof(ValueName)) {
      // The inverse of getValueStringForValue: with minValue 1, a match at k = 2 gives 3.
      value = info->minValue + float(k);
      return true;
    }
  }
  // The number is taken as a plain parameter value, neither normalised nor clamped to the range.
  const std::optional<double> number = leadingNumber(text);
  // Stops "inf" and "nan", which leadingNumber lets through. On this and the other false returns
  // the caller's value is left as it was.
  if (!number || !std::isfinite(*number)) return false;
  value = float(*number);
  return true;
}

float AM_AudioMan::getParameterValueNormalized(std::int32_t index, bool automatable) {
  const ParameterInfo* info = (mParaMan && index >= 0 && index < getNumParameters(automatable))
                                  ? getParameterInfo(index, automatable)
                                  : nullptr;
  // Equal limits would divide by zero below, so such a parameter reports 0.
  if (!info || !(info->maxValue != info->minValue)) return 0.f;
  const float value = mParaMan->getParamValue(info->ParamID, false);
  // Reverses the mapping of setParameterValueNormalized: 6 on -12..12 gives 18 / 24 = 0.75.
  const float normalised = (value - info->minValue) / (info->maxValue - info->minValue);
  // The order of the comparisons matters: NaN fails both and becomes 0, where a plain clamp would
  // hand it to the caller.
  return normalised >= 1.f ? 1.f : (normalised > 0.f ? normalised : 0.f);
}

// Accepts names but no numbers, unlike getValueForText. A failure returns 0, which can also be a
// proper value, so the difference shows in the log and not in the result.
float AM_AudioMan::getValueForValueString(std::int32_t index, const char* name, bool automatable) {
  ValueNameView names;
  const std::int32_t count = getValueStrings(index, names, automatable);
  if (count <= 0) {
    AM_STD::debugPrintf("ALERT: AM_AudioMan::getValueForValueString Param %d has no value strings",
                        index);
    return 0.f;
  }
  const std::int32_t internal = automatable ? mParaMan->publishedIdTable()[index] : index;
  const ParameterInfo* info = mParaMan->record(internal);
  // The tests for name and info sit in the loop condition, so a null name falls through to the
  // alert and the 0 below.
  for (std::int32_t k = 0; k < count && name && info; ++k) {
    const char* entry = names.name(k);
    if (entry && ::strncmp(entry, name, sizeof(ValueName)) == 0 &&
        ::strnlen(name, sizeof(ValueName)) < sizeof(ValueName))
      return info->minValue + float(k);
  }
  AM_STD::debugPrintf("ALERT: AM_AudioMan::getValueForValueString Param %d has no value %s", index,
                      name ? name : "");
  return 0.f;
}

// Goes from the internal number to the published one by the index kept in the record;
// getInternalIndex goes back through the published table. Both answer -1 for an index outside
// their numbering.
std::int32_t AM_AudioMan::getAutomatableIndex(std::int32_t internalIndex) {
  if (!mParaMan || internalIndex < 0 || internalIndex >= mParaMan->parameterCount()) return -1;
  const ParameterInfo* info = mParaMan->record(internalIndex);
  return info ? info->publishedIndex : -1;
}

std::int32_t AM_AudioMan::getInternalIndex(std::int32_t automatableIndex) {
  if (!mParaMan || automatableIndex < 0 || automatableIndex >= mParaMan->automatableCount())
    return -1;
  return mParaMan->publishedIdTable()[automatableIndex];
}

// --- module descriptions and lookups ------------------------------------------------------

const AM_ModuleDescription* AM_AudioMan::findModuleInfo(const char* name) {
  if (!name || !mModuleDescriptions) return nullptr;
  // The first match wins, so a name or alias shared by two modules finds the one described
  // earlier.
  for (std::int32_t i = 0; i < mModuleCount; ++i)
    if (descriptionMatches(mModuleDescriptions[i], name)) return &mModuleDescriptions[i];
  return nullptr;
}

const AM_ModuleDescription* AM_AudioMan::getModuleInfo(std::int32_t index) {
  if (!mModuleDescriptions || index < 0 || index >= mModuleCount) return nullptr;
  return &mModuleDescriptions[index];
}

std::int32_t AM_AudioMan::findModuleIndex(const char* name) {
  const AM_ModuleDescription* d = findModuleInfo(name);
  // findModuleInfo returns a pointer into this same array, so the difference is the module's
  // position in it.
  return d ? std::int32_t(d - mModuleDescriptions) : -1;
}

// An id inside the table is answered from the table even if its entry is null; the tree is
// searched just for ids outside it or when no table exists.
AM_AudioObject* AM_AudioMan::getModuleById(std::int32_t moduleId) const {
  if (mModuleTable && moduleId >= 0 && moduleId < mModuleTableSize) return mModuleTable[moduleId];
  return mRoot ? mRoot->findById(moduleId) : nullptr;
}

AM_AudioObject* AM_AudioMan::findModule(const char* name) {
  if (!name) return nullptr;
  // Until the descriptions are there, names are looked up in the module tree by full name instead.
  if (!mModuleDescriptions) return mRoot ? mRoot->findByFullName(name) : nullptr;
  for (std::int32_t i = 0; i < mModuleCount; ++i) {
    const AM_ModuleDescription& d = mModuleDescriptions[i];
    // The display name is accepted here besides the id text and its aliases; findModuleInfo knows
    // the latter two alone. The length test serves the same end as in nameFieldMatches.
    const bool byDisplayName = ::strncmp(d.displayName, name, sizeof d.displayName) == 0 &&
                               ::strnlen(name, sizeof d.displayName) < sizeof d.displayName;
    if (byDisplayName || descriptionMatches(d, name)) return getModuleById(d.moduleId);
  }
  return nullptr;
}

// index is a position among the descriptions, not a module id; the id is read from the description
// found there.
AM_AudioObject* AM_AudioMan::getModule(std::int32_t index) {
  const AM_ModuleDescription* d = getModuleInfo(index);
  return d ? getModuleById(d->moduleId) : nullptr;
}

const char* AM_AudioMan::getModuleName(std::int32_t moduleId) {
  AM_AudioObject* module = getModuleById(moduleId);
  return module ? module->getName() : nullptr;
}

std::int32_t AM_AudioMan::getParameterIndex(std::int32_t moduleId, std::int32_t localIndex) {
  AM_AudioObject* module = getModuleById(moduleId);
  // The local index is checked against the module's own count, since base plus a larger offset
  // would reach parameters outside the module.
  if (!module || localIndex < 0 || localIndex >= module->ownParameterCount()) return -1;
  // A module's parameters are numbered consecutively from its base: base 40 and local index 3 give
  // 43.
  const std::int32_t index = module->getParameterBase() + localIndex;
  return (mParaMan && index < mParaMan->parameterCount()) ? index : -1;
}

// Searches the whole engine in internal order and returns the first match. Where modules share a
// parameter name, findParameter is the one that tells them apart.
const ParameterInfo* AM_AudioMan::findParameterByName(const char* parameterName) {
  if (!mParaMan || !parameterName) return nullptr;
  for (std::int32_t i = 0; i < mParaMan->parameterCount(); ++i) {
    const ParameterInfo* info = mParaMan->record(i);
    if (info && recordMatches(*info, parameterName)) return info;
  }
  return nullptr;
}

// Shared by the two lookups below. It makes no log entry on a miss, leaving the wording to its
// callers, and parameterName must not be null, which both callers check.
const ParameterInfo* AM_AudioMan::firstParameterOfModule(std::int32_t moduleId,
                                                         const char* parameterName) const {
  if (!mParaMan) return nullptr;
  const AM_ParameterNameIndex& index = mParaMan->nameIndex();
  if (index.empty()) {
    // Before the manager's set-up finished (the product's adjustParameters): a plain walk.
    for (std::int32_t i = 0; i < mParaMan->parameterCount(); ++i) {
      const ParameterInfo* info = mParaMan->record(i);
      if (info && info->moduleID == moduleId && recordMatches(*info, parameterName)) return info;
    }
    return nullptr;
  }
  // Preset texts look names up line by line: the index keeps that independent of the engine's
  // size.
  if (const std::vector<std::int32_t>* candidates = index.find(parameterName)) {
    // The candidates carry the wanted name but may belong to different modules, so the module id
    // is the one thing left to compare.
    for (const std::int32_t i : *candidates) {
      const ParameterInfo* info = mParaMan->record(i);
      if (info && info->moduleID == moduleId) return info;
    }
  }
  return nullptr;
}

const ParameterInfo* AM_AudioMan::findParameter(const char* moduleName, const char* parameterName) {
  if (!moduleName || !parameterName) return nullptr;
  // The position among the descriptions serves as module id from here on, so this lookup depends
  // on descriptions standing in module-id order. An unknown module returns null without a log
  // entry.
  const std::int32_t moduleId = findModuleIndex(moduleName);
  if (moduleId < 0) return nullptr;
  if (const ParameterInfo* info = firstParameterOfModule(moduleId, parameterName)) return info;
  AM_STD::debugPrintf("ALERT! AM_AudioMan::findParameter can't find %s:%s", moduleName,
                      parameterName);
  return nullptr;
}

const ParameterInfo* AM_AudioMan::findParameterByModuleId(std::int32_t moduleId,
                                                          const char* parameterName) {
  if (moduleId < 0 || !parameterName) return nullptr;
  if (const ParameterInfo* info = firstParameterOfModule(moduleId, parameterName)) return info;
  AM_STD::debugPrintf("ALERT! AM_AudioMan::findParameter can't find Module ID %d:%s", moduleId,
                      parameterName);
  return nullptr;
}

std::int32_t AM_AudioMan::getParameterID(const char* moduleName, const char* parameterName) {
  // ParamID is the internal number, as the non-automatable calls expect it; getAutomatableIndex
  // converts it for the published numbering.
  if (const ParameterInfo* info = findParameter(moduleName, parameterName)) return info->ParamID;
  AM_STD::debugPrintf("ALERT: can't find param %s %s", moduleName ? moduleName : "",
                      parameterName ? parameterName : "");
  return -1;
}

// --- modulation sources -------------------------------------------------------------------

std::int32_t AM_AudioMan::getNumModSources() const {
  // The manager's list takes precedence as soon as it has names; mModSourceCount covers the time
  // before that.
  if (mParaMan && mParaMan->modSourceNames()) return mParaMan->modSourceCount();
  return mModSourceCount;
}

// Answers 0 for an unknown name, a null name, and when the names are not there yet. Index 0 is
// also the first source, so a caller cannot tell these cases apart by the result.
std::int32_t AM_AudioMan::getModSourceIndex(const char* name) {
  if (!mParaMan || !mParaMan->modSourceNames()) {
    AM_STD::debugPrintf("can't not find modSource %s yet", name ? name : "");
    return 0;
  }
  if (!name) return 0;
  const ModSourceName* names = mParaMan->modSourceNames();
  const std::int32_t count = mParaMan->modSourceCount();
  // Misses are -1 inside this method so that a hit at index 0 stays distinct and the older names
  // are tried only after a real miss.
  auto find = [&](const char* wanted) -> std::int32_t {
    for (std::int32_t n = 0; n < count; ++n)
      if (::strncmp(names[n].text, wanted, sizeof names[n].text) == 0) return n;
    return -1;
  };
  std::int32_t found = find(name);
  if (found >= 0) return found;
  // If "Env1" is asked for and the list has "ADSR1", the pair supplies the other spelling and that
  // index is returned; the reverse works too. The first pair containing the name settles the
  // answer.
  for (const auto& pair : kLegacySourceNames) {
    const char* other = nullptr;
    if (std::strcmp(pair[0], name) == 0) other = pair[1];
    if (std::strcmp(pair[1], name) == 0) other = pair[0];
    if (!other) continue;
    found = find(other);
    return found >= 0 ? found : 0;
  }
  return 0;
}

// --- the product's set-up calls -----------------------------------------------------------

namespace {

// The editable record of a found parameter.
ParameterInfo* editable(AM_ParaMan* manager, const ParameterInfo* found) {
  // Lookups hand out const records; the set-up calls go back to the manager by ParamID for the
  // writable one.
  return (manager && found) ? manager->editableRecord(found->ParamID) : nullptr;
}

// The editable record of a set-up call's parameter; when there is none, logs `missing` (the
// call's own wording, with the module's and then the parameter's name) and answers null.
ParameterInfo* setupRecord(AM_AudioMan& engine, AM_ParaMan* manager, const char* moduleName,
                           const char* parameterName, const char* missing) {
  ParameterInfo* r = editable(manager, engine.findParameter(moduleName, parameterName));
  // missing is used as the format string, so it has to contain exactly two %s, module first.
  if (!r) AM_STD::debugPrintf(missing, moduleName, parameterName);
  return r;
}

}  // namespace

void AM_AudioMan::makeParameterPresetOnly(const char* moduleName, const char* parameterName) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "ALERT! AM_AudioMan::makeParameterPresetOnly couldn't find %s %s");
  if (!r) return;
  // Clears automation and modulation targeting together and bars MIDI learn, yet does not mark the
  // parameter internal; hideParameter does that instead of setting k_presetOnly.
  r->flags = (r->flags & ~(k_automatable | k_modTarget)) | k_presetOnly | k_noMidiLearn;
}

void AM_AudioMan::hideParameter(const char* moduleName, const char* parameterName) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "ALERT! AM_AudioMan::hideParameter couldn't hide %s %s");
  if (!r) return;
  r->flags = (r->flags & ~(k_automatable | k_modTarget)) | k_noMidiLearn | k_internal;
}

void AM_AudioMan::hideParameterFromMIDILearn(const char* moduleName, const char* parameterName) {
  ParameterInfo* r =
      setupRecord(*this, mParaMan, moduleName, parameterName,
                  "ALERT! AM_AudioMan::hideParameterFromMIDILearn couldn't hide %s %s");
  if (!r) return;
  // k_automatable is left as it is, so an automatable parameter stays so while it leaves MIDI
  // learn and the modulation targets.
  r->flags = (r->flags & ~k_modTarget) | k_noMidiLearn;
}

void AM_AudioMan::makeParameterInternal(const char* moduleName, const char* parameterName,
                                        bool keepMidiLearn) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "ALERT! AM_AudioMan::makeParameterInternal couldn't find %s %s");
  if (!r) return;
  // k_noMidiLearn is not set here, unlike in the hide calls. keepMidiLearn decides just whether
  // k_modTarget survives, and a kept flag is not added where it was absent.
  r->flags = (r->flags | k_presetOnly | k_internal) & ~k_automatable;
  if (!keepMidiLearn) r->flags &= ~k_modTarget;
}

// Applies to the module's own records, matched by module id. An unknown module is skipped without
// a log entry.
void AM_AudioMan::makeModuleParametersInternal(const char* moduleName) {
  const std::int32_t moduleId = findModuleIndex(moduleName);
  if (moduleId < 0 || !mParaMan) return;
  for (std::int32_t i = 0; i < mParaMan->parameterCount(); ++i) {
    ParameterInfo* r = mParaMan->editableRecord(i);
    // k_presetOnly and k_noMidiLearn stay untouched, so the outcome differs from calling
    // makeParameterInternal on the parameters one by one.
    if (r && r->moduleID == moduleId)
      r->flags = (r->flags & ~(k_automatable | k_modTarget)) | k_internal;
  }
}

void AM_AudioMan::setParameterRevision(const char* moduleName, const char* parameterName,
                                       std::int32_t revision) {
  ParameterInfo* r = editable(mParaMan, findParameter(moduleName, parameterName));
  if (!r) {
    AM_STD::debugPrintf("Couldn't find parameter %s on module %s.", parameterName, moduleName);
    return;
  }
  // Stored unsigned, so a negative revision wraps: -1 becomes 4294967295.
  r->revision = std::uint32_t(revision);
}

void AM_AudioMan::setParameterRange(const char* moduleName, const char* parameterName,
                                    float minValue, float maxValue, float defaultValue) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "AM_AudioMan::setParameterRange couldn't find %s %s");
  if (!r) return;
  // The three numbers are stored unchecked, and the current value is not moved into the new range
  // here. For a parameter with value names, a new minimum also shifts which value each name stands
  // for.
  r->minValue = minValue;
  r->maxValue = maxValue;
  r->defaultValue = defaultValue;
}

void AM_AudioMan::makeAutomatable(const char* moduleName, const char* parameterName,
                                  std::int32_t revision) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "AM_AudioMan::makeAutomatable Couldn't find param object %s %s");
  if (!r) return;
  // Read before it is overwritten, because the log text below depends on the previous revision.
  const std::uint32_t old = r->revision;
  r->flags |= k_automatable;
  r->revision = std::uint32_t(revision);
  // Setting a revision other than 0 counts as deliberate and ends without a message.
  if (revision != 0) return;
  if (old != 0)
    AM_STD::debugPrintf(
        "DANGER: makeAutomatable implicitly sets the revision of parameter %s of module %s to 0 "
        "but it was %d before!!!. See FRAME-2049 for details.",
        parameterName, moduleName, std::int32_t(old));
  else
    AM_STD::debugPrintf(
        "WARNING: makeAutomatable implicitly sets the revision of parameter %s of module %s to 0 "
        "but it was 0 anyways. See FRAME-2049 for details.",
        parameterName, moduleName);
}

void AM_AudioMan::setDefaultModulation(const char* moduleName, const char* parameterName,
                                       const char* sourceName) {
  ParameterInfo* r =
      setupRecord(*this, mParaMan, moduleName, parameterName,
                  "AM_AudioMan::setDefaultModulation Couldn't find param object %s %s");
  if (!r) return;
  // The source is stored by index, so the source names must be available when this is called;
  // otherwise, or for an unknown name, the default becomes 0.
  r->defaultValue = float(getModSourceIndex(sourceName));
}

void AM_AudioMan::increaseMaxValue(const char* moduleName, const char* parameterName,
                                   std::int32_t amount) {
  ParameterInfo* r = setupRecord(*this, mParaMan, moduleName, parameterName,
                                 "AM_AudioMan::increaseMaxValue Couldn't find param object %s %s");
  if (!r) return;
  // Adds to the present maximum, so repeated calls accumulate: 3 raised by 2 gives 5, and again by
  // 2 gives 7. Minimum and default stay.
  r->maxValue += float(amount);
}

void AM_AudioMan::setParameterDefault(const char* moduleName, const char* parameterName,
                                      float defaultValue) {
  ParameterInfo* r =
      setupRecord(*this, mParaMan, moduleName, parameterName,
                  "AM_AudioMan::setParameterDefault Couldn't find param object %s %s");
  if (!r) return;
  r->defaultValue = defaultValue;
}

void AM_AudioMan::setParameterDefaultForModule(AM_AudioObject* module, const char* parameterName,
                                               float defaultValue) {
  // Goes by the module's id text and not its pointer, so the module has to be findable among the
  // descriptions. A null module is ignored.
  if (module) setParameterDefault(module->moduleIdText(), parameterName, defaultValue);
}

void AM_AudioMan::setParameterMaxValue(const char* moduleName, const char* parameterName,
                                       float maxValue) {
  // Has no message of its own; a missing parameter shows up just through the alert in
  // findParameter. The default is not adjusted to a lower maximum.
  if (ParameterInfo* r = editable(mParaMan, findParameter(moduleName, parameterName)))
    r->maxValue = maxValue;
}
