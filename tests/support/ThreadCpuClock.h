#pragma once
// The processor time of the calling thread as a std::chrono clock, for limits that guard against
// work that grows too fast with its input (a quadratic scan): other programs on a loaded machine
// stretch the time on the wall, not the work the thread does.
//
//   const auto start = trx_test::ThreadCpuClock::now();
//   parse(megabytes);
//   EXPECT_LT(trx_test::ThreadCpuClock::now() - start, std::chrono::seconds(20));
#include <time.h>

#include <chrono>

namespace trx_test {

struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static constexpr bool is_steady = true;

  static time_point now() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
  }
};

}  // namespace trx_test
