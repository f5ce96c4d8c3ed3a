// The knob family's shared drag (AM_ValueDrag) driven through the real controls: a plain drag,
// a shift (fine) drag, a control-click, the wheel while the button holds the drag and a wheel
// step alone each give the family's value, and every value reaches the host inside one edit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AM_Modifiers.h"
#include "AM_ValueDrag.h"
#include "AM_View_Knob.h"
#include "AM_View_KnobInt.h"
#include "AM_View_MultiKnob.h"
#include "AM_View_Rec_Knob.h"
#include "KnobTestSupport.h"

namespace value_drag_test_cpp {
namespace {

using knob_test::Desk;

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kShift = modifierBit(AM_Modifier::kShift);
constexpr std::uint32_t kControl = modifierBit(AM_Modifier::kControl);

struct Case {
  const char* what;
  // Makes the control on the desk at the bounds, bound to the parameter.
  std::function<AM_ViewControl*(Desk&, const AM_Rect&, std::int32_t)> make;
  std::uint32_t kind;
  float minimum, maximum, start;
  float travel;      // pixels up
  float plain;       // after the plain drag
  float fine;        // after the shift drag
  float wheelHeld;   // after +10 wheel units with the button still down (kNone: no wheel rule)
  float wheelAlone;  // after one wheel unit without a button (kNone: not by the shared rule)
};

AM_ViewControl* registered(const char* type, Desk& desk, const AM_Rect& bounds,
                           std::int32_t index) {
  return desk.add<AM_ViewControl>(type, "K", bounds, index);
}

const Case kCases[] = {
    // Half a wheel step (1 for a range of 100) per pixel; fine 0.01.
    {"Knob", [](Desk& d, const AM_Rect& b, std::int32_t i) { return registered("Knob", d, b, i); },
     k_float, 0, 100, 50, 10, 55, 50.1f, 56, 51},
    // Half the sensitivity (1 for a range of 100) per pixel; fine 0.01; no wheel of its own.
    {"Rec_Knob",
     [](Desk& d, const AM_Rect& b, std::int32_t i) { return registered("Rec_Knob", d, b, i); },
     k_float, 0, 100, 50, 10, 55, 50.1f, kNone, kNone},
    // Whole values, 40 px a value; no fine mode; the held wheel moves the start by one.
    {"Rotary Switch",
     [](Desk& d, const AM_Rect& b, std::int32_t i) { return registered("Rotary Switch", d, b, i); },
     k_int, 0, 10, 5, 80, 7, 7, 8, 6},
    // The middle zone edits the main value at the range's sensitivity.
    {"MultiKnob",
     [](Desk& d, const AM_Rect& b, std::int32_t i) -> AM_ViewControl* {
       auto* knob = new AM_View_MultiKnob(d.viewMan.get(), b);
       d.viewMan->getRootView()->addChild(knob, AM_ViewControl::kAllLayers, false);
       knob->setVisible(true, AM_ViewControl::kAllLayers, false);
       knob->setFlags(knob->getFlags() & ~AM_ViewControl::kFlagEditable);
       knob->connectParameterPort(0, d.info(i));
       return knob;
     },
     k_float, 0, 100, 50, 10, 55, 50.1f, 56, kNone},
};

struct Bench {
  explicit Bench(const Case& c)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          index = p.addParameter(m, "Val", "Value", c.kind, c.minimum, c.maximum, c.start,
                                 k_automatable);
        }) {
    control = c.make(desk, {100, 100, 96, 96}, index);
  }
  AM_Point centre() const {
    const AM_Rect& b = control->bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  // The host calls since the last look, and forgets them.
  std::vector<std::string> takeHost() {
    std::vector<std::string> out;
    out.swap(desk.viewInterface.host);
    return out;
  }
  // Every value of the calls lies inside the one edit of the parameter.
  void expectOneEdit(const std::vector<std::string>& host, const char* what) {
    const std::string id = std::to_string(index);
    ASSERT_GE(host.size(), 3u) << what;
    EXPECT_EQ(host.front(), "begin " + id) << what;
    EXPECT_EQ(host.back(), "end " + id) << what;
    for (std::size_t i = 1; i + 1 < host.size(); ++i)
      EXPECT_EQ(host[i].rfind("set " + id + " ", 0), 0u) << what << ": " << host[i];
  }
  void reset(float value) {
    desk.provider.setParameterValue(index, value, false);
    control->setParameterValue(0, &value);
    takeHost();
  }
  std::int32_t index = 0;
  Desk desk;
  AM_ViewControl* control = nullptr;
};

TEST(ValueDrag, TheKnobFamilyDragsFineDragsAndWheelsByOneRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bench b(c);
    ASSERT_NE(b.control, nullptr);
    const AM_Point p = b.centre();
    const AM_Point up{p.x, p.y - c.travel};

    b.desk.drag(p, {up});
    EXPECT_NEAR(b.desk.value(b.index), c.plain, 1e-4f) << "plain";
    b.expectOneEdit(b.takeHost(), "plain");

    b.reset(c.start);
    b.desk.drag(p, {up}, kShift);
    EXPECT_NEAR(b.desk.value(b.index), c.fine, 1e-4f) << "fine";
    b.expectOneEdit(b.takeHost(), "fine");

    // Control-click: the default, no drag after it.
    b.desk.drag(p, {up}, kControl);
    EXPECT_NEAR(b.desk.value(b.index), c.start, 1e-4f) << "default";
    b.expectOneEdit(b.takeHost(), "default");

    if (!std::isnan(c.wheelHeld)) {
      b.reset(c.start);
      ASSERT_TRUE(b.desk.viewMan->handleMouseDown(p, 0));
      b.desk.viewMan->handleMouseDrag(up);
      b.desk.viewMan->handleScrollWheel(p, 10.0f, 0);
      EXPECT_NEAR(b.desk.value(b.index), c.wheelHeld, 1e-4f) << "wheel held";
      b.desk.viewMan->handleMouseUp(up);
      for (int i = 0; i < 25; ++i) b.desk.viewMan->onTimer();
      b.expectOneEdit(b.takeHost(), "wheel held");
    }
    if (!std::isnan(c.wheelAlone)) {
      b.reset(c.start);
      b.desk.viewMan->handleScrollWheel(p, 1.0f, 0);
      EXPECT_NEAR(b.desk.value(b.index), c.wheelAlone, 1e-4f) << "wheel alone";
      // The wheel's edit stays open until its capture ends.
      for (int i = 0; i < 25; ++i) b.desk.viewMan->onTimer();
      b.expectOneEdit(b.takeHost(), "wheel alone");
    }
  }
}

TEST(ValueDrag, TravelFollowsTheAxisThePadAndTheLastPoint) {
  struct Case {
    const char* what;
    AM_ValueDrag::Axis axis;
    AM_Point press;
    std::vector<AM_Point> points;
    std::vector<float> travel;       // along the axis from the press
    std::vector<AM_Point> travelXY;  // right and up from the press
    std::vector<float> step;         // up since the point before
  };
  using Axis = AM_ValueDrag::Axis;
  const Case cases[] = {
      {"up",
       Axis::kUp,
       {10, 50},
       {{10, 40}, {30, 20}, {30, 70}},
       {10, 30, -20},
       {{0, 10}, {20, 30}, {20, -20}},
       {10, 20, -50}},
      {"right: only sideways moves count",
       Axis::kRight,
       {10, 50},
       {{25, 60}, {5, 0}, {5, 50}},
       {15, -5, -5},
       {{15, -10}, {-5, 50}, {-5, 0}},
       {-10, 60, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_ValueDrag along, pad, steps;
    for (AM_ValueDrag* d : {&along, &pad, &steps}) d->press(c.press, c.axis);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(along.travel(c.points[i]), c.travel[i]);
      const AM_Point xy = pad.travelXY(c.points[i]);
      EXPECT_FLOAT_EQ(xy.x, c.travelXY[i].x);
      EXPECT_FLOAT_EQ(xy.y, c.travelXY[i].y);
      EXPECT_FLOAT_EQ(steps.step(c.points[i]), c.step[i]);
      for (const AM_ValueDrag* d : {&along, &pad, &steps}) {
        EXPECT_FLOAT_EQ(d->lastPoint().x, c.points[i].x);
        EXPECT_FLOAT_EQ(d->pressPoint().y, c.press.y);
      }
    }
  }
}

TEST(ValueDrag, ValuesAlongEitherAxisScaleCoarselyOrFinely) {
  struct Case {
    AM_ValueDrag::Axis axis;
    bool fine;
    AM_Point to;
    float expected;  // from 2, press at the origin, coarse 0.5 x 2 a pixel, fine 0.01
  } cases[] = {
      {AM_ValueDrag::Axis::kUp, false, {40, -10}, 12.0f},
      {AM_ValueDrag::Axis::kUp, true, {40, -10}, 2.1f},
      {AM_ValueDrag::Axis::kRight, false, {10, -40}, 12.0f},
      {AM_ValueDrag::Axis::kRight, true, {-10, -40}, 1.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.axis)) + (c.fine ? " fine" : " coarse"));
    AM_ValueDrag d;
    d.press({0, 0}, c.axis);
    d.begin(2.0f, c.fine);
    EXPECT_FLOAT_EQ(d.valueAt(c.to, {0.5f, 2.0f}, {0.01f}), c.expected);
  }
  // A fine mode multiplies a coarse amount by 0.01; shift asks for it.
  EXPECT_FLOAT_EQ(AM_ValueDrag::fineFactor(true), 0.01f);
  EXPECT_FLOAT_EQ(AM_ValueDrag::fineFactor(false), 1.0f);
  EXPECT_TRUE(AM_ValueDrag::fineAsked(kShift | kControl));
  EXPECT_FALSE(AM_ValueDrag::fineAsked(kControl));
}

}  // namespace
}  // namespace value_drag_test_cpp
