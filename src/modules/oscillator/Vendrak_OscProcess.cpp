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
#include "Vendrak_Osc.h"
#include "Vendrak_OscFilter.h"
#include "Vendrak_OscRenderer.h"
#include "Vendrak_OscTables.h"

namespace PA = AM_ParameterAccess;
using namespace VendrakOsc;

namespace {

inline AM_Vec4 gather(const float* bus, const std::int32_t (&selectors)[4]) {
  return AM_Vec4(bus[selectors[0]], bus[selectors[1]], bus[selectors[2]], bus[selectors[3]]);
}

// 1 / d: the estimate refined by one Newton step.
inline AM_Vec4 reciprocal(AM_Vec4 d) {
  const AM_Vec4 x = reciprocalEstimate(d);
  return x * (AM_Vec4(2.f) - d * x);
}

std::atomic<bool> gAlignmentReported{false};

// The largest coefficient the table may give: tan of half the largest angle, with margin.
constexpr float kMaxCoefficient = 1.f;

}  // namespace

template <bool kFallback>
void Vendrak_Osc::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                            AM_ProcessInfo* info) {
  if (!offset || !count || !entry || !info) return;
  auto* block = static_cast<Vendrak_Osc*>(entry->module);
  auto* voice = static_cast<Vendrak_OscVoice*>(entry->dataBlock);
  const auto* record = static_cast<const Vendrak_OscParams*>(entry->parameterBlock);
  if (!block || !voice || !record) return;
  if (reinterpret_cast<std::uintptr_t>(voice) % alignof(Vendrak_OscVoice) != 0) {
    if (!gAlignmentReported.exchange(true))
      AM_STD::RealtimeLog::shared().post("ALERT: %s voice data is not 16-byte aligned",
                                         block->getName());
    return;
  }
  const AM_ChunkSpan span(info, *offset, *count);
  if (span.empty()) return;

  if (block->mReset.take(voice->resetTaken)) voice->resetFlag = 1;
  // A voice whose state holds a value that is no number starts afresh rather than keep it.
  if (!Vendrak_OscRenderer::isFinite(*voice)) voice->resetFlag = 1;

  if constexpr (!kFallback) {
    // The calibration follows the rate the filter runs at (the renderer's, which reads a rate
    // that is no rate as 44100) and "Qly".
    if (Vendrak_OscParams* own = block->params()) {
      const float rate = Vendrak_OscRenderer::renderRate(*info);
      if (std::fabs(PA::loadFloat(&own->calibratedRate) - rate) > 1.f ||
          PA::loadInt(&own->calibratedQuality) != PA::loadInt(&own->quality))
        block->calibrate(rate);
    }
  }
  Vendrak_OscRenderer renderer(*block, *voice, *record, *info, *entry, span, kFallback);
  renderer.render();
}

template void Vendrak_Osc::procedure<false>(std::int32_t*, std::int32_t*, CircuitEntry*,
                                            AM_ProcessInfo*);
template void Vendrak_Osc::procedure<true>(std::int32_t*, std::int32_t*, CircuitEntry*,
                                           AM_ProcessInfo*);

void Vendrak_OscRenderer::render() {
  mResetChunk = mVoice.resetFlag != 0;
  if (mResetChunk) resetVoice();
  resolveSelectors();
  mBlock.fillNoise(mVoice, mFrames);
  setUpSequencer();
  setUpOscillators();
  setUpFilter();
  setUpRamps();
  setUpLagsAndMultiples();
  for (std::int32_t unit = 0; unit < mUnits; ++unit) {
    stepSequencer();
    setControlTargets(unit);
    renderUnit(unit);
  }
  finish();
}

void Vendrak_OscRenderer::setControlTargets(std::int32_t unit) {
  // The last value of each unit; a reset chunk starts there, otherwise each source covers
  // 1/64 of the way per internal sample (half of it per unit at 2x oversampling).
  Vendrak_OscVoice& v = mVoice;
  const std::int32_t last = 4 * unit + 3;
  auto aim = [&](std::int32_t bus, float target) {
    if (mResetChunk) {
      v.bus[bus] = target;
      mControlStep[bus] = 0.f;
    } else {
      mControlStep[bus] = (target - v.bus[bus]) * (1.f / 64.f);
    }
  };
  for (std::int32_t c = 0; c < mRampedCount; ++c)
    aim(mRamped[c].bus, engineValue(mRamped[c].row, last));
  aim(kVelocity, mVelocityTarget);
}

void Vendrak_OscRenderer::renderUnit(std::int32_t unit) {
  Vendrak_OscVoice& v = mVoice;
  float* bus = v.bus;
  const std::int32_t os = mOversampling;
  const std::int32_t samples = 16 * os;
  const bool fallback = mFallback;
  const float(*table)[4] = mP.cutoffTable;

  const AM_Vec4 zero, one(1.f), two(2.f), half(0.5f);
  const AM_Vec4 incrementPerSample = v.frameIncrement * AM_Vec4(1.f / float(os));
  const AM_Vec4 angleScale(v.angleScale);
  const AM_Vec4 highPass = v.feedbackHighPass;
  const std::int32_t link = mP.filterLink;
  const float steps = mP.quantiserSteps;
  const float stepSize = 1.f / steps;
  float* out = v.oversampled + std::size_t(unit) * std::size_t(samples) * 2;

  for (std::int32_t s = 0; s < samples; ++s) {
    const std::int32_t frame = 16 * unit + s / os;  // of the span
    // 1. Ramps.
    for (std::int32_t r = 0; r < Vendrak_OscVoice::kRampCount; ++r) v.ramp[r] += v.rampStep[r];
    const AM_Vec4* ramp = v.ramp;
    // 2. Noise of this frame, the stepped sources of this 4-frame step, the ramped controls.
    if (s % os == 0) {
      bus[kPink] = v.pink[frame];
      bus[kWhite] = v.white[frame];
      if (frame % 4 == 0)
        for (std::int32_t c = 0; c < mSteppedCount; ++c)
          bus[mStepped[c].bus] = engineValue(mStepped[c].row, frame / 4);
    }
    for (std::int32_t c = 0; c < mRampedCount; ++c)
      bus[mRamped[c].bus] += mControlStep[mRamped[c].bus];
    bus[kVelocity] += mControlStep[kVelocity];

    // 3. Lags: attack while rising, release while falling.
    {
      const AM_Vec4 x = gather(bus, mLag);
      const AM_Vec4 y = v.lagOut;
      const AM_Vec4 c = select(y < x, v.lagAttack, v.lagRelease);
      v.lagOut = x + c * (y - x);
      v.lagOut.store(bus + kLag1A);
    }

    // 4. Oscillators.
    {
      const AM_Vec4 q = fastExp2(ramp[Vendrak_OscVoice::kFmDepth] * gather(bus, mFm));
      const AM_Vec4 pm = ramp[Vendrak_OscVoice::kPmDepth] * v.pmInput;
      const AM_Vec4 increment = (one + v.pmRelative * pm) * incrementPerSample * q;
      v.lastIncrement = increment;
      v.phase += increment + v.pmLinear * pm;
      AM_Vec4 master = v.phase + v.pmOffset * pm + v.phaseOffset;
      master = master - floor(master);
      const AM_Vec4 ratio =
          fastExp2(max(ramp[Vendrak_OscVoice::kFractalDepth] * gather(bus, mFractal) +
                           ramp[Vendrak_OscVoice::kFractalValue],
                       zero));
      AM_Vec4 o = master * ratio;
      o = two * (o - floor(o));
      const AM_Vec4 second = o >= one;
      const AM_Vec4 p = o - (one & second);
      const AM_Vec4 pdInput = gather(bus, mPd);
      v.pmInput = gather(bus, mPm);
      const AM_Vec4 amount = clamp(
          ramp[Vendrak_OscVoice::kPdDepth] * pdInput + ramp[Vendrak_OscVoice::kPdValue], zero, one);
      AM_Vec4 sh[kShapeValues];
      for (std::int32_t i = 0; i < kShapeValues; ++i)
        sh[i] = v.shape[i] + (v.shapeDiff[i] & second);
      const AM_Vec4 rest = one - amount;
      const AM_Vec4 w = one - sh[12] + sh[12] * rest * rest;
      const AM_Vec4 b1 = sh[0] * w;
      const AM_Vec4 b2 = sh[1] * w + sh[2];
      const AM_Vec4 b3 = sh[3] * w + sh[4];
      const AM_Vec4 rising = sh[5] * p * reciprocal(w);
      const AM_Vec4 falling = half + (p - b2) * reciprocal(sh[6] * w + sh[7]);
      AM_Vec4 phi =
          select(p < b1, rising, select(p < b2, half, select(p < b3, falling, AM_Vec4(-1.f))));
      phi = phi - floor(phi);
      // Each lane reads its own cycle, linearly interpolated.
      const AM_Vec4 position =
          clamp(phi * AM_Vec4(float(kCycleLength)), zero, AM_Vec4(float(kCycleLength)));
      const AM_Vec4i index = toIntTruncate(position);
      const AM_Vec4 frac = position - toFloat(index);
      alignas(16) float cycle[4], delta[4];
      for (std::int32_t j = 0; j < 4; ++j) {
        const float* t = v.table[j] + index[j];
        cycle[j] = t[0];
        delta[j] = t[1] - t[0];
      }
      const AM_Vec4 value = AM_Vec4::load(cycle) + AM_Vec4::load(delta) * frac;
      const AM_Vec4 window1 = min(abs(one - sh[8] * p) * sh[10] + sh[9], one);
      const AM_Vec4 window2 =
          min(abs(one - v.windowSlope * master) * v.windowScale + v.windowOffset, one);
      const AM_Vec4 raw = (value + one) * window1 * window2 - one;
      raw.store(bus + kOscRaw1);
      const AM_Vec4 level = max(ramp[Vendrak_OscVoice::kVolume] +
                                    ramp[Vendrak_OscVoice::kVolumeDepth] * gather(bus, mVolume),
                                zero);
      (raw * level).store(bus + kOsc1);
    }

    // 5. Sample-and-hold on a rising trigger; 6. quantiser; 7. inverters and rectifiers.
    const float trigger = bus[mP.sampleTrigger];
    if (trigger > 0.f && v.lastTrigger <= 0.f) bus[kSampleHold1] = bus[mP.sampleSource];
    v.lastTrigger = trigger;
    bus[kQuantiser1] = std::floor(bus[mP.quantiserSource] * steps + 0.5f) * stepSize;
    bus[kInverter1] = -bus[mP.inverterSource1];
    bus[kInverter2] = -bus[mP.inverterSource2];
    bus[kRectifier1] = std::fabs(bus[mP.rectifierSource1]);
    bus[kRectifier2] = std::fabs(bus[mP.rectifierSource2]);

    // 8. Multiples (mixers and ring modulators), held to +-10.
    {
      const AM_Vec4 level12 = ramp[Vendrak_OscVoice::kLevel12];
      const AM_Vec4 level34 = ramp[Vendrak_OscVoice::kLevel34];
      const AM_Vec4 ring1 = gather(bus, mInRM);
      const AM_Vec4 ring2 = select(mRingOperand2Is1, one, ring1);
      const AM_Vec4 sum1 = gather(bus, mIn1A) + gather(bus, mIn1B);
      const AM_Vec4 sum2 = gather(bus, mIn2A) + gather(bus, mIn2B);
      const AM_Vec4 mixed =
          ((one - level12) * ring1 + level12) * sum1 + ((level34 - one) * ring2 + one) * sum2;
      clamp(mixed, AM_Vec4(-10.f), AM_Vec4(10.f)).store(bus + kMultiple1);
    }

    // 9. Filter.
    {
      AM_Vec4 cutoff = ramp[Vendrak_OscVoice::kCutoff] +
                       ramp[Vendrak_OscVoice::kCutoffDepth1] * gather(bus, mCutoffMod1) +
                       ramp[Vendrak_OscVoice::kCutoffDepth2] * gather(bus, mCutoffMod2);
      alignas(16) float c[4];
      cutoff.store(c);
      mCapturedCutoff = c[0];
      if (link == 1) {
        c[1] = c[0] + c[1];
      } else if (link == 2) {
        const float centre = c[0], spread = 0.5f * c[1];
        c[0] = centre - spread;
        c[1] = centre + spread;
      }
      cutoff = AM_Vec4::load(c);
      AM_Vec4 g;
      if (fallback) {
        g = cutoffCoefficient(cutoff, angleScale);
      } else {
        const AM_Vec4 l = clamp(cutoff, zero, AM_Vec4(150.f)) * AM_Vec4(1.f / 6.f);
        const AM_Vec4i point = toIntTruncate(l);
        const AM_Vec4 t = l - toFloat(point);
        alignas(16) float sa[4], sb[4], sc[4], sd[4];
        for (std::int32_t j = 0; j < 4; ++j) {
          const float* e = table[std::min(point[j], 29)];
          sa[j] = e[0];
          sb[j] = e[1];
          sc[j] = e[2];
          sd[j] = e[3];
        }
        g = ((AM_Vec4::load(sa) * t - AM_Vec4::load(sb)) * t + AM_Vec4::load(sc)) * t +
            AM_Vec4::load(sd);
        // A calibrated table gives 0 .. 0.42; whatever a damaged one says, 1 + g stays >= 1.
        g = clamp(g, zero, AM_Vec4(kMaxCoefficient));
      }
      mCapturedCoefficient = g[0];
      const AM_Vec4 gain = ramp[Vendrak_OscVoice::kInputGain];
      const AM_Vec4 k =
          ramp[Vendrak_OscVoice::kResonance] + v.resonanceModDepth * gather(bus, mResonanceMod);
      const AM_Vec4 input = (gather(bus, mFilterIn) + gather(bus, mFilterInB)) * gain;
      // The outputs' level 1 / a^(1/4).
      const AM_Vec4 root = sqrt(max(gain, AM_Vec4(1e-30f)));
      AM_Vec4 level = reciprocalSqrtEstimate(root);
      level = level * (AM_Vec4(1.5f) - half * root * level * level);
      LadderOutputs filtered;
      ladderStep(v.ladder, g, k, input, AM_Vec4(bus[kWhite]), highPass, level, filtered);
      alignas(16) float lp[4], hp[4], bp[4], p1[4], p2[4], p3[4];
      filtered.lowpass.store(lp);
      filtered.highpass.store(hp);
      filtered.bandpass.store(bp);
      filtered.pole1.store(p1);
      filtered.pole2.store(p2);
      filtered.pole3.store(p3);
      bus[kLowpass1] = lp[0];
      bus[kHighpass1] = hp[0];
      bus[kLowpass2] = lp[1];
      bus[kHighpass2] = hp[1];
      bus[kFilter3LP] = lp[2];
      bus[kFilter4LP] = lp[3];
      bus[kFilter3HP] = hp[2];
      bus[kFilter4HP] = hp[3];
      bus[kBP1] = bp[0];
      bus[kBP2] = bp[1];
      bus[kFilter3BP] = bp[2];
      bus[kFilter4BP] = bp[3];
      bus[kLP6_1] = p1[0];
      bus[kLP6_2] = p1[1];
      bus[kLP12_1] = p2[0];
      bus[kLP12_2] = p2[1];
      bus[kLP18_1] = p3[0];
      bus[kLP18_2] = p3[1];
    }

    // 10. Output through the DC blockers.
    const float left = bus[mP.outSource1] + bus[mP.outSource1B];
    const float right = bus[mP.outSource2] + bus[mP.outSource2B];
    v.dcOut[0] = mDcPole * v.dcOut[0] + left - v.dcIn[0];
    v.dcOut[1] = mDcPole * v.dcOut[1] + right - v.dcIn[1];
    v.dcIn[0] = left;
    v.dcIn[1] = right;
    out[2 * s] = v.dcOut[0];
    out[2 * s + 1] = v.dcOut[1];
  }
}

void Vendrak_OscRenderer::finish() {
  Vendrak_OscVoice& v = mVoice;
  // The ramps end on their targets (the steps' rounding does not accumulate from chunk to
  // chunk); the phases wrap into [0, 1).
  for (std::int32_t r = 0; r < Vendrak_OscVoice::kRampCount; ++r) {
    v.ramp[r] = mRampTarget[r];
    v.rampStep[r] = AM_Vec4();
  }
  v.phase = v.phase - floor(v.phase);

  // Decimation into the voice's two output channels.
  float* left = mSpan.channel(mEntry.outputChannel);
  float* right = mSpan.channel(mEntry.outputChannel + 1);
  alignas(16) float spare[2][64];
  if (!left) left = spare[0];
  if (!right) right = spare[1];
  if (mOversampling == 4)
    polyphaseDownsample4x(left, right, v.oversampled, mFrames, &v.decimateSecond, &v.decimateFirst);
  else
    polyphaseDownsample2x(left, right, v.oversampled, mFrames, &v.decimateFirst);

  // CV outputs: a line from the last chunk's value to the new one over the chunk.
  const std::int32_t controls = mSpan.controls();
  const std::int32_t sources[2] = {mP.cvSource1, mP.cvSource2};
  for (std::int32_t k = 0; k < 2; ++k) {
    const float target = v.bus[sources[k]];
    const float from = mResetChunk ? target : v.lastCv[k];
    if (float* row = mSpan.row(mP.firstModSlot + k)) {
      for (std::int32_t i = 0; i + 1 < controls; ++i)
        row[i] = from + (target - from) * float(i + 1) / float(controls);
      row[controls - 1] = target;  // exactly, whatever the line's rounding
    }
    v.lastCv[k] = target;
  }

  alignas(16) float phase[4], offset[4];
  v.phase.store(phase);
  v.phaseOffset.store(offset);
  for (std::int32_t j = 0; j < kLanes; ++j) {
    float free = phase[j] + offset[j];
    free -= std::floor(free);
    mBlock.storeFreeRunningPhase(j, free < 1.f ? free : 0.f);
  }
  mBlock.captureCalibration(mPitch0, mCapturedCutoff, mCapturedCoefficient);
  if (mEntry.voice == mInfo.currentVoice) updateDisplay();
  v.resetFlag = 0;
}
