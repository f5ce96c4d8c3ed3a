/*
 * Connects the plug-in host and the editor with the parameter store and the module tree. Callers
 * name a parameter by its full index or, with the automatable flag, by its place in the published
 * list, which is translated through the store's table. Names lead through the module descriptions
 * to a module id and from there to the module. Lookups check their input and return null, zero or
 * -1 when there is nothing to find. MIDI learn, random numbers, preset adapters and preference
 * values are kept here as well.
 */
#include "AM_AudioMan.h"

#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_InterComObject.h"
#include "AM_MemoryRecord.h"
#include "AM_ParaMan.h"
#include "PresetAdapter.h"

namespace {

// Whether a name field (a single name, or with the alias flag a list of NUL-ended names ended by
// an empty one) holds the name. The walk stays inside the field.
bool nameFieldMatches(const char* field, std::size_t fieldSize, bool aliases, const char* name) {
  // The length test rejects a name that fills the field with no room for its NUL.
  if (!aliases)
    return ::strncmp(field, name, fieldSize) == 0 && ::strnlen(name, fieldSize) < fieldSize;
  // A field holding "abc", NUL, "de", NUL, NUL is tried at offsets 0 and 4 and ends at 7. An empty
  // name matches nothing here.
  std::size_t offset = 0;
  while (offset < fieldSize && field[offset] != 0) {
    const std::size_t length = ::strnlen(field + offset, fieldSize - offset);
    if (length == std::strlen(name) && std::memcmp(field + offset, name, length) == 0) return true;
    // Without a closing NUL the offset passes the field's end, and the loop condition stops the
    // walk.
    offset += length + 1;
  }
  return false;
}

}  // namespace

AM_AudioMan::AM_AudioMan(AM_ObjectHost* host, std::int32_t rootChannelCount)
    : mRootChannelCount(rootChannelCount) {
  setMessageMask(1);
  if (host) {
    mObjectHost = host;
  } else {
    // A host made here belongs to this object and is deleted with it; one passed in stays the
    // caller's and must outlive it.
    mObjectHost = new AM_ObjectHost(256);
    mObjectHost->setName("AudioHost");
    mOwnsHost = true;
  }
  setHost(mObjectHost);
}

AM_AudioMan::~AM_AudioMan() {
  // The module tree goes first, while the tables and the object host still exist. mParaMan is only
  // cleared, not deleted.
  delete mRoot;
  mRoot = nullptr;
  mParaMan = nullptr;
  if (mModuleDescriptions) AM_TRACKED_FREE(mModuleDescriptions);
  if (mModuleTable) AM_TRACKED_FREE(mModuleTable);
  if (mRawBlock) AM_TRACKED_FREE(mRawBlock);
  // Leaves the host before the host itself may be deleted.
  setHost(nullptr);
  if (mOwnsHost) delete mObjectHost;
}

void AM_AudioMan::setHostName(const char* name) {
  copyParameterText(mHostName, sizeof mHostName, name);
}

void AM_AudioMan::setPluginAPI(const char* api) {
  copyParameterText(mPluginAPI, sizeof mPluginAPI, api);
}

void AM_AudioMan::setHostCallback(AM_HostCallback callback, void* userData) {
  // The user data is stored before the callback, and notifyHost loads them the other way round.
  // Whoever sees the new callback therefore also sees the data that belongs to it.
  mHostUserData.store(userData, std::memory_order_release);
  mHostCallback.store(callback, std::memory_order_release);
}

void AM_AudioMan::notifyHost(std::int32_t type, std::uint32_t value) {
  AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire);
  // The callback is held in a local, so clearing it from another thread cannot leave a null call
  // after this test. Before the engaged phase notifications are dropped, not queued.
  if (!callback || mEngagePhase != kEngaged) return;
  callback(type, value, mHostUserData.load(std::memory_order_acquire));
}

const ParameterInfo* AM_AudioMan::getParameterInfo(std::int32_t index, bool automatable) {
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) {
    AM_STD::debugPrintf("ALERT! Something is requesting unknown ParamInfo %d (773)", index);
    return nullptr;
  }
  // From here on the index is a full one: if entry 3 of the table holds 17, automatable parameter
  // 3 is record 17.
  if (automatable) index = mParaMan->publishedIdTable()[index];
  return mParaMan->record(index);
}

std::int32_t AM_AudioMan::getNumParameters(bool automatable) {
  if (!mParaMan) return 0;
  return automatable ? mParaMan->automatableCount() : mParaMan->parameterCount();
}

std::int32_t AM_AudioMan::getNumAllParameters() {
  return mParaMan ? mParaMan->parameterCount() : 0;
}

const AM_ModuleDescription* AM_AudioMan::findModuleInfo(const char* name) {
  if (!name || !mModuleDescriptions) return nullptr;
  for (std::int32_t i = 0; i < mModuleCount; ++i) {
    const AM_ModuleDescription& d = mModuleDescriptions[i];
    // The first match wins when two descriptions share a name.
    if (nameFieldMatches(d.idText, sizeof d.idText, d.aliasFlag != 0, name)) return &d;
  }
  return nullptr;
}

const AM_ModuleDescription* AM_AudioMan::getModuleInfo(std::int32_t index) {
  if (!mModuleDescriptions || index < 0 || index >= mModuleCount) return nullptr;
  return &mModuleDescriptions[index];
}

float AM_AudioMan::getParameterValue(std::int32_t index, bool automatable) {
  if (!mParaMan || index < 0 || index >= getNumParameters(automatable)) {
    AM_STD::debugPrintf(
        "ALERT! AM_AudioMan::getParameterValue - Something is requesting unknown ParamInfo %d",
        index);
    return 0.f;
  }
  // Here the store gets the flag and the index as they came; translating the index as well would
  // apply the table twice.
  return mParaMan->getParamValue(index, automatable);
}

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
  // Meters cannot be set from outside.
  if (kind == k_meter) {
    AM_STD::debugPrintf("type = k_meter!");
    return;
  }
  // Rounds to the nearest whole number, halves upward: 2.5 becomes 3 and -2.5 becomes -2.
  if (kind == k_int || kind == k_target) value = std::floor(value + 0.5f);
  // Stored before the comparison, so a touch that leaves the value as it was still counts.
  mLastTouched.store(index, std::memory_order_relaxed);
  // Compared after rounding: 2.6 sent to an integer parameter that holds 3 changes nothing.
  if (mParaMan->getParamValue(index, false) == value) return;
  // Until process information is there, 44100 serves as the sample rate.
  const float sampleRate = mProcessInfo ? mProcessInfo->sampleRate : 44100.f;
  mParaMan->setParam(index, value, sampleRate, false);
}

// Takes a full index only, and gives null for any parameter that is not a chunk.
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
  return mParaMan->getValueLocation(index);
}

std::int32_t AM_AudioMan::getParameterIndex(std::int32_t moduleId, std::int32_t localIndex) {
  AM_AudioObject* module = getModuleById(moduleId);
  // The local index is checked against the module's own count; otherwise it would run on into the
  // parameters of another module.
  if (!module || localIndex < 0 || localIndex >= module->ownParameterCount()) return -1;
  // A module's parameters lie in one run from its base: base 40 and local index 3 give 43.
  const std::int32_t index = module->getParameterBase() + localIndex;
  return (mParaMan && index < mParaMan->parameterCount()) ? index : -1;
}

AM_AudioObject* AM_AudioMan::getModuleById(std::int32_t moduleId) const {
  // Inside the table's range the entry is final, even a null one; the tree is searched only for
  // other ids or before the table exists.
  if (mModuleTable && moduleId >= 0 && moduleId < mModuleTableSize) return mModuleTable[moduleId];
  return mRoot ? mRoot->findById(moduleId) : nullptr;
}

AM_AudioObject* AM_AudioMan::findModule(const char* name) {
  if (!name) return nullptr;
  // Descriptions come first because they know aliases. If the name or its module is not found that
  // way, the tree is searched by id text.
  if (const AM_ModuleDescription* description = findModuleInfo(name))
    if (AM_AudioObject* module = getModuleById(description->moduleId)) return module;
  return mRoot ? mRoot->findByIdText(name) : nullptr;
}

void AM_AudioMan::messageToInterCom(const char* addressee, const char* subject, const char* body) {
  if (!mInterCom) {
    AM_STD::debugPrintf("AM_AudioMan::messageToInterCom can't send InterCom is NULL");
    return;
  }
  mInterCom->postMessage(addressee, subject, body);
}

void AM_AudioMan::messageToInterComFromAudio(const char* addressee, const char* subject,
                                             const char* body) {
  // Without an InterCom the message is dropped with no log line, unlike in messageToInterCom.
  if (mInterCom) mInterCom->postMessageFromAudio(addressee, subject, body);
}

std::int32_t AM_AudioMan::startMidiLearn(std::int32_t index) {
  // Starting always discards the previous list; a negative index just ends learning and returns 0.
  for (auto& entry : mLearnList) entry = -1;
  if (index < 0) {
    mLearnCount = 0;
  } else {
    mLearnList[0] = index;
    mLearnCount = 1;
  }
  return mLearnCount;
}

void AM_AudioMan::addMidiLearn(std::int32_t index) {
  // Indices beyond eight are ignored. Duplicates are not filtered and each takes a place.
  if (index < 0 || mLearnCount >= 8) return;
  mLearnList[mLearnCount++] = index;
}

float AM_AudioMan::randomUnit() {
  // Two multiply-with-carry generators; the shifts are those of the signed states.
  const auto z = std::int32_t(mRandomZ);
  const auto w = std::int32_t(mRandomW);
  mRandomZ = 36969u * (mRandomZ & 0xFFFFu) + std::uint32_t(z >> 16);
  mRandomW = 18000u * (mRandomW & 0xFFFFu) + std::uint32_t(w >> 16);
  // Sets the exponent of 1.0 and fills the 23 mantissa bits at random, which gives a float from 1
  // up to but not including 2. Mantissa 0x400000 is 1.5, so the result is 0.5; 1 is never
  // returned.
  const std::uint32_t bits = 0x3F800000u | (((mRandomZ << 16) + mRandomW) & 0x7FFFFFu);
  float value;
  // Copies the bits, since reading an integer through a float pointer is undefined.
  std::memcpy(&value, &bits, sizeof value);
  return value - 1.f;
}

const ParameterInfo* AM_AudioMan::findParameter(const char* moduleName, const char* shortName) {
  if (!moduleName || !shortName || !mParaMan) return nullptr;
  // Only described modules are found here; there is no search of the tree as in findModule.
  const AM_ModuleDescription* description = findModuleInfo(moduleName);
  AM_AudioObject* module = description ? getModuleById(description->moduleId) : nullptr;
  if (!module) return nullptr;
  const std::int32_t base = module->getParameterBase();
  for (std::int32_t k = 0; k < module->ownParameterCount(); ++k) {
    const ParameterInfo* info = mParaMan->record(base + k);
    // Records in the run that carry another module id are passed over.
    if (info && info->moduleID == description->moduleId &&
        nameFieldMatches(info->shortName, sizeof info->shortName, info->hasAliases != 0, shortName))
      return info;
  }
  return nullptr;
}

std::int32_t AM_AudioMan::addPresetAdapter(PresetAdapter* adapter) {
  if (!adapter) return -1;
  for (std::int32_t i = 0; i < kMaxPresetAdapters; ++i) {
    // Takes the lowest free slot and returns its number, or -1 when all are taken. Adding an
    // adapter twice uses two slots, and the destructor does not delete adapters.
    if (mPresetAdapters[i]) continue;
    mPresetAdapters[i] = adapter;
    return i;
  }
  return -1;
}

PresetAdapter* AM_AudioMan::findPresetAdapter(const char* productName) const {
  if (!productName) return nullptr;
  for (PresetAdapter* adapter : mPresetAdapters)
    if (adapter && std::strcmp(adapter->name(), productName) == 0) return adapter;
  return nullptr;
}

std::int32_t AM_AudioMan::getPreferenceValue(std::int32_t n) const {
  // An unknown number reads as 0, which a caller cannot tell from a stored 0.
  if (n < 0 || n >= kPreferenceValueCount) return 0;
  return mPreferenceValues[n].load(std::memory_order_relaxed);
}

void AM_AudioMan::setPreferenceValue(std::int32_t n, std::int32_t value) {
  if (n < 0 || n >= kPreferenceValueCount) return;
  // Relaxed order is enough for a value that stands alone; it does not publish other data to the
  // reading thread.
  mPreferenceValues[n].store(value, std::memory_order_relaxed);
}
