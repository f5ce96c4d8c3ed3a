// The vector shapes: outline point counts, what each paint fills and with which colour, the
// bounds on parameters read from text, colour slots, parameter editing with its hints, and the
// paint alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AM_Colour.h"
#include "AM_GraphicsRegistry.h"
#include "AM_Object.h"
#include "AM_ShapeClasses.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace shapes_test_cpp {
namespace {

namespace {

using trx_test::RecordingContext;

float distance(AM_Point a, AM_Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A registry with a few colours: "red", "blue", a two-stop gradient "ramp" from black to white.
struct Palette {
  AM_ObjectHost host{64};
  AM_GraphicsRegistry registry{&host};
  AM_Colour* red = new AM_Colour(&registry, "red", 0xff0000ff);
  AM_Colour* blue = new AM_Colour(&registry, "blue", 0x0000ffff);
  AM_Colour* ramp = new AM_Colour(&registry, "ramp", 0x000000ff);
  Palette() {
    registry.addColour(red);
    registry.addColour(blue);
    registry.addColour(ramp);
    auto* end = new AM_Colour(&registry, "ramp end", 0xffffffff);
    end->setElement(true);
    end->setLocation(1.0f);
    registry.addElement(ramp, end);
  }
};

}  // namespace

TEST(Shapes, RoundRectOutlinePointCounts) {
  struct Case {
    float radius;
    int count;
  };
  const Case cases[] = {{1.9f, 4},    {2.0f, 8},     {2.9f, 8},  {10.0f, 40},
                        {63.5f, 252}, {100.0f, 252}, {-5.0f, 4}, {std::nanf(""), 4}};
  for (const Case& c : cases) {
    AM_Point points[kRoundRectOutlinePoints];
    EXPECT_EQ(buildRoundRectOutline(points, {0, 0, 300, 300}, c.radius), c.count) << c.radius;
  }
  // The corners run clockwise from the top-left arc and touch the sides.
  AM_Point points[kRoundRectOutlinePoints];
  ASSERT_EQ(buildRoundRectOutline(points, {10, 20, 100, 50}, 10.0f), 40);
  EXPECT_NEAR(points[0].x, 10, 1e-4f);
  EXPECT_NEAR(points[0].y, 30, 1e-4f);
  EXPECT_NEAR(points[9].x, 20, 1e-4f);
  EXPECT_NEAR(points[9].y, 20, 1e-4f);
  EXPECT_NEAR(points[19].x, 110, 1e-4f);
  EXPECT_NEAR(points[19].y, 30, 1e-4f);
  EXPECT_NEAR(points[39].x, 10, 1e-4f);
  EXPECT_NEAR(points[39].y, 60, 1e-4f);
}

TEST(Shapes, HexaRectOutline) {
  struct Case {
    AM_Rect rect;
    float hexOut;
    int count;
  };
  const Case cases[] = {
      {{0, 0, 100, 40}, 0, 8},    // the ends would reach 11.5 left of the rectangle
      {{0, 0, 100, 40}, 20, 6},   // 8.5 right of the left side: a hexagon
      {{0, 0, 100, 200}, 50, 8},  // 7.7 left of it
      {{5, 5, 100, 40}, 40, 6},
  };
  for (const Case& c : cases) {
    AM_ShapeHexaRect shape(nullptr, 0);
    shape.setProperty("hexOut", 0, std::to_string(c.hexOut).c_str());
    AM_Point points[8];
    const int n = shape.getOutline(points, c.rect, 0, 8);
    ASSERT_EQ(n, c.count) << c.hexOut;
    for (int i = 0; i < n; ++i) {
      // Every point lies on the rectangle.
      EXPECT_GE(points[i].x, c.rect.x - 1e-3f);
      EXPECT_LE(points[i].x, c.rect.x + c.rect.width + 1e-3f);
      EXPECT_GE(points[i].y, c.rect.y - 1e-3f);
      EXPECT_LE(points[i].y, c.rect.y + c.rect.height + 1e-3f);
    }
    if (n == 6) {  // the tips on the middle line, mirrored
      EXPECT_NEAR(points[5].y, c.rect.y + c.rect.height / 2, 1e-3f);
      EXPECT_NEAR(points[2].x - c.rect.x, c.rect.width - (points[5].x - c.rect.x), 1e-3f);
    }
    EXPECT_EQ(shape.getOutline(points, c.rect, 0, 7), 0);  // no room
  }
}

TEST(Shapes, StarOutlinePointCounts) {
  struct Case {
    const char* what;
    float edges, cornerRadius, edgeBow;
    int capacity;
    int count;
  };
  // Width 100: R = 50, corner radius c = R x cornerRadius / 100, k = int(c x b) limited to 10.
  const Case cases[] = {
      {"sharp", 5, 0, 0, 600, 5},
      {"sharp, bow ignored", 7, 0, 30, 600, 7},
      {"round corners, k = 5", 5, 10, 0, 600, 25},
      {"bowed edges, k = int(5 x 1.1)", 5, 10, 10, 600, 50},
      {"k limited to 10", 6, 40, 0, 600, 60},
      {"corner of 1 point is sharp", 5, 3, 0, 600, 5},
      {"count equal to the capacity is refused", 5, 10, 0, 25, 0},
      {"one below the capacity fits", 5, 10, 0, 26, 25},
      {"more edges than room", 601, 0, 0, 600, 0},
      {"an edge count from text far beyond the buffer", 1e9f, 50, 100, 600, 0},
      {"no edges", 0, 0, 0, 600, 0},
      {"negative edges", -4, 0, 0, 600, 0},
      {"bowed 23-gon: 2 x 10 x 23", 23, 50, 100, 600, 460},
      {"bowed 30-gon from text: 600 points do not fit 600", 30, 50, 100, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_ShapeStar star(nullptr, 0);
    star.setProperty("numEdges", 0, std::to_string(c.edges).c_str());
    star.setProperty("cornerRadius", 0, std::to_string(c.cornerRadius).c_str());
    star.setProperty("edgeBow", 0, std::to_string(c.edgeBow).c_str());
    std::vector<AM_Point> points(std::size_t(c.capacity) + 1);
    EXPECT_EQ(star.getOutline(points.data(), {0, 0, 100, 100}, 0, c.capacity), c.count);
  }
}

TEST(Shapes, StarEdgesBowBetweenRoundCorners) {
  AM_ShapeStar star(nullptr, 0);
  star.setProperty("numEdges", 0, "4");
  star.setProperty("cornerRadius", 0, "10");
  star.setProperty("edgeBow", 0, "20");
  AM_Point points[200];
  const int n = star.getOutline(points, {0, 0, 100, 100}, 0, 200);
  const int k = 5;  // c = 5, b = 1 + 20 x 0.002 x 4 = 1.16: int(5.8)
  ASSERT_EQ(n, 2 * k * 4);
  const AM_Point centre{50, 50};
  // The corner arcs span more than a vertex's share of the turn, so the edge arc that continues
  // each without a kink is centred outside the star: the edge curves in between the corners,
  // away from the chord it spans.
  const AM_Point from = points[k - 1], to = points[2 * k - 1], middle = points[k + k / 2];
  const AM_Point chord{(from.x + to.x) / 2, (from.y + to.y) / 2};
  EXPECT_LT(distance(middle, centre), distance(chord, centre) - 0.5f);
  // Without bow the same corners are joined by straight edges: no edge points at all.
  star.setProperty("edgeBow", 0, "0");
  EXPECT_EQ(star.getOutline(points, {0, 0, 100, 100}, 0, 200), k * 4);
  // Every point stays inside the circle of radius R.
  for (int i = 0; i < n; ++i) EXPECT_LE(distance(points[i], centre), 50.5f) << i;
}

TEST(Shapes, RotateTriOutline) {
  AM_ShapeRotateTri tri(nullptr, 0);
  AM_Point points[4];
  EXPECT_EQ(tri.getOutline(points, {0, 0, 100, 100}, 0.5f, 3), 0);  // needs room for 4
  ASSERT_EQ(tri.getOutline(points, {0, 0, 100, 100}, 0.5f, 4), 3);
  // Value 0.5 between -150 and 150: pointing up; tip at 70% of R = 50.
  EXPECT_NEAR(points[1].x, 50, 1e-3f);
  EXPECT_NEAR(points[1].y, 15, 1e-3f);
  EXPECT_NEAR(distance(points[0], points[1]), 10, 1e-3f);  // L = R x (70 - 50) / 100
  EXPECT_NEAR(points[0].y, points[2].y, 1e-3f);
  EXPECT_EQ(points[3].x, points[2].x);  // the uncounted copy
  // Outer radius equal to inner: the triangle collapses to its tip.
  tri.setProperty("innerRadius", 0, "70");
  ASSERT_EQ(tri.getOutline(points, {0, 0, 100, 100}, 0.5f, 4), 3);
  EXPECT_NEAR(distance(points[0], points[1]), 0, 1e-4f);
  EXPECT_NEAR(distance(points[2], points[1]), 0, 1e-4f);
}

TEST(Shapes, TickRingTicks) {
  struct Case {
    const char* what;
    const char* ticks;
    const char* divs;
    int fills;
  };
  const Case cases[] = {
      {"5 ticks, 1 division between: 9", "5", "1", 9},
      {"the defaults: 5", "5", "0", 5},
      {"divisions at -1 count as none", "5", "-1", 5},
      {"divisions far below -1 too", "5", "-40", 5},
      {"one tick", "1", "3", 1},
      {"none", "0", "0", 0},
      {"a negative count", "-8", "0", 0},
      {"beyond the bound: none", "2000000000", "9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::LogCapture log;
    Palette palette;
    AM_ShapeTickRing ring(&palette.registry, 0);
    ring.setColour(0, palette.red);
    ring.setProperty("numTicks", 0, c.ticks);
    ring.setProperty("numDivs", 0, c.divs);
    RecordingContext context(100, 100);
    ring.paint(&context, {0, 0, 100, 100}, 0.0f);
    EXPECT_EQ(int(context.fills.size()), c.fills);
    if (std::string(c.ticks) == "2000000000") {
      EXPECT_TRUE(log.contains("asks for"));
      log.clear();
      ring.paint(&context, {0, 0, 100, 100}, 0.0f);
      EXPECT_FALSE(log.contains("asks for"));  // said once
    }
  }
}

TEST(Shapes, TickRingMainTicksDivisionsAndGradient) {
  Palette palette;
  AM_ShapeTickRing ring(&palette.registry, 0);
  ring.setColour(0, palette.ramp);
  ring.setProperty("numDivs", 0, "1");
  ring.setProperty("divLen", 0, "50");
  ring.setProperty("divWidth", 0, "50");
  RecordingContext context(100, 100);
  ring.paint(&context, {0, 0, 100, 100}, 0.0f);
  ASSERT_EQ(context.fills.size(), 9u);
  const AM_Point centre{50, 50};
  for (std::size_t i = 0; i < 9; ++i) {
    const auto& quad = context.fills[i].points;
    ASSERT_EQ(quad.size(), 4u);
    const bool main = i % 2 == 0;
    // Main ticks reach R x 70%, divisions half as far; main ticks are 2% of R wide.
    EXPECT_NEAR(distance({(quad[2].x + quad[3].x) / 2, (quad[2].y + quad[3].y) / 2}, centre),
                main ? 35.0f : 17.5f, 1e-3f)
        << i;
    EXPECT_NEAR(distance(quad[0], quad[1]), main ? 1.0f : 0.5f, 1e-3f) << i;
  }
  // The first tick has the gradient's start, the last its end.
  EXPECT_FLOAT_EQ(context.fills.front().rgba[0], 0.0f);
  EXPECT_FLOAT_EQ(context.fills.back().rgba[0], 1.0f);
  // The first at minAngle -150 (below left), the last at maxAngle 150.
  EXPECT_LT(context.fills.front().points[0].x, 50.0f);
  EXPECT_GT(context.fills.back().points[0].x, 50.0f);
}

TEST(Shapes, TickRingDots) {
  struct Case {
    const char* outer;
    std::size_t points;
  };
  // Width 2 x R: the main tick's outer value is R x outerRadius / 100.
  const Case cases[] = {{"1.5", 5}, {"40", 30}, {"5", 10}};
  for (const Case& c : cases) {
    Palette palette;
    AM_ShapeTickRing ring(&palette.registry, 0);
    ring.setColour(0, palette.blue);
    ring.setProperty("shape", 0, "1");
    ring.setProperty("outerRadius", 0, c.outer);
    ring.setProperty("numTicks", 0, "2");
    RecordingContext context(200, 200);
    ring.paint(&context, {0, 0, 200, 200}, 0.0f);
    ASSERT_EQ(context.fills.size(), 2u) << c.outer;
    EXPECT_EQ(context.fills[0].points.size(), c.points) << c.outer;
  }
}

TEST(Shapes, CircBlendsItsStopsAndFillsTheArc) {
  Palette palette;
  AM_ShapeCirc circ(&palette.registry, 0);
  circ.setColour(0, palette.red);   // 1, 0, 0
  circ.setColour(1, palette.blue);  // 0, 0, 1
  circ.setColour(3, palette.ramp);  // the pointer line
  struct Case {
    float value;
    float rgba[4];
  };
  const Case cases[] = {{0.25f, {0.5f, 0, 0.5f, 1}}, {0.5f, {0, 0, 1, 1}}, {0.0f, {1, 0, 0, 1}}};
  for (const Case& c : cases) {
    RecordingContext context(100, 100);
    circ.paint(&context, {0, 0, 100, 100}, c.value);
    ASSERT_EQ(context.rings.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(context.rings[0].rgba[i], c.rgba[i], 1e-5f) << c.value;
  }
  // A negative arc still fills from the smaller to the larger angle; the pointer is at the end.
  circ.setProperty("angles", 1, "-90");  // AE0
  RecordingContext context(100, 100);
  circ.paint(&context, {0, 0, 100, 100}, 0.0f);
  ASSERT_EQ(context.rings.size(), 1u);
  EXPECT_FLOAT_EQ(context.rings[0].start, -225.0f);
  EXPECT_FLOAT_EQ(context.rings[0].end, -135.0f);
  ASSERT_EQ(context.strokes.size(), 1u);  // the pointer line at -225 degrees, right of centre
  EXPECT_GT(context.strokes[0].points[0].x, 50.0f);
  // Alpha multiplies the stops' alpha; alpha 0 paints nothing.
  RecordingContext faded(100, 100);
  circ.paint(&faded, {0, 0, 100, 100}, 0.0f, 0.0f, 0.5f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(faded.rings[0].rgba[3], 0.5f);
  RecordingContext hidden(100, 100);
  circ.paint(&hidden, {0, 0, 100, 100}, 0.0f, 0.0f, 0.0f, nullptr, nullptr);
  EXPECT_TRUE(hidden.rings.empty());
  // Ids beyond the four angles are ignored.
  circ.setProperty("angles", 4, "99");
  EXPECT_FLOAT_EQ(circ.param(AM_ShapeCirc::kAS1), -135.0f);
}

TEST(Shapes, TranslucentPaintUsesCopiesAndLeavesNoneBehind) {
  Palette palette;
  AM_RoundRect rect(&palette.registry, 0);
  rect.setColour(0, palette.red);
  rect.setColour(1, palette.ramp);
  RecordingContext context(60, 60);
  rect.paint(&context, {0, 0, 60, 60}, 0.0f, 0.0f, 0.25f, nullptr, nullptr);
  ASSERT_FALSE(context.fills.empty());
  EXPECT_FLOAT_EQ(context.fills[0].rgba[3], 0.25f);
  // The colours themselves are untouched and the context points at none of the copies.
  EXPECT_FLOAT_EQ(palette.red->alpha(), 1.0f);
  EXPECT_FLOAT_EQ(palette.ramp->element(1)->alpha(), 1.0f);
  ASSERT_NE(context.paintColour(), nullptr);
  EXPECT_FLOAT_EQ(context.paintColour()->alpha(), 1.0f);
  EXPECT_FLOAT_EQ(context.paintColour()->red(), 0.0f);
  // Alpha 0: nothing.
  RecordingContext none(60, 60);
  rect.paint(&none, {0, 0, 60, 60}, 0.0f, 0.0f, 0.0f, nullptr, nullptr);
  EXPECT_TRUE(none.fills.empty());
  EXPECT_TRUE(none.strokes.empty());
  // The overrides replace the first two slots.
  RecordingContext overridden(60, 60);
  rect.paint(&overridden, {0, 0, 60, 60}, 0.0f, 0.0f, 1.0f, palette.blue, palette.blue);
  EXPECT_FLOAT_EQ(overridden.fills[0].rgba[2], 1.0f);
}

TEST(Shapes, RectangleCornersAndShadows) {
  Palette palette;
  // Radius below 0.01: square corners through the rectangle primitives.
  AM_RoundRect square(&palette.registry, 0);
  square.setColour(0, palette.red);
  square.setProperty("radius", 0, "0.005");
  RecordingContext context(60, 60);
  square.paint(&context, {0, 0, 60, 60}, 0.0f);
  ASSERT_EQ(context.fills.size(), 1u);
  EXPECT_EQ(context.fills[0].points.size(), 5u);  // fillRect's closed rectangle

  // A lolli rect below 16 pixels has no shadow whatever shadowSize says.
  struct Case {
    float height;
    const char* shadowSize;
    std::size_t fills;
  };
  const Case cases[] = {{15, "1", 1},
                        {40, "0", 1},
                        {40, "0.6", 1 + 3},
                        {40, "100000000", 1 + 50}};  // limited to 100 pixels: 50 rings
  for (const Case& c : cases) {
    AM_LolliRect lolli(&palette.registry, 0);
    lolli.setColour(0, palette.red);
    lolli.setColour(2, palette.blue);
    lolli.setProperty("shadowSize", 0, c.shadowSize);
    RecordingContext shadowed(200, 200);
    lolli.paint(&shadowed, {0, 0, 150, c.height}, 0.0f);
    EXPECT_EQ(shadowed.fills.size(), c.fills) << c.height << " " << c.shadowSize;
  }
}

TEST(Shapes, CaptionedRectBandAndBody) {
  Palette palette;
  AM_CaptionRect caption(&palette.registry, 0);
  caption.setColour(0, palette.blue);  // body
  caption.setColour(1, palette.red);   // caption band
  AM_MemoryContext context(100, 100);
  caption.paint(&context, {0, 0, 100, 100}, 0.0f);
  EXPECT_EQ(trx_test::pixelAt(context, 50, 10), (trx_test::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(trx_test::pixelAt(context, 50, 60), (trx_test::Pixel{255, 0, 0, 255}));
  // Two border colours: upper left and lower right.
  caption.setColour(2, palette.ramp);
  caption.setColour(3, palette.red);
  RecordingContext bordered(100, 100);
  caption.paint(&bordered, {0, 0, 100, 100}, 0.0f);
  ASSERT_EQ(bordered.strokes.size(), 2u);
  EXPECT_FALSE(bordered.strokes[0].points.empty());
  // The upper-left border ends where the lower-right one starts.
  EXPECT_EQ(bordered.strokes[0].points.back().x, bordered.strokes[1].points.front().x);
  caption.setProperty("radius", 0, "0");  // square corners: left and top, then the rest
  RecordingContext squareBorders(100, 100);
  caption.paint(&squareBorders, {0, 0, 100, 100}, 0.0f);
  ASSERT_EQ(squareBorders.strokes.size(), 2u);
  EXPECT_EQ(squareBorders.strokes[0].points.size(), 3u);
  EXPECT_EQ(squareBorders.strokes[1].points.size(), 3u);
}

TEST(Shapes, ColourSlotsAndTheirChanges) {
  Palette palette;
  AM_RoundRect rect(&palette.registry, 0);
  rect.setHost(&palette.host);
  trx_test::ChangeCounter control(palette.host);

  rect.setColour(1, palette.red);
  EXPECT_EQ(control.changes, 1);
  rect.setColour(16, palette.red);  // outside the 16 slots: ignored
  rect.setColour(-1, palette.red);
  EXPECT_EQ(control.changes, 1);
  EXPECT_EQ(rect.getColour(16), nullptr);
  rect.setColour(5, palette.blue);  // a slot beyond the shape's two
  control.changes = 0;

  // A colour that changes (message 56) repaints the shapes that paint with it.
  palette.host.broadcast(nullptr, AM_Graphic::kMessageMask, AM_Graphic::kMessageColourChanged, 0,
                         palette.red);
  EXPECT_EQ(control.changes, 1);
  palette.host.broadcast(nullptr, AM_Graphic::kMessageMask, AM_Graphic::kMessageColourChanged, 0,
                         palette.blue);
  EXPECT_EQ(control.changes, 1);

  // "colour" lines: slot by id, the registry's colour by name.
  rect.setProperty("colour", 0, "blue");
  EXPECT_EQ(rect.getColour(0), palette.blue);
  rect.setProperty("colour", 0, "no such colour");
  EXPECT_EQ(rect.getColour(0), nullptr);
  rect.setProperty("colour", 40, "blue");
  rect.setProperty("colour", -3, "blue");
  EXPECT_EQ(rect.getColour(15), nullptr);
}

TEST(Shapes, ParameterEditingAndHints) {
  Palette palette;
  // Look-property shapes: value + delta x step within the property's range, no hint.
  AM_ShapeTickRing ring(&palette.registry, 0);
  EXPECT_EQ(ring.getNumParams(), 10);
  EXPECT_STREQ(ring.getParamName(7), "divWidth");
  EXPECT_STREQ(ring.getParamName(10), "none");
  ring.adjustParam(AM_ShapeTickRing::kTickWidth, 3);  // step 0.1
  EXPECT_NEAR(ring.param(AM_ShapeTickRing::kTickWidth), 2.3f, 1e-5f);
  ring.adjustParam(AM_ShapeTickRing::kNumTicks, 500);
  EXPECT_EQ(ring.param(AM_ShapeTickRing::kNumTicks), 100.0f);
  ring.adjustParam(99, 1);
  EXPECT_EQ(palette.registry.infoPosts(AM_Shape::kHintRecord), 0);

  struct Case {
    AM_Shape* shape;
    int index;
    float delta;
    const char* tag;
    const char* text;
  };
  AM_ShapeCirc circ(&palette.registry, 0);
  AM_ShapeStar star(&palette.registry, 0);
  AM_RoundRect rect(&palette.registry, 0);
  AM_CaptionRect caption(&palette.registry, 0);
  const Case cases[] = {
      {&circ, AM_ShapeCirc::kAS0, 1, "CircParam", "minAngleStart: -134.00"},
      {&circ, AM_ShapeCirc::kAE1, 200, "CircParam", "maxAngleArc: 359.00"},
      {&circ, AM_ShapeCirc::kRO1, 10, "CircParam", "maxRadiusOuter: 0.50"},  // 0.499
      {&circ, AM_ShapeCirc::kRI0, 5, "CircParam", "minRadiusInner: 0.40"},   // its outer
      {&star, AM_ShapeStar::kNumEdges, 40, "RRParam", "numEdges: 23.00"},
      {&star, AM_ShapeStar::kOutlineWidth, 2, "RRParam", "outline: 2.00"},
      {&rect, AM_RoundRect::kBorder, 3, "RRParam", "border: 0.13"},
      {&caption, AM_CaptionRect::kCaption, -50, "RRParam", "caption: 5.00"},
  };
  int posts = 0;
  for (const Case& c : cases) {
    c.shape->adjustParam(c.index, c.delta);
    const AM_InfoRecord& record = palette.registry.infoRecord(AM_Shape::kHintRecord);
    EXPECT_STREQ(record.tag, c.tag);
    EXPECT_STREQ(record.text, c.text);
    EXPECT_EQ(record.object, c.shape);
    EXPECT_EQ(palette.registry.infoPosts(AM_Shape::kHintRecord), ++posts);
  }
  // Past the end: the record is posted as it is.
  circ.adjustParam(8, 1);
  EXPECT_STREQ(palette.registry.infoRecord(AM_Shape::kHintRecord).text, "caption: 5.00");
  EXPECT_EQ(palette.registry.infoPosts(AM_Shape::kHintRecord), ++posts);
  EXPECT_STREQ(circ.getParamName(8), "huh?");
  EXPECT_STREQ(star.getParamName(5), "outline");
}

TEST(Shapes, DefaultNamesCarryTheInstanceNumber) {
  AM_GraphicsRegistry registry;
  AM_ShapeCirc circ(&registry, 0);
  AM_ShapeTickRing ring(&registry, 0);
  AM_ShapeRotateTri tri(&registry, 0);
  EXPECT_EQ(std::string(circ.getName()), "Circ " + std::to_string(circ.instanceNumber()));
  EXPECT_EQ(std::string(ring.getName()), "Tick Ring " + std::to_string(ring.instanceNumber()));
  EXPECT_EQ(std::string(tri.getName()).rfind("Shape ", 0), 0u);
  EXPECT_EQ(circ.getKind(), AM_Graphic::kShape);
  EXPECT_NE(circ.messageMask() & AM_Shape::kShapeMask, 0u);
}

}  // namespace
}  // namespace shapes_test_cpp
