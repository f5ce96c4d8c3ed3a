#pragma once
// A test product whose module graph is the instrument's oscillator part, engaged and rendered by
// the real engine: the voice circuit with the block "PhsIV: Trommelux", its fronts (Osc1, Osc2,
// Multi1, Multi2, Filt1, Lag1) and a stereo voice mixer, the sequencer front "Seq1" after the
// voice circuit, and a listener for the block's gate messages. Used by the tests
// (OscTestEngine.h) and the benchmarks (bench/OscBenchHarness.h); it needs the definition table
// and data folder of trx_test::ProductEnvironment.
#include <cstdint>
#include <cstring>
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

}  // namespace trx_test
