// Each line marked "found" decodes by hand what a vocabulary names; the check must report exactly
// those lines. Unmarked lines hold numbers no vocabulary names, or names instead of numbers.
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "ParameterInfo.h"

bool menuCommands(const AM_ViewMenuItem* item, std::uint32_t command, std::int32_t chosen) {
  if ((command & 0xFFFFu) == 6u) return true;                     // found
  const std::int32_t kind = item->value & 0xFFFF;                 // found
  const std::int32_t argument = std::int32_t(item->value >> 16);  // found
  const bool scene = (chosen >> 16) >= 50;                        // found
  const AM_MenuCommand decoded = AM_MenuCommand::decode(command);
  if (decoded.kind == 5) return true;                               // found
  if (AM_MenuCommand::decode(item->value).kind != 23) return true;  // found
  return kind == argument && scene;
}

constexpr std::uint32_t ownCommand(std::int32_t number) {
  return (std::uint32_t(number) << 16) | 5u;  // found
}
constexpr std::uint32_t kModeCommand = (3u << 16) | 5u;                                    // found
constexpr std::uint32_t kSaveCommand = (std::uint32_t(7) << 16) | std::uint32_t(kOwnTag);  // found

bool parameterTests(const ParameterInfo* p, const ParameterInfo& r) {
  const std::uint32_t kind = valueKind(p->valueType);
  if (kind == 3 || kind == 4) return false;                     // found
  if (valueKind(r.valueType) & 1u) return true;                 // found
  if (r.valueType == 0x604) return true;                        // found
  if (p->flags & (0x100u | 0x400u | 0x1000000u)) return false;  // found
  if ((r.flags & 0x400u) != 0) return false;                    // found
  if ((r.flags & 0x10000u) != 0) return false;    // found: inside the source-kind field
  if ((r.flags & 0x8000000u) != 0) return false;  // a bit the vocabulary leaves unnamed
  return (r.flags & 0x3F00) != 0;                 // no named flag holds these bits
}

bool modifierTests(std::uint32_t modifiers, unsigned mods, std::uint32_t keyModifiers) {
  const bool shift = (modifiers & 1u) != 0;     // found
  if (mods & 4) return false;                   // found
  if ((keyModifiers & 0x8) != 0) return shift;  // found
  return modifiers == 0;                        // no modifier at all: nothing to name
}

// Numbers that only look alike: colours, an X event's packed coordinates, a row's own kind.
std::uint32_t lookAlikes(std::uint32_t rgba, long packed, const Row& row, std::uint32_t value) {
  const std::uint32_t red = (rgba >> 16) & 0xFF;
  const long x = (packed >> 16) & 0xFFFF;
  if (((value >> 16) & 0x1FFF) == 4) return 0;
  return row.kind == 1 ? red : std::uint32_t(x);
}
// A comment may say (command << 16) | 5u or modifiers & 4 freely.
