#pragma once
// AM_View_BumpFilter ("BumpFilter"): embosses the parent pane's picture from its alpha channel.
// Each pixel's surface normal is the sum of the eight triangle normals of its 3 x 3 alpha
// heights; lit from the upper left, faces towards the light are brightened by "highLight", faces
// away darkened by "shade". The heights are the alphas before the pass (a copy kept between
// drawings), so the emboss stays at the edges. See AM_View_ImageFilter.h.
//
//   CONTROL type='BumpFilter' name='Emboss' bounds='0 0 128 32' parent='Body'
//   PROPERTY control='Emboss' name='shade' id='0' value='2.00'
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_View_ImageFilter.h"
#include "iView_PropertyInterface.h"

class AM_View_BumpFilter : public AM_View_ImageFilter {
 public:
  static constexpr std::int32_t kPropertyCount = 2;
  static const AM_ControlTraits kTraits;

  AM_View_BumpFilter(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_BumpFilter() override;

  // The embossing of a context's pixels (nothing without a buffer).
  virtual void applyBump(AM_Context* target);

 protected:
  void applyFilter(AM_Context* drawn) override;

 private:
  float mHighLight = 1.0f;
  float mShade = 1.0f;
  std::vector<std::uint8_t> mHeights;
  AM_View_Property mProperties[kPropertyCount];
};
