#include "AM_PatchingControls.h"

#include "AM_View_MidiAssignMenu.h"
#include "AM_View_ModulationTable.h"

std::span<const AM_ControlRegistration> patchingControlRows() {
  static const AM_ControlRegistration rows[] = {controlRow<AM_View_MidiAssignMenu>(),
                                                controlRow<AM_View_ModulationTable>()};
  return rows;
}

void registerPatchingControlTypes() { registerControlRows(patchingControlRows()); }
