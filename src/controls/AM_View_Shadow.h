#pragma once
// AM_View_Shadow ("Shadow"): highlight, shade and drop shadow of the parent pane's picture, all
// made from its alpha channel. The relief mask is the alpha smoothed towards a direction (the
// angle for the highlight, the opposite one for the shade) by "depth" and "softness"; where the
// mask falls below 255 the "Highlight" colour (else the view manager's "white") is blended in by
// the integer part of "highLight", and the colours are darkened by the integer part of "shade".
// The drop shadow is the alpha moved "distance" pixels away from the angle (0: upwards samples,
// so the shadow falls below), blurred by "blur" and scaled by "alpha", put under the content in
// black. "inside" is stored and written but draws nothing. "ParentBounds" (on) makes the
// parent's bounds the area the filter answers for. See AM_View_ImageFilter.h.
//
//   CONTROL type='Shadow' name='Drop' bounds='0 0 128 32' parent='Body'
//   PROPERTY control='Drop' name='distance' id='0' value='4.00'
//
// The mask keeps its bytes between drawings and is made again only when the picture's size
// changes.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_View_ImageFilter.h"
#include "iView_PropertyInterface.h"

class AM_View_Shadow : public AM_View_ImageFilter {
 public:
  static constexpr std::int32_t kPropertyCount = 10;
  // The drop shadow moves at most this many pixels (the property's range is 0..20).
  static constexpr float kMaxDistance = 4096.0f;
  static const AM_ControlTraits kTraits;

  AM_View_Shadow(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Shadow() override;

  const AM_Rect& getDrawBounds() const override;

  // The mask becomes the target's alpha smoothed towards the direction (a fraction of a turn).
  virtual void buildRelief(AM_Context* target, float direction);
  // Forward, backward, downward and upward one-pole passes over the mask with coefficient a,
  // each writing its running value times the gain.
  virtual void blurMask(float coefficient, float gain);
  // Highlight, shade and drop shadow on the target's pixels.
  virtual void paintShadow(AM_Context* target);

  // The mask (width x height bytes of the last target), for tests; null before a paint.
  const std::uint8_t* mask() const { return mMask; }

 protected:
  void applyFilter(AM_Context* drawn) override;
  const AM_Rect& filterBounds() const override { return AM_View_ImageFilter::getDrawBounds(); }

 private:
  // Keeps the mask at the target's size; false when it cannot (no pixels).
  bool sizeMask(const AM_Context* target);
  // One pass over every row of the mask (rightwards or leftwards) or every column (downwards or
  // upwards): the relief smoothing with factor a and softness b, or the blur with coefficient a
  // and gain b. Each line starts from 0.
  void sweepRows(bool rightward, float a, float b, bool blur);
  void sweepColumns(bool downward, float a, float b, bool blur);
  // The highlight (colour blended in) or the shade (darkened) where the relief mask is below 255.
  void paintRelief(AM_Context* target, float strength, bool highlight);

  std::int32_t mMaskWidth = 0;
  std::int32_t mMaskHeight = 0;
  std::uint8_t* mMask = nullptr;  // trackedAlloc
  std::vector<float> mColumns;    // one running value per column of the mask, reused
  float mAngle = 45.0f;
  float mDistance = 3.0f;
  float mBlur = 0.5f;
  float mAlpha = 0.8f;
  float mHighLight = 0.0f;
  float mShade = 0.0f;
  float mDepth = 0.0f;
  float mSoftness = 0.0f;
  bool mInside = false;
  bool mParentBounds = true;
  AM_View_Property mProperties[kPropertyCount];
};
