#pragma once
// The option names of enumerated look properties that controls of this library and their
// neighbours show in the editor and write by name into the GUI description text, and the names
// of the MIDI-assignment modes. Each table is a process-wide array of 32-character entries (at
// most 31 characters and the NUL), one per value from 0 upward, constant from load on; a
// property record points at its table (AM_View_Property::enumNames).
//
//   mProperties[5] = AM_View_Property::makeInt("text truncation", &mTruncation, 0, 1, 0,
//                                              AM_View_OptionNames::kTextTruncation, 2);
//
// The alignments of text controls are the font part's own tables (AM_FontControl); they are
// reached from here, not copied.
//
// Thread: [any] (read-only).
#include <cstdint>

namespace AM_View_OptionNames {

// "Text Format" of the value display: "None", "Seconds".
extern const char kTextFormat[2][32];
// "text truncation" of the label, the text input and the header: "none", "left".
extern const char kTextTruncation[2][32];
// "render style" of the header: "none", "undeline" (written so in stored layouts).
extern const char kRenderStyle[2][32];
// "triangle position" of the header: "none", "left", "right".
extern const char kTrianglePosition[3][32];
// "dot shape" of the step editor: "square", "circle".
extern const char kDotShape[2][32];

// "FontAlignment" ("left", "center", "right") and "FontVAlignment" ("top", "center", "bottom").
const char (*fontAlignment())[32];
const char (*fontVAlignment())[32];

// The MIDI-assignment modes 0-14 ("none" ... "pageDown"); the first eight are the engine's value
// modes.
inline constexpr std::int32_t kMidiAssignModeCount = 15;
extern const char midiAssignModeNames[kMidiAssignModeCount][32];
// The name of a mode; null for a mode outside 0-14 (the table is never indexed beyond it).
const char* midiAssignModeName(std::int32_t mode);
// The mode of a name; -1 for a name that is none of them.
std::int32_t midiAssignModeOf(const char* name);

}  // namespace AM_View_OptionNames
