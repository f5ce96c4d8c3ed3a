#pragma once
// Test support: the test product with a voice circuit, engaged the whole way (preferences, the
// product's reloadState, the timer) and rendered through the render entry the way a host calls
// it, block by block, from its very first block.
//
//   trx_test::ProductEnvironment env;
//   trx_test::VoiceProduct engine;
//   trx_test::ProductHost host(engine, 48000.f);   // engages and sets the rate
//   engine.addMidiEvent(0, 0, 69.f, 100.f, 0);    // a note-on at frame 0 of the next block
//   host.blocks(8, 64);                            // host.left / host.right hold the output
//
// The graph is the test product's with a voice circuit "VCC" under the root: per voice a sine
// oscillator on the voice's key, the voice mixer into channels 0 and 1, and a gate recorder.
#include <cmath>
#include <cstdint>
#include <vector>

#include "AM_RealtimeLog.h"
#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "HostBlocks.h"
#include "TestProduct.h"
#include "VoiceTestSupport.h"

namespace trx_test {

class VoiceProduct : public TestProduct {
 public:
  VoiceProduct() = default;

  void createModules() override {
    TestProduct::createModules();
    voices = new AM_VoiceCircuit(this);
    voices->setFullConfiguration();
    addToMainLoop(voices);
    sine = new SineVoice(this, voices);
    voices->add(sine);
    mixer = new AM_SimpleVoiceMixer(this, "VCA1: VoiceMix1");
    voices->add(mixer);
    recorder = new GateRecorder(this);
    voices->add(recorder);
  }

  // A voice-circuit parameter by own index, set as the host would.
  void setVoiceParameter(std::int32_t own, float value) {
    setParameterValue(indexOf(voices, voices->ownParameterBase() + own), value, false);
  }
  void setMixerParameter(std::int32_t index, float value) {
    setParameterValue(indexOf(mixer, index), value, false);
  }

  AM_VoiceCircuit* voices = nullptr;
  SineVoice* sine = nullptr;
  AM_SimpleVoiceMixer* mixer = nullptr;
  GateRecorder* recorder = nullptr;
};

// Drives an engine's render entry as a host does: one stereo output bus, blocks of any size.
// The output buffers are filled with a marker before each block, so that a block the engine
// leaves unwritten shows.
class ProductHost {
 public:
  static constexpr float kUnwritten = -7.f;

  // Engages the engine (when not yet) and sets the timing record's rate.
  ProductHost(TestProduct& engine, float sampleRate) : mEngine(engine) {
    if (engine.engagePhase() == AM_AudioMan::kConstructed) engine.start(sampleRate);
    AM_ProcessInfo* info = engine.getProcessInfo();
    info->sampleRate = sampleRate;
    info->samplePeriod = 1.f / sampleRate;
    info->sampleRateD = sampleRate;
    info->samplePeriodD = 1.0 / double(sampleRate);
  }

  // What the render entries left in the real-time log is written when the host goes, so that
  // the log's ring starts empty for whatever runs next in the process.
  ~ProductHost() { AM_STD::RealtimeLog::shared().drain(); }
  ProductHost(const ProductHost&) = delete;
  ProductHost& operator=(const ProductHost&) = delete;

  // One block of `frames` frames; appends both channels.
  void block(std::int32_t frames) { renderHostBlock(mEngine, frames, left, right, kUnwritten); }
  void blocks(std::int32_t count, std::int32_t frames) {
    for (std::int32_t i = 0; i < count; ++i) block(frames);
  }
  // Renders blocks of `frames` until `total` frames have been rendered since the host began.
  void renderUntil(std::int64_t total, std::int32_t frames) {
    while (std::int64_t(left.size()) < total) block(frames);
  }
  std::int64_t rendered() const { return std::int64_t(left.size()); }

  std::vector<float> left;
  std::vector<float> right;

 private:
  TestProduct& mEngine;
};

}  // namespace trx_test
