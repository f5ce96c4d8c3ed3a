#pragma once
// AM_WindowSurface: where the window context's presentRect puts its pixels: the editor's window
// on screen (the X11 window implements it with the editor), or a recorder in tests and tools.
//
// present receives a rectangle of the context's pixel map (premultiplied BGRA rows, top down,
// `stride` bytes apart) and the window rectangle it belongs in. The two rectangles have the same
// size unless the surface is asked to stretch; both are inside their areas, never empty.
//
// Thread: [editor].
#include <cstdint>

struct AM_PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const AM_PixelRect&) const = default;
};

class AM_WindowSurface {
 public:
  virtual ~AM_WindowSurface() = default;
  // The pixel map is width x height pixels; source lies inside it.
  virtual void present(const std::uint8_t* pixels, std::int32_t stride, std::int32_t width,
                       std::int32_t height, const AM_PixelRect& source,
                       const AM_PixelRect& destination) = 0;
};
