#pragma once
// Test support: a small product built on the real engine, so that construction, engage, the
// look-ups and host notification are tested end to end before the instrument's modules exist.
//
//   trx_test::ProductEnvironment env;      // definition table, data folder, manual timer
//   trx_test::TestProduct engine;          // plug-in id "TsPr"
//   engine.engage();
//   env.timers.tick();                     // one 50 ms timer step
//
// Its definition table has an instrument "TestSynth" (id "TsPr", no inputs, 2 channels per bus,
// 1 output bus) and an effect "TestEffect" (id "TsFx", kind 1, 2 inputs, 4 outputs). The
// instrument's graph:
//   main = [PCore = [iCom], CRC = [ENV1, OSC1], DLY1]
// ENV1 offers the modulation sources "Pressure" and "Env1"; OSC1 has an integer, a named
// enumeration, a selector, a meter, an aliased parameter, a notifying parameter and one whose
// range is a single value; DLY1 reports
// a latency the test sets. adjustParameters moves "main" "CcOp" to a later revision, so that
// automatable index 0 and internal index 0 name different parameters, and hides OSC1 "Hid".
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_CircuitObject.h"
#include "AM_PluginDefinition.h"
#include "AM_ProcessInfo.h"
#include "AM_TimerService.h"
#include "StateEngine.h"
#include "TempDataFolder.h"
#include "TestEngine.h"

namespace trx_test {

inline constexpr std::uint32_t kTestSynthId = fourCharCode("TsPr");
inline constexpr std::uint32_t kTestEffectId = fourCharCode("TsFx");

inline const PluginDefinition* testDefinitionTable() {
  static const PluginDefinition rows[AM_PluginDefinitions::kRows] = {
      {0, kTestSynthId, 2, "TestSynth", fourCharCode("TsMf"), "Qorv", 0, 2, 1, 800, 400},
      {1, kTestEffectId, 2, "TestEffect", fourCharCode("TsMf"), "Qorv", 2, 2, 4, 600, 300},
  };
  return rows;
}

// A module whose latency the test sets.
class LatencyModule : public TestModule {
 public:
  LatencyModule(AM_AudioMan* engine, const char* name)
      : TestModule(engine, name, {param("Time", "Time", k_float, 0, 1000, 250)}) {}
  // [audio] As a module would while it renders.
  void setLatency(std::int32_t samples) { mLatency.store(samples, std::memory_order_relaxed); }
};

// A module described under two names: its id text and an older one.
class AliasedModule : public TestModule {
 public:
  using TestModule::TestModule;
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    TestModule::receive(sender, code, argument, data);
    if (code != kMsgDescribe) return;
    auto* table = static_cast<AM_ModuleDescriptionTable*>(data);
    if (!table || mModuleId < 0 || mModuleId >= table->count) return;
    AM_ModuleDescription& d = table->entries[mModuleId];
    static const char kAliases[] = "OSC1\0Osc1Old\0";  // ended by the empty name
    std::memset(d.idText, 0, sizeof d.idText);
    std::memcpy(d.idText, kAliases, sizeof kAliases);
    d.aliasFlag = 1;
  }
};

// Local indices of OSC1.
namespace osc {
enum Param : std::int32_t { kPitch, kWave, kMode, kSel, kLvl, kCut, kNote, kHid, kFixed };
}

inline std::vector<ParameterInfo> oscParameters() {
  ParameterInfo cut = param("Cut", "Cutoff", k_float, 0, 1, 0.5f, k_automatable);
  static const char kCutNames[] = "Cut\0Freq\0";
  std::memset(cut.shortName, 0, sizeof cut.shortName);
  std::memcpy(cut.shortName, kCutNames, sizeof kCutNames);
  cut.hasAliases = 1;
  return {param("Pitch", "Pitch", k_float, -24, 24, 0, k_automatable),
          param("Wave", "Wave", k_int, 0, 3, 0, k_automatable),
          param("Mode", "Mode", k_int, 1, 24, 1, k_valueNames),
          param("Sel", "Select", k_int, 0, 0, 0, k_modSource),
          param("Lvl", "Level", k_meter, 0, 1, 0),
          cut,
          param("Note", "Notify", k_int, 0, 127, 60, k_notifyModule),
          param("Hid", "Hidden", k_float, 0, 1, 0, k_automatable | k_modTarget),
          param("Fix", "Fixed", k_float, 5, 5, 5)};
}

// Installs the test definition table, a data folder "TestSynth.data" and a manual timer service
// for the life of the object; with threadTimers the engines' timers run on the process's timer
// thread instead, every 50 ms, as in a host.
struct ProductEnvironment {
  explicit ProductEnvironment(bool threadTimers = false) : folder("TestSynth") {
    AM_PluginDefinitions::install(testDefinitionTable());
    AM_Platform::installTimerService(threadTimers ? nullptr : &timers);
  }
  ~ProductEnvironment() {
    AM_Platform::installTimerService(nullptr);
    AM_PluginDefinitions::install(nullptr);
  }
  ProductEnvironment(const ProductEnvironment&) = delete;
  ProductEnvironment& operator=(const ProductEnvironment&) = delete;

  TempDataFolder folder;
  AM_Platform::ManualTimerService timers;
};

// One notification the host callback received.
struct Notification {
  std::int32_t type;
  std::uint32_t value;
};
inline bool operator==(const Notification& a, const Notification& b) {
  return a.type == b.type && a.value == b.value;
}

class TestProduct : public AM_AudioMan {
 public:
  explicit TestProduct(std::uint32_t pluginId = kTestSynthId, std::int32_t rootChannels = 4)
      : AM_AudioMan(nullptr, rootChannels) {
    setPluginID(pluginId);
    std::strcpy(mProcessDescription.componentName, "TestSynth");
    std::strcpy(mProcessDescription.maker, "Qorv");
    if (pluginId == kTestSynthId) {
      std::strcpy(mProcessDescription.displayName, "TestSynth 1.0.2");
      std::strcpy(mProcessDescription.productName, "TestSynth");
      mProcessDescription.optionFlag = 0;
      mProcessDescription.versionCode = 0x10002;
    }
  }
  // The timer step runs the hooks below and its notices reach record(): stop it, and wait for a
  // procedure that may still be handing notices over, before this object's parts go.
  ~TestProduct() override {
    shutdown();
    awaitTimerProcedures();
  }

  void createModules() override {
    if (getPluginID() != kTestSynthId) return;
    circuit = new AM_CircuitObject(this, "CRC: Circuit", 2, 0);
    addToMainLoop(circuit);
    env = new SourceModule(this, "ENV1: Env1",
                           {param("Atk", "Attack", k_float, 0, 100, 10, k_smooth | k_automatable)},
                           {{"Pressure", 0}, {"Env1", 0}});
    circuit->add(env);
    osc = new AliasedModule(this, "OSC1: Osc1", oscParameters());
    osc->setNamedParameter(osc::kMode);
    circuit->add(osc);
    delay = new LatencyModule(this, "DLY1: Delay");
    addToMainLoop(delay);
  }

  void adjustParameters() override {
    ++adjustCalls;
    if (getPluginID() != kTestSynthId) return;
    setParameterRevision("main", "CcOp", 9000);
    hideParameter("OSC1", "Hid");
  }

  void timerTick(float milliseconds) override { ticks.push_back(milliseconds); }

  // Records every host notification (any thread).
  static void record(std::int32_t type, std::uint32_t value, void* user) {
    auto* self = static_cast<TestProduct*>(user);
    std::lock_guard<std::mutex> guard(self->notificationLock);
    self->notifications.push_back({type, value});
  }
  void listen() { setHostCallback(&TestProduct::record, this); }
  // Engages, listens to the host callback and sets the timing record's rate, as a wrapper does
  // before the first block; answers the timing record.
  AM_ProcessInfo* start(float sampleRate) {
    engage();
    listen();
    AM_ProcessInfo* info = getProcessInfo();
    info->sampleRate = sampleRate;
    info->samplePeriod = 1.f / sampleRate;
    info->sampleRateD = sampleRate;
    info->samplePeriodD = 1.0 / double(sampleRate);
    return info;
  }
  std::vector<Notification> taken() {
    std::lock_guard<std::mutex> guard(notificationLock);
    return std::exchange(notifications, {});
  }

  std::int32_t indexOf(const AM_AudioObject* module, std::int32_t localIndex) const {
    return module->getParameterBase() + localIndex;
  }

  AM_CircuitObject* circuit = nullptr;
  SourceModule* env = nullptr;
  AliasedModule* osc = nullptr;
  LatencyModule* delay = nullptr;
  std::int32_t adjustCalls = 0;
  std::vector<float> ticks;
  std::mutex notificationLock;
  std::vector<Notification> notifications;
};

// The state text of a fresh engine of the product with ENV1's attack at `attack`, up to its
// terminator: what a preset file holds.
inline std::string stateTextWithAttack(float attack) {
  TestProduct writer;
  writer.engage();
  writer.setParameterValue(writer.indexOf(writer.env, 0), attack, false);
  std::int32_t length = 0;
  const AM_StateText state = writer.getStateInfo(length, 0, nullptr);
  return std::string(state->data(), ::strnlen(state->data(), std::size_t(length)));
}

}  // namespace trx_test
