// Vendrak_OscRenderer: the chunk's set-up. The block's set-up for the chunk's record and rate
// (Vendrak_OscChunkSetup, built again only when a word of the record or the rate changed) gives
// the checked parameters and what follows from them; here the voice starts afresh on a reset
// chunk, and the lanes' values that follow the voice (its key, its ramps) are prepared, or kept
// from the voice's last chunk when every word they follow reads the same.
// Thread: [audio].
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "AM_FastExp2.h"
#include "AM_ProcessInfo.h"
#include "ModeScales.h"
#include "Vendrak_OscCalibration.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

using namespace VendrakOsc;

namespace {

// F(x) = 110 x 2^((x - 69) / 12) with the fast exponential.
float noteFrequency(float note) { return 110.f * fastExp2((note - 69.f) * 0.083333336f); }

#if defined(__x86_64__) || defined(__i386__)
// acc + x * 0 stays 0 for every finite x and becomes NaN otherwise: one fused step per vector of
// eight (or four, or two) floats, where the sum of x - x takes a load, a subtraction and an
// addition per four. kFloats floats from `from` go into `wide`, the rest of eight into `narrow`.
template <std::size_t kFloats>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void foldZeros(const float* from,
                                                                      __m256& wide,
                                                                      __m128& narrow) {
  static_assert(kFloats % 2 == 0);
  std::size_t i = 0;
  for (; i + 8 <= kFloats; i += 8)
    wide = _mm256_fmadd_ps(_mm256_loadu_ps(from + i), _mm256_setzero_ps(), wide);
  if constexpr (kFloats % 8 >= 4) {
    narrow = _mm_fmadd_ps(_mm_loadu_ps(from + i), _mm_setzero_ps(), narrow);
    i += 4;
  }
  if constexpr (kFloats % 4 == 2)
    narrow =
        _mm_fmadd_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i))),
                     _mm_setzero_ps(), narrow);
}

template <std::size_t kFloats, class T>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void foldObject(const T& from, __m256& wide,
                                                                       __m128& narrow) {
  static_assert(sizeof(T) == 4 * kFloats);
  foldZeros<kFloats>(reinterpret_cast<const float*>(&from), wide, narrow);
}

// Vendrak_OscRenderer::isFinite for processors with AVX2 and FMA: the same values checked, the
// neighbours among them (as the voice lays them out) eight at a time.
[[gnu::target("avx2,fma")]] bool finiteWide(const Vendrak_OscVoice& v) {
  using V = Vendrak_OscVoice;
  static_assert(offsetof(V, pmInput) == offsetof(V, lastIncrement) + 16);
  static_assert(offsetof(LadderState, h2) == 5 * sizeof(AM_Vec4) && sizeof(LadderState) == 96);
  static_assert(offsetof(PolyphaseState, stageOutput) == 16 && sizeof(PolyphaseState) == 112);
  // The output's, the sample-and-hold's and the pink noise's floats follow each other.
  static_assert(offsetof(V, dcOut) == offsetof(V, dcIn) + 8 &&
                offsetof(V, lastCv) == offsetof(V, dcIn) + 16 &&
                offsetof(V, lastTrigger) == offsetof(V, dcIn) + 24 &&
                offsetof(V, pinkSum) == offsetof(V, dcIn) + 28 &&
                offsetof(V, previousWhite) == offsetof(V, dcIn) + 32 &&
                offsetof(V, pinkRows) == offsetof(V, dcIn) + 36 && sizeof(V::pinkRows) == 36);
  __m256 wide = _mm256_setzero_ps();
  __m128 narrow = _mm_setzero_ps();
  foldZeros<sizeof(V::bus) / 4>(v.bus, wide, narrow);
  foldObject<4>(v.phase, wide, narrow);
  foldZeros<8>(reinterpret_cast<const float*>(&v.lastIncrement), wide, narrow);  // pmInput too
  foldObject<4>(v.lagOut, wide, narrow);
  foldObject<24>(v.ladder, wide, narrow);
  foldObject<4 * V::kRampCount>(v.ramp, wide, narrow);
  foldObject<28>(v.decimateFirst, wide, narrow);
  foldObject<28>(v.decimateSecond, wide, narrow);
  foldZeros<18>(v.dcIn, wide, narrow);  // up to the last pink row
  narrow =
      _mm_add_ps(narrow, _mm_add_ps(_mm256_castps256_ps128(wide), _mm256_extractf128_ps(wide, 1)));
  static_assert(sizeof(V::seqPhase) == 4 * sizeof(double));
  __m256d seq = _mm256_fmadd_pd(_mm256_loadu_pd(v.seqPhase), _mm256_setzero_pd(),
                                _mm256_set_pd(0.0, 0.0, 0.0, v.snapshotPhase * 0.0));
  const __m128d seqHalves = _mm_add_pd(_mm256_castpd256_pd128(seq), _mm256_extractf128_pd(seq, 1));
  return _mm_movemask_ps(_mm_cmpeq_ps(narrow, _mm_setzero_ps())) == 0xF &&
         _mm_movemask_pd(_mm_cmpeq_pd(seqHalves, _mm_setzero_pd())) == 0x3;
}
#endif

}  // namespace

Vendrak_OscRenderer::Vendrak_OscRenderer(Vendrak_Osc& block, Vendrak_OscVoice& voice,
                                         const Vendrak_OscParams& record,
                                         const Vendrak_OscChunkSetup& setup, AM_ProcessInfo& info,
                                         const CircuitEntry& entry, const AM_ChunkSpan& span,
                                         bool fallback, bool toVoiceBuffer)
    : mBlock(block),
      mVoice(voice),
      mInfo(info),
      mEntry(entry),
      mSpan(span),
      mFallback(fallback),
      mToVoiceBuffer(toVoiceBuffer),
      mS(setup),
      mP(mS.record) {
  for (std::int32_t k = 0; k < 2; ++k)
    mTapMap[k] = std::atomic_ref<const float*>(const_cast<const float*&>(record.tapMap[k]))
                     .load(std::memory_order_relaxed);
  mRate = mS.rate;
  mTempo = std::isfinite(info.tempo) ? std::clamp(info.tempo, 0.0, 1000.0) : 120.0;
  // What follows from the rate and the record is the set-up's (the same for every voice and
  // call until it is built again).
  mOversampling = mS.oversampling;
  mUnits = span.count();
  mFrames = span.frames();
  mDcPole = mS.dcPole;
  mRampScale = mS.rampScale[mUnits];  // a span holds 1 .. 4 units
}

const Vendrak_OscChunkSetup& Vendrak_Osc::readChunkSetup(const Vendrak_OscParams& record,
                                                         float rate, const AM_ProcessInfo& info) {
  SetupCache& cache = mSetupCache;
  // Counted before the words are read: a setter's write that races with the reading counts
  // after it, and the next chunk reads them again.
  const std::uint32_t changes = info.parameterChanges();
  const bool own = &record == params();
  const std::uint32_t calibration = mCalibrations.load(std::memory_order_acquire);
  cache.changes = changes;
  cache.changesOf = &info;
  cache.changesValid = own;
  // The record is written by setters on other threads: every 32-bit word is read atomically.
  std::uint32_t words[kRecordWords];
  const auto* from = reinterpret_cast<const std::uint32_t*>(&record);
  auto read = [&](std::size_t first, std::size_t end) {
#pragma GCC unroll 8
    for (std::size_t i = first; i < end; ++i)
      words[i] = std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(from[i]))
                     .load(std::memory_order_relaxed);
  };
  // The coefficient table (a third of the words) changes only by a calibration of the block's
  // own record: while none stored a table since the kept set-up read this record, the other
  // words decide. (A copy of the record, or a calibration meanwhile, reads them all.)
  constexpr std::size_t kTableFirst = offsetof(Vendrak_OscParams, cutoffTable) / 4;
  constexpr std::size_t kTableEnd = kTableFirst + sizeof(Vendrak_OscParams::cutoffTable) / 4;
  static_assert(offsetof(Vendrak_OscParams, cutoffTable) % 4 == 0 && kTableEnd <= kRecordWords);
  read(0, kTableFirst);
  read(kTableEnd, kRecordWords);
  if (cache.valid && cache.record == &record && own && cache.calibration == calibration &&
      cache.rate == rate &&
      std::memcmp(cache.words, words, sizeof(std::uint32_t) * kTableFirst) == 0 &&
      std::memcmp(cache.words + kTableEnd, words + kTableEnd,
                  sizeof(std::uint32_t) * (kRecordWords - kTableEnd)) == 0)
    return cache.setup;
  read(kTableFirst, kTableEnd);
  // Every voice of a chunk, and most chunks, read the same words: they are set up once.
  cache.record = &record;
  if (cache.valid && cache.rate == rate && std::memcmp(cache.words, words, sizeof words) == 0) {
    cache.calibration = calibration;
    return cache.setup;
  }
  renderPendingVoices();
  Vendrak_OscChunkSetup& setup = cache.setup;
  std::memset(static_cast<void*>(&setup.record), 0, sizeof setup.record);
  std::memcpy(static_cast<void*>(&setup.record), words, sizeof words);
  setup.build(rate);
  setup.generation = ++cache.builds;
  std::memcpy(cache.words, words, sizeof words);
  cache.rate = rate;
  cache.calibration = calibration;
  cache.valid = true;
  return setup;
}

bool Vendrak_OscRenderer::isFinite(const Vendrak_OscVoice& v, Vendrak_Osc::Kernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
  if (kernel == Vendrak_Osc::Kernel::kAvx2) return finiteWide(v);
#else
  (void)kernel;
#endif
  // x - x is 0 for every finite x and NaN otherwise; one sum tells (unrolled: the loop's own
  // steps cost as much as the sum's).
  AM_Vec4 lanes;
#pragma GCC unroll 20
  for (std::size_t i = 0; i < std::size(v.bus); i += 4) {
    const AM_Vec4 x = AM_Vec4::load(v.bus + i);
    lanes += x - x;
  }
  const AM_Vec4* vectors[] = {&v.phase,     &v.pmInput,      &v.lagOut,    &v.ladder.s1,
                              &v.ladder.s2, &v.ladder.s3,    &v.ladder.s4, &v.ladder.h1,
                              &v.ladder.h2, &v.lastIncrement};
  for (const AM_Vec4* p : vectors) lanes += *p - *p;
  for (const AM_Vec4& r : v.ramp) lanes += r - r;
  for (const PolyphaseState* state : {&v.decimateFirst, &v.decimateSecond}) {
    lanes += state->previousInput - state->previousInput;
    for (const AM_Vec4& s : state->stageOutput) lanes += s - s;
  }
  float sum = horizontalSum(lanes);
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
  // Noise the voice never produced does not belong to it either (a row that is no number would
  // otherwise restart the voice at every chunk).
  bool pinkFinite = std::isfinite(v.pinkSum) && std::isfinite(v.previousWhite);
  for (float row : v.pinkRows) pinkFinite = pinkFinite && std::isfinite(row);
  if (!pinkFinite) {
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

void Vendrak_OscRenderer::takeLoopSelectors() {
  // Copies, so that the per-sample loop reads them from the renderer it works in; the lanes read
  // the block's set-up instead, so a voice rendered there needs none of this.
  const Vendrak_OscChunkSetup::Selectors& s = mS.selectors;
  for (auto [to, from] : {std::pair{&mPm, &s.pm},
                          {&mFm, &s.fm},
                          {&mPd, &s.pd},
                          {&mVolume, &s.volume},
                          {&mFractal, &s.fractal},
                          {&mLag, &s.lag},
                          {&mIn1A, &s.in1A},
                          {&mIn1B, &s.in1B},
                          {&mInRM, &s.inRM},
                          {&mIn2A, &s.in2A},
                          {&mIn2B, &s.in2B},
                          {&mFilterIn, &s.filterIn},
                          {&mFilterInB, &s.filterInB},
                          {&mCutoffMod1, &s.cutoffMod1},
                          {&mCutoffMod2, &s.cutoffMod2},
                          {&mResonanceMod, &s.resonanceMod}})
    std::memcpy(*to, *from, sizeof(Lanes));
  mRingOperand2Is1 = s.ringOperand2Is1;
  // The loop reads the steps of buses 32 .. 43 and "Key2" alone (the controls' buses are among
  // them); setControlTargets writes those of the controls.
  static_assert(kAdsr1 == 32 && kXPress == 43 && kKey2 == 70);
  for (std::int32_t bus = kAdsr1; bus <= kXPress; bus += 4) AM_Vec4().store(mControlStep + bus);
  mControlStep[kKey2] = 0.f;
}

void Vendrak_OscRenderer::takeSelectors() {
  mRamped = mS.ramped;
  mStepped = mS.stepped;
  mOutputs = mS.outputs;
  mOutputCount = mS.outputCount;
  // The chunk's constants of the patch bus and the velocity the controls glide to.
  // (Value 3 of the span, which every span has; the others at its end; checked at once.)
  const EngineColumn third = engineColumn(3);
  const EngineColumn last = engineColumn(mSpan.controls() - 1);
  alignas(16) float values[4];
  checkedEngineValues(AM_Vec4(third.raw(mP.velocitySource), last.raw(mP.randomSource),
                              last.raw(mP.alternateSource), last.raw(mP.stackSource)))
      .store(values);
  mVelocityTarget = values[0];
  mVoice.bus[kRandom] = values[1];
  mVoice.bus[kAlternate] = values[2];
  mVoice.bus[kStackIndex] = values[3];
}

void Vendrak_OscRenderer::takeSteppedValues() {
  // Four values at a time (a span holds four per unit), the buffers' checks made once (a row
  // the engine does not have reads 0, as AM_ChunkSpan::row answers it).
  const std::int32_t controls = mSpan.controls();
  const float* buffers = mInfo.modulationBuffers;
  const std::uint32_t rows = buffers && mInfo.rowCount > 0 ? std::uint32_t(mInfo.rowCount) : 0u;
  const std::size_t first = std::size_t(mSpan.firstControl());
  for (std::int32_t c = 0; c < kSteppedCount; ++c) {
    const std::uint32_t row = std::uint32_t(mStepped[c].row);
    float* to = mSteppedValues[c];
    if (row >= rows) {
      for (std::int32_t k = 0; k < controls; k += 4) AM_Vec4().store(to + k);
      continue;
    }
    const float* from = buffers + std::size_t(row) * AM_Chunk::kRowValues + first;
    for (std::int32_t k = 0; k < controls; k += 4)
      checkedEngineValues(AM_Vec4::loadUnaligned(from + k)).store(to + k);
  }
}

void Vendrak_OscRenderer::setUpVoice() {
  using Kept = Vendrak_OscVoice::KeptSetup;
  // The words the voice's derived values follow besides the record: its keys (which the
  // filter's key follow reads as well), the vibrato's term and the cutoff modulation of filter
  // lanes 2 and 3, each as the set-up uses it, and the tempo.
  // The seven values read, checked four at a time.
  const EngineColumn first = engineColumn(0);
  alignas(16) float read[8];
  checkedEngineValues(AM_Vec4(first.raw(mP.vibratoSource), first.raw(mP.keySource),
                              first.raw(mP.keySource + 1), first.raw(mP.cutoffModSource1[2])))
      .store(read);
  checkedEngineValues(AM_Vec4(first.raw(mP.cutoffModSource2[2]), first.raw(mP.cutoffModSource1[3]),
                              first.raw(mP.cutoffModSource2[3]), 0.f))
      .store(read + 4);
  const float lfo = read[0];
  mKey[0] = read[1];
  mKey[1] = read[2];
  mVibrato = 2.f * (mP.vibratoDepth * 0.005f) * lfo;
  for (std::int32_t j = 2; j < kLanes; ++j)
    mCutoffMod[j - 2] =
        mP.cutoffModDepth1[j] * read[2 * j - 1] + mP.cutoffModDepth2[j] * read[2 * j];
  std::uint32_t words[Kept::kWords];
  std::memcpy(&words[0], &mVibrato, 4);
  std::memcpy(&words[1], mKey, 8);
  std::memcpy(&words[3], &mTempo, 8);
  std::memcpy(&words[5], mCutoffMod, 8);
  static_assert(Kept::kWords == 7);
  chooseTables();

  Kept& kept = mVoice.kept;
  // A reset chunk cleared the lanes' values; the fallback's cutoff follows the user curve,
  // which other threads move.
  if (!mResetChunk && !mFallback && kept.generation == mS.generation &&
      std::memcmp(kept.words, words, sizeof words) == 0) {
    mPitch0 = kept.pitch0;
    mCapturedCutoff = kept.cutoff[0];
    mCutoffTarget = kept.cutoff;
    mKeptSetup = true;
    return;
  }
  setUpOscillators();
  setUpFilter();
  kept.generation = mFallback ? 0 : mS.generation;
  std::memcpy(kept.words, words, sizeof words);
  kept.pitch0 = mPitch0;
  kept.cutoff = mCutoffTarget;
}

void Vendrak_OscRenderer::chooseTables() {
  Vendrak_OscVoice& v = mVoice;
  const float* cosine = cosineTable();
  alignas(16) float last[4];
  v.lastIncrement.store(last);
  // Lanes 2 and 3 (no one hears them) stand still on the plain cosine.
  for (std::int32_t j = 2; j < kLanes; ++j) v.table[j] = cosine;
  for (std::int32_t j = 0; j < 2; ++j) {
    // The cycle: the cosine, or the copy of a tap map that keeps the harmonics under the
    // internal Nyquist for the increment the lane last ran at.
    const float* table = cosine;
    mTableBase[j] = cosine;
    if (mP.waveTable[j] >= 1) {
      if (const float* map = mTapMap[mP.waveTable[j] - 1]) {
        mTableBase[j] = map;
        const float speed = std::fabs(last[j]);
        std::int32_t copy = 0;
        for (std::int32_t i = 0; i < kTapCopies - 1; ++i)
          if (speed > 3.f / 8192.f * float(1 << i)) ++copy;
        table = map + std::size_t(copy) * std::size_t(kCycleStride);
      }
    }
    v.table[j] = table;
  }
}

void Vendrak_OscRenderer::setUpOscillators() {
  Vendrak_OscVoice& v = mVoice;
  alignas(16) float increment[4];
  // Lanes 2 and 3 (no one hears them) stand still.
  for (std::int32_t j = 2; j < kLanes; ++j) increment[j] = 0.f;
  for (std::int32_t j = 0; j < 2; ++j) {
    const float key = mKey[j];
    const float note = key * 64.f + 64.f + mVibrato;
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
        hz = std::max(0.f, tune * float(mTempo) / (60.f * ModeScales::kClockedUnitsPerBeat));
        break;
    }
    const float fine = mP.fine[j];
    switch (mP.fineType[j]) {
      case 0:
        hz *= fastExp2(fine * ModeScales::kFineSemitonesPerUnit / 12.f);
        break;
      case 1:
        hz += fine * ModeScales::kFineHertzPerUnit;
        break;
      case 2:
        hz += fine * float(mTempo) / (60.f * ModeScales::kClockedUnitsPerBeat);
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
  }
  v.frameIncrement = AM_Vec4::load(increment);
  const Vendrak_OscChunkSetup::OscillatorLanes& lanes = mS.lanes;
  v.pmOffset = lanes.pmOffset;
  v.pmLinear = lanes.pmLinear;
  v.pmRelative = lanes.pmRelative;
  v.windowOffset = lanes.windowOffset;
  v.windowSlope = lanes.windowSlope;
  v.windowScale = lanes.windowScale;
  v.phaseOffset = lanes.phaseOffset;
  for (std::int32_t i = 0; i < kShapeValues; ++i) {
    v.shape[i] = lanes.shape[i];
    v.shapeDiff[i] = lanes.shapeDiff[i];
  }
}

void Vendrak_OscRenderer::setUpFilter() {
  alignas(16) float cutoff[4], resonanceDepth[4];
  for (std::int32_t j = 0; j < kLanes; ++j) {
    const float key = mKey[j & 1];
    float c = (key + 1.f) * mP.keyFollow[j] * 0.64f + mP.cutoff[j];
    if (mFallback && c > 6.f) c = mBlock.userCurveAt(std::min(c, 168.f) / 6.f);
    if (j >= 2) c += mCutoffMod[j - 2];
    cutoff[j] = c;
    resonanceDepth[j] = j < 2 ? mP.resonanceModDepth[j] * 0.02f : 0.f;
  }
  mCapturedCutoff = cutoff[0];
  mCutoffTarget = AM_Vec4::load(cutoff);
  mVoice.resonanceModDepth = AM_Vec4::load(resonanceDepth);
}

void Vendrak_OscRenderer::setUpRamps() {
  using R = Vendrak_OscVoice;
  // The last chunk ended on the targets of the set-up kept now: every step would be 0, as
  // finishSamples left them.
  if (!mResetChunk && mKeptSetup && mRampsAtTargets) {
    mRampsStand = true;
    mPlan.gainRamps = mPlan.pdValueRamps = mPlan.volumeRamps = false;
    mPlan.amountConstant = !mPlan.pd;
    return;
  }
  const AM_Vec4 scale(mRampScale);
  for (std::int32_t r = 0; r < R::kRampCount; ++r) {
    if (mResetChunk) {
      mVoice.ramp[r] = rampTarget(r);
      mVoice.rampStep[r] = AM_Vec4();
    } else {
      mVoice.rampStep[r] = (rampTarget(r) - mVoice.ramp[r]) * scale;
    }
  }
  // The ramps that move, and what follows for the distortion amount.
  auto moves = [this](std::int32_t r) { return laneMask(mVoice.rampStep[r] == AM_Vec4()) != 0xF; };
  mPlan.gainRamps = moves(R::kInputGain);
  mPlan.pdValueRamps = moves(R::kPdValue);
  mPlan.volumeRamps = moves(R::kVolume);
  mPlan.amountConstant = !mPlan.pd && !mPlan.pdValueRamps;
}

void Vendrak_OscRenderer::planChunk() {
  using R = Vendrak_OscVoice;
  mPlan = mS.plan[(mEntry.flags & k_entryIdleVoice) != 0 ? 1 : 0];
  if (!mPlan.oscillators) return;
  // A phase-modulation input left from the last chunk, or fractal ramps still under way, keep
  // their terms.
  const Vendrak_OscVoice& v = mVoice;
  auto nonZero = [](AM_Vec4 x) { return laneMask(x == AM_Vec4()) != 0xF; };
  mPlan.pm = mPlan.pm || nonZero(v.pmInput);
  mPlan.fractalRatio =
      mPlan.fractalRatio || nonZero(v.ramp[R::kFractalDepth]) || nonZero(v.ramp[R::kFractalValue]);
}
