#pragma once
// AM_ViewLight ("ViewLight"): an invisible point or area light for the lit primitives of a scene
// pane. The pane adds it to its drawing context's light list before the primitives draw; a
// primitive shading a point asks each light for the direction and strength arriving there, and
// the light ray-tests the scene's other primitives for shadows.
//
// Position: (x|x| + centre x, y|y| + centre y, z|z|), so x, y and z move the light by their
// signed squares from the control's centre. size exactly 1 casts hard shadows; any other size
// soft ones, whose penumbra widens with size squared. fallOff is kept and edited for the GUI
// description only: nothing lights by it.
//
//   CONTROL type='ViewLight' name='Key' bounds='0 0 128 32' parent='Scene'
//   PROPERTY control='Key' name='z' id='0' value='6'
//
// Thread: [editor].
#include <cstdint>

#include "AM_SceneObjects.h"
#include "AM_ViewControl.h"

class AM_ViewLight : public AM_ViewControl, public AM_IViewLight {
 public:
  static constexpr std::int32_t kPropertyCount = 8;

  static const AM_ControlTraits kTraits;

  AM_ViewLight(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // The whole scene: moving the light changes every primitive's shading.
  const AM_Rect& getDrawBounds() const override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  // Colour (the "Light" slot, else "white") and softness factor 2^-softness.
  void prepare(AM_Context& context) override;
  // Hard shadows at size 1, soft ones otherwise.
  bool illuminate(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                  AM_Vec3& direction, float& intensity) override;
  // Dark as soon as another primitive lies between the light and the point.
  bool illuminateHard(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                      AM_Vec3& direction, float& intensity);
  // Four samples at the corners of a square of side 2 size^2 around the light.
  bool illuminateArea(AM_Context& context, const AM_IViewPrimitive* lit, AM_Vec3 point,
                      AM_Vec3& direction, float& intensity);
  float softnessFactor() const override { return mSoftnessFactor; }
  float specularity() const override { return mSpecularity; }
  void lightColour(float rgba[4]) const override;

  AM_Vec3 position() const;

 private:
  float mX = 0.0f, mY = 0.0f, mZ = 0.0f;
  float mFallOff = 1.0f;
  float mBrightness = 1.0f;
  float mSpecularity = 1.0f;
  float mSoftness = 1.0f;
  float mSize = 1.0f;
  float mSoftnessFactor = 0.5f;
  float mColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  AM_View_Property mProperties[kPropertyCount];
};
