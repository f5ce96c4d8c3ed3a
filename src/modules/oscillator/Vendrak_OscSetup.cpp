// Vendrak_OscRenderer: the chunk's set-up. Parameters are read once per chunk and checked
// (ranges, finite values, selectors naming sources this product computes), the voice starts
// afresh on a reset chunk, and the lanes' per-chunk values and ramp targets are prepared.
// Thread: [audio].
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "AM_FastExp2.h"
#include "AM_ProcessInfo.h"
#include "Vendrak_OscCalibration.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

using namespace VendrakOsc;

namespace {

// Engine source indices are held below this (their arithmetic never overflows).
constexpr std::int32_t kMaxEngineSource = 4096;

float checked(float value, float low, float high, float fallback) {
  if (!std::isfinite(value)) return fallback;
  // A denormal (a host may send one) is 0: it would only slow every product it enters.
  if (std::fabs(value) < std::numeric_limits<float>::min()) value = 0.f;
  return std::clamp(value, low, high);
}

std::int32_t checked(std::int32_t value, std::int32_t low, std::int32_t high) {
  return std::clamp(value, low, high);
}

std::int32_t patchSource(std::int32_t selector) {
  return isPatchSourceAvailable(selector) ? selector : kNone;
}

// F(x) = 110 x 2^((x - 69) / 12) with the fast exponential.
float noteFrequency(float note) { return 110.f * fastExp2((note - 69.f) * 0.083333336f); }

}  // namespace

Vendrak_OscRenderer::Vendrak_OscRenderer(Vendrak_Osc& block, Vendrak_OscVoice& voice,
                                         const Vendrak_OscParams& record, AM_ProcessInfo& info,
                                         const CircuitEntry& entry, const AM_ChunkSpan& span,
                                         bool fallback)
    : mBlock(block), mVoice(voice), mInfo(info), mEntry(entry), mSpan(span), mFallback(fallback) {
  readParameters(record);
  mRate = renderRate(info);
  mTempo = std::isfinite(info.tempo) ? std::clamp(info.tempo, 0.0, 1000.0) : 120.0;
  mOversampling = mP.quality == 1 ? 4 : 2;
  mUnits = span.count();
  mFrames = span.frames();
  mDcPole = 1.f - 126.f / (mRate * float(mOversampling));
  mRampScale = 1.f / float(16 * mUnits * mOversampling);
}

void Vendrak_OscRenderer::readParameters(const Vendrak_OscParams& record) {
  // The record is written by setters on other threads: every 32-bit word is read atomically.
  constexpr std::size_t kWords = Vendrak_Osc::kRecordWords;
  std::uint32_t words[kWords];
  const auto* from = reinterpret_cast<const std::uint32_t*>(&record);
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kWords; ++i)
    words[i] = std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(from[i]))
                   .load(std::memory_order_relaxed);
  // Every voice of a chunk, and most chunks, read the same words: they are checked once.
  Vendrak_Osc::RecordCache& cache = mBlock.mRecordCache;
  if (cache.valid && std::memcmp(cache.words, words, sizeof words) == 0) {
    std::memcpy(static_cast<void*>(&mP), &cache.checked, sizeof mP);
  } else {
    std::memset(static_cast<void*>(&mP), 0, sizeof mP);
    std::memcpy(static_cast<void*>(&mP), words, sizeof words);
    checkParameters();
    std::memcpy(cache.words, words, sizeof words);
    std::memcpy(static_cast<void*>(&cache.checked), &mP, sizeof mP);
    cache.valid = true;
  }
  for (std::int32_t k = 0; k < 2; ++k)
    mP.tapMap[k] = std::atomic_ref<const float*>(const_cast<const float*&>(record.tapMap[k]))
                       .load(std::memory_order_relaxed);
}

void Vendrak_OscRenderer::checkParameters() {
  // Ranges of the parameter records; a value outside (a hostile write, a broken modulation)
  // is held at the range, one that is no number takes the default.
  for (std::int32_t j = 0; j < kLanes; ++j) {
    mP.tuneMode[j] = checked(mP.tuneMode[j], 0, 4);
    mP.tune[j] = checked(mP.tune[j], 0.f, 24.f, 0.f);
    mP.fineType[j] = checked(mP.fineType[j], 0, 3);
    mP.fine[j] = checked(mP.fine[j], -50.f, 50.f, 0.f);
    mP.phase[j] = checked(mP.phase[j], 0.f, 100.f, 0.f);
    mP.phaseReset[j] = checked(mP.phaseReset[j], 0, 2);
    mP.waveTable[j] = checked(mP.waveTable[j], 0, 2);
    mP.pmDepth[j] = checked(mP.pmDepth[j], -100.f, 100.f, 0.f);
    mP.fmDepth[j] = checked(mP.fmDepth[j], -50.f, 50.f, 0.f);
    mP.volume[j] = checked(mP.volume[j], 0.f, 100.f, 0.f);
    mP.volumeModDepth[j] = checked(mP.volumeModDepth[j], -100.f, 100.f, 0.f);
    mP.pdWave1[j] = checked(mP.pdWave1[j], 0, kShapeRows - 1);
    mP.pdWave2[j] = checked(mP.pdWave2[j], 0, kShapeRows);
    mP.pdValue[j] = checked(mP.pdValue[j], 0.f, 100.f, 0.f);
    mP.pdDepth[j] = checked(mP.pdDepth[j], -100.f, 100.f, 0.f);
    mP.fractalType[j] = checked(mP.fractalType[j], 0, 3);
    mP.fractalValue[j] = checked(mP.fractalValue[j], 0.f, 5.f, 0.f);
    mP.fractalDepth[j] = checked(mP.fractalDepth[j], -5.f, 5.f, 0.f);
    mP.gain12[j] = checked(mP.gain12[j], 0.f, 100.f, 100.f);
    mP.gain34[j] = checked(mP.gain34[j], 0.f, 100.f, 100.f);
    mP.inputGain[j] = checked(mP.inputGain[j], -48.f, 48.f, 0.f);
    mP.cutoff[j] = checked(mP.cutoff[j], -150.f, 150.f, 150.f);
    mP.cutoffModDepth1[j] = checked(mP.cutoffModDepth1[j], -150.f, 150.f, 0.f);
    mP.cutoffModDepth2[j] = checked(mP.cutoffModDepth2[j], -150.f, 150.f, 0.f);
    mP.keyFollow[j] = checked(mP.keyFollow[j], 0.f, 100.f, 0.f);
    mP.resonance[j] = checked(mP.resonance[j], 0.f, 100.f, 0.f);
    mP.resonanceModDepth[j] = checked(mP.resonanceModDepth[j], -100.f, 100.f, 0.f);
    for (auto* selector :
         {&mP.pmSource, &mP.fmSource, &mP.pdSource, &mP.volumeSource, &mP.fractalSource, &mP.in1A,
          &mP.in1B, &mP.inRM, &mP.in2A, &mP.in2B, &mP.filterInput, &mP.filterInputB})
      (*selector)[j] = patchSource((*selector)[j]);
    // No product offers the sources of lanes 2 and 3, and nothing addresses their selectors:
    // they read nothing. Their filter lanes read their cutoff modulation from engine rows, once
    // per chunk.
    if (j >= 2)
      for (auto* selector :
           {&mP.pmSource, &mP.fmSource, &mP.pdSource, &mP.volumeSource, &mP.fractalSource, &mP.in1A,
            &mP.in1B, &mP.inRM, &mP.in2A, &mP.in2B, &mP.filterInput, &mP.filterInputB})
        (*selector)[j] = kNone;
    if (j < 2) {
      mP.cutoffModSource1[j] = patchSource(mP.cutoffModSource1[j]);
      mP.cutoffModSource2[j] = patchSource(mP.cutoffModSource2[j]);
      mP.resonanceSource[j] = patchSource(mP.resonanceSource[j]);
    } else {
      mP.cutoffModSource1[j] = checked(mP.cutoffModSource1[j], 0, kMaxEngineSource);
      mP.cutoffModSource2[j] = checked(mP.cutoffModSource2[j], 0, kMaxEngineSource);
      mP.resonanceSource[j] = kNone;
    }
  }
  for (auto& lag : mP.lagTime)
    for (float& time : lag) time = checked(time, 0.f, 10.f, 0.f);
  for (std::int32_t& input : mP.lagInput[0]) input = patchSource(input);
  for (std::int32_t& input : mP.lagInput[1]) input = kNone;  // lanes 2 and 3
  for (std::int32_t* selector :
       {&mP.outSource1, &mP.outSource2, &mP.outSource1B, &mP.outSource2B, &mP.cvSource1,
        &mP.cvSource2, &mP.inverterSource1, &mP.inverterSource2, &mP.rectifierSource1,
        &mP.rectifierSource2, &mP.snapshotSource, &mP.quantiserSource, &mP.sampleSource,
        &mP.sampleTrigger})
    *selector = patchSource(*selector);
  for (std::int32_t* source :
       {&mP.keySource, &mP.vibratoSource, &mP.envelopeSource, &mP.modWheelSource,
        &mP.pitchWheelSource, &mP.velocitySource, &mP.randomSource, &mP.alternateSource,
        &mP.stackSource, &mP.breathSource, &mP.expressionSource, &mP.gateSource, &mP.mapSource1,
        &mP.mapSource2, &mP.rampSource1, &mP.rampSource2, &mP.firstModSlot})
    *source = checked(*source, 0, kMaxEngineSource);
  mP.vibratoDepth = checked(mP.vibratoDepth, 0.f, 100.f, 0.f);
  mP.quality = mP.quality == 1 ? 1 : 0;
  mP.filterHighPass = checked(mP.filterHighPass, 0, 2);
  mP.filterLink = checked(mP.filterLink, 0, 2);
  mP.seqClock = checked(mP.seqClock, 0, 2);
  mP.seqRate = checked(mP.seqRate, 1.f, 16.f, 1.f);
  mP.seqSync = checked(mP.seqSync, 0, 2);
  for (std::int32_t& m : mP.seqMultiplier) m = m <= 0 ? 1 : std::min(m, 16);
  mP.seqMorph = checked(mP.seqMorph, 0.f, 8.f, 0.f);
  mP.seqMorphDepth = checked(mP.seqMorphDepth, -8.f, 8.f, 0.f);
  mP.quantiserSteps = checked(mP.quantiserSteps, 1.f, 50.f, 1.f);
  for (auto& entry : mP.cutoffTable)
    for (float& v : entry) v = checked(v, -10.f, 10.f, 0.f);
}

bool Vendrak_OscRenderer::isFinite(const Vendrak_OscVoice& v) {
  // x - x is 0 for every finite x and NaN otherwise; one sum tells.
  AM_Vec4 lanes;
  for (std::size_t i = 0; i < std::size(v.bus); i += 4) {
    const AM_Vec4 x = AM_Vec4::load(v.bus + i);
    lanes += x - x;
  }
  float sum = horizontalSum(lanes);
  const AM_Vec4* vectors[] = {&v.phase,     &v.pmInput,      &v.lagOut,    &v.ladder.s1,
                              &v.ladder.s2, &v.ladder.s3,    &v.ladder.s4, &v.ladder.h1,
                              &v.ladder.h2, &v.lastIncrement};
  for (const AM_Vec4* p : vectors) sum += horizontalSum(*p - *p);
  for (const AM_Vec4& r : v.ramp) sum += horizontalSum(r - r);
  for (const PolyphaseState* state : {&v.decimateFirst, &v.decimateSecond}) {
    sum += horizontalSum(state->previousInput - state->previousInput);
    for (const AM_Vec4& s : state->stageOutput) sum += horizontalSum(s - s);
  }
  for (float x : {v.dcIn[0], v.dcIn[1], v.dcOut[0], v.dcOut[1], v.lastCv[0], v.lastCv[1], v.pinkSum,
                  v.previousWhite, v.lastTrigger})
    sum += x - x;
  for (float x : v.pinkRows) sum += x - x;
  double seq = v.snapshotPhase - v.snapshotPhase;
  for (double x : v.seqPhase) seq += x - x;
  return sum == 0.f && seq == 0.0;
}

void Vendrak_OscRenderer::resetVoice() {
  Vendrak_OscVoice& v = mVoice;
  for (std::int32_t k = kPink; k < kPatchSourceCount; ++k) v.bus[k] = 0.f;
  v.bus[kNone] = 0.f;
  v.bus[kCurrent] = 1.f;
  for (AM_Vec4& r : v.ramp) r = AM_Vec4();
  for (AM_Vec4& r : v.rampStep) r = AM_Vec4();
  for (AM_Vec4& s : v.shape) s = AM_Vec4();
  for (AM_Vec4& s : v.shapeDiff) s = AM_Vec4();
  v.ladder = LadderState{};
  v.lagOut = AM_Vec4();
  v.pmInput = AM_Vec4();
  v.dcIn[0] = v.dcIn[1] = v.dcOut[0] = v.dcOut[1] = 0.f;
  v.lastTrigger = 0.f;
  v.decimateFirst = PolyphaseState{};
  v.decimateSecond = PolyphaseState{};
  // Noise the voice never produced does not belong to it either.
  if (!(std::isfinite(v.pinkSum) && std::isfinite(v.previousWhite))) {
    v.pinkSum = v.previousWhite = 0.f;
    for (float& row : v.pinkRows) row = 0.f;
  }
  if (!std::isfinite(v.snapshotPhase)) v.snapshotPhase = 0.0;
  for (double& phase : v.seqPhase)
    if (!std::isfinite(phase)) phase = 0.0;
  alignas(16) float start[4];
  for (std::int32_t j = 0; j < kLanes; ++j) {
    switch (mP.phaseReset[j]) {
      case 0:
        start[j] = mBlock.drawPhase();
        break;
      case 2:
        start[j] = mBlock.freeRunningPhase(j);
        break;
      default:
        start[j] = 0.f;
        break;
    }
  }
  v.phase = AM_Vec4::load(start);
  const float internalRate = mRate * float(mOversampling);
  v.angleScale = kCutoffScale / internalRate;
  v.feedbackHighPass = AM_Vec4(feedbackHighPassCoefficient(mP.filterHighPass, internalRate));
}

void Vendrak_OscRenderer::resolveSelectors() {
  for (std::int32_t j = 0; j < kLanes; ++j) {
    mPm[j] = mP.pmSource[j];
    mFm[j] = mP.fmSource[j];
    mPd[j] = mP.pdSource[j];
    mVolume[j] = mP.volumeSource[j];
    mFractal[j] = mP.fractalType[j] != 0 ? mP.fractalSource[j] : kNone;
    mLag[j] = mP.lagInput[j >> 1][j & 1];
    mIn1A[j] = mP.in1A[j];
    mIn1B[j] = mP.in1B[j];
    mInRM[j] = mP.inRM[j];
    mIn2A[j] = mP.in2A[j];
    mIn2B[j] = mP.in2B[j];
    mFilterIn[j] = mP.filterInput[j];
    mFilterInB[j] = mP.filterInputB[j];
    mCutoffMod1[j] = j < 2 ? mP.cutoffModSource1[j] : kNone;
    mCutoffMod2[j] = j < 2 ? mP.cutoffModSource2[j] : kNone;
    mResonanceMod[j] = mP.resonanceSource[j];
  }
  mRingOperand2Is1 = AM_Vec4(mInRM[0] == 0 ? 1.f : 0.f, mInRM[1] == 0 ? 1.f : 0.f,
                             mInRM[2] == 0 ? 1.f : 0.f, mInRM[3] == 0 ? 1.f : 0.f) > AM_Vec4(0.5f);

  // Engine sources of the patch bus: the ramped controls (the last value of each unit), the
  // stepped ones (each 4-frame value) and the chunk's constants.
  const ControlSource ramped[] = {
      {kAdsr1, mP.envelopeSource},    {kAdsr1 + 1, mP.envelopeSource + 1},
      {kModWheel, mP.modWheelSource}, {kPitchWheel, mP.pitchWheelSource},
      {kKey1, mP.keySource},          {kPressure, mP.velocitySource + 1},
      {kBreath, mP.breathSource},     {kGate, mP.gateSource},
      {kXPress, mP.expressionSource}, {kKey2, mP.keySource + 1},
  };
  mRampedCount = 0;
  for (const ControlSource& c : ramped) mRamped[mRampedCount++] = c;
  mVelocityTarget = engineValue(mP.velocitySource, 3);
  const ControlSource stepped[] = {
      {kLfo1Tri, mP.vibratoSource},
      {kLfo1Sqr, mP.vibratoSource + 1},
      {kLfo1Rnd, mP.vibratoSource + 2},
      {kMap1, mP.mapSource1},
  };
  mSteppedCount = 0;
  for (const ControlSource& c : stepped) mStepped[mSteppedCount++] = c;
  const std::int32_t last = mSpan.controls() - 1;
  mVoice.bus[kRandom] = engineValue(mP.randomSource, last);
  mVoice.bus[kAlternate] = engineValue(mP.alternateSource, last);
  mVoice.bus[kStackIndex] = engineValue(mP.stackSource, last);
}

void Vendrak_OscRenderer::takeSteppedValues() {
  for (std::int32_t c = 0; c < mSteppedCount; ++c) {
    const float* row = mSpan.row(mStepped[c].row);
    for (std::int32_t k = 0; k < mSpan.controls(); ++k)
      mSteppedValues[c][k] = row ? checkedEngineValue(row[k]) : 0.f;
  }
}

void Vendrak_OscRenderer::setUpOscillators() {
  Vendrak_OscVoice& v = mVoice;
  const float lfo = engineValue(mP.vibratoSource, 0);
  const float* cosine = cosineTable();
  alignas(16) float increment[4], offset[4], linear[4], relative[4];
  alignas(16) float windowOffset[4], windowSlope[4], windowScale[4], phaseOffset[4];
  alignas(16) float shape[kShapeValues][4], diff[kShapeValues][4];
  alignas(16) float last[4];
  v.lastIncrement.store(last);
  const float linearScale = 4.f / (mRate * float(mOversampling));
  // Lanes 2 and 3 (no one hears them) stand still on the plain cosine.
  for (std::int32_t j = 2; j < kLanes; ++j) {
    v.table[j] = cosine;
    increment[j] = offset[j] = linear[j] = relative[j] = 0.f;
    windowOffset[j] = windowSlope[j] = phaseOffset[j] = 0.f;
    windowScale[j] = 1.f;
    for (std::int32_t i = 0; i < kShapeValues; ++i) {
      shape[i][j] = phaseDistortionShape(0)[i];
      diff[i][j] = 0.f;
    }
  }
  for (std::int32_t j = 0; j < 2; ++j) {
    // The cycle: the cosine, or the copy of a tap map that keeps the harmonics under the
    // internal Nyquist for the increment the lane last ran at.
    const float* table = cosine;
    if (mP.waveTable[j] >= 1) {
      if (const float* map = mP.tapMap[mP.waveTable[j] - 1]) {
        const float speed = std::fabs(last[j]);
        std::int32_t copy = 0;
        for (std::int32_t i = 0; i < kTapCopies - 1; ++i)
          if (speed > 3.f / 8192.f * float(1 << i)) ++copy;
        table = map + std::size_t(copy) * std::size_t(kCycleStride);
      }
    }
    v.table[j] = table;

    const float key = engineValue(mP.keySource + (j & 1), 0);
    const float note = key * 64.f + 64.f + 2.f * (mP.vibratoDepth * 0.005f) * lfo;
    if (j == 0) mPitch0 = note;
    const float tune = mP.tune[j];
    float hz = 0.f;
    switch (mP.tuneMode[j]) {
      case 0:
        hz = noteFrequency(note + tune);
        break;
      case 1:
        hz = noteFrequency(note) * std::max(1.f, tune + 1.f);
        break;
      case 2:
        hz = noteFrequency(note) / std::max(1.f, tune + 1.f);
        break;
      case 3:
        hz = std::max(0.f, tune);
        break;
      default:
        hz = std::max(0.f, tune * float(mTempo) / 480.f);
        break;
    }
    const float fine = mP.fine[j];
    switch (mP.fineType[j]) {
      case 0:
        hz *= fastExp2(fine * 0.02f / 12.f);
        break;
      case 1:
        hz += fine * 0.1f;
        break;
      case 2:
        hz += fine * float(mTempo) / 480.f;
        break;
      default:
        if (fine >= 0.f)
          hz *= fine;
        else if (fine <= -1.f)
          hz /= -fine;
        break;
    }
    if (!(hz > 0.f)) hz = 0.f;
    increment[j] = std::min(0.5f * mRate, hz) / mRate;

    const PhaseModResolution pm = phaseModResolution(mP.pmResolution[j]);
    offset[j] = pm.offset;
    linear[j] = pm.linear * linearScale;
    relative[j] = pm.relative;
    const FractalWindow window = fractalWindow(mP.fractalType[j]);
    windowOffset[j] = window.offset;
    windowSlope[j] = window.slope;
    windowScale[j] = window.scale;
    phaseOffset[j] = mP.phase[j] * 0.01f;

    const float(&first)[kShapeValues] = phaseDistortionShape(mP.pdWave1[j]);
    const std::int32_t secondRow = mP.pdWave2[j] == 0 ? mP.pdWave1[j] : mP.pdWave2[j] - 1;
    const float(&second)[kShapeValues] = phaseDistortionShape(secondRow);
    for (std::int32_t i = 0; i < kShapeValues; ++i) {
      shape[i][j] = first[i];
      diff[i][j] = second[i] - first[i];
    }
  }
  v.frameIncrement = AM_Vec4::load(increment);
  v.pmOffset = AM_Vec4::load(offset);
  v.pmLinear = AM_Vec4::load(linear);
  v.pmRelative = AM_Vec4::load(relative);
  v.windowOffset = AM_Vec4::load(windowOffset);
  v.windowSlope = AM_Vec4::load(windowSlope);
  v.windowScale = AM_Vec4::load(windowScale);
  v.phaseOffset = AM_Vec4::load(phaseOffset);
  for (std::int32_t i = 0; i < kShapeValues; ++i) {
    v.shape[i] = AM_Vec4::load(shape[i]);
    v.shapeDiff[i] = AM_Vec4::load(diff[i]);
  }
}

void Vendrak_OscRenderer::setUpFilter() {
  alignas(16) float cutoff[4], resonanceDepth[4];
  for (std::int32_t j = 0; j < kLanes; ++j) {
    const float key = engineValue(mP.keySource + (j & 1), 0);
    float c = (key + 1.f) * mP.keyFollow[j] * 0.64f + mP.cutoff[j];
    if (mFallback && c > 6.f) c = mBlock.userCurveAt(std::min(c, 168.f) / 6.f);
    if (j >= 2)
      c += mP.cutoffModDepth1[j] * engineValue(mP.cutoffModSource1[j], 0) +
           mP.cutoffModDepth2[j] * engineValue(mP.cutoffModSource2[j], 0);
    cutoff[j] = c;
    resonanceDepth[j] = j < 2 ? mP.resonanceModDepth[j] * 0.02f : 0.f;
  }
  mCapturedCutoff = cutoff[0];
  mRampTarget[Vendrak_OscVoice::kCutoff] = AM_Vec4::load(cutoff);
  mVoice.resonanceModDepth = AM_Vec4::load(resonanceDepth);
}

void Vendrak_OscRenderer::setUpRamps() {
  using R = Vendrak_OscVoice;
  alignas(16) float t[R::kRampCount][4];
  for (std::int32_t j = 0; j < kLanes; ++j) {
    const bool fractal = mP.fractalType[j] != 0;
    t[R::kPmDepth][j] = mP.pmDepth[j] * 0.01f;
    t[R::kFmDepth][j] = mP.fmDepth[j] * frequencyModResolution(mP.fmResolution[j]);
    t[R::kPdDepth][j] = mP.pdDepth[j] * 0.01f;
    t[R::kFractalDepth][j] = fractal ? mP.fractalDepth[j] : 0.f;
    t[R::kVolumeDepth][j] = mP.volumeModDepth[j] * 0.01f;
    t[R::kPdValue][j] = mP.pdValue[j] * 0.01f;
    t[R::kFractalValue][j] = fractal ? mP.fractalValue[j] : 0.f;
    t[R::kVolume][j] = std::clamp(mP.volume[j] * 0.01f, 0.f, 1.f);
    const bool ring = mInRM[j] != kNone;
    t[R::kLevel12][j] = ring ? 1.f - mP.gain12[j] * 0.01f : mP.gain12[j] * 0.01f;
    t[R::kLevel34][j] = ring ? 1.f - mP.gain34[j] * 0.01f : mP.gain34[j] * 0.01f;
    t[R::kCutoffDepth1][j] = j < 2 ? mP.cutoffModDepth1[j] : 0.f;
    t[R::kCutoffDepth2][j] = j < 2 ? mP.cutoffModDepth2[j] : 0.f;
    // The input gain in dB, halved: +48 raises the drive by about 24 dB.
    t[R::kInputGain][j] = fastExp2(mP.inputGain[j] * 0.5f * 0.16562499f);
    t[R::kResonance][j] = mP.resonance[j] * 0.02f;
  }
  for (std::int32_t r = 0; r < R::kRampCount; ++r)
    if (r != R::kCutoff) mRampTarget[r] = AM_Vec4::load(t[r]);
  const AM_Vec4 scale(mRampScale);
  for (std::int32_t r = 0; r < R::kRampCount; ++r) {
    if (mResetChunk) {
      mVoice.ramp[r] = mRampTarget[r];
      mVoice.rampStep[r] = AM_Vec4();
    } else {
      mVoice.rampStep[r] = (mRampTarget[r] - mVoice.ramp[r]) * scale;
    }
  }
}

void Vendrak_OscRenderer::setUpLags() {
  alignas(16) float attack[4], release[4];
  const float internalRate = mRate * float(mOversampling);
  auto coefficient = [internalRate](float time) {
    const float t = std::exp2(time) - 1.f;
    return t > 0.f ? std::exp(std::log(0.01f) / (t * 0.01f * internalRate)) : 0.f;
  };
  for (std::int32_t j = 0; j < kLanes; ++j) {
    attack[j] = coefficient(mP.lagTime[j >> 1][0]);
    release[j] = coefficient(mP.lagTime[j >> 1][1]);
  }
  mVoice.lagAttack = AM_Vec4::load(attack);
  mVoice.lagRelease = AM_Vec4::load(release);
}

void Vendrak_OscRenderer::planSections() {
  Plan& plan = mPlan;
  plan = Plan{};
  // The sources someone reads: what leaves the block (its audio only for a voice that sounds),
  // then, source by source, what their producers read.
  bool needed[kPatchSourceCount] = {};
  std::int32_t pending[kPatchSourceCount];
  std::int32_t count = 0;
  auto need = [&](std::int32_t source) {
    if (source <= kCurrent || source >= kPatchSourceCount || needed[source]) return;
    needed[source] = true;
    pending[count++] = source;
  };
  auto needLanes = [&](const Lanes& selectors) {
    need(selectors[0]);
    need(selectors[1]);
  };
  plan.output = (mEntry.flags & k_entryIdleVoice) == 0;
  if (plan.output)
    for (std::int32_t s : {mP.outSource1, mP.outSource1B, mP.outSource2, mP.outSource2B}) need(s);
  need(mP.cvSource1);
  need(mP.cvSource2);
  need(mP.snapshotSource);
  // The parts with one input.
  struct Single {
    std::int32_t source;
    bool Plan::*computed;
    std::int32_t input;
  };
  const Single singles[] = {{kInverter1, &Plan::inverter1, mP.inverterSource1},
                            {kInverter2, &Plan::inverter2, mP.inverterSource2},
                            {kRectifier1, &Plan::rectifier1, mP.rectifierSource1},
                            {kRectifier2, &Plan::rectifier2, mP.rectifierSource2},
                            {kQuantiser1, &Plan::quantiser, mP.quantiserSource}};
  while (count > 0) {
    const std::int32_t source = pending[--count];
    if ((source >= kOscRaw1 && source < kOscRaw1 + 4) || (source >= kOsc1 && source < kOsc1 + 4)) {
      // Both oscillators run as one step: each reads what it is patched to.
      plan.oscillators = true;
      for (const Lanes* inputs : {&mPm, &mFm, &mPd, &mVolume, &mFractal}) needLanes(*inputs);
    } else if (source == kLowpass1 || source == kHighpass1 || source == kBP1 || source == kLP6_1 ||
               source == kLP12_1 || source == kLP18_1) {
      plan.filter = true;
      for (const Lanes* inputs :
           {&mFilterIn, &mFilterInB, &mCutoffMod1, &mCutoffMod2, &mResonanceMod})
        need((*inputs)[0]);
      // Spread places lane 0 by lane 1's cutoff.
      if (mP.filterLink == 2) {
        need(mCutoffMod1[1]);
        need(mCutoffMod2[1]);
      }
    } else if (source >= kMultiple1 && source < kMultiple1 + 4) {
      plan.multiples = true;
      for (const Lanes* inputs : {&mIn1A, &mIn1B, &mInRM, &mIn2A, &mIn2B}) needLanes(*inputs);
    } else if (source >= kLag1A && source < kLag1A + 4) {
      plan.lags = true;
      needLanes(mLag);
    } else if (source == kSampleHold1) {
      plan.sampleHold = true;
      need(mP.sampleSource);
      need(mP.sampleTrigger);
    } else {
      for (const Single& part : singles) {
        if (part.source != source) continue;
        plan.*part.computed = true;
        need(part.input);
      }
    }
  }
  for (std::int32_t source = 0; source < kPatchSourceCount; ++source)
    plan.samples = plan.samples || needed[source];
  for (std::int32_t source = kAdsr1; source <= kXPress; ++source)
    plan.controls = plan.controls || needed[source];
  plan.controls = plan.controls || needed[kKey2];
  for (std::int32_t c = 0; c < mSteppedCount; ++c)
    plan.stepped = plan.stepped || needed[mStepped[c].bus];
  plan.samples = plan.samples || plan.output;
  if (plan.oscillators) planOscillator();
  using Noise = Vendrak_Osc::NoiseUse;
  plan.noise = needed[kPink]                   ? Noise::kWhiteAndPink
               : needed[kWhite] || plan.filter ? Noise::kWhite
                                               : Noise::kNone;
}

void Vendrak_OscRenderer::planRamps() {
  using R = Vendrak_OscVoice;
  auto moves = [this](std::int32_t r) { return laneMask(mVoice.rampStep[r] == AM_Vec4()) != 0xF; };
  mPlan.gainRamps = moves(R::kInputGain);
  mPlan.pdValueRamps = moves(R::kPdValue);
  mPlan.volumeRamps = moves(R::kVolume);
  mPlan.amountConstant = !mPlan.pd && !mPlan.pdValueRamps;
}

void Vendrak_OscRenderer::planOscillator() {
  using R = Vendrak_OscVoice;
  const Vendrak_OscVoice& v = mVoice;
  Plan& plan = mPlan;
  const AM_Vec4 zero, one(1.f);
  auto patched = [](const Lanes& selectors) {
    for (std::int32_t s : selectors)
      if (s != kNone) return true;
    return false;
  };
  auto nonZero = [&](AM_Vec4 x) { return laneMask(x == zero) != 0xF; };
  // A term whose source reads 0 and whose ramp stays put adds 0 or multiplies by 1 exactly.
  plan.pm = patched(mPm) || nonZero(v.pmInput);
  plan.fm = patched(mFm);
  plan.pd = patched(mPd);
  plan.volumeMod = patched(mVolume);
  bool fractalTarget = false;
  for (std::int32_t j = 0; j < kLanes; ++j)
    fractalTarget = fractalTarget || (mP.fractalType[j] != 0 &&
                                      (mP.fractalDepth[j] != 0.f || mP.fractalValue[j] != 0.f));
  plan.fractalRatio = patched(mFractal) || fractalTarget || nonZero(v.ramp[R::kFractalDepth]) ||
                      nonZero(v.ramp[R::kFractalValue]);
  plan.fractalWindow =
      nonZero(v.windowSlope) || nonZero(v.windowOffset) || laneMask(v.windowScale == one) != 0xF;
  plan.twoShapes = false;
  for (const AM_Vec4& d : v.shapeDiff) plan.twoShapes = plan.twoShapes || nonZero(d);
  // The shapes' window is 1 where s8 = s9 = 0 and s10 = 1, in both half-periods.
  plan.shapeWindow = false;
  for (const AM_Vec4 half : {AM_Vec4(), one}) {
    const AM_Vec4 s8 = v.shape[8] + v.shapeDiff[8] * half;
    const AM_Vec4 s9 = v.shape[9] + v.shapeDiff[9] * half;
    const AM_Vec4 s10 = v.shape[10] + v.shapeDiff[10] * half;
    plan.shapeWindow =
        plan.shapeWindow || nonZero(s8) || nonZero(s9) || laneMask(s10 == one) != 0xF;
  }
}
