/*
 * Reduces an audio signal, or the row of a modulation source, to a trace of points, each stored as
 * three bytes: average, maximum and minimum of a group of samples. The procedure passes each span
 * to run, which loads the instance's State, takes a pending reset, collects points and writes the
 * State back. A sweep starts after a reset; once it is full, the next one waits for the signal to
 * fall through one threshold and rise through another. A reader watches the ready value and
 * fetches the bytes with getParameterData, which clears it. A gate start and reset() only raise a
 * request, so the sweep position stays the procedure's own.
 */
#include "AM_Oscilloscope.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "AM_ChunkSpan.h"
#include "AM_DebugLog.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"

namespace PA = AM_ParameterAccess;

namespace {

// The order of the rows is the parameter numbering: getParameterInfo indexes them with the same
// local index that getParameterPointer switches on.
constexpr ParameterSpec kScopeRows[AM_Oscilloscope::kParameterCount] = {
    {"Mode", "Mode", k_int, 0.f, 1.f, 0.f, k_broadcastChange},
    {"frq", "Frequency", k_float, -8.f, 8.f, -5.f, k_fractional},
    {"scl", "Scale", k_float, -5.f, 5.f, 1.f, k_fractional},
    {"upd", "Update", k_meter, 0.f, 1.f, 0.f, 0},
    {"Plot", "Mag-Phase Plot", k_chunkArray, 0.f, float(AM_Oscilloscope::kAreaBytes), 1.f,
     k_transient},
    {"Inp", "Input", k_int, 0.f, 3.f, 0.f, k_broadcastChange},
    {"cs1", "Crossing1", k_float, -100.f, 100.f, 0.f, k_fractional},
    {"cs2", "Crossing2", k_float, -100.f, 100.f, 0.f, k_fractional},
    {"pc", "PitchCrossings", k_int, 0.f, 15.f, 0.f, 0},
    {"Mod", "ModSource", k_int, 0.f, 0.f, 0.f, k_modSource},
};

const ValueName kScopeModeNames[2] = {{"Continuous"}, {"Buffered"}};

const ParameterInfo* scopeTable() { return staticParameterTable<kScopeRows>(); }

// The byte encode gives for 0: (0 + 1) * 127 + 0.5 = 127.5, cut to 127. A flattened area therefore
// draws as silence.
constexpr std::uint8_t kFlat = 127;

// The display bytes are written on the audio thread while the editor reads them: byte by byte
// through atomic access (a reader may see a sweep half old, half new, never a torn value).
inline void storeByte(std::uint8_t& byte, std::uint8_t value) {
  std::atomic_ref<std::uint8_t>(byte).store(value, std::memory_order_relaxed);
}

void flatten(std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) storeByte(bytes[i], kFlat);
}

}  // namespace

AM_Oscilloscope::AM_Oscilloscope(AM_AudioMan* engine, const char* name)
    : AM_AudioObject(engine, name) {
  mParameterCount = kParameterCount;
  mChannelCount = 2;
  setMessageMask(messageMask() | k_typeAudioModule | k_typeGateChain);
  (void)scopeTable();
}

AM_Oscilloscope::~AM_Oscilloscope() = default;

std::optional<ParameterInfo> AM_Oscilloscope::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= kParameterCount) return std::nullopt;
  return scopeTable()[localIndex];
}

std::int32_t AM_Oscilloscope::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  names = localIndex == kMode ? ValueNameView(kScopeModeNames) : ValueNameView();
  return names.count();
}

void* AM_Oscilloscope::getParameterPointer(std::int32_t localIndex) {
  // The ready flag belongs to the module, not to the parameter struct, so it can be reached before
  // the struct exists.
  if (localIndex == kUpdate) return &mReady;
  auto* p = static_cast<Parameters*>(mParameterStruct);
  if (!p) return nullptr;
  switch (localIndex) {
    case kMode:
      return &p->mode;
    case kFrequency:
      return &p->timeBase;
    case kScale:
      return &p->gain;
    case kInput:
      return &p->input;
    case kCrossing1:
      return &p->arming;
    case kCrossing2:
      return &p->trigger;
    case kPitchCrossings:
      return &p->pitchCrossings;
    case kModSource:
      return &p->modSource;
    default:
      return nullptr;
  }
}

// Answers only for the plot, and with the live bytes of instance 0, not a copy. Null when the
// instance or the parameter struct is absent.
void* AM_Oscilloscope::getParameterData(std::int32_t localIndex) {
  if (localIndex != kPlot) {
    AM_STD::debugPrintf("AM_Oscilloscope::getParameterData ( int id ) wrong id!!!|n");
    return nullptr;
  }
  State* s = state(0);
  const auto* p = static_cast<const Parameters*>(mParameterStruct);
  if (!s || !p) return nullptr;
  // Cleared before the area is chosen: a point or sweep that finishes from here on raises the flag
  // again and is not lost.
  PA::storeFloat(&mReady, 0.f);
  // Buffered mode writes area B while the selector is 1 and area A while it is 0: the editor
  // gets the other one, the last complete sweep.
  const std::int32_t selector = PA::loadInt(&s->selector);
  const bool areaA = PA::loadInt(&p->mode) == 0 || selector == 1;
  return s->area[areaA ? 0 : 1];
}

void AM_Oscilloscope::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)sampleRate;
  if (localIndex != kMode) return;
  auto* p = static_cast<Parameters*>(mParameterStruct);
  // Rounds to the nearest mode and ignores a value that is no finite number, for which lround has
  // no defined result.
  if (p && std::isfinite(value)) PA::storeInt(&p->mode, std::int32_t(std::lround(value)));
}

AM_ProcessProc AM_Oscilloscope::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &AM_Oscilloscope::procedure;
}

AM_Oscilloscope::State* AM_Oscilloscope::state(std::int32_t instance) const {
  if (instance < 0 || instance >= mInstanceCount) return nullptr;
  return static_cast<State*>(getVoiceData(instance));
}

// Raises a flag in each instance instead of clearing its state, because run works on local copies
// and would write the old values back over a change made meanwhile.
void AM_Oscilloscope::requestReset() {
  for (std::int32_t i = 0; i < mInstanceCount; ++i)
    if (State* s = state(i))
      std::atomic_ref<std::int32_t>(s->resetRequest).store(1, std::memory_order_release);
}

void AM_Oscilloscope::reset() { requestReset(); }

void AM_Oscilloscope::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  // Both areas are flattened here already, so a reader finds a centre line before the first run.
  for (std::int32_t i = 0; i < mInstanceCount; ++i)
    if (State* s = state(i)) flatten(&s->area[0][0], sizeof s->area);
  requestReset();
}

// A gate start restarts the sweep of its own voice only; other events leave the trace alone.
void AM_Oscilloscope::handleGateEvent(AM_GateEvent event, AM_ProcessInfo* info) {
  (void)info;
  if (event.gate != AM_GateEvent::kStart) return;
  if (State* s = state(event.voice))
    std::atomic_ref<std::int32_t>(s->resetRequest).store(1, std::memory_order_release);
}

float AM_Oscilloscope::ready() const { return PA::loadFloat(&mReady); }

// Maps -1 .. 1 to 0 .. 254 and clips what lies outside: -1 gives 0, 0.5 gives 191, 1 gives 254.
std::uint8_t AM_Oscilloscope::encode(float value) {
  if (!(value >= -1.f)) value = -1.f;  // NaN too
  if (value > 1.f) value = 1.f;
  return std::uint8_t((value + 1.f) * 127.f + 0.5f);
}

// Samples per display point, at least 1. The time base is the sweep length in seconds as a power
// of two: with 512 points at 48000 Hz, -5 gives 48000 / 32 / 512 = 2.9, cut to 2. The negated
// comparison also sends a NaN to 1, and the upper bound keeps the conversion within the integer
// range.
std::int32_t AM_Oscilloscope::decimation(float sampleRate, float timeBase) {
  const double points = std::exp2(double(timeBase)) * double(sampleRate) / double(kPoints);
  if (!(points >= 1.0)) return 1;
  return points > 1e9 ? 1000000000 : std::int32_t(points);
}

void AM_Oscilloscope::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                AM_ProcessInfo* info) {
  if (entry && entry->module && info)
    static_cast<AM_Oscilloscope*>(entry->module)->run(*offset, *count, entry, info);
}

void AM_Oscilloscope::run(std::int32_t offset, std::int32_t count, CircuitEntry* entry,
                          AM_ProcessInfo* info) {
  const AM_ChunkSpan span(info, offset, count);
  const auto* p = static_cast<const Parameters*>(entry->parameterBlock);
  auto* s = static_cast<State*>(entry->dataBlock);
  if (span.empty() || !p || !s) return;
  if (!info->displaysActive) {
    s->resting = 1;
    return;
  }
  // Back from a rest, the half-collected sweep would join old samples to new ones, so it is
  // dropped. Relaxed order is enough, since the exchange below runs on this same thread.
  if (s->resting) {
    s->resting = 0;
    std::atomic_ref<std::int32_t>(s->resetRequest).store(1, std::memory_order_relaxed);
  }

  // The scale is an exponent (1 doubles the signal, -1 halves it); the crossings are percentages,
  // so 50 means a level of 0.5.
  const float gain = std::exp2(PA::loadFloat(&p->gain));
  const float c1 = PA::loadFloat(&p->arming) * 0.01f;
  const float c2 = PA::loadFloat(&p->trigger) * 0.01f;
  const std::int32_t decimate = decimation(info->sampleRate, PA::loadFloat(&p->timeBase));
  const std::int32_t mode = PA::loadInt(&p->mode);
  const std::int32_t input = PA::loadInt(&p->input);
  const std::int32_t pitchExponent = PA::loadInt(&p->pitchCrossings);

  float maximum = s->maximum, minimum = s->minimum, sum = s->sum, previous = s->previous;
  std::int32_t samples = s->count, point = s->point, selector = s->selector, armed = s->armed;
  // The exchange takes the request and clears it in one step, so one raised later waits for the
  // next call. With point at 0 the sweep after a reset starts at once, without a trigger. The
  // selector keeps its value.
  if (std::atomic_ref<std::int32_t>(s->resetRequest).exchange(0, std::memory_order_acq_rel)) {
    flatten(&s->area[0][0], sizeof s->area);
    point = samples = armed = 0;
    previous = 0.f;
    // Starting the extremes at the opposite ends lets the first sample replace them; one beyond -1
    // .. 1 is clipped by encode anyway.
    maximum = -1.f;
    minimum = 1.f;
    sum = 0.f;
  }
  auto writeArea = [&] { return s->area[(mode == 1 && selector == 1) ? 1 : 0]; };
  std::uint8_t* area = writeArea();
  // A position out of range becomes "sweep full", which waits for a trigger instead of writing
  // past the area.
  if (point > kPoints || point < 0) point = kPoints;

  const float* left = span.channel(entry->inputChannel);
  const float* right = span.channel(entry->inputChannel + 1);
  const float* values = AM_Chunk::row(info, PA::loadInt(&p->modSource));
  // A modulation row carries one value for every four frames.
  const std::int32_t steps = input == 3 ? span.frames() / 4 : span.frames();
  for (std::int32_t i = 0; i < steps; ++i) {
    const float l = left ? left[i] : 0.f;
    const float r = right ? right[i] : 0.f;
    float sample;
    if (input == 1)
      sample = l;
    else if (input == 2)
      sample = r;
    else if (input == 3)
      sample = values ? values[i] : 0.f;
    else
      sample = float((double(l) + double(r)) * 0.5);

    // Measures the left channel whichever input is shown. The range check keeps the shift below
    // valid. With an exponent of 3 it waits for 8 upward crossings: if they took 960 samples at
    // 48000 Hz, a period is 120 samples and 400 Hz is logged.
    if (pitchExponent > 0 && pitchExponent < 31) {
      ++s->pitchSamples;
      if (s->pitchPrevious < 0.f && l > 1e-8f) ++s->pitchCrossings;
      if (s->pitchCrossings >= (1 << pitchExponent)) {
        AM_STD::RealtimeLog::shared().post(
            "frequency %f",
            double(info->sampleRate) / (double(s->pitchSamples) / double(s->pitchCrossings)));
        s->pitchCrossings = s->pitchSamples = 0;
      }
      s->pitchPrevious = l;
    }

    // A full sweep stays on display until the trigger, in both modes.
    if (point >= kPoints) {
      if (!armed) {
        // Arming: the signal has to fall through c1 first.
        if (sample <= c1 && previous > c1)
          armed = 1;
        else
          previous = sample;
        continue;
      }
      // Starts only on the sample that reaches c2 from below: with c2 at 0.2, 0.1 followed by 0.25
      // does, 0.25 followed by 0.3 does not.
      if (sample < c2 || previous >= c2) {
        previous = sample;
        continue;
      }
      // Risen through c2: a new sweep, whatever side of zero it came from (the display arrays
      // have room for 512 points only, so the sample is never collected without one).
      armed = 0;
      selector = 1 - selector;
      point = 0;
      // Fetched again because the selector has just flipped; in Buffered mode the new sweep goes
      // to the other area.
      area = writeArea();
      maximum = -1.f;
      minimum = 1.f;
      sum = 0.f;
    }
    ++samples;
    const float y = sample * gain;
    sum += y;
    maximum = std::max(y, maximum);
    minimum = std::min(y, minimum);
    previous = y;
    // Not an equality test: the group size may shrink between calls while more samples than that
    // are already collected.
    if (samples >= decimate) {
      storeByte(area[point], encode(sum / float(samples)));
      storeByte(area[kPoints + point], encode(maximum));
      storeByte(area[2 * kPoints + point], encode(minimum));
      samples = 0;
      sum = 0.f;
      maximum = -1.f;
      minimum = 1.f;
      ++point;
      // Continuous mode reports each new point, Buffered mode only a full sweep.
      if (point == kPoints || mode == 0) PA::storeFloat(&mReady, 1.f);
    }
  }
  s->maximum = maximum;
  s->minimum = minimum;
  s->sum = sum;
  s->count = samples;
  s->point = point;
  // Stored atomically, unlike its neighbours, because getParameterData reads it to pick an area.
  PA::storeInt(&s->selector, selector);
  s->previous = previous;
  s->armed = armed;
}
