#pragma once
// AM_Context: the drawing context every paint operation of the editor receives. It owns (or is
// lent) a 32-bit pixel buffer and a drawing state, and draws into the buffer in software: filled
// and stroked polygons with exact-area anti-aliasing, rectangles, circles, rings, point runs and
// cubic paths, fitted and wrapped text, one context into another, with 13 blend modes.
//
// Pixels: bytes blue, green, red, alpha (the little-endian word 0xAARRGGBB), premultiplied; row
// r starts r x stride x 4 bytes after the buffer start, rows run downwards.
// Coordinates: operations take context units; a point (x, y) lands on pixel position
// (scale x x + origin x, scale x y + origin y). The origin is in pixels; the clip rectangle is
// in context units without the origin and is multiplied by the scale where pixels are clipped.
// Pixel (i, j) covers [i, i + 1) x [j, j + 1).
//
//   AM_MemoryContext context;                 // a back end over plain memory
//   context.resize(1200, 600);
//   context.setPaintRGBA(1.0f, 0.5f, 0.0f, 1.0f);
//   context.fillRect({10, 10, 100, 40});
//   const AM_Point tri[3] = {{0, 0}, {50, 80}, {90, 10}};
//   context.fillPolygon(tri, 3);
//
// The class is abstract (isValid): every context is a back-end context. The back ends replace a
// few operations (buffer attachment, window presentation, text through a font engine, faster
// primitives) and draw everything else through the base. Without a buffer every drawing
// operation does nothing. The base measures text as 0 wide and draws no text.
//
// State persists between frames: callers set origin, scale, clip and paint colour before they
// draw. A colour made current with setPaintColour must outlive the drawing with it.
//
// Limits: none that a caller can overrun. Clip pushes nest to any depth, the point scratch and
// the rasteriser's tables grow (outside the per-pixel loops) for polygons of any size and rows
// of any width, list indexes are checked. Buffers, of this context and of every back end, are
// limited to kMaxSide pixels a side and kMaxPixels in all (256 MB): a larger size is refused with
// a log line and the context keeps the buffer it has. When memory for an allowed size cannot be
// had, std::bad_alloc is thrown.
//
// Thread: [editor]. A context has no lock and is used by one thread at a time; its rasteriser
// tables are its own, so different contexts may draw on different threads.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_GraphicsTypes.h"
#include "AM_PolygonRasteriser.h"

class AM_Font;
class AM_IViewLight;
class AM_IViewPrimitive;
class AM_PathShader;

class AM_Context {
 public:
  static constexpr std::int32_t kMaxLights = 32;
  static constexpr std::int32_t kMaxPrimitives = 256;
  static constexpr std::int32_t kScratchPoints = 4096 + 8196;
  static constexpr std::int32_t kTextScratchSize = 256;
  static constexpr std::int32_t kMaxSide = 32768;
  static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;
  // The line store of gaussianBlur, in pixels.
  static constexpr std::int32_t kBlurLine = 4096;
  // Text alignment of drawText.
  static constexpr std::int32_t kAlignLeft = 0;
  static constexpr std::int32_t kAlignCentre = 1;
  static constexpr std::int32_t kAlignRight = 2;

  AM_Context();
  AM_Context(const AM_Context&) = delete;
  AM_Context& operator=(const AM_Context&) = delete;
  // Frees the buffer when the context allocated it; lights and primitives are not owned.
  virtual ~AM_Context();

  virtual bool isValid() const = 0;
  virtual void beginDraw() {}
  virtual void noOpHook() {}
  // Clip becomes (0, 0, width, height); the buffer is replaced (zeroed) only when the new area is
  // larger than the old one, otherwise kept with its contents. A size acceptsSize refuses
  // changes nothing.
  virtual void resize(std::int32_t width, std::int32_t height);
  // [any] True for sides of 0 .. kMaxSide and at most kMaxPixels in all; otherwise logs
  // "ALERT: context size <w> x <h> refused" and answers false.
  static bool acceptsSize(std::int32_t width, std::int32_t height);
  virtual void setOrigin(float x, float y);
  // Copies a rectangle to the screen in back ends that have one.
  virtual void presentRect(const AM_Rect& /*rect*/, bool /*skipCheck*/) {}
  // Back ends with a pixel map also resize to ceil(width) x ceil(height) when both are given.
  virtual void setScale(float scale, float width = 0.0f, float height = 0.0f);
  virtual float getScale() const { return mScale; }
  // Mode 0 is ignored.
  virtual void setCompositeMode(std::int32_t mode);
  virtual std::int32_t getCompositeMode() const { return mCompositeMode; }

  // The embedded paint colour gets the channels and becomes current.
  virtual AM_Colour* setPaintRGBA(float r, float g, float b, float a);
  virtual AM_Colour* setPaintRGBA32(std::uint32_t rgba);
  // The gradient sampled at the position becomes the (plain) paint colour; null: opaque black.
  virtual void setPaintFromGradient(const AM_Colour* colour, float position);
  // The colour itself becomes current (a gradient stays a gradient for the fillers); null:
  // opaque black.
  virtual void setPaintColour(AM_Colour* colour);
  virtual void setTintColour(AM_Colour* tint) { mTint = tint; }
  // A copy of the colour's rgba, tinted towards the tint colour when one is set (the context's
  // embedded tint result, overwritten by the next call).
  virtual AM_Colour* tinted(const AM_Colour* colour);

  virtual void fillPolygonWith(const AM_Point* points, std::int32_t count, AM_Colour* colour);
  virtual std::int32_t strokePolylineWith(const AM_Point* points, std::int32_t count, float width,
                                          bool closed, AM_Colour* colour);
  // Strokes the polyline (closed: back to the first point too) with the given width. Returns the
  // point count after simplification.
  virtual std::int32_t strokePolyline(const AM_Point* points, std::int32_t count, float width,
                                      bool closed);
  // One closed polygon (separators not interpreted) at origin + points, ignoring scale and clip,
  // with the paint colour's own rgba.
  virtual void fillPolygonTiled(const AM_Point* points, std::int32_t count);
  // Fills every sub-path (non-zero winding) with the current paint colour (a gradient paints
  // vertically over the polygon's height) or, with a shader, the shader's colour per pixel.
  // The points are not changed.
  virtual void fillPolygon(const AM_Point* points, std::int32_t count,
                           AM_PathShader* shader = nullptr);
  // The same fill scanned by columns (plain colour: a gradient is sampled at 0; no shader).
  virtual void fillPolygonByColumns(const AM_Point* points, std::int32_t count);
  // Whether fillPolygon would scan these points by columns with this paint colour (no shader),
  // and strokePolyline a line that simplifiedStroke gave, at this width: a caller that redraws
  // part of a shape keeps the rest only while the choice stays the same.
  bool fillScansByColumns(const AM_Point* points, std::int32_t count, const AM_Colour* paint);
  bool strokeScansByColumns(const AM_Point* simplified, std::int32_t count, float width,
                            const AM_Colour* paint);
  // The points strokePolyline strokes: a copy, closed when asked, with near and straight points
  // dropped. Returns the count.
  static std::int32_t simplifiedStroke(const AM_Point* points, std::int32_t count, bool closed,
                                       std::vector<AM_Point>& out);

  virtual void drawLine(AM_Point a, AM_Point b, float width);
  virtual void strokeRect(const AM_Rect& rect, float width);
  virtual void fillRect(const AM_Rect& rect);
  virtual void reservedPrimitive() {}
  // Ring sector between the radii, angles in degrees clockwise from the top; a span beyond one
  // turn covers one turn.
  virtual void fillRing(AM_Point centre, float innerRadius, float outerRadius, float startDegrees,
                        float endDegrees);
  virtual void strokeCircle(AM_Point centre, float radius, float width);
  virtual void fillCircle(AM_Point centre, float radius);
  // Each run between separators stroked or filled on its own.
  virtual void strokePointRuns(const std::vector<AM_Point>& points, float width, bool closed);
  virtual void fillPointRuns(const std::vector<AM_Point>& points);
  virtual void strokePath(const std::vector<AM_CubicSegment>& path, float width, bool closed);
  virtual void fillPath(const std::vector<AM_CubicSegment>& path);

  virtual void setFont(AM_Font* font) { mFont = font; }
  virtual void setFontSize(float size) { mFontSize = size; }
  virtual float scaledFontSize() const;
  // Width of a UTF-8 text in pixels.
  virtual float measureText(const char* /*text*/) { return 0.0f; }
  // Width in context units.
  virtual float measureString(const std::string& text);
  // The text shortened in its middle ("abcd...yz") to fit the width, in the context's text
  // scratch (overwritten by the next call; at most 255 characters).
  virtual const char* fitTextMiddle(const char* text, float width);
  // The text shortened at its start behind "..." to fit the width, into out.
  virtual const std::string& fitTextFront(std::string& out, const char* text, float width);
  virtual void setTextPair(float first, float second);
  virtual void setOutlineText(bool outline) { mOutlineText = outline; }
  virtual void drawTextIfUnbuffered(const char* text, const AM_Rect& rect, std::int32_t alignment,
                                    bool verticalCentre);
  // One line of text in the rectangle (back ends with a font engine).
  virtual void drawText(const char* /*text*/, const AM_Rect& /*rect*/, std::int32_t /*alignment*/,
                        bool /*verticalCentre*/) {}
  // Draws the text line by line inside the rectangle, breaking at blanks; returns the height
  // used.
  virtual float drawTextWrapped(const char* text, const AM_Rect& rect, std::int32_t flags,
                                float lineHeight);

  // While set (null: no longer), shapes are cut to this rectangle (context units, as the clip)
  // rather than to the clip, which then only limits the pixels painted: a part of a picture
  // drawn under a smaller clip gets the very pixels that drawing the whole under this one gives.
  void setShapeClip(const AM_Rect* clip);
  virtual void setClip(const AM_Rect& clip) { mClip = clip; }
  // The rectangle is in context units, as a shape is: the clip keeps what lies inside the place
  // where the rectangle is drawn (the clip holds no origin: a pane drawing offscreen, whose
  // origin is its corner, keeps its children's text and shapes where they are).
  virtual void intersectClip(const AM_Rect& rect);
  virtual AM_Rect getClip() const { return mClip; }
  virtual void pushClip();
  // Restores the clip of the matching push; an extra pop restores the base record (all zero
  // unless a back end set it).
  virtual void popClip();
  virtual void setDrawHint(std::int32_t hint) { mDrawHint = hint; }
  // Mode 0 is replaced by the destination's composite mode.
  virtual void drawInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode);
  // This context's whole image into the rectangle (pixels, placed at the destination's origin)
  // of the destination: 1:1 "normal" is a premultiplied over, other modes blend per pixel,
  // other sizes are sampled (bilinear when the size differs by more than 0.2 pixel).
  virtual void compositeInto(AM_Context* destination, const AM_Rect& rect, std::int32_t mode);
  // Device pixels [left, right) x [top, bottom) of a context's buffer.
  struct PixelBox {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool isEmpty() const { return left >= right || top >= bottom; }
    bool meets(const PixelBox& o) const {
      return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom &&
             o.top < bottom;
    }
    // The smallest box holding both (an empty one holds nothing).
    PixelBox joined(const PixelBox& o) const {
      if (isEmpty()) return o;
      if (o.isEmpty()) return *this;
      return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
              std::max(bottom, o.bottom)};
    }
  };
  // A destination as compositeInto reads it at the call: compositeOnto with it later gives the
  // bytes compositeInto gave then, whatever the destination's clip, origin or mode meanwhile (a
  // draw worker composites while the editor thread draws elsewhere in the buffer).
  struct CompositeTarget {
    std::uint8_t* buffer = nullptr;
    std::int32_t width = 0, height = 0, stride = 0, mode = 0;
    float scale = 1.0f;
    AM_Rect clip{};
    double originX = 0.0, originY = 0.0;
    // When set, only these pixels are composited (each pixel's bytes are those of the whole).
    bool limited = false;
    PixelBox limit{};
  };
  static CompositeTarget compositeTarget(const AM_Context& destination, std::int32_t mode);
  // The pixels of the target a composite into the rectangle may change (empty: none).
  static PixelBox compositeBox(const CompositeTarget& target, const AM_Rect& rect);
  // compositeInto on a captured destination; reads only this context's pixels and the target.
  void compositeOnto(const CompositeTarget& target, const AM_Rect& rect) const;

  std::uint8_t* buffer() const { return mBuffer; }
  std::int32_t width() const { return mWidth; }
  std::int32_t stride() const { return mStride; }
  std::int32_t height() const { return mHeight; }
  std::int32_t pixelWidth() const { return mWidth; }
  std::int32_t pixelStride() const { return mStride; }
  std::int32_t pixelHeight() const { return mHeight; }
  virtual void setDeviceOffset(float x, float y);
  // Every byte of the buffer 0.
  virtual void clear();
  // The pixels inside the clip (the shape clip aside) made 0, as a cleared buffer holds them: a
  // part drawn again then shows only what is drawn now, never what was there before.
  void clearClip();

  // Whole-buffer filters (AM_ContextFilters.cpp). Each works in place on the width x height
  // premultiplied pixels, ignores origin, scale, clip, paint colour and composite mode, keeps no
  // state between calls (addNoise excepted) and does nothing without a buffer. Bytes are
  // truncated, and limited wherever a result could leave its range: alpha to 0..255, colours to
  // 0..alpha, so that the pixels stay premultiplied.
  //
  // v = trunc(alpha x 255): v < 1 clears, v > 254 leaves the pixels, otherwise every byte (alpha
  // too) becomes byte x v >> 8, sixteen bytes at a time.
  virtual void fade(float alpha);
  // Over the rows and columns both contexts have, with m the mask pixel's alpha and v =
  // trunc(opacity x 255) kept to 8 bits: every byte x (m v + 255) + 255 >> 16 ((byte x m + 255)
  // >> 8 at v = 255), inverted with 255 - m.
  virtual void maskWith(const AM_Context* mask, float opacity, bool invert);
  // Over the shared rows and columns: all four bytes become the source pixel's alpha.
  virtual void alphaToGrey(const AM_Context* source);
  virtual void reservedFilter() {}
  // Pixels with alpha: red = green = blue = trunc(sqrt(r^2 + g^2 + b^2)), at most the alpha (a
  // greater magnitude would not be a premultiplied colour).
  virtual void toMagnitudeGrey();
  // Pixels with alpha: alpha = blue.
  virtual void alphaFromBlue();
  // One-pole smoothing passes, each where its strength is above 0, in this order: rightward over
  // every row, leftward, downward over every column, upward. Four running values (one per byte)
  // start at 0 at the start of each row or column: value += (byte - value) x (1 - strength).
  virtual void smear(float rightward, float leftward, float downward, float upward);
  // As smear, the factor (1 - strength) going linearly from the start to the end strength along
  // each pass (over the width for rows, the height for columns); a pass runs when its start or
  // end strength is above 0.
  virtual void smearGraded(float rightStart, float leftStart, float downStart, float upStart,
                           float rightEnd, float leftEnd, float downEnd, float upEnd);
  // Smoothing with 1 - strength both ways: m = trunc(direction x 3) (3 counts as 2); m 0 or 2
  // smooths the rows, m 0 or 1 the columns.
  virtual void softenBothWays(float strength, float direction);
  // Each unpremultiplied colour channel c: clamp((c - 0.5) x (contrast + 1) + brightness + 0.5).
  virtual void adjustContrast(float brightness, float contrast);
  // The colour bytes through trunc((i / 255)^(1 / gamma) x 255 + 0.5), unpremultiplied first.
  virtual void applyGamma(float gamma);
  // Separable Gaussian blur: r = radius limited to 1..15, 2 trunc(r + 0.5) + 1 taps of sigma
  // r / 3; pixels outside count as 0. Rows and columns beyond kBlurLine pixels keep their pixels
  // from there on.
  virtual void gaussianBlur(float radius);
  // y = byte x (1 - s) - s x y over blue, green and red (rightward, leftward, downward, upward);
  // the overshoot below 0 or above the alpha is clipped.
  virtual void ringingFilter(float s);
  // Noise of a generator started from the seed: the same seed gives the same noise.
  virtual void addSeededNoise(float amount, float seed);
  // Noise of the process-wide generator, which runs on from call to call.
  virtual void addNoise(float amount);
  // Every pixel takes the hue (degrees, wrapped into 0..360) and the saturation (limited to
  // 0..1), keeping its value and alpha.
  virtual void setPixelsHueSaturation(float hue, float saturation);
  // Hue shifted (wrapping), saturation and value shifted and limited to 0..1.
  virtual void shiftPixelsHSV(float hue, float saturation, float value);

  virtual std::int32_t lightCount() const { return mLights.count; }
  // A 33rd light is ignored (and not prepared).
  virtual void addLight(AM_IViewLight* light);
  // Null for an index outside the list.
  virtual AM_IViewLight* lightAt(std::int32_t index) const;
  virtual void clearLights() { mLights.count = 0; }
  virtual std::int32_t primitiveCount() const { return mPrimitives.count; }
  // A 257th primitive is ignored (and not prepared).
  virtual void addPrimitive(AM_IViewPrimitive* primitive);
  virtual AM_IViewPrimitive* primitiveAt(std::int32_t index) const;
  virtual void clearPrimitives() { mPrimitives.count = 0; }

  float originX() const { return mOriginX; }
  float originY() const { return mOriginY; }
  float deviceOffsetX() const { return mDeviceOffsetX; }
  float deviceOffsetY() const { return mDeviceOffsetY; }
  AM_Font* font() const { return mFont; }
  float fontSize() const { return mFontSize; }
  bool outlineText() const { return mOutlineText; }
  AM_Colour* paintColour() const { return mPaint; }
  AM_Colour* tintColour() const { return mTint; }
  std::int32_t drawHint() const { return mDrawHint; }
  std::int32_t clipDepth() const { return std::int32_t(mClipStack.size()) - 1; }
  const char* name() const { return mName; }
  float textPairFirst() const { return mTextPair[0]; }
  float textPairSecond() const { return mTextPair[1]; }

 protected:
  // Lends the context a buffer the back end owns (null detaches it); the base never frees it.
  void attachBuffer(std::uint8_t* pixels, std::int32_t width, std::int32_t stride,
                    std::int32_t height);
  // The record an extra popClip restores; back ends set it to their whole area.
  void setBaseClip(const AM_Rect& clip) { mClipStack[0] = clip; }
  // The scratch point array, grown to hold at least count points.
  AM_Point* scratch(std::int32_t count);

  std::int32_t mBytesPerPixel = -1;
  AM_Font* mFont = nullptr;  // not owned
  float mFontSize = 9.0f;
  float mOriginX = 0.0f, mOriginY = 0.0f;
  float mDeviceOffsetX = 0.0f, mDeviceOffsetY = 0.0f;
  char mName[32] = "Context";
  std::vector<AM_Point> mScratch;
  char mTextScratch[kTextScratchSize] = {};
  AM_Colour* mPaint = nullptr;  // current paint colour, not owned (or mEmbeddedPaint)
  AM_Colour* mTint = nullptr;   // not owned
  AM_Colour mEmbeddedPaint;
  AM_Colour mEmbeddedTint;
  std::int32_t mDrawHint = 0;
  std::int32_t mCompositeMode = 1;
  std::uint8_t* mBuffer = nullptr;
  bool mOwnsBuffer = false;
  std::int32_t mWidth = 0, mStride = 0, mHeight = 0;
  // The lights and the primitives: fixed lists, not owned; an item is prepared for this context
  // as it is added, one past the capacity is ignored.
  template <class Item, std::int32_t Capacity>
  struct PreparedList {
    Item* items[Capacity] = {};
    std::int32_t count = 0;
    void add(Item* item, AM_Context& context) {
      if (!item || count >= Capacity) return;
      items[count++] = item;
      item->prepare(context);
    }
    Item* at(std::int32_t index) const {
      return index >= 0 && index < count ? items[index] : nullptr;
    }
  };
  PreparedList<AM_IViewLight, kMaxLights> mLights;
  PreparedList<AM_IViewPrimitive, kMaxPrimitives> mPrimitives;
  // Record 0 is the base record; pushes append.
  std::vector<AM_Rect> mClipStack;
  AM_Rect mClip;
  AM_Rect mShapeClip{};
  bool mHasShapeClip = false;
  float mScale = 1.0f;
  float mTextPair[2] = {0.0f, 0.0f};
  bool mOutlineText = false;

 private:
  struct PixelClip {
    std::int32_t left, top, right, bottom;
  };
  PixelClip pixelClip() const;
  // The clip shapes are cut to (the shape clip when set), and any rectangle, in pixels.
  PixelClip shapePixelClip() const;
  PixelClip pixelsOf(const AM_Rect& clip) const;
  // The rasteriser's edges of a fill by rows, cut to the buffer; their count.
  std::int32_t buildRowEdges(const AM_Point* points, std::int32_t count);
  // Whether edges just built are better scanned by columns.
  bool edgesSuitColumns(std::int32_t edges, const AM_PathShader* shader,
                        const AM_Colour* paint) const;
  void clearRows(std::int32_t from, std::int32_t to);

  AM_PolygonRasteriser mRaster;
  std::vector<AM_Point> mStrokeInput;
  std::vector<AM_Point> mOutline;
  std::vector<AM_Point> mPathPoints;
  std::vector<float> mTileGrid;
};
