// The list's operations for the preset selector: setting the selection in one step, the
// recycle bin for presets, and the favourite marks the library offers.
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "AM_Tags.h"
#include "ModulePresetList.h"

namespace fs = std::filesystem;

void ModulePresetList::setSelection(std::vector<fs::path> paths) {
  mSelection = std::move(paths);
  broadcast(PresetListMessage::kSelection, 0, this);
}

bool ModulePresetList::recyclePresets(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths)
    if (!checkFileExists(path, true)) {
      refreshPresetList(true);
      return false;
    }
  AM_Presets::Database::Impl* impl = library() ? &library()->impl() : nullptr;
  bool all = true;
  for (const fs::path& path : paths) {
    // The row of a file the bin refused stays: the preset is still there and keeps its marks.
    if (!AM_STD::moveToRecycleBin(path)) {
      all = false;
      continue;
    }
    forgetRecycledPreset(impl, path);
  }
  notifyUpdatesEnd();
  notifyDatabaseState();
  return all;
}

int ModulePresetList::favouriteMarkCount() const {
  if (!library()) return 0;
  const auto& groups = library()->impl().taxonomy().groups();
  if (groups.empty() || groups.front().tags.empty()) return 0;
  return int(groups.front().tags.size()) - 1;
}
