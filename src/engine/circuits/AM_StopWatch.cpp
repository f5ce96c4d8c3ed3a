/*
 * Measures the time between a start and a stop and turns it into a load over a sliding window of
 * sample slots. startOrStop() first follows the links to the last watch, which alone holds the
 * times, the running flag and the sums; book() then updates the window and the load. Starts and
 * stops must alternate, as a repeated one is logged and ignored.
 */
#include "AM_StopWatch.h"

#include "AM_Clock.h"
#include "AM_DebugLog.h"
#include "AM_ProcessInfo.h"

AM_StopWatch::AM_StopWatch(AM_AudioMan* engine, const char* name) : AM_AudioObject(engine, name) {
  // Gives markRunning() a start time to measure from, as it sets only the flag.
  mStartTime.store(nowNanoseconds(), std::memory_order_relaxed);
}

AM_StopWatch::~AM_StopWatch() { AM_STD::debugPrintf("max CPU @ %s: %f", getName(), maxLoad()); }

std::int64_t AM_StopWatch::nowNanoseconds() {
  auto& clock = AM_Platform::systemClock();
  const std::uint64_t ticks = clock.ticks();
  const std::uint64_t frequency = clock.frequency();
  // Avoids a division by zero; the time then reads as 0.
  if (frequency == 0) return 0;
  // Whole seconds and the remainder apart: ticks × 1000000 alone would overflow after a
  // few hours of uptime with a nanosecond counter.
  const std::uint64_t micros =
      (ticks / frequency) * 1000000ull + (ticks % frequency) * 1000000ull / frequency;
  // Fractions of a microsecond are cut off: 25000003 ticks at 10 MHz give 2500000 microseconds.
  return std::int64_t(micros * 1000ull);
}

AM_StopWatch& AM_StopWatch::last() {
  AM_StopWatch* watch = this;
  while (watch->mLink) watch = watch->mLink;
  return *watch;
}

const AM_StopWatch& AM_StopWatch::last() const {
  const AM_StopWatch* watch = this;
  while (watch->mLink) watch = watch->mLink;
  return *watch;
}

// Walks the chain behind the proposed link; meeting this watch there, or as the link itself, means
// a ring. A null link passes and removes the present one.
bool AM_StopWatch::setLink(AM_StopWatch* link) {
  for (const AM_StopWatch* w = link; w; w = w->mLink) {
    if (w == this) {
      AM_STD::debugPrintf("StopWatch %s cannot link to %s: the watches would form a ring",
                          getName(), link->getName());
      return false;
    }
  }
  mLink = link;
  return true;
}

void AM_StopWatch::startOrStop(AM_StopWatch& watch, std::int32_t action, std::int32_t sampleCount,
                               double sampleRate) {
  AM_StopWatch& w = watch.last();
  if (action == kStart) {
    if (w.isRunning()) {
      AM_STD::debugPrintf("StopWatch %s started while running", w.getName());
      return;
    }
    w.mStartTime.store(nowNanoseconds(), std::memory_order_relaxed);
    w.mRunning.store(true, std::memory_order_release);
  } else if (action == kStop) {
    if (!w.isRunning()) {
      AM_STD::debugPrintf("StopWatch %s stopped while idle", w.getName());
      return;
    }
    w.mStopTime.store(nowNanoseconds(), std::memory_order_relaxed);
    w.mRunning.store(false, std::memory_order_release);
    // Without samples the stop time is still set, so elapsedNanoseconds() answers the new length
    // while the load stays as it was.
    if (sampleCount > 0) w.book(std::uint32_t(sampleCount), sampleRate);
  }
}

void AM_StopWatch::book(std::uint32_t sampleCount, double sampleRate) {
  // One slot per started 64 samples is retired; after a whole round every slot is empty, so
  // a longer measurement only moves the index.
  const std::uint32_t steps = (sampleCount - 1) / kSamplesPerSlot + 1;
  if (steps >= std::uint32_t(kSlotCount)) {
    mTimeSlots.fill(0);
    mSampleSlots.fill(0);
    mTimeSum = 0;
    mSampleSum = 0;
    mSlotIndex = std::int32_t((std::uint32_t(mSlotIndex) + steps) % kSlotCount);
  } else {
    for (std::uint32_t i = 0; i < steps; ++i) {
      if (++mSlotIndex == kSlotCount) mSlotIndex = 0;
      // Taking the retired slot out of the sums keeps them equal to the slots' totals without
      // adding up all 200.
      mTimeSum -= mTimeSlots[mSlotIndex];
      mSampleSum -= mSampleSlots[mSlotIndex];
      mTimeSlots[mSlotIndex] = 0;
      mSampleSlots[mSlotIndex] = 0;
    }
  }
  const std::int64_t elapsed =
      mStopTime.load(std::memory_order_relaxed) - mStartTime.load(std::memory_order_relaxed);
  mTimeSum += elapsed;
  // The whole measurement goes into the last slot reached, which was just emptied; the slots
  // passed on the way stay 0 and stand for its length in the window.
  mTimeSlots[mSlotIndex] = elapsed;
  mSampleSum += sampleCount;
  mSampleSlots[mSlotIndex] = sampleCount;
  if (mSampleSum == 0) return;
  // Microseconds per sample × samples per second / 10000 = percent of real time.
  const double load = double(mTimeSum) * 0.001 / double(mSampleSum) * (sampleRate / 10000.0);
  mLoad.store(load, std::memory_order_relaxed);
  if (load > maxLoad()) mMaxLoad.store(load, std::memory_order_relaxed);
}

// Reads the last watch of the chain, the one startOrStop() writes to.
std::int64_t AM_StopWatch::elapsedNanoseconds(const AM_StopWatch& watch) {
  const AM_StopWatch& w = watch.last();
  const std::int64_t start = w.mStartTime.load(std::memory_order_relaxed);
  if (w.mRunning.load(std::memory_order_acquire)) return nowNanoseconds() - start;
  return w.mStopTime.load(std::memory_order_relaxed) - start;
}

void AM_StopWatch::process(std::int32_t*, std::int32_t* count, CircuitEntry*,
                           AM_ProcessInfo* info) {
  // The count is in units of 16 frames, so 4 units book 64 samples; on a start the number is not
  // used.
  startOrStop(*this, mAction, *count * 16, info->sampleRateD);
}
