#pragma once
// Selk_Delay "Delay1: Delay": the instrument's tempo-synchronised stereo delay, the last module
// of the root circuit. Three taps (left, centre, right) read one mono ring that is fed with the
// mono sum of the input plus the centre tap's feedback, through a one-pole low-pass and a
// one-pole high-pass, so every repeat is filtered once more. The left tap goes to the left
// output, the right tap to the right, the centre tap at -3 dB to both (and to the feedback); the
// dry input is mixed in at its own level. Tap times are whole sixteenth notes at the host tempo,
// moved around by a slow three-phase sine ("Wow"). Everything runs at twice the host rate between
// the polyphase half-band resamplers.
//
//   auto* delay = new Selk_Delay(engine);      // 11 parameters, 2 channels, bypassable
//   engine->addToMainLoop(delay);              // after every module whose sound it takes
//
// Memory: the ring (262,144 floats at the doubled rate, about 2.97 s at 44.1 kHz) lies in the
// module's shared memory, which the engine hands out at set-up; the data block holds the
// resampler and filter states, the taps in use and the wow phase.
//
// Units: tap times in sixteenth notes (parameters) and in samples at twice the rate (data
// block); levels, feedback and filter positions in percent; process offsets and counts in
// 16-frame units.
//
// Thread: construction and set-up on the thread that builds the engine [host]; the procedure
// [audio]; parameter access [any], values read once per chunk through atomic loads. reset [any]
// only raises the clear flag: the procedure clears the ring and the filter states at its next
// call, so the one-megabyte clear happens on the audio thread and never races with it.
#include <cstdint>
#include <optional>

#include "AM_AudioObject.h"
#include "AM_Polyphase.h"

class Selk_Delay : public AM_AudioObject {
 public:
  static constexpr std::int32_t kParameterCount = 11;
  static constexpr std::int32_t kRingSize = 262144;  // floats, a power of two
  static constexpr std::int32_t kRingMask = kRingSize - 1;
  static constexpr std::int32_t kSharedBytes = 2105344;
  enum Param : std::int32_t {
    kLeftDelay = 0,
    kCentreDelay,
    kRightDelay,
    kSideVolume,
    kCentreVolume,
    kFeedback,
    kHighPass,
    kLowPass,
    kDry,
    kWow,
    kDiffuse,
  };

  // The parameter struct: the 11 values in table order.
  struct Parameters {
    float values[kParameterCount];
  };

  // One instance's state.
  struct State {
    alignas(16) float oversampled[512];  // (left, right) frames at twice the rate
    PolyphaseState up;
    PolyphaseState down;
    float* ring;                  // kRingSize floats of the shared memory, null before set-up
    std::int32_t writePosition;   // next ring index to write
    std::int32_t clear;           // raised by reset, taken by the procedure (atomic access)
    float delay[3];               // taps in use (left, centre, right), samples at 2x
    float wowPhase;               // 0 <= phase < 1
    float lowPass;                // previous low-pass output
    float highPassIn;             // previous high-pass input
    float highPassOut;            // previous high-pass output
  };

  explicit Selk_Delay(AM_AudioMan* engine, const char* name = "Delay1: Delay");
  ~Selk_Delay() override;

  std::int32_t getDataBlockSize() override { return std::int32_t(sizeof(State)); }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Parameters)); }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Raises the clear flag of every instance.
  void reset() override;
  // [host] Takes the shared memory and places the ring in it (cleared at the first call).
  void setupProcessRecord(AM_ProcessInfo* info) override;

  // [audio] The state of instance i (null before the engine hands out memory).
  State* state(std::int32_t instance = 0) const;

  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

 private:
  void run(std::int32_t offset, std::int32_t count, CircuitEntry* entry, AM_ProcessInfo* info);
  float* mShared = nullptr;
};
