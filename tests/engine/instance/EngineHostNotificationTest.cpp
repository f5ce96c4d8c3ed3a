#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AM_Clock.h"
#include "AM_InterComObject.h"
#include "AM_RealtimeLog.h"
#include "AM_StopWatch.h"
#include "HeldByAnotherThread.h"
#include "HostBlocks.h"
#include "LogCapture.h"
#include "TestProduct.h"

namespace engine_host_notification_test_cpp {
namespace {

using trx_test::LogCapture;
using trx_test::Notification;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

std::vector<Notification> latencyReports(std::vector<Notification> all) {
  std::vector<Notification> reports;
  for (const Notification& n : all)
    if (n.type == AM_AudioMan::kNotifyLatency) reports.push_back(n);
  return reports;
}

// Counts the render-mode broadcasts an object of the engine's host receives.
class ModeProbe : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void*) override {
    if (code == AM_AudioMan::kMsgRenderMode) modes.push_back(argument);
  }
  std::vector<std::int32_t> modes;
};

}  // namespace

TEST(HostNotification, NothingReachesTheHostBeforeEngageHasFinished) {
  ProductEnvironment env;
  TestProduct engine;
  engine.listen();
  engine.notifyHost(1, 5);
  engine.setLatencySamples(100);
  EXPECT_TRUE(engine.taken().empty());
  engine.engage();
  // The latency flagged before engage is reported by the first tick.
  env.timers.tick();
  // The base latency of 16 is on.
  EXPECT_EQ(latencyReports(engine.taken()), (std::vector<Notification>{Notification{3, 116}}));
  engine.notifyHost(2, 0);
  EXPECT_EQ(engine.taken(), (std::vector<Notification>{Notification{2, 0}}));
  engine.setHostCallback(nullptr, nullptr);
  engine.notifyHost(1, 3);  // no callback: nothing, no crash
}

TEST(HostNotification, TheMidiMapMessageReachesTheHostEvenBeforeEngage) {
  ProductEnvironment env;
  TestProduct engine;
  engine.listen();
  AM_Object sender;
  sender.setHost(engine.objectHost());
  sender.send(1, AM_AudioMan::kMsgMidiMapChanged, 0, nullptr);
  EXPECT_EQ(engine.taken(), (std::vector<Notification>{Notification{8, 0}}));
  sender.setHost(nullptr);
}

TEST(HostNotification, TheBaseLatencyIsAddedOnceAndReappliedWhenSwitched) {
  AM_AudioMan engine(nullptr, 2);
  EXPECT_EQ(engine.getLatencySamples(), 16);
  engine.setPreferenceValue(1, 1);
  engine.setLatencySamples(0);
  EXPECT_EQ(engine.getLatencySamples(), 16);
  engine.setLatencySamples(0);  // unchanged: nothing flagged
  engine.setPreferenceValue(1, 0);
  EXPECT_EQ(engine.getLatencySamples(), 0);  // re-applied at once
  engine.setLatencySamples(64);
  EXPECT_EQ(engine.getLatencySamples(), 64);
  engine.setPreferenceValue(1, 1);
  EXPECT_EQ(engine.getLatencySamples(), 80);
}

TEST(HostNotification, LatencyReportsFollowTheReportMode) {
  // What happens before each tick, and after which tick the host hears of the latency.
  struct Case {
    const char* host;
    bool moduleChange;            // the module tree's latency changes (else setLatencySamples)
    bool reset;                   // the render path's reset before the third tick
    bool transport;               // a transport change before the third tick
    std::int32_t reportedAtTick;  // 0: never within five ticks
  };
  const std::vector<Case> cases = {
      {"Live", false, false, false, 1},       // flagged, reported by the next tick
      {"Live", true, false, false, 2},        // seen by tick 1, reported by tick 2
      {"Cubase 12", false, false, false, 0},  // only after a reset or a transport change
      {"Cubase 12", false, true, false, 3},  {"Nuendo 11", true, false, true, 3},
  };
  for (const Case& c : cases) {
    ProductEnvironment env;
    TestProduct engine;
    engine.setHostName(c.host);
    engine.engage();
    engine.listen();
    env.timers.tick();  // the engage-time report, if any
    engine.taken();
    if (c.moduleChange)
      engine.delay->setLatency(32);
    else
      engine.setLatencySamples(32);
    std::int32_t reportedAt = 0;
    for (std::int32_t tick = 1; tick <= 5 && reportedAt == 0; ++tick) {
      if (tick == 3 && c.reset) engine.raiseResetFlag();
      if (tick == 3 && c.transport) engine.raiseTransportChangedFlag();
      env.timers.tick();
      const auto reports = latencyReports(engine.taken());
      if (!reports.empty()) {
        EXPECT_EQ(reports, (std::vector<Notification>{Notification{3, 48}})) << c.host;
        reportedAt = tick;
      }
    }
    EXPECT_EQ(reportedAt, c.reportedAtTick) << c.host << " module " << c.moduleChange;
  }
}

namespace {
// Renders one block of 64 silent frames.
void renderBlock(AM_AudioMan& engine) {
  std::vector<float> left, right;
  trx_test::renderHostBlock(engine, 64, left, right);
}
// Gives tests the report mode that no host name selects.
struct ModeProduct : TestProduct {
  using TestProduct::mLatencyReportMode;
};
}  // namespace

// An engaged product whose engage-time notifications are taken away.
template <class Product>
void startQuietly(ProductEnvironment& env, Product& engine) {
  engine.engage();
  engine.listen();
  env.timers.tick();
  engine.taken();
}

TEST(HostNotification, OfflineTheFirstBlockRunsTheTimerWorkAndModeFourReportsAtReset) {
  for (std::int32_t mode : {1, 0}) {
    ProductEnvironment env;
    TestProduct engine;
    startQuietly(env, engine);
    engine.setRenderMode(mode);
    engine.setLatencySamples(32);
    renderBlock(engine);
    const auto reports = latencyReports(engine.taken());
    if (mode == 1) {
      EXPECT_EQ(reports, (std::vector<Notification>{Notification{3, 48}}));
      engine.setLatencySamples(64);
      renderBlock(engine);  // only the first block
      EXPECT_TRUE(latencyReports(engine.taken()).empty());
    } else {
      EXPECT_TRUE(reports.empty()) << "in real time the first block leaves it to the timer";
    }
  }
  ProductEnvironment env;
  ModeProduct engine;
  startQuietly(env, engine);
  engine.mLatencyReportMode.store(4);
  engine.setLatencySamples(32);
  env.timers.tick();
  EXPECT_TRUE(latencyReports(engine.taken()).empty()) << "mode 4 leaves the timer silent";
  // The fade after a state load resets the engine from the render thread: no report there.
  engine.startOutputFade();
  for (std::int32_t b = 0; b < 3; ++b) renderBlock(engine);
  EXPECT_TRUE(latencyReports(engine.taken()).empty());
  engine.reset();
  EXPECT_EQ(latencyReports(engine.taken()), (std::vector<Notification>{Notification{3, 48}}));
}

TEST(HostNotification, TheRenderWatchdogAlertsOncePerProcess) {
  ProductEnvironment env;
  AM_Platform::FakeClock clock(1000000);  // microseconds
  AM_Platform::installClock(&clock);
  LogCapture log;
  AM_AudioMan::rearmRenderWatchdogForTesting();
  {
    TestProduct engine;
    engine.engage();
    AM_StopWatch& watch = *engine.getStopWatch();
    AM_StopWatch::startOrStop(watch, AM_StopWatch::kStart, 0, 0);
    clock.advance(1900000);  // a slow render, but not a hang
    env.timers.tick();
    EXPECT_FALSE(log.contains("ALERT: Render longer than 2 sec. Crash?"));
    clock.advance(1100000);  // three seconds now
    env.timers.tick();
    env.timers.tick();
    AM_StopWatch::startOrStop(watch, AM_StopWatch::kStop, 64, 48000.0);
    const std::string text = log.text();
    const std::string alert = "ALERT: Render longer than 2 sec. Crash?";
    ASSERT_NE(text.find(alert), std::string::npos);
    EXPECT_EQ(text.find(alert, text.find(alert) + 1), std::string::npos);
    // A second hang, even of another engine, says nothing.
    log.clear();
    TestProduct other;
    other.engage();
    AM_StopWatch::startOrStop(*other.getStopWatch(), AM_StopWatch::kStart, 0, 0);
    clock.advance(5000000);
    env.timers.tick();
    AM_StopWatch::startOrStop(*other.getStopWatch(), AM_StopWatch::kStop, 64, 48000.0);
    EXPECT_FALSE(log.contains(alert));
  }
  AM_Platform::installClock(nullptr);
}

TEST(HostNotification, TheTickHookGetsTheIntervalInMilliseconds) {
  ProductEnvironment env;
  AM_Platform::FakeClock clock(1000000);
  AM_Platform::installClock(&clock);
  {
    TestProduct engine;
    engine.engage();
    clock.advance(50000);
    env.timers.tick();
    clock.advance(75500);
    env.timers.tick();
    ASSERT_EQ(engine.ticks.size(), 2u);
    EXPECT_FLOAT_EQ(engine.ticks[0], 50.f);
    EXPECT_FLOAT_EQ(engine.ticks[1], 75.5f);
  }
  AM_Platform::installClock(nullptr);
}

TEST(HostNotification, ARenderModeChangeIsBroadcastOnce) {
  LogCapture log;
  ProductEnvironment env;
  TestProduct engine;
  engine.engage();
  ModeProbe probe;
  probe.setHost(engine.objectHost());
  EXPECT_EQ(engine.getRenderMode(), -1);
  engine.setRenderMode(1);
  engine.setRenderMode(1);
  engine.setRenderMode(0);
  EXPECT_EQ(probe.modes, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(engine.getRenderMode(), 0);
  EXPECT_TRUE(log.contains("AM_Message_RenderModeChanged! 1"));
  probe.setHost(nullptr);
}

TEST(HostNotification, TheTimerStepWritesTheAudioThreadsLogAndMessages) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  AM_STD::RealtimeLog::shared().post("queued on the audio thread %d", 7);
  EXPECT_FALSE(log.contains("queued on the audio thread 7"));

  // While the editor holds the ring lock the audio thread can only hand its message off.
  trx_test::HeldByAnotherThread editor(
      [] { return std::unique_lock<std::recursive_mutex>(AM_InterComObject::ringLock()); });
  engine.messageToInterComFromAudio("ViewMan", "COM_LATENCY_EMERGENCY", "");
  editor.release();
  EXPECT_EQ(engine.getInterCom()->queuedCount(), 0);

  env.timers.tick();
  EXPECT_TRUE(log.contains("queued on the audio thread 7"));
  EXPECT_EQ(engine.getInterCom()->queuedCount(), 1);
}

TEST(HostNotification, AStepIsLeftOutWhileAnotherThreadHoldsTheInstance) {
  ProductEnvironment env;
  TestProduct engine;
  engine.engage();
  trx_test::HeldByAnotherThread host([&] { return engine.lockInstance(); });
  env.timers.tick();
  EXPECT_TRUE(engine.ticks.empty());
  host.release();
  env.timers.tick();
  EXPECT_EQ(engine.ticks.size(), 1u);
}

}  // namespace
}  // namespace engine_host_notification_test_cpp
