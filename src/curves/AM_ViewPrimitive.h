#pragma once
// AM_ViewPrimitive ("ViewPrimitive"): a lit 3-D shape of a scene pane, a sphere, a cylinder or a
// bevelled box, drawn by casting one ray per pixel of the pane's offscreen context and shading
// each hit from the scene's lights (AM_SceneObjects.h). The lights ray-test the scene's other
// primitives for shadows through rayTest. Pixels are written opaque with the "normal" blend mode,
// so of two overlapping primitives the one drawn later wins.
//
// Geometry from the bounds (x, y, w, h): centre (x + w/2, y + h/2, extrusion), the top face at
// z = extrusion; sphere radius radius x w; cylinder radius extent2 x w from z 0 to extrusion; box
// x +- w extent1, y +- h extent2, z 0 .. extrusion, bevelled over bevel x 0.2 w from each edge.
// capStyle gives the top's normal: 0 dome, 1 anisotropic ripple, 2 flat. specDepth, "parent
// bounds", the "Reflection" colour and the graphics are kept for the GUI description only.
//
//   CONTROL type='ViewPrimitive' name='Ball' bounds='10 10 64 64' parent='Scene'
//   PROPERTY control='Ball' name='baseShape' id='0' value='0'
//
// Thread: [editor].
#include <cstdint>

#include "AM_SceneObjects.h"
#include "AM_ViewControl.h"

class AM_ViewPrimitive : public AM_ViewControl, public AM_IViewPrimitive {
 public:
  static constexpr std::int32_t kPropertyCount = 15;
  enum Shape : std::int32_t { kSphere = 0, kCylinder = 1, kBox = 2 };
  enum Cap : std::int32_t { kDome = 0, kRipple = 1, kFlat = 2 };
  enum ColourSlot : std::int32_t { kDiffuse = 0, kSpecular, kAmbient, kReflection };

  static const AM_ControlTraits kTraits;

  AM_ViewPrimitive(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // The whole scene: the primitive's shadows fall on its neighbours.
  const AM_Rect& getDrawBounds() const override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override { render(context); }

  // Colours and geometry from the slots and the bounds.
  void prepare(AM_Context& context) override;
  // By baseShape: 1 cylinder, 2 box, any other a sphere. Camera rays (direction exactly
  // (0, 0, -1)) take shortcuts; others are the lights' shadow rays.
  bool rayTest(AM_Vec3 origin, AM_Vec3 direction, AM_RayResult& result) override;
  bool rayTestSphere(AM_Vec3 origin, AM_Vec3 direction, AM_RayResult& result) const;
  bool rayTestCylinder(AM_Vec3 origin, AM_Vec3 direction, AM_RayResult& result) const;
  bool rayTestBox(AM_Vec3 origin, AM_Vec3 direction, AM_RayResult& result) const;
  // The top face's normal at a surface point by capStyle.
  AM_Vec3 capNormal(AM_Vec3 point) const;
  // Ambient plus, from every light of the context, diffuse and highlight (r, g, b; unclamped).
  AM_Vec3 shade(AM_Context& context, AM_Vec3 view, AM_Vec3 point, AM_Vec3 normal);
  // One ray per pixel of the context's buffer; without a buffer logs "but not offscreen...".
  void render(AM_Context* context);

  void setShape(std::int32_t shape) { mBaseShape = shape; }
  void setCapStyle(std::int32_t style) { mCapStyle = style; }

 private:
  float mSpecular = 5.0f;
  float mSpecDepth = 0.3f;
  float mAmbient = 0.1f;
  float mDiffuse = 0.6f;
  float mReflection = 0.1f;
  std::int32_t mBaseShape = kCylinder;
  std::int32_t mCapStyle = kFlat;
  float mRadius = 0.5f;
  float mBevel = 0.0f;
  float mExtrusion = 10.0f;
  float mExtent1 = 0.5f;
  float mExtent2 = 0.4f;
  bool mParentBounds = false;
  float mAnisotropyDensity = 0.01f;
  float mAnisotropyHeight = 2.0f;
  AM_View_Property mProperties[kPropertyCount];

  // Prepared.
  float mColours[4][4] = {};
  float mExponentFactor = 4.0f;
  AM_Vec3 mCentre;
  float mWidth = 0.0f;
  float mBevelWidth = 0.0f;
  AM_Vec3 mBoxMin, mBoxMax;
};
