/*
 * Adjusts the pixels of a pane filter's target through a fixed chain of steps. applyFilter picks
 * the target and hands runOnTarget a lambda that leads to applyStandard, which reads the members
 * bound to the ten properties. A step whose value is neutral is skipped, so its pass over the
 * pixels costs nothing. The order matters: each step works on the result of the one before, and
 * the fade comes last so that it covers the overlay too.
 */
#include "AM_View_StandardFilter.h"

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"

namespace {

const char kStandardFilterColourNames[1][32] = {"Overlay"};

}  // namespace

const AM_ControlTraits AM_View_StandardFilter::kTraits =
    filterTraits("StandardFilter", 380, kStandardFilterColourNames);

// The base class is built before mProperties, so it must not read the entries yet; they are filled
// in the body.
AM_View_StandardFilter::AM_View_StandardFilter(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_ImageFilter(viewMan, bounds, kTraits, mProperties) {
  using P = AM_View_Property;
  mProperties[0] = P::makeFloat("alpha", &mAlpha, 0, 1, 1, 0.01f);
  mProperties[1] = P::makeFloat("brightness", &mBrightness, -1, 1, 0, 0.01f);
  mProperties[2] = P::makeFloat("contrast", &mContrast, -1, 1, 0, 0.01f);
  mProperties[3] = P::makeFloat("gamma", &mGamma, 0, 2, 1, 0.01f);
  mProperties[4] = P::makeFloat("noise", &mNoise, 0, 1, 0, 0.01f);
  mProperties[5] = P::makeFloat("gauss", &mGauss, 1, 10, 1, 0.05f);
  mProperties[6] = P::makeFloat("hue", &mHue, -1, 1, 0, 0.01f);
  mProperties[7] = P::makeFloat("saturation", &mSaturation, -1, 1, 0, 0.01f);
  mProperties[8] = P::makeFloat("value", &mValue, -1, 1, 0, 0.01f);
  mProperties[9] =
      P::makeInt("Colour BlendMode", &mBlendMode, 0, 12, 0, blendModeNames, kBlendModeCount);
}

AM_View_StandardFilter::~AM_View_StandardFilter() = default;

void AM_View_StandardFilter::applyFilter(AM_Context* drawn) {
  runOnTarget(targetFor(drawn, true), "Standard on NULL", "start standard", "finish standard",
              [this](AM_Context* t) { applyStandard(t); });
}

void AM_View_StandardFilter::applyStandard(AM_Context* t) {
  if (mBrightness != 0.0f || mContrast != 0.0f) t->adjustContrast(mBrightness, mContrast);
  if (mGamma != 1.0f) t->applyGamma(mGamma);
  if (mGauss > 1.0f) t->gaussianBlur(mGauss);
  // The seed comes from the position: bounds at x 40, y 20 give 20040, and moving the filter
  // changes the noise.
  if (mNoise > 0.0f) t->addSeededNoise(mNoise, mBounds.y * 1000.0f + mBounds.x);
  // The shift adds to each pixel's saturation and value: 0 leaves them as they are.
  if (mHue != 0.0f || mSaturation != 0.0f || mValue != 0.0f)
    t->shiftPixelsHSV(mHue * 360.0f, mSaturation, mValue);
  if (AM_Colour* overlay = getColour(0)) {
    // The mode belongs to the context, so it is put back before the fade and later drawing.
    const std::int32_t saved = t->getCompositeMode();
    t->setCompositeMode(mBlendMode);
    const AM_Rect& p = getDrawBounds();
    const AM_Point outline[5] = {{p.x, p.y},
                                 {p.x + p.width, p.y},
                                 {p.x + p.width, p.y + p.height},
                                 {p.x, p.y + p.height},
                                 {p.x, p.y}};
    t->fillPolygonWith(outline, 5, overlay);
    AM_STD::debugPrintf("useContext->originX %f", double(t->originX()));
    t->setCompositeMode(saved);
  }
  if (mAlpha < 1.0f) t->fade(mAlpha);
}
