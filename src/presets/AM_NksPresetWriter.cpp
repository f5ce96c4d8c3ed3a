/*
 * Assembles an NKS preset from a save record and writes it to disk. The chunks are created first;
 * then the data object collects the plug-in id, the converted sound information, the controller
 * pages and the state, and the file is built from both once the data is complete.
 */
#include "AM_NksPresetWriter.h"

#include "AM_DebugLog.h"
#include "AM_Tags.h"
#include "NKS_File.h"
#include "NKS_PresetConverter.h"

namespace AM_Presets {

void writeNksPreset(const std::filesystem::path& path, const NksPresetSave& save) {
  const std::string header = "#pgm=" + save.name;
  auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_Data data;
  data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, std::int32_t(save.pluginId));
  const NKS_PresetInfo info{save.name, "Qorv", save.instrument ? "INST" : "FX", {save.pluginName}};
  // The tests run left to right, so without a tag description or a mapping nothing is converted;
  // the message below is logged and the save goes on.
  const bool converted =
      save.tags && save.tags->mapping() &&
      NKS_PresetConverter::convert(&data, info, *save.tags->mapping(), save.state.data(),
                                   save.state.size(), *save.tags, save.tags->nksKind(),
                                   save.tags->nksVersion());
  if (!converted)
    AM_STD::debugPrintf("NKS_PresetConverter::convert returned false with Preset %s",
                        save.name.c_str());
  data.controllerAssignments() = ControllerAssignmentChunk::buildPages(save.layout);
  // The state as the loader expects it: the program line, a line feed, the state text.
  std::string state = header;
  state += '\n';
  state += save.state;
  data.setPluginState(state.data(), std::uint32_t(state.size()));
  NKS_File file(*riff, data);
  AM_STD::debugPrintf("saving nks preset %s", path.string().c_str());
  file.write(path);
}

}  // namespace AM_Presets
