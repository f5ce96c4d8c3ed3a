/*
 * Maps X11 keysyms and event state masks to the editor's key codes and modifier bits, with no
 * state kept between calls.
 */
#include "AM_EditorKeys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "AM_Modifiers.h"

std::int32_t editorKeyCodeForKeysym(std::uint32_t keysym) {
  if (keysym >= XK_0 && keysym <= XK_9) return std::int32_t(keysym);
  if (keysym >= XK_A && keysym <= XK_Z) return std::int32_t(keysym);
  if (keysym >= XK_a && keysym <= XK_z) return std::int32_t(keysym - XK_a + XK_A);
  switch (keysym) {
    case XK_Escape:
      return 27;
    case XK_Left:
    case XK_KP_Left:
      return 28;
    case XK_Right:
    case XK_KP_Right:
      return 29;
    case XK_Up:
    case XK_KP_Up:
      return 30;
    case XK_Down:
    case XK_KP_Down:
      return 31;
    // Small letters, which no letter key yields here, so F1 ('g') stays apart from the G key
    // ('G').
    case XK_F1:
      return 'g';
    case XK_F2:
      return 'c';
    case XK_F3:
      return 's';
    case XK_F4:
      return 'i';
    case XK_F5:
      return 'h';
    default:
      return 0;
  }
}

std::int32_t editorMouseFlags(std::uint32_t state, std::int32_t pressedButton) {
  std::uint32_t flags = 0;
  if (state & ShiftMask) flags |= modifierBit(AM_Modifier::kShift);
  // X reports the state from just before the event, so a right button going down is not in the
  // mask yet and comes in through pressedButton.
  if ((state & (Button3Mask | Mod4Mask)) || pressedButton == 3)
    flags |= modifierBit(AM_Modifier::kContextClick);
  if (state & ControlMask) flags |= modifierBit(AM_Modifier::kControl);
  if (state & Mod1Mask) flags |= modifierBit(AM_Modifier::kAlt);
  return std::int32_t(flags);
}

std::int32_t editorKeyModifiers(std::uint32_t state) {
  // Takes out the bit that Super or a held right button would set.
  return editorMouseFlags(state) & ~std::int32_t(modifierBit(AM_Modifier::kContextClick));
}
