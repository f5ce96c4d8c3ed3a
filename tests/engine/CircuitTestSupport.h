#pragma once
// Test support for the circuit layer: an engine whose root is the real AM_MainLoopCircuit with
// the parameter manager as its first child, numbered and laid out by the engine's own engage
// steps (one process block with the render buffers, module table and descriptions), then the
// manager's set-up; and a probe module whose process call records
// what it saw and writes a constant signal and modulation values.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_CircuitObject.h"
#include "AM_MainLoopCircuit.h"
#include "AM_MemoryRecord.h"
#include "AM_ModuleDescription.h"
#include "AM_MultiChannelRenderer.h"
#include "AM_ParaMan.h"
#include "AM_ProcessInfo.h"
#include "TestEngine.h"

namespace trx_test {

// A module that records its process calls. With a signal it writes that constant into its
// output channels over the chunk; with a row value it fills its modulation rows over the chunk.
class ProbeModule : public TestModule {
 public:
  ProbeModule(AM_AudioMan* engine, const char* name, std::uint32_t typeFlags = 0,
              std::int32_t channels = 1, std::vector<ParameterInfo> params = {})
      : TestModule(engine, name, std::move(params), typeFlags) {
    mChannelCount = channels;
  }

  std::int32_t getParameterStructSize() override {
    const std::int32_t base = TestModule::getParameterStructSize();
    return blockBytes > base ? blockBytes : base;
  }
  void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
               AM_ProcessInfo* info) override {
    ++runs;
    seenBlock = entry->parameterBlock;
    seenMode = entry->mode;
    if (entry->parameterBlock) std::memcpy(&seenFirstWord, entry->parameterBlock, 4);
    const AM_ChunkSpan span(info, *offset, *count);
    if (writesSignal) {
      for (std::int32_t c = 0; c < mChannelCount; ++c)
        if (float* out = span.channel(entry->outputChannel + c))
          for (std::int32_t k = 0; k < span.frames(); ++k) out[k] = signal;
    }
    if (writesRows) {
      for (std::int32_t r = 0; r < mModSlotCount; ++r)
        if (float* row = span.row(mFirstModSlot + r))
          for (std::int32_t k = 0; k < span.controls(); ++k) row[k] = rowValue + float(r);
    }
  }
  void reset() override { ++resets; }

  void setSignal(float value) {
    signal = value;
    writesSignal = true;
  }
  void setRows(std::int32_t sources, std::int32_t rows, float value) {
    mModSourceCount = sources;
    mModSlotCount = rows;
    rowValue = value;
    writesRows = true;
  }

  std::int32_t blockBytes = 0;
  std::int32_t runs = 0;
  std::int32_t resets = 0;
  void* seenBlock = nullptr;
  float seenFirstWord = 0.f;
  std::uint8_t seenMode = 0;
  bool writesSignal = false;
  float signal = 0.f;
  bool writesRows = false;
  float rowValue = 0.f;
};

// An engine rooted in AM_MainLoopCircuit.
class CircuitEngine : public AM_AudioMan {
 public:
  explicit CircuitEngine(std::int32_t channels = 2, std::int32_t matrixSlots = 0)
      : AM_AudioMan(nullptr, channels) {
    setHostName("TestHost");
    setPluginAPI("VST3");
    mProcessDescription.hasModSources = true;
    mMain = new AM_MainLoopCircuit(this, channels);
    mRoot = mMain;
    mRoot->setHost(mObjectHost);
    mParaMan = new AM_ParaMan(this, 0, 0, matrixSlots);
    mRoot->add(mParaMan);
  }

  template <class M>
  M* add(M* module, AM_AudioObject* parent = nullptr) {
    (parent ? parent : mRoot)->add(module);
    return module;
  }

  // Numbers, sizes and sets up the tree with the engine's own engage steps (its process block
  // holds the render buffers). It hides the engine's virtual engage() on purpose: the tests call
  // this one, and the engine's own calls keep reaching its own.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  void engage(float sampleRate = 48000.f) {
    mEngagePhase = kEngaging;
    buildProcessRecords();
    mProcessInfo->sampleRate = sampleRate;
    mProcessInfo->samplePeriod = 1.f / sampleRate;
    mProcessInfo->sampleRateD = sampleRate;
    mProcessInfo->samplePeriodD = 1.0 / sampleRate;
    mParaMan->setupParameters(mProcessInfo);

    AM_MultiChannelRenderer::prepareRootEntry(mRootEntry, mMain, mProcessInfo);
    mEngagePhase = kEngaged;
  }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  // [audio] One control tick of the root.
  void tick() { mMain->controlTick(&mRootEntry, mProcessInfo); }
  // [audio] One chunk (count 16-frame units from offset) through the root's procedure; the
  // frame position then advances by its frames.
  void chunk(std::int32_t count = 4, std::int32_t offset = 0) {
    mRootEntry.procedure(&offset, &count, &mRootEntry, mProcessInfo);
    mProcessInfo->framePosition += 16 * count;
  }

  void routingChanged(AM_AudioObject* circuit, std::int32_t index, float value) override {
    routingCalls.push_back({circuit, {index, value}});
  }

  AM_MainLoopCircuit* main() const { return mMain; }
  AM_ParaMan* paraMan() const { return mParaMan; }
  AM_ProcessInfo* info() const { return mProcessInfo; }
  CircuitEntry& rootEntry() { return mRootEntry; }
  float* channel(std::int32_t c) const { return mProcessInfo->channelBuffers + 64 * c; }
  float* row(std::int32_t r) const { return mProcessInfo->modulationBuffers + 16 * r; }
  std::int32_t indexOf(const AM_AudioObject* module, std::int32_t localIndex) const {
    return module->getParameterBase() + localIndex;
  }

  std::vector<std::pair<AM_AudioObject*, std::pair<std::int32_t, float>>> routingCalls;

 private:
  AM_MainLoopCircuit* mMain = nullptr;
  CircuitEntry mRootEntry;
};

}  // namespace trx_test
