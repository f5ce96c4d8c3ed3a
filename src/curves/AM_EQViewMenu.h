#pragma once
// The context menu the EQ views share: "Copy", "Paste", a separator and "Clear" as the view's
// own commands (owner tag 0), to which a view adds its EQ modes before showing it.
//
//   beginEQSettingsMenu(viewParts(), this, point);
//   viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kEQModeCommand + m), "Peaks", 0, 0, 0);
//   return viewParts()->menus().showMenu();
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_ViewControl;
class AM_IViewParts;

// The own commands of the menu; a mode item is kEQModeCommand + its place.
enum AM_EQMenuCommand : std::int32_t {
  kEQCopyCommand = 1,
  kEQPasteCommand = 2,
  kEQClearCommand = 3,
  kEQModeCommand = 16
};

// Starts the owner's menu at the point with the three settings items.
void beginEQSettingsMenu(AM_IViewParts* viewMan, AM_ViewControl* owner, const AM_Point& point);
