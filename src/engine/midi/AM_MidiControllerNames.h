#pragma once
// The MIDI controller name tables: the names of the controller modes (how an assigned
// controller's values are read; the MIDI-assign file stores assigns by these names), of the
// MIDI channels and of the controller numbers, as the editor's MIDI-assign table shows them.
//
//   ControllerModeNames[2].text           // "Continuous7bit"
//   MidiControllerNumberNames[127].text   // "00+32": the first fourteen-bit pair
//
// Each entry is a 32-character name of at most 31 characters. The tables are constant,
// initialised before any code runs: [any].
#include <array>
#include <cstdint>

#include "AM_ValueNames.h"

// Index = the controller mode of an assign: "Encoder127", "Encoder64", "Continuous7bit",
// "Continuous14bit".
inline constexpr std::int32_t kControllerModeCount = 4;
extern const std::array<ValueName, kControllerModeCount> ControllerModeNames;

// Index i names channel i + 1: "1" to "16".
inline constexpr std::int32_t kMidiChannelNameCount = 16;
extern const std::array<ValueName, kMidiChannelNameCount> MidiChannelNames;

// Indices 0 to 126 name controllers 1 to 127 ("1" to "127"); indices 127 to 158 the
// fourteen-bit pairs "00+32" to "31+63".
inline constexpr std::int32_t kMidiControllerNumberNameCount = 159;
extern const std::array<ValueName, kMidiControllerNumberNameCount> MidiControllerNumberNames;
