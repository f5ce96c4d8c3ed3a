// The radius dial: angle sensitivities by span, angle drags that wrap into the range (and
// ranges with nothing to wrap by), ball drags to the centre and past the rim, the ball's place
// for an angle, a ball that fills the dial, and the meter graphic on the timer.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>

#include "AM_View_RadiusDial.h"
#include "KnobTestSupport.h"

namespace radius_dial_test_cpp {
namespace {

using knob_test::Desk;
using knob_test::FillGraphic;

namespace {

struct DialDesk {
  explicit DialDesk(float angleMin = 0, float angleMax = 100, float angle = 50, float radius = 50)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          angleId = p.addParameter(m, "Ang", "Angle", k_float, angleMin, angleMax, angle);
          radiusId = p.addParameter(m, "Rad", "Radius", k_float, 0, 100, radius);
          angleMeter = p.addParameter(m, "AngM", "Angle meter", k_meter, angleMin, angleMax, 0);
          radiusMeter = p.addParameter(m, "RadM", "Radius meter", k_meter, 0, 100, 0);
        }) {
    dial = desk.add<AM_View_RadiusDial>("RadiusDial", "D", {100, 100, 64, 64}, angleId, radiusId);
    float a = angle, r = radius;
    dial->setParameterValue(0, &a);
    dial->setParameterValue(1, &r);
  }
  // A ball graphic of that size in the ball slot.
  void setBall(float size) {
    ball.setWidth(size);
    ball.setHeight(size);
    dial->setGraphic(&ball, AM_View_RadiusDial::kBall);
  }
  ~DialDesk() {
    for (int i = 0; i < 3; ++i) dial->setGraphic(nullptr, i);
  }
  std::int32_t angleId = 0, radiusId = 0, angleMeter = 0, radiusMeter = 0;
  FillGraphic ball{0xFFFFFFFFu}, meter{0x808080FFu};
  Desk desk;
  AM_View_RadiusDial* dial = nullptr;
};

// The dial's centre is (132, 132).
AM_Point ballCentre(const AM_Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

TEST(RadiusDial, AngleDragsFollowTheSpanAndWrapIntoTheRange) {
  struct Case {
    float minimum, maximum, start, dy, sensitivity, expected;
  } cases[] = {
      {0, 360, 0, 10, 4, 20},         {0, 200, 0, 10, 3, 15},   {0, 140, 0, 10, 2, 10},
      {0, 100, 0, 10, 1, 5},          {0, 10, 0, 10, 0.2f, 1},  {0, 7, 0, 10, 0.04f, 0.2f},
      {0, 100, 90, 50, 1, 15},        // 115 wraps to 15
      {0, 100, 10, -40, 1, 90},       // -10 wraps to 90
      {-180, 180, 170, 10, 4, -170},  // 190 wraps into -180..180, not 0..180
      {-180, 180, -170, -10, 4, 170}, {0, 100, 0, 20000, 1, 0},  // a hundred turns at once
  };
  for (const Case& c : cases) {
    DialDesk d(c.minimum, c.maximum, c.start);
    EXPECT_FLOAT_EQ(d.dial->sensitivity(), c.sensitivity) << c.maximum;
    d.desk.drag({132, 132}, {{132, 132 - c.dy}});
    EXPECT_NEAR(d.desk.value(d.angleId), c.expected, 1e-3f) << c.maximum << " " << c.dy;
    EXPECT_FALSE(d.dial->isBallDrag());
  }
}

TEST(RadiusDial, RangesWithNothingToWrapByClampAndFinish) {
  struct Case {
    float minimum, maximum, dy, expected;
  } cases[] = {{0, 0, 30, 0}, {10, -10, 3000, 10}, {10, -10, -3000, -10}};
  for (const Case& c : cases) {
    auto run = std::async(std::launch::async, [&] {
      DialDesk d(c.minimum, c.maximum, 0);
      d.desk.drag({132, 132}, {{132, 132 - c.dy}});
      return d.dial->angle();
    });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the drag did not finish: " << c.minimum << ".." << c.maximum;
      std::_Exit(1);  // the hung thread cannot be joined
    }
    EXPECT_FLOAT_EQ(run.get(), c.expected) << c.minimum << ".." << c.maximum << " " << c.dy;
  }
}

TEST(RadiusDial, TheBallSitsAtItsAngleAndRadius) {
  struct Case {
    float angle, radius;
    float dx, dy;  // the ball's centre from the dial's
  } cases[] = {
      {0, 100, -16.9706f, -16.9706f},  // the minimum at -45 degrees
      {25, 100, 16.9706f, -16.9706f},
      {12.5f, 50, 0, -12},  // straight up at half the radius
      {50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DialDesk d(0, 100, c.angle, c.radius);
    d.setBall(16);
    d.desk.viewMan->redrawAll();
    ASSERT_FALSE(d.ball.rects.empty());
    const AM_Point p = ballCentre(d.ball.rects.back());
    EXPECT_NEAR(p.x - 132, c.dx, 1e-3f) << c.angle;
    EXPECT_NEAR(p.y - 132, c.dy, 1e-3f) << c.angle;
  }
}

TEST(RadiusDial, BallDragsSetAngleAndRadius) {
  struct Case {
    AM_Point to;  // where the ball's centre is dragged
    float angle, radius;
  } cases[] = {
      {{132, 132}, -1, 0},      // the exact centre: radius 0 (any angle)
      {{132, 60}, 12.5f, 100},  // past the rim, straight up: the maximum
      {{150, 132}, 37.5f, 75},  // right at three quarters
      {{132 - 12, 132 - 12}, 0, 70.7107f},
  };
  for (const Case& c : cases) {
    DialDesk d(0, 100, 37.5f, 50);  // the ball starts at (144, 132), right of the centre
    d.setBall(16);
    d.desk.viewMan->redrawAll();
    const AM_Point from = ballCentre(d.ball.rects.back());
    ASSERT_TRUE(d.desk.viewMan->handleMouseDown(from, 0));
    EXPECT_TRUE(d.dial->isBallDrag());
    d.desk.viewMan->handleMouseDrag({(from.x + c.to.x) / 2, (from.y + c.to.y) / 2});
    d.desk.viewMan->handleMouseDrag(c.to);
    d.desk.viewMan->handleMouseUp(c.to);
    EXPECT_NEAR(d.desk.value(d.radiusId), c.radius, 0.02f) << c.to.x << "," << c.to.y;
    if (c.angle >= 0) {
      EXPECT_NEAR(d.desk.value(d.angleId), c.angle, 0.02f) << c.to.x;
    }
  }
}

TEST(RadiusDial, ABallThatFillsTheDialSendsFiniteValuesOnly) {
  DialDesk d(0, 100, 30, 80);
  d.setBall(64);
  ASSERT_TRUE(d.desk.viewMan->handleMouseDown({132, 132}, 0));
  EXPECT_TRUE(d.dial->isBallDrag());
  for (const AM_Point p : {AM_Point{140, 120}, AM_Point{90, 180}, AM_Point{132, 132}})
    d.desk.viewMan->handleMouseDrag(p);
  d.desk.viewMan->handleMouseUp({132, 132});
  ASSERT_FALSE(d.desk.viewInterface.sent.empty());
  for (const auto& [index, value] : d.desk.viewInterface.sent)
    EXPECT_TRUE(std::isfinite(value)) << index;
  EXPECT_FLOAT_EQ(d.desk.value(d.radiusId), 0.0f);
}

TEST(RadiusDial, TheMeterGraphicFollowsItsPortsOnTheTimer) {
  DialDesk d(0, 100, 0, 0);
  d.dial->connectParameterPort(2, d.desk.info(d.angleMeter));
  d.dial->connectParameterPort(3, d.desk.info(d.radiusMeter));
  d.desk.viewMan->rebuildTimerChain();
  d.meter.setWidth(8);
  d.meter.setHeight(8);
  d.dial->setGraphic(&d.meter, AM_View_RadiusDial::kMeter);
  struct Case {
    float angle, radius;
    float dx, dy;  // the meter graphic's centre from the dial's
  } cases[] = {
      {12.5f, 100, 0, -28},
      {12.505f, 100.5f, 0, -28},  // changes below the thresholds are not taken
      {37.5f, 50, 14, 0},
  };
  for (const Case& c : cases) {
    d.desk.provider.value(d.angleMeter) = c.angle;
    d.desk.provider.value(d.radiusMeter) = c.radius;
    d.desk.viewMan->onTimer();
    d.meter.rects.clear();
    d.desk.viewMan->redrawAll();
    ASSERT_FALSE(d.meter.rects.empty());
    const AM_Point p = ballCentre(d.meter.rects.back());
    EXPECT_NEAR(p.x - 132, c.dx, 1e-3f) << c.angle;
    EXPECT_NEAR(p.y - 132, c.dy, 1e-3f) << c.angle;
  }
}

}  // namespace
}  // namespace radius_dial_test_cpp
