/*
 * Steps the preset list once, forward or back, after giving a running scan time to end, and traces
 * the result.
 */
#include "GuiPresetStep.h"

#include <string>

#include "AM_LibraryPaths.h"
#include "GuiPresetEdits.h"
#include "GuiTrace.h"
#include "ModulePresetList.h"

void stepOnPresetList(ModulePresetList& list, bool forward, const std::function<void()>& tick,
                      GuiTrace& trace) {
  waitForReadyLibrary(list, tick);
  const std::int32_t index = forward ? list.selectNextPreset() : list.selectPreviousPreset();
  // Name and folder are read after the step, so they describe the preset now current.
  trace.line(std::string(forward ? "next " : "previous ") + std::to_string(index) + " " +
             list.currentPresetName() + list.currentExtension() + " " +
             AM_Presets::narrowPath(list.currentFolderTreePath()));
}
