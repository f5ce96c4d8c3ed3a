#pragma once
// AM_ComplexUpdateQueue: the 32 parameter indices of data-chunk parameters changed from
// outside, waiting for the editor to fetch them ("updCplx").
//
// push puts an index into the lowest empty entry unless it is queued already; when all entries
// are taken it overwrites entry 0. pop takes the lowest non-empty entry out. 0 marks an empty
// entry, so parameter index 0 cannot be queued.
//
// Thread: [any]; a small lock guards the entries (neither side is the audio thread).
#include <cstdint>
#include <mutex>

class AM_ComplexUpdateQueue {
 public:
  static constexpr std::int32_t kSize = 32;

  void push(std::int32_t index);
  // The index taken out, 0 when the queue is empty.
  std::int32_t pop();

 private:
  std::mutex mLock;
  std::int32_t mEntries[kSize] = {};
};
