#pragma once
// Log messages from threads that must not write files: the audio thread formats its message into
// a slot of a fixed ring and goes on; a non-audio thread (the engine's timer) drains the ring into
// the debug log. Posting never allocates, locks or blocks: when the ring is full the message is
// dropped and counted, and the next drain reports how many were lost.
//
//   AM_STD::RealtimeLog::shared().post("ALERT PRESET INTERRUPTS RENDER");   // [audio]
//   AM_STD::RealtimeLog::shared().drain();                                  // [timer]
//
// The ring is a bounded multi-producer multi-consumer queue with a sequence number per slot, so
// several engines' audio threads may post and several timers may drain at once. Messages are
// formatted with AM_STD::sprintf ("%S" allocates: don't use it here) and cut to 255 characters.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AM_Format.h"

namespace AM_STD {

class RealtimeLog {
 public:
  static constexpr std::size_t kSlots = 128;  // a power of two
  static constexpr std::size_t kMessageSize = 256;

  RealtimeLog();
  RealtimeLog(const RealtimeLog&) = delete;
  RealtimeLog& operator=(const RealtimeLog&) = delete;

  // The process-wide ring.
  static RealtimeLog& shared();

  // [audio] Queues one message; false when the ring was full and the message was dropped.
  template <class... Args>
  bool post(const char* format, Args&&... args) {
    ArgList list;
    captureFormatArgs(list, std::forward<Args>(args)...);
    return postv(format, list);
  }
  bool postv(const char* format, ArgList& args);

  // [timer] Writes every queued message to the debug log, oldest first, and answers how many.
  // Messages dropped since the last drain are reported in one line first.
  int drain();

  // Messages dropped since the ring was made.
  std::uint32_t droppedCount() const { return mDroppedTotal.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    std::atomic<std::size_t> sequence{0};
    char text[kMessageSize];
  };

  Slot* claim();
  void publish(Slot* slot);

  std::array<Slot, kSlots> mSlots;
  alignas(64) std::atomic<std::size_t> mEnqueue{0};
  alignas(64) std::atomic<std::size_t> mDequeue{0};
  std::atomic<std::uint32_t> mDropped{0};
  std::atomic<std::uint32_t> mDroppedTotal{0};
};

}  // namespace AM_STD
