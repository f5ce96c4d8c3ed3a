// The text of AM_AGG_Context: loading a font file into AGG's FreeType engine along the fallback
// chain, measuring and drawing UTF-8 text with kerning from the glyph cache.
//
// A character the font has no glyph for (FreeType's glyph index 0) is skipped: it is not
// measured, and drawing logs "no glyph..." once for it.
#include <agg_gamma_functions.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "AM_AGG_ContextState.h"
#include "AM_DebugLog.h"
#include "AM_Font.h"
#include "AM_TextUtils.h"

namespace {

// A path any thread may set or read.
class GuardedPath {
 public:
  explicit GuardedPath(std::string path = {}) : mPath(std::move(path)) {}
  void set(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPath = path;
  }
  std::string get() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPath;
  }

 private:
  mutable std::mutex mMutex;
  std::string mPath;
};

GuardedPath gFontsFolder;
GuardedPath gSystemFont{"/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf"};

// Glyph positions far outside any pixel map are not drawn: the glyph adaptors take whole
// pixels as int.
constexpr double kPenLimit = 1 << 24;

}  // namespace

void AM_AGG_Context::setFontsFolder(const std::string& folder) { gFontsFolder.set(folder); }

std::string AM_AGG_Context::fontsFolder() { return gFontsFolder.get(); }

void AM_AGG_Context::setSystemFontPath(const std::string& path) { gSystemFont.set(path); }

std::string AM_AGG_Context::systemFontPath() { return gSystemFont.get(); }

void AM_AGG_Context::setFont(AM_Font* font) {
  if (font == mFont) return;
  mFont = font;
  mFontLoaded = false;
}

void AM_AGG_Context::setOutlineText(bool outline) {
  mOutlineText = outline;
  if (outline != mLoadedOutline) mFontLoaded = false;  // loaded again by the next text call
}

void AM_AGG_Context::setTextRendering(float gamma, float weight, float, float) {
  mTextGamma = gamma;
  mTextWeight = weight;
}

double AM_AGG_Context::textEngineHeight() const { return mAgg->engine.height(); }

bool AM_AGG_Context::tryLoad(const std::string& path, bool outline) {
  if (path.empty()) return false;
  mAgg->forgetEngineSettings();
  return mAgg->engine.load_font(path.c_str(), 0,
                                outline ? agg::glyph_ren_outline : agg::glyph_ren_native_mono);
}

bool AM_AGG_Context::loadFont(bool outline) {
  mLoadedOutline = outline;
  mFontLoaded = false;
  mLoadedFontPath.clear();
  std::vector<std::string> chain;
  if (mFont) chain.push_back(mFont->path().string());
  const std::string folder = fontsFolder();
  if (!folder.empty()) chain.push_back((std::filesystem::path(folder) / "Vera.ttf").string());
  chain.push_back(systemFontPath());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!tryLoad(chain[i], outline)) {
      if (mFont && i == 0)
        AM_STD::debugPrintf("ERROR: font '%s' could not be loaded", chain[i].c_str());
      continue;
    }
    if (!mFont || i > 0) AM_STD::debugPrintf("using VERA!");
    mFontLoaded = true;
    mLoadedFontPath = chain[i];
    return true;
  }
  return false;
}

double AM_AGG_Context::prepareEngine(double size) {
  Agg& agg = *mAgg;
  agg.setEngineFlipY(true);
  const double z = mOutlineText ? size * 4.0 : size;
  agg.fontTransform = mOutlineText ? agg::trans_affine_scaling(0.25) : agg::trans_affine();
  agg.setEngineTransform(agg.fontTransform);
  agg.curves.approximation_scale(0.1);
  agg.contour.width(z * mTextWeight * 0.01);
  return z;
}

const agg::glyph_cache* AM_AGG_Context::Agg::takeGlyph(std::string_view& text) {
  std::int32_t length = 0;
  const char32_t code = AM_STD::decodeUtf8Char(text, length);
  text.remove_prefix(std::size_t(std::max<std::int32_t>(1, length)));
  const agg::glyph_cache* glyph = cache.glyph(unsigned(code));
  return glyph && glyph->glyph_index != 0 ? glyph : nullptr;
}

float AM_AGG_Context::textAdvance(const char* text, float /*size*/) {
  if (!text) return 0.0f;
  Agg& agg = *mAgg;
  agg.cache.reset_last_glyph();
  double x = 0.0, y = 0.0;
  std::string_view rest(text);
  while (!rest.empty()) {
    const agg::glyph_cache* glyph = agg.takeGlyph(rest);
    if (!glyph) continue;
    if (mKerning) agg.cache.add_kerning(&x, &y);
    agg.cache.init_embedded_adaptors(glyph, x, y);
    x += glyph->advance_x;
    y += glyph->advance_y;
  }
  return float(x);
}

float AM_AGG_Context::measureText(const char* text) {
  if (!text) return 0.0f;
  const double z = prepareEngine(mFontSize);
  if ((!mFontLoaded || mLoadedOutline != mOutlineText) && !loadFont(mOutlineText)) return 0.0f;
  return advanceAt(text, z * mScale);
}

float AM_AGG_Context::advanceAt(const char* text, double size) {
  Agg& agg = *mAgg;
  if (std::strlen(text) > kRememberedAdvanceText) {
    agg.setEngineSize(mHinting, size, size);
    return textAdvance(text, float(size));
  }
  std::string key =
      AM_AggSpanCache::keyOf('A', {size, double(mOutlineText), double(mHinting), double(mKerning)},
                             mLoadedFontPath + '\n' + text);
  if (const auto found = agg.advances.find(key); found != agg.advances.end()) return found->second;
  agg.setEngineSize(mHinting, size, size);
  const float advance = textAdvance(text, float(size));
  if (agg.advances.size() >= kRememberedAdvances) agg.advances.clear();
  agg.advances.emplace(std::move(key), advance);
  return advance;
}

void AM_AGG_Context::drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                              bool verticalCentre) {
  if (!text || !mBuffer) return;
  const double dx = double(rect.x) - mBounds.x, dy = double(rect.y) - mBounds.y;
  // The clip has no origin, the text's rectangle is relative to it: a control drawing from its
  // own corner would otherwise lose the lines near its top or left edge in a partial redraw.
  const double clipX = dx + mOriginX / double(mScale), clipY = dy + mOriginY / double(mScale);
  const AM_Rect& c = mClip;
  if (!(clipX <= double(c.x) + c.width && clipX + rect.width >= c.x)) return;
  if (!(clipY <= double(c.y) + c.height && clipY + rect.height >= c.y)) return;
  Agg& agg = *mAgg;
  agg.fontTransform.reset();
  setDeviceClip(mClip);

  mTextGamma = 1.3f;
  mTextWeight = 0.9f;
  const double z = prepareEngine(mFontSize);
  if (!mFontLoaded || mLoadedOutline != mOutlineText) loadFont(mOutlineText);
  const char* fitted = fitTextMiddle(text, rect.width * mScale);
  // Measuring may have found no font either; either way drawing needs one now.
  if (!mFontLoaded) {
    AM_STD::debugPrintf("No load font, arrrgh!");
    return;
  }
  prepareEngine(mFontSize);
  const double size = truncToInt(z * mScale);
  const double w = advanceAt(fitted, size);

  const double s = mScale;
  double penX = dx;
  if (alignment == kAlignCentre) penX = dx + (rect.width - truncToInt(w / s)) * 0.5;
  if (alignment == kAlignRight) penX = dx + rect.width - truncToInt(w / s);
  const double penY =
      verticalCentre ? dy + (double(rect.height) + mFontSize) * 0.5 : dy + mFontSize;
  const double startX = truncToInt(s * penX + mOriginX), startY = truncToInt(s * penY + mOriginY);
  if (!(std::fabs(startX) < kPenLimit) || !(std::fabs(startY) < kPenLimit)) return;

  // The same text in the same font, size and weight at the same pixel was drawn before: its
  // spans are blended again, and the engine is not set at all. (Its flip, gamma and face index
  // are always the same; the transform and the glyph kind follow the outline flag.)
  const agg::rgba8 colour = Agg::colour(mAggPaint);
  std::string key =
      AM_AggSpanCache::keyOf('T',
                             {startX, startY, z, size, mTextWeight, double(mOutlineText),
                              double(mHinting), double(mKerning)},
                             mLoadedFontPath + '\n' + fitted);
  if (const AM_AggSpanCache::Spans* kept = agg.spans.find(key)) {
    agg.replaySpans(*kept, colour);
    return;
  }
  agg.setEngineSize(mHinting, size, size);
  if (!agg.textGammaSet) {
    agg.engine.gamma(agg::gamma_power(1.3));
    agg.textGammaSet = true;
  }
  AM_AggSpanCache::Spans spans;
  bool keep = true;  // not when a glyph is missing (its line is logged at every draw)

  double x = startX, y = startY;
  agg.cache.reset_last_glyph();
  std::string_view rest(fitted);
  while (!rest.empty()) {
    const agg::glyph_cache* glyph = agg.takeGlyph(rest);
    if (!glyph) {
      AM_STD::debugPrintf("no glyph...");
      keep = false;
      continue;
    }
    if (mKerning) agg.cache.add_kerning(&x, &y);
    if (!(std::fabs(x) < kPenLimit)) break;
    agg.cache.init_embedded_adaptors(glyph, x, y);
    // A glyph without ink (a blank) has empty bounds, which AGG's bitmap adaptor would add to
    // the pen position and overflow.
    const agg::glyph_data_type type =
        glyph->bounds.is_valid() ? glyph->data_type : agg::glyph_data_invalid;
    switch (type) {
      case agg::glyph_data_mono:
        agg.renderSpans<true>(agg.cache.mono_adaptor(), agg.cache.mono_scanline(), colour, &spans);
        break;
      case agg::glyph_data_gray8:
        agg.renderSpans<false>(agg.cache.gray8_adaptor(), agg.cache.gray8_scanline(), colour,
                               &spans);
        break;
      case agg::glyph_data_outline:
        agg.rasteriser->reset();
        if (std::fabs(mTextWeight) <= 0.01 ? agg.addPath(agg.curves) : agg.addPath(agg.contour))
          agg.renderSpans<false>(*agg.rasteriser, agg.unpacked, colour, &spans);
        else
          keep = false;
        break;
      default:
        break;
    }
    x += glyph->advance_x;
    y += glyph->advance_y;
  }
  if (keep) agg.spans.insert(std::move(key), std::move(spans));
}
