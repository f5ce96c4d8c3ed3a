#pragma once
// Test support: the instrument's engine in a temporary data folder with a manual timer, engaged
// and given a sample rate as a wrapper does before its first block, rendered block by block
// through the host entry.
#include <cstdint>
#include <memory>
#include <vector>

#include "AM_ProcessInfo.h"
#include "AM_TimerService.h"
#include "HostBlocks.h"
#include "TempDataFolder.h"
#include "Trommelux_AudioMan.h"

namespace trx_test {

struct ProductFixture {
  ProductFixture() { AM_Platform::installTimerService(&timers); }
  ~ProductFixture() {
    engine.reset();
    AM_Platform::installTimerService(nullptr);
  }
  ProductFixture(const ProductFixture&) = delete;
  ProductFixture& operator=(const ProductFixture&) = delete;

  Trommelux_AudioMan& start(float sampleRate = 44100.f,
                            std::uint32_t pluginId = Trommelux::kPluginId) {
    engine = std::make_unique<Trommelux_AudioMan>(pluginId);
    engine->engage();
    engine->setSampleRate(sampleRate);
    engine->reset();
    return *engine;
  }
  void note(std::uint8_t status, std::int32_t key, std::int32_t velocity, std::int32_t frame = 0) {
    const std::uint8_t message[3] = {status, std::uint8_t(key), std::uint8_t(velocity)};
    engine->processMidiMessage(message, 3, frame);
  }
  // Renders whole blocks of `block` frames covering `frames`; appends to left and right.
  void render(std::int64_t frames, std::int32_t block = 256) {
    renderHostBlocks(*engine, frames, block, left, right);
  }

  TempDataFolder folder{"Trommelux"};
  AM_Platform::ManualTimerService timers;
  std::unique_ptr<Trommelux_AudioMan> engine;
  std::vector<float> left, right;
};

}  // namespace trx_test
