#pragma once
// AM_XImagePresenter: copies rectangles of a pixel map (premultiplied BGRA, as the drawing
// contexts keep them) into an X window: XShmPutImage through a shared-memory segment when the
// server offers MIT-SHM and can attach it, else plain XPutImage. The usual 24-bit TrueColor
// visual takes the bytes as they are (the server ignores the fourth byte); other visuals get
// each pixel converted to their masks.
//
// Internal to src/editor. Thread: [editor], inside an AM_XConnection::Call.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "AM_WindowSurface.h"

class AM_XConnection;

class AM_XImagePresenter {
 public:
  AM_XImagePresenter() = default;
  AM_XImagePresenter(const AM_XImagePresenter&) = delete;
  AM_XImagePresenter& operator=(const AM_XImagePresenter&) = delete;

  // Copies source of the map to destination in the window, cut to the window's size; a source
  // of another size is stretched to the destination (nearest pixel). Waits for the server.
  void present(AM_XConnection& connection, Window window, const std::uint8_t* pixels,
               std::int32_t stride, std::int32_t mapWidth, std::int32_t mapHeight,
               const AM_PixelRect& source, const AM_PixelRect& destination,
               std::int32_t windowWidth, std::int32_t windowHeight);
  // Frees the shared memory and the graphics context (inside a Call, before the window goes).
  void release(AM_XConnection& connection);
  bool usedSharedMemory() const { return mUsedShm; }

 private:
  bool ensureSharedMemory(AM_XConnection& connection, std::size_t bytes);
  void freeSharedMemory(AM_XConnection& connection);

  GC mGc = nullptr;
  XShmSegmentInfo mShm{};
  std::size_t mShmBytes = 0;
  bool mShmAttached = false;
  bool mUsedShm = false;
  std::vector<std::uint8_t> mBuffer;
};
