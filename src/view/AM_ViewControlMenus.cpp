// The control base's menus: the design menu of edit mode, the parameter menu (lock, MIDI learn,
// the wheel raster), the "assign to" submenus of meta targets, and the commands of both.
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"

bool AM_ViewControl::buildEditMenu(const AM_Point& /*point*/, bool /*open*/) { return false; }

void AM_ViewControl::addAssignMenu(std::int32_t /*submenu*/) {}

AM_ViewControl* AM_ViewControl::buildParameterMenu(std::int32_t /*submenu*/) { return nullptr; }

void AM_ViewControl::buildMidiLearnMenu(std::int32_t /*submenu*/) {}

bool AM_ViewControl::performEditMenuCommand(const AM_Point& /*point*/, std::int32_t /*ownerTag*/,
                                            std::int32_t chosen, const AM_ViewMenuItem* /*item*/) {
  return chosen == 0;
}
