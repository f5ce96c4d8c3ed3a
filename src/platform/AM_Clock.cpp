#include "AM_Clock.h"

#include <time.h>

namespace AM_Platform {

std::uint64_t MonotonicClock::ticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
}

namespace {
MonotonicClock& monotonicClock() {
  static auto* clock = new MonotonicClock;  // never destroyed, usable during teardown
  return *clock;
}
std::atomic<Clock*> gClock{nullptr};
}  // namespace

Clock& systemClock() {
  Clock* c = gClock.load(std::memory_order_acquire);
  return c ? *c : monotonicClock();
}

void installClock(Clock* c) { gClock.store(c, std::memory_order_release); }

}  // namespace AM_Platform
