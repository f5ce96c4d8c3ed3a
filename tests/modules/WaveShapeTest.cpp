// The wave-shape preview segments: the shapes of one cycle, the repetition table, and that
// nothing is written beyond the caller's array.
#include <gtest/gtest.h>

#include <vector>

#include "WaveShapeSegments.h"

namespace wave_shape_test_cpp {
namespace {

namespace {

WaveShapeSteps oneStep(std::int32_t shape, float curve, float start, float end, float cycles) {
  WaveShapeSteps steps{};
  steps.shape[3] = shape;
  steps.curve[3] = curve;
  steps.startLevel[3] = start;
  steps.endLevel[3] = end;
  steps.cycles[3] = cycles;
  return steps;
}

void expectPoint(const WaveShapePoint& p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-6f) << what;
  EXPECT_NEAR(p.y, y, 1e-6f) << what;
}

TEST(WaveShape, OneCycle) {
  WaveShapeSegment s[32];
  // Pulse: curve -1 leaves the end level only, curve 1 the start level only.
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(1, -1.f, 0.2f, 0.8f, 1.f), 3), 1);
  expectPoint(s[0].start, 0.f, 0.8f, "pulse -1 start");
  expectPoint(s[0].end, 1.f, 0.8f, "pulse -1 end");
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(1, 1.f, 0.2f, 0.8f, 1.f), 3), 1);
  expectPoint(s[0].end, 1.f, 0.2f, "pulse 1 end");
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(1, 0.f, 0.2f, 0.8f, 1.f), 3), 2);
  expectPoint(s[0].end, 0.5f, 0.2f, "pulse 0 first");
  expectPoint(s[1].control1, 0.75f, 0.8f, "pulse 0 second");
  // Ramp, straight.
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(0, 0.f, 1.f, 0.f, 1.f), 3), 1);
  expectPoint(s[0].control1, 0.25f, 0.75f, "ramp c1");
  expectPoint(s[0].control2, 0.75f, 0.25f, "ramp c2");
  // Ramp bent fully towards (1, start).
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(7, 1.f, 1.f, 0.f, 1.f), 3), 1);
  expectPoint(s[0].control1, 1.f, 1.f, "bent c1");
  expectPoint(s[0].control2, 1.f, 1.f, "bent c2");
  // Triangle, both signs of the curve.
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(2, 0.5f, 1.f, 0.f, 1.f), 3), 2);
  expectPoint(s[0].control1, 0.25f, 0.f, "tri+ c1");
  expectPoint(s[0].control2, 0.25f, 1.f, "tri+ c2");
  expectPoint(s[1].end, 1.f, 0.f, "tri+ end");
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(2, -0.5f, 1.f, 0.f, 1.f), 3), 2);
  expectPoint(s[0].control2, 0.5f, 0.5f, "tri- c2");
  expectPoint(s[1].control2, 0.75f, 0.f, "tri- c2b");
}

TEST(WaveShape, Repetitions) {
  struct Case {
    std::int32_t shape;
    float cycles;
    std::int32_t count;
    float cycleWidth;
    float lastEndX;
  };
  for (const Case& c : {Case{0, 1.25f, 2, 0.75f, 1.f}, Case{1, 2.f, 4, 0.5f, 1.f},
                        Case{0, 2.75f, 3, 1.f / 3.f, 1.f}, Case{0, 6.4f, 6, 1.f / 6.f, 1.f},
                        Case{0, 3.25f, 4, 0.875f / 3.f, 1.f}, Case{0, 2.25f, 3, 5.f / 12.f, 1.f}}) {
    WaveShapeSegment s[32];
    const std::int32_t n =
        buildWaveShapeSegments(s, 32, oneStep(c.shape, 0.f, 1.f, 0.f, c.cycles), 3);
    ASSERT_EQ(n, c.count) << c.cycles;
    const std::int32_t perCycle = c.shape == 1 ? 2 : 1;
    EXPECT_NEAR(s[perCycle - 1].end.x, c.cycleWidth, 1e-5f) << c.cycles;
    EXPECT_NEAR(s[n - 1].end.x, c.lastEndX, 1e-5f) << c.cycles;
  }
  // 2.75 cycles: the middle copy's levels halved around the end level.
  WaveShapeSegment s[32];
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(0, 0.f, 1.f, 0.f, 2.75f), 3), 3);
  EXPECT_NEAR(s[1].start.y, 0.5f, 1e-6f);
  EXPECT_NEAR(s[2].start.y, 1.f, 1e-6f);
  // 2 cycles of a pulse: the second copy is unscaled.
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(1, 0.f, 1.f, 0.f, 2.f), 3), 4);
  EXPECT_NEAR(s[2].start.y, 1.f, 1e-6f);
  // 1.25: a flat gap at the end level.
  ASSERT_EQ(buildWaveShapeSegments(s, 32, oneStep(0, 0.f, 1.f, 0.f, 1.25f), 3), 2);
  expectPoint(s[1].start, 0.75f, 0.f, "gap start");
  expectPoint(s[1].control1, 0.75f + 0.25f / 3.f, 0.f, "gap c1");
}

TEST(WaveShape, NeverWritesPastTheCallersArray) {
  // 100 cycles of a pulse would be 200 segments: 32 fit, whole cycles only.
  std::vector<WaveShapeSegment> s(40);
  const WaveShapeSegment guard{{-9.f, -9.f}, {-9.f, -9.f}, {-9.f, -9.f}, {-9.f, -9.f}};
  for (auto& segment : s) segment = guard;
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 32, oneStep(1, 0.f, 1.f, 0.f, 100.f), 3), 32);
  for (std::size_t i = 32; i < s.size(); ++i) EXPECT_EQ(s[i].start.x, -9.f) << i;
  EXPECT_NEAR(s[31].end.x, 1.f, 1e-5f);  // the copies that fit fill the box
  // A huge cycles value answers at once.
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 32, oneStep(0, 0.f, 1.f, 0.f, 1e30f), 3), 32);
  // Tiny arrays and bad step indices.
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 1, oneStep(1, 0.f, 1.f, 0.f, 2.f), 3), 1);
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 0, oneStep(1, 0.f, 1.f, 0.f, 1.f), 3), 0);
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 32, oneStep(1, 0.f, 1.f, 0.f, 1.f), 32), 0);
  EXPECT_EQ(buildWaveShapeSegments(s.data(), 32, oneStep(1, 0.f, 1.f, 0.f, 1.f), -1), 0);
  EXPECT_EQ(repeatWaveShapeSegments(s.data(), 3, 2, 3.f, 0.f), 2);  // no whole copy fits
}

}  // namespace

}  // namespace
}  // namespace wave_shape_test_cpp
