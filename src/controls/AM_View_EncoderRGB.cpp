/*
 * Draws a button, round or as a rectangular pad, in a colour read from three parameter values, and
 * turns clicks and wheel steps into button and position values. The colour arrives through
 * setParameterValue and is also polled by timer, which repaints on a difference. A press sends 1
 * and ends in release, which sends 0; mouseUp and the timer's countdown both lead there. A latch
 * holds the button down until a further click. The position is kept and sent but not drawn.
 */
#include "AM_View_EncoderRGB.h"

#include <cmath>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;
using namespace knob_common;

namespace {

const std::uint32_t kEncoderRGBIntTypes[] = {k_int};
const std::uint32_t kEncoderRGBMeterTypes[] = {k_meter};
const ParameterPortDescription kEncoderRGBPorts[] = {
    {0, "EncoderRGB Position", 1, kEncoderRGBIntTypes},
    {1, "EncoderRGB R", 1, kEncoderRGBMeterTypes},
    {2, "EncoderRGB G", 1, kEncoderRGBMeterTypes},
    {3, "EncoderRGB B", 1, kEncoderRGBMeterTypes},
    {4, "EncoderRGB Button", 1, kEncoderRGBIntTypes}};
const char kEncoderRGBGraphicSlots[1][32] = {"EncoderRGBBackground"};

}  // namespace

const AM_ControlTraits AM_View_EncoderRGB::kTraits{.typeName = "EncoderRGB",
                                                   .designMenuOrder = 130,
                                                   .defaultWidth = 64,
                                                   .defaultHeight = 64,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kEncoderRGBPorts,
                                                   .graphicSlots = kEncoderRGBGraphicSlots,
                                                   .inTimerChain = true};

AM_View_EncoderRGB::AM_View_EncoderRGB(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  mPadModeProperty = AM_View_Property::makeBool("Pad Mode", &mPadMode, false);
}

AM_View_Property* AM_View_EncoderRGB::propertyAt(std::int32_t index) {
  return index == 0 ? &mPadModeProperty : nullptr;
}

void AM_View_EncoderRGB::setParameterValue(std::int32_t port, void* value) {
  if (value) {
    const float v = *static_cast<const float*>(value);
    if (port == kPosition && std::isfinite(v))
      mPosition = std::int32_t(std::fmod(std::floor(double(v) + 0.5), 1e9));
    else if (port >= kRed && port <= kBlue)
      (port == kRed ? mRed : port == kGreen ? mGreen : mBlue) = v;
  }
  AM_ViewControl::setParameterValue(port, value);
}

bool AM_View_EncoderRGB::queryCursor(const AM_Point& /*point*/) {
  debugPrintf("NO");
  return false;
}

// --- pointer and timer ----------------------------------------------------------------------

bool AM_View_EncoderRGB::mouseDown(const AM_Point& /*point*/, std::uint32_t modifiers) {
  if (mLatched) {
    // The click that ends a latch: its release lets the button go.
    mLatched = false;
    return true;
  }
  mPressed = true;
  // A latched press starts no countdown; a plain one does, so it ends after kReleaseTicks timer
  // calls even if no mouseUp arrives.
  if (modifiers & kModContext)
    mLatched = true;
  else
    mReleaseCountdown = kReleaseTicks;
  float on = 1.0f;
  setValue(kButton, &on);
  invalidate();
  return mLatched;
}

void AM_View_EncoderRGB::release() {
  // This lets the mouseUp of the latching click pass without letting the button go.
  if (mLatched) return;
  mPressed = false;
  float off = 0.0f;
  setValue(kButton, &off);
  invalidate();
}

void AM_View_EncoderRGB::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  release();
}

// Whole steps only: from 23 a delta of 2.7 counts as 2 and gives 1; from 0 a delta of -1 gives 23.
bool AM_View_EncoderRGB::mouseWheel(float delta, std::uint32_t /*modifiers*/) {
  if (!std::isfinite(delta)) return true;
  // Brought into 0..23 by whole turns at once, whatever the delta.
  const double turned = std::fmod(double(mPosition) + std::trunc(double(delta)), kDetents);
  mPosition = std::int32_t(turned < 0 ? turned + kDetents : turned);
  debugPrintf("AM_View_EncoderRGB::mouseWheel %f", double(mPosition));
  float v = float(mPosition);
  setValue(kPosition, &v);
  return true;
}

void AM_View_EncoderRGB::timer() {
  // Counted down before the provider check, so a press also ends without a view interface.
  if (mReleaseCountdown > 0) {
    if (mReleaseCountdown-- == 1) release();
  }
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  bool changed = false;
  // Indexed by port - kRed, so the order must match the ports.
  float* components[] = {&mRed, &mGreen, &mBlue};
  for (std::int32_t port = kRed; port <= kBlue; ++port) {
    const ParameterInfo* p = getParamInfo(port);
    if (!p) continue;
    const auto* now = static_cast<const float*>(provider->getParameterValuePointer(p->ParamID));
    float& shown = *components[port - kRed];
    if (now && *now != shown) {
      shown = *now;
      changed = true;
    }
  }
  if (changed) invalidate();
}

void AM_View_EncoderRGB::draw(AM_Context* context) {
  if (!context) return;
  const float x = mBounds.x, y = mBounds.y, w = mBounds.width, h = mBounds.height;
  if (AM_Graphic* back = getGraphic(0)) back->paint(context, mBounds, 1.0f);
  context->setPaintRGBA(mRed, mGreen, mBlue, 1.0f);
  if (!mPadMode) {
    const AM_Point centre{x + w / 2, y + h / 2};
    const float r = 0.45f * w;
    if (mPressed)
      context->fillCircle(centre, r);
    else
      context->strokeCircle(centre, r - 3, 6);
    return;
  }
  if (mPressed) {
    context->fillRect(mBounds);
    return;
  }
  const AM_Rect inset2{x + 2, y + 2, w - 4, h - 4};
  context->strokeRect(inset2, 4);
  context->setPaintRGBA(mRed, mGreen, mBlue, 0.3f);
  context->fillRect(inset2);
  // A second translucent layer over the first: with ordinary blending the middle reaches 1 - 0.7 *
  // 0.7 = 0.51 opacity, the rim 0.3.
  context->fillRect(AM_Rect{x + 4, y + 4, w - 8, h - 8});
}
