// The draw workers under ThreadSanitizer: what the caller wrote before a run is what the tasks
// read, and what the tasks wrote is what the caller reads after it, run after run; editors'
// threads acquiring, running on and letting go of the process pool at once; and a started frame
// batch whose frames the editor thread reads one by one as it asks for them (paintNow) while the
// workers paint the others.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AM_DrawWorkers.h"
#include "AM_FrameBatch.h"

namespace draw_workers_concurrency_test_cpp {
namespace {

TEST(DrawWorkersConcurrency, TasksSeeTheCallersDataAndTheCallerSeesTheirs) {
  AM_DrawWorkers pool(3);
  std::vector<std::int64_t> input(257), output(257);
  for (int round = 0; round < 200; ++round) {
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::int64_t(i) * round;
    const auto task = [&](std::int32_t i) { output[std::size_t(i)] = input[std::size_t(i)] + 1; };
    ASSERT_EQ(pool.run(std::int32_t(input.size()), task), 0);
    for (std::size_t i = 0; i < output.size(); ++i)
      ASSERT_EQ(output[i], std::int64_t(i) * round + 1) << "round " << round;
  }
}

TEST(DrawWorkersConcurrency, EditorsOnSeveralThreadsShareThePoolAndLetItGo) {
  std::atomic<std::int64_t> sum{0};
  std::vector<std::thread> editors;
  for (int e = 0; e < 4; ++e)
    editors.emplace_back([&sum] {
      for (int round = 0; round < 40; ++round) {
        std::shared_ptr<AM_DrawWorkers> pool = AM_DrawWorkers::acquire();
        std::vector<std::int32_t> slots(16, 0);
        const auto task = [&](std::int32_t i) { slots[std::size_t(i)] = i + 1; };
        // A run another thread has under way is not waited for: this one runs alone.
        EXPECT_EQ(pool->run(16, task), 0);
        for (std::int32_t v : slots) sum.fetch_add(v);
      }
    });
  for (std::thread& editor : editors) editor.join();
  EXPECT_EQ(sum.load(), 4 * 40 * (16 * 17 / 2));
}

// A frame of 4 KB that its painting fills with the round's byte.
struct ByteFrame final : AM_FrameJob {
  void paintQueuedFrame() override {
    for (std::uint8_t& b : pixels) b = std::uint8_t(round);
  }
  std::int32_t round = 0;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(4096, 0);
};

TEST(DrawWorkersConcurrency, AStartedBatchsFramesAreReadWhenAskedForWhileTheWorkersPaint) {
  AM_FrameBatch batch;
  batch.setWorkers(std::make_shared<AM_DrawWorkers>(3));
  std::vector<std::unique_ptr<ByteFrame>> frames;
  for (int i = 0; i < 24; ++i) frames.push_back(std::make_unique<ByteFrame>());
  for (std::int32_t round = 1; round <= 60; ++round) {
    batch.open();
    for (auto& frame : frames) {
      frame->round = round;
      ASSERT_TRUE(batch.queue(frame.get()));
    }
    batch.start();
    // The drawing reaches the first half; the rest is read after the batch's paint.
    for (std::size_t i = 0; i < frames.size() / 2; ++i) {
      batch.paintNow(frames[i].get());
      ASSERT_EQ(frames[i]->pixels[std::size_t(round) % 4096], std::uint8_t(round)) << i;
    }
    ASSERT_EQ(batch.paint(), 0);
    for (auto& frame : frames) ASSERT_EQ(frame->pixels.back(), std::uint8_t(round));
  }
}

}  // namespace
}  // namespace draw_workers_concurrency_test_cpp
