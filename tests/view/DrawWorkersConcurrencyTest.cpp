// The draw workers under ThreadSanitizer: what the caller wrote before a run is what the tasks
// read, and what the tasks wrote is what the caller reads after it, run after run; and editors'
// threads acquiring, running on and letting go of the process pool at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AM_DrawWorkers.h"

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

}  // namespace
}  // namespace draw_workers_concurrency_test_cpp
