/*
 * Checks how the main loop circuit turns controller events into smoothed control lanes, and how it
 * handles its own parameters, output level and randomizing. An event sets a lane's target; the
 * next chunk moves the lane towards it, at a pace the smoothing mode decides, and writes the steps
 * into the lane's row. The fixture engages the engine, sets the mode and ticks, in that order,
 * before a test sends events. Tests that choose another process selector do so before engaging.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AM_MainLoopCircuit.h"
#include "CircuitTestSupport.h"
#include "LogCapture.h"

namespace main_loop_circuit_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::LogCapture;
using trx_test::param;
using trx_test::ProbeModule;

namespace {

// The engine with the main loop's lanes driven in the given smoothing mode.
struct LaneFixture {
  explicit LaneFixture(std::int32_t mode, float sampleRate = 48000.f) {
    engine.engage(sampleRate);
    engine.info()->controllerSmoothing = mode;
    engine.tick();
  }
  // The event type alone picks the lane: 3, 2, 16 and 17 go to lanes 0, 1, 2 and 3. The target
  // changes at once, while the row and the current value wait for the next chunk.
  void send(std::int32_t type, float value) {
    engine.dispatchMidiEvent(AM_MidiEvent(type, 0, 0.f, value, 0), -1);
  }
  // The four lanes sit on consecutive rows, so with a rowBase of 10 lane 3 would be row 13.
  std::int32_t row(std::int32_t lane) { return engine.main()->extension()->rowBase + lane; }
  float* values(std::int32_t lane) { return engine.row(row(lane)); }
  // Reads the value published in the process info, not LaneState::current. The plain procedure
  // leaves the published value alone, so tests of that procedure look at the lane state instead.
  float current(std::int32_t lane) { return engine.info()->rowValues[row(lane)]; }
  AM_MainLoopCircuit::LaneState& lanes() { return *engine.main()->laneState(); }

  CircuitEngine engine;
};

}  // namespace

TEST(MainLoopCircuit, OwnParametersAndSources) {
  CircuitEngine engine(2);
  engine.engage();
  AM_MainLoopCircuit* main = engine.main();
  EXPECT_STREQ(main->getName(), "main: Main Output");
  EXPECT_EQ(main->getOwnParameterCount(), 3);
  // Compares just the two masked bits; other type flags may be set without failing the test.
  EXPECT_EQ(main->typeFlags() & 0x20004u, 0x20004u);
  struct Expect {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float maxValue;
    float defaultValue;
    std::uint32_t flags;
  };
  const Expect expected[] = {{"CcOp", "Output", k_float, 200, 100, 0x7},
                             {"RnDm", "Random", k_float, 100, 10, 0x403},
                             {"RnDmB", "Randomize", k_int, 1, 0, 0x2480}};
  for (std::int32_t k = 0; k < 3; ++k) {
    const auto rec = main->getParameterInfo(k);
    ASSERT_TRUE(rec.has_value());
    EXPECT_STREQ(rec->shortName, expected[k].shortName);
    EXPECT_STREQ(rec->longName, expected[k].longName);
    EXPECT_EQ(rec->valueType, expected[k].type);
    EXPECT_EQ(rec->minValue, 0.f);
    EXPECT_EQ(rec->maxValue, expected[k].maxValue);
    EXPECT_EQ(rec->defaultValue, expected[k].defaultValue);
    EXPECT_EQ(rec->flags, expected[k].flags);
    EXPECT_STREQ(rec->unitText, "");
    // With false the value comes back in the parameter's own units: Output reads 100 in its range
    // of 0 to 200, not 0.5.
    EXPECT_EQ(engine.getParameterValue(engine.indexOf(main, k), false), expected[k].defaultValue);
  }
  EXPECT_FALSE(main->getParameterInfo(3).has_value());  // no circuit parameters here

  const std::pair<const char*, std::uint32_t> sources[] = {
      {"ModWhl", 0x60002}, {"PitchW", 0x50003}, {"CtrlA", 0x70002}, {"CtrlB", 0x70002}};
  for (std::int32_t n = 0; n < 4; ++n) {
    ModSourceName entry;
    main->getModSourceInfo(n, entry);
    EXPECT_STREQ(entry.text, sources[n].first);
    EXPECT_EQ(entry.flags, sources[n].second);
    EXPECT_EQ(entry.laneCount, 1);
    // The manager's table has them under the main loop's source numbers.
    EXPECT_STREQ(engine.paraMan()->modSourceNames()[main->firstModSource() + n].text,
                 sources[n].first);
  }
  // An index past the four named sources still fills the entry: the circuit's name without its
  // prefix, followed by the index, and different flags.
  ModSourceName other;
  main->getModSourceInfo(4, other);
  EXPECT_STREQ(other.text, "Main Output 4");
  EXPECT_EQ(other.flags, 0xA0000u);
}

TEST(MainLoopCircuit, WithoutSmoothingALaneStepsToItsTargetWithinAChunk) {
  LaneFixture f(0);
  f.send(3, 1.f);
  f.engine.chunk();
  // A chunk holds 16 control values per lane. The ramp from 0 to 1 gives 0.0625 first, 0.5 at
  // index 7 and exactly 1 at index 15; sixteenths are exact in a float, so plain equality works.
  for (std::int32_t k = 0; k < 16; ++k) EXPECT_EQ(f.values(0)[k], float(k + 1) / 16.f) << k;
  EXPECT_EQ(f.current(0), 1.f);

  // Half a chunk from offset 2: only its control values are written.
  f.values(2)[0] = -1.f;
  f.send(16, 0.5f);
  // Offset and count are in units of four control values, so (2, 2) covers indices 8 to 15. The
  // whole distance of 0.5 is then spread over 8 steps instead of 16.
  f.engine.chunk(2, 2);
  EXPECT_EQ(f.values(2)[0], -1.f);
  EXPECT_EQ(f.values(2)[8], 0.5f / 8.f);
  EXPECT_EQ(f.values(2)[15], 0.5f);
  EXPECT_EQ(f.current(2), 0.5f);
}

TEST(MainLoopCircuit, LightSmoothingCoversThirtyPercentPerChunk) {
  LaneFixture f(1);
  f.send(17, 1.f);
  float previous = 0.f;
  std::int32_t chunks = 0;
  // The limit of 60 ends the loop if the lane never arrives; the check after it then reports the
  // failure.
  while (f.current(3) != 1.f && chunks < 60) {
    f.engine.chunk();
    ++chunks;
    const float now = f.current(3);
    if (now != 1.f) {
      // The distance left shrinks from 1 to 0.7, 0.49, 0.343 and so on. The chunk that lands on
      // the target is left out, since it closes the remaining gap in one go.
      EXPECT_NEAR(1.f - now, 0.7f * (1.f - previous), 1e-5) << chunks;
    }
    previous = now;
  }
  EXPECT_EQ(f.current(3), 1.f);
  EXPECT_EQ(f.lanes().slopes[3], 0.f);
  // After 20 chunks about 0.0008 of the distance is left (0.7 to the power of 20), and the lane
  // must not have jumped to its target by then.
  EXPECT_GT(chunks, 20);
}

TEST(MainLoopCircuit, SmoothModeKeepsItsLargestSlopeAndLandsOnTheTarget) {
  LaneFixture f(2);
  f.send(3, 0.5f);
  f.engine.chunk();
  // The slope is the step per control value, so a lane starting at 0 has exactly one slope in its
  // first value.
  const float first = f.lanes().slopes[0];
  EXPECT_NEAR(first, 0.0016528925f, 1e-9);
  EXPECT_NEAR(f.values(0)[0], first, 1e-9);
  std::int32_t chunks = 1;
  while (f.current(0) != 0.5f && chunks < 100) {
    f.engine.chunk();
    ++chunks;
    if (f.current(0) != 0.5f) {
      EXPECT_EQ(f.lanes().slopes[0], first);  // never slows down
    }
  }
  EXPECT_EQ(f.current(0), 0.5f);
  // One chunk covers 16 * 0.00165, about 0.0264. The distance of 0.5 needs 18.9 of those, so the
  // lane arrives in chunk 19, which is cut short at the target.
  EXPECT_EQ(chunks, std::int32_t(std::ceil(0.5f / (16.f * first))));

  // A whole step overshoots at once: the chunk is written at the target.
  f.send(2, 1.f);
  f.engine.chunk();
  for (std::int32_t k = 0; k < 16; ++k) EXPECT_EQ(f.values(1)[k], 1.f);
  EXPECT_EQ(f.current(1), 1.f);
}

TEST(MainLoopCircuit, SmoothModeNeverDividesByZero) {
  // Selector 0 picks the plain procedure and 1 the one that follows the smoothing mode. Each
  // computes a slope, so the zero denominator is tried on both.
  for (std::int32_t selector : {1, 0}) {
    CircuitEngine engine(2);
    engine.main()->setProcessSelector(selector);
    engine.engage();
    engine.info()->controllerSmoothing = 2;
    engine.tick();
    // A distance of exactly 1.05 empties the slope's denominator.
    engine.dispatchMidiEvent(AM_MidiEvent(2, 0, 0.f, 1.05f, 0), -1);
    engine.chunk();
    const std::int32_t row = engine.main()->extension()->rowBase + 1;
    for (std::int32_t k = 0; k < 16; ++k) {
      ASSERT_TRUE(std::isfinite(engine.row(row)[k]));
      EXPECT_EQ(engine.row(row)[k], 1.05f);
    }
    // The lane state is checked here because both procedures keep it up to date, unlike the
    // published row values.
    EXPECT_EQ(engine.main()->laneState()->current[1], 1.05f);
    EXPECT_EQ(engine.main()->laneState()->slopes[1], 0.f);
  }
}

TEST(MainLoopCircuit, OnlyThePerformanceControlsMoveTheLanes) {
  LaneFixture f(0);
  const std::int32_t types[] = {0, 1, 4, 6, 8, 18};
  // The value 0.9 differs from the initial target of 0, so an event that wrongly reached a lane
  // would show up.
  for (std::int32_t type : types) f.send(type, 0.9f);
  f.engine.chunk();
  for (std::int32_t lane = 0; lane < 4; ++lane) EXPECT_EQ(f.lanes().targets[lane], 0.f);
  const std::pair<std::int32_t, std::int32_t> routes[] = {{3, 0}, {2, 1}, {16, 2}, {17, 3}};
  for (auto [type, lane] : routes) {
    // Each lane gets its own value, 0.25, 0.35, 0.45 or 0.55, so two swapped routes could not
    // pass. No chunk runs, as the target is set during dispatch.
    f.send(type, 0.25f + 0.1f * float(lane));
    EXPECT_EQ(f.lanes().targets[lane], 0.25f + 0.1f * float(lane));
  }
}

TEST(MainLoopCircuit, PlainProcedureRunsEveryEntryAndLeavesCurrentValues) {
  CircuitEngine engine(2);
  engine.main()->setProcessSelector(0);
  auto* probe = engine.add(new ProbeModule(&engine, "P: Probe"));
  engine.engage();
  engine.info()->controllerSmoothing = 0;  // the plain rule ignores the mode
  // No control tick: the plain procedure walks the process order, not the run list.
  engine.dispatchMidiEvent(AM_MidiEvent(3, 0, 0.f, 0.5f, 0), -1);
  engine.chunk();
  EXPECT_EQ(probe->runs, 1);
  const std::int32_t row = engine.main()->extension()->rowBase;
  // With mode 0 honoured the lane would reach 0.5 within this chunk. The slope is the smooth one
  // instead, and the row ends near 0.026.
  const float slope = engine.main()->laneState()->slopes[0];
  EXPECT_NEAR(slope, 0.0016528925f, 1e-9);
  EXPECT_NEAR(engine.row(row)[15], 16.f * slope, 1e-7);
  EXPECT_EQ(engine.info()->rowValues[row], 0.f);
  // Settled lanes are left untouched.
  engine.row(row + 1)[0] = 0.125f;
  engine.chunk();
  EXPECT_EQ(engine.row(row + 1)[0], 0.125f);
}

TEST(MainLoopCircuit, OutputPercentAndFixedOutput) {
  CircuitEngine engine(2);
  engine.engage();
  AM_MainLoopCircuit* main = engine.main();
  EXPECT_EQ(main->getOutputPercent(), 100.f);
  engine.paraMan()->setParam(engine.indexOf(main, 0), 50.f, 48000.f, true);
  EXPECT_EQ(main->getOutputPercent(), 50.f);
  // The fixed output hides the parameter without changing it: 50 is back as soon as the switch is
  // off.
  main->setFixedOutput(true);
  EXPECT_EQ(main->getOutputPercent(), 100.f);
  main->setFixedOutput(false);
  EXPECT_EQ(main->getOutputPercent(), 50.f);
}

TEST(MainLoopCircuit, RandomizeMovesEveryModuleByTheRandomAmount) {
  CircuitEngine engine(2);
  const std::vector<ParameterInfo> params = {
      param("Cut", "Cutoff", k_float, 0, 1000, 500, k_automatable),
      param("Res", "Resonance", k_float, 0, 1000, 500, k_automatable),
      param("Int", "Internal", k_float, 0, 1000, 500, k_internal)};
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  auto* nested = engine.add(new ProbeModule(&engine, "N: Nested", 0, 1, params), circuit);
  auto* top = engine.add(new ProbeModule(&engine, "T: Top", 0, 1, params));
  engine.engage();
  AM_MainLoopCircuit* main = engine.main();
  const std::int32_t random = engine.indexOf(main, 1);
  const std::int32_t randomize = engine.indexOf(main, 2);

  LogCapture log;
  engine.setParameterValue(random, 100.f, false);
  // Writing 0 shows that the value starts the randomizing, not the mere write to the parameter.
  engine.paraMan()->setParam(randomize, 0.f, 48000.f, true);  // 0 does nothing
  EXPECT_FALSE(log.contains("randomizing..."));
  EXPECT_EQ(nested->floatAt(0), 500.f);

  engine.setParameterValue(randomize, 1.f, false);
  EXPECT_TRUE(log.contains("randomizing...\n"));
  // One module sits inside a circuit and the other directly in the main loop, so the walk has to
  // go down into nested circuits.
  for (ProbeModule* m : {nested, top}) {
    EXPECT_NE(m->floatAt(0), 500.f);
    EXPECT_NE(m->floatAt(1), 500.f);
    EXPECT_EQ(m->floatAt(2), 500.f);  // internal parameters keep their value
  }
}

}  // namespace
}  // namespace main_loop_circuit_test_cpp
