#pragma once
// AM_SplineEditor: the base of the two spline editors (AM_SplineWaveEditor over a
// SplineContainer, AM_UnorderedSplineEditor over a SplineKnotList). It owns what they share:
// their ports and graphic slot, the design menu item they take without action, the look values
// line width and dot radius, the horizontal zoom window, and the mapping between curve units (x
// along a curve of a given length, y 0..1 upwards) and window coordinates over the editor's
// curve area:
//
//   window x = (x / length - zoomStart) * area.width / (zoomEnd - zoomStart) + area.x
//   window y = (1 - y) * area.height + area.y
//
// The ports "Spline" and "ZoomX" are declared for descriptions that bind them; nothing is
// exchanged through them.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_SplineEditor : public AM_ViewControl {
 public:
  static const ParameterPortDescription kPorts[2];
  static const char kGraphicNames[1][32];

  // The design menu is the base's, with nothing of the editor's own; its item of value 16 is
  // taken without action, the rest goes to the base.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  // The part of the bounds the curve is drawn in.
  virtual AM_Rect curveArea() const = 0;
  // Curve units to window coordinates, and back; a length of 0 is the curve's own (curveLength,
  // which may walk the curve: loops over many points pass it once).
  virtual AM_Point curveToScreen(const AM_Point& p, float length) const;
  virtual AM_Point screenToCurve(const AM_Point& p, float length) const;

  float zoomStart() const { return mZoomStart; }
  float zoomEnd() const { return mZoomEnd; }

 protected:
  using AM_ViewControl::AM_ViewControl;

  virtual float curveLength() const = 0;
  float mLineWidth = 3.0f;
  float mDotRadius = 4.0f;
  float mZoomStart = 0.0f, mZoomEnd = 1.0f;
};
