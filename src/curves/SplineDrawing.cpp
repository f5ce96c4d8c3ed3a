/*
 * Samples curve segments into polylines and gathers circles and lines into few fill calls. A
 * segment is walked column by column, each solved t seeding the next. A ShapeBatch collects shapes
 * in open runs; a run that closes becomes a hull, separate outlines or stamp anchors, and fill
 * closes what is still open before it paints the line polygon, the circle polygon and then the
 * stamps. ColourBatches hands out a batch per colour and fills them in order. mShape, mLast,
 * mStroke and mHull are scratch that later shapes overwrite.
 */
#include "SplineDrawing.h"

#include <algorithm>
#include <cmath>

#include "AM_PathGeometry.h"

namespace SplineDrawing {

namespace {

// Shapes this close to the last of their kind are left out of a batch.
constexpr float kSplineRepeatDistance = 0.25f;

bool nearPoint(AM_Point a, AM_Point b) {
  return std::fabs(a.x - b.x) < kSplineRepeatDistance &&
         std::fabs(a.y - b.y) < kSplineRepeatDistance;
}

// The width is floored first: 1.9 gives 1 and counts as narrow, 2.0 does not. The negated test
// makes a width that is not a number narrow too, which keeps it out of the column loop.
bool narrow(const SplineSegment& s) { return !(std::floor(s.x3 - s.x0) > 1.0f); }

}  // namespace

// Touching counts as meeting, so a segment that ends exactly at area.x is kept.
bool meetsArea(const SplineSegment& s, const AM_Rect& area) {
  return !(s.x3 < area.x || s.x0 > area.x + area.width);
}

// Compares n - 1 gaps of one diameter each with the area's width. With radius 4 and width 400, 51
// points need exactly 400 and are not crowded; 52 need 408 and are.
bool crowded(std::int32_t visiblePoints, const AM_Rect& area, float dotRadius) {
  return visiblePoints > 1 && float(visiblePoints - 1) * 2.0f * dotRadius > area.width;
}

void appendSegment(const SplineSegment& s, const AM_Rect& area, std::vector<AM_Point>& points) {
  if (!meetsArea(s, area)) return;
  if (narrow(s)) {
    points.push_back({s.x0, s.y0});
    points.push_back({s.x3, s.y3});
    return;
  }
  const float left = area.x, right = area.x + area.width;
  const auto inside = [&](float x) { return x >= left && x <= right; };
  // The vector may already hold earlier segments of the polyline, so the point limit counts from
  // here.
  const std::size_t start = points.size();
  if (inside(s.x0)) points.push_back({s.x0, s.y0});
  // Columns left of the area are skipped without solving.
  float m = std::max(1.0f, std::ceil(left - s.x0));
  float t = 0.0f;
  // x is computed from s.x0 each time, so rounding does not add up over the columns. With x0 =
  // 10.5 and left = 100, m starts at 90 and the first column is 100.5. Stopping at kMaxPoints - 1
  // leaves room for the end point.
  for (float x = s.x0 + m; x < s.x3 && x <= right && points.size() - start < kMaxPoints - 1;
       m += 1.0f, x = s.x0 + m) {
    // The previous t is a close guess for the next column; the initial 0 makes the solver begin
    // with its linear estimate.
    t = s.findTForX(x, t);
    points.push_back(s.pointAt(t));
  }
  if (inside(s.x3) && points.size() - start < kMaxPoints) points.push_back({s.x3, s.y3});
}

void strokeSegment(AM_Context* context, const SplineSegment& s, const AM_Rect& area, float width,
                   std::vector<AM_Point>& points) {
  if (!context || !meetsArea(s, area)) return;
  points.clear();
  appendSegment(s, area, points);
  if (points.size() >= 2)
    context->strokePolyline(points.data(), std::int32_t(points.size()), width, false);
}

// --- ShapeBatch ----------------------------------------------------------------------------------

namespace {

float splineCross(AM_Point a, AM_Point b) { return a.x * b.y - a.y * b.x; }

// The convex hull of the points that are not separators (monotone chain), counter-clockwise.
void splineConvexHull(const std::vector<AM_Point>& in, std::vector<AM_Point>& hull) {
  std::vector<AM_Point>& points = hull;  // sorted copy first, hull written behind it
  // The input must be a different vector from hull, which is emptied before the input is read.
  points.clear();
  for (const AM_Point& p : in)
    if (!isPathSeparator(p)) points.push_back(p);
  std::sort(points.begin(), points.end(),
            [](AM_Point a, AM_Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const std::size_t n = points.size();
  if (n < 3) return;
  const auto turn = [](AM_Point o, AM_Point a, AM_Point b) {
    return splineCross({a.x - o.x, a.y - o.y}, {b.x - o.x, b.y - o.y});
  };
  std::vector<AM_Point> chain(2 * n);
  std::size_t k = 0;
  // First pass, left to right: a point is popped when it makes no left turn, so points along a
  // straight edge go too.
  for (std::size_t i = 0; i < n; ++i) {
    while (k >= 2 && turn(chain[k - 2], chain[k - 1], points[i]) <= 0.0f) --k;
    chain[k++] = points[i];
  }
  // The way back may not pop what the first pass kept, which is why it stops at lower.
  for (std::size_t i = n - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(chain[k - 2], chain[k - 1], points[i]) <= 0.0f) --k;
    chain[k++] = points[i];
  }
  // The second pass ends on the starting point again, so the last entry is dropped: a unit square
  // finishes with k = 5 and gives 4 corners.
  hull.assign(chain.begin(), chain.begin() + std::ptrdiff_t(k - 1));
}

}  // namespace

// Shapes can wait in finished polygons, in open runs or as stamp anchors. Stamp sets outlive a
// fill with their anchors cleared, so mStampedUsed alone does not show that something is waiting.
bool ShapeBatch::empty() const {
  if (!mPolygon.empty() || !mLinePolygon.empty()) return false;
  for (const auto& runs : mRuns)
    for (const Run& run : runs)
      if (!run.anchors.empty()) return false;
  for (int i = 0; i < mStampedUsed; ++i)
    if (!mStamped[i].anchors.empty()) return false;
  return true;
}

// The centre is passed for both ends, so runs can hold two anchors per shape for circles and lines
// alike.
void ShapeBatch::addDisc(AM_Point centre, float radius) {
  add(kDiscKind, centre, centre, radius, 0.0f);
}

void ShapeBatch::addRing(AM_Point centre, float radius, float width) {
  add(kRingKind, centre, centre, radius, width);
}

void ShapeBatch::addLine(AM_Point a, AM_Point b, float width) { add(kLineKind, a, b, 0.0f, width); }

bool ShapeBatch::outline(Kind kind, AM_Point a, AM_Point b, float size, float width,
                         std::vector<AM_Point>& out) {
  AM_Point points[kCirclePolygonCapacity];
  std::int32_t count = 2;
  if (kind == kLineKind) {
    points[0] = a;
    points[1] = b;
  } else {
    count = circlePolygon(points, a, size);
  }
  if (kind == kDiscKind) {
    out.assign(points, points + count);
    return true;
  }
  // The same simplification and outline as the context's own stroke.
  const std::int32_t n = AM_Context::simplifiedStroke(points, count, kind == kRingKind, mStroke);
  if (n < 2) return false;
  // The buffer first gets the full capacity and is then cut to the points really written.
  out.resize(std::size_t(strokeOutlineCapacity(n)));
  const std::int32_t outlineCount =
      buildStrokeOutline(mStroke.data(), n, width * 0.5f, out.data(), std::int32_t(out.size()));
  out.resize(std::size_t(std::max(outlineCount, 0)));
  return outlineCount > 0;
}

bool ShapeBatch::takeInto(Run& run, Kind kind, AM_Point a, AM_Point b, float size, float width) {
  if (run.anchors.empty() || run.size != size || run.width != width) return false;
  // A repeat is not stored, so the reference stays put: after a shape at x = 0, one at 0.2 is
  // dropped and one at 0.4 is measured from 0 again.
  const AM_Point lastA = run.anchors[run.anchors.size() - 2], lastB = run.anchors.back();
  if (nearPoint(a, lastA) && nearPoint(b, lastB)) return true;  // a repeat
  const AM_Point stepA{a.x - lastA.x, a.y - lastA.y}, stepB{b.x - lastB.x, b.y - lastB.y};
  // How far one step may go before the union of the run shows gaps.
  const float maxStep = kind == kDiscKind ? size * 0.25f : width * 0.5f;
  const float step = std::hypot(stepA.x, stepA.y);
  // Both ends must move alike, since a line that turns or stretches is not covered by the hull of
  // first and last alone. A disc of radius 4 may step up to 1 pixel.
  if (std::fabs(stepA.x - stepB.x) >= 0.01f || std::fabs(stepA.y - stepB.y) >= 0.01f ||
      step > maxStep)
    return false;
  const bool second = run.anchors.size() == 2;
  // The cross product limits sideways drift to 0.01 pixel a step. The dot product refuses a step
  // backwards, after which the last shape would no longer mark the run's far end.
  if (!second && (std::fabs(splineCross(stepA, run.direction)) >= 0.01f ||
                  stepA.x * run.direction.x + stepA.y * run.direction.y <= 0.0f))
    return false;
  // step cannot be zero here: one end moved at least 0.25 along an axis, and the ends agree within
  // 0.01.
  if (second) run.direction = {stepA.x / step, stepA.y / step};
  run.anchors.push_back(a);
  run.anchors.push_back(b);
  return true;
}

void ShapeBatch::add(Kind kind, AM_Point a, AM_Point b, float size, float width) {
  for (Run& run : mRuns[kind])
    if (takeInto(run, kind, a, b, size, width)) return;
  // A new run in place of the oldest.
  Run& run = mRuns[kind][mNextRun[kind]];
  mNextRun[kind] = (mNextRun[kind] + 1) % kRunsPerKind;
  // This must come before size and width are overwritten, because the old run is still outlined
  // with them.
  close(run, kind);
  run.size = size;
  run.width = width;
  run.anchors.push_back(a);
  run.anchors.push_back(b);
}

void ShapeBatch::close(Run& run, Kind kind) {
  const std::size_t shapes = run.anchors.size() / 2;
  if (shapes == 0) return;
  std::vector<AM_Point>& polygon = kind == kLineKind ? mLinePolygon : mPolygon;
  const AM_Point first = run.anchors[0], last = run.anchors[run.anchors.size() - 2];
  const float length = std::hypot(last.x - first.x, last.y - first.y);
  // A ring's hole closes once the run is as long as the ring is wide.
  const bool hull = shapes >= 2 && (kind != kRingKind || length >= 2.0f * run.size);
  // Discs at x = 20, 21 and 22 need only the outlines at 20 and 22, whose hull covers the middle
  // one. Rings of radius 4 stay separate until the run is 8 pixels long.
  if (hull) {
    if (outline(kind, run.anchors[0], run.anchors[1], run.size, run.width, mShape) &&
        outline(kind, last, run.anchors.back(), run.size, run.width, mLast)) {
      mShape.insert(mShape.end(), mLast.begin(), mLast.end());
      splineConvexHull(mShape, mHull);
      polygon.insert(polygon.end(), mHull.begin(), mHull.end());
      polygon.push_back(kPathSeparator);
    }
  } else {
    // Lines, and circles that find no stamp set left, get null here and go into the polygon as
    // outlines.
    Stamped* stamped = kind == kLineKind ? nullptr : stampedFor(kind, run.size, run.width);
    for (std::size_t i = 0; i < shapes; ++i) {
      if (stamped) {
        stamped->anchors.push_back(run.anchors[2 * i]);
        continue;
      }
      if (!outline(kind, run.anchors[2 * i], run.anchors[2 * i + 1], run.size, run.width, mShape))
        continue;
      polygon.insert(polygon.end(), mShape.begin(), mShape.end());
      polygon.push_back(kPathSeparator);
    }
  }
  run.anchors.clear();
}

void ShapeBatch::fill(AM_Context* context, AM_Colour* colour) {
  // Closing comes first because it moves the open runs into the polygons and stamp anchors painted
  // below.
  for (int kind = 0; kind < kKinds; ++kind)
    for (Run& run : mRuns[kind]) close(run, Kind(kind));
  // Lines and circles apart: long lines scan best by columns, small circles by rows.
  for (std::vector<AM_Point>* polygon : {&mLinePolygon, &mPolygon}) {
    // Without a context the gathered shapes are dropped unpainted.
    if (context && !polygon->empty()) {
      if (colour) context->setPaintColour(colour);
      context->fillPolygon(polygon->data(), std::int32_t(polygon->size()), nullptr);
    }
    polygon->clear();
  }
  paintStamped(context, colour);
}

ShapeBatch::Stamped* ShapeBatch::stampedFor(Kind kind, float size, float width) {
  for (int i = 0; i < mStampedUsed; ++i) {
    Stamped& s = mStamped[i];
    if (s.kind == kind && s.size == size && s.width == width) return &s;
  }
  if (mStampedUsed == kStampSets) return nullptr;
  Stamped& s = mStamped[mStampedUsed++];
  s.kind = kind;
  s.size = size;
  s.width = width;
  return &s;
}

void ShapeBatch::paintStamped(AM_Context* context, AM_Colour* colour) {
  for (int i = 0; i < mStampedUsed; ++i) {
    Stamped& s = mStamped[i];
    if (context && !s.anchors.empty()) {
      const float scale = context->getScale();
      // The outline is built around the origin, so each anchor serves as the stamp's offset. A
      // stamp fits one scale and is rebuilt when the context's scale differs.
      if (!s.made || s.stamp.scale() != scale) {
        // An outline the context would not draw leaves an empty stamp, which paints nothing.
        if (!outline(s.kind, {0.0f, 0.0f}, {0.0f, 0.0f}, s.size, s.width, mShape)) mShape.clear();
        s.stamp.build(mShape.data(), std::int32_t(mShape.size()), scale);
        s.made = true;
      }
      if (colour) context->setPaintColour(colour);
      for (const AM_Point& anchor : s.anchors) s.stamp.paint(*context, anchor);
    }
    s.anchors.clear();
  }
}

// --- ColourBatches -------------------------------------------------------------------------------

ShapeBatch& ColourBatches::forColour(AM_Context* context, AM_Colour* colour) {
  // Null is resolved now because other batches may change the paint colour before this one is
  // filled.
  if (!colour && context) colour = context->paintColour();
  for (int i = 0; i < mUsed; ++i)
    if (mColours[i] == colour) return mBatches[i];
  // A fifth colour paints the four and restarts at slot 0, so a reference from an earlier call may
  // then serve another colour; ask again for each use.
  if (mUsed == kColours) fill(context);
  mColours[mUsed] = colour;
  return mBatches[mUsed++];
}

void ColourBatches::fill(AM_Context* context) {
  // Each batch empties itself, so resetting mUsed is enough and the buffers and stamps remain for
  // reuse.
  for (int i = 0; i < mUsed; ++i) mBatches[i].fill(context, mColours[i]);
  mUsed = 0;
}

}  // namespace SplineDrawing
