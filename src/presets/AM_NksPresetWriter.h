#pragma once
// Writes the instrument's state as an NKS preset file (".nksf" for an instrument, ".nksfx" for an
// effect): the plug-in state behind a "#pgm=<name>" line, the plug-in id, the sound information
// converted from the state's meta block through the library's tag description, and the
// controller pages of the engine's layout. The browser cannot reach the NKS model itself, so it
// hands the pieces over here.
//
//   AM_Presets::NksPresetSave save{"Warm Pad", "Trommelux", true, pluginId, state, layout, tags};
//   AM_Presets::writeNksPreset(path, save);   // throws the AM_Exception family
//
// An empty layout has no pages, which the NKS writer refuses ("no pages!") before it touches the
// file: nothing is written then.
//
// Thread: [any but audio]; works on its arguments only and writes one file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_ControllerLayout.h"

namespace AM_Tags {
class Description;
}

namespace AM_Presets {

struct NksPresetSave {
  std::string name;        // the preset name
  std::string pluginName;  // the product's plug-in name: the bank chain
  bool instrument = true;  // device type "INST", else "FX"
  std::uint32_t pluginId = 0;
  std::string state;  // the engine's state text
  std::vector<AM_ControllerLayoutPage> layout;
  const AM_Tags::Description* tags = nullptr;  // none: the sound information stays unconverted
};

// Builds the NKS file and writes it at path (replacing a file there only once it is complete).
// Logs "NKS_PresetConverter::convert returned false with Preset <name>" when the conversion
// fails and goes on; the NKS model's exceptions (AM_Exception family) leave the call.
void writeNksPreset(const std::filesystem::path& path, const NksPresetSave& save);

}  // namespace AM_Presets
