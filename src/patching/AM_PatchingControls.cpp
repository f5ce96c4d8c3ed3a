/*
 * Lists the six patching controls in one static table, built on the first call, and hands that
 * table to the registrar; the returned span stays valid because the rows have static storage.
 */
#include "AM_PatchingControls.h"

#include "AM_View_MidiAssignMenu.h"
#include "AM_View_ModAssigner.h"
#include "AM_View_ModulationTable.h"
#include "AM_View_WavetableSelector.h"
#include "AM_View_WireIn.h"
#include "AM_View_WireOut.h"

std::span<const AM_ControlRegistration> patchingControlRows() {
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_MidiAssignMenu>(),  controlRow<AM_View_ModAssigner>(),
      controlRow<AM_View_ModulationTable>(), controlRow<AM_View_WireOut>(),
      controlRow<AM_View_WireIn>(),          controlRow<AM_View_WavetableSelector>()};
  return rows;
}

void registerPatchingControlTypes() { registerControlRows(patchingControlRows()); }
