// Runs under ThreadSanitizer as well: the notices of the engine's timer step reach the host
// callback on the timer thread after the step has released the instance lock, so a host whose
// callback waits for its main thread, while that thread shuts the engine down, goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AM_TimerService.h"
#include "TestProduct.h"

namespace timer_notice_concurrency_test_cpp {
namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

// What the host's callback and its main thread share.
struct HostSide {
  std::mutex lock;
  std::condition_variable changed;
  bool inCallback = false;
  bool shutdownReturned = false;
  bool callbackTimedOut = false;

  // The engine's latency notice: the host hands it to its main thread and waits until that
  // thread is done with what it was doing (here: shutting the engine down).
  static void callback(std::int32_t type, std::uint32_t, void* user) {
    auto* host = static_cast<HostSide*>(user);
    if (type != AM_AudioMan::kNotifyLatency) return;
    std::unique_lock<std::mutex> lock(host->lock);
    host->inCallback = true;
    host->changed.notify_all();
    if (!host->changed.wait_for(lock, std::chrono::seconds(20),
                                [host] { return host->shutdownReturned; }))
      host->callbackTimedOut = true;
  }
};

}  // namespace

TEST(TimerNotices, AHostCallbackThatWaitsForTheThreadShuttingDownDoesNotDeadlock) {
  ProductEnvironment env;
  AM_Platform::installTimerService(nullptr);  // the real timer thread
  HostSide host;
  auto engine = std::make_unique<TestProduct>();
  engine->engage();
  engine->setHostCallback(&HostSide::callback, &host);
  engine->delay->setLatency(300);  // the next timer step reports a latency change

  {
    std::unique_lock<std::mutex> lock(host.lock);
    ASSERT_TRUE(host.changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return host.inCallback;
    })) << "the latency notice never reached the host";
  }
  // The main thread shuts the engine down while the callback waits for it.
  engine->shutdown();
  {
    std::lock_guard<std::mutex> lock(host.lock);
    host.shutdownReturned = true;
  }
  host.changed.notify_all();
  // Deleting waits for the timer procedure that is still delivering.
  engine.reset();
  EXPECT_FALSE(host.callbackTimedOut);
}

TEST(TimerNotices, NoStepRunsAfterShutdownAndTheTimerThreadEnds) {
  ProductEnvironment env;
  AM_Platform::installTimerService(nullptr);
  for (int round = 0; round < 20; ++round) {
    TestProduct engine;
    engine.engage();
    engine.listen();
    engine.delay->setLatency(64 + round);
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3 * 30));
    engine.shutdown();
    const std::size_t ticks = engine.ticks.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(engine.ticks.size(), ticks) << "a timer step ran after shutdown";
  }
}

}  // namespace
}  // namespace timer_notice_concurrency_test_cpp
