/*
 * Paints patch cables in a look kept in process-wide statics. drawWire narrows the cable to the
 * part that meets the dirty rectangle, then picks a painter by weight: coloured bands for the wide
 * weights, one stroked line for line and hair, an outline fill for natural. The outline painter
 * can also be called directly, with a shader for the lit cable. Bands and outlines are both built
 * from the centre points and a thickness.
 */
#include "WireDrawing.h"

#include <cmath>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_PathGeometry.h"
#include "WirePath.h"
#include "WireShader.h"

const char WireLook::kWeightNames[kWeightCount][32] = {"thick", "slim", "line", "hair", "natural"};
const char WireLook::kTransparencyNames[kTransparencyCount][32] = {"solid", "see thru", "x-ray",
                                                                   "ghosted"};
const char WireLook::kPropertyNames[kPropertyCount][32] = {"AmbientLightOffset", "Roundness",
                                                           "LightNShadow", "HighLight"};

// These starting values are repeated in reset(); change both together.
std::atomic<std::int32_t> WireLook::sWeight{WireLook::kSlim};
std::atomic<std::int32_t> WireLook::sTransparency{1};
float WireLook::sProperties[kPropertyCount] = {kPropertyDefaults[0], kPropertyDefaults[1],
                                               kPropertyDefaults[2], kPropertyDefaults[3]};

namespace {

constexpr std::int32_t kWireOutlineCapacity = 2000;

// The match is exact and case-sensitive; a null name gives -1 like an unknown one.
std::int32_t wireOptionIndex(const char (*names)[32], std::int32_t count, const char* name) {
  if (!name) return -1;
  for (std::int32_t i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

// How the bands are stroked: alpha at the middle and at the rim of the cable, and the width of
// each stroke.
struct WireBand {
  float centreAlpha, edgeAlpha, lineWidth;
};

// Neighbouring bands lie one unit apart. At width 1 they sit side by side, so translucent strokes
// hardly overlap and darken each other; at width 2 they overlap and close the gaps. Any index
// outside 1..3 takes the second form, with the colour's own alpha in the middle.
WireBand wireBandOf(std::int32_t transparency, float colourAlpha) {
  if (transparency >= 1 && transparency <= 3) {
    const float a = WireLook::fillAlpha(transparency);
    return {a, a, 1.0f};
  }
  return {colourAlpha, 1.0f, 2.0f};
}

struct WireCrossSection {
  AM_Point a, b;
};

// The two rim points at q, at right angles to direction d. For d = (2, 0) and half thickness 3.5,
// s is 1.75 and the points lie 3.5 above and below q. A zero d puts both on q instead of dividing
// by zero.
WireCrossSection wireCrossSection(AM_Point q, AM_Point d, float halfThickness) {
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  const float s = length > 0.0f ? halfThickness / length : 0.0f;
  return {{q.x + s * d.y, q.y - s * d.x}, {q.x - s * d.y, q.y + s * d.x}};
}

// m runs across the cable: 0 is b, 0.5 the centre, 1 is a.
AM_Point acrossWire(const WireCrossSection& c, float m) {
  return {c.b.x + m * (c.a.x - c.b.x), c.b.y + m * (c.a.y - c.b.y)};
}

// Reads p[first + 1], so the range needs first < last.
void drawWireBands(AM_Context& context, const AM_Point* p, std::int32_t n, std::int32_t first,
                   std::int32_t last, const WireRGBA& c, float t, const WireBand& band) {
  const std::int32_t bands = std::int32_t(t);
  auto setBand = [&](std::int32_t k, float& m) {
    // Samples the middle of each band. With t = 7, band 3 has m = 0.5 and f = 0, the full colour;
    // band 0 has f of about 0.86, which leaves some 14% of it, so the cable darkens towards both
    // rims.
    m = (float(k) + 0.5f) / t;
    const float f = std::fabs(2.0f * m - 1.0f);
    context.setPaintRGBA(c.r - c.r * f, c.g - c.g * f, c.b - c.b * f,
                         band.centreAlpha + (band.edgeAlpha - band.centreAlpha) * f);
  };
  float m = 0.0f;
  // The round ends are drawn only where the range reaches a real end of the cable, and before the
  // bands, which then paint over them.
  if (first == 0 || last == n - 1)
    for (std::int32_t k = 0; k < bands; ++k) {
      setBand(k, m);
      if (first == 0) context.strokeCircle(p[0], t * 0.5f * m, band.lineWidth);
      if (last == n - 1) context.strokeCircle(p[n - 1], t * 0.5f * m, band.lineWidth);
    }
  const float half = t * 0.5f;
  WireCrossSection previous = wireCrossSection(
      p[first], {2.0f * (p[first + 1].x - p[first].x), 2.0f * (p[first + 1].y - p[first].y)}, half);
  for (std::int32_t i = first + 1; i <= last; ++i) {
    // At the last point the previous one is mirrored, so the section stands square to the final
    // segment and p[i + 1], which may lie past the array, is not read.
    const AM_Point next =
        i == last ? AM_Point{2.0f * p[i].x - p[i - 1].x, 2.0f * p[i].y - p[i - 1].y} : p[i + 1];
    const WireCrossSection current =
        wireCrossSection(p[i], {next.x - p[i - 1].x, next.y - p[i - 1].y}, half);
    for (std::int32_t k = 0; k < bands; ++k) {
      setBand(k, m);
      context.drawLine(acrossWire(previous, m), acrossWire(current, m), band.lineWidth);
    }
    // Sharing the section between two segments makes each band meet itself at the joint.
    previous = current;
  }
}

// The outline of the points at full width w, moved by (dx, dy); returns its count.
std::int32_t wireOutlineOf(const AM_Point* p, std::int32_t n, float width, AM_Point* out, float dx,
                           float dy) {
  std::int32_t capacity = kWireOutlineCapacity;
  const std::int32_t m = buildOutlinePath(p, n, width * 0.5f, out, capacity);
  for (std::int32_t i = 0; i < m; ++i) out[i] = {out[i].x + dx, out[i].y + dy};
  return m;
}

}  // namespace

std::int32_t WireLook::weightIndex(const char* name) {
  return wireOptionIndex(kWeightNames, kWeightCount, name);
}

std::int32_t WireLook::transparencyIndex(const char* name) {
  return wireOptionIndex(kTransparencyNames, kTransparencyCount, name);
}

float WireLook::thickness(std::int32_t weight) {
  switch (weight) {
    case kSlim:
      return 7.0f;
    case kLine:
      return 3.0f;
    case kHair:
      return 1.0f;
    case kNatural:
      return 3.0f;
    // Covers kThick and any stray index, since setWeight stores whatever it is given.
    default:
      return 9.0f;
  }
}

float WireLook::fillAlpha(std::int32_t transparency) {
  switch (transparency) {
    case 1:
      return 0.5f;
    case 2:
      return 0.35f;
    case 3:
      return 0.2f;
    default:
      return 1.0f;
  }
}

float WireLook::property(std::int32_t which) {
  if (which < 0 || which >= kPropertyCount) return 0.0f;
  return sProperties[which];
}

// Writing through this pointer goes past the range and finiteness checks of setProperty.
float* WireLook::propertyStorage(std::int32_t which) {
  return which >= 0 && which < kPropertyCount ? &sProperties[which] : nullptr;
}

void WireLook::lookCopy(float out[kPropertyCount]) {
  for (std::int32_t i = 0; i < kPropertyCount; ++i) out[i] = sProperties[i];
}

void WireLook::setProperty(std::int32_t which, float value) {
  // A non-finite value leaves the old one in place. Without the test, NaN would come out of fmax
  // as 0 and be stored.
  if (which < 0 || which >= kPropertyCount || !std::isfinite(value)) return;
  sProperties[which] = std::fmin(1.0f, std::fmax(0.0f, value));
}

void WireLook::reset() {
  setWeight(kSlim);
  setTransparency(1);
  for (std::int32_t i = 0; i < kPropertyCount; ++i) setProperty(i, kPropertyDefaults[i]);
}

void drawWire(AM_Context& context, const AM_Rect& dirty, const AM_Point* points, std::int32_t count,
              const WireRGBA& colour) {
  std::int32_t first = 0, last = 0;
  if (!findDirtyRange(dirty, points, count, first, last)) return;
  // Counts segments: points 10 to 14 differ by 4 and widen to the whole cable, 10 to 15 stay as
  // they are.
  if (last - first < 5) {
    first = 0;
    last = count - 1;
  }
  const std::int32_t weight = WireLook::weight();
  const float t = WireLook::thickness(weight);
  // Draws the whole cable, without the dirty range, and takes its alpha from the transparency, not
  // from colour.a.
  if (weight == WireLook::kNatural) {
    paintWireUsingFillPath(context, points, count, colour, false, t);
    return;
  }
  const WireBand band = wireBandOf(WireLook::transparency(), colour.a);
  if (weight == WireLook::kLine || weight == WireLook::kHair) {
    // The square root lifts the alpha of the thinnest line: 0.5 becomes about 0.71 and 0.2 about
    // 0.45.
    const float alpha = weight == WireLook::kHair ? std::sqrt(band.centreAlpha) : band.centreAlpha;
    context.setPaintRGBA(colour.r, colour.g, colour.b, alpha);
    context.strokePolyline(points, count, t, false);
    return;
  }
  drawWireBands(context, points, count, first, last, colour, t, band);
}

void paintWireUsingFillPath(AM_Context& context, const AM_Point* points, std::int32_t count,
                            const WireRGBA& c, bool shaded, float thickness, const float* look) {
  if (!points || count < 2) {
    AM_STD::debugPrintf("paintWireUsingFillPath with just %d points", count);
    return;
  }
  const float a = WireLook::fillAlpha(WireLook::transparency());
  // A local buffer, so calls on different threads do not share it.
  AM_Point outline[kWireOutlineCapacity];
  const std::int32_t m = wireOutlineOf(points, count, 0.94f * thickness, outline, 0.0f, 0.0f);
  if (m <= 0) return;
  if (shaded) {
    float properties[WireLook::kPropertyCount];
    if (look)
      for (std::int32_t i = 0; i < WireLook::kPropertyCount; ++i) properties[i] = look[i];
    else
      WireLook::lookCopy(properties);
    // Takes the same 0.94 width as the outline it fills; the two must stay equal for the light to
    // match the shape.
    WireShader shader(points, count, 0.94f * thickness, context.getScale(), properties);
    context.setPaintRGBA(c.r, c.g, c.b, a);
    context.fillPolygon(outline, m, &shader);
    return;
  }
  // Three layers whose order matters: dark body, lighter core shifted up-left by half a unit, then
  // a near-black rim. For thickness 3 the widths are 2.82, 1.2 and 2.7, the rim stroked 0.39 wide.
  context.setPaintRGBA(0.4f * c.r, 0.4f * c.g, 0.4f * c.b, a);
  context.fillPolygon(outline, m);
  // Reuses the outline buffer, so each layer has to be painted before the next outline is built.
  const std::int32_t core = wireOutlineOf(points, count, 0.4f * thickness, outline, -0.5f, -0.5f);
  context.setPaintRGBA(0.8f * c.r, 0.8f * c.g, 0.8f * c.b, a);
  context.fillPolygon(outline, core);
  const std::int32_t rim = wireOutlineOf(points, count, 0.9f * thickness, outline, 0.2f, 0.0f);
  context.setPaintRGBA(0.08f * c.r, 0.08f * c.g, 0.08f * c.b, 0.8f * a);
  context.strokePolyline(outline, rim, 0.13f * thickness, true);
}
