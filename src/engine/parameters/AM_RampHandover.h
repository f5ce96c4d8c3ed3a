#pragma once
// AM_RampHandover: hands new targets of smoothed parameters from the threads that set them to
// the audio thread that ramps them, without locks.
//
// Each smoothed parameter has a slot. A setter posts the slot's latest target (and whether it is
// to be taken at once) and queues the slot unless it is already queued; the audio thread takes
// queued slots at the start of each block and reads the latest posted target. A slot is in the
// queue at most once, so a queue as long as the slot count never overflows and posting never
// waits. Later posts before the audio thread runs simply replace earlier ones.
//
//   handover.attach(memory, slots);          // set-up: memory of bytesFor(slots), zeroed
//   handover.post(slot, 100.f, false);       // [any]
//   while (handover.take(slot, target, immediate)) { ... }   // [audio]
//
// Thread: post, postedTarget and isRunning [any], from any number of threads; take and
// setRunning [audio], one consumer. attach runs before any of them.
#include <atomic>
#include <cstddef>
#include <cstdint>

class AM_RampHandover {
 public:
  // Bytes of memory attach needs for this many slots (16-byte aligned pieces).
  static std::size_t bytesFor(std::int32_t slots);
  // Lays the handover out in memory (at least bytesFor(slots) bytes, 16-byte aligned).
  void attach(void* memory, std::int32_t slots);

  std::int32_t slotCount() const { return mSlots; }

  // [any] Records the slot's new target and queues the slot for the audio thread.
  void post(std::int32_t slot, float target, bool immediate);
  // [any] The target posted last for the slot (0 before any post).
  float postedTarget(std::int32_t slot) const;
  // [any] Whether the audio thread has a ramp running for the slot.
  bool isRunning(std::int32_t slot) const;

  // [audio] The next queued slot with its latest target; false when none is queued.
  bool take(std::int32_t& slot, float& target, bool& immediate);
  // [audio] Marks the slot's ramp as running or idle.
  void setRunning(std::int32_t slot, bool running);

 private:
  struct Cell {
    std::atomic<std::uint64_t> sequence;
    std::int32_t slot;
  };

  bool enqueue(std::int32_t slot);

  std::int32_t mSlots = 0;
  std::uint64_t mMask = 0;
  Cell* mCells = nullptr;                           // capacity: a power of two >= slots
  std::atomic<std::uint64_t>* mCommands = nullptr;  // per slot: target bits | immediate << 32
  std::atomic<std::uint32_t>* mQueued = nullptr;    // per slot: 1 while in the queue
  std::atomic<std::uint32_t>* mRunning = nullptr;   // per slot: 1 while a ramp runs
  std::atomic<std::uint64_t>* mEnqueuePos = nullptr;
  std::atomic<std::uint64_t>* mDequeuePos = nullptr;
};
