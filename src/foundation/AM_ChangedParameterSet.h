#pragma once
// AM_ChangedParameterSet: which parameters changed since the editor last looked, one atomic bit
// per parameter. Threads that must not touch controls (a host's automation thread, the audio
// thread's host callback, a block's parameter changes) mark an index; the editor's timer step
// drains the set and pushes the engine's current value of every marked parameter to its controls.
// The value itself is not stored: the engine holds it, and a parameter marked twice between two
// drains is pushed once with its latest value.
//
// Thread: mark, markAll and empty from any thread (lock-free, no allocation); resize and drain
// from one owning thread. The storage is allocated by the first resize and never moves or goes
// until the set does, so a mark may run at any moment, even while the set is being sized: before
// the first resize it marks nothing, after it the bit lands in storage that stays valid.
#include <atomic>
#include <cstdint>
#include <memory>

class AM_ChangedParameterSet {
 public:
  AM_ChangedParameterSet() = default;
  explicit AM_ChangedParameterSet(std::int32_t count) { resize(count); }
  AM_ChangedParameterSet(const AM_ChangedParameterSet&) = delete;
  AM_ChangedParameterSet& operator=(const AM_ChangedParameterSet&) = delete;

  // Room for indices 0..count-1, all clear. The first call fixes the storage; a later call may
  // choose any count up to the first one's. A larger count is refused (false, the set keeps its
  // count): growing would move storage another thread may be marking.
  bool resize(std::int32_t count);
  std::int32_t size() const { return mCount.load(std::memory_order_acquire); }

  // Marks the index; false (nothing marked) outside 0..size()-1.
  bool mark(std::int32_t index);

  // Marks every index (a whole state was replaced).
  void markAll();

  // Calls fn(index) for every marked index below size() in ascending order, clearing each word
  // before its indices are visited: a mark that arrives during the drain is kept for the next
  // one, never lost. Returns the number of indices visited.
  template <typename Fn>
  std::int32_t drain(Fn&& fn) {
    const std::int32_t count = size();
    std::int32_t visited = 0;
    for (std::int32_t w = 0; w * 64 < count; ++w) {
      std::uint64_t bits =
          mBits[static_cast<std::size_t>(w)].exchange(0, std::memory_order_acquire);
      bits &= wordMask(count, w);  // a mark racing a shrink may sit above the count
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
  // The bits of word w that hold indices below count.
  static std::uint64_t wordMask(std::int32_t count, std::int32_t w) {
    const std::int32_t left = count - w * 64;
    return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
  }

  // Written once, before the first non-zero count is published; read only after loading it.
  std::unique_ptr<std::atomic<std::uint64_t>[]> mBits;
  std::int32_t mCapacity = -1;  // the first resize's count; owner thread only
  std::atomic<std::int32_t> mCount{0};
};
