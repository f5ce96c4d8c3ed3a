#pragma once
// Periodic timers for the engines' idle step. A host's main thread has no message loop on Linux
// that a plug-in could hook, so the engines' 50 ms steps run on one process-wide timer thread
// instead: each engine starts a timer with its procedure and kills it when it shuts down.
//
//   std::uintptr_t id = AM_Platform::timerService().startTimer(50, &Engine::timerProc);
//   ...                                  // timerProc(id) runs about every 50 ms
//   AM_Platform::timerService().killTimer(id);
//
// ThreadTimerService is the Linux implementation: one thread for every timer of the process,
// started with the first timer and ended (joined) when the last one is killed, so that no
// thread outlives the plug-ins that started it. The procedures of all timers run one after the
// other on that thread. ManualTimerService is the fake for tests: nothing runs until the test
// calls tick(), which runs every live timer's procedure once on the calling thread.
//
// Timer ids are unique in the process across all services (never 0), so a table keyed by id
// never confuses the timers of two services.
//
// Thread: [any] for every operation. A procedure may kill its own timer (or start others)
// from inside.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace AM_Platform {

// A timer's procedure; it receives the id startTimer answered.
using TimerProc = void (*)(std::uintptr_t timerId);

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Starts calling proc(id) every intervalMs milliseconds (at least 1); answers the id, or 0
  // when proc is null.
  virtual std::uintptr_t startTimer(std::uint32_t intervalMs, TimerProc proc) = 0;
  // Stops the timer. When it returns the procedure is not running for this id (except when it
  // is called from inside that procedure) and is never called for it again. Unknown ids and 0
  // are ignored.
  virtual void killTimer(std::uintptr_t timerId) = 0;
};

class ThreadTimerService final : public TimerService {
 public:
  ThreadTimerService() = default;
  // Kills every timer and joins the thread.
  ~ThreadTimerService() override;
  ThreadTimerService(const ThreadTimerService&) = delete;
  ThreadTimerService& operator=(const ThreadTimerService&) = delete;

  std::uintptr_t startTimer(std::uint32_t intervalMs, TimerProc proc) override;
  void killTimer(std::uintptr_t timerId) override;

  // Live timers.
  std::int32_t timerCount() const;

 private:
  struct Timer {
    TimerProc proc;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
  };
  void run();
  // Callers hold mLock.
  bool onTimerThread() const { return std::this_thread::get_id() == mThreadId; }

  mutable std::mutex mLock;
  std::condition_variable mWake;  // new timers, kills, shutdown
  std::condition_variable mIdle;  // a procedure returned, the thread ended
  std::map<std::uintptr_t, Timer> mTimers;
  std::uintptr_t mRunning = 0;  // the id whose procedure runs now
  bool mThreadRunning = false;
  bool mStopping = false;
  std::thread mThread;
  std::thread::id mThreadId;
};

class ManualTimerService final : public TimerService {
 public:
  std::uintptr_t startTimer(std::uint32_t intervalMs, TimerProc proc) override;
  void killTimer(std::uintptr_t timerId) override;

  // Runs the procedure of every timer that is live when the call starts, once each, in the
  // order they were started, on the calling thread (a timer killed meanwhile is passed over).
  // Answers how many procedures ran.
  std::int32_t tick();
  std::int32_t timerCount() const;
  // Timers killed so far, and the interval a timer was started with (0 when unknown).
  std::int32_t killCount() const;
  std::uint32_t intervalOf(std::uintptr_t timerId) const;

 private:
  mutable std::mutex mLock;
  std::map<std::uintptr_t, std::pair<TimerProc, std::uint32_t>> mTimers;
  std::int32_t mKills = 0;
};

// [any] The service in use: the installed one, or the process's ThreadTimerService.
TimerService& timerService();
// [any] Installs a service (not owned); null restores the thread service. Timers keep the
// service they were started with: kill them through it.
void installTimerService(TimerService* service);
// [any] A fresh timer id, unique in the process and never 0.
std::uintptr_t nextTimerId();

}  // namespace AM_Platform
