/*
 * Turns a host's idle, timer and descriptor calls into event pumping and editor steps; mLastStep
 * is shared, so idle waits out kPeriodNs after a timer's step too.
 */
#include "AM_EditorDrive.h"

#include "AM_Clock.h"

std::int64_t AM_EditorDrive::nowNs() {
  auto& clock = AM_Platform::systemClock();
  const std::uint64_t ticks = clock.ticks(), frequency = clock.frequency();
  // Whole seconds and the remainder are scaled apart, as ticks times 1000000000 would overflow 64
  // bits after about 18 seconds at 1 GHz.
  return std::int64_t(ticks / frequency * 1000000000ull +
                      ticks % frequency * 1000000000ull / frequency);
}
void AM_EditorDrive::idle() {
  mPump.processEvents();
  const std::int64_t now = nowNs();
  if (!mStepped || now - mLastStep >= kPeriodNs) step(now);
}

void AM_EditorDrive::timerTick(bool descriptorWatched) {
  if (descriptorWatched && ++mTicksSinceRead < kWatchedReadTicks) {
    mPump.processQueuedEvents();
  } else {
    mTicksSinceRead = 0;
    mPump.processEvents();
  }
  step(nowNs());
}

void AM_EditorDrive::descriptorReady() { mPump.processEvents(); }

void AM_EditorDrive::step(std::int64_t now) {
  // Stamped before the step: a step that pumps the host again does not step twice.
  mLastStep = now;
  mStepped = true;
  mPump.timerStep();
}
