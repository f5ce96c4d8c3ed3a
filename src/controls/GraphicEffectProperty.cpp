#include "GraphicEffectProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The whole part of v, or the smallest int where no int holds it (NaN included).
std::int64_t wholePartOrSmallest(double v) {
  constexpr double kLow = double(std::numeric_limits<std::int32_t>::min());
  constexpr double kHigh = double(std::numeric_limits<std::int32_t>::max());
  const double t = std::trunc(v);
  if (!(t >= kLow && t <= kHigh)) return std::numeric_limits<std::int32_t>::min();
  return std::int64_t(t);
}

}  // namespace

namespace GraphicEffectProperty {

void addScaled(AM_View_Property& property, float x) {
  if (!property.value) return;
  switch (property.kind) {
    case AM_View_Property::kFloat: {
      float& v = *static_cast<float*>(property.value);
      const float next = v + x * property.step;
      // max then min: a NaN step or value ends inside the range, never as NaN.
      v = std::fmin(std::fmax(next, property.minimum), property.maximum);
      break;
    }
    case AM_View_Property::kInt: {
      std::int32_t& v = *static_cast<std::int32_t*>(property.value);
      const std::int64_t lower = wholePartOrSmallest(property.minimum);
      const std::int64_t upper = wholePartOrSmallest(property.maximum);
      const std::int64_t next =
          std::int64_t(v) + wholePartOrSmallest(double(x) * double(property.step));
      v = std::int32_t(std::max(std::min(next, upper), lower));
      break;
    }
    case AM_View_Property::kBool:
      *static_cast<bool*>(property.value) = x > 0.0f;
      break;
    default:
      break;
  }
}

}  // namespace GraphicEffectProperty
