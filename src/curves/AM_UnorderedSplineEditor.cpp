/*
 * Edits a curve whose handles are stored as fractions of the box between two knots, so they follow
 * when a knot moves. A press runs hitTest, which tries handles, then knots, then segments, and
 * leaves its find in mHitKnot or in mHoverA, mHoverB and mHoverT. mouseDown then updates the
 * selection or applies the current tool, and copies the knots to mAtMouseDown; knot, segment and
 * band drags restart from that copy on each move. Segments are hit and drawn through mSorted, the
 * knots in x order. The menu and the palette both set mTool, and the wheel and the range slider
 * both set the zoom.
 */
#include "AM_UnorderedSplineEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlGeometry.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PathGeometry.h"
#include "AM_PluginDefinition.h"
#include "AM_SplineWaveEditor.h"
#include "AM_ViewMenuItem.h"
#include "SplineDrawing.h"

namespace {

// UnoSlot indexes this table through getColour, so names and enumerators must keep the same order.
const char kUnoColourNames[11][32] = {"Background", "Border",    "Grid",      "Loop",
                                      "Dot",        "DotSelect", "Line",      "LineSelect",
                                      "LineHilite", "Knots",     "SelectRect"};
enum UnoSlot {
  kUnoBackgroundSlot,
  kUnoBorderSlot,
  kUnoGridSlot,
  kUnoLoopSlot,
  kUnoDotSlot,
  kUnoDotSelectSlot,
  kUnoLineSlot,
  kUnoLineSelectSlot,
  kUnoLineHiliteSlot,
  kUnoKnotsSlot,
  kUnoSelectRectSlot
};
// These ids share one number space with the plain 'L', 'S' and 'Q' entries; paletteEntryClicked
// tells the entries apart by them.
const std::int32_t kCutId = std::int32_t(fourCharCode("Cut "));
const std::int32_t kHandlesId = std::int32_t(fourCharCode("HS  "));

float pixelDistance(const AM_Point& a, const AM_Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

AM_Rect grown(const AM_Rect& r, float by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The controls of a cubic as fractions of its end points' extent, each within 0..1.
struct Fractions {
  AM_Point c1, c2;
};
// Inverse of the control arithmetic in segmentBetween. The extents keep their sign, so falling
// segments work too: from y = 10 to y = 2, a control at 4 gives (4 - 10) / (2 - 10) = 0.75.
// Without extent on an axis there is nothing to divide by, and both controls get 0.5 there.
// Controls outside the box are held to its edge.
Fractions normalise(const AM_CubicSegment& s) {
  AM_Point c1{s.c1.x - s.p0.x, s.c1.y - s.p0.y}, c2{s.c2.x - s.p0.x, s.c2.y - s.p0.y};
  float width = s.p3.x - s.p0.x, height = s.p3.y - s.p0.y;
  if (width == 0.0f) c1.x = c2.x = 0.5f, width = 1.0f;
  if (height == 0.0f) c1.y = c2.y = 0.5f, height = 1.0f;
  return {{unit(c1.x / width), unit(c1.y / height)}, {unit(c2.x / width), unit(c2.y / height)}};
}

PaletteEntry entry(std::int32_t id, const char* label, std::int32_t kind) {
  PaletteEntry e;
  e.identifier = id;
  std::strncpy(e.label, label, sizeof e.label - 1);
  std::strncpy(e.secondLabel, label, sizeof e.secondLabel - 1);
  e.shown = e.secondFlag = 1;
  e.kind = kind;
  return e;
}

}  // namespace

const AM_ControlTraits AM_UnorderedSplineEditor::kTraits{.typeName = "UnoSplineWave",
                                                         .designMenuOrder = 310,
                                                         .defaultWidth = 256,
                                                         .defaultHeight = 64,
                                                         .caption = AM_CaptionPlacement::kLeftBelow,
                                                         .ports = kPorts,
                                                         .colourSlots = kUnoColourNames,
                                                         .graphicSlots = kGraphicNames};

AM_UnorderedSplineEditor::AM_UnorderedSplineEditor(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_SplineEditor(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeFloat("Line Width", &mLineWidth, 1, 5, 3, 0.1f);
  mProperties[1] = AM_View_Property::makeFloat("Dot Radius", &mDotRadius, 2, 6, 4, 0.1f);
  // The starting curve is a single hump: up from (0, 0) to (0.5, 1) and down to (1, 0).
  for (AM_Point p : {AM_Point{0, 0}, AM_Point{0.5f, 1}, AM_Point{1, 0}}) {
    SplineKnot k;
    k.x = p.x, k.y = p.y;
    k.inX = k.outX = 0.1f;
    k.inY = k.outY = 0.7f;
    mKnots.addKnot(k);
  }
  // The snapshot starts equal to the knots, so it holds a valid curve before the first press.
  mAtMouseDown = mKnots;
  // The order matters: updatePaletteStates sets the on flags by index, the four tools first and
  // the handle switch last.
  mEntries[0] = entry(kCutId, "Cut", 2);
  mEntries[1] = entry('L', "L", 2);
  mEntries[2] = entry('S', "S", 2);
  mEntries[3] = entry('Q', "Q", 2);
  mEntries[4] = entry(kHandlesId, "HS", 1);
  SplineSegment test;
  test.x3 = 1.0f;
  test.c1y = test.c2y = 1.0f;
  logSplineSolverSelfTest(test);
}

// The palette and the slider call back into this object through getPaletteEntries,
// paletteEntryClicked and rangeChanged, so both connections are undone before it goes.
AM_UnorderedSplineEditor::~AM_UnorderedSplineEditor() {
  if (AM_View_Palette* p = palette()) p->connectClient(this, false);
  if (AM_View_RangeSlider* s = rangeSlider()) s->connectClient(this, false);
}

// --- geometry -----------------------------------------------------------------------------------

AM_Rect AM_UnorderedSplineEditor::curveArea() const {
  return {mBounds.x + 10, mBounds.y + 10, mBounds.width - 20, mBounds.height - 20};
}

// The length is fetched once here for the four points; it plays no part when curve coordinates are
// asked for.
AM_CubicSegment AM_UnorderedSplineEditor::segmentBetweenKnots(std::int32_t ia, std::int32_t ib,
                                                              bool window) const {
  return segmentBetween(mKnots.knots[ia], mKnots.knots[ib], window,
                        window ? mKnots.length() : 0.0f);
}

AM_CubicSegment AM_UnorderedSplineEditor::segmentBetween(const SplineKnot& a, const SplineKnot& b,
                                                         bool window, float length) const {
  // Both controls are measured from a, the incoming one of b included. With a = (0, 0), b = (0.5,
  // 1) and fractions (0.1, 0.7) on both sides, c1 and c2 both land on (0.05, 0.7).
  const float w = b.x - a.x, h = b.y - a.y;
  AM_CubicSegment s{{a.x, a.y},
                    {a.x + w * a.outX, a.y + h * a.outY},
                    {a.x + w * b.inX, a.y + h * b.inY},
                    {b.x, b.y}};
  if (window)
    for (AM_Point* p : {&s.p0, &s.c1, &s.c2, &s.p3}) *p = curveToScreen(*p, length);
  return s;
}

// The knot needs a neighbour on the side asked for. The loops in hitTest see to that by skipping
// the incoming handle of knot 0 and the outgoing handle of the last knot.
AM_Point AM_UnorderedSplineEditor::handlePosition(std::int32_t k, bool outgoing) const {
  return outgoing ? segmentBetweenKnots(k, mKnots.successor(k), true).c1
                  : segmentBetweenKnots(mKnots.predecessor(k), k, true).c2;
}

void AM_UnorderedSplineEditor::setHandleFromPoint(const AM_Point& point, std::int32_t k,
                                                  bool outgoing) {
  if (k < 0 || k >= mKnots.count) return;
  // The segment is rebuilt in window coordinates, the control is replaced by the pointer position
  // and the whole is turned back into fractions. A pointer outside the box between the two knots
  // therefore leaves the handle on the box's edge.
  AM_CubicSegment s = outgoing ? segmentBetweenKnots(k, mKnots.successor(k), true)
                               : segmentBetweenKnots(mKnots.predecessor(k), k, true);
  (outgoing ? s.c1 : s.c2) = point;
  const Fractions f = normalise(s);
  SplineKnot& knot = mKnots.knots[k];
  if (outgoing)
    knot.outX = f.c1.x, knot.outY = f.c1.y;
  else
    knot.inX = f.c2.x, knot.inY = f.c2.y;
  invalidate();
}

// --- hit test -----------------------------------------------------------------------------------

std::int32_t AM_UnorderedSplineEditor::hitTest(const AM_Point& point) {
  // Presses up to 5 pixels outside the area still count, so a knot lying on the edge can be
  // grabbed from either side.
  const AM_Rect area = grown(curveArea(), 5.0f);
  const bool inside = rectContainsPoint(area, point);
  const AM_Point inCurve = screenToCurve(point, 0);
  const std::int32_t last = mKnots.lastIndex();
  // Handles go first, since one may lie close to a knot and would otherwise be out of reach.
  // Filter 1 admits the handles of selected knots only, and filter 2 none.
  if (mHandlesShown && mHandleFilter != 2 && inside) {
    float best = 10.0f;
    std::int32_t mode = kNone;
    for (int outgoing = 0; outgoing < 2; ++outgoing) {
      for (std::int32_t k = outgoing ? 0 : 1; k <= (outgoing ? last - 1 : last); ++k) {
        if (mHandleFilter == 1 && !mKnots.knots[k].selected) continue;
        const float d = pixelDistance(handlePosition(k, outgoing != 0), point);
        // The strict comparison keeps the earlier find on a tie, so an incoming handle wins over
        // an outgoing one at the same spot.
        if (d < best) best = d, mode = outgoing ? kOutHandle : kInHandle, mHitKnot = k;
      }
    }
    if (mode != kNone) {
      const SplineKnot& k = mKnots.knots[mHitKnot];
      AM_STD::debugPrintf("found knot %d - %f %f = %f %f", k.id, double(k.x), double(k.y),
                          double(inCurve.x), double(inCurve.y));
      return mode;
    }
    AM_STD::debugPrintf("no hit at %f %f", double(inCurve.x), double(inCurve.y));
  }
  if (!inside) return kNone;
  AM_STD::debugPrintf("rectWithPoints.pointInside(inPoint)");
  // The nearest knot within 10 pixels wins, and it is taken before any segment, as segments end at
  // knots and would compete for the same press.
  float best = 10.0f;
  std::int32_t found = -1;
  for (std::int32_t k = 0; k < mKnots.count; ++k) {
    const SplineKnot& knot = mKnots.knots[k];
    const float d = pixelDistance(curveToScreen({knot.x, knot.y}, 0), point);
    if (d < best) best = d, found = k;
  }
  if (found >= 0) {
    const SplineKnot& k = mKnots.knots[found];
    AM_STD::debugPrintf("found point %d - %f %f = %f %f", k.id, double(k.x), double(k.y),
                        double(inCurve.x), double(inCurve.y));
    mHitKnot = found;
    return kKnot;
  }
  AM_STD::debugPrintf("no hit at %f %f", double(inCurve.x), double(inCurve.y));
  // Segments, in x order.
  mKnots.sortedByX(mSorted);
  // This limit shrinks with each find and is shared by all segments and both searches below, so
  // the hover members end up describing the closest spot on the whole curve.
  float nearest = 5.0f;
  bool hit = false;
  for (std::size_t i = 0; i + 1 < mSorted.size(); ++i) {
    // The sorted copies are used only for their ids, which serve as indices into mKnots.knots.
    const std::int32_t a = mSorted[i].id, b = mSorted[i + 1].id;
    const AM_CubicSegment s = segmentBetweenKnots(a, b, true);
    const AM_Rect box{std::min(s.p0.x, s.p3.x), std::min(s.p0.y, s.p3.y) - 5.0f,
                      std::fabs(s.p3.x - s.p0.x), std::fabs(s.p3.y - s.p0.y) + 10.0f};
    SplineSegment seg;
    seg.setCubic(s);
    if (rectContainsPoint(box, point)) {
      AM_STD::debugPrintf("SplineBounds.pointInside( inPoint ) %d", std::int32_t(i));
      AM_STD::debugPrintf("Indices: %d %d", a, b);
      // Comparing at the pointer's own x suits flat stretches. On a steep stretch the curve at
      // that x can be many pixels above or below although the curve passes close by; the sampling
      // that follows covers that case.
      const float t = seg.findTForX(point.x, 0.0f);
      const float d = pixelDistance(seg.pointAt(t), point);
      if (d < nearest) {
        AM_STD::debugPrintf("dist < 5.f %d", std::int32_t(i));
        nearest = d, hit = true, mHoverA = a, mHoverB = b, mHoverT = t;
      }
    }
    // A vertical segment has a box without width, so the box is widened by 3 pixels on each side.
    // Then 64 points spread evenly over t are measured directly.
    if (rectContainsPoint({box.x - 3.0f, box.y, box.width + 6.0f, box.height}, point)) {
      AM_STD::debugPrintf("Vertical SplineBounds.pointInside( inPoint ) %d", std::int32_t(i));
      AM_STD::debugPrintf("Indices: %d %d", a, b);
      for (int j = 0; j <= 63; ++j) {
        const float t = float(j) / 63.0f;
        const float d = pixelDistance(seg.pointAt(t), point);
        if (d < nearest) {
          AM_STD::debugPrintf("vertical dist < 5.f %d t = %f", std::int32_t(i), double(t));
          nearest = d, hit = true, mHoverA = a, mHoverB = b, mHoverT = t;
        }
      }
    }
  }
  return hit ? kSegmentTool : kNone;
}

// --- mouse --------------------------------------------------------------------------------------

bool AM_UnorderedSplineEditor::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // The press position is stored before the menu branch because "new Point" later adds its knot at
  // mDownCurve, not at the place of the menu item.
  mDownWindow = mMouse = point;
  mDownCurve = screenToCurve(point, 0);
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (!mViewMan) return false;
    AM_IViewParts& v = *viewParts();
    const auto item = [&v](std::int32_t n, const char* text) {
      v.menus().addMenuItem(0, AM_MenuCommand::own(n), text, 0, 0, 0);
    };
    v.menus().beginMenu(this, point, 0);
    item(kNewPoint, "new Point");
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    // "delete selected" is left out: knots are not deleted.
    item(kCut, "cut curve");
    item(kVertical, "edit Vertical");
    item(kL, "edit L");
    item(kS, "edit S");
    item(kQuadric, "edit Quadric");
    item(kCubic, "edit Cubic");
    item(kHandles, "edit Handles");
    return v.menus().showMenu();
  }
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  const bool control = modifierHeld(modifiers, AM_Modifier::kControl);
  mDragMode = hitTest(point);
  if (mDragMode != kNone) {
    if (mDragMode == kKnot) {
      SplineKnot& k = mKnots.knots[mHitKnot];
      // Pressing an unselected knot selects it alone, or adds it when shift is held. Pressing a
      // selected knot without shift keeps the whole selection, so that a group can be dragged by
      // any of its knots.
      if (!k.selected) {
        if (!shift)
          for (std::int32_t i = 0; i < mKnots.count; ++i) mKnots.knots[i].selected = 0;
        k.selected = 1;
      } else if (shift) {
        k.selected = 0;
      }
    } else if (mDragMode == kSegmentTool) {
      applySegmentTool(mHoverA, mHoverB);
    }
    // Taken after the selection change and the segment tool, so that the first move of the drag
    // does not undo them.
    mAtMouseDown = mKnots;
    invalidate();
    return true;
  }
  // This zone reaches 8 pixels out, further than the 5 of hitTest, so a band can start just
  // outside the curve. A press beyond it only clears the selection and is reported as not handled.
  if (rectContainsPoint(grown(curveArea(), 8.0f), point)) {
    if (shift && control)
      mBandMode = kBandToggle;
    else if (shift)
      mBandMode = kBandSelect;
    else if (control)
      mBandMode = kBandDeselect;
    else {
      for (std::int32_t i = 0; i < mKnots.count; ++i) mKnots.knots[i].selected = 0;
      mBandMode = kBandSelect;
    }
    // The copy is made after the clearing above, so a plain band starts from an empty selection,
    // while the modifier bands build on the existing one.
    mAtMouseDown = mKnots;
    mDragMode = kRubberBand;
    return true;
  }
  for (std::int32_t i = 0; i < mKnots.count; ++i) mKnots.knots[i].selected = 0;
  invalidate();
  return false;
}

void AM_UnorderedSplineEditor::mouseDrag(const AM_Point& point, std::uint32_t) {
  mMouse = point;
  switch (mDragMode) {
    case kKnot: {
      // Restarting from the snapshot makes dx and dy the whole travel since the press. Nothing
      // adds up over many moves, and knots that were stopped at a limit regain their spacing when
      // the pointer comes back.
      mKnots = mAtMouseDown;
      const AM_Point at = screenToCurve(point, 0);
      const float dx = at.x - mDownCurve.x, dy = at.y - mDownCurve.y;
      if (dx != 0.0f || dy != 0.0f) moveSelectedKnots(dx, dy);
      break;
    }
    case kInHandle:
    case kOutHandle:
      // No snapshot is needed here: the handle is placed at the pointer itself, not moved by an
      // offset.
      setHandleFromPoint(point, mHitKnot, mDragMode == kOutHandle);
      break;
    case kSegmentTool: {
      mKnots = mAtMouseDown;
      // One pixel counts as 0.01, so 100 pixels cover the full 0 .. 1 range of a fraction.
      const float dx = (point.x - mDownWindow.x) * 0.01f, dy = (point.y - mDownWindow.y) * 0.01f;
      if (dx != 0.0f || dy != 0.0f) {
        AM_STD::debugPrintf("yay! %f %f", double(dx), double(dy));
        dragSegmentTool(dx, dy, mHoverA, mHoverB);
      }
      break;
    }
    case kRubberBand: {
      // Restoring the selection first makes the result depend on the present band only. Without
      // it, a toggle band would flip its knots again on every move.
      mKnots = mAtMouseDown;
      AM_Rect band{std::min(mDownWindow.x, point.x), std::min(mDownWindow.y, point.y),
                   std::fabs(point.x - mDownWindow.x), std::fabs(point.y - mDownWindow.y)};
      intersectRect(band, curveArea());
      // Window y grows downward and curve y upward, so the band's bottom left corner gives the
      // lowest values and its top right corner the highest.
      const AM_Point a = screenToCurve({band.x, band.y + band.height}, 0);
      const AM_Point b = screenToCurve({band.x + band.width, band.y}, 0);
      for (std::int32_t i = 0; i < mKnots.count; ++i) {
        SplineKnot& k = mKnots.knots[i];
        if (k.x < a.x || k.x > b.x || k.y < a.y || k.y > b.y) continue;
        k.selected = mBandMode == kBandSelect ? 1 : (mBandMode == kBandToggle ? !k.selected : 0);
      }
      break;
    }
    default:
      return;
  }
  invalidate();
}

void AM_UnorderedSplineEditor::mouseUp(const AM_Point&, std::uint32_t) {
  // Clearing the pair removes the highlight in drawCurve, and the index checks of the segment
  // tools reject -1.
  if (mDragMode == kSegmentTool) mHoverA = mHoverB = -1;
  mDragMode = kNone;
  invalidate();
}

bool AM_UnorderedSplineEditor::mouseWheel(float amount, std::uint32_t) {
  const float span = mZoomEnd - mZoomStart;
  // Zooming out adds half the span at each end, which doubles it until an end meets 0 or 1.
  if (amount < 0.0f) {
    const float h = span / 2.0f;
    mZoomEnd = std::min(mZoomEnd + h, 1.0f);
    mZoomStart = std::max(mZoomStart - h, 0.0f);
  } else {
    const AM_Point mouse = mViewMan ? viewParts()->input().getMousePosition() : mMouse;
    float p = mBounds.width > 0 ? (mouse.x - mBounds.x) / mBounds.width : 0.5f;
    // In the outer tenths the pointer snaps to the edge, so that end of the range stays put while
    // the other moves in.
    if (p < 0.1f) p = 0.0f;
    if (p > 0.9f) p = 1.0f;
    // The eased position is averaged with the plain one, which draws the zoom centre slightly
    // toward the nearer edge. Each step removes a quarter of the span: over 0 .. 1 with p = 0.25,
    // e is 0.125 and m 0.1875, giving about 0.047 .. 0.797.
    const float e = p < 0.5f ? (2 * p) * (2 * p) / 2 : 1 - (2 * (1 - p)) * (2 * (1 - p)) / 2;
    const float m = (p + e) / 2;
    mZoomStart += m * span / 4;
    mZoomEnd -= (1 - m) * span / 4;
  }
  if (AM_View_RangeSlider* slider = rangeSlider())
    slider->setRange(mZoomStart, mZoomEnd, static_cast<iRangeSliderClient*>(this));
  invalidate();
  return true;
}

// Takes the slider's range as it comes and does not call the slider back, so the two cannot keep
// triggering each other.
void AM_UnorderedSplineEditor::rangeChanged(float low, float high) {
  mZoomStart = low;
  mZoomEnd = high;
  invalidate();
}

// --- editing ------------------------------------------------------------------------------------

void AM_UnorderedSplineEditor::moveSelectedKnots(float dx, float dy) {
  const std::int32_t last = mKnots.lastIndex();
  if (last < 0) return;
  const float left = mKnots.knots[0].x, right = mKnots.knots[last].x;
  for (std::int32_t i = 0; i <= last; ++i) {
    SplineKnot& k = mKnots.knots[i];
    if (!k.selected) continue;
    // The end knots move in y only, which keeps the curve's extent. The others may pass their
    // neighbours, since drawing and segment hit tests sort by x, but they stay between the two
    // ends.
    if (i != 0 && i != last) k.x = std::clamp(k.x + dx, left, right);
    k.y = unit(k.y + dy);
  }
}

void AM_UnorderedSplineEditor::addKnotAt(const AM_Point& p) {
  SplineKnot k;
  k.x = std::clamp(p.x, 0.0f, mKnots.length());
  k.y = unit(p.y);
  // Fractions of 0.5 put the new knot's own handles at the centre of the boxes it forms with its
  // neighbours.
  k.inX = k.inY = k.outX = k.outY = 0.5f;
  mKnots.addKnot(k);
}

// Runs once at the press, before the snapshot. Vertical, Cubic and Handles have no step here and
// fall to the default.
void AM_UnorderedSplineEditor::applySegmentTool(std::int32_t ia, std::int32_t ib) {
  if (ia < 0 || ib < 0 || ia >= mKnots.count || ib >= mKnots.count) return;
  SplineKnot& a = mKnots.knots[ia];
  SplineKnot& b = mKnots.knots[ib];
  switch (mTool) {
    case kCut: {
      AM_CubicSegment first, second;
      // The split happens in window coordinates at the hovered t, and each half is measured
      // against its own box. The outer controls go to the old knots and the two inner ones to the
      // new knot. Both old knots are written before addKnot, so a and b are not used once the
      // container has changed.
      splitCubicBezierAt(segmentBetweenKnots(ia, ib, true), mHoverT, first, second);
      const Fractions f1 = normalise(first), f2 = normalise(second);
      a.outX = f1.c1.x, a.outY = f1.c1.y;
      b.inX = f2.c2.x, b.inY = f2.c2.y;
      SplineKnot k;
      const AM_Point at = screenToCurve(first.p3, 0);
      k.x = at.x, k.y = at.y;
      k.inX = f1.c2.x, k.inY = f1.c2.y;
      k.outX = f2.c1.x, k.outY = f2.c1.y;
      mKnots.addKnot(k);
      invalidate();
      break;
    }
    case kL: {
      // Moves both controls to one point on the diagonal where x + y = 1. With both at (0.1, 0.7),
      // c = (0.1 + 1 - 0.7) / 2 = 0.2 and they meet at (0.2, 0.8).
      const float c = ((b.inX + a.outX) / 2 + 1 - (a.outY + b.inY) / 2) / 2;
      b.inX = a.outX = c;
      b.inY = a.outY = 1 - c;
      break;
    }
    case kS: {
      // The two controls become each other's mirror image with x and y swapped: out (0.8, 0) and
      // in (0.4, 1) give u = 0.9 and v = 0.2, so out is (0.9, 0.2) and in (0.2, 0.9).
      const float u = (b.inY + a.outX) / 2, v = (b.inX + a.outY) / 2;
      a.outX = u, a.outY = v;
      b.inX = v, b.inY = u;
      break;
    }
    case kQuadric:
      b.inX = a.outX = (a.outX + b.inX) / 2;
      b.inY = a.outY = (b.inY + a.outY) / 2;
      mQuadricControl = segmentBetweenKnots(ia, ib, true).c1;
      break;
    default:
      break;
  }
}

void AM_UnorderedSplineEditor::dragSegmentTool(float /*dx*/, float dy, std::int32_t ia,
                                               std::int32_t ib) {
  if (ia < 0 || ib < 0 || ia >= mKnots.count || ib >= mKnots.count) return;
  SplineKnot& a = mKnots.knots[ia];
  SplineKnot& b = mKnots.knots[ib];
  switch (mTool) {
    case kVertical: {
      // Uses the travel in curve units instead of the scaled dy, so the segment keeps up with the
      // pointer at any zoom. Each end is limited on its own, so the slope changes once one of them
      // reaches 0 or 1.
      const float travel = screenToCurve(mMouse, 0).y - mDownCurve.y;
      a.y = unit(a.y + travel);
      b.y = unit(b.y + travel);
      break;
    }
    case kL: {
      // A larger f lowers a rising segment but lifts a falling one, so the sign of dy depends on
      // the direction. That way the curve bends toward the pointer in both cases.
      const float f = unit(a.y > b.y ? a.outX - dy : a.outX + dy);
      AM_STD::debugPrintf("curve_Tool_Simple_L %f -> %d %d", double(f), ia, ib);
      b.inX = a.outX = f;
      b.inY = a.outY = 1 - f;
      break;
    }
    case kS: {
      // Out (h, 1 - h) and in (1 - h, h) lie opposite each other about the centre of the box, so a
      // single value drives both bends.
      const float h = unit(a.outX + dy);
      a.outX = h, a.outY = 1 - h;
      b.inX = 1 - h, b.inY = h;
      break;
    }
    case kQuadric:
    case kCubic: {
      AM_CubicSegment s = segmentBetweenKnots(ia, ib, true);
      // Quadric shifts the midpoint of the two controls by the pointer's travel, so the shared
      // control does not jump to the pointer when the drag starts.
      AM_Point common = mMouse;  // the Cubic tool: where the mouse is, in window coordinates
      if (mTool == kQuadric)
        common = {(s.c1.x + s.c2.x) / 2 + (mMouse.x - mDownWindow.x),
                  (s.c1.y + s.c2.y) / 2 + (mMouse.y - mDownWindow.y)};
      s.c1 = s.c2 = common;
      const AM_Point f = normalise(s).c1;
      if (mTool == kQuadric) {
        a.outX = b.inX = f.x;
        a.outY = b.inY = f.y;
      } else {
        // The end nearer the grabbed spot follows more. At mHoverT = 0.25, the outgoing handle of
        // a covers 75% of the way to the pointer and the incoming handle of b 25%.
        const float w = 1 - mHoverT, t = mHoverT;
        a.outX = unit(a.outX + (f.x - a.outX) * w);
        a.outY = unit(a.outY + (f.y - a.outY) * w);
        b.inX = unit(b.inX + (f.x - b.inX) * t);
        b.inY = unit(b.inY + (f.y - b.inY) * t);
      }
      break;
    }
    case kHandles:
      AM_STD::debugPrintf("handles not implemented yet");
      break;
    default:
      break;
  }
}

// --- menus and the palette ----------------------------------------------------------------------

bool AM_UnorderedSplineEditor::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                      std::int32_t chosen,
                                                      const AM_ViewMenuItem* item) {
  if (!item) return true;
  const std::int32_t own = AM_CurveParts::ownCommand(ownerTag, item);
  if (own == kNewPoint) {
    addKnotAt(mDownCurve);
  } else if (own >= kCut && own <= kHandles) {
    mTool = own;
    mHandlesShown = own == kHandles;
    if (AM_View_Palette* p = palette()) p->rebuildEntries();
  } else if (own != kDeleteSelected) {  // knots are not deleted: that item only repaints
    return AM_SplineEditor::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  invalidate();
  return true;
}

void AM_UnorderedSplineEditor::updatePaletteStates() {
  const std::int32_t tools[4] = {kCut, kL, kS, kQuadric};
  for (int i = 0; i < 5; ++i) {
    // Vertical, Cubic and Handles have no tool entry, so none of the first four is lit while one
    // of them is the current tool.
    mEntries[i].shown = mEntries[i].secondFlag = 1;
    mEntries[i].on = i < 4 ? mTool == tools[i] : mHandlesShown;
  }
}

// The on flags are refreshed at each request. The pointer leads into this object and is valid only
// as long as the editor lives.
const PaletteEntry* AM_UnorderedSplineEditor::getPaletteEntries() {
  updatePaletteStates();
  return mEntries;
}

void AM_UnorderedSplineEditor::paletteEntryClicked(std::int32_t identifier, bool newState) {
  // Switching a tool entry off does not change mTool; the rebuild at the end then shows that entry
  // as on again. The handle switch works both ways and leaves the tool alone.
  if (newState) {
    if (identifier == 'L') mTool = kL;
    if (identifier == 'Q') mTool = kQuadric;
    if (identifier == 'S') mTool = kS;
    if (identifier == kCutId) mTool = kCut;
  }
  if (identifier == kHandlesId) {
    mHandlesShown = newState;
    invalidate();
  }
  if (AM_View_Palette* p = palette()) p->rebuildEntries();
}

// --- drawing ------------------------------------------------------------------------------------

void AM_UnorderedSplineEditor::draw(AM_Context* context) {
  if (!context) return;
  if (AM_Graphic* g = getGraphic(0)) g->paint(context, mBounds, 1.0f);
  paintBackdrop(context, mBounds, getColour(kUnoBackgroundSlot), getColour(kUnoBorderSlot), 1.0f);
  drawCurve(context);
  drawKnots(context);
  if (mDragMode == kRubberBand) {
    AM_Rect band{std::min(mDownWindow.x, mMouse.x), std::min(mDownWindow.y, mMouse.y),
                 std::fabs(mMouse.x - mDownWindow.x), std::fabs(mMouse.y - mDownWindow.y)};
    intersectRect(band, mBounds);
    if (AM_Colour* c = getColour(kUnoSelectRectSlot))
      context->setPaintColour(c);
    else
      context->setPaintRGBA(0.0f, 0.7f, 0.3f, 0.2f);
    context->fillRect(band);
  }
}

// Reads mSorted, so the caller must have sorted it for the current knots, as both drawing methods
// do first.
std::int32_t AM_UnorderedSplineEditor::visibleKnots(float length, const AM_Rect& area) const {
  std::int32_t visible = 0;
  for (const SplineKnot& k : mSorted) {
    const float x = curveToScreen({k.x, k.y}, length).x;
    if (x >= area.x && x <= area.x + area.width) ++visible;
  }
  return visible;
}

void AM_UnorderedSplineEditor::drawCurve(AM_Context* context) {
  mKnots.sortedByX(mSorted);
  const AM_Rect area = curveArea();
  const float length = mKnots.length();
  // Crowded: runs of one colour joined into one polyline, one stroke each.
  const bool crowded = SplineDrawing::crowded(visibleKnots(length, area), area, mDotRadius);
  AM_Colour* runColour = nullptr;
  const auto strokeRun = [&] {
    if (context && mScratch.size() >= 2) {
      if (runColour) context->setPaintColour(runColour);
      context->strokePolyline(mScratch.data(), std::int32_t(mScratch.size()), mLineWidth, false);
    }
    mScratch.clear();
  };
  mScratch.clear();
  for (std::size_t i = 0; i + 1 < mSorted.size(); ++i) {
    const SplineKnot &a = mSorted[i], &b = mSorted[i + 1];
    AM_Colour* colour = nullptr;
    // The pair is compared both ways round, so the highlight does not depend on which of the two
    // knots now comes first in x.
    if ((a.id == mHoverA && b.id == mHoverB) || (a.id == mHoverB && b.id == mHoverA))
      colour = colourOr(kUnoLineHiliteSlot, "white");
    else if (a.selected && b.selected)
      colour = colourOr(kUnoLineSelectSlot, "orange");
    else
      colour = colourOr(kUnoLineSlot, "green");
    SplineSegment s;
    s.setCubic(segmentBetween(a, b, true, length));
    if (!crowded) {
      if (colour) context->setPaintColour(colour);
      SplineDrawing::strokeSegment(context, s, area, mLineWidth, mScratch);
      continue;
    }
    // The finished run has to be stroked before runColour changes, as strokeRun paints with the
    // old colour. The call after the loop draws the last run, which no colour change ends.
    if (colour != runColour) strokeRun();
    runColour = colour;
    SplineDrawing::appendSegment(s, area, mScratch);
  }
  if (crowded) strokeRun();
}

void AM_UnorderedSplineEditor::drawKnots(AM_Context* context) {
  mKnots.sortedByX(mSorted);
  const AM_Rect area = curveArea();
  const float length = mKnots.length();
  const bool crowded = SplineDrawing::crowded(visibleKnots(length, area), area, mDotRadius);
  for (std::size_t i = 0; i < mSorted.size(); ++i) {
    const SplineKnot& k = mSorted[i];
    const AM_Point at = curveToScreen({k.x, k.y}, length);
    // A knot outside the visible range is skipped together with its handles, even if a handle
    // would reach into the area.
    if (at.x < area.x || at.x > area.x + area.width) continue;
    const bool admitted = mHandleFilter == 0 || (mHandleFilter == 1 && k.selected);
    if (mHandlesShown && admitted) {
      AM_Colour* handleColour = colourOr(kUnoKnotsSlot, "trans white");
      if (handleColour && !crowded) context->setPaintColour(handleColour);
      const auto handle = [&](const SplineKnot& from, const SplineKnot& to, bool outgoing) {
        const AM_CubicSegment s = segmentBetween(from, to, true, length);
        if (s.p3.x == s.p0.x || s.p3.y == s.p0.y) return;  // no extent: nothing to show
        const AM_Point h = outgoing ? s.c1 : s.c2;
        if (crowded) {
          SplineDrawing::ShapeBatch& batch = mHandleBatches.forColour(context, handleColour);
          batch.addLine(at, h, mLineWidth / 2.0f);
          batch.addRing(h, mDotRadius, 1.0f);
          return;
        }
        context->drawLine(at, h, mLineWidth / 2.0f);
        context->strokeCircle(h, mDotRadius, 1.0f);
      };
      // The outermost knots in x order have a neighbour on one side only, so each shows a single
      // handle.
      if (i > 0) handle(mSorted[i - 1], k, false);
      if (i + 1 < mSorted.size()) handle(k, mSorted[i + 1], true);
    }
    AM_Colour* c =
        k.selected ? colourOr(kUnoDotSelectSlot, "orange") : colourOr(kUnoDotSlot, "green");
    if (crowded) {
      mDotBatches.forColour(context, c).addDisc(at, mDotRadius);
      continue;
    }
    if (c) context->setPaintColour(c);
    context->fillCircle(at, mDotRadius);
  }
  // The handles lie under every dot.
  mHandleBatches.fill(context);
  mDotBatches.fill(context);
}
