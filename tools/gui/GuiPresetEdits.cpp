/*
 * Carries out a script's rename and duplicate commands on a ModulePresetList. Each command first
 * lets a running scan finish through waitForReadyLibrary(), then looks up the named preset or
 * folder, hands it to the list and traces the outcome. A false return means that the name was not
 * found, with the reason in error; an edit the list turned down still returns true and shows only
 * in the trace.
 */
#include "GuiPresetEdits.h"

#include <chrono>
#include <string>
#include <thread>

#include "AM_LibraryPaths.h"
#include "AM_PresetDatabaseImpl.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"

namespace {

// The preset of the folder on show that the script names: its shown name, its stem or its
// file name.
const PresetListItem* presetOnShowNamed(const ModulePresetList& list, const std::string& name) {
  // The first match in list order wins, and items without data are passed over. The result points
  // at the list's own item, so it should be used before the list changes.
  for (const PresetListItem& item : list.items()) {
    const PresetListItem::Data* data = item.data();
    if (!data) continue;
    if (item.shownName() == name || data->name == name ||
        AM_Presets::narrowPath(item.fullPath().filename()) == name)
      return &item;
  }
  return nullptr;
}

// What the list shows when a name is not found there: the folder, the library's status and the
// first presets, so that a failing script says which of them was not as it expected.
std::string notOnShow(const ModulePresetList& list, const std::string& name) {
  std::string text = "no preset '" + name + "' in the folder on show (";
  const PresetFolder* shown = list.currentFolder();
  text += shown ? AM_Presets::narrowPath(shown->treePath()) : std::string("no folder");
  text += list.library() ? ", library status " + std::to_string(list.databaseState())
                         : std::string(", no library");
  text += ", " + std::to_string(list.items().size()) + " presets";
  // Caps the message: with ten presets on show, eight names are listed and then ", ...".
  constexpr std::size_t kNamesShown = 8;
  for (std::size_t i = 0; i < list.items().size() && i < kNamesShown; ++i)
    text += (i == 0 ? ": '" : ", '") + list.items()[i].shownName() + "'";
  if (list.items().size() > kNamesShown) text += ", ...";
  return text + ")";
}

}  // namespace

void waitForReadyLibrary(ModulePresetList& list, const std::function<void()>& tick) {
  if (!list.library()) return;
  // A steady clock keeps the limit at 30 seconds even if the system time is changed. Running out
  // of time is not reported; the callers go on with whatever the list holds then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (list.databaseState() != AM_Presets::kStatusReady &&
         std::chrono::steady_clock::now() < deadline) {
    // The wait happens on the editor's own thread, so the timer has to be stepped from here for
    // the editor to go on working meanwhile.
    tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

bool renameOnPresetList(ModulePresetList& list, const std::string& oldName,
                        const std::string& newName, const std::function<void()>& tick,
                        GuiTrace& trace, std::string& error) {
  waitForReadyLibrary(list, tick);
  bool renamed = false;
  // A leading backslash selects a folder by tree path; any other name is sought among the presets
  // on show.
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
      error = notOnShow(list, oldName);
      return false;
    }
    renamed = list.renamePreset(*item, newName);
  }
  trace.line("rename " + oldName + " " + newName + (renamed ? " renamed" : " refused"));
  return true;
}

bool duplicateOnPresetList(ModulePresetList& list, const std::string& name,
                           const std::function<void()>& tick, GuiTrace& trace, std::string& error) {
  waitForReadyLibrary(list, tick);
  const PresetListItem* item = presetOnShowNamed(list, name);
  if (!item) {
    error = notOnShow(list, name);
    return false;
  }
  std::vector<std::filesystem::path> written;
  // The list reports the files it made through written, so an empty vector is the sign of failure,
  // and several copies give one trace line each.
  list.duplicatePresets({item}, &written);
  if (written.empty()) trace.line("duplicate " + name + " failed");
  for (const std::filesystem::path& path : written)
    trace.line("duplicate " + name + " wrote " + AM_Presets::narrowPath(path));
  return true;
}
