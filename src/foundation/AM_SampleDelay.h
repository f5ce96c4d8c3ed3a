#pragma once
// A delay line for a stream of 32-bit samples: a ring of n samples (n a power of two, so every
// wrap is a mask) from the tracked allocator. The engine and the plug-in wrappers keep one per
// channel and run it sample by sample inside their render code:
//
//   AM_SampleDelay line;
//   line.allocate(4096);            // set-up, not on the audio thread
//   line.setDelay(latency - 1);     // output = the input of delay + 1 samples earlier
//   for (...) out[i] = line.process(in[i]);
//
// A fresh line gives zeros until delay + 1 inputs have passed. Units: samples.
//
// Thread: allocate and free on the thread that owns the line (they allocate); setDelay and
// process on the [audio] thread, which neither allocates nor locks. Not shared between threads.
#include <cstdint>

class AM_SampleDelay {
 public:
  // The largest ring: 2^30 samples.
  static constexpr std::int32_t kMaxSize = 1 << 30;

  AM_SampleDelay() = default;
  // Returns the ring when the owner has not freed it.
  ~AM_SampleDelay();
  AM_SampleDelay(const AM_SampleDelay&) = delete;
  AM_SampleDelay& operator=(const AM_SampleDelay&) = delete;
  AM_SampleDelay(AM_SampleDelay&& other) noexcept;
  AM_SampleDelay& operator=(AM_SampleDelay&& other) noexcept;

  // A zeroed ring of n samples, the delay at its longest (n - 1), writing at 0; a ring held
  // before is returned. False (logged "ALERT! sampleDelay::allocate(): size (<n>) is not a
  // power of two") for an n that is not a power of two from 1 to kMaxSize; the line is then
  // unchanged.
  bool allocate(std::int32_t n);

  // The delay for the following samples: the output is the input of length + 1 samples
  // earlier. A length above the mask logs "ALERT! sampleDelay::set(): inLen (<length>) >=
  // mask (<mask>)" and uses the mask; a negative length logs and uses 0.
  void setDelay(std::int32_t length);

  // One sample in, the delayed one out. A line without a ring gives 0.
  float process(float input) {
    if (!mBuffer) return 0.0f;
    const float output = mBuffer[(mMask + mWritePosition - mDelayLength) & mMask];
    mBuffer[mWritePosition & mMask] = input;
    mWritePosition = (mWritePosition + 1) & mMask;
    return output;
  }

  // Returns the ring to the tracked allocator; the line then gives 0 until allocated again.
  void free();

  std::int32_t delayLength() const { return mDelayLength; }
  std::int32_t size() const { return mSize; }
  std::int32_t mask() const { return mMask; }
  bool isAllocated() const { return mAllocated; }

 private:
  float* mBuffer = nullptr;
  std::int32_t mDelayLength = 0;
  std::int32_t mSize = 0;
  std::int32_t mMask = 0;
  std::int32_t mWritePosition = 0;
  bool mAllocated = false;
};
