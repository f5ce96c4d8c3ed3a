/*
 * Opens the owner's context menu at the point with the copy, paste and clear entries and returns
 * before it is shown, so the caller can add more; without view parts it does nothing.
 */
#include "AM_EQViewMenu.h"

#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"

void beginEQSettingsMenu(AM_IViewParts* viewMan, AM_ViewControl* owner, const AM_Point& point) {
  if (!viewMan) return;
  viewMan->menus().beginMenu(owner, point, 0);
  viewMan->menus().addMenuItem(0, AM_MenuCommand::own(kEQCopyCommand), "Copy", 0, 0, 0);
  viewMan->menus().addMenuItem(0, AM_MenuCommand::own(kEQPasteCommand), "Paste", 0, 0, 0);
  viewMan->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewMan->menus().addMenuItem(0, AM_MenuCommand::own(kEQClearCommand), "Clear", 0, 0, 0);
}
