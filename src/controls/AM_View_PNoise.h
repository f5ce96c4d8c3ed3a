#pragma once
// AM_View_PNoise ("PNoise"): fills the parent pane's picture with a lattice gradient noise
// texture that keeps the picture's alpha. Each pixel's value is the sum over "Octaves" of the
// noise at the point scaled by Beta^i and weighed by 1 / Alpha^i ("zoomX", "zoomY" stretch it);
// the values are spread over 0..1 and either shown as premultiplied grey or looked up in the
// "NoiseGradient" colour or gradient. See AM_View_ImageFilter.h.
//
//   CONTROL type='PNoise' name='Grain' bounds='0 0 128 32' parent='Body'
//   PROPERTY control='Grain' name='Octaves' id='0' value='4'
//
// The noise is Perlin's reference lattice noise over tables made without random numbers (the
// permutation i + 1, every gradient the same diagonal), so it is the same in every process. The
// tables are made once per process, safely when two editors draw at once.
//
// Thread: [editor]; noise2 and the tables [any].
#include <cstdint>
#include <vector>

#include "AM_View_ImageFilter.h"
#include "iView_PropertyInterface.h"

class AM_View_PNoise : public AM_View_ImageFilter {
 public:
  static constexpr std::int32_t kPropertyCount = 6;
  static constexpr std::int32_t kMaxOctaves = 9;
  static const AM_ControlTraits kTraits;

  AM_View_PNoise(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_PNoise() override;

  const AM_Rect& getDrawBounds() const override;

  // The lattice noise at (x, y); 0 at whole numbers and for points that are not finite.
  static double noise2(double x, double y);
  // The octave sum at (x, y) (octaves limited to 1..9).
  static double sum(double x, double y, std::int32_t octaves, double alpha, double beta);
  // The texture on a context's pixels (nothing without a buffer).
  void paintNoise(AM_Context* target);

 protected:
  void applyFilter(AM_Context* drawn) override;

 private:
  std::int32_t mOctaves = 8;
  float mAlpha = 2.0f;
  bool mParentBounds = true;
  float mBeta = 2.0f;
  float mZoomX = 1.0f;
  float mZoomY = 1.0f;
  AM_View_Property mProperties[kPropertyCount];
  // One drawing's column and row parts of the sums, kept to spare the allocations.
  std::vector<double> mColumnSums;
  std::vector<double> mRowSums;
};
