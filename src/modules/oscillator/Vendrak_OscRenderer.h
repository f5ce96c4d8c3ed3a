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
// Built on the stack by the procedure; holds no state between chunks (the voice state and the
// block hold that). The set-up lives in Vendrak_OscSetup.cpp, the sequencer in
// Vendrak_OscSequencerPath.cpp, the per-sample loop in Vendrak_OscKernel.cpp, the rest in
// Vendrak_OscProcess.cpp.
// Thread: [audio]; nothing allocates, locks or throws.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "AM_ChunkSpan.h"
#include "AM_Vec4.h"
#include "CircuitEntry.h"
#include "Vendrak_Osc.h"
#include "Vendrak_OscParams.h"
#include "Vendrak_OscVoice.h"

class Vendrak_OscRenderer {
 public:
  Vendrak_OscRenderer(Vendrak_Osc& block, Vendrak_OscVoice& voice, const Vendrak_OscParams& record,
                      AM_ProcessInfo& info, const CircuitEntry& entry, const AM_ChunkSpan& span,
                      bool fallback);
  void render();

  // The sample rate a chunk renders at: the record's, or 44100 when it holds no usable rate.
  static float renderRate(const AM_ProcessInfo& info) {
    return std::isfinite(info.sampleRate) && info.sampleRate >= 1.f ? info.sampleRate : 44100.f;
  }
  // Whether every float the voice carries from chunk to chunk is a finite number.
  static bool isFinite(const Vendrak_OscVoice& voice);

 private:
  using Lanes = std::int32_t[4];

  // A patch source that follows an engine modulation row.
  struct ControlSource {
    std::int32_t bus;
    std::int32_t row;
  };
  // An active sequencer output: its patch source, its steps and its speed factor.
  struct SequencerOutput {
    std::int32_t source;
    std::int32_t start;
    std::int32_t length;
    double speed;
  };

  // --- set-up (Vendrak_OscSetup.cpp) ---
  void readParameters(const Vendrak_OscParams& record);
  void checkParameters();
  void resetVoice();
  void resolveSelectors();
  void setUpOscillators();
  void setUpFilter();
  void setUpRamps();
  void setUpLags();
  // The stepped sources' values of the span, as the per-sample loop reads them.
  void takeSteppedValues();
  // Engine modulation values are held to this (a module that writes nonsense cannot drive the
  // block's exponentials and saturations out of the float range).
  static constexpr float kEngineBound = 1000.f;
  // An engine modulation value as the block reads it: non-finite values read as 0, others are
  // held to +-kEngineBound.
  static float checkedEngineValue(float value) {
    if (!std::isfinite(value)) return 0.f;
    return value < -kEngineBound ? -kEngineBound : (value > kEngineBound ? kEngineBound : value);
  }
  // An engine modulation row's value k of this span (0 for rows the engine lacks).
  float engineValue(std::int32_t row, std::int32_t k) const {
    return checkedEngineValue(mSpan.rowValue(row, k));
  }

  // --- sequencer (Vendrak_OscSequencerPath.cpp) ---
  void setUpSequencer();
  void stepSequencer();
  double snapshotPosition() const;
  void updateDisplay();

  // What this chunk computes per sample.
  struct Plan {
    // The per-sample loop runs: something reads the bus (a voice that plays nothing, reading
    // nothing, skips it; the controls it would have moved start afresh with its next note).
    bool samples;
    bool output;                  // the voice's audio (not for a voice that plays nothing)
    Vendrak_Osc::NoiseUse noise;  // what someone reads of the noise (the filter adds white)
    // Someone reads a control that glides per sample ("ADSR1" .. "XPress", "Key2"), or one that
    // steps every 4 frames (the LFO sources, "Map1"). Unread, they rest; read again within a
    // note, a glide starts from where it rested.
    bool controls, stepped;
    bool lags, oscillators, sampleHold, quantiser, multiples, filter;
    bool inverter1, inverter2, rectifier1, rectifier2;
    // Terms of the oscillator step that are not constant: phase modulation (a source, or an
    // input left from the last chunk), frequency modulation, distortion modulation, volume
    // modulation, the fractal ratio, the fractal window, the shapes' window, a second shape.
    bool pm, fm, pd, volumeMod, fractalRatio, fractalWindow, shapeWindow, twoShapes;
    // Ramps that move within the chunk (the others hold their value).
    bool gainRamps, pdValueRamps, volumeRamps;
    // The distortion amount holds its value (no modulation, no ramp): its terms are set up once.
    bool amountConstant;
  };
  void planSections();
  void planOscillator();
  void planRamps();

  // --- per unit and sample (Vendrak_OscProcess.cpp, Vendrak_OscKernel.cpp) ---
  void setControlTargets(std::int32_t unit);
  void renderUnit(std::int32_t unit);
  template <bool kWide, std::int32_t kOversampling, bool kOscillators, bool kFilter, bool kOthers>
  void unitSamples(std::int32_t unit);
  template <bool kWide, std::int32_t kOversampling>
  void unitSamplesFor(std::int32_t unit);
  template <bool kWide, std::int32_t kOversampling, std::size_t... kParts>
  void unitSamplesFor(std::int32_t unit, std::size_t parts, std::index_sequence<kParts...>);
  void renderUnitSse2(std::int32_t unit);
#if defined(__x86_64__) || defined(__i386__)
  [[gnu::target("avx2,fma"), gnu::flatten]]
#endif
  void
  renderUnitAvx2(std::int32_t unit);
  // An oscillator that is not computed still runs on at its unmodulated increment.
  void advanceIdleOscillators();
  // Filter lane 0's coefficient for a cutoff (semitones), as the filter step takes it.
  float cutoffCoefficientAt(float cutoff) const;
  void finish();

  Vendrak_Osc& mBlock;
  Vendrak_OscVoice& mVoice;
  AM_ProcessInfo& mInfo;
  const CircuitEntry& mEntry;
  const AM_ChunkSpan& mSpan;
  const bool mFallback;

  Vendrak_OscParams mP;  // the parameters of this chunk, read once and checked
  float mRate = 44100.f;
  double mTempo = 120.0;
  std::int32_t mOversampling = 2;
  std::int32_t mUnits = 0;
  std::int32_t mFrames = 0;
  bool mResetChunk = false;
  float mDcPole = 0.f;
  float mRampScale = 0.f;  // 1 / (16 n OS)

  // Patch selectors by lane.
  alignas(16) Lanes mPm, mFm, mPd, mVolume, mFractal, mLag;
  alignas(16) Lanes mIn1A, mIn1B, mInRM, mIn2A, mIn2B;
  alignas(16) Lanes mFilterIn, mFilterInB, mCutoffMod1, mCutoffMod2, mResonanceMod;
  AM_Vec4 mRingOperand2Is1;  // lanes whose "InRM" is 0 (their second ring operand is 1)
  AM_Vec4 mRampTarget[Vendrak_OscVoice::kRampCount];

  // Targets of the ramped values.
  float mPitch0 = 0.f;  // oscillator lane 0's pitch (calibration capture)

  // Engine sources.
  static constexpr std::int32_t kMaxControls = 16;
  ControlSource mRamped[kMaxControls];
  std::int32_t mRampedCount = 0;
  float mVelocityTarget = 0.f;
  ControlSource mStepped[8];
  std::int32_t mSteppedCount = 0;
  alignas(16) float mSteppedValues[8][16];  // each stepped source's values of the span
  alignas(16) float mControlStep[80] = {};
  Plan mPlan{};

  // Sequencer.
  SequencerOutput mOutputs[4];
  std::int32_t mOutputCount = 0;
  double mClockStep = 0.0;  // steps per unit
  bool mFreshGate[4] = {false, false, false, false};

  // Captured for the calibration point.
  float mCapturedCutoff = 0.f;
  float mCapturedCoefficient = 0.f;
};
