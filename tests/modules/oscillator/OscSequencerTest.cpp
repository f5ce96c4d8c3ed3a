// The step sequencer inside the oscillator block: its clock, the outputs sharing the 16 steps,
// the gates it sends, the named "GateOn" query, the sync modes and the display values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "OscTestEngine.h"
#include "VoiceTestSupport.h"

namespace osc_sequencer_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using Seq = Vendrak_Sequencer;

// Step t of snapshot 1: (t + 1) x 5 percent, negative on odd steps (so that gates alternate).
float stepValue(std::int32_t t) { return float(t + 1) * 5.f * (t % 2 == 0 ? 1.f : -1.f); }

void setSteps(OscFixture& f, std::int32_t snapshot, float (*value)(std::int32_t)) {
  for (std::int32_t t = 0; t < 16; ++t)
    f.set(f.engine->sequencer, Seq::kFirstStep + 16 * snapshot + t, value(t));
}

// The value at the end of each rendered chunk, and the chunks where it changed.
struct Changes {
  std::vector<float> values;
  std::vector<std::int64_t> frames;
};
Changes changesOf(const std::vector<float>& cv) {
  Changes c;
  float last = NAN;
  for (std::size_t k = 15; k < cv.size(); k += 16) {
    if (cv[k] != last) {
      c.values.push_back(cv[k]);
      c.frames.push_back(std::int64_t(k / 16) * 64);
      last = cv[k];
    }
  }
  return c;
}

TEST(OscSequencer, Seq16AtOneSixteenthAnd120BpmStepsEveryEighthSecond) {
  OscFixture f;
  f.start(48000.f);
  setSteps(f, 0, stepValue);
  f.set(f.engine->block, Vendrak_Osc::kCVSrc1, 31.f);  // "Seq16"
  f.noteOn(69);
  f.render(48000 * 2 + 12000);
  const Changes c = changesOf(f.cv1);
  ASSERT_GE(c.values.size(), 18u);
  for (std::size_t k = 0; k < 18; ++k)
    EXPECT_FLOAT_EQ(c.values[k], stepValue(std::int32_t(k % 16)) * 0.01f) << k;
  // 0.125 s is 6000 frames; the chunk of each change is found to within its 64 frames.
  for (std::size_t k = 1; k < 18; ++k)
    EXPECT_NEAR(double(c.frames[k] - c.frames[k - 1]), 6000.0, 64.0) << k;
}

TEST(OscSequencer, Seq4AndSeq16ShareTheStepsAndNumberTheirGatesByPosition) {
  OscFixture f;
  f.start(48000.f);
  setSteps(f, 0, stepValue);
  f.set(f.engine->block, Vendrak_Osc::kCVSrc1, 28.f);  // "Seq4": steps 0 .. 3
  f.set(f.engine->block, Vendrak_Osc::kCVSrc2, 31.f);  // "Seq16": steps 4 .. 15
  f.noteOn(69);
  f.render(48000 * 2);
  const Changes four = changesOf(f.cv1);
  const Changes sixteen = changesOf(f.cv2);
  ASSERT_GE(four.values.size(), 12u);
  ASSERT_GE(sixteen.values.size(), 14u);
  for (std::size_t k = 0; k < 12; ++k)
    EXPECT_FLOAT_EQ(four.values[k], stepValue(std::int32_t(k % 4)) * 0.01f) << k;
  for (std::size_t k = 0; k < 14; ++k)
    EXPECT_FLOAT_EQ(sixteen.values[k], stepValue(std::int32_t(4 + k % 12)) * 0.01f) << k;

  // Gates: Seq4 is output 0 (mask 1), Seq16 output 1 (mask 2): on at a positive step, off at
  // a negative one, alternating; no other output.
  constexpr std::int32_t kAny = -1;
  std::int32_t expected[2] = {kAny, kAny};
  std::int32_t counts[2] = {0, 0};
  for (const auto& m : f.engine->gates->messages) {
    ASSERT_EQ(m.voice, 0);
    ASSERT_TRUE(m.mask == 1 || m.mask == 2) << m.mask;
    const std::int32_t output = m.mask == 1 ? 0 : 1;
    if (expected[output] != kAny) {
      EXPECT_EQ(m.code, expected[output]);
    }
    expected[output] = m.code == 80 ? 81 : 80;
    ++counts[output];
  }
  EXPECT_GE(counts[0], 12);
  EXPECT_GE(counts[1], 14);
}

TEST(OscSequencer, GateOnQueryAnswersAnOutputsCurrentValue) {
  OscFixture f;
  f.start(48000.f);
  setSteps(f, 0, stepValue);
  f.set(f.engine->block, Vendrak_Osc::kCVSrc1, 28.f);
  f.set(f.engine->block, Vendrak_Osc::kCVSrc2, 31.f);
  f.noteOn(69);
  f.render(7000);  // Seq4 at step 1, Seq16 at step 5
  Vendrak_Osc* block = f.engine->block;
  struct Case {
    std::string name;
    bool answered;
    float value;
  };
  const std::vector<Case> cases = {
      {"GateOn V:0|M:1", true, stepValue(1) * 0.01f},
      {"GateOn V:0|M:2", true, stepValue(5) * 0.01f},
      {"GateOn V:0|M:4", true, 0.f},    // output 2 is not active
      {"GateOn V:0|M:3", true, 0.f},    // "3" is the output index itself
      {"GateOn V:0|M:16", false, 0.f},  // no output 16
      {"GateOn V:8|M:1", false, 0.f},   // 8 voices: 0 .. 7
      {"GateOn V:-1|M:1", false, 0.f},
      {"GateOn", true, stepValue(1) * 0.01f},  // voice 0, mask 0: output 0
      {"Velocity", false, 0.f},
      {"", false, 0.f},
      // Hostile names of a megabyte each: a number of a million digits names no voice; junk
      // after the prefix leaves voice 0 and mask 0. Both are read once, in linear time.
      {"GateOn V:" + std::string(1 << 20, '9') + "|M:1", false, 0.f},
      {"GateOn" + std::string(1 << 20, 'x'), true, stepValue(1) * 0.01f},
  };
  for (const Case& c : cases) {
    float value = -7.f;
    EXPECT_EQ(block->queryNamedValue(c.name.c_str(), value), c.answered) << c.name.substr(0, 24);
    if (c.answered) {
      EXPECT_FLOAT_EQ(value, c.value) << c.name.substr(0, 24);
    } else {
      EXPECT_EQ(value, -7.f) << "unchanged";
    }
  }
}

TEST(OscSequencer, SyncFollowsTheSongPositionAndNeverDividesByAZeroTempo) {
  struct Case {
    double tempo;
    double position;  // quarters at the note
    std::int32_t step;
  };
  // 1/16 at a step per quarter of a beat: position 1.0 is step 4, 2.75 is step 11.
  const Case cases[] = {{120.0, 1.0, 4}, {120.0, 2.75, 11}, {0.0, 3.0, 0}};
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    setSteps(f, 0, [](std::int32_t t) { return float(t + 1); });
    f.set(f.engine->sequencer, Seq::kGate, 1.f);  // "sync"
    f.set(f.engine->block, Vendrak_Osc::kCVSrc1, 31.f);
    AM_ProcessInfo* info = f.engine->getProcessInfo();
    info->tempo = c.tempo;
    info->setCurrentQuarter(c.position, 0.0, 1);
    f.noteOn(69);
    f.render(64);
    EXPECT_FLOAT_EQ(f.cv1.back(), float(c.step + 1) * 0.01f) << c.tempo << " " << c.position;
    f.render(48000);
    for (float v : f.cv1) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(OscSequencer, DisplayBlendsNeighbouringSnapshotsAndWrapsToTheFirst) {
  struct Case {
    float morph;
    float display;  // step 1 of the blend of snapshots (8: 80 %, 1: 20 %)
    float meter;
  };
  const Case cases[] = {{7.5f, 0.5f, 7.5f}, {8.f, 0.2f, 0.f}, {0.25f, 0.35f, 0.25f}};
  for (const Case& c : cases) {
    OscFixture f;
    f.start(48000.f);
    Vendrak_Osc* block = f.engine->block;
    f.set(f.engine->sequencer, Seq::kFirstStep + 0, 20.f);       // V1_1
    f.set(f.engine->sequencer, Seq::kFirstStep + 16 * 1, 80.f);  // V2_1
    f.set(f.engine->sequencer, Seq::kFirstStep + 16 * 7, 80.f);  // V8_1
    f.set(f.engine->sequencer, Seq::kSnMo, c.morph);
    f.render(64 * 40);  // past the smoothing of "SnMo"
    EXPECT_NEAR(block->sequencerValues().display[0], c.display, 1e-5f) << c.morph;
    EXPECT_NEAR(*block->snapshotMeter(), c.meter, 1e-5f) << c.morph;
  }
}

// The sequencer module's own display step: it acts only when no voice refreshed the display in
// the last 8 units, and then shows the unmodulated morph.
TEST(OscSequencer, DisplayProcedureStepsInOnlyWhenTheVoicesLeftTheDisplay) {
  OscFixture f;
  f.start(48000.f);
  Vendrak_Osc* block = f.engine->block;
  f.set(f.engine->sequencer, Seq::kFirstStep + 16 * 2, 60.f);  // V3_1
  f.set(f.engine->sequencer, Seq::kSnMo, 2.f);
  f.render(64 * 40);
  AM_ProcessInfo info = *f.engine->getProcessInfo();
  CircuitEntry entry;
  entry.module = f.engine->sequencer;
  entry.parameterBlock = f.engine->sequencer->getParameterStruct();
  std::int32_t offset = 1, count = 1;
  block->sequencerValues().display[0] = -1.f;

  info.framePosition = 16 * 100;
  block->setDisplayUnit(95);  // the voices updated 5 units ago
  Seq::displayProcedure(&offset, &count, &entry, &info);
  EXPECT_EQ(block->sequencerValues().display[0], -1.f);

  block->setDisplayUnit(50);  // long ago: the module shows the morph's snapshot
  Seq::displayProcedure(&offset, &count, &entry, &info);
  EXPECT_FLOAT_EQ(block->sequencerValues().display[0], 0.6f);
  EXPECT_EQ(block->displayUnit(), 100 + 1 - 8);
  EXPECT_FLOAT_EQ(*block->snapshotMeter(), 2.f);

  // The first 8 units after the start never count as "long ago".
  block->setDisplayUnit(0);
  block->sequencerValues().display[0] = -1.f;
  info.framePosition = 16 * 8;
  Seq::displayProcedure(&offset, &count, &entry, &info);
  EXPECT_EQ(block->sequencerValues().display[0], -1.f);

  // With no editor open there is no display to keep.
  info.displaysActive = 0;
  info.framePosition = 16 * 100;
  Seq::displayProcedure(&offset, &count, &entry, &info);
  EXPECT_EQ(block->sequencerValues().display[0], -1.f);
  EXPECT_EQ(block->displayUnit(), 0);
}

// With no note (no key held) the current voice plays no step: every light stays dark, and the
// display values and the snapshot meter hold the snapshots at the unmodulated morph however
// long the clock and a free morph run, so an editor at rest has nothing to draw. While a note
// sounds, its voice's step is lit and moves with the clock.
TEST(OscSequencer, WithoutANoteTheDisplayRestsAndASoundingVoiceLightsItsStep) {
  OscFixture f;
  f.start(48000.f);
  Vendrak_Osc* block = f.engine->block;
  setSteps(f, 0, stepValue);
  f.set(f.engine->sequencer, Seq::kSnMD, 2.f);  // a free morph: two snapshots per 8 beats
  const Vendrak_Osc::SequencerValues& values = block->sequencerValues();
  auto lit = [&] {
    std::vector<std::int32_t> on;
    for (std::int32_t t = 0; t < 16; ++t)
      if (values.lights[t] != 0.f) on.push_back(t);
    return on;
  };
  f.render(64 * 40);  // past the display step's first 8 units
  EXPECT_FLOAT_EQ(values.display[0], stepValue(0) * 0.01f) << "snapshot 1 at morph 0";
  EXPECT_EQ(*block->snapshotMeter(), 0.f);
  // 2 s at 120 BPM: the clock passes all 16 steps, the free morph a whole snapshot.
  for (std::int32_t slice = 0; slice < 80; ++slice) {
    f.render(1200);
    ASSERT_EQ(lit(), std::vector<std::int32_t>()) << "at " << slice * 25 << " ms";
    ASSERT_FLOAT_EQ(values.display[0], stepValue(0) * 0.01f) << "at " << slice * 25 << " ms";
    ASSERT_EQ(*block->snapshotMeter(), 0.f) << "at " << slice * 25 << " ms";
  }

  f.noteOn(69);
  std::set<std::int32_t> steps;
  for (std::int32_t slice = 0; slice < 40; ++slice) {
    f.render(1200);
    const std::vector<std::int32_t> on = lit();
    ASSERT_EQ(on.size(), 1u) << "at " << slice * 25 << " ms of the note";
    steps.insert(on[0]);
  }
  EXPECT_GE(steps.size(), 7u) << "a second of the note passes 8 steps";
}

}  // namespace

}  // namespace
}  // namespace osc_sequencer_test_cpp
