/*
 * Each slot's sequence tells whose turn it is: equal to a position, a poster may claim it; one
 * more, drain may take it. postv claims, formats and publishes; drain takes the slot, writes its
 * text out and hands it back for the next lap. The compare-exchange on each counter settles who
 * owns a slot, and the release stores of the sequence pair with the acquire loads to carry the
 * text between threads.
 */
#include "AM_RealtimeLog.h"

#include "AM_DebugLog.h"

namespace AM_STD {

static_assert((RealtimeLog::kSlots & (RealtimeLog::kSlots - 1)) == 0, "slots: a power of two");

RealtimeLog::RealtimeLog() {
  for (std::size_t i = 0; i < kSlots; ++i) mSlots[i].sequence.store(i, std::memory_order_relaxed);
}

RealtimeLog& RealtimeLog::shared() {
  static auto* log = new RealtimeLog;  // never destroyed: posts may come during teardown
  return *log;
}

RealtimeLog::Slot* RealtimeLog::claim() {
  std::size_t pos = mEnqueue.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = mSlots[pos & (kSlots - 1)];
    const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
    // Negative means the slot still belongs to the previous lap. Position 128 maps to slot 0: a
    // sequence of 1 there, posted but not drained, gives -127; once drained it is 128 and gives 0.
    const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
    if (diff == 0) {
      if (mEnqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) return &slot;
    } else if (diff < 0) {
      mDropped.fetch_add(1, std::memory_order_relaxed);
      mDroppedTotal.fetch_add(1, std::memory_order_relaxed);
      return nullptr;  // full
    } else {
      pos = mEnqueue.load(std::memory_order_relaxed);
    }
  }
}

bool RealtimeLog::postv(const char* format, ArgList& args) {
  if (!format) return false;
  Slot* slot = claim();
  if (!slot) return false;
  // A claimed slot has to be published even when formatting throws, or drain would stop at it for
  // good.
  try {
    sprintv(slot->text, kMessageSize, format, args);
  } catch (const char* error) {
    sprintf(slot->text, "[log format error: %s] %s", error, format);
  } catch (...) {
    sprintf(slot->text, "[log format error] %s", format);
  }
  publish(slot);
  return true;
}

void RealtimeLog::publish(Slot* slot) {
  // A claimed slot's sequence is still its position; one more marks it readable.
  const std::size_t seq = slot->sequence.load(std::memory_order_relaxed);
  slot->sequence.store(seq + 1, std::memory_order_release);
}

int RealtimeLog::drain() {
  if (const std::uint32_t lost = mDropped.exchange(0, std::memory_order_relaxed))
    debugPrintf("WARNING %d real-time log messages were dropped", std::int32_t(lost));
  int count = 0;
  std::size_t pos = mDequeue.load(std::memory_order_relaxed);
  for (;;) {
    Slot& slot = mSlots[pos & (kSlots - 1)];
    const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
    const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
    if (diff == 0) {
      if (mDequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        debugPrintf("%s", static_cast<const char*>(slot.text));
        // Handed back only after the text is written out, since a poster may overwrite it from
        // here on.
        slot.sequence.store(pos + kSlots, std::memory_order_release);
        ++count;
        pos = mDequeue.load(std::memory_order_relaxed);
      }
    } else if (diff < 0) {
      // Also reached when the next slot is claimed but not yet published; later messages then
      // wait, which keeps the order.
      return count;  // empty
    } else {
      pos = mDequeue.load(std::memory_order_relaxed);
    }
  }
}

}  // namespace AM_STD
