// The multi-stage editor's partial redraw: a drag event changes the current envelope from one
// point on, and the picture left of (and often right of) the change stays as it was. Each draw
// describes what it shows; the next one compares, puts the last frame's pixels back in the
// columns that cannot have changed and draws only the others. The fillers give a pixel inside
// a clip the same words as an unclipped fill, so the result equals a full redraw word for word.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "AM_BlendModes.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Graphic.h"
#include "AM_View_MultiStage.h"

namespace {

bool samePoints(const AM_Point& a, const AM_Point& b) { return a.x == b.x && a.y == b.y; }

// The x range of what differs between two point lines drawn as polygons: the points that are
// not shared by both lines' equal starts and equal ends, and `reach` points around them (the
// edges and joins that touch them). False when the lines are the same.
bool changedRange(const std::vector<AM_Point>& a, const std::vector<AM_Point>& b, std::size_t reach,
                  float& low, float& high) {
  const std::size_t na = a.size(), nb = b.size(), n = std::min(na, nb);
  std::size_t start = 0;
  while (start < n && samePoints(a[start], b[start])) ++start;
  if (start == n && na == nb) return false;
  std::size_t end = 0;  // equal points at the ends
  while (end < n - start && samePoints(a[na - 1 - end], b[nb - 1 - end])) ++end;
  for (const std::vector<AM_Point>* line : {&a, &b}) {
    const std::size_t size = line->size();
    if (size == 0) continue;
    const std::size_t from = start > reach ? start - reach : 0;
    const std::size_t to = std::min(size - 1, size - end + reach);  // inclusive
    for (std::size_t i = from; i <= to && i < size; ++i) {
      low = std::min(low, (*line)[i].x);
      high = std::max(high, (*line)[i].x);
    }
  }
  return true;
}

// The unit coordinate whose pixel edge, as the context truncates (left) or rounds up (right)
// after multiplying by the scale, is exactly the given pixel.
float unitsAtPixel(std::int32_t pixel, double scale, bool right) {
  float units = float(pixel / scale);
  const auto edge = [&](float u) {
    return right ? std::ceil(double(u) * scale) : std::trunc(double(u) * scale);
  };
  for (int i = 0; i < 4 && edge(units) < pixel; ++i)
    units = std::nextafter(units, std::numeric_limits<float>::infinity());
  for (int i = 0; i < 4 && edge(units) > pixel; ++i)
    units = std::nextafter(units, -std::numeric_limits<float>::infinity());
  return units;
}

bool wholePixels(float units, double scale) {
  const double v = double(units) * scale;
  return v == std::floor(v);
}

void addColour(std::vector<double>& key, const AM_Colour* c) {
  if (!c) {
    key.push_back(-1.0);
    return;
  }
  key.insert(key.end(), {double(c->red()), double(c->green()), double(c->blue()),
                         double(c->alpha()), c->isGradient() ? 1.0 : 0.0});
}

}  // namespace

void AM_View_MultiStage::invalidate() {
  mFrameTrusted = false;
  AM_ViewControl::invalidate();
}

void AM_View_MultiStage::beginFrame(AM_Context& context) {
  mPartialFrame = false;
  mFullClip = context.getClip();
  mPaintFrom = 0;
  mPaintTo = context.width();
  Frame& f = mNext;
  f.valid = false;
  const AM_Rect& b = mBounds;
  const double s = context.getScale();
  AM_Colour* background = getColour(kBackground);
  // Only a picture that covers its bounds whole with an opaque background, drawn whole, in
  // whole device pixels, is kept: what lies below it then changes none of its pixels.
  const AM_Rect& c = mFullClip;
  if (!context.buffer() || !background || background->isGradient() ||
      !(background->alpha() >= 1.0f) || context.getCompositeMode() != kBlendNormal ||
      context.originX() != 0.0f || context.originY() != 0.0f || c.x != b.x || c.y != b.y ||
      c.width != b.width || c.height != b.height || !wholePixels(b.x, s) || !wholePixels(b.y, s) ||
      !wholePixels(b.x + b.width, s) || !wholePixels(b.y + b.height, s))
    return;
  f.left = std::int32_t(double(b.x) * s);
  f.top = std::int32_t(double(b.y) * s);
  f.right = std::int32_t(double(b.x + b.width) * s);
  f.bottom = std::int32_t(double(b.y + b.height) * s);
  if (f.left < 0 || f.top < 0 || f.right > context.width() || f.bottom > context.height() ||
      f.left >= f.right || f.top >= f.bottom)
    return;

  // Everything drawn but the current envelope's lines and points.
  std::vector<double>& key = f.key;
  key.clear();
  key.insert(key.end(), {double(reinterpret_cast<std::uintptr_t>(context.buffer())),
                         double(context.width()),
                         double(context.height()),
                         double(context.stride()),
                         s,
                         double(f.left),
                         double(f.top),
                         double(f.right),
                         double(f.bottom),
                         double(reinterpret_cast<std::uintptr_t>(context.font())),
                         context.outlineText() ? 1.0 : 0.0,
                         double(mEditMode),
                         double(mAlphaIconOff),
                         double(mPointerMode),
                         double(mLastPosition),
                         double(mOffset),
                         double(mRange),
                         double(mHoveredPoint),
                         double(mHoveredSegment),
                         double(mDragMode),
                         double(mCurrent),
                         double(mDotShape),
                         double(dotSize()),
                         double(lineWidth())});
  for (std::int32_t i = kBackground; i <= kFill; ++i) addColour(key, getColour(i));
  for (std::int32_t i = kBackgroundGraphic; i <= kMultiEnv; ++i)
    key.push_back(double(reinterpret_cast<std::uintptr_t>(getGraphic(i))));
  for (std::int32_t i = 0; i < kEnvelopes; ++i) {
    const MultiStageEnvelope& e = mEnvelopes[i];
    key.insert(key.end(), {mActive[i] ? 1.0 : 0.0, exists(i) ? 1.0 : 0.0, double(e.numSegments),
                           double(e.loopStart), double(e.loopEnd)});
    if (i == mCurrent) continue;
    for (std::int32_t k = 0; k <= std::clamp(e.numSegments, 0, 32); ++k)
      key.insert(key.end(), {double(e.points[k].x), double(e.points[k].y),
                             double(e.points[k].horizontal), double(e.points[k].vertical)});
  }

  // The current envelope's lines as the fillers get them, and how each is scanned.
  const MultiStageEnvelope& e = current();
  const MultiStageView v = view();
  AM_Colour* fillColour = getColour(kFill);
  f.fill.clear();
  f.fillColumns = false;
  if (fillColour && buildFillLine(f.fill))
    f.fillColumns =
        context.fillScansByColumns(f.fill.data(), std::int32_t(f.fill.size()), fillColour);
  AM_Colour* line = getColour(kLine);
  AM_Colour* off = getColour(kOffLine);
  AM_Colour* lineColour = mActive[mCurrent] || !off ? line : off;
  f.stroke.clear();
  f.strokeColumns = false;
  if (lineColour && buildPath(mCurrent)) {
    flattenEnvelopePath(mPath, mLine);
    AM_Context::simplifiedStroke(mLine.data(), std::int32_t(mLine.size()), false, f.stroke);
    f.strokeColumns = context.strokeScansByColumns(f.stroke.data(), std::int32_t(f.stroke.size()),
                                                   lineWidth(), lineColour);
  }
  f.hover.clear();
  f.hoverColumns = false;
  AM_CubicSegment hovered{};
  AM_Colour* select = getColour(kSelectDot);
  if (select && segmentToScreenCubic(mCurrent, mHoveredSegment, hovered)) {
    mPath.assign(1, hovered);
    flattenEnvelopePath(mPath, mLine);
    AM_Context::simplifiedStroke(mLine.data(), std::int32_t(mLine.size()), false, f.hover);
    f.hoverColumns = context.strokeScansByColumns(f.hover.data(), std::int32_t(f.hover.size()),
                                                  lineWidth(), select);
  }
  f.points.clear();
  const std::int32_t count = std::clamp(e.numSegments, 0, 32);
  for (std::int32_t k = 0; k <= count; ++k) {
    const AM_CurvePoint p = v.toScreen(e.points[k].x, e.points[k].y);
    f.points.push_back({p.x, p.y});
  }
  f.loopStart = v.toScreen(e.points[std::clamp(e.loopStart, 0, count)].x, 0.0f).x;
  f.loopEnd = v.toScreen(e.points[std::clamp(e.loopEnd, 0, count)].x, 0.0f).x;
  f.valid = true;

  const Frame& old = mShown;
  const bool trusted = mFrameTrusted;
  mFrameTrusted = true;  // until something other than a drag event invalidates
  if (!trusted || !old.valid || old.key != f.key || old.left != f.left || old.top != f.top ||
      old.right != f.right || old.bottom != f.bottom || old.fillColumns != f.fillColumns ||
      old.strokeColumns != f.strokeColumns || old.hoverColumns != f.hoverColumns ||
      old.points.size() != f.points.size())
    return;

  // The columns that change, in units: each changed line with the edges and joins at its ends,
  // each moved point's dot, each moved loop marker.
  const float width = lineWidth(), dot = dotSize();
  float low = std::numeric_limits<float>::infinity(), high = -low;
  bool rowsChanged = false;  // a changed shape scanned by rows: its coverage runs rightwards
  auto addLine = [&](const std::vector<AM_Point>& a, const std::vector<AM_Point>& n,
                     std::size_t reach, float margin, bool columns) {
    float l = std::numeric_limits<float>::infinity(), h = -l;
    if (!changedRange(a, n, reach, l, h)) return;
    low = std::min(low, l - margin);
    high = std::max(high, h + margin);
    rowsChanged = rowsChanged || !columns;
  };
  addLine(old.fill, f.fill, 1, 1.0f, f.fillColumns);
  addLine(old.stroke, f.stroke, 2, 2.0f * width + 1.0f, f.strokeColumns);
  addLine(old.hover, f.hover, 2, 2.0f * width + 1.0f, f.hoverColumns);
  for (std::size_t k = 0; k < f.points.size(); ++k)
    if (!samePoints(old.points[k], f.points[k])) {
      low = std::min({low, old.points[k].x - dot - 1.0f, f.points[k].x - dot - 1.0f});
      high = std::max({high, old.points[k].x + dot + 1.0f, f.points[k].x + dot + 1.0f});
    }
  for (const auto& [was, is] : {std::pair{old.loopStart, f.loopStart}, {old.loopEnd, f.loopEnd}})
    if (was != is) {
      low = std::min({low, was - 10.0f, is - 10.0f});
      high = std::max({high, was + 10.0f, is + 10.0f});
    }
  if (!(low <= high)) {
    low = high = b.x;  // nothing moved: one column is drawn
  }
  const std::int32_t from =
      std::clamp(std::int32_t(std::floor(double(low) * s)) - 2, f.left, f.right);
  const std::int32_t to =
      rowsChanged ? f.right
                  : std::clamp(std::int32_t(std::ceil(double(high) * s)) + 2, from, f.right);
  if (from >= to) return;

  // The last frame's pixels outside, the drawing clipped to the columns between.
  const std::size_t keptWidth = std::size_t(f.right - f.left);
  for (std::int32_t y = f.top; y < f.bottom; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(context.buffer() + std::size_t(y) * context.stride() * 4);
    const std::uint32_t* kept = old.pixels.data() + std::size_t(y - f.top) * keptWidth;
    std::memcpy(row + f.left, kept, std::size_t(from - f.left) * 4);
    std::memcpy(row + to, kept + (to - f.left), std::size_t(f.right - to) * 4);
  }
  const float x0 = unitsAtPixel(from, s, false), x1 = unitsAtPixel(to, s, true);
  // The columns are pixels of the clip's own units (no origin).
  AM_Rect columns{x0, c.y, x1 - x0, c.height};
  intersectRect(columns, c);
  context.setClip(columns);
  context.setShapeClip(&mFullClip);
  mPaintFrom = from;
  mPaintTo = to;
  mPartialFrame = true;
}

void AM_View_MultiStage::endFrame(AM_Context& context) {
  context.setShapeClip(nullptr);
  Frame& f = mNext;
  if (!f.valid || !context.buffer()) {
    mShown.valid = false;
    mFrameTrusted = false;
    return;
  }
  // The kept pixels: those of the last frame, with the columns drawn now.
  f.pixels.swap(mShown.pixels);
  const std::size_t keptWidth = std::size_t(f.right - f.left);
  f.pixels.resize(keptWidth * std::size_t(f.bottom - f.top));
  const std::int32_t from = mPartialFrame ? mPaintFrom : f.left;
  const std::int32_t to = mPartialFrame ? mPaintTo : f.right;
  for (std::int32_t y = f.top; y < f.bottom; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(context.buffer() +
                                                             std::size_t(y) * context.stride() * 4);
    std::memcpy(f.pixels.data() + std::size_t(y - f.top) * keptWidth + (from - f.left), row + from,
                std::size_t(to - from) * 4);
  }
  std::swap(mShown, mNext);
}
