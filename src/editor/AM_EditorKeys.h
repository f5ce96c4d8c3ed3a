#pragma once
// The editor's key table and modifier words on X11 terms: X keysyms in, editor key codes out
// (character codes with 27 escape, 28 left, 29 right, 30 up, 31 down; "g", "c", "s", "i", "h"
// for F1 to F5), and the modifier flags of an event's state field.
//
// Keys are looked up by the unshifted keysym of the key (column 0 of the keyboard map), so a
// letter key gives its capital's code with or without Shift, and a digit key its digit.
//
// Thread: [any]; pure functions.
#include <cstdint>

// The editor key code of a keysym; 0 when the key is not passed to the editor: digits and the
// letters a-z / A-Z as "0".."9" and "A".."Z", Escape 27, the arrows (also the keypad's) 28-31,
// F1-F5 as 'g', 'c', 's', 'i', 'h'.
std::int32_t editorKeyCodeForKeysym(std::uint32_t keysym);

// Mouse modifier flags of an event state: 1 Shift, 2 the right button held (or the button
// being pressed, pressedButton 3) or Super, 4 Control, 8 Alt.
std::int32_t editorMouseFlags(std::uint32_t state, std::int32_t pressedButton = 0);

// Key modifier word of an event state: 1 Shift, 4 Control, 8 Alt.
std::int32_t editorKeyModifiers(std::uint32_t state);
