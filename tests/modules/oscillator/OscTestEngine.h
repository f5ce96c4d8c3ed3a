#pragma once
// Test support for the oscillator block: the real engine of a test product (engaged, reset and
// rendered through its host entry exactly as a plug-in wrapper drives it) whose module graph is
// the instrument's oscillator part: the voice circuit with the block "PhsIV: Trommelux" and its
// fronts (Osc1, Osc2, Multi1, Multi2, Filt1, Lag1) and a stereo voice mixer, the sequencer front
// "Seq1" after the voice circuit, and a listener for the block's gate messages. The mixer takes
// each voice's two channels with the voice's gate as its level at full volume and the centre
// pan, so the host's left output is the block's left channel times sqrt(1/2) (kMixGain) while a
// key is held, and the right output its right channel.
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

#include "AM_AudioMan.h"
#include "AM_ProcessInfo.h"
#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "TestProduct.h"
#include "Vendrak_Filter.h"
#include "Vendrak_Lag.h"
#include "Vendrak_ModOsc.h"
#include "Vendrak_Multiple.h"
#include "Vendrak_Osc.h"
#include "Vendrak_Sequencer.h"

namespace trx_test {

// The mixer's gain at the centre pan and full volume.
inline constexpr double kMixGain = 0.70710678;

// Records the messages 80 and 81 (sequencer gates) that reach the engine's object host.
class GateMessages : public AM_AudioObject {
 public:
  struct Message {
    std::int64_t frame;  // the engine's frame position when it came
    std::int32_t code;
    std::int32_t voice;
    std::int32_t mask;
  };
  explicit GateMessages(AM_AudioMan* engine) : AM_AudioObject(engine, "GMR: GateMessages") {}
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    AM_AudioObject::receive(sender, code, argument, data);
    if (code != Vendrak_Osc::kMsgGateOn && code != Vendrak_Osc::kMsgGateOff) return;
    std::int32_t mask = 0;
    if (data) std::memcpy(&mask, data, sizeof mask);
    const AM_ProcessInfo* info = engine() ? engine()->getProcessInfo() : nullptr;
    messages.push_back({info ? info->framePosition : 0, code, argument, mask});
  }
  std::vector<Message> messages;
};

class OscProduct : public AM_AudioMan {
 public:
  OscProduct() : AM_AudioMan(nullptr, 4) {
    setPluginID(kTestSynthId);
    std::strcpy(mProcessDescription.componentName, "TestSynth");
    std::strcpy(mProcessDescription.maker, "Qorv");
    std::strcpy(mProcessDescription.displayName, "TestSynth 1.0.2");
    std::strcpy(mProcessDescription.productName, "TestSynth");
    mProcessDescription.optionFlag = 0;
    mProcessDescription.versionCode = 0x10002;
    mProcessDescription.hasModSources = true;
  }
  ~OscProduct() override { shutdown(); }

  void createModules() override {
    voices = new AM_VoiceCircuit(this);
    voices->setFullConfiguration();
    voices->setVoiceCountSwitch(true);
    addToMainLoop(voices);
    block = new Vendrak_Osc(this);
    voices->add(block);
    osc1 = new Vendrak_ModOsc(this, "Osc1: Oscillator1", block, 0);
    block->add(osc1);
    osc2 = new Vendrak_ModOsc(this, "Osc2: Oscillator2", block, 1);
    block->add(osc2);
    multi1 = new Vendrak_Multiple<Vendrak_OscParams>(this, "Multi1: Multiple1", block, 0);
    block->add(multi1);
    multi2 = new Vendrak_Multiple<Vendrak_OscParams>(this, "Multi2: Multiple2", block, 1);
    block->add(multi2);
    filter = new Vendrak_Filter<Vendrak_OscParams>(this, "Filt1: Filter1", block, 0);
    block->add(filter);
    lag = new Vendrak_Lag(this, "Lag1: Lag1", block, 0);
    block->add(lag);
    mixer = new AM_SimpleVoiceMixer(this, "VCA1: VoiceMix1");
    mixer->setMode(2);
    voices->add(mixer);
    sequencer = new Vendrak_Sequencer(this, "Seq1: Sequencer1", block, 0);
    addToMainLoop(sequencer);
    gates = new GateMessages(this);
    addToMainLoop(gates);
  }

  std::int32_t indexOf(const AM_AudioObject* module, std::int32_t localIndex) const {
    return module->getParameterBase() + localIndex;
  }

  AM_VoiceCircuit* voices = nullptr;
  Vendrak_Osc* block = nullptr;
  Vendrak_ModOsc* osc1 = nullptr;
  Vendrak_ModOsc* osc2 = nullptr;
  Vendrak_Multiple<Vendrak_OscParams>* multi1 = nullptr;
  Vendrak_Multiple<Vendrak_OscParams>* multi2 = nullptr;
  Vendrak_Filter<Vendrak_OscParams>* filter = nullptr;
  Vendrak_Lag* lag = nullptr;
  AM_SimpleVoiceMixer* mixer = nullptr;
  Vendrak_Sequencer* sequencer = nullptr;
  GateMessages* gates = nullptr;
};

struct OscFixture {
  OscFixture() : engine(std::make_unique<OscProduct>()) {}

  // Engages, gives the timing record the sample rate and the block size, and resets, as a wrapper
  // does before its first block. Transpose 0: key 69 is the instrument's A at 440 Hz.
  void start(float sampleRate, std::int32_t frames = 64, bool concertPitch = true) {
    engine->engage();
    AM_ProcessInfo* info = engine->getProcessInfo();
    info->sampleRate = sampleRate;
    info->samplePeriod = 1.f / sampleRate;
    info->sampleRateD = sampleRate;
    info->samplePeriodD = 1.0 / double(sampleRate);
    blockFrames = frames;
    if (concertPitch) setVoices("Trsp", 0.f);
    set(engine->mixer, 1, 100.f);  // "Vol"
    engine->reset();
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
    std::vector<float> l(static_cast<std::size_t>(blockFrames));
    std::vector<float> r(static_cast<std::size_t>(blockFrames));
    for (std::int64_t done = 0; done < frames; done += blockFrames) {
      info->blockFrames = blockFrames;
      info->outputs[0] = l.data();
      info->outputs[1] = r.data();
      engine->process();
      info->outputs[0] = info->outputs[1] = nullptr;
      left.insert(left.end(), l.begin(), l.end());
      right.insert(right.end(), r.begin(), r.end());
      const float* rows = info->modulationBuffers;
      const std::int32_t slot = engine->block->firstModSlot();
      cv1.insert(cv1.end(), rows + 16 * slot, rows + 16 * slot + 16);
      cv2.insert(cv2.end(), rows + 16 * (slot + 1), rows + 16 * (slot + 1) + 16);
    }
  }

  float rate() const { return engine->getProcessInfo()->sampleRate; }

  ProductEnvironment env;
  std::unique_ptr<OscProduct> engine;
  std::int32_t blockFrames = 64;
  std::vector<float> left, right;
  std::vector<float> cv1, cv2;  // 16 control values per rendered block
};

}  // namespace trx_test
