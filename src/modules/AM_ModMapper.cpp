// AM_ModMapper: parameters, gates, the mapping procedure and the tap maps.
#include "AM_ModMapper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"
#include "AM_VoiceCircuit.h"
#include "ProcessRandom.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr std::uint32_t kStepsType = 0x904;  // a data block of the step values
constexpr ParameterSpec kModMapperRows[AM_ModMapper::kParameterCount] = {
    {"Mode", "Mode", k_int, 0.f, 3.f, 3.f, 0x0},
    {"MSrc", "MSrc", k_int, 0.f, 0.f, 0.f, 0x10},
    {"Stps", "Steps", kStepsType, 0.f, 512.f, 1.f, 0x80},
    {"Run", "Running", k_meter, 0.f, 127.f, 0.f, 0x0},
    {"Num", "Number", k_int, 0.f, 17.f, 17.f, 0x80},
};

const ValueName kModMapperModeNames[4] = {{"Key"}, {"Map Smooth"}, {"Map Quantise"}, {"Increment"}};
const ValueName kNumberNames[AM_ModMapper::kNumbers] = {
    {"2"},  {"3"},  {"4"},  {"5"},  {"6"},  {"7"},  {"8"},  {"9"},  {"10"},
    {"11"}, {"12"}, {"16"}, {"24"}, {"32"}, {"48"}, {"64"}, {"96"}, {"128"}};
constexpr std::int32_t kStepCounts[AM_ModMapper::kNumbers] = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                              11, 12, 16, 24, 32, 48, 64, 96, 128};

constexpr std::int32_t kOrder = 11;  // 2048 points
static_assert(1 << kOrder == AM_ModMapper::kTablePoints);

}  // namespace

AM_ModMapper::AM_ModMapper(AM_AudioMan* engine, const char* name) : AM_AudioObject(engine, name) {
  mParameterCount = kParameterCount;
  mChannelCount = 0;
  offerModSources(1);
  setMessageMask(messageMask() | k_typeModSource | k_typeGateChain);
}

AM_ModMapper::~AM_ModMapper() {
  for (float*& maps : mMaps) {
    if (maps) AM_TRACKED_FREE(maps);
    maps = nullptr;
  }
}

std::int32_t AM_ModMapper::stepCount(std::int32_t number) {
  return kStepCounts[std::clamp(number, std::int32_t(0), kNumbers - 1)];
}

// --- parameters ---------------------------------------------------------------------------

std::optional<ParameterInfo> AM_ModMapper::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  return staticParameterTable<kModMapperRows>()[localIndex];
}

std::int32_t AM_ModMapper::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  names = ValueNameView();
  if (localIndex == kMode) names = ValueNameView(kModMapperModeNames);
  if (localIndex == kNumber) names = ValueNameView(kNumberNames);
  return names.count();
}

void* AM_ModMapper::getParameterPointer(std::int32_t localIndex) {
  if (localIndex == kRunning) return &mRunningStep;
  Parameters* p = ownParameters();
  if (!p) return nullptr;
  switch (localIndex) {
    case kMode:
      return &p->mode;
    case kSource:
      return &p->source;
    case kSteps:
      return p->steps;
    case kNumber:
      return &p->number;
    default:
      return nullptr;
  }
}

float AM_ModMapper::runningStep() const { return PA::loadFloat(&mRunningStep); }

void AM_ModMapper::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)sampleRate;
  Parameters* p = ownParameters();
  if (!p) return;
  bool changed = false;
  if (localIndex == kSteps) {
    // Any thread sets the steps, the audio thread too (a MIDI program change): nobody waits.
    // Each step's last report is swapped atomically, so a change is seen by at least one setter.
    for (std::int32_t i = 0; i < kMaxSteps; ++i) {
      const float given = PA::loadFloat(&p->steps[i]);
      // Steps from a preset may be anything; the curve takes -1 .. 1 and never a non-number or a
      // denormal.
      float held = std::isnan(given) ? 0.f : std::clamp(given, -1.f, 1.f);
      if (std::fpclassify(held) == FP_SUBNORMAL) held = 0.f;
      if (held != given || std::isnan(given)) PA::storeFloat(&p->steps[i], held);
      const float before =
          std::atomic_ref<float>(mPreviousSteps[i]).exchange(held, std::memory_order_acq_rel);
      if (!(held == before)) changed = true;
    }
  } else if (localIndex == kNumber) {
    const std::int32_t number = std::isfinite(value) ? std::int32_t(value) : 0;
    changed = mLastNumber.exchange(number, std::memory_order_acq_rel) != number;
  }
  if (!changed) return;
  mChangeCount.fetch_add(1, std::memory_order_acq_rel);
  // While the engine engages everything runs on its thread: the maps are built right away. So
  // they are when a state comes in off the audio thread (a host's project, a preset): the drawn
  // wave of the new sound plays from its first block, also in an offline render that runs ahead
  // of the timer. Edits in between wait for the timer.
  AM_ParaMan* manager = mEngine ? mEngine->getParaMan() : nullptr;
  if (mEngine && (mEngine->engagePhase() == AM_AudioMan::kEngaging ||
                  (manager && manager->isLoadingState() && !AM_STD::isRealtimeThread())))
    rebuildTapMaps();
}

bool AM_ModMapper::runCommand(std::int32_t code) {
  if (code != kCommandRandomize) return false;
  randomizeSteps();
  return true;
}

void AM_ModMapper::randomizeSteps() {
  Parameters* p = ownParameters();
  if (!p) return;
  for (float& step : p->steps) PA::storeFloat(&step, 2.f * ProcessRandom::nextUnit() - 1.f);
  // The next report of the steps counts as a change, whatever it holds.
  for (float& previous : mPreviousSteps)
    std::atomic_ref<float>(previous).store(2.f, std::memory_order_release);
  // New steps need new maps, also when no report of the steps follows.
  mChangeCount.fetch_add(1, std::memory_order_acq_rel);
}

// --- set-up, reset ------------------------------------------------------------------------

AM_ProcessProc AM_ModMapper::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &AM_ModMapper::procedure;
}

void AM_ModMapper::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  AM_AudioObject::getModSourceInfo(n, entry);
  entry.flags |= 0xa0003;
  entry.laneCount = 1;
}

void AM_ModMapper::allocateTapMaps() {
  constexpr std::size_t kBytes = sizeof(float) * std::size_t(kTables) * std::size_t(kTableStride);
  for (float*& maps : mMaps) {
    if (maps) continue;
    maps = static_cast<float*>(AM_TRACKED_ALLOC(kBytes));
    std::memset(maps, 0, kBytes);
  }
}

void AM_ModMapper::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  if (Parameters* p = ownParameters()) {
    PA::storeInt(&p->outputChannel, firstModSlot());
    std::atomic_ref<const float*>(p->tapMaps)
        .store(mMaps[0] ? mMaps[mFront] : nullptr, std::memory_order_release);
  }
  publishTapMaps();
  if (auto* voice = static_cast<Voice*>(getVoiceData(0))) {
    std::memset(static_cast<void*>(voice), 0, sizeof(Voice));
    voice->resetTaken = mReset.current();
  }
  mModuleResetTaken = mReset.current();
  randomizeSteps();
  rebuildTapMaps();
}

void AM_ModMapper::reset() { mReset.request(); }

void AM_ModMapper::takeModuleReset(std::int32_t steps) {
  if (mReset.take(mModuleResetTaken)) mIncrementCounter = steps - 1;  // the next note: step 0
}

AM_ModMapper::Voice* AM_ModMapper::takeVoice(std::int32_t voice) {
  auto* state = static_cast<Voice*>(getVoiceData(voice));
  if (state && mReset.take(state->resetTaken)) state->retrigger = 1;
  return state;
}

std::int32_t AM_ModMapper::notesHeld() const {
  // The voices whose gate is open, the one just starting included.
  if (auto* circuit = dynamic_cast<const AM_VoiceCircuit*>(parentModule()))
    return std::popcount(circuit->getActiveGateMask());
  return 1;
}

// --- gates --------------------------------------------------------------------------------

void AM_ModMapper::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  if (event.gate != AM_GateEvent::kStart) return;
  Voice* voice = takeVoice(event.voice);
  const Parameters* p = ownParameters();
  if (!voice || !p) return;
  takeModuleReset(stepCount(PA::loadInt(&p->number)));
  const float key = std::clamp(event.pitch, -1000.f, 1000.f);
  voice->key = std::isnan(key) ? 0 : std::int32_t(key + 0.5f);
  if (!mClockedIncrement) {
    const std::int32_t notes = notesHeld();
    const bool starts = !mPhraseActive && notes > 0;
    if (starts) {
      mPhraseActive = 1;
      voice->callsSinceTrigger = 0;
    } else {
      mPhraseActive = notes > 0 ? 1 : 0;
    }
    voice->smoothReset = 1;
    const std::int64_t now = info ? info->framePosition / 16 : 0;
    std::int32_t value = 0;
    if (starts && now != mCounterResetFrame) {
      mCounterResetFrame = now;
      mIncrementCounter = 0;
    } else {
      mIncrementCounter = (mIncrementCounter + 1) & 0x7FFFFFFF;
      value = mIncrementCounter;
    }
    voice->stepIndex = value;
  }
  mDisplayVoice = event.voice;
}

// --- the procedure ------------------------------------------------------------------------

void AM_ModMapper::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info) {
  if (entry && entry->module && info)
    static_cast<AM_ModMapper*>(entry->module)->run(*offset, *count, entry, info);
}

void AM_ModMapper::acquireTapMaps() {
  if (!mMaps[0]) return;
  bool taken = false;
  if (mMiddle.load(std::memory_order_acquire) & kFresh) {
    mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & 3u;
    taken = true;
  }
  if (Parameters* p = ownParameters())
    std::atomic_ref<const float*>(p->tapMaps).store(mMaps[mFront], std::memory_order_release);
  if (taken) publishTapMaps();
}

void AM_ModMapper::publishTapMaps() {
  if (mTapMapListener) mTapMapListener(mMaps[0] ? mMaps[mFront] : nullptr, mTapMapUser);
}

const float* AM_ModMapper::liveTapMaps() const { return mMaps[0] ? mMaps[mFront] : nullptr; }

void AM_ModMapper::run(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                       AM_ProcessInfo* info) {
  const auto* p = static_cast<const Parameters*>(entry->parameterBlock);
  const Parameters* own = ownParameters();
  const AM_ChunkSpan span(info, offset, count);
  if (!p || !own || span.empty()) return;
  // The circuit hands over the voice's own record (what getVoiceData(entry->voice) answers).
  auto* voice = static_cast<Voice*>(entry->dataBlock);
  if (!voice) return;
  if (mReset.take(voice->resetTaken)) voice->retrigger = 1;
  const std::int32_t n = stepCount(PA::loadInt(&p->number));
  takeModuleReset(n);
  // A new step count has asked for new maps already: "Num" reports every change.
  acquireTapMaps();
  const std::int32_t out = PA::loadInt(&own->outputChannel);
  if (!isSourceInUse(*info, out)) return;  // nobody listens

  const std::int64_t now = info->framePosition / 16;
  bool drivesMeter = false;
  if (mDisplayVoice == entry->voice) {
    mDisplayFrame = now;
    drivesMeter = true;
  } else if (std::uint32_t(mDisplayFrame - now + 16) > 32) {
    // The shown voice has not run for a while: this one takes over.
    mDisplayVoice = entry->voice;
    mDisplayFrame = now;
    drivesMeter = true;
  }
  if (mSmoothCoefficient == 0.f || mSmoothRate != info->sampleRate) {
    // A two-pole state-variable low-pass at 2 kHz, recomputed when the sample rate changes.
    mSmoothCoefficient = float(2.0 * std::sin(2000.0 * 3.141592653589793 * info->samplePeriodD));
    mSmoothRate = info->sampleRate;
  }

  const std::int32_t source = PA::loadInt(&p->source);
  bool bipolar = false;
  if (source >= 0 && source < 23)
    bipolar = (info->sourceMask[0] >> source) & 1u;
  else if (source >= 23 && source < 23 + 32)
    bipolar = (info->sourceMask[1] >> (source - 23)) & 1u;
  const float scale = bipolar ? float(n) * 0.5f : float(n);
  const float shift = bipolar ? float(n) * 0.5f : 0.f;
  // Only the steps the inputs reach are read (a copy of all of them cost more than the mapping).
  auto steps = [p](std::int32_t i) { return PA::loadFloat(&p->steps[i]); };

  const std::int32_t controls = span.controls();
  alignas(16) float values[16];
  alignas(16) std::int32_t indices[16];
  const std::int32_t mode = PA::loadInt(&p->mode);
  // One step for the whole span (the key and the note counter hold it through the call): its
  // value and index, spread over the span only where the smoothing needs them one by one.
  bool held = false;
  float heldValue = 0.f;
  std::int32_t heldIndex = 0;
  auto holdStep = [&](std::int32_t at) {
    held = true;
    heldValue = steps(at);
    heldIndex = at;
  };
  if (mode == kMapSmooth || mode == kMapQuantise) {
    const AM_Vec4 top{static_cast<float>(n)};
    for (std::int32_t k = 0; k < controls; k += 4) {
      alignas(16) float x[4];
      for (std::int32_t i = 0; i < 4; ++i) x[i] = span.rowValue(source, k + i);
      // max passes 0 for a lane that is no number; the top bound keeps the index conversion in
      // range.
      const AM_Vec4 f =
          min(max(AM_Vec4(scale) * AM_Vec4::load(x) + AM_Vec4(shift), AM_Vec4(0.f)), top);
      const AM_Vec4i whole = toIntTruncate(f);
      alignas(16) float frac[4];
      (f - toFloat(whole)).store(frac);
      for (std::int32_t i = 0; i < 4; ++i) {
        std::int32_t at = whole[i];
        if (at >= n) {
          at = n - 1;
          frac[i] = 0.f;
        }
        indices[k + i] = at;
        if (mode == kMapQuantise) {
          values[k + i] = steps(at);
        } else {
          const float from = steps(at);
          const float to = steps(at + 1 < n ? at + 1 : at);
          values[k + i] = from + (to - from) * frac[i];
        }
      }
    }
  } else if (mode == kKey) {
    holdStep((voice->key & 0x7f) % n);
  } else {  // Increment
    std::int32_t index = voice->stepIndex;
    if (voice->retrigger && mClockedIncrement) {
      voice->stepIndex = 0;
      voice->callsSinceTrigger = 0;
      index = 0;
    }
    if (!mClockedIncrement) {
      holdStep(std::int32_t(std::uint32_t(index) % std::uint32_t(n)));
    } else {
      std::int32_t at = std::int32_t(std::uint32_t(voice->stepIndex) % std::uint32_t(n));
      float current = steps(at);
      for (std::int32_t k = 0; k < controls; ++k) {
        const float x = span.rowValue(source, k);
        if (x >= voice->previousInput) {
          // A rise from at or below 0, or from below 0.2 once armed, advances the step.
          if ((voice->previousInput <= 0.f || voice->armed) && voice->previousInput < x) {
            if (x > 0.f && voice->callsSinceTrigger > 10) {
              voice->stepIndex = (voice->stepIndex + 1) & 0x7FFFFFFF;
              at = std::int32_t(std::uint32_t(voice->stepIndex) % std::uint32_t(n));
              current = steps(at);
            }
            voice->armed = 0;
          }
        } else if (x < 0.2f) {
          voice->armed = 1;
        }
        voice->previousInput = x;
        values[k] = current;
        indices[k] = at;
      }
      ++voice->callsSinceTrigger;
    }
  }
  if (drivesMeter) PA::storeFloat(&mRunningStep, float(held ? heldIndex : indices[controls - 1]));

  float* const row = span.row(out);
  // A held step that passes unsmoothed, or that the smoothing has settled on (below), goes into
  // the row as it is.
  bool plain = held;
  if (mSmoothOutput) {
    const float c = mSmoothCoefficient;
    if (voice->smoothReset) {
      voice->lowPass = held ? heldValue : values[0];
      voice->bandPass = 0.f;
    }
    float lp = voice->lowPass;
    float bp = voice->bandPass;
    // Settled on a held value (the low-pass on it, the band-pass at +0, as a voice that plays
    // nothing stays): each step below gives the same state and the value again. lp + c x (+0)
    // would turn a -0 low-pass into +0, so that one takes the steps.
    bool settled = std::bit_cast<std::uint32_t>(bp) == 0u && std::isfinite(lp) &&
                   std::bit_cast<std::uint32_t>(lp) != 0x80000000u;
    if (held) {
      settled =
          settled && std::bit_cast<std::uint32_t>(heldValue) == std::bit_cast<std::uint32_t>(lp);
      plain = settled;
      if (!settled)
        for (std::int32_t k = 0; k < controls; k += 4) AM_Vec4(heldValue).store(values + k);
    } else {
      for (std::int32_t k = 0; k < controls && settled; ++k)
        settled = std::bit_cast<std::uint32_t>(values[k]) == std::bit_cast<std::uint32_t>(lp);
    }
    for (std::int32_t k = 0; k < controls && !settled; ++k) {
      lp += c * bp;
      bp += ((values[k] - lp) - bp) * c;
      values[k] = lp;
    }
    voice->lowPass = lp;
    voice->bandPass = bp;
  }
  if (row) {
    if (plain)
      for (std::int32_t k = 0; k < controls; k += 4) AM_Vec4(heldValue).store(row + k);
    else
      for (std::int32_t k = 0; k < controls; k += 4) AM_Vec4::load(values + k).store(row + k);
  }
  voice->retrigger = 0;
  voice->smoothReset = 0;
}

// --- tap maps -----------------------------------------------------------------------------

bool AM_ModMapper::rebuildTapMaps() {
  Parameters* p = ownParameters();
  if (!mMaps[0] || !p) return false;
  std::lock_guard<std::mutex> guard(mRebuildLock);
  const std::uint32_t change = mChangeCount.load(std::memory_order_acquire);
  if (change == mBuiltChangeCount.load(std::memory_order_acquire)) return false;
  // The steps as they are now: at least as new as the change counted above. A change that
  // comes in meanwhile leaves the count ahead of the built one, so the next call builds again.
  const std::int32_t n = stepCount(PA::loadInt(&p->number));
  for (std::int32_t i = 0; i < kMaxSteps; ++i) mStepsCopy[i] = PA::loadFloat(&p->steps[i]);
  buildTables(mMaps[mBack], mStepsCopy, n);
  mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & 3u;
  mBuiltChangeCount.store(change, std::memory_order_release);
  return true;
}

void AM_ModMapper::buildTables(float* maps, const float* steps, std::int32_t count) {
  float* curve = maps;
  // The staircase of the steps over 2048 points.
  const double advance = double(count) / double(kTablePoints);
  double position = 0.0;
  float peak = 0.f;
  for (std::int32_t i = 0; i < kTablePoints; ++i) {
    const std::int32_t at = std::min(std::int32_t(position), count - 1);
    curve[i] = steps[at];
    peak = std::max(peak, std::fabs(curve[i]));
    position += advance;
  }
  std::memcpy(curve + kTablePoints, curve, sizeof(float) * kGuardPoints);
  constexpr std::int32_t kHalf = kTablePoints / 2;
  for (std::int32_t level = 9; level >= 1; --level) {
    float* table = maps + std::size_t(10 - level) * kTableStride;
    if (!mFFT.forwardReal(kOrder, curve, mSpectrum)) {
      std::memset(table, 0, sizeof(float) * kTableStride);
      continue;
    }
    // Harmonics above 2^level go, and so do DC and the Nyquist term.
    for (std::int32_t e = (1 << level) + 1; e < kHalf; ++e) {
      mSpectrum[e] = 0.f;
      mSpectrum[kHalf + e] = 0.f;
    }
    mSpectrum[0] = 0.f;
    mSpectrum[kHalf] = 0.f;
    mFFT.inverseReal(kOrder, mSpectrum, table);
    float tablePeak = 0.f;
    for (std::int32_t i = 0; i < kTablePoints; ++i)
      tablePeak = std::max(tablePeak, std::fabs(table[i]));
    if (tablePeak != 0.f) {
      const float gain = peak / tablePeak;
      for (std::int32_t i = 0; i < kTablePoints; ++i) table[i] *= gain;
    }
    std::memcpy(table + kTablePoints, table, sizeof(float) * kGuardPoints);
  }
}
