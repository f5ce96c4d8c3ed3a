/*
 * Checks a fixed-size message ring that threads post formatted text to and a later drain writes to
 * the debug log. LogCapture collects what reaches the log, so a test can tell a message still
 * queued from one written. A thread inside a RealtimeThreadScope has its debugPrintf calls held in
 * the shared ring, while other threads write directly. The remaining tests cover a full ring,
 * messages too long or badly formatted, and several producers racing one drain.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_RealtimeLog.h"
#include "LogCapture.h"

namespace realtime_log_test_cpp {
namespace {

TEST(RealtimeLog, DrainWritesQueuedMessagesInOrder) {
  trx_test::LogCapture log;
  AM_STD::RealtimeLog ring;
  EXPECT_TRUE(ring.post("ALERT render %d took %d ms", 3, 2100));
  EXPECT_TRUE(ring.post("second"));
  EXPECT_EQ(log.text(), "");  // nothing is written until a drain
  EXPECT_EQ(ring.drain(), 2);
  EXPECT_EQ(log.text(), "ALERT render 3 took 2100 ms\nsecond\n");
  EXPECT_EQ(ring.drain(), 0);
}

TEST(RealtimeLog, DebugLogOfARealtimeThreadWaitsInTheSharedRing) {
  trx_test::LogCapture log;
  // The shared ring outlives each test, so it is emptied first; the drain count of 1 at the end
  // then covers only this test's message.
  AM_STD::RealtimeLog::shared().drain();
  {
    AM_STD::RealtimeThreadScope audio;
    { AM_STD::RealtimeThreadScope nested; }
    EXPECT_TRUE(AM_STD::isRealtimeThread()) << "an inner scope keeps the outer one's mark";
    AM_STD::debugPrintf("from the audio thread %d", 7);
    // Another thread still writes at once.
    std::thread([] { AM_STD::debugPrintf("from a host thread"); }).join();
  }
  EXPECT_FALSE(AM_STD::isRealtimeThread());
  EXPECT_EQ(log.text(), "from a host thread\n");
  EXPECT_EQ(AM_STD::RealtimeLog::shared().drain(), 1);
  EXPECT_EQ(log.text(), "from a host thread\nfrom the audio thread 7\n");
}

TEST(RealtimeLog, ManyAudioThreadsAtOnceAreEachMarkedAndNoOtherIs) {
  // Hosts render on pools of threads, and new ones may join at any time: every thread inside a
  // scope is marked while it is, the rest never.
  constexpr int kThreads = 32;
  std::atomic<int> inside{0}, wrong{0};
  std::atomic<bool> leave{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        AM_STD::RealtimeThreadScope audio;
        if (!AM_STD::isRealtimeThread()) wrong.fetch_add(1);
        // Only the first round waits, which holds all 32 scopes open together; the other 19 rounds
        // enter and leave freely, so a mark must also come back after it was cleared.
        if (round == 0) {
          inside.fetch_add(1);
          while (!leave.load()) std::this_thread::yield();  // all inside at once
        }
      }
      if (AM_STD::isRealtimeThread()) wrong.fetch_add(1);
    });
  while (inside.load() < kThreads) std::this_thread::yield();
  EXPECT_FALSE(AM_STD::isRealtimeThread()) << "a thread outside every scope";
  // A thread started while 32 others are marked must begin unmarked, so this runs before leave is
  // set.
  std::thread([&] {
    if (AM_STD::isRealtimeThread()) wrong.fetch_add(1);
  }).join();
  leave.store(true);
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(RealtimeLog, FullRingDropsAndReportsTheLoss) {
  trx_test::LogCapture log;
  AM_STD::RealtimeLog ring;
  for (std::size_t i = 0; i < AM_STD::RealtimeLog::kSlots; ++i)
    ASSERT_TRUE(ring.post("m %d", int(i)));
  EXPECT_FALSE(ring.post("lost"));
  EXPECT_FALSE(ring.post("lost"));
  EXPECT_EQ(ring.droppedCount(), 2u);
  // The count covers the queued messages alone, not the warning line or the two lost posts.
  EXPECT_EQ(ring.drain(), int(AM_STD::RealtimeLog::kSlots));
  EXPECT_TRUE(log.contains("WARNING 2 real-time log messages were dropped"));
  EXPECT_TRUE(ring.post("room again"));
}

TEST(RealtimeLog, LongAndBrokenFormatsStayInTheirSlot) {
  trx_test::LogCapture log;
  AM_STD::RealtimeLog ring;
  const std::string longText(1000, 'z');
  ring.post("%s", longText);
  ring.post("missing %d");
  ring.drain();
  const std::string text = log.text();
  // Of the 1000 characters exactly 255 survive: a run of 255 is found and a run of 256 is not.
  EXPECT_NE(text.find(std::string(255, 'z')), std::string::npos);
  EXPECT_EQ(text.find(std::string(256, 'z')), std::string::npos);
  EXPECT_TRUE(log.contains("[log format error: Error in getNextInt] missing %d"));
}

TEST(RealtimeLog, ManyProducersAndADrainingThreadLoseNothingThatFits) {
  trx_test::LogCapture log;
  AM_STD::RealtimeLog ring;
  constexpr int kThreads = 4, kEach = 500;
  std::atomic<int> posted{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (ring.post("t%d-%d", t, i)) posted.fetch_add(1);
    });
  int drained = 0;
  std::thread consumer([&] {
    while (!done.load()) drained += ring.drain();
    // Producers are joined before done is set, so this last drain picks up whatever arrived after
    // the loop's final pass.
    drained += ring.drain();
  });
  for (auto& p : producers) p.join();
  done = true;
  consumer.join();
  EXPECT_EQ(drained, posted.load());
  // Each of the 4 x 500 = 2000 posts either succeeded or was dropped, which needs droppedCount to
  // keep its total across drains.
  EXPECT_EQ(posted.load() + int(ring.droppedCount()), kThreads * kEach);
}

}  // namespace
}  // namespace realtime_log_test_cpp
