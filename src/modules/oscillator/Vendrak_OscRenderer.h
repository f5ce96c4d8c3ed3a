#pragma once
// Vendrak_OscRenderer: one chunk of one voice of the oscillator block (Vendrak_Osc), as its
// process procedure runs it: the chunk's set-up (parameters read once, the voice's reset, the
// patch selectors, the sources taken from the engine's modulation rows, the oscillator, filter,
// lag and multiple lanes, the ramps, the sequencer), then per 16-frame unit the sequencer step
// and the control targets and per internal sample the patch bus in its fixed order (ramps,
// noise and controls, lags, oscillators, sample-and-hold, quantiser, inverters and rectifiers,
// multiples, filter, output with its DC blockers), and at the end the decimation to the output
// channels, the CV outputs, the free-running phases and the sequencer display.
//
// Only what someone reads is computed: the set-up follows the patch from what leaves the block
// (the outputs, which nobody reads for a voice that plays nothing, the CV outputs and the
// sequencer's snapshot source) back through every selector, and the per-sample loop runs the
// parts on that path alone, with the terms of unpatched modulation left out (they add 0 or
// multiply by 1, so the result is the same to the bit). A part left out keeps its state; an
// oscillator left out still advances its phase (the free-running phases go on). Lanes 2 and 3,
// whose sources no product offers, read nothing from the wave tables or the filter's table.
//
// The per-sample loop is one template compiled twice: for the SSE2 baseline and for x86-64-v3
// (AVX2, FMA; the same operations in the same order, so both give the same samples); the block
// chooses at construction (Vendrak_Osc::kernel()).
//
// Two ways through a chunk:
//   render()                  the whole chunk at once (the block's procedure);
//   setUp(); defer() ...      when the voice circuit renders its voices side by side: the
//                             set-up, the sequencer and the CV outputs now, in the voice's
//                             turn; the samples later, with other voices in the lanes of one
//                             vector (Vendrak_OscLanes), then finishSamples() and
//                             publishBlockValues() in the voices' order.
// A deferred renderer keeps copies of the span and the circuit entry, so it outlives the call
// that made it; the block keeps it until its samples are done.
//
// Holds no state between chunks (the voice state and the block hold that; the block keeps the
// set-up that follows from the parameter record and the rate, Vendrak_OscChunkSetup, while they
// stay as they are, and the voice what its keys and modulation gave, Vendrak_OscVoice::KeptSetup,
// while they read the same). The set-up lives in Vendrak_OscChunkSetup.cpp and
// Vendrak_OscSetup.cpp, the sequencer in Vendrak_OscSequencerPath.cpp, the per-sample loop in
// Vendrak_OscKernel.cpp, the rest in Vendrak_OscProcess.cpp.
// Thread: [audio]; nothing allocates, locks or throws.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "AM_ChunkSpan.h"
#include "AM_Vec4.h"
#include "CircuitEntry.h"
#include "Vendrak_Osc.h"
#include "Vendrak_OscChunkSetup.h"
#include "Vendrak_OscParams.h"
#include "Vendrak_OscVoice.h"

class Vendrak_OscRenderer {
 public:
  // Bus sources the controls glide on per unit: the ramped engine sources, then "Velocity".
  static constexpr std::int32_t kControlCount = Vendrak_OscChunkSetup::kRampedCount + 1;

  // setup: the block's set-up for the chunk's record and rate (Vendrak_Osc::chunkSetup), which
  // must stay as it is while the renderer lives. toVoiceBuffer: the decimated output goes to the
  // voice's own buffer (Vendrak_OscVoice::decimated) instead of the output channels, for the
  // voice circuit to hand on later.
  Vendrak_OscRenderer(Vendrak_Osc& block, Vendrak_OscVoice& voice, const Vendrak_OscParams& record,
                      const Vendrak_OscChunkSetup& setup, AM_ProcessInfo& info,
                      const CircuitEntry& entry, const AM_ChunkSpan& span, bool fallback,
                      bool toVoiceBuffer = false);
  Vendrak_OscRenderer(const Vendrak_OscRenderer&) = delete;
  Vendrak_OscRenderer& operator=(const Vendrak_OscRenderer&) = delete;

  // The whole chunk: setUp(), the units, then everything after them.
  void render();

  // --- the chunk in parts (the block's side-by-side rendering) ---
  // The set-up, up to the first unit.
  void setUp();
  // Whether the samples of a chunk with this set-up may wait for later: everything the chunk
  // hands out before they are computed (the CV outputs, the sequencer's gates and display)
  // follows from the set-up alone. False also for a chunk without samples (idle: the voice
  // plays nothing).
  static bool deferrable(const Vendrak_OscChunkSetup& setup, bool idle) {
    return setup.deferrable[idle ? 1 : 0];
  }
  // After setUp() of a deferrable chunk: the sequencer steps of every unit, the CV outputs, the
  // display; the voice's reset is taken.
  void defer();
  // After setUp() of a chunk that is not deferred: the units and everything after them.
  void renderNow();
  // The samples of a deferred chunk, unit by unit, through the per-voice loop.
  void renderDeferredUnits();
  // After the samples: the ramps on their targets, the phases wrapped, and (unless the lanes'
  // decimator did it, `decimated`) the output decimated. laneLoop: the voice-lane loop computed
  // the samples (it leaves the voice's ramps as they were).
  void finishSamples(bool decimated, bool laneLoop = false);
  // The block's free-running phases and calibration capture.
  void publishBlockValues();

  // What a deferred chunk hands the voice-lane loop.
  Vendrak_OscVoice& voice() const { return mVoice; }
  const Vendrak_OscChunkSetup& chunkSetup() const { return mS; }
  const Vendrak_OscChunkSetup::Plan& plan() const { return mPlan; }
  bool resetChunk() const { return mResetChunk; }
  bool fallback() const { return mFallback; }
  const AM_ChunkSpan& span() const { return mSpan; }
  // The cycle oscillator lane j (0, 1) reads lies in the table that starts here: the cosine or
  // a tap map, whose copies Vendrak_OscVoice::table points into.
  const float* tableBase(std::int32_t j) const { return mTableBase[j & 1]; }
  float dcPole() const { return mDcPole; }
  // Per unit: the values the controls glide to (kControlCount, in the order of
  // controlBus()), and the sequencer outputs' values (in the order of the set-up's outputs).
  const float (*controlTargets() const)[kControlCount] { return mControlTarget; }
  const float (*sequencerValues() const)[4] { return mSeqValue; }
  // Each stepped source's value per 4-frame step of the span.
  const float (*steppedValues() const)[16] { return mSteppedValues; }
  // The bus source of control c.
  std::int32_t controlBus(std::int32_t c) const {
    return c < kRampedCount ? mRamped[c].bus : VendrakOsc::kVelocity;
  }
  // Filter lane 0's cutoff and coefficient of the last sample (the calibration capture); the
  // voice-lane loop gives them back.
  float capturedCutoff() const { return mCapturedCutoff; }
  float capturedCoefficient() const { return mCapturedCoefficient; }
  void setCaptured(float cutoff, float coefficient) {
    mCapturedCutoff = cutoff;
    mCapturedCoefficient = coefficient;
  }

  // The sample rate a chunk renders at: the record's, or 44100 when it holds no usable rate.
  static float renderRate(const AM_ProcessInfo& info) {
    return std::isfinite(info.sampleRate) && info.sampleRate >= 1.f ? info.sampleRate : 44100.f;
  }
  // Whether every float the voice carries from chunk to chunk is a finite number (the same
  // answer on both kernels; the AVX2 one takes fewer steps).
  static bool isFinite(const Vendrak_OscVoice& voice, Vendrak_Osc::Kernel kernel);

 private:
  using Lanes = std::int32_t[4];
  using ControlSource = Vendrak_OscChunkSetup::ControlSource;
  using SequencerOutput = Vendrak_OscChunkSetup::SequencerOutput;
  using Plan = Vendrak_OscChunkSetup::Plan;

  // --- set-up (Vendrak_OscSetup.cpp) ---
  void resetVoice();
  // The engine sources and sequencer outputs of the block's set-up; the chunk's constants of
  // the patch bus.
  void takeSelectors();
  // What the per-voice loop reads besides the voice: the selectors of the block's set-up, and
  // the control steps at rest (setControlTargets sets those of the controls).
  void takeLoopSelectors();
  // The voice's values that follow its keys and modulation (setUpOscillators, setUpFilter), or
  // those it kept from an earlier chunk that read the same words (Vendrak_OscVoice::KeptSetup);
  // the cycles each oscillator lane reads (chooseTables) follow its last speed and are chosen
  // every chunk.
  void setUpVoice();
  void chooseTables();
  void setUpOscillators();
  void setUpFilter();
  void setUpRamps();
  // The plan of the block's set-up with the terms that follow the voice's own state.
  void planChunk();
  // The stepped sources' values of the span, as the per-sample loop reads them.
  void takeSteppedValues();
  // The controls' targets of every unit (the last value of each unit; the velocity's is the
  // chunk's).
  void takeControlTargets();
  // Engine modulation values are held to this (a module that writes nonsense cannot drive the
  // block's exponentials and saturations out of the float range).
  static constexpr float kEngineBound = 1000.f;
  // Four engine modulation values as the block reads them: non-finite values read as 0, others
  // are held to +-kEngineBound (x - x is 0 for every finite x).
  static AM_Vec4 checkedEngineValues(AM_Vec4 raw) {
    const AM_Vec4 bound(kEngineBound);
    return select((raw - raw) == AM_Vec4(), min(max(raw, -bound), bound), AM_Vec4());
  }
  // Value k of this span of any row: a set-up that reads several rows at one k checks the span,
  // k and the buffers once, and the values (checkedEngineValues) four at a time.
  struct EngineColumn {
    const float* values = nullptr;  // value k of row 0; null when the span has no value k
    std::uint32_t rows = 0;
    // The value as the row holds it (0 where there is none): checkedEngineValues checks it.
    float raw(std::int32_t row) const {
      return values && std::uint32_t(row) < rows ? values[std::size_t(row) * AM_Chunk::kRowValues]
                                                 : 0.f;
    }
  };
  EngineColumn engineColumn(std::int32_t k) const {
    const std::int32_t at = mSpan.firstControl() + k;
    if (k < 0 || k >= mSpan.controls() || at >= AM_Chunk::kRowValues || !mInfo.modulationBuffers ||
        mInfo.rowCount <= 0)
      return {};
    return {mInfo.modulationBuffers + at, std::uint32_t(mInfo.rowCount)};
  }

  // --- sequencer (Vendrak_OscSequencerPath.cpp) ---
  void setUpSequencer();
  // One unit's step; stepSequencerUnits steps every unit of the span and keeps the active
  // outputs' values after each (mSeqValue).
  void stepSequencer();
  void stepSequencerUnits();
  [[gnu::always_inline]] inline void stepSequencerUnit();
  // The new steps of the outputs `reached` (count of them, ascending) at snapshot `position`:
  // their values, gates and bus sources. Kept out of stepSequencer's common path.
  [[gnu::noinline]] void takeSequencerSteps(const std::int32_t* reached, std::int32_t count,
                                            double position);
  double snapshotPosition() const;
  void updateDisplay();
  // Every step light off (stored only where one is on).
  void darkenLights();

  // --- per unit and sample (Vendrak_OscProcess.cpp, Vendrak_OscKernel.cpp) ---
  void setControlTargets(std::int32_t unit);
  // The units of the chunk through the per-sample loop (deferred: the samples of a deferred
  // chunk, whose sequencer stepped in the voice's turn).
  void renderUnits(bool deferred);
  // What comes before each unit's samples: the sequencer's step (or, deferred, the values it
  // left), the controls' targets. Kept out of line: the loop calls it between units.
  [[gnu::noinline]] void startUnit(std::int32_t unit, bool deferred);
  // kTerms: which of the terms a plain plan has off the loop tests (the others it leaves out,
  // with their tests on every sample): 0 all of them (any plan); 1 none (Plan::plain); 2 the
  // controls and stepped sources (most sounds: an envelope or an LFO on the bus); 3 those and
  // the frequency modulation; 4 those and the fractal ratio and windows; 5 those and the
  // distortion and volume modulation and the multiples (kTermsOf gives a plan's).
  template <bool kWide, std::int32_t kOversampling, bool kOscillators, bool kFilter, bool kOthers,
            std::int32_t kTerms>
  void chunkSamples(bool deferred);
  // The loop's variant for an oversampling and a set of parts (bit 0 the oscillators, 1 the
  // filter, 2 the others, bits 3 to 5 kTerms), compiled in the Vendrak_OscKernel*.cpp files: for
  // the SSE2 baseline, and for x86-64-v3 (AVX2 and FMA through the target attribute). Of the
  // variants that leave terms out only those compiledParts names are compiled: the plain ones
  // with the oscillators, the others with the oscillators and the filter (as every factory
  // sound runs them).
  template <std::int32_t kOversampling, std::size_t kParts>
  void renderUnitsSse2Part(bool deferred);
  template <std::int32_t kOversampling, std::size_t kParts>
#if defined(__x86_64__) || defined(__i386__)
  [[gnu::target("avx2,fma"), gnu::flatten]]
#endif
  void
  renderUnitsAvx2Part(bool deferred);
  // The parts the plan names, as the variants number them.
  std::size_t plannedParts() const;
  // The compiled variant that renders `parts`.
  static constexpr std::size_t kPartSets = 48;
  static constexpr std::size_t compiledParts(std::size_t parts) {
    const std::size_t terms = parts >> 3, basic = parts & 7;
    const bool compiled = terms == 1 || terms == 2   ? basic == 1 || basic == 3
                          : terms == 3 || terms == 4 ? basic == 3
                          : terms == 5               ? basic == 3 || basic == 7
                                                     : false;
    return compiled ? parts : basic;
  }
  void renderUnitsSse2(bool deferred);
  void renderUnitsAvx2(bool deferred);
  // An oscillator that is not computed still runs on at its unmodulated increment.
  void advanceIdleOscillators();
  // Filter lane 0's coefficient for a cutoff (semitones), as the filter step takes it.
  float cutoffCoefficientAt(float cutoff) const;
  // The span's units as bits of the chunk's units.
  std::uint8_t unitMask() const {
    return std::uint8_t(((1u << mSpan.count()) - 1u) << mSpan.offset());
  }
  // The CV outputs' lines into the engine's rows.
  void writeControlOutputs();
  // The display of the voice the engine shows, and the end of the voice's reset.
  void finishChunk();

  Vendrak_Osc& mBlock;
  Vendrak_OscVoice& mVoice;
  AM_ProcessInfo& mInfo;
  const CircuitEntry mEntry;
  const AM_ChunkSpan mSpan;
  const bool mFallback;
  const bool mToVoiceBuffer;

  // The block's set-up for this chunk's record and rate, and its checked record.
  const Vendrak_OscChunkSetup& mS;
  const Vendrak_OscParams& mP;
  const float* mTapMap[2];  // the record's tap maps
  const float* mTableBase[2] = {nullptr, nullptr};
  float mRate = 44100.f;
  double mTempo = 120.0;
  std::int32_t mOversampling = 2;
  std::int32_t mUnits = 0;
  std::int32_t mFrames = 0;
  bool mResetChunk = false;
  bool mKeptSetup = false;       // setUpVoice kept the voice's derived values
  bool mRampsAtTargets = false;  // the voice's last chunk left its ramps on their targets
  bool mRampsStand = false;      // ... and this chunk keeps those targets (setUpRamps)
  float mDcPole = 0.f;
  float mRampScale = 0.f;  // 1 / (16 n OS)

  // Patch selectors by lane (takeLoopSelectors).
  alignas(16) Lanes mPm, mFm, mPd, mVolume, mFractal, mLag;
  alignas(16) Lanes mIn1A, mIn1B, mInRM, mIn2A, mIn2B;
  alignas(16) Lanes mFilterIn, mFilterInB, mCutoffMod1, mCutoffMod2, mResonanceMod;
  AM_Vec4 mRingOperand2Is1;  // lanes whose "InRM" is 0 (their second ring operand is 1)
  // The ramps' targets are the block's set-up's (Vendrak_OscChunkSetup::rampTarget) but for the
  // filter's base cutoff, which follows the voice's keys.
  AM_Vec4 mCutoffTarget;
  const AM_Vec4& rampTarget(std::int32_t r) const {
    return r == Vendrak_OscVoice::kCutoff ? mCutoffTarget : mS.rampTarget[r];
  }

  // Targets of the ramped values.
  float mPitch0 = 0.f;               // oscillator lane 0's pitch (calibration capture)
  float mKey[2] = {0.f, 0.f};        // the keys of oscillator lanes 0 and 1 (setUpVoice)
  float mVibrato = 0.f;              // the vibrato's term of the oscillators' note (setUpVoice)
  float mCutoffMod[2] = {0.f, 0.f};  // filter lanes 2 and 3's cutoff modulation (setUpVoice)

  // Engine sources.
  static constexpr std::int32_t kRampedCount = Vendrak_OscChunkSetup::kRampedCount;
  static constexpr std::int32_t kSteppedCount = Vendrak_OscChunkSetup::kSteppedCount;
  const ControlSource* mRamped = nullptr;
  const ControlSource* mStepped = nullptr;
  float mVelocityTarget = 0.f;
  alignas(16) float mSteppedValues[8][16];  // each stepped source's values of the span
  alignas(16) float mControlStep[80];       // takeLoopSelectors
  alignas(16) float mControlTarget[4][kControlCount];
  Plan mPlan{};

  // Sequencer.
  const SequencerOutput* mOutputs = nullptr;
  std::int32_t mOutputCount = 0;
  double mClockStep = 0.0;     // steps per unit
  double mMorphAdvance = 0.0;  // the free morph's snapshot phase per unit
  bool mFreshGate[4] = {false, false, false, false};
  float mSeqValue[4][4] = {};  // per unit, the active outputs' values after the unit's step

  // Captured for the calibration point.
  float mCapturedCutoff = 0.f;
  float mCapturedCoefficient = 0.f;
};
