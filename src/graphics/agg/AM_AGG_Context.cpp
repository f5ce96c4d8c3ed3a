// AM_AGG_Context: construction, the pixel map and its bounds, presenting to the window surface,
// AGG's clip box and the AGG primitives (lines, ring sectors, frames). The image operations are
// in AM_AGG_ContextImages.cpp, the text in AM_AGG_ContextText.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "AM_AGG_ContextState.h"
#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// AGG's aliased disc works in int with about twice the cube of its radius: larger discs are
// filled as polygons.
constexpr double kMaxAliasedDiscRadius = 1000.0;

bool isFinite(double v) { return std::isfinite(v); }

}  // namespace

// Starts without a pixel map: mBuffer stays null until setBounds accepts a size above zero, and
// until then the primitives below return without drawing. The paint goes through this class's
// setPaintRGBA so that AGG's copy and the base class's start out equal.
AM_AGG_Context::AM_AGG_Context() : mAgg(std::make_unique<Agg>()) {
  mBytesPerPixel = 4;
  std::snprintf(mName, sizeof mName, "%s", "AGG Context");
  setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
}

AM_AGG_Context::AM_AGG_Context(std::int32_t width, std::int32_t height) : AM_AGG_Context() {
  // setBounds sets both clips again for a size it accepts. The values given here remain only when
  // it refuses the size.
  const AM_Rect area{0.0f, 0.0f, float(width), float(height)};
  setBaseClip(area);
  mClip = area;
  setBounds(area);
}

AM_AGG_Context::~AM_AGG_Context() {
  // The base must not keep a pointer into the pixel map it did not allocate.
  attachBuffer(nullptr, 0, 0, 0);
}

// A refused size returns before anything changes, and a failed allocation throws while the new map
// is still local, so the old map and bounds survive both. An accepted call clears the pixels even
// when the size is unchanged and only the origin moves.
void AM_AGG_Context::setBounds(const AM_Rect& bounds) {
  const std::int32_t width = truncToInt(bounds.width), height = truncToInt(bounds.height);
  if (!acceptsSize(width, height)) return;
  if (!mPixelMap || mPixelMap->width() != width || mPixelMap->height() != height) {
    auto map = std::make_unique<AM_PixelMap>();
    // Within the limits only a lack of memory fails (a zero size is no map at all).
    if (width > 0 && height > 0 && !map->create(width, height)) throw std::bad_alloc();
    // The assignment frees the previous map, so AGG and the base must be given the new buffer
    // before anything draws. Until then they point into freed memory.
    mPixelMap = map->buf() ? std::move(map) : nullptr;
    mAgg->attach(mPixelMap.get());
  }
  if (mPixelMap)
    attachBuffer(mPixelMap->buf(), width, width, height);
  else
    attachBuffer(nullptr, 0, 0, 0);
  mBounds = bounds;
  // Bounds are in pixels, clips in units before scaling: a width of 200 at scale 2 gives a clip
  // 100 wide.
  const AM_Rect base{bounds.x, bounds.y, bounds.width / mScale, bounds.height / mScale};
  setBaseClip(base);
  mClip = base;
  if (mPixelMap) std::memset(mPixelMap->buf(), 0, mPixelMap->byteCount());
  ++mClearCount;
  mDevice = nullptr;  // taken again by the next beginDraw
}

// Has to run after setBounds and before presentRect: setBounds drops the device, and presentRect
// returns without one. The base clip is rebuilt from the current scale, so a setScale that did not
// resize takes effect on it here. Bounds at (10, 20) with a 200 x 100 buffer at scale 2 give the
// clip (-10, -20, 100, 50).
void AM_AGG_Context::beginDraw() {
  if (!mDevice && mWindow) mDevice = mWindow;
  // Leaves exactly one entry, so clips still pushed from the previous drawing do not carry over.
  mClipStack.resize(1);
  const AM_Rect base{-mBounds.x, -mBounds.y, float(mWidth) / mScale, float(mHeight) / mScale};
  setBaseClip(base);
  mClip = base;
  mAgg->spans.nextFrame();
}

void AM_AGG_Context::resize(std::int32_t width, std::int32_t height) {
  setBounds({mBounds.x, mBounds.y, float(width), float(height)});
}

// The scale is stored first because setBounds, reached through resize, divides by it. Width and
// height are pixels, rounded up so that a partly covered pixel has room: 100.2 becomes 101. When
// either is zero the map and its contents stay.
void AM_AGG_Context::setScale(float scale, float width, float height) {
  mScale = scale;
  if (width != 0.0f && height != 0.0f)
    resize(truncToInt(std::ceil(double(width))), truncToInt(std::ceil(double(height))));
}

// The AGG primitives read their colour from mAggPaint, so a colour set only in the base class
// would not reach them.
AM_Colour* AM_AGG_Context::setPaintRGBA(float r, float g, float b, float a) {
  mAggPaint[0] = r;
  mAggPaint[1] = g;
  mAggPaint[2] = b;
  mAggPaint[3] = a;
  return AM_Context::setPaintRGBA(r, g, b, a);
}

// Takes a rectangle in units, scales it to pixels and limits it to the bounds, then derives a
// source in the map and a destination in the window. With scale 1 and bounds (0, 0, 200, 100), the
// rectangle (150, 10, 100, 20) is cut to a width of 50 and copied from column 150, row 10.
void AM_AGG_Context::presentRect(const AM_Rect& r, bool skipCheck) {
  if (!mDevice) return;
  if (!isFinite(r.x) || !isFinite(r.y) || !isFinite(r.width) || !isFinite(r.height)) return;
  if (!mPixelMap || mPixelMap->buf() != mBuffer) {
    AM_STD::debugPrintf("ALERT! bitmapData != pixel_map->buf()");
    if (!mPixelMap) return;
  }
  const double s = mScale;
  const double W = mBounds.width, H = mBounds.height;
  double l = std::max(0.0, s * r.x), w = s * r.width;
  if (l + w > W) w = W - l;
  double t = std::max(0.0, s * r.y), h = s * r.height;
  if (t + h > H) h = H - t;
  // A size within one pixel of the full one becomes full, so truncation does not lose the last row
  // or column: 99.5 of 100 becomes 100. The offset is then below 1, because offset plus size was
  // limited above, and truncates to 0.
  if (h > H - 1) h = H;
  if (w > W - 1) w = W;
  // The rectangle itself was checked on entry. This stops infinities or NaN brought in by the
  // scale or the bounds before they are turned into integers.
  if (!isFinite(l) || !isFinite(t) || !isFinite(w) || !isFinite(h)) return;

  // Source rows count from the top of the map; the window rectangle is the source moved by the
  // bounds origin.
  const std::int32_t bx = truncToInt(mBounds.x), by = truncToInt(mBounds.y);
  // Rows above the bounds origin are skipped here: with an origin of 20, a top of 30 reads from
  // row 10, and a top of 5 reads from row 0 and lands at 20. Columns get no such limit and are
  // corrected by the left cut below.
  const std::int32_t A = std::max(0, truncToInt(t) - by);
  AM_PixelRect destination{truncToInt(l), by + A, truncToInt(w), truncToInt(h)};
  std::int32_t sx1 = truncToInt(l) - bx, sy1 = A;
  std::int32_t sx2 = sx1 + truncToInt(w), sy2 = sy1 + truncToInt(h);
  std::int32_t dx1 = destination.x, dy1 = destination.y;
  std::int32_t dx2 = dx1 + destination.width, dy2 = dy1 + destination.height;

  const std::int32_t mapW = mPixelMap->width(), mapH = mPixelMap->height();
  // skipCheck silences only this message; the cuts below happen either way.
  if (!skipCheck && t + h > mapH)
    AM_STD::debugPrintf(
        "Warning: The target rect is too big for the pixmap, this shouldn't happen. Clipping for "
        "now but that's not cool, right? targetRect.h %f + targetRect.y %f < "
        "pixel_map->height() %d",
        h, t, mapH);
  // Each cut moves the same edge of source and destination by the same amount, which keeps the
  // picture in place. A source left of -10 with a destination left of 0 becomes 0 and 10.
  if (sx1 < 0) {
    dx1 -= sx1;
    sx1 = 0;
    AM_STD::debugPrintf("ALERT! Adjusted in.left");
  }
  if (sy1 < 0) {
    dy1 -= sy1;
    sy1 = 0;
    AM_STD::debugPrintf("ALERT! Adjusted in.top");
  }
  if (sy2 > mapH) {
    dy2 -= sy2 - mapH;
    sy2 = mapH;
    AM_STD::debugPrintf("ALERT! Adjusted in.bottom");
  }
  if (sx2 > mapW) {
    dx2 -= sx2 - mapW;
    sx2 = mapW;
    AM_STD::debugPrintf("ALERT! Adjusted in.right");
  }
  const AM_PixelRect source{sx1, sy1, sx2 - sx1, sy2 - sy1};
  destination = {dx1, dy1, dx2 - dx1, dy2 - dy1};
  if (source.width <= 0 || source.height <= 0 || destination.width <= 0 || destination.height <= 0)
    return;
  // The rectangles start with equal sizes and are cut equally, so the copy is pixel for pixel. The
  // message would mean that this rule no longer holds.
  if (source.width != destination.width) AM_Platform::debugOutput().write("STRETCHED\n");
  mDevice->present(mPixelMap->buf(), mPixelMap->stride(), mapW, mapH, source, destination);
}

// Rounds outwards so that partly covered pixels stay drawable: x 1 and width 2 at scale 1.5 span
// 1.5 to 4.5, giving columns 1 to 4.
void AM_AGG_Context::setDeviceClip(const AM_Rect& rect) {
  const double s = mScale;
  const std::int32_t x1 = truncToInt(s * rect.x);
  const std::int32_t x2 = truncToInt(std::ceil(s * rect.x + s * rect.width));
  const std::int32_t y1 = truncToInt(s * rect.y);
  const std::int32_t y2 = truncToInt(std::ceil(s * rect.y + s * rect.height));
  // AGG's box includes its last row and column: the pixels the clip covers end one before x2
  // and y2. AGG cuts the box to the map and leaves (1, 1, 0, 0) when nothing is left.
  if (x2 <= x1 || y2 <= y1) {
    // clip_box would put the reversed corners in order and open a small box at the origin; the
    // naked call keeps them reversed, so nothing is drawn.
    mAgg->base.clip_box_naked(1, 1, 0, 0);
    return;
  }
  mAgg->base.clip_box(x1, y1, x2 - 1, y2 - 1);
}

// At scale 1 fractions are cut off, at other scales half a pixel is added to round: 2.7 gives 2 at
// scale 1, while 3 at scale 1.5 gives 4.5 and so 5, before offsets.
AM_PixelRect AM_AGG_Context::toDeviceRect(const AM_Rect& r) const {
  if (mScale == 1.0f)
    return {truncToInt(double(r.x) + mDeviceOffsetX), truncToInt(double(r.y) + mDeviceOffsetY),
            truncToInt(r.width), truncToInt(r.height)};
  const double s = mScale;
  return {truncToInt(s * r.x + mDeviceOffsetX + 0.5), truncToInt(s * r.y + mDeviceOffsetY + 0.5),
          truncToInt(s * r.width + 0.5), truncToInt(s * r.height + 0.5)};
}

// Fills the path the caller left in the shared state. With a key, the spans are recorded while
// they are drawn and then kept, so that fillRing can replay them; an empty key draws without
// recording.
void AM_AGG_Context::renderPath(std::string key) {
  Agg& agg = *mAgg;
  if (!mBuffer) return;
  setDeviceClip(mClip);
  agg.rasteriser->reset();
  const unsigned last = agg.path.total_vertices();
  if (last > 0) {
    // Closes a path that ends in a plain point. One that already ends in a closing command is not
    // a vertex and gets no second one.
    double x, y;
    if (agg::is_vertex(agg.path.vertex(last - 1, &x, &y))) agg.path.end_poly(agg::path_flags_close);
  }
  if (!agg.addPath(agg.path)) return;
  AM_AggSpanCache::Spans spans;
  agg.renderSpans<false>(*agg.rasteriser, agg.packed, Agg::colour(mAggPaint),
                         key.empty() ? nullptr : &spans);
  if (!key.empty()) agg.spans.insert(std::move(key), std::move(spans));
}

void AM_AGG_Context::drawLine(AM_Point a, AM_Point b, float width) {
  const double ax = pixelX(a.x), ay = pixelY(a.y), bx = pixelX(b.x), by = pixelY(b.y);
  const double w = double(width) * mScale;
  if (!isFinite(ax) || !isFinite(ay) || !isFinite(bx) || !isFinite(by) || !isFinite(w)) return;
  Agg& agg = *mAgg;
  if (!mBuffer) return;
  setDeviceClip(mClip);
  // Rasteriser and path are shared with the other primitives, so both are emptied first or the
  // previous shape would be drawn again.
  agg.rasteriser->reset();
  agg.path.remove_all();
  agg.path.move_to(ax, ay);
  agg.path.line_to(bx, by);
  agg.stroke.width(w);
  if (!agg.addPath(agg.stroke)) return;
  agg.solid.color(Agg::colour(mAggPaint));
  agg::render_scanlines(*agg.rasteriser, agg.packed, agg.solid);
}

// Angles are clockwise from the top: 0 is up, 90 is right. Full discs within the limits are drawn
// directly, a sector seen before is replayed from its spans, and the rest is built as a polygon
// for renderPath.
void AM_AGG_Context::fillRing(AM_Point centre, float innerRadius, float outerRadius,
                              float startDegrees, float endDegrees) {
  if (!mBuffer) return;
  const double cx = pixelX(centre.x), cy = pixelY(centre.y), s = mScale;
  const double span = std::fabs(double(startDegrees) - endDegrees);
  if (!isFinite(cx) || !isFinite(cy) || !isFinite(span) || !isFinite(innerRadius) ||
      !isFinite(outerRadius))
    return;
  Agg& agg = *mAgg;
  const double radius = double(outerRadius) * s;
  if (innerRadius == 0.0f && span >= 359.6 && std::fabs(radius) < kMaxAliasedDiscRadius &&
      std::fabs(cx) < 131072.0 && std::fabs(cy) < 131072.0) {
    setDeviceClip(mClip);
    agg.primitives.fill_color(Agg::colour(mAggPaint));
    const int r = truncToInt(radius);
    agg.primitives.solid_ellipse(truncToInt(cx), truncToInt(cy), r, r);
    return;
  }
  // The same sector at the same place was rasterised before: its spans are blended again.
  std::string key =
      AM_AggSpanCache::keyOf('R', {cx, cy, s, innerRadius, outerRadius, startDegrees, endDegrees});
  // Colour and clip are not part of the key, so both are applied afresh at each replay.
  if (const AM_AggSpanCache::Spans* kept = agg.spans.find(key)) {
    setDeviceClip(mClip);
    agg.replaySpans(*kept, Agg::colour(mAggPaint));
    return;
  }
  // Beyond one turn a ring covers nothing more (the fill is non-zero): turns are not counted,
  // so the chords stay 180 at most.
  const double turn = endDegrees >= startDegrees ? 360.0 : -360.0;
  // From 30 to 500 degrees the span is 470, so the end becomes 390, one turn from the start in the
  // same direction.
  const double endLimited = span > 360.0 ? double(startDegrees) + turn : double(endDegrees);
  // One chord for each two degrees: 0 to 90 gives 45. A span below two degrees gives none, hence
  // the guard against dividing by zero in the step.
  const std::int32_t n = truncToInt(std::fmin(span, 360.0) * 0.5);
  const double start = startDegrees * kDegreesToRadians, end = endLimited * kDegreesToRadians;
  const double step = n == 0 ? 0.0 : (start - end) / n;
  const double a = double(innerRadius) * s, b = radius;
  auto at = [&](double angle, double r, bool first) {
    const double x = cx + std::sin(angle) * r, y = cy - std::cos(angle) * r;
    if (first)
      agg.path.move_to(x, y);
    else
      agg.path.line_to(x, y);
  };
  agg.path.remove_all();
  // The outline runs out along the start edge, along the outer arc to the end, in to the inner
  // radius and back along the inner arc. The last loop stops one short because renderPath's
  // closing edge returns to the first point.
  at(start, a, true);
  at(start, b, false);
  for (std::int32_t k = 1; k <= n; ++k) at(start - k * step, b, false);
  at(end, a, false);
  for (std::int32_t k = 1; k < n; ++k) at(end + k * step, a, false);
  renderPath(std::move(key));
}

void AM_AGG_Context::frameRect(const AM_Rect& r) {
  if (!mBuffer) return;
  const double s = mScale;
  const double fx = (double(r.x) - mBounds.x) * s + mOriginX;
  const double fy = (double(r.y) - mBounds.y) * s + mOriginY;
  if (!isFinite(fx) || !isFinite(fy) || !isFinite(s * r.width) || !isFinite(s * r.height)) return;
  // Corners far outside the map are pulled in: the outline's visible part stays the same.
  const std::int32_t limit = 1 << 20;
  const std::int32_t x1 = truncToRange(fx, -limit, limit), y1 = truncToRange(fy, -limit, limit);
  // The truncated size is added to the truncated corner, so the frame's size does not depend on
  // its position: 10.6 with width 20.4 gives 10 to 30, and 11.9 gives 11 to 31. Adding in double
  // keeps the sum from overflowing before it is limited.
  const std::int32_t x2 = truncToRange(double(x1) + truncToInt(s * r.width), -limit, limit);
  const std::int32_t y2 = truncToRange(double(y1) + truncToInt(s * r.height), -limit, limit);
  setDeviceClip(mClip);
  mAgg->primitives.line_color(Agg::colour(mAggPaint));
  mAgg->primitives.rectangle(x1, y1, x2, y2);
}

std::size_t AM_AGG_Context::keptSpanBytes() const { return mAgg->spans.bytes(); }

void AM_AGG_Context::forgetKeptSpans() {
  mAgg->spans.clear();
  // Swapping with an empty map also releases the table's memory, which clear() may keep. Text
  // widths are then measured anew when needed.
  std::unordered_map<std::string, float>().swap(mAgg->advances);
}

void AM_AGG_Context::drawInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode) {
  if (!mBuffer || !destination) return;
  const float s = destination->getScale();
  // Goes to the destination's pixels with its scale, not this context's, after removing the own
  // bounds origin: x 30 with origin 10 at scale 2 gives 40, and a width of 100 gives 200.
  const AM_Rect moved{(rect.x - mBounds.x) * s, (rect.y - mBounds.y) * s, rect.width * s,
                      rect.height * s};
  AM_Context::drawInto(destination, moved, mode);
}
