/*
 * Fills design menus with controls found in the tree and later turns a picked item back into a
 * control. At build time addAttachMenu passes the result of ofType to addItems; after the pick,
 * chosen goes through inTree, which walks the tree again. Nothing is kept here between the two
 * steps: the pointer in the item is the only link.
 */
#include "AM_ControlChoice.h"

#include <cstring>

#include "AM_ControlWalk.h"
#include "AM_IViewParts.h"
#include "AM_ViewControl.h"

namespace AM_ControlChoice {

std::vector<AM_ViewControl*> ofType(AM_IViewParts* viewParts, const char* typeName) {
  std::vector<AM_ViewControl*> out;
  if (AM_ViewControl* root = viewParts ? viewParts->tree().getRoot() : nullptr)
    root->collectByTypeName(out, typeName);
  return out;
}

std::int32_t addItems(AM_IViewParts& viewParts, std::int32_t submenu, std::uint32_t command,
                      const std::vector<AM_ViewControl*>& controls, const AM_ViewControl* linked,
                      std::uint32_t uncheckedFlags, const AM_ViewControl* except) {
  std::int32_t offered = 0;
  for (AM_ViewControl* control : controls) {
    if (control == except) continue;
    viewParts.menus().addMenuItem(
        submenu, command, control->getName(), 0,
        control == linked ? AM_ViewMenuItem::kCheckedItem : uncheckedFlags,
        AM_ViewMenuItem::dataOf(control));
    // Counts what was passed to the menu, not what it accepted: three controls with one of them
    // `except` answer 2.
    ++offered;
  }
  return offered;
}

void addAttachMenu(AM_IViewParts& viewParts, const char* title, std::uint32_t command,
                   const char* typeName, const AM_ViewControl* linked,
                   std::uint32_t uncheckedFlags) {
  viewParts.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  // The separator is already in the menu by now, so a refused submenu (a negative index) still
  // leaves it there.
  const std::int32_t submenu = viewParts.menus().addSubMenu(0, title, 0, false);
  if (submenu >= 0)
    addItems(viewParts, submenu, command, ofType(&viewParts, typeName), linked, uncheckedFlags);
}

AM_ViewControl* inTree(AM_IViewParts* viewParts, const AM_ViewMenuItem& item) {
  const auto* wanted = item.dataPointer<AM_ViewControl>();
  AM_ViewControl* found = nullptr;
  if (wanted && viewParts)
    forEachControlFrom(viewParts->tree().getRoot(), [&](AM_ViewControl* control) {
      // Keeps the tree's own pointer, not the item's. The callback cannot stop the walk, so it
      // runs on after a match.
      if (control == wanted) found = control;
    });
  // A disposed control (a deletion kept for undo) is refused like one out of the tree: the lists
  // leave it out too.
  return found && !(found->getFlags() & AM_ViewControl::kFlagDisposed) ? found : nullptr;
}

AM_ViewControl* chosen(AM_IViewParts* viewParts, const AM_ViewMenuItem& item,
                       const char* typeName) {
  // inTree comes first so that getTypeName is only called on a control the tree still holds.
  AM_ViewControl* control = inTree(viewParts, item);
  const char* type = control ? control->getTypeName() : nullptr;
  return type && typeName && std::strcmp(type, typeName) == 0 ? control : nullptr;
}

}  // namespace AM_ControlChoice
