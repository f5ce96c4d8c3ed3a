#pragma once
// Renders the oscillator block's process procedure for any number of voices, as the voice
// circuit calls it (one call per voice and 64-frame chunk), but without the circuit's limit of 8
// voices: each voice has a data block of its own and its own key in the key source's rows.
//
// The engine is the oscillator part of the instrument (tests/modules/oscillator/OscProduct.h),
// engaged and settled through its host entry. The sound is a typical one: both oscillators
// distorted into the resonant filter, whose low-pass is the output; the block computes all four
// lanes of everything whatever the routing, so the cost hardly depends on it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CircuitEntry.h"
#include "OscProduct.h"

class OscBenchHarness {
 public:
  static constexpr float kRate = 48000.f;
  static constexpr std::int32_t kChunkFrames = 64;

  explicit OscBenchHarness(std::int32_t voices)
      : mEngine(std::make_unique<trx_test::OscProduct>()) {
    trx_test::OscProduct& e = *mEngine;
    e.engage();
    AM_ProcessInfo* info = e.getProcessInfo();
    info->sampleRate = kRate;
    info->samplePeriod = 1.f / kRate;
    info->sampleRateD = kRate;
    info->samplePeriodD = 1.0 / double(kRate);
    e.reset();
    set(e.osc1, Vendrak_ModOsc::kPDVal, 60.f);
    set(e.osc2, Vendrak_ModOsc::kPDVal, 30.f);
    set(e.osc2, Vendrak_ModOsc::kTune, 7.f);
    set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kFMSrc, 8.f);  // "Osc1"
    set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kFBSrc, 9.f);  // "Osc2"
    set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kCutoff, 90.f);
    set(e.filter, Vendrak_Filter<Vendrak_OscParams>::kRes, 40.f);
    set(e.block, Vendrak_Osc::kOutSrc1, 12.f);  // "Lowpass1"
    // A second of the engine itself: the parameter ramps settle, the calibration is made.
    std::vector<float> l(kChunkFrames), r(kChunkFrames);
    for (std::int32_t b = 0; b < std::int32_t(kRate) / kChunkFrames; ++b) {
      info->blockFrames = kChunkFrames;
      info->outputs[0] = l.data();
      info->outputs[1] = r.data();
      e.process();
    }
    info->outputs[0] = info->outputs[1] = nullptr;

    const auto bytes = std::size_t(e.block->getDataBlockSize());
    for (std::int32_t v = 0; v < voices; ++v) {
      void* block = std::aligned_alloc(alignof(Vendrak_OscVoice), (bytes + 15) / 16 * 16);
      if (!block) throw std::bad_alloc();
      // Each voice starts as a fresh voice of the engine does.
      std::memcpy(block, e.block->voiceState(0), bytes);
      static_cast<Vendrak_OscVoice*>(block)->resetFlag = 1;
      mVoices.push_back(static_cast<Vendrak_OscVoice*>(block));
    }
    mProcedure = e.block->getProcessProc(info);
  }
  ~OscBenchHarness() {
    for (Vendrak_OscVoice* v : mVoices) std::free(v);
  }
  OscBenchHarness(const OscBenchHarness&) = delete;
  OscBenchHarness& operator=(const OscBenchHarness&) = delete;

  // One chunk of every voice; voice v plays key 36 + 5 v (mod 60).
  void chunk() {
    trx_test::OscProduct& e = *mEngine;
    AM_ProcessInfo* info = e.getProcessInfo();
    const std::int32_t keyRow = e.block->params()->keySource;
    for (std::size_t v = 0; v < mVoices.size(); ++v) {
      const float key = (float(36 + (5 * std::int32_t(v)) % 60) - 64.f) / 64.f;
      for (std::int32_t row = keyRow; row <= keyRow + 1; ++row)
        for (std::int32_t k = 0; k < 16; ++k) info->modulationBuffers[16 * row + k] = key;
      CircuitEntry entry;
      entry.module = e.block;
      entry.dataBlock = mVoices[v];
      entry.parameterBlock = e.block->params();
      entry.outputChannel = 2;
      entry.voice = std::int32_t(v);
      std::int32_t offset = 0, count = 4;
      mProcedure(&offset, &count, &entry, info);
    }
  }

  float lastSample() const { return mEngine->getProcessInfo()->channelBuffers[2 * 64 + 63]; }
  std::int32_t voices() const { return std::int32_t(mVoices.size()); }

 private:
  void set(AM_AudioObject* module, std::int32_t localIndex, float value) {
    mEngine->setParameterValue(mEngine->indexOf(module, localIndex), value, false);
  }

  trx_test::ProductEnvironment mEnvironment;
  std::unique_ptr<trx_test::OscProduct> mEngine;
  std::vector<Vendrak_OscVoice*> mVoices;
  AM_ProcessProc mProcedure = nullptr;
};
