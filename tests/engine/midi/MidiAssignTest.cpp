// MIDI learn into the assign map, the assignments' value modes and step accumulator, 14-bit
// detection and the page navigation of the assign pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "AM_CoreParameterTable.h"
#include "AM_PreferencesAudio.h"
#include "AM_RealtimeLog.h"
#include "HostBlocks.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TempDataFolder.h"
#include "TestEngine.h"

namespace midi_assign_test_cpp {
namespace {

using trx_test::param;

namespace {

// Opens the step computation and the core rows to the tests.
class AssignEngine : public trx_test::TestEngine {
 public:
  using AM_AudioMan::applyAssignment;
  using AM_AudioMan::coreParameterIndex;
};

struct HostCall {
  std::int32_t type;
  std::uint32_t value;
  bool operator==(const HostCall&) const = default;
};

void recordHostCall(std::int32_t type, std::uint32_t value, void* user) {
  static_cast<std::vector<HostCall>*>(user)->push_back({type, value});
}

// An engine with one module to assign and the product's audio preferences with an empty map.
struct MidiAssignFixture : testing::Test {
  enum { kSteps, kCutoff, kPitch };

  MidiAssignFixture() {
    module = engine.add(
        new trx_test::TestModule(&engine, "OSC1: Osc1",
                                 {param("Stp", "Steps", k_int, 0, 3, 0, k_automatable),
                                  param("Cut", "Cutoff", k_float, 0, 100, 0, k_automatable),
                                  param("Pit", "Pitch", k_float, -48, 48, 0, k_automatable)}));
    engine.engage();
    preferences = std::make_unique<AM_PreferencesAudio>(
        makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true));
    preferences->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    engine.setAudioPreferences(preferences.get());
    engine.setHostCallback(recordHostCall, &hostCalls);
  }
  ~MidiAssignFixture() override {
    engine.setHostCallback(nullptr, nullptr);
    engine.setAudioPreferences(nullptr);
  }

  std::int32_t index(std::int32_t local) const { return engine.indexOf(module, local); }
  float value(std::int32_t local) { return engine.getParameterValue(index(local), false); }
  MidiAssignMap& map() { return *preferences->midiAssignMap(); }
  void setCore(std::int32_t row, float v) {
    engine.setParameterValue(engine.coreParameterIndex(row), v, false);
  }
  void cc(std::uint8_t channel, std::uint8_t controller, std::uint8_t v) {
    engine.handleMidiController(channel, controller, v, 0);
  }
  bool logged(const char* text) {
    AM_STD::RealtimeLog::shared().drain();
    return log.contains(text);
  }
  MidiAssign assign(std::uint8_t controller, std::int32_t parameter, std::uint8_t mode,
                    std::uint8_t type, std::uint8_t page = 0, std::uint8_t pageOnly = 0) {
    MidiAssign a;
    a.controller = controller;
    a.parameter = parameter;
    a.valueMode = mode;
    a.controllerMode = type;
    a.page = page;
    a.pageOnly = pageOnly;
    return a;
  }

  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  AssignEngine engine;
  trx_test::TestModule* module = nullptr;
  std::unique_ptr<AM_PreferencesAudio> preferences;
  std::vector<HostCall> hostCalls;
};

TEST_F(MidiAssignFixture, LearningAddsAnEntryThatActsAtOnceAndRefusesADuplicate) {
  ASSERT_EQ(engine.startMidiLearn(index(kCutoff)), 1);
  cc(2, 74, 64);
  ASSERT_EQ(map().assignCount(), 1);
  const MidiAssign learnt = *map().assignAt(0);
  EXPECT_EQ(learnt.channel, 3);
  EXPECT_EQ(learnt.controller, 74);
  EXPECT_EQ(learnt.parameter, index(kCutoff));
  EXPECT_EQ(learnt.valueMode, 1);       // "MidiL" default: normal
  EXPECT_EQ(learnt.controllerMode, 2);  // "MidiT" default: absolute 7-bit
  EXPECT_EQ(learnt.page, 0);
  EXPECT_EQ(learnt.pageOnly, 0);
  EXPECT_EQ(engine.midiLearnCount(), 0);
  EXPECT_EQ(engine.midiLearnEntry(0), -1);
  EXPECT_TRUE(logged("updated timestamp for last MIDI learn"));
  // The new entry already moved its parameter: 64 × 128 of 16128 steps.
  EXPECT_FLOAT_EQ(value(kCutoff), 8192.f * 100.f / 16128.f);
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{1, std::uint32_t(index(kCutoff))}}));

  engine.startMidiLearn(index(kCutoff));
  cc(2, 74, 10);
  EXPECT_EQ(map().assignCount(), 1);
  EXPECT_TRUE(logged("MIDI assign not added because controller is already used"));

  // Learn mode "none": the list is consumed, nothing is added.
  setCore(AM_CoreParameterTable::kMidiL, 0.f);
  engine.startMidiLearn(index(kPitch));
  cc(0, 20, 1);
  EXPECT_EQ(map().assignCount(), 1);
  EXPECT_EQ(engine.midiLearnCount(), 0);
}

TEST_F(MidiAssignFixture, RemovingAndClearingAssignmentsStopTheirControllers) {
  map().appendAssign(assign(74, index(kCutoff), 1, 2));
  map().appendAssign(assign(75, index(kPitch), 1, 2));
  engine.removeMidiAssign(0);
  ASSERT_EQ(map().assignCount(), 1);
  EXPECT_EQ(map().assignAt(0)->controller, 75);
  cc(0, 74, 127);
  EXPECT_EQ(value(kCutoff), 0.f) << "the removed assignment no longer acts";
  engine.removeMidiAssign(5);
  EXPECT_TRUE(logged("ALERT! removeMidiAssign: no assign 5"));
  engine.clearMidiAssigns();
  EXPECT_EQ(map().assignCount(), 0);
  cc(0, 75, 127);
  EXPECT_EQ(value(kPitch), 0.f);
}

TEST_F(MidiAssignFixture, TheEditorsLearnCommandsSelectAndRemoveAssignments) {
  // "MidiC" holds a parameter index and a command: 0 removes that parameter's assignments, 1
  // makes it the only one to learn, 3 adds it to the learn list, 4 removes every assignment.
  auto command = [&](std::int32_t parameter, std::int32_t code) {
    const std::int32_t words[2] = {parameter, code};
    engine.setParameterValueComplex(engine.coreParameterIndex(AM_CoreParameterTable::kMidiC), words,
                                    sizeof words);
  };
  map().appendAssign(assign(74, index(kCutoff), 1, 2));
  map().appendAssign(assign(75, index(kPitch), 1, 2));
  map().appendAssign(assign(76, index(kCutoff), 1, 2));
  command(index(kCutoff), 0);
  ASSERT_EQ(map().assignCount(), 1);
  EXPECT_EQ(map().assignAt(0)->parameter, index(kPitch));
  cc(0, 74, 127);
  cc(0, 76, 127);
  EXPECT_EQ(value(kCutoff), 0.f) << "no assignment of Cutoff acts any more";
  command(0, 4);
  EXPECT_EQ(map().assignCount(), 0);
  cc(0, 75, 127);
  EXPECT_EQ(value(kPitch), 0.f);
  command(index(kSteps), 1);
  command(index(kPitch), 3);
  EXPECT_EQ(engine.midiLearnCount(), 2);
  EXPECT_EQ(engine.midiLearnEntry(0), index(kSteps));
  EXPECT_EQ(engine.midiLearnEntry(1), index(kPitch));
}

TEST_F(MidiAssignFixture, TheLearnListHoldsEightAndANegativeStartEmptiesIt) {
  engine.startMidiLearn(index(kSteps));
  for (std::int32_t i = 0; i < 10; ++i) engine.addMidiLearn(index(kCutoff));
  engine.addMidiLearn(-3);
  EXPECT_EQ(engine.midiLearnCount(), 8);
  EXPECT_EQ(engine.startMidiLearn(-1), 0);
  EXPECT_EQ(engine.midiLearnEntry(0), -1);
  cc(0, 20, 1);
  EXPECT_EQ(map().assignCount(), 0);
}

TEST_F(MidiAssignFixture, TheFourteenBitPartnerIsDetectedOnlyJustAfterTheLearn) {
  engine.startMidiLearn(index(kCutoff));
  cc(0, 7, 64);
  cc(0, 39, 0);  // the partner, before any audio was rendered
  EXPECT_TRUE(logged("14 bit midi cc detected!"));
  ASSERT_EQ(map().assignCount(), 1);
  EXPECT_EQ(map().assignAt(0)->controllerMode, 3);
  EXPECT_FLOAT_EQ(value(kCutoff), 8192.f * 100.f / 16128.f);

  // The LSB sets the fine part, the MSB keeps it.
  cc(0, 39, 5);
  EXPECT_FLOAT_EQ(value(kCutoff), 8197.f * 100.f / 16128.f);
  cc(0, 7, 10);
  EXPECT_NEAR(value(kCutoff), (1280.f + 5.f) * 100.f / 16128.f, 1e-4f);

  // Once 0.01 s of audio has passed the partner is no longer awaited.
  engine.startMidiLearn(index(kPitch));
  cc(1, 8, 64);
  engine.info()->framePosition += std::int64_t(engine.info()->sampleRateD * 0.02);
  cc(1, 40, 0);
  EXPECT_TRUE(logged("stop waiting for 14 bit cc. time passed since last learn"));
  ASSERT_EQ(map().assignCount(), 2);
  EXPECT_EQ(map().assignAt(1)->controllerMode, 2);
}

TEST_F(MidiAssignFixture, AssignmentsMatchChannelsAndReportWithoutACallback) {
  map().appendAssign(assign(74, index(kCutoff), 1, 2));  // any channel
  MidiAssign onTwo = assign(75, index(kCutoff), 1, 2);
  onTwo.channel = 2;
  map().appendAssign(onTwo);
  cc(5, 74, 127);
  EXPECT_FLOAT_EQ(value(kCutoff), 100.f);
  cc(0, 75, 0);  // channel 1 is not the entry's channel 2
  EXPECT_FLOAT_EQ(value(kCutoff), 100.f);
  cc(1, 75, 0);
  EXPECT_FLOAT_EQ(value(kCutoff), 0.f);
  EXPECT_EQ(engine.lastTouchedParameter(), index(kCutoff));

  engine.setHostCallback(nullptr, nullptr);
  cc(0, 74, 64);
  EXPECT_TRUE(logged("No Host-Callback!"));
}

TEST_F(MidiAssignFixture, SelectedModesFollowTheLastTouchedParameter) {
  map().appendAssign(assign(30, 0, 6, 0));  // integer steps of the last touched parameter
  map().appendAssign(assign(31, 0, 7, 0));  // fine steps unless it is an integer parameter
  cc(0, 31, 1);                             // nothing touched yet
  EXPECT_TRUE(hostCalls.empty());

  engine.setParameterValue(index(kCutoff), 50.f, false);
  cc(0, 30, 1);
  EXPECT_FLOAT_EQ(value(kCutoff), 51.f);
  cc(0, 31, 127);
  EXPECT_FLOAT_EQ(value(kCutoff), 50.99f);
  engine.setParameterValue(index(kSteps), 1.f, false);
  for (std::int32_t i = 0; i < 10; ++i) cc(0, 31, 1);  // integer: 10 ticks per step on 0..3
  EXPECT_FLOAT_EQ(value(kSteps), 2.f);
  EXPECT_EQ(engine.lastTouchedParameter(), index(kSteps));
}

// The new value of one message by mode and controller type, from the current value.
TEST(MidiAssignSteps, ModesAndControllerTypes) {
  const ParameterInfo percent = param("Cut", "Cutoff", k_float, 0, 100, 0);
  const ParameterInfo pitch = param("Pit", "Pitch", k_float, -48, 48, 0);
  const ParameterInfo flat = param("Flt", "Flat", k_float, 5, 5, 5);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const ParameterInfo* rec;
    std::uint8_t mode, type;
    float current;
    std::uint8_t received;
    float expected;
  };
  const Case cases[] = {
      {"7-bit top", &percent, 1, 2, 30.f, 127, 100.f},
      {"7-bit middle", &percent, 1, 2, 30.f, 64, 8192.f * 100.f / 16128.f},
      {"7-bit integer", &percent, 2, 2, 10.f, 64, 51.f},
      {"14-bit keeps the fine part", &percent, 1, 3, 50.5f, 10, 1361.f * 100.f / 16128.f},
      {"14-bit fine", &percent, 3, 3, 50.5f, 5, 8069.f * 100.f / 16128.f},
      {"equal bounds", &flat, 1, 2, 5.f, 100, 5.f},
      {"relative fine up", &percent, 3, 0, 20.f, 5, 20.05f},
      {"relative fine down", &percent, 3, 0, 20.f, 127, 19.99f},
      {"around 64 fine", &percent, 3, 1, 20.f, 70, 20.06f},
      {"fine clamps", &percent, 3, 0, 99.99f, 10, 100.f},
      {"not a number", &percent, 3, 0, nan, 10, 0.f},
      {"octave up", &pitch, 4, 0, 0.f, 1, 12.f},
      {"octave down", &pitch, 4, 0, 0.f, 127, -12.f},
      {"octave beyond the top keeps", &pitch, 4, 0, 48.f, 1, 48.f},
      {"tenths relative", &pitch, 5, 0, 0.f, 3, 0.3f},
      {"semitone top", &pitch, 5, 2, 0.f, 127, 5.9f},
      {"semitone bottom", &pitch, 5, 2, 0.f, 0, -5.9f},
  };
  for (const Case& c : cases) {
    MidiAssign a;
    a.controllerMode = c.type;
    EXPECT_NEAR(AssignEngine::applyAssignment(a, c.mode, c.received, *c.rec, c.current), c.expected,
                1e-4f)
        << c.what;
  }
}

// Whole steps of relative controllers go through the accumulator: ⌊128 / range⌋ ticks per
// step, limited to 1 … 10.
TEST(MidiAssignSteps, TheAccumulatorNeedsSeveralTicksOnSmallRanges) {
  struct Case {
    float lo, hi;
    std::uint8_t type, received;
    std::int32_t ticks;
    float expected;
    std::int32_t remainder;
  };
  const Case cases[] = {
      {0, 3, 0, 1, 9, 1.f, 9},      // 42 limited to 10
      {0, 3, 0, 1, 10, 2.f, 0},     //
      {0, 3, 0, 127, 15, 0.f, -5},  // 127 counts as -1; the quotient rounds towards zero
      {0, 20, 1, 65, 13, 3.f, 1},   // 6 ticks per step
      {0, 100, 1, 63, 3, 0.f, 0},   // one tick per step, clamped at the bottom
      {0, 100, 0, 10, 2, 21.f, 0},
  };
  for (const Case& c : cases) {
    const ParameterInfo rec = param("Prm", "Param", k_int, c.lo, c.hi, c.lo);
    MidiAssign a;
    a.controllerMode = c.type;
    float v = 1.f;
    for (std::int32_t i = 0; i < c.ticks; ++i)
      v = AssignEngine::applyAssignment(a, 1, c.received, rec, v);
    EXPECT_FLOAT_EQ(v, c.expected) << c.lo << ".." << c.hi << " x" << int(c.received);
    EXPECT_EQ(a.accumulator, c.remainder) << c.lo << ".." << c.hi << " x" << int(c.received);
  }
}

TEST_F(MidiAssignFixture, PageNavigationFollowsThePageRecords) {
  ASSERT_TRUE(map().parseText(
      "Page1:Main, 3, 2, 4, 5\nPage2:Filter, 1, 0, 0, 0\nPage4:Mod, 0, 0, 0, 0\n", &engine));
  ASSERT_EQ(map().pageCount(), 3);
  map().appendAssign(assign(20, 0, 12, 2));  // left
  map().appendAssign(assign(21, 0, 13, 2));  // right
  map().appendAssign(assign(22, 0, 14, 2));
  map().appendAssign(assign(23, 0, 15, 2));
  const std::int32_t pageRow = engine.coreParameterIndex(AM_CoreParameterTable::kPAGE);
  engine.setPage(1);
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{1, std::uint32_t(pageRow)}, {0, 1}}));

  struct Step {
    std::uint8_t controller, received;
    std::int32_t page;
  };
  const Step steps[] = {
      {21, 127, 2},              // right
      {21, 0, 2},                // a value of 0 does not navigate
      {21, 1, 1},                // no right target: page 1
      {20, 1, 3},                // left
      {20, 1, 1},                // page 3 has no record
      {22, 1, 4},   {23, 1, 1},  // page 4 ends at target 0
      {23, 1, 5},   {23, 1, 1},  // page 5 has no record
  };
  for (const Step& s : steps) {
    cc(0, s.controller, s.received);
    EXPECT_EQ(engine.getPage(), s.page) << int(s.controller);
    EXPECT_EQ(engine.getParameterValue(pageRow, false), float(s.page)) << int(s.controller);
  }
  EXPECT_TRUE(logged("we are at page 'Main' going RIGHT to 2"));
  EXPECT_TRUE(logged("we are at page 'Main' going LEFT to 3"));
  EXPECT_TRUE(logged("we are at page 'Filter' going RIGHT to 0"));
}

TEST_F(MidiAssignFixture, PagedEntriesActOnTheirPageOrSwitchToIt) {
  ASSERT_TRUE(map().parseText("Page1:Main, 0, 0, 0, 0\nPage2:Filter, 0, 0, 0, 0\n", &engine));
  map().appendAssign(assign(40, index(kCutoff), 1, 2, 2, 1));  // bound to page 2
  map().appendAssign(assign(41, index(kPitch), 1, 2, 2, 0));   // switches to page 2
  engine.setPage(1);
  cc(0, 40, 127);
  EXPECT_FLOAT_EQ(value(kCutoff), 0.f);
  EXPECT_TRUE(logged("if page 2 selected - it is 1"));
  cc(0, 41, 127);
  EXPECT_EQ(engine.getPage(), 2);
  EXPECT_FLOAT_EQ(value(kPitch), 48.f);
  cc(0, 40, 127);
  EXPECT_FLOAT_EQ(value(kCutoff), 100.f);

  // A learn while pages exist binds the new entry to the current page.
  engine.startMidiLearn(index(kSteps));
  cc(0, 42, 0);
  ASSERT_EQ(map().assignCount(), 3);
  EXPECT_EQ(map().assignAt(2)->page, 2);
  EXPECT_EQ(map().assignAt(2)->pageOnly, 1);
  EXPECT_FALSE(engine.getMidiAssignPage(7).has_value());
  EXPECT_TRUE(logged("can't find page 7"));
}

}  // namespace

TEST(MidiAssignSources, SelectorsStepThroughTheProductsModulationMenu) {
  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  AssignEngine engine;
  std::strcpy(engine.getProcessDescription().productName, "Trommelux");
  auto* module = engine.add(new trx_test::TestModule(
      &engine, "FX1: Fx1",
      {param("Src", "Source", k_int, 0, 21, 0, k_automatable | k_modSource),
       param("Off", "Off", k_int, 0, 0, 0, k_automatable | k_modSource)}));
  engine.engage();
  auto preferences = std::make_unique<AM_PreferencesAudio>(
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true));
  preferences->setMidiAssignMap(std::make_unique<MidiAssignMap>());
  engine.setAudioPreferences(preferences.get());
  const std::int32_t source = engine.indexOf(module, 0);
  const std::int32_t off = engine.indexOf(module, 1);
  ParameterInfo record = *engine.getParameterInfo(source, false);

  // The menu lists 22 sources ("none" first, "CV2" last) between its separators; value 9 of 21
  // is the tenth of them, "Control B" (4).
  struct Case {
    float value;
    float expected;
  } cases[] = {{0.f, 0.f}, {21.f, 21.f}, {1.f, 13.f}, {9.f, 4.f}, {-5.f, 0.f}, {99.f, 21.f}};
  for (const auto& c : cases)
    EXPECT_EQ(engine.modulationSourceForValue(record, c.value), c.expected) << c.value;

  // Only the allowed sources are counted.
  record.hasAllowedSources = 1;
  std::fill(std::begin(record.allowedSources), std::end(record.allowedSources), 0u);
  record.allowedSources[0] = (1u << 15) | (1u << 16);
  EXPECT_EQ(engine.modulationSourceForValue(record, 0.f), 15.f);
  EXPECT_EQ(engine.modulationSourceForValue(record, 21.f), 16.f);

  // A maximum of 0 leaves the value as it is instead of dividing by it.
  EXPECT_EQ(engine.modulationSourceForValue(*engine.getParameterInfo(off, false), 3.f), 3.f);

  // Through an assignment: controller value 127 moves the selector to the last source.
  MidiAssign a;
  a.controller = 20;
  a.parameter = source;
  a.valueMode = 1;
  a.controllerMode = 2;
  preferences->midiAssignMap()->appendAssign(a);
  engine.handleMidiController(0, 20, 127, 0);
  EXPECT_EQ(engine.getParameterValue(source, false), 21.f);
  engine.setAudioPreferences(nullptr);
}

// The audio thread never waits for the map's lock: while another thread holds it, controllers
// keep their assignments for later (in order) and a learn stays in the list; the next
// controller or block applies them once the lock is free.
TEST_F(MidiAssignFixture, ControllersWaitForABusyMapWithoutBlockingTheAudioThread) {
  map().appendAssign(assign(74, index(kCutoff), 1, 2));
  std::promise<void> held, release;
  std::thread holder([&] {
    std::lock_guard<std::mutex> guard(map().mutex());
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();

  ASSERT_EQ(engine.startMidiLearn(index(kPitch)), 1);
  auto audio = std::async(std::launch::async, [&] {
    cc(0, 74, 64);
    cc(0, 74, 127);
    cc(0, 20, 5);  // would be learnt for Pitch
  });
  const bool returned = audio.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the controller calls waited for the map's lock";
  if (returned) {
    EXPECT_EQ(value(kCutoff), 0.f) << "nothing applied while the map was busy";
    EXPECT_EQ(engine.midiLearnCount(), 1) << "the learn waits for the next controller";
    EXPECT_TRUE(hostCalls.empty());
  }
  release.set_value();
  holder.join();
  audio.wait();

  // The next block applies the kept controllers in the order they came.
  std::vector<float> left, right;
  trx_test::renderHostBlocks(engine, 64, 64, left, right);
  EXPECT_FLOAT_EQ(value(kCutoff), 100.f) << "the last of the two values, 127, holds";
  EXPECT_EQ(hostCalls, (std::vector<HostCall>{{1, std::uint32_t(index(kCutoff))},
                                              {1, std::uint32_t(index(kCutoff))}}));
  cc(0, 21, 9);
  ASSERT_EQ(map().assignCount(), 2) << "the learn took the next controller";
  EXPECT_EQ(map().assignAt(1)->controller, 21);
  EXPECT_EQ(map().assignAt(1)->parameter, index(kPitch));
}

}  // namespace
}  // namespace midi_assign_test_cpp
