// AM_AudioMan: host notification, latency reporting, the render mode and the 50 ms timer.
#include <atomic>
#include <map>
#include <mutex>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_InterComObject.h"
#include "AM_RealtimeLog.h"
#include "AM_StopWatch.h"
#include "AM_TimerService.h"
#include "AM_VoiceCircuit.h"

namespace {

// The timer map: which engine a timer id belongs to. Engines enter and leave it from the hosts'
// threads, the timer thread looks ids up.
struct TimerMap {
  std::mutex lock;
  std::map<std::uintptr_t, AM_AudioMan*> engines;
};

TimerMap& timerMap() {
  static auto* map = new TimerMap;  // never destroyed: a late timer may still look an id up
  return *map;
}

// The render watchdog alerts once per process.
std::atomic<bool> gWatchdogArmed{true};

}  // namespace

void AM_AudioMan::setHostCallback(AM_HostCallback callback, void* userData) {
  mHostUserData.store(userData, std::memory_order_release);
  mHostCallback.store(callback, std::memory_order_release);
}

void AM_AudioMan::notifyHost(std::int32_t type, std::uint32_t value) {
  AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire);
  if (!callback || mEngagePhase.load(std::memory_order_acquire) != kEngaged) return;
  callback(type, value, mHostUserData.load(std::memory_order_acquire));
}

void AM_AudioMan::setLatencySamples(std::int32_t samples) {
  mLastRequestedLatency.store(samples, std::memory_order_relaxed);
  const std::int32_t report = samples + (getPreferenceValue(1) != 0 ? 16 : 0);
  std::atomic_ref<std::int32_t> latency(mProcessDescription.latencySamples);
  if (latency.load(std::memory_order_relaxed) == report) return;
  latency.store(report, std::memory_order_relaxed);
  mLatencyChanged.store(true, std::memory_order_release);
}

std::int32_t AM_AudioMan::getLatencySamples() const {
  // The description is not written after construction except for the latency, which the
  // setter changes through the same kind of access.
  auto& field = const_cast<std::int32_t&>(mProcessDescription.latencySamples);
  return std::atomic_ref<std::int32_t>(field).load(std::memory_order_relaxed);
}

void AM_AudioMan::reportLatencyChange() {
  if (mLatencyReportMode.load(std::memory_order_relaxed) == 0) return;
  if (!mLatencyChanged.exchange(false, std::memory_order_acq_rel)) return;
  notifyHost(kNotifyLatency, std::uint32_t(getLatencySamples()));
}

void AM_AudioMan::timerStep() {
  const std::int32_t mode = mLatencyReportMode.load(std::memory_order_relaxed);
  if (mode & kReportEveryTick) reportLatencyChange();
  if (--mTickCountdown <= 0) {
    mTickCountdown = kTicksPerReport;
    if (mode & kReportEverySecond) reportLatencyChange();
  }
  if (mResetFlag.exchange(false, std::memory_order_acq_rel) && (mode & kReportAfterReset))
    reportLatencyChange();
  if (mTransportChanged.exchange(false, std::memory_order_acq_rel) &&
      (mode & kReportAfterTransport))
    reportLatencyChange();

  if (mStopWatch && gWatchdogArmed.load(std::memory_order_relaxed) && mStopWatch->isRunning() &&
      AM_StopWatch::elapsedNanoseconds(*mStopWatch) > kWatchdogNanoseconds &&
      gWatchdogArmed.exchange(false))
    AM_STD::debugPrintf("ALERT: Render longer than 2 sec. Crash?");

  runAudioThreadRequests();
  const std::int32_t program = mPendingProgram.exchange(-1, std::memory_order_acq_rel);
  if (program >= 0 && setMidiProgram(program)) notifyHost(kNotifyProgram, 0);

  const std::int64_t now = AM_StopWatch::nowNanoseconds();
  const std::int64_t elapsed = now - mLastTickTime;
  mLastTickTime = now;
  timerTick(float(double(elapsed) * 0.000001));
  // The modules' work that must not run on the audio thread (the tree is fixed after engage).
  if (mRoot) mRoot->timerWorkTree();

  if (mRoot) {
    const std::int32_t treeLatency = mRoot->getLatency();
    if (treeLatency != mLastTreeLatency) setLatencySamples(treeLatency);
    mLastTreeLatency = treeLatency;
  }
}

void AM_AudioMan::rearmRenderWatchdogForTesting() { gWatchdogArmed.store(true); }

namespace {
// The voice circuits count their audio-thread reports; this writes them out. The module tree is
// fixed after engage, so the timer may walk it.
void flushVoiceNotices(AM_Tree* node) {
  for (; node; node = node->nextSibling()) {
    if (auto* voices = dynamic_cast<AM_VoiceCircuit*>(node)) voices->notices().flushToLog();
    flushVoiceNotices(node->firstChild());
  }
}
}  // namespace

void AM_AudioMan::flushAudioThreadQueues() {
  AM_STD::RealtimeLog::shared().drain();
  if (mInterCom) mInterCom->flushPending();
  if (mRoot) flushVoiceNotices(mRoot);
}

void AM_AudioMan::timerProc(std::uintptr_t timerId) {
  AM_AudioMan* engine = nullptr;
  {
    TimerMap& map = timerMap();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.engines.find(timerId);
    if (it != map.engines.end()) engine = it->second;
  }
  if (!engine) return;
  // Serialised with the engine's other non-audio entry points; a step that finds the engine
  // busy on another thread is left out (stopping the timer waits for this call to return, so
  // waiting for the lock here could never end).
  {
    std::unique_lock<std::recursive_mutex> lock(engine->mInstanceLock, std::try_to_lock);
    if (lock.owns_lock() && !engine->mShutDown.load())
      AM_STD::guardedRun("AM_AudioMan::timerProc", [engine] { engine->timerStep(); });
  }
  // Outside the instance lock: the InterCom ring has a process-wide lock of its own, which the
  // editor may hold while it calls into the engine. The engine cannot go away meanwhile:
  // stopping the timer waits for this call.
  AM_STD::guardedRun("AM_AudioMan::timerProc", [engine] { engine->flushAudioThreadQueues(); });
}

void AM_AudioMan::startTimer() {
  mTimerService = &AM_Platform::timerService();
  const std::uintptr_t id = mTimerService->startTimer(kTimerIntervalMs, &AM_AudioMan::timerProc);
  if (id == 0) return;
  TimerMap& map = timerMap();
  std::lock_guard<std::mutex> guard(map.lock);
  map.engines[id] = this;
  mTimerId = id;
}

void AM_AudioMan::stopTimer() {
  if (mTimerId == 0) return;
  {
    TimerMap& map = timerMap();
    std::lock_guard<std::mutex> guard(map.lock);
    map.engines.erase(mTimerId);
  }
  if (mTimerService) mTimerService->killTimer(mTimerId);
  mTimerId = 0;
}

void AM_AudioMan::setRenderMode(std::int32_t mode) {
  if (mRenderMode.exchange(mode) == mode) return;
  AM_STD::debugPrintf("AM_Message_RenderModeChanged! %d", mode);
  send(0, kMsgRenderMode, mode, nullptr);
}
