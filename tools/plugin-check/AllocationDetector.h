#pragma once
// The allocation detector: while a thread is inside the plug-in's audio call (armed by
// AudioCall), every heap allocation or release it makes is a violation, counted and, for the first
// few, printed with its backtrace. It listens through the address sanitizer's allocator hooks, so
// it works in the sanitizer build (the one the tests run); elsewhere available() is false.
#include <cstddef>
#include <cstdint>

namespace trx_check {

class AllocationDetector {
 public:
  static bool available();
  // Installs the hooks once; later calls do nothing.
  static void install();
  static std::int64_t violations();
  static void reset();
  static bool armed();
  static void setArmed(bool on);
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
