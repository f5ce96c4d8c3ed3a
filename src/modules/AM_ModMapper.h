#pragma once
// AM_ModMapper: the modulation mapper of the voice circuit ("MMap1: MMap1"). It holds up to 128
// step values in -1 .. 1 and outputs, per voice, one of them: the step of the played key, the
// step a modulation source points at (interpolated or quantised), or a counter that advances
// with each note (or with each rising edge of the source). The same step curve is resampled into
// a tap map of 2048 points with nine band-limited copies, which the oscillator block reads as a
// waveshaping curve.
//
//   auto* mapper = new AM_ModMapper(engine, "MMap1: MMap1");
//   voiceCircuit->add(mapper);
//   mapper->setAlwaysActive(true);
//   mapper->allocateTapMaps();
//   ... after engage, on the audio thread, once the mapper's procedure ran in the chunk:
//   const float* maps = mapper->liveTapMaps();   // kTables x kTableStride floats
//
// Tap maps: table 0 is the step curve at full resolution; table t (1 .. 9) keeps the harmonics
// up to 2^(10 - t) and no DC, scaled to table 0's peak. Each table has 2048 points and 4 guard
// points repeating points 0 to 3. The maps are rebuilt off the audio thread — on the engine's
// timer after a change of the steps or of "Num", at once when the engine engages or a state is
// loaded off the audio thread — into a buffer the audio thread never reads, and handed over
// whole: the audio thread takes the newest finished maps at its next call (a lock-free triple
// buffer), so it never waits for a rebuild, never sees half a map, and a change made during a
// rebuild is built by the next timer step.
//
// Units: step values -1 .. 1; modulation values as the rows carry them; process offsets and
// counts in 16-frame units; engine frame counters in 16-frame units.
//
// Thread: construction and allocateTapMaps [host]; the procedure and the gate handler [audio];
// parameter access, parameterChanged, runCommand and reset [any] (reset is taken over by the
// audio thread); timerWork and rebuildTapMaps on any thread but the audio thread [timer].
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "AM_AudioObject.h"
#include "AM_FFT.h"
#include "AM_ResetHandover.h"

class AM_ModMapper : public AM_AudioObject {
 public:
  static constexpr std::int32_t kParameterCount = 5;
  static constexpr std::int32_t kMaxSteps = 128;
  static constexpr std::int32_t kNumbers = 18;
  static constexpr std::int32_t kTables = 10;
  static constexpr std::int32_t kTablePoints = 2048;
  static constexpr std::int32_t kGuardPoints = 4;
  static constexpr std::int32_t kTableStride = kTablePoints + kGuardPoints;
  enum Param : std::int32_t { kMode = 0, kSource, kSteps, kRunning, kNumber };
  enum Mode : std::int32_t { kKey = 0, kMapSmooth, kMapQuantise, kIncrement };
  // runCommand: draws new step values.
  static constexpr std::int32_t kCommandRandomize = 2;

  // The parameter struct.
  struct Parameters {
    std::int32_t mode;
    std::int32_t number;
    std::int32_t source;
    float steps[kMaxSteps];
    std::int32_t outputChannel;  // the row of the mapper's source
    const float* tapMaps;        // the maps the audio thread reads in this chunk
  };

  // One voice's state.
  struct Voice {
    std::int32_t key;
    std::int32_t stepIndex;  // "Increment": the voice's position
    float bandPass;
    float lowPass;
    std::int32_t retrigger;
    float previousInput;
    std::uint8_t armed;
    std::uint8_t smoothReset;
    std::int32_t callsSinceTrigger;
    std::uint32_t resetTaken;
  };

  AM_ModMapper(AM_AudioMan* engine, const char* name);
  ~AM_ModMapper() override;

  std::int32_t getDataBlockSize() override { return std::int32_t(sizeof(Voice)); }
  std::int32_t getParameterStructSize() override { return std::int32_t(sizeof(Parameters)); }
  // [any] The static rows (copies).
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] "Stps": every step held to -1 .. 1 (a value that is no number, or a denormal, becomes
  // 0); a changed
  // step, or a changed "Num", asks for new tap maps.
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  // [any] kCommandRandomize draws new steps and answers true; other codes answer false.
  bool runCommand(std::int32_t code) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] The note counter starts again (the next note takes step 0) and every voice retriggers.
  void reset() override;
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  // The source's row, random steps and their tap maps (on the engaging thread).
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [audio] A gate-on (1) sets the voice's key and, for "Increment", its step.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;
  // [timer] Rebuilds the tap maps when they are behind the steps.
  void timerWork() override { rebuildTapMaps(); }

  // [host] The three map buffers, zero-filled; before engage.
  void allocateTapMaps();
  // [any] 128 new step values from the process-wide generator.
  void randomizeSteps();
  // [not audio] Builds maps of the present steps when a change is not built yet, and hands
  // them to the audio thread. Answers whether it built.
  bool rebuildTapMaps();

  // [audio] The maps the audio thread reads: the newest finished ones as of the mapper's last
  // call (null before allocateTapMaps).
  const float* liveTapMaps() const;
  // [host] Told the maps the audio thread reads whenever they change (at set-up on the engaging
  // thread, then on the audio thread at the mapper's call that takes newer maps), so that a
  // module reading them (the oscillator block) never holds maps a rebuild may overwrite.
  using TapMapListener = void (*)(const float* maps, void* user);
  void setTapMapListener(TapMapListener listener, void* user) {
    mTapMapListener = listener;
    mTapMapUser = user;
  }
  // Step counts of the "Num" values.
  static std::int32_t stepCount(std::int32_t number);
  // [any] Changes asked for and changes built.
  std::uint32_t changeCount() const { return mChangeCount.load(std::memory_order_acquire); }
  std::uint32_t builtChangeCount() const {
    return mBuiltChangeCount.load(std::memory_order_acquire);
  }
  // [any] The step the meter shows.
  float runningStep() const;
  void setClockedIncrement(bool on) { mClockedIncrement = on ? 1 : 0; }
  void setSmoothOutput(bool on) { mSmoothOutput = on ? 1 : 0; }
  const Voice* voiceState(std::int32_t voice) const {
    return static_cast<const Voice*>(getVoiceData(voice));
  }

  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

 private:
  Parameters* ownParameters() const { return static_cast<Parameters*>(mParameterStruct); }
  void publishTapMaps();
  void run(std::int32_t offset, std::int32_t count, CircuitEntry* entry, AM_ProcessInfo* info);
  // [audio] Resets not taken yet: the module's (the counter) and the voice's (retrigger).
  void takeModuleReset(std::int32_t steps);
  Voice* takeVoice(std::int32_t voice);
  // [audio] Takes the newest finished maps when there are any.
  void acquireTapMaps();
  // Builds every table into a buffer from a copy of the steps.
  void buildTables(float* maps, const float* steps, std::int32_t count);
  std::int32_t notesHeld() const;

  // The audio thread's.
  float mRunningStep = 0.f;
  std::int64_t mDisplayFrame = 0;
  std::int32_t mDisplayVoice = 0;
  std::int32_t mIncrementCounter = 0;
  std::int64_t mCounterResetFrame = -1;
  std::uint8_t mPhraseActive = 0;
  float mSmoothCoefficient = 0.f;
  float mSmoothRate = 0.f;
  std::uint32_t mModuleResetTaken = 0;
  std::uint8_t mClockedIncrement = 0;
  std::uint8_t mSmoothOutput = 1;

  // Changes: counted by the setters, built by the rebuild.
  std::atomic<std::uint32_t> mChangeCount{0};
  std::atomic<std::uint32_t> mBuiltChangeCount{0};
  std::atomic<std::int32_t> mLastNumber{-1};
  std::mutex mStepsLock;  // previousSteps, against other setters (never the audio thread)
  float mPreviousSteps[kMaxSteps + 1] = {};

  // The tap maps: three buffers. The rebuild owns `mBack`, the audio thread `mFront`; the third
  // waits in `mMiddle` (with kFresh set when it holds maps the audio thread has not taken).
  static constexpr std::uint32_t kFresh = 4;
  float* mMaps[3] = {};
  std::uint32_t mBack = 2;   // under mRebuildLock
  std::uint32_t mFront = 0;  // audio thread
  TapMapListener mTapMapListener = nullptr;
  void* mTapMapUser = nullptr;
  std::atomic<std::uint32_t> mMiddle{1};
  std::mutex mRebuildLock;  // serialises rebuilds (timer, engage, tests); never the audio thread
  AM_FFT mFFT;              // used under mRebuildLock
  float mStepsCopy[kMaxSteps] = {};                // under mRebuildLock
  alignas(16) float mSpectrum[kTablePoints] = {};  // under mRebuildLock

  AM_ResetHandover mReset;
};
