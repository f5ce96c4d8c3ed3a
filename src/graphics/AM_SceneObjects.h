#pragma once
// The lights and lit 3-D primitives of a pane, as the drawing context keeps them: the context
// holds up to 32 lights and 256 primitives for the objects of one scene, calls prepare once when
// one is added, and lets them read each other back (a primitive shades itself from the lights,
// a light casts shadows by testing the primitives). The view layer's light and primitive
// controls implement these; they meet only here, so neither library includes the other.
//
// Scene space: x and y are editor units (the controls' coordinates), z points towards the
// viewer; the camera looks along (0, 0, -1).
//
// Thread: [editor].
#include <cmath>

class AM_Context;

struct AM_Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline AM_Vec3 operator+(AM_Vec3 a, AM_Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline AM_Vec3 operator-(AM_Vec3 a, AM_Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline AM_Vec3 operator*(AM_Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(AM_Vec3 a, AM_Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float lengthSquared(AM_Vec3 a) { return dot(a, a); }
// The unit vector of a; a zero vector stays zero.
inline AM_Vec3 normalised(AM_Vec3 a) {
  const float n = std::sqrt(dot(a, a));
  return n > 0.0f ? a * (1.0f / n) : a;
}

// What a primitive's ray test reports besides hit or miss.
struct AM_RayResult {
  // The hit point, or where the ray passes closest when it misses.
  AM_Vec3 point;
  AM_Vec3 normal;
  // How far the ray passes outside the surface (negative when it goes through).
  float clearance = 10000.0f;
};

class AM_IViewPrimitive;

class AM_IViewLight {
 public:
  virtual ~AM_IViewLight() = default;
  // Resolves the light's colour and intensity for drawing into the context.
  virtual void prepare(AM_Context& context) = 0;
  // The light arriving at a point of the lit primitive: the unit direction from the light towards
  // the point and the intensity, after the shadows the context's other primitives cast. False:
  // the point gets nothing from this light.
  virtual bool illuminate(AM_Context& /*context*/, const AM_IViewPrimitive* /*lit*/,
                          AM_Vec3 /*point*/, AM_Vec3& /*direction*/, float& /*intensity*/) {
    return false;
  }
  // The highlight's exponent factor, the specular strength and the colour (r, g, b, a in 0..1).
  virtual float softnessFactor() const { return 1.0f; }
  virtual float specularity() const { return 0.0f; }
  virtual void lightColour(float /*rgba*/[4]) const {}
};

class AM_IViewPrimitive {
 public:
  virtual ~AM_IViewPrimitive() = default;
  // Resolves the primitive's colours and geometry for drawing into the context.
  virtual void prepare(AM_Context& context) = 0;
  // A ray from the origin along the unit direction: true when it hits the primitive.
  virtual bool rayTest(AM_Vec3 /*origin*/, AM_Vec3 /*direction*/, AM_RayResult& /*result*/) {
    return false;
  }
};
