// The draw workers and the frame batch: every index of a run taken exactly once whatever the
// pool's size, throwing tasks counted without losing the others, the caller's rounding mode on
// the workers, one process pool shared by its holders whose threads end with the last of them,
// and the batch's rules (closed or without threads it takes nothing; a job queued twice is
// painted once; paintNow and drop take a job out; after the start a frame asked for is painted,
// by whichever thread, before the answer, and every frame once).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AM_DrawWorkers.h"
#include "AM_FrameBatch.h"
#include "AM_Thread.h"
#include "ProcessThreads.h"

namespace draw_workers_test_cpp {
namespace {

TEST(DrawWorkers, EveryIndexRunsExactlyOnceOnWhicheverThreadTakesIt) {
  for (std::int32_t workers : {0, 1, 3, 7}) {
    AM_DrawWorkers pool(workers);
    EXPECT_EQ(pool.workerCount(), std::min(workers, AM_DrawWorkers::kMaxWorkers));
    for (std::int32_t count : {0, 1, 2, 5, 64, 1000}) {
      SCOPED_TRACE("workers " + std::to_string(workers) + ", count " + std::to_string(count));
      std::vector<std::atomic<std::int32_t>> hits(std::size_t(count) + 1);
      std::atomic<std::int32_t> outside{0};
      const auto task = [&](std::int32_t i) {
        if (i < 0 || i >= count)
          outside.fetch_add(1);
        else
          hits[std::size_t(i)].fetch_add(1);
      };
      // Twice: a second run of the same pool starts from index 0 again.
      for (int round = 0; round < 2; ++round) EXPECT_EQ(pool.run(count, task), 0);
      EXPECT_EQ(outside.load(), 0);
      for (std::int32_t i = 0; i < count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 2) << i;
    }
  }
}

TEST(DrawWorkers, ThreadsShareTheWorkAndThrowingTasksAreCountedWithoutStoppingTheOthers) {
  AM_DrawWorkers pool(3);
  ASSERT_EQ(pool.workerCount(), 3);
  std::mutex lock;
  std::condition_variable entered;
  std::set<std::thread::id> threads;
  std::atomic<std::int32_t> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  // Each task waits until the caller and another thread have each begun one (or a generous
  // while, which only a pool whose workers never woke, or whose caller takes no part, uses up):
  // the workers wake late, or the caller is held up while they take every index, on a loaded
  // machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto task = [&](std::int32_t i) {
    {
      std::unique_lock<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
      entered.notify_all();
      entered.wait_until(hold, deadline,
                         [&] { return threads.size() >= 2 && threads.count(caller) > 0; });
    }
    done.fetch_add(1);
    if (i % 10 == 3) throw std::runtime_error("broken frame");
    if (i % 10 == 7) throw 7;
  };
  EXPECT_EQ(pool.run(40, task), 8);
  EXPECT_EQ(done.load(), 40);
  EXPECT_GE(threads.size(), 2u);
  EXPECT_TRUE(threads.count(caller));  // the caller takes its share
}

TEST(DrawWorkers, WorkersComputeInTheCallersRoundingMode) {
  AM_DrawWorkers pool(3);
  const int before = std::fegetround();
  for (int mode : {FE_DOWNWARD, FE_UPWARD, FE_TONEAREST}) {
    std::fesetround(mode);
    volatile float third = 1.0f;
    std::vector<float> results(64);
    const auto task = [&](std::int32_t i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      results[std::size_t(i)] = third / 3.0f;
    };
    pool.run(64, task);
    const float expected = third / 3.0f;
    for (float r : results) ASSERT_EQ(r, expected) << "rounding mode " << mode;
  }
  std::fesetround(before);
}

TEST(DrawWorkers, TheProcessPoolIsSharedAndItsThreadsEndWithItsLastHolder) {
  const std::int32_t before = trx_test::processThreads();
  const std::int32_t expected =
      std::min(AM_Platform::usableProcessors() - 1, AM_DrawWorkers::kMaxWorkers);
  for (int round = 0; round < 3; ++round) {
    std::shared_ptr<AM_DrawWorkers> first = AM_DrawWorkers::acquire();
    std::shared_ptr<AM_DrawWorkers> second = AM_DrawWorkers::acquire();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->workerCount(), expected);
    EXPECT_TRUE(trx_test::threadsBecome(expected, "DrawWorker"));
    first.reset();
    EXPECT_EQ(trx_test::processThreads("DrawWorker"), expected);  // the second holder keeps it
    second.reset();
    EXPECT_TRUE(trx_test::threadsBecome(0, "DrawWorker"));
    EXPECT_TRUE(trx_test::threadsBecome(before))
        << trx_test::processThreads() << " threads, " << before << " before";
  }
}

struct CountingJob final : AM_FrameJob {
  void paintQueuedFrame() override {
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    painted.fetch_add(1);
    if (throws) throw std::runtime_error("broken frame");
  }
  bool slow = false, throws = false;
  std::atomic<std::int32_t> painted{0};
};

TEST(FrameBatch, TakesJobsOnlyWhileOpenWithThreadsAndPaintsEachQueuedJobOnce) {
  AM_FrameBatch batch;
  CountingJob a, b, c, d, e;
  batch.open();
  EXPECT_FALSE(batch.queue(&a));  // no pool
  batch.setWorkers(std::make_shared<AM_DrawWorkers>(0));
  EXPECT_FALSE(batch.queue(&a));  // a pool without threads: painted at once by the caller
  batch.setWorkers(std::make_shared<AM_DrawWorkers>(2));
  for (CountingJob* job : {&a, &a, &b, &c, &d, &e}) EXPECT_TRUE(batch.queue(job));
  batch.paintNow(&b);  // its frame is about to change: painted now, not again
  EXPECT_EQ(b.painted.load(), 1);
  batch.drop(&c);  // going away: never painted
  EXPECT_FALSE(c.isQueued());
  EXPECT_TRUE(a.isQueued() && d.isQueued() && e.isQueued());
  EXPECT_EQ(batch.paint(), 0);
  for (CountingJob* job : {&a, &b, &d, &e}) EXPECT_EQ(job->painted.load(), 1);
  EXPECT_EQ(c.painted.load(), 0);
  EXPECT_FALSE(a.isQueued() || b.isQueued() || d.isQueued() || e.isQueued());
  EXPECT_EQ(batch.painted(), 3);
  EXPECT_FALSE(batch.isOpen());
  EXPECT_FALSE(batch.queue(&a));  // closed by the paint
  EXPECT_EQ(batch.paint(), 0);
  EXPECT_EQ(a.painted.load(), 1);

  // Jobs queued when the pool is replaced are painted, not lost.
  batch.open();
  EXPECT_TRUE(batch.queue(&a));
  batch.setWorkers(nullptr);
  EXPECT_EQ(a.painted.load(), 2);
  EXPECT_FALSE(a.isQueued());
}

TEST(FrameBatch, AfterTheStartAFrameAskedForIsPaintedOnceBeforeTheAnswer) {
  AM_FrameBatch batch;
  batch.setWorkers(std::make_shared<AM_DrawWorkers>(3));
  std::vector<std::unique_ptr<CountingJob>> jobs;
  for (int i = 0; i < 12; ++i) jobs.push_back(std::make_unique<CountingJob>());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    batch.open();
    for (auto& job : jobs) {
      job->slow = true;
      job->painted = 0;
      ASSERT_TRUE(batch.queue(job.get()));
    }
    batch.start();
    EXPECT_FALSE(batch.queue(jobs[0].get()));  // closed by the start
    // The editor's drawing asks for the frames in queue order while the workers paint them
    // from the last: whoever has a frame, it is painted when the answer comes.
    for (std::size_t i = 0; i < jobs.size(); i += 2) {
      batch.paintNow(jobs[i].get());
      EXPECT_EQ(jobs[i]->painted.load(), 1) << i;
    }
    // A job going away after the start: a painting begun is waited for, and it is not painted
    // again.
    batch.drop(jobs[11].get());
    const std::int32_t dropped = jobs[11]->painted.load();
    EXPECT_LE(dropped, 1);
    EXPECT_EQ(batch.paint(), 0);
    EXPECT_EQ(jobs[11]->painted.load(), dropped);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(jobs[i]->painted.load(), 1) << i;
    for (auto& job : jobs) EXPECT_FALSE(job->isQueued());
  }

  // Frames that throw, on a worker or on the editor thread, are counted; the others are painted.
  batch.open();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i]->slow = false;
    jobs[i]->throws = i % 4 == 1;
    jobs[i]->painted = 0;
    ASSERT_TRUE(batch.queue(jobs[i].get()));
  }
  batch.start();
  batch.paintNow(jobs[1].get());
  EXPECT_EQ(batch.paint(), 3);
  for (auto& job : jobs) EXPECT_EQ(job->painted.load(), 1);
}

}  // namespace
}  // namespace draw_workers_test_cpp
