#pragma once
// Test support for views of the main list "Presets" over a real library: the core's preset
// parameters, a view interface that finds the test's list by its name as the editor's does, and
// the list itself with "Local" and "User" on the library, listening to it.
#include <filesystem>
#include <memory>

#include "AM_PresetFolders.h"
#include "LibraryList.h"
#include "ModulePresetList.h"
#include "ShownListInterface.h"
#include "ViewTestSupport.h"

namespace trx_test {

inline void addPresetParameters(view_test::TestProvider& p, std::int32_t m) {
  p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
  p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
  p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
  const std::int32_t format = p.addParameter(m, "PForm", "PatchFormat", k_int, 0, 2, 1);
  p.setValueNames(format, {"native", "qvp", "qvp extended"});
}

using ListInterface = ShownListInterface<>;

// The main list (names below 64 bytes) with the roots "Local" and "User" on the library.
inline std::unique_ptr<ModulePresetList> makeMainList(
    AM_ViewMan& viewMan, const std::filesystem::path& local, const std::filesystem::path& user,
    const std::shared_ptr<AM_Presets::Database>& library) {
  auto list = makeLibraryList(viewMan, library, [&](PresetFolder& root) {
    root.addChild(std::make_unique<PresetDBFolder>("Local", local));
    root.addChild(std::make_unique<PresetDBFolder>("User", user));
  });
  list->setMaxNameLength(64);
  return list;
}

}  // namespace trx_test
