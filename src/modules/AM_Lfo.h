#pragma once
// AM_Lfo: the low-frequency oscillator of the voice circuit ("LFO1: LFO1"), one per voice.
//
// One class serves several designs, chosen by switches right after construction:
//  - the symmetry LFO (the product's): a triangle whose rising part takes Symmetry of each cycle,
//    with a square, a random (stepped and glided) and a sine companion, four outputs at once,
//    and Swing, which lengthens the first of every two cycles by up to half;
//  - the waveform LFO: one output of eight shapes, by one of three procedures (one value per
//    call, ramped and smoothed; exact per control point; four control points at a time);
//  - and, for either, the extended parameter set: a delayed fade-in after each gate, depth
//    modulation, a rate offset in octaves and rate modulation.
// Each voice's LFO writes its outputs into the engine's modulation rows and reports its gate
// (the rising part of the triangle, or the first half of the waveform's cycle) to other modules
// as gate messages 80 and 81, which an envelope can take as its trigger.
//
//   auto* lfo = new AM_Lfo(engine, "LFO1: LFO1");   // symmetry LFO, extended parameters
//   voiceCircuit->add(lfo);
//   lfo->setProcedureMode(1);
//   lfo->setAlwaysActive(true);
//   lfo->setFadeCurve(1);
//   lfo->setFadeTimeScale(2.5f);
//
// Rates: "Sync" picks seconds ("0.1s", "1s", "10s") or a note length at the host's tempo; the
// symmetry LFO's output then runs at that many cycles per second (or per note length), "Rate"
// and the rate modulation move it by octaves; the increment per control point is held to
// 0 .. 0.1 of a cycle. The fade-in lasts fadeTimeScale^3 x (Delay / 100)^3 x 4 seconds (squared
// or linear by fadeCurve) after a silent hold of holdTimeScale x Delay / 100 seconds, whatever
// the host's block length.
//
// Units: percent parameters 0 to 100; "Rate" and "FMD1" in octaves; phases in cycles; process
// offsets and counts in 16-frame units, one control point per 4 frames; frame counters of the
// engine in 16-frame units.
//
// Thread: construction and the switches on the thread that builds the engine, before engage
// [host]. The procedures, the gate handler and the messages run on the audio thread [audio].
// Parameter access [any] hands out records as values. reset [any] is taken over by each voice at
// its next call.
#include <atomic>
#include <cstdint>
#include <optional>

#include "AM_AudioObject.h"
#include "AM_ResetHandover.h"

class AM_Lfo : public AM_AudioObject {
 public:
  static constexpr std::int32_t kBasicParameterCount = 7;
  static constexpr std::int32_t kExtendedParameterCount = 13;
  static constexpr std::int32_t kOutputs = 4;  // Tri, Sqr, Rnd, Sine
  enum Param : std::int32_t {
    kSync = 0,
    kRestart,
    kShape,  // "Sym" of the symmetry LFO, "Wave" of the waveform LFO
    kPhase,
    kMeter,
    kPolarity,
    kSwing,
    kDelay,
    kDepthSource,
    kDepth,
    kRate,
    kRateSource,
    kRateDepth,
  };
  // Restart values of the extended and symmetry tables.
  enum Restart : std::int32_t { kSyncRestart = 0, kGateRestart, kSingleRestart, kRandomRestart };
  // Gate messages it sends, and the message that arms the shared LFO's restart.
  static constexpr std::int32_t kMsgGateOn = 80;
  static constexpr std::int32_t kMsgGateOff = 81;
  static constexpr std::int32_t kMsgArm = 82;
  static constexpr std::int32_t kMsgArmRelease = 83;

  // The parameter struct: 20 four-byte slots.
  struct Parameters {
    std::int32_t sync;
    std::int32_t restart;
    std::int32_t waveform;
    float symmetry;
    float phase;
    std::int32_t firstChannel;  // the row of the first source
    std::int32_t polarity;
    std::int32_t spare;
    std::uint8_t extendedParameters;
    std::uint8_t symmetryMode;
    std::uint8_t unused[2];
    float delay;
    float depth;
    std::int32_t depthSource;
    float rate;
    float rateDepth;
    std::int32_t rateSource;
    std::int32_t fadeCurve;
    float fadeTimeScale;
    float holdTimeScale;
    std::int32_t fadeTimeNotCubed;
    float swing;
  };

  // One voice's state.
  struct Voice {
    double phase;  // symmetry LFO 0 .. 2 (two sub-cycles), waveform LFO 0 .. 1
    double previousX;
    double swingLatch;  // the swing break point of the second sub-cycle, <= 0 for none
    std::uint64_t xorshiftState;
    std::int64_t barChunk;  // the chunk whose bar line was counted
    float fadeLevel;
    std::int32_t framesSinceGate;  // 16-frame units since the last gate
    std::int32_t barCount;
    float lastOutput;
    float smoothState[2];  // low-pass, band-pass
    float randA, randB, randC, randD;
    std::int32_t halfState;
    std::int32_t resyncPending;
    float outputs[kOutputs];
    float xorshiftScale;
    float symmetryLatch;  // < 0 for none
    std::uint8_t freshStart;
    std::uint8_t gateState;
    std::uint8_t gateReport;  // the next call reports its gate (after a gate, restart or resync)
    std::uint32_t resetTaken;
    alignas(16) float sharedOutputs[kOutputs][16];  // "single": the chunk's outputs
    // What the symmetry LFO's last increment was worked out from (tempo, "Sync", and the bits
    // of "Rate", "FMD1", the rate source's value and the sample period) and that increment.
    // Only equal inputs match, and they give the same increment, so any old content is safe.
    struct IncrementKey {
      double tempo;
      std::int32_t sync;
      std::uint32_t rate, rateDepth, rateModulation, samplePeriod;
      bool operator==(const IncrementKey&) const = default;
    } incrementKey;
    double increment;
  };

  // A hook that may veto isActive: (the LFO, the base's answer, the user pointer) -> answer.
  using ProcessingHook = bool (*)(AM_Lfo* lfo, bool active, void* user);

  // Symmetry LFO with the extended parameters (13 parameters, 4 sources), fade curve squared.
  AM_Lfo(AM_AudioMan* engine, const char* name);
  ~AM_Lfo() override;

  // [audio] 82 arms the shared LFO's restart, 83 is taken and ignored; the rest go to the base.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  std::int32_t getDataBlockSize() override { return std::int32_t(sizeof(Voice)); }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Parameters)); }
  // [any] A record of the table the switches choose, adjusted for this module.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  void reset() override;
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [any] The base's answer, then the processing hook's.
  bool isActive(const AM_ProcessInfo* info) override;
  // [audio] Gate on (1) and retrigger of a sounding voice (3) restart, resync or arm the voice's
  // LFO by "Restart"; other values change nothing.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // [any] Whether "Restart" is "single": all voices share voice 0's LFO.
  bool isSharedAcrossVoices() const;

  // The switches, before engage [host].
  void setProcedureMode(std::int32_t mode) { mProcedureMode = mode; }
  void setFadeCurve(std::int32_t curve) { mFadeCurve = curve; }
  void setSquareStartsHigh(std::int32_t high) { mSquareStartsHigh = std::uint8_t(high); }
  void setFadeTimeScale(float scale) { mFadeTimeScale = scale; }
  void setHoldTimeScale(float scale) { mHoldTimeScale = scale; }
  void setFadeTimeNotCubed(float linear) { mFadeTimeNotCubed = linear; }
  bool setFreeGateRestart(bool on);
  void setExtendedParameters(bool on);
  // The symmetry LFO offers four sources, the waveform LFO one.
  void setSymmetryMode(bool on) {
    mSymmetryMode = on ? 1 : 0;
    offerModSources(on ? kOutputs : 1);
  }
  void setSmoothOutput(bool on) { mSmoothOutput = on ? 1 : 0; }
  void setDeterministicRandom(bool on) { mDeterministicRandom = on ? 1 : 0; }
  void setProcessingHook(ProcessingHook hook, void* user) {
    mHook = hook;
    mHookUser = user;
  }
  // [audio] Reports the voice's gate to other modules when it changed (or when forced).
  void setGateState(bool gate, std::int32_t voice, bool force, const AM_ProcessInfo* info);

  // Inspection: [any] the meter; the state of a voice while the audio thread is not rendering.
  float meterValue() const;
  const Voice* voiceState(std::int32_t voice) const {
    return static_cast<const Voice*>(getVoiceData(voice));
  }
  bool extendedParameters() const { return mExtendedParameters != 0; }
  bool symmetryMode() const { return mSymmetryMode != 0; }

  // The per-voice xorshift generator's seed (the same for every voice).
  static std::uint64_t xorshiftSeed();
  // The increment per control point of the parameters and the render record, held to 0 .. 0.1;
  // rateModulation is the rate source's value (0 leaves it out).
  static double increment(const Parameters& p, const AM_ProcessInfo& info, float rateModulation);

  static void symmetryProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                AM_ProcessInfo* info);
  static void blockProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info);
  static void exactProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info);
  static void vectorProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                              AM_ProcessInfo* info);

 private:
  struct Call;  // one procedure call's view (AM_LfoProcedures.cpp)
  friend struct Call;

  Parameters* ownParameters() const { return static_cast<Parameters*>(mParameterStruct); }
  // [audio] The voice's record with a reset it has not taken yet applied.
  Voice* takeVoice(std::int32_t voice);
  void takeReset(Voice& voice);
  void seedVoice(Voice& voice);
  // A random value in -1 .. 1: from the engine's generator, or with the switch from the voice's.
  float randomValue(Voice& voice, bool engineGenerator);
  // The restart of one voice by a gate.
  void restartVoice(Voice& voice, std::int32_t voiceIndex, const AM_ProcessInfo* info);
  std::int32_t reportedVoice(std::int32_t voice) const;
  void sendGate(bool on, std::int32_t voice);
  void setMeter(float value);
  // The fade-in and depth level at a control point (advances the fade).
  float levelAt(Voice& voice, const Parameters& p, const AM_ProcessInfo& info, float depthValue);
  bool useSharedVoice() const;

  // Switches.
  std::uint8_t mSquareStartsHigh = 0;
  std::uint8_t mSmoothOutput = 1;
  std::uint8_t mFreeGateRestart = 0;
  std::uint8_t mExtendedParameters = 1;
  std::uint8_t mSymmetryMode = 1;
  std::uint8_t mDeterministicRandom = 0;
  std::int32_t mProcedureMode = 1;
  std::int32_t mFadeCurve = 1;
  float mFadeTimeScale = 2.5f;
  float mHoldTimeScale = 0.f;
  float mFadeTimeNotCubed = 0.f;
  ProcessingHook mHook = nullptr;
  void* mHookUser = nullptr;

  // The audio thread's.
  float mMeterValue = 0.f;
  std::int64_t mLastGateOnFrame = 0;
  std::int32_t mRestartVoice = -1;
  std::int64_t mLastFrameDone = 0;
  std::int64_t mLastFrameStart = 0;
  float mSmoothCoefficient = 0.f;  // of the 80 Hz smoothing, for mSmoothRate
  float mSmoothRate = 0.f;
  std::atomic<std::int32_t> mRestartArmed{0};
  AM_ResetHandover mReset;
};
