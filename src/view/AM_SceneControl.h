#pragma once
// What the scene objects of a pane (lights and lit primitives) share as controls: the area a
// change of one repaints, and the menu item they take without action.
//
// Thread: [editor].
#include <cstdint>

#include "AM_MenuCommand.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"

namespace AM_SceneControl {

// The whole scene: a light or primitive changes the shading and shadows of its neighbours.
inline const AM_Rect& coveredArea(const AM_ViewControl& control) {
  const AM_ViewControl* parent = control.parentControl();
  return parent ? *parent->getBounds() : *control.getBounds();
}

// Item 5 of a scene object's own menus (high word 50 and up) and of the design group has nothing
// to do for it: taken, and nothing happens.
inline bool takesWithoutAction(std::int32_t ownerTag, std::int32_t chosen) {
  const AM_MenuCommand command = AM_MenuCommand::decode(chosen);
  return command.kind == AM_MenuCommand::kOwn && ((ownerTag == 0 && command.argument >= 50) ||
                                                  ownerTag == AM_ViewMenuItem::kDesignOwnerTag);
}

}  // namespace AM_SceneControl
