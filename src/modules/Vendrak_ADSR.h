#pragma once
// Vendrak_ADSR: the per-voice envelope of the voice circuit ("ENV1: Env1", "ENV2: Env2").
//
// Four stages — attack, decay, sustain with an optional fall or rise, release — on exponential
// segments whose times are cubic in the parameter value (a value p gives 2000 (p / 100)^3
// units of 10 ms for the distance to the target to shrink to 1 %), with velocity and level
// modulation, rate modulation, a "snappy" time law and an "attract" shaping of the falling
// segments. Its one modulation source carries, per voice, the envelope's output (0 to about 1)
// at one value per four frames. Trigger modes: the voice's key gate, one envelope shared by all
// voices, a looping envelope, the gate messages of another module (such as the LFO) and the gate
// lanes of a pattern source.
//
//   auto* env = new Vendrak_ADSR(engine, "ENV1: Env1");
//   voiceCircuit->add(env);
//   env->setAlwaysActive(true);
//   env->setTriggerNames(names, 5);     // "Gate", "Loop", "LFO1", "ModSeq1", "ModSeq2"
//
// Parameters (local index): 0 "Atk", 1 "Dec", 2 "Sus", 3 "FR", 4 "Rel", 5 "Vel", 6 "VSrc",
// 7 "RMod", 8 "RMSrc", 9 "LMod", 10 "LMSrc", 11 "CRate", 12 "Snappy", 13 "FRRng", 14 "Label",
// 15 "Attr", 16 "Lag", 17 "Trig". "VSrc" and "Lag" are kept and saved; the envelope reads
// neither.
//
// Units: times and levels as the parameters give them (0 to 100; "FR" and the modulation depths
// -100 to 100); the level 0 to 100 inside, the output 0 to about 1; velocity 0 to 1; process
// offsets and counts in 16-frame units.
//
// Thread: construction and setTriggerNames on the thread that builds the engine [host]. The
// procedure, the gate handler and the gate messages run on the audio thread [audio]. Parameter
// access and parameterChanged [any]: a trigger chosen on another thread is published in one
// atomic word, and what it asks of the voices (clearing their external gates) is handed to the
// audio thread, as is a reset. Nothing is allocated or locked after construction.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ResetHandover.h"

class Vendrak_ADSR : public AM_AudioObject {
 public:
  static constexpr std::int32_t kParameterCount = 18;
  enum Param : std::int32_t {
    kAttack = 0,
    kDecay,
    kSustain,
    kFallRise,
    kRelease,
    kVelocity,
    kVelocitySource,
    kRateMod,
    kRateModSource,
    kLevelMod,
    kLevelModSource,
    kConstantRate,
    kSnappy,
    kFallRiseRange,
    kLabel,
    kAttract,
    kLag,
    kTrigger,
  };
  enum Stage : std::int32_t { kAttackStage = 0, kDecayStage, kSustainStage, kReleaseStage, kIdle };
  enum TriggerMode : std::int32_t {
    kGateMode = 0,
    kSingleMode,
    kLoopMode,
    kExternalMode,
    kPatternMode,
  };
  // Messages: the trigger source's gate on and off (argument: the voice, -1 for all; data: an
  // optional 32-bit lane mask), and the arming of the single mode for a gate-on (82) and for a
  // gate-off as well (83).
  static constexpr std::int32_t kMsgGateOn = 80;
  static constexpr std::int32_t kMsgGateOff = 81;
  static constexpr std::int32_t kMsgArmSingle = 82;
  static constexpr std::int32_t kMsgArmSingleRelease = 83;

  // The parameter struct, fields in order.
  struct Parameters {
    float attack;
    float decay;
    float sustain;
    float fallRise;
    float release;
    float velocity;
    std::int32_t velocitySource;
    float rateMod;
    std::int32_t rateModSource;
    float levelMod;
    std::int32_t levelModSource;
    std::int32_t outputChannel;  // the row of the envelope's source
    std::int32_t constantRate;
    std::int32_t snappy;
    float fallRiseRange;
    float attract;
    float lag;
    std::int32_t trigger;
    std::int32_t singleArm;    // 0, 1 (a gate-on may start the shared envelope), 2 (a gate-off
                               // may end it as well)
    std::int32_t triggerMode;  // TriggerMode
  };

  // One voice's state (the voice circuit keeps one per voice).
  struct Voice {
    float level;   // 0 to 100
    float output;  // last value written: gain x level
    std::int32_t stage;
    std::int32_t gate;  // 1 while the voice's key gate is on
    float velocity;     // of the last gate event, 0 to 1
    float gain;
    std::int32_t externalGate;
    float externalVelocity;
    std::int32_t previousExternalGate;
    std::uint8_t gainReset;   // the next call sets the gain to its target at once
    std::uint8_t freshStart;  // set by a reset, cleared by the first steal
    std::uint32_t resetTaken;
    std::uint32_t triggerTaken;  // trigger changes whose clearing of the external gate it took
    // The step factor of the last unit and the stage time and sample rate it came from (a rate of
    // 0: none yet): a stage whose time does not move needs no exp per call.
    float stepTime;
    double stepRate;
    double stepFactor;
    // What a call that left the voice as it found it started from: the bits of the state from
    // level to gain and of the step, the parameter count and the render record it read. A call
    // from the same start writes the same four values into every unit and leaves the voice as
    // it is again (a held sustain).
    struct RestKey {
      std::uint64_t words[7];
      bool operator==(const RestKey&) const = default;
    } restKey;
    float restValues[4];
    std::uint8_t resting;  // restKey and restValues hold such a start
  };

  // name: "ID: Display Name"; the label becomes "ADSR <last digit of the name>".
  Vendrak_ADSR(AM_AudioMan* engine, const char* name);
  ~Vendrak_ADSR() override;

  // [audio] Messages 80 to 83; the rest go to the module base.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  std::int32_t getDataBlockSize() override { return std::int32_t(sizeof(Voice)); }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Parameters)); }
  // [any] A copy of the shared row; "Trig" reaches as far as the trigger names.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  // [any] "Trig": the trigger names, or "Gate" and "Single" without them.
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] "Trig" chooses the trigger mode and source.
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Every voice starts afresh (a steal then restarts it like a gate-on).
  void reset() override;
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  // The source's row into the parameter struct, voice 0 (copied to every voice) idle.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [audio] Gate events of the voice circuit: 0 gate off, 1 gate on, 3 steal of a sounding voice
  // (2 changes nothing).
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // [host] Before engage: the names "Trig" offers (32-byte names, copied).
  void setTriggerNames(const ValueName* names, std::int32_t count);

  // Inspection. [any] The trigger in use: its mode, lane mask and module (null for none).
  TriggerMode triggerMode() const;
  std::int32_t triggerMask() const;
  AM_AudioObject* triggerObject() const;
  const char* label() const { return mLabel; }
  // The state of a voice; read it only while the audio thread is not rendering.
  const Voice* voiceState(std::int32_t voice) const {
    return static_cast<const Voice*>(getVoiceData(voice));
  }

  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

 private:
  // The trigger in one word, so that another thread changes it at once: bits 0-31 the trigger
  // module's id + 1 (0 for none), bits 32-39 the mode, bits 40-47 the lane mask.
  static std::uint64_t packTrigger(std::int32_t moduleId, std::int32_t mode, std::int32_t mask);
  struct Trigger {
    std::int32_t moduleId;  // -1 for none
    std::int32_t mode;
    std::int32_t mask;
  };
  Trigger trigger() const;
  void selectTrigger(std::int32_t index);
  // [audio] The voice's record with the resets and trigger changes it has not taken yet applied.
  Voice* takeVoice(std::int32_t voice);
  void takeHandovers(Voice& voice);
  Parameters* ownParameters() const { return static_cast<Parameters*>(mParameterStruct); }
  void gateOn(Voice& r, Voice& t, float velocity);
  void externalGate(AM_Object* sender, std::int32_t voice, std::int32_t code, void* data);
  void run(std::int32_t offset, std::int32_t count, CircuitEntry* entry, AM_ProcessInfo* info);
  static Voice::RestKey restKeyOf(const Voice& voice, std::uint32_t changes,
                                  const AM_ProcessInfo* info);

  // What each stage takes from the parameters alone when it starts: its time n0 (units of 10 ms
  // for the distance to shrink to 1 %), its target and the level bounds that end it.
  struct StageTerms {
    float n0;
    float target;
    float lower;
    float upper;
  };
  static void stageTermsOf(const Parameters& p, StageTerms (&terms)[kIdle]);
  // [audio] The terms of the module's own record, worked out again only after the render record
  // counted a parameter change (changes: AM_ProcessInfo::parameterChanges, taken before the
  // record is read).
  const StageTerms* ownStageTerms(const AM_ProcessInfo& info, const Parameters& own,
                                  std::uint32_t changes);

  char mLabel[32] = {};
  std::uint8_t mKeyBound = 1;
  std::vector<ValueName> mTriggerNames;
  std::atomic<std::uint64_t> mTrigger;
  AM_ResetHandover mReset;
  AM_ResetHandover mTriggerChange;
  // Single mode (audio thread): the shared envelope's values of the chunk positions computed up
  // to unit cacheEnd of the engine's unit count.
  std::int64_t mCacheEnd = 0;
  alignas(16) float mSharedOutput[16] = {};
  // The own record's stage terms (audio thread), and the parameter changes counted before the
  // record was read for them.
  StageTerms mStageTerms[kIdle] = {};
  std::uint32_t mStageTermsChanges = 0;
  const AM_ProcessInfo* mStageTermsInfo = nullptr;  // the render record that counted them
};
