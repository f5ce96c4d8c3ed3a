#pragma once
// Test support for the VST2 wrapper: a recording host callback and a product with what the
// wrapper looks for (the "VCC" module with the pressed-key chunk "KeyP" and a long-named
// parameter), whose MIDI intake, program changes, state loads and NKS pages the tests see.
//
//   trx_test::ProductEnvironment env;
//   trx_test::VstTestHost host;                  // the host callback of every effect made now
//   AEffect* effect = host.create();             // through the wrapper's entry
//   host.call(effect, effCanDo, 0, 0, text);
//   host.close(effect);
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_VST_Edit.h"
#include "AM_VST_Entry.h"
#include "TestProduct.h"
#include "VstInterface.h"

namespace trx_test {

// Local indices of the "VCC" module.
namespace vcc {
enum Param : std::int32_t { kKeys, kSensitivity };
}

struct MidiCall {
  std::string kind;  // "event", "controller", "program"
  std::int32_t type;
  std::int32_t channel;
  float value1;
  float value2;
  std::int32_t time;
  bool operator==(const MidiCall&) const = default;
};

class VstTestProduct : public TestProduct {
 public:
  using TestProduct::TestProduct;

  void createModules() override {
    TestProduct::createModules();
    if (getPluginID() != kTestSynthId) return;
    keys = new TestModule(this, "VCC: Keys",
                          {param("KeyP", "Keys Pressed", k_chunk, 0, 16, 0),
                           param("VSens", "Velocity Sensitivity", k_float, 0, 100, 50)});
    addToMainLoop(keys);
  }

  void addMidiEvent(std::int32_t type, std::int32_t id, float value1, float value2,
                    std::int32_t time) override {
    midi.push_back({"event", type, id, value1, value2, time});
  }
  void handleMidiController(std::uint8_t channel, std::uint8_t controller, std::uint8_t value,
                            std::int32_t time) override {
    midi.push_back({"controller", 0, channel, float(controller), float(value), time});
  }
  bool setMidiProgram(std::int32_t program, char* nameOut, std::size_t nameSize) override {
    if (realPrograms) return TestProduct::setMidiProgram(program, nameOut, nameSize);
    midi.push_back({"program", 0, 0, float(program), 0.f, 0});
    if (nameOut && nameSize) {
      std::snprintf(nameOut, nameSize, "Program %d", program);
    }
    return program < 100;
  }
  bool setStateInfo(const char* text, std::int32_t length, std::uint8_t inSong) override {
    inSongFlags.push_back(inSong);
    return TestProduct::setStateInfo(text, length, inSong);
  }
  // A state text of the test's own (when set) in place of the engine's.
  AM_StateText getStateInfo(std::int32_t& length, std::int32_t flag,
                            const char* firstLine) override {
    if (fixedState.empty()) return TestProduct::getStateInfo(length, flag, firstLine);
    length = std::int32_t(fixedState.size());
    return std::make_shared<const std::vector<char>>(fixedState.begin(), fixedState.end());
  }
  void getControllerLayout(std::int32_t request, std::int32_t pageSize,
                           std::vector<AM_ControllerLayoutPage>& pages) override {
    layoutRequests.push_back({request, pageSize});
    pages = layout;
  }

  TestModule* keys = nullptr;
  bool realPrograms = false;  // the engine's own programs (files in the MIDI programs folder)
  std::vector<MidiCall> midi;
  std::vector<std::uint8_t> inSongFlags;
  std::string fixedState;
  std::vector<std::pair<std::int32_t, std::int32_t>> layoutRequests;
  std::vector<AM_ControllerLayoutPage> layout;
};

// The engine's destroying delete ends what this makes; the compiler cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline AM_AudioMan* makeVstTestProduct(std::uint32_t pluginId) {
  return new VstTestProduct(pluginId);
}
#pragma GCC diagnostic pop

// One host callback the plug-in made; `data` holds the bytes of a vendor message.
struct HostCall {
  std::int32_t opcode;
  std::int32_t index;
  std::intptr_t value;
  float opt;
  std::vector<std::uint8_t> data;
  std::thread::id thread;  // the thread the plug-in called from
};

class VstTestHost {
 public:
  VstTestHost() { current() = this; }
  ~VstTestHost() { current() = nullptr; }
  VstTestHost(const VstTestHost&) = delete;
  VstTestHost& operator=(const VstTestHost&) = delete;

  static VstTestHost*& current() {
    static VstTestHost* host = nullptr;
    return host;
  }

  static vst2::VstIntPtr callback(vst2::AEffect* effect, vst2::VstInt32 opcode,
                                  vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                                  float opt) {
    VstTestHost* self = current();
    return self ? self->answer(effect, opcode, index, value, ptr, opt) : 0;
  }

  vst2::VstIntPtr answer(vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32 index,
                         vst2::VstIntPtr value, void* ptr, float opt) {
    std::lock_guard<std::mutex> guard(lock);
    HostCall call{opcode, index, value, opt, {}, std::this_thread::get_id()};
    using namespace vst2;
    switch (opcode) {
      case audioMasterVersion:
        calls.push_back(call);
        return version;
      case audioMasterGetCurrentProcessLevel:
        calls.push_back(call);
        return processLevel;
      case audioMasterGetProductString:
        calls.push_back(call);
        if (!ptr || productName.empty()) return 0;
        std::strcpy(static_cast<char*>(ptr), productName.c_str());
        return 1;
      case audioMasterGetTime:
        calls.push_back(call);
        return timeInfoGiven ? reinterpret_cast<VstIntPtr>(&timeInfo) : 0;
      case audioMasterCanDo:
        call.data.assign(
            static_cast<const char*>(ptr),
            static_cast<const char*>(ptr) + std::strlen(static_cast<const char*>(ptr)));
        calls.push_back(call);
        return canDo.count(static_cast<const char*>(ptr)) ? 1 : 0;
      case audioMasterSizeWindow:
        calls.push_back(call);
        return sizeWindowAnswer;
      case audioMasterVendorSpecific:
        if (ptr && value > 0)
          call.data.assign(static_cast<const std::uint8_t*>(ptr),
                           static_cast<const std::uint8_t*>(ptr) + value);
        calls.push_back(call);
        return vendorAnswer;
      default:
        calls.push_back(call);
        return 0;
    }
  }

  // An effect through the entry; the state loads of its start-up are not counted.
  vst2::AEffect* create(std::uint32_t pluginId = kTestSynthId) {
    vst2::AEffect* effect = createVstEffect(&VstTestHost::callback, &makeVstTestProduct, pluginId);
    if (effect) productOf(effect)->inSongFlags.clear();
    return effect;
  }
  static AM_VST_Edit* effectOf(vst2::AEffect* effect) {
    return static_cast<AM_VST_Edit*>(vst2::AudioEffect::fromAeffect(effect));
  }
  static VstTestProduct* productOf(vst2::AEffect* effect) {
    return static_cast<VstTestProduct*>(effectOf(effect)->getEngine());
  }
  static vst2::VstIntPtr call(vst2::AEffect* effect, vst2::VstInt32 opcode,
                              vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                              void* ptr = nullptr, float opt = 0.f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  static void close(vst2::AEffect* effect) { call(effect, vst2::effClose); }

  // The calls of one opcode made so far; taken() empties the record.
  std::vector<HostCall> callsOf(std::int32_t opcode) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<HostCall> found;
    for (const HostCall& c : calls)
      if (c.opcode == opcode) found.push_back(c);
    return found;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(lock);
    calls.clear();
  }

  std::mutex lock;
  std::vector<HostCall> calls;
  vst2::VstIntPtr version = 2400;
  vst2::VstIntPtr processLevel = vst2::kVstProcessLevelRealtime;
  std::string productName = "RecordingHost";
  std::set<std::string> canDo;
  bool timeInfoGiven = false;
  vst2::VstTimeInfo timeInfo{};
  vst2::VstIntPtr vendorAnswer = 1;
  vst2::VstIntPtr sizeWindowAnswer = 1;
};

// A MIDI event list as a host passes it: the list record followed by as many event pointers
// as there are events (the record declares two). Each message: status, data 1, data 2, frame.
struct MidiList {
  explicit MidiList(std::initializer_list<std::array<std::uint8_t, 4>> messages)
      : events(messages.size()), raw(std::max<std::size_t>(4, 2 + messages.size())) {
    std::size_t n = 0;
    for (const auto& m : messages) {
      vst2::VstMidiEvent& e = events[n];
      e.type = vst2::kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = m[3];
      e.midiData[0] = char(m[0]);
      e.midiData[1] = char(m[1]);
      e.midiData[2] = char(m[2]);
      reinterpret_cast<vst2::VstEvent**>(raw.data() + 2)[n] = reinterpret_cast<vst2::VstEvent*>(&e);
      ++n;
    }
    get()->numEvents = std::int32_t(n);
  }
  vst2::VstEvents* get() { return reinterpret_cast<vst2::VstEvents*>(raw.data()); }

  std::vector<vst2::VstMidiEvent> events;
  std::vector<std::uintptr_t> raw;
};

// A fixture with one effect made through the entry, closed at the end.
class VstFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = host.create();
    ASSERT_NE(effect, nullptr);
    product = VstTestHost::productOf(effect);
    wrapper = VstTestHost::effectOf(effect);
  }
  void TearDown() override {
    if (effect) VstTestHost::close(effect);
  }
  vst2::VstIntPtr call(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.f) {
    return VstTestHost::call(effect, opcode, index, value, ptr, opt);
  }

  ProductEnvironment env;
  VstTestHost host;
  vst2::AEffect* effect = nullptr;
  VstTestProduct* product = nullptr;
  AM_VST_Edit* wrapper = nullptr;
};

}  // namespace trx_test
