// The shape lab: its layout, the strip's cells and parameter drags, the preview size ports, the
// menu's create / select / colour items and the colour views, a shape gone from the list, and the
// description lines of an edited shape read and written again unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "AM_Colour.h"
#include "AM_Shape.h"
#include "AM_ShapeClasses.h"
#include "AM_ViewMessages.h"
#include "AM_View_ColourView.h"
#include "AM_View_ShapeView.h"
#include "EditMenusTestSupport.h"

namespace shape_view_test_cpp {
namespace {

constexpr std::uint32_t kContext = 2;

struct Lab {
  design_test::Bench b;
  input_test::RecordingViewMan& v = *b.desk.viewMan;
  AM_View_ShapeView* lab = nullptr;

  explicit Lab(const AM_Rect& bounds = {10, 20, 200, 116}) {
    lab = b.place<AM_View_ShapeView>("ShapeEditView", "Lab", bounds);
  }
  // An item of the lab's menu, opened by a press above the strip.
  void menu(const std::string& item) {
    const AM_Rect& r = lab->bounds();
    const AM_Point above{r.x + 2, r.y + 2};
    b.choose(item, [&] {
      v.handleMouseDown(above, 0);
      v.handleMouseUp(above, 0);
    });
  }
  template <class Shape>
  Shape* create(const char* item) {
    menu(item);
    return dynamic_cast<Shape*>(lab->selectedShape());
  }
  AM_Point stripAt(float offset) const { return {lab->strip().x + offset, lab->strip().y + 8}; }
  void dragStrip(float offset, float up) {
    const AM_Point p = stripAt(offset);
    v.handleMouseDown(p, 0);
    v.handleMouseDrag({p.x, p.y - up / 2}, 0);
    v.handleMouseDrag({p.x, p.y - up}, 0);
    v.handleMouseUp({p.x, p.y - up}, 0);
  }
  std::string labelText() {
    auto* text = dynamic_cast<AM_View_ITextControl*>(lab->firstChildControl());
    return text ? text->getControlText() : "";
  }
};

TEST(ShapeView, LaysOutThreePreviewsAndTheParameterStrip) {
  Lab l;
  EXPECT_EQ(l.lab->zeroBox().x, 10.0f);
  EXPECT_EQ(l.lab->mainBox().x, 60.0f);
  EXPECT_EQ(l.lab->oneBox().x, 110.0f);
  EXPECT_EQ(l.lab->mainBox().width, 100.0f);
  EXPECT_EQ(l.lab->mainBox().y, 20.0f);
  EXPECT_EQ(l.lab->strip().y, 20.0f + 116.0f - 16.0f);
  EXPECT_EQ(l.lab->strip().height, 16.0f);
  EXPECT_EQ(l.lab->strip().width, 200.0f);
  // A new size lays it out again.
  l.lab->setBoundsDirect({0, 0, 300, 66});
  l.lab->boundsChanged();
  EXPECT_EQ(l.lab->mainBox().width, 50.0f);
  EXPECT_EQ(l.lab->oneBox().x, 2.0f * 125.0f);
}

TEST(ShapeView, AStripPressPicksTheCellsParameter) {
  Lab l({10, 20, 120, 80});
  auto* star = l.create<AM_ShapeStar>("Star Shape");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(l.lab->parameterCount(), 6);
  // Neighbouring presses far apart: two near ones would be a double click.
  const std::pair<float, std::int32_t> cases[] = {{0, 0}, {119, 5}, {20, 1}, {60, 3}, {19, 0}};
  for (const auto& [offset, expected] : cases) {
    l.v.handleMouseDown(l.stripAt(offset), 0);
    l.v.handleMouseUp(l.stripAt(offset), 0);
    EXPECT_EQ(l.lab->activeParameter(), expected) << offset;
  }
  // A press above the strip opens the menu and ends the parameter drag.
  l.menu("prefer native drawing");
  EXPECT_EQ(l.lab->activeParameter(), -1);
  EXPECT_TRUE(l.lab->prefersNativeDrawing());
}

TEST(ShapeView, DraggingUpRaisesTheParameterByItsStep) {
  Lab l;
  auto* rect = l.create<AM_RoundRect>("Rounded Rect");
  ASSERT_NE(rect, nullptr);
  const float before = rect->param(AM_RoundRect::kRadius);
  l.dragStrip(150, 10);  // the second of two cells: the radius
  EXPECT_NEAR(rect->param(AM_RoundRect::kRadius), std::min(1.0f, before + 0.1f), 1e-5f);
  EXPECT_EQ(rect->param(AM_RoundRect::kBorder), AM_RoundRect(&l.v, 0).param(AM_RoundRect::kBorder));
  l.dragStrip(150, 500);
  EXPECT_EQ(rect->param(AM_RoundRect::kRadius), 1.0f);
  l.dragStrip(150, -500);
  EXPECT_EQ(rect->param(AM_RoundRect::kRadius), 0.0f);
}

TEST(ShapeView, PreviewPortsSizeTheShapeAndInsetTheMainBox) {
  Lab l;
  auto* star = l.create<AM_ShapeStar>("Star Shape");
  ASSERT_NE(star, nullptr);
  struct Case {
    float fraction, inset, size;
  };
  // s = 100: the inset is round(40 - 40 f), the shape's side round(80 f + 20).
  const Case cases[] = {{0.0f, 40, 20}, {1.0f, 0, 100}, {0.5f, 20, 60}, {2.0f, 0, 100}};
  for (const Case& c : cases) {
    float f = c.fraction;
    l.lab->setParameterValue(AM_View_ShapeView::kPreviewWidthPort, &f);
    l.lab->setParameterValue(AM_View_ShapeView::kPreviewHeightPort, &f);
    const AM_Rect r = l.lab->mainPreviewRect();
    EXPECT_EQ(r.x - l.lab->mainBox().x, c.inset) << c.fraction;
    EXPECT_EQ(r.y - l.lab->mainBox().y, c.inset) << c.fraction;
    EXPECT_EQ(star->getWidth(), c.size) << c.fraction;
    EXPECT_EQ(star->getHeight(), c.size) << c.fraction;
  }
  l.v.redrawAll();
}

TEST(ShapeView, SelectsShapesOfTheListAndTheEmptyEntry) {
  Lab l;
  auto* star = l.create<AM_ShapeStar>("Star Shape");
  auto* ring = l.create<AM_ShapeTickRing>("Ticks");
  ASSERT_NE(star, nullptr);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(l.labelText(), ring->getName());
  // New shapes are listed, written and offered under "select shape".
  EXPECT_TRUE(ring->includeInSetup());
  EXPECT_EQ(ring->getPathIndex(), 1);
  l.menu(star->getName());
  EXPECT_EQ(l.lab->selectedShape(), star);
  l.menu("none");
  EXPECT_EQ(l.lab->selectedShape(), nullptr);
  EXPECT_EQ(l.labelText(), "shape lab");
  EXPECT_EQ(l.lab->parameterCount(), 0);
  l.v.redrawAll();  // "no shape selected"
}

TEST(ShapeView, ColourItemsAndColourViewsSetTheShapesSlots) {
  Lab l;
  l.b.desk.parse("COLOUR name='teal' rgba='008080ff'\n");
  AM_Colour* teal = l.v.findColour("teal");
  ASSERT_NE(teal, nullptr);
  auto* view = l.b.place<AM_View_ColourView>("ColourView", "*i*Col_Co2", {300, 20, 40, 40});
  auto* rect = l.create<AM_RoundRect>("Rounded Rect");
  ASSERT_NE(rect, nullptr);
  // The colour view of slot 2 (index 1) shows the shape's colour 1.
  EXPECT_EQ(view->client(), l.lab);
  EXPECT_EQ(view->slot(), 1);
  l.menu("teal");  // the first "teal": the submenu "colour 1"
  EXPECT_EQ(rect->getColour(0), teal);
  l.lab->receive(view, AM_ViewMessage::kColourEdited, 1, teal);
  EXPECT_EQ(rect->getColour(1), teal);
  // Past the shape's two colours nothing changes.
  l.lab->receive(view, AM_ViewMessage::kColourEdited, 2, teal);
  EXPECT_EQ(rect->getColour(2), nullptr);
  l.menu("no colour");
  EXPECT_EQ(rect->getColour(0), nullptr);
}

TEST(ShapeView, TheEditedShapesLinesReadBackUnchanged) {
  std::string written;
  {
    Lab l;
    auto* star = l.create<AM_ShapeStar>("Star Shape");
    ASSERT_NE(star, nullptr);
    star->setName("LabStar");
    l.dragStrip(2.5f * 200.0f / 6.0f, 7);  // cell 2: numEdges 5 -> 12
    EXPECT_EQ(star->param(AM_ShapeStar::kNumEdges), 12.0f);
    star->writeSetup(&written);
  }
  EXPECT_NE(written.find("GRAPHIC name='LabStar'"), std::string::npos) << written;
  EXPECT_NE(written.find("GR_PROPERTY graphic='LabStar' name='numEdges' id='0' value='12.00'"),
            std::string::npos)
      << written;
  Lab again;
  again.b.desk.parse(written + "\n");
  AM_Graphic* read = again.v.findGraphic("LabStar");
  ASSERT_NE(read, nullptr);
  std::string rewritten;
  read->writeSetup(&rewritten);
  EXPECT_EQ(rewritten, written);
}

TEST(ShapeView, AShapeGoneFromTheListIsLetGo) {
  Lab l;
  AM_ShapeStar unlisted(&l.v, 0);
  l.lab->selectShape(&unlisted);
  EXPECT_EQ(l.lab->selectedShape(), nullptr);
  l.v.redrawAll();
  l.dragStrip(10, 10);
  EXPECT_EQ(unlisted.param(AM_ShapeStar::kNumEdges), 5.0f);
}

}  // namespace
}  // namespace shape_view_test_cpp
