#pragma once
// AM_EQBandShapes: the six band shapes the EQ views draw their curves with. An EQ view does not
// evaluate filters: it draws a stylised equaliser, a polyline of L equally spaced points whose
// vertical offsets are the sum of one shape per band. A shape only adds to the points' y (pixels,
// y grows downwards); the view fills x and a baseline first and runs one shape per band over the
// same points, in band order.
//
//   AM_EQBandShapes shapes(AM_EQBandShapes::Layout::kSixBand);
//   shapes.addPeakBand(points, 101, 40.0f, 2.0f * gainDb, q);   // X, G = 2 x gain, Q 0..100
//
// Inputs are the raw port values: X the band's position as a point index (frequency 0..100,
// times the horizontal scale in the generic view), G twice the gain in dB (-48..+48), Q 0..100.
// The three views differ in small constants (Layout): the generic view scales widths by L and
// its horizontal scale, the six- and four-band views use the values of a 101-point curve.
//
// Every range is held to the curve before it is walked, so no input (NaN and infinities
// included) writes outside [0, L). The four-band view also checks every written index and logs
// "SETPOINT OUT OF BOUNDS" for one outside (which valid inputs never give).
//
// Thread: [any]; no allocation, no state beyond the layout and the two scales.
#include <cstdint>

#include "AM_GraphicsTypes.h"

// The shape of a band of the generic EQ view.
enum EQBandType : std::int32_t {
  kEQPeak = 0,
  kEQBandPass = 1,
  kEQLowShelf = 2,
  kEQLowPass = 3,
  kEQHighShelf = 4,
  kEQHighPass = 5,
};

class AM_EQBandShapes {
 public:
  enum class Layout : std::int32_t { kGeneric, kSixBand, kFourBand };

  explicit AM_EQBandShapes(Layout layout) : mLayout(layout) {}
  virtual ~AM_EQBandShapes() = default;

  // The six shapes, in the views' slot order. Each adds its band to points[0 .. L).
  virtual void addPeakBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  virtual void addLowShelfBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  virtual void addHighShelfBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  virtual void addLowPassBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  virtual void addHighPassBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  virtual void addBandPassBand(AM_Point* points, std::int32_t L, float X, float G, float Q) const;
  // The shape of the type (EQBandType); any other type draws nothing.
  void addBand(AM_Point* points, std::int32_t L, float X, float G, float Q,
               std::int32_t type) const;

  Layout shapeLayout() const { return mLayout; }
  // The generic view's scales: widths follow the horizontal one, heights the vertical one.
  void setShapeScales(float horizontal, float vertical) {
    mHorizontalScale = horizontal;
    mVerticalScale = vertical;
  }
  float horizontalScale() const { return mHorizontalScale; }
  float verticalScale() const { return mVerticalScale; }

 private:
  // The low pass on indices k, written to the point the layout maps k to (mirrored: the high
  // pass).
  void addPassBand(AM_Point* points, std::int32_t L, std::int32_t c, float G, float Q,
                   bool mirrored) const;
  // The low shelf: G across points [0, edge), then easing to 0 over the shelf's width for the
  // narrowing k (mirrored: the high shelf, counted from point L - 1).
  void addShelf(AM_Point* points, std::int32_t L, std::int32_t edge, float k, float G,
                bool mirrored) const;
  // Adds dy to point i when i lies on the curve; the four-band view logs one that does not.
  void addAt(AM_Point* points, std::int32_t L, std::int32_t i, float dy) const;

  Layout mLayout;
  float mHorizontalScale = 1.0f;
  float mVerticalScale = 1.0f;
};
