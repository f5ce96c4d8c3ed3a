#include "AM_MidiEventBuffer.h"

#include <algorithm>

#include "AM_RealtimeLog.h"

void AM_MidiEventBuffer::lock() {
  std::int64_t expected = 0;
  while (!mLock.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                      std::memory_order_relaxed))
    expected = 0;
}

bool AM_MidiEventBuffer::push(const AM_MidiEvent& event) {
  lock();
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
  lock();
  const std::int32_t count = std::min(mWriteCount.load(std::memory_order_relaxed), kCapacity);
  mReadBegin = mArrays[mWriteSide];
  mReadEnd = mReadBegin + count;
  mWriteSide ^= 1;
  mWriteCount.store(0, std::memory_order_relaxed);
  unlock();
}

void AM_MidiEventBuffer::sortReadRange() { sortMidiEvents(mReadBegin, readCount(), mScratch); }
