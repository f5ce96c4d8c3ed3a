// The rectangular shapes: rounded, lolli and captioned rectangles, and the hexarect.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_ShapeClasses.h"

namespace {

// Turns the parameters of four rectangular shapes into fills and strokes on a context. The three
// rounded panels work alike: border and radius become pixels, an outline is built along the middle
// of the border, the body is filled and the border is stroked over it. Point arrays live on the
// stack of the call, so parameters and colour slots are what carries over between paints. The
// hexarect instead supplies a polygon through getOutline and leaves the painting to the base
// class.
AM_Rect inset(const AM_Rect& r, float by) {
  return {r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by};
}

// Border B = border x 25 and radius r = radius x 100 pixels, each at most half of the width and
// of the height.
struct BorderRadius {
  float border, radius;
};
// The cap keeps a rectangle inset by B from getting a negative size. On 100 x 40 pixels the limit
// is 20: border 0.1 gives 2.5, radius 0.1 gives 10, and radius 0.5 asks for 50 but gets 20.
BorderRadius borderAndRadius(float border, float radius, float width, float height) {
  const float limit = std::fmin(width, height) * 0.5f;
  return {std::fmin(border * 25.0f, limit), std::fmin(radius * 100.0f, limit)};
}

// Entries stand in the order of the class's Param enum, because paint indexes mParams by the enum
// while the editor and the text lines go through the table.
constexpr AM_TableShape::ParamInfo kRoundRectParams[] = {{"border", "border", 0, 1, 0.01f},
                                                         {"radius", "radius", 0, 1, 0.01f}};
constexpr float kRoundRectDefaults[] = {0.1f, 0.1f};
constexpr AM_TableShape::ParamInfo kLolliParams[] = {{"border", "border", 0, 1, 0.01f},
                                                     {"radius", "radius", 0, 1, 0.01f},
                                                     {"shadowSize", "shadowSize", 0, 1, 0.01f},
                                                     {"shadowAlpha", "shadowAlpha", 0, 1, 0.01f}};
constexpr float kLolliDefaults[] = {0.1f, 0.1f, 0.0f, 1.0f};
constexpr AM_TableShape::ParamInfo kCaptionParams[] = {{"border", "border", 0, 1, 0.01f},
                                                       {"radius", "radius", 0, 1, 0.01f},
                                                       {"caption", "caption", 5, 100, 1.0f}};
constexpr float kCaptionDefaults[] = {0.1f, 0.1f, 12.0f};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rounded rect

AM_RoundRect::AM_RoundRect(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_TableShape(registry, themeId, "rounded rect", 2, kRoundRectParams, kRoundRectDefaults, 2) {
  setDefaultName("Rounded Rect");
}

void AM_RoundRect::paint(AM_Context* context, const AM_Rect& rect, float /*value*/, float /*angle*/,
                         float alpha, AM_Colour* fill, AM_Colour* second) {
  if (!context) return;
  AM_ShapeAlpha colours(context, alpha);
  if (!colours.visible()) return;
  AM_Colour* const body = colours.use(fill ? fill : mColours[0]);
  AM_Colour* const border = colours.use(second ? second : mColours[1]);
  const BorderRadius sizes =
      borderAndRadius(mParams[kBorder], mParams[kRadius], rect.width, rect.height);
  const float B = sizes.border, r = sizes.radius;
  // A radius below one pixel takes the plain rectangle calls. The body stops at the border's inner
  // edge, and the stroke of width B runs B / 2 inside the rectangle, so it covers the strip from 0
  // to B.
  if (truncToInt(r) == 0) {
    if (body) {
      context->setPaintColour(body);
      context->fillRect(inset(rect, B));
    }
    if (border) {
      context->setPaintColour(border);
      context->strokeRect(inset(rect, B * 0.5f), B);
    }
    return;
  }
  AM_Point points[kRoundRectOutlinePoints];
  // The radius loses half the border so that the stroke's outer edge keeps radius r. Border 2.5
  // and radius 10 give 8.75, hence 8 points an arc and 32 in total. The body reaches under the
  // inner half of the stroke, so the border must come second.
  const std::int32_t count = buildRoundRectOutline(points, inset(rect, B * 0.5f), r - B * 0.5f);
  if (body) {
    context->setPaintColour(body);
    context->fillPolygon(points, count);
  }
  if (border) {
    context->setPaintColour(border);
    context->strokePolyline(points, count, B, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Lolli rect

AM_LolliRect::AM_LolliRect(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_TableShape(registry, themeId, "lolli rect", 4, kLolliParams, kLolliDefaults, 4) {
  setDefaultName("Lolli Rect");
}

void AM_LolliRect::paint(AM_Context* context, const AM_Rect& rect, float /*value*/, float /*angle*/,
                         float /*alpha*/, AM_Colour* /*fill*/, AM_Colour* /*second*/) {
  if (!context) return;
  // A shadowSize of 0.45 gives 4 pixels, the fraction being cut off. Under 16 pixels in either
  // direction there is no shadow and the panel keeps the full size.
  const std::int32_t s = rect.width >= 16.0f && rect.height >= 16.0f
                             ? truncToRange(double(mParams[kShadowSize]) * 10.0, 0, kMaxShadow)
                             : 0;
  const float w = rect.width - float(s), h = rect.height - float(s);
  const BorderRadius sizes = borderAndRadius(mParams[kBorder], mParams[kRadius], w, h);
  const float B = sizes.border, r = sizes.radius;
  AM_Point points[kRoundRectOutlinePoints];

  if (s != 0 && mColours[2]) {
    AM_Colour shadow;
    // A local copy takes the changing alpha, so the shared colour in slot 2 stays untouched.
    // shadowAlpha replaces the slot's own alpha.
    shadow.copyRGBA(mColours[2]);
    float shadowAlpha = mParams[kShadowAlpha];
    AM_Rect area{rect.x + 1.5f * s, rect.y + 1.5f * s, w - float(s), h - float(s)};
    float radius = r;
    // Layers go from the smallest to the largest, so they pile up in the middle and thin out at
    // the rim. There are s / 2 of them, rounded up: for s = 4 and a width of 100 the first spans 6
    // to 98 at shadowAlpha, the second 5 to 99 at 0.707 of it.
    for (std::int32_t i = 0;; ++i) {
      shadow.setRGBAf(shadow.red(), shadow.green(), shadow.blue(), shadowAlpha);
      context->setPaintColour(&shadow);
      context->fillPolygon(points, buildRoundRectOutline(points, area, radius));
      // Each further ring grows by a pixel on every side and fades.
      if (i + 1 >= s / 2.0f) break;
      area = inset(area, -1.0f);
      radius += 1.0f;
      shadowAlpha *= 0.707f;
    }
    // The context still refers to the local shadow colour, which dies with this block, so the
    // reference has to be cleared first.
    context->setPaintColour(nullptr);
  }
  const std::int32_t count = buildRoundRectOutline(
      points, {rect.x + B * 0.5f, rect.y + B * 0.5f, w - B, h - B}, r - B * 0.5f);
  if (mColours[0]) {
    context->setPaintColour(mColours[0]);
    context->fillPolygon(points, count);
  }
  if (mColours[1]) {
    context->setPaintColour(mColours[1]);
    context->strokePolyline(points, count, B, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Captioned rect

AM_CaptionRect::AM_CaptionRect(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_TableShape(registry, themeId, "captioned rect", 4, kCaptionParams, kCaptionDefaults, 3) {
  setDefaultName("Captioned Rect");
}

void AM_CaptionRect::paint(AM_Context* context, const AM_Rect& rect, float /*value*/,
                           float /*angle*/, float /*alpha*/, AM_Colour* fill, AM_Colour* second) {
  if (!context) return;
  AM_Colour* const body = fill ? fill : mColours[0];
  AM_Colour* const band = second ? second : mColours[1];
  const BorderRadius sizes =
      borderAndRadius(mParams[kBorder], mParams[kRadius], rect.width, rect.height);
  const float B = sizes.border, r = sizes.radius;
  const float caption = mParams[kCaption];
  const AM_Rect outline = inset(rect, B * 0.5f);
  AM_Point points[kRoundRectOutlinePoints + 4];
  std::int32_t count = 0;

  if (truncToInt(r) == 0) {
    const AM_Rect inner = inset(rect, B);
    // The band fills the whole inner area and the body is laid over its lower part. An inner
    // height of 40 with caption 12 leaves 28 for the body; a caption as high as the area leaves
    // just the band.
    if (band) {
      context->setPaintColour(band);
      context->fillRect(inner);
    }
    const float C = std::fmin(caption, inner.height);
    if (body && inner.height - C > 0.0f) {
      context->setPaintColour(body);
      context->fillRect({inner.x, inner.y + C, inner.width, inner.height - C});
    }
    count = buildRoundRectOutline(points, outline, 0.0f);
  } else {
    const float rho = r - B * 0.5f;
    count = buildRoundRectOutline(points, outline, rho);
    const std::int32_t half = count / 2;
    // The band: the top corners closed C below where they meet the sides; the body: the bottom
    // corners closed by the same edge.
    const float C = std::fmax(1.0f, std::fmin(outline.height - rho, caption - rho));
    const float edge = outline.y + rho + C;
    const float left = outline.x, right = outline.x + outline.width;
    AM_Point part[kRoundRectOutlinePoints / 2 + 4];
    if (band) {
      std::int32_t n = 0;
      for (std::int32_t i = 0; i < half; ++i) part[n++] = points[i];
      part[n++] = {right, edge};
      part[n++] = {left, edge};
      context->setPaintColour(band);
      context->fillPolygon(part, n);
    }
    if (body) {
      std::int32_t n = 0;
      part[n++] = {right, edge};
      for (std::int32_t i = half; i < count; ++i) part[n++] = points[i];
      part[n++] = {left, edge};
      context->setPaintColour(body);
      context->fillPolygon(part, n);
    }
  }

  AM_Colour* const upperLeft = mColours[2];
  // Slot 2 switches the border on: without it slot 3 is not drawn either.
  if (!upperLeft) return;
  if (!mColours[3]) {
    context->setPaintColour(upperLeft);
    context->strokeRect(outline, B);
    return;
  }
  // Two borders: from the middle of the bottom-left corner over the top-left corner to the
  // middle of the top-right corner, and the rest.
  const std::int32_t k = count / 4;
  // With 8 points an arc, from is 27 and to is 11. With four bare corners k is 1 and the indexes
  // are 3 and 1, the top-right and bottom-left corners, so the split falls in the same place,
  // walked the other way round.
  const std::int32_t from = 3 * k + (k - 1) / 2, to = k + (k - 1) / 2;
  AM_Point line[kRoundRectOutlinePoints + 4];
  // The outline's points from one index to another, going round.
  auto stroke = [&](std::int32_t first, std::int32_t last, AM_Colour* colour) {
    // Adding count keeps the remainder from going negative when the run wraps. From 27 to 11 of 32
    // points makes 17, and back again also 17, as both runs include the shared end points.
    const std::int32_t n = (last - first + count) % count + 1;
    for (std::int32_t i = 0; i < n; ++i) line[i] = points[(first + i) % count];
    context->setPaintColour(colour);
    context->strokePolyline(line, n, B, false);
  };
  stroke(from, to, upperLeft);
  stroke(to, from, mColours[3]);
}

// ---------------------------------------------------------------------------------------------
// Hexarect

AM_ShapeHexaRect::AM_ShapeHexaRect(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Shape(registry, themeId),
      mProperty(AM_View_Property::makeFloat("hexOut", &mHexOut, 0, 50, 0, 1)) {}

AM_View_Property* AM_ShapeHexaRect::propertyAt(std::int32_t index) {
  return index == 0 ? &mProperty : nullptr;
}

std::int32_t AM_ShapeHexaRect::getOutline(AM_Point* points, const AM_Rect& r, float /*value*/,
                                          std::int32_t capacity) {
  if (!points || capacity < 8) return 0;
  // hexOut is a percentage of the full width, not of half of it: 25 on a 200 pixel wide rectangle
  // passes 50.
  const AM_HexaRectCorners h = hexaRectCorners(r, mHexOut / 100.0f * r.width);
  if (h.leftTip.x >= r.x) {
    const AM_Point hexagon[6] = {h.topLeft,     h.topRight,   h.rightTip,
                                 h.bottomRight, h.bottomLeft, h.leftTip};
    std::copy(std::begin(hexagon), std::end(hexagon), points);
    return 6;
  }
  // The ends reach outside: each slanted edge is cut where it crosses its side.
  AM_Point sides[4];  // upper left, lower left, lower right, upper right
  hexaRectSideCuts(h, r, sides);
  // Goes round in the hexagon's direction, with the two cuts of a side in place of its tip.
  const AM_Point octagon[8] = {h.topLeft,     h.topRight,   sides[3], sides[2],
                               h.bottomRight, h.bottomLeft, sides[1], sides[0]};
  std::copy(std::begin(octagon), std::end(octagon), points);
  return 8;
}

void AM_ShapeHexaRect::paint(AM_Context* context, const AM_Rect& rect, float value, float /*angle*/,
                             float alpha, AM_Colour* fill, AM_Colour* /*second*/) {
  fillOutline(context, rect, value, alpha, fill);
}
