#pragma once
// AM_PaintedPixels: what a drawing step painted, kept so that it can be painted again over
// other pixels with the same result as drawing it again, pixel for pixel. A control whose
// picture has an expensive part drawn over parts that change (a grid over a moving curve) keeps
// that part here and redraws it only when its inputs change.
//
//   if (!pixels.matches(*context, key)) pixels.record(*context, key, [&](AM_Context& c) { ... });
//   pixels.paintOver(*context);
//
// The step records into a zeroed context of the destination's size, scale, origin and clip in
// the "normal" mode with plain colours (no gradients, shaders or text): each pixel it paints
// then holds the painted source word, its alpha the coverage (at least 1), and the kept pixels
// go over the destination with the fillers' own formula. Where the step paints one pixel twice
// (overlapping shapes in separate calls) the replay may differ from drawing by rounding. They are
// kept as runs down the columns of one word each: thin vertical lines, the usual kept part, then
// cost one word per run rather than per pixel.
//
// Thread: [editor] (one thread at a time per object).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AM_Context.h"
#include "AM_MemoryContext.h"

class AM_PaintedPixels {
 public:
  // Whether what is kept was recorded for this destination (size, scale, origin, clip) and key.
  bool matches(const AM_Context& destination, const std::vector<float>& key) const;
  // Runs draw on a zeroed context like the destination and keeps the pixels it painted.
  void record(const AM_Context& destination, const std::vector<float>& key,
              const std::function<void(AM_Context&)>& draw);
  // The kept pixels over the destination's (recorded for it: see matches; its clip may have
  // been narrowed since).
  void paintOver(AM_Context& destination) const;
  // Only the columns firstColumn .. endColumn - 1 of them (a redraw of part of the picture).
  void paintOver(AM_Context& destination, std::int32_t firstColumn, std::int32_t endColumn) const;
  void clear();
  std::size_t pixelCount() const { return mPixels; }

 private:
  // Pixels first, first + stride, ... of one word, and when right is not 0 the pixels right of
  // them of the word right (a thin line's two columns, painted together).
  struct Run {
    std::uint32_t first;  // pixel index: row x stride + column
    std::uint32_t count;
    std::uint32_t word;
    std::uint32_t right;
  };
  // Joins runs of neighbouring columns over the same rows (the runs in column order, columnStart
  // holding each column's first).
  void pairColumns(const std::vector<std::size_t>& columnStart);
  std::vector<float> geometryOf(const AM_Context& destination) const;

  std::vector<float> mGeometry, mKey;  // the geometry without the clip
  AM_Rect mClip{};                     // the clip recorded under
  std::vector<Run> mRuns;
  std::size_t mPixels = 0;
};
