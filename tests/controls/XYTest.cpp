// The XY pad and the XY-assignment range editor: the pad's mapping of points to values, the
// amounts rescaled to a new target (in the editor's copies only), the scale graphic by polarity,
// the shared double-click cycle, grabbing markers by distance, fine drags and assignment codes.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_Graphic.h"
#include "AM_StandardControls.h"
#include "AM_View_XY.h"
#include "EditorBench.h"

namespace xy_test_cpp {
namespace {

namespace {

// A graphic with a size but no picture: paint does nothing, so the tests can install it, compare
// its address and redraw without loading an image.
class PlainGraphic : public AM_Graphic {
 public:
  PlainGraphic(AM_ViewMan* viewMan, float w, float h) : AM_Graphic(viewMan, 0) {
    setWidth(w);
    setHeight(h);
  }
  void paint(AM_Context*, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}
};

// "PCore" with the assignment of axis 1, slot 1 and two assignments of axis 3; targets "Uni"
// (0..1, at 0.25) and "Bip" (-50..50).
struct Pads {
  // Declared first because the constructor adds parameters through it and the other members only
  // hold the indices it returns.
  view_test::Editor e{400, 300, &registerStandardControlTypes};
  std::int32_t mt, ml, mr, x1, uni, bip, padX, padY;
  Pads() {
    const std::int32_t core = e.provider.addModule("PCore");
    // A target is stored as a parameter index, with -1, the minimum and the start value, standing
    // for no target.
    mt = e.provider.addParameter(core, "MT11", "Target 1 1", k_target, -1, 200, -1);
    ml = e.provider.addParameter(core, "ML11", "Amount up 1 1", k_float, -100, 100, 0);
    mr = e.provider.addParameter(core, "MR11", "Amount down 1 1", k_float, -100, 100, 0);
    // These indices are not kept; the assignment test reaches the parameters through their short
    // names instead.
    e.provider.addParameter(core, "MT31", "Target 3 1", k_target, -1, 200, -1);
    e.provider.addParameter(core, "ML31", "Amount up 3 1", k_float, -100, 100, 0);
    e.provider.addParameter(core, "MR31", "Amount down 3 1", k_float, -100, 100, 0);
    x1 = e.provider.addParameter(core, "X_1", "X 1", k_float, -100, 100, 0);
    padX = x1;
    padY = e.provider.addParameter(core, "Y_1", "Y 1", k_float, -100, 100, 0);
    e.provider.addParameter(core, "X_2", "X 2", k_float, -100, 100, 0);
    uni = e.provider.addParameter(e.module, "Uni", "Unipolar", k_float, 0, 1, 0.25f);
    bip = e.provider.addParameter(e.module, "Bip", "Bipolar", k_float, -50, 50, 0);
    e.viewInterface.attachViewMan(e.viewMan.get());
    // The parameters are added before the parse because the PARAMETER lines refer to them by
    // module and short name. B gets no PARAMETER line, so it starts with no port bound, and tests
    // can bind it partly or by an assignment code.
    e.parse(
        "CONTROL type='XY' name='Pad' bounds='0 0 167 167' parent='root'\n"
        "PARAMETER control='Pad' port='X Value' module='PCore' parameter='X_1'\n"
        "PARAMETER control='Pad' port='Y Value' module='PCore' parameter='Y_1'\n"
        "CONTROL type='MetaRange' name='A' bounds='200 0 167 20' parent='root'\n"
        "PARAMETER control='A' port='Upper' module='PCore' parameter='ML11'\n"
        "PARAMETER control='A' port='Lower' module='PCore' parameter='MR11'\n"
        "PARAMETER control='A' port='Param' module='PCore' parameter='MT11'\n"
        "CONTROL type='MetaRange' name='B' bounds='200 40 167 20' parent='root'\n");
    for (const char* name : {"Pad", "A", "B"})
      if (AM_ViewControl* c = e.find(name))
        c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  AM_View_MetaRange* range(const char* name) {
    // Gives null when the name is missing or belongs to another type of control.
    return dynamic_cast<AM_View_MetaRange*>(e.find(name));
  }
  // Hands the index, as a float, straight to the control's target port; the provider's own MT11
  // value is not written here. Pass -1 to clear the target.
  void setTarget(AM_View_MetaRange* r, std::int32_t target) {
    float value = float(target);
    r->setParameterValue(AM_View_MetaRange::kParam, &value);
  }
};

}  // namespace

// The pad is 167 px square with a 3 px margin at the left and top, so 160 px cover the range of
// 200. At x 43 the value is -100 + 40 / 160 x 200 = -50. The y axis runs upwards: 123 lies 40 px
// above 163 and also gives -50. Points outside are clamped to the ends.
TEST(XY, ThePadMapsItsInnerAreaOntoBothRanges) {
  Pads p;
  auto* pad = dynamic_cast<AM_View_XY*>(p.e.find("Pad"));
  ASSERT_NE(pad, nullptr);
  struct {
    float x, y, vx, vy;
  } const cases[] = {{3, 163, -100, -100},   {163, 3, 100, 100},   {83, 83, 0, 0},
                     {-50, 400, -100, -100}, {500, -20, 100, 100}, {43, 123, -50, -50}};
  for (const auto& c : cases) {
    pad->mouseDown({c.x, c.y}, 0);
    EXPECT_FLOAT_EQ(p.e.provider.value(p.padX), c.vx) << c.x;
    EXPECT_FLOAT_EQ(p.e.provider.value(p.padY), c.vy) << c.y;
  }
  // Unchanged values are not sent again; a double click returns to the defaults.
  const std::size_t sent = p.e.viewInterface.sent.size();
  // The last press was at this same point, so the drag yields the same two values and the count of
  // sent messages must not grow.
  pad->mouseDrag({43, 123}, 0);
  EXPECT_EQ(p.e.viewInterface.sent.size(), sent);
  pad->mouseDoubleClick({10, 10}, 0);
  EXPECT_FLOAT_EQ(p.e.provider.value(p.padX), 0.0f);
}

TEST(MetaRange, ATargetRescalesTheAmountsInTheEditorsCopiesOnly) {
  Pads p;
  AM_View_MetaRange* a = p.range("A");
  ASSERT_NE(a, nullptr);
  p.setTarget(a, p.uni);
  EXPECT_FLOAT_EQ(a->upperMinimum(), -1.0f);
  EXPECT_FLOAT_EQ(a->upperMaximum(), 1.0f);
  const ParameterInfo* copy = p.e.viewInterface.getParameterInfo(p.ml, false);
  EXPECT_FLOAT_EQ(copy->minValue, -1.0f);
  EXPECT_FLOAT_EQ(copy->maxValue, 1.0f);
  // The provider's records must keep -100..100, because the rescaling is a matter of display in
  // this editor and not a change to the parameter itself.
  EXPECT_FLOAT_EQ(p.e.provider.getParameterInfo(p.ml, false)->minValue, -100.0f);
  EXPECT_FLOAT_EQ(p.e.provider.getParameterInfo(p.mr, false)->maxValue, 100.0f);
  EXPECT_FALSE(a->isBipolar());
  auto* uniScale = new PlainGraphic(p.e.viewMan.get(), 100, 10);
  auto* bipScale = new PlainGraphic(p.e.viewMan.get(), 100, 10);
  p.e.viewMan->addGraphic(uniScale);
  p.e.viewMan->addGraphic(bipScale);
  // Slot 3 holds the scale for a one-sided target and slot 4 the one for a target whose range
  // spans zero. Both are set once, and the later change of target alone must switch between them.
  a->setGraphic(uniScale, 3);
  a->setGraphic(bipScale, 4);
  EXPECT_EQ(a->scaleGraphic(), uniScale);
  p.setTarget(a, p.bip);
  EXPECT_TRUE(a->isBipolar());
  EXPECT_EQ(a->scaleGraphic(), bipScale);
  EXPECT_FLOAT_EQ(a->upperMaximum(), 100.0f);
  // A MetaRange with only "Upper" bound touches no missing record.
  AM_View_MetaRange* b = p.range("B");
  // Lower and Param stay unbound, so the change of target below has to pass over their missing
  // records.
  b->connectParameterPort(AM_View_MetaRange::kUpper,
                          p.e.viewInterface.getParameterInfo(p.ml, false));
  p.setTarget(b, p.uni);
  EXPECT_FLOAT_EQ(b->upperMaximum(), 1.0f);
  // No target: the ranges return to -100..100.
  p.setTarget(a, -1);
  EXPECT_EQ(a->target(), nullptr);
  EXPECT_FLOAT_EQ(a->upperMaximum(), 100.0f);
  // Nothing is compared here; the redraw only has to get through a control without a target and
  // one bound in part.
  p.e.viewMan->redrawAll();
}

TEST(MetaRange, DoubleClicksCycleThroughSweepsSharedBetweenEditors) {
  Pads p;
  AM_View_MetaRange* a = p.range("A");
  p.setTarget(a, p.uni);  // 0..1 at 0.25
  // The counter is process-wide: start the cycle at its beginning.
  for (int i = 0; i < 3 && AM_View_MetaRange::doubleClickStep() != 0; ++i)
    a->mouseDoubleClick({250, 10}, 0);
  // The pairs are the up and down amounts. From 0.25 in 0..1 the distance to the minimum is -0.25
  // and to the maximum 0.75, so the steps are none, down/up, up/down, and then none again. Four
  // clicks leave the counter at 1.
  const float expected[][2] = {{0, 0}, {-0.25f, 0.75f}, {0.75f, -0.25f}, {0, 0}};
  for (const auto& e : expected) {
    a->mouseDoubleClick({250, 10}, 0);
    EXPECT_FLOAT_EQ(p.e.provider.value(p.ml), e[0]);
    EXPECT_FLOAT_EQ(p.e.provider.value(p.mr), e[1]);
  }
  // The next step belongs to every MetaRange: B without a target starts the cycle again.
  EXPECT_EQ(AM_View_MetaRange::doubleClickStep(), 1);
  // Without a target B performs step 0, whatever the counter says, and leaves it at 1. That is why
  // the next click on A gives -0.25 and not the values of a later step.
  p.range("B")->mouseDoubleClick({250, 50}, 0);
  EXPECT_EQ(AM_View_MetaRange::doubleClickStep(), 1);
  a->mouseDoubleClick({250, 10}, 0);
  EXPECT_FLOAT_EQ(p.e.provider.value(p.ml), -0.25f);
  EXPECT_EQ(AM_View_MetaRange::doubleClickStep(), 2);
  // From 2 the counter wraps to 0 and then goes on to 1.
  a->mouseDoubleClick({250, 10}, 0);
  a->mouseDoubleClick({250, 10}, 0);
  EXPECT_EQ(AM_View_MetaRange::doubleClickStep(), 1);
}

// Both amounts are 0, so both markers share x 283.5, the upper on the top edge at y 0 and the
// lower on the bottom edge at y 20.
TEST(MetaRange, MarkersAreGrabbedWithinTenPixelsAndShiftDragsFinely) {
  Pads p;
  AM_View_MetaRange* a = p.range("A");
  // Upper 0 of -100..100: the marker at x 200 + 3.5 + 160 x 0.5 = 283.5, on the top edge.
  EXPECT_EQ(a->partAt({283.5f, 9.0f}), AM_View_MetaRange::kUpperMarker);
  // Exactly 10 px from both markers, and neither is grabbed: the distance has to be below 10.
  EXPECT_EQ(a->partAt({283.5f, 10.0f}), -1);
  EXPECT_EQ(a->partAt({283.5f + 9.0f, 0.0f}), AM_View_MetaRange::kUpperMarker);
  EXPECT_EQ(a->partAt({283.5f, 11.0f}), AM_View_MetaRange::kLowerMarker);  // 9 from the bottom
  ASSERT_TRUE(a->mouseDown({283.5f, 2.0f}, 1));
  // With Shift the 50 px to the right count 0.01 each, so the amount goes from 0 to 0.5 instead of
  // following the pointer.
  a->mouseDrag({333.5f, 2.0f}, 1);
  EXPECT_FLOAT_EQ(p.e.provider.value(p.ml), 0.5f);
  // Without Shift the marker follows the point.
  ASSERT_TRUE(a->mouseDown({283.5f, 2.0f}, 0));
  // The value -100 sits at x 203.5, so x 203 falls just outside the scale and is clamped to the
  // minimum.
  a->mouseDrag({203.0f, 2.0f}, 0);
  EXPECT_FLOAT_EQ(p.e.provider.value(p.ml), -100.0f);
  // The upper marker is now at x 203.5 and the lower still at 283.5, both more than 10 px away, so
  // the press is refused.
  EXPECT_FALSE(a->mouseDown({220.0f, 10.0f}, 0));
}

// The tens digit is the axis and the units digit the slot. 10 and 5 fail on a zero digit, 19, 89
// and 90 on a nine, while 31 means axis 3, slot 1.
TEST(MetaRange, AssignmentCodesAreTwoDigitsOneToEight) {
  Pads p;
  AM_View_MetaRange* b = p.range("B");
  struct {
    std::int32_t code;
    bool bound;
  } const cases[] = {{10, false}, {19, false}, {90, false}, {5, false}, {89, false}, {31, true}};
  for (const auto& c : cases) EXPECT_EQ(b->bindAssignment(c.code), c.bound) << c.code;
  // An ASSERT, because the string comparisons below would read through a null record if the
  // binding had failed.
  ASSERT_NE(b->getParamInfo(AM_View_MetaRange::kUpper), nullptr);
  EXPECT_STREQ(b->getParamInfo(AM_View_MetaRange::kUpper)->shortName, "ML31");
  EXPECT_STREQ(b->getParamInfo(AM_View_MetaRange::kParam)->shortName, "MT31");
}

}  // namespace
}  // namespace xy_test_cpp
