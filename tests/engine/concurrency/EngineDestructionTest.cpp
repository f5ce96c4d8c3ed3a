// Runs under ThreadSanitizer as well: engines deleted while their 50 ms timer ticks on the
// process's timer thread, with and without shutdown first. Once destruction has begun no hook of
// the product may run: the hooks of a twice-derived product note every call that comes after the
// most-derived destructor started, and that destructor waits long enough for several ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "TestProduct.h"

// GCC 12 takes the engine's destroying operator delete for a mismatch with operator new when it
// sees both in one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace engine_destruction_test_cpp {
namespace {

namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;

std::atomic<bool> gDestroying{false};
std::atomic<std::int32_t> gTicks{0};
std::atomic<std::int32_t> gLateHooks{0};

// Waits until the timer has ticked `more` times beyond `from`, or gives up after 20 s (the timer
// thread of a loaded machine, under a sanitizer, may wait long for a core).
bool waitForTicks(std::int32_t from, std::int32_t more) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (gTicks.load() < from + more) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The product's hooks touch a member of the product part.
class TickingProduct : public TestProduct {
 public:
  void timerTick(float milliseconds) override {
    if (gDestroying.load()) gLateHooks.fetch_add(1);
    intervals.push_back(milliseconds);
    gTicks.fetch_add(1);
  }
  void reportLatencyChange() override {
    if (gDestroying.load()) gLateHooks.fetch_add(1);
    TestProduct::reportLatencyChange();
  }
  std::vector<float> intervals;
};

// Derived once more; its destructor gives the timer time for three more ticks.
class TwiceDerived final : public TickingProduct {
 public:
  ~TwiceDerived() override {
    gDestroying.store(true);
    // Before the engine stopped its timer first, ticks came here and into the parts below.
    const std::int32_t now = gTicks.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(180);
    while (gTicks.load() < now + 3 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

TEST(EngineDestruction, NoProductHookRunsOnceDeletionHasBegun) {
  ProductEnvironment env(true);
  for (const bool shutDownFirst : {false, true}) {
    gDestroying.store(false);
    gLateHooks.store(0);
    auto* engine = new TwiceDerived;
    engine->engage();
    ASSERT_TRUE(engine->timerRunning());
    ASSERT_TRUE(waitForTicks(gTicks.load(), 2)) << "the timer thread ticks";
    if (shutDownFirst) engine->shutdown();
    delete engine;  // with the timer ticking when shutDownFirst is false
    EXPECT_EQ(gLateHooks.load(), 0) << (shutDownFirst ? "shut down, then deleted" : "deleted");
  }
}

// A product whose notifyHost touches its own part. Its timer tick raises a notice, which the
// timer procedure hands on after the step, outside the instance lock; that hand-over dwells
// until the test has begun deleting the engine.
class NoticeProbe final : public TestProduct {
 public:
  static constexpr std::int32_t kProbeNotice = 77;
  static void ignore(std::int32_t, std::uint32_t, void*) {}
  void timerTick(float) override {
    inStep.store(true);
    notifyHost(kProbeNotice, 0);
    inStep.store(false);
  }
  void notifyHost(std::int32_t type, std::uint32_t value) override {
    if (type == kProbeNotice && !inStep.load() && !handingOver.exchange(true)) {
      // The hand-over after the step: wait here until deletion has begun (or a while).
      for (int i = 0; i < 100 && !deleting.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (gDestroying.load()) gLateHooks.fetch_add(1);
    ++notices;  // the product's own member
    TestProduct::notifyHost(type, value);
  }
  ~NoticeProbe() override { gDestroying.store(true); }
  std::atomic<bool> inStep{false};
  std::atomic<bool> handingOver{false};
  std::atomic<bool> deleting{false};
  std::int64_t notices = 0;
};

TEST(EngineDestruction, ANoticeBeingHandedOnEndsBeforeTheProductIsDestroyed) {
  ProductEnvironment env(true);
  gDestroying.store(false);
  gLateHooks.store(0);
  auto* engine = new NoticeProbe;
  engine->engage();
  engine->setHostCallback(&NoticeProbe::ignore, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!engine->handingOver.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(engine->handingOver.load()) << "the timer hands a notice on";
  engine->deleting.store(true);
  delete engine;  // while the timer thread is inside the product's notifyHost
  EXPECT_EQ(gLateHooks.load(), 0);
}

TEST(EngineDestruction, EnginesOwnedByOtherObjectsAreDeletedWhileTicking) {
  ProductEnvironment env(true);
  gDestroying.store(false);
  std::vector<std::unique_ptr<TestProduct>> engines;
  for (std::int32_t i = 0; i < 4; ++i) {
    engines.push_back(std::make_unique<TickingProduct>());
    engines.back()->engage();
  }
  ASSERT_TRUE(waitForTicks(gTicks.load(), 8));
  // unique_ptr deletes through the base class, as a wrapper would.
  engines.clear();
  const std::int32_t after = gTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(gTicks.load(), after) << "no timer of a deleted engine ticks";
}

}  // namespace

}  // namespace
}  // namespace engine_destruction_test_cpp
