#pragma once
// AM_ControlChoice: a design menu's choice of the one control of a type that a control is linked
// with (its client, its magnifier, the editor it serves). A submenu lists the tree's controls of
// that type by name, the linked one checked, each item carrying its control; the chosen item is
// taken only while its control is still one of them, since the menu may outlive a control.
//
//   AM_ControlChoice::addAttachMenu(v, "Attach NodeView", kAttach, "NodeView", mClient);
//   ...
//   if (AM_ViewControl* view = AM_ControlChoice::chosen(viewParts(), *item, "NodeView")) ...
//
// A menu that lists its candidates otherwise (panes with layers, say) takes the chosen one through
// inTree, for the same reason.
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_ViewMenuItem.h"

class AM_IViewParts;
class AM_ViewControl;

namespace AM_ControlChoice {

// The tree's controls of the type, in tree order; none without a view manager or a root.
std::vector<AM_ViewControl*> ofType(AM_IViewParts* viewParts, const char* typeName);

// An item per control but `except` in the submenu (which may have been refused: the menu then
// refuses the items), carrying the command and the control; the linked one checked, the others
// with the flags given. Answers the number of items offered.
std::int32_t addItems(AM_IViewParts& viewParts, std::int32_t submenu, std::uint32_t command,
                      const std::vector<AM_ViewControl*>& controls, const AM_ViewControl* linked,
                      std::uint32_t uncheckedFlags = AM_ViewMenuItem::kCheckBox,
                      const AM_ViewControl* except = nullptr);

// A separator, then the titled submenu of the tree's controls of the type (none when the menu
// refuses the submenu).
void addAttachMenu(AM_IViewParts& viewParts, const char* title, std::uint32_t command,
                   const char* typeName, const AM_ViewControl* linked,
                   std::uint32_t uncheckedFlags = AM_ViewMenuItem::kCheckBox);

// The control a chosen item carries while it is still in the tree and not disposed; else null.
// Only addresses are compared: the item of a control deleted since the menu was built is never
// read through.
AM_ViewControl* inTree(AM_IViewParts* viewParts, const AM_ViewMenuItem& item);

// The control a chosen item carries while it is one of the tree's controls of the type; else null.
AM_ViewControl* chosen(AM_IViewParts* viewParts, const AM_ViewMenuItem& item, const char* typeName);

}  // namespace AM_ControlChoice
