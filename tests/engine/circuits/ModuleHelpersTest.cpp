// What the module base gives every module: per-voice data blocks, sources with their own rows,
// gate events that no link can change for the next, the reset hand-over and the timer work.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "AM_ResetHandover.h"
#include "AM_VoiceCircuit.h"
#include "TestProduct.h"
#include "VoiceTestSupport.h"

namespace module_helpers_test_cpp {
namespace {

using trx_test::ProductEnvironment;
using trx_test::TestModule;
using trx_test::TestProduct;
using trx_test::VoiceEngine;

namespace {

// A per-voice module of 24 bytes of data with two sources.
class VoiceDataModule : public TestModule {
 public:
  explicit VoiceDataModule(AM_AudioMan* engine) : TestModule(engine, "VDM: VoiceData", {}) {
    setDataSize(24);
    offerModSources(2);
  }
};

// A gate-chain link that changes every field of its copy of each event.
class TamperingLink : public AM_AudioObject {
 public:
  explicit TamperingLink(AM_AudioMan* engine) : AM_AudioObject(engine, "TMP: Tamper") {
    setMessageMask(messageMask() | k_typeGateChain);
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override {
    ++seen;
    event.voice = 7;
    event.gate = AM_GateEvent::kFastRelease;
    event.level = -1.f;
    event.pitch = 0.f;
    AM_AudioObject::handleGateEvent(event, info);
  }
  std::int32_t seen = 0;
};

// Counts its timer work.
class TimerModule : public TestModule {
 public:
  TimerModule(AM_AudioMan* engine, const char* name) : TestModule(engine, name, {}) {}
  void timerWork() override { ++work; }
  std::atomic<std::int32_t> work{0};
};

class TimerProduct : public TestProduct {
 public:
  void createModules() override {
    TestProduct::createModules();
    top = new TimerModule(this, "TW1: Top");
    addToMainLoop(top);
    nested = new TimerModule(this, "TW2: Nested");
    circuit->add(nested);
  }
  TimerModule* top = nullptr;
  TimerModule* nested = nullptr;
};

}  // namespace

TEST(ModuleHelpers, VoiceDataIsTheDataBlockAtTheInstanceStride) {
  VoiceEngine engine(VoiceEngine::Options{false, false, false});
  auto* module = engine.add(new VoiceDataModule(&engine), engine.voices());
  EXPECT_EQ(module->getVoiceData(0), nullptr) << "before the engine hands out the blocks";
  engine.start();
  const std::int32_t voices = module->instanceCount();
  ASSERT_EQ(voices, AM_VoiceCircuit::kMaxVoices);
  ASSERT_GE(module->instanceStride(), 24);
  for (std::int32_t v = 0; v < voices; ++v)
    EXPECT_EQ(module->getVoiceData(v),
              static_cast<std::uint8_t*>(module->getDataBlock(0)) + v * module->instanceStride())
        << v;
  EXPECT_EQ(module->getVoiceData(-1), nullptr);
  EXPECT_EQ(module->getVoiceData(voices), nullptr);
  // The voice circuit hands each voice's procedure the same block.
  EXPECT_EQ(engine.voices()->parameters()->voiceStride, module->instanceStride());
  // Each source has a row of its own, published from where the module writes it.
  EXPECT_EQ(module->modSlotCount(), 2);
  EXPECT_EQ(module->firstModSlot(), module->firstModSource());
}

TEST(ModuleHelpers, NoLinkOfTheGateChainChangesTheEventForTheNext) {
  VoiceEngine engine(VoiceEngine::Options{false, false, false});
  auto* tamper = engine.add(new TamperingLink(&engine), engine.voices());
  tamper->moveBefore(engine.recorder());  // runs before the recorder in the chain
  engine.start();
  engine.noteOn(0, 60, 127);
  engine.noteOff(200, 60);
  engine.renderChunks(8);
  ASSERT_EQ(tamper->seen, 2);
  ASSERT_EQ(engine.recorder()->events.size(), 2u);
  const trx_test::GateRecord& on = engine.recorder()->events[0];
  EXPECT_EQ(on.voice, 0);
  EXPECT_EQ(on.gate, AM_GateEvent::kStart);
  EXPECT_FLOAT_EQ(on.level, 1.f);
  EXPECT_FLOAT_EQ(on.pitch, 60.f);
  EXPECT_EQ(engine.recorder()->events[1].gate, AM_GateEvent::kRelease);
}

TEST(ModuleHelpers, ResetHandoverCountsEveryRequestOnce) {
  AM_ResetHandover handover;
  std::uint32_t fresh = handover.current();
  EXPECT_FALSE(handover.take(fresh)) << "a word set to the present count has nothing to take";
  std::uint32_t a = handover.current();
  std::uint32_t b = handover.current();
  handover.request();
  handover.request();  // two requests before a take make one reset
  EXPECT_TRUE(handover.take(a));
  EXPECT_FALSE(handover.take(a));
  handover.request();
  EXPECT_TRUE(handover.take(b)) << "each word takes the requests for itself";
  EXPECT_FALSE(handover.take(b));
  EXPECT_TRUE(handover.take(a));
}

TEST(ModuleHelpers, TheEnginesTimerRunsEveryModulesTimerWork) {
  ProductEnvironment env;
  TimerProduct engine;
  engine.engage();
  EXPECT_EQ(engine.top->work.load(), 0) << "no timer work before the first step";
  for (std::int32_t i = 0; i < 3; ++i) env.timers.tick();
  EXPECT_EQ(engine.top->work.load(), 3);
  EXPECT_EQ(engine.nested->work.load(), 3) << "modules inside circuits too";
  engine.shutdown();
  env.timers.tick();
  EXPECT_EQ(engine.top->work.load(), 3) << "none after shutdown";
}

}  // namespace
}  // namespace module_helpers_test_cpp
