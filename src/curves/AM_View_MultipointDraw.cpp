// The multi-point wave editor's painting: frame, label, the samples or the curve with its fill,
// the morph toward the next wave, the points and the rubber band. A colour slot without a colour
// leaves its part undrawn.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_Graphic.h"
#include "AM_PathGeometry.h"
#include "AM_View_Multipoint.h"

namespace {

namespace MW = AM_MultipointWaves;

// Also sizes the local point arrays; 32 points make 31 steps along a segment.
constexpr std::int32_t kMultipointSegmentPoints = 32;
constexpr std::int32_t kMultipointMorphSteps = 10;
// Limits the curve points in the fill polygon; fillCurve adds two more for the corners on the
// centre line.
constexpr std::int32_t kMultipointFillPoints = 1000;

}  // namespace

// Samples segment k of a wave and of its successor at the same relative steps, mixes the two by
// fraction and converts the result to pixels. Returns how many points were written, 0 for a
// segment without width.
std::int32_t AM_View_Multipoint::segmentPoints(std::int32_t wave, std::int32_t k, float fraction,
                                               AM_Point* out, std::int32_t capacity) const {
  // Wave 0 follows wave 15 in the morph.
  const std::int32_t next = (wave + 1) % MultipointCurves::kWaves;
  const bool closed = mMode == kClosed;
  const MW::Segment a = MW::segment(mCurves, wave, closed, k);
  const MW::Segment b = MW::segment(mCurves, next, closed, k);
  const AM_Rect& r = mArea;
  // The segment's ends move as well as its values: starts at 0.2 and 0.4 with fraction 0.5 give a
  // start at 0.3.
  const float ax = a.xa + (b.xa - a.xa) * fraction, bx = a.xb + (b.xb - a.xb) * fraction;
  if (ax == bx) return 0;
  AM_Point points[kMultipointSegmentPoints];
  const std::int32_t steps =
      capacity <= kMultipointMorphSteps + 1 ? kMultipointMorphSteps : kMultipointSegmentPoints - 1;
  for (std::int32_t j = 0; j <= steps; ++j) {
    const float u = float(j) / float(steps);
    // Each wave is read at its own x for the same u, so matching parts of the two segments are
    // mixed even where their ends differ.
    const float va = a.valueAt(a.xa + u * (a.xb - a.xa));
    // Without a morph the next wave has no weight, so it is not evaluated.
    const float vb = fraction != 0.0f ? b.valueAt(b.xa + u * (b.xb - b.xa)) : va;
    const float x = ax + u * (bx - ax);
    const float v = va + (vb - va) * fraction;
    // Curve values grow downward: -1 lies on the top edge of the area and 1 on the bottom edge.
    points[j] = {r.x + 0.5f + x * r.width, r.y + r.height * (v + 1.0f) / 2.0f};
  }
  std::int32_t count = steps + 1;
  // optimizePath keeps between one point and all of them; the clamp says so to the compiler.
  if (steps == kMultipointSegmentPoints - 1)
    count = std::clamp(optimizePath(points, count, 0.5f, 0.2f), 1, kMultipointSegmentPoints);
  // Only counts below capacity are copied, so the most ever written is capacity - 1. Callers
  // therefore pass one more than their array holds: 33 for 32 points. A longer path is reduced to
  // its last point.
  if (count >= capacity) {
    out[0] = points[count - 1];
    return 1;
  }
  std::copy(points, points + count, out);
  return count;
}

// Closes the curve against the centre line. The curve's points start at index 1, because index 0
// and the one after the last are kept for the corners on that line.
void AM_View_Multipoint::fillCurve(AM_Context* context) {
  AM_Point points[kMultipointFillPoints + 2];
  const std::int32_t n = pointCount();
  const float centre = mArea.y + mArea.height / 2.0f;
  std::int32_t count = 1;
  for (std::int32_t k = 0; k < n; ++k) {
    AM_Point segment[kMultipointSegmentPoints];
    const std::int32_t got =
        segmentPoints(mCurrentWave, k, 0.0f, segment, kMultipointSegmentPoints + 1);
    // 32 segments of 32 points would make 1024, more than the array holds. In that case count is
    // 993 after 31 segments, the last one gives only 8 points, and count stops at 1001, the final
    // index, which the closing corner needs.
    const std::int32_t taken = std::min(got, kMultipointFillPoints + 1 - count);
    std::copy(segment, segment + taken, points + count);
    count += taken;
  }
  // count includes the reserved first slot, so this asks for at least two curve points.
  if (count < 3) return;
  points[0] = {points[1].x, centre};
  points[count] = {points[count - 1].x, centre};
  context->fillPolygon(points, count + 1);
}

void AM_View_Multipoint::drawMorphSegment(AM_Context* context, std::int32_t k, std::int32_t wave,
                                          float fraction) {
  AM_Point points[kMultipointMorphSteps + 1];
  const std::int32_t count = segmentPoints(wave, k, fraction, points, kMultipointMorphSteps + 2);
  // Starts at the second point, so a segment that returned one point or none draws nothing.
  for (std::int32_t j = 1; j < count; ++j) context->drawLine(points[j - 1], points[j], 1.0f);
}

// Draws the morphed wave as a line and the current wave as bars from the centre. The two can
// belong to different waves: at position 3.6 the morph starts from index 3 while the bars show
// index 4, the rounded one. Samples grow upward, opposite to curve values, hence the subtraction
// from the centre.
void AM_View_Multipoint::drawTables(AM_Context* context, std::int32_t wave, float fraction) {
  const AM_Rect& r = mArea;
  const float centre = r.y + r.height / 2.0f;
  // 128 samples span 127 gaps, so sample 0 sits at the left edge and sample 127 at the right.
  const auto sampleX = [&r](std::int32_t i) { return r.x + 0.5f + float(i) * r.width / 127.0f; };
  if (AM_Colour* morph = getColour(kMorphCurve)) {
    context->setPaintColour(morph);
    // Wave 15 has no successor here. draw holds the position to 15, so that wave comes with
    // fraction 0 and the repeated index changes nothing.
    const std::int32_t next = std::min(wave + 1, MultipointTables::kWaves - 1);
    const float* a = mTables.w[wave];
    const float* b = mTables.w[next];
    AM_Point last{};
    for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i) {
      const float v = a[i] + (b[i] - a[i]) * fraction;
      const AM_Point p{sampleX(i), centre - v * r.height / 2.0f};
      if (i > 0) context->drawLine(last, p, 1.0f);
      last = p;
    }
  }
  if (AM_Colour* line = getColour(kLine)) {
    context->setPaintColour(line);
    for (std::int32_t i = 0; i < MultipointTables::kSamples; ++i) {
      const float y = centre - mTables.w[mCurrentWave][i] * r.height / 2.0f;
      context->drawLine({sampleX(i), centre}, {sampleX(i), y}, 1.0f);
    }
  }
}

void AM_View_Multipoint::drawDots(AM_Context* context) {
  AM_Colour* dot = getColour(kDot);
  AM_Colour* selected = getColour(kSelectDot);
  const std::int32_t n = pointCount();
  // Runs one past the last point to mark the end of the wave as well.
  for (std::int32_t j = 0; j <= n; ++j) {
    // The end dot has no flag of its own and follows point 0. Without a selection colour, selected
    // points fall back to the normal dot colour.
    AM_Colour* colour = mSelection[j >= n ? 0 : j] && selected ? selected : dot;
    if (!colour) continue;
    context->setPaintColour(colour);
    const AM_Point p = pointPosition(j);
    if (mDotShape == 1)
      context->fillCircle(p, mDotSize / 2.0f);
    else
      context->fillRect({p.x - mDotSize / 2.0f, p.y - mDotSize / 2.0f, mDotSize, mDotSize});
  }
}

void AM_View_Multipoint::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  // Taken from the bounds again on each paint, since the helpers below and the menu's insert
  // position work from mArea.
  mArea = curveArea();
  AM_ClipScope clip(context, b);
  paintBackdrop(context, b, getColour(kBackground), getColour(kBorder), 0.8f);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  if (AM_Colour* text = getColour(kText)) {
    char label[24];
    std::snprintf(label, sizeof label, "Wave %d", int(mCurrentWave + 1));
    context->setPaintColour(text);
    context->setFontSize(32.0f);
    context->drawText(label, mArea, AM_Context::kAlignCentre, true);
  }
  // A Select position outside the 16 waves morphs at the nearest end.
  const float position = std::clamp(mSelectPosition, 0.0f, 15.0f);
  // Splits the position into the wave the morph starts from and its share of the next: 7.25 gives
  // index 7 and 0.25. At 15 the fraction is 0.
  const auto m = std::int32_t(position);
  const float f = position - float(m);
  if (!curveMode()) {
    drawTables(context, m, f);
  } else {
    const std::int32_t n = pointCount();
    if (AM_Colour* fill = getColour(kCurveFill)) {
      context->setPaintColour(fill);
      fillCurve(context);
    }
    if (AM_Colour* morph = getColour(kMorphCurve)) {
      context->setPaintColour(morph);
      for (std::int32_t k = 0; k < n; ++k) drawMorphSegment(context, k, m, f);
    }
    if (AM_Colour* line = getColour(kLine)) {
      context->setPaintColour(line);
      // Room for 32 segments of 32 points each, so the appended pieces fit without a check.
      AM_Point path[MultipointCurves::kPoints * kMultipointSegmentPoints];
      std::int32_t count = 0;
      for (std::int32_t k = 0; k < n; ++k)
        count += segmentPoints(mCurrentWave, k, 0.0f, path + count, kMultipointSegmentPoints + 1);
      // Each segment was already thinned by itself; this pass also covers the joins between them.
      count = optimizePath(path, count, 0.5f, 0.2f);
      if (count > 1) context->strokePolyline(path, count, mLineWidth, false);
    }
    // Comes after the line so that the dots stay visible on top of it.
    drawDots(context);
  }
  // Painted last, in either mode, so nothing covers the band.
  if (mRubberBand)
    if (AM_Colour* select = getColour(kSelectDot)) {
      context->setPaintColour(select);
      context->strokeRect(mRubber, 1.0f);
    }
}
