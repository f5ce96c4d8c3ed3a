// The galleries of render-demo: the eight vector shapes, the image filters, and a layered stack
// graphic. Shapes and stack are read from GUI description lines, as the editor reads them.
#include "DemoGalleries.h"

#include <cmath>
#include <string>

#include "AM_ColourSetup.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_Object.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "DemoTextContext.h"

namespace {

// The shapes of the gallery, with the colours they paint with.
const char kShapeLines[] =
    "COLOUR name='knob' rgba='ff9a2eff'\n"
    "COL_ELEMENT name='knob end' parent='knob' rgba='f0506eff' location='1.000000'\n"
    "COLOUR name='defaultCirc1' rgba='3d8bfdff'\n"
    "COLOUR name='defaultCirc2' rgba='4cc38aff'\n"
    "COLOUR name='defaultCirc3' rgba='ffd45aff'\n"
    "COLOUR name='defaultCirc4' rgba='e8ecf2ff'\n"
    "COLOUR name='shadow' rgba='000000ff'\n"
    "GRAPHIC name='Ticks' path='0' type='tick ring'\n"
    "GR_PROPERTY graphic='Ticks' name='colour' id='0' value='knob'\n"
    "GR_PROPERTY graphic='Ticks' name='numTicks' id='0' value='11'\n"
    "GR_PROPERTY graphic='Ticks' name='numDivs' id='0' value='1'\n"
    "GR_PROPERTY graphic='Ticks' name='tickWidth' id='0' value='4'\n"
    "GR_PROPERTY graphic='Ticks' name='divLen' id='0' value='85'\n"
    "GR_PROPERTY graphic='Ticks' name='divWidth' id='0' value='50'\n"
    "GR_PROPERTY graphic='Ticks' name='innerRadius' id='0' value='60'\n"
    "GR_PROPERTY graphic='Ticks' name='outerRadius' id='0' value='90'\n"
    "GRAPHIC name='Dots' path='0' type='tick ring'\n"
    "GR_PROPERTY graphic='Dots' name='colour' id='0' value='knob'\n"
    "GR_PROPERTY graphic='Dots' name='numTicks' id='0' value='9'\n"
    "GR_PROPERTY graphic='Dots' name='shape' id='0' value='1'\n"
    "GR_PROPERTY graphic='Dots' name='innerRadius' id='0' value='80'\n"
    "GR_PROPERTY graphic='Dots' name='outerRadius' id='0' value='6'\n"
    "GRAPHIC name='Arc' path='0' type='circ'\n"
    "GR_PROPERTY graphic='Arc' name='radius' id='0' value='0.30'\n"
    "GR_PROPERTY graphic='Arc' name='radius' id='1' value='0.42'\n"
    "GR_PROPERTY graphic='Arc' name='radius' id='2' value='0.36'\n"
    "GR_PROPERTY graphic='Arc' name='radius' id='3' value='0.48'\n"
    "GRAPHIC name='Pointer' path='0' type='rotate tri'\n"
    "GR_PROPERTY graphic='Pointer' name='colour' id='0' value='defaultCirc3'\n"
    "GR_PROPERTY graphic='Pointer' name='innerRadius' id='0' value='20'\n"
    "GR_PROPERTY graphic='Pointer' name='outerRadius' id='0' value='90'\n"
    "GR_PROPERTY graphic='Pointer' name='arrowAngle' id='0' value='30'\n"
    "GRAPHIC name='Badge' path='0' type='star shape'\n"
    "GR_PROPERTY graphic='Badge' name='colour' id='0' value='defaultCirc2'\n"
    "GR_PROPERTY graphic='Badge' name='colour' id='1' value='defaultCirc4'\n"
    "GR_PROPERTY graphic='Badge' name='numEdges' id='0' value='6'\n"
    "GR_PROPERTY graphic='Badge' name='maxAngle' id='0' value='30'\n"
    "GR_PROPERTY graphic='Badge' name='cornerRadius' id='0' value='12'\n"
    "GR_PROPERTY graphic='Badge' name='edgeBow' id='0' value='25'\n"
    "GR_PROPERTY graphic='Badge' name='outlineWidth' id='0' value='2'\n"
    "GRAPHIC name='Panel' path='0' type='rounded rect'\n"
    "GR_PROPERTY graphic='Panel' name='colour' id='0' value='defaultCirc1'\n"
    "GR_PROPERTY graphic='Panel' name='colour' id='1' value='defaultCirc4'\n"
    "GR_PROPERTY graphic='Panel' name='border' id='0' value='0.12'\n"
    "GR_PROPERTY graphic='Panel' name='radius' id='0' value='0.16'\n"
    "GRAPHIC name='Card' path='0' type='lolli rect'\n"
    "GR_PROPERTY graphic='Card' name='colour' id='0' value='defaultCirc4'\n"
    "GR_PROPERTY graphic='Card' name='colour' id='1' value='defaultCirc1'\n"
    "GR_PROPERTY graphic='Card' name='colour' id='2' value='shadow'\n"
    "GR_PROPERTY graphic='Card' name='shadowSize' id='0' value='0.8'\n"
    "GR_PROPERTY graphic='Card' name='shadowAlpha' id='0' value='0.5'\n"
    "GR_PROPERTY graphic='Card' name='radius' id='0' value='0.12'\n"
    "GRAPHIC name='Group' path='0' type='captioned rect'\n"
    "GR_PROPERTY graphic='Group' name='colour' id='0' value='defaultCirc4'\n"
    "GR_PROPERTY graphic='Group' name='colour' id='1' value='knob'\n"
    "GR_PROPERTY graphic='Group' name='colour' id='2' value='defaultCirc1'\n"
    "GR_PROPERTY graphic='Group' name='colour' id='3' value='defaultCirc2'\n"
    "GR_PROPERTY graphic='Group' name='caption' id='0' value='24'\n"
    "GR_PROPERTY graphic='Group' name='border' id='0' value='0.08'\n"
    "GRAPHIC name='Tab' path='0' type='hexarect'\n"
    "GR_PROPERTY graphic='Tab' name='colour' id='0' value='defaultCirc2'\n"
    "GR_PROPERTY graphic='Tab' name='hexOut' id='0' value='14'\n";

// A stack of those shapes: a panel, a tick ring turned blue by an HSV layer inside a half-opaque
// folder, a pointer above everything, and a blur over the bottom two.
const char kStackLines[] =
    "GRAPHIC name='Tint' path='0' type='hsv'\n"
    "GR_PROPERTY graphic='Tint' name='Hue' id='0' value='180'\n"
    "GRAPHIC name='Soft' path='0' type='blur'\n"
    "GR_PROPERTY graphic='Soft' name='Blur' id='0' value='35'\n"
    "GRAPHIC name='Knob' path='8' type='stack'\n"
    "GR_PROPERTY graphic='Knob' name='Folder' id='1' value='Root'\n"
    "GR_PROPERTY graphic='Knob' name='Image' id='2' value='Pointer'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='2' value='Root'\n"
    "GR_PROPERTY graphic='Knob' name='Bounds' id='2' value='10 10 100 100'\n"
    "GR_PROPERTY graphic='Knob' name='Folder' id='3' value='Ring'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='3' value='Root'\n"
    "GR_PROPERTY graphic='Knob' name='Opacity' id='3' value='70'\n"
    "GR_PROPERTY graphic='Knob' name='Image' id='4' value='Tint'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='4' value='Ring'\n"
    "GR_PROPERTY graphic='Knob' name='Image' id='5' value='Ticks'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='5' value='Ring'\n"
    "GR_PROPERTY graphic='Knob' name='Bounds' id='5' value='10 10 100 100'\n"
    "GR_PROPERTY graphic='Knob' name='Image' id='6' value='Soft'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='6' value='Root'\n"
    "GR_PROPERTY graphic='Knob' name='Image' id='7' value='Panel'\n"
    "GR_PROPERTY graphic='Knob' name='Parent' id='7' value='Root'\n"
    "GR_PROPERTY graphic='Knob' name='Bounds' id='7' value='4 4 112 112'\n"
    "GR_PROPERTY graphic='Knob' name='Blendmode' id='7' value='normal'\n";

// A registry of its own for the shapes and the stack, apart from the palette registry the scenes
// receive: captions and backgrounds take their colours from the palette, the graphics from the
// names in kShapeLines. Each scene builds one as a local, so changes made to its graphics end with
// the call.
struct Gallery {
  // Must stay declared before graphics, which receives its address: members are built in order of
  // declaration and destroyed in reverse, so the host outlives the registry.
  AM_ObjectHost host{512};
  AM_GraphicsRegistry graphics{&host};
  explicit Gallery(float scale) {
    graphics.setInterfaceScale(scale);
    // The order follows the references: first the colours, then the shapes that name them, then
    // the stack whose layers name the shapes. kShapeLines goes through both readers because it
    // mixes colour and graphic lines. The size minus 1 leaves out the closing zero of the literal.
    readColourSetupText(graphics, kShapeLines, std::int32_t(sizeof kShapeLines - 1), false);
    readGraphicSetupText(graphics, kShapeLines, std::int32_t(sizeof kShapeLines - 1), false, 0);
    readGraphicSetupText(graphics, kStackLines, std::int32_t(sizeof kStackLines - 1), false, 0);
  }
  // The gallery loops call paint on the result directly, so each name in their tables needs a
  // GRAPHIC line with the same name.
  AM_Graphic* operator[](const char* name) { return graphics.findGraphic(name); }
};

// Centres the text in r and leaves the paint colour set to "text", so a caller that goes on
// drawing must choose its colour again.
void caption(AM_Context& c, AM_GraphicsRegistry& colours, const char* text, const AM_Rect& r) {
  c.setPaintColour(colours.findColour("text"));
  c.drawText(text, r, 1, false);
}

void fillBackground(AM_Context& c, AM_GraphicsRegistry& colours, float w, float h) {
  c.setPaintColour(colours.findColour("background"));
  c.fillRect({0, 0, w, h});
}

// The picture every filter tile starts from: a panel with a gradient disc, coloured bars and a
// translucent ring, on a transparent corner.
void filterSubject(AM_Context& c, AM_GraphicsRegistry& colours) {
  // The edge from (18, 60) to (6, 48) cuts off the lower left corner. That corner and the margins
  // of the 110 by 64 tile stay unpainted, so filters that work on alpha have both covered and
  // empty pixels to act on.
  const std::vector<AM_Point> panel = {{6, 4}, {104, 4}, {104, 60}, {18, 60}, {6, 48}};
  c.setPaintColour(colours.findColour("panel"));
  c.fillPolygon(panel.data(), std::int32_t(panel.size()));
  c.setPaintColour(colours.findColour("sunset"));
  c.fillCircle({34, 32}, 20);
  const char* bars[] = {"red", "green", "blue", "accent"};
  for (int i = 0; i < 4; ++i) {
    c.setPaintColour(colours.findColour(bars[i]));
    // The bars start at 62, 71, 80 and 89 and are 6 wide, which leaves gaps of 3 and ends at 95,
    // inside the panel's right edge at 104.
    c.fillRect({62.0f + 9.0f * i, 12, 6, 40});
  }
  c.setPaintRGBA(1, 1, 1, 0.5f);
  // Radii 14 to 18 keep the ring inside the disc of radius 20, and the sweep from -150 to 150
  // leaves a gap of 60 degrees.
  c.fillRing({34, 32}, 14, 18, -150, 150);
}

}  // namespace

// Works in two passes over one gallery: a large copy of each of the eight shapes with its caption,
// then a row of small copies between the upper shapes and their captions.
void drawShapeGallery(AM_Context& c, AM_GraphicsRegistry& colours) {
  fillBackground(c, colours, 480, 320);
  Gallery gallery(c.getScale());
  struct Cell {
    const char* graphic;
    const char* label;
    float value;
    AM_Rect area;
  };
  // Four round shapes above, each with three small copies at the values 0, 0.5 and 1 (the
  // pointer also at rising alpha), four rectangles below.
  const Cell cells[] = {
      {"Ticks", "TICK RING", 0.0f, {15, 8, 90, 90}},
      {"Arc", "CIRC", 0.7f, {135, 8, 90, 90}},
      {"Pointer", "ROTATE TRI", 0.3f, {255, 8, 90, 90}},
      {"Badge", "STAR SHAPE", 0.0f, {375, 8, 90, 90}},
      {"Panel", "ROUNDED RECT", 0.0f, {15, 170, 90, 90}},
      {"Card", "LOLLI RECT", 0.0f, {135, 170, 90, 90}},
      {"Group", "CAPTIONED RECT", 0.0f, {255, 170, 90, 90}},
      {"Tab", "HEXARECT", 0.0f, {375, 185, 90, 60}},
  };
  // Captions are 120 wide and start 15 left of the 90 wide cell, so both share a centre: for x =
  // 15 it is 60. The test on y only tells the rows apart: the upper row starts at 8 and gets its
  // caption at 138, below the small copies that end at 130, while the lower cells at 170 and 185
  // get theirs at 280.
  for (const Cell& cell : cells) {
    gallery[cell.graphic]->paint(&c, cell.area, cell.value);
    const float labelY = cell.area.y < 100 ? 138.0f : 280.0f;
    caption(c, colours, cell.label, {cell.area.x - 15, labelY, 120, 12});
  }
  const char* small[] = {"Dots", "Arc", "Pointer", "Badge"};
  // Dots takes the place of Ticks here, so the first column shows a second variant of the tick
  // ring. Column 2 at k = 1 starts at 18 + 240 + 30 = 288 and paints with value 0.5 and alpha 0.7;
  // the other columns keep alpha 1.
  for (int column = 0; column < 4; ++column) {
    for (int k = 0; k < 3; ++k) {
      const AM_Rect area{18.0f + 120.0f * column + 30.0f * k, 104, 26, 26};
      gallery[small[column]]->paint(&c, area, 0.5f * float(k), 0, column == 2 ? 0.4f + 0.3f * k : 1,
                                    nullptr, nullptr);
    }
  }
  // The last shape painted may have left the context with a colour from the gallery's registry,
  // which is destroyed on return. Clearing it here keeps the context from holding a pointer to a
  // dead object.
  c.setPaintColour(nullptr);
}

// Each tile is a small offscreen context that receives the same subject, has one filter run over
// it and is then copied into the scene. The filters therefore change only their own tile, never
// the background or a neighbour.
void drawFilterGallery(AM_Context& c, AM_GraphicsRegistry& colours) {
  fillBackground(c, colours, 480, 320);
  const float scale = c.getScale();
  struct Tile {
    const char* label;
    void (*apply)(AM_Context& tile, const AM_Context& mask);
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer in
  // Tile. All share one signature, although only the two MASK entries use the mask. ORIGINAL does
  // nothing and serves as the reference. The loop below runs to a fixed 16, so it must change
  // together with the table.
  static const Tile tiles[] = {
      {"ORIGINAL", [](AM_Context&, const AM_Context&) {}},
      {"FADE", [](AM_Context& t, const AM_Context&) { t.fade(0.45f); }},
      {"MASK", [](AM_Context& t, const AM_Context& m) { t.maskWith(&m, 0.9f, false); }},
      {"MASK INVERTED", [](AM_Context& t, const AM_Context& m) { t.maskWith(&m, 1.0f, true); }},
      {"ALPHA TO GREY", [](AM_Context& t, const AM_Context&) { t.alphaToGrey(&t); }},
      {"MAGNITUDE GREY", [](AM_Context& t, const AM_Context&) { t.toMagnitudeGrey(); }},
      {"SMEAR", [](AM_Context& t, const AM_Context&) { t.smear(0.8f, 0, 0.6f, 0); }},
      {"SMEAR GRADED",
       [](AM_Context& t, const AM_Context&) { t.smearGraded(0, 0.9f, 0, 0, 0.9f, 0, 0, 0); }},
      {"SOFTEN", [](AM_Context& t, const AM_Context&) { t.softenBothWays(0.7f, 0.0f); }},
      {"CONTRAST", [](AM_Context& t, const AM_Context&) { t.adjustContrast(0.1f, 1.2f); }},
      {"GAMMA", [](AM_Context& t, const AM_Context&) { t.applyGamma(2.2f); }},
      {"GAUSSIAN BLUR", [](AM_Context& t, const AM_Context&) { t.gaussianBlur(4.0f); }},
      {"RINGING", [](AM_Context& t, const AM_Context&) { t.ringingFilter(0.1f); }},
      {"SEEDED NOISE", [](AM_Context& t, const AM_Context&) { t.addSeededNoise(1.2f, 7.0f); }},
      {"HUE SATURATION",
       [](AM_Context& t, const AM_Context&) { t.setPixelsHueSaturation(200, 0.7f); }},
      {"HSV SHIFT", [](AM_Context& t, const AM_Context&) { t.shiftPixelsHSV(120, 0.2f, -0.1f); }},
  };
  // Offscreen contexts are sized in whole pixels, and rounding up keeps the last partial column
  // and row. At scale 1.25 the width 137.5 becomes 138, while the height is exactly 80.
  const std::int32_t tw = std::int32_t(std::ceil(110 * scale));
  const std::int32_t th = std::int32_t(std::ceil(64 * scale));
  // One disc around the tile's centre, drawn once in a context of the same pixel size as the tiles
  // and handed to each filter as const.
  DemoTextContext mask(tw, th);
  mask.setScale(scale);
  mask.setPaintRGBA(0, 0, 0, 1);
  mask.fillCircle({55, 32}, 30);
  for (int i = 0; i < 16; ++i) {
    // Four columns and four rows, with an integer division for the row. Tile 6 falls in column 2
    // of row 1, at (243, 84). The pitch of 78 holds the 64 of the tile and the caption, which ends
    // at 75; the last row ends at 315 of 320.
    const float x = 7.0f + 118.0f * float(i % 4), y = 6.0f + 78.0f * float(i / 4);
    // A fresh context for each round, so no filter sees the result of the one before.
    DemoTextContext tile(tw, th);
    tile.setScale(scale);
    filterSubject(tile, colours);
    tiles[i].apply(tile, mask);
    // drawInto takes its target rectangle in pixels, so the position is multiplied by the scale
    // and the size is the tile's own, which copies it one to one. The caption after it uses
    // unscaled scene coordinates.
    tile.drawInto(&c, {x * scale, y * scale, float(tw), float(th)}, 1);
    caption(c, colours, tiles[i].label, {x, y + 65, 110, 10});
  }
}

// Paints one stack graphic four times: three times with the value changing, then once more after
// two of its layers have been altered in place.
void drawStackScene(AM_Context& c, AM_GraphicsRegistry& colours) {
  fillBackground(c, colours, 480, 320);
  Gallery gallery(c.getScale());
  // The registry hands out the base type, while prepare and root belong to the stack. If the cast
  // gives null, the scene stays a plain background.
  auto* stack = dynamic_cast<AM_View_StackGraphic*>(gallery["Knob"]);
  if (!stack) return;
  // Prepared once, at the same 120 by 120 that all four paints use.
  stack->prepare({0, 0, 120, 120});
  // The knob stack at three values, placed through the origin as controls place it.
  for (int k = 0; k < 3; ++k) {
    const float x = 20.0f + 150.0f * k, y = 30.0f;
    // The origin is set in pixels, hence the multiplication by the scale, while the stack itself
    // is painted at (0, 0).
    c.setOrigin(x * c.getScale(), y * c.getScale());
    stack->paint(&c, {0, 0, 120, 120}, 0.5f * float(k));
    // Back to zero before the caption, whose rectangle already contains x and y and would
    // otherwise be shifted twice.
    c.setOrigin(0, 0);
    caption(c, colours, k == 0 ? "VALUE 0" : (k == 1 ? "VALUE 0.5" : "VALUE 1"),
            {x, y + 126, 120, 12});
  }
  // The same layers with the pointer hidden and the ring folder multiplied.
  AM_View_StackElement* root = stack->root();
  // The layers are found by position, not by name. In kStackLines the pointer is the first child
  // of Root and the Ring folder the second, so moving those lines changes which layers are hidden
  // and multiplied here. The hiding has to come after the three paints above, which show the
  // pointer.
  root->firstChildElement()->setHidden(true);
  root->firstChildElement()->nextElement()->setBlendMode(2);
  c.setOrigin(170 * c.getScale(), 180 * c.getScale());
  stack->paint(&c, {0, 0, 120, 120}, 0.8f);
  c.setOrigin(0, 0);
  caption(c, colours, "POINTER HIDDEN, RING MULTIPLIED", {100, 304, 280, 12});
}
