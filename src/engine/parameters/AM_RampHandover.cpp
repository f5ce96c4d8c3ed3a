/*
 * Combines a bounded lock-free queue of slot numbers with one word per slot that holds the newest
 * command. post writes the command first and then queues the slot if its queued flag was clear;
 * take removes a slot, clears the flag and only then reads the command, so several posts to a
 * waiting slot collapse into one. The running flags are independent of the queue. All arrays live
 * in the caller's memory block, which attach divides up in the sizes bytesFor adds up.
 */
#include "AM_RampHandover.h"

#include <bit>
#include <new>

namespace {

// Rounds up to a multiple of 16: 40 becomes 48, and 48 stays 48.
std::size_t rampAlign16(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }

// A power of two lets a queue position be turned into a cell index by masking. 5 slots give 8
// cells; a zero or negative count still gives 1.
std::uint64_t capacityFor(std::int32_t slots) {
  std::uint64_t capacity = 1;
  while (capacity < std::uint64_t(slots > 0 ? slots : 1)) capacity <<= 1;
  return capacity;
}

// The two queue positions sit on their own cache lines so that producers and the consumer do
// not share one.
constexpr std::size_t kPositionBytes = 128;

}  // namespace

// Has to count the same pieces as attach steps over, so change both together. With 16-byte cells,
// 5 slots need 256 + 128 + 48 + 64 = 496 bytes.
std::size_t AM_RampHandover::bytesFor(std::int32_t slots) {
  const std::size_t n = std::size_t(slots > 0 ? slots : 0);
  return 2 * kPositionBytes + rampAlign16(sizeof(Cell) * capacityFor(slots)) +
         rampAlign16(sizeof(std::atomic<std::uint64_t>) * n) +
         2 * rampAlign16(sizeof(std::atomic<std::uint32_t>) * n);
}

void AM_RampHandover::attach(void* memory, std::int32_t slots) {
  mSlots = slots > 0 ? slots : 0;
  const std::uint64_t capacity = capacityFor(slots);
  mMask = capacity - 1;
  auto* p = static_cast<std::uint8_t*>(memory);
  mEnqueuePos = new (p) std::atomic<std::uint64_t>(0);
  p += kPositionBytes;
  mDequeuePos = new (p) std::atomic<std::uint64_t>(0);
  p += kPositionBytes;
  mCells = reinterpret_cast<Cell*>(p);
  for (std::uint64_t i = 0; i < capacity; ++i) {
    // Sequence i in cell i means free for position i to enqueue, and not yet filled to take.
    new (&mCells[i].sequence) std::atomic<std::uint64_t>(i);
    mCells[i].slot = -1;
  }
  p += rampAlign16(sizeof(Cell) * capacity);
  mCommands = reinterpret_cast<std::atomic<std::uint64_t>*>(p);
  for (std::int32_t i = 0; i < mSlots; ++i) new (&mCommands[i]) std::atomic<std::uint64_t>(0);
  p += rampAlign16(sizeof(std::atomic<std::uint64_t>) * std::size_t(mSlots));
  mQueued = reinterpret_cast<std::atomic<std::uint32_t>*>(p);
  for (std::int32_t i = 0; i < mSlots; ++i) new (&mQueued[i]) std::atomic<std::uint32_t>(0);
  p += rampAlign16(sizeof(std::atomic<std::uint32_t>) * std::size_t(mSlots));
  mRunning = reinterpret_cast<std::atomic<std::uint32_t>*>(p);
  for (std::int32_t i = 0; i < mSlots; ++i) new (&mRunning[i]) std::atomic<std::uint32_t>(0);
}

void AM_RampHandover::post(std::int32_t slot, float target, bool immediate) {
  if (slot < 0 || slot >= mSlots) return;
  // Packing both values into one word keeps a reader from pairing one post's target with another's
  // immediate flag. Target 1.0 with immediate set becomes 0x13F800000.
  const std::uint64_t command =
      std::uint64_t(std::bit_cast<std::uint32_t>(target)) | (std::uint64_t(immediate) << 32);
  // Sequentially consistent with the consumer's clear-then-read in take: either this post sees
  // the slot still queued (and the consumer will read this command), or it queues the slot
  // again.
  mCommands[slot].store(command, std::memory_order_seq_cst);
  if (mQueued[slot].exchange(1, std::memory_order_seq_cst) == 0) enqueue(slot);
}

float AM_RampHandover::postedTarget(std::int32_t slot) const {
  if (slot < 0 || slot >= mSlots) return 0.f;
  const std::uint64_t command = mCommands[slot].load(std::memory_order_acquire);
  return std::bit_cast<float>(std::uint32_t(command));
}

bool AM_RampHandover::isRunning(std::int32_t slot) const {
  if (slot < 0 || slot >= mSlots) return false;
  return mRunning[slot].load(std::memory_order_acquire) != 0;
}

void AM_RampHandover::setRunning(std::int32_t slot, bool running) {
  if (slot < 0 || slot >= mSlots) return;
  mRunning[slot].store(running ? 1 : 0, std::memory_order_release);
}

bool AM_RampHandover::enqueue(std::int32_t slot) {
  // Bounded multi-producer queue with per-cell sequence numbers. A slot is queued at most once,
  // so the capacity (>= slot count) is never exhausted.
  std::uint64_t position = mEnqueuePos->load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = mCells[position & mMask];
    const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
    // Zero means the cell is free for this position, negative that it still holds an entry from
    // the previous lap, positive that another producer got there first and the position must be
    // reloaded. A failed exchange below reloads the position by itself.
    const std::int64_t difference = std::int64_t(sequence) - std::int64_t(position);
    if (difference == 0) {
      if (mEnqueuePos->compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        cell.slot = slot;
        // Publishes the slot number written just before: when take's acquire load sees position +
        // 1, it sees that slot too.
        cell.sequence.store(position + 1, std::memory_order_release);
        return true;
      }
    } else if (difference < 0) {
      return false;  // full: cannot happen while each slot is queued at most once
    } else {
      position = mEnqueuePos->load(std::memory_order_relaxed);
    }
  }
}

bool AM_RampHandover::take(std::int32_t& slot, float& target, bool& immediate) {
  // Before attach there are no cells, so the queue counts as empty.
  if (!mCells) return false;
  const std::uint64_t position = mDequeuePos->load(std::memory_order_relaxed);
  Cell& cell = mCells[position & mMask];
  const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
  if (std::int64_t(sequence) - std::int64_t(position + 1) < 0) return false;  // empty
  slot = cell.slot;
  // Frees the cell for the next lap: with 8 cells, position 0 leaves sequence 8, which enqueue
  // expects at position 8. This must come before the queued flag is cleared; otherwise a post
  // could requeue the slot while no cell is free, and its entry would be lost.
  cell.sequence.store(position + mMask + 1, std::memory_order_release);
  mDequeuePos->store(position + 1, std::memory_order_relaxed);
  // A post landing between this clear and the read below queues the slot again, so the same
  // command can be delivered twice. The caller has to accept a repeated target.
  mQueued[slot].store(0, std::memory_order_seq_cst);
  const std::uint64_t command = mCommands[slot].load(std::memory_order_seq_cst);
  target = std::bit_cast<float>(std::uint32_t(command));
  immediate = (command >> 32) != 0;
  return true;
}
