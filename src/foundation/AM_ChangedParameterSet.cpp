/*
 * Keeps the change marks as bits in 64-bit words, with an atomic count that says which of them are
 * valid. Marking threads load the count first and touch only the words below it, so resize
 * publishes the count last. markAll and empty mask off the bits past the count in the final word.
 */
#include "AM_ChangedParameterSet.h"

bool AM_ChangedParameterSet::resize(std::int32_t count) {
  if (count < 0) count = 0;
  if (mCapacity < 0) {
    const std::int32_t words = (count + 63) / 64;
    mBits = std::make_unique<std::atomic<std::uint64_t>[]>(static_cast<std::size_t>(words));
    for (std::int32_t w = 0; w < words; ++w) mBits[static_cast<std::size_t>(w)].store(0);
    mCapacity = count;
    // The release store pairs with the acquire load in size(): a thread that sees the new count
    // also sees the allocated, zeroed words.
    mCount.store(count, std::memory_order_release);
    return true;
  }
  if (count > mCapacity) return false;
  // Hide the indices first, then clear: a marker that still saw the old count only leaves a
  // stray bit, which at worst pushes a parameter's current value once more.
  mCount.store(0, std::memory_order_release);
  for (std::int32_t w = 0; w * 64 < mCapacity; ++w)
    mBits[static_cast<std::size_t>(w)].store(0, std::memory_order_relaxed);
  mCount.store(count, std::memory_order_release);
  return true;
}

bool AM_ChangedParameterSet::mark(std::int32_t index) {
  if (index < 0 || index >= size()) return false;
  // Index 70 sets bit 6 of word 1.
  mBits[static_cast<std::size_t>(index / 64)].fetch_or(std::uint64_t{1} << (index % 64),
                                                       std::memory_order_release);
  return true;
}

void AM_ChangedParameterSet::markAll() {
  const std::int32_t count = size();
  for (std::int32_t w = 0; w * 64 < count; ++w)
    mBits[static_cast<std::size_t>(w)].fetch_or(wordMask(count, w), std::memory_order_release);
}

bool AM_ChangedParameterSet::empty() const {
  const std::int32_t count = size();
  for (std::int32_t w = 0; w * 64 < count; ++w)
    if ((mBits[static_cast<std::size_t>(w)].load(std::memory_order_acquire) & wordMask(count, w)) !=
        0)
      return false;
  return true;
}
