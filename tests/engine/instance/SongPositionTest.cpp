#include <gtest/gtest.h>

#include <cmath>

#include "AM_ProcessInfo.h"
#include "SongPosition.h"

namespace song_position_test_cpp {
namespace {

namespace {

// 120 bpm at 48 kHz: one quarter note lasts 24000 frames.
AM_ProcessInfo clock(double position, float swing, std::int32_t base = 2) {
  AM_ProcessInfo info;
  info.sampleRateD = 48000.0;
  info.samplePeriodD = 1.0 / 48000.0;
  info.tempo = 120.0;
  info.songPosition = position;
  info.swing = swing;
  info.clockDivision = base;
  info.swingRestart = 0;
  info.barStart = 0.0;
  info.quartersPerBar = 4.f;
  return info;
}

}  // namespace

TEST(SongPosition, WithoutSwingTheTempoStaysAndTheLightIsOn) {
  AM_ProcessInfo info = clock(1.0, 0.f);
  SongPosition::advance(info, 64);
  EXPECT_DOUBLE_EQ(info.swungTempo, 120.0);
  EXPECT_EQ(info.swingGate, 1.f);
  EXPECT_DOUBLE_EQ(info.chunkAdvance, 64.0 / 24000.0);
  EXPECT_DOUBLE_EQ(info.chunkEnd, 1.0 + 64.0 / 24000.0);
  EXPECT_DOUBLE_EQ(info.lastStep, 1.0);
  EXPECT_EQ(info.chunkUnits, 4);
}

TEST(SongPosition, FullSwingDelaysTheSecondHalfOfEachStep) {
  // Base "1/16" gives 2 swing steps per quarter; swung = phase squared at 100 %.
  struct Case {
    double phase;
    double swung;
    float light;
  };
  for (const Case c : {Case{0.25, 0.0625, 0.f}, Case{0.75, 0.5625, 1.f}}) {
    // The chunk ends at the phase: position + advance = (3 + phase) / 2 quarters.
    const double advance = 64.0 / 24000.0;
    AM_ProcessInfo info = clock((3.0 + c.phase) / 2.0 - advance, 100.f);
    SongPosition::advance(info, 64);
    EXPECT_NEAR(info.stepPhase, c.phase, 1e-9);
    EXPECT_NEAR(info.swungPhase, c.swung, 1e-9);
    EXPECT_EQ(info.swingGate, c.light);
    EXPECT_DOUBLE_EQ(info.lastStep, 3.0);
    EXPECT_GE(info.swungTempo, 1.0);
  }
}

TEST(SongPosition, BarLinesAndTheControlCountdown) {
  // A bar line falls into a chunk only while the transport plays; standing, and when the bar
  // start lies a bar or more behind, the next one is taken 16 quarters on.
  struct Case {
    double position;
    std::int32_t playing;
    std::int32_t barLine;
  };
  const Case cases[] = {{3.999, 1, 1}, {3.999, 0, 0}, {5.0, 1, 0}, {3.0, 1, 0}};
  for (const Case& c : cases) {
    AM_ProcessInfo info = clock(c.position, 0.f);
    info.playing = c.playing;
    SongPosition::advance(info, 64);
    EXPECT_EQ(info.barLine, c.barLine) << c.position << (c.playing ? " playing" : " standing");
  }
  AM_ProcessInfo info = clock(3.999, 0.f);
  info.controlCountdown = 10;
  SongPosition::advance(info, 64);
  EXPECT_EQ(info.controlCountdown, 6);

  // Chunks of 8 frames are no 16-frame unit.
  info = clock(0.0, 0.f);
  info.controlCountdown = 3;
  SongPosition::advance(info, 8);
  EXPECT_EQ(info.controlCountdown, 3);
  EXPECT_EQ(info.chunkUnits, 0);
  info.controlCountdown = 1;
  SongPosition::advance(info, 64);
  EXPECT_EQ(info.controlCountdown, 0);
}

TEST(SongPosition, ChunksWithoutDurationAndFarJumpsStayFinite) {
  AM_ProcessInfo info = clock(2.0, 60.f);
  SongPosition::advance(info, 0);
  EXPECT_TRUE(std::isfinite(info.swungTempo));
  EXPECT_DOUBLE_EQ(info.swungTempo, 120.0);

  info = clock(2.0, 60.f, 99);  // a base out of range counts as the last division
  SongPosition::advance(info, 64);
  EXPECT_TRUE(std::isfinite(info.swungTempo));

  // With the trigger the reference steps back until it is not behind the position.
  info = clock(-1.0e9, 50.f);
  info.swingRestart = 1;
  info.triggerReference = 0.0;
  SongPosition::advance(info, 64);
  EXPECT_LE(info.triggerReference, -1.0e9);
  EXPECT_GT(info.triggerReference, -1.0e9 - 0.5);

  info = clock(0.3, 50.f);
  info.swingRestart = 1;
  info.triggerReference = 1.0;
  SongPosition::advance(info, 64);
  EXPECT_DOUBLE_EQ(info.triggerReference, 0.0);  // two steps of 1/2 quarter back
}

}  // namespace
}  // namespace song_position_test_cpp
