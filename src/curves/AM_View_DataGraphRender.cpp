// The data graph's frames: the offscreen image with its afterglow, the point list drawn by
// style, the alpha mask, the scales and labels, and the control's draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_View_DataGraph.h"

namespace {

// One pixel of the afterglow: the tint of a mode applied to blue, green, red, alpha.
struct Glow {
  // Share of the old alpha kept per frame, in 256ths: alpha 255 at factor 220 gives 56100 >> 8 =
  // 219, and 188 one frame later. The shift rounds down, so a trail that is not redrawn does reach
  // 0.
  std::uint32_t alphaFactor;
  bool productLook;
  // A redFactor of 0 does not mean black: glowPixel() then sets red to the new alpha.
  std::uint32_t greenFactor, redFactor;  // without the product look
  bool blueKept;                         // without the product look: blue is a >> 3, else 0
};

inline void glowPixel(const std::uint8_t* in, std::uint8_t* out, const Glow& g) {
  // The in and out pointers may be the same pixel, as in the kGlow and kFire loops, so each input
  // byte is read before the output byte at its place is written.
  const std::uint32_t a = (std::uint32_t(in[3]) * g.alphaFactor) >> 8;
  // The old colour is ignored here and rebuilt from the new alpha alone: alpha 219 gives blue 109,
  // green 219 and red 109.
  if (g.productLook) {
    out[0] = std::uint8_t(a >> 1);
    out[1] = std::uint8_t(a);
    out[2] = std::uint8_t(a >> 1);
  } else {
    const std::uint32_t green = (std::uint32_t(in[1]) * g.greenFactor) >> 8;
    const std::uint32_t red = g.redFactor ? (std::uint32_t(in[2]) * g.redFactor) >> 8 : a;
    out[0] = std::uint8_t(g.blueKept ? a >> 3 : 0);
    // Premultiplied pixels keep every colour at most their alpha.
    out[1] = std::uint8_t(std::min(green, a));
    out[2] = std::uint8_t(std::min(red, a));
  }
  out[3] = std::uint8_t(a);
}

}  // namespace

// Ages the previous picture in place, before the new points go on top. The stride counts pixels,
// not bytes, as at() multiplies by 4 only after adding x. A null buffer, an empty size or a mode
// other than the three handled here changes nothing.
void AM_View_DataGraph::transformAfterglow(std::uint8_t* pixels, std::int32_t width,
                                           std::int32_t height, std::int32_t stride,
                                           std::int32_t mode, bool productLook) {
  if (!pixels || width < 1 || height < 1) return;
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return pixels + (std::size_t(y) * std::size_t(stride) + std::size_t(x)) * 4;
  };
  if (mode == AM_GraphModes::kGlow || mode == AM_GraphModes::kFire) {
    const Glow g = mode == AM_GraphModes::kGlow
                       ? Glow{productLook ? 220u : 225u, productLook, 160, 0, true}
                       : Glow{productLook ? 240u : 230u, productLook, 180, 0, true};
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) glowPixel(at(x, y), at(x, y), g);
    return;
  }
  if (mode != AM_GraphModes::kWind) return;
  const Glow g{productLook ? 220u : 230u, productLook, 200, 230, false};
  // Source for column 1, whose x - 2 would lie left of the image; transparent pixels enter there
  // instead.
  const std::uint8_t none[4] = {0, 0, 0, 0};
  // Moves 2 pixels right and 2 up: each pixel is read from (x - 2, y + 2), which this order
  // has not written yet.
  for (std::int32_t x = width - 2; x >= 1; --x)
    for (std::int32_t y = 0; y <= height - 3; ++y)
      glowPixel(x >= 2 ? at(x - 2, y + 2) : none, at(x, y), g);
  // The last row is the source of row height - 3, and column 0 the source of column 2, so both are
  // cleared only after the loop has read them.
  std::memset(at(0, height - 1), 0, std::size_t(width) * 4);
  for (std::int32_t y = 0; y < height; ++y) std::memset(at(0, y), 0, 4);
}

// The mask keeps the index inside the four slots whatever curve is passed; the result can be null
// when the slot holds no colour, and callers test for that.
AM_Colour* AM_View_DataGraph::curveColour(std::int32_t curve) const {
  static constexpr std::int32_t kSlots[kMaxCurves] = {kValue, kValue2, kValue3, kValue4};
  return getColour(kSlots[curve & 3]);
}

// Recomputes the points and then paints or queues one frame. With no points in any curve it marks
// the graph idle and returns before paintFrame(), so the image is neither faded nor redrawn.
void AM_View_DataGraph::renderFrame(bool compute) {
  if (!compute) return;
  // A frame still queued is painted before its points change.
  if (isQueued() && mViewMan) viewParts()->drawing().frameBatch().paintNow(this);
  // Counts and starts are cleared together, so a curve that computePoints() leaves alone counts as
  // empty instead of pointing at last frame's stretch of mPoints.
  for (std::int32_t l = 0; l < kMaxCurves; ++l) mPointCount[l] = mCurveStart[l] = 0;
  computePoints();
  bool any = false;
  for (std::int32_t l = 0; l < kMaxCurves; ++l) any = any || mPointCount[l] > 0;
  if (!any) {
    mIdle = true;
    return;
  }
  mIdle = false;
  paintFrame();
}

void AM_View_DataGraph::paintFrame() {
  AM_Context* image = mImage.prepare(viewParts(), width(), height());
  if (!image) return;
  readGraphModePreference();
  // The mode is fixed here because the frame may be painted later from the queue; applyAfterglow()
  // reads mFrameMode, so a change of mode in between does not affect a frame already under way.
  mFrameMode = graphMode();
  mImage.prepareMask(viewParts(), getGraphic(kAlphaMaskGraphic), width(), height());
  ++mFramesRendered;
  // A true result leaves the painting to the batch; without a view manager, or when the batch
  // declines, the frame is painted right here.
  if (mViewMan && viewParts()->drawing().frameBatch().queue(this)) return;
  paintQueuedFrame();
}

// The steps depend on their order: the old picture is aged first, the new points are drawn over
// it, and the mask comes last so that it covers both.
void AM_View_DataGraph::paintQueuedFrame() {
  AM_Context* image = mImage.image();
  if (!image) return;
  applyAfterglow(image);
  // Starting colour for the styles below. A curve with an empty colour slot is drawn in whatever
  // colour was set last, by this line or by the curve before it.
  if (AM_Colour* value = getColour(kValue)) image->setPaintColour(value);
  switch (mDrawingStyle) {
    case kStroked:
      strokeCurves(image);
      break;
    case kFilled:
      fillCurves(image);
      break;
    default:
      paintPixels(image);
      break;
  }
  mImage.applyPreparedMask();
}

void AM_View_DataGraph::applyAfterglow(AM_Context* image) {
  const std::int32_t mode = mFrameMode;
  // Modes numbered below kGlow have no trail, so each frame starts from an empty image; this
  // relies on the order of the mode values.
  if (mode < AM_GraphModes::kGlow) {
    image->clear();
  } else if (!connected(kOscilloscopePort)) {
    image->fade(0.75f);
    image->smear(0.5f, 0.5f, 0.5f, 0.5f);
  } else {
    transformAfterglow(image->buffer(), image->width(), image->height(), image->stride(), mode,
                       mProductLook);
    mImage.smearFor(mode);
  }
}

void AM_View_DataGraph::paintPixels(AM_Context* image) {
  std::uint8_t* pixels = image->buffer();
  if (!pixels) return;
  const float s = image->getScale();
  const std::int32_t w = image->width(), h = image->height();
  static constexpr std::uint8_t kPixel[4] = {0x64, 0xFF, 0x64, 0xFF};
  for (std::int32_t i = 0; i < mPointCount[0]; ++i) {
    const AM_Point& p = mPoints[std::size_t(mCurveStart[0] + i)];
    // Points are in view units and the buffer in device pixels, hence the scale. Truncation goes
    // toward zero, so x = -0.4 still lands in column 0.
    const float x = std::trunc(p.x * s), y = std::trunc(p.y * s);
    // Tested as floats and in negated form, so that NaN and values too large for an integer are
    // dropped before the casts below.
    if (!(x >= 0.0f && x < float(w) && y >= 0.0f && y < float(h))) continue;
    std::memcpy(pixels + (std::size_t(y) * std::size_t(image->stride()) + std::size_t(x)) * 4,
                kPixel, 4);
  }
}

// Goes from the last curve down to curve 0, which therefore ends up on top. Idle is set again here
// and cleared only by a curve with at least two points, so a frame of single points counts as
// idle.
void AM_View_DataGraph::fillCurves(AM_Context* context) {
  mIdle = true;
  for (std::int32_t l = mCurveCount - 1; l >= 0; --l) {
    if (l >= kMaxCurves) continue;
    if (AM_Colour* colour = curveColour(l)) context->setPaintColour(colour);
    if (mPointCount[l] <= 1) continue;
    mIdle = false;
    // A negative label position means the curve has no base line to draw.
    if (mLabelY[l] >= 0.0f)
      context->drawLine(AM_Point{0.0f, mLabelY[l]}, AM_Point{width(), mLabelY[l]}, 0.5f);
    context->fillPolygon(&mPoints[std::size_t(mCurveStart[l])], mPointCount[l]);
  }
}

// Without a second colour or a connected kMeterOnPort, the curves are stroked whole, curve 0 last.
// Otherwise only curve 0 is drawn, split at mMeterStart and mMeterEnd, which are clamped here and
// written back.
void AM_View_DataGraph::strokeCurves(AM_Context* context) {
  AM_Colour* second = getColour(kValue2);
  if (!second || !connected(kMeterOnPort)) {
    for (std::int32_t l = std::min(mCurveCount, kMaxCurves) - 1; l >= 0; --l) {
      if (AM_Colour* colour = curveColour(l)) context->setPaintColour(colour);
      if (mPointCount[l] <= 1) continue;
      if (mLabelY[l] >= 0.0f)
        context->drawLine(AM_Point{0.0f, mLabelY[l]}, AM_Point{width(), mLabelY[l]}, 0.5f);
      context->strokePolyline(&mPoints[std::size_t(mCurveStart[l])], mPointCount[l],
                              mLineWidthGraph, false);
    }
    return;
  }
  // Curve 0 in up to three stretches: before the highlight, the highlight, after it.
  const std::int32_t count = mPointCount[0];
  const AM_Point* points = &mPoints[std::size_t(mCurveStart[0])];
  mMeterStart = std::max(mMeterStart, 0);
  mMeterEnd = std::max(mMeterEnd, 0);
  if (mMeterStart > mMeterEnd) mMeterStart = mMeterEnd;
  if (mMeterEnd > count - 1) mMeterEnd = std::max(count - 1, 0);
  AM_Colour* value = getColour(kValue);
  // Clamping the end to the point count can move it below the start: with 100 points, 120 to 150
  // becomes 120 to 99. The highlight is then dropped and the last branch strokes the whole curve
  // in the second colour.
  if (mMeterStart >= mMeterEnd) {
    mMeterStart = mMeterEnd = 0;
  } else if (mMeterStart > 0) {
    context->setPaintColour(second);
    // Neighbouring stretches share a point so that no gap shows. With 100 points, start 20 and end
    // 60, the strokes cover points 0 to 20, 20 to 59 and 59 to 99.
    context->strokePolyline(points, mMeterStart + 1, 1.0f, false);
    if (value) context->setPaintColour(value);
    context->strokePolyline(points + mMeterStart, mMeterEnd - mMeterStart, mLineWidthGraph, false);
  } else {
    context->strokePolyline(points, mMeterEnd, mLineWidthGraph, false);
  }
  if (mMeterEnd < count - 2) {
    context->setPaintColour(second);
    if (mMeterEnd > 0)
      context->strokePolyline(points + mMeterEnd - 1, count - mMeterEnd + 1, 1.0f, false);
    else
      context->strokePolyline(points, count, mLineWidthGraph, false);
  }
}

std::string AM_View_DataGraph::frequencyLabel(float f) {
  char text[32] = "";
  // The negated test also catches NaN; an empty string tells drawScaleAndLabels() to skip the
  // label and its grid line.
  if (!(f > 0.0f) || f >= 20000.0f) return {};
  if (f < 1000.0f) {
    AM_STD::sprintf(text, "%d", std::int32_t(f));
  } else {
    // The decimal is cut, not rounded: 12590 gives 12 thousands, then 125900 - 120000 = 5900, and
    // 5900 / 1000 = 5, so the text is "12.5k".
    const std::int32_t thousands = std::int32_t(f / 1000.0f);
    AM_STD::sprintf(text, "%d.%dk", thousands,
                    std::int32_t(std::trunc(f * 10.0f - float(thousands) * 10000.0f)) / 1000);
  }
  return text;
}

// Nine even steps from +range/2 to -range/2, cut toward zero: a range of 60 gives +30, +22, +15,
// +7, 0, -7 and so on. The clamp keeps the integer cast in range.
std::array<std::string, 9> AM_View_DataGraph::decibelLabels(float rangeDb) {
  std::array<std::string, 9> out;
  for (std::int32_t i = 0; i < 9; ++i) {
    const std::int32_t v =
        std::int32_t(std::clamp(rangeDb / 2.0f - float(i) * rangeDb / 8.0f, -1e6f, 1e6f));
    char text[32];
    AM_STD::sprintf(text, v > 0 ? "+%d" : "%d", v);
    out[std::size_t(i)] = text;
  }
  return out;
}

void AM_View_DataGraph::drawScaleAndLabels(AM_Context* context) {
  const float x0 = mBounds.x, y0 = mBounds.y, w = mBounds.width, h = mBounds.height;
  const float f = getFontSize();
  AM_Colour* marks = getColour(kMarks);
  AM_Colour* grid = getColour(kGrid);
  if (marks && connected(kSpectrumPort)) {
    context->setFontSize(f);
    const float g = h - std::trunc(f / 2.0f);
    for (std::int32_t l = 0; l < mLabelCount; ++l) {
      const std::string text = frequencyLabel(mLabelFrequency[l]);
      if (text.empty()) continue;
      const float column = float(mLabelColumn[l]);
      const float tw = context->measureString(text);
      context->setPaintColour(marks);
      context->drawText(text.c_str(), AM_Rect{x0 + column - tw / 2.0f, y0 + g - f + 2.0f, tw, f},
                        AM_Context::kAlignCentre, false);
      if (grid) {
        context->setPaintColour(grid);
        // Rounds to a whole pixel and adds a half, so a line one unit wide fills one pixel column
        // at scale 1: 10.3 becomes 10.5.
        const float x = std::floor(x0 + column + 0.5f) + 0.5f;
        if (y0 + g - f > y0) context->drawLine({x, y0}, {x, y0 + g - f}, 1.0f);
        if (y0 + h > y0 + g + f) context->drawLine({x, y0 + g + f}, {x, y0 + h}, 1.0f);
      }
    }
    const std::array<std::string, 9> texts = decibelLabels(mRangeDb);
    float t = 1.0f;
    // One shared width, that of the widest text, puts the right-aligned labels in one column. The
    // ninth text counts here although only eight rows are drawn.
    for (const std::string& text : texts) t = std::max(t, context->measureString(text));
    const float rowStep = std::trunc(g / 9.0f);
    float previousBottom = -1e30f;
    for (std::int32_t i = 0; i < 8; ++i) {
      const float lineY = std::trunc(y0) + std::trunc(f * 0.75f) + float(i) * rowStep;
      const float textY = std::trunc(y0) + float(i) * rowStep;
      // Drops a row, grid line included, that would overlap the last one drawn. With height 100
      // and font size 12 the step is 10, so the rows at 0, 20 and 40 stay and those at 10 and 30
      // go.
      if (textY < previousBottom) continue;
      if (grid) {
        context->setPaintColour(grid);
        context->drawLine({x0 + 2.0f, lineY}, {x0 + w - 2.0f, lineY}, 1.0f);
      }
      context->setPaintColour(marks);
      context->drawText(texts[std::size_t(i)].c_str(),
                        AM_Rect{std::trunc(x0 + w) - t - 2.0f, textY, t, f},
                        AM_Context::kAlignRight, false);
      previousBottom = textY + f;
    }
  }
  if (!connected(kValuePort)) return;
  for (std::int32_t l = std::min(mCurveCount, kMaxCurves) - 1; l >= 0; --l) {
    if (mPointCount[l] <= 1 || !mCurveName[l][0]) continue;
    if (AM_Colour* colour = curveColour(l)) context->setPaintColour(colour);
    context->setFontSize(f);
    // The label position doubles as the text alignment, so it is clamped to 0 to 2 before use.
    context->drawText(mCurveName[l], AM_Rect{x0 + 20.0f, y0 + mLabelY[l] - 16.0f, w - 40.0f, 12.0f},
                      std::clamp(mLabelPosition, 0, 2), false);
  }
}

// Shows the image that the frame functions painted and computes no points itself. Background and
// scales go to the context first, so the curves lie over them.
void AM_View_DataGraph::draw(AM_Context* context) {
  if (!context) return;
  // The hexagon outline of the design mode is drawn over the display after the composite.
  const bool later = beginGlowDraw(*this, context, !(mEditFlags & kFlagEditable));
  AM_ClipScope clip(context, mBounds);
  selectFont(context);
  if (AM_Colour* background = getColour(kBackground)) {
    context->setPaintColour(background);
    context->fillRect(mBounds);
  }
  if (AM_Graphic* graphic = getGraphic(kBackgroundGraphic)) graphic->paint(context, mBounds, 0.0f);
  AM_Context* image = mImage.image();
  AM_Colour* border = getColour(kBorder);
  // Without an image the border goes straight to the context; otherwise it is stroked into the
  // image before the composite, or handed to deferGlowDraw() when the glow is drawn later.
  if (border && !image) {
    context->setPaintColour(border);
    context->strokeRect(
        AM_Rect{mBounds.x + 0.5f, mBounds.y + 0.5f, width() - 1.0f, height() - 1.0f}, 1.0f);
  } else if (!later) {
    mImage.strokeBorder(border, width(), height());
  }
  drawScaleAndLabels(context);
  if (later) {
    deferGlowDraw(*this, context, border);
  } else {
    mImage.compositeInto(context, mBounds);
  }
  if ((mEditFlags & kFlagEditable) && mHexagonClip > 0.0f) {
    AM_STD::debugPrintf("if ( editMode & AM_EditMode_enabled && hexagonClip > 0.f )");
    std::vector<AM_Point> outline;
    const std::int32_t n = buildHexaRectPath(outline, mHexagonClip, mBounds);
    if (n > 0) {
      context->setPaintRGBA32(0xCC00CCAAu);
      context->strokePolyline(outline.data(), n, 2.0f, true);
    }
    AM_STD::debugPrintf("numPoints %d", n);
  }
}
