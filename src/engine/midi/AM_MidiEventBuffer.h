#pragma once
// AM_MidiEventBuffer: the engine's MIDI intake, a double buffer of two 3072-event arrays.
// Any thread pushes into the write side; once per host block the render path swaps the sides
// and reads the events of the block from the read side, sorted by time.
//
//   buffer.push(AM_MidiEvent(0, channel, 60.f, 100.f, 12));   // [any]
//   buffer.swap();                                             // [audio], once per block
//   buffer.sortReadRange();                                    // [audio]
//   for (AM_MidiEvent* e = buffer.readBegin(); e != buffer.readEnd(); ++e) ...
//
// The only synchronisation is a spin lock held for a few stores by push and swap. Waiters read
// the lock until it looks free and only then try to take it, so that they do not keep pulling
// its cache line away from the holder. A swap that finds the lock taken says so, and producers
// hold back until it is done: however many threads push, the swap waits only for the push under
// way. A waiting producer that is not a real-time thread (no AM_STD::RealtimeThreadScope) pauses
// between reads and, after a while, yields its core, so that a holder that lost its core gets to
// run. The audio side (swap, and push from a thread inside a real-time scope) never yields or
// sleeps: it spins with the pause hint, and swap always swaps. A full write side drops the event
// (and logs it through the real-time log), it never grows: nothing here allocates.
//
// Units: event times in frames from the start of the block being rendered.
// Thread: push [any]; swap, sortReadRange and the read range [audio] only.
#include <atomic>
#include <cstdint>

#include "AM_MidiEvent.h"

class AM_MidiEventBuffer {
 public:
  static constexpr std::int32_t kCapacity = 3072;

  AM_MidiEventBuffer() = default;
  AM_MidiEventBuffer(const AM_MidiEventBuffer&) = delete;
  AM_MidiEventBuffer& operator=(const AM_MidiEventBuffer&) = delete;

  // [any] Stores the event on the write side; false when the side already holds 3072 events
  // (the event is lost; "BAD! difference between write and after-write pointer %d" and the event
  // are logged).
  bool push(const AM_MidiEvent& event);
  // [audio] The events pushed since the last swap become the read range; the other array
  // becomes the (empty) write side.
  void swap();
  // [audio] Orders the read range by time; equal times keep their push order.
  void sortReadRange();

  // [audio] The read range of the current block.
  AM_MidiEvent* readBegin() { return mReadBegin; }
  AM_MidiEvent* readEnd() { return mReadEnd; }
  std::int32_t readCount() const { return std::int32_t(mReadEnd - mReadBegin); }

 private:
  // Who waits for the lock: the swap is let in first and never leaves its core; a producer
  // steps aside while the swap waits, and yields its core after a while unless it is a
  // real-time thread.
  enum class Waiter { kSwap, kRealtimeProducer, kProducer };
  void lock(Waiter waiter);
  bool tryLock() {
    return !mLock.load(std::memory_order_relaxed) &&
           !mLock.exchange(true, std::memory_order_acquire);
  }
  void unlock() { mLock.store(false, std::memory_order_release); }

  AM_MidiEvent mArrays[2][kCapacity];
  AM_MidiEvent mScratch[kCapacity];
  std::int32_t mWriteSide = 1;  // the read side is the other one
  AM_MidiEvent* mReadBegin = mArrays[0];
  AM_MidiEvent* mReadEnd = mArrays[0];
  // The number of records claimed on the write side; it may run past the capacity, readers take
  // the smaller of the two.
  std::atomic<std::int32_t> mWriteCount{0};
  std::atomic<bool> mLock{false};
  // Set while the swap waits for the lock: producers hold back, so that the swap waits only for
  // the push under way.
  std::atomic<bool> mSwapWaiting{false};
};
