#pragma once
// Test support for the sound modules: a product engine (the engine's own engage, render entry and
// timer) with a voice circuit, the modules a test builds under it, a recorder that keeps the
// output of the module under test per voice, and a voice mixer. Tests play notes and render
// through AM_AudioMan::process from the first block on, as a host would.
//
//   trx_test::ModuleRig rig([](trx_test::ModuleEngine& e) {
//     return e.addVoiceModule(new Vendrak_ADSR(&e, "ENV1: Env1"));
//   });
//   rig.engine.start(48000.f);
//   rig.engine.noteOn(0, 60);
//   rig.engine.render(4800);                         // in host blocks of 64 frames
//   const std::vector<float>& env = rig.engine.trace(0);   // voice 0, source 0, one value per 4
//                                                           // frames; NaN where it did not run
//
// The recorder follows the module under test in the voice circuit and lists its sources as in
// use, as a module reading them would. The mixer ("VCA1: VoiceMix1") follows the recorder; its
// default amplitude source is the first list source (an envelope's), so voices end when their
// envelope ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

#include "AM_ChunkSpan.h"
#include "AM_ProcessInfo.h"
#include "AM_SimpleVoiceMixer.h"
#include "AM_VoiceCircuit.h"
#include "TestProduct.h"
#include "VoiceTestSupport.h"

namespace trx_test {

// Keeps, per voice and source, the values a module wrote into its rows, at their position in
// the rendered audio (one value per 4 frames). Its selector "Lstn" marks a source as in use.
class OutputRecorder : public TestModule {
 public:
  static constexpr std::int32_t kVoices = AM_VoiceCircuit::kMaxVoices;

  OutputRecorder(AM_AudioMan* engine, AM_AudioObject* watched)
      : TestModule(engine, "REC: Recorder",
                   {param("Lstn", "Listen", k_int, 0, 0, 0, k_modSource),
                    param("Lstn2", "Listen2", k_int, 0, 0, 0, k_modSource)}),
        mWatched(watched) {}

  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return &procedure; }

  // Voice v's values of the watched module's source n (NaN where the voice did not run).
  const std::vector<float>& trace(std::int32_t voice, std::int32_t source) const {
    return mTraces[std::size_t(voice)][std::size_t(source)];
  }
  // Calls of the procedure per voice.
  std::int32_t calls(std::int32_t voice) const { return mCalls[std::size_t(voice)]; }
  // Values recorded that were not finite or were denormal.
  std::int64_t uncleanValues() const { return mUnclean; }
  // Off: only the unclean values are counted (for long runs).
  void setKeepTraces(bool keep) { mKeepTraces = keep; }

 private:
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    auto* self = static_cast<OutputRecorder*>(entry->module);
    const std::int32_t voice = entry->voice;
    if (voice < 0 || voice >= kVoices) return;
    ++self->mCalls[std::size_t(voice)];
    const AM_ChunkSpan span(info, *offset, *count);
    const std::size_t first = std::size_t(info->framePosition / 4 + span.firstControl());
    for (std::int32_t n = 0; n < self->mWatched->modSourceCount() && n < 4; ++n) {
      const float* row = span.row(self->mWatched->firstModSlot() + n);
      if (!row) continue;
      for (std::int32_t k = 0; k < span.controls(); ++k)
        if (!std::isfinite(row[k]) || std::fpclassify(row[k]) == FP_SUBNORMAL) ++self->mUnclean;
      if (!self->mKeepTraces) continue;
      std::vector<float>& trace = self->mTraces[std::size_t(voice)][std::size_t(n)];
      if (trace.size() < first + std::size_t(span.controls()))
        trace.resize(first + std::size_t(span.controls()), std::numeric_limits<float>::quiet_NaN());
      std::copy(row, row + span.controls(), trace.begin() + std::ptrdiff_t(first));
    }
  }

  AM_AudioObject* mWatched;
  std::vector<float> mTraces[kVoices][4];
  std::int32_t mCalls[kVoices] = {};
  std::int64_t mUnclean = 0;
  bool mKeepTraces = true;
};

class ModuleEngine : public TestProduct {
 public:
  // Adds the modules of a test to the voice circuit; answers the module under test.
  using Builder = std::function<AM_AudioObject*(ModuleEngine&)>;

  explicit ModuleEngine(Builder build, bool withMixer = true)
      : mBuild(std::move(build)), mWithMixer(withMixer) {}

  void createModules() override {
    mVoices = new AM_VoiceCircuit(this);
    mVoices->setFullConfiguration();
    addToMainLoop(mVoices);
    mWatched = mBuild(*this);
    mRecorder = addVoiceModule(new OutputRecorder(this, mWatched));
    if (mWithMixer) mMixer = addVoiceModule(new AM_SimpleVoiceMixer(this, "VCA1: VoiceMix1"));
  }
  void adjustParameters() override {}

  template <class M>
  M* addVoiceModule(M* module) {
    mVoices->add(module);
    return module;
  }

  // Engages as a wrapper does (sample rate, host callback), lists the watched module's first
  // sources as in use and lets every voice of the circuit play ("Voices" many: 8).
  AM_ProcessInfo* start(float sampleRate = 48000.f) {
    AM_ProcessInfo* info = TestProduct::start(sampleRate);
    // Whole 64-frame blocks render directly: a note at frame 0 is traced from the first value,
    // not 16 frames later behind the latency path.
    setPreference("BaseLatencyBuffer16", "NO");
    listen(0);
    if (mWatched->modSourceCount() > 1) listen(1);
    setVoiceParameter(AM_VoiceCircuitParameters::kVoices, 2.f);
    return info;
  }
  // Lists the watched module's source n as in use (through the recorder's selectors).
  void listen(std::int32_t n) {
    setParameterValue(indexOf(mRecorder, n == 0 ? 0 : 1), float(mWatched->firstModSource() + n),
                      false);
  }
  void stopListening() {
    setParameterValue(indexOf(mRecorder, 0), 0.f, false);
    setParameterValue(indexOf(mRecorder, 1), 0.f, false);
  }

  void set(AM_AudioObject* module, std::int32_t localIndex, float value) {
    setParameterValue(indexOf(module, localIndex), value, false);
  }
  float get(AM_AudioObject* module, std::int32_t localIndex) {
    return getParameterValue(indexOf(module, localIndex), false);
  }
  void setVoiceParameter(std::int32_t own, float value) {
    set(mVoices, mVoices->ownParameterBase() + own, value);
  }

  // Events at frames counted from the first rendered frame.
  void noteOn(std::int64_t frame, std::int32_t key, std::int32_t velocity = 100,
              std::int32_t channel = 0) {
    queue(frame, 0, channel, float(key), float(velocity));
  }
  void noteOff(std::int64_t frame, std::int32_t key, std::int32_t channel = 0) {
    queue(frame, 0, channel, float(key), 0.f);
  }
  void queue(std::int64_t frame, std::int32_t type, std::int32_t channel, float x, float value) {
    mEvents.push_back({frame, type, channel, x, value});
    std::stable_sort(mEvents.begin(), mEvents.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
  }

  // Renders `frames` frames through the render entry in host blocks of blockFrames, the queued
  // events delivered in their blocks; appends the two outputs.
  void render(std::int64_t frames, std::int32_t blockFrames = 64) {
    AM_ProcessInfo* info = getProcessInfo();
    const auto blockSize = static_cast<std::size_t>(blockFrames);
    std::vector<float> l(blockSize), r(blockSize);
    for (std::int64_t done = 0; done < frames; done += blockFrames) {
      while (!mEvents.empty() && mEvents.front().frame < mRendered + blockFrames) {
        const Event& e = mEvents.front();
        addMidiEvent(e.type, e.channel, e.x, e.value,
                     std::int32_t(std::max<std::int64_t>(0, e.frame - mRendered)));
        mEvents.erase(mEvents.begin());
      }
      info->blockFrames = blockFrames;
      info->outputs[0] = l.data();
      info->outputs[1] = r.data();
      process();
      left.insert(left.end(), l.begin(), l.end());
      right.insert(right.end(), r.begin(), r.end());
      mRendered += blockFrames;
    }
  }
  std::int64_t rendered() const { return mRendered; }

  // Voice v's values of the watched module's source n.
  const std::vector<float>& trace(std::int32_t voice, std::int32_t n = 0) const {
    return mRecorder->trace(voice, n);
  }
  // The trace of the voice the voice circuit started last.
  const std::vector<float>& newestTrace(std::int32_t n = 0) const {
    return mRecorder->trace(getProcessInfo()->currentVoice, n);
  }
  AM_VoiceCircuit* voices() const { return mVoices; }
  AM_AudioObject* watched() const { return mWatched; }
  OutputRecorder* recorder() const { return mRecorder; }
  AM_SimpleVoiceMixer* mixer() const { return mMixer; }

  std::vector<float> left;
  std::vector<float> right;

 private:
  struct Event {
    std::int64_t frame;
    std::int32_t type;
    std::int32_t channel;
    float x;
    float value;
  };
  Builder mBuild;
  bool mWithMixer;
  AM_VoiceCircuit* mVoices = nullptr;
  AM_AudioObject* mWatched = nullptr;
  OutputRecorder* mRecorder = nullptr;
  AM_SimpleVoiceMixer* mMixer = nullptr;
  std::vector<Event> mEvents;
  std::int64_t mRendered = 0;
};

// The product environment (definition table, data folder, manual timer) and the engine.
struct ModuleRig {
  explicit ModuleRig(ModuleEngine::Builder build, bool withMixer = true)
      : engine(std::move(build), withMixer) {}
  ProductEnvironment env;
  ModuleEngine engine;
};

// --- records and traces -------------------------------------------------------------------

// One row of a module's parameter table as a test expects it.
struct RecordRow {
  std::int32_t index;
  const char* shortName;
  const char* longName;
  std::uint32_t type;
  float minValue, maxValue, defaultValue;
  std::uint32_t flags;
  std::uint32_t revision;
  std::int32_t valueNames;  // how many the module offers
};

inline void expectRecords(AM_AudioObject* module, std::initializer_list<RecordRow> rows) {
  for (const RecordRow& row : rows) {
    SCOPED_TRACE(row.shortName);
    const auto record = module->getParameterInfo(row.index);
    ASSERT_TRUE(record);
    EXPECT_STREQ(record->shortName, row.shortName);
    EXPECT_STREQ(record->longName, row.longName);
    EXPECT_EQ(record->valueType, row.type);
    EXPECT_EQ(record->minValue, row.minValue);
    EXPECT_EQ(record->maxValue, row.maxValue);
    EXPECT_EQ(record->defaultValue, row.defaultValue);
    EXPECT_EQ(record->flags, row.flags);
    EXPECT_EQ(record->revision, row.revision);
    ValueNameView names;
    EXPECT_EQ(module->getValueNames(row.index, names), row.valueNames);
  }
  EXPECT_FALSE(module->getParameterInfo(module->ownParameterCount()));
}

// The frequency of a trace (one value per 4 frames) from its upward zero crossings.
inline double traceFrequency(const std::vector<float>& t, std::size_t from, std::size_t to,
                             double sampleRate) {
  return frequency(t, from, to, sampleRate / 4.0);
}

// The first position at or after `from` whose value passes the test, or -1.
template <class Test>
std::int64_t firstWhere(const std::vector<float>& t, Test test, std::size_t from = 0) {
  for (std::size_t i = from; i < t.size(); ++i)
    if (test(t[i])) return std::int64_t(i);
  return -1;
}

}  // namespace trx_test
