/*
 * Scan-converts a small outline into coverage grids, one for each sub-pixel phase, and composites
 * copies of it straight into the context's pixels. build measures the outline, has the rasteriser
 * feed GridSink once per phase, then records the covered columns of each row. paint splits the
 * anchor into a whole pixel and a phase, which selects the grid and its extents. When the grids do
 * not suit the context, paint fills a shifted copy of the outline instead, so build must have
 * stored the outline first.
 */
#include "AM_CoverageStamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_PolygonRasteriser.h"

namespace {

// Writes each scanned line's coverage (|winding| limited to 1) into a grid row.
struct GridSink : AM_CoverageSink {
  // Must point at the current phase's grid before a scan, since rows are addressed from it.
  float* grid = nullptr;
  std::int32_t columns = 0;
  void coverageLine(const AM_CoverageLine& l) override {
    float* row = grid + std::ptrdiff_t(l.line) * columns;
    // The winding carried in from the left. Outside the spans it is constant; inside them, area
    // adjusts one pixel and cover changes the carry for those after it. From carry 0, a pixel with
    // area 0.5 and cover 1 gets 0.5, and the next ones get 1 until a cover of -1 ends the shape.
    float carry = l.carry;
    std::int32_t x = 0;
    // The absolute value makes both outline directions fill alike, and the limit keeps overlapping
    // sub-paths at full coverage.
    const auto covered = [](float v) { return std::min(std::fabs(v), 1.0f); };
    for (std::int32_t k = 0; k < l.spanCount; ++k) {
      const AM_Span& span = l.spans[k];
      for (; x < span.first && x < columns; ++x) row[x] = covered(carry);
      for (; x <= span.last && x < columns; ++x) {
        row[x] = covered(carry + l.area[x]);
        carry += l.cover[x];
      }
    }
    for (; x < columns; ++x) row[x] = covered(carry);
  }
};

}  // namespace

bool AM_CoverageStamp::build(const AM_Point* points, std::int32_t count, float scale) {
  // Cleared first so that each early return leaves paint on the fallback, even after an earlier
  // successful build.
  mReady = false;
  mScale = scale;
  mOutline.assign(points, points + std::max(count, 0));
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (const AM_Point& p : mOutline) {
    // Separators are markers, not positions, and would distort the bounds.
    if (isPathSeparator(p)) continue;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    minX = any ? std::min(minX, p.x) : p.x;
    maxX = any ? std::max(maxX, p.x) : p.x;
    minY = any ? std::min(minY, p.y) : p.y;
    maxY = any ? std::max(maxY, p.y) : p.y;
    any = true;
  }
  if (!any || !(scale > 0.0f) || !std::isfinite(scale)) return false;
  // A pixel to spare on each side, and one for the phase's shift of up to a pixel.
  const double left = std::floor(double(minX) * scale) - 1.0;
  const double top = std::floor(double(minY) * scale) - 1.0;
  // A shape from -4 to 4 at scale 1 has left = -5 and columns = 4 + 2 + 5 = 11, which are pixels
  // -5 to 5.
  const double columns = std::ceil(double(maxX) * scale) + 2.0 - left;
  const double rows = std::ceil(double(maxY) * scale) + 2.0 - top;
  // The size is checked as a double, before the conversion to integers; the limit also lets the
  // column numbers fit the 16-bit extents.
  if (columns > kMaxSide || rows > kMaxSide) return false;
  mLeft = std::int32_t(left);
  mTop = std::int32_t(top);
  mColumns = std::int32_t(columns);
  mRows = std::int32_t(rows);
  const std::size_t cells = std::size_t(mColumns) * std::size_t(mRows);
  // Zeroed because a phase without edges is skipped below and its grid must then read as bare.
  mCoverage.assign(cells * kPhases * kPhases, 0.0f);
  mExtents.assign(std::size_t(mRows) * kPhases * kPhases * 2, 0);
  AM_PolygonRasteriser raster;
  const AM_PolygonRasteriser::Window window{-1.0, 0.0, double(mColumns) + 1.0, double(mRows)};
  GridSink sink;
  sink.columns = mColumns;
  for (std::int32_t py = 0; py < kPhases; ++py)
    for (std::int32_t px = 0; px < kPhases; ++px) {
      const float fx = float(px) / kPhases, fy = float(py) / kPhases;
      // Subtracting mLeft and mTop moves the shape so that its first pixel column and row become 0
      // in the grid.
      if (raster.buildEdges(mOutline.data(), count, scale, fx - float(mLeft), fy - float(mTop),
                            false, window) == 0)
        continue;
      sink.grid = mCoverage.data() + std::size_t(py * kPhases + px) * cells;
      raster.scan(0, mRows, mColumns, sink);
    }
  // Where each row is covered: copies skip the bare margins.
  for (std::size_t row = 0; row < std::size_t(mRows) * kPhases * kPhases; ++row) {
    const float* cells = mCoverage.data() + row * std::size_t(mColumns);
    std::int32_t first = 0, end = mColumns;
    while (first < end && cells[first] == 0.0f) ++first;
    while (end > first && cells[end - 1] == 0.0f) --end;
    mExtents[2 * row] = std::int16_t(first);
    mExtents[2 * row + 1] = std::int16_t(end);
  }
  mReady = true;
  return true;
}

void AM_CoverageStamp::paint(AM_Context& context, AM_Point anchor) {
  if (mOutline.empty() || !context.buffer()) return;
  const float scale = context.getScale();
  const double dx = double(anchor.x) * scale + context.originX();
  const double dy = double(anchor.y) * scale + context.originY();
  const AM_Colour* paintColour = context.paintColour();
  const std::int32_t mode = context.getCompositeMode();
  // The scales must match exactly, because the grids hold pixels of one scale. The limit of 1e8
  // keeps the anchor's pixel within 32-bit range.
  const bool stamped = mReady && mScale == scale && paintColour && !paintColour->isGradient() &&
                       mode != kBlendAlpha && std::fabs(dx) < 1e8 && std::fabs(dy) < 1e8;
  if (!stamped) {
    // Separators are copied unshifted, so that they are still recognised as separators.
    mMoved = mOutline;
    for (AM_Point& p : mMoved)
      if (!isPathSeparator(p)) p = {p.x + anchor.x, p.y + anchor.y};
    context.fillPolygon(mMoved.data(), std::int32_t(mMoved.size()), nullptr);
    return;
  }
  double cellX = std::floor(dx), cellY = std::floor(dy);
  // Rounding can reach the next pixel: dx 20.9 gives 0.9 * 4 = 3.6, rounded to 4, which becomes
  // phase 0 of pixel 21. For dx 20.3 it is phase 1 of pixel 20.
  std::int32_t px = std::int32_t(std::lround((dx - cellX) * kPhases));
  std::int32_t py = std::int32_t(std::lround((dy - cellY) * kPhases));
  if (px == kPhases) px = 0, cellX += 1.0;
  if (py == kPhases) py = 0, cellY += 1.0;
  const std::int32_t x0 = std::int32_t(cellX) + mLeft, y0 = std::int32_t(cellY) + mTop;
  // The clip in pixels, as the fillers take it.
  const AM_Rect clip = context.getClip();
  const std::int32_t w = context.width(), h = context.height();
  const std::int32_t clipLeft = truncToRange(double(clip.x) * scale, -1, w + 1);
  const std::int32_t clipTop = truncToRange(double(clip.y) * scale, -1, h + 1);
  const std::int32_t clipRight =
      truncToRange(std::ceil((double(clip.x) + clip.width) * scale), -1, w + 1);
  const std::int32_t clipBottom =
      truncToRange(std::ceil((double(clip.y) + clip.height) * scale), -1, h + 1);
  // The overlap of clip, buffer and grid; the loops below index memory without further checks.
  const std::int32_t columnLow = std::max({clipLeft, 0, x0});
  const std::int32_t columnHigh = std::min({clipRight, w, x0 + mColumns});
  const std::int32_t rowLow = std::max({clipTop, 0, y0});
  const std::int32_t rowHigh = std::min({clipBottom, h, y0 + mRows});
  if (columnLow >= columnHigh || rowLow >= rowHigh) return;
  float rgba[4];
  paintColour->sampleRGBA(0.0f, rgba);
  // A NaN fails the first comparison and becomes 0.
  const auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
  const float r = unit(rgba[0]), g = unit(rgba[1]), b = unit(rgba[2]);
  const float alpha255 = unit(rgba[3]) * 255.0f;
  const float* cellsOfPhase = grid(px, py);
  const std::int16_t* rowExtents = extents(px, py);
  std::uint8_t* buffer = context.buffer();
  const std::ptrdiff_t rowBytes = std::ptrdiff_t(context.stride()) * 4;
  for (std::int32_t y = rowLow; y < rowHigh; ++y) {
    const float* cells = cellsOfPhase + std::ptrdiff_t(y - y0) * mColumns;
    std::uint8_t* row = buffer + std::ptrdiff_t(y) * rowBytes;
    // Extents count from the grid's column 0, so x0 turns them into buffer columns.
    const std::int32_t from = std::max(columnLow, x0 + rowExtents[2 * (y - y0)]);
    const std::int32_t to = std::min(columnHigh, x0 + rowExtents[2 * (y - y0) + 1]);
    for (std::int32_t x = from; x < to; ++x) {
      const float coverage = cells[x - x0] * alpha255;
      // Below 1 the alpha would truncate to 0. At full opacity, coverage 0.5 gives 127.5, so alpha
      // 127, and a colour channel of 0.5 gives 63.
      if (coverage < 1.0f) continue;
      // The fillers' source word: the colour's bytes scaled by the coverage, which is the alpha.
      const std::uint32_t source =
          std::uint32_t(int(b * coverage)) | (std::uint32_t(int(g * coverage)) << 8) |
          (std::uint32_t(int(r * coverage)) << 16) | (std::uint32_t(int(coverage)) << 24);
      std::uint8_t* p = row + std::ptrdiff_t(x) * 4;
      // Normal mode is composited here with the inverse alpha, 255 - 127 = 128 in that example;
      // the other modes go through the per-pixel blend function.
      if (mode == kBlendNormal) {
        std::uint32_t d;
        std::memcpy(&d, p, 4);
        d = overWord(d, source, 255u - std::uint32_t(int(coverage)));
        std::memcpy(p, &d, 4);
      } else {
        blendPixelWithMode(p, source, mode);
      }
    }
  }
}
