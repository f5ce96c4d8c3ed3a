// The free spline editor: the knot list (capacity, insertion before the end knot, the order
// along the curve with ties), dragging knots between the end knots, the Cut tool keeping the
// drawn curve, the wheel zoom shared with a range slider, and the tool palette.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_UnorderedSplineEditor.h"
#include "AM_View_Palette.h"
#include "AM_View_RangeSlider.h"
#include "ContextMenuChoice.h"
#include "InputTestSupport.h"

namespace unordered_spline_editor_test_cpp {
namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

SplineKnot knotAt(float x, float y) {
  SplineKnot k;
  k.x = x, k.y = y;
  return k;
}

TEST(SplineKnotList, CapacityEndKnotAndOrderAlongTheCurve) {
  auto list = std::make_unique<SplineKnotList>();
  list->addKnot(knotAt(0, 0));
  list->addKnot(knotAt(1, 0));
  list->addKnot(knotAt(0.5f, 1));  // left of the end knot: goes before it
  EXPECT_EQ(list->knots[1].x, 0.5f);
  EXPECT_EQ(list->knots[2].x, 1.0f);
  EXPECT_EQ(list->knots[2].last, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->knots[i].id, i);

  // Knots 1 and 2 share x = 0.5: the lower index counts as left of the higher.
  list->addKnot(knotAt(0.5f, 0.2f));
  list->addKnot(knotAt(0.25f, 0.2f));
  struct {
    std::int32_t knot, predecessor, successor;
  } order[] = {{1, 3, 2}, {2, 1, 4}, {3, 0, 1}};
  for (const auto& o : order) {
    SCOPED_TRACE(o.knot);
    EXPECT_EQ(list->predecessor(o.knot), o.predecessor);
    EXPECT_EQ(list->successor(o.knot), o.successor);
  }

  while (list->count < SplineKnotList::kCapacity) ASSERT_TRUE(list->addKnot(knotAt(0.3f, 0.3f)));
  EXPECT_FALSE(list->addKnot(knotAt(0.3f, 0.3f)));
  EXPECT_EQ(list->count, 256);
  EXPECT_EQ(list->knots[255].x, 1.0f);
}

// An editor "F" at the origin, 520 x 220 (curve area 10, 10, 500, 200: x -> 10 + 500 x,
// y -> 210 - 200 y), a range slider "Z" and a palette "P" tied to it.
struct Desk : trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_UnorderedSplineEditor* f = nullptr;
  AM_View_RangeSlider* zoom = nullptr;
  AM_View_Palette* palette = nullptr;
  Desk()
      : EditorBench(
            {.width = 700, .height = 300, .product = "FreeDesk", .registerTypes = &registerTypes}) {
    editRoot->setEditable(false);
    parse(
        "CONTROL type='UnoSplineWave' name='F' bounds='0 0 520 220' parent='root'\n"
        "CONTROL type='RangeSlider' name='Z' bounds='530 0 24 103' parent='root'\n"
        "CONTROL type='Palette' name='P' bounds='560 0 24 130' parent='root'\n"
        "PROPERTY control='Z' name='client' id='0' value='F'\n"
        "PROPERTY control='P' name='client' id='0' value='F'\n");
    f = dynamic_cast<AM_UnorderedSplineEditor*>(find("F"));
    zoom = dynamic_cast<AM_View_RangeSlider*>(find("Z"));
    palette = dynamic_cast<AM_View_Palette*>(find("P"));
    for (AM_ViewControl* c : {find("F"), find("Z"), find("P")})
      if (c) c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  void drag(AM_Point from, AM_Point to, std::uint32_t modifiers = 0) {
    viewMan->handleMouseDown(from, modifiers);
    viewMan->handleMouseDrag(to, modifiers);
    viewMan->handleMouseUp(to, modifiers);
  }
};

TEST(UnorderedSplineEditor, KnotsStopBetweenTheEndKnotsWhichOnlyMoveVertically) {
  Desk d;
  ASSERT_NE(d.f, nullptr);
  ASSERT_EQ(d.f->knots().count, 3);
  d.drag({260, 10}, {650, 110});  // the middle knot, far right
  EXPECT_EQ(d.f->knots().knots[1].x, 1.0f);
  EXPECT_NEAR(d.f->knots().knots[1].y, 0.5f, 1e-5f);
  d.drag({510, 210}, {300, 110});  // the end knot
  EXPECT_EQ(d.f->knots().knots[2].x, 1.0f);
  EXPECT_NEAR(d.f->knots().knots[2].y, 0.5f, 1e-5f);
  // A rubber band over the first knot selects it alone.
  d.drag({5, 200}, {30, 219});
  EXPECT_EQ(d.f->knots().knots[0].selected, 1);
  EXPECT_EQ(d.f->knots().knots[2].selected, 0);
  d.viewMan->redrawAll();
}

// The window y of the drawn curve at a window x, through the knots in x order.
float curveYAt(AM_UnorderedSplineEditor& f, float x) {
  std::vector<SplineKnot> sorted;
  f.knots().sortedByX(sorted);
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    SplineSegment s;
    s.setCubic(f.segmentBetweenKnots(sorted[i].id, sorted[i + 1].id, true));
    if (x >= s.x0 && x <= s.x3) return s.pointAt(s.findTForX(x, 0)).y;
  }
  return NAN;
}

TEST(UnorderedSplineEditor, CutAddsAKnotAndKeepsTheDrawnCurve) {
  Desk d;
  ASSERT_NE(d.f, nullptr);
  curves_test::chooseFromContextMenu(*d.viewMan, {300, 150}, "cut curve");
  EXPECT_EQ(d.f->tool(), AM_UnorderedSplineEditor::kCut);
  std::vector<float> before;
  for (float x = 11; x < 510; x += 1) before.push_back(curveYAt(*d.f, x));
  SplineSegment first;
  first.setCubic(d.f->segmentBetweenKnots(0, 1, true));
  const AM_Point on = first.pointAt(0.4f);
  d.viewMan->handleMouseDown(on, 0);
  d.viewMan->handleMouseUp(on);
  ASSERT_EQ(d.f->knots().count, 4);
  EXPECT_NEAR(d.f->knots().knots[2].x, d.f->screenToCurve(on, 0).x, 0.01f);
  std::size_t i = 0;
  for (float x = 11; x < 510; x += 1, ++i) EXPECT_NEAR(curveYAt(*d.f, x), before[i], 0.5f) << x;
}

TEST(UnorderedSplineEditor, TheWheelZoomsAboutTheMouseAndTheRangeSliderFollows) {
  struct Case {
    float mouseX, delta;
    int steps;
    float start, end;
  } cases[] = {
      {20, 1, 1, 0.0f, 0.75f},      // left tenth: the left edge stays
      {510, 1, 1, 0.25f, 1.0f},     // right tenth: the right edge stays
      {260, 1, 1, 0.125f, 0.875f},  // the middle: both edges move in
      {20, 1, 2, 0.0f, 0.5625f},    // twice
      {260, -1, 1, 0.0f, 1.0f},     // zooming out stops at the whole curve
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mouseX);
    Desk d;
    ASSERT_NE(d.zoom, nullptr);
    d.viewMan->handleMouseMove({k.mouseX, 100});
    for (int s = 0; s < k.steps; ++s) d.viewMan->handleScrollWheel({k.mouseX, 100}, k.delta, 0);
    EXPECT_NEAR(d.f->zoomStart(), k.start, 1e-5f);
    EXPECT_NEAR(d.f->zoomEnd(), k.end, 1e-5f);
    EXPECT_NEAR(d.zoom->lowValue(), k.start, 1e-5f);
    EXPECT_NEAR(d.zoom->highValue(), k.end, 1e-5f);
  }
}

TEST(UnorderedSplineEditor, ThePaletteShowsFiveToolsAndHSTogglesTheHandles) {
  Desk d;
  ASSERT_NE(d.palette, nullptr);
  d.palette->rebuildEntries();
  ASSERT_EQ(d.palette->entryCount(), 5);
  const char* labels[] = {"Cut", "L", "S", "Q", "HS"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(d.palette->entry(i).label, labels[i]);
  EXPECT_TRUE(d.palette->entry(1).on);  // the L tool at start

  struct {
    float y;
    std::int32_t tool;
    bool handles;
  } clicks[] = {{12, AM_UnorderedSplineEditor::kCut, false},
                {108, AM_UnorderedSplineEditor::kCut, true},
                {84, AM_UnorderedSplineEditor::kQuadric, true},
                {108, AM_UnorderedSplineEditor::kQuadric, false},
                {84, AM_UnorderedSplineEditor::kQuadric, false}};  // a group cell stays on
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.y);
    d.viewMan->handleMouseDown({572, c.y}, 0);
    d.viewMan->handleMouseUp({572, c.y});
    EXPECT_EQ(d.f->tool(), c.tool);
    EXPECT_EQ(d.f->handlesShown(), c.handles);
    EXPECT_EQ(d.palette->entry(4).on, c.handles);
  }
  d.viewMan->redrawAll();
  // The editor going unties it from the palette and the slider.
  // The palette's view of the editor is its client base, taken while the editor lives.
  iPaletteClient* const client = d.f;
  d.f->unlinkFromTree();
  delete d.f;
  EXPECT_FALSE(d.palette->isClientConnected(client));
  d.palette->rebuildEntries();
}

}  // namespace
}  // namespace unordered_spline_editor_test_cpp
