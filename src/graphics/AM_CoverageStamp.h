#pragma once
// AM_CoverageStamp: the coverage of one small filled shape, scan-converted once by the polygon
// rasteriser at kPhases x kPhases sub-pixel positions for one scale, so that many copies of it
// (the dots and handle circles of a crowded curve) are painted by plain loops instead of a scan
// each (paint). A copy lands within half a phase step, 1/8 pixel, of where fillPolygon would put
// the shape; its coverage is otherwise the rasteriser's own, composited as fillPolygon does.
//
//   AM_Point disc[kCirclePolygonCapacity];
//   AM_CoverageStamp stamp;
//   stamp.build(disc, circlePolygon(disc, {0, 0}, 4.0f), context.getScale());
//   stamp.paint(context, {20, 30});  // a disc of radius 4 at (20, 30)
//
// Units: the outline is in context units around the anchor (0, 0); the grids are in pixels.
// Limits: an outline wider or taller than kMaxSide pixels at the scale, or with a point that is
// not finite, gives no stamp (build answers false and paint fills the outline instead).
//
// Thread: [editor] (one thread at a time per object).
#include <cstdint>
#include <vector>

#include "AM_GraphicsTypes.h"

class AM_Context;

class AM_CoverageStamp {
 public:
  static constexpr std::int32_t kPhases = 4;
  static constexpr std::int32_t kMaxSide = 64;

  // Renders the outline (sub-paths separated by kPathSeparator, non-zero winding) at the scale.
  // Returns whether the grids were made; the outline is kept either way.
  bool build(const AM_Point* points, std::int32_t count, float scale);

  // The shape with its anchor at the point in the context's paint colour and blend mode, the
  // anchor's pixel position rounded to a quarter pixel. Where the stamp does not serve (not
  // made, made for another scale, a gradient paint, the "alpha" mode) the outline is filled
  // there instead. An empty outline paints nothing.
  void paint(AM_Context& context, AM_Point anchor);

  bool ready() const { return mReady; }
  float scale() const { return mScale; }
  const std::vector<AM_Point>& outline() const { return mOutline; }

  // The grid's size in pixels and the offset of its column 0 and row 0 from the pixel the
  // anchor falls in.
  std::int32_t columns() const { return mColumns; }
  std::int32_t rows() const { return mRows; }
  std::int32_t left() const { return mLeft; }
  std::int32_t top() const { return mTop; }
  // Coverage 0..1 of the grid for the anchor at phase (px / kPhases, py / kPhases) of its pixel,
  // rows x columns values, row by row.
  const float* grid(std::int32_t px, std::int32_t py) const {
    return mCoverage.data() + std::size_t(py * kPhases + px) * std::size_t(mColumns * mRows);
  }
  // The covered columns of each row of that grid: first, one past the last (equal when none).
  const std::int16_t* extents(std::int32_t px, std::int32_t py) const {
    return mExtents.data() + std::size_t(py * kPhases + px) * std::size_t(mRows) * 2;
  }

 private:
  std::vector<AM_Point> mOutline;
  std::vector<AM_Point> mMoved;  // the outline at an anchor, for the fallback fill
  std::vector<float> mCoverage;
  std::vector<std::int16_t> mExtents;
  float mScale = 0.0f;
  std::int32_t mColumns = 0, mRows = 0, mLeft = 0, mTop = 0;
  bool mReady = false;
};
