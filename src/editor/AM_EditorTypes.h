#pragma once
// Small value types of the editor window layer, free of Xlib.
//
// Thread: [any]; plain values.
#include <cstdint>

// An X window id (XID) as hosts hand it over (effEditOpen's pointer, VST3's
// "X11EmbedWindowID").
using AM_XWindowId = unsigned long;

// The usable part of the screen in root-window pixels; valid false when it is not known.
struct AM_WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool valid = false;
};

// Where the pointer is, and the modifier flags of the moment (1 Shift, 2 right button or
// Super, 4 Control, 8 Alt).
struct AM_PointerState {
  std::int32_t screenX = 0;
  std::int32_t screenY = 0;
  std::int32_t windowX = 0;
  std::int32_t windowY = 0;
  std::int32_t flags = 0;
  bool valid = false;
};
