/*
 * Shows a folder of the preset list by its tree path, and writes out the folder on show with its
 * presets. The list itself holds the state between the two calls: the first changes its current
 * folder, the second reads whichever folder is current. Every line goes both to the trace and to
 * the debug log.
 */
#include "GuiFolderCommands.h"

#include "AM_DebugLog.h"
#include "AM_LibraryPaths.h"
#include "GuiPresetEdits.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"

namespace {

void traceAndLog(GuiTrace& trace, const std::string& line) {
  trace.line(line);
  // Passed as an argument, so a percent sign in a folder or preset name is not read as a format.
  AM_STD::debugPrintf("%s", line.c_str());
}

}  // namespace

bool showFolderOnPresetList(ModulePresetList& list, const std::string& treePath,
                            const std::function<void()>& tick, GuiTrace& trace,
                            std::string& error) {
  waitForReadyLibrary(list, tick);
  PresetFolder* root = list.rootFolder();
  const std::filesystem::path path = AM_Presets::widePath(treePath);
  PresetFolder* folder = !root ? nullptr
                         : AM_Presets::sameDatabasePath(path, root->treePath())
                             ? root
                             : root->findFolderByTreePath(path, false);
  if (!folder) {
    error = "no folder " + treePath + " in the \"Presets\" list";
    return false;
  }
  // As a click in the tree: a directory becomes the current one, and the folder is shown.
  list.selectFolder(folder);
  list.showFolder(folder, 1);
  // The path is read back from the list, so the trace tells where the list ended up, not what was
  // asked for.
  traceAndLog(trace, "folder " + AM_Presets::narrowPath(list.currentFolderTreePath()));
  return true;
}

bool tracePresetsOfShownFolder(ModulePresetList& list, GuiTrace& trace, std::string& error) {
  PresetFolder* shown = list.currentFolder();
  if (!shown) {
    error = "presets: no folder of the \"Presets\" list is on show";
    return false;
  }
  const PresetListController& controller = list;
  traceAndLog(trace, "presets " + AM_Presets::narrowPath(shown->treePath()) + " " +
                         std::to_string(shown->presetCount(controller.folderQuery())));
  for (const PresetListItem& item : list.items()) traceAndLog(trace, "preset " + item.shownName());
  return true;
}
