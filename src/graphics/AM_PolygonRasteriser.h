#pragma once
// AM_PolygonRasteriser: the scan converter under the drawing context's fillers. It turns a point
// list (sub-paths separated by kPathSeparator, each closed implicitly) into exact signed area
// coverage, one scan line at a time, under the non-zero winding rule; the context composites
// each line into its pixels (AM_Context::fillPolygon and fillPolygonByColumns).
//
//   rasteriser.buildEdges(points, count, scale, originX, originY, false);
//   rasteriser.scan(firstRow, endRow, rowWidth, sink);   // sink.coverageLine per row
//
// Coverage of position x on a line is |carry + area[x]| with carry the sum of cover[0 .. x-1]
// and of the line's own carry (pieces wholly left of position 0); 1 is a fully covered pixel.
// "Transposed" swaps x and y, so that a tall polygon of many near-vertical edges is scanned by
// columns, each meeting few edges.
//
// Every work buffer belongs to the rasteriser object and grows outside the per-line loop as a
// polygon or a line needs: any number of edges, lines of any length. Each drawing context owns
// one, so contexts can fill on different threads; one rasteriser serves one thread at a time.
//
// Also here: accumulateCellArea, the cell accumulator of the tiled filler.
//
// Thread: [editor] (one thread at a time per object).
#include <cstdint>
#include <vector>

#include "AM_GraphicsTypes.h"

// The coverage of one scan line, handed to the compositor. The arrays are read-only for it; the
// rasteriser clears what it wrote after the call. Positions outside the spans hold 0 in both
// arrays, so the coverage is constant between spans.
// Positions first .. last of a line.
struct AM_Span {
  std::int32_t first, last;
};

struct AM_CoverageLine {
  std::int32_t line = 0;  // the row (the column when transposed)
  const float* area = nullptr;
  const float* cover = nullptr;
  float carry = 0.0f;  // from pieces wholly before position 0
  // Positions written: spanCount spans, ascending and apart.
  const AM_Span* spans = nullptr;
  std::int32_t spanCount = 0;
  float rightMost = -1.0f;  // largest position a piece of this line reached
};

class AM_CoverageSink {
 public:
  virtual ~AM_CoverageSink() = default;
  virtual void coverageLine(const AM_CoverageLine& line) = 0;
};

class AM_PolygonRasteriser {
 public:
  // One non-horizontal edge in device units; top is the end with the smaller y.
  struct Edge {
    float topX, topY, bottomX, bottomY;
    float direction;  // +1 when the edge runs downwards in point order, -1 upwards
    float crossX;     // x where the edge crosses the top of the current line
  };

  // The box of the polygon is limited to this magnitude, far outside any buffer, so that what is
  // derived from it (rows, the gradient span) stays in range whatever coordinates a caller
  // passes.
  static constexpr double kCoordinateLimit = 1e9;

  // The part of the device plane a scan can reach (after the transposition): lines top ..
  // bottom, positions left .. right. Edges are cut to it in double precision before they are
  // kept as floats, so that a vertex any distance away moves no crossing inside it.
  struct Window {
    double left, top, right, bottom;
  };

  // Builds the edges of the point list mapped to device units (scale x p + origin; x and y
  // swapped afterwards when transposed), cut to the window: the parts above or below it are
  // dropped, the parts left or right of it run along its side, which covers every position
  // inside it as before. A sub-path with a point that is not finite is left out and logged.
  // Returns the edge count. The box and the extents are those of the whole polygon.
  std::int32_t buildEdges(const AM_Point* points, std::int32_t count, float scale, float originX,
                          float originY, bool transposed, const Window& window);

  // Scans lines lineStart .. lineEnd - 1; positions at or beyond positionLimit are not
  // accumulated (what lies left of them is). Calls the sink once per line, also for lines
  // without coverage (no written position and no carry).
  void scan(std::int32_t lineStart, std::int32_t lineEnd, std::int32_t positionLimit,
            AM_CoverageSink& sink);

  std::int32_t edgeCount() const { return std::int32_t(mEdges.size()); }
  // Of the last buildEdges: the sum of the edges' horizontal and vertical extents, and the box
  // of the points in device units (minX > maxX when no point was usable).
  float horizontalExtent() const { return mHorizontalExtent; }
  float totalHeight() const { return mTotalHeight; }
  float minX() const { return mMinX; }
  float minY() const { return mMinY; }
  float maxX() const { return mMaxX; }
  float maxY() const { return mMaxY; }

  // The tiled filler's accumulator: adds the signed area of the closed polygon (the last point
  // connects to the first; separators are not interpreted), moved by the offset, to a grid of
  // rows x cellsPerRow cells. Cell 0 of a row gathers everything left of column 0, cell c + 1 is
  // column c; a running sum along a row gives each pixel's winding coverage.
  static void accumulateCellArea(const AM_Point* points, std::int32_t count, float* grid,
                                 float offsetX, float offsetY, std::int32_t cellsPerRow,
                                 std::int32_t rows);

 private:
  struct LineState;
  void addPiece(LineState& state, float x0, float x1, float height, float direction);
  // The edge from a to b (device units, not horizontal) cut to the window.
  void addClippedEdge(double ax, double ay, double bx, double by, const Window& window);

  std::vector<Edge> mEdges;
  std::vector<std::int32_t> mTaken;  // edges meeting the current line
  std::vector<AM_Span> mSpans;       // written on the current line
  std::vector<float> mArea, mCover;
  float mHorizontalExtent = 0.0f, mTotalHeight = 0.0f;
  float mMinX = 0.0f, mMinY = 0.0f, mMaxX = -1.0f, mMaxY = -1.0f;
};
