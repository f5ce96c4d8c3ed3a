#pragma once
// The instrument's engine in its default sound for benchmarks: engaged at 48 kHz, holding a
// number of keys (a spread chord) from the first block, rendered through the host entry in
// blocks of 256 frames (or another whole number of 16-frame units) as a plug-in host renders it.
// One instance plays at most 8 voices (its "Voices" choice ends there), so more voices are spread
// over instances of 8, as a host plays them. Given a preset file, every instance loads it first
// (and is then asked for 8 voices, whatever the preset's "Voices").
//
//   ProductBenchHarness h(16);   // two instances of 8 voices
//   h.block();                   // 256 frames of each
//   ProductBenchHarness idle(0, 64);  // one idle instance in 64-frame host blocks
//   ProductBenchHarness pad(8, 64, 48000.f, "Pads/Analog Pad.qvp");
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "AM_ProcessInfo.h"
#include "Trommelux_AudioMan.h"

class ProductBenchHarness {
 public:
  static constexpr float kRate = 48000.f;
  static constexpr std::int32_t kBlockFrames = 256;
  static constexpr std::int32_t kVoicesPerInstance = 8;

  // voices 0: one instance that plays nothing.
  // Throws std::runtime_error when the preset cannot be loaded.
  explicit ProductBenchHarness(std::int32_t voices, std::int32_t blockFrames = kBlockFrames,
                               float rate = kRate, const std::filesystem::path& preset = {})
      : mBlockFrames(blockFrames),
        mRate(rate),
        mLeft(std::size_t(blockFrames)),
        mRight(std::size_t(blockFrames)) {
    if (voices == 0) mEngines.push_back(start(0, 0, preset));
    for (std::int32_t first = 0; first < voices; first += kVoicesPerInstance) {
      const std::int32_t count =
          voices - first < kVoicesPerInstance ? voices - first : kVoicesPerInstance;
      mEngines.push_back(start(count, first, preset));
    }
  }
  ~ProductBenchHarness() {
    for (auto& engine : mEngines) engine->shutdown();
  }

  void block() {
    for (auto& engine : mEngines) {
      AM_ProcessInfo* info = engine->getProcessInfo();
      info->blockFrames = mBlockFrames;
      info->outputs[0] = mLeft.data();
      info->outputs[1] = mRight.data();
      engine->process();
    }
  }
  float lastSample() const { return mLeft.back(); }
  // Whether held keys each play a voice ("Mode" poly); a mono or legato sound plays one voice
  // whatever the keys held.
  bool polyphonic() const {
    Trommelux_AudioMan& engine = *mEngines.front();
    const std::int32_t index = engine.getParameterID("VCC", "Mode");
    float poly = 0.f;
    return index < 0 || !engine.getValueForText(index, "poly", poly, false) ||
           engine.getParameterValue(index, false) == poly;
  }
  // Folds the bits of every sample of the last block into a running digest (FNV-1a), so that two
  // builds can be shown to render the same samples exactly.
  void digest(std::uint64_t& hash) const {
    for (const std::vector<float>* channel : {&mLeft, &mRight})
      for (float x : *channel) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        hash = (hash ^ bits) * 0x100000001b3ull;
      }
  }
  // A note-on of `key` at velocity 100 in every instance (at the start of the next block).
  void press(std::int32_t key) {
    const std::uint8_t on[3] = {0x90, std::uint8_t(key & 0x7f), 100};
    for (auto& engine : mEngines) engine->processMidiMessage(on, 3, 0);
  }
  // Sets parameter `parameter` of module `module` (ids as the engine names them) to the value
  // `text` names, in every instance, between blocks as a host does; false when either is unknown.
  bool set(const char* module, const char* parameter, const char* text) {
    for (auto& engine : mEngines) {
      const std::int32_t index = engine->getParameterID(module, parameter);
      float value = 0.f;
      if (index < 0 || !engine->getValueForText(index, text, value, false)) return false;
      engine->setParameterValue(index, value, false);
    }
    return true;
  }
  // Note-offs for every key held (at the start of the next block).
  void release() {
    for (std::size_t e = 0; e < mEngines.size(); ++e)
      for (std::int32_t v = 0; v < kVoicesPerInstance; ++v) {
        const std::uint8_t off[3] = {
            0x80, std::uint8_t(36 + 5 * (std::int32_t(e) * kVoicesPerInstance + v)), 0};
        mEngines[e]->processMidiMessage(off, 3, 0);
      }
  }

 private:
  std::unique_ptr<Trommelux_AudioMan> start(std::int32_t voices, std::int32_t firstKey,
                                            const std::filesystem::path& preset) const {
    auto engine = std::make_unique<Trommelux_AudioMan>();
    engine->engage();
    if (!preset.empty() && !engine->loadPreset(preset)) {
      engine->shutdown();
      throw std::runtime_error("cannot load the preset " + preset.string());
    }
    AM_ProcessInfo* info = engine->getProcessInfo();
    info->sampleRate = mRate;
    info->samplePeriod = 1.f / mRate;
    info->sampleRateD = mRate;
    info->samplePeriodD = 1.0 / double(mRate);
    const std::int32_t index = engine->getParameterID("VCC", "Voices");
    float value = 0.f;
    if (engine->getValueForText(index, "8", value, false))
      engine->setParameterValue(index, value, false);
    engine->reset();
    for (std::int32_t v = 0; v < voices; ++v) {
      const std::uint8_t on[3] = {0x90, std::uint8_t(36 + 5 * (firstKey + v)), 100};
      engine->processMidiMessage(on, 3, 0);
    }
    return engine;
  }

  std::int32_t mBlockFrames;
  float mRate;
  std::vector<std::unique_ptr<Trommelux_AudioMan>> mEngines;
  std::vector<float> mLeft, mRight;
};
