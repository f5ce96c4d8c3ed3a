// The input router on its own (controls from the input desk, no events through the view
// manager): window points to editor units, hover calls, the wheel capture's twenty steps, the
// arrow-key search in four directions, and controls that leave being forgotten everywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_ViewInputRouter.h"
#include "InputTestSupport.h"

namespace input_router_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

// A recorder that also logs the end of its wheel gesture.
class WheelRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  // The entry is written before the base call, so it stands ahead of anything that call may log.
  void endWheelGesture() override {
    log("end wheel");
    Recorder::endWheelGesture();
  }
};

// The origin is in window pixels and is taken off before the scale is applied: 40 with origin 10
// at scale 1.5 gives 30 / 1.5 = 20, whereas scaling first would give about 17. The 101 at scale 2
// tells the rounding apart from half-to-even, which would turn 50.5 into 50.
TEST(InputRouter, WindowPointsBecomeRoundedEditorUnits) {
  struct Case {
    AM_Point origin, window;
    float scale;
    AM_Point expected;
  };
  const Case cases[] = {
      {{0, 0}, {10.4f, 20.6f}, 1.0f, {10, 21}}, {{5, 8}, {10, 20}, 1.0f, {5, 12}},
      {{0, 0}, {101, 51}, 2.0f, {51, 26}},  // 50.5 and 25.5 round away from zero
      {{10, 10}, {40, 70}, 1.5f, {20, 40}},     {{20, 20}, {10, 10}, 1.0f, {-10, -10}},
  };
  for (const Case& c : cases) {
    AM_ViewInputRouter router;
    router.setMouseOrigin(c.origin.x, c.origin.y);
    // The scale and its reciprocal are passed separately, so a caller must keep the two in step.
    const AM_Point gui = router.toGui(c.window, c.scale, 1.0f / c.scale);
    EXPECT_EQ(gui.x, c.expected.x) << c.window.x << " at " << c.scale;
    EXPECT_EQ(gui.y, c.expected.y) << c.window.y << " at " << c.scale;
  }
}

TEST(InputRouter, HoverCallsFollowWhatTheEnteredControlAnswered) {
  Desk d;
  Recorder* wants = d.add("Wants", {10, 10, 40, 40});
  Recorder* quiet = d.add("Quiet", {60, 10, 40, 40});
  quiet->wantsHover = false;
  AM_ViewInputRouter router;
  // The repeated entries matter: the first call over a control gives "enter", and only the next
  // one over the same control gives "hover". A null entry stands for the pointer being over no
  // control, which ends the hover of the last one.
  const std::vector<AM_ViewControl*> moves{wants, wants, quiet, quiet, nullptr, wants, nullptr};
  for (AM_ViewControl* under : moves) router.trackHover(under, {20, 20});
  // A control that did not want hover hears neither hover nor its exit.
  EXPECT_EQ(wants->joined(), "enter,hover,exit,enter,exit");
  EXPECT_EQ(quiet->joined(), "enter");
  EXPECT_EQ(router.hoverControl(), nullptr);
}

TEST(InputRouter, TheWheelIsKeptForTwentyStepsAfterItsLastCapture) {
  Desk d;
  // Desk::add hands back a plain Recorder, so this derived one is built here and put under the
  // root view by hand.
  auto* a = new WheelRecorder(d.viewMan.get(), {10, 10, 40, 40});
  d.viewMan->getRootView()->addChild(a, AM_ViewControl::kAllLayers, false);
  AM_ViewInputRouter router;
  router.releaseWheel();  // nothing held: nothing happens
  router.countDownWheelCapture();
  router.captureWheel(a);
  for (int i = 0; i < 10; ++i) router.countDownWheelCapture();
  router.captureWheel(a);  // a wheel event renews the twenty steps
  // Nineteen steps after the renewal, 29 since the first capture: without the renewal the capture
  // would have ended at the twentieth.
  for (int i = 0; i < AM_ViewInputRouter::kWheelCaptureSteps - 1; ++i)
    router.countDownWheelCapture();
  EXPECT_EQ(router.wheelCapture(), a);
  EXPECT_TRUE(a->calls.empty());
  router.countDownWheelCapture();
  EXPECT_EQ(router.wheelCapture(), nullptr);
  EXPECT_EQ(a->joined(), "end wheel");
  // With the capture gone, a further step must not end the gesture a second time; the joined log
  // below would show it as a third entry.
  router.countDownWheelCapture();
  router.captureWheel(a);
  // An explicit release ends the gesture at once, without waiting for the countdown.
  router.releaseWheel();
  EXPECT_EQ(a->joined(), "end wheel,end wheel");
}

TEST(InputRouter, ArrowKeysFindTheNearestKeyControlInTheirBand) {
  Desk d;
  d.viewMan->setKeyControlEnabled(true);
  // A cross around Centre, with a farther control behind each near one and one off every band.
  struct Place {
    // Left, Right, Up and Down each overlap Centre's span of 200 to 240 on one axis. Off spans 20
    // to 60 on both, so no direction may reach it. Only Left and Up have a farther control behind
    // them.
    const char* name;
    AM_Rect bounds;
  } places[] = {{"Centre", {200, 200, 40, 40}}, {"Left", {140, 200, 40, 40}},
                {"FarLeft", {20, 205, 40, 30}}, {"Right", {260, 210, 40, 20}},
                {"Up", {200, 140, 40, 40}},     {"FarUp", {195, 20, 50, 40}},
                {"Down", {205, 250, 30, 30}},   {"Off", {20, 20, 40, 40}}};
  std::int32_t param = 0;
  for (const Place& place : places) d.add(place.name, place.bounds, param++);
  AM_ViewControl& root = *d.viewMan->getRoot();
  AM_ViewControl& centre = *d.find("Centre");
  struct Case {
    std::int32_t key;
    const char* hidden;  // made invisible for the case
    const char* expected;
  };
  const Case cases[] = {
      {AM_ViewInputRouter::kKeyLeft, nullptr, "Left"},
      {AM_ViewInputRouter::kKeyRight, nullptr, "Right"},
      {AM_ViewInputRouter::kKeyUp, nullptr, "Up"},
      {AM_ViewInputRouter::kKeyDown, nullptr, "Down"},
      {AM_ViewInputRouter::kKeyLeft, "Left", "FarLeft"},
      {AM_ViewInputRouter::kKeyUp, "Up", "FarUp"},
      {AM_ViewInputRouter::kKeyRight, "Right", nullptr},
  };
  for (const Case& c : cases) {
    AM_ViewInputRouter router;
    // The desk is shared by all cases, so the control is shown again right after the search and
    // before the checks; otherwise later cases would search a changed layout.
    if (c.hidden) d.find(c.hidden)->setVisible(false, AM_ViewControl::kAllLayers, false);
    AM_ViewControl* found = router.nearestInDirection(root, centre, c.key);
    if (c.hidden) d.find(c.hidden)->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_STREQ(found ? found->getName() : "(none)", c.expected ? c.expected : "(none)")
        << "key " << c.key << " without " << (c.hidden ? c.hidden : "nothing");
    // The direction is set even when the search finds nothing, as in the last case.
    EXPECT_NE(router.navigationDirection(), 0);
  }
  // Without key control no control takes the focus.
  d.viewMan->setKeyControlEnabled(false);
  // The same key found Left above, so a null result here comes from the switched-off key control
  // and not from the layout.
  AM_ViewInputRouter router;
  EXPECT_EQ(router.nearestInDirection(root, centre, AM_ViewInputRouter::kKeyLeft), nullptr);
}

TEST(InputRouter, ControlsThatLeaveAreForgottenWherever) {
  Desk d;
  AM_View_Pane* pane = d.addPane("Pane", {0, 0, 200, 200});
  Recorder* inner = d.add("Inner", {10, 10, 40, 40}, -1, pane);
  Recorder* outer = d.add("Outer", {250, 10, 40, 40});
  struct Case {
    const char* name;
    AM_ViewControl* held;
    bool forgotten;
  };
  // Inner goes because its parent is the pane, the pane because the walk starts at the control
  // itself, and Outer stays because its parents end without meeting the pane.
  for (const Case& c :
       {Case{"inside", inner, true}, Case{"the top", pane, true}, Case{"outside", outer, false}}) {
    AM_ViewInputRouter router;
    // One control fills every slot of the router, so a slot that forgetIf or forget missed would
    // still hold it below. Tracking is only a flag and is expected to fall together with the
    // focus.
    router.setFocus(c.held);
    router.setTracking(true);
    router.setKeyFallback(c.held);
    router.captureWheel(c.held);
    router.trackHover(c.held, {0, 0});
    router.forgetIf([&](const AM_ViewControl* control) {
      for (; control; control = control->parentControl())
        if (control == pane) return true;
      return false;
    });
    AM_ViewControl* const expected = c.forgotten ? nullptr : c.held;
    EXPECT_EQ(router.focus(), expected) << c.name;
    EXPECT_EQ(router.isTracking(), !c.forgotten) << c.name;
    EXPECT_EQ(router.keyFallback(), static_cast<AM_Object*>(expected)) << c.name;
    EXPECT_EQ(router.wheelCapture(), expected) << c.name;
    EXPECT_EQ(router.hoverControl(), expected) << c.name;
    // One control: only that one goes.
    router.forget(c.held == outer ? static_cast<AM_ViewControl*>(inner) : outer);
    // This has weight in the "outside" case, where forgetting Inner must leave Outer held. In the
    // other two the slots are already empty and must stay so.
    EXPECT_EQ(router.focus(), expected) << c.name;
    EXPECT_EQ(router.wheelCapture(), expected) << c.name;
    // After forgetIf has emptied the router, this forgets a control it no longer holds, which must
    // change nothing.
    router.forget(c.held);
    EXPECT_EQ(router.focus(), nullptr) << c.name;
    EXPECT_FALSE(router.isTracking()) << c.name;
    EXPECT_EQ(router.keyFallback(), nullptr) << c.name;
    EXPECT_EQ(router.wheelCapture(), nullptr) << c.name;
    EXPECT_EQ(router.hoverControl(), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace input_router_test_cpp
