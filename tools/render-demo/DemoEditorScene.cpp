/*
 * Paints a fixed 480 by 320 picture of an editor page: two panels, a title row, five knobs, an
 * image drawn three times, a slider and a text overlay. Positions are absolute scene coordinates,
 * and later calls paint over earlier ones, so the order of the calls is the stacking order. The
 * image passes through a temporary PNG file that exists only while the scene is drawn.
 */
#include "DemoEditorScene.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "AM_AGG_Context.h"
#include "AM_AGG_Graphic.h"
#include "AM_GraphicsRegistry.h"
#include "PngWriter.h"

namespace {

// A small logo drawn offscreen and written as a PNG file, so that the scene reads a real file.
std::filesystem::path writeLogo() {
  AM_AGG_Context logo(48, 48);
  logo.setPaintRGBA(0.24f, 0.55f, 0.99f, 1.0f);
  logo.fillCircle({24, 24}, 22);
  logo.setPaintRGBA(1.0f, 0.6f, 0.18f, 0.8f);
  logo.fillRing({24, 24}, 10, 18, -120, 120);
  logo.setPaintRGBA(1, 1, 1, 1);
  logo.drawLine({24, 24}, {24, 6}, 3);
  // The process id in the name keeps two runs at the same time from writing the same file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("render-demo-logo-" + std::to_string(::getpid()) + ".png");
  std::string error;
  writePng(logo, path, error);
  return path;
}

// Expects value in 0 to 1, since nothing here clamps it. The track, the value arc, the disc and
// the pointer go on in that order, each over the last.
void knob(AM_Context& c, AM_GraphicsRegistry& colours, float x, float y, float value,
          const char* label) {
  c.setPaintColour(colours.findColour("outline"));
  c.fillRing({x, y}, 16, 22, -135, 135);
  c.setPaintColour(colours.findColour("accent"));
  // The full sweep is 270 degrees from -135, so a value of 0.7 ends the arc at 54 degrees.
  c.fillRing({x, y}, 16, 22, -135, -135 + 270 * value);
  c.setPaintColour(colours.findColour("panel"));
  c.fillCircle({x, y}, 13);
  // Zero degrees points up and angles grow clockwise, hence sine for x and minus cosine for y. A
  // value of 0.5 gives 0 and puts the tip at (x, y - 12), just inside the disc of radius 13.
  const float a = (-135 + 270 * value) * 3.14159265f / 180.0f;
  c.setPaintColour(colours.findColour("text"));
  c.drawLine({x, y}, {x + 12 * std::sin(a), y - 12 * std::cos(a)}, 2);
  c.drawText(label, {x - 30, y + 24, 60, 14}, 1, true);
}

}  // namespace

void drawEditorScene(AM_Context& c, AM_GraphicsRegistry& colours) {
  c.setPaintColour(colours.findColour("background"));
  c.fillRect({0, 0, 480, 320});
  c.setPaintColour(colours.findColour("panel"));
  c.fillRect({10, 10, 460, 140});
  c.fillRect({10, 160, 460, 150});

  c.setFontSize(14);
  c.setPaintColour(colours.findColour("text"));
  c.drawText("Trommelux", {20, 14, 200, 20}, 0, true);
  c.setFontSize(9);
  c.setPaintColour(colours.findColour("accent"));
  c.drawText("Filter Envelope", {260, 14, 200, 20}, 2, true);

  c.setFontSize(9);
  const char* labels[] = {"Cutoff", "Resonance", "Drive", "Env Amount", "Key Track"};
  const float values[] = {0.7f, 0.35f, 0.1f, 0.9f, 0.5f};
  for (int k = 0; k < 5; ++k) knob(c, colours, 60.0f + 88.0f * k, 70, values[k], labels[k]);

  // Images: the logo at its own size, twice as large and turned.
  AM_AGG_Graphic logo(&colours, writeLogo(), "logo.png", 0);
  logo.paint(&c, {24, 180, 48, 48}, 0.0f);
  logo.paint(&c, {90, 176, 96, 96}, 0.0f);
  logo.paint(&c, {200, 180, 48, 48}, 0.0f, 30.0f, 1.0f, nullptr, nullptr);
  std::error_code ignored;
  // Removal waits until the last paint, so the file is there whenever the graphic reads it. The
  // error_code overload reports a failed removal without throwing.
  std::filesystem::remove(logo.path(), ignored);

  // A slider, a translucent overlay with text over it, a frame.
  c.setPaintColour(colours.findColour("outline"));
  c.fillRect({270, 190, 180, 6});
  c.setPaintColour(colours.findColour("green"));
  // The filled part is 120 of 180 units, so the handle sits at x = 270 + 120 and at half the bar's
  // height, 190 + 3.
  c.fillRect({270, 190, 120, 6});
  c.setPaintColour(colours.findColour("text"));
  c.fillCircle({390, 193}, 8);
  c.setPaintRGBA(0.0f, 0.0f, 0.0f, 0.5f);
  c.fillRect({260, 220, 200, 70});
  c.setPaintColour(colours.findColour("text"));
  c.drawTextWrapped("Presets are kept in your library and searched by name, tag and author.",
                    {270, 226, 180, 60}, 0, 14);
  // frameRect is called through AM_AGG_Context, so with another kind of context the cast gives
  // null and the overlay stays without its frame.
  if (auto* agg = dynamic_cast<AM_AGG_Context*>(&c)) {
    agg->setPaintRGBA(1.0f, 0.6f, 0.18f, 1.0f);
    agg->frameRect({260, 220, 200, 70});
  }
}
