#pragma once
// The AGG members of AM_AGG_Context, shared by its source files (not for other code): the
// rendering buffer over the pixel map, the premultiplied BGRA pixel format, the renderers, the
// rasteriser with its scanlines, the path and the stroker of lines, the font engine with its
// glyph cache and the converters of glyph outlines.
//
// The rasteriser clips in double precision against the pixel map, so that coordinates of any size
// (from a GUI description) never overflow its integer cells and a line far outside adds no more
// cells than the map's side. Every path goes in through addPath, which bounds the cells it can
// make (AM_AggCellBudget.h): beyond the budget the shape is not drawn, the rasteriser is replaced
// by a fresh one and the refusal logged, so that AGG's cell limit is never reached.
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_primitives.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AM_AGG_Context.h"
#include "AM_AggCellBudget.h"
#include "AM_AggSpanCache.h"
#include "AM_DebugLog.h"

struct AM_AGG_Context::Agg {
  using PixelFormat = agg::pixfmt_bgra32_pre;
  using RendererBase = agg::renderer_base<PixelFormat>;
  using Rasteriser = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
  using FontEngine = agg::font_engine_freetype_int32;
  using FontCache = agg::font_cache_manager<FontEngine>;
  using Curves = agg::conv_curve<FontCache::path_adaptor_type>;
  using Contour = agg::conv_contour<Curves>;

  agg::rendering_buffer buffer;
  PixelFormat pixels{buffer};
  RendererBase base{pixels};
  agg::renderer_scanline_aa_solid<RendererBase> solid{base};
  agg::renderer_primitives<RendererBase> primitives{base};
  agg::renderer_scanline_bin_solid<RendererBase> binary{base};
  agg::path_storage path;
  std::unique_ptr<Rasteriser> rasteriser = std::make_unique<Rasteriser>();
  agg::scanline32_p8 packed;
  agg::scanline32_u8 unpacked;
  agg::conv_stroke<agg::path_storage> stroke{path};
  FontEngine engine{32};
  // The engine's text gamma is always the same: its table (256 powers) is built once.
  bool textGammaSet = false;
  FontCache cache{engine};
  Curves curves{cache.path_adaptor()};
  Contour contour{curves};
  agg::trans_affine fontTransform;

  // The engine's size, hinting, flip and transform as last set on the current face. Each of the
  // engine's setters formats the font signature again (sprintf of the whole transform) and makes
  // the glyph cache look its font up again, so a value that did not change is not set again.
  // Loading a face forgets them: a face found again keeps the size it had.
  struct EngineSettings {
    std::optional<bool> flipY, hinting;
    std::optional<double> height, width;
    std::optional<std::array<double, 6>> affine;
  } engineSettings;

  void forgetEngineSettings() { engineSettings = EngineSettings{}; }
  void setEngineFlipY(bool flipY) {
    if (engineSettings.flipY == flipY) return;
    engine.flip_y(flipY);
    engineSettings.flipY = flipY;
  }
  void setEngineTransform(const agg::trans_affine& t) {
    const std::array<double, 6> affine{t.sx, t.shy, t.shx, t.sy, t.tx, t.ty};
    if (engineSettings.affine == affine) return;
    engine.transform(t);
    engineSettings.affine = affine;
  }
  void setEngineSize(bool hinting, double height, double width) {
    EngineSettings& e = engineSettings;
    if (e.hinting != hinting) engine.hinting(hinting);
    if (e.height != height) engine.height(height);
    if (e.width != width) engine.width(width);
    e.hinting = hinting;
    e.height = height;
    e.width = width;
  }

  // Takes the next character off UTF-8 text (decoded leniently: a bad byte is a character of
  // its own) and answers its glyph from the cache, or null when the font has none for it
  // (AM_AGG_ContextText.cpp).
  const agg::glyph_cache* takeGlyph(std::string_view& text);

  // The spans of ring sectors and texts drawn before; they are of one pixel map (its size bounds
  // the rasteriser) and go when another is attached.
  AM_AggSpanCache spans;
  // Text advances by AM_AGG_Context::advanceAt's key.
  std::unordered_map<std::string, float> advances;

  // Renders the scanlines of the rasteriser or a glyph adaptor in the colour as AGG's solid
  // renderers do (anti-aliased covers, or binary ones at full cover), and appends them to
  // `record` when given.
  template <bool kBinary, class Source, class Scanline>
  void renderSpans(Source& source, Scanline& scanline, const agg::rgba8& colour,
                   AM_AggSpanCache::Spans* record) {
    if (!source.rewind_scanlines()) return;
    scanline.reset(source.min_x(), source.max_x());
    while (source.sweep_scanline(scanline)) {
      const int y = scanline.y();
      unsigned count = scanline.num_spans();
      for (auto span = scanline.begin();; ++span) {
        const int x = span->x;
        if constexpr (kBinary) {
          const int length = span->len < 0 ? -span->len : span->len;
          base.blend_hline(x, y, x - 1 + length, colour, agg::cover_full);
          if (record) record->spans.push_back({x, y, -length, agg::cover_full});
        } else if (span->len > 0) {
          base.blend_solid_hspan(x, y, unsigned(span->len), colour, span->covers);
          if (record) {
            record->spans.push_back({x, y, span->len, std::uint32_t(record->covers.size())});
            record->covers.insert(record->covers.end(), span->covers, span->covers + span->len);
          }
        } else {
          base.blend_hline(x, y, x - span->len - 1, colour, *span->covers);
          if (record) record->spans.push_back({x, y, span->len, *span->covers});
        }
        if (--count == 0) break;
      }
    }
  }

  // Blends spans kept by renderSpans again, in the colour and within the clip box of now.
  void replaySpans(const AM_AggSpanCache::Spans& kept, const agg::rgba8& colour) {
    for (const AM_AggSpanCache::Span& span : kept.spans) {
      if (span.len > 0)
        base.blend_solid_hspan(span.x, span.y, unsigned(span.len), colour,
                               kept.covers.data() + span.cover);
      else
        base.blend_hline(span.x, span.y, span.x - span.len - 1, colour, agg::int8u(span.cover));
    }
  }

  // Re-attaches the buffer and the renderers to the pixel map (or to nothing).
  void attach(AM_PixelMap* map) {
    spans.clear();
    if (map && map->buf())
      buffer.attach(map->buf(), unsigned(map->width()), unsigned(map->height()), map->stride());
    else
      buffer.attach(nullptr, 0, 0, 0);
    pixels.attach(buffer);
    base.attach(pixels);
    clipRasteriser();
  }

  // The rasteriser's box is the pixel map: what lies outside it is never drawn.
  void clipRasteriser() {
    rasteriser->clip_box(0.0, 0.0, double(buffer.width()), double(buffer.height()));
  }

  // Adds the path to the (reset) rasteriser; false when it was stopped for its cells, and the
  // rasteriser replaced (an empty one at the same box).
  template <class VertexSource>
  bool addPath(VertexSource& source) {
    AM_AggCellCounter<VertexSource> counted(source, 0.0, 0.0, double(buffer.width()),
                                            double(buffer.height()));
    rasteriser->add_path(counted);
    if (!counted.exceeded()) return true;
    AM_STD::debugPrintf("ALERT: a shape of more than %d cells (or not a number) is not drawn",
                        int(AM_AggCellCounter<VertexSource>::kBudget));
    rasteriser = std::make_unique<Rasteriser>();
    clipRasteriser();
    return false;
  }

  // The paint colour as AGG's 8-bit colour (rounded), premultiplied.
  static agg::rgba8 colour(const double rgba[4]) {
    auto byte = [](double c) {
      const double v = c * 255.0 + 0.5;
      return agg::int8u(v >= 255.0 ? 255 : (v > 0.0 ? int(v) : 0));
    };
    agg::rgba8 c(byte(rgba[0]), byte(rgba[1]), byte(rgba[2]), byte(rgba[3]));
    return c.premultiply();
  }
};
