/*
 * Sends a chosen context-menu item to the editor's own performCommand or on to AM_ViewControl.
 */
#include "AM_CommandEditor.h"

#include "AM_CurveParts.h"

bool AM_CommandEditor::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Command 0 is valid too; only a negative result passes the item on.
  if (const std::int32_t own = AM_CurveParts::ownCommand(ownerTag, item); own >= 0) {
    performCommand(own);
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}
