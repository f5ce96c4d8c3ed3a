#pragma once
// ModSourceName: one entry of an engine's list of modulation sources (name, flags, lane count).
//
// The parameter manager keeps one entry per modulation source, entry 0 being "none"; every
// module writes the entries of its own sources into that list at set-up. The entries double as
// the value names of modulation-source selectors: the name comes first in a 32-byte record, so a
// ValueNameView with a stride of 32 reads the list directly.
//
// Thread: plain data; the manager fills its list at set-up and only reads it afterwards.
#include <cstdint>

#include "AM_ValueNames.h"

struct ModSourceName {
  char text[24] = {};          // at most 23 characters
  std::uint32_t flags = 0;     // the source flags below
  std::int32_t laneCount = 0;  // modulation lanes (rows) of the source
};
static_assert(sizeof(ModSourceName) == 32);

// Source flags.
inline constexpr std::uint32_t k_srcInMask = 0x1;      // set in the render record's source mask
inline constexpr std::uint32_t k_srcSelectable = 0x2;  // allowed for selectors of kind 0xE
inline constexpr std::uint32_t k_srcKind = 0xF0000;    // 1 gate, 2 key, 3 velocity, 0xA own
inline constexpr std::uint32_t k_srcListDefaultMark = 0x100000;
inline constexpr std::uint32_t k_srcListMark = 0x400000;
inline constexpr std::uint32_t k_srcFlaggedDefaultMark = 0x800000;
// The flags of a module's own source as the module base reports it (kind 0xA).
inline constexpr std::uint32_t k_srcModuleDefault = 0xA0000;

// Sets the text, cut to 23 characters.
void setModSourceName(ModSourceName& entry, const char* text);

// The names of a list of entries, for use as value names.
inline ValueNameView modSourceNameView(const ModSourceName* entries, std::int32_t count) {
  return ValueNameView(entries ? entries[0].text : nullptr, sizeof(ModSourceName), count);
}
