#pragma once
// How patch cables are drawn: the process-wide look (weight, transparency, the lit cable's four
// look properties) and the two painters, the banded / line drawing of a cable in the current
// look (drawWire) and the outline fill, flat or lit by WireShader (paintWireUsingFillPath).
//
//   WireLook::setWeight(WireLook::kNatural);
//   drawWire(context, dirty, points, n, colour);                     // editor thread
//   paintWireUsingFillPath(offscreen, points, n, colour, true, 3);   // the cable worker
//
// Weights: 0 "thick" (9 wide, banded), 1 "slim" (7, banded, the default), 2 "line" (3), 3 "hair"
// (1, alpha square-rooted), 4 "natural" (3, the lit fill; flat while no image is ready); any
// other index draws as "thick". Transparencies: 0 "solid", 1 "see thru" (default), 2 "x-ray",
// 3 "ghosted"; any other index as "solid".
//
// Colours are r, g, b, a floats 0..1 (WireRGBA). Points are editor coordinates.
//
// Thread: weight and transparency are shared by every editor of the process and read by the
// cable worker, so they are atomics; the look properties belong to the editor's thread and reach
// the worker as copies. The painters run on whichever thread owns the context.
#include <atomic>
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_Context;

struct WireRGBA {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

class WireLook {
 public:
  enum Weight : std::int32_t { kThick = 0, kSlim = 1, kLine = 2, kHair = 3, kNatural = 4 };
  static constexpr std::int32_t kWeightCount = 5;
  static constexpr std::int32_t kTransparencyCount = 4;
  // The option names stored under section "Wire In", keys "WireWeight" and "WireTransparency".
  static const char kWeightNames[kWeightCount][32];
  static const char kTransparencyNames[kTransparencyCount][32];

  static std::int32_t weight() { return sWeight.load(std::memory_order_relaxed); }
  static void setWeight(std::int32_t index) { sWeight.store(index, std::memory_order_relaxed); }
  static std::int32_t transparency() { return sTransparency.load(std::memory_order_relaxed); }
  static void setTransparency(std::int32_t index) {
    sTransparency.store(index, std::memory_order_relaxed);
  }
  static bool isNatural() { return weight() == kNatural; }
  // The option's position, or -1 for a name that is not one.
  static std::int32_t weightIndex(const char* name);
  static std::int32_t transparencyIndex(const char* name);

  // Thickness of a weight: 9, 7, 3, 1, 3 (others: 9).
  static float thickness(std::int32_t weight);
  // Fill alpha of a transparency: 1, 0.5, 0.35, 0.2 (others: 1).
  static float fillAlpha(std::int32_t transparency);

  // The lit cable's look properties (0..1): ambient light offset, roundness, light and shadow,
  // highlight. Defaults 0.05, 0.35, 0.35, 0.18.
  enum Property : std::int32_t { kAmbient = 0, kRoundness, kLightNShadow, kHighLight };
  static constexpr std::int32_t kPropertyCount = 4;
  static const char kPropertyNames[kPropertyCount][32];
  static constexpr float kPropertyDefaults[kPropertyCount] = {0.05f, 0.35f, 0.35f, 0.18f};
  static float property(std::int32_t which);
  static void setProperty(std::int32_t which, float value);
  // The property's storage, edited in design mode on the editor's thread (null outside 0..3).
  // Other threads get copies (lookCopy) rather than reading it.
  static float* propertyStorage(std::int32_t which);
  static void lookCopy(float out[kPropertyCount]);
  // Back to the defaults (slim, see thru, the four defaults).
  static void reset();

 private:
  static std::atomic<std::int32_t> sWeight;
  static std::atomic<std::int32_t> sTransparency;
  static float sProperties[kPropertyCount];
};

// Draws the cable in the current weight and transparency where it meets the dirty rectangle
// (the whole cable when fewer than 5 points are touched).
void drawWire(AM_Context& context, const AM_Rect& dirty, const AM_Point* points, std::int32_t count,
              const WireRGBA& colour);

// Fills the cable outline of width 0.94 t: lit through WireShader (shaded) or the flat three-tone
// look. Fewer than 2 points log "paintWireUsingFillPath with just %d points" and draw nothing.
// look: the four look properties to light with (null: WireLook's, editor thread only).
void paintWireUsingFillPath(AM_Context& context, const AM_Point* points, std::int32_t count,
                            const WireRGBA& colour, bool shaded, float thickness,
                            const float* look = nullptr);
