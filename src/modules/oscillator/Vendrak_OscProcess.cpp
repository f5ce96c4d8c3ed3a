// The oscillator block's process procedures (normal and fallback) and the per-sample signal path
// of Vendrak_OscRenderer. Everything here runs on the audio thread: nothing allocates, locks,
// throws or writes files; the one report goes through the real-time log.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "AM_ChunkSpan.h"
#include "AM_FastExp2.h"
#include "AM_ParameterAccess.h"
#include "AM_Polyphase.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "AM_Vec4.h"
#include "Vendrak_Osc.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

namespace PA = AM_ParameterAccess;
using namespace VendrakOsc;

namespace {

std::atomic<bool> gAlignmentReported{false};

}  // namespace

template <bool kFallback>
void Vendrak_Osc::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                            AM_ProcessInfo* info) {
  if (!offset || !count || !entry || !info) return;
  auto* block = static_cast<Vendrak_Osc*>(entry->module);
  auto* voice = static_cast<Vendrak_OscVoice*>(entry->dataBlock);
  const auto* record = static_cast<const Vendrak_OscParams*>(entry->parameterBlock);
  if (!block || !voice || !record) return;
  if (!block->isAligned(*voice)) return;
  const AM_ChunkSpan span(info, *offset, *count);
  if (span.empty()) return;

  if (block->mReset.take(voice->resetTaken)) voice->resetFlag = 1;
  // A voice whose state holds a value that is no number starts afresh rather than keep it.
  if (!Vendrak_OscRenderer::isFinite(*voice, block->kernel())) voice->resetFlag = 1;
  if constexpr (!kFallback) block->calibrateForRender(*info);
  // Voices left waiting by a side-by-side chunk go first (none, when the circuit ended it).
  block->renderPendingVoices();
  const Vendrak_OscChunkSetup& setup =
      block->chunkSetup(*record, Vendrak_OscRenderer::renderRate(*info), *info,
                        (entry->flags & k_entryParametersKept) != 0);
  Vendrak_OscRenderer renderer(*block, *voice, *record, setup, *info, *entry, span, kFallback);
  renderer.render();
}

bool Vendrak_Osc::isAligned(const Vendrak_OscVoice& voice) const {
  if (reinterpret_cast<std::uintptr_t>(&voice) % alignof(Vendrak_OscVoice) == 0) return true;
  if (!gAlignmentReported.exchange(true))
    AM_STD::RealtimeLog::shared().post("ALERT: %s voice data is not 16-byte aligned", getName());
  return false;
}

void Vendrak_Osc::calibrateForRender(const AM_ProcessInfo& info) {
  // The calibration follows the rate the filter runs at (the renderer's, which reads a rate
  // that is no rate as 44100) and "Qly".
  if (Vendrak_OscParams* own = params()) {
    const float rate = Vendrak_OscRenderer::renderRate(info);
    if (std::fabs(PA::loadFloat(&own->calibratedRate) - rate) > 1.f ||
        PA::loadInt(&own->calibratedQuality) != PA::loadInt(&own->quality))
      calibrate(rate);
  }
}

template void Vendrak_Osc::procedure<false>(std::int32_t*, std::int32_t*, CircuitEntry*,
                                            AM_ProcessInfo*);
template void Vendrak_Osc::procedure<true>(std::int32_t*, std::int32_t*, CircuitEntry*,
                                           AM_ProcessInfo*);

void Vendrak_OscRenderer::render() {
  setUp();
  renderNow();
}

void Vendrak_OscRenderer::setUp() {
  mResetChunk = mVoice.resetFlag != 0;
  mRampsAtTargets = mVoice.rampsAtTargets != 0;
  mVoice.rampsAtTargets = 0;
  if (mResetChunk) resetVoice();
  takeSelectors();
  setUpSequencer();
  setUpVoice();
  planChunk();
  mBlock.fillNoise(mVoice, mFrames, Vendrak_Osc::NoiseUse(mPlan.noise));
  if (mPlan.samples) {
    if (mPlan.stepped) takeSteppedValues();
    if (mPlan.controls) takeControlTargets();
    setUpRamps();
    if (mPlan.lags) {
      mVoice.lagAttack = mS.lagAttack;
      mVoice.lagRelease = mS.lagRelease;
    }
  }
}

void Vendrak_OscRenderer::renderNow() {
  if (mPlan.samples) {
    takeLoopSelectors();
    renderUnits(false);
  } else {
    for (std::int32_t unit = 0; unit < mUnits; ++unit) stepSequencer();
  }
  if (!mPlan.oscillators) advanceIdleOscillators();
  finishSamples(false);
  writeControlOutputs();
  publishBlockValues();
  finishChunk();
}

void Vendrak_OscRenderer::defer() {
  stepSequencerUnits();
  writeControlOutputs();
  finishChunk();
}

void Vendrak_OscRenderer::renderDeferredUnits() {
  takeLoopSelectors();
  renderUnits(true);
  if (!mPlan.oscillators) advanceIdleOscillators();
}

void Vendrak_OscRenderer::takeControlTargets() {
  if (mUnits == AM_Chunk::kUnits && mSpan.firstControl() == 0 && mInfo.modulationBuffers &&
      mInfo.rowCount > 0) {
    // A whole chunk: the four units' last values of each ramped row (values 3, 7, 11 and 15)
    // checked side by side.
    for (std::int32_t c = 0; c < kRampedCount; ++c) {
      const std::int32_t row = mRamped[c].row;
      AM_Vec4 ends;
      if (std::uint32_t(row) < std::uint32_t(mInfo.rowCount)) {
        const float* values = mInfo.modulationBuffers + std::size_t(row) * AM_Chunk::kRowValues;
        ends = checkedEngineValues(AM_Vec4(values[3], values[7], values[11], values[15]));
      }
      for (std::int32_t unit = 0; unit < AM_Chunk::kUnits; ++unit)
        mControlTarget[unit][c] = ends[unit];
    }
    for (std::int32_t unit = 0; unit < AM_Chunk::kUnits; ++unit)
      mControlTarget[unit][kRampedCount] = mVelocityTarget;
    return;
  }
  static_assert(kRampedCount <= 12);
  for (std::int32_t unit = 0; unit < mUnits; ++unit) {
    // Each unit's last value of every ramped row, with the span's checks made once per unit and
    // the values' checks four at a time.
    const EngineColumn last = engineColumn(4 * unit + 3);
    alignas(16) float ends[12] = {};
    for (std::int32_t c = 0; c < kRampedCount; ++c) ends[c] = last.raw(mRamped[c].row);
    for (std::int32_t c = 0; c < kRampedCount; c += 4)
      checkedEngineValues(AM_Vec4::load(ends + c)).store(ends + c);
    std::copy(ends, ends + kRampedCount, mControlTarget[unit]);
    mControlTarget[unit][kRampedCount] = mVelocityTarget;
  }
}

void Vendrak_OscRenderer::setControlTargets(std::int32_t unit) {
  // The last value of each unit; a reset chunk starts there, otherwise each source covers
  // 1/64 of the way per internal sample (half of it per unit at 2x oversampling).
  Vendrak_OscVoice& v = mVoice;
  for (std::int32_t c = 0; c < kControlCount; ++c) {
    const std::int32_t bus = controlBus(c);
    const float target = mControlTarget[unit][c];
    if (mResetChunk) {
      v.bus[bus] = target;
      mControlStep[bus] = 0.f;
    } else {
      mControlStep[bus] = (target - v.bus[bus]) * (1.f / 64.f);
    }
  }
}

void Vendrak_OscRenderer::renderUnits(bool deferred) {
  if (mUnits <= 0) return;
  if (mBlock.kernel() == Vendrak_Osc::Kernel::kAvx2)
    renderUnitsAvx2(deferred);
  else
    renderUnitsSse2(deferred);
}

void Vendrak_OscRenderer::startUnit(std::int32_t unit, bool deferred) {
  if (deferred) {
    for (std::int32_t i = 0; i < mOutputCount; ++i)
      mVoice.bus[mOutputs[i].source] = mSeqValue[unit][i];
  } else {
    stepSequencer();
  }
  if (mPlan.controls) setControlTargets(unit);
}

void Vendrak_OscRenderer::finishSamples(bool decimated, bool laneLoop) {
  Vendrak_OscVoice& v = mVoice;
  // The ramps end on their targets (the steps' rounding does not accumulate from chunk to
  // chunk); the phases wrap into [0, 1). Ramps that stood on this chunk's targets with no step
  // are still there after the voice-lane loop, which does not write them back (the per-voice
  // loop does, and a zero step may turn -0 into +0). Their steps are still 0: setUpRamps kept
  // them, and neither loop writes steps.
  if (mPlan.samples) {
    if (!mRampsStand)
      for (std::int32_t r = 0; r < Vendrak_OscVoice::kRampCount; ++r) {
        v.ramp[r] = rampTarget(r);
        v.rampStep[r] = AM_Vec4();
      }
    else if (!laneLoop)
      for (std::int32_t r = 0; r < Vendrak_OscVoice::kRampCount; ++r) v.ramp[r] = rampTarget(r);
    v.rampsAtTargets = 1;
  }
  v.phase = v.phase - floor(v.phase);

  // Decimation into the voice's two output channels (a voice that plays nothing has none).
  if (mPlan.output && decimated) v.decimatedUnits |= unitMask();
  if (mPlan.output && !decimated) {
    float* left =
        mToVoiceBuffer ? v.decimated[0] + mSpan.firstFrame() : mSpan.channel(mEntry.outputChannel);
    float* right = mToVoiceBuffer ? v.decimated[1] + mSpan.firstFrame()
                                  : mSpan.channel(mEntry.outputChannel + 1);
    alignas(16) float spare[2][64];
    if (!left) left = spare[0];
    if (!right) right = spare[1];
    if (mToVoiceBuffer) v.decimatedUnits |= unitMask();
    const bool wide = mBlock.kernel() == Vendrak_Osc::Kernel::kAvx2;
    if (mOversampling == 4)
      polyphaseDownsample4x(left, right, v.oversampled, mFrames, &v.decimateSecond,
                            &v.decimateFirst, wide);
    else
      polyphaseDownsample2x(left, right, v.oversampled, mFrames, &v.decimateFirst, wide);
  }
}

void Vendrak_OscRenderer::writeControlOutputs() {
  // CV outputs: a line from the last chunk's value to the new one over the chunk.
  Vendrak_OscVoice& v = mVoice;
  const std::int32_t controls = mSpan.controls();
  const std::int32_t sources[2] = {mP.cvSource1, mP.cvSource2};
  for (std::int32_t k = 0; k < 2; ++k) {
    const float target = v.bus[sources[k]];
    const float from = mResetChunk ? target : v.lastCv[k];
    if (float* row = mSpan.row(mP.firstModSlot + k)) {
      const float rise = target - from;
      // Four values at a time (a span holds four per unit), the last one overwritten below.
      if (rise == 0.f) {
        // A level line: every step adds a zero of the rise's sign, so each value is from + rise.
        const AM_Vec4 level(from + rise);
        for (std::int32_t i = 0; i < controls; i += 4) level.storeUnaligned(row + i);
      } else {
        const AM_Vec4 start(from);
        const AM_Vec4 slope(rise);
        const AM_Vec4 length{float(controls)};
        for (std::int32_t i = 0; i < controls; i += 4) {
          const AM_Vec4 step(float(i + 1), float(i + 2), float(i + 3), float(i + 4));
          (start + slope * step / length).storeUnaligned(row + i);
        }
      }
      row[controls - 1] = target;  // exactly, whatever the line's rounding
    }
    v.lastCv[k] = target;
  }
}

void Vendrak_OscRenderer::publishBlockValues() {
  // Four lanes at once. The vector floor gives std::floor's value but +0 for -0, which would
  // turn -0 - floor into -0: a zero is its own floor, as std::floor answers.
  AM_Vec4 free = mVoice.phase + mVoice.phaseOffset;
  free = free - select(free == AM_Vec4(), free, floor(free));
  alignas(16) float phases[4];
  select(free < AM_Vec4(1.f), free, AM_Vec4()).store(phases);
  for (std::int32_t j = 0; j < kLanes; ++j) mBlock.storeFreeRunningPhase(j, phases[j]);
  // Without the filter, its lane 0 would have run at the cutoff it was set to.
  if (!mPlan.filter) mCapturedCoefficient = cutoffCoefficientAt(mCapturedCutoff);
  mBlock.captureCalibration(mPitch0, mCapturedCutoff, mCapturedCoefficient);
}

void Vendrak_OscRenderer::finishChunk() {
  // The sequencer's display is for an editor: with none open it rests (the first chunk after
  // one opens shows the current step again). The current voice shows its steps while it sounds;
  // with no note (no key held, its release over) it plays no step and shows none, and the
  // sequencer's own display step shows the snapshots: an editor at rest has nothing to draw.
  if (mEntry.voice == mInfo.currentVoice && mInfo.displaysActive) {
    if (mEntry.flags & k_entryIdleVoice)
      darkenLights();
    else
      updateDisplay();
  }
  mVoice.resetFlag = 0;
}
