/*
 * Creates memory contexts for offscreen drawing, taking negative sizes as zero.
 */
#include "AM_OffscreenViewMan.h"

#include "AM_MemoryContext.h"

AM_Context* AM_OffscreenViewMan::createOffscreenContext(std::int32_t width, std::int32_t height) {
  return new AM_MemoryContext(width > 0 ? width : 0, height > 0 ? height : 0);
}
