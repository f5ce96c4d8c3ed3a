// The modulation mapper through a real engine: its records, the four modes measured from its
// output, the note counter, the tap maps (checked with the FFT) and how they follow edits, and
// step data from outside.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AM_DenormalScope.h"
#include "AM_FFT.h"
#include "AM_ModMapper.h"
#include "AM_ProcessInfo.h"
#include "ModuleTestEngine.h"

namespace mod_mapper_test_cpp {
namespace {

using trx_test::ModuleEngine;
using trx_test::ModuleRig;
using Mapper = AM_ModMapper;

namespace {

ModuleEngine::Builder mapper(bool smooth = false, bool clocked = false) {
  return [=](ModuleEngine& e) -> AM_AudioObject* {
    auto* m = e.addVoiceModule(new Mapper(&e, "MMap1: MMap1"));
    m->setAlwaysActive(true);
    m->allocateTapMaps();
    m->setSmoothOutput(smooth);
    m->setClockedIncrement(clocked);
    return m;
  };
}

Mapper* mapperOf(ModuleRig& rig) { return static_cast<Mapper*>(rig.engine.watched()); }

// Steps 0, 1/128, 2/128, ...: a step's value tells its index.
std::vector<float> rampSteps() {
  std::vector<float> steps(Mapper::kMaxSteps);
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = float(i) / 128.f;
  return steps;
}

void setSteps(ModuleRig& rig, const std::vector<float>& steps) {
  rig.engine.setParameterValueComplex(rig.engine.indexOf(mapperOf(rig), Mapper::kSteps),
                                      steps.data(), std::int32_t(steps.size() * sizeof(float)));
}

// The value the mapper gave the newest voice at the end of what was rendered last.
float lastOutput(ModuleRig& rig) { return rig.engine.newestTrace().back(); }

}  // namespace

TEST(ModMapper, RecordsNamesAndStepCounts) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  trx_test::expectRecords(m, {{Mapper::kMode, "Mode", "Mode", k_int, 0, 3, 3, 0x0, 0, 4},
                              {Mapper::kSource, "MSrc", "MSrc", k_int, 0, 0, 0, 0x10, 0, 0},
                              {Mapper::kSteps, "Stps", "Steps", 0x904, 0, 512, 1, 0x80, 0, 0},
                              {Mapper::kRunning, "Run", "Running", k_meter, 0, 127, 0, 0x0, 0, 0},
                              {Mapper::kNumber, "Num", "Number", k_int, 0, 17, 17, 0x80, 0, 18}});
  ValueNameView names;
  m->getValueNames(Mapper::kMode, names);
  EXPECT_STREQ(names.name(2), "Map Quantise");
  m->getValueNames(Mapper::kNumber, names);
  for (std::int32_t n = 0; n < Mapper::kNumbers; ++n)
    EXPECT_EQ(std::to_string(Mapper::stepCount(n)), names.name(n)) << n;
  EXPECT_EQ(Mapper::stepCount(0), 2);
  EXPECT_EQ(Mapper::stepCount(17), 128);
  EXPECT_EQ(Mapper::stepCount(99), 128);
  EXPECT_EQ(Mapper::stepCount(-1), 2);

  ModSourceName entry;
  m->getModSourceInfo(0, entry);
  EXPECT_STREQ(entry.text, "MMap1");
  EXPECT_EQ(entry.flags, 0xa0003u);
}

TEST(ModMapper, EveryModeMeasuredFromTheOutput) {
  struct Case {
    const char* what;
    float mode, number;
    const char* source;  // the source MSrc names, or null
    std::int32_t key, velocity;
    float bend;
    float expected;  // in steps of 1/128: the step index, or between two for Map Smooth
  };
  const Case cases[] = {
      {"key 60 of 12 steps", Mapper::kKey, 10, nullptr, 60, 100, 0, 0},
      {"key 61 of 12 steps", Mapper::kKey, 10, nullptr, 61, 100, 0, 1},
      {"key 127 of 12 steps", Mapper::kKey, 10, nullptr, 127, 100, 0, 7},
      {"smooth, unipolar at 1: the last step", Mapper::kMapSmooth, 2, "Velocity", 60, 127, 0, 3},
      {"smooth, unipolar at 64/127", Mapper::kMapSmooth, 2, "Velocity", 60, 64, 0,
       2.f + (4.f * 64.f / 127.f - 2.f)},
      {"smooth, bipolar at -1: step 0", Mapper::kMapSmooth, 2, "PitchW", 60, 100, -1, 0},
      {"smooth, bipolar at 0: half way", Mapper::kMapSmooth, 2, "PitchW", 60, 100, 0, 2},
      {"quantise, unipolar at 64/127", Mapper::kMapQuantise, 2, "Velocity", 60, 64, 0, 2},
      {"quantise, unipolar at 1: the last", Mapper::kMapQuantise, 2, "Velocity", 60, 127, 0, 3},
      {"quantise, no source: step 0", Mapper::kMapQuantise, 2, nullptr, 60, 100, 0, 0},
      {"increment: the first note after a reset", Mapper::kIncrement, 17, nullptr, 60, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleRig rig(mapper());
    rig.engine.start();
    Mapper* m = mapperOf(rig);
    setSteps(rig, rampSteps());
    rig.engine.set(m, Mapper::kMode, c.mode);
    rig.engine.set(m, Mapper::kNumber, c.number);
    if (c.source) rig.engine.set(m, Mapper::kSource, float(rig.engine.getModSourceIndex(c.source)));
    rig.engine.getProcessInfo()->controllerSmoothing = 0;
    rig.engine.queue(0, 2, 0, 0.f, c.bend);  // pitch bend
    rig.engine.noteOn(64, c.key, c.velocity);
    rig.engine.render(1024);
    EXPECT_NEAR(lastOutput(rig), c.expected / 128.f, 1e-6f);
    if (c.mode != float(Mapper::kMapSmooth)) {
      EXPECT_EQ(m->runningStep(), c.expected) << "the meter shows the step";
    }
  }
}

TEST(ModMapper, IncrementAdvancesWithEachNoteAndWraps) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  setSteps(rig, rampSteps());
  rig.engine.set(m, Mapper::kMode, Mapper::kIncrement);
  rig.engine.set(m, Mapper::kNumber, 2.f);  // 4 steps
  std::vector<float> seen;
  for (std::int32_t note = 0; note < 7; ++note) {
    rig.engine.noteOn(rig.engine.rendered(), 60 + note);
    rig.engine.noteOff(rig.engine.rendered() + 512, 60 + note);
    rig.engine.render(1024);
    seen.push_back(lastOutput(rig) * 128.f);
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, 3, 0, 1, 2}));
  // An engine reset starts the count again.
  rig.engine.reset();
  rig.engine.noteOn(rig.engine.rendered(), 70);
  rig.engine.render(1024);
  EXPECT_EQ(lastOutput(rig), 0.f);
}

TEST(ModMapper, ClockedIncrementAdvancesOnRisingEdges) {
  ModuleRig rig(mapper(false, true));
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  setSteps(rig, rampSteps());
  rig.engine.set(m, Mapper::kMode, Mapper::kIncrement);
  rig.engine.set(m, Mapper::kNumber, 17.f);
  rig.engine.set(m, Mapper::kSource, float(rig.engine.getModSourceIndex("PitchW")));
  rig.engine.getProcessInfo()->controllerSmoothing = 0;
  struct Step {
    std::int32_t chunk;  // when the bend moves (64-frame chunks after the note)
    float bend;
    float step;  // the step shown at the end of that chunk's stretch
  };
  // A rise counts after more than 10 calls since the note, and only from at or below 0, or
  // from below 0.2 once the source fell there. (The bends move in steps the smoothing reaches
  // exactly: a rounding residue would be a rise of its own.)
  const Step steps[] = {{5, 1.f, 0},   {15, -1.f, 0},   {25, 1.f, 1}, {35, 0.125f, 1},
                        {45, 0.5f, 2}, {55, 0.875f, 2}, {65, 0.f, 2}, {75, 0.625f, 3}};
  rig.engine.queue(0, 2, 0, 0.f, -1.f);
  rig.engine.noteOn(0, 60);
  rig.engine.render(64 * 5);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    rig.engine.queue(rig.engine.rendered(), 2, 0, 0.f, steps[i].bend);
    rig.engine.render(64 * 10);
    EXPECT_EQ(lastOutput(rig) * 128.f, steps[i].step) << steps[i].chunk;
  }
}

TEST(ModMapper, TheOutputSmoothingStartsAtTheGateAndGlidesToNewSteps) {
  ModuleRig rig(mapper(true));
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  std::vector<float> steps(128, 0.f);
  steps[0] = 1.f;
  setSteps(rig, steps);
  rig.engine.set(m, Mapper::kMode, Mapper::kMapQuantise);
  rig.engine.set(m, Mapper::kNumber, 0.f);  // 2 steps: 1 and 0
  rig.engine.set(m, Mapper::kSource, float(rig.engine.getModSourceIndex("PitchW")));
  rig.engine.getProcessInfo()->controllerSmoothing = 0;
  rig.engine.queue(0, 2, 0, 0.f, -1.f);  // step 0
  rig.engine.noteOn(0, 60);
  rig.engine.render(4096);
  const std::vector<float>& t = rig.engine.trace(0);
  EXPECT_EQ(t[0], 1.f) << "a gate starts the filter at the value";
  rig.engine.queue(4096, 2, 0, 0.f, 1.f);  // step 1, reached through the 2 kHz low-pass
  rig.engine.render(4096);
  const std::size_t jump = 4096 / 4;
  EXPECT_GT(t[jump + 8], 0.05f) << "not at once";
  EXPECT_LT(t[jump + 8], 0.95f);
  EXPECT_NEAR(t.back(), 0.f, 1e-6f) << "settled";
}

TEST(ModMapper, TheSmoothingIsTheTwoPoleLowPassValueForValue) {
  // The output goes through the 2 kHz state-variable low-pass: gliding to a new step (where it
  // comes within a few bits of the step and stays there, never quite on it) and holding a step
  // from the gate on (where it sits on the step, and a settled filter takes no steps). Every
  // value must be the filter's own, bit for bit: the judge is the recurrence, run here from
  // the voice's state. A step of -0 comes out as the filter's +0.
  struct Case {
    const char* name;
    std::int32_t mode;
    float step;    // the step glided to, or held
    bool settled;  // the filter sits on the step from the gate on
  };
  const Case cases[] = {{"glide to 0.25", Mapper::kMapQuantise, 0.25f, false},
                        {"glide to -0.5", Mapper::kMapQuantise, -0.5f, false},
                        {"glide to 0", Mapper::kMapQuantise, 0.f, false},
                        {"hold 0.75", Mapper::kIncrement, 0.75f, true},
                        {"hold -0", Mapper::kIncrement, -0.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleRig rig(mapper(true));
    rig.engine.start();
    Mapper* m = mapperOf(rig);
    const bool glide = c.mode == Mapper::kMapQuantise;
    std::vector<float> steps(128, 0.f);
    steps[0] = glide ? 1.f : c.step;
    steps[1] = c.step;
    setSteps(rig, steps);
    rig.engine.set(m, Mapper::kMode, float(c.mode));
    rig.engine.set(m, Mapper::kNumber, 0.f);  // 2 steps
    rig.engine.set(m, Mapper::kSource, float(rig.engine.getModSourceIndex("PitchW")));
    rig.engine.getProcessInfo()->controllerSmoothing = 0;
    rig.engine.queue(0, 2, 0, 0.f, -1.f);  // step 0 of the map
    rig.engine.noteOn(0, 60);
    rig.engine.render(4096);
    if (glide) rig.engine.queue(4096, 2, 0, 0.f, 1.f);  // step 1 from the next chunk on
    rig.engine.render(128);
    const Mapper::Voice* state = m->voiceState(0);
    ASSERT_NE(state, nullptr);
    float lp = state->lowPass;
    float bp = state->bandPass;
    EXPECT_EQ(c.settled,
              std::bit_cast<std::uint32_t>(bp) == 0u &&
                  std::bit_cast<std::uint32_t>(lp) == std::bit_cast<std::uint32_t>(c.step));
    const std::size_t from = rig.engine.trace(0).size();
    rig.engine.render(glide ? 24000 : 4096);
    const std::vector<float>& t = rig.engine.trace(0);
    ASSERT_GT(t.size(), from + 1000);
    const double rate = 1.0 / rig.engine.getProcessInfo()->samplePeriodD;
    const auto f = float(2.0 * std::sin(2000.0 * 3.141592653589793 / rate));
    AM_STD::DenormalScope flush;  // as the engine renders
    for (std::size_t k = from; k < t.size(); ++k) {
      lp += f * bp;
      bp += ((c.step - lp) - bp) * f;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(t[k]), std::bit_cast<std::uint32_t>(lp))
          << "value " << k - from << ": " << t[k] << " against " << lp;
    }
  }
}

TEST(ModMapper, TapMapsAreBandLimitedCopiesOfTheSteps) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  // Maps exist from engage on (of the random steps engage draws).
  rig.engine.render(64);
  EXPECT_EQ(m->builtChangeCount(), m->changeCount());
  // A strong first harmonic and a fifth over the 32 steps, so every table keeps something.
  std::vector<float> steps(128);
  for (std::size_t i = 0; i < steps.size(); ++i)
    steps[i] = 0.6f * std::sin(6.2831853f * float(i) / 32.f) +
               0.3f * std::sin(6.2831853f * 5.f * float(i) / 32.f + 1.f);
  setSteps(rig, steps);
  rig.engine.set(m, Mapper::kNumber, 13.f);  // 32 steps
  rig.engine.render(64);
  ASSERT_NE(m->builtChangeCount(), m->changeCount()) << "built on the timer, not in the render";
  rig.env.timers.tick();
  rig.engine.render(64);
  EXPECT_EQ(m->builtChangeCount(), m->changeCount());
  const float* maps = m->liveTapMaps();
  ASSERT_TRUE(maps);
  EXPECT_EQ(std::atomic_ref<const float*>(
                static_cast<Mapper::Parameters*>(m->getParameterStruct())->tapMaps)
                .load(),
            maps);
  // Table 0: the staircase of the 32 steps, 64 points each.
  float peak = 0.f;
  for (std::int32_t p = 0; p < Mapper::kTablePoints; ++p) {
    ASSERT_EQ(maps[p], steps[std::size_t(p / 64)]) << p;
    peak = std::max(peak, std::fabs(maps[p]));
  }
  AM_FFT fft;
  std::vector<float> table(Mapper::kTablePoints), spectrum(Mapper::kTablePoints);
  for (std::int32_t t = 0; t < Mapper::kTables; ++t) {
    SCOPED_TRACE(t);
    const float* map = maps + std::size_t(t) * Mapper::kTableStride;
    for (std::int32_t g = 0; g < Mapper::kGuardPoints; ++g)
      EXPECT_EQ(map[Mapper::kTablePoints + g], map[g]) << "guard point " << g;
    if (t == 0) continue;
    std::copy(map, map + Mapper::kTablePoints, table.begin());
    float tablePeak = 0.f;
    for (float v : table) tablePeak = std::max(tablePeak, std::fabs(v));
    EXPECT_NEAR(tablePeak, peak, 1e-5f) << "scaled to table 0's peak";
    ASSERT_TRUE(fft.forwardReal(11, table.data(), spectrum.data()));
    const std::int32_t highest = 1 << (10 - t);
    float kept = 0.f;
    float above = 0.f;
    for (std::int32_t k = 1; k <= 1024; ++k) {
      const float re = spectrum[std::size_t(k)];
      const float im = k < 1024 ? spectrum[std::size_t(1024 + k)] : 0.f;
      const float magnitude = k == 1024 ? std::fabs(spectrum[1024]) : std::hypot(re, im);
      if (k <= highest)
        kept = std::max(kept, magnitude);
      else
        above = std::max(above, magnitude);
    }
    EXPECT_LT(std::fabs(spectrum[0]), 1e-5f) << "no DC";
    EXPECT_LT(above, 1e-5f) << "no harmonic above " << highest;
    EXPECT_GT(kept, 0.01f) << "the harmonics up to " << highest << " are there";
  }
}

TEST(ModMapper, EditsBetweenTimerStepsAllReachTheMaps) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  rig.engine.set(m, Mapper::kNumber, 0.f);  // 2 steps
  std::vector<float> steps(128, 0.f);
  for (std::int32_t edit = 0; edit < 20; ++edit) {
    steps[0] = float(edit) / 20.f;
    steps[1] = -float(edit) / 20.f;
    setSteps(rig, steps);
    rig.engine.render(64);
    if (edit % 3 == 0) rig.env.timers.tick();  // some edits meet a step, some come in between
    rig.engine.render(64);
  }
  rig.env.timers.tick();
  rig.engine.render(64);
  const float* maps = m->liveTapMaps();
  EXPECT_EQ(maps[0], 19.f / 20.f);
  EXPECT_EQ(maps[2047], -19.f / 20.f);
  // An edit that changes nothing asks for nothing.
  const std::uint32_t before = m->changeCount();
  setSteps(rig, steps);
  EXPECT_EQ(m->changeCount(), before);
}

// A state loaded off the audio thread (a host's project, a preset) brings its maps along at
// once: its first block plays the loaded wave even when no timer step comes before it, as in an
// offline render that runs ahead of the clock.
TEST(ModMapper, AStateLoadBuildsItsMapsBeforeTheNextBlock) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  rig.engine.set(m, Mapper::kNumber, 17.f);  // 128 steps
  setSteps(rig, rampSteps());
  rig.env.timers.tick();
  std::int32_t length = 0;
  const AM_StateText saved = rig.engine.getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(saved);
  const std::string text(saved->data(), ::strnlen(saved->data(), std::size_t(length)));
  setSteps(rig, std::vector<float>(128, -0.5f));
  rig.env.timers.tick();
  rig.engine.render(64);
  ASSERT_EQ(m->liveTapMaps()[2047], -0.5f);

  ASSERT_TRUE(rig.engine.setStateInfo(text.data(), std::int32_t(text.size()), 0));
  EXPECT_EQ(m->builtChangeCount(), m->changeCount());
  rig.engine.render(64);
  EXPECT_EQ(m->liveTapMaps()[2047], 127.f / 128.f);
}

TEST(ModMapper, StepDataFromOutsideIsCheckedAndHeld) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  rig.engine.set(m, Mapper::kNumber, 17.f);
  const auto* p = static_cast<const Mapper::Parameters*>(m->getParameterStruct());
  std::vector<float> before(p->steps, p->steps + 128);
  const std::uint32_t changes = m->changeCount();
  // Megabytes for a block of 512 bytes: refused whole, the steps and the maps unchanged.
  std::vector<unsigned char> huge(4 << 20, 0xFF);
  rig.engine.setParameterValueComplex(rig.engine.indexOf(m, Mapper::kSteps), huge.data(),
                                      std::int32_t(huge.size()));
  EXPECT_EQ(std::vector<float>(p->steps, p->steps + 128), before);
  EXPECT_EQ(m->changeCount(), changes);
  // 512 bytes of anything: not-a-number becomes 0, the rest is held to -1 .. 1.
  std::vector<float> hostile(128);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const float kinds[] = {std::nanf(""), 1e30f, -1e30f, INFINITY, -INFINITY, 1e-40f, 0.25f};
    hostile[i] = kinds[i % 7];
  }
  setSteps(rig, hostile);
  const float held[] = {0.f, 1.f, -1.f, 1.f, -1.f, 0.f, 0.25f};
  for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(p->steps[i], held[i % 7]) << i;
  rig.env.timers.tick();
  rig.engine.noteOn(rig.engine.rendered(), 60);
  rig.engine.render(512);
  const float* maps = m->liveTapMaps();
  for (std::int32_t i = 0; i < Mapper::kTables * Mapper::kTableStride; ++i)
    ASSERT_TRUE(std::isfinite(maps[i])) << i;
  EXPECT_EQ(rig.engine.recorder()->uncleanValues(), 0);
}

TEST(ModMapper, TheRandomizeCommandDrawsNewStepsAndMaps) {
  ModuleRig rig(mapper());
  rig.engine.start();
  Mapper* m = mapperOf(rig);
  const auto* p = static_cast<const Mapper::Parameters*>(m->getParameterStruct());
  const std::vector<float> before(p->steps, p->steps + 128);
  EXPECT_FALSE(m->runCommand(7));
  EXPECT_EQ(std::vector<float>(p->steps, p->steps + 128), before);
  EXPECT_TRUE(m->runCommand(Mapper::kCommandRandomize));
  const std::vector<float> after(p->steps, p->steps + 128);
  EXPECT_NE(after, before);
  for (float v : after) ASSERT_TRUE(v >= -1.f && v <= 1.f) << v;
  rig.env.timers.tick();
  rig.engine.render(64);
  EXPECT_EQ(m->liveTapMaps()[0], after[0]) << "the maps follow the new steps";
}

}  // namespace
}  // namespace mod_mapper_test_cpp
