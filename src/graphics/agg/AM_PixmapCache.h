#pragma once
// AM_PixmapCache: the process-wide cache of decoded PNG images. Every PNG graphic of the process
// that shows the same file (the same path and file name) shares one pixel map, counted by
// reference; the map is freed when the last graphic gives it back.
//
//   std::lock_guard<std::mutex> lock(AM_PixmapCache::pngLock());
//   AM_PixelMap* map = AM_PixmapCache::acquire(path, fileName);       // a hit: one more user
//   if (!map) map = AM_PixmapCache::insert(path, fileName, std::move(decoded));
//   ...
//   AM_PixmapCache::release(map);                                     // takes the lock itself
//
// The PNG lock serialises decoding and every change of the cache: graphics load on the image
// loader thread and on the editor thread, and editors of several plug-in instances share the
// cache. Keys are texts of any length.
//
// Thread: [any]; acquire and insert with the PNG lock held, release without it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "AM_PixelMap.h"

class AM_PixmapCache {
 public:
  static std::mutex& pngLock();
  // The cached map of that key with its count raised by one; null when there is none.
  static AM_PixelMap* acquire(const std::string& path, const std::string& fileName);
  // A new entry of count 1 owning the map (a key that is there already is counted up instead,
  // and the new map dropped); answers the map to use.
  static AM_PixelMap* insert(const std::string& path, const std::string& fileName,
                             std::unique_ptr<AM_PixelMap> map);
  // One user less of the map; the last one frees it. A map not in the cache is ignored.
  static void release(const AM_PixelMap* map);
  // For tests and diagnostics: the count of a map (0 when not cached), and the number of entries.
  static std::int32_t referenceCount(const AM_PixelMap* map);
  static std::int32_t entryCount();
};
