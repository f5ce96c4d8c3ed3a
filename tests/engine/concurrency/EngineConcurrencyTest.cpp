// Runs under ThreadSanitizer as well: one engaged engine with its timer step running on a timer
// thread, a host thread calling the parameter, look-up and InterCom operations, and an audio
// thread rendering through the root circuit with the stop watch around each block, reporting
// latency (its own and a module's) and queueing log lines and editor messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

#include "AM_InterComObject.h"
#include "AM_MainLoopCircuit.h"
#include "AM_MultiChannelRenderer.h"
#include "AM_RealtimeLog.h"
#include "AM_StopWatch.h"
#include "TestProduct.h"

namespace engine_concurrency_test_cpp {
namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;

TEST(EngineConcurrency, TimerStepHostCallsAndRenderingOfOneEngine) {
  ProductEnvironment env;
  TestProduct engine;
  AM_ProcessInfo* info = engine.start(48000.f);
  auto* root = dynamic_cast<AM_MainLoopCircuit*>(engine.getRootModule());
  ASSERT_NE(root, nullptr);
  CircuitEntry rootEntry;
  AM_MultiChannelRenderer::prepareRootEntry(rootEntry, root, info);

  const std::int32_t pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);
  const std::int32_t wave = engine.indexOf(engine.osc, trx_test::osc::kWave);
  const std::int32_t attack = engine.indexOf(engine.env, 0);
  constexpr std::int32_t kBlocks = 400;
  std::atomic<bool> audioDone{false};
  std::atomic<bool> hostDone{false};

  std::thread audio([&] {
    AM_StopWatch& watch = *engine.getStopWatch();
    for (std::int32_t block = 0; block < kBlocks; ++block) {
      AM_StopWatch::startOrStop(watch, AM_StopWatch::kStart, 0, 0);
      root->controlTick(&rootEntry, info);
      std::int32_t offset = 0;
      std::int32_t count = 4;
      rootEntry.procedure(&offset, &count, &rootEntry, info);
      engine.setParameterValue(attack, float(block % 100), false);  // host automation
      engine.setLatencySamples(block % 3 == 0 ? 64 : 32);
      engine.delay->setLatency(16 * (block % 7));  // a module's own latency, polled by the timer
      if (block % 50 == 0) {
        AM_STD::RealtimeLog::shared().post("block %d", block);
        engine.messageToInterComFromAudio("ViewMan", "COM_LATENCY_EMERGENCY", "");
      }
      AM_StopWatch::startOrStop(watch, AM_StopWatch::kStop, 64, 48000.0);
    }
    audioDone.store(true);
  });

  std::thread host([&] {
    std::int32_t i = 0;
    while (!audioDone.load()) {
      engine.setParameterValue(pitch, float(i % 49 - 24), false);
      engine.setParameterValue(wave, float(i % 4), false);
      (void)engine.getParameterValue(attack, false);
      (void)engine.getValueString(engine.indexOf(engine.osc, trx_test::osc::kMode), false);
      {
        auto instance = engine.lockInstance();
        (void)engine.findParameter("OSC1", "Cut");
        (void)engine.findModule("Delay");
      }
      if (i % 64 == 0) engine.messageToInterCom("ViewMan", "HELLO", "editor");
      ++i;
    }
    hostDone.store(true);
  });

  std::thread timer([&] {
    while (!audioDone.load() || !hostDone.load()) env.timers.tick();
    env.timers.tick();
  });

  audio.join();
  host.join();
  timer.join();

  // After the last block the latency settles, and the next tick reports it.
  engine.setLatencySamples(100);
  env.timers.tick();
  const auto notes = engine.taken();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().type, AM_AudioMan::kNotifyLatency);
  EXPECT_EQ(notes.back().value, 116u);
  EXPECT_TRUE(std::isfinite(engine.getParameterValue(attack, false)));
  EXPECT_GT(engine.getInterCom()->queuedCount(), 0);
}

TEST(EngineConcurrency, AModuleChangesItsLatencyWhileTheTimerPollsIt) {
  // Nothing else passes between the two threads: a module's latency must be safe to read on
  // the timer's thread while the audio thread changes it.
  ProductEnvironment env;
  TestProduct engine;
  engine.start(48000.f);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (std::int32_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
      engine.delay->setLatency(16 * (i % 5));
  });
  for (std::int32_t tick = 0; tick < 200; ++tick) env.timers.tick();
  stop.store(true, std::memory_order_relaxed);
  audio.join();
  engine.delay->setLatency(48);
  env.timers.tick();
  env.timers.tick();
  EXPECT_EQ(engine.getLatencySamples(), 48 + 16) << "the tree's latency and the base latency";
}

}  // namespace
}  // namespace engine_concurrency_test_cpp
