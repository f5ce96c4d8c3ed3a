// Objects on several threads, made at the same moment (the first to need the process's plans
// among them), transform at every order at the same time and get, bit for bit, what one object
// alone gets. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "AM_FFT.h"
#include "UniformNoise.h"

namespace fft_threads_test_cpp {
namespace {

constexpr int kThreads = 3;
// Enough rounds that the threads' transforms of one order overlap many times.
constexpr int kRounds = 32;

// Every order's spectrum of the thread's own noise, then that spectrum transformed back, one
// after another in one vector.
std::vector<float> transformEveryOrder(AM_FFT& fft, unsigned seed) {
  std::vector<float> results;
  for (int order = AM_FFT::kMinOrder; order <= AM_FFT::kMaxOrder; ++order) {
    std::vector<float> data = trx_test::uniformNoise(1 << order, seed + unsigned(order));
    if (!fft.forwardReal(order, data.data(), nullptr)) return {};
    results.insert(results.end(), data.begin(), data.end());
    if (!fft.inverseReal(order, data.data(), nullptr)) return {};
    results.insert(results.end(), data.begin(), data.end());
  }
  return results;
}

TEST(FFTThreads, ObjectsOnSeveralThreadsShareThePlansAndGetTheirOwnResults) {
  std::vector<std::vector<float>> got(kThreads * kRounds);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      AM_FFT fft;
      for (int round = 0; round < kRounds; ++round)
        got[std::size_t(t * kRounds + round)] = transformEveryOrder(fft, unsigned(100 * t));
    });
  for (std::thread& thread : threads) thread.join();

  AM_FFT alone;
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<float> expected = transformEveryOrder(alone, unsigned(100 * t));
    ASSERT_FALSE(expected.empty());
    for (int round = 0; round < kRounds; ++round) {
      const std::vector<float>& result = got[std::size_t(t * kRounds + round)];
      ASSERT_EQ(result.size(), expected.size()) << "thread " << t << " round " << round;
      std::size_t differing = 0;
      for (std::size_t i = 0; i < result.size(); ++i) differing += result[i] != expected[i];
      EXPECT_EQ(differing, 0u) << "thread " << t << " round " << round;
    }
  }
}

}  // namespace
}  // namespace fft_threads_test_cpp
