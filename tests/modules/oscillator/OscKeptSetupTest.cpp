// A voice of the oscillator block keeps what its chunk set-up derived (increments, the lanes'
// values, the filter's cutoff) while the words it derived them from read the same, and then
// leaves its ramps at rest when its last chunk ended on their targets. Each case
// moves one of those words while a chord sounds; the render must equal, sample for sample and
// in every voice's derived state, a render in which every voice derives everything afresh at
// every block. A word the kept set-up missed leaves a voice on stale values and shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"
#include "OscTestEngine.h"
#include "Vendrak_Filter.h"
#include "Vendrak_ModOsc.h"
#include "Vendrak_Osc.h"
#include "Vendrak_OscParams.h"
#include "Vendrak_OscVoice.h"

namespace osc_kept_setup_test_cpp {
namespace {

using trx_test::OscFixture;
using Osc = Vendrak_ModOsc;
using Filter = Vendrak_Filter<Vendrak_OscParams>;

// Engine rows the voice circuit fills from controllers (the block's own wiring at engage).
constexpr std::int32_t kModWheelRow = 1;
constexpr std::int32_t kPitchWheelRow = 2;

void controller(OscFixture& f, std::uint8_t number, std::uint8_t value) {
  const std::uint8_t message[3] = {0xB0, number, value};
  f.engine->processMidiMessage(message, 3, 0);
}

void pitchBend(OscFixture& f, std::uint8_t high) {
  const std::uint8_t message[3] = {0xE0, 0, high};
  f.engine->processMidiMessage(message, 3, 0);
}

struct Case {
  const char* name;
  std::function<void(OscFixture&)> prepare;  // before the chord
  std::function<void(OscFixture&)> change;   // while it sounds
};

struct Played {
  std::vector<float> left, right;
  std::vector<float> state;  // every voice's derived values after every block
};

void appendVector(std::vector<float>& to, const AM_Vec4& v) {
  alignas(16) float lanes[4];
  v.store(lanes);
  to.insert(to.end(), lanes, lanes + 4);
}

void appendState(std::vector<float>& to, const Vendrak_OscVoice& v) {
  appendVector(to, v.frameIncrement);
  // Every ramp and its step: a chunk that keeps the set-up also keeps the ramps at rest.
  for (std::int32_t r = 0; r < Vendrak_OscVoice::kRampCount; ++r) {
    appendVector(to, v.ramp[r]);
    appendVector(to, v.rampStep[r]);
  }
  appendVector(to, v.resonanceModDepth);
  for (const AM_Vec4* lane : {&v.pmOffset, &v.pmLinear, &v.pmRelative, &v.windowOffset,
                              &v.windowSlope, &v.windowScale, &v.phaseOffset})
    appendVector(to, *lane);
  for (const AM_Vec4& s : v.shape) appendVector(to, s);
  for (const AM_Vec4& s : v.shapeDiff) appendVector(to, s);
}

// The chord, then the change after 10 blocks of 64 frames, then 10 blocks more. `afresh`: every
// voice's kept set-up and its ramps' rest are dropped before every block.
Played play(const Case& c, bool afresh) {
  OscFixture f;
  f.start(48000.f);
  c.prepare(f);
  Vendrak_Osc& block = *f.engine->block;
  Played run;
  for (std::int32_t b = 0; b < 20; ++b) {
    if (b == 1)
      for (std::int32_t key : {45, 52, 57}) f.noteOn(key);
    if (b == 10) c.change(f);
    if (afresh)
      for (std::int32_t i = 0; i < block.instanceCount(); ++i)
        if (Vendrak_OscVoice* v = block.voiceState(i)) {
          v->kept.generation = 0;
          v->rampsAtTargets = 0;
        }
    f.render(64);
    for (std::int32_t i = 0; i < block.instanceCount(); ++i)
      if (const Vendrak_OscVoice* v = block.voiceState(i)) appendState(run.state, *v);
  }
  run.left = f.left;
  run.right = f.right;
  return run;
}

TEST(OscKeptSetup, AMovedWordDerivesTheVoiceAgain) {
  auto none = [](OscFixture&) {};
  const Case cases[] = {
      {"tune (a word of the record)", none,
       [](OscFixture& f) { f.set(f.engine->osc1, Osc::kTune, 7.f); }},
      {"fine of the second oscillator", none,
       [](OscFixture& f) { f.set(f.engine->osc2, Osc::kFine, 20.f); }},
      {"phase-distortion wave (the lanes' values)", none,
       [](OscFixture& f) { f.set(f.engine->osc1, Osc::kPDWv1, 3.f); }},
      {"filter cutoff", none,
       [](OscFixture& f) { f.set(f.engine->filter, Filter::kCutoff, 60.f); }},
      {"filter key follow", none,
       [](OscFixture& f) { f.set(f.engine->filter, Filter::kKeyFol, 50.f); }},
      {"phase offset", none, [](OscFixture& f) { f.set(f.engine->osc1, Osc::kPhase, 25.f); }},
      {"volume (a ramped value)", none,
       [](OscFixture& f) { f.set(f.engine->osc1, Osc::kVol, 40.f); }},
      {"vibrato depth",
       [](OscFixture& f) {
         f.set(f.engine->block, Vendrak_Osc::kVtoS, float(kModWheelRow));
         controller(f, 1, 100);
       },
       [](OscFixture& f) { f.set(f.engine->block, Vendrak_Osc::kVtoD, 40.f); }},
      {"vibrato source moving",
       [](OscFixture& f) {
         f.set(f.engine->block, Vendrak_Osc::kVtoS, float(kModWheelRow));
         f.set(f.engine->block, Vendrak_Osc::kVtoD, 40.f);
         controller(f, 1, 20);
       },
       [](OscFixture& f) { controller(f, 1, 120); }},
      {"key row of oscillator 1",
       [](OscFixture& f) { f.set(f.engine->block, Vendrak_Osc::kKeySrc, float(kModWheelRow)); },
       [](OscFixture& f) { controller(f, 1, 90); }},
      {"key row of oscillator 2",
       [](OscFixture& f) { f.set(f.engine->block, Vendrak_Osc::kKeySrc, float(kModWheelRow)); },
       [](OscFixture& f) { pitchBend(f, 100); }},
      {"tempo (a tempo-synced tune)",
       [](OscFixture& f) {
         f.set(f.engine->osc1, Osc::kTMode, 4.f);
         f.set(f.engine->osc1, Osc::kTune, 12.f);
       },
       [](OscFixture& f) { f.engine->getProcessInfo()->tempo = 90.0; }},
      {"cutoff modulation of filter lane 2",
       [](OscFixture& f) {
         Vendrak_OscParams* p = f.engine->block->params();
         p->cutoffModSource1[2] = kPitchWheelRow;
         p->cutoffModDepth1[2] = 30.f;
       },
       [](OscFixture& f) { pitchBend(f, 120); }},
      {"a new note", none, [](OscFixture& f) { f.noteOn(64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played kept = play(c, false);
    const Played afresh = play(c, true);
    ASSERT_EQ(kept.state.size(), afresh.state.size());
    // The change shows: the voices' values after it differ from those before it.
    const std::size_t perBlock = afresh.state.size() / 20;
    const std::vector<float> before(afresh.state.begin() + std::ptrdiff_t(9 * perBlock),
                                    afresh.state.begin() + std::ptrdiff_t(10 * perBlock));
    const std::vector<float> after(afresh.state.begin() + std::ptrdiff_t(19 * perBlock),
                                   afresh.state.end());
    ASSERT_NE(std::memcmp(before.data(), after.data(), before.size() * sizeof(float)), 0)
        << "the change moved nothing: the case shows nothing";
    EXPECT_EQ(
        std::memcmp(kept.state.data(), afresh.state.data(), kept.state.size() * sizeof(float)), 0);
    ASSERT_EQ(kept.left.size(), afresh.left.size());
    EXPECT_EQ(std::memcmp(kept.left.data(), afresh.left.data(), kept.left.size() * sizeof(float)),
              0);
    EXPECT_EQ(
        std::memcmp(kept.right.data(), afresh.right.data(), kept.right.size() * sizeof(float)), 0);
  }
}

}  // namespace
}  // namespace osc_kept_setup_test_cpp
