// The timer thread of ThreadTimerService against the threads that start and kill timers. The
// waits are on conditions the procedures signal; nothing sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "AM_Thread.h"
#include "AM_TimerService.h"

namespace timer_service_concurrency_test_cpp {
namespace {

using namespace AM_Platform;

namespace {

// What the procedures report; procedures have no user data, so the state is global.
struct Probe {
  // Guards the plain fields below; the two atomics can also be read without it, as the tests do
  // after a kill or after the service is gone.
  std::mutex lock;
  std::condition_variable changed;
  std::int32_t calls[2] = {0, 0};
  std::atomic<bool> inside{false};
  std::string threadName;
  std::thread::id threadIds[2];
  std::uintptr_t ids[2] = {0, 0};
  // For the blocking procedure.
  bool entered = false;
  bool release = false;
  std::atomic<bool> finished{false};
  ThreadTimerService* service = nullptr;

  // Leaves threadIds, threadName, inside and service as they are, so a test relying on service has
  // to set it itself.
  void reset() {
    std::lock_guard<std::mutex> guard(lock);
    calls[0] = calls[1] = 0;
    entered = release = false;
    finished = false;
    ids[0] = ids[1] = 0;
  }
  // Waits until the predicate holds (the procedures notify after each change).
  template <class P>
  void waitFor(P predicate) {
    // The predicate runs with the lock held, so it reads the plain fields directly and must not
    // lock again. There is no timeout: a condition that never comes true hangs the test.
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, predicate);
  }
};
Probe gProbe;

// Call with the lock held, since ids is shared. While ids[1] is still 0, a call with any nonzero
// id counts in slot 0, so the first timer's calls count correctly even before its id is stored.
std::int32_t slotOf(std::uintptr_t id) { return id == gProbe.ids[1] ? 1 : 0; }

void counting(std::uintptr_t id) {
  // Set before taking the lock, so a call still waiting for the lock already shows as inside.
  gProbe.inside = true;
  std::lock_guard<std::mutex> guard(gProbe.lock);
  const std::int32_t slot = slotOf(id);
  ++gProbe.calls[slot];
  gProbe.threadIds[slot] = std::this_thread::get_id();
  gProbe.threadName = currentThreadName();
  gProbe.inside = false;
  gProbe.changed.notify_all();
}

void blocking(std::uintptr_t) {
  std::unique_lock<std::mutex> guard(gProbe.lock);
  gProbe.entered = true;
  gProbe.changed.notify_all();
  // Waiting gives up the lock, which lets the test see entered and set release. Once release is
  // true, a repeated call passes straight through.
  gProbe.changed.wait(guard, [] { return gProbe.release; });
  gProbe.finished = true;
}

void killingItself(std::uintptr_t id) {
  // The kill comes before the count and the notification, so a test woken by calls[0] already
  // finds the timer gone.
  gProbe.service->killTimer(id);
  std::lock_guard<std::mutex> guard(gProbe.lock);
  ++gProbe.calls[0];
  gProbe.changed.notify_all();
}

}  // namespace

TEST(ThreadTimerService, TimersRunRepeatedlyOnOneNamedThreadUntilKilled) {
  gProbe.reset();
  ThreadTimerService service;
  const std::uintptr_t first = service.startTimer(1, &counting);
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    gProbe.ids[0] = first;
  }
  gProbe.waitFor([] { return gProbe.calls[0] >= 3; });
  const std::uintptr_t second = service.startTimer(1, &counting);
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    gProbe.ids[1] = second;
  }
  // Calls of the second timer made before its id was stored went to slot 0. Seeing slot 1 move
  // shows the id is in use, so from here slot 0 belongs to the first timer alone.
  gProbe.waitFor([] { return gProbe.calls[1] >= 2; });
  service.killTimer(first);
  std::int32_t callsAtKill;
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    callsAtKill = gProbe.calls[0];
    EXPECT_EQ(gProbe.threadIds[0], gProbe.threadIds[1]);
    EXPECT_EQ(gProbe.threadName, "AM_Timer");
  }
  // Sampled after the kill: if it reads 5, the wait below ends at 8, giving a timer that was still
  // alive several rounds in which to show up in slot 0.
  const std::int32_t secondAtKill = [] {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    return gProbe.calls[1];
  }();
  // The other timer goes on; the killed one is never called again.
  gProbe.waitFor([secondAtKill] { return gProbe.calls[1] >= secondAtKill + 3; });
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    EXPECT_EQ(gProbe.calls[0], callsAtKill);
  }
  EXPECT_EQ(service.timerCount(), 1);
  service.killTimer(second);
  EXPECT_EQ(service.timerCount(), 0);
  // A new timer after the thread ended starts it again.
  gProbe.reset();
  const std::uintptr_t third = service.startTimer(1, &counting);
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    gProbe.ids[0] = third;
  }
  gProbe.waitFor([] { return gProbe.calls[0] >= 1; });
  service.killTimer(third);
}

TEST(ThreadTimerService, KillWaitsForARunningProcedure) {
  gProbe.reset();
  ThreadTimerService service;
  const std::uintptr_t id = service.startTimer(1, &blocking);
  gProbe.waitFor([] { return gProbe.entered; });
  bool finishedWhenKillReturned = false;
  std::thread killer([&] {
    // The flag is read right after killTimer returns, on the same thread; the join makes the plain
    // bool readable by the test.
    service.killTimer(id);
    finishedWhenKillReturned = gProbe.finished.load();
  });
  {
    std::lock_guard<std::mutex> guard(gProbe.lock);
    gProbe.release = true;
  }
  gProbe.changed.notify_all();
  killer.join();
  EXPECT_TRUE(finishedWhenKillReturned);
  EXPECT_EQ(service.timerCount(), 0);
}

TEST(ThreadTimerService, AProcedureMayKillItsOwnTimer) {
  gProbe.reset();
  ThreadTimerService service;
  // Must be set before the timer starts, because the procedure uses the pointer on its first call.
  gProbe.service = &service;
  service.startTimer(1, &killingItself);
  gProbe.waitFor([] { return gProbe.calls[0] >= 1; });
  EXPECT_EQ(service.timerCount(), 0);
  // The service's destructor joins the thread that ended on its own.
}

TEST(ThreadTimerService, DestroyingTheServiceStopsLiveTimers) {
  gProbe.reset();
  {
    // The timer is deliberately not killed: leaving this scope destroys the service while it is
    // live, and the check afterwards expects no procedure to be midway.
    ThreadTimerService service;
    const std::uintptr_t id = service.startTimer(1, &counting);
    {
      std::lock_guard<std::mutex> guard(gProbe.lock);
      gProbe.ids[0] = id;
    }
    gProbe.waitFor([] { return gProbe.calls[0] >= 1; });
  }
  EXPECT_FALSE(gProbe.inside);
}

}  // namespace
}  // namespace timer_service_concurrency_test_cpp
