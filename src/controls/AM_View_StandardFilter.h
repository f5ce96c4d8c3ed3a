#pragma once
// AM_View_StandardFilter ("StandardFilter"): the pane filter of ordinary image adjustments, in
// this order: brightness and contrast, gamma, a Gaussian blur ("gauss" above 1), seeded noise
// (the same noise for the same place), a hue/saturation/value shift, an overlay of the "Overlay"
// colour over the parent's bounds with the colour blend mode, and a fade ("alpha" below 1). At
// its initial values it changes nothing. See AM_View_ImageFilter.h for where filters work.
//
//   CONTROL type='StandardFilter' name='Dim' bounds='0 0 128 32' parent='Body'
//   PROPERTY control='Dim' name='brightness' id='0' value='-0.20'
//
// Thread: [editor].
#include <cstdint>

#include "AM_View_ImageFilter.h"
#include "iView_PropertyInterface.h"

class AM_View_StandardFilter : public AM_View_ImageFilter {
 public:
  static constexpr std::int32_t kPropertyCount = 10;
  static const AM_ControlTraits kTraits;

  AM_View_StandardFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_StandardFilter() override;

 protected:
  void applyFilter(AM_Context* drawn) override;

 private:
  // The adjustments in their order on a target with pixels.
  void applyStandard(AM_Context* t);

  float mBrightness = 0.0f;
  float mContrast = 0.0f;
  float mGamma = 1.0f;
  float mNoise = 0.0f;
  float mGauss = 1.0f;
  float mHue = 0.0f;
  float mSaturation = 0.0f;
  float mValue = 0.0f;
  float mAlpha = 1.0f;
  std::int32_t mBlendMode = 4;
  AM_View_Property mProperties[kPropertyCount];
};
