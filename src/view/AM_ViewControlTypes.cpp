/*
 * Lists the containers the view framework creates itself and hands them to the creator table;
 * three of the rows make an AM_View_Pane, each through its own creator function.
 */
#include "AM_ViewControlTypes.h"

#include "AM_ControlTraits.h"
#include "AM_Layout.h"
#include "AM_View_Pane.h"
#include "AM_View_Rack.h"

std::span<const AM_ControlRegistration> viewControlRows() {
  static const AM_ControlRegistration rows[] = {
      controlRow<AM_View_Pane>(&AM_View_Pane::createPane),
      controlRow<AM_View_Pane>("CollPane", &AM_View_Pane::createCollPane, 530),
      controlRow<AM_View_Pane>("RoundedPane", &AM_View_Pane::createRoundedPane, 40),
      controlRow<AM_View_Surface>(),
      controlRow<AM_View_Rack>(),
      controlRow<AM_Layout::Stack>(),
      controlRow<AM_Layout::LineFlow>(),
  };
  // The static array outlives the call, so the returned span stays valid.
  return rows;
}

void registerViewControlTypes() { registerControlRows(viewControlRows()); }
