/*
 * Maps points between curve units and window coordinates through the horizontal zoom window, and
 * takes one design menu item itself before the rest goes to the base.
 */
#include "AM_SplineEditor.h"

#include "AM_IViewParts.h"
#include "AM_ViewMenuItem.h"

namespace {

const std::uint32_t kSplineBlockTypes[] = {4};
const std::uint32_t kSplineFloatTypes[] = {0};
constexpr std::int32_t kDesignAcknowledged = 16;

}  // namespace

const ParameterPortDescription AM_SplineEditor::kPorts[2] = {{0, "Spline", 1, kSplineBlockTypes},
                                                             {1, "ZoomX", 1, kSplineFloatTypes}};
const char AM_SplineEditor::kGraphicNames[1][32] = {"GSwitchBackground"};

bool AM_SplineEditor::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  // The null check comes first because the value is read from the item; a null item goes on to the
  // base.
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag && item->value == kDesignAcknowledged)
    return true;
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

AM_Point AM_SplineEditor::curveToScreen(const AM_Point& p, float length) const {
  if (length == 0.0f) length = curveLength();
  const AM_Rect a = curveArea();
  // With length 2, zoom 0.25 to 0.75 and an area 100 wide at x 10, p.x = 1 gives (0.5 - 0.25) *
  // 200 + 10 = 60.
  const float x = (p.x / length - mZoomStart) * (a.width / (mZoomEnd - mZoomStart)) + a.x;
  return {x, (1.0f - p.y) * a.height + a.y};
}

AM_Point AM_SplineEditor::screenToCurve(const AM_Point& p, float length) const {
  if (length == 0.0f) length = curveLength();
  const AM_Rect a = curveArea();
  // Nothing is clamped: a point outside the area gives values beyond the visible range.
  const float x = ((p.x - a.x) / a.width * (mZoomEnd - mZoomStart) + mZoomStart) * length;
  return {x, 1.0f - (p.y - a.y) / a.height};
}
