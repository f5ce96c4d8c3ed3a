#include "AM_PolygonRasteriser.h"

#include <algorithm>
#include <cmath>

#include "AM_DebugLog.h"
#include "AM_Vec4.h"

namespace {

// Pieces shorter than this add nothing.
constexpr float kMinPieceHeight = 1e-6f;
// Column numbers below this are exact floats with c + 0.5 exact too.
constexpr std::int32_t kExactColumns = 1 << 22;

struct DevicePoint {
  double x, y;
};

bool finitePoint(const DevicePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double limitCoordinate(double v) {
  return std::clamp(v, -AM_PolygonRasteriser::kCoordinateLimit,
                    AM_PolygonRasteriser::kCoordinateLimit);
}

void logBadEdge(std::int32_t edges, std::int32_t index, const DevicePoint& a,
                const DevicePoint& b) {
  AM_STD::debugPrintf("numSegments %d", edges);
  AM_STD::debugPrintf("i %d", index);
  AM_STD::debugPrintf("A.x %.7f", a.x);
  AM_STD::debugPrintf("A.y %.7f", a.y);
  AM_STD::debugPrintf("B.x %.7f", b.x);
  AM_STD::debugPrintf("B.y %.7f", b.y);
  AM_STD::debugPrintf("height NaN");
}

}  // namespace

struct AM_PolygonRasteriser::LineState {
  float* area;
  float* cover;
  std::int32_t limit;
  std::vector<AM_Span>* spans;
  float carry = 0.0f;
  float rightMost = -1.0f;

  void touched(std::int32_t first, std::int32_t last) { spans->push_back({first, last}); }
};

void AM_PolygonRasteriser::addClippedEdge(double ax, double ay, double bx, double by,
                                          const Window& w) {
  const float direction = ay < by ? 1.0f : -1.0f;
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (by <= w.top || ay >= w.bottom) return;  // meets no line that is scanned
  if (ay >= w.top && by <= w.bottom && ax >= w.left && ax <= w.right && bx >= w.left &&
      bx <= w.right) {  // inside: as it is (most edges)
    const float top = float(ay), bottom = float(by);
    if (top < bottom) mEdges.push_back({float(ax), top, float(bx), bottom, direction, float(ax)});
    return;
  }
  // Cut to the lines, each end from the original ends.
  double tx = ax, ty = ay, ux = bx, uy = by;
  if (ay < w.top) {
    tx = ax + (bx - ax) * ((w.top - ay) / (by - ay));
    ty = w.top;
  }
  if (by > w.bottom) {
    ux = ax + (bx - ax) * ((w.bottom - ay) / (by - ay));
    uy = w.bottom;
  }
  // Split where it crosses the sides; outside them a piece runs along the side.
  double at[4] = {0.0, 1.0, 1.0, 1.0};
  std::int32_t cuts = 1;
  for (const double side : {w.left, w.right})
    if ((tx - side) * (ux - side) < 0.0) at[cuts++] = (side - tx) / (ux - tx);
  if (cuts == 3 && at[2] < at[1]) std::swap(at[1], at[2]);
  at[cuts] = 1.0;
  auto point = [&](double t, double& x, double& y) {
    if (t <= 0.0) {
      x = tx;
      y = ty;
    } else if (t >= 1.0) {
      x = ux;
      y = uy;
    } else {
      x = tx + (ux - tx) * t;
      y = ty + (uy - ty) * t;
    }
    x = std::clamp(x, w.left, w.right);
  };
  for (std::int32_t i = 0; i < cuts; ++i) {
    double x0, y0, x1, y1;
    point(at[i], x0, y0);
    point(at[i + 1], x1, y1);
    const float top = float(y0), bottom = float(y1);
    if (!(top < bottom)) continue;
    mEdges.push_back({float(x0), top, float(x1), bottom, direction, float(x0)});
  }
}

std::int32_t AM_PolygonRasteriser::buildEdges(const AM_Point* points, std::int32_t count,
                                              float scale, float originX, float originY,
                                              bool transposed, const Window& window) {
  mEdges.clear();
  mHorizontalExtent = mTotalHeight = 0.0f;
  double minX = 0, minY = 0, maxX = -1, maxY = -1;
  double horizontal = 0.0, vertical = 0.0;
  bool anyPoint = false;
  if (!points || count <= 0) {
    mMinX = mMinY = 0.0f;
    mMaxX = mMaxY = -1.0f;
    return 0;
  }
  auto device = [&](const AM_Point& p) {
    DevicePoint d{double(scale) * p.x + originX, double(scale) * p.y + originY};
    if (transposed) std::swap(d.x, d.y);
    return d;
  };

  std::int32_t i = 0;
  while (i < count) {
    const std::int32_t start = i;
    while (i < count && !isPathSeparator(points[i])) ++i;
    const std::int32_t end = i;
    if (i < count) ++i;  // the separator
    if (end - start < 2) continue;

    // A ring with a point that is not finite cannot be closed: it is left out whole, since a
    // dropped edge would leave its winding open across the rest of every line.
    bool finite = true;
    for (std::int32_t k = start; k < end && finite; ++k) {
      if (finitePoint(device(points[k]))) continue;
      finite = false;
      const std::int32_t next = k + 1 < end ? k + 1 : start;
      logBadEdge(std::int32_t(mEdges.size()), k, device(points[k]), device(points[next]));
    }
    if (!finite) continue;

    for (std::int32_t k = start; k < end; ++k) {
      const DevicePoint a = device(points[k]);
      const DevicePoint b = device(points[k + 1 < end ? k + 1 : start]);
      const DevicePoint box{limitCoordinate(a.x), limitCoordinate(a.y)};
      if (!anyPoint) {
        minX = maxX = box.x;
        minY = maxY = box.y;
        anyPoint = true;
      }
      minX = std::min(minX, box.x);
      maxX = std::max(maxX, box.x);
      minY = std::min(minY, box.y);
      maxY = std::max(maxY, box.y);
      horizontal += std::fabs(limitCoordinate(b.x) - box.x);
      if (a.y == b.y) continue;
      vertical += std::fabs(limitCoordinate(b.y) - box.y);
      addClippedEdge(a.x, a.y, b.x, b.y, window);
    }
  }
  mHorizontalExtent = float(horizontal);
  mTotalHeight = float(vertical);
  mMinX = float(minX);
  mMinY = float(minY);
  mMaxX = float(maxX);
  mMaxY = float(maxY);
  return std::int32_t(mEdges.size());
}

void AM_PolygonRasteriser::addPiece(LineState& s, float x0, float x1, float height,
                                    float direction) {
  const float d = direction * height;
  const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
  s.rightMost = std::max(s.rightMost, xmax);
  if (xmin >= float(s.limit)) return;  // right of everything painted
  if (xmax < 0.0f) {
    s.carry += d;  // wholly left of the line: counts for every position
    return;
  }
  const std::int32_t c0 = xmin < 0.0f ? -1 : std::int32_t(xmin);
  const std::int32_t c1 = std::int32_t(xmax);
  const std::int32_t cEnd = std::min(c1, s.limit - 1);
  if (cEnd < 0) return;  // no position to accumulate into
  if (c0 == c1) {
    // Within one column (a vertical edge too): the part right of the piece's mean x is covered.
    s.area[c0] += d * (1.0f - (0.5f * (xmin + xmax) - float(c0)));
    s.cover[c0] += d;
    s.touched(c0, c0);
    return;
  }
  // Across columns: each column gets the share of the piece's height that falls into it,
  // covering the part of the column right of that share's mean x, plus everything that earlier
  // columns passed on. Shares come from x positions, never from a slope, so nearly vertical
  // edges lose no precision.
  const float width = xmax - xmin;
  float running = 0.0f;
  std::int32_t c = c0;
  if (c < 0) {
    running = d * (0.0f - xmin) / width;
    c = 0;
  }
  // A column the piece crosses whole has right - left = 1 and its mean x in the middle, so its
  // share d x 1 / width and the half of it that it covers are the same numbers in each: they are
  // worked out once (the columns are exact floats, as are their middles).
  auto partial = [&](std::int32_t column) {
    const float left = std::max(xmin, float(column));
    const float right = std::min(xmax, float(column + 1));
    const float share = d * (right - left) / width;
    s.area[column] += running + share * (1.0f - (0.5f * (left + right) - float(column)));
    running += share;
  };
  const std::int32_t wholeFirst = c0 < 0 || float(c0) == xmin ? c : c0 + 1;
  const std::int32_t wholeEnd = cEnd < kExactColumns ? std::min(c1, cEnd + 1) : c;
  for (; c < wholeFirst && c <= cEnd; ++c) partial(c);
  const float wholeShare = d / width, wholeHalf = wholeShare * 0.5f;
  for (; c < wholeEnd; ++c) {
    s.area[c] += running + wholeHalf;
    running += wholeShare;
  }
  for (; c <= cEnd; ++c) partial(c);
  s.cover[cEnd] += d;
  s.touched(std::max(c0, 0), cEnd);
}

void AM_PolygonRasteriser::scan(std::int32_t lineStart, std::int32_t lineEnd,
                                std::int32_t positionLimit, AM_CoverageSink& sink) {
  if (lineStart >= lineEnd || mEdges.empty()) return;
  if (positionLimit < 0) positionLimit = 0;
  // The arrays stay zero between lines (each line clears what it wrote), so growing them here,
  // before the line loop, is their only set-up.
  if (mArea.size() < std::size_t(positionLimit) + 1) {
    mArea.resize(std::size_t(positionLimit) + 1, 0.0f);
    mCover.resize(std::size_t(positionLimit) + 1, 0.0f);
  }
  std::sort(mEdges.begin(), mEdges.end(), [](const Edge& a, const Edge& b) {
    return a.topY < b.topY || (a.topY == b.topY && a.bottomY < b.bottomY);
  });
  const std::int32_t edgeTotal = std::int32_t(mEdges.size());
  mTaken.reserve(mEdges.size());

  // Four edges at a time: where each meets the horizontal line at yLine. The group is padded with
  // edges that cross everything, so every lane computes something finite.
  alignas(16) float tx[4], ty[4], bx[4], by[4];
  auto crossings = [&](const std::int32_t* index, std::int32_t n, float yLine, float* out) {
    for (std::int32_t k = 0; k < 4; ++k) {
      const Edge& e = k < n ? mEdges[index[k]] : Edge{0.0f, -5000.0f, 0.0f, 5000.0f, 1.0f, 0.0f};
      tx[k] = e.topX;
      ty[k] = e.topY;
      bx[k] = e.bottomX;
      by[k] = e.bottomY;
    }
    const AM_Vec4 top = AM_Vec4::load(ty), bottom = AM_Vec4::load(by);
    const AM_Vec4 bottomX = AM_Vec4::load(bx);
    const AM_Vec4 y(yLine);
    // The fraction of the edge below the line, kept to 0..1 against rounding.
    const AM_Vec4 below = clamp((bottom - y) / (bottom - top), AM_Vec4(0.0f), AM_Vec4(1.0f));
    (bottomX + (AM_Vec4::load(tx) - bottomX) * below).storeUnaligned(out);
  };

  // The active edges meet the current line. Edges that started above the first line enter the
  // list with their crossing of its top; others join in the line where they start.
  mTaken.clear();
  std::int32_t next = 0;  // the first edge not taken yet
  for (; next < edgeTotal && mEdges[next].topY < float(lineStart); ++next)
    if (mEdges[next].bottomY > float(lineStart)) mTaken.push_back(next);
  {
    alignas(16) float x[4];
    const std::int32_t n = std::int32_t(mTaken.size());
    for (std::int32_t g = 0; g < n; g += 4) {
      const std::int32_t count = std::min<std::int32_t>(4, n - g);
      crossings(mTaken.data() + g, count, float(lineStart), x);
      for (std::int32_t k = 0; k < count; ++k) mEdges[mTaken[g + k]].crossX = x[k];
    }
  }

  // A line that vertical edges cross from top to bottom, with no edge starting or ending in it,
  // gives the same coverage as the line before when that line was such a line too (the pieces
  // are the same numbers): the kept coverage is handed on again. Rectangles are mostly such lines.
  bool kept = false;  // the arrays still hold the last line's coverage, which was a full line
  std::size_t keptSpans = 0;
  AM_CoverageLine line;
  auto clearKept = [&] {
    for (std::size_t i = 0; i < keptSpans; ++i) {
      std::fill(mArea.begin() + mSpans[i].first, mArea.begin() + mSpans[i].last + 1, 0.0f);
      std::fill(mCover.begin() + mSpans[i].first, mCover.begin() + mSpans[i].last + 1, 0.0f);
    }
    kept = false;
  };
  for (std::int32_t y = lineStart; y < lineEnd; ++y) {
    const float yTop = float(y), yBottom = float(y + 1);
    const std::size_t takenBefore = mTaken.size();
    for (; next < edgeTotal && mEdges[next].topY < yBottom; ++next)
      if (mEdges[next].bottomY > yTop) mTaken.push_back(next);
    bool fullLine = mTaken.size() == takenBefore;
    for (std::size_t i = 0; fullLine && i < mTaken.size(); ++i) {
      const Edge& e = mEdges[std::size_t(mTaken[i])];
      fullLine = e.topX == e.bottomX && e.topY < yTop && e.bottomY > yBottom;
    }
    if (kept && fullLine) {
      line.line = y;
      sink.coverageLine(line);
      continue;
    }
    if (kept) clearKept();

    mSpans.clear();
    LineState state{mArea.data(), mCover.data(), positionLimit, &mSpans};
    alignas(16) float x[4];
    const std::int32_t takenCount = std::int32_t(mTaken.size());
    for (std::int32_t g = 0; g < takenCount; g += 4) {
      const std::int32_t n = std::min<std::int32_t>(4, takenCount - g);
      crossings(mTaken.data() + g, n, yBottom, x);
      for (std::int32_t k = 0; k < n; ++k) {
        Edge& e = mEdges[mTaken[g + k]];
        // The part of the edge inside this line: from its top (or where it entered the line) to
        // its bottom (or where it leaves through the line's bottom).
        const bool startsHere = e.topY >= yTop;
        const bool endsHere = e.bottomY <= yBottom;
        const float xa = startsHere ? e.topX : e.crossX;
        const float xb = endsHere ? e.bottomX : x[k];
        const float height = (endsHere ? e.bottomY : yBottom) - (startsHere ? e.topY : yTop);
        e.crossX = xb;
        if (height >= kMinPieceHeight) addPiece(state, xa, xb, height, e.direction);
      }
    }
    // Edges ending in this line leave the list.
    mTaken.erase(std::remove_if(mTaken.begin(), mTaken.end(),
                                [&](std::int32_t i) { return mEdges[i].bottomY <= yBottom; }),
                 mTaken.end());
    // The written spans in order, overlapping and touching ones joined (few per line: one or
    // two per edge).
    std::sort(mSpans.begin(), mSpans.end(),
              [](const AM_Span& a, const AM_Span& b) { return a.first < b.first; });
    std::size_t joined = 0;
    for (const AM_Span& span : mSpans) {
      if (joined > 0 && span.first <= mSpans[joined - 1].last + 1)
        mSpans[joined - 1].last = std::max(mSpans[joined - 1].last, span.last);
      else
        mSpans[joined++] = span;
    }

    line.line = y;
    line.area = mArea.data();
    line.cover = mCover.data();
    line.carry = state.carry;
    line.spans = mSpans.data();
    line.spanCount = std::int32_t(joined);
    line.rightMost = state.rightMost;
    sink.coverageLine(line);
    keptSpans = joined;
    if (fullLine)
      kept = true;
    else
      clearKept();
  }
  if (kept) clearKept();
}

void AM_PolygonRasteriser::accumulateCellArea(const AM_Point* points, std::int32_t count,
                                              float* grid, float offsetX, float offsetY,
                                              std::int32_t cellsPerRow, std::int32_t rows) {
  if (!points || !grid || count < 2 || cellsPerRow < 2 || rows <= 0) return;
  for (std::int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
  const std::int32_t lastColumn = cellsPerRow - 2;  // columns -1 .. lastColumn have cells
  for (std::int32_t i = 0; i < count; ++i) {
    const AM_Point& pa = points[i];
    const AM_Point& pb = points[i + 1 < count ? i + 1 : 0];
    double ax = limitCoordinate(double(pa.x) + offsetX),
           ay = limitCoordinate(double(pa.y) + offsetY);
    double bx = limitCoordinate(double(pb.x) + offsetX),
           by = limitCoordinate(double(pb.y) + offsetY);
    if (ay == by) continue;
    if (ax >= cellsPerRow && bx >= cellsPerRow) continue;
    double direction = -1.0;  // downwards
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
      direction = 1.0;
    }
    if (by <= 0.0 || ay >= rows) continue;
    const std::int32_t rowFirst = std::max(0, std::int32_t(std::floor(ay)));
    const std::int32_t rowLast = std::min(rows - 1, std::int32_t(std::ceil(by)) - 1);
    for (std::int32_t r = rowFirst; r <= rowLast; ++r) {
      const double ya = std::max(ay, double(r)), yb = std::min(by, double(r + 1));
      const double dy = yb - ya;
      if (dy <= 0.0) continue;
      const double xa = ax + (bx - ax) * (ya - ay) / (by - ay);
      const double xb = ax + (bx - ax) * (yb - ay) / (by - ay);
      float* row = grid + std::size_t(r) * std::size_t(cellsPerRow);
      const double xmin = std::min(xa, xb), xmax = std::max(xa, xb);
      const double width = xmax - xmin;
      // Each column share: its left cell gets the part right of the share's mean x, the cell of
      // the next column the rest. Everything left of column 0 goes to the column -1 cell.
      auto addShare = [&](double left, double right, double share) {
        if (right <= 0.0) {
          row[0] += float(share * direction);
          return;
        }
        const std::int32_t column = std::int32_t(std::floor(left));
        if (column > lastColumn) return;
        const double mean = 0.5 * (left + right) - column;
        row[column + 1] += float(share * (1.0 - mean) * direction);
        if (column + 1 <= lastColumn) row[column + 2] += float(share * mean * direction);
      };
      if (width <= 0.0 || std::floor(xmin) == std::floor(xmax)) {
        addShare(xmin, xmax, dy);
        continue;
      }
      if (xmin < 0.0) addShare(xmin, 0.0, dy * (std::min(xmax, 0.0) - xmin) / width);
      const std::int32_t cFirst = std::max(0, std::int32_t(std::floor(xmin)));
      const std::int32_t cLast = std::min(lastColumn, std::int32_t(std::floor(xmax)));
      for (std::int32_t c = cFirst; c <= cLast; ++c) {
        const double left = std::max(xmin, double(c)), right = std::min(xmax, double(c + 1));
        if (right > left) addShare(left, right, dy * (right - left) / width);
      }
    }
  }
}
