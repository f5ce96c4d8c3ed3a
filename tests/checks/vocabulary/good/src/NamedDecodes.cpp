// The decodes of the planted file's lines, written with the vocabularies' names: nothing to report.
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "ParameterInfo.h"

bool menuCommands(const AM_ViewMenuItem* item, std::uint32_t command) {
  const AM_MenuCommand decoded = AM_MenuCommand::decode(command);
  if (decoded.kind == AM_MenuCommand::kConnectPort) return true;
  // item is first read here; a kConnectPort command has already returned without needing it.
  if (AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn)) return true;
  return AM_MenuCommand::decode(item->value).argument >= 50;
}

// Where own() shifts its number up 16 bits and sets the low half to 5, own(3) is 0x30005, the same
// value as (3u << 16) | 5u.
constexpr std::uint32_t kModeCommand = AM_MenuCommand::own(3);
constexpr std::uint32_t kParameterCommand = AM_MenuCommand::encode(AM_MenuCommand::kConnectPort, 2);

bool parameterTests(const ParameterInfo* p, const ParameterInfo& r) {
  const std::uint32_t kind = valueKind(p->valueType);
  if (kind == k_meter || kind == k_chunk) return false;
  if (r.valueType == k_chunkText) return true;
  if (isInternal(*p) || isTransient(*p) || (p->flags & k_noMidiLearn)) return false;
  // The bit test runs on the field that sourceKindOf returns, not on the raw flags word.
  return (sourceKindOf(r.flags) & k_sourceKindGate) != 0;
}

bool modifierTests(std::uint32_t modifiers) {
  return modifierHeld(modifiers, AM_Modifier::kShift, AM_Modifier::kControl);
}
