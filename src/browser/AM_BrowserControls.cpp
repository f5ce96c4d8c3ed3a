#include "AM_BrowserControls.h"

#include "AM_View_PresetBar.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSaver.h"
#include "AM_View_PresetSelector.h"

std::span<const AM_ControlRegistration> browserControlRows() {
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_PresetManager>(),
      controlRow<AM_View_PresetSelector>(),
      controlRow<AM_View_PresetSaver>(),
      controlRow<AM_View_PresetBar>(),
  };
  return rows;
}

void registerBrowserControlTypes() { registerControlRows(browserControlRows()); }
