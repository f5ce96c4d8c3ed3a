/*
 * Tests a stop watch that turns elapsed time and sample counts into a load percentage, using a
 * fake clock moved by hand so that the figures are exact. A start followed by a stop with a sample
 * count books one measurement, which then shows in the average, the maximum and the slot index.
 * Later tests cover misuse, links between watches and the log line at destruction. The last one
 * sets thread names from inside and outside a thread.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "AM_Clock.h"
#include "AM_ProcessInfo.h"
#include "AM_StopWatch.h"
#include "AM_Thread.h"
#include "AM_ThreadName.h"
#include "LogCapture.h"

namespace stop_watch_test_cpp {
namespace {

namespace {

constexpr std::uint64_t kNanosPerMilli = 1000000;

// A nanosecond fake clock installed for one test.
class StopWatchTest : public testing::Test {
 protected:
  StopWatchTest() { AM_Platform::installClock(&mClock); }
  // The body runs before the members are destroyed, so the platform lets go of mClock while it
  // still exists.
  ~StopWatchTest() override { AM_Platform::installClock(nullptr); }

  // One measurement that takes the given time.
  void measure(AM_StopWatch& watch, std::uint64_t nanos, std::int32_t samples,
               double rate = 48000) {
    AM_StopWatch::startOrStop(watch, AM_StopWatch::kStart, 0, rate);
    mClock.advance(nanos);
    AM_StopWatch::startOrStop(watch, AM_StopWatch::kStop, samples, rate);
  }

  trx_test::LogCapture mLog;
  // The argument is the number of ticks per second, so here advance() and set() count nanoseconds.
  AM_Platform::FakeClock mClock{1000000000ull};
};

}  // namespace

TEST_F(StopWatchTest, FourHundredEightySamplesInTwoMillisecondsAreTwentyPercent) {
  AM_StopWatch watch(nullptr, "watch: watch");
  measure(watch, 2 * kNanosPerMilli, 480);
  // 480 samples at 48 kHz last 10 ms, and 2 ms of that is 20 percent.
  EXPECT_DOUBLE_EQ(watch.load(), 20.0);
  EXPECT_DOUBLE_EQ(watch.maxLoad(), 20.0);
  EXPECT_EQ(AM_StopWatch::elapsedNanoseconds(watch), std::int64_t(2 * kNanosPerMilli));

  // A lighter block lowers the average, never the maximum.
  measure(watch, 0, 480);
  EXPECT_DOUBLE_EQ(watch.load(), 10.0);
  EXPECT_DOUBLE_EQ(watch.maxLoad(), 20.0);
}

TEST_F(StopWatchTest, TimeArithmeticHoldsAfterDaysOfUptime) {
  // Thirty days of a nanosecond counter: ticks × 1000000 would not fit into 64 bits.
  mClock.set(30ull * 24 * 3600 * 1000000000ull);
  AM_StopWatch watch(nullptr, "watch");
  measure(watch, 2 * kNanosPerMilli, 480);
  EXPECT_DOUBLE_EQ(watch.load(), 20.0);

  // Other counter frequencies are turned into nanoseconds with microsecond resolution.
  AM_Platform::FakeClock slow(3579545);  // a classic PC timer frequency
  AM_Platform::installClock(&slow);
  slow.set(3579545ull * 86400 * 40);
  const std::int64_t start = AM_StopWatch::nowNanoseconds();
  slow.advance(3579545);  // one second
  EXPECT_EQ(AM_StopWatch::nowNanoseconds() - start, 1000000000);
}

TEST_F(StopWatchTest, EachStartedSixtyFourSamplesRetireOneSlot) {
  struct Case {
    std::int32_t samples;
    std::int32_t slots;
  } cases[] = {{64, 1}, {128, 2}, {129, 3}, {1, 1}, {64 * 200, 0}, {64 * 201, 1}};
  // The expected index is the sample count divided by 64, rounded up, modulo 200: 129 gives 3, 64
  // × 200 wraps to 0 and 64 × 201 gives 1.
  for (const auto& c : cases) {
    AM_StopWatch watch(nullptr, "w");
    measure(watch, 1000, c.samples);
    EXPECT_EQ(watch.slotIndex(), c.slots) << c.samples;
  }
}

TEST_F(StopWatchTest, OldSlotsLeaveTheAverage) {
  AM_StopWatch watch(nullptr, "w");
  measure(watch, 10 * kNanosPerMilli, 64);  // a very slow block
  // The factor 4.8 used below turns microseconds per sample into percent at 48 kHz: 48000 × 100 /
  // 1000000.
  for (int i = 0; i < 199; ++i) measure(watch, kNanosPerMilli / 10, 64);
  // Still inside the 200 slots: (10000 + 199 × 100) µs for 12800 samples, × 4.8.
  EXPECT_NEAR(watch.load(), 29900.0 / 12800 * 4.8, 1e-9);
  measure(watch, kNanosPerMilli / 10, 64);
  // 100 µs for 64 samples at 48 kHz: 1.5625 µs per sample × 4.8.
  EXPECT_NEAR(watch.load(), 7.5, 1e-9);
  // The slow first block alone was 10000 / 64 × 4.8 = 750 percent, and the maximum outlives its
  // slot.
  EXPECT_GT(watch.maxLoad(), 20.0);
}

TEST_F(StopWatchTest, MisuseIsLoggedAndChangesNothing) {
  AM_StopWatch watch(nullptr, "render");
  AM_StopWatch::startOrStop(watch, AM_StopWatch::kStart, 0, 48000);
  mClock.advance(5000);
  AM_StopWatch::startOrStop(watch, AM_StopWatch::kStart, 0, 48000);  // keeps the first start
  mClock.advance(5000);
  EXPECT_EQ(AM_StopWatch::elapsedNanoseconds(watch), 10000);  // open: grows with time
  AM_StopWatch::startOrStop(watch, AM_StopWatch::kStop, 64, 48000);
  mClock.advance(5000);
  EXPECT_EQ(AM_StopWatch::elapsedNanoseconds(watch), 10000);  // closed: constant
  AM_StopWatch::startOrStop(watch, AM_StopWatch::kStop, 64, 48000);
  // An unknown action leaves no log line, so the text below holds just the second start and the
  // second stop.
  AM_StopWatch::startOrStop(watch, 7, 64, 48000);
  EXPECT_EQ(mLog.text(),
            "StopWatch render started while running\nStopWatch render stopped while idle\n");

  // A close without samples books nothing.
  const double load = watch.load();
  measure(watch, kNanosPerMilli, 0);
  EXPECT_EQ(watch.load(), load);
  EXPECT_EQ(watch.slotIndex(), 1);
}

TEST_F(StopWatchTest, LinkedWatchesShareOneMeasurement) {
  AM_StopWatch target(nullptr, "target");
  AM_StopWatch opener(nullptr, "opener");
  AM_StopWatch closer(nullptr, "closer");
  ASSERT_TRUE(opener.setLink(&target));
  ASSERT_TRUE(closer.setLink(&target));
  // opener keeps its default action, which starts; both act on target's measurement.
  closer.setAction(AM_StopWatch::kStop);

  AM_ProcessInfo info;
  info.sampleRateD = 48000.0;
  std::int32_t offset = 0, count = 4;
  opener.process(&offset, &count, nullptr, &info);
  EXPECT_TRUE(target.isRunning());
  EXPECT_FALSE(opener.isRunning());
  mClock.advance(kNanosPerMilli / 4);
  closer.process(&offset, &count, nullptr, &info);  // 64 samples
  EXPECT_FALSE(target.isRunning());
  // Elapsed time is read through the link, whereas load() below reports the watch's own figure,
  // still 0 for opener.
  EXPECT_EQ(AM_StopWatch::elapsedNanoseconds(opener), std::int64_t(kNanosPerMilli / 4));
  EXPECT_NEAR(target.load(), 250.0 / 64 * 4.8, 1e-9);
  EXPECT_EQ(opener.load(), 0.0);

  // A ring would make every operation follow links forever.
  EXPECT_FALSE(target.setLink(&opener));
  EXPECT_EQ(target.link(), nullptr);
}

TEST_F(StopWatchTest, DestructionLogsTheMaximum) {
  {
    AM_StopWatch watch(nullptr, "StopWatch");
    measure(watch, 2 * kNanosPerMilli, 480);
  }
  EXPECT_EQ(mLog.text(), "max CPU @ StopWatch: 20.00\n");
}

TEST(ThreadName, NamesTheCallingThreadAndAnotherOne) {
  std::mutex mutex;
  std::condition_variable changed;
  // Doubles as the ready flag: 0 until the worker has published its id under the mutex.
  std::uint32_t workerId = 0;
  bool named = false;
  std::string seen;
  std::thread worker([&] {
    AM_STD::setThreadName(AM_STD::currentThreadId(), "own name");
    std::unique_lock lock(mutex);
    seen = AM_Platform::currentThreadName();
    workerId = AM_STD::currentThreadId();
    changed.notify_all();
    // Waiting frees the mutex for the test thread and keeps the worker alive until it has been
    // renamed; the predicate covers wake-ups that come too early.
    changed.wait(lock, [&] { return named; });
    seen += "|" + AM_Platform::currentThreadName();
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return workerId != 0; });
    AM_STD::setThreadName(workerId, "named from outside");
    named = true;
    changed.notify_all();
  }
  worker.join();
  // The second name is cut to 15 characters, the Linux limit for thread names.
  EXPECT_EQ(seen, "own name|named from outs");
  EXPECT_NE(workerId, AM_STD::currentThreadId());
  AM_STD::setThreadName(0, "nobody");  // no such thread: nothing happens
  AM_STD::setThreadName(AM_STD::currentThreadId(), nullptr);
}

}  // namespace
}  // namespace stop_watch_test_cpp
