#pragma once
// Makes a factory preset's text: a product engine without its built-in default sound takes the
// base's and the sound's settings through its own parameter interface (value names and ranges
// checked), the meta comment is loaded with them, and the engine writes the whole state, data
// blocks included. So the text is exactly what the instrument saves for that sound, and a change
// of the state format rewrites every preset when the generator runs again.
//
//   std::string error;
//   const std::string text = FactoryPresets::makePresetText(merged(base, sound), error);
//
// Thread: [host]; builds and engages an engine per call.
#include <string>

#include "FactorySounds.h"

namespace FactoryPresets {

// The preset text, or empty with a message naming the sound and the setting at fault.
std::string makePresetText(const Sound& sound, std::string& error);

// The meta comment the text starts with (keys in the order the engine writes them).
std::string metaComment(const Sound& sound);

}  // namespace FactoryPresets
