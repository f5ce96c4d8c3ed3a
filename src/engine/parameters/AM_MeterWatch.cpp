/*
 * Sets a meter watch's list and period; restarting keeps a period that was set earlier.
 */
#include "AM_MeterWatch.h"

void AM_MeterWatch::start(const std::vector<std::int32_t>& meterIndices) {
  mIndices = meterIndices;
  mLastValues.assign(mIndices.size(), 0.f);
  if (mPeriod <= 0) mPeriod = kDefaultPeriod;
  mCounter = 0;
}

void AM_MeterWatch::setPeriod(std::int32_t frames) { mPeriod = frames < 1 ? 1 : frames; }
