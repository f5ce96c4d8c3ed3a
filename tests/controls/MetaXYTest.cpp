// The MetaXY pad: drag steps by range, drags with their fine and inverted forms, the grab handle
// of display mode 2, clamping of values whose start lay outside the range, and its description
// lines.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_StandardControls.h"
#include "AM_View_MetaXY.h"
#include "EditorBench.h"

namespace meta_xy_test_cpp {
namespace {

namespace {

// Four X parameters "X0".."X3" and one Y parameter "Y0", all 0..100 at 50, on a pad "P" of
// 28 x 28 at (10, 10).
struct Pad {
  view_test::Editor e{200, 100, &registerStandardControlTypes};
  std::int32_t x[4], y0;
  AM_View_MetaXY* p = nullptr;
  explicit Pad(const char* mode = "0") {
    for (int i = 0; i < 4; ++i)
      x[i] = e.provider.addParameter(e.module, ("X" + std::to_string(i)).c_str(), "X", k_float, 0,
                                     100, 50);
    y0 = e.provider.addParameter(e.module, "Y0", "Y", k_float, 0, 100, 50);
    e.viewInterface.attachViewMan(e.viewMan.get());
    std::string text = "CONTROL type='MetaXY' name='P' bounds='10 10 28 28' parent='root'\n";
    for (int i = 0; i < 4; ++i)
      text += "PARAMETER control='P' port='MetaX Value" + std::to_string(i + 1) +
              "' module='Mod' parameter='X" + std::to_string(i) + "'\n";
    text += "PARAMETER control='P' port='MetaY Value1' module='Mod' parameter='Y0'\n";
    text += std::string("PROPERTY control='P' name='displayMode' id='0' value='") + mode + "'\n";
    e.parse(text);
    p = dynamic_cast<AM_View_MetaXY*>(e.find("P"));
  }
  float value(std::int32_t index) { return e.provider.value(index); }
};

}  // namespace

TEST(MetaXY, DragStepsFollowTheRangeOfEachAxis) {
  struct {
    float range, x, y;
  } const cases[] = {{100, 1, 1},      {1000, 10, 10},   {2000, 10, 20},    {6000, 100, 20},
                     {200, 4, 4},      {140, 2, 2},      {7, 0.04f, 0.04f}, {15, 0.2f, 0.2f},
                     {74, 0.4f, 0.4f}, {20000, 200, 200}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(AM_View_MetaXY::stepForRange(c.range, false), c.x) << c.range;
    EXPECT_FLOAT_EQ(AM_View_MetaXY::stepForRange(c.range, true), c.y) << c.range;
  }
}

TEST(MetaXY, DragsMoveEveryBoundParameterFinelyOrInverted) {
  Pad d;
  ASSERT_NE(d.p, nullptr);
  EXPECT_FLOAT_EQ(d.p->stepX(), 1.0f);
  // 10 pixels right, 4 up: X +5, Y +2.
  ASSERT_TRUE(d.p->mouseDown({20, 20}, 0));
  d.p->mouseDrag({30, 16}, 0);
  d.p->mouseUp({30, 16}, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.value(d.x[i]), 55.0f) << i;
  EXPECT_FLOAT_EQ(d.value(d.y0), 52.0f);
  // With Shift: 0.01 per pixel.
  d.p->mouseDown({20, 20}, 1);
  d.p->mouseUp({30, 20}, 0);
  EXPECT_NEAR(d.value(d.x[0]), 55.1f, 1e-4);
  // Alt at the press (display mode 0): ports 1 and 3 move the other way.
  d.p->mouseDown({20, 20}, 8);
  d.p->mouseUp({30, 20}, 0);
  EXPECT_NEAR(d.value(d.x[0]), 60.1f, 1e-4);
  EXPECT_NEAR(d.value(d.x[1]), 50.1f, 1e-4);
  EXPECT_NEAR(d.value(d.x[2]), 60.1f, 1e-4);
  EXPECT_NEAR(d.value(d.x[3]), 50.1f, 1e-4);
  // A start beyond the range is clamped into it.
  d.e.provider.value(d.x[0]) = 150.0f;
  d.p->mouseDown({20, 20}, 0);
  d.p->mouseUp({21, 20}, 0);
  EXPECT_FLOAT_EQ(d.value(d.x[0]), 100.0f);
  // The wheel moves Y only.
  d.p->mouseWheel(2, 0);
  EXPECT_FLOAT_EQ(d.value(d.y0), 54.0f);
  EXPECT_NEAR(d.value(d.x[2]), 60.6f, 1e-4);  // the wheel left X alone
}

TEST(MetaXY, GrabFeedbackStartsOnlyOnTheHandle) {
  Pad d("2");
  ASSERT_EQ(d.p->displayMode(), 2);
  // Without a handle graphic the radius is 30 around the centre (24, 24).
  EXPECT_TRUE(d.p->mouseDown({24, 60}, 0));
  EXPECT_FALSE(d.p->isDragging());
  d.p->mouseDrag({60, 60}, 0);
  d.p->mouseUp({60, 60}, 0);
  EXPECT_FLOAT_EQ(d.value(d.x[0]), 50.0f);
  d.p->mouseDown({24, 30}, 0);
  EXPECT_TRUE(d.p->isDragging());
  d.p->mouseUp({34, 30}, 0);
  EXPECT_FLOAT_EQ(d.value(d.x[0]), 55.0f);
  // The handle fades back in: half opacity at once, full within seven ticks.
  int ticks = 0;
  while (d.p->grabFade() < 1.0f && ticks < 20) d.p->timer(), ++ticks;
  EXPECT_EQ(ticks, 7);
  d.e.viewMan->redrawAll();
}

TEST(MetaXY, DisplayModeZeroWritesNoPropertyLines) {
  Pad zero("0");
  zero.p->setProperty("controlSensitivityX", 0, "2.5");
  std::string lines;
  zero.p->writeSetupLines(&lines);
  EXPECT_EQ(lines.find("PROPERTY control='P' name='display"), std::string::npos);
  EXPECT_EQ(lines.find("controlSensitivityX"), std::string::npos);
  Pad one("1");
  one.p->setProperty("controlSensitivityX", 0, "2.5");
  lines.clear();
  one.p->writeSetupLines(&lines);
  EXPECT_NE(lines.find("PROPERTY control='P' name='displayMode' id='0' value='1'"),
            std::string::npos);
  EXPECT_NE(lines.find("PROPERTY control='P' name='controlSensitivityX' id='0' value='2.50'"),
            std::string::npos);
  one.e.viewMan->redrawAll();
}

}  // namespace
}  // namespace meta_xy_test_cpp
