#pragma once
// The allocation and blocking-call detector: while a thread is inside the plug-in's audio call
// (armed by AudioCall), every heap allocation or release, mutex lock or condition wait, file or
// socket call and sleep it makes is a violation, counted by kind and, for the first few, printed
// with its backtrace. In the address sanitizer build the heap is watched through its allocator
// hooks; in a build without sanitizers by the heap calls defined in the checker (HeapCalls.cpp).
// The other calls are watched by functions of the same name defined in the checker, which the
// dynamic linker prefers for the loaded plug-in, and which forward to the next definition. A
// WatchedCall also records the largest allocation of a call. Once a sanitizer reports an error or
// the checker's crash handler runs, nothing is reported any more: what they call (the symbolizer
// opens files) is not the plug-in's, and reporting from inside their report would deadlock.
#include <cstddef>
#include <cstdint>

namespace trx_check {

class AllocationDetector {
 public:
  enum class Kind { Heap, Lock, File, Sleep, Count };
  // Whether the heap is watched (not in the thread sanitizer build), and how.
  static bool available();
  static const char* heapWatch();
  // The bytes the heap holds for its callers now, as the watch counts them (the address
  // sanitizer's count, or the checker's own heap calls'); -1 where the heap is not watched.
  static std::int64_t heapInUse();
  // Whether the blocking calls are (the thread sanitizer build's own interceptors see them there).
  static bool blockingWatched();
  // Installs the hooks once; later calls do nothing.
  static void install();
  static std::int64_t violations();
  static std::int64_t violations(Kind kind);
  static void reset();
  static bool armed();
  static void setArmed(bool on);
  // Called by the interposed functions.
  static void violation(Kind kind, const char* what);
  static void heapAllocation(std::size_t size);
  static void heapRelease();
  // A sanitizer's report or a crash handler runs: the detector stops for the rest of the process.
  static void stopForGood();
  // The largest single allocation made by a thread inside a WatchedCall since resetLargest:
  // what a plug-in takes for an input it is handed.
  static std::size_t largestWatched();
  static void resetLargest();
  static void setWatching(bool on);
  static bool watching();
};

// Arms the detector for the scope of one call into the plug-in's audio path.
class AudioCall {
 public:
  AudioCall() : mWas(AllocationDetector::armed()) { AllocationDetector::setArmed(true); }
  ~AudioCall() { AllocationDetector::setArmed(mWas); }
  AudioCall(const AudioCall&) = delete;
  AudioCall& operator=(const AudioCall&) = delete;

 private:
  bool mWas;
};

// Disarms it while the plug-in calls back into the host, whose own allocations are not the
// plug-in's.
class HostWork {
 public:
  HostWork() : mWas(AllocationDetector::armed()), mWatched(AllocationDetector::watching()) {
    AllocationDetector::setArmed(false);
    AllocationDetector::setWatching(false);
  }
  ~HostWork() {
    AllocationDetector::setArmed(mWas);
    AllocationDetector::setWatching(mWatched);
  }
  HostWork(const HostWork&) = delete;
  HostWork& operator=(const HostWork&) = delete;

 private:
  bool mWas, mWatched;
};

// Watches the sizes of the allocations of one call into the plug-in (not the host's own work
// around it).
class WatchedCall {
 public:
  WatchedCall() : mWas(AllocationDetector::watching()) { AllocationDetector::setWatching(true); }
  ~WatchedCall() { AllocationDetector::setWatching(mWas); }
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;

 private:
  bool mWas;
};

}  // namespace trx_check
