// The control base: names, geometry, visibility, hit testing and slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "AM_ControlGeometry.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace control_base_test_cpp {
namespace {

using view_test::Editor;

namespace {

AM_ViewControl* addKnob(Editor& e, AM_ViewControl* parent, const AM_Rect& bounds,
                        std::uint32_t mask = AM_ViewControl::kAllLayers) {
  AM_ViewControl* knob = e.viewMan->createControl("Knob", &bounds);
  parent->addChild(knob, mask, false);
  return knob;
}

// A view manager whose overlay list is a plain order the test sets.
class OverlayViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  std::int32_t getOverlayIndex(const AM_ViewControl* control) const override {
    const auto it = std::find(order.begin(), order.end(), control);
    return it == order.end() ? -1 : std::int32_t(it - order.begin());
  }
  std::vector<const AM_ViewControl*> order;
};

}  // namespace

TEST(ControlBase, NamesAreCutTo31CharactersAndDefaultToTheInstanceNumber) {
  Editor e;
  e.viewMan->readViewProperty("ObjectInstance", 0, "7");
  AM_ViewControl* knob = addKnob(e, e.rootView(), {0, 0, 10, 10});
  EXPECT_STREQ(knob->getName(), "Control 7");
  knob->setName("0123456789012345678901234567890123456789");
  EXPECT_STREQ(knob->getName(), "0123456789012345678901234567890");
  // The index follows renames: the old name is gone, the cut name finds the control.
  EXPECT_EQ(e.find("Control 7"), nullptr);
  EXPECT_EQ(e.find("0123456789012345678901234567890"), knob);
  knob->setName("");
  EXPECT_STREQ(knob->getName(), "");
}

TEST(ControlBase, GrowByKeepsSidesOfAtLeastSix) {
  struct Case {
    float width, height, right, bottom;
    float wantWidth, wantHeight;
  };
  const Case cases[] = {
      {10, 10, -7, 0, 6, 10},     // a width of 3 becomes 6
      {10, 10, 0, -4.1f, 10, 6},  // a height of 5.9 becomes 6
      {10, 10, -4, 0, 6, 10},     // exactly 6 stays
      {10, 10, 5, 5, 15, 15},
  };
  Editor e;
  for (const Case& c : cases) {
    AM_ViewControl* knob = addKnob(e, e.rootView(), {100, 100, c.width, c.height});
    knob->growBy(0, 0, c.right, c.bottom, false);
    EXPECT_FLOAT_EQ(knob->bounds().width, c.wantWidth);
    EXPECT_FLOAT_EQ(knob->bounds().height, c.wantHeight);
    EXPECT_FLOAT_EQ(knob->bounds().x, 100.0f);
  }
}

TEST(ControlBase, VisibilityByLayerMask) {
  // A mask sharing no bit with the control's layer mask changes nothing, still passes the call
  // on to the following siblings and still redraws.
  Editor e;
  AM_ViewControl* first = addKnob(e, e.rootView(), {0, 0, 10, 10});
  AM_ViewControl* second = addKnob(e, e.rootView(), {20, 0, 10, 10});
  first->setLayerMask(0x2);
  second->setLayerMask(0x1);
  ASSERT_TRUE(first->isVisible(true));
  AM_Rect region;
  e.viewMan->takeInvalidRegion(region);
  first->setVisible(false, 0x1, true);
  EXPECT_TRUE(first->isVisible(true));
  EXPECT_FALSE(second->isVisible(true));
  ASSERT_TRUE(e.viewMan->takeInvalidRegion(region));
  EXPECT_EQ(region.x, 0.0f);  // the first control's rectangle is among the redrawn ones

  // Showing or hiding a selected control through its mask clears the selected flag; the
  // temporary-hidden flag hides only when asked to test it.
  first->setFlags(first->getFlags() | AM_ViewControl::kFlagSelected);
  first->setVisible(true, 0x2, false);
  EXPECT_FALSE(first->isSelected());
  first->setFlags(first->getFlags() | AM_ViewControl::kFlagTemporarilyHidden);
  EXPECT_FALSE(first->isVisible(true));
  EXPECT_TRUE(first->isVisible(false));
}

TEST(ControlBase, HitTestPrioritiesAndOverlayOrder) {
  trx_test::EditorBench<OverlayViewMan> bench({.module = nullptr, .attach = false});
  std::unique_ptr<OverlayViewMan>& viewMan = bench.viewMan;
  AM_View_Pane* root = bench.editRoot;
  AM_ViewControl* holder = viewMan->getRootView();
  auto knob = [&](float x) {
    const AM_Rect bounds{x, 10, 50, 50};
    AM_ViewControl* k = viewMan->createControl("Knob", &bounds);
    holder->addChild(k, AM_ViewControl::kAllLayers, false);
    return k;
  };
  AM_ViewControl* a = knob(10);
  AM_ViewControl* b = knob(30);
  // Outside design mode: editable controls are hit whatever their priorities.
  root->setEditable(false);
  const AM_Point overlap{40, 30};
  // Priority 0: the later sibling.
  EXPECT_EQ(root->getControlInPoint(overlap, false, nullptr), b);
  // Equal non-zero priorities: the control later in the overlay list, whatever the tree says.
  a->setPriority(3);
  b->setPriority(3);
  viewMan->order = {b, a};
  EXPECT_EQ(root->getControlInPoint(overlap, false, nullptr), a);
  viewMan->order = {a, b};
  EXPECT_EQ(root->getControlInPoint(overlap, false, nullptr), b);
  // A higher priority wins over a later sibling.
  a->setPriority(5);
  EXPECT_EQ(root->getControlInPoint(overlap, false, nullptr), a);
  // Outside every knob the root view answers; a hidden control is never hit.
  EXPECT_EQ(root->getControlInPoint({300, 200}, false, nullptr), holder);
  a->setVisible(false, AM_ViewControl::kAllLayers, false);
  EXPECT_EQ(root->getControlInPoint(overlap, false, nullptr), b);
  EXPECT_EQ(b->getSiblingBelowInPoint({15, 15}), nullptr);
  a->setVisible(true, AM_ViewControl::kAllLayers, false);
  EXPECT_EQ(b->getSiblingBelowInPoint({15, 15}), a);
  viewMan->beforeDelete();
}

TEST(ControlBase, VisibleBoundsAreClippedToTheContainer) {
  Editor e;
  const AM_Rect paneBounds{100, 100, 100, 100};
  AM_ViewControl* pane = e.viewMan->createControl("Pane", &paneBounds);
  e.rootView()->addChild(pane, AM_ViewControl::kAllLayers, false);
  pane->setEditable(false);
  AM_ViewControl* outside = addKnob(e, pane, {300, 300, 20, 20});
  AM_ViewControl* partly = addKnob(e, pane, {180, 150, 40, 20});
  outside->setEditable(false);
  partly->setEditable(false);
  AM_Rect r;
  outside->getVisibleBounds(r);
  EXPECT_EQ(r.x, 300.0f);
  EXPECT_EQ(r.y, 300.0f);
  EXPECT_EQ(r.width, 0.0f);
  EXPECT_EQ(r.height, 0.0f);
  partly->getVisibleBounds(r);
  EXPECT_EQ(r.x, 180.0f);
  EXPECT_EQ(r.width, 20.0f);
  EXPECT_EQ(r.height, 20.0f);
  // An editable control answers its bounds with its children.
  pane->setEditable(true);
  pane->getVisibleBounds(r);
  EXPECT_EQ(r.x + r.width, 320.0f);
}

TEST(ControlBase, ColourSlotsRefuseIndexesBeyondTheirCount) {
  trx_test::LogCapture log;
  Editor e;
  AM_ViewControl* knob = addKnob(e, e.rootView(), {0, 0, 10, 10});
  AM_Colour* before = knob->getColour(0);
  knob->setColour(e.viewMan->findColour("red"), knob->getNumColourSlots());
  EXPECT_TRUE(log.contains("Error! Index out of bounds in AM_ViewControl::setColour"));
  EXPECT_EQ(knob->getColour(0), before);
  EXPECT_EQ(knob->getColour(knob->getNumColourSlots()), nullptr);
  knob->setColour(e.viewMan->findColour("red"), 0);
  EXPECT_EQ(knob->getColour(0), e.viewMan->findColour("red"));
  // A port index outside the ports has no description (the name used by description lines).
  EXPECT_EQ(knob->getPortDescription(1), nullptr);
  EXPECT_EQ(knob->getPortDescription(-1), nullptr);
}

TEST(ControlBase, MovesCarryTheSubtreeAndAlignmentPlacesCaptions) {
  Editor e;
  const AM_Rect paneBounds{100, 100, 100, 100};
  AM_ViewControl* pane = e.viewMan->createControl("Pane", &paneBounds);
  e.rootView()->addChild(pane, AM_ViewControl::kAllLayers, false);
  const AM_Rect knobBounds{10, 10, 48, 48};
  AM_ViewControl* knob = e.viewMan->createControl("Knob", &knobBounds);
  pane->addChild(knob, AM_ViewControl::kAllLayers, true);
  EXPECT_EQ(knob->bounds().x, 110.0f);
  pane->moveBy(5, -5, false, false);
  EXPECT_EQ(knob->bounds().x, 115.0f);
  EXPECT_EQ(knob->bounds().y, 105.0f);
  EXPECT_EQ(knob->getRelativeX(), 10.0f);
  // Code 23: centred (3) below (5); 17: left-aligned (2) below.
  AM_Rect label{0, 0, 64, 12};
  alignRectToRect(label, knob->bounds(), 23);
  EXPECT_EQ(label.x, 115.0f + (48.0f - 64.0f) / 2);
  EXPECT_EQ(label.y, 105.0f + 48.0f);
  alignRectToRect(label, knob->bounds(), 17);
  EXPECT_EQ(label.x, 115.0f);
  label = AM_Rect{1, 2, 64, 12};
  alignRectToRect(label, knob->bounds(), 36);  // rules 6 and 0: nothing moves
  EXPECT_EQ(label.x, 1.0f);
  EXPECT_EQ(label.y, 2.0f);
  // Handles: corners and edges of a large control, none inside.
  const AM_Rect b{0, 0, 100, 50};
  EXPECT_EQ(hitTestResizeHandles(b, {1, 1}), 0);
  EXPECT_EQ(hitTestResizeHandles(b, {50, 1}), 1);
  EXPECT_EQ(hitTestResizeHandles(b, {99, 49}), 4);
  EXPECT_EQ(hitTestResizeHandles(b, {1, 25}), 7);
  EXPECT_EQ(hitTestResizeHandles(b, {50, 25}), -1);
  EXPECT_EQ(hitTestResizeHandles(b, {30, 1}), -1);
}

TEST(ControlGeometry, AlignmentCodesPlaceByBothRules) {
  const AM_Rect reference{100, 50, 40, 20};
  struct Case {
    std::int32_t code;
    float x, y;
  };
  const Case cases[] = {
      {0, 1, 2},      // both rules 0: unchanged
      {14, 100, 50},  // start, start: top-left corners meet
      {21, 115, 57},  // centred both ways
      {33, 140, 57},  // outside after, centred: right of the reference
      {7, 90, 44},    // outside before on both axes
      {28, 130, 64},  // aligned to the ends
      {35, 140, 70},  // outside after on both axes
      {36, 1, 2},     // horizontal rule 6 and vertical 0: nothing moves
      {-1, 1, 2},     // negative codes: both rules out of range
      {-7, 1, 2},
  };
  for (const Case& c : cases) {
    AM_Rect rect{1, 2, 10, 6};
    alignRectToRect(rect, reference, c.code);
    EXPECT_EQ(rect.x, c.x) << c.code;
    EXPECT_EQ(rect.y, c.y) << c.code;
    EXPECT_EQ(rect.width, 10.0f) << c.code;
    EXPECT_EQ(rect.height, 6.0f) << c.code;
  }
}

TEST(ControlGeometry, ResizeHandlesOfSmallAndLargeControls) {
  struct Case {
    float size;  // a square control at the origin
    AM_Point point;
    std::int32_t handle;
  };
  const Case cases[] = {
      // 14 x 14: handles of 5, edge handles from 5 to 10.
      {14, {5, 5}, -1},  // the inner square's corner is inside
      {14, {7, 7}, -1},
      {14, {5, 0}, 1},   // on the border of 0 and 1: 1 is tried first
      {14, {9, 2}, 1},   // in 1 and 2
      {14, {2, 5}, 7},   // in 0 and 7
      {14, {10, 9}, 5},  // in 3, 4 and 5
      {14, {4, 10}, 7},  // in 7 and 6
      {14, {14, 14}, 4},
      {14, {0, 14}, 6},
      {14, {15, 0}, -1},  // outside every box
      // 15 x 15: handles of 7, edge handles from 4.5 to 11.5.
      {15, {7, 7}, -1},  // (x + s, y + s) is inside
      {15, {8, 8}, -1},
      {15, {7, 0}, 1},     // in 0 and 1
      {15, {0, 4.5f}, 7},  // in 0 and 7, on 7's border
      {15, {15, 8}, 3},    // in 3 and 4
      {15, {6, 15}, 5},    // in 5 and 6
      {15, {3, 3}, 0},
      {15, {15, 0}, 2},
      {15, {15, 15}, 4},
      {15, {0, 15}, 6},
      {15, {16, 7}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hitTestResizeHandles({0, 0, c.size, c.size}, c.point), c.handle)
        << c.size << " at " << c.point.x << "," << c.point.y;
}

TEST(ControlGeometry, ClosedAndHalfOpenRectanglesDifferOnlyOnTheFarEdges) {
  // Two cells side by side: closed rectangles share their common edge, half-open ones give it
  // to the right-hand cell alone.
  const AM_Rect left{10, 20, 30, 40}, right{40, 20, 30, 40};
  struct Case {
    AM_Point point;
    bool closedLeft, closedRight, halfOpenLeft, halfOpenRight;
  };
  const Case cases[] = {
      {{10, 20}, true, false, true, false},   // the near corner
      {{25, 40}, true, false, true, false},   // inside
      {{40, 40}, true, true, false, true},    // the shared edge
      {{70, 40}, false, true, false, false},  // the far edge
      {{25, 60}, true, false, false, false},  // the bottom edge
      {{9.5f, 40}, false, false, false, false},
      {{25, 60.5f}, false, false, false, false},
      {{std::nanf(""), 40}, false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.point.x) + "," + std::to_string(c.point.y);
    EXPECT_EQ(rectContainsPoint(left, c.point), c.closedLeft) << at;
    EXPECT_EQ(rectContainsPoint(right, c.point), c.closedRight) << at;
    EXPECT_EQ(rectContainsPointHalfOpen(left, c.point), c.halfOpenLeft) << at;
    EXPECT_EQ(rectContainsPointHalfOpen(right, c.point), c.halfOpenRight) << at;
  }
}

}  // namespace
}  // namespace control_base_test_cpp
