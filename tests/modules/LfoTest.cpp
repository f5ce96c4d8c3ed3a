// The LFO through a real engine: its tables, rates and shapes measured from its outputs, swing,
// the fade-in, restarts and resyncs, the shared LFO, the seeded random values and the waveform
// procedures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "AM_Lfo.h"
#include "ModuleTestEngine.h"

namespace lfo_test_cpp {
namespace {

using trx_test::ModuleEngine;
using trx_test::ModuleRig;
using trx_test::traceFrequency;

namespace {

constexpr std::int32_t kTri = 0, kSqr = 1, kRnd = 2, kSine = 3;
constexpr double kRate = 48000.0;

// The product's LFO ("LFO1: LFO1": symmetry, extended, exact procedure, squared fade of scale
// 2.5), changed further by `configure` before engage.
ModuleEngine::Builder lfo(std::function<void(AM_Lfo&)> configure = {},
                          const char* name = "LFO1: LFO1") {
  return [=](ModuleEngine& e) -> AM_AudioObject* {
    auto* l = e.addVoiceModule(new AM_Lfo(&e, name));
    l->setProcedureMode(1);
    l->setAlwaysActive(true);
    l->setFadeCurve(1);
    l->setFadeTimeScale(2.5f);
    if (configure) configure(*l);
    return l;
  };
}

AM_Lfo* lfoOf(ModuleRig& rig) { return static_cast<AM_Lfo*>(rig.engine.watched()); }

// Starts the engine as the product sets it up: no depth modulation.
AM_Lfo* start(ModuleRig& rig, float sampleRate = float(kRate)) {
  rig.engine.start(sampleRate);
  rig.engine.set(lfoOf(rig), AM_Lfo::kDepth, 0.f);
  return lfoOf(rig);
}

// Positions where a trace changes from above `level` to below it.
std::vector<std::size_t> fallsThrough(const std::vector<float>& t, float level, std::size_t from) {
  std::vector<std::size_t> at;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < t.size(); ++i)
    if (t[i - 1] > level && t[i] < level) at.push_back(i);
  return at;
}

}  // namespace

TEST(Lfo, TheProductsTableAndItsNames) {
  ModuleRig rig(lfo());
  rig.engine.start();
  AM_Lfo* l = lfoOf(rig);
  trx_test::expectRecords(
      l, {{AM_Lfo::kSync, "Sync", "Sync", k_int, -3, 23, 2, 0x4, 0, 27},
          {AM_Lfo::kRestart, "Trig", "Restart", k_int, 0, 3, 1, 0x4, 0, 4},
          {AM_Lfo::kShape, "Sym", "Symmetry", k_float, 0, 100, 50, 0xf, 0, 0},
          {AM_Lfo::kMeter, "VMet", "ValueMeter", k_meter, -1, 1, 0, 0x0, 0, 0},
          {AM_Lfo::kPolarity, "Polar", "Polarity", k_int, 0, 1, 0, 0x0, 0, 2},
          {AM_Lfo::kSwing, "Swing", "Swing", k_float, 0, 100, 0, 0xf, 8800, 0},
          {AM_Lfo::kDepthSource, "DMS1", "DepthMod Src1", k_int, 0, 0, 0, 0x60014, 9000, 0},
          {AM_Lfo::kDepth, "DMD1", "DepthMod Dpt1", k_float, 0, 100, 100, 0xf, 0, 0},
          {AM_Lfo::kRate, "Rate", "Rate", k_float, -5, 5, 0, 0xf, 0, 0},
          {AM_Lfo::kRateSource, "FMS1", "FreqMod Src1", k_int, 0, 0, 0, 0x14, 0, 0},
          {AM_Lfo::kRateDepth, "FMD1", "FreqMod Dpt", k_float, -5, 5, 0, 0xf, 0, 0}});
  ValueNameView names;
  l->getValueNames(AM_Lfo::kSync, names);
  EXPECT_STREQ(names.name(0), "0.1s");
  EXPECT_STREQ(names.name(5), "1/16");
  l->getValueNames(AM_Lfo::kRestart, names);
  EXPECT_STREQ(names.name(2), "single");

  const char* sourceNames[4] = {"LFO1 Tri", "LFO1 Sqr", "LFO1 Rnd", "LFO1 Sine"};
  for (std::int32_t n = 0; n < 4; ++n) {
    ModSourceName entry;
    l->getModSourceInfo(n, entry);
    EXPECT_STREQ(entry.text, sourceNames[n]);
    EXPECT_EQ(entry.flags, n == 0 ? 0x8a0003u : 0xa0003u) << n;
    EXPECT_EQ(rig.engine.getModSourceIndex(sourceNames[n]), l->firstModSource() + n);
  }
}

TEST(Lfo, OtherSwitchesChooseOtherTables) {
  struct Case {
    const char* name;
    bool symmetry, extended, freeGate;
    std::int32_t count;
    const char* shapeName;
    float syncDefault, restartMax;
    std::int32_t restartNames, shapeNames;
  };
  const Case cases[] = {
      {"LFO2: LFO2", true, true, false, 13, "Sym", 6, 3, 4, 0},      // D, not numbered one
      {"LFO1: LFO1", false, false, false, 7, "Wave", 2, 32, 33, 8},  // A: restarts every N bars
      {"LFO1: LFO1", true, false, false, 7, "Sym", 2, 3, 4, 0},      // B
      {"LFO1: LFO1", false, true, false, 13, "Wave", 2, 3, 4, 8},    // C
      {"LFO1: LFO1", true, true, true, 13, "Sym", 2, 1, 2, 0},       // free / gate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << c.symmetry << c.extended << c.freeGate);
    ModuleRig rig(lfo(
        [&](AM_Lfo& l) {
          l.setSymmetryMode(c.symmetry);
          l.setExtendedParameters(c.extended);
          l.setFreeGateRestart(c.freeGate);
        },
        c.name));
    rig.engine.start();
    AM_Lfo* l = lfoOf(rig);
    EXPECT_EQ(l->ownParameterCount(), c.count);
    EXPECT_STREQ(l->getParameterInfo(AM_Lfo::kShape)->shortName, c.shapeName);
    EXPECT_EQ(l->getParameterInfo(AM_Lfo::kSync)->defaultValue, c.syncDefault);
    EXPECT_EQ(l->getParameterInfo(AM_Lfo::kRestart)->maxValue, c.restartMax);
    ValueNameView names;
    EXPECT_EQ(l->getValueNames(AM_Lfo::kRestart, names), c.restartNames);
    EXPECT_EQ(l->getValueNames(AM_Lfo::kShape, names), c.shapeNames);
    EXPECT_FALSE(l->getParameterInfo(c.count));
  }
}

TEST(Lfo, RatesMeasuredFromTheOutput) {
  struct Case {
    float sync;  // -3 "0.1s", -2 "1s", 2 "1/16", 4 "1/4"
    float rate;  // octaves
    double tempo;
    double hz;
  };
  const Case cases[] = {
      {2, 0, 120, 8},      // 1/16 at 120 BPM
      {-3, 0, 120, 10},    // "0.1s"
      {-3, 0, 60, 10},     // ... whatever the tempo
      {-2, 1, 120, 2},     // "1s", Rate +1 doubles
      {-2, -1, 120, 0.5},  // Rate -1 halves
      {4, 0, 90, 1.5},     // 1/4 at 90 BPM
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sync << " " << c.rate << " " << c.tempo);
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.getProcessInfo()->tempo = c.tempo;
    rig.engine.set(l, AM_Lfo::kSync, c.sync);
    rig.engine.set(l, AM_Lfo::kRate, c.rate);
    rig.engine.noteOn(0, 60);
    rig.engine.render(std::int64_t(kRate * 4.5));
    const std::vector<float>& tri = rig.engine.trace(0, kTri);
    EXPECT_NEAR(traceFrequency(tri, 0, tri.size(), kRate), c.hz, c.hz * 0.005);
    EXPECT_NEAR(traceFrequency(rig.engine.trace(0, kSine), 0, tri.size(), kRate), c.hz,
                c.hz * 0.005);
  }
}

TEST(Lfo, ARateThatMovesWhileItRunsTakesEffect) {
  // "1/16" at 120 BPM: 8 Hz for a second, then one of its inputs moves; the last three quarters
  // of the next second are measured at the rate it moves to.
  struct Case {
    const char* what;
    float rate;  // octaves
    double tempo;
    double sampleRate;
    double hz;
  };
  const Case cases[] = {
      {"Rate", 1.f, 120, kRate, 16},
      {"tempo", 0.f, 60, kRate, 4},
      {"sample rate", 0.f, 120, 2 * kRate, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.getProcessInfo()->tempo = 120.0;
    rig.engine.set(l, AM_Lfo::kSync, 2.f);
    rig.engine.noteOn(0, 60);
    rig.engine.render(std::int64_t(kRate));
    const std::size_t from = rig.engine.trace(0, kTri).size();
    EXPECT_NEAR(traceFrequency(rig.engine.trace(0, kTri), 0, from, kRate), 8.0, 8.0 * 0.005);
    rig.engine.set(l, AM_Lfo::kRate, c.rate);
    rig.engine.getProcessInfo()->tempo = c.tempo;
    if (c.sampleRate != kRate) ASSERT_TRUE(rig.engine.setSampleRate(c.sampleRate));
    rig.engine.render(std::int64_t(c.sampleRate));
    // A quarter of a second for the parameter's glide.
    const std::size_t settled = from + std::size_t(c.sampleRate / 16);
    const std::vector<float>& tri = rig.engine.trace(0, kTri);
    EXPECT_NEAR(traceFrequency(tri, settled, tri.size(), c.sampleRate), c.hz, c.hz * 0.005);
  }
}

TEST(Lfo, SymmetryShapesTheTriangleAndTheSquareWithoutNaN) {
  struct Case {
    float symmetry;
    float polarity;  // 0 bipolar, 1 positive
    float sqrLow, sqrHigh;
    bool triRises;  // a rising saw, a falling one, or a triangle (both)
    bool triFalls;
  };
  const Case cases[] = {
      {0, 0, 1.f, 1.f, false, true},      // falling saw, square at -q = +1
      {100, 0, -1.f, -1.f, true, false},  // rising saw, square at q = -1
      {50, 0, -1.f, 1.f, true, true},
      {50, 1, 0.f, 1.f, true, true},  // positive: the square between 0 and 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symmetry << " " << c.polarity);
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.set(l, AM_Lfo::kShape, c.symmetry);
    rig.engine.set(l, AM_Lfo::kPolarity, c.polarity);
    rig.engine.set(l, AM_Lfo::kSync, -3.f);  // 10 Hz
    rig.engine.noteOn(0, 60);
    rig.engine.render(48000);
    const std::vector<float>& tri = rig.engine.trace(0, kTri);
    const std::vector<float>& sqr = rig.engine.trace(0, kSqr);
    float low = 2.f, high = -2.f;
    std::int32_t rises = 0, falls = 0;
    for (std::size_t i = 1; i < sqr.size(); ++i) {
      low = std::min(low, sqr[i]);
      high = std::max(high, sqr[i]);
      if (tri[i] > tri[i - 1] + 1e-6f) ++rises;
      if (tri[i] < tri[i - 1] - 1e-6f) ++falls;
    }
    EXPECT_EQ(low, c.sqrLow);
    EXPECT_EQ(high, c.sqrHigh);
    EXPECT_EQ(rises > 1000, c.triRises);
    EXPECT_EQ(falls > 1000, c.triFalls);
    EXPECT_EQ(rig.engine.recorder()->uncleanValues(), 0);
  }
}

TEST(Lfo, SwingLengthensEveryOtherCycle) {
  for (float swing : {0.f, 100.f}) {
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.set(l, AM_Lfo::kSync, -2.f);  // "1s": two sub-cycles of one second each
    rig.engine.set(l, AM_Lfo::kSwing, swing);
    rig.engine.noteOn(0, 60);
    rig.engine.render(std::int64_t(kRate * 8.2));
    // The square falls (from -q to q... its +1 to -1 step) where each sub-cycle starts.
    const std::vector<std::size_t> starts = fallsThrough(rig.engine.trace(0, kSqr), 0.f, 1);
    ASSERT_GE(starts.size(), 6u);
    for (std::size_t k = 1; k + 1 < starts.size(); k += 2) {
      const double first = double(starts[k] - starts[k - 1]) * 4.0 / kRate;
      const double second = double(starts[k + 1] - starts[k]) * 4.0 / kRate;
      // Swing 100 makes the sub-cycles 1.5 and 0.5 of the two seconds.
      const double longer = std::max(first, second), shorter = std::min(first, second);
      EXPECT_NEAR(longer, swing == 0.f ? 1.0 : 1.5, 0.002) << swing;
      EXPECT_NEAR(shorter, swing == 0.f ? 1.0 : 0.5, 0.002) << swing;
    }
  }
}

TEST(Lfo, ASwingChangeWaitsForTheNextCycle) {
  // "1s": two sub-cycles of one second. Swing 0 -> 100 inside a second sub-cycle: that sub-cycle
  // keeps its break point and ends where it would have; the cycles after it run 1.5 s and 0.5 s.
  // With Phase 25 the cycle starts 0.25 s earlier and the change at 1.5 s falls in its second
  // sub-cycle too. With Restart "sync" at song position 1 (half a cycle at 120 BPM) and Phase 75
  // the note starts in a second sub-cycle, which ends at 0.75 s.
  struct Case {
    float phase;
    bool sync;
    double changeAt;             // seconds
    std::vector<double> starts;  // seconds where sub-cycles start, up to 6.2 s
  };
  const Case cases[] = {
      {0.f, false, 1.5, {1.0, 2.0, 3.5, 4.0, 5.5, 6.0}},
      {25.f, false, 1.5, {0.75, 1.75, 3.25, 3.75, 5.25, 5.75}},
      {75.f, true, 0.2, {0.75, 2.25, 2.75, 4.25, 4.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.sync);
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.set(l, AM_Lfo::kSync, -2.f);
    rig.engine.set(l, AM_Lfo::kPhase, c.phase);
    if (c.sync) {
      rig.engine.set(l, AM_Lfo::kRestart, AM_Lfo::kSyncRestart);
      rig.engine.getProcessInfo()->tempo = 120.0;
      rig.engine.getProcessInfo()->songPosition = 1.0;
    }
    rig.engine.noteOn(0, 60);
    rig.engine.render(std::int64_t(kRate * c.changeAt));
    rig.engine.set(l, AM_Lfo::kSwing, 100.f);
    rig.engine.render(std::int64_t(kRate * (6.2 - c.changeAt)));
    const std::vector<float>& sqr = rig.engine.trace(0, kSqr);
    const std::vector<std::size_t> starts = fallsThrough(sqr, 0.f, 1);
    ASSERT_EQ(starts.size(), c.starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k)
      EXPECT_NEAR(double(starts[k]) * 4.0 / kRate, c.starts[k], 8.0 / kRate) << k;
    // While the square is low the triangle rises: the gliding Swing moves no sub-cycle's break
    // point once it has been passed.
    const std::vector<float>& tri = rig.engine.trace(0, kTri);
    std::size_t dips = 0;
    for (std::size_t i = 1; i < tri.size(); ++i)
      if (sqr[i] < 0.f && sqr[i - 1] < 0.f && tri[i] < tri[i - 1]) ++dips;
    EXPECT_EQ(dips, 0u);
  }
}

TEST(Lfo, PhaseShiftsTheOutputsByItsShareOfTheCycle) {
  // "0.1s": a cycle (two sub-cycles) of 2 x 1200 control points. Phase P shifts the continuous
  // outputs by P x 1200 points, across the phase's wrap, the swing point and the sub-cycles.
  struct Case {
    float phase, swing, symmetry;
  };
  const Case cases[] = {
      {25.f, 0.f, 50.f}, {75.f, 60.f, 50.f}, {60.f, 30.f, 20.f}, {5.f, 100.f, 85.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.swing << " " << c.symmetry);
    std::vector<float> traces[2][2];
    for (std::int32_t shifted = 0; shifted < 2; ++shifted) {
      ModuleRig rig(lfo());
      AM_Lfo* l = start(rig);
      rig.engine.set(l, AM_Lfo::kSync, -3.f);
      rig.engine.set(l, AM_Lfo::kPhase, shifted ? c.phase : 0.f);
      rig.engine.set(l, AM_Lfo::kSwing, c.swing);
      rig.engine.set(l, AM_Lfo::kShape, c.symmetry);
      rig.engine.noteOn(0, 60);
      rig.engine.render(std::int64_t(kRate * 0.6));
      traces[shifted][0] = rig.engine.trace(0, kTri);
      traces[shifted][1] = rig.engine.trace(0, kSine);
    }
    const auto points = std::size_t(std::lround(c.phase * 12.f));
    for (std::int32_t n = 0; n < 2; ++n) {
      const std::vector<float>& plain = traces[0][n];
      const std::vector<float>& moved = traces[1][n];
      ASSERT_EQ(plain.size(), moved.size());
      std::size_t worst = 0;
      float worstError = 0.f;
      for (std::size_t i = 0; i + points < plain.size(); ++i) {
        const float error = std::fabs(moved[i] - plain[i + points]);
        if (!(error <= worstError)) {
          worstError = error;
          worst = i;
        }
      }
      EXPECT_LT(worstError, 1e-4f) << (n == 0 ? "tri" : "sine") << " at point " << worst;
    }
  }
}

TEST(Lfo, TheFadeInTakesTheSameTimeAtEveryBlockLength) {
  // Delay 20 with the product's scale 2.5: k = 0.5, the fade lasts 4 k^3 = 0.5 s; Delay 0 none.
  for (float delay : {0.f, 20.f}) {
    double seconds[2] = {};
    for (std::int32_t b = 0; b < 2; ++b) {
      const std::int32_t block = b == 0 ? 16 : 64;
      ModuleRig rig(lfo());
      AM_Lfo* l = start(rig);
      rig.engine.set(l, AM_Lfo::kDelay, delay);
      rig.engine.set(l, AM_Lfo::kSync, -3.f);
      rig.engine.noteOn(0, 60);
      rig.engine.render(48000, block);
      // The square's magnitude is the level.
      const std::vector<float>& sqr = rig.engine.trace(0, kSqr);
      const std::int64_t full =
          trx_test::firstWhere(sqr, [](float v) { return std::fabs(v) >= 0.9999f; });
      ASSERT_GE(full, 0) << block;
      seconds[b] = double(full) * 4.0 / kRate;
      if (delay > 0.f) {
        // Squared: half way through the fade the level is a quarter.
        const float quarter = std::fabs(sqr[std::size_t(0.25 * kRate / 4)]);
        EXPECT_NEAR(quarter, 0.25f, 0.01f) << block;
      }
    }
    EXPECT_NEAR(seconds[0], seconds[1], 4.0 / kRate) << delay;
    EXPECT_NEAR(seconds[0], delay == 0.f ? 0.0 : 0.5, 0.002) << delay;
  }
}

TEST(Lfo, SyncPutsThePhaseWhereTheSongIsAndNeverDividesByZeroTempo) {
  struct Case {
    double tempo;
    double songPosition;  // quarters
    float firstTri;       // the first value after the note
  };
  // "1/4" at 120 BPM: one cycle per quarter, the triangle rising half of each sub-cycle.
  const Case cases[] = {
      {120, 0.0, -1.f},  // at the song's start the phase becomes 0
      {120, 0.25, 0.f},  // a quarter of a cycle in: half way up
      {0, 0.25, -1.f},   // no tempo: the phase stays where the gate left it
      {-5, 0.25, -1.f},  // nonsense tempo: the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tempo << " " << c.songPosition);
    ModuleRig rig(lfo());
    AM_Lfo* l = start(rig);
    rig.engine.set(l, AM_Lfo::kRestart, AM_Lfo::kSyncRestart);
    rig.engine.set(l, AM_Lfo::kSync, 4.f);
    AM_ProcessInfo* info = rig.engine.getProcessInfo();
    info->tempo = c.tempo;
    info->songPosition = c.songPosition;
    rig.engine.noteOn(0, 60);
    rig.engine.render(4800);
    const std::vector<float>& tri = rig.engine.trace(0, kTri);
    ASSERT_FALSE(tri.empty());
    EXPECT_NEAR(tri[0], c.firstTri, 0.01f);
    EXPECT_EQ(rig.engine.recorder()->uncleanValues(), 0);
  }
}

TEST(Lfo, TheSharedLfoGivesEveryVoiceTheSameOutputs) {
  ModuleRig rig(lfo());
  AM_Lfo* l = start(rig);
  rig.engine.set(l, AM_Lfo::kRestart, AM_Lfo::kSingleRestart);
  rig.engine.set(l, AM_Lfo::kSync, -3.f);
  EXPECT_TRUE(l->isSharedAcrossVoices());
  rig.engine.noteOn(0, 60);
  rig.engine.noteOn(4000, 64);
  rig.engine.noteOn(9000, 67);
  rig.engine.render(24000);
  for (std::int32_t source : {kTri, kSqr, kRnd, kSine}) {
    const std::vector<float>& a = rig.engine.trace(0, source);
    for (std::int32_t v : {1, 2}) {
      const std::vector<float>& b = rig.engine.trace(v, source);
      std::int32_t compared = 0;
      for (std::size_t i = 0; i < b.size(); ++i) {
        if (std::isnan(b[i])) continue;
        ASSERT_EQ(a[i], b[i]) << v << " " << source << " " << i;
        ++compared;
      }
      EXPECT_GT(compared, 2000) << v;
    }
  }
  // The later notes did not restart it: one continuous 10 Hz cycle through them.
  EXPECT_NEAR(traceFrequency(rig.engine.trace(0, kTri), 0, 6000, kRate), 10.0, 0.05);
}

TEST(Lfo, ASeededRandomLfoRepeatsAfterAReset) {
  // With the voice's own generator the random output after a reset repeats the one before; with
  // the engine's shared generator it goes on to new values.
  for (bool seeded : {true, false}) {
    ModuleRig rig(lfo([&](AM_Lfo& l) { l.setDeterministicRandom(seeded); }));
    AM_Lfo* l = start(rig);
    rig.engine.set(l, AM_Lfo::kSync, -3.f);
    const std::int64_t length = 48000;
    rig.engine.noteOn(0, 60);
    rig.engine.render(length);
    rig.engine.reset();
    rig.engine.noteOn(length, 60);
    rig.engine.render(length);
    const std::vector<float>& rnd = rig.engine.trace(0, kRnd);
    // Compared from the fourth sub-cycle on (0.1 s each), when the queue holds only new draws.
    std::int32_t same = 0, compared = 0;
    for (std::size_t i = 4000; i < std::size_t(length / 4); ++i) {
      const float first = rnd[i];
      const float second = rnd[std::size_t(length / 4) + i];
      if (std::isnan(first) || std::isnan(second)) continue;
      ++compared;
      if (first == second) ++same;
    }
    ASSERT_GT(compared, 3000);
    if (seeded)
      EXPECT_EQ(same, compared);
    else
      EXPECT_LT(same, compared / 2);
  }
}

TEST(Lfo, WaveformProceduresAgree) {
  // The exact and the vector procedure give the same shapes (the vector sine is a parabola);
  // the per-block procedure gives a smoothed one at the same rate.
  for (float shape : {0.f, 1.f, 2.f, 3.f, 4.f, 5.f}) {
    std::vector<float> outputs[3];
    for (std::int32_t mode : {1, 2, 0}) {
      ModuleRig rig(lfo([&](AM_Lfo& l) {
        l.setSymmetryMode(false);
        l.setProcedureMode(mode);
      }));
      AM_Lfo* l = start(rig);
      rig.engine.set(l, AM_Lfo::kShape, shape);
      rig.engine.set(l, AM_Lfo::kSync, -3.f);
      rig.engine.noteOn(0, 60);
      rig.engine.render(48000);
      outputs[mode] = rig.engine.trace(0, 0);
      EXPECT_EQ(rig.engine.recorder()->uncleanValues(), 0);
    }
    SCOPED_TRACE(shape);
    ASSERT_EQ(outputs[1].size(), outputs[2].size());
    double worst = 0.0;
    for (std::size_t i = 0; i < outputs[1].size(); ++i)
      worst = std::max(worst, double(std::fabs(outputs[1][i] - outputs[2][i])));
    EXPECT_LT(worst, shape == 0.f ? 0.002 : 1e-5);
    if (shape <= 1.f) {
      EXPECT_NEAR(traceFrequency(outputs[1], 0, outputs[1].size(), kRate), 10.0, 0.05);
      EXPECT_NEAR(traceFrequency(outputs[0], 0, outputs[0].size(), kRate), 10.0, 0.05);
    }
  }
}

TEST(Lfo, AWaveformLfoWithTheFreeGateSwitchIsSilentInsteadOfFailing) {
  ModuleRig rig(lfo([](AM_Lfo& l) {
    l.setSymmetryMode(false);
    l.setFreeGateRestart(true);
  }));
  start(rig);
  rig.engine.noteOn(0, 60);
  rig.engine.render(4800);
  const std::vector<float>& out = rig.engine.trace(0, 0);
  ASSERT_FALSE(out.empty());
  for (float v : out) ASSERT_EQ(v, 0.f);
}

}  // namespace
}  // namespace lfo_test_cpp
