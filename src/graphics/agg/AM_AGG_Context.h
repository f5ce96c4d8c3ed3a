#pragma once
// AM_AGG_Context: the drawing back end of the editor on Anti-Grain Geometry (AGG). It keeps
// everything of AM_Context (the base's polygon filler, primitives, filters and clip stack draw
// into its pixels) and adds what the base cannot do by itself: a pixel map of its own that is
// presented to a window surface rectangle by rectangle, anti-aliased lines, ring sectors and
// one-pixel frames through AGG, text through AGG's FreeType font engine and glyph cache, and the
// image operations that draw PNG graphics and other pixel maps into it.
//
//   AM_AGG_Context window;                        // the editor window's context
//   window.setWindow(&surface);                   // where presentRect copies go
//   window.setBounds({0, 0, 1200, 600});          // makes the pixel map
//   window.beginDraw();
//   window.setPaintRGBA(1, 1, 1, 1);
//   window.drawText("Cutoff", {10, 10, 80, 14}, AM_Context::kAlignRight, true);
//   window.presentRect({0, 0, 1200, 600}, false);
//
//   AM_AGG_Context offscreen(300, 200);           // an offscreen context with its pixel map
//
// Pixels: one convention everywhere: premultiplied bytes blue, green, red, alpha, as the base's
// filler writes them; AGG blends with its premultiplied pixel format, images are premultiplied
// when decoded, and presentRect hands the same bytes to the surface.
//
// Coordinates: a point p of context units lands on pixel scale x (p - bounds origin) + origin
// (the base's mapping when the bounds start at 0, 0). The clip rectangle is in context units;
// AGG's clip box is set from it (setDeviceClip) before every AGG operation.
//
// Text: the font set with setFont (an AM_Font of the font list) is loaded lazily into the font
// engine; without one, or when its file cannot be loaded, the fallback chain is "Vera.ttf" of the
// fonts folder (setFontsFolder), then the system's Vera.ttf (systemFontPath). The font size is
// this context's own. With the outline flag glyphs are rendered anti-aliased from their outlines
// at four times the size and scaled back; without it as native monochrome bitmaps.
//
// Redraws: the coverage spans of ring sectors and texts are kept (AM_AggSpanCache, 8 MB at most)
// by their place in pixels and everything else they were rasterised from; drawing one again
// blends its spans in the paint colour and clip of the moment, which gives the same pixels.
//
// Thread: [editor]. A context is used by one thread at a time; its AGG and font-engine state is
// its own. The fonts folder and the system font path are process-wide and guarded.
#include <cstdint>
#include <memory>
#include <string>

#include "AM_Context.h"
#include "AM_PixelMap.h"
#include "AM_WindowSurface.h"

class AM_AGG_Graphic;

class AM_AGG_Context : public AM_Context {
 public:
  // The window context: no pixel map until setBounds.
  AM_AGG_Context();
  // An offscreen context of that size in pixels, with its (zeroed) pixel map.
  AM_AGG_Context(std::int32_t width, std::int32_t height);
  ~AM_AGG_Context() override;

  bool isValid() const override { return true; }
  // Takes the window surface when one is set; the clip stack goes back to its base record, which
  // becomes (-bounds x, -bounds y, width / scale, height / scale), and the clip a copy of it.
  void beginDraw() override;
  // setBounds with the current bounds origin and that size.
  void resize(std::int32_t width, std::int32_t height) override;
  // Copies a rectangle (context units) of the pixel map to the window surface; see the .cpp for
  // the clamping. Nothing without a surface taken by beginDraw.
  void presentRect(const AM_Rect& rect, bool skipCheck) override;
  // Stores the scale; with a width and a height, resize to ceil(width) x ceil(height).
  void setScale(float scale, float width = 0.0f, float height = 0.0f) override;
  AM_Colour* setPaintRGBA(float r, float g, float b, float a) override;

  // Stroked by AGG with butt caps and miter joins, width x scale pixels wide.
  void drawLine(AM_Point a, AM_Point b, float width) override;
  // A solid aliased circle for a full disc (inner radius 0, span of 359.6 degrees or more) of
  // less than 1000 pixels radius, otherwise an anti-aliased polygon of one step per two degrees;
  // a span beyond one turn is drawn as one turn.
  void fillRing(AM_Point centre, float innerRadius, float outerRadius, float startDegrees,
                float endDegrees) override;

  void setFont(AM_Font* font) override;
  void setFontSize(float size) override { mFontSize = size; }
  // Width in pixels of a UTF-8 text at this context's font size and scale; 0 without a font.
  float measureText(const char* text) override;
  void setOutlineText(bool outline) override;
  // One line, fitted to the rectangle's width, aligned 0 left, 1 centre, 2 right; the baseline
  // one font size below the top, or with the vertical-centre flag half a font size below the
  // middle.
  void drawText(const char* text, const AM_Rect& rect, std::int32_t alignment,
                bool verticalCentre) override;
  // The rectangle is moved by minus the bounds origin and scaled by the destination's scale.
  void drawInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode) override;

  // The pixel map's place (x, y) and size in the window, in pixels. A new size replaces the
  // pixel map; every pixel is cleared, also when the size stays; the surface is taken again by
  // the next beginDraw. A size beyond the contexts' limits (acceptsSize) is refused, logged and
  // changes nothing; std::bad_alloc when memory for an allowed one cannot be had.
  void setBounds(const AM_Rect& bounds);
  // How many times setBounds cleared the pixels: a picture drawn whole is complete while this
  // stays what it was after the drawing.
  std::uint64_t clearCount() const { return mClearCount; }
  AM_Point boundsOrigin() const { return {mBounds.x, mBounds.y}; }
  const AM_Rect& bounds() const { return mBounds; }
  // A one-pixel outline in the paint colour, not anti-aliased.
  void frameRect(const AM_Rect& rect);

  // Image operations: the rectangle is in context units. A graphic without pixels logs
  // "Graphic is NULL" and draws nothing.
  // At the graphic's own size (within a pixel) blendPixmap or copyPixmap, else resampled
  // bilinearly.
  void drawGraphic(AM_AGG_Graphic* graphic, const AM_Rect& rect);
  // Resampled and turned by the angle (degrees) about the rectangle's centre; the grey level is
  // kept for callers and has no effect (the transparent background is 0 in premultiplied pixels).
  void drawGraphicRotated(AM_AGG_Graphic* graphic, const AM_Rect& rect, float degrees, float grey);
  // The graphic's pixels composited over (premultiplied) / copied into the rectangle, clipped to
  // the clip rectangle, the pixel map and the image.
  void blendPixmap(AM_AGG_Graphic* graphic, const AM_Rect& rect);
  void copyPixmap(AM_AGG_Graphic* graphic, const AM_Rect& rect);
  // Nearest-neighbour enlargements by 2 and by 5/2 (rows top down), copied without blending.
  void copyPixmapDouble(AM_AGG_Graphic* graphic, const AM_Rect& rect);
  void copyPixmapFiveHalves(AM_AGG_Graphic* graphic, const AM_Rect& rect);
  // A pixel map (another context's, for example) resampled bilinearly into the rectangle.
  void drawPixmapScaled(const AM_PixelMap* map, const AM_Rect& rect);

  // AGG's clip box from a rectangle in context units, cut to the pixel map; nothing drawn when
  // nothing is left.
  void setDeviceClip(const AM_Rect& rect);
  void setWindow(AM_WindowSurface* window) { mWindow = window; }
  AM_WindowSurface* getWindow() const { return mWindow; }
  // The rectangle in whole device pixels (device offset added, rounded at scales other than 1).
  AM_PixelRect toDeviceRect(const AM_Rect& rect) const;

  // [any] The folder whose "Vera.ttf" is the first fallback font of every context.
  static void setFontsFolder(const std::string& folder);
  static std::string fontsFolder();
  // [any] The last font of the chain (Debian's Vera.ttf unless changed).
  static void setSystemFontPath(const std::string& path);
  static std::string systemFontPath();
  // Text gamma and weight (faux bold of outline glyphs); the two further values have no effect.
  // drawText sets gamma 1.3 and weight 0.9 before it draws.
  void setTextRendering(float gamma, float weight, float, float);
  // Loads the font for outline or monochrome glyphs along the fallback chain; true when a font is
  // loaded.
  bool loadFont(bool outline);
  // The pen advance of a UTF-8 text with the engine as set (pixels), kerning included.
  float textAdvance(const char* text, float size);
  // The font engine's current height, and the path of the loaded font ("" when none).
  double textEngineHeight() const;
  const std::string& loadedFontPath() const { return mLoadedFontPath; }

  AM_PixelMap* pixelMap() const { return mPixelMap.get(); }
  // For tests and diagnostics: the bytes of ring and text spans kept for drawing them again.
  std::size_t keptSpanBytes() const;
  // Drops the kept spans and text measures (their memory too): the next frame rasterises all.
  void forgetKeptSpans();

 private:
  struct Agg;

  // The pixel position of a point of context units.
  double pixelX(float x) const { return double(mScale) * (double(x) - mBounds.x) + mOriginX; }
  double pixelY(float y) const { return double(mScale) * (double(y) - mBounds.y) + mOriginY; }
  // Rasterises the path storage in the paint colour (the common frame of the AGG operations);
  // with a key its spans are kept for it.
  void renderPath(std::string key = {});
  // The engine's size and transform for a font size (x 4 with outline glyphs).
  double prepareEngine(double size);
  // textAdvance at an engine size, remembered by font, glyph kind, hinting, kerning and text
  // (texts up to a line long, the last few thousand): a text measured before sets nothing.
  float advanceAt(const char* text, double size);
  static constexpr std::size_t kRememberedAdvanceText = 256;
  static constexpr std::size_t kRememberedAdvances = 4096;
  bool tryLoad(const std::string& path, bool outline);
  void resample(const AM_PixelMap& image, const AM_Rect& rect, double degrees, bool rotated);
  // The region of copyPixmap and blendPixmap: source and destination start, size.
  struct CopyRegion {
    std::int32_t sx, sy, dx, dy, width, height;
  };
  bool copyRegion(const AM_PixelMap& image, const AM_Rect& rect, CopyRegion& region) const;
  void enlarge(AM_AGG_Graphic* graphic, const AM_Rect& rect, bool fiveHalves);

  AM_Rect mBounds;
  AM_WindowSurface* mWindow = nullptr;  // not owned
  AM_WindowSurface* mDevice = nullptr;  // the surface taken by beginDraw
  std::uint64_t mClearCount = 0;
  double mAggPaint[4] = {0.0, 0.0, 0.0, 1.0};
  std::unique_ptr<AM_PixelMap> mPixelMap;
  std::unique_ptr<Agg> mAgg;
  bool mKerning = true;
  bool mHinting = true;
  float mTextGamma = 1.0f;
  float mTextWeight = 0.0f;
  bool mFontLoaded = false;
  bool mLoadedOutline = false;
  std::string mLoadedFontPath;
};
