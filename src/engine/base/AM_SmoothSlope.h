#pragma once
// The slope of the smooth glide mode, shared by the main loop's performance lanes and the voices'
// pitch: both move toward a target faster the farther it is.
//
//   float slope;
//   if (!AM_SmoothSlope::of(distance, info->samplePeriod, slope)) slope = distance / steps;
//
// Units: distance in the lane's or pitch's own units, period in seconds. Thread: [audio]; neither
// allocates nor locks.
#include <cmath>

namespace AM_SmoothSlope {

// 12 · period · distance / ((1.05 − |distance|) · 0.5)². False when the denominator vanishes or
// the slope is not finite (the caller then lands at once or steps evenly).
inline bool of(float distance, float period, float& slope) {
  const float half = (1.05f - std::fabs(distance)) * 0.5f;
  const float d2 = half * half;
  if (!(d2 > 0.f)) return false;
  slope = 12.f * period * distance / d2;
  return std::isfinite(slope);
}

}  // namespace AM_SmoothSlope
