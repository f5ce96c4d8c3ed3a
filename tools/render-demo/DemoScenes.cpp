/*
 * Keeps the table of demo scenes, finds them by name, loads their common palette and draws six of
 * the ten itself; the other four functions come from the gallery and editor files. A caller fills
 * a registry with loadDemoPalette, picks a scene and calls its function with a context and that
 * registry, from which colours are fetched by name. The six functions here look up their own table
 * entry to learn the size of the background, so the name in the function and in the table must
 * agree.
 */
#include "DemoScenes.h"

#include <cmath>
#include <cstring>
#include <string>

#include "AM_BlendModes.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicsRegistry.h"
#include "DemoEditorScene.h"
#include "DemoGalleries.h"
#include "DemoTextContext.h"

namespace {

constexpr float kPi = 3.14159265f;

// The palette of every scene, as the GUI description stores colours.
const char kPalette[] =
    "COLOUR name='background' rgba='1d2128ff'\n"
    "COLOUR name='panel' rgba='2e343fff'\n"
    "COLOUR name='outline' rgba='566070ff'\n"
    "COLOUR name='text' rgba='e8ecf2ff'\n"
    "COLOUR name='accent' rgba='ff9a2eff'\n"
    "COLOUR name='blue' rgba='3d8bfdff'\n"
    "COLOUR name='green' rgba='4cc38aff'\n"
    "COLOUR name='red' rgba='f0506eff'\n"
    "COLOUR name='sunset' rgba='ffd45aff'\n"
    "COL_ELEMENT name='sunset mid' parent='sunset' rgba='f0506eff' location='0.500000'\n"
    "COL_ELEMENT name='sunset end' parent='sunset' rgba='3a2a7aff' location='1.000000'\n"
    "COLOUR name='steel' rgba='dfe6eeff'\n"
    "COL_ELEMENT name='steel end' parent='steel' rgba='4a5566ff' location='1.000000'\n"
    "COLOUR name='glass' rgba='ffffff60'\n"
    "COL_ELEMENT name='glass end' parent='glass' rgba='ffffff00' location='1.000000'\n";

AM_Colour* colour(AM_GraphicsRegistry& colours, const char* name) {
  return colours.findColour(name);
}

// Takes the size from the table entry. The galleries and the editor scene fill a fixed 480 by 320
// instead, so a new size in their entries also needs a change in their code.
void background(AM_Context& c, AM_GraphicsRegistry& colours, const DemoScene& scene) {
  c.setPaintColour(colour(colours, "background"));
  c.fillRect({0, 0, float(scene.width), float(scene.height)});
}

// A rounded rectangle as one polygon: quarter circles of 8 points at the corners.
std::vector<AM_Point> roundedRect(const AM_Rect& r, float radius) {
  // The result is an open list that does not repeat its first point; filling and closed stroking
  // join the ends. The radius should be at most half the shorter side, or the corner centres pass
  // each other and the outline crosses itself.
  std::vector<AM_Point> points;
  // Corner centres in the order top right, bottom right, bottom left, top left, which is clockwise
  // on screen because y grows downwards. The arcs below rely on this order.
  const float cx[4] = {r.x + r.width - radius, r.x + r.width - radius, r.x + radius, r.x + radius};
  const float cy[4] = {r.y + radius, r.y + r.height - radius, r.y + r.height - radius,
                       r.y + radius};
  for (int corner = 0; corner < 4; ++corner) {
    for (int k = 0; k <= 8; ++k) {
      // Each corner covers the quarter turn that starts at -90 degrees plus 90 per corner. For
      // {150, 220, 130, 70} with radius 14, corner 0 has its centre at (266, 234) and runs from
      // (266, 220) to (280, 234). Both ends of the arc are included, so the straight sides arise
      // between the last point of one corner and the first of the next.
      const float a = (float(corner) - 1.0f + float(k) / 8.0f) * kPi * 0.5f;
      points.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
    }
  }
  return points;
}

// Leaves the paint colour set to "outline", so callers choose their own colour after it.
void panel(AM_Context& c, AM_GraphicsRegistry& colours, const AM_Rect& r) {
  const std::vector<AM_Point> shape = roundedRect(r, 8.0f);
  c.setPaintColour(colour(colours, "panel"));
  c.fillPolygon(shape.data(), std::int32_t(shape.size()));
  c.setPaintColour(colour(colours, "outline"));
  c.strokePolyline(shape.data(), std::int32_t(shape.size()), 1.0f, true);
}

void drawShapes(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("shapes"));
  panel(c, colours, {12, 12, 456, 296});

  // Rectangles: on whole pixels, on half pixels, stroked.
  c.setPaintColour(colour(colours, "blue"));
  c.fillRect({28, 28, 60, 40});
  c.fillRect({100.5f, 28.5f, 60, 40});
  c.setPaintColour(colour(colours, "accent"));
  c.strokeRect({172, 28, 60, 40}, 3.0f);

  // Circles of growing size, one stroked.
  c.setPaintColour(colour(colours, "green"));
  c.fillCircle({260, 48}, 4.0f);
  c.fillCircle({284, 48}, 9.0f);
  c.fillCircle({324, 48}, 20.0f);
  c.setPaintColour(colour(colours, "text"));
  c.strokeCircle({392, 48}, 20.0f, 2.5f);

  // A pentagram: its overlapping middle is covered once (non-zero winding).
  std::vector<AM_Point> star;
  for (int k = 0; k < 5; ++k) {
    // A step of 144 degrees visits every second corner of a pentagon, which makes the edges cross.
    // The first point is at -90 degrees, straight up, and the second at 54, to the lower right.
    const float a = -kPi * 0.5f + float(k) * 4.0f * kPi / 5.0f;
    star.push_back({80.0f + 44.0f * std::cos(a), 140.0f + 44.0f * std::sin(a)});
  }
  c.setPaintColour(colour(colours, "sunset"));
  c.fillPolygon(star.data(), std::int32_t(star.size()));

  // A square with a square hole: two rings of opposite direction in one point list.
  const AM_Point frame[] = {{150, 100}, {150, 180}, {230, 180}, {230, 100}, kPathSeparator,
                            {170, 120}, {210, 120}, {210, 160}, {170, 160}};
  c.setPaintColour(colour(colours, "red"));
  // The count of 9 includes the separator between the two rings of four. On screen the outer ring
  // runs counterclockwise and the inner one clockwise, so their windings cancel to zero inside the
  // hole; with equal directions the hole would be filled.
  c.fillPolygon(frame, 9);

  // Three translucent discs over each other.
  c.setPaintRGBA(0.94f, 0.31f, 0.43f, 0.6f);
  c.fillCircle({290, 130}, 30.0f);
  c.setPaintRGBA(0.30f, 0.76f, 0.54f, 0.6f);
  c.fillCircle({320, 130}, 30.0f);
  c.setPaintRGBA(0.24f, 0.55f, 0.99f, 0.6f);
  c.fillCircle({305, 156}, 30.0f);

  // Ring sectors.
  c.setPaintColour(colour(colours, "outline"));
  c.fillRing({410, 140}, 24.0f, 34.0f, -135.0f, 135.0f);
  c.setPaintColour(colour(colours, "accent"));
  c.fillRing({410, 140}, 24.0f, 34.0f, -135.0f, 40.0f);

  // A thin triangle, a rounded rectangle with a gradient, lines at several angles.
  const AM_Point sliver[] = {{30, 290}, {130, 230}, {60, 292}};
  c.setPaintColour(colour(colours, "blue"));
  c.fillPolygon(sliver, 3);
  const std::vector<AM_Point> button = roundedRect({150, 220, 130, 70}, 14.0f);
  c.setPaintColour(colour(colours, "steel"));
  c.fillPolygon(button.data(), std::int32_t(button.size()));
  c.setPaintColour(colour(colours, "text"));
  for (int k = 0; k < 8; ++k) {
    const float a = float(k) * kPi / 8.0f;
    // Eight lines in steps of 22.5 degrees, from 0 to 157.5, with widths from 0.5 to 4. The minus
    // sign on the sine turns them counterclockwise on screen.
    c.drawLine({380, 255}, {380 + 60 * std::cos(a), 255 - 60 * std::sin(a)}, 0.5f + 0.5f * k);
  }
}

void drawGradients(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("gradients"));
  const char* names[] = {"sunset", "steel", "glass"};
  for (int i = 0; i < 3; ++i) {
    c.setPaintColour(colour(colours, names[i]));
    c.fillRect({20.0f + 150.0f * i, 20, 130, 130});
  }
  // A gradient follows each polygon's own height.
  c.setPaintColour(colour(colours, "sunset"));
  const AM_Point diamond[] = {{80, 170}, {140, 230}, {80, 300}, {20, 230}};
  c.fillPolygon(diamond, 4);
  c.fillCircle({230, 235}, 60.0f);
  // Colours sampled from a gradient at fixed positions.
  for (int k = 0; k <= 10; ++k) {
    // Eleven samples include both ends of the gradient. The sixth, at 0.5, falls exactly on the
    // location of the "sunset mid" stop in the palette.
    c.setPaintFromGradient(colour(colours, "sunset"), float(k) / 10.0f);
    c.fillRect({310.0f + 15.0f * k, 180, 13, 110});
  }
}

void drawStrokes(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("strokes"));
  c.setPaintColour(colour(colours, "text"));
  for (int w = 0; w < 5; ++w) {
    std::vector<AM_Point> zigzag;
    for (int k = 0; k < 9; ++k)
      zigzag.push_back({20.0f + 25.0f * k, 30.0f + 52.0f * w + (k % 2 ? 24.0f : 0.0f)});
    // Widths run from 0.75 to 6.75 in steps of 1.5, so the same corners are seen with a line below
    // one unit and with a broad one.
    c.strokePolyline(zigzag.data(), std::int32_t(zigzag.size()), 0.75f + 1.5f * w, false);
  }
  // Sharp joins are cut.
  c.setPaintColour(colour(colours, "accent"));
  // The bends get sharper along the line: the legs at x = 300 are 40 units to each side, those at
  // x = 352 only 12, for the same height of 80.
  const AM_Point spikes[] = {{260, 40}, {300, 120}, {340, 40}, {352, 120}, {364, 40}};
  c.strokePolyline(spikes, 5, 6.0f, false);
  // Closed outlines.
  c.setPaintColour(colour(colours, "blue"));
  const AM_Point square[] = {{270, 160}, {270, 230}, {340, 230}, {340, 160}};
  // The closed flag supplies the fourth side, from the last point back to the first, so the first
  // point is not repeated.
  c.strokePolyline(square, 4, 5.0f, true);
  c.setPaintColour(colour(colours, "green"));
  c.strokeCircle({410, 195}, 40.0f, 4.0f);
  // A cable-like cubic path.
  std::vector<AM_CubicSegment> cable = {{{250, 290}, {300, 220}, {380, 330}, {460, 260}}};
  c.setPaintColour(colour(colours, "red"));
  c.strokePath(cable, 4.0f, false);
}

void drawRings(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("rings"));
  for (int k = 0; k < 6; ++k) {
    const AM_Point centre{60.0f + 72.0f * k, 70.0f};
    c.setPaintColour(colour(colours, "outline"));
    c.fillRing(centre, 22.0f, 30.0f, -135.0f, 135.0f);
    c.setPaintColour(colour(colours, "accent"));
    // Each step adds 54 degrees, a fifth of the 270 degree track. The first ring thus has a sweep
    // of zero and the last fills the track up to 135, which covers both limits of a knob.
    c.fillRing(centre, 22.0f, 30.0f, -135.0f, -135.0f + 54.0f * k);
    c.setPaintColour(colour(colours, "panel"));
    c.fillCircle(centre, 18.0f);
  }
  // Pie slices and full rings.
  const char* names[] = {"blue", "green", "red", "sunset"};
  for (int k = 0; k < 4; ++k) {
    c.setPaintColour(colour(colours, names[k]));
    // An inner radius of 0 turns the ring into a pie slice. Each slice spans 80 of its 90 degrees,
    // for example 90 to 170 for the second, which leaves gaps of 10.
    c.fillRing({120, 210}, 0.0f, 70.0f, 90.0f * k, 90.0f * k + 80.0f);
  }
  c.setPaintColour(colour(colours, "steel"));
  c.fillRing({330, 210}, 40.0f, 70.0f, 0.0f, 360.0f);
  c.setPaintColour(colour(colours, "accent"));
  c.fillRing({330, 210}, 20.0f, 36.0f, 10.0f, 13.0f);  // a 3-degree sliver
}

void drawText(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("text"));
  c.setFontSize(12.0f);
  const char* aligned[] = {"Left", "Centre", "Right"};
  for (int k = 0; k < 3; ++k) {
    const AM_Rect box{20, 20.0f + 34.0f * k, 200, 26};
    panel(c, colours, box);
    c.setPaintColour(colour(colours, "text"));
    // The loop index doubles as the alignment: 0 is left, 1 centre and 2 right, so the order of
    // the words in aligned matters. The text box is 6 units narrower than the panel on each side.
    c.drawText(aligned[k], {box.x + 6, box.y, box.width - 12, box.height}, k, true);
  }
  // Shortened in the middle and at the front.
  const char* longName = "Filter Envelope Attack Time";
  panel(c, colours, {240, 20, 220, 26});
  c.setPaintColour(colour(colours, "accent"));
  // The fitting widths are pixels, as the text is measured in pixels.
  c.drawText(c.fitTextMiddle(longName, 150.0f * c.getScale()), {246, 20, 208, 26}, 0, true);
  std::string front;
  panel(c, colours, {240, 54, 220, 26});
  c.setPaintColour(colour(colours, "accent"));
  c.drawText(c.fitTextFront(front, "Presets/Bass/Deep/Sub Rumble", 150.0f * c.getScale()).c_str(),
             {246, 54, 208, 26}, 0, true);
  // A paragraph wrapped into a box.
  const AM_Rect para{20, 130, 440, 170};
  panel(c, colours, para);
  c.setPaintColour(colour(colours, "text"));
  c.setFontSize(9.0f);
  c.drawTextWrapped(
      "The editor draws itself in software: every knob, label and cable ends in one polygon "
      "filler with exact area coverage.\r\nLines break at blanks when the next word would not "
      "fit, and a line feed starts a new line.",
      {para.x + 10, para.y + 10, para.width - 20, para.height - 20}, 0, 16.0f);
}

void drawBlend(AM_Context& c, AM_GraphicsRegistry& colours) {
  background(c, colours, *findDemoScene("blend"));
  const float scale = c.getScale();
  c.setFontSize(7.0f);
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    // Five tiles in a row; mode 12 lands in column 2 of row 2, at (198, 214). Three rows fit, so a
    // sixteenth mode would start at y = 314 and run out of the 320 high scene.
    const float x = 14.0f + 92.0f * float(mode % 5), y = 14.0f + 100.0f * float(mode / 5);
    // Each mode in a tile of its own ("alpha" and "erase" act on everything under them), then
    // the tile over the scene.
    DemoTextContext tile(std::int32_t(std::ceil(80 * scale)), std::int32_t(std::ceil(70 * scale)));
    tile.setScale(scale);
    tile.setPaintColour(colour(colours, "steel"));
    tile.fillRect({0, 0, 80, 70});
    // Blue covers the left half of the gradient, and the disc is centred on the border at x = 40,
    // so one tile shows the mode over both colours.
    tile.setPaintColour(colour(colours, "blue"));
    tile.fillRect({0, 0, 40, 70});
    // Set after the two rectangles, so that only the disc is blended with the mode. The tile ends
    // with the round, and the scene's own context never has its mode changed.
    tile.setCompositeMode(mode);
    tile.setPaintRGBA(0.94f, 0.6f, 0.18f, 0.8f);
    tile.fillCircle({40, 35}, 26.0f);
    tile.drawInto(&c, {x * scale, y * scale, float(tile.width()), float(tile.height())}, 1);
    c.setPaintColour(colour(colours, "text"));
    c.drawText(kBlendModeNames[mode], {x, y + 74, 80, 12}, 1, false);
  }
}

}  // namespace

// The table is built on the first call and never changes afterwards, so references and pointers to
// its entries stay valid while the program runs. Building it only stores the function pointers,
// which is why the scene functions can call findDemoScene themselves when they run later.
const std::vector<DemoScene>& demoScenes() {
  static const std::vector<DemoScene> scenes = {
      {"shapes", "rectangles, circles, polygons with holes, translucency, rings, lines", 480, 320,
       drawShapes},
      {"gradients", "vertical gradients over rectangles and polygons, sampled stops", 480, 320,
       drawGradients},
      {"strokes", "polylines of several widths, sharp joins, closed outlines, a cubic path", 480,
       320, drawStrokes},
      {"rings", "knob arcs, pie slices, full rings, a thin sector", 480, 320, drawRings},
      {"text", "text boxes with the fixed-width test font: alignment, fitting, wrapping", 480, 320,
       drawText},
      {"blend", "the 13 blend modes of a translucent disc over two colours", 480, 320, drawBlend},
      {"shape-gallery", "the eight vector shapes read from GUI description lines", 480, 320,
       drawShapeGallery},
      {"filters", "the image filters of the drawing context, one per tile", 480, 320,
       drawFilterGallery},
      {"stack", "a layered stack graphic: folders, effect layers, opacity, blend modes", 480, 320,
       drawStackScene},
      {"editor", "a strip of the editor: labels, knobs, a PNG image scaled and turned (use --agg)",
       480, 320, drawEditorScene},
  };
  return scenes;
}

// Returns null for a null or unknown name. The comparison is exact, including case, and the first
// match wins.
const DemoScene* findDemoScene(const char* name) {
  if (!name) return nullptr;
  for (const DemoScene& scene : demoScenes())
    if (std::strcmp(scene.name, name) == 0) return &scene;
  return nullptr;
}

// Call this before drawing any scene with the registry. The length leaves out the literal's
// closing zero, which is not part of the text.
void loadDemoPalette(AM_GraphicsRegistry& colours) {
  readColourSetupText(colours, kPalette, std::int32_t(sizeof kPalette - 1), false);
}
