#pragma once
// AM_AggSpanCache: the coverage spans of ring sectors and texts an AGG context has rasterised,
// kept by everything they were rasterised from (the key), so that drawing the same shape at the
// same place again blends the kept spans instead of building, rasterising and sorting its cells.
// A redraw of a panel whose controls did not change draws the same rings and labels again; the
// spans are blended through the same renderer calls with the colour and clip of the moment, so
// the pixels are the very ones a fresh rasterisation gives.
//
//   std::string key = AM_AggSpanCache::keyOf('R', {cx, cy, inner, outer, from, to});
//   if (const AM_AggSpanCache::Spans* kept = cache.find(key)) { replay(*kept); return; }
//   AM_AggSpanCache::Spans spans;  // filled while rasterising
//   cache.insert(std::move(key), std::move(spans));
//
// The cache holds at most its byte budget. When an insert would go beyond it, the entries not
// used since the last nextFrame go; when that is not enough the new spans are not kept, and no
// entries are looked through again before the next frame (so a frame of many new shapes costs
// no repeated scans): until then only what fits in what is left is kept. Spans of more than half
// the budget are never kept.
//
// Thread: [editor], like the context that owns it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AM_AggSpanCache {
 public:
  // One run of a scanline. len > 0: len covers of their own, from covers[cover]; len < 0: the
  // one cover value `cover` for -len pixels.
  struct Span {
    std::int32_t x, y, len;
    std::uint32_t cover;
  };
  struct Spans {
    std::vector<Span> spans;
    std::vector<std::uint8_t> covers;
    std::size_t bytes() const { return spans.size() * sizeof(Span) + covers.size(); }
  };

  static constexpr std::size_t kDefaultBudget = 8u << 20;
  explicit AM_AggSpanCache(std::size_t byteBudget = kDefaultBudget) : mBudget(byteBudget) {}

  // A key of a kind letter, numbers (their exact bits) and a text.
  static std::string keyOf(char kind, std::initializer_list<double> numbers,
                           std::string_view text = {});

  // The spans kept for the key (marked as used in this frame), or null.
  const Spans* find(const std::string& key);
  // Keeps the spans for the key (replacing any kept before) unless the budget cannot hold them.
  void insert(std::string key, Spans spans);
  // Starts a frame: entries used from now on are the current ones.
  void nextFrame();
  void clear();

  std::size_t bytes() const { return mBytes; }
  std::size_t entryCount() const { return mEntries.size(); }

 private:
  struct Entry {
    Spans spans;
    std::uint64_t lastFrame = 0;
  };
  // Drops the entries not used in this frame; true when the extra bytes now fit.
  bool evictStale(std::size_t extra);

  std::unordered_map<std::string, Entry> mEntries;
  std::size_t mBudget;
  std::size_t mBytes = 0;
  std::uint64_t mFrame = 1;
  bool mFullThisFrame = false;
};
