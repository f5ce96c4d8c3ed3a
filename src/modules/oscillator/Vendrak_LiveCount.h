#pragma once
// Vendrak_LiveCount<Module>: the process-wide count of living modules of one class. A module
// holds one as a member; the count goes up with its construction and down with its destruction.
//
//   class Vendrak_Lag : ... { Vendrak_LiveCount<Vendrak_Lag> mLive; };
//   Vendrak_LiveCount<Vendrak_Lag>::count();    // lags alive in the process
//
// Thread: [any].
#include <atomic>
#include <cstdint>

template <class Module>
class Vendrak_LiveCount {
 public:
  Vendrak_LiveCount() { sCount.fetch_add(1, std::memory_order_relaxed); }
  ~Vendrak_LiveCount() { sCount.fetch_sub(1, std::memory_order_relaxed); }
  Vendrak_LiveCount(const Vendrak_LiveCount&) = delete;
  Vendrak_LiveCount& operator=(const Vendrak_LiveCount&) = delete;

  static std::int32_t count() { return sCount.load(std::memory_order_relaxed); }

 private:
  static inline std::atomic<std::int32_t> sCount{0};
};
