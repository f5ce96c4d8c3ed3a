#pragma once
// AM_ChangedParameterSet: which parameters changed since the editor last looked, one atomic bit
// per parameter. Threads that must not touch controls (a host's automation thread, the audio
// thread's host callback, a block's parameter changes) mark an index; the editor's timer step
// drains the set and pushes the engine's current value of every marked parameter to its controls.
// The value itself is not stored: the engine holds it, and a parameter marked twice between two
// drains is pushed once with its latest value.
//
// Thread: mark from any thread (lock-free, no allocation); resize and drain from the editor
// thread only. resize happens before the set is published to other threads (at editor open).
#include <atomic>
#include <cstdint>
#include <memory>

class AM_ChangedParameterSet {
 public:
  AM_ChangedParameterSet() = default;
  explicit AM_ChangedParameterSet(std::int32_t count) { resize(count); }
  AM_ChangedParameterSet(const AM_ChangedParameterSet&) = delete;
  AM_ChangedParameterSet& operator=(const AM_ChangedParameterSet&) = delete;

  // Room for indices 0..count-1, all clear. Not safe while another thread marks.
  void resize(std::int32_t count);
  std::int32_t size() const { return mCount; }

  // Marks the index; false (nothing marked) outside 0..size()-1.
  bool mark(std::int32_t index);

  // Marks every index (a whole state was replaced).
  void markAll();

  // Calls fn(index) for every marked index in ascending order, clearing each word before its
  // indices are visited: a mark that arrives during the drain is kept for the next one, never lost.
  // Returns the number of indices visited.
  template <typename Fn>
  std::int32_t drain(Fn&& fn) {
    std::int32_t visited = 0;
    for (std::int32_t w = 0; w < mWords; ++w) {
      std::uint64_t bits = mBits[static_cast<std::size_t>(w)].exchange(0, std::memory_order_acquire);
      while (bits != 0) {
        const int bit = __builtin_ctzll(bits);
        bits &= bits - 1;
        fn(w * 64 + bit);
        ++visited;
      }
    }
    return visited;
  }

  // True when no index is marked (a snapshot: another thread may mark right after).
  bool empty() const;

 private:
  std::unique_ptr<std::atomic<std::uint64_t>[]> mBits;
  std::int32_t mCount = 0;
  std::int32_t mWords = 0;
};
