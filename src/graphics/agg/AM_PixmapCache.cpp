/*
 * Shares decoded images by path and file name, counting their users. One index finds an entry by
 * key for acquire and insert, the other by map pointer for release; both must change together
 * under the PNG lock.
 */
#include "AM_PixmapCache.h"

#include <unordered_map>

#include "AM_DebugLog.h"

namespace {

struct Entry {
  std::string key;
  std::unique_ptr<AM_PixelMap> map;
  std::int32_t references = 0;
};

// Both indexes are guarded by the PNG lock.
struct Cache {
  std::unordered_map<std::string, Entry> byKey;
  // Points into byKey, whose elements stay in place when the table grows.
  std::unordered_map<const AM_PixelMap*, Entry*> byMap;
};

Cache& cache() {
  static Cache* instance = new Cache;  // lives for the process, also during static teardown
  return *instance;
}

std::string keyOf(const std::string& path, const std::string& fileName) {
  std::string key;
  key.reserve(path.size() + fileName.size() + 1);
  // The zero byte keeps the parts apart: "ab" with "c" and "a" with "bc" give different keys.
  key.append(path).push_back('\0');
  key.append(fileName);
  return key;
}

}  // namespace

std::mutex& AM_PixmapCache::pngLock() {
  // Never destroyed, so graphics released during static teardown can still lock it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

AM_PixelMap* AM_PixmapCache::acquire(const std::string& path, const std::string& fileName) {
  auto found = cache().byKey.find(keyOf(path, fileName));
  if (found == cache().byKey.end()) return nullptr;
  ++found->second.references;
  return found->second.map.get();
}

AM_PixelMap* AM_PixmapCache::insert(const std::string& path, const std::string& fileName,
                                    std::unique_ptr<AM_PixelMap> map) {
  // acquire has already counted the caller; the map passed in is freed on return.
  if (AM_PixelMap* existing = acquire(path, fileName)) {
    AM_STD::debugPrintf("ALERT! addToPixMapCache already has %s %s", path.c_str(),
                        fileName.c_str());
    return existing;
  }
  std::string key = keyOf(path, fileName);
  Entry& entry = cache().byKey[key];
  entry.key = std::move(key);
  entry.map = std::move(map);
  entry.references = 1;
  cache().byMap[entry.map.get()] = &entry;
  return entry.map.get();
}

// Takes the non-recursive lock, so a caller already holding it would block itself.
void AM_PixmapCache::release(const AM_PixelMap* map) {
  if (!map) return;
  std::lock_guard<std::mutex> lock(pngLock());
  auto found = cache().byMap.find(map);
  if (found == cache().byMap.end()) return;
  Entry* entry = found->second;
  // With two users the first release leaves 1 and keeps the map; the second reaches 0 and erases
  // it.
  if (--entry->references > 0) return;
  const std::string key = entry->key;  // the entry, and its key, go with the erase
  cache().byMap.erase(found);
  cache().byKey.erase(key);  // frees the map
}

std::int32_t AM_PixmapCache::referenceCount(const AM_PixelMap* map) {
  std::lock_guard<std::mutex> lock(pngLock());
  auto found = cache().byMap.find(map);
  return found == cache().byMap.end() ? 0 : found->second->references;
}

std::int32_t AM_PixmapCache::entryCount() {
  std::lock_guard<std::mutex> lock(pngLock());
  return std::int32_t(cache().byKey.size());
}
