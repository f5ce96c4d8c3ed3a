#pragma once
// A preset library for the fuzz targets: a database in a folder of the fuzz folder, set up from
// the tag list given, without a scan, and four presets named "Deep" in four folders (or the
// rows the caller adds).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "FuzzFolder.h"

inline std::unique_ptr<AM_Presets::Database> makeFuzzLibrary(const char* folderName,
                                                             std::string_view tagList,
                                                             bool fourPresets = true) {
  static const char kNksMap[] = "Synth\nNKSVersion=1.5\n";
  const std::filesystem::path folder = fuzzFolder() / folderName;
  std::filesystem::create_directories(folder);
  writeFuzzFile(folder / "Fuzz_Presets.tags", reinterpret_cast<const std::uint8_t*>(tagList.data()),
                tagList.size());
  writeFuzzFile(folder / "Fuzz.nksmap", reinterpret_cast<const std::uint8_t*>(kNksMap),
                sizeof kNksMap - 1);
  auto library = std::make_unique<AM_Presets::Database>(folder / "Fuzz_Presets.presetsdb");
  AM_Presets::Database::Impl& impl = library->impl();
  impl.setUp(folder / "Fuzz_Presets.tags", folder / "Fuzz.nksmap", false, false, false);
  impl.abortScanAndWait();
  if (fourPresets)
    for (const char* path : {"\\Local\\Bass", "\\User\\Bass", "\\User\\Pads", "\\Local"})
      impl.insertPresetRow("Deep", 1, AM_Presets::widePath(path), 1, "", "", "", "", std::nullopt);
  return library;
}
