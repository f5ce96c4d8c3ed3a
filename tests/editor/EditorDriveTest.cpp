// The drive that formats call from their hosts: a recording pump on a fake clock, and the real
// window woken through its connection's descriptor.
#include <X11/keysym.h>

#include <memory>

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
  void processQueuedEvents() override { trace += 'q'; }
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

TEST(EditorDrive, WatchedTimerTicksReadTheConnectionEveryEighthTickOnly) {
  FakeClockScope time;
  RecordingPump pump;
  AM_EditorDrive drive(pump);
  for (int i = 0; i < 9; ++i) drive.timerTick(true);
  EXPECT_EQ(pump.trace, "qSqSqSqSqSqSqSeSqS");
  pump.trace.clear();
  drive.timerTick();
  drive.timerTick();
  EXPECT_EQ(pump.trace, "eSeS") << "a descriptor nobody watches is read at every tick";
}

// A real window on the test display, driven as a host drives it.
class EditorDriveOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    TRX_REQUIRE_DISPLAY();
    host = std::make_unique<XTestHost>();
    window = std::make_unique<AM_WindowsWindow>(400, 300, host->parent(), &client);
    ASSERT_TRUE(window->isOpen());
    drive = std::make_unique<AM_EditorDrive>(*window);
  }
  // Sends a key to the window and waits until it is readable on the connection.
  void sendKeyAndWait() {
    host->sendKey(Window(window->windowId()), XK_k);
    ASSERT_TRUE(readable(2000)) << "the key arrives";
  }
  bool readable(int timeoutMs) {
    pollfd descriptor{window->connectionFd(), POLLIN, 0};
    return ::poll(&descriptor, 1, timeoutMs) > 0;
  }
  bool keyDelivered() const { return client.has("key 75 m0"); }

  std::unique_ptr<XTestHost> host;
  RecordingClient client;
  std::unique_ptr<AM_WindowsWindow> window;
  std::unique_ptr<AM_EditorDrive> drive;
};

TEST_F(EditorDriveOnX, TheConnectionsDescriptorWakesTheRealWindow) {
  drive->timerTick();
  EXPECT_EQ(client.count("step"), 1);
  // As a host's run loop does: wait on the descriptor, then let the drive read.
  host->sendKey(Window(window->windowId()), XK_k);
  for (int i = 0; i < 200 && !keyDelivered(); ++i)
    if (readable(20)) drive->descriptorReady();
  EXPECT_TRUE(keyDelivered());
  EXPECT_EQ(client.count("step"), 1);
}

// A host that watches the descriptor wakes the drive for what arrives: its timer ticks leave the
// connection unread, except every eighth, which reads what a host missed.
TEST_F(EditorDriveOnX, WatchedTicksLeaveArrivedEventsToTheDescriptorUntilTheEighth) {
  drive->timerTick(true);
  sendKeyAndWait();
  for (int tick = 2; tick < AM_EditorDrive::kWatchedReadTicks; ++tick) drive->timerTick(true);
  EXPECT_FALSE(keyDelivered());
  EXPECT_EQ(client.count("step"), AM_EditorDrive::kWatchedReadTicks - 1);
  drive->timerTick(true);
  EXPECT_TRUE(keyDelivered());
}

// What a reply brought along is no longer readable on the descriptor: a watched tick hands it
// over.
TEST_F(EditorDriveOnX, WatchedTicksTakeTheEventsAReplyBroughtAlong) {
  for (int step = 1; step < AM_WindowsWindow::kViewableCheckSteps; ++step) window->timerStep();
  sendKeyAndWait();
  window->timerStep();  // asks the server whether the window is viewable
  EXPECT_FALSE(keyDelivered());
  EXPECT_FALSE(readable(0)) << "read along with the reply";
  drive->timerTick(true);
  EXPECT_TRUE(keyDelivered());
}

}  // namespace
}  // namespace editor_drive_test_cpp
