// The input routing's own state and its parts that need nothing of the editor: see
// AM_ViewInputRouter.h.
#include "AM_ViewInputRouter.h"

#include <cmath>
#include <vector>

#include "AM_ControlGeometry.h"
#include "AM_ControlWalk.h"
#include "AM_ViewArchiveReceiver.h"
#include "AM_ViewControl.h"

AM_ViewInputRouter::AM_ViewInputRouter() = default;
AM_ViewInputRouter::~AM_ViewInputRouter() = default;

// With origin 10, scale 2 and inverse scale 0.5, a window x of 310 becomes 150. The caller must
// keep the two scales reciprocal.
AM_Point AM_ViewInputRouter::toGui(const AM_Point& point, float scale, float inverseScale) const {
  float x = point.x - mOriginX, y = point.y - mOriginY;
  if (scale != 1.0f) {
    x *= inverseScale;
    y *= inverseScale;
  }
  return {std::round(x), std::round(y)};
}

void AM_ViewInputRouter::releaseWheel() {
  if (!mWheelCapture) return;
  AM_ViewControl* control = mWheelCapture;
  // Cleared before the call, so code reached from endWheelGesture finds no holder and cannot end
  // the gesture twice.
  mWheelCapture = nullptr;
  control->endWheelGesture();
}

void AM_ViewInputRouter::countDownWheelCapture() {
  // Without a holder the count stays put; after captureWheel sets 20 steps, the twentieth call
  // releases.
  if (mWheelCapture && --mWheelCaptureSteps <= 0) releaseWheel();
}

void AM_ViewInputRouter::trackHover(AM_ViewControl* control, const AM_Point& point) {
  mHoverX = point.x;
  mHoverY = point.y;
  if (control == mHoverControl) {
    if (control && mHoverWanted) control->mouseHover(point);
    return;
  }
  // The old control hears its exit before the new one is entered; one that declined hover on entry
  // gets neither mouseHover nor mouseExited.
  if (mHoverControl && mHoverWanted) mHoverControl->mouseExited();
  mHoverControl = control;
  mHoverWanted = control ? control->mouseEntered(point) : false;
}

void AM_ViewInputRouter::rememberParameter(const ParameterInfo* parameter) {
  if (!parameter) return;
  mRecentParameters[mRecentCount % kRecentParameters] = parameter;
  ++mRecentCount;
}

const ParameterInfo* AM_ViewInputRouter::recentParameter(std::int32_t n) const {
  if (n < 1 || n > kRecentParameters || n > mRecentCount) return nullptr;
  // After 12 presses the newest sits at (12 - 1) % 10 = 1 and the tenth newest at (12 - 10) % 10 =
  // 2; the two oldest were overwritten.
  return mRecentParameters[(mRecentCount - n) % kRecentParameters];
}

AM_ViewControl* AM_ViewInputRouter::nearestInDirection(AM_ViewControl& root, AM_ViewControl& focus,
                                                       std::int32_t key) {
  if (!mNavAnchor) mNavAnchor = &focus;
  const bool horizontal = key == kKeyLeft || key == kKeyRight;
  const std::int32_t direction = key == kKeyLeft ? 1 : key == kKeyRight ? 3 : key == kKeyUp ? 2 : 4;
  // Left and right share an axis, as do up and down, so reversing keeps the anchor. Direction 0
  // matches neither and forces a new one.
  const bool keep = horizontal ? (mNavDirection == 1 || mNavDirection == 3)
                               : (mNavDirection == 2 || mNavDirection == 4);
  if (!keep) {
    mNavAnchor = &focus;
    mNavDirection = direction;
  }
  const AM_Rect& a = mNavAnchor->bounds();
  const AM_Rect& c = focus.bounds();
  // The band starts at the focus but takes its breadth from the anchor: an anchor at y 100 with
  // height 40 gives left and right a band from y 90 to 150.
  AM_Rect band{};
  switch (key) {
    case kKeyLeft:
      band = {c.x - 1000.0f, a.y - a.height / 4.0f, 1000.0f, 1.5f * a.height};
      break;
    case kKeyRight:
      band = {c.x + c.width, a.y - a.height / 4.0f, 1000.0f, 1.5f * a.height};
      break;
    case kKeyUp:
      band = {a.x - a.width / 4.0f, c.y - 1000.0f, 1.5f * a.width, 1000.0f};
      break;
    default:
      band = {a.x - a.width / 4.0f, c.y + c.height, 1.5f * a.width, 1000.0f};
      break;
  }
  // Depth first over the tree (the children of an invisible control are skipped).
  const AM_Point from = centreOf(c);
  AM_ViewControl* best = nullptr;
  float bestDistance = 0.0f;
  forEachControlFrom(&root, [&](AM_ViewControl* node) {
    if (!node->isVisible(true)) return false;
    if (node == &focus || !node->acceptsKeyControl()) return true;
    const AM_Point centre = centreOf(node->bounds());
    if (!rectContainsPoint(band, centre)) return true;
    const float dx = centre.x - from.x, dy = centre.y - from.y;
    // The squared distance orders candidates as the true one would; on a tie the first one met
    // stays.
    const float distance = dx * dx + dy * dy;
    if (!best || distance < bestDistance) {
      best = node;
      bestDistance = distance;
    }
    return true;
  });
  if (!best) return nullptr;
  AM_ViewControl* target = root.getControlInPoint(centreOf(best->bounds()), false, nullptr);
  // The hit test may find nothing at that centre; the nearest control itself is then the answer.
  return target ? target : best;
}

void AM_ViewInputRouter::setDropReceiver(std::unique_ptr<AM_ViewArchiveReceiver> receiver) {
  mDropReceiver = std::move(receiver);
}

void AM_ViewInputRouter::forget(const AM_ViewControl* control) {
  if (mFocus == control) {
    mFocus = nullptr;
    mTracking = false;
  }
  if (mNavAnchor == control) mNavAnchor = nullptr;
  if (mKeyFallback == control) mKeyFallback = nullptr;
  if (mWheelCapture == control) mWheelCapture = nullptr;
  if (mHoverControl == control) mHoverControl = nullptr;
}

void AM_ViewInputRouter::forgetIf(const std::function<bool(const AM_ViewControl*)>& inside) {
  // The predicate is also called with null for pointers that are not set, so it must accept that.
  if (inside(mFocus)) mFocus = nullptr;
  if (inside(mNavAnchor)) mNavAnchor = nullptr;
  if (mTracking && !mFocus) mTracking = false;
  // The fallback may be an object that is no control; the cast then passes null to the predicate.
  if (inside(dynamic_cast<AM_ViewControl*>(mKeyFallback))) mKeyFallback = nullptr;
  if (inside(mWheelCapture)) mWheelCapture = nullptr;
  if (inside(mHoverControl)) mHoverControl = nullptr;
}
