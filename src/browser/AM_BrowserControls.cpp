#include "AM_BrowserControls.h"

#include "AM_View_PresetManager.h"

std::span<const AM_ControlRegistration> browserControlRows() {
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_PresetManager>(),
  };
  return rows;
}

void registerBrowserControlTypes() { registerControlRows(browserControlRows()); }
