/*
 * Keeps pending indices in a small locked table served by entry position, not by age: an index
 * pushed later into a low entry is popped before older ones above it.
 */
#include "AM_ComplexUpdateQueue.h"

void AM_ComplexUpdateQueue::push(std::int32_t index) {
  std::lock_guard<std::mutex> guard(mLock);
  std::int32_t empty = -1;
  for (std::int32_t i = 0; i < kSize; ++i) {
    if (mEntries[i] == index) return;
    if (mEntries[i] == 0 && empty < 0) empty = i;
  }
  mEntries[empty >= 0 ? empty : 0] = index;
}

std::int32_t AM_ComplexUpdateQueue::pop() {
  std::lock_guard<std::mutex> guard(mLock);
  for (auto& entry : mEntries) {
    if (entry != 0) {
      const std::int32_t index = entry;
      entry = 0;
      return index;
    }
  }
  return 0;
}
