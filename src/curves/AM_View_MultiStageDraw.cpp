// The multi-stage envelope editor's painting: the loop strip, the edit-mode icons, the unit grid
// with its labels, the fill under the current envelope, the other active envelopes shaded, the
// current one with its points, and the position pointer. A colour slot without a colour leaves
// its part undrawn.
#include <algorithm>
#include <cmath>

#include "AM_BlendModes.h"
#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_View_MultiStage.h"

namespace {

// A straight edge as a cubic piece: its control points at one and two thirds.
AM_CubicSegment straightCubic(AM_Point from, AM_Point to) {
  const AM_Point d{to.x - from.x, to.y - from.y};
  return {from,
          {from.x + d.x / 3.0f, from.y + d.y / 3.0f},
          {from.x + 2.0f * d.x / 3.0f, from.y + 2.0f * d.y / 3.0f},
          to};
}

float pointDistance(AM_Point a, AM_Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Grid lines per fill (see drawGrid).
constexpr std::size_t kBarsPerFill = 24;

bool dotTouchesGraph(const AM_Rect& a, const AM_Rect& b) {
  return a.x <= b.x + b.width && a.x + a.width >= b.x && a.y <= b.y + b.height &&
         a.y + a.height >= b.y;
}

}  // namespace

// Each piece in steps of about 4 pixels: a short segment needs no more points than it has
// pixels, and the stroke and fill cost grows with the points.
void AM_View_MultiStage::flattenEnvelopePath(const std::vector<AM_CubicSegment>& path,
                                             std::vector<AM_Point>& out) {
  out.clear();
  for (const AM_CubicSegment& s : path) {
    const float length =
        pointDistance(s.p0, s.c1) + pointDistance(s.c1, s.c2) + pointDistance(s.c2, s.p3);
    const std::int32_t steps = std::clamp(std::int32_t(length / 4.0f) + 1, 2, 32);
    if (out.empty()) out.push_back(s.p0);
    for (std::int32_t k = 1; k <= steps; ++k) {
      const float t = float(k) / float(steps), u = 1.0f - t;
      const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
      out.push_back({a * s.p0.x + b * s.c1.x + c * s.c2.x + d * s.p3.x,
                     a * s.p0.y + b * s.c1.y + c * s.c2.y + d * s.p3.y});
    }
  }
}

bool AM_View_MultiStage::segmentToScreenCubic(std::int32_t envelope, std::int32_t segment,
                                              AM_CubicSegment& out) const {
  if (envelope < 0 || envelope >= kEnvelopes) return false;
  const MultiStageEnvelope& e = mEnvelopes[envelope];
  if (segment < 0 || segment >= e.numSegments) return false;
  const MultiStageView v = view();
  const MultiStagePoint& start = e.points[segment];
  const MultiStagePoint& end = e.points[segment + 1];
  const AM_CurvePoint p0 = v.toScreen(start.x, start.y), p1 = v.toScreen(end.x, end.y);
  AM_CurvePoint c1{}, c2{};
  segmentControlPoints(p0, start.horizontal, start.vertical, p1, c1, c2);
  out = {{p0.x, p0.y}, {c1.x, c1.y}, {c2.x, c2.y}, {p1.x, p1.y}};
  return true;
}

bool AM_View_MultiStage::buildPath(std::int32_t envelope) {
  mPath.clear();
  AM_CubicSegment piece{};
  for (std::int32_t s = 0; segmentToScreenCubic(envelope, s, piece); ++s) mPath.push_back(piece);
  return !mPath.empty();
}

void AM_View_MultiStage::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  AM_ClipScope clip(context, b);
  beginFrame(*context);
  if (AM_Graphic* background = getGraphic(kBackgroundGraphic)) background->paint(context, b, 0.0f);
  drawLoopStrip(context);
  // The unselected mode icons over the background (drawn before it they would be covered).
  const float alpha =
      std::isnan(mAlphaIconOff) ? 1.0f : std::clamp(mAlphaIconOff, 0.0f, 100.0f) / 100.0f;
  for (std::int32_t i = 0; i < 3; ++i) {
    AM_Graphic* icon = getGraphic(kEnvDrag0 + i);
    if (icon && i != mEditMode)
      icon->paint(context, iconRect(i), 0.0f, 0.0f, alpha, nullptr, nullptr);
  }
  const AM_Rect a = graphArea();
  const MultiStageView v = view();
  AM_Colour* phase = getColour(kPhaseLine);
  if (mPointerMode != kPointerOff && phase && mLastPosition >= 0.0f) {
    const float x = std::floor(v.toScreen(mLastPosition, 0.0f).x) + 0.5f;
    context->setPaintColour(phase);
    context->drawLine({x, a.y + 1.5f}, {x, a.y + a.height - 3.0f}, 1.0f);
  }
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    context->strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 0.8f);
  }
  if (AM_Graphic* icon = getGraphic(kEnvDrag0 + mEditMode))
    icon->paint(context, iconRect(mEditMode), 0.0f);
  drawFill(context);
  drawGrid(context);
  AM_Colour* shade = getColour(kShadeEnv);
  for (std::int32_t i = 0; i < kEnvelopes; ++i)
    if (i != mCurrent && shade && exists(i) && mActive[i]) strokeEnvelope(context, i, shade);
  AM_Colour* line = getColour(kLine);
  AM_Colour* off = getColour(kOffLine);
  strokeEnvelope(context, mCurrent, mActive[mCurrent] || !off ? line : off);
  AM_CubicSegment hovered{};
  AM_Colour* select = getColour(kSelectDot);
  if (select && segmentToScreenCubic(mCurrent, mHoveredSegment, hovered)) {
    mPath.assign(1, hovered);
    flattenEnvelopePath(mPath, mLine);
    context->setPaintColour(select);
    context->strokePolyline(mLine.data(), std::int32_t(mLine.size()), lineWidth(), false);
  }
  drawPoints(context);
  endFrame(*context);
}

void AM_View_MultiStage::drawLoopStrip(AM_Context* context) {
  const AM_Rect& b = mBounds;
  AM_Colour* background = getColour(kBackground);
  AM_Colour* region = getColour(kLoopRegion);
  AM_Colour* grid = getColour(kGrid);
  const auto fill = [&](AM_Colour* colour, const AM_Rect& r) {
    if (!colour) return;
    context->setPaintColour(colour);
    context->fillRect(r);
  };
  if (!region) {
    fill(background, b);
  } else {
    AM_Colour* select = getColour(kSelectLoop);
    const bool dragging = mDragMode == kMoveLoopStart || mDragMode == kMoveLoopEnd;
    AM_Colour* marker = dragging && select ? select : region;
    const MultiStageEnvelope& e = current();
    const MultiStageView v = view();
    const float s = v.toScreen(e.points[e.loopStart].x, 0.0f).x;
    const float end = v.toScreen(e.points[e.loopEnd].x, 0.0f).x;
    fill(background, {b.x, b.y, b.width, 12.0f});
    if (e.loopStart == e.loopEnd) {
      if (s >= b.x - 8.0f && s <= b.x + b.width + 8.0f) {
        const AM_Point triangle[3] = {
            {s - 8.0f, b.y + 2.0f}, {s, b.y + 11.0f}, {s + 8.0f, b.y + 2.0f}};
        context->setPaintColour(marker);
        context->fillPolygon(triangle, 3);
      }
    } else {
      fill(marker, {s, b.y, std::max(2.0f, end - s), 12.0f});
    }
  }
  if (grid) {
    context->setPaintColour(grid);
    context->drawLine({b.x + 1.5f, b.y + 11.5f}, {b.x + b.width - 0.5f, b.y + 11.5f}, 0.5f);
  }
  fill(background, {b.x, b.y + 12.0f, b.width, b.height - 12.0f});
  if (grid) {
    context->setPaintColour(grid);
    const float y = b.y + b.height - 15.5f;
    context->drawLine({b.x + 1.5f, y}, {b.x + b.width - 0.5f, y}, 0.5f);
  }
}

void AM_View_MultiStage::drawFill(AM_Context* context) {
  AM_Colour* colour = getColour(kFill);
  if (!colour || !buildFillLine(mLine)) return;
  context->setPaintColour(colour);
  context->fillPolygon(mLine.data(), std::int32_t(mLine.size()));
}

bool AM_View_MultiStage::buildFillLine(std::vector<AM_Point>& out) {
  const MultiStageEnvelope& e = current();
  if (!(e.points[0].x < e.points[e.numSegments].x) || !buildPath(mCurrent)) return false;
  // Closed down to the graph's bottom: down from the last point, back along the bottom, up to
  // point 0 (an edge that would have no length is left out).
  const AM_Rect a = graphArea();
  const float bottom = a.y + a.height;
  const AM_Point first = mPath.front().p0, last = mPath.back().p3;
  if (last.y != bottom) mPath.push_back(straightCubic(last, {last.x, bottom}));
  mPath.push_back(straightCubic({last.x, bottom}, {first.x, bottom}));
  if (first.y != bottom) mPath.push_back(straightCubic({first.x, bottom}, first));
  flattenEnvelopePath(mPath, out);
  return true;
}

void AM_View_MultiStage::drawGrid(AM_Context* context) {
  AM_Colour* grid = getColour(kGrid);
  AM_Colour* text = getColour(kText);
  if (!grid && !text) return;
  const AM_Rect a = graphArea();
  const MultiStageView v = view();
  const std::int32_t step = labelStep();
  const std::int32_t first = std::int32_t(std::ceil(mOffset));
  const std::int32_t last = std::int32_t(std::floor(std::min(mOffset + mRange, 1e6f)));
  context->setFontSize(9.0f);
  // The lines as bars of a few polygons, joined along the bottom (edges without area): a stroke
  // per unit costs more at 128 units than the rest of the drawing, and one polygon of all the
  // bars makes every row sort all their edges.
  mGridBars.clear();
  const float bottom = a.y + a.height;
  for (std::int32_t j = std::max(first, 0); j <= last; ++j) {
    const float x = v.toScreen(float(j), 0.0f).x;
    const bool labelled = j % step == 0;
    const float top = a.y - (labelled ? 12.0f : 0.0f);
    mGridBars.insert(
        mGridBars.end(),
        {{x - 0.25f, bottom}, {x - 0.25f, top}, {x + 0.25f, top}, {x + 0.25f, bottom}});
    if (labelled && text && a.x + a.width - x >= 16.0f) {
      char label[16];
      AM_STD::sprintf(label, "%d", j + 1);
      context->setPaintColour(text);
      context->drawText(label, {x + 3.5f, a.y - 12.0f, 32.0f, 12.0f}, 0, true);
    }
  }
  if (!grid) return;
  const auto fillBars = [&](AM_Context& c) {
    c.setPaintColour(grid);
    for (std::size_t i = 0; i < mGridBars.size(); i += kBarsPerFill * 4)
      c.fillPolygon(mGridBars.data() + i,
                    std::int32_t(std::min(mGridBars.size() - i, kBarsPerFill * 4)));
  };
  // The bars are most of a drag event's drawing and change only with the view, the size and
  // the colour: their pixels are kept and painted again over the changing fill below them.
  if (grid->isGradient() || context->getCompositeMode() != kBlendNormal || !context->buffer()) {
    fillBars(*context);
    return;
  }
  mGridKey.assign({grid->red(), grid->green(), grid->blue(), grid->alpha()});
  for (const AM_Point& p : mGridBars) mGridKey.insert(mGridKey.end(), {p.x, p.y});
  // Kept for the whole picture also when only some columns are drawn.
  context->pushClip();
  context->setClip(mFullClip);
  if (!mGridPixels.matches(*context, mGridKey)) mGridPixels.record(*context, mGridKey, fillBars);
  context->popClip();
  mGridPixels.paintOver(*context, mPaintFrom, mPaintTo);
}

void AM_View_MultiStage::strokeEnvelope(AM_Context* context, std::int32_t envelope,
                                        AM_Colour* colour) {
  if (!colour || !buildPath(envelope)) return;
  flattenEnvelopePath(mPath, mLine);
  context->setPaintColour(colour);
  context->strokePolyline(mLine.data(), std::int32_t(mLine.size()), lineWidth(), false);
}

void AM_View_MultiStage::drawPoints(AM_Context* context) {
  const MultiStageEnvelope& e = current();
  const MultiStageView v = view();
  const AM_Rect a = graphArea();
  const float size = dotSize();
  AM_Colour* dot = getColour(kDot);
  AM_Colour* loop = getColour(kLoopPoint);
  AM_Colour* select = getColour(kSelectDot);
  for (std::int32_t i = 0; i <= e.numSegments; ++i) {
    AM_Colour* colour = dot;
    if (i == mHoveredPoint && select)
      colour = select;
    else if ((i == e.loopStart || i == e.loopEnd) && loop)
      colour = loop;
    if (!colour) continue;
    const AM_CurvePoint p = v.toScreen(e.points[i].x, e.points[i].y);
    const AM_Rect box{p.x - size / 2.0f, p.y - size / 2.0f, size, size};
    if (!dotTouchesGraph(box, a)) continue;
    context->setPaintColour(colour);
    if (mDotShape == 1)
      context->fillCircle({p.x, p.y}, size / 2.0f);
    else
      context->fillRect(box);
  }
}
