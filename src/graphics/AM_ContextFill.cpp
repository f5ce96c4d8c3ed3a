// The fillers of AM_Context: fillPolygon (by rows), fillPolygonByColumns, fillPolygonTiled and
// strokePolyline. The scan conversion is AM_PolygonRasteriser's; this file composites its
// coverage into the pixels with the paint colour, a vertical gradient or a shader, and the
// context's blend mode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_PathGeometry.h"
#include "AM_PathShader.h"
#include "AM_Vec4Pixels.h"

namespace {

constexpr std::int32_t kTileSize = 256;
constexpr std::int32_t kTileCells = kTileSize + 2;  // column -1, columns 0 .. 256
// Columns a by-columns fill gathers before it paints them row by row (two vectors of pixels).
constexpr std::int32_t kBlockColumns = 8;
static_assert(kBlockColumns == 8, "overBlockRow works on two vectors of four pixels");
// Runs of a column shorter than this are painted at once.
constexpr std::int32_t kBlockRun = 16;

float unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// |v| limited to 1: the coverage of a pixel from its winding sum (a NaN covers nothing).
inline float coverageOf(float v) {
  v = v < 0.0f ? -v : v;
  if (!(v < 1.0f)) v = v >= 1.0f ? 1.0f : 0.0f;
  return v;
}

// A colour's channels limited to 0..1, so that channel x coverage is a byte.
struct Channels {
  float r = 0, g = 0, b = 0, a = 0;
  Channels() = default;
  explicit Channels(const float rgba[4])
      : r(unit(rgba[0])), g(unit(rgba[1])), b(unit(rgba[2])), a(unit(rgba[3])) {}
  explicit Channels(const AM_Colour& c)
      : r(unit(c.red())), g(unit(c.green())), b(unit(c.blue())), a(unit(c.alpha())) {}
};

// The colour's bytes scaled by a coverage (0..255), blue in the low byte, the coverage as alpha.
inline std::uint32_t sourceWord(const Channels& c, float coverage) {
  return std::uint32_t(int(c.b * coverage)) | (std::uint32_t(int(c.g * coverage)) << 8) |
         (std::uint32_t(int(c.r * coverage)) << 16) | (std::uint32_t(int(coverage)) << 24);
}

// Painting one covered pixel with the paint colour at a coverage of 1 .. 255.
inline void paintOver(std::uint8_t* p, const Channels& c, float coverage) {
  std::uint32_t d;
  std::memcpy(&d, p, 4);
  d = overWord(d, sourceWord(c, coverage), 255u - std::uint32_t(int(coverage)));
  std::memcpy(p, &d, 4);
}

// paintOver for a run of pixels of one coverage (the inside of a shape): the source word is
// worked out once, and a fully covered opaque run is a plain store.
void paintRun(std::uint8_t* p, std::ptrdiff_t step, std::int32_t count, const Channels& c,
              float coverage) {
  const std::uint32_t source = sourceWord(c, coverage);
  const std::uint32_t keep = 255u - std::uint32_t(int(coverage));
  if (step == 4) {
    auto* words = reinterpret_cast<std::uint32_t*>(p);
    if (keep == 0) {
      std::fill_n(words, count, source);
    } else {
      for (std::int32_t i = 0; i < count; ++i) words[i] = overWord(words[i], source, keep);
    }
    return;
  }
  for (std::int32_t i = 0; i < count; ++i, p += step) {
    std::uint32_t d;
    std::memcpy(&d, p, 4);
    d = keep == 0 ? source : overWord(d, source, keep);
    std::memcpy(p, &d, 4);
  }
}

// Four pixel words, and their bytes as eight 16-bit lanes (the compiler's vector types, one
// register on any target with vectors).
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Lanes8 = std::uint16_t __attribute__((vector_size(16)));

// A row of the by-columns block over its pixels (a word of 0 paints nothing), the words zeroed:
// overWord four pixels at a time, with the same 16-bit lanes, so the same words.
inline void overBlockRow(std::uint8_t* pixels, std::uint32_t* words) {
  for (std::int32_t k = 0; k < kBlockColumns; k += 4) {
    Words4 source, d;
    std::memcpy(&source, words + k, sizeof source);
    std::memcpy(&d, pixels + k * 4, sizeof d);
    const Words4 keep = 255u - (source >> 24);
    const Lanes8 lanes = reinterpret_cast<Lanes8>(keep | (keep << 16));
    const Lanes8 rbt = reinterpret_cast<Lanes8>(d & 0x00FF00FFu) * lanes + 0x80;
    const Lanes8 agt = reinterpret_cast<Lanes8>((d >> 8) & 0x00FF00FFu) * lanes + 0x80;
    const Lanes8 rb = (rbt + (rbt >> 8)) >> 8;
    const Lanes8 ag = (agt + (agt >> 8)) & 0xFF00;
    const Words4 over = reinterpret_cast<Words4>(rb) + reinterpret_cast<Words4>(ag) + source;
    const auto unpainted = reinterpret_cast<Words4>(source == 0u);
    const Words4 out = (d & unpainted) | (over & ~unpainted);
    std::memcpy(pixels + k * 4, &out, sizeof out);
  }
  std::memset(words, 0, kBlockColumns * sizeof *words);
}
void overBlockRow(std::uint8_t* pixels, std::uint32_t* words, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k, pixels += 4) {
    const std::uint32_t word = words[k];
    if (word == 0) continue;
    std::uint32_t d;
    std::memcpy(&d, pixels, 4);
    d = overWord(d, word, 255u - (word >> 24));
    std::memcpy(pixels, &d, 4);
    words[k] = 0;
  }
}

// Composites the rasteriser's lines into the buffer. A line is a row, or a column when the
// polygon was scanned transposed. In the "normal" mode without a shader the long runs of one
// coverage down the columns (the inside of a fill) are not painted one pixel per row: their
// source words go into a block of kBlockColumns columns, which is painted row by row, four
// pixels at a time, when the scan leaves it (each pixel of a fill is painted once, so the order
// changes no word).
struct LineCompositor : AM_CoverageSink {
  std::uint8_t* buffer = nullptr;
  std::int32_t stride = 0;  // pixels
  bool transposed = false;
  std::int32_t clipLow = 0;     // positions below it are not painted (clip left or top)
  std::int32_t limit = 0;       // positions at or beyond it are not painted
  std::int32_t lineLength = 0;  // the buffer's width: what the "alpha" mode clears
  std::int32_t mode = kBlendNormal;
  AM_PathShader* shader = nullptr;
  const AM_Colour* paint = nullptr;
  bool gradient = false;
  float gradientTop = 0.0f, gradientSpan = 0.0f;
  float originX = 0.0f, originY = 0.0f;
  AM_Colour shaded;  // what the shader is handed
  // The by-columns block: words row x kBlockColumns + column - blockStart, 0 where nothing is
  // painted (a painted word's alpha is its coverage, at least 1); zero again after each flush.
  std::uint32_t* block = nullptr;
  std::int32_t blockStart = 0, blockColumns = 0;  // columns blockStart .. + blockColumns - 1
  std::int32_t blockLow = 0, blockHigh = 0;       // rows that may hold words
  // The paint colour when it is no gradient (the same for every line).
  bool fixedColour = false;
  Channels colour;

  // What every fill hands over: the buffer, its compositing mode, paint and origin.
  LineCompositor(std::uint8_t* inBuffer, std::int32_t inStride, std::int32_t inMode,
                 const AM_Colour* inPaint, float inOriginX, float inOriginY)
      : buffer(inBuffer),
        stride(inStride),
        mode(inMode),
        paint(inPaint),
        originX(inOriginX),
        originY(inOriginY) {}

  void coverageLine(const AM_CoverageLine& l) override {
    std::uint8_t* base;
    std::ptrdiff_t step;
    if (transposed) {
      base = buffer + std::ptrdiff_t(l.line) * 4;
      step = std::ptrdiff_t(stride) * 4;
    } else {
      base = buffer + std::ptrdiff_t(l.line) * stride * 4;
      step = 4;
    }
    const bool alphaMode = !transposed && mode == kBlendAlpha;
    if (l.spanCount == 0 && l.carry == 0.0f) {
      if (alphaMode) std::memset(base, 0, std::size_t(lineLength) * 4);
      return;
    }
    const float t =
        gradient && gradientSpan > 0.0f ? (float(l.line) - gradientTop) / gradientSpan : 0.0f;
    if (!fixedColour) {
      float rgba[4];
      paint->sampleRGBA(t, rgba);
      colour = Channels(rgba);
      fixedColour = !gradient;
    }
    const float alpha255 = colour.a * 255.0f;
    const std::int32_t end =
        std::min<std::int32_t>(limit, truncToRange(std::ceil(double(l.rightMost)), -1, 0x7fffffff));

    if (alphaMode) {
      compositeAlpha(l, base, step, end, alpha255);
    } else if (mode == kBlendNormal && !shader && block) {
      compositeNormal(l, end, alpha255, BlockWriter{*this, {base, step, colour}, l.line});
    } else if (mode == kBlendNormal && !shader) {
      compositeNormal(l, end, alpha255, Painter{base, step, colour});
    } else {
      compositeBlended(l, base, step, end, colour, alpha255, t);
    }
  }

  // Paints a line's pixels straight into the buffer.
  struct Painter {
    std::uint8_t* base;
    std::ptrdiff_t step;
    const Channels& colour;
    void pixel(std::int32_t x, float coverage) const {
      paintOver(base + x * step, colour, coverage);
    }
    void run(std::int32_t from, std::int32_t to, float coverage) const {
      paintRun(base + from * step, step, to - from, colour, coverage);
    }
  };
  // A column's long runs go into the block; its edge pixels and short runs (a thin stroke's)
  // are painted at once, which costs less than block rows that are mostly empty.
  struct BlockWriter {
    LineCompositor& sink;
    Painter direct;
    std::int32_t column;
    void pixel(std::int32_t y, float coverage) const { direct.pixel(y, coverage); }
    void run(std::int32_t from, std::int32_t to, float coverage) const {
      if (to - from < kBlockRun) {
        direct.run(from, to, coverage);
        return;
      }
      std::uint32_t* words =
          sink.blockWords(column, from, to) + std::ptrdiff_t(from) * kBlockColumns;
      const std::uint32_t word = sourceWord(direct.colour, coverage);
      std::int32_t n = to - from;
      for (; n >= 4; n -= 4, words += 4 * kBlockColumns) {
        words[0] = word;
        words[kBlockColumns] = word;
        words[2 * kBlockColumns] = word;
        words[3 * kBlockColumns] = word;
      }
      for (; n > 0; --n, words += kBlockColumns) *words = word;
    }
  };

  // The block's words of row 0 for rows from .. to - 1 of a column, the block painted first
  // when the column lies beyond it.
  std::uint32_t* blockWords(std::int32_t column, std::int32_t from, std::int32_t to) {
    if (blockColumns > 0 && column - blockStart >= kBlockColumns) flushBlock();
    if (blockColumns == 0) {
      blockStart = column;
      blockLow = from;
      blockHigh = to;
    }
    blockColumns = column - blockStart + 1;
    blockLow = std::min(blockLow, from);
    blockHigh = std::max(blockHigh, to);
    return block + (column - blockStart);
  }

  // Paints the block's words over the buffer, row by row, and zeroes them.
  void flushBlock() {
    const std::int32_t columns = blockColumns;
    blockColumns = 0;
    std::uint32_t* words = block + std::ptrdiff_t(blockLow) * kBlockColumns;
    std::uint8_t* row = buffer + (std::ptrdiff_t(blockLow) * stride + blockStart) * 4;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(stride) * 4;
    if (columns == kBlockColumns) {
      for (std::int32_t y = blockLow; y < blockHigh; ++y, words += kBlockColumns, row += rowBytes)
        overBlockRow(row, words);
    } else {
      for (std::int32_t y = blockLow; y < blockHigh; ++y, words += kBlockColumns, row += rowBytes)
        overBlockRow(row, words, columns);
    }
  }
  // After the scan: what the block still holds.
  void finish() {
    if (block && blockColumns > 0) flushBlock();
  }

  // The "normal" mode: runs between the written spans have one coverage each.
  template <class Out>
  void compositeNormal(const AM_CoverageLine& l, std::int32_t end, float alpha255, const Out& out) {
    float carry = l.carry;
    auto run = [&](std::int32_t from, std::int32_t to) {
      from = std::max(from, clipLow);
      to = std::min(to, end);
      const float coverage = coverageOf(carry) * alpha255;
      if (from < to && coverage >= 1.0f) out.run(from, to, coverage);
    };
    std::int32_t x = 0;
    for (std::int32_t k = 0; k < l.spanCount && x < end; ++k) {
      const AM_Span& span = l.spans[k];
      if (carry != 0.0f) run(x, span.first);
      const std::int32_t last = std::min(span.last, end - 1);
      for (x = span.first; x <= last; ++x) {
        const float v = carry + l.area[x];
        carry += l.cover[x];
        const float coverage = coverageOf(v) * alpha255;
        if (coverage >= 1.0f && x >= clipLow) out.pixel(x, coverage);
      }
      x = span.last + 1;
    }
    if (carry != 0.0f) run(x, end);
  }

  // Every other mode, and shaders: each covered pixel through the blend.
  void compositeBlended(const AM_CoverageLine& l, std::uint8_t* base, std::ptrdiff_t step,
                        std::int32_t end, const Channels& colour, float alpha255, float t) {
    float carry = l.carry;
    const std::int32_t start = l.carry != 0.0f || l.spanCount == 0 ? 0 : l.spans[0].first;
    for (std::int32_t x = start; x < end; ++x) {
      const float v = carry + l.area[x];
      carry += l.cover[x];
      const float coverage = coverageOf(v) * alpha255;
      if (coverage < 1.0f || x < clipLow) continue;
      Channels c = colour;
      if (shader) {
        shaded.sampleGradient(paint, t);
        const float px = transposed ? float(l.line) : float(x);
        const float py = transposed ? float(x) : float(l.line);
        shader->shade(px - originX + 0.5f, py - originY + 0.5f, shaded);
        c = Channels(shaded);
        c.a = colour.a;  // the coverage keeps the paint colour's alpha
      }
      blendPixelWithMode(base + x * step, sourceWord(c, coverage), mode);
    }
  }

  // The "alpha" mode: the line keeps its pixels only where covered, scaled by the coverage.
  void compositeAlpha(const AM_CoverageLine& l, std::uint8_t* base, std::ptrdiff_t step,
                      std::int32_t end, float alpha255) {
    float carry = l.carry;
    for (std::int32_t x = 0; x < lineLength; ++x) {
      std::uint8_t* p = base + x * step;
      float v = 0.0f;
      if (x < end) {
        v = carry + l.area[x];
        carry += l.cover[x];
      }
      const float coverage = coverageOf(v) * alpha255;
      if (x < end && x >= clipLow && coverage >= 1.0f) {
        const int c = int(coverage);
        for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(divide255(unsigned(p[i] * c)));
      } else {
        std::memset(p, 0, 4);
      }
    }
  }
};

}  // namespace

std::int32_t AM_Context::buildRowEdges(const AM_Point* points, std::int32_t count) {
  // Edges are cut to the rows that can be painted and to the columns up to the clip's right (a
  // column to spare on each side), so that far vertices cannot spoil the float arithmetic of the
  // scan; with a shape clip set, to that clip's, whatever the clip that limits the painting.
  const PixelClip cut = shapePixelClip();
  const std::int32_t xLimit = std::max(0, std::min(mWidth, cut.right));
  const AM_PolygonRasteriser::Window window{-1.0, double(std::max(cut.top, 0)),
                                            double(xLimit) + 1.0,
                                            double(std::min(cut.bottom, mHeight))};
  return mRaster.buildEdges(points, count, mScale, mOriginX, mOriginY, false, window);
}

bool AM_Context::edgesSuitColumns(std::int32_t edges, const AM_PathShader* shader,
                                  const AM_Colour* paint) const {
  // Tall polygons of many near-vertical edges meet fewer edges per line when scanned by columns.
  // The "alpha" mode stays with rows, which clear what lies outside the polygon.
  return edges > 100 && 2.0f * mRaster.horizontalExtent() < mRaster.totalHeight() && !shader &&
         !(paint && paint->isGradient()) && mCompositeMode != kBlendAlpha;
}

bool AM_Context::fillScansByColumns(const AM_Point* points, std::int32_t count,
                                    const AM_Colour* paint) {
  if (!mBuffer) return false;
  return edgesSuitColumns(buildRowEdges(points, count), nullptr, paint);
}

std::int32_t AM_Context::simplifiedStroke(const AM_Point* points, std::int32_t count, bool closed,
                                          std::vector<AM_Point>& out) {
  out.clear();
  if (!points || count <= 0) return 0;
  out.assign(points, points + count);
  if (closed && !samePoint(out.back(), out.front())) out.push_back(out.front());
  const std::int32_t n = optimizePath(out.data(), std::int32_t(out.size()), 0.3f, 0.005f);
  out.resize(std::size_t(std::max(n, 0)));
  return n;
}

bool AM_Context::strokeScansByColumns(const AM_Point* simplified, std::int32_t count, float width,
                                      const AM_Colour* paint) {
  if (!mBuffer || !simplified || count < 2) return false;
  mOutline.resize(std::size_t(strokeOutlineCapacity(count)));
  const std::int32_t outlineCount = buildStrokeOutline(
      simplified, count, width * 0.5f, mOutline.data(), std::int32_t(mOutline.size()));
  return edgesSuitColumns(buildRowEdges(mOutline.data(), outlineCount), nullptr, paint);
}

void AM_Context::fillPolygon(const AM_Point* points, std::int32_t count, AM_PathShader* shader) {
  const PixelClip clip = pixelClip();
  if (!mBuffer) return;
  if (!mPaint) {
    AM_STD::debugPrintf("PaintColour is NULL");
    mPaint = &mEmbeddedPaint;
  }
  const bool alphaMode = mCompositeMode == kBlendAlpha;
  const std::int32_t xLimit = std::max(0, std::min(mWidth, clip.right));
  const std::int32_t edges = buildRowEdges(points, count);
  if (edges == 0) {
    if (alphaMode) clear();  // nothing is inside: nothing is kept
    return;
  }
  if (edgesSuitColumns(edges, shader, mPaint)) {
    fillPolygonByColumns(points, count);
    return;
  }

  const float top = mRaster.minY(), bottom = mRaster.maxY();
  std::int32_t yStart = truncToRange(std::floor(top), -1, mHeight + 1);
  std::int32_t yEnd = truncToRange(std::ceil(bottom), -1, mHeight + 1);
  yStart = std::max({yStart, clip.top, 0});
  yEnd = std::min({yEnd, clip.bottom, mHeight});
  if (alphaMode) {
    clearRows(0, std::min(std::max(yStart, 0), mHeight));
    clearRows(std::max(yEnd, yStart), mHeight);
  }
  if (yStart >= yEnd) return;

  LineCompositor sink(mBuffer, mStride, mCompositeMode, mPaint, mOriginX, mOriginY);
  sink.clipLow = clip.left;
  sink.limit = xLimit;
  sink.lineLength = mWidth;
  sink.shader = shader;
  sink.gradient = mPaint->isGradient();
  sink.gradientTop = top;
  sink.gradientSpan = bottom - top;
  mRaster.scan(yStart, yEnd, xLimit, sink);
}

void AM_Context::fillPolygonByColumns(const AM_Point* points, std::int32_t count) {
  const PixelClip clip = pixelClip();
  if (!mBuffer) return;
  if (!mPaint) {
    AM_STD::debugPrintf("PaintColour is NULL");
    mPaint = &mEmbeddedPaint;
  }
  // Cut to the columns that can be painted and the rows up to the clip's bottom (transposed),
  // or to the shape clip's.
  const std::int32_t yLimit = std::max(0, std::min(mHeight, clip.bottom));
  const PixelClip cut = shapePixelClip();
  const AM_PolygonRasteriser::Window window{
      -1.0, double(std::max(cut.left, 0)), double(std::max(0, std::min(mHeight, cut.bottom))) + 1.0,
      double(std::min(cut.right, mWidth))};
  if (mRaster.buildEdges(points, count, mScale, mOriginX, mOriginY, true, window) == 0) return;
  // Transposed: the rasteriser's y is the buffer's x.
  std::int32_t xStart = truncToRange(std::floor(mRaster.minY()), -1, mWidth + 1);
  std::int32_t xEnd = truncToRange(std::ceil(mRaster.maxY()), -1, mWidth + 1);
  xStart = std::max({xStart, clip.left, 0});
  xEnd = std::min({xEnd, clip.right, mWidth});
  if (xStart >= xEnd) return;

  LineCompositor sink(mBuffer, mStride, mCompositeMode, mPaint, mOriginX, mOriginY);
  sink.transposed = true;
  sink.clipLow = clip.top;
  sink.limit = yLimit;
  sink.lineLength = mHeight;
  if (mCompositeMode == kBlendNormal) {
    // One block per thread, as contexts may fill on several; zero between fills.
    thread_local std::vector<std::uint32_t> columnBlock;
    const std::size_t words = std::size_t(mHeight) * kBlockColumns;
    if (columnBlock.size() < words) columnBlock.resize(words, 0u);
    sink.block = columnBlock.data();
  }
  mRaster.scan(xStart, xEnd, sink.limit, sink);
  sink.finish();
}

void AM_Context::fillPolygonTiled(const AM_Point* points, std::int32_t count) {
  if (!mBuffer || !points || count < 3) return;
  if (!mPaint) {
    AM_STD::debugPrintf("PaintColour is NULL");
    mPaint = &mEmbeddedPaint;
  }
  // Only tiles that meet the polygon's box can be covered.
  float x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    const float x = points[i].x + mOriginX, y = points[i].y + mOriginY;
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (i == 0) {
      x0 = x1 = x;
      y0 = y1 = y;
    }
    x0 = std::fmin(x0, x);
    x1 = std::fmax(x1, x);
    y0 = std::fmin(y0, y);
    y1 = std::fmax(y1, y);
  }
  const std::int32_t tilesX = (mWidth + kTileSize - 1) / kTileSize;
  const std::int32_t tilesY = (mHeight + kTileSize - 1) / kTileSize;
  const std::int32_t firstTileX = truncToRange(std::floor(x0) / kTileSize, 0, tilesX);
  const std::int32_t lastTileX = truncToRange(std::floor(x1) / kTileSize, -1, tilesX - 1);
  const std::int32_t firstTileY = truncToRange(std::floor(y0) / kTileSize, 0, tilesY);
  const std::int32_t lastTileY = truncToRange(std::floor(y1) / kTileSize, -1, tilesY - 1);
  mTileGrid.resize(std::size_t(kTileSize) * kTileCells);
  const Channels colour(*mPaint);
  const float alpha255 = colour.a * 255.0f;

  for (std::int32_t tileX = firstTileX; tileX <= lastTileX; ++tileX) {
    for (std::int32_t tileY = firstTileY; tileY <= lastTileY; ++tileY) {
      const std::int32_t tx = tileX * kTileSize, ty = tileY * kTileSize;
      std::fill(mTileGrid.begin(), mTileGrid.end(), 0.0f);
      AM_PolygonRasteriser::accumulateCellArea(points, count, mTileGrid.data(), mOriginX - tx,
                                               mOriginY - ty, kTileCells, kTileSize);
      const std::int32_t rows = std::min(kTileSize, mHeight - ty);
      const std::int32_t columns = std::min(kTileSize, mWidth - tx);
      for (std::int32_t r = 0; r < rows; ++r) {
        const float* cells = mTileGrid.data() + std::size_t(r) * kTileCells;
        std::uint8_t* row = mBuffer + (std::size_t(ty + r) * mStride + tx) * 4;
        float sum = cells[0];
        for (std::int32_t x = 0; x < columns; ++x) {
          sum += cells[x + 1];
          const float coverage = std::fmin(255.0f, std::fabs(sum * alpha255));
          if (coverage >= 1.0f) paintOver(row + x * 4, colour, coverage);
        }
      }
    }
  }
}

std::int32_t AM_Context::strokePolyline(const AM_Point* points, std::int32_t count, float width,
                                        bool closed) {
  if (!points || count <= 0) return 0;
  // Simplified in a copy: the caller's points stay as they are.
  const std::int32_t n = simplifiedStroke(points, count, closed, mStrokeInput);
  if (n < 2) return n;
  mOutline.resize(std::size_t(strokeOutlineCapacity(n)));
  const std::int32_t outlineCount = buildStrokeOutline(
      mStrokeInput.data(), n, width * 0.5f, mOutline.data(), std::int32_t(mOutline.size()));
  if (outlineCount > 10000)
    AM_STD::debugPrintf("optNumPoints %d -> outlinePoints %d", n, outlineCount);
  fillPolygon(mOutline.data(), outlineCount, nullptr);
  return n;
}
