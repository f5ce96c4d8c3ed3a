/*
 * Checks timers that run only when a test calls tick, and the replacement of the service that the
 * program uses. Callbacks receive nothing but a timer ID, so they report through the global gCalls
 * and reach the service through gService. A test has to set gService before it ticks a timer that
 * uses killSelf, and clear gCalls before it compares a new round.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AM_TimerService.h"

namespace timer_service_test_cpp {
namespace {

using namespace AM_Platform;

namespace {

std::vector<std::uintptr_t> gCalls;
ManualTimerService* gService = nullptr;

void record(std::uintptr_t id) { gCalls.push_back(id); }
// Ends its own timer from inside tick, so the service's timers change while tick is still going
// through them.
void killSelf(std::uintptr_t id) {
  gCalls.push_back(id);
  gService->killTimer(id);
}

}  // namespace

TEST(ManualTimerService, TicksRunEveryLiveTimerOnceInStartOrder) {
  ManualTimerService service;
  gService = &service;
  gCalls.clear();
  const std::uintptr_t a = service.startTimer(50, &record);
  const std::uintptr_t b = service.startTimer(20, &killSelf);
  const std::uintptr_t c = service.startTimer(50, &record);
  EXPECT_NE(a, 0u);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(service.intervalOf(b), 20u);
  // A timer without a callback is not started, and 0 stands for no timer.
  EXPECT_EQ(service.startTimer(50, nullptr), 0u);

  EXPECT_EQ(service.tick(), 3);
  EXPECT_EQ(gCalls, (std::vector<std::uintptr_t>{a, b, c}));
  EXPECT_EQ(service.timerCount(), 2);  // b killed itself
  gCalls.clear();
  service.killTimer(a);
  service.killTimer(a);  // twice: counted once
  service.killTimer(0);
  EXPECT_EQ(service.tick(), 1);
  EXPECT_EQ(gCalls, std::vector<std::uintptr_t>{c});
  // One kill came from b itself and one from the first call for a; the repeated call and the call
  // for 0 add nothing.
  EXPECT_EQ(service.killCount(), 2);
  EXPECT_EQ(service.intervalOf(a), 0u);
}

TEST(TimerService, IdsAreUniqueAcrossServicesAndTheServiceCanBeReplaced) {
  ManualTimerService first;
  ManualTimerService second;
  const std::uintptr_t a = first.startTimer(50, &record);
  const std::uintptr_t b = second.startTimer(50, &record);
  EXPECT_NE(a, b);
  EXPECT_NE(dynamic_cast<ThreadTimerService*>(&timerService()), nullptr);
  installTimerService(&first);
  EXPECT_EQ(&timerService(), &first);
  // Done before first goes out of scope, since the installed pointer refers to this local object.
  installTimerService(nullptr);
  EXPECT_NE(dynamic_cast<ThreadTimerService*>(&timerService()), nullptr);
}

}  // namespace
}  // namespace timer_service_test_cpp
