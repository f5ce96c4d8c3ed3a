/*
 * Counts calls into the host in one set of totals behind a lock, while two thread-local values,
 * the audio flag and the nesting depth, tell each new HostCall how it was reached. The destructor
 * lowers the depth again, so a HostCall must end on the thread that made it.
 */
#include "HostCalls.h"

#include <atomic>
#include <mutex>

namespace trx_check {

namespace {

thread_local bool tAudioThread = false;
thread_local int tDepth = 0;
std::mutex gLock;  // host work, never taken inside the audio call's watch
HostCalls::Totals gTotals;

}  // namespace

void HostCalls::reset() {
  std::lock_guard<std::mutex> hold(gLock);
  gTotals = {};
}

HostCalls::Totals HostCalls::totals() {
  std::lock_guard<std::mutex> hold(gLock);
  return gTotals;
}

void HostCalls::setAudioThread(bool on) { tAudioThread = on; }

HostCall::HostCall(const char* name, Kind kind) {
  // Tests the depth before the increment: an outermost call sees 0, one nested in it sees 1.
  const bool reentered = tDepth++ > 0;
  std::lock_guard<std::mutex> hold(gLock);
  HostCalls::Totals& t = gTotals;
  ++t.calls;
  t.fromAudio += tAudioThread;
  t.restarts += kind == Kind::Restart;
  const bool wrongThread = tAudioThread && kind != Kind::AnyThread;
  t.uiOnlyFromAudio += wrongThread;
  t.reentered += reentered;
  if ((wrongThread || reentered) && t.firstFault.empty())
    t.firstFault = std::string(name) +
                   (wrongThread ? " from the audio thread" : " inside another call into the host");
}

HostCall::~HostCall() { --tDepth; }

}  // namespace trx_check
