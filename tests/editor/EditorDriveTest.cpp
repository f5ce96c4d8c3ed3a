// The drive that formats call from their hosts: a recording pump on a fake clock, and the real
// window woken through its connection's descriptor.
#include <X11/keysym.h>

#include "AM_Clock.h"
#include "AM_EditorDrive.h"
#include "XTestHost.h"

namespace editor_drive_test_cpp {
namespace {

using namespace trx_test;

namespace {

class RecordingPump : public AM_EditorPump {
 public:
  std::string trace;
  void processEvents() override { trace += 'e'; }
  void timerStep() override { trace += 'S'; }
};

class FakeClockScope {
 public:
  FakeClockScope() { AM_Platform::installClock(&clock); }
  ~FakeClockScope() { AM_Platform::installClock(nullptr); }
  void advanceMs(int ms) { clock.advance(std::uint64_t(ms) * 1000); }  // microsecond ticks
  AM_Platform::FakeClock clock{1000000};
};

}  // namespace

TEST(EditorDrive, IdleDrainsEventsEveryCallAndStepsAtMostOncePerPeriod) {
  FakeClockScope time;
  time.clock.set(5'000'000);
  RecordingPump pump;
  AM_EditorDrive drive(pump);
  // Idle calls of a host that idles every 10 ms: a step on the first, then whenever 25 ms passed.
  for (int i = 0; i < 8; ++i) {
    drive.idle();
    time.advanceMs(10);
  }
  EXPECT_EQ(pump.trace, "eSeeeSeeeSe");
  // A host that idles rarely still gets one step per call, never a burst.
  pump.trace.clear();
  time.advanceMs(500);
  drive.idle();
  drive.idle();
  EXPECT_EQ(pump.trace, "eSe");
}

TEST(EditorDrive, TimerTicksStepAndDescriptorOnlyDrains) {
  FakeClockScope time;
  RecordingPump pump;
  AM_EditorDrive drive(pump);
  drive.timerTick();
  drive.descriptorReady();
  drive.timerTick();
  EXPECT_EQ(pump.trace, "eSeeS");
  // A step by the timer counts for idle calls too.
  drive.idle();
  EXPECT_EQ(pump.trace, "eSeeSe");
}

TEST(EditorDriveOnX, TheConnectionsDescriptorWakesTheRealWindow) {
  TRX_REQUIRE_DISPLAY();
  XTestHost host;
  RecordingClient client;
  AM_WindowsWindow window(400, 300, host.parent(), &client);
  ASSERT_TRUE(window.isOpen());
  AM_EditorDrive drive(window);
  drive.timerTick();
  EXPECT_EQ(client.count("step"), 1);
  // As a host's run loop does: wait on the descriptor, then let the drive read.
  host.sendKey(Window(window.windowId()), XK_k);
  bool delivered = false;
  for (int i = 0; i < 200 && !delivered; ++i) {
    pollfd descriptor{window.connectionFd(), POLLIN, 0};
    if (::poll(&descriptor, 1, 20) > 0) drive.descriptorReady();
    delivered = client.has("key 75 m0");
  }
  EXPECT_TRUE(delivered);
  EXPECT_EQ(client.count("step"), 1);
}

}  // namespace
}  // namespace editor_drive_test_cpp
