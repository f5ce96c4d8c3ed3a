/*
 * Shows one curve of a SplineContainer and lets the mouse select, move and delete its points and
 * bend its free segments. A press is hit-tested in window coordinates, updates the selection, and
 * then stores the drag mode, the hit segment, the origin and a snapshot of the container. Drags
 * rely on that state, so a press must come first; point drags start again from the snapshot at
 * each step, while handle drags write straight into the working curve. Drawing maps the segments
 * to the window and joins or batches its shapes when the points are crowded.
 */
#include "AM_SplineWaveEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "SplineDrawing.h"

namespace {

const char kSplineColourNames[8][32] = {"Background", "Border", "Grid",       "Loop",
                                        "Line",       "Dot",    "LineSelect", "DotSelect"};
// These values index kSplineColourNames when passed to getColour, so both lists must keep the same
// order.
enum Slot { kBackground, kBorder, kGrid, kLoop, kLine, kDot, kLineSelect, kDotSelect };

float distance(const AM_Point& a, const AM_Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The edges count as inside, so with by = 5 a press exactly 5 pixels outside the rectangle still
// passes.
bool grownContains(const AM_Rect& r, float by, const AM_Point& p) {
  return p.x >= r.x - by && p.x <= r.x + r.width + by && p.y >= r.y - by &&
         p.y <= r.y + r.height + by;
}

}  // namespace

// Logs how many evaluations the solver needs, first with each search started from 0, then over 100
// rising x values from 0 to 1 with each search started from the previous result. The count is
// static, so it is read straight after its own solve.
void logSplineSolverSelfTest(const SplineSegment& s) {
  for (float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.999f}) {
    const float t = s.findTForX(x, 0.0f);
    AM_STD::debugPrintf("testT %f in %d", double(t), SplineSegment::lastEvaluationCount());
  }
  float t = 0.0f;
  for (int i = 0; i < 100; ++i) {
    // The old t is kept in from because the next line overwrites it before the log prints where
    // the search started.
    const float x = float(i) / 99.0f, from = t;
    t = s.findTForX(x, t);
    AM_STD::debugPrintf("X %f -> %f in %d, from %f", double(x), double(t),
                        SplineSegment::lastEvaluationCount(), double(from));
  }
}

const AM_ControlTraits AM_SplineWaveEditor::kTraits{.typeName = "SplineWave",
                                                    .designMenuOrder = 320,
                                                    .defaultWidth = 256,
                                                    .defaultHeight = 64,
                                                    .caption = AM_CaptionPlacement::kLeftBelow,
                                                    .ports = kPorts,
                                                    .colourSlots = kSplineColourNames,
                                                    .graphicSlots = kGraphicNames};

AM_SplineWaveEditor::AM_SplineWaveEditor(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_SplineEditor(viewMan, bounds),
      mWork(std::make_unique<SplineContainer>()),
      mAtMouseDown(std::make_unique<SplineContainer>()) {
  setup(kTraits);
  mTemplate.x3 = 1.0f;
  mTemplate.c1y = mTemplate.c2y = 1.0f;
  mTemplate.type = SplineSegment::kFree;
  mWork->insertCurve(mTemplate);
  for (int i = 0; i < 3; ++i) mWork->insertSegments(mTemplate);
  // Both containers must match from the start, since mouseDown reads the snapshot's selection bits
  // before it takes a new one.
  mAtMouseDown->copyFrom(*mWork);
  logSplineSolverSelfTest(mTemplate);
}

// --- geometry -----------------------------------------------------------------------------------

AM_Rect AM_SplineWaveEditor::curveArea() const {
  // Leaves 10 pixels on each side, and below the curve a further 10 plus mBottomMargin. Bounds of
  // 256 by 64 with a bottom margin of 0 give an area of 236 by 34.
  const AM_Rect& b = mBounds;
  return {b.x + 10.0f, b.y + 10.0f, b.width - 20.0f, b.height - 20.0f - mBottomMargin - 10.0f};
}

float AM_SplineWaveEditor::curveLength() const { return mWork->getCurveLength(mCurve); }

// Works on a copy because callers still ask the result for its rule(); only the four cubic points
// are replaced. Loops pass the length in, so the curve is not measured again for each segment.
SplineSegment AM_SplineWaveEditor::onScreen(const SplineSegment& s, float length) const {
  SplineSegment w = s;
  if (length == 0.0f) length = mWork->getCurveLength(mCurve);
  const AM_Point p0 = curveToScreen({s.x0, s.y0}, length);
  const AM_Point c1 = curveToScreen({s.c1x, s.c1y}, length);
  const AM_Point c2 = curveToScreen({s.c2x, s.c2y}, length);
  const AM_Point p3 = curveToScreen({s.x3, s.y3}, length);
  w.setCubic({p0, c1, c2, p3});
  return w;
}

// Returns the drag mode and, on a hit, leaves the segment's container index in mHitSegment. That
// index is meaningful only when the result is not kNone.
std::int32_t AM_SplineWaveEditor::hitTest(const AM_Point& point) {
  if (!grownContains(curveArea(), 5.0f, point)) return kNone;
  AM_STD::debugPrintf("rectWithPoints.pointInside(inPoint)");
  const std::int32_t first = mWork->getCurve(mCurve), count = mWork->getNumSegments(mCurve);
  if (first < 0 || first + count > mWork->segmentsUsed()) return kNone;
  const float length = mWork->getCurveLength(mCurve);
  // The capture radius in pixels. An end point must be nearer than 10, while a handle at exactly
  // 10 is still caught because it wins ties.
  float best = 10.0f;
  std::int32_t mode = kNone;
  for (std::int32_t i = first; i < first + count; ++i) {
    const SplineSegment w = onScreen(mWork->segments[i], length);
    // On equal distance a handle replaces the point found so far, so a handle lying exactly on its
    // end point can still be pulled out. Between two end points at the same distance the first one
    // stays.
    const auto consider = [&](AM_Point p, std::int32_t candidate, bool tiesWin) {
      const float d = distance(p, point);
      if (d < best || (tiesWin && d == best)) best = d, mode = candidate, mHitSegment = i;
    };
    consider({w.x0, w.y0}, kFirstPoint, false);
    consider({w.x3, w.y3}, kPoint, false);
    if (w.rule() == SplineSegment::kFree) {
      consider({w.c1x, w.c1y}, kFirstControl, true);
      consider({w.c2x, w.c2y}, kSecondControl, true);
    }
  }
  // An inner start point is the end point of the segment before.
  if (mode == kFirstPoint && mHitSegment != first) mode = kPoint, --mHitSegment;
  AM_STD::debugPrintf("nextDraggingMode %d", mode);
  return mode;
}

// --- mouse --------------------------------------------------------------------------------------

bool AM_SplineWaveEditor::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A context click only opens the menu: selection, drag mode and snapshot stay as they were.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (!mViewMan) return false;
    viewParts()->menus().beginMenu(this, point, 0);
    if (mWork->anySelected(mCurve))
      viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kDeleteSelected), "delete selected",
                                       0, 0, 0);
    return viewParts()->menus().showMenu();
  }
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  mDragMode = hitTest(point);
  // A press on nothing is still taken and keeps the selection; the stored kNone makes the drags
  // that follow do nothing.
  if (mDragMode == kNone) return true;
  SplineContainer& c = *mWork;
  const std::int32_t first = c.getCurve(mCurve);
  const std::int32_t point0 = mHitSegment - first;  // the hit segment's number in the curve
  if (mDragMode == kFirstPoint || mDragMode == kPoint) {
    // A curve has one point more than it has segments, and segment n ends at point n + 1. If the
    // curve starts at container index 5 and segment 7 was hit, point0 is 2 and its end is point 3.
    const std::int32_t p = mDragMode == kFirstPoint ? 0 : point0 + 1;
    const bool selected = c.isPointSelected(mCurve, p);
    // Shift toggles the pressed point. Without shift, an unselected point replaces the selection,
    // while one already selected leaves it alone so that the whole group can be dragged.
    if (selected && shift) {
      c.selectPoint(mCurve, p, false);
    } else if (!selected) {
      if (!shift) c.clearSelection(mCurve);
      c.selectPoint(mCurve, p, true);
    }
  } else if (!shift) {
    c.clearSelection(mCurve);
  }
  const std::int32_t count = c.getNumSegments(mCurve);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t bits = mAtMouseDown->segments[first + i].selection;
    if (bits & SplineSegment::kStartSelected) AM_STD::debugPrintf("Seg %d - start", i);
    if (bits & SplineSegment::kEndSelected) AM_STD::debugPrintf("Seg %d - end", i);
  }
  mDragOrigin = screenToCurve(point, 0);
  // Taken after the selection has changed, because a point drag copies the snapshot back and would
  // otherwise bring the old selection with it.
  mAtMouseDown->copyFrom(c);
  invalidate();
  return true;
}

void AM_SplineWaveEditor::mouseDrag(const AM_Point& point, std::uint32_t) {
  SplineContainer& c = *mWork;
  const std::int32_t first = c.getCurve(mCurve);
  if (first < 0) return;
  switch (mDragMode) {
    case kFirstPoint: {
      // Starts from the snapshot's segment, so steps do not add up. The first point stays at x = 0
      // and follows the mouse only in y, held to 0 .. 1.
      SplineSegment s = mAtMouseDown->segments[first];
      if (s.x0 != 0.0f) AM_STD::debugPrintf("dragStartPoint work.x != 0.f");
      const AM_Point at = screenToCurve(point, 0);
      AM_STD::debugPrintf("inCurve.y %f", double(at.y));
      s.moveStartPoint({0.0f, std::clamp(at.y, 0.0f, 1.0f)});
      c.segments[first] = s;
      break;
    }
    case kPoint: {
      // Each step restores the curve and applies the whole distance since the press. With an
      // origin of 0.50 and the mouse at 0.60, then 0.65, the points end 0.15 from where they
      // began, not 0.25.
      c.copyFrom(*mAtMouseDown);
      // Measured against the mouse-down curve's length, which every drag step starts from.
      const AM_Point at = screenToCurve(point, 0);
      const float dx = at.x - mDragOrigin.x, dy = at.y - mDragOrigin.y;
      if (dx != 0.0f || dy != 0.0f) moveSelectedPoints(dx, dy);
      break;
    }
    case kFirstControl:
    case kSecondControl: {
      SplineSegment& s = c.segments[mHitSegment];
      const AM_Point at = screenToCurve(point, 0);
      // The handle goes to the mouse position itself, but cannot pass either end of its segment:
      // in one from 0.25 to 0.5, a mouse at 0.7 gives 0.5.
      const float x = std::clamp(at.x, s.x0, s.x3), y = std::clamp(at.y, 0.0f, 1.0f);
      if (mDragMode == kFirstControl)
        s.c1x = x, s.c1y = y;
      else
        s.c2x = x, s.c2y = y;
      break;
    }
    default:
      return;
  }
  invalidate();
}

// The distances are in curve units and apply to what mWork holds now, so a drag must restore the
// snapshot before calling this.
void AM_SplineWaveEditor::moveSelectedPoints(float dx, float dy) {
  mWork->moveSelectedPoints(mCurve, dx, dy);
}

void AM_SplineWaveEditor::deleteSelectedPoints() {
  SplineContainer& c = *mWork;
  // A refused point stays and the scan moves on; after a removal the same number names the
  // next point.
  for (std::int32_t p = 0; p <= c.getNumSegments(mCurve);) {
    // The number is not advanced after a removal, so the loop ends only because a successful
    // removePoint shortens the curve. With points 1 and 2 selected, removing 1 turns the old 2
    // into 1, which is tested next.
    if (c.isPointSelected(mCurve, p) && c.removePoint(mCurve, p)) continue;
    ++p;
  }
  invalidate();
}

bool AM_SplineWaveEditor::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A null item counts as handled here and does not reach the base class, which would pass it on.
  if (!item) return true;
  if (AM_CurveParts::ownCommand(ownerTag, item) == kDeleteSelected) {
    deleteSelectedPoints();
    return true;
  }
  return AM_SplineEditor::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing ------------------------------------------------------------------------------------

void AM_SplineWaveEditor::draw(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* g = getGraphic(0)) g->paint(context, mBounds, 1.0f);
  paintBackdrop(context, mBounds, getColour(kBackground), getColour(kBorder), 1.0f);
  // drawCurve sets no colour of its own, so the line colour must be in effect before it is called.
  if (AM_Colour* line = getColour(kLine))
    context->setPaintColour(line);
  else
    context->setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
  drawCurve(mCurve, context);
  // Set before drawPoints because the first visible segment's handles are drawn before any dot and
  // take this colour.
  if (AM_Colour* dot = getColour(kDot))
    context->setPaintColour(dot);
  else
    context->setPaintRGBA(0.0f, 1.0f, 0.0f, 1.0f);
  drawPoints(mCurve, context);
}

std::int32_t AM_SplineWaveEditor::visiblePoints(std::int32_t first, std::int32_t count,
                                                float length, const AM_Rect& area) const {
  std::int32_t visible = 0;
  for (std::int32_t i = first; i < first + count; ++i)
    if (SplineDrawing::meetsArea(onScreen(mWork->segments[i], length), area)) ++visible;
  // A run of n segments has n + 1 points, so 4 visible segments count as 5 points; none visible
  // stays 0.
  return visible + (visible > 0);
}

void AM_SplineWaveEditor::drawCurve(std::uint32_t curve, AM_Context* context) {
  const std::int32_t first = mWork->getCurve(curve), count = mWork->getNumSegments(curve);
  // Stops for a curve that does not exist or whose segments would run past those in use, before
  // any is indexed.
  if (first < 0 || first + count > mWork->segmentsUsed()) return;
  const AM_Rect area = curveArea();
  const float length = mWork->getCurveLength(mCurve);
  if (!SplineDrawing::crowded(visiblePoints(first, count, length, area), area, mDotRadius)) {
    for (std::int32_t i = first; i < first + count; ++i)
      SplineDrawing::strokeSegment(context, onScreen(mWork->segments[i], length), area, mLineWidth,
                                   mScratch);
    return;
  }
  // Crowded: the segments joined into one polyline, one stroke.
  mScratch.clear();
  for (std::int32_t i = first; i < first + count; ++i)
    SplineDrawing::appendSegment(onScreen(mWork->segments[i], length), area, mScratch);
  // A polyline needs at least two points; fewer remain when no segment added anything to the
  // buffer.
  if (context && mScratch.size() >= 2)
    context->strokePolyline(mScratch.data(), std::int32_t(mScratch.size()), mLineWidth, false);
}

void AM_SplineWaveEditor::drawPoints(std::uint32_t curve, AM_Context* context) {
  const std::int32_t first = mWork->getCurve(curve), count = mWork->getNumSegments(curve);
  if (first < 0 || first + count > mWork->segmentsUsed() || !mViewMan || !context) return;
  const AM_Rect area = curveArea();
  const float length = mWork->getCurveLength(mCurve);
  AM_Colour* selectedDot = colourOr(kDotSelect, "orange");
  AM_Colour* dot = colourOr(kDot, "green");
  const bool crowded =
      SplineDrawing::crowded(visiblePoints(first, count, length, area), area, mDotRadius);
  // A free segment's handles take the paint colour in effect: the previous point's.
  AM_Colour* current = context->paintColour();
  // Keeps current in step with the dot colours, because crowded drawing never sets the context's
  // paint colour and the handle batches must still get the colour that direct drawing would use. A
  // null colour leaves the previous one in force.
  const auto drawDot = [&](float x, float y, bool selected) {
    AM_Colour* c = selected ? selectedDot : dot;
    if (c) current = c;
    if (crowded) {
      mDotBatches.forColour(context, current).addDisc({x, y}, mDotRadius);
      return;
    }
    if (c) context->setPaintColour(c);
    context->fillCircle({x, y}, mDotRadius);
  };
  for (std::int32_t i = first; i < first + count; ++i) {
    const SplineSegment& s = mWork->segments[i];
    const SplineSegment w = onScreen(s, length);
    // A skipped segment draws no dots either, so it does not change the colour the next handles
    // take.
    if (!SplineDrawing::meetsArea(w, area)) continue;
    if (w.rule() == SplineSegment::kFree && crowded) {
      // Looked up before this segment's dots are drawn, so the handles get the colour left by the
      // point before.
      SplineDrawing::ShapeBatch& handles = mHandleBatches.forColour(context, current);
      handles.addLine({w.x0, w.y0}, {w.c1x, w.c1y}, mLineWidth / 2.0f);
      handles.addLine({w.c2x, w.c2y}, {w.x3, w.y3}, mLineWidth / 2.0f);
      handles.addRing({w.c1x, w.c1y}, mDotRadius, 1.0f);
      handles.addRing({w.c2x, w.c2y}, mDotRadius, 1.0f);
    } else if (w.rule() == SplineSegment::kFree) {
      context->drawLine({w.x0, w.y0}, {w.c1x, w.c1y}, mLineWidth / 2.0f);
      context->drawLine({w.c2x, w.c2y}, {w.x3, w.y3}, mLineWidth / 2.0f);
      context->strokeCircle({w.c1x, w.c1y}, mDotRadius, 1.0f);
      context->strokeCircle({w.c2x, w.c2y}, mDotRadius, 1.0f);
    }
    drawDot(w.x0, w.y0, s.selection & SplineSegment::kStartSelected);
    // Neighbouring segments share a point, so each draws only its start and the curve's last one
    // adds its end; 4 visible segments give 5 dots.
    if (s.isEndOfCurve()) drawDot(w.x3, w.y3, s.selection & SplineSegment::kEndSelected);
  }
  // The handles lie under every dot.
  mHandleBatches.fill(context);
  mDotBatches.fill(context);
}
