#pragma once
// The per-sample loop of Vendrak_OscRenderer (the chunk's 16-frame units, each in the fixed order
// of the patch bus: ramps, noise and controls, lags, oscillators, sample-and-hold, quantiser,
// inverters and rectifiers, multiples, filter, output through the DC blockers), running only the
// parts the chunk's plan names. What the loop carries from sample to sample lives in locals (the
// patch bus is written by index, and the compiler would otherwise reload every voice field after
// each such store), taken from the voice once a chunk (a lone voice's chunk costs that once, not
// once per unit); the voice takes them back at the chunk's end. What comes between two units
// (Vendrak_OscRenderer::startUnit) touches none of them.
//
// Included only by the files that compile the loop's variants (Vendrak_OscKernel*.cpp): one per
// instruction set (the SSE2 baseline, x86-64-v3 through the target attribute of the variant
// functions; the library itself stays at the baseline, so the plug-in loads on any x86-64),
// oversampling and set of parts, spread over several files so that none takes long to
// compile. Both instruction sets perform the same operations in the same order (those files
// are compiled without floating-point contraction), so both give the same samples.
// Thread: [audio].
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AM_FastExp2.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

namespace VendrakOsc::kernel {

// bus[s] of lanes 0 and 1 (the selectors of lanes 2 and 3 are "none": bus[0], always 0).
[[gnu::always_inline]] inline AM_Vec4 gather(const float* bus, const std::int32_t (&s)[4]) {
  return AM_Vec4(bus[s[0]], bus[s[1]], 0.f, 0.f);
}

// select() of AM_Vec4 for masks made by comparisons (all bits of a lane set or clear). The wide
// path says it with a vector conditional on the sign bit, which x86-64-v3 does in one blend; the
// baseline keeps the three logic operations of select() (the conditional would cost two more).
template <bool kWide>
[[gnu::always_inline]] inline AM_Vec4 choose(AM_Vec4 mask, AM_Vec4 a, AM_Vec4 b) {
  if constexpr (kWide) {
    using Ints = std::int32_t __attribute__((vector_size(16)));
    using Floats = float __attribute__((vector_size(16)));
    return AM_Vec4(__m128((Ints(mask.v) < 0) ? Floats(a.v) : Floats(b.v)));
  } else {
    return select(mask, a, b);
  }
}

// Whether a and b hold the same bits in every lane (+0 and -0 differ, a NaN matches its own bits).
[[gnu::always_inline]] inline bool equalBits(AM_Vec4 a, AM_Vec4 b) {
#if AM_VEC4_SSE2
  const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v));
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  return std::memcmp(&a, &b, sizeof a) == 0;
#endif
}

// reciprocal, outputLevel, floorOf, ShapeTerms, shapeTerms and pick on AM_Vec4.
using LaneVector = AM_Vec4;
#include "Vendrak_OscShapeMath.h"

// Two internal samples of the four oscillator lanes side by side (lanes 0 to 3 the first, 4 to 7
// the second), for the wide path's plain oscillators: GCC's vector operations, which the
// x86-64-v3 variants (the only ones that use them) compile to 256-bit instructions. Each
// operation is AM_Vec4's lane for lane: min and max pass their second operand as minps and
// maxps do, conversions truncate as cvttps2dq does.
// The pairs' helpers and the loop that calls them are always inlined into the x86-64-v3
// variants: no call passes a pair (the warning is about the ABI of such calls). Left off to the
// end of the including file, where the variants are instantiated.
#pragma GCC diagnostic ignored "-Wpsabi"
using Pair = float __attribute__((vector_size(32)));
using PairInts = std::int32_t __attribute__((vector_size(32)));
using Quad = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Pair pairOf(AM_Vec4 first, AM_Vec4 second) {
  return __builtin_shufflevector(Quad(first.v), Quad(second.v), 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Pair splat(float x) { return Pair{x, x, x, x, x, x, x, x}; }
[[gnu::always_inline]] inline AM_Vec4 firstOf(Pair p) {
  return AM_Vec4(__m128(__builtin_shufflevector(p, p, 0, 1, 2, 3)));
}
[[gnu::always_inline]] inline AM_Vec4 secondOf(Pair p) {
  return AM_Vec4(__m128(__builtin_shufflevector(p, p, 4, 5, 6, 7)));
}
[[gnu::always_inline]] inline Pair masked(Pair x, PairInts mask) {
  return Pair(PairInts(x) & mask);
}
[[gnu::always_inline]] inline Pair clampPair(Pair x, Pair low, Pair high) {
  const Pair raised = x > low ? x : low;
  return raised < high ? raised : high;
}
[[gnu::always_inline]] inline Pair truncatedPair(Pair x) {
  return __builtin_convertvector(__builtin_convertvector(x, PairInts), Pair);
}
// floorOf on a pair.
[[gnu::always_inline]] inline Pair floorPair(Pair a) {
  const Pair truncated = truncatedPair(a);
  const Pair below = truncated - masked(splat(1.f), truncated > a);
  const Pair magnitude = Pair(PairInts(a) & 0x7fffffff);
  return magnitude < splat(8388608.f) ? below : a;
}
// The shape terms the plain oscillator step reads, for both samples of a pair.
struct PairTerms {
  Pair s5, b1, b2, b3, risingScale, fallingScale;
};
[[gnu::always_inline]] inline PairTerms pairTerms(const ShapeTerms& t) {
  return {pairOf(t.s5, t.s5),
          pairOf(t.b1, t.b1),
          pairOf(t.b2, t.b2),
          pairOf(t.b3, t.b3),
          pairOf(t.risingScale, t.risingScale),
          pairOf(t.fallingScale, t.fallingScale)};
}

}  // namespace VendrakOsc::kernel

template <bool kWide, std::int32_t kOs, bool kOscillators, bool kFilter, bool kOthers,
          std::int32_t kTerms>
[[gnu::always_inline]] inline void Vendrak_OscRenderer::chunkSamples(bool deferred) {
  using R = Vendrak_OscVoice;
  using namespace VendrakOsc;
  using namespace VendrakOsc::kernel;
  Vendrak_OscVoice& v = mVoice;
  float* const bus = v.bus;
  // The terms this variant leaves out are off in the plan (plannedParts chose it so): as
  // constants, their tests fold away.
  const Plan plan = [&] {
    if (kTerms == 0) return mPlan;
    Plan p = mPlan.asPlain();
    if (kTerms >= 2) {
      p.controls = mPlan.controls;
      p.stepped = mPlan.stepped;
    }
    if (kTerms == 3) p.fm = mPlan.fm;
    if (kTerms == 4) {
      p.fractalRatio = mPlan.fractalRatio;
      p.fractalWindow = mPlan.fractalWindow;
      p.shapeWindow = mPlan.shapeWindow;
    }
    if (kTerms == 5) {
      p.pd = mPlan.pd;
      p.volumeMod = mPlan.volumeMod;
      p.multiples = mPlan.multiples;
    }
    return p;
  }();
  const AM_Vec4 zero, one(1.f), two(2.f), half(0.5f), allLanes = one == one;

  // Ramps.
  AM_Vec4 ramp[R::kRampCount], step[R::kRampCount];
  for (std::int32_t r = 0; r < R::kRampCount; ++r) {
    ramp[r] = v.ramp[r];
    step[r] = v.rampStep[r];
  }
  // Lags.
  AM_Vec4 lagOut = v.lagOut;
  const AM_Vec4 lagAttack = v.lagAttack, lagRelease = v.lagRelease;

  // Oscillators.
  AM_Vec4 phase = v.phase, lastIncrement = v.lastIncrement, pmInput = v.pmInput;
  const AM_Vec4 incrementPerSample = v.frameIncrement * AM_Vec4(1.f / float(kOs));
  const AM_Vec4 pmOffset = v.pmOffset, pmLinear = v.pmLinear, pmRelative = v.pmRelative;
  const AM_Vec4 phaseOffset = v.phaseOffset;
  const AM_Vec4 windowOffset = v.windowOffset, windowSlope = v.windowSlope,
                windowScale = v.windowScale;
  AM_Vec4 shape[kShapeValues], shapeDiff[kShapeValues];
  for (std::int32_t i = 0; i < kShapeValues; ++i) {
    shape[i] = v.shape[i];
    shapeDiff[i] = v.shapeDiff[i];
  }
  const float* const table0 = v.table[0];
  const float* const table1 = v.table[1];
  ShapeTerms firstHalf{}, secondHalf{};
  // The terms of a sample whose amount moves or that has two shapes (built here, once: a
  // ShapeTerms zeroes its vectors as it is built). A constant amount's terms hold for the chunk.
  ShapeTerms ownTerms;
  // A modulated amount that comes back with the same bits (a stepped source between its steps,
  // an envelope at rest) gives the same terms: its last bits, and whether firstHalf and secondHalf
  // hold the terms of both half-periods for them (worked out on the first sample that repeats
  // it, so that an amount that moves every sample pays one set of terms, not two).
  AM_Vec4 heldAmount;
  bool amountHeld = false, halvesHeld = false;
  if (kOscillators && plan.amountConstant) {
    const AM_Vec4 amount = clamp(ramp[R::kPdValue], zero, one);
    firstHalf = shapeTerms(shape, shapeDiff, plan.twoShapes, zero, amount);
    secondHalf = shapeTerms(shape, shapeDiff, plan.twoShapes, allLanes, amount);
  }
  // The wide path's plain oscillators take two internal samples at once: nothing they read
  // comes from the bus, so the second sample's oscillator step needs nothing of the first
  // sample's other parts. Their phase steps one sample at a time, as before.
  constexpr bool kPairs = kWide && kOscillators && (kTerms == 1 || kTerms == 2);
  const bool pairs = kPairs && plan.amountConstant;
  PairTerms firstPair{}, secondPair{};
  Pair pairRaw{};
  if constexpr (kPairs) {
    firstPair = pairTerms(firstHalf);
    secondPair = pairTerms(secondHalf);
  }

  // Sample-and-hold, quantiser.
  float lastTrigger = v.lastTrigger;
  // The record's selectors, read once (the record is the block's; the loop's stores to the bus
  // would otherwise make the compiler read them again every sample).
  const std::int32_t sampleTrigger = mP.sampleTrigger, sampleSource = mP.sampleSource;
  const std::int32_t quantiserSource = mP.quantiserSource;
  const std::int32_t inverterSource1 = mP.inverterSource1, inverterSource2 = mP.inverterSource2;
  const std::int32_t rectifierSource1 = mP.rectifierSource1, rectifierSource2 = mP.rectifierSource2;
  const std::int32_t outSource1 = mP.outSource1, outSource1B = mP.outSource1B;
  const std::int32_t outSource2 = mP.outSource2, outSource2B = mP.outSource2B;
  const float steps = mP.quantiserSteps;
  const float stepSize = 1.f / steps;

  // Multiples.
  const AM_Vec4 ringOperand2Is1 = mRingOperand2Is1;

  // Filter.
  LadderState ladder = v.ladder;
  const AM_Vec4 resonanceModDepth = v.resonanceModDepth;
  const AM_Vec4 highPass = v.feedbackHighPass;
  const AM_Vec4 angleScale(v.angleScale);
  const float(*const cutoffTable)[4] = mP.cutoffTable;
  const std::int32_t link = mP.filterLink;
  AM_Vec4 level;  // of the filter's output, for the input gain
  float capturedCutoff = mCapturedCutoff, capturedCoefficient = mCapturedCoefficient;
  // The cutoff and the resonance, and the terms of the step that follow from them. A term whose
  // ramps stand and that nothing modulates holds its value over the unit: its ramps take their
  // (zero) step once, as the first sample would (a second zero step changes no bit), and its
  // terms are computed once. The cutoff reads lanes 0 and 1 (the others follow lane 0's
  // coefficient); the resonance every lane.
  auto stands = [](AM_Vec4 x) { return laneMask(x == AM_Vec4()) == 0xF; };
  auto heardStand = [](AM_Vec4 x) { return (laneMask(x == AM_Vec4()) & 3) == 3; };
  const bool cutoffMoves = !heardStand(step[R::kCutoff]) || !heardStand(step[R::kCutoffDepth1]) ||
                           !heardStand(step[R::kCutoffDepth2]) || mCutoffMod1[0] != kNone ||
                           mCutoffMod1[1] != kNone || mCutoffMod2[0] != kNone ||
                           mCutoffMod2[1] != kNone;
  const bool resonanceMoves =
      !stands(step[R::kResonance]) || mResonanceMod[0] != kNone || mResonanceMod[1] != kNone;
  // The coefficient's terms of the cutoff the filter runs at, and that cutoff's bits: a moving
  // cutoff that comes back with the same bits (an envelope at rest, a stepped source between its
  // steps) keeps them, and the standing resonance its loop gain. Forgotten as each unit starts,
  // where the standing resonance is taken afresh.
  LadderCoefficient coefficient{};
  std::uint32_t coefficientCutoff = 0;
  bool coefficientHeld = false;
  // The resonance's terms while they hold still (a loop whose resonance moves computes them per
  // sample, into values of the sample rather than into these, which it leaves alone).
  LadderResonance standingResonance{};
  // Steps the cutoff's ramps and sets `coefficient` to the terms of the cutoff they reach: false
  // when those are the terms it held.
  auto cutoffStep = [&]() -> bool {
    for (std::int32_t r = R::kCutoff; r <= R::kCutoffDepth2; ++r) ramp[r] += step[r];
    AM_Vec4 cutoff = ramp[R::kCutoff] + ramp[R::kCutoffDepth1] * gather(bus, mCutoffMod1) +
                     ramp[R::kCutoffDepth2] * gather(bus, mCutoffMod2);
    float c0 = cutoff[0];
    capturedCutoff = c0;
    if (link == 2) c0 = c0 - 0.5f * cutoff[1];
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(c0);
    if (coefficientHeld && bits == coefficientCutoff) return false;
    const AM_Vec4 g = mFallback ? cutoffCoefficient(AM_Vec4(c0), angleScale)
                                : AM_Vec4(tableCoefficient(cutoffTable, c0));
    capturedCoefficient = g[0];
    coefficient = ladderCoefficient(g);
    coefficientCutoff = bits;
    coefficientHeld = true;
    return true;
  };
  auto resonanceStep = [&]() -> LadderResonance {
    const AM_Vec4 k = ramp[R::kResonance] + resonanceModDepth * gather(bus, mResonanceMod);
    LadderResonance r;
    ladderResonance(r, k);
    return r;
  };
  // One sample of the filter with the terms of its cutoff and resonance. The outputs besides the
  // four-pole one are computed where someone reads them, and on the unit's last sample, so that
  // the bus ends as every sample computed would leave it.
  auto filterSample = [&](const LadderCoefficient& coefficient,
                          const LadderResonance& resonanceTerms, bool lastOfUnit)
      __attribute__((always_inline)) {
    const AM_Vec4 gain = ramp[R::kInputGain];
    const AM_Vec4 input = (gather(bus, mFilterIn) + gather(bus, mFilterInB)) * gain;
    if (plan.gainRamps) level = outputLevel(gain);
    LadderTaps taps;
    bus[kLowpass1] = ladderCore(ladder, coefficient, resonanceTerms, input, AM_Vec4(bus[kWhite]),
                                highPass, level, taps)[0];
    if (plan.filterTaps || lastOfUnit) {
      bus[kHighpass1] = ladderHighpass(taps, resonanceTerms, level)[0];
      bus[kBP1] = (level * (taps.y1 - taps.y2))[0];
      bus[kLP6_1] = (level * taps.y1)[0];
      bus[kLP12_1] = (level * taps.y2)[0];
      bus[kLP18_1] = (level * taps.y3)[0];
    }
  };

  // Output.
  float dcIn0 = v.dcIn[0], dcIn1 = v.dcIn[1], dcOut0 = v.dcOut[0], dcOut1 = v.dcOut[1];
  const float dcPole = mDcPole;
  // Both outputs take the same sources and their DC blockers hold the same bits (as most
  // sounds are patched): the right channel is the left one, computed once. Bits, not values:
  // +0 and -0 would part ways.
  auto sameBits = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };

  for (std::int32_t unit = 0; unit < mUnits; ++unit) {
    // What comes between units (the sequencer's step, the controls' targets) first; the unit
    // then starts as a unit of its own would, from the state the last one left in the locals.
    startUnit(unit, deferred);
    float* out = v.oversampled + std::size_t(unit) * std::size_t(16 * kOs) * 2;
    // The ramped controls: "ADSR1" .. "XPress" are bus 32 .. 43 (34 and 35 do not move), "Key2".
    static_assert(kAdsr1 == 32 && kXPress == 43 && kKey2 == 70);
    const AM_Vec4 controlStep0 = AM_Vec4::load(mControlStep + 32);
    const AM_Vec4 controlStep1 = AM_Vec4::load(mControlStep + 36);
    const AM_Vec4 controlStep2 = AM_Vec4::load(mControlStep + 40);
    const float key2Step = mControlStep[kKey2];
    level = outputLevel(ramp[R::kInputGain]);
    if constexpr (kFilter) {
      if (!plan.gainRamps) ramp[R::kInputGain] += step[R::kInputGain];
      if (!resonanceMoves) {
        ramp[R::kResonance] += step[R::kResonance];
        standingResonance = resonanceStep();
      }
      coefficientHeld = false;
      if (!cutoffMoves) {
        cutoffStep();
        if (!resonanceMoves) ladderLoopGain(standingResonance, coefficient, highPass);
      }
    }
    const bool mirrored = outSource2 == outSource1 && outSource2B == outSource1B &&
                          sameBits(dcIn0, dcIn1) && sameBits(dcOut0, dcOut1);

    for (std::int32_t f = 0; f < 16; ++f) {
      const std::int32_t frame = 16 * unit + f;  // of the span
      // Noise of this frame, the stepped sources of this 4-frame step.
      const float pink = v.pink[frame], white = v.white[frame];
      if (plan.stepped && (f & 3) == 0)
        for (std::int32_t c = 0; c < kSteppedCount; ++c)
          bus[mStepped[c].bus] = mSteppedValues[c][frame >> 2];
      for (std::int32_t k = 0; k < kOs; ++k) {
        // Each part steps the ramps it reads as it starts; nothing else reads them.
        // Noise, the ramped controls.
        if (k == 0) {
          bus[kPink] = pink;
          bus[kWhite] = white;
        }
        if (plan.controls) {
          (AM_Vec4::load(bus + 32) + controlStep0).store(bus + 32);
          (AM_Vec4::load(bus + 36) + controlStep1).store(bus + 36);
          (AM_Vec4::load(bus + 40) + controlStep2).store(bus + 40);
          bus[kKey2] += key2Step;
        }

        // Lags: attack while rising, release while falling.
        if (kOthers && plan.lags) {
          const AM_Vec4 x = gather(bus, mLag);
          const AM_Vec4 c = choose<kWide>(lagOut < x, lagAttack, lagRelease);
          lagOut = x + c * (lagOut - x);
          lagOut.store(bus + kLag1A);
        }

        // Oscillators.
        if constexpr (kOscillators) {
          AM_Vec4 raw;
          if (kPairs && pairs) {
            if ((k & 1) == 0) {
              const AM_Vec4 first = phase + incrementPerSample;
              phase = first + incrementPerSample;
              const Pair one2 = splat(1.f), half2 = splat(0.5f);
              Pair master = pairOf(first, phase) + pairOf(phaseOffset, phaseOffset);
              master = master - floorPair(master);
              const Pair o = splat(2.f) * (master - masked(one2, master >= one2));
              const PairInts second = o >= one2;
              const Pair p = o - masked(one2, second);
              PairTerms t = firstPair;
              if (plan.twoShapes) {
                t.s5 = second ? secondPair.s5 : firstPair.s5;
                t.b1 = second ? secondPair.b1 : firstPair.b1;
                t.b2 = second ? secondPair.b2 : firstPair.b2;
                t.b3 = second ? secondPair.b3 : firstPair.b3;
                t.risingScale = second ? secondPair.risingScale : firstPair.risingScale;
                t.fallingScale = second ? secondPair.fallingScale : firstPair.fallingScale;
              }
              const Pair rising = t.s5 * p * t.risingScale;
              const Pair falling = half2 + (p - t.b2) * t.fallingScale;
              Pair phi =
                  p < t.b1 ? rising : (p < t.b2 ? half2 : (p < t.b3 ? falling : splat(-1.f)));
              const Pair whole = truncatedPair(phi);
              phi = phi - (whole - masked(one2, whole > phi));
              const Pair length = splat(float(kCycleLength));
              const Pair position = clampPair(phi * length, Pair{}, length);
              const PairInts index = __builtin_convertvector(position, PairInts);
              const Pair fraction = position - __builtin_convertvector(index, Pair);
              const float* a0 = table0 + index[0];
              const float* a1 = table1 + index[1];
              const float* b0 = table0 + index[4];
              const float* b1 = table1 + index[5];
              const Pair at{a0[0], a1[0], 0.f, 0.f, b0[0], b1[0], 0.f, 0.f};
              const Pair next{a0[1], a1[1], 0.f, 0.f, b0[1], b1[1], 0.f, 0.f};
              pairRaw = (at + (next - at) * fraction + one2) - one2;
            }
            lastIncrement = incrementPerSample;
            raw = (k & 1) == 0 ? firstOf(pairRaw) : secondOf(pairRaw);
          } else {
            AM_Vec4 increment = incrementPerSample;
            AM_Vec4 master;
            if (plan.pm) {
              ramp[R::kPmDepth] += step[R::kPmDepth];
              const AM_Vec4 pm = ramp[R::kPmDepth] * pmInput;
              increment = (one + pmRelative * pm) * incrementPerSample;
              if (plan.fm) {
                ramp[R::kFmDepth] += step[R::kFmDepth];
                increment = increment * fastExp2(ramp[R::kFmDepth] * gather(bus, mFm));
              }
              phase += increment + pmLinear * pm;
              master = phase + pmOffset * pm + phaseOffset;
            } else {
              if (plan.fm) {
                ramp[R::kFmDepth] += step[R::kFmDepth];
                increment = increment * fastExp2(ramp[R::kFmDepth] * gather(bus, mFm));
              }
              phase += increment;
              master = phase + phaseOffset;
            }
            lastIncrement = increment;
            master = master - floorOf<kWide>(master);
            AM_Vec4 o;
            if (plan.fractalRatio) {
              ramp[R::kFractalDepth] += step[R::kFractalDepth];
              ramp[R::kFractalValue] += step[R::kFractalValue];
              o = master * fastExp2(max(ramp[R::kFractalDepth] * gather(bus, mFractal) +
                                            ramp[R::kFractalValue],
                                        zero));
              o = two * (o - floorOf<kWide>(o));
            } else {
              // The master phase lies in [0, 1] (or is no number): its floor is 1 at 1, else 0.
              o = two * (master - (one & (master >= one)));
            }
            const AM_Vec4 second = o >= one;
            const AM_Vec4 p = o - (one & second);
            const ShapeTerms* terms = &firstHalf;
            if (plan.amountConstant) {
              if (plan.twoShapes) {
                ownTerms = pick<kWide>(second, firstHalf, secondHalf);
                terms = &ownTerms;
              }
            } else {
              if (plan.pdValueRamps) ramp[R::kPdValue] += step[R::kPdValue];
              AM_Vec4 amount = ramp[R::kPdValue];
              if (plan.pd) {
                ramp[R::kPdDepth] += step[R::kPdDepth];
                amount = ramp[R::kPdDepth] * gather(bus, mPd) + amount;
              }
              amount = clamp(amount, zero, one);
              if (!plan.pd) {
                // A ramp without modulation moves every sample: nothing to keep.
                ownTerms = shapeTerms(shape, shapeDiff, plan.twoShapes, second, amount);
                terms = &ownTerms;
              } else {
                const bool again = amountHeld && equalBits(amount, heldAmount);
                heldAmount = amount;
                amountHeld = true;
                if (!again) {
                  // One shape's terms do not depend on the half-period: they hold for both.
                  if (plan.twoShapes) {
                    ownTerms = shapeTerms(shape, shapeDiff, true, second, amount);
                    terms = &ownTerms;
                    halvesHeld = false;
                  } else {
                    firstHalf = shapeTerms(shape, shapeDiff, false, zero, amount);
                    halvesHeld = true;
                  }
                } else if (plan.twoShapes) {
                  if (!halvesHeld) {
                    firstHalf = shapeTerms(shape, shapeDiff, true, zero, amount);
                    secondHalf = shapeTerms(shape, shapeDiff, true, allLanes, amount);
                    halvesHeld = true;
                  }
                  ownTerms = pick<kWide>(second, firstHalf, secondHalf);
                  terms = &ownTerms;
                }
              }
            }
            const ShapeTerms& t = *terms;
            if (plan.pm) pmInput = gather(bus, mPm);
            const AM_Vec4 rising = t.s5 * p * t.risingScale;
            const AM_Vec4 falling = half + (p - t.b2) * t.fallingScale;
            AM_Vec4 phi = choose<kWide>(
                p < t.b1, rising,
                choose<kWide>(p < t.b2, half, choose<kWide>(p < t.b3, falling, AM_Vec4(-1.f))));
            // phi is a number of at most a few hundred (the shapes keep w and s6 w + s7 above
            // 0.005) or no number: the floor needs no guard for lanes beyond 2^23.
            const AM_Vec4 whole = toFloat(toIntTruncate(phi));
            phi = phi - (whole - (one & (whole > phi)));
            // Lanes 0 and 1 read their own cycle, linearly interpolated; no one hears lanes 2, 3.
            const AM_Vec4 position =
                clamp(phi * AM_Vec4(float(kCycleLength)), zero, AM_Vec4(float(kCycleLength)));
            const AM_Vec4i index = toIntTruncate(position);
            const AM_Vec4 fraction = position - toFloat(index);
            const float* t0 = table0 + index[0];
            const float* t1 = table1 + index[1];
            AM_Vec4 value = AM_Vec4(t0[0], t1[0], 0.f, 0.f) +
                            AM_Vec4(t0[1] - t0[0], t1[1] - t1[0], 0.f, 0.f) * fraction;
            value = value + one;
            if (plan.shapeWindow) value = value * min(abs(one - t.s8 * p) * t.s10 + t.s9, one);
            if (plan.fractalWindow)
              value =
                  value * min(abs(one - windowSlope * master) * windowScale + windowOffset, one);
            raw = value - one;
          }
          raw.store(bus + kOscRaw1);
          if (plan.volumeRamps) ramp[R::kVolume] += step[R::kVolume];
          AM_Vec4 volume = ramp[R::kVolume];
          if (plan.volumeMod) {
            ramp[R::kVolumeDepth] += step[R::kVolumeDepth];
            volume = volume + ramp[R::kVolumeDepth] * gather(bus, mVolume);
          }
          (raw * max(volume, zero)).store(bus + kOsc1);
        }

        if constexpr (kOthers) {
          // Sample-and-hold on a rising trigger; quantiser; inverters and rectifiers.
          if (plan.sampleHold) {
            const float trigger = bus[sampleTrigger];
            if (trigger > 0.f && lastTrigger <= 0.f) bus[kSampleHold1] = bus[sampleSource];
            lastTrigger = trigger;
          }
          if (plan.quantiser)
            bus[kQuantiser1] = std::floor(bus[quantiserSource] * steps + 0.5f) * stepSize;
          if (plan.inverter1) bus[kInverter1] = -bus[inverterSource1];
          if (plan.inverter2) bus[kInverter2] = -bus[inverterSource2];
          if (plan.rectifier1) bus[kRectifier1] = std::fabs(bus[rectifierSource1]);
          if (plan.rectifier2) bus[kRectifier2] = std::fabs(bus[rectifierSource2]);

          // Multiples (mixers and ring modulators), held to +-10.
          if (plan.multiples) {
            ramp[R::kLevel12] += step[R::kLevel12];
            ramp[R::kLevel34] += step[R::kLevel34];
            const AM_Vec4 level12 = ramp[R::kLevel12];
            const AM_Vec4 level34 = ramp[R::kLevel34];
            const AM_Vec4 ring1 = gather(bus, mInRM);
            const AM_Vec4 ring2 = choose<kWide>(ringOperand2Is1, one, ring1);
            const AM_Vec4 sum1 = gather(bus, mIn1A) + gather(bus, mIn1B);
            const AM_Vec4 sum2 = gather(bus, mIn2A) + gather(bus, mIn2B);
            const AM_Vec4 mixed =
                ((one - level12) * ring1 + level12) * sum1 + ((level34 - one) * ring2 + one) * sum2;
            clamp(mixed, AM_Vec4(-10.f), AM_Vec4(10.f)).store(bus + kMultiple1);
          }
        }

        // Filter: lane 0 is heard; the others run along on its coefficient. One path for each set
        // of terms that move, so that a path reads the standing terms where they are kept, not
        // through a choice per sample.
        if constexpr (kFilter) {
          if (plan.gainRamps) ramp[R::kInputGain] += step[R::kInputGain];
          if (resonanceMoves) ramp[R::kResonance] += step[R::kResonance];
          const bool lastOfUnit = f == 15 && k == kOs - 1;
          if (cutoffMoves && !resonanceMoves) {
            // The standing resonance takes each new coefficient's loop gain in place (no one
            // else reads its gain on this path): a copy of its five vectors per sample saved.
            if (cutoffStep()) ladderLoopGain(standingResonance, coefficient, highPass);
            filterSample(coefficient, standingResonance, lastOfUnit);
          } else if (cutoffMoves) {
            cutoffStep();
            LadderResonance resonanceTerms = resonanceStep();
            ladderLoopGain(resonanceTerms, coefficient, highPass);
            filterSample(coefficient, resonanceTerms, lastOfUnit);
          } else if (resonanceMoves) {
            LadderResonance resonanceTerms = resonanceStep();
            ladderLoopGain(resonanceTerms, coefficient, highPass);
            filterSample(coefficient, resonanceTerms, lastOfUnit);
          } else {
            filterSample(coefficient, standingResonance, lastOfUnit);
          }
        }

        // Output through the DC blockers.
        if (plan.output) {
          const std::int32_t s = f * kOs + k;
          const float left = bus[outSource1] + bus[outSource1B];
          dcOut0 = dcPole * dcOut0 + left - dcIn0;
          dcIn0 = left;
          out[2 * s] = dcOut0;
          if (mirrored) {
            out[2 * s + 1] = dcOut0;
          } else {
            const float right = bus[outSource2] + bus[outSource2B];
            dcOut1 = dcPole * dcOut1 + right - dcIn1;
            dcIn1 = right;
            out[2 * s + 1] = dcOut1;
          }
        }
      }
    }

    if (mirrored) {
      dcIn1 = dcIn0;
      dcOut1 = dcOut0;
    }
  }

  for (std::int32_t r = 0; r < R::kRampCount; ++r) v.ramp[r] = ramp[r];
  v.lagOut = lagOut;
  v.phase = phase;
  v.lastIncrement = lastIncrement;
  v.pmInput = pmInput;
  v.lastTrigger = lastTrigger;
  v.ladder = ladder;
  v.dcIn[0] = dcIn0;
  v.dcIn[1] = dcIn1;
  v.dcOut[0] = dcOut0;
  v.dcOut[1] = dcOut1;
  mCapturedCutoff = capturedCutoff;
  mCapturedCoefficient = capturedCoefficient;
}

template <std::int32_t kOversampling, std::size_t kParts>
void Vendrak_OscRenderer::renderUnitsSse2Part(bool deferred) {
  chunkSamples<false, kOversampling, (kParts & 1) != 0, (kParts & 2) != 0, (kParts & 4) != 0,
               std::int32_t(kParts >> 3)>(deferred);
}

template <std::int32_t kOversampling, std::size_t kParts>
void Vendrak_OscRenderer::renderUnitsAvx2Part(bool deferred) {
  chunkSamples<true, kOversampling, (kParts & 1) != 0, (kParts & 2) != 0, (kParts & 4) != 0,
               std::int32_t(kParts >> 3)>(deferred);
}
