#pragma once
// AM_PathShader: a per-pixel colour for one polygon fill. The filler hands the shader the pixel
// centre (relative to the context's origin, in pixels) and a colour holding what it would paint
// there; the shader changes r, g and b in place (the coverage keeps the paint colour's alpha).
// The patch cables shade their outline with one; callers make a shader for a fill.
//
// Thread: [editor].
class AM_Colour;

class AM_PathShader {
 public:
  virtual ~AM_PathShader() = default;
  virtual void shade(float x, float y, AM_Colour& colour) = 0;
};
