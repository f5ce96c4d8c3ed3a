#pragma once
// PresetSaveTarget: where one save writes and which writer runs, chosen from the export format
// (ModulePresetList::makeSaveTarget; the conversion of presets uses it too).
//
// Thread: a plain value.
#include <cstdint>
#include <filesystem>
#include <string>

struct PresetSaveTarget {
  // The writers.
  static constexpr std::int32_t kNativeData = 0;  // the host format's own preset file
  static constexpr std::int32_t kStateText = 1;   // the instrument's state text (".qvp")
  static constexpr std::int32_t kNks = 3;         // an NKS file in the product's NKS folder
  static constexpr std::int32_t kRepatch = 45;    // the ".repatch" XML patch

  // Whether the editor offers saving in that export format (ModulePresetList::makeSaveTarget's
  // codes): never as NKS, since this instrument hands out no controller pages and an NKS save
  // would end in "no pages!".
  static constexpr bool offeredFormat(std::int32_t exportFormat) { return exportFormat != kNks; }

  std::string extension;  // with or without its leading dot
  std::int32_t kind = kStateText;
  std::filesystem::path path;  // empty when the NKS folder is not available
};
