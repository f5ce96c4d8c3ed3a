/*
 * Two graphics that draw no shape of their own but alter the pixels their context already holds.
 * Their property records point at their float members, so a changed setting acts at the next paint
 * without any further call. Paint uses nothing but the context, so a layer's opacity, passed as
 * alpha, does not weaken the effect.
 */
#include "AM_View_StackEffects.h"

#include "AM_Context.h"
#include "AM_Format.h"

namespace {

void nameAfterInstance(AM_Graphic& graphic, const char* base) {
  char name[32];
  AM_STD::sprintf(name, "%s %d", base, graphic.instanceNumber());
  graphic.setName(name);
}

}  // namespace

AM_View_StackBlur::AM_View_StackBlur(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Graphic(registry, themeId),
      mProperty(AM_View_Property::makeFloat("Blur", &mBlur, 0, 100, 0, 1)) {
  nameAfterInstance(*this, "Blur");
}

// The blur's own record follows directly behind the inherited ones, which is why propertyCount is
// kAdjustmentProperties + 1.
AM_View_Property* AM_View_StackBlur::propertyAt(std::int32_t index) {
  return index == kAdjustmentProperties ? &mProperty : adjustmentProperty(index);
}

void AM_View_StackBlur::paint(AM_Context* context, const AM_Rect& /*rect*/, float /*value*/,
                              float /*angle*/, float /*alpha*/, AM_Colour* /*fill*/,
                              AM_Colour* /*second*/) {
  if (!context) return;
  // Percent to fraction: a Blur of 50 smears with 0.5 in each direction.
  const float strength = mBlur * 0.01f;
  context->smear(strength, strength, strength, strength);
}

AM_View_StackHSV::AM_View_StackHSV(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Graphic(registry, themeId) {
  nameAfterInstance(*this, "HSV");
  mProperties[0] = AM_View_Property::makeFloat("Hue", &mShift[0], -180, 180, 0, 1);
  mProperties[1] = AM_View_Property::makeFloat("Saturation", &mShift[1], -100, 100, 0, 1);
  mProperties[2] = AM_View_Property::makeFloat("Value", &mShift[2], -100, 100, 0, 1);
}

AM_View_Property* AM_View_StackHSV::propertyAt(std::int32_t index) {
  // Indices 3 to 5 map to mProperties[0] to [2]; 6 or a negative index gives null.
  if (index >= 0 && index < 3) return adjustmentProperty(index);  // Exposure, Offset, Gamma
  return index >= 3 && index < 6 ? &mProperties[index - 3] : nullptr;
}

void AM_View_StackHSV::paint(AM_Context* context, const AM_Rect& /*rect*/, float /*value*/,
                             float /*angle*/, float /*alpha*/, AM_Colour* /*fill*/,
                             AM_Colour* /*second*/) {
  if (!context) return;
  // Hue stays in degrees while the other two become fractions: a Saturation of -50 is passed as
  // -0.5.
  context->shiftPixelsHSV(mShift[0], mShift[1] * 0.01f, mShift[2] * 0.01f);
}
