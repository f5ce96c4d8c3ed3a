// The step editor's painting: frame, zero line, the three step styles, the dots and the wave
// view. A colour slot without a colour leaves its part undrawn.
#include <algorithm>
#include <cmath>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_View_GenericStep.h"
#include "ParameterInfo.h"

// Painting runs from back to front: backdrop, optional graphic, zero line, then either the steps
// or the wave. The choice between the last two is the same showsSteps() test the mouse methods
// make, so step gestures stay off while the wave is on show.
void AM_View_GenericStep::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  AM_ClipScope clip(context, b);
  paintBackdrop(context, b, getColour(AM_CurveParts::kBackground),
                getColour(AM_CurveParts::kBorder), 0.8f);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  if (AM_Colour* dot = getColour(AM_CurveParts::kDot)) {
    // The insets of 2.5 cancel out, so the line lies at half the height: with y 0 and a height of
    // 105 it is 2.5 + 100 / 2 = 52.5.
    const float cy = b.y + 2.5f + (b.height - 5.0f) / 2.0f;
    context->setPaintColour(dot);
    context->drawLine({b.x + 2.5f, cy}, {b.x + b.width - 2.5f, cy}, 0.5f);
  }
  if (showsSteps()) {
    switch (mStepMode) {
      case 0:
        drawStairs(context);
        break;
      case 1:
        drawLines(context);
        break;
      case 2:
        drawBars(context);
        break;
      default:
        AM_STD::debugPrintf("unknown step mode in generic Step view");
        break;
    }
  } else {
    drawWave(context);
  }
}

// Later matches override earlier ones, and a slot without a colour leaves the choice made so far.
// Without a selection the playing step is marked; with one, being selected counts instead of
// playing. The hover test applies only to callers that pass hovered as true, as the bars do and
// the dots do not.
AM_Colour* AM_View_GenericStep::stepColour(std::int32_t step, AM_Colour* normal, bool hovered) {
  AM_Colour* meter = getColour(AM_CurveParts::kMeter);
  AM_Colour* colour = normal;
  if (hovered && step == mHoverStep && meter) colour = meter;
  if (!mHasSelection) {
    if (step == mPlayingStep && meter) colour = meter;
  } else if (mSelection[step]) {
    if (AM_Colour* select = getColour(AM_CurveParts::kSelectDot)) colour = select;
    if (meter) colour = meter;
  }
  return colour;
}

void AM_View_GenericStep::drawDot(AM_Context* context, std::int32_t step) {
  AM_Colour* dot = getColour(AM_CurveParts::kDot);
  if (!dot) return;
  const AM_Point p = getStepPosition(step);
  const AM_Rect r{p.x - mDotSize / 2.0f, p.y - mDotSize / 2.0f, mDotSize, mDotSize};
  // A dot is skipped only when its whole square lies outside the bounds; one that straddles an
  // edge is still painted.
  if (r.x > mBounds.x + mBounds.width || r.x + r.width < mBounds.x ||
      r.y > mBounds.y + mBounds.height || r.y + r.height < mBounds.y)
    return;
  context->setPaintColour(stepColour(step, dot, false));
  if (mDotShape == 1)
    context->fillCircle(p, mDotSize / 2.0f);
  else
    context->fillRect(r);
}

void AM_View_GenericStep::drawStairs(AM_Context* context) {
  const AM_Rect a = stepArea();
  const float cz = a.y + std::trunc(a.height) * 0.5f + 0.5f;
  const std::int32_t n = mStepCount;
  // Point 0 starts on the zero line, step i owns points 1 + 2i (left corner) and 2 + 2i (right
  // corner), and the last point returns to the zero line. Two steps therefore use 6 points, and
  // the array holds as long as the step count stays within kMaxSteps.
  AM_Point points[2 * kMaxSteps + 2];
  std::int32_t count = 0;
  points[count++] = {a.x, cz};
  AM_Point last{a.x, cz};
  for (std::int32_t i = 0; i < n; ++i) {
    AM_Point p = getStepPosition(i);
    p.x += 0.5f;
    p.y += 0.5f;
    points[count++] = p;
    points[count++] = {p.x + mStepWidth, p.y};
    last = p;
  }
  points[count++] = {last.x + mStepWidth, cz};
  if (AM_Colour* fill = getColour(AM_CurveParts::kFill)) {
    context->setPaintColour(fill);
    context->fillPolygon(points, count);
  }
  if (AM_Colour* line = getColour(AM_CurveParts::kLine)) {
    context->setPaintColour(line);
    // Carries the height of the previous step, so each step first gets its riser from that height
    // and then its tread. The first riser starts at the zero line.
    float level = cz;
    for (std::int32_t i = 0; i < n; ++i) {
      const AM_Point p = points[1 + 2 * i];
      context->drawLine({p.x, level}, p, mLineWidth);
      context->drawLine(p, {p.x + mStepWidth, p.y}, mLineWidth);
      level = p.y;
    }
    context->drawLine({last.x + mStepWidth, last.y}, {last.x + mStepWidth, cz}, mLineWidth);
  }
  for (std::int32_t i = 0; i < n; ++i) drawDot(context, i);
}

void AM_View_GenericStep::drawLines(AM_Context* context) {
  const AM_Rect a = stepArea();
  const float cz = a.y + std::trunc(a.height) * 0.5f + 0.5f;
  const std::int32_t n = mStepCount;
  // Steps 0 and n - 1 are read up front, so this style expects at least one step.
  const AM_Point first = getStepPosition(0);
  const AM_Point end = getStepPosition(n - 1);
  if (AM_Colour* fill = getColour(AM_CurveParts::kFill)) {
    AM_Point points[kMaxSteps + 3];
    std::int32_t count = 0;
    points[count++] = {a.x, cz};
    for (std::int32_t i = 0; i < n; ++i) {
      const AM_Point p = getStepPosition(i);
      points[count++] = {p.x, p.y + 0.5f};
    }
    // The fill closes the way the line does, at the first step's height one step past the last
    // one, so both outline the same shape.
    points[count++] = {end.x + mStepWidth, first.y + 0.5f};
    points[count++] = {end.x + mStepWidth, cz};
    context->setPaintColour(fill);
    context->fillPolygon(points, count);
  }
  if (AM_Colour* line = getColour(AM_CurveParts::kLine)) {
    context->setPaintColour(line);
    AM_Point previous{first.x + 0.5f, first.y + 0.5f};
    for (std::int32_t i = 1; i < n; ++i) {
      const AM_Point p = getStepPosition(i);
      const AM_Point q{p.x + 0.5f, p.y + 0.5f};
      context->drawLine(previous, q, mLineWidth);
      previous = q;
    }
    // The pattern wraps: its first value again one step to the right.
    context->drawLine(previous, {end.x + mStepWidth + 0.5f, first.y + 0.5f}, mLineWidth);
  }
  for (std::int32_t i = 0; i < n; ++i) drawDot(context, i);
}

void AM_View_GenericStep::drawBars(AM_Context* context) {
  const AM_Rect a = stepArea();
  const float cb = a.y + std::trunc(a.height) * 0.5f;
  const std::int32_t n = mStepCount;
  if (AM_Colour* line = getColour(AM_CurveParts::kLine)) {
    // From 3 pixels up a bar leaves at least one pixel free before its neighbour: a step width of
    // 8.5 gives a 7 pixel bar. With p.x at 10.2 its centre is 10 + 3.5, so it covers 10 to 17
    // exactly. Narrower steps get a one pixel line.
    const bool wide = mStepWidth >= 3.0f;
    const float width = wide ? std::floor(mStepWidth - 1.0f) : 1.0f;
    for (std::int32_t i = 0; i < n; ++i) {
      const AM_Point p = getStepPosition(i);
      const float x = wide ? std::floor(p.x + 0.5f) + width / 2.0f : p.x + 0.5f;
      // Both ends half a pixel longer, away from each other.
      const float grow = p.y < cb ? 0.5f : -0.5f;
      context->setPaintColour(stepColour(i, line, true));
      // With cb at 50, a step at 30 runs from 50.5 to 29.5 and one at 70 from 49.5 to 70.5. A step
      // exactly on the zero line still shows as a mark one pixel high.
      context->drawLine({x, cb + grow}, {x, p.y - grow}, width);
    }
  }
  if (AM_Colour* dot = getColour(AM_CurveParts::kDot)) {
    AM_Colour* meter = getColour(AM_CurveParts::kMeter);
    for (std::int32_t i = 0; i < n; ++i) {
      const AM_Point p = getStepPosition(i);
      context->setPaintColour(i == mPlayingStep && meter ? meter : dot);
      const AM_Rect r{std::trunc(p.x) - 1.0f, std::trunc(p.y) - 1.0f, 3.0f, 3.0f};
      // Repeating the fill makes a translucent colour denser: under normal blending an alpha of
      // 0.5 builds up to about 0.94.
      for (int k = 0; k < 4; ++k) context->fillRect(r);
    }
  }
}

void AM_View_GenericStep::drawWave(AM_Context* context) {
  AM_Colour* dot = getColour(AM_CurveParts::kDot);
  if (!dot) return;
  const AM_Rect& b = mBounds;
  // Shifted from the oldest slot down, so each position is copied before it is overwritten. This
  // happens on every draw, so the trail's length in time follows the repaint rate.
  for (std::int32_t k = 7; k > 0; --k) {
    mTrailX[k] = mTrailX[k - 1];
    mTrailY[k] = mTrailY[k - 1];
  }
  const ParameterInfo* wave = mPorts[kWaveVal].parameter;
  const float lo = wave ? wave->minValue : -1.0f, hi = wave ? wave->maxValue : 1.0f;
  const float range = hi - lo;
  const float h = b.height - 5.0f;
  // A range of nothing puts the zero line at the bottom and draws no swing.
  const float zy = b.y + 2.5f + (range != 0.0f ? hi / range : 1.0f) * h;
  mTrailX[0] = b.x + 2.5f + (b.width - 5.0f) * std::clamp(mWavePhase, 0.0f, 1.0f);
  // Height is measured from the zero line by the value's share of the range. For a range of -1 to
  // 1, h of 100 and y of 0, the zero line is at 52.5 and a value of 0.5 ends at 27.5.
  mTrailY[0] = zy - (range != 0.0f && std::isfinite(mWaveValue) ? mWaveValue / range : 0.0f) * h;
  float fade = 1.0f;
  for (std::int32_t k = 1; k < 8; ++k) {
    // Fading comes before the empty test, so a slot's strength depends on its age alone: 0.7 for
    // the newest, about 0.08 for the oldest. An x of exactly 0 marks a slot as unused.
    fade *= 0.7f;
    if (mTrailX[k] == 0.0f) continue;
    context->setPaintRGBA(dot->red(), dot->green(), dot->blue(), dot->alpha() * fade);
    context->drawLine({mTrailX[k], zy}, {mTrailX[k], mTrailY[k]}, 2.0f);
  }
  context->setPaintColour(dot);
  context->drawLine({mTrailX[0], zy}, {mTrailX[0], mTrailY[0]}, 2.0f);
}
