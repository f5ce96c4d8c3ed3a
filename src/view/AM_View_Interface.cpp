#include "AM_View_Interface.h"

#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "ParameterInfo.h"
#include "ParameterPort.h"

namespace {

// Calls visit for each name of a field that holds one name, or with the alias flag a list of
// NUL-ended names ended by an empty one, all within the field.
template <class Visit>
bool anyName(const char* field, std::size_t size, bool aliases, Visit&& visit) {
  if (!aliases) return visit(std::string(field, strnlen(field, size)));
  std::size_t at = 0;
  while (at < size && field[at] != 0) {
    const std::size_t length = strnlen(field + at, size - at);
    if (visit(std::string(field + at, length))) return true;
    at += length + 1;
  }
  return false;
}

}  // namespace

AM_View_Interface::AM_View_Interface() {
  AM_STD::debugPrintf("CONNECTIONS_PER_PARAMETER: %d", kConnectionsPerParameter);
}

AM_View_Interface::~AM_View_Interface() = default;

const ParameterInfo* AM_View_Interface::getParameterInfo(std::int32_t index, bool automatable) {
  AM_IParameterProvider* engine = getAudioMan();
  return engine ? engine->getParameterInfo(index, automatable) : nullptr;
}

std::int32_t AM_View_Interface::getNumParameters(bool automatable) {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumParameters(automatable);
  std::fputs("AM_View_Interface::getNumParameters() failed...\n", stdout);
  return 0;
}

std::int32_t AM_View_Interface::getNumAllParameters() {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumAllParameters();
  std::fputs("AM_View_Interface::getNumParameters() failed...\n", stdout);
  return 0;
}

std::int32_t AM_View_Interface::getNumModuleInfos() {
  if (AM_IParameterProvider* engine = getAudioMan()) return engine->getNumModuleInfos();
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

const AM_ModuleDescription* AM_View_Interface::getModuleInfo(std::int32_t moduleId) {
  const auto it = mModulePositionById.find(moduleId);
  return it == mModulePositionById.end() ? nullptr : &mModules[std::size_t(it->second)];
}

const AM_ModuleDescription* AM_View_Interface::findModuleInfoByDisplayName(const char* name) {
  if (!name) return nullptr;
  const char* slash = std::strchr(name, '/');
  const std::string cut = slash ? std::string(name, std::size_t(slash - name)) : name;
  for (const AM_ModuleDescription& module : mModules)
    if (std::string(module.displayName, strnlen(module.displayName, sizeof module.displayName)) ==
        cut)
      return &module;
  return nullptr;
}

float AM_View_Interface::getParameterValue(std::int32_t index, bool /*automatable*/) {
  const auto* value = static_cast<const float*>(getParameterValuePointer(index));
  return value ? *value : 0.0f;
}

void AM_View_Interface::viewManClosing() { mViewMan = nullptr; }

void AM_View_Interface::hookOne() { std::fputs("WTF 1?!?\n", stdout); }

void AM_View_Interface::hookTwo() { std::fputs("WTF 2?!?\n", stdout); }

void AM_View_Interface::setModuleTable(std::vector<AM_ModuleDescription> modules) {
  mModules = std::move(modules);
  mModulePositionById.clear();
  for (std::size_t i = 0; i < mModules.size(); ++i)
    mModulePositionById.emplace(mModules[i].moduleId, std::int32_t(i));
  mParameterNameMapBuilt = false;
}

void AM_View_Interface::copyModuleTable(AM_IParameterProvider& provider) {
  std::vector<AM_ModuleDescription> modules;
  const std::int32_t count = provider.getNumModuleInfos();
  for (std::int32_t i = 0; i < count; ++i)
    if (const AM_ModuleDescription* module = provider.getModuleInfo(i)) modules.push_back(*module);
  setModuleTable(std::move(modules));
}

void AM_View_Interface::attachViewMan(AM_ViewMan* viewMan) {
  mViewMan = viewMan;
  const std::int32_t n = getNumAllParameters();
  mConnections.assign(std::size_t(n > 0 ? n : 0) * kConnectionsPerParameter, nullptr);
  const std::int32_t modules = getModuleCount();
  mFirstParameter.assign(std::size_t(modules), -1);
  mMetaParameterCount = 0;
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const ParameterInfo* record = getParameterInfo(i, false);
    if (!record) continue;
    if (record->moduleID >= 0 && record->moduleID < modules)
      mFirstParameter[std::size_t(record->moduleID)] = i;
    if (valueKind(record->valueType) == k_meta) ++mMetaParameterCount;
  }
  mParameterNameMapBuilt = false;
}

std::int32_t AM_View_Interface::firstParameterOfModule(std::int32_t moduleId) const {
  if (moduleId < 0 || std::size_t(moduleId) >= mFirstParameter.size()) return -1;
  return mFirstParameter[std::size_t(moduleId)];
}

ParameterPort* AM_View_Interface::connectionSlot(std::int32_t index, std::int32_t slot) const {
  if (index < 0 || slot < 0 || slot >= kConnectionsPerParameter) return nullptr;
  const std::size_t at = std::size_t(index) * kConnectionsPerParameter + std::size_t(slot);
  return at < mConnections.size() ? mConnections[at] : nullptr;
}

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
  if (!connectFlag) return true;
  if (index < 0 || std::size_t(index) >= parameters) return false;
  removeFrom(index);
  ParameterPort** row = slots(index);
  for (std::int32_t s = 0; s < kConnectionsPerParameter; ++s)
    if (!row[s]) {
      row[s] = port;
      return true;
    }
  const ParameterInfo* record = getParameterInfo(index, false);
  AM_STD::debugPrintf(
      "Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: %s",
      record ? record->longName : "");
  return false;
}

bool AM_View_Interface::isParameterConnected(std::int32_t index) const {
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
    const std::string prefix = std::to_string(record->moduleID) + '\n';
    anyName(record->shortName, sizeof record->shortName, record->hasAliases != 0,
            [&](const std::string& name) {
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
    const AM_ModuleDescription* module = getModuleInfo(i);
    if (!module || !moduleNameMatches(*module, moduleName)) continue;
    // The scan from the module's first parameter, wrapping around, meets the module's records in
    // index order from its lowest one: the lowest index with the name answers.
    if (firstParameterOfModule(i) < 0) return nullptr;
    if (!mParameterNameMapBuilt) buildParameterNameMap();
    const auto it = mParameterByName.find(std::to_string(i) + '\n' + parameterName);
    return it == mParameterByName.end() ? nullptr : getParameterInfo(it->second, false);
  }
  return nullptr;
}

void AM_View_Interface::getParameterValueText(std::int32_t index, const void* value,
                                              char (&out)[32]) {
  if (!value) value = getParameterValuePointer(index);
  if (!value) {
    AM_STD::sprintf(out, "void");
    return;
  }
  const float v = *static_cast<const float*>(value);
  const ParameterInfo* record = getParameterInfo(index, false);
  const std::uint32_t kind = record ? valueKind(record->valueType) : k_meta;
  if (!record || kind == k_meta || kind == k_meter)
    AM_STD::sprintf(out, "%.2f", double(v));
  else
    AM_STD::sprintf(out, "%d",
                    std::int32_t(v > 2147483520.0f    ? 2147483520.0f
                                 : v < -2147483520.0f ? -2147483520.0f
                                 : v == v             ? v
                                                      : 0.0f));
}
