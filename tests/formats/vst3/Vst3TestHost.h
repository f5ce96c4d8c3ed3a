#pragma once
// Test support for the VST 3 wrapper: the host side of the interfaces (a memory stream, the
// block's parameter changes and event list, a component handler and a host application that
// names the host) and a processor over the engine's test product, created and initialised as a
// host does it.
//
//   trx_test::ProductEnvironment env;
//   trx_test::Vst3Instance plugin("Ardour");     // factory-made object, initialised
//   plugin.controller()->getParameterCount();
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "AM_VST3_Processor.h"
#include "TestProduct.h"
#include "Vst3HostObjects.h"
#include "Vst3Interfaces.h"
#include "Vst3Strings.h"

namespace trx_test {

using vst3host::ComponentHandler;
using vst3host::EventList;
using vst3host::HostApplication;
using vst3host::HostObject;
using vst3host::MemoryStream;
using vst3host::ParamChanges;
using vst3host::ParamQueue;

// The wrapper over the engine's test product.
class TestVst3Processor : public AM_VST3_Processor {
 public:
  TestVst3Processor() : AM_VST3_Processor(kTestSynthId) {}

 protected:
// GCC 12 takes the engine's destroying operator delete for a mismatch with operator new when it
// sees both in one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
  AM_AudioMan* createEngine(std::uint32_t pluginId) override { return new TestProduct(pluginId); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
};

// One instance as a host makes it: created, initialised with a host context naming the host.
class Vst3Instance {
 public:
  explicit Vst3Instance(const char* hostName = "Ardour") : app(hostName) {
    object = new TestVst3Processor();
    EXPECT_EQ(object->initialize(&app), vst3::kResultOk);
  }
  ~Vst3Instance() {
    object->terminate();
    object->release();
  }
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  vst3::IEditController* controller() { return object; }
  vst3::IAudioProcessor* processor() { return object; }
  vst3::IComponent* component() { return object; }
  TestProduct& engine() { return *static_cast<TestProduct*>(object->engine()); }

  // One block of frames with no audio buses: parameter changes and events reach the engine's
  // intake and stay there (nothing renders).
  void block(ParamChanges* in, EventList* events = nullptr, ParamChanges* out = nullptr) {
    vst3::ProcessData data{};
    data.numSamples = 64;
    data.inputParameterChanges = in;
    data.outputParameterChanges = out;
    data.inputEvents = events;
    object->process(data);
  }
  // The MIDI events waiting in the engine's intake.
  std::vector<AM_MidiEvent> queuedMidi() {
    AM_MidiEventBuffer& buffer = engine().midiEventBuffer();
    buffer.swap();
    return std::vector<AM_MidiEvent>(buffer.readBegin(), buffer.readEnd());
  }

  HostApplication app;
  TestVst3Processor* object;
};

inline std::string utf8(const vst3::char16* text) { return vst3::toUtf8(text, 128); }

}  // namespace trx_test
