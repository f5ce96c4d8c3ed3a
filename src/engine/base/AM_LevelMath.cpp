#include "AM_LevelMath.h"

#include <cstring>

namespace AM_LevelMath {

float fastDecibels(float value) {
  if (!(value >= 0.00001f)) return -120.f;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::int32_t exponent = std::int32_t((bits >> 23) & 0xFFu) - 127;
  const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &mantissaBits, sizeof m);
  // log2(m) ~ (2 - m / 3) m - 5/3 on [1, 2) (0 at m = 1, 1 at m = 2); 6.0377364 is
  // 20 log10(2) scaled to the fit.
  return 6.0377364f * (float(exponent) + (2.f - m / 3.f) * m - 5.f / 3.f);
}

}  // namespace AM_LevelMath
