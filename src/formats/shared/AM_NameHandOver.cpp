/*
 * Passes a name between two threads without a lock: post writes the bytes between two steps of
 * mSequence and then raises mPosted, and take lowers mPosted and copies until the count is even
 * and unchanged.
 */
#include "AM_NameHandOver.h"

#include <thread>

namespace AM_Formats {

void AM_NameHandOver::post(const char* name) {
  const std::uint32_t sequence = mSequence.load(std::memory_order_relaxed);
  mSequence.store(sequence + 1, std::memory_order_relaxed);  // odd: being written
  // Orders the odd count before the bytes, so a reader that picks up a new byte also sees that the
  // count moved.
  std::atomic_thread_fence(std::memory_order_release);
  std::size_t n = 0;
  for (; name && name[n] && n + 1 < kCapacity; ++n)
    mText[n].store(name[n], std::memory_order_relaxed);
  mText[n].store(0, std::memory_order_relaxed);
  mSequence.store(sequence + 2, std::memory_order_release);
  mPosted.store(true, std::memory_order_release);
}

bool AM_NameHandOver::take(char (&out)[kCapacity]) {
  // The flag is cleared before the copy, so a post that lands during it raises the flag again for
  // the next take.
  if (!mPosted.exchange(false, std::memory_order_acq_rel)) return false;
  for (;;) {
    const std::uint32_t before = mSequence.load(std::memory_order_acquire);
    if (before & 1) {
      std::this_thread::yield();  // a post is under way: it ends without waiting for anyone
      continue;
    }
    for (std::size_t i = 0; i < kCapacity; ++i) out[i] = mText[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (mSequence.load(std::memory_order_relaxed) == before) break;
  }
  out[kCapacity - 1] = 0;
  return true;
}

}  // namespace AM_Formats
