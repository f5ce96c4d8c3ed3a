/*
 * Draws a PNG image into a drawing context, loading its pixels on first use and keeping resampled
 * copies for widths painted before. Every load ends in loadPng, which takes the shared map from
 * the pixmap cache or decodes the file and inserts it. A paint turns the image, draws it directly
 * or goes through copyOfWidth, depending on angle, alpha, target width and kind of context. The
 * copies derive from the pixels, so replacing the pixels means dropping the copies too, as
 * reloadOne does.
 */
#include "AM_AGG_Graphic.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "AM_AGG_Context.h"
#include "AM_DebugLog.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_PixelMap.h"
#include "AM_PixmapCache.h"
#include "AM_PngDecoder.h"

namespace {

// Loads in progress (under the PNG lock there is never more than one; a second one would mean
// the lock was bypassed).
std::atomic<std::int32_t> gLoadsRunning{0};

}  // namespace

AM_AGG_Graphic::AM_AGG_Graphic(AM_IGraphicsRegistry* registry, const std::filesystem::path& path,
                               const char* fileName, std::int32_t themeId)
    : AM_PngGraphic(registry, themeId, fileName), mPath(path) {}

AM_AGG_Graphic::~AM_AGG_Graphic() {
  releasePixmap();
  dropCopies();
}

void AM_AGG_Graphic::dropCopies() {
  for (auto& copy : mCopies) copy.reset();
}

const AM_AGG_Context* AM_AGG_Graphic::scaledCopy(std::int32_t i) const {
  return i >= 0 && i < kScaledCopies ? mCopies[i].get() : nullptr;
}

void AM_AGG_Graphic::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  // The message still goes on to the base class after the copies are dropped.
  if (code == kMessageDropCopies) dropCopies();
  AM_PngGraphic::receive(sender, code, argument, data);
}

bool AM_AGG_Graphic::isLoaded() const { return mPixelMap != nullptr; }

bool AM_AGG_Graphic::ensureLoaded() {
  if (mLoadFailed || !mPixelMap) mLoadFailed = loadPng("", screenGamma());
  return mLoadFailed;
}

bool AM_AGG_Graphic::load() {
  if (mPixelMap) return true;
  mLoadFailed = loadPng("", screenGamma());
  return mLoadFailed;
}

float AM_AGG_Graphic::screenGamma() const {
  if (!registry()) return 2.2f;
  switch (registry()->graphicsGamma()) {
    case 0:
      return 2.6f;
    case 1:
      return 2.4f;
    case 3:
      return 2.05f;
    case 4:
      return 1.9f;
    default:
      return 2.2f;
  }
}

bool AM_AGG_Graphic::loadPng(const char* caller, float gamma) {
  std::lock_guard<std::mutex> lock(AM_PixmapCache::pngLock());
  // Declared after the lock, so it is destroyed first: the count falls before the next thread can
  // enter, and a waiting loader is not counted.
  struct Counted {
    Counted() { ++gLoadsRunning; }
    ~Counted() { --gLoadsRunning; }
  } counted;
  if (gLoadsRunning > 1) AM_STD::debugPrintf("ALERT! countMyselfs > 1 at %s", caller ? caller : "");
  // Checked under the lock, because another thread may have finished the load while this one
  // waited; going on would take a second reference that releasePixmap gives back only once.
  if (mPixelMap) return false;

  const std::string path = mPath.string();
  // A hit raises the reference count and insert starts a new entry at one, so either way this
  // graphic owes the cache one release.
  AM_PixelMap* map = AM_PixmapCache::acquire(path, mFileName);
  if (!map) {
    auto decoded = std::make_unique<AM_PixelMap>();
    bool transparent = false;
    switch (decodePngFile(mPath, gamma, *decoded, transparent)) {
      case AM_PngResult::kOk:
        break;
      case AM_PngResult::kCannotOpen:
        AM_STD::debugPrintf("Can't open '%s'", path.c_str());
        return true;
      case AM_PngResult::kNoReadStruct:
        AM_STD::debugPrintf("PNG loading: png_ptr == NULL");
        return true;
      case AM_PngResult::kNoInfoStruct:
        AM_STD::debugPrintf("PNG loading: info_ptr == NULL");
        return true;
      case AM_PngResult::kProblem:
        AM_STD::debugPrintf("problem reading '%s'", path.c_str());
        return true;
    }
    map = AM_PixmapCache::insert(path, mFileName, std::move(decoded));
  }
  mWidth = float(map->width());
  mHeight = float(map->height());
  mHasAlpha = false;
  const std::uint64_t count = std::uint64_t(map->width()) * std::uint64_t(map->height());
  const std::uint8_t* p = map->buf();
  // Byte 3 of each pixel is its alpha; the scan stops at the first value other than 255, so only a
  // fully opaque image is read to its end.
  for (std::uint64_t i = 0; i < count && !mHasAlpha; ++i) mHasAlpha = p[i * 4 + 3] != 255;
  if (!mHasAlpha && registry() && registry()->isEditMode()) {
    mHasAlpha = true;
    AM_STD::debugPrintf("overriding Alpha - %s\n", mFileName);
  }
  // Set last: each failure return above leaves the pointer null and the earlier size and alpha
  // flag untouched.
  mPixelMap = map;
  return false;
}

void AM_AGG_Graphic::releasePixmap() {
  // release takes the PNG lock itself, so this must not run while the caller holds it.
  if (mPixelMap) AM_PixmapCache::release(mPixelMap);
  mPixelMap = nullptr;
}

float AM_AGG_Graphic::getWidth() {
  // A failed load leaves the pointer null, so each size query after it tries the file again before
  // falling back to the stored width.
  if (!mPixelMap) ensureLoaded();
  return mPixelMap ? float(mPixelMap->width()) : mWidth;
}

float AM_AGG_Graphic::getHeight() {
  if (!mPixelMap) ensureLoaded();
  return mPixelMap ? float(mPixelMap->height()) : mHeight;
}

bool AM_AGG_Graphic::reloadOne() {
  if (!mPixelMap) return AM_Graphic::reloadOne();
  // Has to come before loadPng, which returns at once while a map is still held.
  releasePixmap();
  dropCopies();  // made from the old pixels
  mLoadFailed = loadPng("", screenGamma());
  graphicChanged();
  const bool changed = AM_Graphic::reloadOne();
  mLoadFailed = changed || mLoadFailed;
  return mLoadFailed;
}

// Needs loaded pixels, which paint makes sure of. Slots fill from the front and are emptied only
// all together, so the first empty slot proves that no later one holds this width.
AM_AGG_Context* AM_AGG_Graphic::copyOfWidth(std::int32_t width) {
  for (auto& slot : mCopies) {
    if (slot && slot->width() == width) return slot.get();
    if (slot) continue;
    const double w = mPixelMap->width(), h = mPixelMap->height();
    // The height follows the image's proportions, rounded up: a 100 x 50 image at width 33 gives
    // 16.5, so 17 rows. The doubles also keep h * width from overflowing.
    const std::int32_t height = truncToInt(std::ceil(h * width / w));
    if (height < 1 || height > AM_PixelMap::kMaxSide) return nullptr;
    AM_Context* offscreen =
        registry() ? registry()->createOffscreenContext(width, height) : nullptr;
    auto* copy = dynamic_cast<AM_AGG_Context*>(offscreen);
    // Also reached with a null offscreen, where the delete does nothing.
    if (!copy) {
      delete offscreen;  // an editor without this back end: the copy is ours
      copy = new AM_AGG_Context(width, height);
    }
    slot.reset(copy);
    copy->drawGraphic(this, {0.0f, 0.0f, float(width), float(height)});
    return copy;
  }
  return nullptr;
}

void AM_AGG_Graphic::paint(AM_Context* context, const AM_Rect& rect, float /*value*/, float angle,
                           float alpha, AM_Colour* /*fill*/, AM_Colour* /*second*/) {
  if (!context) return;
  if (!mPixelMap) ensureLoaded();
  auto* agg = dynamic_cast<AM_AGG_Context*>(context);
  if (!mPixelMap) {
    AM_STD::debugPrintf("Graphic is NULL");
    return;
  }
  if (angle != 0.0f || alpha != 1.0f) {
    if (agg) {
      agg->drawGraphicRotated(this, rect, angle, alpha);
      return;
    }
    // Another back end: turned in a context of the rectangle's size, then composited.
    const double s = context->getScale();
    const std::int32_t w = truncToRange(std::ceil(s * rect.width), 0, AM_PixelMap::kMaxSide);
    const std::int32_t h = truncToRange(std::ceil(s * rect.height), 0, AM_PixelMap::kMaxSide);
    if (w < 1 || h < 1) return;
    AM_AGG_Context turned(w, h);
    turned.drawGraphicRotated(this, {0.0f, 0.0f, float(w), float(h)}, angle, alpha);
    turned.drawInto(context, rect, 0);
    return;
  }
  const double tw = std::ceil(double(context->getScale()) * rect.width);
  // Written as a negated comparison so that a NaN width is turned away as well, before the
  // conversions to an integer below.
  if (!(tw >= 1.0) || tw > AM_PixelMap::kMaxSide) return;
  // Widths are compared in device pixels: at scale 1.5 a rectangle 32 wide gives 48, so an image
  // 48 wide needs no copy.
  if (agg && std::int32_t(tw) == mPixelMap->width()) {
    agg->drawGraphic(this, rect);
    return;
  }
  AM_AGG_Context* copy = copyOfWidth(std::int32_t(tw));
  if (!copy) {
    AM_STD::debugPrintf("no cache for %s", getName());
    if (agg) {
      agg->drawGraphic(this, rect);
      return;
    }
    // Without a slot, another back end gets a temporary context that is resampled again at each
    // paint.
    AM_AGG_Context direct(std::int32_t(tw),
                          truncToRange(std::ceil(tw * mPixelMap->height() / mPixelMap->width()), 1,
                                       AM_PixelMap::kMaxSide));
    direct.drawGraphic(this, {0.0f, 0.0f, float(direct.width()), float(direct.height())});
    direct.drawInto(context, rect, 0);
    return;
  }
  copy->drawInto(context, rect, 0);
}
