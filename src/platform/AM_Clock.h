#pragma once
// The performance counter: a monotonic tick count and its frequency. Linux: clock_gettime
// with CLOCK_MONOTONIC in nanoseconds. Tests install a fake whose ticks they set.
#include <atomic>
#include <cstdint>

namespace AM_Platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // [any] Monotonic ticks since an arbitrary start.
  virtual std::uint64_t ticks() = 0;
  // [any] Ticks per second.
  virtual std::uint64_t frequency() = 0;
};

class MonotonicClock final : public Clock {
 public:
  std::uint64_t ticks() override;
  std::uint64_t frequency() override { return 1000000000ull; }
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint64_t frequency = 1000000ull) : mFrequency(frequency) {}
  std::uint64_t ticks() override { return mTicks.load(); }
  std::uint64_t frequency() override { return mFrequency; }
  void set(std::uint64_t ticks) { mTicks = ticks; }
  void advance(std::uint64_t ticks) { mTicks += ticks; }

 private:
  std::uint64_t mFrequency;
  std::atomic<std::uint64_t> mTicks{0};
};

// [any] The clock in use.
Clock& systemClock();
// [any] Installs a clock (not owned); null restores the monotonic clock.
void installClock(Clock* clock);

}  // namespace AM_Platform
