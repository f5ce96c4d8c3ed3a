#include "AM_EditorControlTypes.h"

#include "AM_ArchiveReceiver.h"
#include "AM_BrowserControls.h"
#include "AM_CurveControls.h"
#include "AM_PatchingControls.h"
#include "AM_PresetManager.h"
#include "AM_StandardControls.h"
#include "AM_ViewArchiveReceiver.h"
#include "ModulePresetList.h"

// One line per GUI library.
void registerEditorControlTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
  registerBrowserControlTypes();
  registerPatchingControlTypes();
}

void installEditorServices() {
  // Only where nothing is set: a host program or test that set its own keeps it.
  auto* manager = dynamic_cast<AM_PresetManagerImpl*>(&AM_PresetManager::instance());
  if (manager && !manager->hasListFactory()) ModulePresetList::install(*manager);
  if (!AM_ViewArchiveReceiver::hasFactory()) registerArchiveReceiver();
}
