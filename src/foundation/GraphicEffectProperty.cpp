#include "GraphicEffectProperty.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero with the processor's answer for what does not fit made explicit:
// converting an out-of-range float is undefined behaviour in C++.
std::int32_t truncateToInt32(float value) {
  constexpr float kTwoPow31 = 2147483648.0f;
  if (std::isnan(value) || value >= kTwoPow31 || value < -kTwoPow31)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

void GraphicEffectProperty::addScaled(float delta) {
  if (target == nullptr) return;
  switch (kind) {
    case kFloat: {
      auto* value = static_cast<float*>(target);
      // fmin/fmax keep a NaN step from reaching the stored value.
      *value = std::fmax(minimum, std::fmin(maximum, *value + delta * scale));
      break;
    }
    case kInt: {
      auto* value = static_cast<std::int32_t*>(target);
      // Summed in 64 bits so that a large step cannot overflow before the range limits it.
      std::int64_t v = std::int64_t(*value) + truncateToInt32(delta * scale);
      const std::int64_t upper = truncateToInt32(maximum);
      const std::int64_t lower = truncateToInt32(minimum);
      v = upper < v ? upper : v;
      v = lower > v ? lower : v;
      *value = static_cast<std::int32_t>(v);
      break;
    }
    case kFlag:
      *static_cast<std::uint8_t*>(target) = delta > 0.0f ? 1 : 0;
      break;
    default:
      break;
  }
}
