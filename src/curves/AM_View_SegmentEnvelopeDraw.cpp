// The segment envelope's drawing: the background (cut to the hexagon outline when asked), each
// segment's seam lines and curve, and the hovered segment's handles and tool squares.
#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_PathGeometry.h"
#include "AM_View_SegmentEnvelope.h"

// The cut is a percentage of the width, not of the height: 10 on a rectangle 256 wide gives 25.6.
// The side points arrive as left upper, left lower, right lower, right upper, so they are taken
// from the back here to make one closed clockwise loop; another order would make the filled
// outline cross itself.
void AM_View_SegmentEnvelope::backgroundOutline(const AM_Rect& rect, float percent,
                                                AM_Point out[8]) {
  const float cut = float(double(percent) * 0.01 * double(rect.width));
  const AM_HexaRectCorners h = hexaRectCorners(rect, cut);
  AM_Point sides[4];
  hexaRectSideCuts(h, rect, sides);
  const AM_Point outline[8] = {h.topLeft,     h.topRight,   sides[3], sides[2],
                               h.bottomRight, h.bottomLeft, sides[1], sides[0]};
  std::copy(std::begin(outline), std::end(outline), out);
}

void AM_View_SegmentEnvelope::segmentCurve(std::int32_t start, const AM_Rect& r,
                                           std::vector<AM_CubicSegment>& out) {
  out.clear();
  if (!mBlock->startsSegment(start)) return;
  WaveShapeSegment pieces[32] = {};
  const std::int32_t n = buildWaveShapeSegments(pieces, 32, mBlock->steps, start);
  // Flips y, since levels grow upwards, and keeps one pixel free at the top and bottom: in a
  // rectangle 64 high at y 0, level 0 lands on 63 and level 1 on 1.
  const auto map = [&r](const WaveShapePoint& p) {
    return AM_Point{r.x + r.width * p.x, (r.y + r.height - 1.0f) - (r.height - 2.0f) * p.y};
  };
  for (std::int32_t k = 0; k < n; ++k)
    out.push_back(AM_CubicSegment{map(pieces[k].start), map(pieces[k].control1),
                                  map(pieces[k].control2), map(pieces[k].end)});
  bridgeCubicGaps(out);
  // The clip uses the hexagon of the whole control, not one of the segment's own rectangle, and
  // comes after the bridging so that the bridges are cut too.
  if (mHexagonClip > 0.0f) {
    mHexagon.clear();
    const std::int32_t count = buildHexaRectPath(mHexagon, mHexagonClip, mBounds);
    if (count > 0) clipCubicsToPolygon(out, mHexagon.data(), count);
  }
}

void AM_View_SegmentEnvelope::draw(AM_Context* context) {
  if (!context) return;
  // A magnifier with no step yet falls back to step 0 and selects it in the overview before
  // painting, because the segment choice below starts from mMagnifiedStep.
  if (mOverview && mMagnifiedStep < 0) {
    AM_STD::debugPrintf("magnifier opened and drawing without selection");
    mOverview->mSelected = 0;
    setMagnifyStep(this, mOverview, 0);
  }
  const AM_Rect& b = mBounds;
  AM_ClipScope clip(context, b);
  const Switches on = switches();
  if (AM_Colour* background = getColour(kBackground)) {
    context->setPaintColour(background);
    if (mHexagonClip > 0.0f) {
      AM_Point outline[8];
      backgroundOutline(b, mHexagonClip, outline);
      context->fillPolygon(outline, 8);
    } else {
      context->fillRect(b);
    }
  }
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    // The half pixel inset puts the one pixel stroke wholly inside the bounds, where the clip does
    // not halve it.
    context->strokeRect(AM_Rect{b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
  }
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  if (!mOverview) {
    for (std::int32_t s = 0; s < AM_SegmentEnvelopeBlock::kSteps; ++s)
      if (mBlock->startsSegment(s)) drawSegment(context, s, on);
  } else {
    const std::int32_t m = mMagnifiedStep;
    // The neighbouring groups are drawn as well, so their curves show where their rectangles reach
    // into the bounds. Step 0 has no left neighbour and step 28 no right one.
    if (m > 0 && mBlock->startsSegment(m - 4)) drawSegment(context, m - 4, on);
    if (mBlock->startsSegment(m)) drawSegment(context, m, on);
    if (m < 28 && mBlock->startsSegment(m + 4)) drawSegment(context, m + 4, on);
  }
  // Edit mode shows the path that segmentCurve clips to, drawn last so that it lies over the
  // curves.
  if (mViewMan && viewParts()->tree().isEditMode() && mHexagonClip > 0.0f) {
    mHexagon.clear();
    const std::int32_t count = buildHexaRectPath(mHexagon, mHexagonClip, b);
    if (count > 0) {
      context->setPaintRGBA32(0xCC00CCAAu);
      context->strokePolyline(mHexagon.data(), count, 2.0f, true);
    }
  }
}

void AM_View_SegmentEnvelope::drawSegment(AM_Context* context, std::int32_t start,
                                          const Switches& on) {
  AM_Rect r;
  if (!segmentRect(start, r) || !rectsMeet(r, mBounds)) return;
  if (AM_Colour* left = getColour(kSeglineLeft)) {
    context->setPaintColour(left);
    context->drawLine({r.x + 0.5f, r.y}, {r.x + 0.5f, r.y + r.height}, 1.0f);
  }
  if (AM_Colour* right = getColour(kSeglineRight)) {
    context->setPaintColour(right);
    context->drawLine({r.x + r.width - 0.5f, r.y}, {r.x + r.width - 0.5f, r.y + r.height}, 1.0f);
  }
  // Hovering lights the curve only while the pointer is on no tool; over a tool, that tool lights
  // up instead.
  const bool selected =
      start == mSelected || (on.hoverHighlight && start == mHovered && mHoveredTool == kNoTool);
  if (AM_Colour* line = getColour(selected ? kLineSelected : kLine)) {
    segmentCurve(start, r, mPieces);
    context->setPaintColour(line);
    context->strokePath(mPieces, 2.0f, false);
  }
  // In a magnifier the neighbours never get tools, even when hovered; only the magnified segment
  // does.
  if (start == mHovered && (!mOverview || start == mMagnifiedStep))
    drawTools(context, r, start, on);
}

void AM_View_SegmentEnvelope::drawTools(AM_Context* context, const AM_Rect& r, std::int32_t start,
                                        const Switches& on) {
  // Answers false when the colour slot is empty, and the caller then skips the shape instead of
  // filling it with the previous paint.
  const auto paint = [&](std::int32_t tool) {
    AM_Colour* colour = getColour(tool == mHoveredTool ? kToolSelected : kTool);
    if (colour) context->setPaintColour(colour);
    return colour != nullptr;
  };
  if (on.levelHandles) {
    const float hw = mHandleWidth, hh = mHandleHeight;
    // A pentagon pointing at the edge, its tip at the level.
    const auto handle = [&](float edge, float inward, float level) {
      const float tip = r.y + r.height * (1.0f - level);
      // The body travels over the height less its own, so it stays inside while the tip follows
      // the level exactly. With height 64 and handle height 10, level 1 gives tip 0 and body 0 to
      // 10, level 0.5 tip 32 and body 27 to 37, level 0 tip 64 and body 54 to 64.
      const float t = (r.height - hh) * (1.0f - level) + r.y;
      const AM_Point points[5] = {{edge, tip},
                                  {edge + inward * hh, t},
                                  {edge + inward * hw, t},
                                  {edge + inward * hw, t + hh},
                                  {edge + inward * hh, t + hh}};
      context->fillPolygon(points, 5);
    };
    if (paint(kStartLevel)) handle(r.x, 1.0f, mBlock->steps.startLevel[start]);
    if (paint(kEndLevel)) handle(r.x + r.width, -1.0f, mBlock->steps.endLevel[start]);
  }
  if (on.toolSquares) {
    const float z = mToolSize;
    // Four equal gaps surround three squares: height 64 and size 10 give gaps of 8.5 and tops at
    // 8.5, 27 and 45.5.
    const float g = (r.height - 3.0f * z) / 4.0f;
    const float x = r.x + (r.width - z) / 2.0f;
    for (std::int32_t k = 0; k < 3; ++k)
      if (paint(kShapeTool + k))
        context->fillRect(AM_Rect{x, r.y + float(k + 1) * g + float(k) * z, z, z});
  }
}
