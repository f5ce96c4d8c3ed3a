// AM_Lfo: the process procedures (the symmetry LFO and the three waveform procedures), on the
// audio thread. Nothing here allocates, locks or waits; trouble is posted to the real-time log.
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_FastExp2.h"
#include "AM_Lfo.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"
#include "AM_Vec4.h"
#include "ModeScales.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr double kMaxIncrement = 0.1;

// The increment before the clamp: cycles per control point, not a number when the render record
// gives none.
// The same from the parameters' values.
double rawIncrementOf(std::int32_t sync, float rate, float rateDepth, const AM_ProcessInfo& info,
                      float rateMod) {
  sync = sync < ModeScales::kLfoFirstSync
             ? ModeScales::kLfoFirstSync
             : (sync > ModeScales::kLfoLastSync ? ModeScales::kLfoLastSync : sync);
  const double perControl = 4.0 * double(info.samplePeriod);
  const double base = sync < 0 ? ModeScales::kLfoPerSecond[-sync - 1] * perControl
                               : ModeScales::kLfoPerQuarter[sync] * perControl * info.tempo / 60.0;
  const float octaves = rateMod * rateDepth + rate;
  return base * double(fastExp2(octaves));
}

double rawIncrement(const AM_Lfo::Parameters& p, const AM_ProcessInfo& info, float rateMod) {
  return rawIncrementOf(PA::loadInt(&p.sync), PA::loadFloat(&p.rate), PA::loadFloat(&p.rateDepth),
                        info, rateMod);
}

double clampIncrement(double inc) {
  if (!(inc > 0.0)) return 0.0;  // negative, zero or not a number
  return inc > kMaxIncrement ? kMaxIncrement : inc;
}

// Quarter notes per control point at the tempo; 0 when the tempo gives none, so that a resync
// at a stopped or missing tempo leaves the phase alone instead of dividing by zero.
double quartersPerControl(const AM_ProcessInfo& info) {
  const double q = double(info.samplePeriod) * 4.0 * info.tempo / 60.0;
  return (q > 0.0 && std::isfinite(q)) ? q : 0.0;
}

double fraction(double x) { return x - std::floor(x); }

double wrapOne(double p) { return p > 1.0 ? p - 1.0 : p; }

// The parabola sin(2 pi x) of the symmetry LFO, four lanes: t = x - 0.5, y = (8 - 16 |t|) t,
// sine = -((|y| y - y) 0.225 + y).
AM_Vec4 parabolaSine(AM_Vec4 x) {
  const AM_Vec4 t = x - AM_Vec4(0.5f);
  const AM_Vec4 y = (AM_Vec4(8.f) - AM_Vec4(16.f) * abs(t)) * t;
  return -((abs(y) * y - y) * AM_Vec4(0.225f) + y);
}

AM_Vec4 positive(AM_Vec4 v) { return (v + AM_Vec4(1.f)) * AM_Vec4(0.5f); }

// Four points of the symmetry LFO at once, when they need none of the point-by-point steps'
// exceptions: the phase does not wrap, all four lie on the same side of the offset's wrap and of
// the swing point b, and x rises at every point (so no new sub-cycle starts). Then it stores
// the points' x (held below 1 in single precision) in xs, moves the voice's phase, x, swing
// latch and b as the four steps would, and answers true; else it changes nothing. The operations
// and their order per point are the steps', so the values are the same to the bit.
[[gnu::always_inline]] inline bool quietGroup(AM_Lfo::Voice& v, double inc, double offsetPhase,
                                              double swingPoint, double& b, float* xs) {
  double at[4];
  double phase = v.phase;
  for (std::int32_t i = 0; i < 4; ++i) {
    phase += inc;
    at[i] = phase + offsetPhase;
  }
  if (!(phase <= 2.0)) return false;  // a wrap, or no number
  // The phase rises (inc >= 0), so the first and last points bound the group.
  const bool high = at[0] > 2.0;
  if (high != (at[3] > 2.0)) return false;
  const double bb = high ? swingPoint : b;
  if (high)
    for (double& a : at) a -= 2.0;
  const bool second = at[0] >= bb;
  if (second != (at[3] >= bb)) return false;
  double x[4];
  if (second)
    for (std::int32_t i = 0; i < 4; ++i) x[i] = (at[i] - bb) / (2.0 - bb);
  else
    for (std::int32_t i = 0; i < 4; ++i) x[i] = at[i] / bb;
  if (!(x[0] > v.previousX && x[1] > x[0] && x[2] > x[1] && x[3] > x[2])) return false;
  v.phase = phase;
  if (high) {
    b = swingPoint;
    v.swingLatch = second ? b : -1.0;
  } else if (second && v.swingLatch <= 0.0) {
    v.swingLatch = b;
  }
  v.previousX = x[3];
  for (std::int32_t i = 0; i < 4; ++i) {
    const float single = float(x[i]);
    xs[i] = single < 0.99999994f ? single : 0.99999994f;
  }
  return true;
}

}  // namespace

double AM_Lfo::increment(const Parameters& p, const AM_ProcessInfo& info, float rateModulation) {
  return clampIncrement(rawIncrement(p, info, rateModulation));
}

// One procedure call: the span, the parameters, the voice's data (or the shared voice 0's), the
// rows it writes and the outputs it keeps for the other voices in "single" mode.
struct AM_Lfo::Call {
  AM_Lfo* lfo;
  AM_ProcessInfo* info;
  AM_ChunkSpan span;
  const Parameters* p;
  Voice* voice = nullptr;
  std::int32_t voiceIndex = 0;
  std::int32_t outputs = 1;
  bool shared = false;
  bool sharedRestart = false;
  std::int64_t unit = 0;  // "single": the engine's unit count at the call's first control point
  // Every procedure writes each value of its span before finish() reads them.
  alignas(16) float values[kOutputs][16];
  // The waveform procedures' settings, per-control-point increment and gate report.
  std::int32_t shape = 0;
  double offsetPhase = 0.0;
  bool bipolar = true;
  double inc = 0.0;
  bool report = false;
  double start = 0.0;

  Call(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry, AM_ProcessInfo* i)
      : lfo(static_cast<AM_Lfo*>(entry->module)),
        info(i),
        span(i, *offset, *count),
        p(static_cast<const Parameters*>(entry->parameterBlock)),
        voice(static_cast<Voice*>(entry->dataBlock)),
        voiceIndex(entry->voice) {}

  std::int32_t firstRow() const { return PA::loadInt(&lfo->ownParameters()->firstChannel); }

  // Takes the voice's reset, serves a "single" call from the shared outputs when another voice
  // computed the chunk already (answers false then), restarts the shared LFO when this voice's
  // gate asked for it, and restarts every N bars.
  bool begin() {
    if (!lfo || !p || !voice || !info) return false;
    if (span.empty()) {
      AM_STD::RealtimeLog::shared().post("TriggerHigh = -1");
      return false;
    }
    lfo->takeReset(*voice);
    outputs = lfo->mSymmetryMode ? kOutputs : 1;
    if (lfo->useSharedVoice()) {
      // Only the shared LFO counts units.
      unit = info->framePosition / 16 + span.offset();
      Voice* first = lfo->takeVoice(0);
      if (!first) return false;
      if (unit < lfo->mLastFrameDone && lfo->mRestartVoice != voiceIndex) {
        for (std::int32_t k = 0; k < outputs; ++k)
          copy(first->sharedOutputs[k] + span.firstControl(), k);
        return false;
      }
      if (lfo->mRestartVoice == voiceIndex) {
        Voice& v = *first;
        v.phase = 0.0;
        v.lastOutput = 0.f;
        v.smoothState[0] = v.smoothState[1] = 0.f;
        v.randA = lfo->randomValue(v, true);
        v.randB = lfo->randomValue(v, true);
        if (lfo->mSymmetryMode) {
          v.randC = lfo->randomValue(v, false);
          v.gateState = 0;
        }
        v.halfState = 0;
        v.fadeLevel = 0.f;
        v.framesSinceGate = 0;
        lfo->mRestartVoice = -1;
        sharedRestart = true;
      }
      voice = first;
      shared = true;
    }
    const std::int32_t restart = PA::loadInt(&p->restart);
    if (!lfo->mExtendedParameters && !lfo->mFreeGateRestart && restart > 0 && info->barLine) {
      // Once per chunk, however many spans of the voice it holds.
      const std::int64_t chunk = info->framePosition / 16;
      if (voice->barChunk != chunk) {
        voice->barChunk = chunk;
        if (voice->barCount + 1 >= restart) {
          voice->phase = 0.0;
          voice->barCount = 0;
        } else {
          ++voice->barCount;
        }
      }
    }
    return true;
  }

  void copy(const float* from, std::int32_t output) {
    if (float* row = span.row(firstRow() + output))
      std::memcpy(row, from, sizeof(float) * std::size_t(span.controls()));
  }

  // Writes the values into the rows and, in "single" mode, keeps them for the other voices.
  void finish() {
    const float* written[kOutputs];
    for (std::int32_t k = 0; k < outputs; ++k) {
      copy(values[k] + span.firstControl(), k);
      written[k] = values[k] + span.firstControl();
    }
    finishWritten(written);
  }

  // Where output k's span values go: straight into its row, or into the call's values when the
  // engine has no such row. A procedure that writes there ends with finishWritten, which copies
  // nothing to the rows again.
  float* target(std::int32_t output) {
    float* row = span.row(firstRow() + output);
    return row ? row : values[output] + span.firstControl();
  }

  // target(k) of every output, the rows looked up once: an LFO's rows follow one another.
  void targets(float* (&rows)[kOutputs]) {
    const std::int32_t first = firstRow();
    float* const base = span.row(first);
    const bool together = base && span.row(first + kOutputs - 1);
    for (std::int32_t k = 0; k < kOutputs; ++k)
      rows[k] = together ? base + k * AM_Chunk::kRowValues : target(k);
  }

  // In "single" mode keeps the span values the call wrote (output k's at written[k]) for the
  // other voices.
  void finishWritten(const float* const* written) {
    const std::int32_t first = span.firstControl();
    if (shared)
      for (std::int32_t k = 0; k < outputs; ++k)
        std::memcpy(voice->sharedOutputs[k] + first, written[k],
                    sizeof(float) * std::size_t(span.controls()));
    if (shared) {
      lfo->mLastFrameDone = unit + span.count();
      lfo->mLastFrameStart = info->framePosition / 16;
    }
    voice->freshStart = 0;
  }

  // The depth source's value at the call's last control point (0 for no source).
  float depthValue() const {
    const std::int32_t source = PA::loadInt(&p->depthSource);
    return source > 0 ? span.lastRowValue(source) : 0.f;
  }
  float rateValue() const {
    const std::int32_t source = PA::loadInt(&p->rateSource);
    return source > 0 ? span.lastRowValue(source) : 0.f;
  }

  // increment(*p, *info, rateValue()), kept in the voice from call to call while what it is
  // worked out from stays the same to the bit.
  double keptIncrement() {
    const float rateMod = rateValue();
    const std::int32_t sync = PA::loadInt(&p->sync);
    const float rate = PA::loadFloat(&p->rate);
    const float rateDepth = PA::loadFloat(&p->rateDepth);
    const Voice::IncrementKey key{info->tempo,
                                  sync,
                                  std::bit_cast<std::uint32_t>(rate),
                                  std::bit_cast<std::uint32_t>(rateDepth),
                                  std::bit_cast<std::uint32_t>(rateMod),
                                  std::bit_cast<std::uint32_t>(info->samplePeriod)};
    Voice& v = *voice;
    if (!(key == v.incrementKey)) {
      v.incrementKey = key;
      v.increment = clampIncrement(rawIncrementOf(sync, rate, rateDepth, *info, rateMod));
    }
    return v.increment;
  }

  // A pending resync puts the phase where the song position says; false when there was none,
  // or no tempo to say it.
  bool resync(double inc) {
    if (!voice->resyncPending) return false;
    voice->resyncPending = 0;
    const double quarter = quartersPerControl(*info);
    if (quarter == 0.0) return false;
    const double cycles = inc * info->songPosition / quarter;
    if (!std::isfinite(cycles)) return false;
    voice->phase = double(float(fraction(cycles)));
    return true;
  }

  // The waveform procedures' start: the free/gate switch is refused with silence and a log line
  // (it belongs to the symmetry LFO; a product that combines them gets no crash), the settings
  // are read, and for the per-frame procedures the increment, a pending resync and whether the
  // call reports its gate whatever the phase does.
  bool beginWave(bool perFrame) {
    if (lfo && lfo->mFreeGateRestart) {
      AM_STD::RealtimeLog::shared().post("NOT IMPLEMENTED IN THIS LFO PROC (%s)", lfo->getName());
      float* row = p ? span.row(firstRow()) : nullptr;
      if (row) std::memset(row, 0, sizeof(float) * std::size_t(span.controls()));
      return false;
    }
    if (!begin()) return false;
    shape = PA::loadInt(&p->waveform);
    offsetPhase = double(PA::loadFloat(&p->phase)) * 0.01;
    bipolar = PA::loadInt(&p->polarity) == 0;
    if (!perFrame) return true;
    inc = increment(*p, *info, rateValue());
    const std::int32_t restart = PA::loadInt(&p->restart);
    const bool resynced = resync(inc);
    voice->framesSinceGate += span.count();
    report = voice->gateReport || sharedRestart ||
             (resynced && ((restart != 0 && restart != 2) || voice->phase < 16.0 * inc));
    start = wrapOne(voice->phase + offsetPhase);
    return true;
  }

  // The per-frame procedures' end: the rows, then the gate messages: 80 when the offset phase
  // wrapped during the call, or ends at 0.5 or below after a gate, a shared restart or a resync;
  // 81 when it rose past 0.5. Each at most once per call.
  void endWave() {
    finish();
    const double end = wrapOne(voice->phase + offsetPhase);
    if (start < 0.5 && end >= 0.5) lfo->setGateState(false, voiceIndex, true, info);
    if (end < start || (report && end <= 0.5)) lfo->setGateState(true, voiceIndex, true, info);
    voice->gateReport = 0;
  }

  // The fade-in and depth level of `points` control points: the fade grows by the points' time
  // over the fade time, so its length does not depend on how the host cuts its blocks.
  float level(std::int32_t points, bool cubed) {
    if (!lfo->mExtendedParameters) return 1.f;
    Voice& v = *voice;
    float g = 1.f;
    const std::int32_t curve = PA::loadInt(&p->fadeCurve);
    const float delay = PA::loadFloat(&p->delay) * 0.01f;
    if (v.fadeLevel < 1.f) {
      const float hold = PA::loadFloat(&p->holdTimeScale) * info->sampleRate * delay * 0.0625f;
      if (hold > 0.f && float(v.framesSinceGate) < hold) return 0.f;
      const float k = PA::loadFloat(&p->fadeTimeScale) * delay;
      const float seconds = (cubed ? 4.f * k * k * k : 4.f * k) + info->samplePeriod;
      const float step = 4.f * float(points) / (seconds * info->sampleRate);
      v.fadeLevel = step >= 0.f ? std::fmin(1.f, v.fadeLevel + step) : 1.f;
      if (!(v.fadeLevel >= 0.f)) v.fadeLevel = 1.f;  // a rate that gives no number
    }
    if (curve == 0)
      g = v.fadeLevel;
    else if (curve == 1)
      g = v.fadeLevel * v.fadeLevel;
    const float d = PA::loadFloat(&p->depth) * 0.01f;
    return g * ((1.f - d) + d * depthValue());
  }

  // level(1, cubed) of every control point of the call when it is the same for all (the fade-in
  // is over, or there is none: nothing in it moves within the call), else -1.
  float steadyLevel(bool cubed) {
    if (lfo->mExtendedParameters && voice->fadeLevel < 1.f) return -1.f;
    const float g = level(1, cubed);
    return g >= 0.f ? g : -1.f;
  }
};

// --- the symmetry LFO ---------------------------------------------------------------------

void AM_Lfo::symmetryProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                               AM_ProcessInfo* info) {
  Call call(offset, count, entry, info);
  if (!call.begin()) return;
  AM_Lfo& self = *call.lfo;
  const Parameters& p = *call.p;
  Voice& v = *call.voice;

  const float symmetry = PA::loadFloat(&p.symmetry) * 0.01f;
  const double swingPoint = double(PA::loadFloat(&p.swing)) * 0.005 + 1.0;
  const double offsetPhase = double(PA::loadFloat(&p.phase)) * 0.01;
  const bool bipolar = PA::loadInt(&p.polarity) == 0;
  const AM_Vec4 square(self.mSquareStartsHigh ? 1.f : -1.f);
  float s = v.symmetryLatch >= 0.f ? v.symmetryLatch : symmetry;
  double b = v.swingLatch > 0.0 ? v.swingLatch : swingPoint;
  const double inc = call.keptIncrement();
  call.resync(inc);
  v.framesSinceGate += call.span.count();

  bool gate = false;
  float* rows[kOutputs];
  call.targets(rows);
  const float steadyLevel = call.steadyLevel(true);
  const bool steady = steadyLevel >= 0.f;
  // The last group's values before the level: the outputs the voice keeps.
  AM_Vec4 last[kOutputs];
  // The usual call (a steady level, bipolar outputs) runs a loop without those two tests.
  auto groups = [&](auto plainTag) {
    constexpr bool plain = decltype(plainTag)::value;
    for (std::int32_t u = 0; u < call.span.count(); ++u) {
      alignas(16) float xs[4], ss[4], as[4], bs[4], gs[4];
      // Most groups stay inside one sub-cycle: no wrap, no new sub-cycle, nothing latched anew.
      // Such a group takes its four points at once; any other falls to the point-by-point steps.
      const bool together = quietGroup(v, inc, offsetPhase, swingPoint, b, xs);
      if (together) {
        gate = xs[3] < s;
        // xs rise through the group, so the last point says whether any left the rising part.
        if (!gate && v.symmetryLatch < 0.f) v.symmetryLatch = s;
      }
      for (std::int32_t i = 0; i < 4 && !together; ++i) {
        v.phase += inc;
        if (v.phase + offsetPhase > 2.0) {
          v.swingLatch = -1.0;
          b = swingPoint;
        }
        if (v.phase > 2.0) {
          v.phase -= 2.0;
          v.randC = self.randomValue(v, false);
          v.randD = self.randomValue(v, false);
        }
        double at = v.phase + offsetPhase;
        if (at > 2.0) at -= 2.0;
        // Two sub-cycles of lengths b and 2 - b: swing lengthens the first.
        double x;
        if (at >= b) {
          x = (at - b) / (2.0 - b);
          if (v.swingLatch <= 0.0) v.swingLatch = b;
        } else {
          x = at / b;
        }
        if (x <= v.previousX) {
          v.randA = v.randB;
          v.randB = v.randC;
          v.randC = v.randD;
          v.symmetryLatch = -1.f;
          s = symmetry;
        }
        v.previousX = x;
        // x stays below 1 in single precision too, so the lanes agree with the gate (a NaN reads as
        // the bound, as std::fmin gives it, without its library call).
        const float single = float(x);
        xs[i] = single < 0.99999994f ? single : 0.99999994f;
        ss[i] = s;
        as[i] = v.randA;
        bs[i] = v.randB;
        gate = xs[i] < s;
        // A change of Symmetry waits while the triangle falls.
        if (!gate && v.symmetryLatch < 0.f) v.symmetryLatch = s;
      }
      if (!plain && !steady)
        for (std::int32_t i = 0; i < 4; ++i) gs[i] = call.level(1, true);
      const AM_Vec4 x = AM_Vec4::load(xs);
      // A quiet group's symmetry and random values are the same at its four points.
      const AM_Vec4 sv = together ? AM_Vec4(s) : AM_Vec4::load(ss);
      const AM_Vec4 a = together ? AM_Vec4(v.randA) : AM_Vec4::load(as);
      const AM_Vec4 rnd = together ? AM_Vec4(v.randB) : AM_Vec4::load(bs);
      const AM_Vec4 rising = x < sv;
      // The divisors never reach 0: a lane that would divide by 0 is one the select discards.
      const AM_Vec4 tiny(1e-9f);
      const AM_Vec4 upShare = x / max(sv, tiny);
      AM_Vec4 tri = select(rising, AM_Vec4(2.f) * upShare - AM_Vec4(1.f),
                           AM_Vec4(1.f) - AM_Vec4(2.f) * (x - sv) / max(AM_Vec4(1.f) - sv, tiny));
      AM_Vec4 sqr = select(rising, square, -square);
      AM_Vec4 ran = select(rising, (rnd - a) * upShare + a, rnd);
      AM_Vec4 sine = parabolaSine(x);
      if (!plain && !bipolar) {
        tri = positive(tri);
        sqr = positive(sqr);
        ran = positive(ran);
        sine = positive(sine);
      }
      last[0] = tri;
      last[1] = sqr;
      last[2] = ran;
      last[3] = sine;
      const AM_Vec4 g = plain || steady ? AM_Vec4(steadyLevel) : AM_Vec4::load(gs);
      (tri * g).store(rows[0] + 4 * u);
      (sqr * g).store(rows[1] + 4 * u);
      (ran * g).store(rows[2] + 4 * u);
      (sine * g).store(rows[3] + 4 * u);
    }
  };
  if (steady && bipolar)
    groups(std::true_type{});
  else
    groups(std::false_type{});
  if (call.span.count() > 0)
    for (std::int32_t k = 0; k < kOutputs; ++k) v.outputs[k] = last[k][3];
  call.finishWritten(rows);
  // The call's record is the one setGateState takes, which does nothing for an unmoved gate.
  if (std::uint8_t(gate) != v.gateState) self.setGateState(gate, call.voiceIndex, false, info);
  self.setMeter(v.outputs[0]);
}

// --- the waveform LFO ---------------------------------------------------------------------

namespace {

// Shapes 0 to 5 of an offset phase p (0 .. 1), four lanes; the sine as the parabola.
AM_Vec4 waveShape(std::int32_t shape, AM_Vec4 p) {
  switch (shape) {
    case 0:
      return parabolaSine(p);
    case 1:
      return AM_Vec4(1.f) - AM_Vec4(4.f) * abs(p - AM_Vec4(0.5f));
    case 2:
      return AM_Vec4(2.f) * p - AM_Vec4(1.f);
    case 3:
      return AM_Vec4(1.f) - AM_Vec4(2.f) * p;
    case 4:
      return select(p <= AM_Vec4(0.5f), AM_Vec4(1.f), AM_Vec4(-1.f));
    default:
      return select(p <= AM_Vec4(0.5f), AM_Vec4(-1.f), AM_Vec4(1.f));
  }
}

}  // namespace

namespace AM_LfoShapes {

// One shape value of an offset phase p; the random shapes draw at each half cycle.
template <class Draw>
float shapeAt(std::int32_t shape, double p, AM_Lfo::Voice& v, Draw draw) {
  if (shape == 0) return float(std::sin(6.283185307179586 * p));
  if (shape >= 6) {
    const std::int32_t half = p > 0.5 ? 1 : 0;
    if (half != v.halfState) {
      v.randA = v.randB;
      v.randB = draw();
      v.halfState = half;
    }
    if (shape == 6) return v.randA;
    const double base = half ? 0.5 : 0.0;
    return v.randA + (v.randB - v.randA) * float(2.0 * (p - base));
  }
  return waveShape(shape, AM_Vec4(float(p)))[0];
}

}  // namespace AM_LfoShapes

void AM_Lfo::exactProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                            AM_ProcessInfo* info) {
  Call call(offset, count, entry, info);
  if (!call.beginWave(true)) return;
  Voice& v = *call.voice;
  auto draw = [&] { return call.lfo->randomValue(v, false); };
  float last = 0.f;
  for (std::int32_t k = 0; k < call.span.controls(); ++k) {
    v.phase += call.inc;
    if (v.phase > 1.0) v.phase -= 1.0;
    float value = AM_LfoShapes::shapeAt(call.shape, wrapOne(v.phase + call.offsetPhase), v, draw);
    if (!call.bipolar) value = (value + 1.f) * 0.5f;
    last = value * call.level(1, true);
    call.values[0][call.span.firstControl() + k] = last;
  }
  call.endWave();
  call.lfo->setMeter(last);
}

void AM_Lfo::vectorProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info) {
  Call call(offset, count, entry, info);
  if (!call.beginWave(true)) return;
  Voice& v = *call.voice;
  const bool cubed = PA::loadInt(&call.p->fadeTimeNotCubed) == 0;
  auto draw = [&] { return call.lfo->randomValue(v, false); };
  const float steadyLevel = call.steadyLevel(cubed);
  for (std::int32_t u = 0; u < call.span.count(); ++u) {
    alignas(16) float ps[4], gs[4], randoms[4];
    for (std::int32_t i = 0; i < 4; ++i) {
      v.phase += call.inc;
      if (v.phase > 1.0) v.phase -= 1.0;
      const double at = wrapOne(v.phase + call.offsetPhase);
      ps[i] = float(at);
      if (call.shape >= 6) randoms[i] = AM_LfoShapes::shapeAt(call.shape, at, v, draw);
      gs[i] = steadyLevel >= 0.f ? steadyLevel : call.level(1, cubed);
    }
    AM_Vec4 value =
        call.shape >= 6 ? AM_Vec4::load(randoms) : waveShape(call.shape, AM_Vec4::load(ps));
    if (!call.bipolar) value = positive(value);
    (value * AM_Vec4::load(gs)).store(call.values[0] + call.span.firstControl() + 4 * u);
  }
  call.endWave();
  call.lfo->setMeter(call.values[0][call.span.lastControl()]);
}

void AM_Lfo::blockProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                            AM_ProcessInfo* info) {
  Call call(offset, count, entry, info);
  if (!call.beginWave(false)) return;
  AM_Lfo& self = *call.lfo;
  const Parameters& p = *call.p;
  Voice& v = *call.voice;
  const std::int32_t shape = call.shape;
  const double offsetPhase = call.offsetPhase;
  const bool bipolar = call.bipolar;
  const std::int32_t points = call.span.controls();
  // One step for the whole call, held to a tenth of a cycle.
  const double inc = clampIncrement(rawIncrement(p, *info, call.rateValue()) * double(points));
  const bool resynced = call.resync(inc / double(points));
  v.framesSinceGate += call.span.count();
  v.phase += inc;
  bool wrapped = false;
  while (v.phase > 1.0) {
    v.phase -= 1.0;
    wrapped = true;
  }
  auto draw = [&] { return self.randomValue(v, false); };
  float value = AM_LfoShapes::shapeAt(shape, wrapOne(v.phase + offsetPhase), v, draw);
  if (!bipolar) value = (value + 1.f) * 0.5f;
  const float g = call.level(points, true);
  const float from = resynced ? value : v.lastOutput;
  if (info->sampleRate != self.mSmoothRate || self.mSmoothCoefficient == 0.f) {
    // Computed again when the sample rate changes, so the smoothing stays at 80 Hz.
    self.mSmoothCoefficient = float(2.0 * std::sin(80.0 * 3.141592653589793 * info->samplePeriodD));
    self.mSmoothRate = info->sampleRate;
  }
  const float f = self.mSmoothCoefficient;
  float& lp = v.smoothState[0];
  float& bp = v.smoothState[1];
  for (std::int32_t k = 0; k < points; ++k) {
    float y = from + (value - from) * float(k + 1) / float(points);
    if (self.mSmoothOutput) {
      lp += f * bp;
      bp += ((y - lp) - bp) * f;
      y = lp;
    }
    call.values[0][call.span.firstControl() + k] = y * g;
  }
  v.lastOutput = value;
  call.finish();
  if (wrapped) self.setGateState(true, call.voiceIndex, true, info);
  self.setMeter(lp);
}
