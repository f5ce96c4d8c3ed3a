#include "AM_Clock.h"

#include <time.h>

namespace AM_Platform {

std::uint64_t MonotonicClock::ticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
}

namespace {
MonotonicClock gMonotonic;
std::atomic<Clock*> gClock{nullptr};
}  // namespace

Clock& systemClock() {
  Clock* c = gClock.load(std::memory_order_acquire);
  return c ? *c : gMonotonic;
}

void installClock(Clock* c) { gClock.store(c, std::memory_order_release); }

}  // namespace AM_Platform
