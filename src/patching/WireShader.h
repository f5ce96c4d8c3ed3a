#pragma once
// WireShader: the light of a lit ("natural") patch cable, one colour per pixel of its outline
// fill. Brightness follows the distance from the cable's centre line (a round cable) and the
// angle to a light source below the editor at (500, 1240); a highlight runs where the surface
// faces the light. The four look properties of WireLook set the mix.
//
//   WireShader shader(points, n, 0.94f * 3.0f, context.getScale(), look);
//   context.fillPolygon(outline, m, &shader);
//
// Thread: [any]; the points must outlive the fill.
#include <cstdint>

#include "AM_GraphicsTypes.h"
#include "AM_PathShader.h"

class WireShader : public AM_PathShader {
 public:
  // width is the fill width w in editor units; scale the context's (pixels per unit); look the
  // four look properties (WireLook's order), copied.
  WireShader(const AM_Point* points, std::int32_t count, float width, float scale,
             const float look[4]);
  // x, y: pixel centre relative to the context's origin.
  void shade(float x, float y, AM_Colour& colour) override;
  // The same light for an editor point, on r, g, b in place (what shade applies).
  void shadeAt(AM_Point p, float rgb[3]) const;

 private:
  const AM_Point* mPoints;
  std::int32_t mCount;
  float mWidth;
  float mScale;
  float mProperties[4];
};
