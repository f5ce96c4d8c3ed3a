/*
 * Draws part of a pixel map into a window by building an XImage of the visible destination and
 * sending it to the server. present clips first, then picks the image's memory: the shared segment
 * if it can be had, else a buffer kept between calls. The rows are filled by copying or by
 * converting each pixel. Segment, buffer and graphics context are reused by later calls until
 * release, which has to run while the window still exists.
 */
#include "AM_XImagePresenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_XConnection.h"

namespace {

// One colour byte placed into a visual's mask (any width and position).
unsigned long toMask(std::uint8_t value, unsigned long mask) {
  // A zero mask has no set bit, and the loop below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // field is the largest value the mask holds, and adding 127 rounds to nearest. With mask 0xf800
  // the shift is 11 and field is 31; value 128 gives (3968 + 127) / 255 = 16, placed as 0x8000.
  const unsigned long field = mask >> shift;
  return ((value * field + 127) / 255) << shift;
}

// With these masks and the low byte first, a pixel lies in memory as blue, green, red, unused: the
// map's own order. Any other layout goes through toMask.
bool isDirectBgrx(const XImage* image, const Visual* visual) {
  return image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
         visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

}  // namespace

void AM_XImagePresenter::present(AM_XConnection& connection, Window window,
                                 const std::uint8_t* pixels, std::int32_t stride,
                                 std::int32_t mapWidth, std::int32_t mapHeight,
                                 const AM_PixelRect& source, const AM_PixelRect& destination,
                                 std::int32_t windowWidth, std::int32_t windowHeight) {
  Display* display = connection.display();
  if (!display || connection.broken() || !pixels) return;
  if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0)
    return;
  // The source must lie in the map (the context promises it; a surface checks anyway).
  if (source.x < 0 || source.y < 0 || source.x > mapWidth - source.width ||
      source.y > mapHeight - source.height || stride < mapWidth * 4)
    return;
  // The part of the destination inside the window.
  const std::int32_t left = std::max(destination.x, 0);
  const std::int32_t top = std::max(destination.y, 0);
  // The sum is taken in 64 bits, since a far-off destination could overflow 32; the minimum with
  // the window's size brings it back into range.
  const std::int32_t right = std::int32_t(
      std::min<std::int64_t>(std::int64_t(destination.x) + destination.width, windowWidth));
  const std::int32_t bottom = std::int32_t(
      std::min<std::int64_t>(std::int64_t(destination.y) + destination.height, windowHeight));
  if (right <= left || bottom <= top) return;
  const std::int32_t width = right - left, height = bottom - top;

  // Made once for the first window and reused, so later windows must have the same root and depth.
  if (!mGc) mGc = XCreateGC(display, window, 0, nullptr);
  Visual* visual = connection.visual();
  const int depth = connection.depth();

  XImage* image = nullptr;
  mUsedShm = false;
  if (connection.sharedMemoryUsable()) {
    // Only the structure is made here; its bytes_per_line then gives the segment's size. The image
    // keeps the address of mShm, so the segment filled in afterwards is the one it uses.
    image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &mShm,
                            unsigned(width), unsigned(height));
    if (image && ensureSharedMemory(connection, std::size_t(image->bytes_per_line) * height)) {
      image->data = mShm.shmaddr;
      mUsedShm = true;
    } else if (image) {
      // Failure falls through to the plain image below, so this frame is still drawn.
      XFree(image);
      image = nullptr;
    }
  }
  if (!image) {
    // The last 0 lets Xlib work out bytes_per_line from the width and the 32-bit padding.
    image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                         unsigned(height), 32, 0);
    if (!image) return;
    mBuffer.resize(std::size_t(image->bytes_per_line) * height);
    image->data = reinterpret_cast<char*>(mBuffer.data());
  }

  // Destination pixel (x, y) shows source pixel (sx(x), sy(y)); the same size copies.
  const bool stretched = source.width != destination.width || source.height != destination.height;
  // x is a window coordinate, so a destination cut at the left still starts at the right source
  // pixel. With destination x 10, width 200 and source width 100, window x 110 shows source.x +
  // 50. The quotient stays below source.width because x lies inside the destination.
  auto sourceX = [&](std::int32_t x) {
    return source.x +
           std::int32_t(std::int64_t(x - destination.x) * source.width / destination.width);
  };
  auto sourceY = [&](std::int32_t y) {
    return source.y +
           std::int32_t(std::int64_t(y - destination.y) * source.height / destination.height);
  };
  const bool direct = isDirectBgrx(image, visual);
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = pixels + std::size_t(sourceY(top + row)) * stride;
    auto* to =
        reinterpret_cast<std::uint8_t*>(image->data) + std::size_t(row) * image->bytes_per_line;
    if (direct && !stretched) {
      // At equal sizes neighbouring pixels stay neighbours, so one copy does the row.
      std::memcpy(to, from + std::size_t(sourceX(left)) * 4, std::size_t(width) * 4);
    } else if (direct) {
      auto* out = reinterpret_cast<std::uint32_t*>(to);
      for (std::int32_t x = 0; x < width; ++x)
        std::memcpy(out + x, from + std::size_t(sourceX(left + x)) * 4, 4);
    } else {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = from + std::size_t(sourceX(left + x)) * 4;
        // XPutPixel takes care of the image's pixel size and byte order; the map's fourth byte is
        // not used.
        XPutPixel(image, x, row,
                  toMask(p[2], visual->red_mask) | toMask(p[1], visual->green_mask) |
                      toMask(p[0], visual->blue_mask));
      }
    }
  }

  if (mUsedShm)
    XShmPutImage(display, window, mGc, image, 0, 0, left, top, unsigned(width), unsigned(height),
                 False);
  else
    XPutImage(display, window, mGc, image, 0, 0, left, top, unsigned(width), unsigned(height));
  // The segment is written again by the next present: the server must be done with it.
  XSync(display, False);
  image->data = nullptr;  // ours (segment or buffer), not the image's
  XFree(image);
}

bool AM_XImagePresenter::ensureSharedMemory(AM_XConnection& connection, std::size_t bytes) {
  // A larger segment serves smaller images too, so it is replaced only when it has to grow.
  if (mShmAttached && bytes <= mShmBytes) return true;
  freeSharedMemory(connection);
  Display* display = connection.display();
  mShm = {};
  mShm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (mShm.shmid < 0) {
    // Each failure here turns shared memory off for the connection, so later frames go straight to
    // plain images.
    connection.disableSharedMemory();
    return false;
  }
  mShm.shmaddr = static_cast<char*>(shmat(mShm.shmid, nullptr, 0));
  // shmat reports failure as -1, not null. Nobody is attached yet, so the segment is removed at
  // once.
  if (mShm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(mShm.shmid, IPC_RMID, nullptr);
    connection.disableSharedMemory();
    return false;
  }
  mShm.readOnly = False;
  // Earlier requests are finished first, so that an error found after XShmAttach can be put down
  // to the attach.
  XSync(display, False);
  AM_XConnection::Call call(connection, false);
  const int before = call.sync();
  (void)before;
  XShmAttach(display, &mShm);
  // XShmAttach only queues its request; a refusal by the server shows after a round trip.
  const int error = call.sync();
  // Marked for removal now: it goes when the server and we have both let go, even after a crash.
  shmctl(mShm.shmid, IPC_RMID, nullptr);
  if (error != 0 || connection.broken()) {
    // A server on another machine cannot attach our memory: plain images from now on.
    shmdt(mShm.shmaddr);
    mShm = {};
    connection.disableSharedMemory();
    return false;
  }
  // Set only when both sides are attached, which is what freeSharedMemory relies on.
  mShmAttached = true;
  mShmBytes = bytes;
  return true;
}

void AM_XImagePresenter::freeSharedMemory(AM_XConnection& connection) {
  if (!mShmAttached) return;
  // The server lets go first, and the sync completes that before our mapping goes. On a broken
  // connection only our side is detached.
  if (connection.display() && !connection.broken()) {
    XShmDetach(connection.display(), &mShm);
    XSync(connection.display(), False);
  }
  shmdt(mShm.shmaddr);
  mShm = {};
  mShmAttached = false;
  mShmBytes = 0;
}

void AM_XImagePresenter::release(AM_XConnection& connection) {
  freeSharedMemory(connection);
  if (mGc && connection.display() && !connection.broken()) XFreeGC(connection.display(), mGc);
  // With the handle null and the segment gone, a later present starts afresh.
  mGc = nullptr;
  mBuffer.clear();
  mBuffer.shrink_to_fit();
}
