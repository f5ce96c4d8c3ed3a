/*
 * Sets up, moves and returns the ring that process() runs over. A null mBuffer marks an empty
 * line, and the delay, size, mask and position are then 0 too. Call allocate before setDelay:
 * allocate resets the delay to its longest, and setDelay limits the length by the current mask.
 */
#include "AM_SampleDelay.h"

#include <algorithm>
#include <utility>

#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"

AM_SampleDelay::~AM_SampleDelay() { free(); }

// The source is left empty, so its destructor has nothing to return.
AM_SampleDelay::AM_SampleDelay(AM_SampleDelay&& other) noexcept
    : mBuffer(std::exchange(other.mBuffer, nullptr)),
      mDelayLength(std::exchange(other.mDelayLength, 0)),
      mSize(std::exchange(other.mSize, 0)),
      mMask(std::exchange(other.mMask, 0)),
      mWritePosition(std::exchange(other.mWritePosition, 0)),
      mAllocated(std::exchange(other.mAllocated, false)) {}

AM_SampleDelay& AM_SampleDelay::operator=(AM_SampleDelay&& other) noexcept {
  if (this != &other) {
    free();
    mBuffer = std::exchange(other.mBuffer, nullptr);
    mDelayLength = std::exchange(other.mDelayLength, 0);
    mSize = std::exchange(other.mSize, 0);
    mMask = std::exchange(other.mMask, 0);
    mWritePosition = std::exchange(other.mWritePosition, 0);
    mAllocated = std::exchange(other.mAllocated, false);
  }
  return *this;
}

bool AM_SampleDelay::allocate(std::int32_t n) {
  // Any other size would make the mask skip parts of the ring or, for 0, point outside it.
  if (n < 1 || n > kMaxSize || (n & (n - 1)) != 0) {
    AM_STD::debugPrintf("ALERT! sampleDelay::allocate(): size (%d) is not a power of two", n);
    return false;
  }
  auto* ring = static_cast<float*>(AM_TRACKED_ALLOC(std::uint64_t(n) * sizeof(float)));
  std::fill(ring, ring + n, 0.0f);
  // Must come before the assignments below, because it clears the same fields.
  free();
  mBuffer = ring;
  mDelayLength = n - 1;
  mSize = n;
  mMask = n - 1;
  mWritePosition = 0;
  mAllocated = true;
  return true;
}

void AM_SampleDelay::setDelay(std::int32_t length) {
  // With a ring of 8 the mask is 7, so a length of 9 becomes 7. That still works because process()
  // reads the slot before overwriting it, giving the input of 8 samples earlier.
  if (length > mMask) {
    AM_STD::debugPrintf("ALERT! sampleDelay::set(): inLen (%d) >= mask (%d)", length, mMask);
    length = mMask;
  } else if (length < 0) {
    AM_STD::debugPrintf("ALERT! sampleDelay::set(): inLen (%d) < 0", length);
    length = 0;
  }
  mDelayLength = length;
}

void AM_SampleDelay::free() {
  if (!mBuffer) return;
  AM_TRACKED_FREE(mBuffer);
  mBuffer = nullptr;
  mDelayLength = 0;
  mSize = 0;
  mMask = 0;
  mWritePosition = 0;
  mAllocated = false;
}
