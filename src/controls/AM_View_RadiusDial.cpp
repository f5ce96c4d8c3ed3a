/*
 * Maps an angle and a radius to the place of a ball graphic, and pointer movement back to the two
 * values. placeGraphic does the forward mapping for drawing and for the hit test at the press;
 * mouseDrag holds its inverse, so the two must change together. A press chooses between dragging
 * the ball and turning the angle alone, and mBallDrag keeps that choice until the release. The
 * timer polls the meter parameters and feeds changes through setParameterValue, the same way the
 * other values reach the fields that draw reads.
 */
#include "AM_View_RadiusDial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AM_ControlGeometry.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

using namespace knob_common;

namespace {

const std::uint32_t kRadiusDialValueTypes[] = {k_float, 2};
const std::uint32_t kRadiusDialMeterTypes[] = {k_meter};
const ParameterPortDescription kRadiusDialPorts[] = {
    {0, "RadiusDial Angle", 2, kRadiusDialValueTypes},
    {1, "RadiusDial Radius", 2, kRadiusDialValueTypes},
    {2, "RadiusDial AngleMeter", 1, kRadiusDialMeterTypes},
    {3, "RadiusDial RadiusMeter", 1, kRadiusDialMeterTypes}};
const char kRadiusDialGraphicSlots[3][32] = {"RadiusDialBackground", "RadiusDialBall",
                                             "RadiusDialMeter"};
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The knobs' wheel steps up to a span of 190; wider angle spans step by 3, above 320 by 4.
float angleSensitivity(float span) {
  // The wider limit has to be tested first: a span of 360 steps by 4 and one of 200 by 3.
  if (span > 320) return 4;
  if (span > 190) return 3;
  return wheelStepForRange(span);
}

}  // namespace

const AM_ControlTraits AM_View_RadiusDial::kTraits{.typeName = "RadiusDial",
                                                   .designMenuOrder = 420,
                                                   .defaultWidth = 64,
                                                   .defaultHeight = 64,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kRadiusDialPorts,
                                                   .graphicSlots = kRadiusDialGraphicSlots,
                                                   .inTimerChain = true};

AM_View_RadiusDial::AM_View_RadiusDial(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

// Keeps copies of the limits for the geometry and the drag. A null parameter leaves the last
// copies in place, and the base class is called in either case.
void AM_View_RadiusDial::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (parameter && port == kAngle) {
    mAngleMin = parameter->minValue;
    mAngleMax = parameter->maxValue;
    mAngleDefault = parameter->defaultValue;
    mSensitivity = angleSensitivity(mAngleMax - mAngleMin);
  } else if (parameter && port == kRadius) {
    mRadiusMin = parameter->minValue;
    mRadiusMax = parameter->maxValue;
    mRadiusDefault = parameter->defaultValue;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_RadiusDial::setParameterValue(std::int32_t port, void* value) {
  if (value && port >= 0 && port < 4) {
    const float v = *static_cast<const float*>(value);
    // The order must match the port numbers kAngle, kRadius, kAngleMeter and kRadiusMeter, since
    // the port is the index.
    float* fields[] = {&mAngle, &mRadius, &mAngleMeter, &mRadiusMeter};
    *fields[port] = v;
  }
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_RadiusDial::timer() {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  const struct {
    std::int32_t port;
    float shown, threshold;
  } meters[] = {{kAngleMeter, mAngleMeter, 0.01f}, {kRadiusMeter, mRadiusMeter, 1.0f}};
  for (const auto& m : meters) {
    const ParameterInfo* p = getParamInfo(m.port);
    if (!p) continue;
    const auto* now = static_cast<const float*>(provider->getParameterValuePointer(p->ParamID));
    // The shown value is the one last stored by setParameterValue, so small changes add up until
    // they pass the threshold. The negated comparison also skips NaN.
    if (!now || !(std::fabs(*now - m.shown) > m.threshold)) continue;
    float v = *now;
    setParameterValue(m.port, &v);
  }
}

float AM_View_RadiusDial::wrapAngle(float angle) const {
  const float span = mAngleMax - mAngleMin;
  if (!std::isfinite(angle)) return mAngleMin;
  // An empty or reversed range has no turn to wrap by.
  if (!(span > 0))
    return std::clamp(angle, std::min(mAngleMin, mAngleMax), std::max(mAngleMin, mAngleMax));
  // One step instead of a loop of subtractions: any distance wraps at once.
  float t = std::fmod(angle - mAngleMin, span);
  // fmod keeps the sign of its first argument, so an angle below the minimum leaves a negative
  // rest. In a range of 0 to 100, -10 becomes 90, and 100 itself wraps to 0.
  if (t < 0) t += span;
  const float wrapped = mAngleMin + t;
  // Guards against the float sum rounding past the maximum.
  return wrapped > mAngleMax ? mAngleMax : wrapped;
}

AM_Rect AM_View_RadiusDial::placeGraphic(float gw, float gh, float angle, float radius) const {
  const float cx = (mBounds.width - gw) * 0.5f + mBounds.x;
  const float cy = (mBounds.height - gh) * 0.5f + mBounds.y;
  // At full radius the graphic's side just reaches the edge of the bounds. A dial 64 wide with a
  // ball of 16 has 24 pixels of room, so radius 50 of 100 puts the ball 12 from the centre.
  const float d = mRadiusMax != 0 ? (mBounds.width - gw) * 0.5f * radius / mRadiusMax : 0.0f;
  const float span = mAngleMax - mAngleMin;
  const double turn = span != 0 ? double(angle - mAngleMin) / span : 0.0;
  // The middle of the range gives pi - pi / 4, or 135 degrees clockwise from the top, which is the
  // lower right.
  const double theta = turn * kTwoPi - std::numbers::pi / 4;
  return AM_Rect{cx + float(std::sin(theta) * d), cy - float(std::cos(theta) * d), gw, gh};
}

bool AM_View_RadiusDial::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mLast = point;
  mDrag.press(point);
  if (modifiers & kModContext) {
    if (!mViewMan) return false;
    viewParts()->menus().beginMenu(this, point, 0);
    buildParameterMenu(0);
    addAssignMenu(0);
    viewParts()->menus().showMenu();
    return false;
  }
  AM_Graphic* ball = getGraphic(kBall);
  if (ball) {
    // The same placement as in draw, so the ball is caught where it is seen.
    const AM_Rect r = placeGraphic(ball->getWidth(), ball->getHeight(), mAngle, mRadius);
    if (rectContainsPoint(r, point)) {
      mBallDrag = true;
      mBallCentre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
      return true;
    }
  }
  // Without a ball graphic, too, the press turns the angle, starting from the current one.
  mBallDrag = false;
  mDrag.begin(mAngle, false);
  // The value goes out with the first change: a press alone changes nothing.
  return true;
}

void AM_View_RadiusDial::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  AM_Graphic* ball = getGraphic(kBall);
  if (mBallDrag && ball) {
    // The centre follows the pointer without being held inside the dial. Past the rim the radius
    // stays at its maximum, and the ball moves inwards again only once the pointer has come back.
    mBallCentre.x += point.x - mLast.x;
    mBallCentre.y += point.y - mLast.y;
    mLast = point;
    const double dx = double(mBounds.x) + mBounds.width * 0.5 - mBallCentre.x;
    const double dy = double(mBounds.y) + mBounds.height * 0.5 - mBallCentre.y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    // A ball as wide as the dial has no room to move: radius 0, never a division by zero.
    const double room = (double(mBounds.width) - ball->getWidth()) * 0.5;
    float radius = room > 0 ? float(std::min<double>(mRadiusMax * dist / room, mRadiusMax)) : 0.0f;
    if (!std::isfinite(radius)) radius = 0.0f;
    // The inverse of the turn in placeGraphic, with dx and dy pointing from the ball to the dial's
    // centre. A ball straight above gives atan2 = 0 and a turn of 0.125, one to the right gives
    // 0.375. The result runs from -0.375 to 0.625, and wrapAngle brings the negative part into the
    // range.
    const double turn = -(std::atan2(dx, dy) / kTwoPi - 0.125);
    float angle = wrapAngle(float(mAngleMin + turn * (double(mAngleMax) - mAngleMin)));
    setValue(kAngle, &angle);
    setValue(kRadius, &radius);
    return;
  }
  mLast = point;
  float angle = wrapAngle(mDrag.valueAt(point, {0.5f, mSensitivity}));
  if (angle != mAngle) setValue(kAngle, &angle);
}

void AM_View_RadiusDial::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // The release counts as one last movement, so mBallDrag may only be cleared after it.
  mouseDrag(point, modifiers);
  mBallDrag = false;
}

void AM_View_RadiusDial::draw(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* g = getGraphic(kBackground)) g->paint(context, mBounds, 1.0f);
  // The meter is painted before the ball, so the ball stays on top where they overlap.
  if (AM_Graphic* g = getGraphic(kMeter))
    g->paint(context, placeGraphic(g->getWidth(), g->getHeight(), mAngleMeter, mRadiusMeter), 1.0f);
  if (AM_Graphic* g = getGraphic(kBall))
    g->paint(context, placeGraphic(g->getWidth(), g->getHeight(), mAngle, mRadius), 1.0f);
}
