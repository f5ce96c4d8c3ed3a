#include "AM_MidiEventBuffer.h"

#include <algorithm>
#include <thread>

#include "AM_DebugLog.h"
#include "AM_RealtimeLog.h"

namespace {

// Waits out one read of a taken lock: the pause hint lets the core's other hardware thread run
// and keeps the read loop from flooding the memory system.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#endif
}

// A holder keeps the lock for a few stores: a producer that has read it taken this many times
// is more likely waiting for a holder that lost its core than for those stores.
constexpr int kPausesBeforeYield = 64;

}  // namespace

void AM_MidiEventBuffer::lock(Waiter waiter) {
  const bool swapping = waiter == Waiter::kSwap;
  if (swapping) mSwapWaiting.store(true, std::memory_order_relaxed);
  for (int reads = 0;; ++reads) {
    const bool mayTry = swapping || !mSwapWaiting.load(std::memory_order_relaxed);
    if (mayTry && tryLock()) break;
    if (waiter == Waiter::kProducer && reads >= kPausesBeforeYield)
      std::this_thread::yield();
    else
      spinPause();
  }
  if (swapping) mSwapWaiting.store(false, std::memory_order_relaxed);
}

bool AM_MidiEventBuffer::push(const AM_MidiEvent& event) {
  // The thread is looked up only when the push has to wait: the uncontended push stays a few
  // stores.
  if (mSwapWaiting.load(std::memory_order_relaxed) || !tryLock())
    lock(AM_STD::isRealtimeThread() ? Waiter::kRealtimeProducer : Waiter::kProducer);
  const std::int32_t position = mWriteCount.fetch_add(1, std::memory_order_relaxed);
  const bool stored = position < kCapacity;
  if (stored) {
    AM_MidiEvent& slot = mArrays[mWriteSide][position];
    slot.type = event.type;
    slot.id = event.id;
    slot.value1 = event.value1;
    slot.value2 = event.value2;
    slot.time = event.time;
  } else {
    // Undo the claim so the count cannot wrap however many events a full block refuses.
    mWriteCount.store(kCapacity, std::memory_order_relaxed);
  }
  unlock();
  if (!stored) {
    auto& log = AM_STD::RealtimeLog::shared();
    log.post("BAD! difference between write and after-write pointer %d", kCapacity - position);
    log.post("AM_MidiEvent( type %d, id %d, field1 %f, field2 %f, timestamp %d ) ", event.type,
             event.id, double(event.value1), double(event.value2), event.time);
  }
  return stored;
}

void AM_MidiEventBuffer::swap() {
  if (!tryLock()) lock(Waiter::kSwap);
  const std::int32_t count = std::min(mWriteCount.load(std::memory_order_relaxed), kCapacity);
  mReadBegin = mArrays[mWriteSide];
  mReadEnd = mReadBegin + count;
  mWriteSide ^= 1;
  mWriteCount.store(0, std::memory_order_relaxed);
  unlock();
}

void AM_MidiEventBuffer::sortReadRange() { sortMidiEvents(mReadBegin, readCount(), mScratch); }
