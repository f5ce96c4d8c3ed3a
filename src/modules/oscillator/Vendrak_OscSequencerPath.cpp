// Vendrak_OscRenderer: the step sequencer inside the oscillator block. Its outputs "Seq4",
// "Seq8", "Seq12" (each only while a selector reads it) and "Seq16" (always) share the 16 steps
// between them in that order; a clock runs each at its own speed, two neighbouring snapshots of
// the step values are blended by the snapshot position, and a step change with a value above 0
// opens the output's gate (messages to the envelopes), one with 0 or less closes it.
// Thread: [audio].
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

namespace PA = AM_ParameterAccess;
using namespace VendrakOsc;

namespace {

// x - floor(x) in [0, 1); 0 for what is no number.
double pathFraction(double x) {
  if (!std::isfinite(x)) return 0.0;
  const double f = x - std::floor(x);
  return f >= 1.0 ? 0.0 : f;
}

// The snapshot (0 .. 7) of a whole snapshot position: its remainder modulo 8, for negative
// positions too.
std::int32_t snapshotOf(double whole) {
  if (std::fabs(whole) < 1e15) return std::int32_t(std::int64_t(whole) & 7);
  return std::int32_t(std::fmod(whole, 8.0) + 8.0) & 7;
}

}  // namespace

void Vendrak_OscRenderer::setUpSequencer() {
  Vendrak_OscVoice& v = mVoice;
  const double period = 1.0 / double(mRate);
  Vendrak_Osc::SequencerTiming& timing = mBlock.mSequencerTiming;
  const std::uint64_t tempoBits = std::bit_cast<std::uint64_t>(mTempo);
  if (timing.generation != mS.generation || timing.tempoBits != tempoBits) {
    const double rate = double(mP.seqRate);
    switch (mP.seqClock) {
      case 0:
        timing.clockStep = 64.0 * period * mTempo * rate / 60.0;
        break;  // 4 steps per beat
      case 1:
        timing.clockStep = 4.0 * period * mTempo * rate / 60.0;
        break;  // a step per 4 beats
      default:
        timing.clockStep = 16.0 * period * rate;
        break;  // a step per second
    }
    // The free morph's advance per unit: SnMD snapshots per 8 beats.
    timing.morphAdvance = 16.0 / double(mRate) * mTempo * double(mP.seqMorphDepth) / 480.0;
    timing.generation = mS.generation;
    timing.tempoBits = tempoBits;
  }
  mClockStep = timing.clockStep;
  mMorphAdvance = timing.morphAdvance;

  if (!mResetChunk) return;
  if (mP.seqSync == 1) {
    // In time with the song: the phase the clock would have reached at the song position. A
    // tempo of 0 has no such phase: the outputs start at their first step.
    const double beatsPerUnit = 16.0 * period * mTempo / 60.0;
    const double position = mInfo.songPosition;
    for (std::int32_t i = 0; i < mOutputCount; ++i) {
      const SequencerOutput& out = mOutputs[i];
      const double span = beatsPerUnit * double(out.length);
      v.seqPhase[i] = span > 0.0 && std::isfinite(position)
                          ? pathFraction(mClockStep * out.speed * position / span) * out.length
                          : 0.0;
    }
    v.snapshotPhase = 0.0;
  } else if (mP.seqSync == 2) {
    for (double& phase : v.seqPhase) phase = 0.0;
    v.snapshotPhase = 0.0;
  }
  for (std::int32_t i = 0; i < 4; ++i) {
    v.seqLastStep[i] = -1;
    v.seqLastValue[i] = 0.f;
    mFreshGate[i] = true;
  }
}

double Vendrak_OscRenderer::snapshotPosition() const {
  if (mP.snapshotSource != kNone)
    return double(mVoice.bus[mP.snapshotSource]) * double(mP.seqMorphDepth) + double(mP.seqMorph) +
           32.0 + mVoice.snapshotPhase;
  return double(mP.seqMorph) + 32.0 + mVoice.snapshotPhase;
}

void Vendrak_OscRenderer::stepSequencer() { stepSequencerUnit(); }

void Vendrak_OscRenderer::stepSequencerUnits() {
  // One call for the chunk's units: their steps inline, the values taken after each.
  for (std::int32_t unit = 0; unit < mUnits; ++unit) {
    stepSequencerUnit();
    for (std::int32_t i = 0; i < mOutputCount; ++i)
      mSeqValue[unit][i] = mVoice.bus[mOutputs[i].source];
  }
}

void Vendrak_OscRenderer::stepSequencerUnit() {
  Vendrak_OscVoice& v = mVoice;
  // The position before this unit's advance; worked out only when an output reaches a new step.
  const bool freeMorph = mP.snapshotSource == kNone;
  const double sourcePosition = freeMorph ? 0.0 : snapshotPosition();
  const double phaseBefore = v.snapshotPhase;
  if (freeMorph) {
    const double eighths = (v.snapshotPhase + mMorphAdvance) / 8.0;
    v.snapshotPhase = (eighths >= 0.0 && eighths < 1.0 ? eighths : pathFraction(eighths)) * 8.0;
  }
  // The outputs' phases; most units reach no new step, and those that do are taken after all
  // phases moved (a new step reads only what this unit's start fixed), out of the common path.
  std::int32_t reached[4];
  std::int32_t reachedCount = 0;
  for (std::int32_t i = 0; i < mOutputCount; ++i) {
    const SequencerOutput& out = mOutputs[i];
    double phase = v.seqPhase[i] + mClockStep * out.speed;
    if (!(phase >= 0.0 && phase < double(out.length)))
      phase = pathFraction(phase / double(out.length)) * double(out.length);
    v.seqPhase[i] = phase;
    const std::int32_t index =
        std::clamp(out.start + std::int32_t(phase), out.start, out.start + out.length - 1);
    if (index != v.seqLastStep[i]) reached[reachedCount++] = i;
  }
  if (reachedCount > 0)
    takeSequencerSteps(reached, reachedCount,
                       freeMorph ? double(mP.seqMorph) + 32.0 + phaseBefore : sourcePosition);
}

void Vendrak_OscRenderer::takeSequencerSteps(const std::int32_t* reached, std::int32_t count,
                                             double position) {
  Vendrak_OscVoice& v = mVoice;
  // The snapshots and their blend.
  const double at = std::isfinite(position) ? position : 0.0;
  const double whole = std::floor(at);
  const std::int32_t a = snapshotOf(whole);
  const std::int32_t b = (a + 1) & 7;
  const float f = float(at - whole);
  const Vendrak_Osc::SequencerValues& values = mBlock.sequencerValues();
  for (std::int32_t r = 0; r < count; ++r) {
    const std::int32_t i = reached[r];
    const SequencerOutput& out = mOutputs[i];
    const std::int32_t index =
        std::clamp(out.start + std::int32_t(v.seqPhase[i]), out.start, out.start + out.length - 1);
    const float first = PA::loadFloat(&values.steps[a][index]);
    const float second = PA::loadFloat(&values.steps[b][index]);
    float value = (first + (second - first) * f) * 0.01f;
    if (!std::isfinite(value)) value = 0.f;
    const bool on = value > 0.f;
    const bool wasOn = mFreshGate[i] ? false : v.gateFlag[i] != 0;
    mFreshGate[i] = false;
    if (on != wasOn) mBlock.setGate(on, mEntry.voice, i);
    v.seqLastStep[i] = index;
    v.seqLastValue[i] = value;
    v.bus[out.source] = value;
  }
}

void Vendrak_OscRenderer::updateDisplay() {
  Vendrak_Osc::SequencerValues& values = mBlock.sequencerValues();
  mBlock.setDisplayUnit(mInfo.framePosition / 16 + mSpan.offset());
  double position = snapshotPosition();
  if (!std::isfinite(position)) position = 0.0;
  const double whole = std::floor(position);
  const std::int32_t a = snapshotOf(whole);
  const std::int32_t b = (a + 1) & 7;
  const float f = float(position - whole);
  for (std::int32_t t = 0; t < Vendrak_Osc::kSteps; ++t) {
    const float first = PA::loadFloat(&values.steps[a][t]);
    const float second = PA::loadFloat(&values.steps[b][t]);
    PA::storeFloat(&values.display[t], (first + (second - first) * f) * 0.01f);
    float light = 0.f;
    for (std::int32_t i = 0; i < mOutputCount; ++i)
      if (mVoice.seqLastStep[i] == t) light = 1.f;
    PA::storeFloat(&values.lights[t], light);
  }
  PA::storeFloat(mBlock.snapshotMeter(), float(a) + f);
}

void Vendrak_OscRenderer::darkenLights() {
  Vendrak_Osc::SequencerValues& values = mBlock.sequencerValues();
  for (float& light : values.lights)
    if (PA::loadFloat(&light) != 0.f) PA::storeFloat(&light, 0.f);
}
