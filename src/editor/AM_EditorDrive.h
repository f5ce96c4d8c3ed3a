#pragma once
// AM_EditorDrive: how a plug-in format keeps an editor window going without a thread of its own.
// The window reads X events only when asked (processEvents) and runs the editor's periodic step
// only when asked (timerStep); the format calls the drive from what its host offers:
//
//   VST3: a 25 ms timer and the connection's descriptor registered with the host's run loop:
//           timer      -> drive.timerTick(true)    (the events already read, then the step)
//           descriptor -> drive.descriptorReady()  (events only)
//   VST2: effEditIdle  -> drive.idle()             (events on every call, the step at most
//                                                   once per 25 ms)
//   AAX test host: its GUI idle -> drive.idle()
//
// Nothing here blocks or iterates a host's main loop: each call does the work that is due and
// returns.
//
// Thread: [editor], the thread the host calls the editor on. Time comes from the platform's
// monotonic clock (AM_Platform::systemClock, a fake in tests).
#include <cstdint>

// What the drive drives: the editor window (AM_WindowsWindow), or a recorder in tests.
class AM_EditorPump {
 public:
  virtual ~AM_EditorPump() = default;
  // Reads the X events that arrived and hands them to the editor.
  virtual void processEvents() = 0;
  // Hands the editor the events already read from the connection, without reading it.
  virtual void processQueuedEvents() = 0;
  // Runs the editor's periodic step.
  virtual void timerStep() = 0;
};

class AM_EditorDrive {
 public:
  // The editor's timer period.
  static constexpr std::int64_t kPeriodNs = 25'000'000;

  explicit AM_EditorDrive(AM_EditorPump& pump) : mPump(pump) {}

  // The host's idle call: events now; the step when none ran within the last period (the first
  // call steps at once).
  void idle();
  // The host's timer of one period: events, then the step. With descriptorWatched (the host
  // calls descriptorReady when the connection's descriptor is readable) only the events already
  // read from the connection, and the connection itself every kWatchedReadTicks ticks, in case a
  // host misses its descriptor: reading it at every tick is two system calls 40 times a second
  // for an editor at rest.
  void timerTick(bool descriptorWatched = false);
  static constexpr std::int32_t kWatchedReadTicks = 8;
  // The connection's descriptor has data: events only.
  void descriptorReady();

  // [any] Nanoseconds of the platform's monotonic clock, the editor's time base.
  static std::int64_t nowNs();

 private:
  void step(std::int64_t now);

  AM_EditorPump& mPump;
  std::int64_t mLastStep = 0;
  bool mStepped = false;
  std::int32_t mTicksSinceRead = 0;
};
