#pragma once
// The effect graphics of stack layers: an image layer that shows one filters everything its
// folder's context already holds below it, whatever the layer's bounds.
//
//   "blur"  AM_View_StackBlur  smears the target all four ways with the strength Blur x 0.01
//                              ("Blur" 0..100)
//   "hsv"   AM_View_StackHSV   shifts the target's hue by Hue degrees and its saturation and
//                              value by Saturation x 0.01 and Value x 0.01 ("Hue" -180..180,
//                              "Saturation" and "Value" -100..100)
//
// Their look properties follow those of every graphic; the HSV effect's own "Hue" and
// "Saturation" take the place of the adjustments of those names, so that each name in its lines
// means one setting.
//
// Thread: [editor].
#include <cstdint>

#include "AM_Graphic.h"

class AM_View_StackBlur : public AM_Graphic {
 public:
  // Named "Blur <instance number>".
  AM_View_StackBlur(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "blur"; }
  std::int32_t propertyCount() const override { return kAdjustmentProperties + 1; }
  AM_View_Property* propertyAt(std::int32_t index) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  float blur() const { return mBlur; }

 private:
  float mBlur = 0.0f;
  AM_View_Property mProperty;
};

class AM_View_StackHSV : public AM_Graphic {
 public:
  // Named "HSV <instance number>".
  AM_View_StackHSV(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  const char* getTypeName() const override { return "hsv"; }
  // Exposure, Offset, Gamma, then Hue, Saturation and Value of the effect.
  std::int32_t propertyCount() const override { return 6; }
  AM_View_Property* propertyAt(std::int32_t index) override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  float hue() const { return mShift[0]; }
  float saturation() const { return mShift[1]; }
  float value() const { return mShift[2]; }

 private:
  float mShift[3] = {};
  AM_View_Property mProperties[3];
};
