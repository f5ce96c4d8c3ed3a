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

// The top-left corner of a pop-up of that size asked for at (x, y), moved left and up by what
// would stick out of the work area, so that it lies on the screen; a pop-up larger than the area
// keeps its top-left corner in it. An unknown area changes nothing.
//   placeInWorkArea(1890, 500, 160, 90, {0, 0, 1920, 1200, true}) -> (1760, 500)
inline void placeInWorkArea(std::int32_t& x, std::int32_t& y, std::int32_t width,
                            std::int32_t height, const AM_WorkArea& area) {
  if (!area.valid) return;
  auto place = [](std::int32_t& at, std::int32_t size, std::int32_t start, std::int32_t extent) {
    const std::int64_t end = std::int64_t(start) + extent;
    if (std::int64_t(at) + size > end) at = std::int32_t(end - size);
    if (at < start) at = start;
  };
  place(x, width, area.x, area.width);
  place(y, height, area.y, area.height);
}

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
