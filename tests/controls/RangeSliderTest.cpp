// The range slider: which handle a press grabs, drags of each mode with their limits, windows
// refused with bound ports, zoom and scroll, connecting clients, the wheel, the automatic slide,
// a slider too short for its handles, and slider and clients outliving each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AM_StandardControls.h"
#include "AM_View_RangeSlider.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace range_slider_test_cpp {
namespace {

namespace {

// A client control over a range of 0..100 that accepts windows of at least 10.
class FakeClient : public AM_ViewControl, public iRangeSliderClient {
 public:
  FakeClient(AM_ViewMan* viewMan, const char* name) : AM_ViewControl(viewMan, {300, 0, 50, 50}) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    setName(name);
  }
  const char* getTypeName() const override { return "FakeClient"; }
  float getRangeMaximum() override { return maximum; }
  float getMinimumSpan() override { return span; }
  void rangeChanged(float low, float high) override { windows.emplace_back(low, high); }
  float maximum = 100.0f, span = 10.0f;
  std::vector<std::pair<float, float>> windows;
};

// A vertical slider "S" of 24 x 103 at (0, 0) (handles 6 thick: travel 91 from y 6 to 97) and a
// client "C" connected to it; ports bound only when asked.
struct Desk {
  trx_test::EditorBench<> e{{.width = 400,
                             .height = 200,
                             .registerTypes = &registerStandardControlTypes,
                             .attach = false}};
  std::int32_t low, high, zoom, scroll;
  AM_View_RangeSlider* s = nullptr;
  FakeClient* client = nullptr;
  explicit Desk(bool values = false, bool zoomScroll = false) {
    low = e.provider.addParameter(e.module, "Lo", "Low", k_float, 0, 100, 0);
    high = e.provider.addParameter(e.module, "Hi", "High", k_float, 0, 100, 100);
    zoom = e.provider.addParameter(e.module, "Zm", "Zoom", k_float, -1, 20, 0);
    scroll = e.provider.addParameter(e.module, "Sc", "Scroll", k_float, 0, 1, 0);
    e.viewInterface.attachViewMan(e.viewMan.get());
    client = new FakeClient(e.viewMan.get(), "C");
    e.viewMan->getRootView()->addChild(client, AM_ViewControl::kAllLayers, false);
    std::string text =
        "CONTROL type='RangeSlider' name='S' bounds='0 0 24 103' parent='root'\n"
        "PROPERTY control='S' name='client' id='0' value='C'\n";
    if (values)
      text +=
          "PARAMETER control='S' port='Min Value' module='Mod' parameter='Lo'\n"
          "PARAMETER control='S' port='Max Value' module='Mod' parameter='Hi'\n";
    if (zoomScroll)
      text +=
          "PARAMETER control='S' port='Zoom' module='Mod' parameter='Zm'\n"
          "PARAMETER control='S' port='Scroll' module='Mod' parameter='Sc'\n";
    e.parse(text);
    s = dynamic_cast<AM_View_RangeSlider*>(e.find("S"));
  }
  // The y of a value on the slider's travel.
  float yOf(float v) const { return 6.0f + (1.0f - v / 100.0f) * 91.0f; }
};

}  // namespace

TEST(RangeSlider, APressGrabsTheNearerHandleWithinTheGlueDistance) {
  Desk d;
  ASSERT_NE(d.s, nullptr);
  ASSERT_TRUE(d.s->isClientConnected(d.client));
  d.s->setRange(25, 37.5f, nullptr);
  // Low handle 0.25: line at 74.25, centre 77.25; high handle 0.375: line at 62.875, centre
  // 59.875; halfway 68.5625.
  struct {
    float y;
    std::int32_t mode;
  } const cases[] = {
      {68.5625f, AM_View_RangeSlider::kDragLow},  {68.5f, AM_View_RangeSlider::kDragHigh},
      {80.0f, AM_View_RangeSlider::kDragLow},     {55.0f, AM_View_RangeSlider::kDragHigh},
      {95.0f, AM_View_RangeSlider::kDragNothing}, {10.0f, AM_View_RangeSlider::kDragNothing}};
  for (const auto& c : cases) {
    d.s->mouseDown({12, c.y}, 0);
    d.s->mouseUp({12, c.y}, 0);
    EXPECT_EQ(d.s->dragMode(), c.mode) << c.y;
  }
}

TEST(RangeSlider, DragsMoveTheirEndsWithinTheLimits) {
  Desk d;
  d.s->setRange(40, 60, nullptr);
  // Mode 3: nothing changes, the client still hears the window.
  const std::size_t heard = d.client->windows.size();
  d.s->mouseDown({12, 95}, 0);
  d.s->mouseDrag({12, 20}, 0);
  d.s->mouseUp({12, 20}, 0);
  EXPECT_FLOAT_EQ(d.s->lowValue(), 40.0f);
  EXPECT_FLOAT_EQ(d.s->highValue(), 60.0f);
  ASSERT_EQ(d.client->windows.size(), heard + 1);
  EXPECT_EQ(d.client->windows.back(), std::make_pair(40.0f, 60.0f));
  // The high handle dragged far down stops at low + the minimum span.
  d.s->mouseDown({12, d.yOf(60) - 3}, 0);
  ASSERT_EQ(d.s->dragMode(), AM_View_RangeSlider::kDragHigh);
  d.s->mouseDrag({12, 200}, 0);
  EXPECT_FLOAT_EQ(d.s->highValue(), 50.0f);
  d.s->mouseUp({12, 200}, 0);
  // The low handle dragged far up stops at high - span.
  d.s->mouseDown({12, d.yOf(40) + 3}, 0);
  ASSERT_EQ(d.s->dragMode(), AM_View_RangeSlider::kDragLow);
  d.s->mouseDrag({12, -300}, 0);
  EXPECT_FLOAT_EQ(d.s->lowValue(), 40.0f);
  d.s->mouseUp({12, -300}, 0);
  // The whole window with "Drag Middle": 10 units up moves both by 10 x 90 / 91; the top stops
  // it at the range end with its width kept.
  *static_cast<bool*>(d.s->propertyAt(4)->value) = true;  // "Drag Middle"
  d.s->mouseDown({12, d.yOf(45)}, 0);
  ASSERT_EQ(d.s->dragMode(), AM_View_RangeSlider::kDragWindow);
  d.s->mouseDrag({12, d.yOf(45) - 10}, 0);
  EXPECT_NEAR(d.s->lowValue(), 40.0f + 900.0f / 91.0f, 1e-3);
  EXPECT_NEAR(d.s->highValue() - d.s->lowValue(), 10.0f, 1e-3);
  d.s->mouseDrag({12, -500}, 0);
  EXPECT_FLOAT_EQ(d.s->highValue(), 100.0f);
  EXPECT_FLOAT_EQ(d.s->lowValue(), 90.0f);
}

TEST(RangeSlider, BoundPortsRefuseWindowsBeyondTheirLimits) {
  Desk d(true);
  d.s->setRange(20, 70, nullptr);
  EXPECT_FLOAT_EQ(d.e.provider.value(d.low), 20.0f);
  EXPECT_FLOAT_EQ(d.e.provider.value(d.high), 70.0f);
  for (const auto& [lo, hi] : {std::pair{-5.0f, 50.0f}, std::pair{10.0f, 101.0f}}) {
    d.s->setRange(lo, hi, nullptr);
    EXPECT_FLOAT_EQ(d.e.provider.value(d.low), 20.0f) << lo;
    EXPECT_FLOAT_EQ(d.e.provider.value(d.high), 70.0f) << hi;
  }
  // Connecting a client resets the slider's window, not the parameters.
  FakeClient other(d.e.viewMan.get(), "Other");
  d.s->connectClient(&other, true);
  EXPECT_FLOAT_EQ(d.s->lowValue(), 0.0f);
  EXPECT_FLOAT_EQ(d.s->highValue(), 100.0f);
  EXPECT_FLOAT_EQ(d.e.provider.value(d.low), 20.0f);
  EXPECT_FLOAT_EQ(d.e.provider.value(d.high), 70.0f);
}

TEST(RangeSlider, ZoomAndScrollFollowTheWindow) {
  Desk d(false, true);
  struct {
    float lo, hi, zoom, scroll;
  } const cases[] = {{0, 100, 1.4427e-6f, 0.0f},
                     {25, 75, 1.0f, 0.5f},
                     {50, 50, 13.2877f, 0.5f},
                     {0, 50, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    d.s->setRange(c.lo, c.hi, nullptr);
    d.s->updateZoomAndScroll();
    // The port rounds to hundredths.
    EXPECT_NEAR(d.e.provider.value(d.zoom), c.zoom, 0.006) << c.lo << ".." << c.hi;
    EXPECT_NEAR(d.e.provider.value(d.scroll), c.scroll, 1e-3) << c.lo << ".." << c.hi;
  }
}

TEST(RangeSlider, TheWheelShiftsUnlessPressed) {
  Desk d;
  d.s->setRange(40, 60, nullptr);
  d.s->mouseWheel(1, 0);  // (100 - 10) / 100 = 0.9
  EXPECT_FLOAT_EQ(d.s->lowValue(), 40.9f);
  d.s->mouseWheel(-100, 1);  // Shift: x 0.01
  EXPECT_NEAR(d.s->lowValue(), 40.0f, 1e-4);
  d.s->mouseWheel(100, 0);  // shifted back inside, width kept
  EXPECT_FLOAT_EQ(d.s->highValue(), 100.0f);
  EXPECT_NEAR(d.s->lowValue(), 80.0f, 1e-4);
  d.s->mouseDown({12, 150}, 0);
  d.s->mouseWheel(-50, 0);
  EXPECT_FLOAT_EQ(d.s->highValue(), 100.0f);
}

TEST(RangeSlider, ASlideJumpsByTheWindowWidthInAboutSixTicks) {
  Desk d;
  *static_cast<bool*>(d.s->propertyAt(5)->value) = true;  // "Slidable"
  d.s->setRange(0, 20, nullptr);
  // Above the high handle (the high side of a vertical slider): the window slides up by 20.
  d.s->mouseDown({12, 10}, 0);
  d.s->mouseUp({12, 10}, 0);
  ASSERT_TRUE(d.s->isSliding());
  EXPECT_TRUE(d.s->isInTimerChain());
  int ticks = 0;
  while (d.s->isSliding() && ticks < 50) {
    d.s->timer();
    ++ticks;
  }
  EXPECT_GE(ticks, 6);
  EXPECT_LE(ticks, 7);
  EXPECT_FLOAT_EQ(d.s->lowValue(), 20.0f);
  EXPECT_FLOAT_EQ(d.s->highValue(), 40.0f);
  EXPECT_FALSE(d.s->isInTimerChain());
}

TEST(RangeSlider, ASliderShorterThanItsHandlesMapsToTheRangeStart) {
  Desk d;
  d.s->setBoundsDirect(AM_Rect{0, 0, 24, 10});
  d.s->boundsChanged();
  EXPECT_EQ(d.s->valueAtPoint({12, 5}), 0.0f);
  d.s->setRange(30, 60, nullptr);
  d.s->mouseDown({12, 5}, 0);
  d.s->mouseDrag({12, -40}, 0);
  d.s->mouseDoubleClick({12, 5}, 0);
  EXPECT_TRUE(std::isfinite(d.s->lowValue()));
  EXPECT_TRUE(std::isfinite(d.s->highValue()));
  d.e.viewMan->redrawAll();
}

TEST(RangeSlider, SliderAndClientsForgetEachOther) {
  Desk d;
  auto* second = new FakeClient(d.e.viewMan.get(), "C2");
  d.e.viewMan->getRootView()->addChild(second, AM_ViewControl::kAllLayers, false);
  trx_test::LogCapture log;
  d.s->setProperty("client", 1, "C2");
  d.s->setProperty("client", 2, "root");
  EXPECT_TRUE(log.contains("NULL -> iRangeSliderClient* client"));
  std::string lines;
  d.s->outputProperties(&lines);
  EXPECT_NE(lines.find("PROPERTY control='S' name='client' id='0' value='C'"), std::string::npos);
  EXPECT_NE(lines.find("PROPERTY control='S' name='client' id='1' value='C2'"), std::string::npos);
  // A client that goes leaves the slider; the slider goes and the rest forget it.
  second->unlinkFromTree();
  delete second;
  EXPECT_FALSE(d.s->isClientConnected(second));
  d.s->setRange(10, 30, nullptr);  // would reach a dangling client
  d.s->unlinkFromTree();
  delete d.s;
  EXPECT_EQ(d.client->rangeSlider(), nullptr);
  // A client moving to another slider leaves the first.
  auto* a = dynamic_cast<AM_View_RangeSlider*>(d.e.viewMan->createControl("RangeSlider", nullptr));
  auto* b = dynamic_cast<AM_View_RangeSlider*>(d.e.viewMan->createControl("RangeSlider", nullptr));
  a->connectClient(d.client, true);
  b->connectClient(d.client, true);
  EXPECT_FALSE(a->isClientConnected(d.client));
  EXPECT_EQ(d.client->rangeSlider(), b);
  delete a;
  delete b;
  EXPECT_EQ(d.client->rangeSlider(), nullptr);
}

}  // namespace
}  // namespace range_slider_test_cpp
