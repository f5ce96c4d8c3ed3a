/*
 * Runs periodic procedures, either from one worker thread that sleeps until the earliest due time
 * or from a caller's tick(). In the threaded service startTimer adds an entry and starts the
 * worker if none runs, run() calls what is due, and killTimer removes the entry and waits until
 * its procedure has returned. mLock guards the state they share; mWake rouses the worker, and
 * mIdle tells waiting callers that a procedure or the worker has ended. Both services release
 * mLock while a procedure runs, so it can call back into them.
 */
#include "AM_TimerService.h"

#include <vector>

#include "AM_ServiceSlot.h"
#include "AM_Thread.h"

namespace AM_Platform {

namespace {

std::atomic<std::uintptr_t> gLastTimerId{0};
ServiceSlot<TimerService, &madeOnFirstUse<ThreadTimerService>> gTimerService;

// A procedure that throws must not end the timer thread (and with it the host).
void runGuarded(TimerProc proc, std::uintptr_t id) {
  try {
    proc(id);
  } catch (...) {
  }
}

}  // namespace

std::uintptr_t nextTimerId() {
  std::uintptr_t id = gLastTimerId.fetch_add(1, std::memory_order_relaxed) + 1;
  // When the counter wraps past its largest value the sum is 0, which stands for no timer, so the
  // next number, 1, is taken.
  if (id == 0) id = gLastTimerId.fetch_add(1, std::memory_order_relaxed) + 1;
  return id;
}

TimerService& timerService() { return gTimerService.get(); }

void installTimerService(TimerService* service) { gTimerService.install(service); }

// --- ThreadTimerService -------------------------------------------------------------------

ThreadTimerService::~ThreadTimerService() {
  std::unique_lock<std::mutex> lock(mLock);
  mStopping = true;
  mTimers.clear();
  mWake.notify_all();
  if (onTimerThread()) return;  // cannot join itself; the thread ends after its procedure
  mIdle.wait(lock, [this] { return !mThreadRunning; });
  std::thread done = std::move(mThread);
  lock.unlock();
  if (done.joinable()) done.join();
}

std::uintptr_t ThreadTimerService::startTimer(std::uint32_t intervalMs, TimerProc proc) {
  if (!proc) return 0;
  const std::uintptr_t id = nextTimerId();
  // With an interval of 0 the timer would be due again at once and the loop would never sleep, so
  // 0 becomes 1 ms.
  const std::chrono::milliseconds interval(intervalMs > 0 ? intervalMs : 1);
  std::lock_guard<std::mutex> guard(mLock);
  mTimers[id] = Timer{proc, interval, std::chrono::steady_clock::now() + interval};
  if (!mThreadRunning) {
    // A thread that ended with the last timer only has to return: joining it here is quick.
    if (mThread.joinable()) mThread.join();
    mStopping = false;
    mThreadRunning = true;
    mThread = std::thread([this] { run(); });
    // Written while mLock is held, which run() must take before its first procedure, so
    // onTimerThread() already answers correctly inside that procedure.
    mThreadId = mThread.get_id();
  }
  mWake.notify_all();
  return id;
}

void ThreadTimerService::killTimer(std::uintptr_t timerId) {
  if (timerId == 0) return;
  std::unique_lock<std::mutex> lock(mLock);
  const bool known = mTimers.erase(timerId) > 0;
  // A timer that killed itself has left mTimers while its procedure still runs; the mRunning test
  // makes another thread's kill wait for it all the same.
  if (!known && mRunning != timerId) return;
  // From inside a procedure the loop notices the removal itself.
  if (onTimerThread()) return;
  mWake.notify_all();
  mIdle.wait(lock, [&] { return mRunning != timerId; });
  // The last timer gone: the thread ends, and is joined here so that nothing of it outlives the
  // code that started it.
  mIdle.wait(lock, [this] { return !mThreadRunning || !mTimers.empty(); });
  if (mThreadRunning || !mThread.joinable()) return;
  // Moved out under the lock, so that of two callers arriving here just one finds a joinable
  // thread.
  std::thread done = std::move(mThread);
  lock.unlock();
  done.join();
}

std::int32_t ThreadTimerService::timerCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return std::int32_t(mTimers.size());
}

void ThreadTimerService::run() {
  setCurrentThreadName("AM_Timer");
  std::unique_lock<std::mutex> lock(mLock);
  std::vector<std::uintptr_t> due;
  while (!mStopping && !mTimers.empty()) {
    auto now = std::chrono::steady_clock::now();
    auto next = std::chrono::steady_clock::time_point::max();
    for (const auto& [id, timer] : mTimers) next = std::min(next, timer.due);
    if (now < next) {
      // The wait can end early for a new or killed timer, so the earliest due time is worked out
      // afresh after it.
      mWake.wait_until(lock, next);
      continue;
    }
    due.clear();
    for (const auto& [id, timer] : mTimers)
      if (timer.due <= now) due.push_back(id);
    for (const std::uintptr_t id : due) {
      // Looked up again by id because the lock was released during earlier procedures of this
      // round, and one of these timers may have been killed since.
      auto it = mTimers.find(id);
      if (it == mTimers.end() || mStopping) continue;
      Timer& timer = it->second;
      // A late thread does not catch up with a burst of calls.
      timer.due += timer.interval;
      // With a 50 ms interval, a call due at 1000 in a round begun at 1010 is next due at 1050 and
      // keeps its beat; in a round begun at 1120, 1050 has passed and the next is 1170.
      if (timer.due <= now) timer.due = now + timer.interval;
      // Copied because the entry may be erased once the lock is released.
      const TimerProc proc = timer.proc;
      mRunning = id;
      lock.unlock();
      runGuarded(proc, id);
      lock.lock();
      mRunning = 0;
      mIdle.notify_all();
    }
  }
  // Cleared so that a later thread given the same id is not taken for the timer thread.
  mThreadId = std::thread::id();
  mThreadRunning = false;
  mIdle.notify_all();
}

// --- ManualTimerService -------------------------------------------------------------------

std::uintptr_t ManualTimerService::startTimer(std::uint32_t intervalMs, TimerProc proc) {
  if (!proc) return 0;
  const std::uintptr_t id = nextTimerId();
  std::lock_guard<std::mutex> guard(mLock);
  mTimers[id] = {proc, intervalMs};
  return id;
}

void ManualTimerService::killTimer(std::uintptr_t timerId) {
  std::lock_guard<std::mutex> guard(mLock);
  // Killing an unknown id, or the same one twice, does not raise the count.
  if (mTimers.erase(timerId) > 0) ++mKills;
}

std::int32_t ManualTimerService::tick() {
  // The ids are copied so that procedures may change mTimers; a timer started during this tick
  // first runs in the next one.
  std::vector<std::uintptr_t> ids;
  {
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& entry : mTimers) ids.push_back(entry.first);
  }
  std::int32_t ran = 0;
  for (const std::uintptr_t id : ids) {
    TimerProc proc = nullptr;
    {
      std::lock_guard<std::mutex> guard(mLock);
      auto it = mTimers.find(id);
      if (it == mTimers.end()) continue;
      proc = it->second.first;
    }
    runGuarded(proc, id);
    ++ran;
  }
  return ran;
}

std::int32_t ManualTimerService::timerCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return std::int32_t(mTimers.size());
}

std::int32_t ManualTimerService::killCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mKills;
}

std::uint32_t ManualTimerService::intervalOf(std::uintptr_t timerId) const {
  std::lock_guard<std::mutex> guard(mLock);
  auto it = mTimers.find(timerId);
  return it == mTimers.end() ? 0 : it->second.second;
}

}  // namespace AM_Platform
