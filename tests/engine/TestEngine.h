#pragma once
// Test support for the engine layer: a configurable test module, a root circuit, and an engine
// whose tree the test builds by hand (a root without parameters and the parameter manager) and
// then numbers and lays out with the engine's own engage steps, so that tests run the real module
// base and parameter manager without the rest of engage (InterCom, preferences, timer).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_AudioObject.h"
#include "AM_MemoryRecord.h"
#include "AM_ModuleDescription.h"
#include "AM_ParaMan.h"
#include "AM_ProcessInfo.h"
#include "ParameterInfo.h"

namespace trx_test {

// A record for a test table.
inline ParameterInfo param(const char* shortName, const char* longName, std::uint32_t type,
                           float minValue, float maxValue, float defaultValue,
                           std::uint32_t flags = 0, std::uint32_t revision = 0) {
  ParameterInfo rec =
      parameterInfoFrom({shortName, longName, type, minValue, maxValue, defaultValue, flags});
  rec.revision = revision;
  return rec;
}

// A module whose parameters are given as records. Every parameter lives in the parameter
// struct (4 bytes, or maxValue bytes rounded up for chunks) unless it is listed as having no
// location.
class TestModule : public AM_AudioObject {
 public:
  TestModule(AM_AudioMan* engine, const char* name, std::vector<ParameterInfo> params,
             std::uint32_t typeFlags = 0, std::int32_t sources = 0,
             std::vector<std::int32_t> withoutLocation = {})
      : AM_AudioObject(engine, name),
        mParams(std::move(params)),
        mWithoutLocation(std::move(withoutLocation)) {
    mParameterCount = std::int32_t(mParams.size());
    mModSourceCount = sources;
    setMessageMask(messageMask() | typeFlags);
    std::int32_t offset = 0;
    for (const auto& p : mParams) {
      mOffsets.push_back(offset);
      offset += valueKind(p.valueType) == k_chunk ? ((std::int32_t(p.maxValue) + 3) & ~3) : 4;
    }
    mStructSize = offset;
  }

  std::int32_t getDataBlockSize() override { return mDataSize; }
  std::int32_t getParameterStructSize() override { return mStructSize; }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t k) override {
    if (k < 0 || k >= std::int32_t(mParams.size())) return std::nullopt;
    if (k == mMissingRecord) return std::nullopt;
    return mParams[std::size_t(k)];
  }
  void* getParameterPointer(std::int32_t k) override {
    if (!mParameterStruct || k < 0 || k >= std::int32_t(mParams.size())) return nullptr;
    for (std::int32_t without : mWithoutLocation)
      if (without == k) return nullptr;
    return static_cast<std::uint8_t*>(mParameterStruct) + mOffsets[std::size_t(k)];
  }
  void* getParameterData(std::int32_t k) override {
    if (k < 0 || k >= std::int32_t(mParams.size())) return nullptr;
    if (valueKind(mParams[std::size_t(k)].valueType) != k_chunk) return nullptr;
    return getParameterPointer(k);
  }
  std::int32_t getValueNames(std::int32_t k, ValueNameView& names) override {
    if (k == mNamedParameter) {
      names = TempoSyncNames;
      return names.count();
    }
    return AM_AudioObject::getValueNames(k, names);
  }
  void parameterChanged(std::int32_t& k, float& value, float& rate) override {
    std::lock_guard<std::mutex> guard(mChangeLock);
    changes.push_back({k, value});
    (void)rate;
  }
  void setParameterComplex(std::int32_t k, const void* data, std::int32_t size) override {
    std::lock_guard<std::mutex> guard(mChangeLock);
    complexSets.push_back({k, std::string(static_cast<const char*>(data), std::size_t(size))});
  }
  void setupProcessRecord(AM_ProcessInfo*) override {
    if (mDataBlock && mDataSize >= 4) std::memcpy(mDataBlock, &pattern, 4);
  }

  // Values by local index, read from the parameter struct.
  float floatAt(std::int32_t k) { return *static_cast<float*>(getParameterPointer(k)); }
  std::int32_t intAt(std::int32_t k) { return *static_cast<std::int32_t*>(getParameterPointer(k)); }

  void setDataSize(std::int32_t bytes) { mDataSize = bytes; }
  void setChildInstances(std::int32_t count) { mChildInstanceCount = count; }
  void setNamedParameter(std::int32_t k) { mNamedParameter = k; }
  void setMissingRecord(std::int32_t k) { mMissingRecord = k; }
  void setRevisionValue(std::int32_t revision) { mRevision = revision; }
  void setModuleRevision(std::int32_t revision) { mRevision = revision; }

  std::vector<std::pair<std::int32_t, float>> changes;
  std::vector<std::pair<std::int32_t, std::string>> complexSets;
  std::uint32_t pattern = 0;

 private:
  std::vector<ParameterInfo> mParams;
  std::vector<std::int32_t> mOffsets;
  std::vector<std::int32_t> mWithoutLocation;
  std::int32_t mStructSize = 0;
  std::int32_t mDataSize = 16;
  std::int32_t mNamedParameter = -1;
  std::int32_t mMissingRecord = -1;
  std::mutex mChangeLock;
};

// The root: a circuit without parameters of its own.
class TestRoot : public AM_AudioObject {
 public:
  explicit TestRoot(AM_AudioMan* engine) : AM_AudioObject(engine, "main: Main Output") {
    setMessageMask(messageMask() | k_typeCircuit | k_typeMidiChain);
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
};

// An engine with a root, a parameter manager as the root's first child, and whatever modules a
// test adds before engage().
class TestEngine : public AM_AudioMan {
 public:
  explicit TestEngine(std::int32_t xyAxes = 0, std::int32_t targetsPerAxis = 0,
                      std::int32_t matrixSlots = 0, const char* hostName = "TestHost",
                      std::int32_t channelsPerBus = 2)
      : AM_AudioMan(nullptr, 2 * std::max(channelsPerBus, std::int32_t(1))) {
    setHostName(hostName);
    setPluginAPI("VST3");
    // Set up like an engine in a host that has the channel layout fixed at set-up.
    setBitwigFlag(false);
    mProcessDescription.channelsPerBus = channelsPerBus;
    mProcessDescription.hasModSources = true;
    mRoot = new TestRoot(this);
    mRoot->setHost(mObjectHost);
    mParaMan = new AM_ParaMan(this, xyAxes, targetsPerAxis, matrixSlots);
    mRoot->add(mParaMan);
  }

  // Adds a module under a parent (the root by default); the tree owns it.
  template <class M>
  M* add(M* module, AM_AudioObject* parent = nullptr) {
    (parent ? parent : mRoot)->add(module);
    return module;
  }

  // Numbers, sizes and sets up the tree with the engine's own engage steps (counts, process
  // block, module table, event chains, descriptions), then the manager's set-up.
  void engage() {
    mEngagePhase = kEngaging;
    lookUpModulationMenu();
    buildProcessRecords();
    mParaMan->setupParameters(mProcessInfo);
    mStateObject = mParaMan;
    mEngagePhase = kEngaged;
  }

  // One chunk: the manager's process procedure, as the root circuit calls it.
  void block() {
    CircuitEntry entry;
    entry.module = mParaMan;
    entry.dataBlock = mParaMan->getDataBlock(0);
    entry.procedure = mParaMan->getProcessProc(mProcessInfo);
    std::int32_t offset = 0;
    std::int32_t count = 4;
    entry.procedure(&offset, &count, &entry, mProcessInfo);
  }
  void blocks(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) block();
  }

  AM_ParaMan* paraMan() const { return mParaMan; }
  AM_AudioObject* root() const { return mRoot; }
  AM_ProcessInfo* info() const { return mProcessInfo; }
  void setPhase(std::int32_t phase) { mEngagePhase = phase; }

  // Global index of a module's parameter.
  std::int32_t indexOf(const AM_AudioObject* module, std::int32_t localIndex) const {
    return module->getParameterBase() + localIndex;
  }
};

}  // namespace trx_test
