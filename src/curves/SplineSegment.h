#pragma once
// SplineSegment: one cubic Bézier segment of the spline editors' curves, in curve units (x grows
// to the right, y is 0..1 from the bottom of the editor to the top). The ordered spline editor
// keeps its curves as runs of these records in a SplineContainer; the free spline editor and the
// drawing code use the split and the t-for-x solver.
//
//   SplineSegment s;                   // all zeros, type 0 (straight)
//   s.x3 = 0.9f; s.y3 = 0.6f;
//   s.updateControlPoints();           // controls at (0.3, 0.2) and (0.6, 0.4)
//   float t = s.findTForX(0.45f, 0);   // 0.5
//
// The type byte's low 3 bits choose how the controls are kept in shape (kStraight, kShared,
// anything else free within the x range); bit 6 marks the last segment of a curve and bit 7 a
// free container slot. The 16-bit field and the selection byte belong to the container; the
// operations here copy them and never interpret them.
//
// Thread: [editor]; plain values.
#include <cstdint>

#include "AM_GraphicsTypes.h"

struct SplineSegment {
  enum : std::uint8_t {
    kStraight = 0,
    kShared = 1,
    kFree = 2,
    kRuleMask = 0x07,
    kEndOfCurve = 0x40,
    kFreeSlot = 0x80,
  };
  enum : std::uint8_t { kStartSelected = 1, kEndSelected = 2 };

  float x0 = 0, y0 = 0;
  float c1x = 0, c1y = 0;
  float c2x = 0, c2y = 0;
  float x3 = 0, y3 = 0;
  std::uint8_t type = 0;
  std::uint16_t extra = 0;
  std::uint8_t selection = 0;

  bool isEndOfCurve() const { return (type & kEndOfCurve) != 0; }
  bool isFreeSlot() const { return (type & kFreeSlot) != 0; }
  std::uint8_t rule() const { return type & kRuleMask; }

  // Limits y0, c1y, c2y and y3 to 0..1; a value that is not a number stays as it is.
  void clampYToUnit();
  // clampYToUnit, then the type's control-point rule.
  void updateControlPoints();
  // Carries the segment sideways so that it starts at p.x; a new start height moves the first
  // control with it and reshapes the segment.
  void moveStartPoint(const AM_Point& p);
  // De Casteljau split at t; both halves keep the type, the 16-bit field and the selection.
  void splitAt(float t, SplineSegment& first, SplineSegment& second) const;
  // The parameter at which the segment's x equals x, by Newton's method from guess (when above
  // 0) or from the linear estimate; exactly 0 at x0 and 1 at x3; not limited to 0..1. A
  // segment without width, or a flat spot of the x polynomial, answers the current t.
  float findTForX(float x, float guess) const;
  // The point of the curve at t.
  AM_Point pointAt(float t) const;

  AM_CubicSegment cubic() const { return {{x0, y0}, {c1x, c1y}, {c2x, c2y}, {x3, y3}}; }
  void setCubic(const AM_CubicSegment& c);

  // Evaluations of the last findTForX call (1 + Newton updates); read by the editors' start-up
  // self-test for the debug log.
  static std::int32_t lastEvaluationCount();
};

// findTForX over the x of a bare cubic (start, both controls and end x).
float findCubicTForX(float x0, float c1x, float c2x, float x3, float x, float guess);
