/*
 * Shows an attack, decay, sustain and release envelope as a curve with three draggable handles.
 * The state is one fraction from 0 to 1 per port in mShown, from which handlePoint places the
 * handles; hit testing, curve and drawing all build on those positions. Incoming values become
 * fractions in setParameterValue, and drags go the other way through setFraction. mouseDown
 * records the handle, the pointer and the starting fractions, mouseDrag works from that record,
 * and mouseUp drops the handle.
 */
#include "AM_View_AdsrEnvelope.h"

#include <algorithm>
#include <cmath>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_CurveParts.h"
#include "AM_Modifiers.h"
#include "ParameterInfo.h"

namespace {

const ParameterPortDescription kAdsrPorts[] = {{0, "Attack", 1, AM_CurveParts::kFloatTypes},
                                               {1, "Decay", 1, AM_CurveParts::kFloatTypes},
                                               {2, "Sustain", 1, AM_CurveParts::kFloatTypes},
                                               {3, "Release", 1, AM_CurveParts::kFloatTypes},
                                               {4, "FallRise", 1, AM_CurveParts::kFloatTypes}};
const char kAdsrColours[][32] = {"Background", "Border", "Line",
                                 "Fill",       "Handle", "HandleSelected"};

// Points per drawn stage: enough for a smooth bend at 200 %.
constexpr std::int32_t kAdsrStagePoints = 24;

// The bend of a stage drawn from 0 to 1 over t in 0 .. 1: an exponential approach, as the
// envelope's segments run (fast at first, slowing towards the target).
float adsrApproach(float t) {
  // Dividing by the value at t = 1 makes the bend end exactly on its target; halfway through it
  // has already covered about 0.88 of the way.
  constexpr float k = 4.0f;
  return (1.0f - std::exp(-k * t)) / (1.0f - std::exp(-k));
}

}  // namespace

const AM_ControlTraits AM_View_AdsrEnvelope::kTraits{.typeName = "ADSREnvelope",
                                                     .designMenuOrder = 850,
                                                     .defaultWidth = 228,
                                                     .defaultHeight = 68,
                                                     .caption = AM_CaptionPlacement::kCentredBelow,
                                                     .ports = kAdsrPorts,
                                                     .colourSlots = kAdsrColours};

AM_View_AdsrEnvelope::AM_View_AdsrEnvelope(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  // Until the parameters arrive: a plain envelope, so that a new control shows what it is.
  mShown[kAttack] = 0.1f;
  mShown[kDecay] = 0.5f;
  mShown[kSustain] = 0.6f;
  mShown[kRelease] = 0.3f;
  mShown[kFallRise] = 0.5f;
}

float AM_View_AdsrEnvelope::fraction(std::int32_t port) const {
  // An unknown port reads as 0 instead of indexing past the array.
  return port >= 0 && port < kPortCount ? mShown[port] : 0.0f;
}

void AM_View_AdsrEnvelope::setParameterValue(std::int32_t port, void* value) {
  // Without a parameter there is no range to scale by, so the shown fraction stays as it is.
  if (port >= 0 && port < kPortCount && value && mPorts[port].parameter) {
    const ParameterInfo& p = *mPorts[port].parameter;
    const float v = *static_cast<const float*>(value);
    // In a range of 0 to 10, 2.5 becomes 0.25. Equal limits give 0 rather than a division by zero.
    float f = p.maxValue != p.minValue ? (v - p.minValue) / (p.maxValue - p.minValue) : 0.0f;
    if (!(f >= 0.0f)) f = 0.0f;  // NaN too
    f = std::min(f, 1.0f);
    if (f != mShown[port]) {
      mShown[port] = f;
      invalidate();
    }
  }
  // The base class gets the original value in every case, not the clamped fraction.
  AM_ViewControl::setParameterValue(port, value);
}

AM_Rect AM_View_AdsrEnvelope::inner() const {
  // The minimum of 1 keeps the divisions by width and height in mouseDrag away from zero in a tiny
  // control.
  return AM_Rect{mBounds.x + kInset, mBounds.y + kInset, std::max(mBounds.width - 2 * kInset, 1.0f),
                 std::max(mBounds.height - 2 * kInset, 1.0f)};
}

AM_Point AM_View_AdsrEnvelope::handlePoint(std::int32_t handle) const {
  const AM_Rect r = inner();
  // Each stage has up to a quarter of the width and the sustain always takes a full one, so
  // earlier times push later handles along. At width 200 with attack 0.1, decay 0.5 and release
  // 0.3, the handles stand at 5, 5 + 25 = 30 and 30 + 50 + 15 = 95 from the left.
  const float q = r.width * 0.25f;
  const float attackEnd = r.x + q * mShown[kAttack];
  const float bottom = r.y + r.height;
  switch (handle) {
    case kAttackHandle:
      return {attackEnd, r.y};
    case kDecayHandle:
      return {attackEnd + q * mShown[kDecay], bottom - r.height * mShown[kSustain]};
    case kReleaseHandle:
      return {attackEnd + q * mShown[kDecay] + q + q * mShown[kRelease], bottom};
    default:
      return {r.x, bottom};
  }
}

std::int32_t AM_View_AdsrEnvelope::handleAt(const AM_Point& point) const {
  std::int32_t best = kNoHandle;
  // Distances are compared squared, so the search starts from the squared grab radius, and a point
  // farther than that from all handles yields kNoHandle.
  float bestDistance = kGrab * kGrab;
  // Later handles first: where the attack and decay handles meet (both times 0), the decay's,
  // which also carries the sustain level, wins.
  for (std::int32_t h = kReleaseHandle; h >= kAttackHandle; --h) {
    const AM_Point at = handlePoint(h);
    const float dx = point.x - at.x, dy = point.y - at.y;
    const float d = dx * dx + dy * dy;
    if (d <= bestDistance) {
      bestDistance = d;
      best = h;
      if (d == 0.0f) break;
    }
  }
  return best;
}

void AM_View_AdsrEnvelope::setFraction(std::int32_t port, float fraction) {
  const ParameterInfo* p = mPorts[port].parameter;
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  // With no parameter attached the control itself holds the value; otherwise the fraction is
  // turned back into parameter units, the reverse of setParameterValue.
  if (!p) {
    mShown[port] = fraction;
    invalidate();
    return;
  }
  changeValue(port, p->minValue + fraction * (p->maxValue - p->minValue));
}

bool AM_View_AdsrEnvelope::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  mDragged = handleAt(point);
  if (mDragged == kNoHandle) return false;
  mPressAt = point;
  const std::int32_t timePort = mDragged == kAttackHandle  ? kAttack
                                : mDragged == kDecayHandle ? kDecay
                                                           : kRelease;
  // Drags are measured from these values, so a handle grabbed off its centre does not jump to the
  // pointer.
  mPressFraction[0] = mShown[timePort];
  mPressFraction[1] = mShown[kSustain];
  invalidate();
  return true;
}

void AM_View_AdsrEnvelope::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mDragged == kNoHandle) return;
  const AM_Rect r = inner();
  const float fine = modifierHeld(modifiers, AM_Modifier::kShift) ? 0.1f : 1.0f;
  // A quarter of the width is the full range of a time: at width 200, moving 25 to the right adds
  // 0.5.
  const float dx = (point.x - mPressAt.x) * fine / (r.width * 0.25f);
  const std::int32_t timePort = mDragged == kAttackHandle  ? kAttack
                                : mDragged == kDecayHandle ? kDecay
                                                           : kRelease;
  setFraction(timePort, mPressFraction[0] + dx);
  // The decay handle also carries the sustain level. y grows downwards, so moving up raises it,
  // and the full height is the whole range.
  if (mDragged == kDecayHandle)
    setFraction(kSustain, mPressFraction[1] - (point.y - mPressAt.y) * fine / r.height);
}

void AM_View_AdsrEnvelope::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mDragged = kNoHandle;
  invalidate();
}

std::int32_t AM_View_AdsrEnvelope::curvePoints(AM_Point* out, std::int32_t capacity) const {
  const AM_Rect r = inner();
  const float bottom = r.y + r.height;
  const AM_Point start{r.x, bottom};
  const AM_Point peak = handlePoint(kAttackHandle);
  const AM_Point decayEnd = handlePoint(kDecayHandle);
  const AM_Point releaseEnd = handlePoint(kReleaseHandle);
  // The sustain falls or rises by half its distance to the floor or the top at the extremes.
  const float fr = 2.0f * mShown[kFallRise] - 1.0f;
  const float sustain = mShown[kSustain];
  // At sustain 0.6 a FallRise of 1 ends at 0.6 + 0.5 x 0.4 = 0.8, 0.5 stays at 0.6, and 0 ends at
  // 0.6 - 0.5 x 0.6 = 0.3.
  const float held = sustain + 0.5f * fr * (fr > 0.0f ? 1.0f - sustain : sustain);
  const AM_Point sustainEnd{decayEnd.x + r.width * 0.25f, bottom - r.height * held};
  std::int32_t n = 0;
  const auto add = [&](AM_Point p) {
    // Points beyond the capacity are dropped, so the returned count never exceeds it.
    if (n < capacity) out[n++] = p;
  };
  const auto stage = [&](AM_Point from, AM_Point to) {
    // Starts at 1 because the stage's first point is already there as the end of the previous one,
    // or as start.
    for (std::int32_t i = 1; i <= kAdsrStagePoints; ++i) {
      const float t = float(i) / float(kAdsrStagePoints);
      add({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * adsrApproach(t)});
    }
  };
  add(start);
  stage(start, peak);
  stage(peak, decayEnd);
  stage(decayEnd, sustainEnd);
  stage(sustainEnd, releaseEnd);
  return n;
}

void AM_View_AdsrEnvelope::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  AM_ClipScope clip(context, b);
  paintBackdrop(context, b, getColour(kBackground), nullptr, 1.0f);
  // The curve has 4 x 24 + 1 = 97 points; the other two places are for the corners that close the
  // filled area, which is why curvePoints is given a capacity two smaller.
  AM_Point points[4 * kAdsrStagePoints + 3];
  const std::int32_t n = curvePoints(points, 4 * kAdsrStagePoints + 1);
  if (AM_Colour* fill = getColour(kFill)) {
    // The area under the curve, closed along the floor.
    const float bottom = inner().y + inner().height;
    points[n] = AM_Point{points[n - 1].x, bottom};
    points[n + 1] = AM_Point{points[0].x, bottom};
    context->setPaintColour(fill);
    context->fillPolygon(points, n + 2);
  }
  if (AM_Colour* line = getColour(kLine)) {
    context->setPaintColour(line);
    // Only the first n points are stroked, so the closing corners on the floor get no line.
    context->strokePolyline(points, n, 2.0f, false);
  }
  for (std::int32_t h = kAttackHandle; h <= kReleaseHandle; ++h) {
    AM_Colour* colour = getColour(h == mDragged ? kHandleSelected : kHandle);
    if (!colour) continue;
    context->setPaintColour(colour);
    context->fillCircle(handlePoint(h), 3.5f);
  }
  // The frame goes over the curve and the handles.
  paintBackdrop(context, b, nullptr, getColour(kBorder), 1.0f);
}
