/*
 * Stores rasterised spans under byte-string keys and keeps mBytes equal to the spans and keys
 * held. Both find and insert stamp an entry with the current frame, and evictStale spares just
 * those entries.
 */
#include "AM_AggSpanCache.h"

#include <cstring>

std::string AM_AggSpanCache::keyOf(char kind, std::initializer_list<double> numbers,
                                   std::string_view text) {
  // Numbers go in as raw bytes, so 'R' with six 8-byte doubles makes 49 bytes, and 0.0 and -0.0
  // give different keys.
  std::string key(1 + numbers.size() * sizeof(double) + text.size(), '\0');
  char* out = key.data();
  *out++ = kind;
  for (double number : numbers) {
    std::memcpy(out, &number, sizeof number);
    out += sizeof number;
  }
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return key;
}

const AM_AggSpanCache::Spans* AM_AggSpanCache::find(const std::string& key) {
  const auto found = mEntries.find(key);
  if (found == mEntries.end()) return nullptr;
  found->second.lastFrame = mFrame;
  return &found->second.spans;
}

void AM_AggSpanCache::insert(std::string key, Spans spans) {
  const std::size_t extra = spans.bytes() + key.size();
  // The old entry goes first, even if the new spans are then refused.
  if (const auto old = mEntries.find(key); old != mEntries.end()) {
    mBytes -= old->second.spans.bytes() + old->first.size();
    mEntries.erase(old);
  }
  if (extra > mBudget / 2) return;  // would push out everything else
  // Once the flag is set, the short circuit skips the scan until nextFrame or clear.
  if (mBytes + extra > mBudget && (mFullThisFrame || !evictStale(extra))) {
    mFullThisFrame = true;
    return;
  }
  mBytes += extra;
  mEntries.emplace(std::move(key), Entry{std::move(spans), mFrame});
}

void AM_AggSpanCache::nextFrame() {
  ++mFrame;
  mFullThisFrame = false;
}

void AM_AggSpanCache::clear() {
  mEntries.clear();
  mBytes = 0;
  mFullThisFrame = false;
}

// Removes every stale entry, even when fewer would free enough.
bool AM_AggSpanCache::evictStale(std::size_t extra) {
  for (auto it = mEntries.begin(); it != mEntries.end();) {
    if (it->second.lastFrame == mFrame) {
      ++it;
      continue;
    }
    mBytes -= it->second.spans.bytes() + it->first.size();
    it = mEntries.erase(it);
  }
  return mBytes + extra <= mBudget;
}
