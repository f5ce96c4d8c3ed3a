#pragma once
// The record of the plug-in's calls into the host: for each, its name, whether a host takes it on
// its user-interface thread only, whether it came from the thread that renders, and whether it
// came while the same thread was already inside a call into the host. The format layers open a
// HostCall at the top of every host entry; the thread-discipline check reads the totals.
#include <cstdint>
#include <string>

namespace trx_check {

class HostCalls {
 public:
  struct Totals {
    std::int64_t calls = 0, fromAudio = 0, uiOnlyFromAudio = 0, reentered = 0, restarts = 0;
    std::string firstFault;  // the first UI-only call from the audio thread or re-entry
  };
  static void reset();
  static Totals totals();
  // The thread that renders for the check that records (a flag of the calling thread).
  static void setAudioThread(bool on);
};

// One call into the host, for its scope.
class HostCall {
 public:
  enum class Kind { AnyThread, UiOnly, Restart };  // a restart is UI-only too
  HostCall(const char* name, Kind kind);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

}  // namespace trx_check
