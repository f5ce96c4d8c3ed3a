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
// Memory: the ring holds the longest tap at the rate in use: sixteen sixteenths at
// kSlowestWholeTempo and the wow's swing, at the doubled rate, rounded up to a power of two
// (2,097,152 floats, 8 MiB, at 44.1 and 48 kHz; 32 MiB at 192 kHz). It is allocated on the
// host's thread when the engine engages and when its sample rate changes, never on the audio
// thread, zero and with every page resident, so the audio thread faults none in. Below that
// tempo a tap that still fits the ring keeps its time and a longer one is held at the ring's
// length. The data block holds the resampler and filter states, the taps in
// use and the wow phase.
//
// Units: tap times in sixteenth notes (parameters) and in samples at twice the rate (data
// block); levels, feedback and filter positions in percent; process offsets and counts in
// 16-frame units.
//
// Thread: construction and set-up on the thread that builds the engine [host]; the procedure
// [audio]; parameter access [any], values read once per chunk through atomic loads. reset [any]
// only raises the clear flag: the procedure clears the filter states at its next call and zeroes
// of the ring only what the taps reach (more as they come to reach further), so a reset costs the
// audio thread no more than the echoes it will play, and nothing races with it.
#include <cstdint>
#include <optional>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_Polyphase.h"

class Selk_Delay : public AM_AudioObject {
 public:
  static constexpr std::int32_t kParameterCount = 11;
  // Taps of every length are whole down to this tempo (beats per minute). Hosts go down to
  // 20 BPM and some to 1; sixteen sixteenths at 1 BPM are four minutes, 128 MiB of ring per
  // instance at 48 kHz. 12 BPM (20 s) is the slowest whose ring at 44.1 and 48 kHz stays within
  // 2^21 floats, twice the ring 30 BPM needed.
  static constexpr double kSlowestWholeTempo = 12.0;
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

  // One instance's delay ring: capacity (mask + 1, a power of two) samples at twice the rate.
  struct Ring {
    std::int32_t mask = 0;
    float* samples = nullptr;  // mapped zero and resident; null when the system had no memory
    // Samples behind the write position known to be +0.0 (mask + 1: the whole ring), at most
    // that many; the procedure's [audio].
    std::int32_t zeros = 0;
  };

  // One instance's state.
  struct State {
    alignas(16) float oversampled[512];  // (left, right) frames at twice the rate
    PolyphaseState up;
    PolyphaseState down;
    Ring* ring;                  // null before set-up (atomic access: the host swaps it)
    std::int32_t writePosition;  // next ring index to write
    std::int32_t clear;          // raised by reset, taken by the procedure (atomic access)
    std::int32_t clean;          // samples behind the write position that are zero or were
                                 // written since the last clear
    std::int32_t quiet;          // samples behind the write position written below -120 dBFS
                                 // since the last clear
    std::int32_t silenced;       // 1 while the tail is over (the filters set to silence)
    float delay[3];              // taps in use (left, centre, right), samples at 2x; while
                                 // tapsPending, those of the inputs below
    float wowPhase;              // 0 <= phase < 1
    float lowPass;               // previous low-pass output
    float highPassIn;            // previous high-pass input
    float highPassOut;           // previous high-pass output
    // A chunk that rests while the quiet behind the write position passes what any target could
    // reach keeps the inputs of its tap targets (the wow's phase and depth, each tap's time, the
    // longest tap) instead of the targets; the next chunk that reads them works them out from
    // these, exactly as the resting chunk would have.
    float pendingPhase;
    float pendingWow;
    float pendingTimes[3];
    float pendingLongest;
    std::int32_t tapsPending;
    // What the filters' coefficients were last worked out from (the bits of "LP", "HP", the
    // sample rate and period) and the coefficients: equal inputs give equal coefficients, so a call
    // whose inputs match takes them as they are.
    struct FilterKey {
      std::uint32_t lowPass, highPass, sampleRate, samplePeriod;
      bool operator==(const FilterKey&) const = default;
    } filterKey;
    float lowPassPole;
    float highPassB0;
    float highPassA1;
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
  // [host] Gives every instance a ring for the engine's rate (at engage).
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [host] A ring for the new rate when it needs another size; the old one is freed at the next
  // change (a chunk the host still renders during the call reads it to its end).
  void sampleRateChanged(AM_ProcessInfo* info) override;

  // [audio] The state of instance i (null before the engine hands out memory).
  State* state(std::int32_t instance = 0) const;

  // The ring's capacity for a sample rate (samples at twice the rate), and the longest tap it
  // holds: a tap reads two samples, the second one behind the first.
  static std::int32_t ringCapacity(double sampleRate);
  static float longestTap(std::int32_t capacity) { return float(capacity - 3); }

  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

 private:
  void run(std::int32_t offset, std::int32_t count, CircuitEntry* entry, AM_ProcessInfo* info);
  // Rings of a capacity for every instance; the ones in use become the retired ones.
  void replaceRings(std::int32_t capacity);
  static void freeRings(std::vector<Ring*>& rings);

  std::vector<Ring*> mRings;    // one per instance, in use
  std::vector<Ring*> mRetired;  // the previous ones
  std::int32_t mCapacity = 0;
  // The x86-64-v3 copy of the chunk's work and of the resamplers (AM_Platform::vectorLevel(),
  // taken at construction).
  bool mWide = false;
};
