#include "GuiPresetEdits.h"

#include <chrono>
#include <thread>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"

namespace {

// The preset of the folder on show that the script names: its shown name, its stem or its
// file name.
const PresetListItem* presetOnShowNamed(const ModulePresetList& list, const std::string& name) {
  for (const PresetListItem& item : list.items()) {
    const PresetListItem::Data* data = item.data();
    if (!data) continue;
    if (item.shownName() == name || data->name == name ||
        AM_Presets::narrowPath(item.fullPath().filename()) == name)
      return &item;
  }
  return nullptr;
}

}  // namespace

void waitForReadyLibrary(ModulePresetList& list, const std::function<void()>& tick) {
  if (!list.library()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (list.databaseState() != AM_Presets::kStatusReady &&
         std::chrono::steady_clock::now() < deadline) {
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

bool renameOnPresetList(ModulePresetList& list, const std::string& oldName,
                        const std::string& newName, const std::function<void()>& tick,
                        GuiTrace& trace, std::string& error) {
  waitForReadyLibrary(list, tick);
  bool renamed = false;
  if (oldName.starts_with('\\')) {
    PresetFolder* root = list.rootFolder();
    PresetFolder* folder =
        root ? root->findFolderByTreePath(AM_Presets::widePath(oldName), false) : nullptr;
    if (!folder) {
      error = "no folder " + oldName + " in the \"Presets\" list";
      return false;
    }
    renamed = list.renameFolder(*folder, newName);
  } else {
    const PresetListItem* item = presetOnShowNamed(list, oldName);
    if (!item) {
      error = "no preset '" + oldName + "' in the folder on show";
      return false;
    }
    renamed = list.renamePreset(*item, newName);
  }
  trace.line("rename " + oldName + " " + newName + (renamed ? " renamed" : " refused"));
  return true;
}

bool duplicateOnPresetList(ModulePresetList& list, const std::string& name,
                           const std::function<void()>& tick, GuiTrace& trace,
                           std::string& error) {
  waitForReadyLibrary(list, tick);
  const PresetListItem* item = presetOnShowNamed(list, name);
  if (!item) {
    error = "no preset '" + name + "' in the folder on show";
    return false;
  }
  std::vector<std::filesystem::path> written;
  list.duplicatePresets({item}, &written);
  if (written.empty()) trace.line("duplicate " + name + " failed");
  for (const std::filesystem::path& path : written)
    trace.line("duplicate " + name + " wrote " + AM_Presets::narrowPath(path));
  return true;
}
