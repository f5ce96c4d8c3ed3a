// The generic EQ's picture: background, one filled area and outline per band, the neutral line,
// the summed setting curve, the live meter curve, the numbered handles and the output marker.
#include <algorithm>
#include <cmath>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_View_GenericEQ.h"

float AM_View_GenericEQ_View::outlineAlpha(const float rgba[4], float bandOutlineAlpha) {
  const float luminance = 0.299f * rgba[0] + 0.587f * rgba[1] + 0.114f * rgba[2];
  // Pure black has no luminance to divide by; a darker outline is drawn more opaque, at most
  // fully.
  if (!(luminance > 0.0f)) return 1.0f;
  // With a factor of 0.5, opaque white (luminance 1) gets alpha 0.5, a grey of 0.8 gets 0.5 / 0.8
  // = 0.625, and a grey of 0.5 or darker reaches 1.
  return std::clamp(rgba[3] * bandOutlineAlpha / luminance, 0.0f, 1.0f);
}

void AM_View_GenericEQ_View::resizeBuffers(std::int32_t count) {
  mPointCount = count;
  mCurve.assign(std::size_t(count), AM_Point{0.0f, 0.0f});
  // The two extra points are the corners that close a band's area on the baseline, one before and
  // one after the curve points.
  mPolygon.assign(std::size_t(count) + 2, AM_Point{0.0f, 0.0f});
  for (std::int32_t i = 0; i < kMaxBands; ++i)
    mHandleSize[i] = {mHandleSizeProperty, mHandleSizeProperty};
}

void AM_View_GenericEQ_View::draw(AM_Context* context) {
  if (!context) return;
  // Repeated at each draw until the mode port has a parameter to load from.
  if (!mConfigurationsLoaded) loadConfigurations();
  const AM_Rect& r = mBounds;
  AM_ClipScope clip(context, r);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, r, 1.0f);
  paintBackdrop(context, r, getColour(kBackground), getColour(kBorder), 1.0f);
  // The curve keeps two pixels per point whatever the scale: its point count follows the width.
  const float wanted = std::clamp(std::trunc(101.0f * mScaleX), 0.0f, 100000.0f);
  // The clamp comes before the cast and keeps the count between 0 and 100000. At the reference
  // width there are 101 points spanning 200 pixels; at twice that width there are 202.
  const std::int32_t count = std::int32_t(wanted);
  if (count != mPointCount) resizeBuffers(count);
  // While the view is editable the handle size can change without the point count changing, so it
  // is not left to resizeBuffers alone.
  if (getFlags() & kFlagEditable)
    for (std::int32_t i = 0; i < kMaxBands; ++i)
      mHandleSize[i] = {mHandleSizeProperty, mHandleSizeProperty};
  const float x0 = r.x + kMargin * mScaleX;
  const float d = (r.height - 1.0f) / 2.0f;
  // Modes below 2, including the initial -1, rest on the middle line; the others rest 10 pixels
  // above the bottom. With a height of 117 that is 58 or 107 pixels below the top.
  const float baseline = mMode < 2 ? r.y + d : r.y + r.height - 10.0f;
  const std::int32_t L = mPointCount;
  // A line needs two points. A narrower view skips the curves but still gets its handles and
  // marker.
  if (L >= 2) {
    if (AM_Colour* value = getColour(kValue)) {
      // The sum starts as a flat line because drawBand adds each band's offsets to it. It must be
      // reset at every draw, and it can be stroked only after all bands have been drawn.
      for (std::int32_t k = 0; k < L; ++k)
        mCurve[std::size_t(k)] = {x0 + 2.0f * float(k), baseline};
      // The dragged band is drawn last, on top; dragging the output gain brings none forward.
      const bool bandDragged = mDragTarget >= 0 && mDragTarget < mBandCount;
      for (std::int32_t j = 0; j < mBandCount; ++j)
        if (!bandDragged || j != mDragTarget) drawBand(context, j, baseline);
      if (bandDragged) drawBand(context, mDragTarget, baseline);
      if (AM_Colour* neutral = getColour(kNeutralLine)) {
        context->setPaintColour(neutral);
        context->drawLine({x0, baseline}, {x0 + 201.0f * mScaleX, baseline}, mNeutralLineWidth);
      }
      // drawBand and the neutral line have changed the paint, so the curve's colour is set only
      // now.
      context->setPaintColour(value);
      context->strokePolyline(mCurve.data(), L, mMeterLineWidth, false);
    }
    if (AM_Colour* meter = getColour(kMeter)) {
      // The live curve moves with the meter output gain (in pixels, unscaled) below mode 2.
      const float live = mMode < 2 ? r.y + d - 2.0f * mMeterOutputGain : r.y + r.height - 10.0f;
      // The set curve is already stroked, so its buffer is reused for the live one. Here addBand
      // works directly on the curve, without the polygon step, since the meters have no filled
      // areas.
      for (std::int32_t k = 0; k < L; ++k) mCurve[std::size_t(k)] = {x0 + 2.0f * float(k), live};
      for (std::int32_t j = 0; j < mBandCount; ++j)
        addBand(mCurve.data(), L, mMeterFrequency[j] * mScaleX, 2.0f * mMeterGain[j], mMeterQ[j],
                mBandTypes[j]);
      context->setPaintColour(meter);
      context->strokePolyline(mCurve.data(), L, mMeterLineWidth, false);
    }
  }
  for (std::int32_t j = 0; j < mBandCount; ++j) drawHandle(context, j);
  drawOutputMarker(context);
}

void AM_View_GenericEQ_View::drawBand(AM_Context* context, std::int32_t band, float baseline) {
  const std::int32_t L = mPointCount;
  AM_Point* polygon = mPolygon.data();
  // The area rests on a whole pixel, while the summed curve keeps the untruncated baseline.
  const float base = std::trunc(baseline);
  const float x0 = mBounds.x + kMargin * mScaleX;
  polygon[0] = {x0, base};
  // Lands under the last curve point: with x0 = 10 and L = 101 it is trunc(212) - 2 = 210, and the
  // last point is at 10 + 2 * 100 = 210.
  polygon[L + 1] = {std::trunc(x0 + 2.0f * float(L)) - 2.0f, base};
  // The heights start at 0 so that addBand leaves pure offsets. These go into the sum first and
  // are moved down to the baseline afterwards; the other order would add the baseline to the sum
  // once per band.
  for (std::int32_t k = 1; k <= L; ++k) polygon[k] = {x0 + 2.0f * float(k - 1), 0.0f};
  // The frequency is passed in curve points: 50 at a horizontal scale of 2 is point 100, which is
  // 200 pixels from x0, the same place where drawHandle puts the handle.
  addBand(polygon + 1, L, mFrequency[band] * mScaleX, 2.0f * mGain[band], mQ[band],
          mBandTypes[band]);
  for (std::int32_t k = 0; k < L; ++k) mCurve[std::size_t(k)].y += polygon[k + 1].y;
  for (std::int32_t k = 1; k <= L; ++k) polygon[k].y += base;
  if (AM_Colour* fill = getColour(kFill1 + band)) {
    context->setPaintColour(fill);
    context->fillPolygon(polygon, L + 2);
  }
  AM_Colour* outline = getColour(kOutline1 + band);
  if (!outline) return;
  const bool dragged = band == mDragTarget;
  if (dragged) {
    context->setPaintColour(outline);
  } else {
    float rgba[4];
    outline->getRGBAf(rgba);
    context->setPaintRGBA(rgba[0], rgba[1], rgba[2], outlineAlpha(rgba, mBandOutlineAlpha));
  }
  // The full outline, flat parts included, is drawn just for the band being dragged.
  if (mBandOutlineCompleteEQ && dragged) {
    context->strokePolyline(polygon + 1, L, mBandOutlineWidth, false);
    return;
  }
  // Only the part of the band that leaves the baseline is outlined.
  std::int32_t start = -1, end = -1;
  // start is the first point more than 0.3 pixels off the baseline, end the next one closer than
  // that. With 40 and 60 the line runs over points 41 to 60, which is 20 points. The closing
  // corner lies on the baseline, so a band still raised at the right edge ends there.
  for (std::int32_t k = 0; k <= L + 1; ++k) {
    const float off = std::fabs(polygon[k].y - base);
    if (start < 0) {
      if (off > 0.3f) start = k;
    } else if (off < 0.3f) {
      end = k;
      break;
    }
  }
  if (start < 0) return;
  if (end < 0) end = L;
  const std::int32_t first = std::max(start, 0) + 1;
  if (end - first + 1 >= 2)
    context->strokePolyline(polygon + first, end - first + 1, mBandOutlineWidth, false);
}

void AM_View_GenericEQ_View::drawHandle(AM_Context* context, std::int32_t band) {
  const float w = mHandleSize[band].x, h = mHandleSize[band].y;
  const float cx = mBounds.x + kMargin * mScaleX + 2.0f * mFrequency[band] * mScaleX;
  // Handles are placed from the middle in every mode, even where the curves rest near the bottom.
  // A gain of 12 at the reference height lies 24 pixels above the middle.
  const float cy = mBounds.y + (mBounds.height - 1.0f) / 2.0f - 2.0f * mGain[band] * mScaleY;
  AM_Colour* colour = getColour(kHandle1 + band);
  if (colour)
    context->setPaintColour(colour);
  else
    context->setPaintRGBA(1.0f, 1.0f, 1.0f, 1.0f);
  // Both directions use the vertical scale, so the handle stays round when the view is stretched.
  context->fillCircle({cx, cy}, w * 0.5f * mScaleY);
  // A band without a handle colour stays a plain white disc, with no ring, highlight or number.
  if (!colour) return;
  if (AM_Colour* ring = getColour(kHandleOutline)) {
    if (band == mDragTarget) {
      context->setPaintColour(ring);
    } else {
      float rgba[4];
      ring->getRGBAf(rgba);
      context->setPaintRGBA(rgba[0], rgba[1], rgba[2], rgba[3] * mHandleInactiveAlpha);
    }
    context->strokeCircle({cx, cy}, w * 0.45f * mScaleY + 0.025f * mScaleY, 0.05f * mScaleY);
  }
  if (mHandleHighlightAlpha != 0.0f) {
    // With a size of 10 at scale 1 the disc has radius 5, and the highlight has radius 2, centred
    // 2 pixels up and to the left.
    const float u = w * 0.2f * mScaleY;
    context->setPaintRGBA(1.0f, 1.0f, 1.0f, mHandleHighlightAlpha);
    context->fillCircle({cx - u, cy - u}, u);
  }
  char number[8];
  AM_STD::sprintf(number, "%d", band + 1);
  selectFont(context);
  setTextPaint(context, getColour(kHandleText));
  // The number is laid out in a box of the same size as the hit box in handleBox.
  const float bw = mScaleX * w * 1.15f, bh = mScaleY * h * 1.15f;
  const float top =
      mBounds.y + mBounds.height / 2.0f - bh / 2.0f - 2.0f * mGain[band] * mScaleY + vOffset();
  context->drawText(number, {cx - bw / 2.0f, top, bw, bh}, alignment(),
                    vAlignment() == AM_FontControl::kAlignCenter);
}

void AM_View_GenericEQ_View::drawOutputMarker(AM_Context* context) {
  if (AM_Colour* colour = getColour(kGainHandle))
    context->setPaintColour(colour);
  else
    context->setPaintRGBA(1.0f, 1.0f, 1.0f, 1.0f);
  // The gain can be dragged as far as 36 either way, but the marker stops at 24; outputGainBox
  // limits it the same way, so the two move together.
  const float g = std::clamp(mOutputGain, -24.0f, 24.0f);
  const float W = kOutputHandleSize, H = kOutputHandleSize;
  const float d = (mBounds.height - 1.0f) / 2.0f;
  // A triangle with its tip on the left. At scale 1 and zero gain the tip is 10 pixels inside the
  // right edge at mid-height, and its base is 10 pixels beyond the edge.
  const AM_Point unit[3] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  AM_Point marker[3];
  for (std::int32_t i = 0; i < 3; ++i)
    marker[i] = {mBounds.x + mBounds.width + mScaleX * (kMargin - W + unit[i].x * W),
                 mBounds.y + d + mScaleY * (kMargin - H + unit[i].y * H) - 2.0f * g * mScaleY};
  context->fillPolygon(marker, 3);
}
