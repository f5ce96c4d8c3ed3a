// The AAX plug-in libraries, the test product's and the instrument's, as a host meets them (their
// exports are checked by formats.aax_*exports): loaded with dlopen, registered into the host's
// collection, and one instance made, initialised, rendered with a note and ended through its
// callbacks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_Descriptions.h"
#include "AAX_Midi.h"
#include "TestPaths.h"

namespace {

// The host's side of one instance, handed to Initialize. The latency starts at -1, a value the
// later check for at least 0 rejects, so a plug-in that never reports its latency fails the test.
struct Controller : AAX_Controller {
  AAX_Result GetSampleRate(float* rate) const override {
    *rate = 48000.f;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(std::int32_t samples) override {
    latency = samples;
    return AAX_SUCCESS;
  }
  // Packets are accepted and dropped: the data-in port is a local of the test that stays 0, so
  // every block renders with the bypass off.
  AAX_Result PostPacket(AAX_CFieldIndex, const void*, std::uint32_t) override {
    return AAX_SUCCESS;
  }
  std::int32_t latency = -1;
};

struct Node : AAX_MidiNode {
  AAX_MidiStream* GetNodeBuffer() override {
    // The stream is rebuilt on each call because the test changes the packets between blocks. Its
    // pointer holds only until the vector is next changed, and an empty vector gives a count of 0
    // with a null buffer.
    stream = {std::uint32_t(packets.size()), packets.empty() ? nullptr : packets.data()};
    return &stream;
  }
  AAX_Result PostMIDIPacket(const AAX_MidiPacket* packet) override {
    posted.push_back(*packet);
    return AAX_SUCCESS;
  }
  // With no transport to ask, the render has to manage on its own defaults.
  AAX_Transport* GetTransport() override { return nullptr; }
  std::vector<AAX_MidiPacket> packets, posted;
  AAX_MidiStream stream{0, nullptr};
};

template <class F>
F entry(void* library, const char* name) {
  // dlsym gives null for a name the library doesn't export, so the caller checks each pointer
  // before its first call.
  return reinterpret_cast<F>(::dlsym(library, name));
}

// Loads a library, registers it, and plays a note through one stereo instance of its effect.
void loadRegisterAndPlay(const std::string& path, const char* product) {
  // RTLD_NOW resolves the functions a library needs at load, so a missing one fails here and not
  // in mid-render. RTLD_LOCAL keeps one library's symbols from serving the other, as both stay
  // loaded in one process.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  // The library stays loaded: its engine's timer thread may outlive this test.
  auto startup = entry<AAX_Result (*)()>(library, "ACFStartup");
  auto version = entry<AAX_Result (*)(std::uint64_t*)>(library, "ACFGetSDKVersion");
  auto registerPlugin = entry<AAX_Result (*)(AAX_Collection*)>(library, "ACFRegisterPlugin");
  auto canUnload = entry<AAX_Result (*)()>(library, "ACFCanUnloadNow");
  auto shutdown = entry<AAX_Result (*)()>(library, "ACFShutdown");
  auto plugName = entry<const char* (*)(std::int32_t)>(library, "getPlugName");
  ASSERT_TRUE(startup && version && registerPlugin && canUnload && shutdown && plugName);
  EXPECT_EQ(startup(), AAX_SUCCESS);
  std::uint64_t v = 0;
  EXPECT_EQ(version(&v), AAX_SUCCESS);
  EXPECT_EQ(v, 1u);
  EXPECT_STREQ(plugName(0), product);

  // The effect and component references below point at what this collection holds, so it has to
  // outlive them.
  AAX_Collection collection;
  ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
  ASSERT_EQ(collection.effects().size(), 1u);
  EXPECT_EQ(collection.effects()[0].first, "com.Qorv." + std::string(product) + ".aax.effect.id");
  const AAX_EffectDescriptor& effect = *collection.effects()[0].second;
  const AAX_ComponentDescriptor& stereo = effect.components().at(1);

  {
    // The answer follows the living instances: 0 before the first, 1 while it exists, and 0 again
    // after this block, whose end destroys it.
    EXPECT_EQ(canUnload(), 0);
    std::unique_ptr<AAX_CEffectParameters> parameters(
        static_cast<AAX_CEffectParameters*>(effect.procPtr(AAX_PROC_PTR_EFFECT_PARAMETERS)()));
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(canUnload(), 1);
    Controller controller;
    ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    EXPECT_GE(controller.latency, 0);  // told at EffectInit
    EXPECT_GT(parameters->parameterManager().NumParameters(), 1);

    // The render context as the component declared it.
    std::vector<std::uint8_t> privateData(8, 0);
    // This has to come before the first render, and on the same buffer the private data slot
    // points at, since the render callback finds its engine through it.
    ASSERT_EQ(parameters->ResetFieldData(4, privateData.data(), 8), AAX_SUCCESS);
    // The 64 frames must match the length of the audio buffers below; a side chain index of 0
    // names none.
    std::int32_t bypass = 0, frames = 64, side = 0;
    Node in, out, transport;
    std::vector<float> l(64), r(64), silence(64, 0.f);
    const float* inputs[2] = {silence.data(), silence.data()};
    float* outputs[2] = {l.data(), r.data()};
    float meterValues[4] = {};
    float* meters[4] = {&meterValues[0], &meterValues[1], &meterValues[2], &meterValues[3]};
    std::vector<void*> slots(10, nullptr);
    for (const AAX_FieldDeclaration& d : stereo.fields()) {
      void* value = nullptr;
      switch (d.kind) {
        case AAX_FieldDeclaration::Kind::AudioIn:
          value = inputs;
          break;
        case AAX_FieldDeclaration::Kind::AudioOut:
          value = outputs;
          break;
        case AAX_FieldDeclaration::Kind::BufferLength:
          value = &frames;
          break;
        case AAX_FieldDeclaration::Kind::SideChainIn:
          value = &side;
          break;
        case AAX_FieldDeclaration::Kind::Meters:
          value = meters;
          break;
        case AAX_FieldDeclaration::Kind::DataInPort:
          value = &bypass;
          break;
        case AAX_FieldDeclaration::Kind::PrivateData:
          value = privateData.data();
          break;
        case AAX_FieldDeclaration::Kind::MidiNode:
          // The slots are untyped, so the pointer is converted to the interface type before it
          // becomes void*. A node that is neither local input nor local output is taken as the
          // transport.
          value = static_cast<AAX_MidiNode*>(d.type == AAX_MIDI_NODE_LOCAL_INPUT    ? &in
                                             : d.type == AAX_MIDI_NODE_LOCAL_OUTPUT ? &out
                                                                                    : &transport);
          break;
      }
      // at() throws if a declared field lies outside the ten slots, rather than writing past them.
      slots.at(std::size_t(d.field)) = value;
    }
    AAX_MidiPacket note{};
    note.length = 3;
    note.data[0] = 0x90;
    note.data[1] = 69;
    note.data[2] = 100;
    in.packets.push_back(note);
    void* contexts[1] = {slots.data()};
    double energy = 0.0;
    for (std::int32_t b = 0; b < 8; ++b) {
      // The callback takes a begin and an end pointer over the contexts, here a range of one
      // instance.
      stereo.processProcs().at(0).proc(contexts, contexts + 1);
      // The note belongs to the first block only. Left in place it would start again in each of
      // the 8 blocks, and 8 packets would reach the output instead of 1.
      in.packets.clear();
      for (float x : l) energy += double(x) * x;
      for (float x : l) ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_GT(energy, 0.1);
    EXPECT_EQ(out.posted.size(), 1u);
    // Ended by hand while the controller still exists: it is declared after the instance, so it is
    // destroyed first.
    EXPECT_EQ(parameters->Uninitialize(), AAX_SUCCESS);
  }
  EXPECT_EQ(canUnload(), 0);
  EXPECT_EQ(shutdown(), AAX_SUCCESS);
}

TEST(AAXBundle, TheTestLibraryLoadsRegistersAndPlays) {
  loadRegisterAndPlay(trx_test::testPath("TRX_AAX_TEST_BUNDLE"), "TestSynth");
}

TEST(AAXBundle, TheInstrumentsLibraryLoadsRegistersAndPlays) {
  loadRegisterAndPlay(trx_test::testPath("TRX_AAX_PRODUCT_BUNDLE"), "Trommelux");
}

}  // namespace
