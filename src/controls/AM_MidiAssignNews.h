// What the engine's preferences post when the MIDI-assign file changed: "MIDI_ASSIGN_MAP_CHANGED"
// with the file's write count as its body. The learn pane and the MIDI-assignment table both
// reload on it.
#pragma once

#include <cstdint>
#include <optional>

// The write count of a "MIDI_ASSIGN_MAP_CHANGED" message; nothing for another subject, and
// nothing (logged) for a body that does not start with a number.
std::optional<std::int32_t> midiAssignMapChangeCount(const char* subject, const char* body);
