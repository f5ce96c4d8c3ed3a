// The VST2 effect as a host meets it: the entry, the record and bus layout, names and vendor
// strings, capabilities, pins and speaker arrangements, and the parameter mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "VstTestHost.h"

namespace vst_effect_test_cpp {
namespace {

using namespace vst2;
using namespace trx_test;

namespace {

class VstEffect : public VstFixture {
 protected:
  std::string text(VstInt32 opcode, VstInt32 index = 0) {
    char buffer[128] = {};
    call(opcode, index, 0, buffer);
    return buffer;
  }
  // The host index of an engine parameter: published when automatable, else 10000 + internal.
  VstInt32 hostIndex(const AM_AudioObject* module, std::int32_t local) {
    const std::int32_t internal = product->indexOf(module, local);
    const std::int32_t published = product->getAutomatableIndex(internal);
    return published >= 0 ? published : 10000 + internal;
  }
};

}  // namespace

TEST(VstEntry, HostWithoutVersionGetsNoEffect) {
  ProductEnvironment env;
  VstTestHost host;
  host.version = 0;
  EXPECT_EQ(host.create(), nullptr);
  EXPECT_EQ(createVstEffect(nullptr, &makeVstTestProduct, kTestSynthId), nullptr);
}

TEST_F(VstEffect, RecordDescribesAnInstrument) {
  EXPECT_EQ(effect->magic, kEffectMagic);
  EXPECT_EQ(effect->uniqueID, std::int32_t(kTestSynthId));
  EXPECT_EQ(effect->numInputs, 0);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->numParams, product->getNumParameters(true));
  EXPECT_GT(effect->numParams, 0);
  EXPECT_EQ(effect->flags & (effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks),
            effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
  EXPECT_EQ(effect->flags & effFlagsNoSoundInStop, 0);
  EXPECT_EQ(effect->initialDelay, product->getProcessDescription().latencySamples);
  EXPECT_EQ(call(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(call(effGetVstVersion), 2400);
  // The engine learnt the host's name and the interface.
  EXPECT_STREQ(product->getHostName(), "RecordingHost");
  EXPECT_STREQ(product->getPluginAPI(), "VST2");
  EXPECT_EQ(product->getRenderMode(), 0);
}

TEST_F(VstEffect, NamesAndVendorStrings) {
  EXPECT_EQ(text(effGetEffectName), "TestSynth");
  EXPECT_EQ(text(effGetProductString), "TestSynth 1.0.2");
  EXPECT_EQ(text(effGetVendorString), "Qorv");
  EXPECT_EQ(call(effGetVendorVersion), 0x10002);
  EXPECT_EQ(text(effGetProgramName), "initialize");
}

TEST_F(VstEffect, CanDoAnswers) {
  const struct {
    const char* text;
    VstIntPtr answer;
  } cases[] = {{"receiveVstEvents", 1},
               {"receiveVstMidiEvent", 1},
               {"receiveVstTimeInfo", 1},
               {"2in2out", 1},
               {"plugAsChannelInsert", 1},
               {"plugAsSend", 1},
               {"NKSCallbacks", 1},
               {"sendVstMidiEvent", 0},
               {"sendVstEvents", 0},
               {"bypass", 0},
               {"offline", 0},
               {"", 0},
               {"receiveVstEventsX", 0},
               {"NKSCallbacksX", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
  EXPECT_EQ(call(effCanDo), 0);
}

TEST_F(VstEffect, PinsAndSpeakerArrangements) {
  VstPinProperties pin{};
  EXPECT_EQ(call(effGetOutputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "TestSynth-Out1");
  EXPECT_STREQ(pin.shortLabel, "TestSy1");
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  EXPECT_EQ(call(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "TestSynth-Out2");
  EXPECT_EQ(call(effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(call(effGetOutputProperties, -1, 0, &pin), 0);
  EXPECT_EQ(call(effGetInputProperties, 0, 0, &pin), 0);  // an instrument has no inputs

  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  EXPECT_FALSE(VstTestHost::effectOf(effect)->isSurroundAware());
  EXPECT_EQ(call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  EXPECT_TRUE(VstTestHost::effectOf(effect)->isSurroundAware());
  EXPECT_EQ(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->type, kSpeakerArrStereo);
  EXPECT_EQ(out->numChannels, 2);

  // The host's stereo output is copied; a 5.1 output (more than the bus has) is refused and
  // replaced by the bus's own stereo.
  VstSpeakerArrangement hostIn{}, hostOut{};
  hostIn.type = kSpeakerArrEmpty;
  hostOut.type = kSpeakerArrStereo;
  hostOut.numChannels = 2;
  hostOut.speakers[1].type = 2;
  EXPECT_EQ(call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&hostIn), &hostOut), 1);
  call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
  EXPECT_EQ(out->numChannels, 2);
  EXPECT_EQ(out->speakers[1].type, 2);
  hostOut.type = kSpeakerArr51;
  hostOut.numChannels = 6;
  EXPECT_EQ(call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&hostIn), &hostOut), 0);
  call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out);
  EXPECT_EQ(out->type, kSpeakerArrStereo);
  EXPECT_EQ(out->numChannels, 2);
  // Missing arguments are refused.
  EXPECT_EQ(call(effSetSpeakerArrangement, 0, 0, &hostOut), 0);
}

// The numbering rule and the value scaling of every parameter call.
TEST_F(VstEffect, ParameterMapping) {
  const VstInt32 wave = hostIndex(product->osc, osc::kWave);    // integer 0..3, automatable
  const VstInt32 attack = hostIndex(product->env, 0);           // 0..100, automatable
  const VstInt32 fixed = hostIndex(product->osc, osc::kFixed);  // 5..5, internal
  const VstInt32 mode = hostIndex(product->osc, osc::kMode);    // integer 1..24 with names
  ASSERT_LT(wave, 10000);
  ASSERT_LT(attack, 10000);
  ASSERT_GE(fixed, 10000);
  ASSERT_GE(mode, 10000);

  effect->setParameter(effect, wave, 0.5f);  // 1.5 rounds to 2
  EXPECT_EQ(product->getParameterValue(product->indexOf(product->osc, osc::kWave), false), 2.f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, wave), 2.f / 3.f);
  effect->setParameter(effect, attack, 0.25f);
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 25.f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, attack), 0.25f);
  // Indices from 10000 on address internal numbering.
  effect->setParameter(effect, mode, 7.f / 23.f);
  EXPECT_EQ(product->getParameterValue(product->indexOf(product->osc, osc::kMode), false), 8.f);
  // One value as its whole range reads 0, inside 0..1.
  EXPECT_EQ(effect->getParameter(effect, fixed), 0.f);
  // Values outside 0..1 stay inside the range; a value that is no number changes nothing.
  effect->setParameter(effect, attack, 1.5f);
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 100.f);
  effect->setParameter(effect, attack, -3.f);
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 0.f);
  effect->setParameter(effect, attack, std::nanf(""));
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 0.f);
  effect->setParameter(effect, attack, 0.25f);
  // Unknown indices answer 0 and change nothing.
  EXPECT_EQ(effect->getParameter(effect, 9999), 0.f);
  effect->setParameter(effect, 9999, 0.5f);
  effect->setParameter(effect, -5, 0.5f);

  // Names: module and long name, or the short name when that passes 23 characters.
  EXPECT_EQ(text(effGetParamName, attack), "ENV1: Attack");
  EXPECT_EQ(text(effGetParamName, hostIndex(product->keys, vcc::kSensitivity)), "VCC: VSens");
  // Labels: the unit, "%" for 0..100, else nothing; "unit" for an unknown parameter.
  EXPECT_EQ(text(effGetParamLabel, attack), "%");
  EXPECT_EQ(text(effGetParamLabel, wave), "");
  EXPECT_EQ(text(effGetParamLabel, 9999), "unit");
  // Display: the value's name, else the number, cut to the host's 8 bytes.
  EXPECT_EQ(text(effGetParamDisplay, mode), "1/32 do");  // "1/32 dot" cut to the 8-byte buffer
  EXPECT_EQ(text(effGetParamDisplay, wave), "2.00");
  effect->setParameter(effect, attack, 1.f);
  EXPECT_EQ(text(effGetParamDisplay, attack), "100.00");
  // Text to value: a value name or a number.
  EXPECT_EQ(call(effString2Parameter, attack, 0, const_cast<char*>("12.5")), 1);
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 12.5f);
  EXPECT_EQ(call(effString2Parameter, attack, 0, const_cast<char*>("loud")), 0);
}

TEST_F(VstEffect, ProgramNames) {
  char name[] = "Warm Pad";
  call(effSetProgramName, 0, 0, name);
  EXPECT_EQ(text(effGetProgramName), "Warm Pad");
  EXPECT_FALSE(host.callsOf(audioMasterUpdateDisplay).empty());
  char indexed[32] = {};
  EXPECT_EQ(call(effGetProgramNameIndexed, 7, -1, indexed), 1);
  EXPECT_STREQ(indexed, "Warm Pad");
  // A name longer than the host's 24 bytes ends in "...".
  VstTestHost::effectOf(effect)->setProgramNameInternal("A Very Long Program Name Indeed");
  const std::string shown = text(effGetProgramName);
  EXPECT_EQ(shown, "A Very Long Program ...");
  EXPECT_LE(shown.size(), 23u);
  EXPECT_STREQ(VstTestHost::effectOf(effect)->programName(), "A Very Long Program Name Indeed");
  // Only one program: other numbers are refused.
  call(effSetProgram, 0, 3);
  EXPECT_EQ(call(effGetProgram), 0);
}

TEST_F(VstEffect, EngineNoticesReachTheHost) {
  // A latency change: the record's delay follows and the host hears of it.
  host.clear();
  product->getProcessDescription().latencySamples = 96;
  VstTestHost::effectOf(effect)->hostCallback(AM_AudioMan::kNotifyLatency, 96);
  EXPECT_EQ(effect->initialDelay, 96);
  EXPECT_EQ(host.callsOf(audioMasterIOChanged).size(), 1u);
  // A preset name change renames the program.
  product->setCurrentPresetName("Bright Lead.qvp");
  VstTestHost::effectOf(effect)->hostCallback(AM_AudioMan::kNotifyProgram, 0);
  EXPECT_EQ(text(effGetProgramName), "Bright Lead");
  // A parameter the engine changed keeps its value through the echo, to the last bit: 3.75 of
  // 0 .. 100 would come back from the host's 0..1 scaling as 3.7500002.
  const std::int32_t internal = product->indexOf(product->env, 0);
  const ParameterInfo* record = product->getParameterInfo(internal, false);
  ASSERT_EQ(record->minValue, 0.f);
  ASSERT_EQ(record->maxValue, 100.f);
  ASSERT_NE(100.f * (3.75f / 100.f), 3.75f);
  product->setParameterValue(internal, 3.75f, false);
  VstTestHost::effectOf(effect)->hostCallback(AM_AudioMan::kNotifyParameter,
                                              std::uint32_t(internal));
  EXPECT_EQ(product->getParameterValue(internal, false), 3.75f);
  EXPECT_TRUE(host.callsOf(audioMasterAutomate).empty());
}

TEST(VstEffectHostName, UnansweredStaysUnknownAndDigitalPerformerLosesInputs) {
  ProductEnvironment env;
  VstTestHost host;
  host.productName.clear();
  AEffect* effect = host.create();
  ASSERT_NE(effect, nullptr);
  EXPECT_STREQ(VstTestHost::productOf(effect)->getHostName(), "unknown");
  VstTestHost::close(effect);
  // The effect product has two input busses; as an instrument in that host it has none.
  host.productName = "Digital Performer";
  effect = host.create(kTestEffectId);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(VstTestHost::productOf(effect)->getProcessDescription().inputBusses, 0);
  EXPECT_EQ(effect->numInputs, 0);
  VstTestHost::close(effect);
  host.productName = "Other Host";
  effect = host.create(kTestEffectId);
  EXPECT_EQ(VstTestHost::productOf(effect)->getProcessDescription().inputBusses, 2);
  EXPECT_EQ(effect->numInputs, 4);
  VstTestHost::close(effect);
}

}  // namespace
}  // namespace vst_effect_test_cpp
