#pragma once
// Test support for the oscillator block: the real engine of a test product (engaged, reset and
// rendered through its host entry exactly as a plug-in wrapper drives it) whose module graph is
// the instrument's oscillator part: the voice circuit with the block "PhsIV: Trommelux" and its
// fronts (Osc1, Osc2, Multi1, Multi2, Filt1, Lag1) and a stereo voice mixer, the sequencer front
// "Seq1" after the voice circuit, and a listener for the block's gate messages. The mixer takes
// each voice's two channels with the voice's gate as its level at full volume and the centre
// pan, so the host's left output is the block's left channel times sqrt(1/2) while a key is
// held, and the right output its right channel.
//
//   trx_test::OscFixture f;
//   f.start(48000.f);                    // engage, sample rate, reset: no block rendered yet
//   f.set(f.engine->osc1, Vendrak_ModOsc::kTMode, 3);
//   f.noteOn(69);                        // at the start of the next block
//   f.render(48000);                     // the first block on; appends f.left and f.right
//
// Every block also records the CV rows (the block's two modulation rows) of its last chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_ProcessInfo.h"
#include "HostBlocks.h"
#include "OscProduct.h"

namespace trx_test {

struct OscFixture {
  OscFixture() : engine(std::make_unique<OscProduct>()) {}

  // Engages, gives the timing record the sample rate and the block size, and resets, as a wrapper
  // does before its first block. Transpose 0: key 69 is the instrument's A at 440 Hz.
  void start(float sampleRate, std::int32_t frames = 64, bool concertPitch = true) {
    engine->engage();
    // Whole blocks render directly: a note at frame 0 sounds from frame 0, not 16 frames later
    // behind the latency path.
    engine->setPreference("BaseLatencyBuffer16", "NO");
    AM_ProcessInfo* info = engine->getProcessInfo();
    info->sampleRate = sampleRate;
    info->samplePeriod = 1.f / sampleRate;
    info->sampleRateD = sampleRate;
    info->samplePeriodD = 1.0 / double(sampleRate);
    blockFrames = frames;
    if (concertPitch) setVoices("Trsp", 0.f);
    set(engine->mixer, 1, 100.f);  // "Vol"
    engine->reset();
    // Displays (the sequencer's) work only while an editor shows them.
    engine->setEditorOpen(true);
  }

  // A parameter by its module and local index, set as the host sets it.
  void set(AM_AudioObject* module, std::int32_t localIndex, float value) {
    engine->setParameterValue(engine->indexOf(module, localIndex), value, false);
  }
  // A voice-circuit parameter by its short name.
  void setVoices(const char* shortName, float value) {
    const std::int32_t index = engine->getParameterID("VCC", shortName);
    ASSERT_GE(index, 0) << shortName;
    engine->setParameterValue(index, value, false);
  }

  // Note events at a frame of the next block.
  void noteOn(std::int32_t key, std::int32_t velocity = 100, std::int32_t frame = 0) {
    const std::uint8_t message[3] = {0x90, std::uint8_t(key), std::uint8_t(velocity)};
    engine->processMidiMessage(message, 3, frame);
  }
  void noteOff(std::int32_t key, std::int32_t frame = 0) {
    const std::uint8_t message[3] = {0x80, std::uint8_t(key), 0};
    engine->processMidiMessage(message, 3, frame);
  }

  // Renders whole blocks covering at least `frames` frames through the host entry; appends the
  // outputs and the CV rows of each block's last chunk.
  void render(std::int64_t frames) {
    AM_ProcessInfo* info = engine->getProcessInfo();
    renderHostBlocks(*engine, frames, blockFrames, left, right, [&] {
      const float* rows = info->modulationBuffers;
      const std::int32_t slot = engine->block->firstModSlot();
      cv1.insert(cv1.end(), rows + 16 * slot, rows + 16 * slot + 16);
      cv2.insert(cv2.end(), rows + 16 * (slot + 1), rows + 16 * (slot + 1) + 16);
    });
  }

  float rate() const { return engine->getProcessInfo()->sampleRate; }

  ProductEnvironment env;
  std::unique_ptr<OscProduct> engine;
  std::int32_t blockFrames = 64;
  std::vector<float> left, right;
  std::vector<float> cv1, cv2;  // 16 control values per rendered block
};

}  // namespace trx_test
