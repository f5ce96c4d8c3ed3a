// AM_VoiceCircuit: the modulation sources of one voice for a span — the circuit's own sources,
// the smoothed controller sources and the later modules' values for the voice — and the pitch:
// tuning of a key, glide, bend, fine tune and detune.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "AM_ChunkSpan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_SmoothSlope.h"
#include "AM_Vec4.h"
#include "AM_VoiceCircuit.h"
#include "ModeScales.h"

namespace PA = AM_ParameterAccess;
using VCP = AM_VoiceCircuitParameters;

namespace {

// Below this distance a smoothed value lands on its target (the float with bits 0x38800200).
constexpr float kSnap = 6.103888e-05f;
constexpr std::int32_t kHighestUsageSource = 46;

// Semitones added per voice index while "Drift" is on.
constexpr float kDrift[36] = {
    0.f,    0.01f,   -0.01f,   0.03f,   -0.032f,  0.024f,  -0.022f,  0.008f,  -0.006f,
    0.02f,  0.012f,  -0.012f,  0.032f,  -0.0322f, 0.0242f, -0.0222f, 0.0082f, -0.0062f,
    0.018f, 0.015f,  -0.015f,  0.0318f, -0.0325f, 0.0245f, -0.0225f, 0.0185f, -0.0165f,
    0.013f, 0.0113f, -0.0154f, 0.0118f, -0.0125f, 0.0145f, -0.0125f, 0.0085f, -0.0065f};

}  // namespace

// Inline: only this file calls it, many times per voice and chunk, and a position-independent
// build calls a function that is not inline through a jump even here.
inline float* AM_VoiceCircuit::sourceRow(AM_ProcessInfo* info, std::int32_t source) const {
  return AM_Chunk::row(info, source);
}

// --- pitch --------------------------------------------------------------------------------

float AM_VoiceCircuit::retuning(std::int32_t note, std::int32_t channel) {
  if (!mTuningClient || !mTuning || note < 0 || note >= kKeys || !mTuning->hasMaster()) return 0.f;
  const double hz = mTuning->noteFrequency(note, channel);
  const double reference = AM_Platform::equalTemperedFrequency(note);
  if (!(hz > 0.0) || !std::isfinite(hz)) return 0.f;
  return float(12.0 * std::log2(hz / reference));
}

float AM_VoiceCircuit::getTunedPitch(std::int32_t key, std::int32_t voice, std::int32_t channel) {
  const Parameters* p = parameters();
  if (!p) return float(key);
  std::int32_t mask = PA::loadInt(&p->quantizeKeys) & 0xFFF;
  if (mask == 0) mask = 0xFFF;
  std::int32_t n = key + PA::loadInt(&p->transpose);
  for (std::int32_t step = 0; step < 12; ++step) {
    const std::int32_t pitchClass = n - 12 * std::int32_t(std::floor(float(n) / 12.f));
    if (mask & (1 << pitchClass)) break;
    --n;
  }
  float pitch;
  if (PA::loadInt(&p->tuningMode) == 1) {
    const float entry = PA::loadFloat(&p->tuningTable[std::clamp(n, std::int32_t(0), kKeys - 1)]);
    // A table entry that is no number (a damaged tuning file) keeps the key's own pitch.
    pitch = std::isfinite(entry) ? entry : float(n);
  } else {
    pitch = float(n) + retuning(n, channel);
  }
  pitch = std::clamp(pitch, -32.f, 160.f);
  if (PA::loadInt(&p->drift) != 0 && voice >= 0 && voice < 36) pitch += kDrift[voice];
  return pitch + 12.f;
}

float AM_VoiceCircuit::getPitchInterval(std::int32_t semitones, std::int32_t voice, bool useKeyB) {
  const Data* d = data();
  if (!d || voice < 0 || voice >= mMaxVoices) return 0.f;
  const voiceData& v = d->voices[voice];
  const std::int32_t k = useKeyB ? v.keyB : v.keyA;
  return getTunedPitch(k + semitones, voice, -1) - getTunedPitch(k, voice, -1);
}

// --- sources ------------------------------------------------------------------------------

void AM_VoiceCircuit::smoothControllers(voiceData& v, std::int32_t offset, std::int32_t count,
                                        AM_ProcessInfo* info) {
  ChannelState& ch = mChannels[v.channel & 15];
  const std::int32_t first = mTerms.controllerRow;
  const std::int32_t steps = 4 * count;
  // The four rows' current values, checked once for the chunk (through a local: the stores below
  // could alias the render record's fields).
  float* const rowValues = mTerms.controllerValues;
  auto publish = [&](std::int32_t j, float value) {
    if (rowValues)
      rowValues[first + j] = value;
    else if (info->rowValues && first + j >= 0 && first + j < info->rowCount)
      info->rowValues[first + j] = value;
  };
  // All four resting on the channel's values, the usual case, with their rows and current values:
  // what the held case below does for each, four at a time.
  const AM_Vec4 held = AM_Vec4::loadUnaligned(ch.controllers);
  if (mTerms.controllersExist &&
      laneMask((held == AM_Vec4::loadUnaligned(v.controllers)) &
               (held >= AM_Vec4(0.f, -1.f, 0.f, 0.f)) & (held <= AM_Vec4(1.f))) == 0xF) {
    for (std::int32_t j = 0; j < 4; ++j) {
      const AM_Vec4 four(held[j]);
      float* row = mTerms.controllerRows[j] + 4 * offset;
      for (std::int32_t k = 0; k < steps; k += 4) four.storeUnaligned(row + k);
    }
    held.storeUnaligned(v.controllers);
    AM_Vec4().storeUnaligned(ch.slopes);
    held.storeUnaligned(rowValues + first);
    return;
  }
  for (std::int32_t j = 0; j < 4; ++j) {
    const float lower = j == 1 ? -1.f : 0.f;
    float current = v.controllers[j];
    // A controller that rests on the channel's value (inside its range, so a number) holds it:
    // what the steps below come to then, without their tests.
    if (const float held = ch.controllers[j]; held == current && held >= lower && held <= 1.f) {
      if (float* row = mTerms.controllerRows[j]) {
        const AM_Vec4 four(held);
        for (std::int32_t k = 0; k < steps; k += 4) four.storeUnaligned(row + 4 * offset + k);
      }
      v.controllers[j] = held;
      ch.slopes[j] = 0.f;
      publish(j, held);
      continue;
    }
    // Every smoothing mode lands on a finite target inside the range: a value that is no
    // number would stay in the wheel and the voice for good.
    float target = ch.controllers[j];
    if (!std::isfinite(target)) target = std::isfinite(current) ? current : 0.f;
    target = std::clamp(target, lower, 1.f);
    if (!std::isfinite(current)) current = target;
    float slope = std::isfinite(ch.slopes[j]) ? ch.slopes[j] : 0.f;
    const float e = target - current;
    if (e == 0.f || std::fabs(e) < kSnap) {
      current = target;
      slope = 0.f;
    } else if (mTerms.smoothing == 2) {
      float f = 0.f;
      if (!AM_SmoothSlope::of(e, info->samplePeriod, f)) f = e / float(steps);
      if (std::fabs(f) > std::fabs(slope)) slope = f;
      const float end = current + slope * float(steps);
      const bool reaches = e > 0.f ? end >= target : end <= target;
      if (reaches && end != target) slope = e / float(steps);
    } else if (mTerms.smoothing == 1) {
      slope = 0.3f * e / float(steps);
    } else {
      slope = e / float(steps);
    }
    float* row = mTerms.controllerRows[j];
    float* values = row ? row + 4 * offset : nullptr;
    if (slope == 0.f) {
      if (values) {
        const AM_Vec4 held(current);
        for (std::int32_t k = 0; k < steps; k += 4) held.storeUnaligned(values + k);
      }
    } else {
      for (std::int32_t group = 0; group < count * 4; group += 4) {
        if (current + 4.f * slope > 1.f) {
          current = 1.f;
          slope = 0.f;
        } else if (current + 4.f * slope < lower) {
          current = lower;
          slope = 0.f;
        }
        for (std::int32_t i = 0; i < 4; ++i)
          if (values) values[group + i] = current + float(i + 1) * slope;
        current = std::min(current + 4.f * slope, 1.f);
      }
    }
    if (std::fabs(target - current) < kSnap) {
      current = target;
      slope = 0.f;
    }
    v.controllers[j] = current;
    ch.slopes[j] = slope;
    publish(j, current);
  }
}

void AM_VoiceCircuit::fillSources(voiceData& v, std::int32_t offset, std::int32_t count, bool idle,
                                  AM_ProcessInfo* info) {
  // A whole chunk (nearly every span), or the one or two units of a host's 16- or 32-frame block,
  // with its length known to the compiler, which then writes each row's values without a loop.
  if (count == AM_Chunk::kUnits)
    fillSourcesOf<AM_Chunk::kUnits>(v, offset, count, idle, info);
  else if (count == 1)
    fillSourcesOf<1>(v, offset, count, idle, info);
  else if (count == 2)
    fillSourcesOf<2>(v, offset, count, idle, info);
  else
    fillSourcesOf<0>(v, offset, count, idle, info);
}

void AM_VoiceCircuit::takeSourceTerms(const AM_ProcessInfo& info) {
  const Parameters* p = parameters();
  if (!p) return;
  SourceTerms& t = mTerms;
  // A host's 16-frame blocks run four chunks where 64-frame blocks run one: the last chunk's terms
  // stand while no parameter was written (the count taken before the values) and the render
  // record's rows, sources and smoothing are the same. Set-up and reset, which write the
  // circuit's record without counting, take them again (mTermsTaken).
  const std::uint32_t changes = info.parameterChanges();
  const std::int32_t smoothing = info.smoothingMode();
  if (mTermsTaken && changes == mTermsChanges && &info == mTermsInfo && smoothing == t.smoothing &&
      info.rowCount == mTermsRowCount && info.modulationBuffers == mTermsBuffers &&
      info.rowValues == mTermsRowValues && info.modSourceCount == mTermsSourceCount &&
      mModSourceCount == mTermsOwnCount)
    return;
  mTermsTaken = true;
  mTermsChanges = changes;
  mTermsInfo = &info;
  mTermsRowCount = info.rowCount;
  mTermsBuffers = info.modulationBuffers;
  mTermsRowValues = info.rowValues;
  mTermsSourceCount = info.modSourceCount;
  mTermsOwnCount = mModSourceCount;
  t.firstOwn = PA::loadInt(&p->firstSource);
  t.ownSources = std::min(mModSourceCount, std::int32_t(8));
  const bool ownRowsExist =
      info.modulationBuffers && t.firstOwn >= 0 && t.firstOwn + t.ownSources <= info.rowCount;
  t.ownRows = ownRowsExist ? info.modulationBuffers + std::size_t(t.firstOwn) * AM_Chunk::kRowValues
                           : nullptr;
  t.ownPublished =
      info.rowValues && ownRowsExist && t.firstOwn + t.ownSources <= voiceData::kSourceSlots;
  t.sources = std::min(info.modSourceCount, std::int32_t(voiceData::kSourceSlots));
  t.firstLater = std::max(t.firstOwn + mModSourceCount, std::int32_t(0));
  t.laterEnd = info.rowValues ? std::min(t.sources, info.rowCount) : 0;
  t.controllerRow = PA::loadInt(&p->modWheelSource);
  for (std::int32_t j = 0; j < 4; ++j)
    t.controllerRows[j] = AM_Chunk::row(&info, t.controllerRow + j);
  t.controllerValues =
      info.rowValues && t.controllerRow >= 0 && t.controllerRow + 4 <= info.rowCount
          ? info.rowValues
          : nullptr;
  t.controllersExist = t.controllerValues && t.controllerRows[0] && t.controllerRows[1] &&
                       t.controllerRows[2] && t.controllerRows[3];
  t.bendUp = float(VCP::bendRangeSemitones(PA::loadInt(&p->bendUp))) / 64.f;
  t.bendDown = float(VCP::bendRangeSemitones(PA::loadInt(&p->bendDown))) / 64.f;
  t.fine = PA::loadFloat(&p->fineTune) / 100.f / 64.f;
  t.keep = 1.f - PA::loadFloat(&p->glideRange) / 100.f;
  const float glide = PA::loadFloat(&p->glide);
  t.glide = glide / 100.f;
  t.glideSum = (PA::loadFloat(&p->glide2) + glide) / 100.f;
  t.glideMode = PA::loadInt(&p->glideMode);
  t.smoothing = smoothing;
  t.pressureLimit = t.smoothing == 0 ? 0.01f : t.smoothing == 1 ? 0.0015f : 0.0004f;
}

void AM_VoiceCircuit::planLaterFills(const AM_ProcessInfo& info) {
  const Parameters* p = parameters();
  if (!p) {
    mLaterFillCount = 0;
    mLaterFillMask = 0;
    return;
  }
  // The later per-voice modules' sources whose rows are in use: sources firstLater ..
  // min(sources, 47) - 1 with their bit (the usage words read once for the chunk's voices).
  const std::int32_t sources = std::min(info.modSourceCount, std::int32_t(voiceData::kSourceSlots));
  const std::int32_t firstLater =
      std::max(PA::loadInt(&p->firstSource) + mModSourceCount, std::int32_t(0));
  const std::int32_t lastLater = std::min(sources, kHighestUsageSource + 1);
  std::uint64_t fills = 0;
  if (firstLater < lastLater)
    fills = sourcesInUse(info) & (~std::uint64_t(0) << firstLater) &
            (lastLater >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << lastLater) - 1);
  // The same sources in the same buffers have the same rows: kept from the last chunk.
  if (fills == mLaterFillMask && info.modulationBuffers == mLaterFillBuffers &&
      info.rowCount == mLaterFillRowCount)
    return;
  mLaterFillMask = fills;
  mLaterFillBuffers = info.modulationBuffers;
  mLaterFillRowCount = info.rowCount;
  mLaterFillCount = 0;
  for (; fills != 0; fills &= fills - 1) {
    const std::int32_t source = std::countr_zero(fills);
    if (float* row = AM_Chunk::row(&info, source)) mLaterFills[mLaterFillCount++] = {source, row};
  }
}

template <std::int32_t kCount>
void AM_VoiceCircuit::fillSourcesOf(voiceData& v, std::int32_t offset, std::int32_t spanCount,
                                    bool idle, AM_ProcessInfo* info) {
  const std::int32_t count = kCount > 0 ? kCount : spanCount;
  const Parameters* p = parameters();
  const SourceTerms& t = mTerms;
  ChannelState& ch = mChannels[v.channel & 15];
  const std::int32_t steps = 4 * count;
  const float keep = t.keep;

  if (mPlayMode == kDuo && !idle) {
    std::int32_t low = 0;
    std::int32_t high = 0;
    const std::int32_t previousA = v.duoKeyA;
    const std::int32_t previousB = v.duoKeyB;
    if (findHeldRange(v.channel, low, high)) {
      v.duoKeyA = low;
      v.duoKeyB = high;
    }
    v.pitchA = getTunedPitch(v.duoKeyA, v.voiceIndex, v.channel);
    v.pitchB = getTunedPitch(v.duoKeyB, v.voiceIndex, v.channel);
    if (v.duoKeyA != previousA) {
      v.glideProgressA = 0.f;
      v.glideStartA = ch.lastGlideA + (v.pitchA - ch.lastGlideA) * keep;
    }
    if (v.duoKeyB != previousB) {
      v.glideProgressB = 0.f;
      v.glideStartB = ch.lastGlideB + (v.pitchB - ch.lastGlideB) * keep;
    }
  }

  smoothControllers(v, offset, count, info);

  const std::int32_t stackIndex = std::clamp(v.stackIndex, std::int32_t(0), kMaxVoices - 1);
  const float stackDetune = PA::loadFloat(&p->voiceDetune[stackIndex]);
  const float detune = mModSourceCount > 5 ? stackDetune : 0.f;

  // Glide positions ("KeyFollow" units) at the start of the span and per value.
  auto glide = [&](float pitch, float start, float& progress, float& lastPitch, float g,
                   float& position, float& increment) {
    const float target = (pitch + detune - 64.f) / 64.f;
    position = target;
    increment = 0.f;
    if (idle || progress >= 1.f) return;
    if (!(g > 0.f)) {
      progress = 1.f;
      lastPitch = pitch;
      return;
    }
    const float from = (start + stackDetune - 64.f) / 64.f;
    // Progress per 16-frame unit: what a chunk of 64 frames advances, so that the glide takes
    // the same time whatever the host's block size.
    float rate = ModeScales::kGlideFullSeconds * info->samplePeriod / (g * g * g);
    if (t.glideMode == 1 && target != from) rate /= std::fabs(target - from) * 16.f / 3.f;
    position = from + (target - from) * progress;
    const float next = std::min(1.f, progress + float(count) * rate);
    increment = (from + (target - from) * next - position) / float(steps);
    progress = next;
    if (ch.lastVoice == v.voiceIndex) lastPitch = start + (pitch - start) * next;
  };
  float factor = 1.f;
  if (p->glideTable && p->glideTableCount > 0)
    factor = 1.f + 0.9f * p->glideTable[v.voiceIndex % p->glideTableCount];
  float positionA = 0.f;
  float incrementA = 0.f;
  float positionB = 0.f;
  float incrementB = 0.f;
  glide(v.pitchA, v.glideStartA, v.glideProgressA, ch.lastGlideA, t.glide * factor, positionA,
        incrementA);
  glide(v.pitchB, v.glideStartB, v.glideProgressB, ch.lastGlideB,
        std::max(0.f, t.glideSum * factor), positionB, incrementB);

  const std::int32_t firstOwn = t.firstOwn;
  const std::int32_t ownSources = t.ownSources;
  // The own sources' rows and values, bounds checked once for the chunk when they all exist
  // (through locals: the stores below could alias the render record's fields).
  float* const rowValues = info->rowValues;
  float* const ownRows = t.ownRows;
  const bool ownPublished = t.ownPublished;
  auto own = [&](std::int32_t n) -> float* {
    if (ownRows) return ownRows + std::size_t(n) * AM_Chunk::kRowValues + 4 * offset;
    float* row = sourceRow(info, firstOwn + n);
    return row ? row + 4 * offset : nullptr;
  };
  // A row's `steps` values (a multiple of 4: four per 16-frame unit) all set to one value, four
  // at a time.
  auto fill = [=](float* values, float value) {
    const AM_Vec4 four(value);
    for (std::int32_t k = 0; k < steps; k += 4) four.storeUnaligned(values + k);
  };
  auto publish = [&](std::int32_t n, float first) {
    const std::int32_t source = firstOwn + n;
    if (ownPublished) {
      rowValues[source] = first;
      v.sourceValues[source] = first;
      return;
    }
    if (info->rowValues && source >= 0 && source < info->rowCount) info->rowValues[source] = first;
    if (source >= 0 && source < voiceData::kSourceSlots) v.sourceValues[source] = first;
  };

  // "Gate": the level squared, falling by the step per value.
  if (ownSources > kGateSource) {
    float* values = own(kGateSource);
    const float first = v.gateLevel * v.gateLevel;
    // A held gate (no step, a level above 0) stays where it is: the square in every value.
    if (v.gateStep == 0.f && v.gateLevel > 0.f) {
      if (values) fill(values, first);
    } else if (v.gateStep == 0.f && v.gateLevel == 0.f) {
      // A closed gate (an idle voice's) stays closed: zeros, and the level and step at +0 as
      // the steps below leave them.
      if (values) fill(values, 0.f);
      v.gateLevel = 0.f;
      v.gateStep = 0.f;
    } else {
      for (std::int32_t k = 0; k < steps; ++k) {
        if (values) values[k] = v.gateLevel * v.gateLevel;
        v.gateLevel -= v.gateStep;
        if (v.gateLevel <= 0.f) {
          v.gateLevel = 0.f;
          v.gateStep = 0.f;
        }
      }
    }
    publish(kGateSource, first);
    const std::int32_t gateSource = firstOwn + kGateSource;
    if (gateSource >= 0 && gateSource < AM_ProcessInfo::kActivitySlots)
      info->sourceActivity[gateSource] = v.releaseCountdown > 0 ? 1 : 0;
  }
  if (ownSources > kVelocitySource) {
    if (float* values = own(kVelocitySource)) fill(values, v.velocity);
    publish(kVelocitySource, v.velocity);
  }
  if (ownSources > kPressureSource) {
    const std::int32_t key = std::clamp(v.keyA, std::int32_t(0), kKeys - 1);
    const float limit = t.pressureLimit;
    if (!std::isfinite(v.pressure)) v.pressure = 0.f;
    const float pressure = ch.polyPressure[key];
    const float step = std::isfinite(pressure)
                           ? std::clamp((pressure - v.pressure) / float(steps), -limit, limit)
                           : 0.f;
    float* values = own(kPressureSource);
    const float first = v.pressure + step;
    if (step == 0.f) {
      // At its target: one step of zero (which may turn a -0 into +0) and every value the same.
      v.pressure = first;
      if (values) fill(values, first);
    } else {
      for (std::int32_t k = 0; k < steps; ++k) {
        v.pressure += step;
        if (values) values[k] = v.pressure;
      }
    }
    publish(kPressureSource, first);
  }
  const float* bendValues = t.controllerRows[1];
  const float bend = v.controllers[1] < 0.f ? t.bendDown : t.bendUp;
  const float fine = t.fine;
  // bend x wheel + position + increment x (k + 1) + fine for value k, four values at a time in
  // the same order of operations.
  auto keyFollow = [&](std::int32_t n, float position, float increment) {
    float* values = own(n);
    const AM_Vec4 held(v.controllers[1]);
    auto valuesAt = [&](std::int32_t k, AM_Vec4 index) {
      const AM_Vec4 wheel = bendValues ? AM_Vec4::loadUnaligned(bendValues + 4 * offset + k) : held;
      return AM_Vec4(bend) * wheel + AM_Vec4(position) + AM_Vec4(increment) * index + AM_Vec4(fine);
    };
    // k + 1 .. k + 4 as floats, counted up four at a time (whole numbers, so exactly).
    AM_Vec4 index(1.f, 2.f, 3.f, 4.f);
    const float first = valuesAt(0, index)[0];
    for (std::int32_t k = 0; k < steps; k += 4) {
      if (values) valuesAt(k, index).storeUnaligned(values + k);
      index = index + AM_Vec4(4.f);
    }
    publish(n, first);
  };
  if (ownSources > kKeyFollowSource) keyFollow(kKeyFollowSource, positionA, incrementA);
  if (ownSources > kKeyFollow2Source) keyFollow(kKeyFollow2Source, positionB, incrementB);
  if (ownSources > kAlternateSource) {
    const float constants[3] = {v.alternate, v.random, v.stackVoice};
    for (std::int32_t n = kAlternateSource; n < ownSources; ++n) {
      const float value = constants[n - kAlternateSource];
      if (float* values = own(n)) fill(values, value);
      publish(n, value);
    }
  }

  // The later per-voice modules' sources carry this voice's values.
  const std::int32_t firstLater = t.firstLater;
  if (t.laterEnd > firstLater)
    std::memcpy(rowValues + firstLater, v.sourceValues + firstLater,
                sizeof(float) * std::size_t(t.laterEnd - firstLater));
  for (std::int32_t s = std::max(firstLater, kHighestUsageSource + 1); s < t.sources; ++s)
    mNotices.note(AM_VoiceNotice::kNoActivityStatus, s);
  // Only the rows in use are filled (planned once per chunk by planLaterFills).
  for (std::int32_t i = 0; i < mLaterFillCount; ++i)
    fill(mLaterFills[i].row + 4 * offset, v.sourceValues[mLaterFills[i].source]);

  info->lastKey = v.note().keyA;
  info->lastVelocity = std::int32_t(v.velocity * 127.f);
}
