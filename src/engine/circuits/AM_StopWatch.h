#pragma once
// The CPU stop watch: how long rendering takes, as a load in percent of real time.
//
// A measurement is opened with action 0 and closed with action 1 together with the number of
// samples it rendered and the sample rate; the load is the time per sample against the time
// a sample lasts, averaged over the last 200 slots of 64 samples. The engine brackets every
// rendered block with its watch ("watch: watch") and its 50 ms timer reads the time of an
// open measurement to notice a render that hangs; the editor's view manager keeps one
// ("StopWatch") for its own timing. A watch may link to another one: every operation then
// works on the last watch of the chain, so several watch modules in a circuit's process list
// can open and close one measurement (process()).
//
//   AM_StopWatch::startOrStop(watch, 0, 0, 0);
//   render(frames);
//   AM_StopWatch::startOrStop(watch, 1, frames, sampleRate);  // watch.load() in percent
//
// Time comes from AM_Platform::systemClock() (a fake in tests), in nanoseconds with a resolution of
// one microsecond.
//
// The watch is a module: its name is a module name ("watch: watch"), and a circuit that runs it
// opens or closes the measurement with the module's action.
//
// Thread: a watch belongs to the thread that renders ([audio]) or to the editor's thread;
// elapsedNanoseconds, load and maxLoad may also be read from [any] other thread (the engine's
// timer). Nothing allocates or locks; only misuse writes a log line.
#include <array>
#include <atomic>
#include <cstdint>

#include "AM_AudioObject.h"

class AM_StopWatch : public AM_AudioObject {
 public:
  static constexpr int kSlotCount = 200;
  static constexpr std::uint32_t kSamplesPerSlot = 64;
  enum Action : std::int32_t { kStart = 0, kStop = 1 };

  // Not running, no link, action kStart, start time now. The engine may be null for a watch
  // that is not part of an engine (the editor's).
  AM_StopWatch(AM_AudioMan* engine, const char* name);
  // Logs "max CPU @ <name>: <maximum load>".
  ~AM_StopWatch() override;

  AM_StopWatch(const AM_StopWatch&) = delete;
  AM_StopWatch& operator=(const AM_StopWatch&) = delete;

  // [audio] Action 0 opens a measurement ("StopWatch <name> started while running" when one is
  // open already), action 1 closes it and books sampleCount samples at sampleRate Hz
  // ("StopWatch <name> stopped while idle" when none is open); other actions do nothing.
  // A close with no samples books nothing.
  static void startOrStop(AM_StopWatch& watch, std::int32_t action, std::int32_t sampleCount,
                          double sampleRate);

  // [any] The time of the open measurement so far, else the length of the last one.
  static std::int64_t elapsedNanoseconds(const AM_StopWatch& watch);

  // [audio] The module's process step: startOrStop with this watch's action, count 16-frame
  // units and the sample rate of the render record.
  void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
               AM_ProcessInfo* info) override;
  // The watch keeps its state in itself: no per-voice data, no parameters.
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }

  // [any] The last load and the highest load so far, in percent of real time.
  double load() const { return mLoad.load(std::memory_order_relaxed); }
  double maxLoad() const { return mMaxLoad.load(std::memory_order_relaxed); }
  bool isRunning() const { return mRunning.load(std::memory_order_relaxed); }
  // The slot the last measurement was booked in, 0 to 199.
  std::int32_t slotIndex() const { return mSlotIndex; }

  std::int32_t action() const { return mAction; }
  void setAction(std::int32_t action) { mAction = action; }
  AM_StopWatch* link() const { return mLink; }
  // Refused (logged, false) when the link would close a ring of watches, which every
  // operation would follow forever.
  bool setLink(AM_StopWatch* link);
  // Opens a measurement from the construction time on (the editor's watch runs at once).
  void markRunning() { mRunning.store(true, std::memory_order_relaxed); }

  // [any] The current time in nanoseconds, microsecond resolution, from AM_Platform::systemClock().
  static std::int64_t nowNanoseconds();

 private:
  AM_StopWatch& last();
  const AM_StopWatch& last() const;
  void book(std::uint32_t sampleCount, double sampleRate);

  std::int32_t mAction = kStart;
  AM_StopWatch* mLink = nullptr;
  std::atomic<bool> mRunning{false};
  std::atomic<std::int64_t> mStartTime{0};
  std::atomic<std::int64_t> mStopTime{0};
  std::int32_t mSlotIndex = 0;
  std::int64_t mTimeSum = 0;
  std::array<std::int64_t, kSlotCount> mTimeSlots{};
  std::uint64_t mSampleSum = 0;
  std::array<std::uint64_t, kSlotCount> mSampleSlots{};
  std::atomic<double> mLoad{0.0};
  std::atomic<double> mMaxLoad{0.0};
};
