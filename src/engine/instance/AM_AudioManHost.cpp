// AM_AudioMan: host notification, latency reporting, the render mode and the 50 ms timer.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_InterComObject.h"
#include "AM_RealtimeLog.h"
#include "AM_StopWatch.h"
#include "AM_TimerService.h"
#include "AM_VoiceCircuit.h"

namespace {

// The timer map: which engine a timer id belongs to, and how many timer procedures of each
// engine are running now. Engines enter and leave it from the hosts' threads, the timer thread
// looks ids up.
struct TimerMap {
  std::mutex lock;
  std::condition_variable procedureEnded;
  std::map<std::uintptr_t, AM_AudioMan*> engines;
  std::map<const AM_AudioMan*, std::int32_t> running;
};

TimerMap& timerMap() {
  static auto* map = new TimerMap;  // never destroyed: a late timer may still look an id up
  return *map;
}

// The render watchdog alerts once per process.
std::atomic<bool> gWatchdogArmed{true};

}  // namespace

// The host notices of one timer step, collected while the step holds the instance lock and
// handed to the host callback after it is released.
struct AM_AudioMan::StepNotices {
  static constexpr std::int32_t kCapacity = 32;
  std::int32_t count = 0;
  std::int32_t types[kCapacity] = {};
  std::uint32_t values[kCapacity] = {};
  bool add(std::int32_t type, std::uint32_t value) {
    for (std::int32_t i = 0; i < count; ++i)
      if (types[i] == type && values[i] == value) return true;  // once per step is enough
    if (count == kCapacity) return false;
    types[count] = type;
    values[count] = value;
    ++count;
    return true;
  }
};

namespace {
// The engine whose timer procedure runs on this thread now (null elsewhere). Only the timer's
// and the host's threads look at it, never the audio thread.
thread_local const AM_AudioMan* tProcedureEngine = nullptr;
}  // namespace

void AM_AudioMan::setHostCallback(AM_HostCallback callback, void* userData) {
  mHostUserData.store(userData, std::memory_order_release);
  mHostCallback.store(callback, std::memory_order_release);
}

void AM_AudioMan::notifyHost(std::int32_t type, std::uint32_t value) {
  AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire);
  if (!callback || mEngagePhase.load(std::memory_order_acquire) != kEngaged) return;
  // Inside the timer step the instance lock is held: the notice waits until it is released.
  if (mStepThread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
    if (mStepNotices.load(std::memory_order_relaxed)->add(type, value)) return;
    AM_STD::debugPrintf("ALERT: too many host notices in one timer step, type %d dropped", type);
    return;
  }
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
  TimerMap& map = timerMap();
  {
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.engines.find(timerId);
    if (it != map.engines.end()) {
      engine = it->second;
      ++map.running[engine];  // the destructor waits until this procedure has ended
    }
  }
  if (!engine) return;
  tProcedureEngine = engine;
  // Serialised with the engine's other non-audio entry points; a step that finds the engine
  // busy on another thread is left out (stopping the timer waits for the step, so waiting for
  // the lock here could never end).
  StepNotices notices;
  {
    std::unique_lock<std::recursive_mutex> lock(engine->mInstanceLock, std::try_to_lock);
    if (lock.owns_lock() && !engine->mShutDown.load()) {
      engine->mStepNotices.store(&notices, std::memory_order_relaxed);
      engine->mStepThread.store(std::this_thread::get_id(), std::memory_order_release);
      AM_STD::guardedRun("AM_AudioMan::timerProc", [engine] { engine->timerStep(); });
      engine->mStepThread.store(std::thread::id(), std::memory_order_release);
      engine->mStepNotices.store(nullptr, std::memory_order_relaxed);
    }
  }
  // Outside the instance lock: the InterCom ring has a process-wide lock of its own, which the
  // editor may hold while it calls into the engine; and a host callback may wait for a thread
  // that is calling shutdown(), which takes the instance lock.
  AM_STD::guardedRun("AM_AudioMan::timerProc", [engine] { engine->flushAudioThreadQueues(); });
  for (std::int32_t i = 0; i < notices.count && !engine->mShutDown.load(); ++i)
    AM_STD::guardedRun("AM_AudioMan::timerProc host notice",
                       [&] { engine->notifyHost(notices.types[i], notices.values[i]); });
  tProcedureEngine = nullptr;
  std::lock_guard<std::mutex> guard(map.lock);
  if (--map.running[engine] == 0) map.running.erase(engine);
  map.procedureEnded.notify_all();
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
  bool running = false;
  {
    TimerMap& map = timerMap();
    std::lock_guard<std::mutex> guard(map.lock);
    map.engines.erase(mTimerId);  // no later procedure finds this engine
    running = map.running.count(this) > 0 && tProcedureEngine != this;
  }
  // A procedure of this engine on another thread may be inside a host callback that waits for
  // this thread: killing the timer would wait for it. The destructor finishes the kill once the
  // procedure has ended.
  if (running) {
    mPendingTimerKill = mTimerId;
  } else if (mTimerService) {
    mTimerService->killTimer(mTimerId);
  }
  mTimerId = 0;
}

void AM_AudioMan::awaitTimerProcedures() {
  if (tProcedureEngine == this) return;  // from inside its own procedure nothing can end
  {
    TimerMap& map = timerMap();
    std::unique_lock<std::mutex> lock(map.lock);
    map.procedureEnded.wait(lock, [&] { return map.running.count(this) == 0; });
  }
  if (mPendingTimerKill != 0 && mTimerService) mTimerService->killTimer(mPendingTimerKill);
  mPendingTimerKill = 0;
}

void AM_AudioMan::setRenderMode(std::int32_t mode) {
  if (mRenderMode.exchange(mode) == mode) return;
  AM_STD::debugPrintf("AM_Message_RenderModeChanged! %d", mode);
  send(0, kMsgRenderMode, mode, nullptr);
}
