// The image operations of AM_AGG_Context: PNG graphics and pixel maps copied, composited,
// enlarged and resampled (bilinearly, optionally turned) into the context's pixel map.
//
// Every pixel is premultiplied BGRA, images included, so compositing is the premultiplied over
// and the resampler's transparent background is all zero.
#include <agg_image_accessors.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_AGG_ContextState.h"
#include "AM_AGG_Graphic.h"
#include "AM_DebugLog.h"

namespace {

// Null stands for three cases alike: no graphic, a graphic without a pixel map, and a map without
// a buffer. The log line is written here, so the drawing methods simply return on null.
const AM_PixelMap* imageOf(AM_AGG_Graphic* graphic) {
  const AM_PixelMap* map = graphic ? graphic->pixelMap() : nullptr;
  if (!map || !map->buf()) {
    AM_STD::debugPrintf("Graphic is NULL");
    return nullptr;
  }
  return map;
}

// Checked before any arithmetic because a NaN passes through std::max and std::min unnoticed:
// std::max(0.0, NaN) is 0.0, which would read as "nothing to cut".
bool finiteRect(const AM_Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

}  // namespace

// Cuts the rectangle by the clip in context units, converts what is left to pixels, then confines
// it to both maps. On false the region is not written, so callers must not read it.
bool AM_AGG_Context::copyRegion(const AM_PixelMap& image, const AM_Rect& r,
                                CopyRegion& region) const {
  if (!mBuffer || !finiteRect(r)) return false;
  const double s = mScale;
  const AM_Rect& c = mClip;
  // How far the clip reaches into the rectangle from each side, 0 where it does not. With r.x =
  // 10, c.x = 30 and scale 1, left is 20: the copy starts at image column 20 and lands where x =
  // 30 lies.
  const double left = std::max(0.0, double(c.x) - r.x), top = std::max(0.0, double(c.y) - r.y);
  const double right = std::max(0.0, double(r.x) + r.width - (double(c.x) + c.width));
  const double bottom = std::max(0.0, double(r.y) + r.height - (double(c.y) + c.height));
  const bool bothCut = right > 0.0 && bottom > 0.0;
  std::int64_t width = truncToInt((r.width - left - right) * s) + (bothCut ? 1 : 0);
  std::int64_t height = truncToInt((r.height - top - bottom) * s) + (bothCut ? 1 : 0);
  std::int64_t sx = truncToInt(s * left), sy = truncToInt(s * top);
  std::int64_t dx = truncToInt(pixelX(float(r.x + left)));
  std::int64_t dy = truncToInt(pixelY(float(r.y + top)));
  // Kept inside both maps whatever the rectangle: a start before a map's first pixel moves both
  // starts on, and the size ends at the nearer of the two ends.
  if (dx < 0) {
    // dx is negative here, so subtracting it moves the source forward: dx = -5 with width 20 and
    // sx = 0 becomes sx = 5, width 15, dx = 0.
    sx -= dx;
    width += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    height += dy;
    dy = 0;
  }
  // A rectangle wholly outside a map makes one of these differences zero or negative, which the
  // test below turns into "nothing to copy". Once it passes, the values lie within the maps' sizes
  // and fit 32 bits.
  width = std::min({width, std::int64_t(mWidth) - dx, std::int64_t(image.width()) - sx});
  height = std::min({height, std::int64_t(mHeight) - dy, std::int64_t(image.height()) - sy});
  if (width < 1 || height < 1 || sx < 0 || sy < 0) return false;
  region = {std::int32_t(sx), std::int32_t(sy),    std::int32_t(dx),
            std::int32_t(dy), std::int32_t(width), std::int32_t(height)};
  return true;
}

void AM_AGG_Context::copyPixmap(AM_AGG_Graphic* graphic, const AM_Rect& rect) {
  const AM_PixelMap* image = imageOf(graphic);
  CopyRegion g;
  if (!image || !copyRegion(*image, rect, g)) return;
  // mStride counts pixels, hence the factor 4 on the whole destination offset, while row() already
  // gives a byte pointer.
  for (std::int32_t y = 0; y < g.height; ++y)
    std::memcpy(mBuffer + (std::size_t(g.dy + y) * mStride + g.dx) * 4,
                image->row(g.sy + y) + std::size_t(g.sx) * 4, std::size_t(g.width) * 4);
}

void AM_AGG_Context::blendPixmap(AM_AGG_Graphic* graphic, const AM_Rect& rect) {
  const AM_PixelMap* image = imageOf(graphic);
  CopyRegion g;
  if (!image || !copyRegion(*image, rect, g)) return;
  for (std::int32_t y = 0; y < g.height; ++y) {
    const std::uint8_t* s = image->row(g.sy + y) + std::size_t(g.sx) * 4;
    std::uint8_t* d = mBuffer + (std::size_t(g.dy + y) * mStride + g.dx) * 4;
    for (std::int32_t x = 0; x < g.width; ++x, s += 4, d += 4) {
      // Rounded division, so that a clear source pixel leaves the destination as it is.
      const int keep = 255 - s[3];
      // The sum stays within a byte only while each source component is at most its alpha, as
      // premultiplied pixels guarantee. Example: alpha 128, source 64, destination 200 gives keep
      // 127, (200 * 127 + 127) / 255 = 100, plus 64 = 164. Alpha is composited by the same
      // formula.
      for (int i = 0; i < 4; ++i) d[i] = std::uint8_t((d[i] * keep + 127) / 255 + s[i]);
    }
  }
}

// Walks the visible destination pixels and looks up the source pixel for each, so clipping never
// shifts the pattern: u and v count from the enlargement's own corner, not from the clip's.
void AM_AGG_Context::enlarge(AM_AGG_Graphic* graphic, const AM_Rect& r, bool fiveHalves) {
  const AM_PixelMap* image = imageOf(graphic);
  if (!image || !mBuffer || !finiteRect(r)) return;
  // Which pixel of a 2 x 2 block (Z X / W Y) each pixel of its 5 x 5 enlargement shows, as
  // (column, row) offsets: rows Z Z Z X X / Z Z X X X / Z W Z Y X / W W Y Y Y / W W W Y Y.
  static const std::uint8_t kFive[5][5][2] = {{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}},
                                              {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}},
                                              {{0, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 0}},
                                              {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 1}},
                                              {{0, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 1}}};
  const double tx = pixelX(r.x), ty = pixelY(r.y);
  const std::int64_t ox = truncToInt(tx), oy = truncToInt(ty);
  const double factor = fiveHalves ? 2.5 : 2.0;
  // The smaller of the rectangle and the enlarged image wins, so a small rectangle crops the
  // picture instead of shrinking it. At 5/2 an image 21 pixels wide gives at most 52 columns.
  const std::int64_t outW =
      std::min<std::int64_t>(truncToInt(r.width * mScale), std::int64_t(image->width() * factor));
  const std::int64_t outH =
      std::min<std::int64_t>(truncToInt(r.height * mScale), std::int64_t(image->height() * factor));
  const double s = mScale;
  // Starting no earlier than ox and oy also keeps u and v from going negative, which the table
  // indices v % 5 and u % 5 rely on.
  const std::int64_t left = std::max<std::int64_t>({0, ox, truncToInt(s * mClip.x)});
  const std::int64_t top = std::max<std::int64_t>({0, oy, truncToInt(s * mClip.y)});
  // The clip's far edges are rounded up, so a pixel it covers only partly is still drawn.
  const std::int64_t right = std::min<std::int64_t>(
      {mWidth, ox + outW, truncToInt(std::ceil(s * (double(mClip.x) + mClip.width)))});
  const std::int64_t bottom = std::min<std::int64_t>(
      {mHeight, oy + outH, truncToInt(std::ceil(s * (double(mClip.y) + mClip.height)))});
  for (std::int64_t y = top; y < bottom; ++y) {
    const std::int64_t v = y - oy;
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(mBuffer + std::size_t(y) * mStride * 4);
    for (std::int64_t x = left; x < right; ++x) {
      const std::int64_t u = x - ox;
      std::int64_t sx, sy;
      if (fiveHalves) {
        // The table is indexed row first, but its pairs are column first. For u = 8, v = 3 the
        // pick is kFive[3][3] = (1, 1), giving source column (8 / 5) * 2 + 1 = 3 and row 0 + 1 =
        // 1.
        const std::uint8_t* pick = kFive[v % 5][u % 5];
        sx = (u / 5) * 2 + pick[0];
        sy = (v / 5) * 2 + pick[1];
      } else {
        sx = u / 2;
        sy = v / 2;
      }
      sx = std::min<std::int64_t>(sx, image->width() - 1);
      sy = std::min<std::int64_t>(sy, image->height() - 1);
      std::memcpy(&d[x], image->row(std::int32_t(sy)) + sx * 4, 4);
    }
  }
}

void AM_AGG_Context::copyPixmapDouble(AM_AGG_Graphic* graphic, const AM_Rect& rect) {
  enlarge(graphic, rect, false);
}

void AM_AGG_Context::copyPixmapFiveHalves(AM_AGG_Graphic* graphic, const AM_Rect& rect) {
  enlarge(graphic, rect, true);
}

// Rasterises the target rectangle and fills its spans by mapping each destination pixel back into
// the image. Only the image turns: the rectangle stays upright, so turned corners that leave it
// are cut off, and places the image does not reach stay as they were.
void AM_AGG_Context::resample(const AM_PixelMap& image, const AM_Rect& r, double degrees,
                              bool rotated) {
  if (!mBuffer || !finiteRect(r) || !std::isfinite(degrees)) return;
  const double s = mScale;
  double tx, ty, tw, th;
  if (rotated) {
    tx = pixelX(r.x);
    ty = pixelY(r.y);
    tw = s * r.width;
    th = s * r.height;
  } else {
    // Snapped to whole pixels so that the rectangle's own edges have full cover and do not blend
    // softly into their surroundings. The turned case keeps its fractions.
    tx = std::floor(pixelX(r.x) + 0.5);
    ty = std::floor(pixelY(r.y) + 0.5);
    tw = std::floor(s * r.width + 0.5);
    th = std::floor(s * r.height + 0.5);
  }
  // Written as negated comparisons so that a NaN is refused too; it also keeps the divisions for
  // sx and sy away from zero.
  if (!(tw >= 1.0) || !(th >= 1.0)) return;
  Agg& agg = *mAgg;
  setDeviceClip(mClip);

  // Destination pixel to image point.
  agg::trans_affine toImage;
  // Image pixels per destination pixel: an image 200 wide drawn 100 wide gives 2.
  const double sx = image.width() / tw, sy = image.height() / th;
  if (rotated) {
    // AGG applies the factors in the order they are multiplied on, so the rectangle's centre must
    // go to the origin before scaling and turning. That centre always lands on the image's centre,
    // whatever the angle.
    toImage *= agg::trans_affine_translation(-(tx + tw * 0.5), -(ty + th * 0.5));
    toImage *= agg::trans_affine_scaling(sx, sy);
    toImage *= agg::trans_affine_rotation(degrees * 3.14159265358979323846 / 180.0);
    toImage *= agg::trans_affine_translation(image.width() * 0.5, image.height() * 0.5);
  } else {
    toImage *= agg::trans_affine_translation(-tx, -ty);
    toImage *= agg::trans_affine_scaling(sx, sy);
  }
  using Interpolator = agg::span_interpolator_linear<>;
  using Source = Agg::PixelFormat;
  using Sampler = agg::span_image_filter_rgba_bilinear_clip<Source, Interpolator>;
  // Only wraps the image's pixels without copying them, so the map must outlive the rendering
  // below.
  agg::rendering_buffer imageBuffer(image.buf(), unsigned(image.width()), unsigned(image.height()),
                                    image.stride());
  Source source(imageBuffer);
  Interpolator interpolator(toImage);
  Sampler sampler(source, agg::rgba8(0, 0, 0, 0), interpolator);
  agg::span_allocator<agg::rgba8> allocator;

  // The target rectangle cut to the clip rectangle (with a pixel to spare on each side).
  const double cx1 = s * mClip.x - 1.0, cy1 = s * mClip.y - 1.0;
  const double cx2 = s * (double(mClip.x) + mClip.width) + 1.0;
  const double cy2 = s * (double(mClip.y) + mClip.height) + 1.0;
  // This cut merely spares the rasteriser work outside the clip; the exact limit is the clip box
  // set above.
  const double x1 = std::max(tx, cx1), y1 = std::max(ty, cy1);
  const double x2 = std::min(tx + tw, cx2), y2 = std::min(ty + th, cy2);
  if (!(x1 < x2) || !(y1 < y2)) return;
  // The rasteriser is shared with the text drawing, so cells left from an earlier shape would be
  // filled with this image without the reset.
  agg.rasteriser->reset();
  agg.rasteriser->move_to_d(x1, y1);
  agg.rasteriser->line_to_d(x2, y1);
  agg.rasteriser->line_to_d(x2, y2);
  agg.rasteriser->line_to_d(x1, y2);
  agg.rasteriser->close_polygon();
  agg::render_scanlines_aa(*agg.rasteriser, agg.unpacked, agg.base, allocator, sampler);
}

void AM_AGG_Context::drawGraphic(AM_AGG_Graphic* graphic, const AM_Rect& rect) {
  const AM_PixelMap* image = imageOf(graphic);
  if (!image || !mBuffer || !finiteRect(rect)) return;
  const double s = mScale;
  const double tw = std::floor(s * rect.width + 0.5), th = std::floor(s * rect.height + 0.5);
  // A difference of one pixel counts as the same size: an image 32 wide in a target of 33 is drawn
  // unstretched, which keeps it sharp and leaves the last column untouched.
  if (std::fabs(image->width() - tw) <= 1.0 && std::fabs(image->height() - th) <= 1.0) {
    if (graphic->hasAlpha())
      blendPixmap(graphic, rect);
    else
      copyPixmap(graphic, rect);
    return;
  }
  resample(*image, rect, 0.0, false);
}

// Has no shortcut for the graphic's own size: even at 0 degrees the image is resampled at its
// unrounded position.
void AM_AGG_Context::drawGraphicRotated(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees,
                                        float /*grey*/) {
  const AM_PixelMap* image = imageOf(graphic);
  if (image) resample(*image, rect, degrees, true);
}

// Takes a bare map, so it repeats the check that imageOf makes for graphics. Equal sizes are
// resampled as well, and the result is blended, not copied.
void AM_AGG_Context::drawPixmapScaled(const AM_PixelMap* map, const AM_Rect& rect) {
  if (!map || !map->buf()) {
    AM_STD::debugPrintf("Graphic is NULL");
    return;
  }
  resample(*map, rect, 0.0, false);
}
