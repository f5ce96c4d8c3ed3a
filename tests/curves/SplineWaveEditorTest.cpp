// The ordered spline editor driven through the view manager: a new editor's four humps,
// selecting a shared point in both segments, dragging the first and last points (they keep x),
// a point past its neighbour, a control, the context menu with its refusal, and presses outside.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AM_CurveControls.h"
#include "AM_SplineWaveEditor.h"
#include "AM_StandardControls.h"
#include "ContextMenuChoice.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace spline_wave_editor_test_cpp {
namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// An editor "S" at the origin, 420 x 140: curve area (10, 10, 400, 90), so curve x maps to
// 10 + 100 x and y to 100 - 90 y on the new curve of length 4.
struct Desk : trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_SplineWaveEditor* s = nullptr;
  Desk()
      : EditorBench({.width = 600,
                     .height = 200,
                     .product = "SplineDesk",
                     .registerTypes = &registerTypes}) {
    editRoot->setEditable(false);
    parse("CONTROL type='SplineWave' name='S' bounds='0 0 420 140' parent='root'\n");
    s = dynamic_cast<AM_SplineWaveEditor*>(find("S"));
    if (s) s->setFlags(s->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  void drag(AM_Point from, AM_Point to, std::uint32_t modifiers = 0) {
    viewMan->handleMouseDown(from, modifiers);
    viewMan->handleMouseDrag({(from.x + to.x) / 2, (from.y + to.y) / 2}, modifiers);
    viewMan->handleMouseDrag(to, modifiers);
    viewMan->handleMouseUp(to, modifiers);
  }
  SplineContainer& c() { return s->curves(); }
};

TEST(SplineWaveEditor, ANewEditorShowsFourHumpsAndSelectsSharedPointsInBothSegments) {
  trx_test::LogCapture log;
  Desk d;
  ASSERT_NE(d.s, nullptr);
  EXPECT_TRUE(log.contains("testT"));
  EXPECT_EQ(d.c().getNumSegments(0), 4);
  EXPECT_EQ(d.c().getCurveLength(0), 4.0f);
  EXPECT_EQ(d.c().segments[2].x0, 2.0f);
  EXPECT_EQ(d.c().segments[2].c1y, 1.0f);

  // The point at x = 1 is the end of segment 0 and the start of segment 1.
  d.viewMan->handleMouseDown({111, 99}, 0);
  d.viewMan->handleMouseUp({111, 99});
  EXPECT_EQ(d.c().segments[0].selection, SplineSegment::kEndSelected);
  EXPECT_EQ(d.c().segments[1].selection, SplineSegment::kStartSelected);
  // Shift adds the next point; shift on a selected point takes it out of both segments.
  d.viewMan->handleMouseDown({210, 100}, 1);
  d.viewMan->handleMouseUp({210, 100}, 1);
  EXPECT_TRUE(d.c().isPointSelected(0, 2));
  d.viewMan->handleMouseDown({110, 100}, 1);
  d.viewMan->handleMouseUp({110, 100}, 1);
  EXPECT_EQ(d.c().segments[0].selection, 0);
  EXPECT_EQ(d.c().segments[1].selection, SplineSegment::kEndSelected);

  // Outside the area grown by 5, or farther than 10 pixels from every point: nothing changes.
  for (AM_Point miss : {AM_Point{2, 2}, AM_Point{160, 60}}) {
    d.viewMan->handleMouseDown(miss, 0);
    d.viewMan->handleMouseUp(miss);
    EXPECT_TRUE(d.c().isPointSelected(0, 2));
  }
  d.viewMan->redrawAll();
}

TEST(SplineWaveEditor, DragsKeepTheEndsAndTheSegmentCount) {
  Desk d;
  ASSERT_NE(d.s, nullptr);
  struct Case {
    const char* name;
    AM_Point from, to;
    std::int32_t point;  // the point to look at afterwards
    AM_Point expected;   // in curve units
    std::int32_t segments;
  };
  const Case cases[] = {
      {"first point keeps x = 0", {10, 100}, {200, 55}, 0, {0, 0.5f}, 4},
      {"last point keeps the length", {410, 100}, {300, 55}, 4, {4, 0.5f}, 4},
      {"a point within its neighbours", {210, 100}, {250, 55}, 2, {2.4f, 0.5f}, 4},
      {"a point past its right neighbour", {210, 100}, {360, 100}, 3, {3.5f, 0}, 4},
      {"a point dragged below x = 0", {110, 100}, {-50, 100}, 1, {2, 0}, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Desk fresh;
    fresh.drag(k.from, k.to);
    SplineContainer& c = fresh.c();
    EXPECT_EQ(c.getNumSegments(0), k.segments);
    EXPECT_EQ(c.getCurveLength(0), 4.0f);
    const SplineSegment& s = k.point == 0 ? c.segments[0] : c.segments[k.point - 1];
    const AM_Point p = k.point == 0 ? AM_Point{s.x0, s.y0} : AM_Point{s.x3, s.y3};
    EXPECT_NEAR(p.x, k.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, k.expected.y, 1e-4f);
  }

  // A free segment's control follows the mouse, held within the segment's x range. Both
  // controls of the last hump sit at (3, 1): the later one wins the tie.
  Desk control;
  control.drag({310, 10}, {500, 40});
  const SplineSegment& s = control.c().segments[3];
  EXPECT_EQ(control.s->dragMode(), AM_SplineWaveEditor::kSecondControl);
  EXPECT_EQ(s.c2x, 4.0f);
  EXPECT_NEAR(s.c2y, 2.0f / 3.0f, 1e-5f);
  EXPECT_EQ(s.c1x, 3.0f);
}

TEST(SplineWaveEditor, DeleteSelectedIsOfferedForASelectionAndKeepsAWideFirstPoint) {
  Desk d;
  ASSERT_NE(d.s, nullptr);
  // Nothing selected: an empty menu.
  d.viewMan->handleMouseDown({160, 60}, 2);
  d.viewMan->handleMouseUp({160, 60});
  ASSERT_FALSE(d.viewMan->shownMenus.empty());
  EXPECT_EQ(d.viewMan->itemIndex("delete selected"), 0);

  // The first point of a curve whose first segment has a width stays, with the log line; an
  // interior point goes and the length stays.
  trx_test::LogCapture log;
  d.viewMan->handleMouseDown({10, 100}, 0);
  d.viewMan->handleMouseUp({10, 100});
  d.viewMan->handleMouseDown({210, 100}, 1);
  d.viewMan->handleMouseUp({210, 100}, 1);
  curves_test::chooseFromContextMenu(*d.viewMan, {160, 60}, "delete selected");
  EXPECT_TRUE(log.contains("Trying to remove Point 0 of curve"));
  EXPECT_EQ(d.c().getNumSegments(0), 3);
  EXPECT_EQ(d.c().getCurveLength(0), 4.0f);
  EXPECT_TRUE(d.c().isPointSelected(0, 0));
}

}  // namespace
}  // namespace spline_wave_editor_test_cpp
