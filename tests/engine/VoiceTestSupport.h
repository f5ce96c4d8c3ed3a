#pragma once
// Test support for the voice circuit: an engine rooted in the real main loop with a voice
// circuit under it (engaged the way the engine's start-up does it, with the gate chain linked),
// a per-voice sine oscillator that follows the voice's "KeyFollow", a gate-event recorder, a
// note script player that renders headless in 64-frame chunks, and signal measurements.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AM_ChunkSpan.h"
#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "CircuitTestSupport.h"

namespace trx_test {

// A sine oscillator per voice. Its pitch follows the voice circuit's "KeyFollow" source (pitch =
// 64 + 64 · value, 440 Hz at 69); a gate-on restarts its phase. It writes its output channel.
class SineVoice : public AM_AudioObject {
 public:
  struct Voice {
    double phase;
  };

  SineVoice(AM_AudioMan* engine, AM_VoiceCircuit* circuit, const char* name = "OSC: Sine")
      : AM_AudioObject(engine, name), mCircuit(circuit) {
    setMessageMask(messageMask() | k_typeGateChain);
  }
  std::int32_t getDataBlockSize() override { return sizeof(Voice); }
  std::int32_t getParameterStructSize() override { return 0; }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return &procedure; }
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo*) override {
    if (event.gate != AM_GateEvent::kStart) return;
    if (auto* voice = static_cast<Voice*>(getVoiceData(event.voice))) voice->phase = 0.0;
  }

 private:
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    auto* self = static_cast<SineVoice*>(entry->module);
    auto* voice = static_cast<Voice*>(entry->dataBlock);
    const AM_ChunkSpan span(info, *offset, *count);
    const float* keyFollow =
        span.row(self->mCircuit->firstModSource() + AM_VoiceCircuit::kKeyFollowSource);
    float* out = span.channel(entry->outputChannel);
    if (!keyFollow || !out) return;
    for (std::int32_t k = 0; k < span.controls(); ++k) {
      const double pitch = 64.0 + 64.0 * keyFollow[k];
      const double hz = 440.0 * std::exp2((pitch - 69.0) / 12.0);
      const double step = 2.0 * M_PI * hz / info->sampleRateD;
      for (std::int32_t i = 0; i < 4; ++i) {
        voice->phase += step;
        out[4 * k + i] = float(std::sin(voice->phase));
      }
      voice->phase = std::fmod(voice->phase, 2.0 * M_PI);
    }
  }

  AM_VoiceCircuit* mCircuit;
};

// One gate event as the chain delivered it, with the chunk it came in.
struct GateRecord {
  std::int64_t chunk;
  std::int32_t voice;
  std::int32_t gate;
  float level;
  float pitch;
};

// Records the gate events of the chain; it has no audio and no data.
class GateRecorder : public AM_AudioObject {
 public:
  explicit GateRecorder(AM_AudioMan* engine, const char* name = "REC: Gates")
      : AM_AudioObject(engine, name) {
    setMessageMask(messageMask() | k_typeGateChain);
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  void handleGateEvent(AM_GateEvent event, AM_ProcessInfo*) override {
    events.push_back({chunk, event.voice, event.gate, event.level, event.pitch});
  }

  // "chunk:v<voice><what>" per event: "+key" gate on, "=key" gate on without restart, "-" gate
  // off, "x" fast release.
  std::string log() const {
    std::ostringstream out;
    for (const GateRecord& e : events) {
      if (out.tellp() > 0) out << ' ';
      out << e.chunk << ":v" << e.voice;
      switch (e.gate) {
        case 1:
          out << '+' << std::lround(e.pitch);
          break;
        case 3:
          out << '=' << std::lround(e.pitch);
          break;
        case 0:
          out << '-';
          break;
        default:
          out << 'x';
          break;
      }
    }
    return out.str();
  }

  std::int64_t chunk = 0;
  std::vector<GateRecord> events;
};

// An engine of 4 channels: a voice circuit under the main loop with a sine oscillator, a mixer
// and a gate recorder as its per-voice modules. Voices render into channel 2 and the mixer adds
// them into channels 0 and 1.
class VoiceEngine : public CircuitEngine {
 public:
  struct Options {
    bool withSine = true;
    bool withMixer = true;
    bool voiceCountSwitch = false;
    std::int32_t matrixSlots = 0;
  };

  VoiceEngine() : VoiceEngine(Options{}) {}
  explicit VoiceEngine(Options options) : CircuitEngine(4, options.matrixSlots) {
    mVoices = add(new AM_VoiceCircuit(this));
    mVoices->setFullConfiguration();
    mVoices->setVoiceCountSwitch(options.voiceCountSwitch);
    if (options.withSine) mSine = add(new SineVoice(this, mVoices), mVoices);
    if (options.withMixer) mMixer = add(new AM_SimpleVoiceMixer(this, "VCA1: VoiceMix1"), mVoices);
    mRecorder = add(new GateRecorder(this), mVoices);
  }

  // Engages and links the gate chain; the root's run list is built.
  void start(float sampleRate = 48000.f) {
    engage(sampleRate);
    mRoot->linkGateEventChain(this);
    info()->gateChainHead = this;
    tick();
  }

  // Sets a voice-circuit parameter by own index (immediately, as a preset load would).
  void setVoiceParameter(std::int32_t own, float value) {
    setParameterValue(indexOf(mVoices, mVoices->ownParameterBase() + own), value, false);
  }
  void setMixerParameter(std::int32_t index, float value) {
    setParameterValue(indexOf(mMixer, index), value, false);
  }

  // Queues an event for the frame (from the start of rendering).
  void event(std::int64_t frame, std::int32_t type, std::int32_t channel, float x, float value) {
    mQueue.push_back({frame, AM_MidiEvent(type, channel, x, value, 0)});
    std::stable_sort(mQueue.begin(), mQueue.end(),
                     [](const Queued& a, const Queued& b) { return a.frame < b.frame; });
  }
  void noteOn(std::int64_t frame, std::int32_t key, std::int32_t velocity = 100,
              std::int32_t channel = 0) {
    event(frame, 0, channel, float(key), float(velocity));
  }
  void noteOff(std::int64_t frame, std::int32_t key, std::int32_t channel = 0) {
    event(frame, 0, channel, float(key), 0.f);
  }
  void pedal(std::int64_t frame, bool down, std::int32_t channel = 0) {
    event(frame, 8, channel, 0.f, down ? 127.f : 0.f);
  }

  // Renders chunks of 64 frames: the engine's intake and then the queued events that fall into a
  // chunk are delivered first (time = frame within the chunk), then the root runs. Appends channels
  // 0 and 1.
  void render(std::int64_t frames) { renderUnits((frames + 63) / 64 * 4, 4); }
  void renderChunks(std::int32_t chunks) { render(std::int64_t(chunks) * 64); }
  // Renders in calls of units 16-frame units each (as a host with small blocks would), events
  // as in render; appends channels 0 and 1.
  void renderUnits(std::int64_t units, std::int32_t unitsPerCall) {
    for (std::int64_t done = 0; done < units; done += unitsPerCall) {
      const std::int64_t start = info()->framePosition;
      const std::int32_t frames = 16 * unitsPerCall;
      mRecorder->chunk = start / 64;
      for (std::int32_t c = 0; c < 4; ++c) std::fill_n(channel(c), 64, 0.f);
      // What reached the engine's intake (the internal note and controller parameters), as the
      // render path delivers it: swapped, sorted, the late ones kept for the next call.
      beginMidiBlock(frames);
      dispatchMidiEvents(0, frames);
      carryLateMidiEvents(frames);
      while (!mQueue.empty() && mQueue.front().frame < start + frames) {
        AM_MidiEvent e = mQueue.front().event;
        e.time = std::int32_t(std::max<std::int64_t>(0, mQueue.front().frame - start));
        mQueue.erase(mQueue.begin());
        dispatchMidiEvent(e, -1);
      }
      tick();
      chunk(unitsPerCall);
      left.insert(left.end(), channel(0), channel(0) + frames);
      right.insert(right.end(), channel(1), channel(1) + frames);
    }
  }
  // The voice circuit's own source n as the last rendered voice left it (16 values).
  const float* sourceRow(std::int32_t n) const {
    return info()->modulationBuffers + 16 * (mVoices->firstModSource() + n);
  }
  std::int64_t chunkIndex() const { return info()->framePosition / 64; }

  AM_VoiceCircuit* voices() const { return mVoices; }
  AM_SimpleVoiceMixer* mixer() const { return mMixer; }
  SineVoice* sine() const { return mSine; }
  GateRecorder* recorder() const { return mRecorder; }

  std::vector<float> left;
  std::vector<float> right;

 private:
  struct Queued {
    std::int64_t frame;
    AM_MidiEvent event;
  };
  AM_VoiceCircuit* mVoices = nullptr;
  SineVoice* mSine = nullptr;
  AM_SimpleVoiceMixer* mMixer = nullptr;
  GateRecorder* mRecorder = nullptr;
  std::vector<Queued> mQueue;
};

// --- measurements -------------------------------------------------------------------------

inline double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  if (to <= from) return 0.0;
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

inline double peak(const std::vector<float>& s, std::size_t from, std::size_t to) {
  to = std::min(to, s.size());
  double m = 0.0;
  for (std::size_t i = from; i < to; ++i) m = std::max(m, double(std::fabs(s[i])));
  return m;
}

// The frequency from the upward zero crossings between from and to, interpolated linearly.
inline double frequency(const std::vector<float>& s, std::size_t from, std::size_t to,
                        double sampleRate) {
  to = std::min(to, s.size());
  double first = -1.0;
  double last = -1.0;
  std::int32_t crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0.f && s[i] >= 0.f) {
      const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return sampleRate * double(crossings - 1) / (last - first);
}

// The first frame whose magnitude exceeds the threshold, or -1.
inline std::int64_t firstAbove(const std::vector<float>& s, double threshold,
                               std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (std::fabs(s[i]) > threshold) return std::int64_t(i);
  return -1;
}

// The last frame whose magnitude exceeds the threshold, or -1.
inline std::int64_t lastAbove(const std::vector<float>& s, double threshold) {
  for (std::size_t i = s.size(); i-- > 0;)
    if (std::fabs(s[i]) > threshold) return std::int64_t(i);
  return -1;
}

// Whether every sample is a finite number that is not a denormal.
inline bool clean(const std::vector<float>& s) {
  for (float v : s)
    if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL) return false;
  return true;
}

}  // namespace trx_test
