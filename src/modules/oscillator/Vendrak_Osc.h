#pragma once
// Vendrak_Osc "PhsIV: Trommelux": the sound source of every voice. One module in the voice
// circuit computes two phase-distortion oscillators, two multiples, inverters and rectifiers, a
// sample-and-hold, a quantiser, a two-lane lag, the four outputs of the step sequencer and a
// resonant ladder filter, all wired through a patch bus of 75 sources, at twice (or four times)
// the sample rate. It writes a stereo signal into its two output channels and two control
// signals into its modulation sources "CV1" and "CV2".
//
// Its fronts (Vendrak_ModOsc, Vendrak_Multiple, Vendrak_Filter, Vendrak_Lag, and the sequencer
// Vendrak_Sequencer outside the voice circuit) only publish parameters; their values are lanes
// of this block's parameter record (Vendrak_OscParams) and this block's procedure computes them.
//
//   auto* block = new Vendrak_Osc(engine);
//   voiceCircuit->add(block);
//   block->setTapMap(0, mapper->tapTable(0));       // the mapper's band-limited cycles
//   block->add(new Vendrak_ModOsc(engine, "Osc1: Oscillator1", block, 0));
//   ...
//
// Units: the block's pitch scale puts pitch 69 at 220 Hz: an oscillator at pitch n ("key" source
// x 64 + 64, so the voice circuit's key scale) sounds 220 x 2^((n - 69) / 12) Hz, its master phase
// running at half that; filter cutoffs use the same scale. Process offsets and counts are 16-frame
// units; sample rates in Hz.
//
// Thread: construction and tree set-up on the thread that builds the engine [host]. The
// procedures, the gate handler, setGate and the named query run on the audio thread [audio].
// Parameter access and parameterChanged [any]. reset [any]: voices take it over at their next
// chunk. calibrate [any]: several threads may ask at once; a calibration that finds another
// running leaves the work to it (the audio thread checks at every chunk and calibrates again
// when what was calibrated differs from what it renders).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "AM_AudioObject.h"
#include "AM_ProcessInfo.h"
#include "AM_ResetHandover.h"
#include "AM_VoiceBatchStage.h"
#include "Vendrak_LiveCount.h"
#include "Vendrak_OscChunkSetup.h"
#include "Vendrak_OscParams.h"
#include "Vendrak_OscTables.h"
#include "Vendrak_OscVoice.h"

class Vendrak_OscLanes;

class Vendrak_Osc : public AM_AudioObject, public AM_VoiceBatchStage {
 public:
  static constexpr std::int32_t kParameterCount = 37;
  enum Parameter : std::int32_t {
    kKeySrc,
    kVtoS,
    kVtoD,
    kVSrc,
    kQtz1,
    kQtz1S,
    kOutSrc1,
    kOutSrc2,
    kCVSrc1,
    kCVSrc2,
    kFiltLk,
    kFiltSat,
    kQly,
    kInvSrc1,
    kInvSrc2,
    kRecSrc1,
    kRecSrc2,
    kFiltHP,
    kFiltPr,
    kFTTmp,
    kSHSrc1,
    kSHTrg1,
    kWSeq,
    kMap1,
    kMap2,
    kMap3,
    kMap4,
    kMM1Src,
    kMM2Src,
    kRp1Src,
    kRp2Src,
    kOut1B,
    kOut2B,
    kRandSrc,
    kAltSrc,
    kStkSrc,
    kCmap,
  };
  // Bytes of the "WSeq" and "Cmap" chunks.
  static constexpr std::int32_t kChunkBytes = 2048;
  // A render record's rate below this is no rate: the fallback procedure runs, nothing is
  // calibrated. Every rate from here up is calibrated as it is, so that the filter rings where
  // its cutoff says at the rate it runs at (the reference tables reach from 22050 to 192000 Hz
  // and extrapolate beyond).
  static constexpr float kMinCalibrationRate = 1.f;
  // Module messages: a sequencer gate on and off (argument the voice, data an int32 mask
  // 1 << output), and the parameter broadcast that makes circuits fetch the procedure again.
  static constexpr std::int32_t kMsgGateOn = 80;
  static constexpr std::int32_t kMsgGateOff = 81;

  // The sequencer's values that live in the block object (its parameters 10 .. 170).
  static constexpr std::int32_t kSteps = 16;
  static constexpr std::int32_t kSnapshots = 8;
  struct SequencerValues {
    float display[kSteps];            // "SVM1" .. "SVM16"
    float lights[kSteps];             // "SRL1" .. "SRL16"
    float steps[kSnapshots][kSteps];  // "V1_1" .. "V8_16", percent
  };

  explicit Vendrak_Osc(AM_AudioMan* engine);
  ~Vendrak_Osc() override;
  // Blocks alive in the process. [any]
  static std::int32_t liveCount() { return Vendrak_LiveCount<Vendrak_Osc>::count(); }

  std::int32_t getDataBlockSize() override;
  std::int32_t getParameterStructSize() override;
  // [any] The 37 records, their value names and value locations.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] A change of "FiltPr" stores a calibration point of the user calibration curve.
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  // [any] A render record with a sample rate below 1 chooses the fallback procedure (its filter
  // coefficients from the user calibration curve and the direct formula); any other rate
  // calibrates at that rate and chooses the normal procedure.
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [any] Every voice starts afresh at its next chunk, the tap maps are copied into the
  // parameter record, the free-running phases are drawn anew, and the calibration is checked
  // for the engine's rate (a new calibration makes the circuits fetch the procedure again).
  void reset() override;
  // The patch-source list: 75 names, which the fronts publish as their selectors' value names.
  std::int32_t getProxyParameterCount() override { return VendrakOsc::kPatchSourceCount; }
  const ValueName* getProxyParameterTable() override { return VendrakOsc::patchSourceNames(); }
  // "CV1", "CV2".
  void getModSourceInfo(std::int32_t n, ModSourceName& entry) override;
  // The engine's fixed source indices and the block's modulation rows into the parameter record;
  // every voice is reset at its next chunk.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [audio] "GateOn V:<voice>|M:<mask>": the current value of a sequencer output of a voice
  // (mask 1, 2, 4, 8 select output 0 .. 3; another number is the output itself). False for any
  // other name, a voice the block has no data for, or an output outside 0 .. 3.
  bool queryNamedValue(const char* name, float& value) override;
  // [audio] A new note (gate start) switches the voice's sequencer gates off and resets it.
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) override;

  // [audio] The voice circuit's voices side by side (Vendrak_OscLanes.cpp): prepareVoice sets a
  // voice's chunk up and keeps it, or renders it at once when what it hands out in the voice's
  // turn needs its samples (a CV output or the sequencer's snapshot following a computed source,
  // a voice that plays nothing); renderPrepared computes the kept voices, as many at a time as
  // a vector has lanes; finishVoice copies a voice's decimated output into its channels. The
  // procedures render any voice still kept before their own.
  AM_VoiceBatchStage* voiceBatchStage() override { return this; }
  void prepareVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                    AM_ProcessInfo& info) override;
  void renderPrepared(AM_ProcessInfo& info) override;
  void finishVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                   AM_ProcessInfo& info) override;

  // [audio] When the voice's gate of a sequencer output differs from `on`, broadcasts
  // kMsgGateOn or kMsgGateOff (argument the voice, data the int32 mask 1 << output) and keeps
  // `on`.
  virtual void setGate(bool on, std::int32_t voice, std::int32_t output);
  // [any] Builds the filter's coefficient table for a sample rate and the record's "Qly";
  // true when it was built anew, false when nothing changed (no record, a rate below
  // kMinCalibrationRate or not finite, the same rate and quality as before, or another
  // calibration running).
  // A "Qly" other than 0 or 1 keeps the table (and answers true).
  virtual bool calibrate(float sampleRate);

  // The per-sample loop the block runs, chosen at construction: the SSE2 baseline, or the same
  // loop compiled for x86-64-v3 where the processor has it (AM_Platform::vectorLevel; both give
  // the same samples).
  enum class Kernel : std::uint8_t { kSse2, kAvx2 };
  Kernel kernel() const { return mKernel; }

  // [any] Tap map 0 or 1 (null: none): VendrakOsc::kTapCopies cycles of kCycleStride floats that
  // stay valid while the block may read them.
  void setTapMap(std::int32_t index, const float* map);

  // The parameter record (null before the engine hands out memory).
  Vendrak_OscParams* params() const { return static_cast<Vendrak_OscParams*>(mParameterStruct); }
  // Voice v's state, or null.
  Vendrak_OscVoice* voiceState(std::int32_t voice) const {
    return static_cast<Vendrak_OscVoice*>(getVoiceData(voice));
  }

  // Sequencer values (parameters of Vendrak_Sequencer), the snapshot meter and the frame counter
  // (16-frame units) of the last display update [any, read through atomic access].
  SequencerValues& sequencerValues() { return mSequencer; }
  float* snapshotMeter() { return &mSnapshotMeter; }
  std::int64_t displayUnit() const { return mDisplayUnit.load(std::memory_order_relaxed); }
  void setDisplayUnit(std::int64_t unit) { mDisplayUnit.store(unit, std::memory_order_relaxed); }

  // The free-running phase of a lane (0 .. 3): the lane's phase plus its "Phase" offset at the
  // end of the last chunk of any voice, [0, 1). [any]
  float freeRunningPhase(std::int32_t lane) const;
  // The values the last rendered chunk used: oscillator 1's pitch and filter lane 0's cutoff
  // (semitones) and coefficient. [any]
  float capturedPitch() const { return mCapturedPitch.load(std::memory_order_relaxed); }
  float capturedCutoff() const { return mCapturedCutoff.load(std::memory_order_relaxed); }
  float capturedCoefficient() const { return mCapturedCoefficient.load(std::memory_order_relaxed); }
  // The user calibration curve: 30 points of pitch 6k, cutoff and coefficient. [any]
  float userCurveCutoff(std::int32_t point) const;
  float userCurveCoefficient(std::int32_t point) const;

  // [audio] The two process procedures (Vendrak_OscProcess.cpp; the chunk's work is
  // Vendrak_OscRenderer's): the normal one reads the filter's coefficients from the calibrated
  // table, the fallback one from the user curve and the direct formula.
  template <bool kFallback>
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info);

  // What a chunk reads of the noise: nothing, the white noise, or both white and pink.
  enum class NoiseUse : std::uint8_t { kNone, kWhite, kWhiteAndPink };
  // The noise of the chunk's frames into the voice, advancing the block's noise state by the
  // frames whatever is read; the voice's pink generator runs only while pink is read (the noise
  // it would make meanwhile is heard by no one). [audio]
  void fillNoise(Vendrak_OscVoice& voice, std::int32_t frames, NoiseUse use);

 private:
  friend class Vendrak_OscRenderer;

  // [audio] Whether a voice's data is aligned as the per-sample loop needs it (reported once when
  // it is not).
  bool isAligned(const Vendrak_OscVoice& voice) const;
  // [audio] Calibrates again when the rate a chunk renders at or "Qly" differs from the table's.
  void calibrateForRender(const AM_ProcessInfo& info);
  // [audio] The voices kept for side-by-side rendering, rendered now.
  void renderPendingVoices();

  // One draw of the block's phase generator, in [0, 1). [any]
  float drawPhase();
  void storeFreeRunningPhase(std::int32_t lane, float phase);
  void captureCalibration(float pitch, float cutoff, float coefficient);
  // The user curve's cutoff at a position (points), Catmull-Rom interpolated. [audio]
  float userCurveAt(float position) const;

  // The words of the parameter record up to the tap maps (what the procedure reads of it).
  static constexpr std::size_t kRecordWords = offsetof(Vendrak_OscParams, tapMap) / 4;
  static_assert(offsetof(Vendrak_OscParams, tapMap) % 4 == 0);
  // The set-up built last, with the record words and the rate it was built from [audio].
  struct SetupCache {
    std::uint32_t words[kRecordWords];
    const Vendrak_OscParams* record = nullptr;  // the record last read
    float rate = 0.f;
    std::uint32_t calibration = 0;  // the calibrations counted when its table words were read
    // The render record's parameter changes counted before its words were read last, when they
    // were the block's own record's (changesValid): while the count and the calibrations stay
    // the same, no setter wrote since and the words need not be read again.
    std::uint32_t changes = 0;
    const AM_ProcessInfo* changesOf = nullptr;  // the render record that counted them
    bool changesValid = false;
    bool valid = false;
    std::uint64_t builds = 0;  // the set-ups built so far (each one's generation)
    Vendrak_OscChunkSetup setup;
  };
  // [audio] The set-up of a chunk that reads `record` at `rate`: the one kept while the record
  // reads the same words at the same rate, else one built anew (and kept; the voices kept for
  // side-by-side rendering, which read the old one, are rendered first). With `kept` (the
  // circuit's k_entryParametersKept) the record is not read again when it is the one read last;
  // nor while `info` counts no parameter change since (AM_ProcessInfo::parameterChanges) and it
  // is the block's own record.
  // (The usual answers inline; reading and comparing the words out of line.)
  const Vendrak_OscChunkSetup& chunkSetup(const Vendrak_OscParams& record, float rate,
                                          const AM_ProcessInfo& info, bool kept = false) {
    const SetupCache& cache = mSetupCache;
    if (cache.valid && cache.record == &record && cache.rate == rate) {
      if (kept) return cache.setup;
      if (cache.changesValid && cache.changesOf == &info &&
          cache.changes == info.parameterChanges() &&
          cache.calibration == mCalibrations.load(std::memory_order_acquire))
        return cache.setup;
    }
    return readChunkSetup(record, rate, info);
  }
  const Vendrak_OscChunkSetup& readChunkSetup(const Vendrak_OscParams& record, float rate,
                                              const AM_ProcessInfo& info);
  // [any] After the block wrote its own record: counts the change for the set-up's check.
  void noteOwnRecordWritten(AM_ProcessInfo* info);

  // The sequencer's clock step and free morph advance per unit, kept for the set-up (by its
  // generation; 0 none) and the tempo's bits they follow: every voice of a chunk reads the same
  // [audio].
  struct SequencerTiming {
    std::uint64_t generation = 0;
    std::uint64_t tempoBits = 0;
    double clockStep = 0.0;
    double morphAdvance = 0.0;
  };

  SequencerValues mSequencer{};
  SetupCache mSetupCache{};
  SequencerTiming mSequencerTiming{};
  float mSnapshotMeter = 0.f;
  std::atomic<std::int64_t> mDisplayUnit{0};
  alignas(16) char mWireSequence[kChunkBytes] = {};
  alignas(16) char mWireColours[kChunkBytes] = {};
  const float* mTapMaps[2] = {nullptr, nullptr};

  // Per instance: the phase generator (two words, relaxed loads and stores so that a reset on
  // another thread meets the audio thread without a data race), the white-noise state (audio
  // thread only), the free-running phases, the calibration capture and the user curve.
  std::atomic<std::uint32_t> mPhaseS{0};
  std::atomic<std::uint32_t> mPhaseU{0};
  std::uint32_t mNoiseState = 0;
  std::atomic<float> mFreePhase[4];
  std::atomic<float> mCapturedPitch{0.f};
  std::atomic<float> mCapturedCutoff{0.f};
  std::atomic<float> mCapturedCoefficient{0.f};
  static constexpr std::int32_t kUserPoints = 30;
  std::atomic<float> mUserCutoff[kUserPoints];
  std::atomic<float> mUserCoefficient[kUserPoints];
  std::atomic_flag mCalibrating = ATOMIC_FLAG_INIT;
  // Calibrations that stored a new coefficient table, counted after the table's words (release):
  // the only writer of the record's table. A set-up check that counts as many as when it last
  // read them need not read them again.
  std::atomic<std::uint32_t> mCalibrations{0};
  AM_ResetHandover mReset;
  AM_ProcessInfo* mRenderRecord = nullptr;
  const Kernel mKernel;
  std::unique_ptr<Vendrak_OscLanes> mLanes;
  Vendrak_LiveCount<Vendrak_Osc> mLive;
};
