#pragma once
// The voice-lane loop of the oscillator block (Vendrak_OscLaneJob): one voice per vector lane,
// the oscillator, multiple and lag lanes that sound (0 and 1) and filter lane 0 as separate
// vectors. Each step is the per-voice loop's (Vendrak_OscKernel.h) for those lanes, with the same
// operations in the same order, so a voice comes out the same either way; the lanes that no one
// hears are left as the per-voice loop would leave them (their values never change). The filter
// and the distortion's shape terms are the per-voice loop's own text (Vendrak_OscLadderMath.h,
// Vendrak_OscShapeMath.h), included here for the lanes' vector type.
//
// Included only by the files that compile the loop's variants (Vendrak_OscKernelLanes*.cpp),
// after defining VENDRAK_OSC_LANES: 4 gives the loop on AM_Vec4 (the SSE2 baseline), 8 the one
// on 256-bit vectors, compiled for AVX2 and FMA (this header switches the target on for what it
// defines, the two shared texts included; its other includes keep the baseline). Those files are
// compiled without floating-point contraction, as the per-voice loop is. Everything here has
// internal linkage. Thread: [audio].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "AM_FastExp2.h"
#include "AM_Vec4.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscLaneJob.h"
#include "Vendrak_OscTables.h"

#if !defined(VENDRAK_OSC_LANES) || (VENDRAK_OSC_LANES != 4 && VENDRAK_OSC_LANES != 8)
#error "define VENDRAK_OSC_LANES as 4 or 8 before including Vendrak_OscLaneKernel.h"
#endif

#if VENDRAK_OSC_LANES == 8
#include <immintrin.h>
// Every function of the kernel, templates and lambdas too, is compiled for AVX2 with FMA; the
// caller checks the processor first. Clang ignores GCC's target pragma and has a form of its own.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#endif

namespace {

#if VENDRAK_OSC_LANES == 8

// Eight float (or int32) lanes with the operations of AM_Vec4 that the loop uses, lane for lane
// the same instructions at twice the width.
struct V8i {
  __m256i v;
};
struct V8 {
  __m256 v;
  V8() = default;  // trivial, as the aggregates of the loop need (not zeroed)
  [[gnu::always_inline]] explicit V8(__m256 in) : v(in) {}
  [[gnu::always_inline]] explicit V8(float all) : v(_mm256_set1_ps(all)) {}
  [[gnu::always_inline]] static V8 load(const float* p) { return V8(_mm256_load_ps(p)); }
  [[gnu::always_inline]] void store(float* p) const { _mm256_store_ps(p, v); }
  [[gnu::always_inline]] static V8 loadUnaligned(const float* p) { return V8(_mm256_loadu_ps(p)); }
  [[gnu::always_inline]] void storeUnaligned(float* p) const { _mm256_storeu_ps(p, v); }
};
[[gnu::always_inline]] inline V8 operator+(V8 a, V8 b) { return V8(_mm256_add_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 operator-(V8 a, V8 b) { return V8(_mm256_sub_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 operator*(V8 a, V8 b) { return V8(_mm256_mul_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 operator/(V8 a, V8 b) { return V8(_mm256_div_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 operator-(V8 a) {
  return V8(_mm256_xor_ps(a.v, _mm256_set1_ps(-0.f)));
}
[[gnu::always_inline]] inline V8& operator+=(V8& a, V8 b) { return a = a + b; }
[[gnu::always_inline]] inline V8 min(V8 a, V8 b) { return V8(_mm256_min_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 max(V8 a, V8 b) { return V8(_mm256_max_ps(a.v, b.v)); }
[[gnu::always_inline]] inline V8 clamp(V8 a, V8 low, V8 high) { return min(max(a, low), high); }
[[gnu::always_inline]] inline V8 abs(V8 a) {
  return V8(_mm256_andnot_ps(_mm256_set1_ps(-0.f), a.v));
}
[[gnu::always_inline]] inline V8 sqrt(V8 a) { return V8(_mm256_sqrt_ps(a.v)); }
[[gnu::always_inline]] inline V8 operator<(V8 a, V8 b) {
  return V8(_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS));
}
[[gnu::always_inline]] inline V8 operator<=(V8 a, V8 b) {
  return V8(_mm256_cmp_ps(a.v, b.v, _CMP_LE_OS));
}
[[gnu::always_inline]] inline V8 operator>(V8 a, V8 b) {
  return V8(_mm256_cmp_ps(a.v, b.v, _CMP_GT_OS));
}
[[gnu::always_inline]] inline V8 operator>=(V8 a, V8 b) {
  return V8(_mm256_cmp_ps(a.v, b.v, _CMP_GE_OS));
}
[[gnu::always_inline]] inline V8 operator==(V8 a, V8 b) {
  return V8(_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ));
}
[[gnu::always_inline]] inline V8 operator&(V8 a, V8 b) { return V8(_mm256_and_ps(a.v, b.v)); }
// Masks from comparisons only (every bit of a lane set or clear): one blend.
[[gnu::always_inline]] inline V8 select(V8 mask, V8 a, V8 b) {
  return V8(_mm256_blendv_ps(b.v, a.v, mask.v));
}
[[gnu::always_inline]] inline V8 reciprocalEstimate(V8 a) { return V8(_mm256_rcp_ps(a.v)); }
[[gnu::always_inline]] inline V8 reciprocalSqrtEstimate(V8 a) { return V8(_mm256_rsqrt_ps(a.v)); }
[[gnu::always_inline]] inline V8i toIntTruncate(V8 a) { return V8i{_mm256_cvttps_epi32(a.v)}; }
[[gnu::always_inline]] inline V8 toFloat(V8i a) { return V8(_mm256_cvtepi32_ps(a.v)); }
[[gnu::always_inline]] inline V8i operator+(V8i a, V8i b) {
  return V8i{_mm256_add_epi32(a.v, b.v)};
}
[[gnu::always_inline]] inline V8i operator-(V8i a, V8i b) {
  return V8i{_mm256_sub_epi32(a.v, b.v)};
}
[[gnu::always_inline]] inline V8i bitsOf(V8 a) { return V8i{_mm256_castps_si256(a.v)}; }
[[gnu::always_inline]] inline V8 fromBits(V8i a) { return V8(_mm256_castsi256_ps(a.v)); }
[[gnu::always_inline]] inline V8i splatInt(std::int32_t x) { return V8i{_mm256_set1_epi32(x)}; }
[[gnu::always_inline]] inline V8i loadInts(const std::int32_t* p) {
  return V8i{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
[[gnu::always_inline]] inline V8i shiftLeft23(V8i a) { return V8i{_mm256_slli_epi32(a.v, 23)}; }
[[gnu::always_inline]] inline V8i minInt(V8i a, V8i b) { return V8i{_mm256_min_epi32(a.v, b.v)}; }
// base[index] per lane.
[[gnu::always_inline]] inline V8 gather(const float* base, V8i index) {
  return V8(_mm256_i32gather_ps(base, index.v, 4));
}
// base[index] and base[index + 1] per lane.
[[gnu::always_inline]] inline void gatherPair(const float* base, V8i index, V8& first, V8& next) {
  first = gather(base, index);
  next = gather(base + 1, index);
}

// AM_FastExp2's fastExp2, on 256-bit vectors.
[[gnu::always_inline]] inline V8 fastExp2(V8 x) {
  using namespace AM_FastExp2Detail;
  x = min(max(x, V8(kLowest)), V8(kHighest));
  const V8i n = bitsOf((x - V8(0.5f)) + V8(kRoundingBias)) - splatInt(kRoundingBiasBits);
  const V8 f = x - toFloat(n);
  const V8 p = ((V8(kC3) * f + V8(kC2)) * f + V8(kC1)) * f + V8(1.f);
  return fromBits(bitsOf(p) + shiftLeft23(n));
}

using V = V8;
using Vi = V8i;

// An 8 x 8 block in place: element k of row l becomes element l of row k.
[[gnu::always_inline]] inline void transpose(V8 (&r)[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0].v, r[1].v);
  const __m256 t1 = _mm256_unpackhi_ps(r[0].v, r[1].v);
  const __m256 t2 = _mm256_unpacklo_ps(r[2].v, r[3].v);
  const __m256 t3 = _mm256_unpackhi_ps(r[2].v, r[3].v);
  const __m256 t4 = _mm256_unpacklo_ps(r[4].v, r[5].v);
  const __m256 t5 = _mm256_unpackhi_ps(r[4].v, r[5].v);
  const __m256 t6 = _mm256_unpacklo_ps(r[6].v, r[7].v);
  const __m256 t7 = _mm256_unpackhi_ps(r[6].v, r[7].v);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0].v = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1].v = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2].v = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3].v = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4].v = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5].v = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6].v = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7].v = _mm256_permute2f128_ps(s3, s7, 0x31);
}

#else

using V = AM_Vec4;
using Vi = AM_Vec4i;
[[gnu::always_inline]] inline Vi splatInt(std::int32_t x) { return Vi(x); }
[[gnu::always_inline]] inline Vi loadInts(const std::int32_t* p) {
  return Vi(p[0], p[1], p[2], p[3]);
}
[[gnu::always_inline]] inline Vi shiftLeft23(Vi a) { return shiftLeft<23>(a); }
[[gnu::always_inline]] inline Vi minInt(Vi a, Vi b) {
  return Vi(a[0] < b[0] ? a[0] : b[0], a[1] < b[1] ? a[1] : b[1], a[2] < b[2] ? a[2] : b[2],
            a[3] < b[3] ? a[3] : b[3]);
}
[[gnu::always_inline]] inline V gather(const float* base, Vi index) {
  std::int32_t at[4];
  index.storeUnaligned(at);
  return V(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
}
// base[index] and base[index + 1] per lane: each lane's two neighbours in one 8-byte load.
[[gnu::always_inline]] inline void gatherPair(const float* base, Vi index, V& first, V& next) {
  std::int32_t at[4];
  index.storeUnaligned(at);
#if AM_VEC4_SSE2
  __m128 pair[4];
  for (std::int32_t l = 0; l < 4; ++l)
    pair[l] = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(base + at[l]));
  const __m128 low = _mm_unpacklo_ps(pair[0], pair[1]);   // f0 f1 n0 n1
  const __m128 high = _mm_unpacklo_ps(pair[2], pair[3]);  // f2 f3 n2 n3
  first = V(_mm_movelh_ps(low, high));
  next = V(_mm_movehl_ps(high, low));
#else
  first = V(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
  next = V(base[at[0] + 1], base[at[1] + 1], base[at[2] + 1], base[at[3] + 1]);
#endif
}

// A 4 x 4 block in place: element k of row l becomes element l of row k.
[[gnu::always_inline]] inline void transpose(V (&r)[4]) {
#if AM_VEC4_SSE2
  _MM_TRANSPOSE4_PS(r[0].v, r[1].v, r[2].v, r[3].v);
#else
  for (std::int32_t l = 0; l < 4; ++l)
    for (std::int32_t k = l + 1; k < 4; ++k) std::swap(r[l].v[k], r[k].v[l]);
#endif
}

#endif

constexpr std::int32_t kWidth = VENDRAK_OSC_LANES;
using Job = Vendrak_OscLaneJob;
using Plan = Vendrak_OscChunkSetup::Plan;
using R = Vendrak_OscVoice;

// select() is one blend on 256-bit vectors and the three logic operations of the per-voice
// loop's baseline on 4-lane ones: what the per-voice loop's choose<kWide> does for each.
constexpr bool kWide = kWidth == 8;
template <bool>
[[gnu::always_inline]] inline V choose(V mask, V a, V b) {
  return select(mask, a, b);
}

// The per-voice loop's filter and shape arithmetic, one voice per lane.
using LaneVector = V;
#include "Vendrak_OscLadderMath.h"
#include "Vendrak_OscShapeMath.h"

// Lane j (0 .. 3) of a 4-lane value of the voice state.
[[gnu::always_inline]] inline float laneOf(const AM_Vec4& v, std::int32_t j) {
  return reinterpret_cast<const float*>(&v)[j];
}
[[gnu::always_inline]] inline void setLane(AM_Vec4& v, std::int32_t j, float x) {
  reinterpret_cast<float*>(&v)[j] = x;
}
// The four floats of a 4-lane value.
[[gnu::always_inline]] inline float* floatsOf(AM_Vec4& v) { return reinterpret_cast<float*>(&v); }

// One value per voice lane (the vector's spare lanes repeat lane 0).
template <class Get>
[[gnu::always_inline]] inline V perVoice(std::int32_t lanes, Get get) {
  alignas(32) float values[kWidth];
  for (std::int32_t l = 0; l < kWidth; ++l) values[l] = get(l < lanes ? l : 0);
  return V::load(values);
}
// The voices' lanes of a vector, back into them.
template <class Put>
[[gnu::always_inline]] inline void toVoices(V x, std::int32_t lanes, Put put) {
  alignas(32) float values[kWidth];
  x.store(values);
  for (std::int32_t l = 0; l < lanes; ++l) put(l, values[l]);
}

#if VENDRAK_OSC_LANES == 8
// A 4 x 4 block in place in each half: element k of row l becomes element l of row k.
[[gnu::always_inline]] inline void transposeHalves(__m256 (&r)[4]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  r[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  r[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  r[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  r[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
#endif

// All four lanes of a 4-lane value of the voice state at once (what perVoice gives for each lane,
// in one turn of the block instead of one value at a time): row j holds lane j of every voice,
// the vector's spare lanes repeating lane 0's voice. Get gives the voice's four floats.
template <class Get>
[[gnu::always_inline]] inline void voiceRows(std::int32_t lanes, Get get, V (&rows)[4]) {
#if VENDRAK_OSC_LANES == 8
  // Row k holds voice k in its low half and voice k + 4 in its high half.
  __m256 r[4];
  for (std::int32_t k = 0; k < 4; ++k) {
    r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(get(k < lanes ? k : 0))),
                                _mm_loadu_ps(get(k + 4 < lanes ? k + 4 : 0)), 1);
  }
  transposeHalves(r);
  for (std::int32_t j = 0; j < 4; ++j) rows[j] = V(r[j]);
#else
  for (std::int32_t l = 0; l < 4; ++l) rows[l] = V::loadUnaligned(get(l < lanes ? l : 0));
  transpose(rows);
#endif
}
// The rows back into the voices' values, all four lanes (what toVoices does lane by lane).
template <class Get>
[[gnu::always_inline]] inline void toVoiceRows(const V (&rows)[4], std::int32_t lanes, Get get) {
#if VENDRAK_OSC_LANES == 8
  __m256 r[4];
  for (std::int32_t j = 0; j < 4; ++j) r[j] = rows[j].v;
  transposeHalves(r);
  for (std::int32_t k = 0; k < 4; ++k) {
    if (k < lanes) _mm_storeu_ps(get(k), _mm256_castps256_ps128(r[k]));
    if (k + 4 < lanes) _mm_storeu_ps(get(k + 4), _mm256_extractf128_ps(r[k], 1));
  }
#else
  V r[4] = {rows[0], rows[1], rows[2], rows[3]};
  transpose(r);
  for (std::int32_t l = 0; l < lanes; ++l) r[l].storeUnaligned(get(l));
#endif
}

// VendrakOsc::tableCoefficient: the Catmull-Rom segment of each lane's point.
[[gnu::always_inline]] inline V tableCoefficientLanes(const float (*table)[4], V cutoff) {
  const V l = clamp(cutoff, V(0.f), V(150.f)) * V(1.f / 6.f);
  const Vi point = toIntTruncate(l);
  const V t = l - toFloat(point);
  // Entry (point < 29 ? point : 29), four floats each.
  const Vi entry = minInt(point, splatInt(29));
  const Vi index = entry + entry + entry + entry;
  const float* base = &table[0][0];
  const V e0 = gather(base, index);
  const V e1 = gather(base + 1, index);
  const V e2 = gather(base + 2, index);
  const V e3 = gather(base + 3, index);
  const V g = ((e0 * t - e1) * t + e2) * t + e3;
  return clamp(g, V(0.f), V(VendrakOsc::kMaxTableCoefficient));
}

// The bus of every lane: source s of lane l at scratch.bus[s][l].
struct Bus {
  float (*rows)[Vendrak_OscLaneScratch::kLanes];
  [[gnu::always_inline]] V operator[](std::int32_t s) const { return V::load(rows[s]); }
  [[gnu::always_inline]] void set(std::int32_t s, V x) const { x.store(rows[s]); }
};

// The all-pass chain of the half-band decimators (AM_Polyphase) for one path of one channel,
// lane by lane.
struct AllpassLanes {
  V previousInput;
  V previousOutput[6];
  [[gnu::always_inline]] V step(V x, const V (&a)[6]) {
    V xPrevious = previousInput;
    previousInput = x;
    for (std::int32_t k = 0; k < 6; ++k) {
      const V y = (x - previousOutput[k]) * a[k] + xPrevious;
      xPrevious = previousOutput[k];
      previousOutput[k] = y;
      x = y;
    }
    return x;
  }
};

// The decimators' coefficients of paths A and B (AM_Polyphase's, lanes 0-1 and 2-3).
constexpr float kPathA[6] = {0.0366815031f, 0.274631768f, 0.561098993f,
                             0.769741833f,  0.89226079f,  0.962094545f};
constexpr float kPathB[6] = {0.136547625f, 0.423138618f, 0.677540064f,
                             0.839889646f, 0.931541979f, 0.987816393f};

// Lanes c and c + 2 of PolyphaseState (0 left, 1 right of path A; 2, 3 of path B) of every
// voice: the two paths of channel c. The state's rows are kept whole (the other channel's lanes
// too) and go back whole.
struct ChainPair {
  AllpassLanes a, b;
  V rows[7][4];
};
[[gnu::always_inline]] inline AM_Vec4& chainValue(PolyphaseState& state, std::int32_t i) {
  return i == 0 ? state.previousInput : state.stageOutput[i - 1];
}
[[gnu::always_inline]] inline void loadChains(ChainPair& pair, const Job& job,
                                              PolyphaseState R::*state, std::int32_t c) {
  for (std::int32_t i = 0; i < 7; ++i) {
    voiceRows(
        job.lanes, [&](std::int32_t l) { return floatsOf(chainValue(job.voice[l]->*state, i)); },
        pair.rows[i]);
  }
  pair.a.previousInput = pair.rows[0][c];
  pair.b.previousInput = pair.rows[0][c + 2];
  for (std::int32_t k = 0; k < 6; ++k) {
    pair.a.previousOutput[k] = pair.rows[k + 1][c];
    pair.b.previousOutput[k] = pair.rows[k + 1][c + 2];
  }
}
[[gnu::always_inline]] inline void saveChains(ChainPair& pair, const Job& job,
                                              PolyphaseState R::*state, std::int32_t c) {
  pair.rows[0][c] = pair.a.previousInput;
  pair.rows[0][c + 2] = pair.b.previousInput;
  for (std::int32_t k = 0; k < 6; ++k) {
    pair.rows[k + 1][c] = pair.a.previousOutput[k];
    pair.rows[k + 1][c + 2] = pair.b.previousOutput[k];
  }
  for (std::int32_t i = 0; i < 7; ++i)
    toVoiceRows(pair.rows[i], job.lanes,
                [&](std::int32_t l) { return floatsOf(chainValue(job.voice[l]->*state, i)); });
}

// The output at the internal rate (scratch.out) decimated into each voice's buffer, as
// polyphaseDownsample2x and polyphaseDownsample4x do it for one voice.
template <std::int32_t kOs>
void decimateLanes(Job& job) {
  Vendrak_OscLaneScratch& scratch = *job.scratch;
  const std::int32_t frames = 16 * job.units;
  V pathA[6], pathB[6];
  for (std::int32_t k = 0; k < 6; ++k) {
    pathA[k] = V(kPathA[k]);
    pathB[k] = V(kPathB[k]);
  }
  for (std::int32_t c = 0; c < 2; ++c) {
    float(*in)[Vendrak_OscLaneScratch::kLanes] = scratch.out[c];
    if (c == 1 && job.mirrored) {
      // Channel 0's samples and its decimators' states (lanes 0 and 2) as channel 1's.
      for (std::int32_t l = 0; l < job.lanes; ++l) {
        R& v = *job.voice[l];
        std::memcpy(v.decimated[1] + job.firstFrame[l], v.decimated[0] + job.firstFrame[l],
                    sizeof(float) * frames);
        auto mirror = [](AM_Vec4& x) {
          setLane(x, 1, laneOf(x, 0));
          setLane(x, 3, laneOf(x, 2));
        };
        for (PolyphaseState* state : {&v.decimateFirst, &v.decimateSecond}) {
          mirror(state->previousInput);
          for (AM_Vec4& stage : state->stageOutput) mirror(stage);
        }
      }
      continue;
    }
    if (job.silent[c]) {
      for (std::int32_t l = 0; l < job.lanes; ++l)
        std::memset(job.voice[l]->decimated[c] + job.firstFrame[l], 0, sizeof(float) * frames);
      continue;
    }
    // The first stage (4x to 2x) overwrites its input with the 2x signal, as AM_Polyphase does.
    PolyphaseState R::*last = &R::decimateFirst;
    ChainPair chains;
    if constexpr (kOs == 4) {
      loadChains(chains, job, &R::decimateFirst, c);
      AllpassLanes& a = chains.a;
      AllpassLanes& b = chains.b;
      for (std::int32_t m = 0; m < 2 * frames; ++m) {
        const V previous = b.previousOutput[5];
        const V even = a.step(V::load(in[2 * m]), pathA);
        b.step(V::load(in[2 * m + 1]), pathB);
        (even + previous).store(in[m]);
      }
      saveChains(chains, job, &R::decimateFirst, c);
      last = &R::decimateSecond;
    }
    loadChains(chains, job, last, c);
    AllpassLanes& a = chains.a;
    AllpassLanes& b = chains.b;
    const V gain(kOs == 4 ? 0.25f : 0.5f);
    // kWidth frames of every lane at a time, turned into kWidth frames of each voice.
    static_assert(16 % kWidth == 0, "whole blocks of frames per unit");
    for (std::int32_t i = 0; i < frames; i += kWidth) {
      V block[kWidth];
      for (std::int32_t k = 0; k < kWidth; ++k) {
        const V previous = b.previousOutput[5];
        const V even = a.step(V::load(in[2 * (i + k)]), pathA);
        b.step(V::load(in[2 * (i + k) + 1]), pathB);
        block[k] = (even + previous) * gain;
      }
      transpose(block);
      for (std::int32_t l = 0; l < job.lanes; ++l)
        block[l].storeUnaligned(job.voice[l]->decimated[c] + job.firstFrame[l] + i);
    }
    saveChains(chains, job, last, c);
  }
}

// The loop's variants for plans with fewer terms to test per sample (kPlain of laneSamples).
enum PlainVariant : std::int32_t {
  kAnyPlan = 0,
  // Plan::plain: the loop leaves out the tests of the terms such a plan has off.
  kPlainPlan = 1,
  // Plan::plainButControls (most sounds have an envelope or an LFO on the bus): the loop keeps
  // only the tests of the controls and stepped sources.
  kPlainButControls = 2,
  // As kPlainButControls, with frequency modulation too (the next most common plan).
  kPlainButControlsAndFm = 3,
};
[[gnu::always_inline]] inline PlainVariant plainVariant(const Plan& plan) {
  if (plan.plain()) return kPlainPlan;
  if (plan.plainButControls()) return kPlainButControls;
  Plan withoutFm = plan;
  withoutFm.fm = false;
  return withoutFm.plainButControls() ? kPlainButControlsAndFm : kAnyPlan;
}

// kPlain: the PlainVariant the loop is compiled for.
template <std::int32_t kOs, bool kOscillators, bool kFilter, std::int32_t kPlain>
void laneSamples(Job& job) {
  using namespace VendrakOsc;
  const Vendrak_OscChunkSetup& setup = *job.setup;
  const Vendrak_OscParams& p = setup.record;
  const Vendrak_OscChunkSetup::Selectors& sel = setup.selectors;
  const Plan plan = [&] {
    if (kPlain == kAnyPlan) return job.plan;
    Plan plain = job.plan.asPlain();
    if (kPlain == kPlainButControls || kPlain == kPlainButControlsAndFm) {
      plain.controls = job.plan.controls;
      plain.stepped = job.plan.stepped;
    }
    if (kPlain == kPlainButControlsAndFm) plain.fm = job.plan.fm;
    return plain;
  }();
  Vendrak_OscLaneScratch& scratch = *job.scratch;
  const std::int32_t lanes = job.lanes;
  Vendrak_OscVoice* const* voice = job.voice;
  const Bus bus{scratch.bus};
  const V zero(0.f), one(1.f), two(2.f), half(0.5f);
  const V allLanes = one == one;

  // The bus, noise and stepped sources into the lanes (kWidth sources of kWidth voices at a
  // time).
  static_assert(sizeof(R::bus) / sizeof(float) == 80 && 80 % kWidth == 0,
                "whole blocks of the bus");
  for (std::int32_t s = 0; s < 80; s += kWidth) {
    V rows[kWidth];
    for (std::int32_t l = 0; l < kWidth; ++l)
      rows[l] = V::loadUnaligned(voice[l < lanes ? l : 0]->bus + s);
    transpose(rows);
    for (std::int32_t k = 0; k < kWidth; ++k) rows[k].store(scratch.bus[s + k]);
  }
  const std::int32_t frames = 16 * job.units;
  // kWidth values of every voice at a time, turned into kWidth rows of every lane; the pink
  // noise only where it is read.
  auto intoLanes = [&](auto get, float(*into)[Vendrak_OscLaneScratch::kLanes], std::int32_t count)
      __attribute__((always_inline)) {
    for (std::int32_t i = 0; i < count; i += kWidth) {
      V rows[kWidth];
      for (std::int32_t l = 0; l < kWidth; ++l)
        rows[l] = V::loadUnaligned(get(l < lanes ? l : 0) + i);
      transpose(rows);
      for (std::int32_t k = 0; k < kWidth; ++k) rows[k].store(into[i + k]);
    }
  };
  static_assert(16 % kWidth == 0, "whole blocks of frames and of stepped values");
  if (plan.noise >= 1)
    intoLanes([&](std::int32_t l) { return voice[l]->white; }, scratch.noise[0], frames);
  if (plan.noise >= 2)
    intoLanes([&](std::int32_t l) { return voice[l]->pink; }, scratch.noise[1], frames);
  // The stepped values in whole blocks of the 16 a source keeps (those past the span unread).
  if (plan.stepped)
    for (std::int32_t c = 0; c < Vendrak_OscChunkSetup::kSteppedCount; ++c)
      intoLanes([&](std::int32_t l) { return job.stepped[l][c]; }, scratch.stepped[c],
                4 * job.units);

  // Ramps (lanes 0 and 1 of each).
  V ramp[R::kRampCount][2], step[R::kRampCount][2];
  for (std::int32_t r = 0; r < R::kRampCount; ++r) {
    V rows[4];
    voiceRows(
        lanes, [&](std::int32_t l) { return floatsOf(voice[l]->ramp[r]); }, rows);
    ramp[r][0] = rows[0];
    ramp[r][1] = rows[1];
    voiceRows(
        lanes, [&](std::int32_t l) { return floatsOf(voice[l]->rampStep[r]); }, rows);
    step[r][0] = rows[0];
    step[r][1] = rows[1];
  }
  const V resetLanes =
      perVoice(lanes, [&](std::int32_t l) { return job.reset[l] ? 1.f : 0.f; }) > half;
  V controlStep[Job::kControls];

  // Lags.
  V lagOut[2], lagAttack[2], lagRelease[2];
  std::int32_t lagSource[2];
  // Lanes 2 and 3 of the lags and oscillators go back as they came.
  V lagRows[4], phaseRows[4], incrementRows[4], pmRows[4], frameIncrement[4];
  voiceRows(
      lanes, [&](std::int32_t l) { return floatsOf(voice[l]->lagOut); }, lagRows);
  for (std::int32_t j = 0; j < 2; ++j) {
    lagOut[j] = lagRows[j];
    lagAttack[j] = V(laneOf(setup.lagAttack, j));
    lagRelease[j] = V(laneOf(setup.lagRelease, j));
    lagSource[j] = sel.lag[j];
  }

  // Oscillators.
  V phase[2], lastIncrement[2], pmInput[2], incrementPerSample[2];
  V pmOffset[2], pmLinear[2], pmRelative[2], phaseOffset[2];
  V windowOffset[2], windowSlope[2], windowScale[2];
  V shape[2][kShapeValues], shapeDiff[2][kShapeValues];
  Vi tableOffset[2];
  ShapeTerms firstHalf[2], secondHalf[2];
  const Vendrak_OscChunkSetup::OscillatorLanes& fixed = setup.lanes;
  voiceRows(
      lanes, [&](std::int32_t l) { return floatsOf(voice[l]->phase); }, phaseRows);
  voiceRows(
      lanes, [&](std::int32_t l) { return floatsOf(voice[l]->lastIncrement); }, incrementRows);
  voiceRows(
      lanes, [&](std::int32_t l) { return floatsOf(voice[l]->pmInput); }, pmRows);
  voiceRows(
      lanes, [&](std::int32_t l) { return floatsOf(voice[l]->frameIncrement); }, frameIncrement);
  for (std::int32_t j = 0; j < 2; ++j) {
    phase[j] = phaseRows[j];
    lastIncrement[j] = incrementRows[j];
    pmInput[j] = pmRows[j];
    incrementPerSample[j] = frameIncrement[j] * V(1.f / float(kOs));
    pmOffset[j] = V(laneOf(fixed.pmOffset, j));
    pmLinear[j] = V(laneOf(fixed.pmLinear, j));
    pmRelative[j] = V(laneOf(fixed.pmRelative, j));
    phaseOffset[j] = V(laneOf(fixed.phaseOffset, j));
    windowOffset[j] = V(laneOf(fixed.windowOffset, j));
    windowSlope[j] = V(laneOf(fixed.windowSlope, j));
    windowScale[j] = V(laneOf(fixed.windowScale, j));
    for (std::int32_t i = 0; i < kShapeValues; ++i) {
      shape[j][i] = V(laneOf(fixed.shape[i], j));
      shapeDiff[j][i] = V(laneOf(fixed.shapeDiff[i], j));
    }
    std::int32_t offsets[kWidth];
    for (std::int32_t l = 0; l < kWidth; ++l) offsets[l] = job.tableOffset[l < lanes ? l : 0][j];
    tableOffset[j] = loadInts(offsets);
    if (kOscillators && plan.amountConstant) {
      const V amount = clamp(ramp[R::kPdValue][j], zero, one);
      firstHalf[j] = shapeTerms(shape[j], shapeDiff[j], plan.twoShapes, zero, amount);
      secondHalf[j] = shapeTerms(shape[j], shapeDiff[j], plan.twoShapes, allLanes, amount);
    }
  }
  const std::int32_t pmSource[2] = {sel.pm[0], sel.pm[1]};
  const std::int32_t fmSource[2] = {sel.fm[0], sel.fm[1]};
  const std::int32_t pdSource[2] = {sel.pd[0], sel.pd[1]};
  const std::int32_t volumeSource[2] = {sel.volume[0], sel.volume[1]};
  const std::int32_t fractalSource[2] = {sel.fractal[0], sel.fractal[1]};

  // Sample-and-hold, quantiser, inverters, rectifiers.
  V lastTrigger = perVoice(lanes, [&](std::int32_t l) { return voice[l]->lastTrigger; });
  const float steps = p.quantiserSteps;
  const float stepSize = 1.f / steps;

  // Multiples.
  V ringOperand2Is1[2];
  for (std::int32_t j = 0; j < 2; ++j)
    ringOperand2Is1[j] = V(laneOf(sel.ringOperand2Is1, j) != 0.f ? 1.f : 0.f) > half;

  // Filter (lane 0).
  LadderState ladder{};
  V resonanceModDepth, highPass, angleScale, level;
  V capturedCutoff = perVoice(lanes, [&](std::int32_t l) { return job.capturedCutoff[l]; });
  V capturedCoefficient =
      perVoice(lanes, [&](std::int32_t l) { return job.capturedCoefficient[l]; });
  if constexpr (kFilter) {
    ladder.s1 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.s1, 0); });
    ladder.s2 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.s2, 0); });
    ladder.s3 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.s3, 0); });
    ladder.s4 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.s4, 0); });
    ladder.h1 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.h1, 0); });
    ladder.h2 = perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->ladder.h2, 0); });
    resonanceModDepth =
        perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->resonanceModDepth, 0); });
    highPass =
        perVoice(lanes, [&](std::int32_t l) { return laneOf(voice[l]->feedbackHighPass, 0); });
    angleScale = perVoice(lanes, [&](std::int32_t l) { return voice[l]->angleScale; });
    level = outputLevel(ramp[R::kInputGain][0]);
  }
  const std::int32_t link = p.filterLink;
  // The filter's cutoff and resonance, and the terms of the step that follow from them. A term
  // whose ramps stand in every voice and that nothing modulates holds its value over the span:
  // its ramps take their (zero) step once, as the first sample would (a second zero step changes
  // no bit), and its terms are computed once.
  auto rampMoves = [&](std::int32_t r, std::int32_t j) {
    for (std::int32_t l = 0; l < lanes; ++l)
      if (!(laneOf(voice[l]->rampStep[r], j) == 0.f)) return true;
    return false;
  };
  bool cutoffMoves = false, resonanceMoves = false;
  for (std::int32_t j = 0; j < (link == 2 ? 2 : 1); ++j) {
    cutoffMoves = cutoffMoves || sel.cutoffMod1[j] != kNone || sel.cutoffMod2[j] != kNone;
    for (std::int32_t r = R::kCutoff; r <= R::kCutoffDepth2; ++r)
      cutoffMoves = cutoffMoves || rampMoves(r, j);
  }
  resonanceMoves = sel.resonanceMod[0] != kNone || rampMoves(R::kResonance, 0);
  // The terms while they hold still (a loop whose terms move computes them per sample, into
  // values of the sample rather than into these, which it leaves alone).
  LadderCoefficient standingCoefficient{};
  LadderResonance standingResonance{};
  // Steps the cutoff's ramps and gives the coefficient's terms of the cutoff they reach.
  auto cutoffStep = [&]() -> LadderCoefficient {
    for (std::int32_t r = R::kCutoff; r <= R::kCutoffDepth2; ++r) ramp[r][0] += step[r][0];
    const V cutoff = ramp[R::kCutoff][0] + ramp[R::kCutoffDepth1][0] * bus[sel.cutoffMod1[0]] +
                     ramp[R::kCutoffDepth2][0] * bus[sel.cutoffMod2[0]];
    V c0 = cutoff;
    capturedCutoff = cutoff;
    if (link == 2) {
      for (std::int32_t r = R::kCutoff; r <= R::kCutoffDepth2; ++r) ramp[r][1] += step[r][1];
      const V cutoff1 = ramp[R::kCutoff][1] + ramp[R::kCutoffDepth1][1] * bus[sel.cutoffMod1[1]] +
                        ramp[R::kCutoffDepth2][1] * bus[sel.cutoffMod2[1]];
      c0 = c0 - half * cutoff1;
    }
    const V g =
        job.fallback ? cutoffCoefficient(c0, angleScale) : tableCoefficientLanes(p.cutoffTable, c0);
    capturedCoefficient = g;
    return ladderCoefficient(g);
  };
  auto resonanceStep = [&]() -> LadderResonance {
    const V resonance = ramp[R::kResonance][0] + resonanceModDepth * bus[sel.resonanceMod[0]];
    LadderResonance r;
    ladderResonance(r, resonance);
    return r;
  };
  if (kFilter) {
    if (!plan.gainRamps) ramp[R::kInputGain][0] += step[R::kInputGain][0];
    if (!resonanceMoves) {
      ramp[R::kResonance][0] += step[R::kResonance][0];
      standingResonance = resonanceStep();
    }
    if (!cutoffMoves) {
      standingCoefficient = cutoffStep();
      if (!resonanceMoves) ladderLoopGain(standingResonance, standingCoefficient, highPass);
    }
  }
  // One sample of the filter with the terms of its cutoff and resonance. The outputs besides the
  // four-pole one are computed where someone reads them, and on the span's last sample, so that
  // the bus ends as every sample computed would leave it.
  const std::int32_t lastSample = 16 * kOs * job.units - 1;
  auto filterSample = [&](const LadderCoefficient& coefficient,
                          const LadderResonance& resonanceTerms, bool lastOfSpan)
      __attribute__((always_inline)) {
    const V gain = ramp[R::kInputGain][0];
    const V input = (bus[sel.filterIn[0]] + bus[sel.filterInB[0]]) * gain;
    if (plan.gainRamps) level = outputLevel(gain);
    LadderTaps taps;
    bus.set(kLowpass1, ladderCore(ladder, coefficient, resonanceTerms, input, bus[kWhite], highPass,
                                  level, taps));
    if (plan.filterTaps || lastOfSpan) {
      bus.set(kHighpass1, ladderHighpass(taps, resonanceTerms, level));
      bus.set(kBP1, level * (taps.y1 - taps.y2));
      bus.set(kLP6_1, level * taps.y1);
      bus.set(kLP12_1, level * taps.y2);
      bus.set(kLP18_1, level * taps.y3);
    }
  };

  // Output.
  V dcIn0 = perVoice(lanes, [&](std::int32_t l) { return voice[l]->dcIn[0]; });
  V dcIn1 = perVoice(lanes, [&](std::int32_t l) { return voice[l]->dcIn[1]; });
  V dcOut0 = perVoice(lanes, [&](std::int32_t l) { return voice[l]->dcOut[0]; });
  V dcOut1 = perVoice(lanes, [&](std::int32_t l) { return voice[l]->dcOut[1]; });
  const V dcPole(job.dcPole);

  // The controls some sample reads, stepped sample by sample.
  std::int32_t readControl[Job::kControls];
  std::int32_t readControls = 0;
  for (std::int32_t c = 0; c < Job::kControls; ++c)
    if (job.controlsRead & (1u << c)) readControl[readControls++] = c;

  for (std::int32_t unit = 0; unit < job.units; ++unit) {
    // The sequencer outputs' values and the controls' targets of the unit.
    for (std::int32_t i = 0; i < setup.outputCount; ++i)
      bus.set(setup.outputs[i].source,
              perVoice(lanes, [&](std::int32_t l) { return job.sequencerValue[l][unit][i]; }));
    if (plan.controls) {
      for (std::int32_t c = 0; c < Job::kControls; ++c) {
        const std::int32_t b = job.controlBus[c];
        const V target =
            perVoice(lanes, [&](std::int32_t l) { return job.controlTarget[l][unit][c]; });
        const V now = bus[b];
        controlStep[c] = select(resetLanes, zero, (target - now) * V(1.f / 64.f));
        V x = select(resetLanes, target, now);
        // A control no sample reads takes the unit's steps here, one after another as the
        // samples would take them, in a register rather than through the bus.
        if (!(job.controlsRead & (1u << c))) {
#pragma GCC unroll 16
          for (std::int32_t s = 0; s < 16 * kOs; ++s) x += controlStep[c];
        }
        bus.set(b, x);
      }
    }

    for (std::int32_t f = 0; f < 16; ++f) {
      const std::int32_t frame = 16 * unit + f;
      if (plan.stepped && (f & 3) == 0)
        for (std::int32_t c = 0; c < Vendrak_OscChunkSetup::kSteppedCount; ++c)
          bus.set(setup.stepped[c].bus, V::load(scratch.stepped[c][frame >> 2]));
      for (std::int32_t k = 0; k < kOs; ++k) {
        if (k == 0 && plan.noise >= 1) {
          bus.set(kWhite, V::load(scratch.noise[0][frame]));
          if (plan.noise >= 2) bus.set(kPink, V::load(scratch.noise[1][frame]));
        }
        if (plan.controls)
          for (std::int32_t i = 0; i < readControls; ++i) {
            const std::int32_t c = readControl[i];
            bus.set(job.controlBus[c], bus[job.controlBus[c]] + controlStep[c]);
          }

        // Lags: attack while rising, release while falling.
        if (plan.lags) {
          const V x[2] = {bus[lagSource[0]], bus[lagSource[1]]};
          for (std::int32_t j = 0; j < 2; ++j) {
            const V c = select(lagOut[j] < x[j], lagAttack[j], lagRelease[j]);
            lagOut[j] = x[j] + c * (lagOut[j] - x[j]);
          }
          bus.set(kLag1A, lagOut[0]);
          bus.set(kLag1A + 1, lagOut[1]);
        }

        if constexpr (kOscillators) {
          V raw[2];
          for (std::int32_t j = 0; j < 2; ++j) {
            V increment = incrementPerSample[j];
            V master;
            if (plan.pm) {
              ramp[R::kPmDepth][j] += step[R::kPmDepth][j];
              const V pm = ramp[R::kPmDepth][j] * pmInput[j];
              increment = (one + pmRelative[j] * pm) * incrementPerSample[j];
              if (plan.fm) {
                ramp[R::kFmDepth][j] += step[R::kFmDepth][j];
                increment = increment * fastExp2(ramp[R::kFmDepth][j] * bus[fmSource[j]]);
              }
              phase[j] += increment + pmLinear[j] * pm;
              master = phase[j] + pmOffset[j] * pm + phaseOffset[j];
            } else {
              if (plan.fm) {
                ramp[R::kFmDepth][j] += step[R::kFmDepth][j];
                increment = increment * fastExp2(ramp[R::kFmDepth][j] * bus[fmSource[j]]);
              }
              phase[j] += increment;
              master = phase[j] + phaseOffset[j];
            }
            lastIncrement[j] = increment;
            master = master - floorOf<kWide>(master);
            V o;
            if (plan.fractalRatio) {
              ramp[R::kFractalDepth][j] += step[R::kFractalDepth][j];
              ramp[R::kFractalValue][j] += step[R::kFractalValue][j];
              o = master * fastExp2(max(ramp[R::kFractalDepth][j] * bus[fractalSource[j]] +
                                            ramp[R::kFractalValue][j],
                                        zero));
              o = two * (o - floorOf<kWide>(o));
            } else {
              o = two * (master - (one & (master >= one)));
            }
            const V second = o >= one;
            const V position0 = o - (one & second);
            if (plan.pm) pmInput[j] = bus[pmSource[j]];
            // The wave through the distortion's terms: one path for each kind of terms, so that
            // the standing ones are read where they are kept (not copied, nine vectors, per
            // sample).
            auto shaped = [&](const ShapeTerms& t) __attribute__((always_inline)) {
              const V pPhase = position0;
              const V rising = t.s5 * pPhase * t.risingScale;
              const V falling = half + (pPhase - t.b2) * t.fallingScale;
              V phi = select(pPhase < t.b1, rising,
                             select(pPhase < t.b2, half, select(pPhase < t.b3, falling, V(-1.f))));
              const V whole = toFloat(toIntTruncate(phi));
              phi = phi - (whole - (one & (whole > phi)));
              const V position = clamp(phi * V(float(kCycleLength)), zero, V(float(kCycleLength)));
              const Vi index = toIntTruncate(position);
              const V fraction = position - toFloat(index);
              const Vi at = index + tableOffset[j];
              V first, next;
              gatherPair(job.tableBase[j], at, first, next);
              V value = first + (next - first) * fraction;
              value = value + one;
              if (plan.shapeWindow)
                value = value * min(abs(one - t.s8 * pPhase) * t.s10 + t.s9, one);
              if (plan.fractalWindow)
                value =
                    value *
                    min(abs(one - windowSlope[j] * master) * windowScale[j] + windowOffset[j], one);
              return value - one;
            };
            if (plan.amountConstant && !plan.twoShapes) {
              raw[j] = shaped(firstHalf[j]);
            } else if (plan.amountConstant) {
              raw[j] = shaped(pick<kWide>(second, firstHalf[j], secondHalf[j]));
            } else {
              if (plan.pdValueRamps) ramp[R::kPdValue][j] += step[R::kPdValue][j];
              V amount = ramp[R::kPdValue][j];
              if (plan.pd) {
                ramp[R::kPdDepth][j] += step[R::kPdDepth][j];
                amount = ramp[R::kPdDepth][j] * bus[pdSource[j]] + amount;
              }
              raw[j] = shaped(shapeTerms(shape[j], shapeDiff[j], plan.twoShapes, second,
                                         clamp(amount, zero, one)));
            }
          }
          bus.set(kOscRaw1, raw[0]);
          bus.set(kOscRaw1 + 1, raw[1]);
          V out[2];
          for (std::int32_t j = 0; j < 2; ++j) {
            if (plan.volumeRamps) ramp[R::kVolume][j] += step[R::kVolume][j];
            V volume = ramp[R::kVolume][j];
            if (plan.volumeMod) {
              ramp[R::kVolumeDepth][j] += step[R::kVolumeDepth][j];
              volume = volume + ramp[R::kVolumeDepth][j] * bus[volumeSource[j]];
            }
            out[j] = raw[j] * max(volume, zero);
          }
          bus.set(kOsc1, out[0]);
          bus.set(kOsc1 + 1, out[1]);
        }

        // Sample-and-hold on a rising trigger; quantiser; inverters and rectifiers.
        if (plan.sampleHold) {
          const V trigger = bus[p.sampleTrigger];
          const V rising = (trigger > zero) & (lastTrigger <= zero);
          bus.set(kSampleHold1, select(rising, bus[p.sampleSource], bus[kSampleHold1]));
          lastTrigger = trigger;
        }
        if (plan.quantiser)
          bus.set(kQuantiser1,
                  floorOf<kWide>(bus[p.quantiserSource] * V(steps) + half) * V(stepSize));
        if (plan.inverter1) bus.set(kInverter1, -bus[p.inverterSource1]);
        if (plan.inverter2) bus.set(kInverter2, -bus[p.inverterSource2]);
        if (plan.rectifier1) bus.set(kRectifier1, abs(bus[p.rectifierSource1]));
        if (plan.rectifier2) bus.set(kRectifier2, abs(bus[p.rectifierSource2]));

        // Multiples (mixers and ring modulators), held to +-10.
        if (plan.multiples) {
          V mixed[2];
          for (std::int32_t j = 0; j < 2; ++j) {
            ramp[R::kLevel12][j] += step[R::kLevel12][j];
            ramp[R::kLevel34][j] += step[R::kLevel34][j];
            const V level12 = ramp[R::kLevel12][j];
            const V level34 = ramp[R::kLevel34][j];
            const V ring1 = bus[sel.inRM[j]];
            const V ring2 = select(ringOperand2Is1[j], one, ring1);
            const V sum1 = bus[sel.in1A[j]] + bus[sel.in1B[j]];
            const V sum2 = bus[sel.in2A[j]] + bus[sel.in2B[j]];
            mixed[j] = clamp(
                ((one - level12) * ring1 + level12) * sum1 + ((level34 - one) * ring2 + one) * sum2,
                V(-10.f), V(10.f));
          }
          bus.set(kMultiple1, mixed[0]);
          bus.set(kMultiple1 + 1, mixed[1]);
        }

        // Filter lane 0 (one path for each set of terms that move, so that a path reads the
        // standing terms where they are kept, not through a choice per sample).
        if constexpr (kFilter) {
          if (plan.gainRamps) ramp[R::kInputGain][0] += step[R::kInputGain][0];
          if (resonanceMoves) ramp[R::kResonance][0] += step[R::kResonance][0];
          const bool lastOfSpan = (16 * unit + f) * kOs + k == lastSample;
          if (cutoffMoves && resonanceMoves) {
            const LadderCoefficient coefficient = cutoffStep();
            LadderResonance resonanceTerms = resonanceStep();
            ladderLoopGain(resonanceTerms, coefficient, highPass);
            filterSample(coefficient, resonanceTerms, lastOfSpan);
          } else if (cutoffMoves) {
            // The loop gain into the standing terms (whose own it is while the cutoff moves),
            // rather than into a copy of all five each sample.
            const LadderCoefficient coefficient = cutoffStep();
            ladderLoopGain(standingResonance, coefficient, highPass);
            filterSample(coefficient, standingResonance, lastOfSpan);
          } else if (resonanceMoves) {
            LadderResonance resonanceTerms = resonanceStep();
            ladderLoopGain(resonanceTerms, standingCoefficient, highPass);
            filterSample(standingCoefficient, resonanceTerms, lastOfSpan);
          } else {
            filterSample(standingCoefficient, standingResonance, lastOfSpan);
          }
        }

        // Output through the DC blockers.
        if (plan.output) {
          const std::int32_t s = (16 * unit + f) * kOs + k;
          if (!job.silent[0]) {
            const V left = bus[p.outSource1] + bus[p.outSource1B];
            dcOut0 = dcPole * dcOut0 + left - dcIn0;
            dcIn0 = left;
            dcOut0.store(scratch.out[0][s]);
          }
          if (!job.silent[1] && !job.mirrored) {
            const V right = bus[p.outSource2] + bus[p.outSource2B];
            dcOut1 = dcPole * dcOut1 + right - dcIn1;
            dcIn1 = right;
            dcOut1.store(scratch.out[1][s]);
          }
        }
      }
    }
  }

  // The voices take their state back. Lanes 2 and 3 of the oscillators never move (no increment,
  // no source) and keep their values; their last increment and phase-modulation input are 0.
  for (std::int32_t s = 0; s < 80; s += kWidth) {
    V rows[kWidth];
    for (std::int32_t k = 0; k < kWidth; ++k) rows[k] = V::load(scratch.bus[s + k]);
    transpose(rows);
    for (std::int32_t l = 0; l < lanes; ++l) rows[l].storeUnaligned(voice[l]->bus + s);
  }
  for (std::int32_t j = 0; j < 2; ++j) {
    lagRows[j] = lagOut[j];
    if constexpr (kOscillators) {
      phaseRows[j] = phase[j];
      incrementRows[j] = lastIncrement[j];
      pmRows[j] = pmInput[j];
    } else {
      // Not computed: the phase runs on at its unmodulated increment, sample by sample.
      V idle = phase[j];
      for (std::int32_t s = 0; s < 16 * kOs * job.units; ++s) idle += incrementPerSample[j];
      phaseRows[j] = idle;
      incrementRows[j] = incrementPerSample[j];
    }
  }
  incrementRows[2] = incrementRows[3] = zero;
  pmRows[2] = pmRows[3] = zero;
  toVoiceRows(lagRows, lanes, [&](std::int32_t l) { return floatsOf(voice[l]->lagOut); });
  toVoiceRows(phaseRows, lanes, [&](std::int32_t l) { return floatsOf(voice[l]->phase); });
  toVoiceRows(incrementRows, lanes,
              [&](std::int32_t l) { return floatsOf(voice[l]->lastIncrement); });
  if (kOscillators && plan.pm)
    toVoiceRows(pmRows, lanes, [&](std::int32_t l) { return floatsOf(voice[l]->pmInput); });
  toVoices(lastTrigger, lanes, [&](std::int32_t l, float x) { voice[l]->lastTrigger = x; });
  if constexpr (kFilter) {
    toVoices(ladder.s1, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.s1, 0, x); });
    toVoices(ladder.s2, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.s2, 0, x); });
    toVoices(ladder.s3, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.s3, 0, x); });
    toVoices(ladder.s4, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.s4, 0, x); });
    toVoices(ladder.h1, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.h1, 0, x); });
    toVoices(ladder.h2, lanes,
             [&](std::int32_t l, float x) { setLane(voice[l]->ladder.h2, 0, x); });
  }
  toVoices(capturedCutoff, lanes, [&](std::int32_t l, float x) { job.capturedCutoff[l] = x; });
  toVoices(capturedCoefficient, lanes,
           [&](std::int32_t l, float x) { job.capturedCoefficient[l] = x; });
  if (job.mirrored) {
    dcIn1 = dcIn0;
    dcOut1 = dcOut0;
  }
  toVoices(dcIn0, lanes, [&](std::int32_t l, float x) { voice[l]->dcIn[0] = x; });
  toVoices(dcIn1, lanes, [&](std::int32_t l, float x) { voice[l]->dcIn[1] = x; });
  toVoices(dcOut0, lanes, [&](std::int32_t l, float x) { voice[l]->dcOut[0] = x; });
  toVoices(dcOut1, lanes, [&](std::int32_t l, float x) { voice[l]->dcOut[1] = x; });

  if (plan.output) decimateLanes<kOs>(job);
}

// A variant by its parts (bit 0 the oscillators, bit 1 the filter) and plan.
template <std::int32_t kOs, bool kFilter>
[[gnu::always_inline]] inline void oscillatorVariant(Job& job) {
  switch (plainVariant(job.plan)) {
    case kPlainPlan:
      laneSamples<kOs, true, kFilter, kPlainPlan>(job);
      break;
    case kPlainButControls:
      laneSamples<kOs, true, kFilter, kPlainButControls>(job);
      break;
    case kPlainButControlsAndFm:
      laneSamples<kOs, true, kFilter, kPlainButControlsAndFm>(job);
      break;
    default:
      laneSamples<kOs, true, kFilter, kAnyPlan>(job);
      break;
  }
}
template <std::int32_t kOs>
[[gnu::always_inline]] inline void laneVariant(Job& job, std::int32_t parts) {
  switch (parts & 3) {
    case 0:
      laneSamples<kOs, false, false, kAnyPlan>(job);
      break;
    case 1:
      oscillatorVariant<kOs, false>(job);
      break;
    case 2:
      laneSamples<kOs, false, true, kAnyPlan>(job);
      break;
    default:
      oscillatorVariant<kOs, true>(job);
      break;
  }
}

}  // namespace

#if VENDRAK_OSC_LANES == 8
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
