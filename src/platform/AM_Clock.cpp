/*
 * Reads the system's monotonic time as one nanosecond count and keeps the clock in use in a
 * replaceable slot.
 */
#include "AM_Clock.h"

#include <time.h>

#include "AM_ServiceSlot.h"

namespace AM_Platform {

std::uint64_t MonotonicClock::ticks() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 2 s and 5 ns give 2000000005.
  return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
}

namespace {
ServiceSlot<Clock, &madeOnFirstUse<MonotonicClock>> gClock;
}  // namespace

Clock& systemClock() { return gClock.get(); }

void installClock(Clock* c) { gClock.install(c); }

}  // namespace AM_Platform
