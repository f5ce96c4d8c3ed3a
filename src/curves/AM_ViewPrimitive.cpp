/*
 * Casts one vertical ray per pixel against a sphere, cylinder or box and writes the lit colour
 * into an offscreen buffer. render narrows the work to the pixels over the shape; for each one
 * rayTest picks the shape's test, and the hit point and normal go to shade, which sums the
 * context's lights. prepare has to run first, and again after a change of bounds, colours or
 * properties, because the tests and shade read the geometry and colours it caches. The cylinder
 * and box tests take a shortcut for camera rays and a general path for slanted ones.
 */
#include "AM_ViewPrimitive.h"

#include <algorithm>
#include <cmath>

#include "AM_BlendModes.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_SceneControl.h"
#include "AM_ViewMessages.h"

namespace {

const std::uint32_t kContinuous[] = {1};
const ParameterPortDescription kPrimitivePorts[] = {{0, "Value", 1, kContinuous}};
// The order has to match ColourSlot, because prepare fetches and stores the colours by slot
// number.
const char kPrimitiveColourSlots[4][32] = {"Diffuse", "Specular", "Ambient", "Reflection"};
const char kPrimitiveGraphicSlots[2][32] = {"Shape", "ReflectionMap"};

// A camera ray starts at z 1000 and runs towards smaller z, so its ray parameter is 1000 minus the
// height: a top face at z 10 is met at 990.
constexpr AM_Vec3 kCameraDirection{0.0f, 0.0f, -1.0f};
constexpr float kCameraDepth = 1000.0f;
// How far along its direction a shadow ray is tested against a box.
constexpr float kSegmentLength = 4000.0f;

// Exact comparison is enough because render passes kCameraDirection unchanged; a nearly vertical
// ray takes the general path.
bool isCameraRay(AM_Vec3 d) { return d.x == 0.0f && d.y == 0.0f && d.z == -1.0f; }

float horizontalDistanceSquared(AM_Vec3 a, AM_Vec3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// Where the ray meets the plane z = level, and at which ray parameter: a ray along the plane
// uses its origin.
AM_Vec3 meetPlane(AM_Vec3 o, AM_Vec3 d, float level, float& parameter) {
  if (std::fabs(d.z) >= 0.001f) {
    parameter = (level - o.z) / d.z;
    return {o.x + parameter * d.x, o.y + parameter * d.y, level};
  }
  parameter = 0.0f;
  return o;
}

// A colour channel as a byte; a channel that is not a number (from a hostile look property)
// is black.
std::uint8_t toByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // Rounds to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128.
  return std::uint8_t(std::floor(v * 255.0f + 0.5f));
}

// The pixels [first, end) of a context side of that many pixels that the control range
// [low, high] covers at the scale and origin.
void pixelSpan(float low, float high, float scale, float origin, std::int32_t pixels,
               std::int32_t& first, std::int32_t& end) {
  // Low 10 and high 20.2 at scale 2 and origin 0 give a = 20 and b = 41 + 1 = 42, so pixels 20 to
  // 41 are cast. The extra 1 is there because end is exclusive.
  const double a = std::floor(double(low) * scale + origin);
  const double b = std::ceil(double(high) * scale + origin) + 1.0;
  // The clamp comes before the conversion, since converting a double outside the integer's range
  // is undefined.
  first = a > 0.0 ? (a < double(pixels) ? std::int32_t(a) : pixels) : 0;
  end = b > 0.0 ? (b < double(pixels) ? std::int32_t(b) : pixels) : 0;
  // If just one limit is not a number, the other could still leave a long span from 0, so both are
  // reset to an empty one.
  if (std::isnan(a) || std::isnan(b)) first = end = 0;
}

}  // namespace

const AM_ControlTraits AM_ViewPrimitive::kTraits{
    .typeName = "ViewPrimitive",
    .designMenuOrder = 360,
    .defaultWidth = 128,
    .defaultHeight = 32,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kPrimitivePorts,
    .colourSlots = kPrimitiveColourSlots,
    .graphicSlots = kPrimitiveGraphicSlots,
    .messageFlags = AM_ViewMessage::kKindLightOrPrimitive};

AM_ViewPrimitive::AM_ViewPrimitive(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  using P = AM_View_Property;
  // Each entry takes the address of a member, so an edit lands in this object directly, while
  // values derived from it stay as they are until prepare runs again.
  mProperties[0] = P::makeFloat("specular", &mSpecular, 0, 100, 50, 1);
  mProperties[1] = P::makeFloat("specDepth", &mSpecDepth, 0, 1, 0.1f, 0.01f);
  mProperties[2] = P::makeFloat("ambient", &mAmbient, 0, 1, 0.8f, 0.01f);
  mProperties[3] = P::makeFloat("diffuse", &mDiffuse, 0, 1, 0.1f, 0.01f);
  mProperties[4] = P::makeFloat("reflection", &mReflection, 0, 1, 0, 0.01f);
  mProperties[5] = P::makeInt("baseShape", &mBaseShape, 0, 3, 0);
  mProperties[6] = P::makeInt("capStyle", &mCapStyle, 0, 2, 0);
  mProperties[7] = P::makeFloat("radius", &mRadius, 0.2f, 10, 1, 0.1f);
  mProperties[8] = P::makeFloat("bevel", &mBevel, 0, 1, 0.1f, 0.01f);
  mProperties[9] = P::makeFloat("extrusion", &mExtrusion, 0, 100, 10, 1);
  mProperties[10] = P::makeFloat("extent1", &mExtent1, 0.1f, 1, 0.5f, 0.01f);
  mProperties[11] = P::makeFloat("extent2", &mExtent2, 0.1f, 1, 0.4f, 0.01f);
  mProperties[12] = P::makeBool("parent bounds", &mParentBounds, true);
  mProperties[13] = P::makeFloat("anisotropy_density", &mAnisotropyDensity, 0.1f, 4, 1, 0.01f);
  mProperties[14] = P::makeFloat("anisotropy_height", &mAnisotropyHeight, 0, 2, 1, 0.01f);
}

const AM_Rect& AM_ViewPrimitive::getDrawBounds() const {
  return AM_SceneControl::coveredArea(*this);
}

bool AM_ViewPrimitive::mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) { return false; }

bool AM_ViewPrimitive::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Commands claimed by the scene helper end here and never reach the base class.
  if (AM_SceneControl::takesWithoutAction(ownerTag, chosen)) return true;
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_ViewPrimitive::prepare(AM_Context& /*context*/) {
  const AM_Colour* diffuse = colourOr(kDiffuse, "white");
  if (diffuse) {
    diffuse->getRGBAf(mColours[kDiffuse]);
  } else {
    std::fill(mColours[kDiffuse], mColours[kDiffuse] + 4, 1.0f);
  }
  // The diffuse slot has to be filled before this loop, because an empty specular, ambient or
  // reflection slot copies it.
  for (std::int32_t slot = kSpecular; slot <= kReflection; ++slot) {
    if (const AM_Colour* c = getColour(slot)) {
      c->getRGBAf(mColours[slot]);
    } else {
      std::copy(mColours[kDiffuse], mColours[kDiffuse] + 4, mColours[slot]);
    }
  }
  // The square makes highlights tighten quickly: specular 5 gives 2 x 2 = 4, specular 50 gives 20
  // x 20 = 400.
  mExponentFactor = (mSpecular * 0.4f) * (mSpecular * 0.4f);
  const float w = mBounds.width, h = mBounds.height;
  mWidth = w;
  mCentre = {mBounds.x + w / 2, mBounds.y + h / 2, mExtrusion};
  mBevelWidth = w * 0.2f * mBevel;
  // Extents are fractions of the full size measured from the centre, so 0.5 reaches the edge of
  // the bounds and 1 goes half a width or height beyond it on each side.
  mBoxMin = {mCentre.x - w * mExtent1, mCentre.y - h * mExtent2, 0.0f};
  mBoxMax = {mCentre.x + w * mExtent1, mCentre.y + h * mExtent2, mExtrusion};
}

AM_Vec3 AM_ViewPrimitive::capNormal(AM_Vec3 point) const {
  const AM_Vec3 d = point - mCentre;
  if (mCapStyle == kDome) {
    const float r = mRadius * mWidth;
    // The normal is that of a sphere of radius r around the centre. With r = 50 and a point 30 to
    // the right, s = 2500 - 900 = 1600 and the normal is (0.6, 0, 0.8). Beyond r the cap falls
    // through to the flat normal.
    const float s = r * r - lengthSquared(d);
    if (s >= 0.0f) return normalised({d.x, d.y, std::sqrt(s)});
  } else if (mCapStyle == kRipple) {
    const float distance = std::sqrt(lengthSquared(d));
    // The centre itself has no radial direction: the ripple's crest faces the viewer there.
    if (!(distance > 0.0f)) return {0.0f, 0.0f, 1.0f};
    const float g = distance * mAnisotropyDensity;
    // Dividing by the distance makes the sideways part exactly sin(g) long, whatever the radius.
    // Where g is a quarter turn and the height is 1, both parts are 1 and the normal leans 45
    // degrees.
    const float lean = std::sin(g) / distance;
    return normalised(
        {d.x * lean, d.y * lean, mAnisotropyHeight * std::cos(g) + mAnisotropyHeight});
  }
  return {0.0f, 0.0f, 1.0f};
}

bool AM_ViewPrimitive::rayTest(AM_Vec3 origin, AM_Vec3 direction, AM_RayResult& result) {
  if (mBaseShape == kCylinder) return rayTestCylinder(origin, direction, result);
  if (mBaseShape == kBox) return rayTestBox(origin, direction, result);
  return rayTestSphere(origin, direction, result);
}

bool AM_ViewPrimitive::rayTestSphere(AM_Vec3 o, AM_Vec3 d, AM_RayResult& result) const {
  const float r = mRadius * mWidth;
  const float dd = dot(d, d);
  if (!(dd > 0.0f)) return false;
  // The ray parameter of the point nearest the centre; dividing by dd keeps it right for a
  // direction of any length.
  const float u = dot(mCentre - o, d) / dd;
  const AM_Vec3 closest = o + d * u;
  const float distance = std::sqrt(lengthSquared(mCentre - closest));
  result.clearance = distance - r;
  if (distance > r) {
    result.point = closest;
    return false;
  }
  // Steps back from the nearest point by half the chord, which is a distance only if d has unit
  // length. With r = 5 and distance 3 the step is 4.
  result.point = closest - d * std::sqrt(r * r - distance * distance);
  result.normal = normalised(result.point - mCentre);
  return true;
}

bool AM_ViewPrimitive::rayTestCylinder(AM_Vec3 o, AM_Vec3 d, AM_RayResult& result) const {
  const float a = mExtent2 * mWidth;
  const float top = mCentre.z;
  // Seen from the camera only the top disc matters, so the side and the bottom are not tested.
  // Point and clearance are filled in on a miss too.
  if (isCameraRay(d)) {
    float m = 0.0f;
    const AM_Vec3 p = meetPlane(o, d, top, m);
    const float h2 = horizontalDistanceSquared(p, mCentre);
    result.point = p;
    result.clearance = std::sqrt(h2) - a;
    if (!(h2 < a * a)) return false;
    result.normal = capNormal(p);
    return true;
  }
  // Closest approach of the ray to the axis, the vertical line through the top's centre.
  const AM_Vec3 c{mCentre.x, mCentre.y, top};
  const AM_Vec3 w = o - c;
  // The axis direction is (0, 0, 1), so its dot products reduce to z components. Heights along the
  // axis, f and later t, count from the top's centre, not from z 0.
  const float aa = dot(d, d), b = d.z, e = dot(w, d), f = w.z;
  const float den = aa - b * b;
  float s = 0.0f, t = 0.0f;
  // den is the squared horizontal length of d. Near zero the ray runs parallel to the axis, and
  // the general solution would divide by almost nothing.
  if (den >= 0.001f) {
    s = (f * b - e) / den;
    t = (f * aa - e * b) / den;
  } else {
    t = b > 1.0f ? e / b : f;
  }
  const AM_Vec3 offAxis = w + d * s - AM_Vec3{0.0f, 0.0f, t};
  const float distance = std::sqrt(lengthSquared(offAxis));
  result.clearance = distance - a;
  const AM_Vec3 closest = o + d * s;

  if (std::fabs(d.z) < 0.001f && o.z != top) {
    // Level with the planes: only the side wall can be met.
    result.point = closest;
    // The solid part of the axis runs from t = -top at the bottom to 0 at the top: with an
    // extrusion of 10, a ray at z 4 has t = -6 and can meet the wall.
    if (t >= -top && t <= 0.0f) {
      if (!(distance < a)) return false;
      result.point = closest - d * std::sqrt(a * a - distance * distance);
      result.normal = normalised({result.point.x - c.x, result.point.y - c.y, 0.0f});
      return true;
    }
    result.clearance = t < -top ? std::max(-(top + t), distance) : distance;
    return false;
  }

  float t1 = 0.0f, t2 = 0.0f;
  const AM_Vec3 p1 = meetPlane(o, d, top, t1);
  const AM_Vec3 p2 = meetPlane(o, d, 0.0f, t2);
  // A falling ray can enter only through the top disc and a rising one only through the bottom, so
  // the sign of d.z selects the cap.
  if (horizontalDistanceSquared(p1, c) < a * a && d.z < 0.0f) {
    result.point = p1;
    result.normal = {0.0f, 0.0f, 1.0f};
    if (s < t1 && result.clearance != 0.0f) result.clearance = std::sqrt(lengthSquared(p1 - c)) - a;
    return true;
  }
  if (horizontalDistanceSquared(p2, c) < a * a && d.z > 0.0f) {
    result.point = p2;
    result.normal = {0.0f, 0.0f, -1.0f};
    const AM_Vec3 bottom{c.x, c.y, 0.0f};
    if (s < t2 && result.clearance != 0.0f)
      result.clearance = std::sqrt(lengthSquared(p2 - bottom)) - a;
    return true;
  }
  if (s > std::min(t1, t2) && s < std::max(t1, t2) && distance - a < 0.0f) {
    // Through the side wall: report where the ray enters it, so no caller reads a stale point.
    const float hx = d.x, hy = d.y, wx = w.x, wy = w.y;
    const float hh = hx * hx + hy * hy;
    AM_Vec3 entry = closest;
    if (hh > 0.0f) {
      // Solves the circle equation in x and y for the smaller root, the entry. With wx = 13, hx =
      // -1 and a = 5, half is -13 and root is 169 - 144 = 25, so the parameter is 13 - 5 = 8 and
      // the ray enters at x = 5 from the axis. The max below absorbs a root rounded just under
      // zero.
      const float half = (wx * hx + wy * hy) / hh;
      const float root = half * half - (wx * wx + wy * wy - a * a) / hh;
      entry = o + d * (-half - std::sqrt(std::max(root, 0.0f)));
    }
    result.point = entry;
    result.normal = normalised({entry.x - c.x, entry.y - c.y, 0.0f});
    return true;
  }
  result.clearance = 10000.0f;
  return false;
}

bool AM_ViewPrimitive::rayTestBox(AM_Vec3 o, AM_Vec3 d, AM_RayResult& result) const {
  const AM_Vec3 lo = mBoxMin, hi = mBoxMax;
  if (isCameraRay(d)) {
    if (!(o.x > lo.x && o.x < hi.x && o.y > lo.y && o.y < hi.y)) {
      result.clearance = 100.0f;
      return false;
    }
    const AM_Vec3 p{o.x, o.y, mExtrusion};
    AM_Vec3 n = capNormal(p);
    const float e = mBevelWidth;
    if (e > 0.0f) {
      // Within the bevel the normal tilts outwards in proportion to the distance from the edge.
      // With a bevel 10 wide, a point 4 from the left edge has f = 0.4, so x becomes -0.6 and z
      // 0.4 before normalising.
      if (p.x - lo.x < e) {
        const float f = (p.x - lo.x) / e;
        n.x = f - 1.0f;
        n.z = f;
      }
      if (hi.x - p.x < e) {
        const float f = (hi.x - p.x) / e;
        n.x = 1.0f - f;
        n.z = f;
      }
      if (p.y - lo.y < e) {
        const float f = (p.y - lo.y) / e;
        // The y edges multiply z instead of replacing it, so at a corner both slopes count: 0.4
        // from x and 0.5 from y leave 0.2.
        n.z *= f;
        n.y = f - 1.0f;
      }
      if (hi.y - p.y < e) {
        const float f = (hi.y - p.y) / e;
        n.z *= f;
        n.y = 1.0f - f;
      }
      if (n.z != 1.0f) n = normalised(n);
    }
    result.point = p;
    result.normal = n;
    result.clearance = -100.0f;
    return true;
  }
  const AM_Vec3 end = o + d * kSegmentLength;
  // A miss reports the segment's far end: nothing there stands between a light and the scene.
  result.point = end;
  result.clearance = 100.0f;
  const float os[3] = {o.x, o.y, o.z}, es[3] = {end.x, end.y, end.z};
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int axis = 0; axis < 3; ++axis) {
    // If both ends lie beyond the same side on one axis, the segment cannot touch the box.
    if ((os[axis] < los[axis] && es[axis] < los[axis]) ||
        (os[axis] > his[axis] && es[axis] > his[axis]))
      return false;
  }
  // An origin inside the box has no entry face, so it counts as a hit at the origin with a zero
  // normal.
  if (o.x > lo.x && o.x < hi.x && o.y > lo.y && o.y < hi.y && o.z > lo.z && o.z < hi.z) {
    result.point = o;
    result.normal = {};
    result.clearance = -100.0f;
    return true;
  }
  // The faces turned towards the segment, z first, then x, then y.
  for (int axis : {2, 0, 1}) {
    const float span = es[axis] - os[axis];
    // A segment parallel to this pair of faces cannot cross them, and the division below would be
    // by zero.
    if (span == 0.0f) continue;
    const bool towardsSmaller = span < 0.0f;
    const float plane = towardsSmaller ? his[axis] : los[axis];
    // The fraction of the segment at which the face's plane is met: from z 100 to z -100 with the
    // top at 10, k = -90 / -200 = 0.45. Outside 0 to 1 the plane is not reached.
    const float k = (plane - os[axis]) / span;
    if (k < 0.0f || k > 1.0f) continue;
    const float p[3] = {os[0] + k * (es[0] - os[0]), os[1] + k * (es[1] - os[1]),
                        os[2] + k * (es[2] - os[2])};
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    if (!(p[u] > los[u] && p[u] < his[u] && p[v] > los[v] && p[v] < his[v])) continue;
    float n[3] = {0.0f, 0.0f, 0.0f};
    // The normal points back against the segment: a ray running towards smaller values meets the
    // upper face, whose normal is positive.
    n[axis] = towardsSmaller ? 1.0f : -1.0f;
    result.point = {p[0], p[1], p[2]};
    result.normal = {n[0], n[1], n[2]};
    result.clearance = -100.0f;
    return true;
  }
  return false;
}

AM_Vec3 AM_ViewPrimitive::shade(AM_Context& context, AM_Vec3 view, AM_Vec3 point, AM_Vec3 normal) {
  const float* ambient = mColours[kAmbient];
  const float* diffuse = mColours[kDiffuse];
  const float* specular = mColours[kSpecular];
  AM_Vec3 c{mAmbient * ambient[0], mAmbient * ambient[1], mAmbient * ambient[2]};
  for (std::int32_t i = 0; i < context.lightCount(); ++i) {
    AM_IViewLight* light = context.lightAt(i);
    AM_Vec3 l;
    float intensity = 0.0f;
    // A light that reports no illumination for this point adds neither diffuse nor highlight.
    if (!light || !light->illuminate(context, this, point, l, intensity)) continue;
    float col[4];
    light->lightColour(col);
    const float k = intensity * col[3];
    // l runs from the light towards the surface, hence the minus sign; a face turned away gives a
    // negative m and adds nothing.
    const float m = -dot(normal, l) * diffuse[3] * mDiffuse;
    if (m > 0.0f) {
      const float f = m * mDiffuse * k;
      c = c + AM_Vec3{f * col[0] * diffuse[0], f * col[1] * diffuse[1], f * col[2] * diffuse[2]};
    }
    // l and view both run towards the surface, so their sum points into it and is negated below as
    // well.
    const AM_Vec3 halfway = normalised(l + view);
    const float q = -dot(halfway, normal);
    if (q > 0.0f) {
      const float e = light->softnessFactor() * mExponentFactor;
      const float f = light->specularity() * std::pow(q, e) * k * specular[3];
      c = c + AM_Vec3{f * col[0] * specular[0], f * col[1] * specular[1], f * col[2] * specular[2]};
    }
  }
  return c;
}

void AM_ViewPrimitive::render(AM_Context* context) {
  if (!context) return;
  if (!context->buffer()) {
    AM_STD::debugPrintf("but not offscreen...");
    return;
  }
  // The scale is a divisor further down, so zero or a negative one is replaced by 1.
  const float scale = context->getScale() > 0.0f ? context->getScale() : 1.0f;
  const float ox = context->originX(), oy = context->originY();
  std::uint8_t* pixels = context->buffer();
  const std::int32_t stride = context->stride();
  // Only the pixels over the shape's extent can be hit: the others are not cast.
  AM_Vec3 low = mBoxMin, high = mBoxMax;
  // Spheres and cylinders do not use the prepared box; only x and y of these corners count, so z
  // is left at the centre.
  if (mBaseShape != kBox) {
    const float r = (mBaseShape == kCylinder ? mExtent2 : mRadius) * mWidth;
    low = mCentre - AM_Vec3{r, r, 0.0f};
    high = mCentre + AM_Vec3{r, r, 0.0f};
  }
  std::int32_t firstColumn, endColumn, firstRow, endRow;
  pixelSpan(low.x, high.x, scale, ox, context->width(), firstColumn, endColumn);
  pixelSpan(low.y, high.y, scale, oy, context->height(), firstRow, endRow);
  for (std::int32_t i = firstRow; i < endRow; ++i) {
    // The stride counts pixels, not bytes, hence the factor 4.
    std::uint8_t* row = pixels + std::size_t(i) * std::size_t(stride) * 4;
    for (std::int32_t j = firstColumn; j < endColumn; ++j) {
      // The ray through the pixel's position in control coordinates.
      const AM_Vec3 origin{(float(j) - ox) / scale, (float(i) - oy) / scale, kCameraDepth};
      AM_RayResult hit;
      if (!rayTest(origin, kCameraDirection, hit)) continue;
      const AM_Vec3 c = shade(*context, kCameraDirection, hit.point, hit.normal);
      // Packed with blue in the lowest byte, then green, red and a full alpha.
      const std::uint32_t colour = std::uint32_t(toByte(c.z)) | std::uint32_t(toByte(c.y)) << 8 |
                                   std::uint32_t(toByte(c.x)) << 16 | 0xFF000000u;
      blendPixelWithMode(row + std::size_t(j) * 4, colour, kBlendNormal);
    }
  }
}
