// The editor parameter provider: its tables and lookups, the connection slots, the value paths
// out of and into the editor, value texts and names, parameter locks and the modulator activity.
// The InterCom is AM_View_InterfaceInterCom.cpp, preset lists, meta targets, states and the
// device patch AM_View_InterfacePresets.cpp.
#include "AM_View_Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_GraphicsTypes.h"
#include "AM_PresetManager.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_ViewPresetList.h"
#include "ParameterInfo.h"
#include "ParameterPort.h"

namespace {

// Calls visit for each name of a field that holds one name, or with the alias flag a list of
// NUL-ended names ended by an empty one, all within the field.
template <class Visit>
bool anyName(const char* field, std::size_t size, bool aliases, Visit&& visit) {
  // A visit that returns true ends the walk and makes the result true. strnlen keeps a name that
  // fills the whole field, without a NUL, inside it.
  if (!aliases) return visit(std::string(field, strnlen(field, size)));
  std::size_t at = 0;
  while (at < size && field[at] != 0) {
    const std::size_t length = strnlen(field + at, size - at);
    if (visit(std::string(field + at, length))) return true;
    // Steps over the name and its NUL: with "Cut", "Freq" and the empty end, the names start at 0
    // and 4, and the NUL at 9 stops the loop.
    at += length + 1;
  }
  return false;
}

}  // namespace

AM_View_Interface::AM_View_Interface() {
  AM_STD::debugPrintf("CONNECTIONS_PER_PARAMETER: %d", kConnectionsPerParameter);
}

AM_View_Interface::~AM_View_Interface() { deleteAllPresetLists(); }

const ParameterInfo* AM_View_Interface::getParameterInfo(std::int32_t index, bool automatable) {
  AM_IParameterProvider* engine = getAudioMan();
  // Until copies are taken, callers get the engine's own records, and null when there is no
  // engine.
  if (!mHasRecordCopies) return engine ? engine->getParameterInfo(index, automatable) : nullptr;
  if (automatable) {
    // The engine's automatable numbering, answered with the copy of its record.
    const ParameterInfo* record = engine ? engine->getParameterInfo(index, true) : nullptr;
    if (!record) return nullptr;
    // Copies are stored by full index, so the engine's ParamID serves as the position: automatable
    // number 1 whose record has ParamID 7 answers with copy 7.
    index = record->ParamID;
  }
  return index >= 0 && std::size_t(index) < mRecords.size() ? &mRecords[std::size_t(index)]
                                                            : nullptr;
}

// Replaces the editor's own records. Pointers handed out earlier by getParameterInfo pointed into
// the old vector contents and must not be used after this.
void AM_View_Interface::copyParameterTable(AM_IParameterProvider& provider) {
  const std::int32_t n = provider.getNumAllParameters();
  mRecords.clear();
  mRecords.reserve(std::size_t(n > 0 ? n : 0));
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* record = provider.getParameterInfo(i, false);
    ParameterInfo copy;
    if (record) copy = *record;
    // A parameter without a record still takes a default entry, so position i and ParamID i stay
    // the same number; getParameterInfo and ownCopy's callers rely on that.
    copy.ParamID = i;
    mRecords.push_back(copy);
  }
  mHasRecordCopies = true;
  // The name map holds indexes of the former table, so the next findParameter has to build it
  // anew.
  mParameterNameMapBuilt = false;
  mInterComFound = false;
}

// Turns a read-only record pointer into a writable one if it points into mRecords. A record read
// straight from the engine gives null, which keeps the setters from changing engine data.
ParameterInfo* AM_View_Interface::ownCopy(const ParameterInfo* record) {
  if (!record || !mHasRecordCopies || mRecords.empty()) return nullptr;
  if (record < mRecords.data() || record >= mRecords.data() + mRecords.size()) return nullptr;
  return &mRecords[std::size_t(record - mRecords.data())];
}

// Changes the editor's copy only; the engine's record keeps its range and default.
bool AM_View_Interface::setParameterCopyRange(const ParameterInfo* record, float minimum,
                                              float maximum, float defaultValue) {
  ParameterInfo* copy = ownCopy(record);
  if (!copy) return false;
  copy->minValue = minimum;
  copy->maxValue = maximum;
  copy->defaultValue = defaultValue;
  return true;
}

// The position in the map is the automatable number and the entry is the full index: if 0, 2 and 5
// qualify, number 1 stands for parameter 2. Chunks are left out even when flagged automatable.
void AM_View_Interface::buildAutomationMap() {
  mAutomationMap.clear();
  const std::int32_t n = getNumAllParameters();
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (record && isAutomatable(*record) && valueKind(record->valueType) != k_chunk)
      mAutomationMap.push_back(i);
  }
  mHasAutomationMap = true;
}

// Takes a ready-made map instead of a built one. An entry below 0 marks a number without a
// parameter, which extern_setParameter ignores.
void AM_View_Interface::setAutomationMap(std::vector<std::int32_t> map) {
  mAutomationMap = std::move(map);
  mHasAutomationMap = true;
}

const ParameterInfo* AM_View_Interface::findWidestModulationSelector() {
  const ParameterInfo* widest = nullptr;
  const std::int32_t n = getNumAllParameters();
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (!record || valueKind(record->valueType) != k_int || !isModSource(*record)) continue;
    // The comparison is strict, so of equally wide selectors the one with the lowest index stays.
    if (!widest || record->maxValue - record->minValue > widest->maxValue - widest->minValue)
      widest = record;
  }
  return widest;
}

std::int32_t AM_View_Interface::getNumParameters(bool automatable) {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumParameters(automatable);
  AM_STD::debugPrintf("AM_View_Interface::getNumParameters() failed...");
  return 0;
}

std::int32_t AM_View_Interface::getNumAllParameters() {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumAllParameters();
  AM_STD::debugPrintf("AM_View_Interface::getNumParameters() failed...");
  return 0;
}

std::int32_t AM_View_Interface::getNumModuleInfos() {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumModuleInfos();
  // Without an engine the editor's own module table still gives a count.
  return getModuleCount();
}

bool AM_View_Interface::moduleNameMatches(const AM_ModuleDescription& module, const char* name) {
  return anyName(module.idText, sizeof module.idText, module.aliasFlag != 0,
                 [&](const std::string& candidate) { return candidate == name; });
}

bool AM_View_Interface::shortNameMatches(const ParameterInfo& record, const char* name) {
  return anyName(record.shortName, sizeof record.shortName, record.hasAliases != 0,
                 [&](const std::string& candidate) { return candidate == name; });
}

const AM_ModuleDescription* AM_View_Interface::findModuleInfo(const char* name) {
  if (!name) return nullptr;
  for (const AM_ModuleDescription& module : mModules)
    if (moduleNameMatches(module, name)) return &module;
  return nullptr;
}

// Looks up by module id, not by position in the table; an unknown id gives null.
const AM_ModuleDescription* AM_View_Interface::getModuleInfo(std::int32_t moduleId) {
  const auto it = mModulePositionById.find(moduleId);
  return it == mModulePositionById.end() ? nullptr : &mModules[std::size_t(it->second)];
}

const AM_ModuleDescription* AM_View_Interface::findModuleInfoByDisplayName(const char* name) {
  if (!name) return nullptr;
  // Only the part before the first slash counts, so "Env/Depth" finds the module displayed as
  // "Env".
  const char* slash = std::strchr(name, '/');
  const std::string cut = slash ? std::string(name, std::size_t(slash - name)) : name;
  for (const AM_ModuleDescription& module : mModules)
    if (std::string(module.displayName, strnlen(module.displayName, sizeof module.displayName)) ==
        cut)
      return &module;
  return nullptr;
}

// The index is a full index whatever the flag says, and the stored value is read as a float. A
// parameter without a value pointer reads as 0.
float AM_View_Interface::getParameterValue(std::int32_t index, bool /*automatable*/) {
  const auto* value = static_cast<const float*>(getParameterValuePointer(index));
  return value ? *value : 0.0f;
}

void AM_View_Interface::viewManClosing() {
  // The lists are the editor's: they keep it as their timer host and must not outlive it.
  deleteAllPresetLists();
  mViewMan = nullptr;
  // The engine that was told the editor opened is the one told that it closed, so it is kept in
  // mShownOn and not asked for again. Clearing it lets a later attachViewMan report an opening
  // once more.
  if (mShownOn) mShownOn->setEditorOpen(false);
  mShownOn = nullptr;
}

void AM_View_Interface::hookOne() { AM_STD::debugPrintf("WTF 1?!?"); }

void AM_View_Interface::hookTwo() { AM_STD::debugPrintf("WTF 2?!?"); }

void AM_View_Interface::setModuleTable(std::vector<AM_ModuleDescription> modules) {
  mModules = std::move(modules);
  // Runs parallel to mModules, one flag for each position, and every module starts out in use.
  mModuleInUse.assign(mModules.size(), true);
  mModulePositionById.clear();
  // emplace keeps the entry that is there already, so if an id occurs twice the first module
  // answers for it.
  for (std::size_t i = 0; i < mModules.size(); ++i)
    mModulePositionById.emplace(mModules[i].moduleId, std::int32_t(i));
  mParameterNameMapBuilt = false;
  mInterComFound = false;
}

void AM_View_Interface::copyModuleTable(AM_IParameterProvider& provider) {
  std::vector<AM_ModuleDescription> modules;
  const std::int32_t count = provider.getNumModuleInfos();
  // Empty answers are skipped, so a module's position here can be lower than its index at the
  // provider; getModuleInfo therefore goes by id.
  for (std::int32_t i = 0; i < count; ++i)
    if (const AM_ModuleDescription* module = provider.getModuleInfo(i)) modules.push_back(*module);
  setModuleTable(std::move(modules));
}

void AM_View_Interface::attachViewMan(AM_ViewMan* viewMan) {
  mViewMan = viewMan;
  // mShownOn is still set when a view manager is attached again without closing, so the engine
  // hears of one opening only.
  if (viewMan && !mShownOn) {
    mShownOn = getAudioMan();
    if (mShownOn) mShownOn->setEditorOpen(true);
  }
  const std::int32_t n = getNumAllParameters();
  // One flat table with a row of kConnectionsPerParameter slots for each parameter. Every slot is
  // emptied, so ports connected before this call have to connect again.
  mConnections.assign(std::size_t(n > 0 ? n : 0) * kConnectionsPerParameter, nullptr);
  const std::int32_t modules = getModuleCount();
  mFirstParameter.assign(std::size_t(modules), -1);
  mMetaParameterCount = 0;
  // Runs from the highest index down, so the last write for each module is its lowest parameter.
  // findParameter needs this table, which is why the lookups by name come after the loop.
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (!record) continue;
    if (record->moduleID >= 0 && record->moduleID < modules)
      mFirstParameter[std::size_t(record->moduleID)] = i;
    if (valueKind(record->valueType) == k_meta) ++mMetaParameterCount;
  }
  mParameterNameMapBuilt = false;
  mInterComFound = false;
  // The XY assignments' target slots: "MT11", "MT12", ... as long as they exist.
  mMetaTargetSlots = 0;
  if (mMetaParameterCount > 0) {
    // Tries "MT11" for k = 1 up to "MT116" for k = 16. The first name not found ends the count, so
    // a later one after a gap is not counted.
    for (std::int32_t k = 1; k <= 16; ++k) {
      char name[32];
      AM_STD::sprintf(name, "MT1%d", k);
      if (!findParameter("PCore", name)) break;
      ++mMetaTargetSlots;
    }
  }
  mModU1Id = coreParameter("ModU1");
  mModU2Id = coreParameter("ModU2");
  mLedId = coreParameter("LED");
  mPageId = coreParameter("PAGE");
  mPagesOnId = coreParameter("PagesOn");
  if (mLedId >= 0) AM_STD::debugPrintf("LEDParam %d", mLedId);
  if (mPageId >= 0) AM_STD::debugPrintf("PAGEParam %d", mPageId);
  if (mPagesOnId >= 0) AM_STD::debugPrintf("PagesOn %d", mPagesOnId);
}

// Gives -1 when the parameter does not exist; users of the stored ids test for that before they
// read a value or act on it.
std::int32_t AM_View_Interface::coreParameter(const char* shortName) {
  const ParameterInfo* record = findParameter("PCore", shortName);
  return record ? record->ParamID : -1;
}

std::int32_t AM_View_Interface::firstParameterOfModule(std::int32_t moduleId) const {
  // Before attachViewMan has sized the table it is empty, and every module answers -1.
  if (moduleId < 0 || std::size_t(moduleId) >= mFirstParameter.size()) return -1;
  return mFirstParameter[std::size_t(moduleId)];
}

ParameterPort* AM_View_Interface::connectionSlot(std::int32_t index, std::int32_t slot) const {
  // The slot needs its own check: one past the end of a row would still lie inside the table, as
  // slot 0 of the next parameter.
  if (index < 0 || slot < 0 || slot >= kConnectionsPerParameter) return nullptr;
  const std::size_t at = std::size_t(index) * kConnectionsPerParameter + std::size_t(slot);
  return at < mConnections.size() ? mConnections[at] : nullptr;
}

// Moves a port into the row of a parameter, or takes it out when connectFlag is false.
// port->parameter is only read here, as the place where the port was connected until now; setting
// it is left to the caller.
bool AM_View_Interface::connect(ParameterPort* port, std::int32_t index, bool connectFlag) {
  if (!port) return false;
  const std::size_t parameters = mConnections.size() / kConnectionsPerParameter;
  auto slots = [&](std::int32_t i) {
    return &mConnections[std::size_t(i) * kConnectionsPerParameter];
  };
  auto removeFrom = [&](std::int32_t i) {
    if (i < 0 || std::size_t(i) >= parameters) return;
    ParameterPort** row = slots(i);
    for (std::int32_t s = 0; s < kConnectionsPerParameter; ++s)
      if (row[s] == port) {
        row[s] = nullptr;
        return;
      }
  };
  if (port->parameter) removeFrom(port->parameter->ParamID);
  // For a disconnect the index plays no part, and the answer is true even if the port held no
  // slot.
  if (!connectFlag) return true;
  if (index < 0 || std::size_t(index) >= parameters) return false;
  // port->parameter may not name this parameter yet, so its row is cleared of the port too;
  // connecting twice then still takes one slot.
  removeFrom(index);
  ParameterPort** row = slots(index);
  // Takes the first gap. Removal leaves the other ports where they are, so gaps can lie anywhere
  // in the row.
  for (std::int32_t s = 0; s < kConnectionsPerParameter; ++s)
    if (!row[s]) {
      row[s] = port;
      return true;
    }
  const ParameterInfo* record = getParameterInfo(index, false);
  AM_STD::debugPrintf(
      "Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: %s",
      record ? record->longName : "");
  // The port has already left its former row at this point, so after a failure it is connected
  // nowhere.
  return false;
}

bool AM_View_Interface::isParameterConnected(std::int32_t index) const {
  // All slots are looked at, because a removed port can leave slot 0 empty while later ones are in
  // use.
  for (std::int32_t s = 0; s < kConnectionsPerParameter; ++s)
    if (connectionSlot(index, s)) return true;
  return false;
}

void AM_View_Interface::buildParameterNameMap() {
  mParameterByName.clear();
  const std::int32_t n = getNumAllParameters();
  // Highest index first, so that each key keeps the lowest index that has it.
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (!record) continue;
    // The line break keeps number and name apart: without it, module 1 with "2x" and module 12
    // with "x" would share the key "12x".
    const std::string prefix = std::to_string(record->moduleID) + '\n';
    anyName(record->shortName, sizeof record->shortName, record->hasAliases != 0,
            [&](const std::string& name) {
              // A lower index overwrites a higher one. Returning false makes anyName go on, so
              // every alias gets its key.
              mParameterByName[prefix + name] = i;
              return false;
            });
  }
  mParameterNameMapBuilt = true;
}

const ParameterInfo* AM_View_Interface::findParameter(const char* moduleName,
                                                      const char* parameterName) {
  if (!moduleName || !parameterName) return nullptr;
  const std::int32_t modules = getNumModuleInfos();
  for (std::int32_t i = 0; i < modules; ++i) {
    // i is used as a module id here, and again in the map key below, so a module is found only if
    // its id lies between 0 and the module count less one.
    const AM_ModuleDescription* module = getModuleInfo(i);
    if (!module || !moduleNameMatches(*module, moduleName)) continue;
    // The scan from the module's first parameter, wrapping around, meets the module's records in
    // index order from its lowest one: the lowest index with the name answers.
    if (firstParameterOfModule(i) < 0) return nullptr;
    // Built on the first lookup after a table change; attachViewMan and both table setters clear
    // the flag.
    if (!mParameterNameMapBuilt) buildParameterNameMap();
    const auto it = mParameterByName.find(std::to_string(i) + '\n' + parameterName);
    // The first module with the name decides. If it lacks the parameter the answer is null, and no
    // later module of the same name is tried.
    return it == mParameterByName.end() ? nullptr : getParameterInfo(it->second, false);
  }
  return nullptr;
}

void AM_View_Interface::getParameterValueText(std::int32_t index, const void* value,
                                              char (&out)[32]) {
  // A null value asks for the text of the current value; "void" appears when there is none either.
  if (!value) value = getParameterValuePointer(index);
  if (!value) {
    AM_STD::sprintf(out, "void");
    return;
  }
  const float v = *static_cast<const float*>(value);
  const ParameterInfo* record = getParameterInfo(index, false);
  // An unknown record is treated as k_meta, so its value prints with two decimals.
  const std::uint32_t kind = record ? valueKind(record->valueType) : k_meta;
  // An integer parameter's value shows by its name where the engine keeps one ("none", "poly"),
  // in every format alike.
  AM_IParameterProvider* engine = record && record->valueType == k_int ? getAudioMan() : nullptr;
  // Names belong to whole values, so the value is rounded first: 2.6 asks for the name of 3. The
  // test v == v is false for NaN, which gets no name.
  const char* name = engine && engine != this && v == v
                         ? engine->getValueStringForValue(index, std::floor(v + 0.5f), false)
                         : nullptr;
  // No name, an empty one or "n/a" falls through to the number below.
  if (name && *name && std::strcmp(name, "n/a") != 0) {
    AM_STD::copyTextToField(out, sizeof out, name);
    return;
  }
  // Fractions show for meta, meter and unknown parameters; the rest print as integers, 3.7 as "3".
  // Converting a float beyond the integer range is undefined in C++, so the value is first limited
  // to 2147483520, the largest float below 2^31, and NaN becomes 0.
  if (!record || kind == k_meta || kind == k_meter)
    AM_STD::sprintf(out, "%.2f", double(v));
  else
    AM_STD::sprintf(out, "%d",
                    std::int32_t(v > 2147483520.0f    ? 2147483520.0f
                                 : v < -2147483520.0f ? -2147483520.0f
                                 : v == v             ? v
                                                      : 0.0f));
}

// --- modules in use -------------------------------------------------------------------------

void AM_View_Interface::setModuleInUse(const char* name, bool inUse) {
  const AM_ModuleDescription* module = findModuleInfo(name);
  // The lookup returns a pointer into mModules, so comparing addresses gives the position for the
  // parallel flag. An unknown name leaves module null and the loop does not run.
  for (std::size_t i = 0; module && i < mModules.size(); ++i)
    if (&mModules[i] == module) mModuleInUse[i] = inUse;
}

void AM_View_Interface::setModuleInUseByDisplayName(const char* name, bool inUse) {
  const AM_ModuleDescription* module = findModuleInfoByDisplayName(name);
  for (std::size_t i = 0; module && i < mModules.size(); ++i)
    if (&mModules[i] == module) mModuleInUse[i] = inUse;
}

bool AM_View_Interface::isModuleInUse(const char* name) {
  const AM_ModuleDescription* module = findModuleInfo(name);
  for (std::size_t i = 0; module && i < mModules.size(); ++i)
    if (&mModules[i] == module) return mModuleInUse[i];
  // An unknown name counts as not in use, unlike a known module, which starts as in use.
  return false;
}

// --- the value paths --------------------------------------------------------------------------

void AM_View_Interface::view_setParameter(std::int32_t index, void* value) {
  // Every port of the parameter, the sender's included, gets the value.
  const ParameterInfo* record = getParameterInfo(index, false);
  // Does the real work: the checks, the special parameters, the ports and the watchers. The index
  // is a full one, hence false for automatable.
  extern_setParameter(index, value, false);
  // Only the port in slot 0 publishes the value, so a parameter bound to several controls is
  // announced once and not once per control.
  if (ParameterPort* first = connectionSlot(index, 0))
    if (first->control && first->description)
      first->control->publishValueInfo(first->description->index, value);
  // Without the main preset list there is no refresh to ask for.
  if (!record || !needsFullRefresh(*record) || !mViewMan) return;
  AM_ViewPresetList* presets = findPresetList("Presets");
  if (!presets) return;
  AM_STD::debugPrintf("AM_View_Interface::view_setParameter 1 currentSuffix %s",
                      presets->currentSuffix().c_str());
  mViewMan->requestParameterRefresh();
  AM_STD::debugPrintf("AM_View_Interface::view_setParameter 2 currentSuffix %s",
                      presets->currentSuffix().c_str());
}

// Brings a value to everything in the editor that shows the parameter. With automatable set, the
// index is first translated through the automation map; after that, all steps use the full index.
void AM_View_Interface::extern_setParameter(std::int32_t index, void* value, bool automatable) {
  if (!value) {
    AM_STD::debugPrintf("extern_setParameter with NULL value");
    return;
  }
  if (index < 0) {
    AM_STD::debugPrintf("extern_setParameter with paramID %d", index);
    return;
  }
  if (automatable) {
    // Without a map an automatable number cannot be translated, so the change is dropped without a
    // log line.
    if (!mHasAutomationMap) return;
    if (index >= automatableCount()) {
      AM_STD::debugPrintf("extern_setParameter with numAutomatable paramID %d (>=%d)", index,
                          automatableCount());
      return;
    }
    index = mAutomationMap[std::size_t(index)];
    if (index < 0) return;
  }
  if (index >= getNumAllParameters()) {
    AM_STD::debugPrintf("extern_setParameter with excessive paramID %d", index);
    return;
  }
  const ParameterInfo* record = getParameterInfo(index, false);
  if (!record) {
    AM_STD::debugPrintf("extern_setParameter with inParamInfo NULL %d", index);
    return;
  }
  if (isModulationParameter(record) && mViewMan) mViewMan->scheduleModulatorActivityUpdate(false);
  if (mViewMan) handleSpecialParameter(index, value);
  // The slots are read one at a time: a control may rebind a port while it takes the value.
  for (std::int32_t s = 0; s < kConnectionsPerParameter; ++s) {
    ParameterPort* port = connectionSlot(index, s);
    if (!port) continue;
    if (!port->control || !port->description) break;
    // The control is given the port's own index from its description, not the parameter's index.
    port->control->setParameterValue(port->description->index, value);
  }
  // The watchers there when the change came, by position: while one is told, a watch that moves
  // stays in its place and one that ends (or whose control goes) leaves a gap until the outermost
  // pass is over, so every other watcher keeps its turn.
  struct Telling {
    // Counts nested passes, since a watcher may set another parameter and come back in here. Only
    // when the outermost pass ends are the emptied entries erased; erasing earlier would shift the
    // positions an outer loop still counts on. The destructor does this however the function is
    // left.
    AM_View_Interface& self;
    explicit Telling(AM_View_Interface& s) : self(s) { ++self.mTellingWatchers; }
    ~Telling() {
      if (--self.mTellingWatchers == 0)
        std::erase_if(self.mWatches, [](const Watch& w) { return !w.control; });
    }
  } telling(*this);
  // The count is fixed before the loop, so a watch added meanwhile waits for the next change.
  // Access by position stays valid when such an addition reallocates the vector, where an iterator
  // would not.
  const std::size_t watching = mWatches.size();
  for (std::size_t w = 0; w < watching; ++w)
    if (AM_ViewControl* control = mWatches[w].control; control && mWatches[w].index == index)
      control->watchedParameterChanged(index);
}

// A control has at most one watch: a second call moves it to the new index, and a negative index
// ends it.
void AM_View_Interface::watchParameter(AM_ViewControl* control, std::int32_t index) {
  if (!control) return;
  const auto held = std::find_if(mWatches.begin(), mWatches.end(),
                                 [control](const Watch& w) { return w.control == control; });
  if (held == mWatches.end()) {
    if (index >= 0) mWatches.push_back({control, index});
  } else if (index >= 0) {
    held->index = index;
  } else if (mTellingWatchers > 0) {
    *held = Watch{nullptr, -1};
  } else {
    // No pass is running here, so the entry can be erased at once; during a pass the branch above
    // only empties it.
    mWatches.erase(held);
  }
}

void AM_View_Interface::handleSpecialParameter(std::int32_t index, void* value) {
  if (!mViewMan || !value) return;
  // Only these two are floats: a chunk's block may be shorter than one.
  if (index == mLedId && mLedId >= 0)
    mViewMan->findGraphicByIndex(*static_cast<const float*>(value));
  if (index != mPageId || mPageId < 0) return;
  const float v = *static_cast<const float*>(value);
  // Where a PagesOn parameter exists, it must be exactly 1 for the page to switch; without one,
  // every PAGE change does.
  if (mPagesOnId >= 0) {
    const auto* on = static_cast<const float*>(getParameterValuePointer(mPagesOnId));
    if (!on || *on != 1.0f) return;
  }
  char name[32];
  // A value of 3 announces "#page3".
  AM_STD::sprintf(name, "#page%d", truncToInt(v));
  AM_STD::debugPrintf("touch selecting page '%s'", name);
  mViewMan->announceName(name);
}

// A negative module id turns off the module filter, so every module is covered.
void AM_View_Interface::refreshAllParameters() { refreshModuleParameters(-1); }

void AM_View_Interface::refreshModuleParameters(std::int32_t moduleId) {
  const std::int32_t n = getNumAllParameters();
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (!record || (moduleId >= 0 && record->moduleID != moduleId)) continue;
    // Chunk arrays and meters are not sent again in a refresh, nor are preset-only parameters or
    // those with no port connected.
    if (record->valueType == k_chunkArray || valueKind(record->valueType) == k_meter) continue;
    if (isPresetOnly(*record) || !isParameterConnected(i)) continue;
    // Goes in below view_setParameter on purpose of effect: ports, watchers and special parameters
    // get the current value, but nothing is published and no further refresh is requested.
    extern_setParameter(i, getParameterValuePointer(i), false);
  }
}

void AM_View_Interface::warnUnconnectedAutomatables() {
  const std::int32_t n = getNumAllParameters();
  for (std::int32_t i = 0; i < n; ++i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    // The answer depends on the ports connected so far, so this must run after the controls are
    // bound; earlier it would list every automatable parameter.
    if (!record || !isAutomatable(*record) || isParameterConnected(i)) continue;
    const AM_ModuleDescription* module = getModuleInfo(record->moduleID);
    char moduleName[33];
    AM_STD::copyTextToField(moduleName, sizeof moduleName, module ? module->idText : "");
    AM_STD::debugPrintf("WARNING: Automatable Parameter w/o UI Control: %s:%s", moduleName,
                        record->shortName);
  }
}

void AM_View_Interface::setStringParameter(const ParameterInfo* record, const char* text) {
  if (!record) return;
  // The maximum of a text parameter is its buffer size; the engine's tables keep it far below
  // this bound.
  const double size = record->maxValue;
  // Written as a negation so that NaN is refused as well. The upper bound is 16777216 bytes.
  if (!(size >= 1.0) || size > double(1 << 24)) return;
  std::vector<char> buffer(std::size_t(size), 0);
  if (text) std::strncpy(buffer.data(), text, buffer.size());
  // strncpy leaves no NUL when the text fills the buffer, so the last byte is forced to 0: a size
  // of 8 keeps at most 7 characters.
  buffer.back() = 0;
  // The buffer dies when this function returns, so whoever receives the text has to copy it during
  // the call.
  view_setParameter(record->ParamID, buffer.data());
}

void AM_View_Interface::selectPageNumber(std::int32_t page) {
  if (mPageId < 0) return;
  float value = float(page);
  // Setting the parameter also runs handleSpecialParameter, which announces the page's name, so
  // the page switches by the same path as a change from outside.
  view_setParameter(mPageId, &value);
}

void AM_View_Interface::clearMidiLearnSelection() {
  if (mViewMan) mViewMan->clearMidiLearnSelection();
}

// --- locks, value names and modulators --------------------------------------------------------

void AM_View_Interface::setParameterLock(const ParameterInfo* record, bool lock) {
  // Only the editor's own records can be locked; for any other record the call logs its name and
  // changes nothing.
  ParameterInfo* copy = ownCopy(record);
  if (!copy) {
    if (record)
      AM_STD::debugPrintf("setParameterLock: %s is no record of the editor", record->longName);
    return;
  }
  const bool locked = isLocked(*copy);
  // Asking for the state it already has sends no message, so the InterCom hears of real changes
  // only.
  if (lock == locked) return;
  if (lock)
    copy->flags |= k_locked;
  else
    copy->flags &= ~k_locked;
  char body[32];
  // The message carries the ParamID as decimal text, so parameter 42 sends "42".
  AM_STD::sprintf(body, "%d", copy->ParamID);
  messageToInterCom("PCore,GC1", lock ? "lock Parameter" : "unlock Parameter", body);
}

std::vector<std::array<char, 32>> AM_View_Interface::buildValueNameList(
    const ParameterInfo* record) {
  std::vector<std::array<char, 32>> names;
  if (record) {
    const double minimum = record->minValue;
    // Both ends count: a range of 0 to 3 gives 4 names. A maximum below the minimum gives no
    // names.
    const double count = double(truncToInt(double(truncToInt(record->maxValue)) - minimum + 1.0));
    std::int32_t n = count > 0.0 ? truncToInt(count) : 0;
    if (n > kMaxValueNames) {
      AM_STD::debugPrintf("value names of %s cut to %d", record->longName, kMaxValueNames);
      n = kMaxValueNames;
    }
    names.reserve(std::size_t(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) {
      float value = float(minimum + i);
      char text[32];
      getParameterValueText(record->ParamID, &value, text);
      // The entry has the same 32 bytes as the text, so the whole field is copied, its NUL
      // included.
      std::array<char, 32> entry{};
      std::memcpy(entry.data(), text, sizeof text);
      names.push_back(entry);
    }
  }
  // The empty entry closes the list, also for a null record, so the result is never empty and its
  // readers take size() - 1 as the number of names.
  names.push_back(std::array<char, 32>{});
  return names;
}

void AM_View_Interface::createModulatorList(const ParameterInfo* selector) {
  if (!selector) return;
  // Entry 0 is counted too: a selector maximum of 30 gives 31 sources.
  mModulationSourceCount = truncToInt(selector->maxValue) + 1;
  if (mModulationSourceNames)
    AM_STD::debugPrintf(
        "Warning: AM_View_Interface::createModulatorList probably called multiple times ( "
        "ModSourceString != nullptr )");
  // Replaces an earlier list, so a pointer obtained from getModulatorList before this call is no
  // longer valid.
  mModulationSourceNames =
      std::make_unique<std::vector<std::array<char, 32>>>(buildValueNameList(selector));
}

const std::vector<std::array<char, 32>>* AM_View_Interface::getModulatorList() const {
  return mModulationSourceNames.get();
}

std::int32_t AM_View_Interface::getModulatorIndex(const char* name,
                                                  const std::int32_t* hint) const {
  const std::int32_t h = hint ? *hint : -1;
  const std::int32_t count =
      mModulationSourceNames ? std::int32_t(mModulationSourceNames->size()) - 1 : 0;
  // A hint within the list is returned as it is, without comparing its name. The name is searched
  // only when the hint is out of range, and if that fails too the hint comes back, or -1 without
  // one.
  if (h >= 0 && h < count) return h;
  for (std::int32_t i = 0; name && i < count; ++i)
    if (std::strncmp((*mModulationSourceNames)[std::size_t(i)].data(), name, 32) == 0) return i;
  return h;
}

// Tells extern_setParameter which changes can alter the set of active modulators: an integer
// source selector, a structural parameter or one of the two activity words.
bool AM_View_Interface::isModulationParameter(const ParameterInfo* record) const {
  if (!record) return false;
  if (valueKind(record->valueType) == k_int && isModSource(*record)) return true;
  if (isStructural(*record)) return true;
  return record->ParamID == mModU1Id || record->ParamID == mModU2Id;
}

// Compares the activity bits of the modulators with those of the last run and passes on the
// differences, or with force every bit. It needs createModulatorList to have run and a view
// manager attached; otherwise it returns with the last words untouched.
void AM_View_Interface::updateModulatorActivity(bool force) {
  if (getNumModuleInfos() <= 0 || mModules.empty() || !mModulationSourceNames || !mViewMan) return;
  auto word = [&](std::int32_t id) -> std::uint32_t {
    // Without a usable id or value all bits are set, so every modulator counts as active.
    if (id <= 0) return 0xFFFFFFFFu;
    const void* value = getParameterValuePointer(id);
    if (!value) return 0xFFFFFFFFu;
    std::uint32_t bits;
    // The bits are packed into the parameter's storage, so the bytes are copied as they are;
    // reading them as a float and converting would change the pattern.
    std::memcpy(&bits, value, sizeof bits);
    return bits;
  };
  const std::uint32_t words[2] = {word(mModU1Id), word(mModU2Id)};
  const std::uint32_t last[2] = {mLastModU1, mLastModU2};
  const std::int32_t names = std::int32_t(mModulationSourceNames->size()) - 1;
  AM_ViewControl* root = mViewMan->getRoot();
  for (std::int32_t w = 0; w < 2; ++w) {
    // Each word covers 23 sources, and entry 0 has no bit. With 31 sources the first word serves
    // entries 1 to 23, and the second min(30 - 23, 23) = 7 entries, 24 to 30.
    const std::int32_t n = std::min(mModulationSourceCount - 1 - 23 * w, 23);
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t entry = 23 * w + 1 + k;
      // The count comes from the selector's maximum, while the name list may have been cut at
      // kMaxValueNames, so the list's end has to be checked as well.
      if (entry >= names) break;
      const bool bit = ((words[w] >> k) & 1u) != 0;
      const bool lastBit = ((last[w] >> k) & 1u) != 0;
      if (bit == lastBit && !force) continue;
      char* name = (*mModulationSourceNames)[std::size_t(entry)].data();
      // Sources are tied to modules by name: what stands before a slash in the source's name must
      // equal the module's display name. Names without such a module change no flag but are still
      // sent to the controls.
      setModuleInUseByDisplayName(name, bit);
      if (root)
        root->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kModulatorActivity, bit ? 1 : 0,
                   name);
    }
  }
  // Stored after both words are handled, so the next run without force reports only what changed
  // since this one.
  mLastModU1 = words[0];
  mLastModU2 = words[1];
}
