/*
 * Compares a process-wide generator with its recurrence, replayed in two local 32-bit words. Both
 * tests reset the shared state before drawing from it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

#include "ProcessRandom.h"

namespace process_random_test_cpp {
namespace {

TEST(ProcessRandom, StepsFromZeroByTheFixedRecurrence) {
  ProcessRandom::resetForTesting();
  std::uint32_t w0 = 0, w1 = 0;
  for (int k = 0; k < 5; ++k) {
    w1 += 0x3336A4C3u;
    // The second word advances first, so step one from zero gives 0x3336A4C3 and then 0x333F69F2.
    w0 = (w0 ^ 0x8C52Fu) + w1;
    EXPECT_EQ(ProcessRandom::step(), w0);
    EXPECT_EQ(ProcessRandom::word1(), w1);
  }
  const float u = ProcessRandom::nextUnit();
  w1 += 0x3336A4C3u;
  w0 = (w0 ^ 0x8C52Fu) + w1;
  // Low bits fill the mantissa of a float in [1, 2); subtracting 1 moves it to [0, 1).
  EXPECT_EQ(u, std::bit_cast<float>(0x3F800000u | (w0 & 0x7FFFFFu)) - 1.0f);
}

TEST(ProcessRandom, UnitValuesStayInsideTheRangeWhileThreadsStepTogether) {
  ProcessRandom::resetForTesting();
  std::vector<std::thread> threads;
  std::vector<int> outside(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &outside] {
      for (int k = 0; k < 20000; ++k) {
        const float u = ProcessRandom::nextUnit();
        // Negating the range test also counts a NaN as outside.
        if (!(u >= 0.0f && u < 1.0f)) ++outside[std::size_t(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : outside) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace process_random_test_cpp
