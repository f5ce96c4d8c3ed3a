#pragma once
// The defaults of every preference of the product and the value-name lists the editor offers
// for them. The editor applies a default only when its store has no record for that section,
// key and id yet, and attaches the default's value names to the record.
//
//   for (const PreferenceDefault& d : preferenceDefaults()) store->applyDefault(d);
//
// Kinds as in PreferenceRecord: 0, 1 and 3 are written to the preference file, 4 ("Scroll
// Horizontal") lives only in memory.
//
// Thread: the constant lists: [any]. The MIDI controller list and the table are built once on
// first use (thread-safe): [any]. The skin list is filled by the editor: [editor].
#include <cstdint>
#include <span>

#include "AM_ValueNames.h"

struct PreferenceDefault {
  char section[32];
  char key[32];
  char defaultValue[32];
  std::int32_t id;
  std::int32_t kind;
  const ValueName* valueNames;  // consecutive 32-character names
  std::int32_t valueCount;
};

extern const ValueName YesNoNames[2];
extern const ValueName ScrollDirectionNames[2];
extern const ValueName SmoothingNames[3];
extern const ValueName AutomaticStepNames[3];
extern const ValueName ThreadCountNames[7];
extern const ValueName InterfaceSizeNames[14];
extern const ValueName GammaNames[5];
extern const ValueName WireWeightNames[5];
extern const ValueName WireTransparencyNames[4];
extern const ValueName FileKindNames[8];
// The preset browser's two library domains.
extern const ValueName LibraryDomainNames[2];

// Skin names: empty until the editor fills them from the skins it finds. [editor]
inline constexpr std::int32_t kSkinNameCount = 20;
extern ValueName SkinNames[kSkinNameCount];

// "None", then every entry of the MIDI controller name list cut to 31 characters ("CC 1 Mod
// Wheel" is entry 1). [any]
std::span<const ValueName> midiControllerPreferenceNames();

// Every preference default of the product, in table order. [any]
std::span<const PreferenceDefault> preferenceDefaults();
