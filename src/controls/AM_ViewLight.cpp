/*
 * Places a light in a scene and works out how much of it reaches a point, and from which
 * direction. prepare() turns the edited colour and softness into cached values that lightColour()
 * and softnessFactor() hand out, so it has to run again after either is edited. Position,
 * brightness and size are read from the fields on each query instead. The shadow tests all walk
 * the context's primitive list, leaving out the lit primitive so that it does not shadow itself,
 * and a false result means that no light arrives.
 */
#include "AM_ViewLight.h"

#include <algorithm>
#include <cmath>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_IViewParts.h"
#include "AM_SceneControl.h"
#include "AM_ViewMessages.h"

namespace {

const char kLightColourSlots[1][32] = {"Light"};

// Keeps the sign that a plain square would lose: -3 gives -9, 0.5 gives 0.25, so small values move
// the light finely and large ones far.
float signedSquare(float v) { return v * std::fabs(v); }

// Whether some primitive of the scene other than the lit one blocks the ray from the origin
// along the unit direction before it has gone the squared distance.
bool blocked(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 origin, AM_Vec3 direction,
             float distanceSquared) {
  for (std::int32_t i = 0; i < context.primitiveCount(); ++i) {
    AM_IViewPrimitive* other = context.primitiveAt(i);
    if (!other || other == lit) continue;
    AM_RayResult hit;
    // Both sides are squared, which saves a root. A hit beyond the point casts no shadow on it.
    if (other->rayTest(origin, direction, hit) &&
        lengthSquared(hit.point - origin) < distanceSquared)
      return true;
  }
  return false;
}

}  // namespace

const AM_ControlTraits AM_ViewLight::kTraits{.typeName = "ViewLight",
                                             .designMenuOrder = 370,
                                             .defaultWidth = 128,
                                             .defaultHeight = 32,
                                             .colourSlots = kLightColourSlots,
                                             .messageFlags = AM_ViewMessage::kKindLightOrPrimitive};

AM_ViewLight::AM_ViewLight(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  using P = AM_View_Property;
  // The descriptors hold the addresses of the fields, so these must live as long as the table.
  mProperties[0] = P::makeFloat("x", &mX, -100, 100, 0, 1);
  mProperties[1] = P::makeFloat("y", &mY, -100, 100, 0, 1);
  mProperties[2] = P::makeFloat("z", &mZ, -100, 100, 0, 1);
  mProperties[3] = P::makeFloat("brightness", &mBrightness, 0, 100, 1, 0.01f);
  mProperties[4] = P::makeFloat("fallOff", &mFallOff, 0, 1, 1, 0.01f);
  mProperties[5] = P::makeFloat("specularity", &mSpecularity, 0, 1, 1, 0.01f);
  mProperties[6] = P::makeFloat("softness", &mSoftness, 0, 10, 1, 0.01f);
  mProperties[7] = P::makeFloat("size", &mSize, 1, 100, 1, 0.01f);
}

const AM_Rect& AM_ViewLight::getDrawBounds() const { return AM_SceneControl::coveredArea(*this); }

bool AM_ViewLight::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                          std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A command taken here counts as handled and does not reach the base class.
  if (AM_SceneControl::takesWithoutAction(ownerTag, chosen)) return true;
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_ViewLight::prepare(AM_Context& /*context*/) {
  // Slot 0 is the "Light" entry of kLightColourSlots; with no colour at all the light is opaque
  // white.
  const AM_Colour* colour = colourOr(0, "white");
  if (colour) {
    colour->getRGBAf(mColour);
  } else {
    std::fill(mColour, mColour + 4, 1.0f);
  }
  // Softness 0 gives 1, 1 gives 0.5 and 3 gives 0.125.
  mSoftnessFactor = 1.0f / std::exp2(mSoftness);
}

void AM_ViewLight::lightColour(float rgba[4]) const { std::copy(mColour, mColour + 4, rgba); }

// With bounds 0 0 128 32 and x -3, y 2, z 6 the light is at (55, 20, 36).
AM_Vec3 AM_ViewLight::position() const {
  return {signedSquare(mX) + mBounds.x + mBounds.width / 2,
          signedSquare(mY) + mBounds.y + mBounds.height / 2, signedSquare(mZ)};
}

bool AM_ViewLight::illuminate(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                              AM_Vec3& direction, float& intensity) {
  if (mSize == 1.0f) return illuminateHard(context, lit, point, direction, intensity);
  const AM_Vec3 light = position();
  const AM_Vec3 d = point - light;
  const float distanceSquared = lengthSquared(d);
  // A point at the light itself has no direction to be lit from (nor has one at no finite
  // distance).
  if (!(distanceSquared > 0.0f) || std::isinf(distanceSquared)) return false;
  const AM_Vec3 toPoint = normalised(d);
  // The closest pass of a ray towards the point by a primitive in front of it, and how far from
  // the light that primitive lies.
  float best = 1000.0f;
  // With no occluder the distance ratio below stays 1.
  float nearest = distanceSquared;
  for (std::int32_t i = 0; i < context.primitiveCount(); ++i) {
    AM_IViewPrimitive* other = context.primitiveAt(i);
    if (!other || other == lit) continue;
    AM_RayResult hit;
    // The result is not tested, because a primitive the ray narrowly misses still dims the light
    // through its clearance.
    other->rayTest(light, toPoint, hit);
    const float h = lengthSquared(hit.point - light);
    // The smallest clearance wins, not the primitive closest to the light.
    if (distanceSquared > h && hit.clearance < best) {
      best = hit.clearance;
      nearest = h;
    }
  }
  float u;
  if (nearest > 0.0f) {
    // Size 2, clearance 0.5, squared distances 100 to the point and 25 to the occluder: 0.5 / 4 *
    // 100 / 25 = 0.5, which gives 0.75 of the brightness.
    u = best / (mSize * mSize) * distanceSquared / nearest;
  } else {
    u = best > 0.0f ? 1.0f : (best < 0.0f ? -1.0f : 0.0f);  // the occluder sits on the light
  }
  u = std::clamp(u, -1.0f, 1.0f);
  // Maps -1..1 to none..full brightness; a ray that just grazes (u = 0) gets half.
  intensity = (u + 1.0f) * mBrightness * 0.5f;
  direction = normalised(toPoint);
  return intensity != 0.0f;
}

bool AM_ViewLight::illuminateHard(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                                  AM_Vec3& direction, float& intensity) {
  const AM_Vec3 light = position();
  const AM_Vec3 d = point - light;
  const float distanceSquared = lengthSquared(d);
  // Written as a negated comparison so that a NaN distance is refused too.
  if (!(distanceSquared > 0.0f) || std::isinf(distanceSquared)) return false;
  const AM_Vec3 toPoint = normalised(d);
  if (blocked(context, lit, light, toPoint, distanceSquared)) return false;
  direction = toPoint;
  intensity = mBrightness;
  return true;
}

bool AM_ViewLight::illuminateArea(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                                  AM_Vec3& direction, float& intensity) {
  static constexpr AM_Vec3 kCorners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  const AM_Vec3 light = position();
  // Size 2 puts the corners 4 units out along x and y, in the light's own z plane.
  const float spread = mSize * mSize;
  float sum = 0.0f;
  AM_Vec3 directions;
  for (const AM_Vec3& corner : kCorners) {
    const AM_Vec3 sample = light + corner * spread;
    const AM_Vec3 d = point - sample;
    const float distanceSquared = lengthSquared(d);
    // A skipped corner still counts in the quarter below, as a dark one.
    if (!(distanceSquared > 0.0f) || std::isinf(distanceSquared)) continue;
    const AM_Vec3 toPoint = normalised(d);
    if (blocked(context, lit, sample, toPoint, distanceSquared)) continue;
    sum += mBrightness;
    directions = directions + toPoint;
  }
  if (sum == 0.0f) return false;
  direction = normalised(directions);
  // Three clear corners at brightness 2 sum to 6 and give 1.5.
  intensity = sum * 0.25f;
  return true;
}
