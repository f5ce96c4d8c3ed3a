#include "AM_SimpleVoiceMixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "AM_ChunkSpan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"
#include "AM_VectorLevel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace PA = AM_ParameterAccess;

namespace {

constexpr std::int32_t kAttackSmoothIndex = 8;

constexpr ParameterSpec kRows[AM_SimpleVoiceMixer::kParameterCount] = {
    {"Pan", "Pan", k_float, -100.f, 100.f, 0.f, 0xF},
    {"Vol", "Volume", k_float, 0.f, 100.f, 30.f, 0xF},
    {"Gate", "Gate", k_int, 0.f, 0.f, 0.f, 0x10110},
    {"VCA", "VCA", k_int, 0.f, 0.f, 0.f, 0x500010},
    {"ModSrc", "Modulation", k_int, 0.f, 0.f, 0.f, 0x10, "ModDpt"},
    {"ModDpt", "ModDepth", k_float, -100.f, 100.f, 0.f, 0xF},
    {"PanSrc", "PanModulation", k_int, 0.f, 0.f, 0.f, 0x10, "PanDpt"},
    {"PanDpt", "PanModDepth", k_float, -100.f, 100.f, 0.f, 0xF},
    {"AttS", "AttackSmooth", k_int, 0.f, 1.f, 1.f, 0},
};

// Built once, on whichever thread asks first.
const ParameterInfo* mixerTable() {
  static const struct Table {
    ParameterInfo rows[AM_SimpleVoiceMixer::kParameterCount];
    Table() {
      for (std::int32_t k = 0; k < AM_SimpleVoiceMixer::kParameterCount; ++k)
        rows[k] = parameterInfoFrom(kRows[k]);
    }
  } instance;
  return instance.rows;
}

const ValueName* offOnNames() {
  static const ValueName names[2] = {{"off"}, {"on"}};
  return names;
}

// Whether a gain line that moves by `step` per frame stays on `gain` for the four frames of a
// control value, bit for bit: the step is below half the gain's last bit (the gains stall short
// of their targets so), and the smaller steps of the line's first three frames round back too.
bool lineStaysOn(float gain, float step) {
  return std::bit_cast<std::uint32_t>(gain + 4.f * step) == std::bit_cast<std::uint32_t>(gain);
}

// Whether an amplitude line stays on `amplitude` through a call whose targets all compared
// equal to it (onTargets, every lane true): then each step 0.25 (target - amplitude) is +0 or
// -0 and the line's values, amplitude + n x step, are the amplitude's bits. Not so for an
// infinite amplitude (its step is no number) or -0 (the line gives +0).
bool amplitudeRests(float amplitude, AM_Vec4 onTargets) {
  return laneMask(onTargets) == 0xF && std::isfinite(amplitude) &&
         !(amplitude == 0.f && std::signbit(amplitude));
}

#if defined(__x86_64__)
// A mono voice's span (whole 16-frame units) mixed eight frames at a time: the same multiplies
// and adds, in the same order per frame, as the four-frame loop (no contraction), so the same
// bits.
[[gnu::target("avx")]] void mixMonoWide(float* in, float* outLeft, float* outRight,
                                        const float* gainsLeft, const float* gainsRight,
                                        std::int32_t frames) {
  const __m256 zero = _mm256_setzero_ps();
  for (std::int32_t f = 0; f < frames; f += 8) {
    const __m256 x = _mm256_loadu_ps(in + f);
    _mm256_storeu_ps(outLeft + f, _mm256_add_ps(_mm256_loadu_ps(outLeft + f),
                                                _mm256_mul_ps(_mm256_loadu_ps(gainsLeft + f), x)));
    _mm256_storeu_ps(outRight + f,
                     _mm256_add_ps(_mm256_loadu_ps(outRight + f),
                                   _mm256_mul_ps(_mm256_loadu_ps(gainsRight + f), x)));
    _mm256_storeu_ps(in + f, zero);
  }
}
#endif

}  // namespace

AM_SimpleVoiceMixer::AM_SimpleVoiceMixer(AM_AudioMan* engine, const char* name)
    : AM_AudioObject(engine, name) {
  mParameterCount = kParameterCount;
  setMessageMask(messageMask() | k_typeAudioModule | k_typeGateChain);
}

AM_SimpleVoiceMixer::~AM_SimpleVoiceMixer() = default;

std::int32_t AM_SimpleVoiceMixer::getDataBlockSize() { return std::int32_t(sizeof(Voice)); }

std::int32_t AM_SimpleVoiceMixer::getParameterStructSize() {
  return std::int32_t(sizeof(Parameters));
}

std::optional<ParameterInfo> AM_SimpleVoiceMixer::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  return mixerTable()[localIndex];
}

std::int32_t AM_SimpleVoiceMixer::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  if (localIndex == kAttackSmoothIndex) {
    names = ValueNameView(offOnNames()[0].text, sizeof(ValueName), 2);
    return 2;
  }
  names = ValueNameView();
  return 0;
}

void* AM_SimpleVoiceMixer::getParameterPointer(std::int32_t localIndex) {
  auto* p = static_cast<Parameters*>(mParameterStruct);
  if (!p) return nullptr;
  switch (localIndex) {
    case 0:
      return &p->pan;
    case 1:
      return &p->volume;
    case 2:
      return &p->gate;
    case 3:
      return &p->vca;
    case 4:
      return &p->modSource;
    case 5:
      return &p->modDepth;
    case 6:
      return &p->panSource;
    case 7:
      return &p->panDepth;
    case kAttackSmoothIndex:
      return &p->attackSmooth;
    default:
      return nullptr;
  }
}

void AM_SimpleVoiceMixer::parameterChanged(std::int32_t& localIndex, float& value,
                                           float& sampleRate) {
  (void)sampleRate;
  if (localIndex < 2 || localIndex > 4) return;
  void* location = getParameterPointer(localIndex);
  if (location) PA::storeInt(location, std::int32_t(std::round(value)));
}

AM_ProcessProc AM_SimpleVoiceMixer::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return mMode == 2 ? &AM_SimpleVoiceMixer::mixStereoVoice : &AM_SimpleVoiceMixer::mixMonoVoice;
}

AM_SimpleVoiceMixer::Voice* AM_SimpleVoiceMixer::voiceBlock(std::int32_t voice) {
  return static_cast<Voice*>(getVoiceData(voice));
}

void AM_SimpleVoiceMixer::reset() {
  // The audio thread may be inside a procedure for any voice: each voice takes the reset over
  // at its own next call.
  mReset.request();
}

void AM_SimpleVoiceMixer::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  mDerived.valid = false;
  mWideMix = AM_Platform::vectorLevel() == AM_Platform::VectorLevel::kAvx2;
  if (Voice* voice = static_cast<Voice*>(getDataBlock(0))) {
    std::memset(static_cast<void*>(voice), 0, sizeof(Voice));
    voice->startPending = 1;
    voice->resetTaken = mReset.current();
  }
  if (auto* p = static_cast<Parameters*>(mParameterStruct)) {
    PA::storeInt(&p->outputChannel, mOutputChannelWord);
    PA::storeInt(&p->channelNeed, mChannelCount);
    PA::storeInt(&p->inputOffset, mInputOffset);
    PA::storeInt(&p->panDepthIsPosition, mPanDepthIsPosition ? 1 : 0);
  }
}

void AM_SimpleVoiceMixer::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  (void)info;
  Voice* block = voiceBlock(event.voice);
  if (!block) return;
  if (event.gate == AM_GateEvent::kStart) {
    block->startPending = 1;
    block->fadeCounter = 0;
  } else if (event.gate == AM_GateEvent::kFastRelease) {
    block->fadeCounter = kFadeUnits;
    block->fadeGain = 1.f;
  }
}

void AM_SimpleVoiceMixer::linkPrimary(std::int32_t inputOffset, AM_SimpleVoiceMixer* primary) {
  mInputOffset = inputOffset;
  mPrimary = primary;
}

void* AM_SimpleVoiceMixer::getPrimaryParameterBlock() const {
  return mPrimary ? mPrimary->getParameterStruct() : nullptr;
}

std::int32_t AM_SimpleVoiceMixer::getAttackSmoothing() const {
  const auto* p =
      static_cast<const Parameters*>(mPrimary ? mPrimary->mParameterStruct : mParameterStruct);
  return p ? PA::loadInt(&p->attackSmooth) : 1;
}

void AM_SimpleVoiceMixer::mixMonoVoice(std::int32_t* offset, std::int32_t* count,
                                       CircuitEntry* entry, AM_ProcessInfo* info) {
  mixVoice(*offset, *count, entry, info, false);
}

void AM_SimpleVoiceMixer::mixStereoVoice(std::int32_t* offset, std::int32_t* count,
                                         CircuitEntry* entry, AM_ProcessInfo* info) {
  mixVoice(*offset, *count, entry, info, true);
}

void AM_SimpleVoiceMixer::mixVoice(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                                   AM_ProcessInfo* info, bool stereo) {
  if (!entry || !info || !prepareMix(offset, count, *entry, *info, stereo)) return;
  applyMix(AM_ChunkSpan(info, offset, count), *static_cast<Voice*>(entry->dataBlock),
           static_cast<AM_SimpleVoiceMixer*>(entry->module)->mWideMix);
}

void AM_SimpleVoiceMixer::prepareVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                                       AM_ProcessInfo& info) {
  prepareMix(offset, count, entry, info, mMode == 2);
}

void AM_SimpleVoiceMixer::finishVoice(std::int32_t offset, std::int32_t count, CircuitEntry& entry,
                                      AM_ProcessInfo& info) {
  auto* voice = static_cast<Voice*>(entry.dataBlock);
  if (voice) applyMix(AM_ChunkSpan(&info, offset, count), *voice, mWideMix);
}

bool AM_SimpleVoiceMixer::prepareMix(std::int32_t offset, std::int32_t count, CircuitEntry& e,
                                     AM_ProcessInfo& i, bool stereo) {
  // A whole chunk (nearly every call), or the span of a 16- or 32-frame host block: its lines
  // without a loop counter to test.
  if (offset == 0 && count == AM_Chunk::kUnits)
    return prepareMixOf<AM_Chunk::kUnits>(0, AM_Chunk::kUnits, e, i, stereo);
  if (offset >= 0 && offset + count <= AM_Chunk::kUnits) {
    if (count == 1) return prepareMixOf<1>(offset, 1, e, i, stereo);
    if (count == 2) return prepareMixOf<2>(offset, 2, e, i, stereo);
  }
  return prepareMixOf<0>(offset, count, e, i, stereo);
}

template <std::int32_t kUnits>
bool AM_SimpleVoiceMixer::prepareMixOf(std::int32_t offset, std::int32_t count, CircuitEntry& e,
                                       AM_ProcessInfo& i, bool stereo) {
  constexpr bool kWholeChunk = kUnits == AM_Chunk::kUnits;
  if constexpr (kWholeChunk) offset = 0;
  if constexpr (kUnits > 0) count = kUnits;
  CircuitEntry* entry = &e;
  AM_ProcessInfo* info = &i;
  auto* mixer = static_cast<AM_SimpleVoiceMixer*>(entry->module);
  auto* voice = static_cast<Voice*>(entry->dataBlock);
  const auto* p = static_cast<const Parameters*>(entry->parameterBlock);
  if (!mixer || !voice || !p) return false;
  if (mixer->mReset.take(voice->resetTaken)) {
    voice->startPending = 1;
    voice->fadeCounter = 0;
  }
  const AM_ChunkSpan span(info, offset, count);
  const std::int32_t steps = kUnits > 0 ? 4 * kUnits : span.controls();
  const std::int32_t frames = kUnits > 0 ? kUnits * AM_Chunk::kUnitFrames : span.frames();

  Derived& derived = mixer->mDerived;
  if (!(entry->flags & k_entryParametersKept) || !derived.valid || derived.stereo != stereo ||
      derived.inputChannel != entry->inputChannel)
    derived = derive(*p, *info, stereo, entry->inputChannel);
  const std::int32_t modSource = derived.modSource;
  const float modDepth = derived.modDepth;
  const std::int32_t inputOffset = derived.inputOffset;
  const std::int32_t source = derived.source;
  float targetLeft = derived.targetLeft;
  float targetRight = derived.targetRight;
  if (!derived.fixedPosition) {
    const float position = std::clamp(
        derived.pan + derived.panDepth * span.rowValue(derived.panSource, 0), -100.f, 100.f);
    const float right = 0.005f * position + 0.5f;
    targetRight = std::sqrt(right) * derived.level;
    targetLeft = std::sqrt(1.f - right) * derived.level;
  }

  bool immediate = false;
  if (voice->startPending) {
    entry->flags &= ~k_entryVoiceEnded;
    voice->gainLeft = 0.f;
    voice->gainRight = 0.f;
    voice->amplitude = 0.f;
    if (!stereo) voice->fadeCounter = 0;
    immediate = mixer->getAttackSmoothing() != 1;
    voice->attackRamp = 0.f;
  }

  bool carried = true;
  if (inputOffset != 0) {
    carried = (entry->flags & k_entryVoiceEnded) != 0;
    entry->flags &= ~k_entryVoiceEnded;
  }

  // The VCA row is read where it is (nothing below writes rows); a row the engine does not have
  // reads as silence.
  alignas(16) static constexpr float kSilence[AM_Chunk::kRowValues] = {};
  const float* vcaRow = span.row(source);
  const float* vcaValues = vcaRow ? vcaRow : kSilence;
  const float* amplitudes = vcaValues;
  if (voice->fadeCounter != 0) {
    voice->fadeCounter -= count;
    const bool ended = voice->fadeCounter <= 0;
    if (ended) {
      entry->flags |= k_entryVoiceEnded;
      // An ended fade stays below 0, so that later calls keep the voice silent until its next
      // start (a counter of exactly 0 would let the source through again); bounded so that it
      // never wraps.
      voice->fadeCounter = std::clamp(voice->fadeCounter, -kFadeUnits, -1);
    }
    const float g0 = voice->fadeGain;
    // The last step lands on 0 exactly: the sum of the steps leaves a rounding residue.
    const float g1 = ended ? 0.f : std::max(0.f, g0 - float(count) / float(kFadeUnits));
    for (std::int32_t j = 0; j < steps; ++j) {
      voice->fadeGain = g0 + float(j + 1) * (g1 - g0) / float(steps);
      voice->fadedVca[j] = voice->fadeGain * vcaValues[j] * voice->fadeGain;
    }
    amplitudes = voice->fadedVca;
  }

  const bool inactive =
      source < 0 || source >= AM_ProcessInfo::kActivitySlots || info->sourceActivity[source] == 0;
  if (carried && inactive) entry->flags |= k_entryVoiceEnded;

  float deltaLeft = 0.f;
  float deltaRight = 0.f;
  if (immediate) {
    voice->gainLeft = targetLeft;
    voice->gainRight = targetRight;
    voice->amplitude =
        steps > 0 ? (modDepth * span.rowValue(modSource, 0) + 1.f) * amplitudes[0] : 0.f;
    voice->attackRamp = 1.f;
  } else if (frames > 0) {
    deltaLeft = (targetLeft - voice->gainLeft) / float(frames);
    deltaRight = (targetRight - voice->gainRight) / float(frames);
  }
  if (span.empty()) {
    voice->startPending = 0;
    return false;
  }

  voice->mixInput[0] = derived.input[0];
  voice->mixInput[1] = derived.input[1];
  voice->mixOutput[0] = derived.output[0];
  voice->mixOutput[1] = derived.output[1];
  const bool channelsExist = derived.channelsExist;

  const bool withRamp = voice->attackRamp < 1.f;
  float amplitude = voice->amplitude;
  float gainLeft = voice->gainLeft;
  float gainRight = voice->gainRight;
  float ramp = voice->attackRamp;
  float* mixLeft = voice->mixGain[0] + span.firstFrame();
  float* mixRight = voice->mixGain[1] + span.firstFrame();
  // Four frames per control value: the lines of amplitude, gains and attack ramp at frames
  // 1 .. 4 after the last value (each line's last lane is where the next starts). The gains are
  // 16-byte aligned, and so is every 4 frames.
  const AM_Vec4 n(1.f, 2.f, 3.f, 4.f);
  const AM_Vec4 rampSteps = n * AM_Vec4(1.f / 64.f);
  const AM_Vec4 one(1.f);
  const AM_Vec4 lineLeft = n * AM_Vec4(deltaLeft);
  const AM_Vec4 lineRight = n * AM_Vec4(deltaRight);
  const float* modValues = span.row(modSource);
  // The amplitude's targets, four control values at a time (the line below needs them one by
  // one, each step starting where the last ended).
  alignas(16) float targets[AM_Chunk::kRowValues];
  // Whether every target is the amplitude itself (compared on the way).
  const AM_Vec4 resting(amplitude);
  AM_Vec4 onTargets = resting == resting;
  for (std::int32_t j = 0; j < steps; j += 4) {
    const AM_Vec4 mod = modValues ? AM_Vec4::loadUnaligned(modValues + j) : AM_Vec4();
    const AM_Vec4 target = (AM_Vec4(modDepth) * mod + one) * AM_Vec4::loadUnaligned(amplitudes + j);
    target.store(targets + j);
    onTargets = onTargets & (target == resting);
  }
  // The amplitude's line at control value j: a quarter of the way to its target per frame.
  auto amplitudeLine = [&](std::int32_t j) {
    const float delta = 0.25f * (targets[j] - amplitude);
    const AM_Vec4 a = AM_Vec4(amplitude) + n * AM_Vec4(delta);
    amplitude = amplitude + 4.f * delta;
    return a;
  };
  if (!withRamp && channelsExist && lineStaysOn(gainLeft, deltaLeft) &&
      lineStaysOn(gainRight, deltaRight)) {
    // Past the attack with the gains at rest (nearly every call): each frame's gains are the
    // gains themselves, and the lines below would give the same bits.
    const AM_Vec4 left(gainLeft);
    const AM_Vec4 right(gainRight);
    if (amplitudeRests(amplitude, onTargets)) {
      // The amplitude on every target too (a held level): each step is +0, so every frame's
      // gains are the gains times the amplitude, and the amplitude stays.
      const AM_Vec4 restingLeft = left * resting;
      const AM_Vec4 restingRight = right * resting;
      for (std::int32_t j = 0; j < steps; ++j) {
        restingLeft.store(mixLeft + 4 * j);
        restingRight.store(mixRight + 4 * j);
      }
    } else {
      for (std::int32_t j = 0; j < steps; ++j) {
        const AM_Vec4 a = amplitudeLine(j);
        (left * a).store(mixLeft + 4 * j);
        (right * a).store(mixRight + 4 * j);
      }
    }
  } else {
    for (std::int32_t j = 0; j < steps; ++j) {
      const AM_Vec4 a = amplitudeLine(j);
      const AM_Vec4 gl = AM_Vec4(gainLeft) + lineLeft;
      const AM_Vec4 gr = AM_Vec4(gainRight) + lineRight;
      gainLeft = gainLeft + 4.f * deltaLeft;
      gainRight = gainRight + 4.f * deltaRight;
      AM_Vec4 scaled = a;
      if (withRamp) {
        if (channelsExist) scaled = a * min(AM_Vec4(ramp) + rampSteps, one);
        const float next = ramp + 4.f / 64.f;
        ramp = next < 1.f ? next : 1.f;  // the line's last lane, as min() gives it
      }
      if (!channelsExist) continue;
      (gl * scaled).store(mixLeft + 4 * j);
      (gr * scaled).store(mixRight + 4 * j);
    }
  }
  voice->amplitude = amplitude;
  voice->gainLeft = gainLeft;
  voice->gainRight = gainRight;
  voice->attackRamp = ramp;
  voice->startPending = 0;
  const auto units = std::uint8_t(((1u << span.count()) - 1u) << span.offset());
  if (channelsExist)
    voice->mixUnits |= units;
  else
    voice->mixUnits &= std::uint8_t(~units);
  return channelsExist;
}

AM_SimpleVoiceMixer::Derived AM_SimpleVoiceMixer::derive(const Parameters& p,
                                                         const AM_ProcessInfo& info, bool stereo,
                                                         std::uint8_t inputChannel) {
  Derived d;
  d.valid = true;
  d.stereo = stereo;
  d.inputChannel = inputChannel;
  d.pan = PA::loadFloat(&p.pan);
  d.level = 0.01f * PA::loadFloat(&p.volume);
  const std::int32_t vca = PA::loadInt(&p.vca);
  d.modSource = PA::loadInt(&p.modSource);
  d.modDepth = 0.01f * PA::loadFloat(&p.modDepth);
  d.panSource = PA::loadInt(&p.panSource);
  d.panDepth = PA::loadFloat(&p.panDepth);
  d.outputChannel = PA::loadInt(&p.outputChannel);
  d.inputOffset = PA::loadInt(&p.inputOffset);
  d.fixedPosition = PA::loadInt(&p.panDepthIsPosition) != 0 && d.panSource == 0;
  if (d.fixedPosition) {
    const float right = 0.005f * std::clamp(d.panDepth, -100.f, 100.f) + 0.5f;
    d.targetRight = std::sqrt(right) * d.level;
    d.targetLeft = std::sqrt(1.f - right) * d.level;
  }
  d.source =
      (info.sourceListMap && vca >= 0 && vca < info.listSourceCount) ? info.sourceListMap[vca] : 0;
  const std::int32_t input = inputChannel + d.inputOffset;
  d.input[0] = AM_Chunk::channel(&info, input);
  d.input[1] = AM_Chunk::channel(&info, stereo ? input + 1 : input);
  d.output[0] = AM_Chunk::channel(&info, d.outputChannel);
  d.output[1] = AM_Chunk::channel(&info, d.outputChannel + 1);
  d.channelsExist = d.input[0] && d.input[1] && d.output[0] && d.output[1];
  if (!d.channelsExist) d.input[0] = d.input[1] = d.output[0] = d.output[1] = nullptr;
  return d;
}

void AM_SimpleVoiceMixer::applyMix(const AM_ChunkSpan& span, Voice& voice, bool wide) {
  if (span.offset() == 0 && span.count() == AM_Chunk::kUnits)
    applyMixOf<AM_Chunk::kUnits>(span, voice, wide);
  else if (span.count() == 1)
    applyMixOf<1>(span, voice, wide);
  else if (span.count() == 2)
    applyMixOf<2>(span, voice, wide);
  else
    applyMixOf<0>(span, voice, wide);
}

template <std::int32_t kUnits>
void AM_SimpleVoiceMixer::applyMixOf(const AM_ChunkSpan& span, Voice& voice, bool wide) {
  const auto units = std::uint8_t(((1u << span.count()) - 1u) << span.offset());
  if (span.empty() || (voice.mixUnits & units) != units) return;
  voice.mixUnits &= std::uint8_t(~units);
  // The units' bits are set only with every channel in place (prepareMixOf, this chunk).
  if (!voice.mixInput[0] || !voice.mixInput[1] || !voice.mixOutput[0] || !voice.mixOutput[1])
    return;
  float* inLeft = voice.mixInput[0] + span.firstFrame();
  float* inRight = voice.mixInput[1] + span.firstFrame();
  float* outLeft = voice.mixOutput[0] + span.firstFrame();
  float* outRight = voice.mixOutput[1] + span.firstFrame();
  const float* mixLeft = voice.mixGain[0] + span.firstFrame();
  const float* mixRight = voice.mixGain[1] + span.firstFrame();
  // Taken once: the stores below could alias the span.
  const std::int32_t frames = kUnits > 0 ? kUnits * AM_Chunk::kUnitFrames : span.frames();
#if defined(__x86_64__)
  if (wide && inLeft == inRight) {
    mixMonoWide(inLeft, outLeft, outRight, mixLeft, mixRight, frames);
    return;
  }
#else
  (void)wide;
#endif
  if (inLeft == inRight) {
    // A mono voice: its one channel read and cleared once (in the order of the loop below).
    for (std::int32_t f = 0; f < frames; f += 4) {
      const AM_Vec4 x = AM_Vec4::load(inLeft + f);
      (AM_Vec4::load(outLeft + f) + AM_Vec4::load(mixLeft + f) * x).store(outLeft + f);
      (AM_Vec4::load(outRight + f) + AM_Vec4::load(mixRight + f) * x).store(outRight + f);
      AM_Vec4().store(inLeft + f);
    }
    return;
  }
  for (std::int32_t f = 0; f < frames; f += 4) {
    const AM_Vec4 xl = AM_Vec4::load(inLeft + f);
    const AM_Vec4 xr = AM_Vec4::load(inRight + f);
    (AM_Vec4::load(outLeft + f) + AM_Vec4::load(mixLeft + f) * xl).store(outLeft + f);
    (AM_Vec4::load(outRight + f) + AM_Vec4::load(mixRight + f) * xr).store(outRight + f);
    AM_Vec4().store(inLeft + f);
    AM_Vec4().store(inRight + f);
  }
}
