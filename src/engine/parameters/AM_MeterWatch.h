#pragma once
// AM_MeterWatch: reports meter parameters whose values changed to a listener, once per period
// of rendered frames.
//
//   watch.start(meterIndices, count);        // on the creating thread
//   watch.step(frames, readValue, listener); // after each rendered block
//
// The first period after a start is 2048 frames unless a period was set. A meter is reported
// (global index, value) when its value differs from the one reported last; the frame counter
// keeps its remainder modulo the period.
//
// Thread: start and setPeriod on the thread that builds or configures the engine; step on the
// thread that renders [audio] (it allocates nothing and calls the listener there).
#include <cstdint>
#include <vector>

class AM_ParameterChangeListener {
 public:
  virtual ~AM_ParameterChangeListener() = default;
  // A parameter (global index) has a new value.
  virtual void parameterChanged(std::int32_t index, float value) = 0;
};

class AM_MeterWatch {
 public:
  static constexpr std::int32_t kDefaultPeriod = 2048;

  // Lists the meters with 0 as last reported value; sets the default period when none is set,
  // and restarts the frame counter.
  void start(const std::vector<std::int32_t>& meterIndices);
  // Frames per period (values below 1 count as 1).
  void setPeriod(std::int32_t frames);
  std::int32_t period() const { return mPeriod; }
  std::int32_t meterCount() const { return std::int32_t(mIndices.size()); }

  // Adds the frames; at the end of a period reports every changed meter. readValue gives a
  // meter's current value by global index.
  template <class ReadValue>
  void step(std::int32_t frames, ReadValue&& readValue, AM_ParameterChangeListener* listener) {
    if (mPeriod <= 0 || frames <= 0) return;
    mCounter += frames;
    if (mCounter < mPeriod) return;
    for (std::size_t i = 0; i < mIndices.size(); ++i) {
      const float value = readValue(mIndices[i]);
      if (value == mLastValues[i]) continue;
      mLastValues[i] = value;
      if (listener) listener->parameterChanged(mIndices[i], value);
    }
    mCounter %= mPeriod;
  }

 private:
  std::vector<std::int32_t> mIndices;
  std::vector<float> mLastValues;
  std::int32_t mPeriod = 0;
  std::int32_t mCounter = 0;
};
