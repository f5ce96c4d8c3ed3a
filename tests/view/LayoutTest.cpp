// The layout containers (the stack and the line flow) and the scroll-bar model.
#include <gtest/gtest.h>

#include "AM_Layout.h"
#include "AM_View_ScrollBar.h"
#include "EditorBench.h"
#include "InChildProcess.h"

namespace layout_test_cpp {
namespace {

using view_test::Editor;

namespace {

// A child that takes part in layouts.
class Item : public view_test::StandInControl, public AM_Layout::ResizeSetable {
 public:
  Item(AM_ViewMan* viewMan, float width, float height)
      : StandInControl(viewMan, {0, 0, width, height}, "Knob", view_test::kKnobPorts) {}
};

template <class Layout>
Layout* addLayout(Editor& e, const AM_Rect& bounds) {
  auto* layout = new Layout(e.viewMan.get(), bounds);
  e.rootView()->addChild(layout, AM_ViewControl::kAllLayers, false);
  return layout;
}

Item* addItem(Editor& e, AM_ViewControl* parent, float width, float height) {
  auto* item = new Item(e.viewMan.get(), width, height);
  parent->addChild(item, AM_ViewControl::kAllLayers, false);
  return item;
}

}  // namespace

TEST(Layouts, StacksShareTheFreeLengthByWeight) {
  struct Child {
    bool flexible;
    float length;  // fixed children's height; flexible ones' weight
    bool hidden;
  };
  struct Case {
    const char* name;
    std::vector<Child> children;
    std::vector<float> heights, ys;  // of the visible children
  };
  const Case cases[] = {
      {"fixed and weighted",
       {{false, 50, false}, {true, 100, false}, {true, 200, false}},
       {50, 73, 147},
       {10, 65, 143}},
      {"equal weights: the remainder to the later",
       {{true, 100, false}, {true, 100, false}},
       {137, 138},
       {10, 152}},
      {"a hidden child takes no room",
       {{false, 50, false}, {false, 80, true}, {true, 100, false}},
       {50, 225},
       {10, 65}},
      {"no room left: flexible children get none",
       {{false, 400, false}, {true, 100, false}},
       {400, 0},
       {10, 415}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e;
    auto* stack = addLayout<AM_Layout::Stack>(e, {0, 0, 100, 300});
    stack->setMargins(10, 10);
    stack->setSpacing(5);
    std::vector<Item*> visible;
    for (const Child& child : c.children) {
      Item* item = addItem(e, stack, 40, child.flexible ? 1 : child.length);
      if (child.flexible) {
        item->setResizeTypeV(AM_Layout::kFlexible);
        item->setWeightV(child.length);
      }
      if (child.hidden)
        item->setVisible(false, AM_ViewControl::kAllLayers, false);
      else
        visible.push_back(item);
    }
    stack->layout(nullptr, stack->bounds());
    ASSERT_EQ(visible.size(), c.heights.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
      EXPECT_EQ(visible[i]->bounds().height, c.heights[i]) << i;
      EXPECT_EQ(visible[i]->bounds().y, c.ys[i]) << i;
      EXPECT_EQ(visible[i]->bounds().x, 30.0f) << i;  // centred in the inner width of 80
    }
    EXPECT_FALSE(stack->needsLayout());
  }
}

TEST(Layouts, StacksAlignAcrossAndFollowTheirContent) {
  Editor e;
  auto* stack = addLayout<AM_Layout::Stack>(e, {100, 50, 200, 100});
  stack->setOrientation(AM_Layout::kHorizontal);
  stack->setMargins(4, 6);
  stack->setAlign(AM_Layout::kMax);
  Item* a = addItem(e, stack, 30, 20);
  Item* b = addItem(e, stack, 40, 20);
  b->setResizeTypeV(AM_Layout::kFlexible);
  stack->setFitToContent(true);
  stack->layout(nullptr, stack->bounds());
  EXPECT_EQ(a->bounds().x, 104.0f);
  EXPECT_EQ(a->bounds().y, 50.0f + 6 + 88 - 20);  // at the end of the inner height
  EXPECT_EQ(b->bounds().x, 134.0f);
  EXPECT_EQ(b->bounds().y, 56.0f);
  EXPECT_EQ(b->bounds().height, 88.0f);
  EXPECT_EQ(stack->bounds().width, 78.0f);  // the content and the margins
  // A child added marks the stack (and a nested one) for the next drawing.
  auto* inner = new AM_Layout::Stack(e.viewMan.get(), {0, 0, 10, 10});
  stack->addChild(inner, AM_ViewControl::kAllLayers, false);
  EXPECT_TRUE(stack->needsLayout());
  EXPECT_TRUE(inner->needsLayout());
  stack->layout(nullptr, stack->bounds());
  EXPECT_TRUE(inner->needsLayout());  // placed by its parent, it lays out again when drawn
  inner->layout(nullptr, inner->bounds());
  EXPECT_FALSE(inner->needsLayout());
  // Outside design mode a click on the stack's empty area falls through; its children are hit.
  stack->setFlags(0);
  a->setFlags(0);
  EXPECT_EQ(stack->getControlInPoint({stack->bounds().x + stack->bounds().width - 1, 140}, false,
                                     nullptr),
            nullptr);
  EXPECT_EQ(stack->getControlInPoint({a->bounds().x + 1, a->bounds().y + 1}, false, nullptr), a);
}

TEST(Layouts, LineFlowsFillLinesSinglyOrInPairs) {
  Editor e;
  auto* flow = addLayout<AM_Layout::LineFlow>(e, {20, 10, 100, 50});
  flow->setItemSpacing(10);
  flow->setLineHeight(16);
  std::vector<Item*> items;
  for (int i = 0; i < 3; ++i) items.push_back(addItem(e, flow, 40, 10));
  flow->layout(nullptr, flow->bounds());
  // Two items (90 wide) centred on the first line, one on the second.
  EXPECT_EQ(items[0]->bounds().x, 25.0f);
  EXPECT_EQ(items[1]->bounds().x, 75.0f);
  EXPECT_EQ(items[2]->bounds().x, 50.0f);
  EXPECT_EQ(items[0]->bounds().y, 13.0f);  // centred in the line of 16
  EXPECT_EQ(items[2]->bounds().y, 29.0f);
  EXPECT_EQ(flow->bounds().height, 32.0f);
  // Pairs: five items whose pairs fit on one line; the unpaired fifth ends the flow in place.
  Editor p;
  auto* pairs = addLayout<AM_Layout::LineFlow>(p, {0, 0, 200, 50});
  pairs->setMode(AM_Layout::kPairs);
  pairs->setAlignLine(AM_Layout::kMin);
  std::vector<Item*> five;
  for (int i = 0; i < 5; ++i) five.push_back(addItem(p, pairs, 20, 10));
  five[4]->setBoundsDirect({150, 40, 20, 10});
  pairs->layout(nullptr, pairs->bounds());
  const float xs[] = {0, 20, 40, 60};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(five[std::size_t(i)]->bounds().x, xs[i]) << i;
  EXPECT_EQ(five[4]->bounds().x, 150.0f);
  EXPECT_EQ(pairs->bounds().height, 16.0f);
  // A hidden child is passed over alike in measuring and placing: its neighbours pair up.
  five[1]->setVisible(false, AM_ViewControl::kAllLayers, false);
  pairs->layout(nullptr, pairs->bounds());
  EXPECT_EQ(five[2]->bounds().x, 20.0f);
  EXPECT_EQ(five[4]->bounds().x, 60.0f);
  // Moving the flow: the first child's corner goes to the corner plus the margins.
  pairs->setMargins(3, 2);
  pairs->reposition();
  EXPECT_EQ(five[0]->bounds().x, 3.0f);
  EXPECT_EQ(five[0]->bounds().y, 2.0f);
}

TEST(Layouts, AnItemWiderThanTheFlowTakesALineOfItsOwn) {
  const auto outcome = trx_test::runInChild(
      [] {
        Editor e;
        auto* flow = addLayout<AM_Layout::LineFlow>(e, {0, 0, 100, 50});
        Item* wide = addItem(e, flow, 150, 10);
        Item* next = addItem(e, flow, 40, 10);
        flow->layout(nullptr, flow->bounds());
        return flow->bounds().height == 32.0f && wide->bounds().y == 3.0f &&
               next->bounds().y == 19.0f;
      },
      trx_test::ChildOptions{.timeout = std::chrono::milliseconds(10000)});
  EXPECT_EQ(outcome, trx_test::ChildOutcome::Passed);
}

TEST(Layouts, ScrollBars) {
  AM_View_ScrollBar bar;
  bar.content = 400;
  bar.step = 20;
  bar.area = bar.track = AM_Rect{0, 0, 10, 100};
  bar.updateThumb();
  EXPECT_FLOAT_EQ(bar.thumb.height, 25.0f);
  struct Case {
    float from, steps, to;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{300, 1, 280}, Case{280, -5, 300}, Case{100, 2, 60}}) {
    SCOPED_TRACE(c.from);
    bar.position = c.from;
    EXPECT_TRUE(bar.scrollBySteps(c.steps));
    EXPECT_FLOAT_EQ(bar.position, c.to);
  }
  EXPECT_FLOAT_EQ(bar.thumb.y, 60 * 0.25f + 0.5f);
  // Grabbing the thumb and dragging 10 pixels moves the content by 40.
  bar.position = 0;
  bar.thumbDirty = 1;
  bool grabbed = false;
  EXPECT_FALSE(bar.mouseDown({5, 10}, grabbed));
  EXPECT_TRUE(grabbed);
  EXPECT_TRUE(bar.dragTo({5, 20}));
  EXPECT_FLOAT_EQ(bar.position, 40.0f);
  EXPECT_FALSE(bar.dragTo({5, 20}));  // the same point again moves nothing
  // A click on the track below the thumb jumps.
  EXPECT_TRUE(bar.mouseDown({5, 90}, grabbed));
  EXPECT_FALSE(grabbed);
  EXPECT_GT(bar.position, 40.0f);
  // Content that fits does not scroll.
  AM_View_ScrollBar fits;
  fits.content = 50;
  fits.area = fits.track = AM_Rect{0, 0, 10, 100};
  EXPECT_FALSE(fits.scrollBySteps(1));
}

}  // namespace
}  // namespace layout_test_cpp
