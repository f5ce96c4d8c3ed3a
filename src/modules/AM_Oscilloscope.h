#pragma once
// AM_Oscilloscope "Scope1: Scope1": turns its two input channels, or one modulation source, into
// display data for the editor's scope without changing the audio. Per sweep it collects 512
// points of mean, maximum and minimum, each quantised to one byte (v in -1 .. 1 stored as
// trunc((v + 1) x 127 + 0.5): 0 is 127, -1 is 0, +1 is 254), raises a ready value that the
// editor polls, and optionally logs a pitch measurement.
//
//   auto* scope = new AM_Oscilloscope(engine);   // 10 parameters, 2 channels
//   engine->addToMainLoop(scope);
//   ... editor, when "upd" reads 1:
//   const auto* plot = static_cast<const
//   std::uint8_t*>(engine->getParameterValueComplex(plotIndex));
//   // plot[0 .. 511] means, plot[512 ..] maxima, plot[1024 ..] minima
//
// A sweep spans about 2^"frq" seconds (one point per D samples). When it ends the scope waits
// for a trigger: the signal must fall through "cs1" and then rise through "cs2" (percent). In
// "Continuous" mode one area is written in place and ready rises after every point; in
// "Buffered" mode each sweep writes the area opposite to the one handed out, and ready rises once
// per sweep. A reset, the set-up and a gate-on of instance i's voice clear the data at the next
// procedure call and start a sweep at once.
//
// While no editor is open (AM_ProcessInfo::displaysActive 0) the scope rests and does no work;
// the first call after an editor opened starts afresh, as after a reset, so the editor shows
// what sounds now and nothing from before it closed.
//
// Units: process offsets and counts in 16-frame units; "frq" and "scl" as powers of two.
//
// Thread: construction [host]; the procedure and the gate handler [audio]; parameter access and
// getParameterData [any]. The areas are read by the editor while the audio thread writes them,
// byte by byte through atomic access (std::atomic_ref on the reader's side too): a reader may
// see a sweep half old, half new, as a scope does.
#include <cstdint>
#include <optional>

#include "AM_AudioObject.h"

class AM_Oscilloscope : public AM_AudioObject {
 public:
  static constexpr std::int32_t kParameterCount = 10;
  static constexpr std::int32_t kPoints = 512;
  static constexpr std::int32_t kAreaBytes = 3 * kPoints;
  enum Param : std::int32_t {
    kMode = 0,
    kFrequency,
    kScale,
    kUpdate,
    kPlot,
    kInput,
    kCrossing1,
    kCrossing2,
    kPitchCrossings,
    kModSource,
  };

  struct Parameters {
    std::int32_t mode;            // 0 Continuous, 1 Buffered
    float timeBase;               // "frq": sweep length exponent
    float gain;                   // "scl": gain exponent
    std::int32_t input;           // 1 left, 2 right, 3 modulation source, else the mean of both
    float arming;                 // "cs1", percent
    float trigger;                // "cs2", percent
    std::int32_t pitchCrossings;  // "pc": 2^pc crossings per pitch measurement, 0 off
    std::int32_t modSource;       // "Mod": a modulation row
  };

  // One instance's data (all fields the audio thread's but the reset request).
  struct State {
    std::uint8_t area[2][kAreaBytes];  // A and B: mean[512], maximum[512], minimum[512]
    float maximum;
    float minimum;
    float sum;
    std::int32_t count;
    std::int32_t point;     // next point to write; kPoints: waiting for a trigger
    std::int32_t selector;  // flips at every triggered sweep
    float previous;
    std::int32_t armed;
    std::int32_t resetRequest;  // [any] through atomic access
    float pitchPrevious;
    std::int32_t pitchCrossings;
    std::int32_t pitchSamples;
    std::int32_t resting;  // 1 after a call while no editor showed the scope
  };

  explicit AM_Oscilloscope(AM_AudioMan* engine, const char* name = "Scope1: Scope1");
  ~AM_Oscilloscope() override;

  std::int32_t getDataBlockSize() override { return std::int32_t(sizeof(State)); }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Parameters)); }
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // "Plot": the area the editor may read (ready drops to 0); any other index logs and answers
  // null.
  void* getParameterData(std::int32_t localIndex) override;
  // "Mode" is kept as a whole number.
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  void reset() override;
  // Both areas flat (127) and a reset request for every instance.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [audio] A gate-on for voice i asks instance i (when there is one) to start afresh.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // [any] 1 when new display data is complete.
  float ready() const;
  // The byte of a display value (clamped to -1 .. 1).
  static std::uint8_t encode(float value);
  // Samples per point at a sample rate and sweep exponent: at least 1.
  static std::int32_t decimation(float sampleRate, float timeBase);
  State* state(std::int32_t instance = 0) const;

  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

 private:
  void run(std::int32_t offset, std::int32_t count, CircuitEntry* entry, AM_ProcessInfo* info);
  void requestReset();
  float mReady = 0.f;  // "upd" (atomic access)
};
