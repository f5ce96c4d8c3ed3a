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
// Built on the stack by the procedure; holds no state between chunks (the voice state and the
// block hold that). The set-up lives in Vendrak_OscSetup.cpp, the sequencer in
// Vendrak_OscSequencerPath.cpp, the rest in Vendrak_OscProcess.cpp.
// Thread: [audio]; nothing allocates, locks or throws.
#include <cmath>
#include <cstdint>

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
  void resetVoice();
  void resolveSelectors();
  void setUpOscillators();
  void setUpFilter();
  void setUpRamps();
  void setUpLagsAndMultiples();
  // An engine modulation row's value k of this span (0 for rows the engine lacks; non-finite
  // values read as 0, others held to +-kEngineBound).
  float engineValue(std::int32_t row, std::int32_t k) const;

  // --- sequencer (Vendrak_OscSequencerPath.cpp) ---
  void setUpSequencer();
  void stepSequencer();
  double snapshotPosition() const;
  void updateDisplay();

  // --- per unit and sample (Vendrak_OscProcess.cpp) ---
  void setControlTargets(std::int32_t unit);
  void renderUnit(std::int32_t unit);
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
  float mControlStep[80] = {};

  // Sequencer.
  SequencerOutput mOutputs[4];
  std::int32_t mOutputCount = 0;
  double mClockStep = 0.0;  // steps per unit
  bool mFreshGate[4] = {false, false, false, false};

  // Captured for the calibration point.
  float mCapturedCutoff = 0.f;
  float mCapturedCoefficient = 0.f;
};
