#pragma once
// What the data-block editors share: the byte size of a bound block parameter and the tables of
// their common ports and look properties.
//
// Thread: [any]; constants and pure functions.
#include <cstddef>
#include <cstdint>

#include "ParameterInfo.h"

namespace AM_CurveParts {

// The bytes a block parameter holds (its maximum); 0 for none or a maximum that is no size.
inline std::size_t blockSize(const ParameterInfo* parameter) {
  if (!parameter || !(parameter->maxValue > 0.0f)) return 0;
  return std::size_t(parameter->maxValue);
}

inline constexpr std::uint32_t kMeterTypes[] = {k_meter};
inline constexpr std::uint32_t kIntTypes[] = {k_int};
// The "dot shape" look property's names.
inline constexpr char kDotShapeNames[2][32] = {"square", "circle"};
// The colour and graphic slots of the step and scale editors.
inline constexpr char kColourNames[8][32] = {"Background", "Border",    "Dot",   "Line",
                                             "Text",       "SelectDot", "Meter", "Fill"};
inline constexpr char kGraphicNames[1][32] = {"Background"};

}  // namespace AM_CurveParts
