// The round shapes: tick ring, circ, rotate tri and star.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_ShapeClasses.h"

namespace {

// Computes polygons, rings and lines for shapes laid out around a centre point, and holds the
// parameter handling that the star shares with the rectangular panels. Text lines and editor steps
// change a shape's mParams, directly or through properties that point at its entries, and the next
// paint reads them afresh. Where a shape turns or changes with the value, the value interpolates
// between a start and an end setting. The star and the triangle put their geometry in getOutline,
// which paint then fills.
constexpr double kRoundDegreesToRadians = 3.14159265358979323846 / 180.0;

// t is not limited, so a value outside 0..1 extrapolates beyond a and b.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The polygon of one tick: shape 0 a quad of the width across the tick's angle from the inner to
// the outer radius, shape 1 a dot of radius outer around the inner point, others nothing. The
// buffer holds kTickPoints.
constexpr std::int32_t kTickPoints = 50;
std::int32_t buildTickPolygon(AM_Point* points, AM_Point centre, float angle, float outer,
                              float inner, float width, std::int32_t shape) {
  const AM_Point in = pointAtAngle(centre, angle, inner);
  if (shape == 0) {
    const AM_Point out = pointAtAngle(centre, angle, outer);
    // Turning the tick's angle by 90 degrees gives the direction across it: at angle 0 and width 4
    // the offset is 2 to the right. The corners go round the quad; swapping the last two would
    // make its sides cross.
    const double a = (double(angle) + 90.0) * kRoundDegreesToRadians;
    const float ox = float(std::sin(a) * width * 0.5), oy = float(-std::cos(a) * width * 0.5);
    points[0] = {in.x + ox, in.y + oy};
    points[1] = {in.x - ox, in.y - oy};
    points[2] = {out.x - ox, out.y - oy};
    points[3] = {out.x + ox, out.y + oy};
    return 4;
  }
  if (shape == 1) {
    // A dot of radius 7.2 gets 14 points; the upper limit of 30 stays within kTickPoints.
    const std::int32_t k = truncToRange(2.0 * outer, 5, 30);
    for (std::int32_t j = 0; j < k; ++j)
      points[j] = pointAtAngle(in, float(j) * 360.0f / float(k), outer);
    return k;
  }
  return 0;
}

// Clamp that lets a NaN bound pass through no further than the bounds.
float clampTo(float v, float lo, float hi) { return std::fmin(hi, std::fmax(lo, v)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tick ring

AM_ShapeTickRing::AM_ShapeTickRing(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Shape(registry, themeId), mParams{-150, 150, 5, 0, 50, 70, 2, 1, 0, 0} {
  setDefaultName("Tick Ring");
  struct Row {
    const char* name;
    float minimum, maximum, defaultValue, step;
  };
  // Rows follow the order of Param: the loop ties row i to mParams[i], and paint reads the same
  // entries by enum name.
  static constexpr Row kRows[kParams] = {
      {"minAngle", -360, 360, -150, 1}, {"maxAngle", -360, 360, -150, 1},
      {"numTicks", 2, 100, 5, 1},       {"numDivs", 0, 10, 0, 1},
      {"innerRadius", 0, 100, 50, 1},   {"outerRadius", 0, 100, 70, 1},
      {"tickWidth", 0.1f, 10, 2, 0.1f}, {"divWidth", 1, 100, 90, 1},
      {"divLen", 0, 100, 50, 1},        {"shape", 0, 1, 0, 1}};
  for (std::int32_t i = 0; i < kParams; ++i)
    mProperties[i] =
        AM_View_Property::makeFloat(kRows[i].name, &mParams[i], kRows[i].minimum, kRows[i].maximum,
                                    kRows[i].defaultValue, kRows[i].step);
}

AM_View_Property* AM_ShapeTickRing::propertyAt(std::int32_t index) {
  return index >= 0 && index < kParams ? &mProperties[index] : nullptr;
}

void AM_ShapeTickRing::paint(AM_Context* context, const AM_Rect& rect, float /*value*/,
                             float /*angle*/, float alpha, AM_Colour* fill, AM_Colour* /*second*/) {
  if (!context) return;
  AM_ShapeAlpha colours(context, alpha);
  if (!colours.visible()) return;
  AM_Colour* const tick = colours.use(fill ? fill : mColours[0]);
  if (!tick) return;

  // A ring read with numDivs at or below -1 counts as one without divisions.
  const std::int64_t d = std::max<std::int64_t>(1, truncToInt(double(mParams[kNumDivs]) + 1.0));
  // n counts the gaps, so the loop below visits n + 1 marks. 5 ticks with 3 divisions give d = 4
  // and n = 16: 17 marks, with a main tick at multiples of 4. The product is 64 bits wide because
  // large parameters from text could overflow 32.
  const std::int64_t n = std::int64_t(truncToInt(double(mParams[kNumTicks]) - 1.0)) * d;
  if (n + 1 <= 0) return;
  if (n > kMaxTicks) {
    if (!mTooManyLogged)
      AM_STD::debugPrintf("ALERT: tick ring '%s' asks for %d ticks; it draws none", getName(),
                          std::int32_t(std::min<std::int64_t>(n + 1, 2147483647)));
    mTooManyLogged = true;
    return;
  }
  const float R = rect.width * 0.5f;
  const AM_Point centre = centreOf(rect);
  const float inner = R * mParams[kInnerRadius] / 100.0f;
  const float mainOuter = R * mParams[kOuterRadius] / 100.0f;
  const float mainWidth = R * mParams[kTickWidth] / 100.0f;
  // divLen sets where a division ends as a share of the outer radius, measured from the centre,
  // not as a share of the tick's length. With a width of 200, outerRadius 70 and divLen 90 it ends
  // at 63 pixels; from innerRadius 50 it is 13 long, a main tick 20.
  const float divOuter = mParams[kDivLen] / 100.0f * mainOuter;
  const float divWidth = mParams[kDivWidth] / 100.0f * mainWidth;
  const std::int32_t shape = truncToInt(mParams[kShapeKind]);
  const float minAngle = mParams[kMinAngle], span = mParams[kMaxAngle] - mParams[kMinAngle];
  AM_Point points[kTickPoints + 1];
  for (std::int64_t i = 0; i <= n; ++i) {
    const bool main = i % d == 0;
    // The single tick of a one-tick ring sits at minAngle with the colour's start.
    const float t = n == 0 ? 0.0f : float(i) / float(n);
    const std::int32_t count =
        buildTickPolygon(points, centre, minAngle + t * span, main ? mainOuter : divOuter, inner,
                         main ? mainWidth : divWidth, shape);
    if (count == 0) continue;
    // The colour is picked by the mark's place along the ring, so a gradient runs from minAngle to
    // maxAngle.
    context->setPaintFromGradient(tick, t);
    context->fillPolygon(points, count);
  }
}

// ---------------------------------------------------------------------------------------------
// Circ

AM_ShapeCirc::AM_ShapeCirc(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Shape(registry, themeId), mParams{-135, 1,     0.4f,  0.4f, -135,
                                           270,  0.45f, 0.45f, 0.5f, 0.5f} {
  setDefaultName("Circ");
  // Without a registry the slots stay empty and paint falls back to opaque black.
  if (registry) {
    for (std::int32_t i = 0; i < 9; ++i) {
      char name[32];
      AM_STD::sprintf(name, "defaultCirc%d", i + 1);
      mColours[i] = registry->findColour(name);
    }
  }
}

const char* AM_ShapeCirc::getParamName(std::int32_t index) {
  static const char* const kNames[kParams] = {"AS0", "AE0", "RI0", "RO0",
                                              "AS1", "AE1", "RI1", "RO1"};
  return index >= 0 && index < kParams ? kNames[index] : "huh?";
}

void AM_ShapeCirc::adjustParam(std::int32_t index, float delta) {
  static const char* const kHints[kParams] = {"minAngleStart",  "minAngleArc",   "minRadiusInner",
                                              "minRadiusOuter", "maxAngleStart", "maxAngleArc",
                                              "maxRadiusInner", "maxRadiusOuter"};
  if (index < 0 || index >= kParams) {
    postHint();
    graphicChanged();
    return;
  }
  float& v = mParams[index];
  switch (index) {
    case kAS0:
    case kAS1:
      v = clampTo(v + delta, -360, 360);
      break;
    case kAE0:
    case kAE1:
      v = clampTo(v + delta, -359, 359);
      break;
    case kRI0:
    case kRI1:
      // The inner radius may not pass its outer one, found at the next index, so RI and RO must
      // stay neighbours in Param. With both at 0.4 a step up has no effect until the outer one has
      // been raised.
      v = clampTo(v + delta * 0.02f, 0, mParams[index + 1]);
      break;
    default:  // outer radii
      // Staying below half of the smaller side keeps a ring centred in the rectangle from reaching
      // past it.
      v = clampTo(v + delta * 0.02f, mParams[index - 1], 0.499f);
      break;
  }
  publishHint("CircParam", kHints[index], v);
  graphicChanged();
}

void AM_ShapeCirc::writeParameters(std::string& out) {
  // Ids 0 and 1 are the start and arc at value 0, ids 2 and 3 those at value 1. readParameter
  // repeats both tables; change them together, or saved lines land in the wrong entries.
  static constexpr std::int32_t kAngles[4] = {kAS0, kAE0, kAS1, kAE1};
  static constexpr std::int32_t kRadii[4] = {kRI0, kRO0, kRI1, kRO1};
  for (std::int32_t id = 0; id < 4; ++id)
    out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='angles' id='%d' value='%.2f'",
                          getName(), id, double(mParams[kAngles[id]]));
  for (std::int32_t id = 0; id < 4; ++id)
    out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='radius' id='%d' value='%.2f'",
                          getName(), id, double(mParams[kRadii[id]]));
}

bool AM_ShapeCirc::readParameter(const char* name, std::int32_t id, const char* value) {
  static constexpr std::int32_t kAngles[4] = {kAS0, kAE0, kAS1, kAE1};
  static constexpr std::int32_t kRadii[4] = {kRI0, kRO0, kRI1, kRO1};
  const bool angles = std::strcmp(name, "angles") == 0;
  if (!angles && std::strcmp(name, "radius") != 0) return false;
  if (id < 0 || id > 3) return true;  // other ids are ignored
  AM_STD::sscanfArgs(value, "%f", &mParams[angles ? kAngles[id] : kRadii[id]]);
  return true;
}

void AM_ShapeCirc::paint(AM_Context* context, const AM_Rect& rect, float value, float /*angle*/,
                         float alpha, AM_Colour* /*fill*/, AM_Colour* /*second*/) {
  // The negated comparison makes a NaN alpha paint nothing too.
  if (!context || !(alpha > 0.0f)) return;
  const float v = value;
  const AM_Point centre{rect.x + rect.width * mParams[kCentreX],
                        rect.y + rect.height * mParams[kCentreY]};
  const float S = std::fmin(rect.width, rect.height);

  // The colour between two stops of the three; a missing stop falls back to its neighbour, two
  // missing ones to opaque black.
  const bool lower = v < 0.5f;
  AM_Colour* start =
      lower ? (mColours[0] ? mColours[0] : mColours[1]) : (mColours[1] ? mColours[1] : mColours[2]);
  AM_Colour* end = lower ? mColours[1] : mColours[2];
  if (!start) start = end;
  if (!end) end = start;
  // Stretches the half that the value lies in to 0..1: 0.25 is halfway from slot 0 to slot 1, 0.75
  // halfway from slot 1 to slot 2.
  const float t = lower ? 2.0f * v : 2.0f * v - 1.0f;
  float from[4] = {0, 0, 0, 1}, to[4] = {0, 0, 0, 1};
  if (start) start->getRGBAf(from);
  if (end) end->getRGBAf(to);
  // alpha is worked into the numbers, so no temporary colour copies are needed here.
  from[3] *= alpha;
  to[3] *= alpha;
  context->setPaintRGBA(lerp(from[0], to[0], t), lerp(from[1], to[1], t), lerp(from[2], to[2], t),
                        lerp(from[3], to[3], t));

  const float inner = lerp(mParams[kRI0], mParams[kRI1], v) * S;
  const float outer = lerp(mParams[kRO0], mParams[kRO1], v) * S;
  const float a0 = lerp(mParams[kAS0], mParams[kAS1], v);
  // The second angle is an arc added to the start, not an end angle. With the start settings value
  // 0 covers -135 to -134, 0.5 covers -135 to 0.5 and 1 covers -135 to 135.
  const float a1 = a0 + lerp(mParams[kAE0], mParams[kAE1], v);
  // A negative arc puts a1 below a0, so the ends are sorted for the ring, while the pointer keeps
  // to a1, the end that moves with the arc.
  context->fillRing(centre, inner, outer, std::fmin(a0, a1), std::fmax(a0, a1));

  if (AM_Colour* pointer = mColours[3]) {
    context->setPaintRGBA(pointer->red(), pointer->green(), pointer->blue(),
                          pointer->alpha() * alpha);
    context->drawLine(pointAtAngle(centre, a1, inner), pointAtAngle(centre, a1, outer), 1.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// Rotate tri

AM_ShapeRotateTri::AM_ShapeRotateTri(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Shape(registry, themeId), mParams{-150, 150, 50, 70, 60} {
  mProperties[0] = AM_View_Property::makeFloat("minAngle", &mParams[0], -360, 360, -150, 1);
  mProperties[1] = AM_View_Property::makeFloat("maxAngle", &mParams[1], -360, 360, -150, 1);
  mProperties[2] = AM_View_Property::makeFloat("innerRadius", &mParams[2], 0, 100, 50, 1);
  mProperties[3] = AM_View_Property::makeFloat("outerRadius", &mParams[3], 0, 100, 70, 1);
  mProperties[4] = AM_View_Property::makeFloat("arrowAngle", &mParams[4], 1, 120, 60, 1);
}

AM_View_Property* AM_ShapeRotateTri::propertyAt(std::int32_t index) {
  return index >= 0 && index < kParams ? &mProperties[index] : nullptr;
}

std::int32_t AM_ShapeRotateTri::getOutline(AM_Point* points, const AM_Rect& rect, float value,
                                           std::int32_t capacity) {
  if (!points || capacity < 4) return 0;
  const float R = rect.width * 0.5f;
  const float beta = lerp(mParams[kMinAngle], mParams[kMaxAngle], value);
  const AM_Point tip = pointAtAngle(centreOf(rect), beta, R * mParams[kOuterRadius] / 100.0f);
  // L is the length of the two slanted sides, not the triangle's height. Width 100 with the start
  // settings and value 0.5 gives beta 0, a tip 35 pixels above the centre and sides of 10, turned
  // 30 degrees either way from the pointer's line.
  const float L = R * (mParams[kOuterRadius] - mParams[kInnerRadius]) / 100.0f;
  // Back from the tip along the two directions half the arrow angle either side.
  const AM_Point left = pointAtAngle(tip, beta - mParams[kArrowAngle] * 0.5f, -L);
  const AM_Point right = pointAtAngle(tip, beta + mParams[kArrowAngle] * 0.5f, -L);
  points[0] = left;
  points[1] = tip;
  points[2] = right;
  points[3] = right;
  return 3;
}

void AM_ShapeRotateTri::paint(AM_Context* context, const AM_Rect& rect, float value,
                              float /*angle*/, float alpha, AM_Colour* fill,
                              AM_Colour* /*second*/) {
  fillOutline(context, rect, value, alpha, fill);
}

// ---------------------------------------------------------------------------------------------
// Table shapes: the parameters of the star and the rectangles

AM_TableShape::AM_TableShape(AM_IGraphicsRegistry* registry, std::int32_t themeId,
                             const char* typeName, std::int32_t colours, const ParamInfo* params,
                             const float* defaults, std::int32_t count)
    : AM_Shape(registry, themeId),
      mTypeName(typeName),
      mColourCount(colours),
      mInfo(params),
      mCount(std::min(count, kMaxParams)) {
  // Copies the defaults, while the table stays referenced by pointer. mCount is capped at
  // kMaxParams, so a longer table cannot write past mParams.
  for (std::int32_t i = 0; i < mCount; ++i) mParams[i] = defaults[i];
}

const char* AM_TableShape::getParamName(std::int32_t index) {
  return index >= 0 && index < mCount ? mInfo[index].shown : "huh?";
}

void AM_TableShape::adjustParam(std::int32_t index, float delta) {
  if (index < 0 || index >= mCount) {
    postHint();
    graphicChanged();
    return;
  }
  const ParamInfo& info = mInfo[index];
  float& v = mParams[index];
  // A delta of 5 on a border of 0.1 with scale 0.01 gives 0.15. A number read from text outside
  // the range is pulled back into it at its first adjustment.
  v = clampTo(v + delta * info.scale, info.minimum, info.maximum);
  publishHint("RRParam", info.shown, v);
  graphicChanged();
}

void AM_TableShape::writeParameters(std::string& out) {
  // Uses the written name, which can differ from the one shown: the star's outline is saved as
  // outlineWidth, and readParameter looks for that.
  for (std::int32_t i = 0; i < mCount; ++i)
    out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='%s' id='0' value='%.2f'", getName(),
                          mInfo[i].written, double(mParams[i]));
}

bool AM_TableShape::readParameter(const char* name, std::int32_t /*id*/, const char* value) {
  for (std::int32_t i = 0; i < mCount; ++i) {
    if (std::strcmp(name, mInfo[i].written) == 0) {
      // Kept as read, without the table's range, so painting has to cope with the number.
      AM_STD::sscanfArgs(value, "%f", &mParams[i]);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Star

namespace {

// The limit of 23 edges fits the paint buffer: at most 10 points a corner and 10 an edge make 460
// of 600. Text can ask for more edges, so getOutline checks the count itself.
constexpr AM_TableShape::ParamInfo kStarParams[AM_ShapeStar::kParams] = {
    {"minAngle", "minAngle", -360, 360, 1}, {"maxAngle", "maxAngle", -360, 360, 1},
    {"numEdges", "numEdges", 3, 23, 1},     {"cornerRadius", "cornerRadius", 0, 50, 1},
    {"edgeBow", "edgeBow", 0, 100, 1},      {"outline", "outlineWidth", 0, 100, 1}};
constexpr float kStarDefaults[AM_ShapeStar::kParams] = {0, 0, 5, 0, 0, 0};

}  // namespace

AM_ShapeStar::AM_ShapeStar(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_TableShape(registry, themeId, "star shape", 2, kStarParams, kStarDefaults, kParams) {
  setDefaultName("Star Shape");
}

std::int32_t AM_ShapeStar::getOutline(AM_Point* points, const AM_Rect& rect, float value,
                                      std::int32_t capacity) {
  if (!points) return 0;
  const std::int32_t N = truncToInt(mParams[kNumEdges]);
  if (N < 1 || N > capacity) return 0;
  const double R = rect.width * 0.5;
  const AM_Point centre = centreOf(rect);
  const double rotation = lerp(mParams[kMinAngle], mParams[kMaxAngle], value);
  double c = R * mParams[kCornerRadius] / 100.0;
  // b widens the corner arcs beyond what a regular polygon needs. With N = 5 a corner turns 72
  // degrees; edgeBow 50 makes b 1.5 and the turn 108, and the edges bend inward to make up the
  // difference.
  const double b = 1.0 + double(mParams[kEdgeBow]) * 0.002 * N;
  const double g = b * 360.0 / N;
  // Points per corner grow with the arc, up to 10. R 100 and cornerRadius 5 without bow give c =
  // 5, k = 5 and a step of 18 degrees, so the points span the whole turn of 72. Below 2 points the
  // corner is a single vertex.
  std::int32_t k = truncToInt(c * b);
  double step = 0.0;
  if (k > 10) {
    k = 10;
    step = g / 9.0;
  } else if (k >= 2) {
    step = g / double(k - 1);
  }
  const bool round = k >= 2;
  if (!round) c = 0.0;
  // Bowed edges start from the ends of the corner arcs, so with sharp corners edgeBow has no
  // effect.
  const bool bowed = round && b > 1.0;
  // Worked out before a point is written, so an outline that does not fit leaves the buffer
  // untouched. 5 edges with k = 5 need 25 points, or 50 when bowed.
  const std::int64_t count = !round ? N : (bowed ? 2LL * k * N : std::int64_t(k) * N);
  if (count >= capacity) return 0;

  auto direction = [](double degrees) {
    const double a = degrees * kRoundDegreesToRadians;
    return AM_Point{float(std::cos(a)), float(std::sin(a))};
  };
  auto at = [&](AM_Point from, double degrees, double distance) {
    const AM_Point d = direction(degrees);
    return AM_Point{float(from.x + d.x * distance), float(from.y + d.y * distance)};
  };
  auto vertexDirection = [&](std::int32_t i) { return double(i) * 360.0 / N + rotation; };
  // The first point of corner i (where the arc of its corner starts).
  auto cornerPoint = [&](std::int32_t i, std::int32_t j) {
    const double theta = vertexDirection(i);
    // The arc's centre sits c inside the circle of radius R, so a rounded corner still reaches R
    // at its middle. The arc runs from g / 2 before the vertex direction to g / 2 after it.
    return at(at(centre, theta, R - c), theta - g * 0.5 + j * step, c);
  };

  std::int32_t n = 0;
  for (std::int32_t i = 0; i < N; ++i) {
    const double theta = vertexDirection(i);
    if (!round) {
      points[n++] = at(centre, theta, R);
      continue;
    }
    for (std::int32_t j = 0; j < k; ++j) points[n++] = cornerPoint(i, j);
    if (!bowed) continue;
    // The edge arc: centred where the line through the corner centre and the corner's last point
    // meets the line from the shape's centre along the edge's middle, from the corner's last
    // point to the next corner's first point.
    const AM_Point cornerCentre = at(centre, theta, R - c);
    const AM_Point last = points[n - 1];
    // Computed rather than read from points, since the next corner is usually not written yet; the
    // remainder leads from the last corner back to corner 0.
    const AM_Point first = cornerPoint((i + 1) % N, 0);
    const AM_Point middle = at(centre, theta + 180.0 / N, R);
    AM_Point e;
    // Without a meeting point the edge becomes k evenly spaced points on the straight line, both
    // ends left out, so the total still matches count.
    if (intersectSegments(cornerCentre, last, centre, middle, e) == 0) {
      for (std::int32_t j = 0; j < k; ++j) {
        const float t = float(j + 1) / float(k + 1);
        points[n++] = {lerp(last.x, first.x, t), lerp(last.y, first.y, t)};
      }
      continue;
    }
    const double radius = std::hypot(double(last.x) - e.x, double(last.y) - e.y);
    const double a0 = std::atan2(double(last.y) - e.y, double(last.x) - e.x);
    // Brought within half a turn so that the arc takes the short way round: from 170 to -170
    // degrees the raw difference is -340, which becomes 20.
    double sweep = std::atan2(double(first.y) - e.y, double(first.x) - e.x) - a0;
    while (sweep > 3.14159265358979323846) sweep -= 2.0 * 3.14159265358979323846;
    while (sweep < -3.14159265358979323846) sweep += 2.0 * 3.14159265358979323846;
    for (std::int32_t j = 0; j < k; ++j) {
      const double a = a0 + sweep * double(j) / double(k - 1);
      points[n++] = {float(e.x + std::cos(a) * radius), float(e.y + std::sin(a) * radius)};
    }
  }
  return n;
}

void AM_ShapeStar::paint(AM_Context* context, const AM_Rect& rect, float value, float /*angle*/,
                         float alpha, AM_Colour* fill, AM_Colour* /*second*/) {
  if (!context) return;
  AM_Point points[kPoints + 1];
  const std::int32_t count = getOutline(points, rect, value, kPoints);
  if (count == 0) return;
  {
    // The inner block ends before the outline is stroked, because the destructor may reset the
    // context's paint colour to black.
    AM_ShapeAlpha colours(context, alpha);
    if (colours.visible()) {
      if (AM_Colour* colour = colours.use(fill ? fill : mColours[0])) {
        context->setPaintColour(colour);
        context->fillPolygon(points, count);
      }
    }
  }
  // The outline ignores alpha and the second colour, so it is stroked even where alpha 0
  // suppresses the fill. Its width is passed as it stands and does not grow with the rectangle.
  if (mColours[1]) {
    context->setPaintColour(mColours[1]);
    context->strokePolyline(points, count, mParams[kOutlineWidth], true);
  }
}
