/*
 * Gathers one registration row for each control type of the preset browser and hands the rows to
 * the registrar in a single call.
 */
#include "AM_BrowserControls.h"

#include "AM_View_PresetBar.h"
#include "AM_View_PresetBrowser.h"
#include "AM_View_PresetDetails.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSaver.h"
#include "AM_View_PresetSelector.h"
#include "AM_View_PresetTagger.h"
#include "AM_View_TagFilter.h"

std::span<const AM_ControlRegistration> browserControlRows() {
  // The table is static because the returned span only points into it; a local array would be gone
  // when the caller reads it.
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_PresetManager>(), controlRow<AM_View_PresetSelector>(),
      controlRow<AM_View_PresetSaver>(),   controlRow<AM_View_PresetInspector>(),
      controlRow<AM_View_PresetTagger>(),  controlRow<AM_View_TagFilter>(),
      controlRow<AM_View_PresetBrowser>(), controlRow<AM_View_PresetBar>(),
  };
  return rows;
}

void registerBrowserControlTypes() { registerControlRows(browserControlRows()); }
