#pragma once
// What the data-block editors share: the byte size of a bound block parameter, the tables of
// their common ports, slots and look properties, and their info-display line.
//
// Thread: [any] for the constants and blockSize; publishInfo [editor].
#include <cstddef>
#include <cstdint>

#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "ParameterInfo.h"

class AM_IViewParts;

namespace AM_CurveParts {

// The bytes a block parameter holds (its maximum); 0 for none or a maximum that is no size.
inline std::size_t blockSize(const ParameterInfo* parameter) {
  if (!parameter || !(parameter->maxValue > 0.0f)) return 0;
  return std::size_t(parameter->maxValue);
}

inline constexpr std::uint32_t kFloatTypes[] = {k_float};
inline constexpr std::uint32_t kMeterTypes[] = {k_meter};
inline constexpr std::uint32_t kIntTypes[] = {k_int};
// The "dot shape" look property's names.
inline constexpr char kDotShapeNames[2][32] = {"square", "circle"};
// The colour and graphic slots of the step and scale editors, in slot order.
enum Colour : std::int32_t { kBackground, kBorder, kDot, kLine, kText, kSelectDot, kMeter, kFill };
inline constexpr char kColourNames[8][32] = {"Background", "Border",    "Dot",   "Line",
                                             "Text",       "SelectDot", "Meter", "Fill"};
inline constexpr char kGraphicNames[1][32] = {"Background"};

// The number of the editor's own command an item of its own menu (owner tag 0) carries; -1 for
// any other item (the base's parameter items among them).
inline std::int32_t ownCommand(std::int32_t ownerTag, const AM_ViewMenuItem* item) {
  if (!item || ownerTag != 0) return -1;
  const AM_MenuCommand c = AM_MenuCommand::decode(std::uint32_t(item->value));
  return c.kind == AM_MenuCommand::kOwn ? c.argument : -1;
}

// Fills the editor's info record 0 (the info display's line) with the parameter's module, the
// tag and the text, and posts it; nothing without a view manager or a parameter.
void publishInfo(AM_IViewParts* viewMan, const ParameterInfo* parameter, const char* tag,
                 const char* text);

}  // namespace AM_CurveParts
