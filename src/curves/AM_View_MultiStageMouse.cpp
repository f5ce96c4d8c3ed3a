// The multi-stage envelope editor's gestures: the press picks what a drag does (move a point,
// paint levels, bend a curve, pan and zoom, erase points, move a loop marker), every drag event
// changes the envelope and sends it, the release ends the gesture.
#include <algorithm>
#include <cmath>

#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Modifiers.h"
#include "AM_View_MultiStage.h"

namespace {

float snappedToDivisions(float value, float divisions, float top) {
  return std::min(top, std::trunc(divisions * value + 0.5f) / divisions);
}

}  // namespace

// Returns true on the paths that set mDragMode, false when the press is finished at once. The
// tests run from the icons over the loop strip, points and curves to the empty area, and a press
// that misses in one falls through to the next.
bool AM_View_MultiStage::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mLast = point;
  // Forgets the previous gesture's last position, or a first drag event at that same place would
  // be dropped as a repeat.
  mHasLastDrag = false;
  mMoved = false;
  const bool right = modifierHeld(modifiers, AM_Modifier::kContextClick);
  const bool control = modifierHeld(modifiers, AM_Modifier::kControl);
  const bool alt = modifierHeld(modifiers, AM_Modifier::kAlt);
  const AM_Rect& b = mBounds;
  const AM_Rect a = graphArea();
  // Without a graph area there is nothing to point at.
  const bool hasGraph = a.width > 0.0f && a.height > 0.0f;

  if (point.y > b.y + b.height - 14.0f) {
    for (std::int32_t i = 0; i < 3; ++i) {
      const AM_Rect icon = iconRect(i);
      if (!(icon.width > 0.0f && rectContainsPoint(icon, point))) continue;
      if (i != mEditMode) {
        mEditMode = i;
        storeModeAndCommit();
      }
      return false;
    }
  }
  const MultiStageEnvelope& e = current();
  const MultiStageView v = view();
  if (point.y < b.y + 10.0f && hasGraph) {
    const float s = v.toScreen(e.points[e.loopStart].x, 0.0f).x;
    const float end = v.toScreen(e.points[e.loopEnd].x, 0.0f).x;
    bool marker = true;
    // The grab zones are shifted 3 outwards from each marker. With both on one point at x = 100, a
    // press at 96 takes the start, while 103 and 108 take the end.
    if (std::fabs(s - 3.0f - point.x) < 8.0f)
      mDragMode = e.loopStart == e.loopEnd && point.x > s ? kMoveLoopEnd : kMoveLoopStart;
    else if (std::fabs(end + 3.0f - point.x) < 8.0f)
      mDragMode = kMoveLoopEnd;
    else
      marker = false;
    if (marker) {
      invalidate();
      return true;
    }
  }
  // Points are tested before curves because a curve runs through its end points and would
  // otherwise take their presses.
  const std::int32_t k = hasGraph ? hitTestPoint(point) : -1;
  if (k >= 0) {
    mHoveredPoint = k;
    if (right) {
      // The menu's press is no gesture: its command makes its own undo step.
      showPointMenu(point, k);
      return false;
    }
    if (alt) {
      mHoveredPoint = -1;
      // The last remaining segment keeps both its end points.
      if (e.numSegments < 2) return false;
      removePoint(k);
      commit();
      mDragMode = kErasePoints;
      return true;
    }
    // Read once at the press; mouseDrag ignores its modifiers, so Shift pressed or released later
    // changes nothing.
    mNoSnapping = modifierHeld(modifiers, AM_Modifier::kShift);
    // Control swaps the two gestures: modes 0 and 1 move a point and paint with Control, mode 2
    // the reverse.
    if (control)
      mDragMode = mEditMode < 2 ? kPaintLevels : kMovePoint;
    else
      mDragMode = mEditMode < 2 ? kMovePoint : kPaintLevels;
    invalidate();
    return true;
  }
  mHoveredPoint = -1;
  if (alt) {
    if (hasGraph && e.numSegments < MultiStageEnvelope::kMaxSegments) {
      insertPoint(v.unitsAt(point.x), v.levelAt(point.y));
      commit();
    }
    return false;
  }
  const std::int32_t j = hasGraph ? hitTestSegment(point) : -1;
  if (j >= 0) {
    mHoveredSegment = j;
    mDragMode = kBend;
    MultiStagePoint& p = edited().points[j];
    // A bend starts along one axis: the weaker component is cleared, the horizontal one on a tie,
    // and the sums in mBendH and mBendV go on from what is left.
    if (std::fabs(p.horizontal) <= std::fabs(p.vertical))
      p.horizontal = 0.0f;
    else
      p.vertical = 0.0f;
    mBendH = p.horizontal;
    mBendV = p.vertical;
    mBendAll = control;
    invalidate();
    return true;
  }
  if (!right) {
    mDragMode = kPanZoom;
    return true;
  }
  showEnvelopeMenu(point);
  return false;
}

void AM_View_MultiStage::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mHasLastDrag && point.x == mLastDrag.x && point.y == mLastDrag.y) return;
  mLastDrag = point;
  mHasLastDrag = true;
  dragTo(point, true);
}

// Applies one mouse position to the envelope or view, using the motion since mLast: dx is positive
// to the left, dy upwards. With commitEach false the envelope changes but is not sent.
void AM_View_MultiStage::dragTo(const AM_Point& point, bool commitEach) {
  const float dx = mLast.x - point.x, dy = mLast.y - point.y;
  const AM_Rect a = graphArea();
  const MultiStageView v = view();
  MultiStageEnvelope& e = edited();
  const std::int32_t n = e.numSegments;
  const bool hasGraph = a.width > 0.0f && a.height > 0.0f;
  const auto send = [&] {
    if (commitEach) commit();
  };
  // Without a graph area no gesture runs, which also keeps the divisions by its width and height
  // from meeting zero.
  switch (hasGraph ? mDragMode : kNoDrag) {
    case kMovePoint: {
      const std::int32_t d = mHoveredPoint;
      if (d < 0 || d > n) break;
      MultiStagePoint& p = e.points[d];
      float level = std::clamp((a.height - (point.y + mGrab.y - a.y)) / a.height, 0.0f, 1.0f);
      // Held between the neighbours: point 0 at 0, the last at 128 at most, and in edit modes 0
      // and 2 no point past the next (in mode 1 the later points move along).
      const float low = d == 0 ? 0.0f : e.points[d - 1].x;
      const float high =
          d == n || mEditMode == 1 ? MultiStageEnvelope::kMaxUnits : e.points[d + 1].x;
      // The clamp needs low <= high, so the points must stay ordered by x.
      const auto hold = [&](float x) { return d == 0 ? 0.0f : std::clamp(x, low, high); };
      float x = hold(v.unitsAt(point.x + mGrab.x));
      if (x == p.x && level == p.y) break;
      if (x > mOffset + mRange)
        mOffset = x - mRange;
      else if (x < mOffset)
        mOffset = x;
      // Snapping can round past a neighbour, so the result is held again: with the next point at
      // 1.6 and one division per unit, 1.55 rounds to 2 and is held at 1.6.
      if (!mNoSnapping) {
        if (mUnitSnap > 0.0f)
          x = hold(snappedToDivisions(x, mUnitSnap, MultiStageEnvelope::kMaxUnits));
        if (mValueSnap > 0.0f) level = snappedToDivisions(level, mValueSnap, 1.0f);
      }
      // Must run before p.x is replaced, as the shift is measured from the old value. Points that
      // reach 128 pile up there and do not regain their spacing when dragged back.
      if (mEditMode == 1)
        for (std::int32_t i = d + 1; i <= n; ++i)
          e.points[i].x = std::min(MultiStageEnvelope::kMaxUnits, e.points[i].x + (x - p.x));
      p.x = x;
      p.y = level;
      send();
      break;
    }
    case kPanZoom: {
      const float w = a.width;
      // Four units of vertical motion make one step of 0.25 in range: dy = 10 gives trunc(2.5) *
      // 0.25 = 0.5. The clamp below then reduces z to the change the limits allow.
      float z = std::trunc(dy * 0.25f) * 0.25f;
      z = std::clamp(mZoomRange + z, 1.0f, MultiStageEnvelope::kMaxUnits) - mZoomRange;
      if (z != 0.0f) {
        mZoomRange += z;
        // Shifts the offset by the mouse's share of the width, so the position under the mouse
        // stays put: a quarter across, z = 0.5 moves it by -0.125.
        mZoomOffset += (a.x - point.x) * z / w;
        // Small vertical motions add up until they make a step.
        mLast.y = point.y;
      }
      mZoomOffset += mZoomRange * dx / w;
      mZoomOffset = std::clamp(mZoomOffset, 0.0f, MultiStageEnvelope::kMaxUnits - mZoomRange);
      mLast.x = point.x;
      setZoom(mZoomRange, mZoomOffset);
      invalidate();
      // Returns past the final mLast = point, which would discard the vertical motion still adding
      // up.
      return;
    }
    case kBend: {
      const std::int32_t j = mHoveredSegment;
      if (j < 0 || j >= n || dy == 0.0f) break;
      // The sums are not clamped, only the values taken from them: after an overshoot to 1.5 the
      // mouse must come back by 50 before the curve changes.
      mBendH += dx * 0.01f;
      mBendV += dy * 0.01f;
      const float h = std::clamp(mBendH, -1.0f, 1.0f), vv = std::clamp(mBendV, -1.0f, 1.0f);
      for (std::int32_t i = mBendAll ? 0 : j; i < (mBendAll ? n : j + 1); ++i) {
        e.points[i].horizontal = h;
        e.points[i].vertical = vv;
      }
      mMoved = true;
      send();
      break;
    }
    case kPaintLevels: {
      const float level = std::clamp((a.height - (point.y - a.y)) / a.height, 0.0f, 1.0f);
      std::int32_t target = -1;
      // The search goes on after a match, so of several points within 6 of the mouse the last one
      // is painted.
      for (std::int32_t i = 0; i <= n; ++i)
        if (std::fabs(v.toScreen(e.points[i].x, 0.0f).x - point.x) <= 6.0f) target = i;
      if (target < 0 || e.points[target].y == level) break;
      e.points[target].y = level;
      send();
      break;
    }
    case kErasePoints: {
      const std::int32_t k = hitTestPoint(point);
      if (k >= 0 && ::removePoint(e, k)) send();
      break;
    }
    case kMoveLoopStart:
    case kMoveLoopEnd: {
      const float u = v.unitsAt(point.x);
      const bool start = mDragMode == kMoveLoopStart;
      std::int32_t found = -1;
      // The search ranges keep loopStart <= loopEnd. With points at 0, 1, 2, 3, the start at 0 and
      // the end at 3, moving left to 1.5 puts the end on point 2.
      if (dx > 0.0f) {
        // Moving left: the first point right of the mouse.
        for (std::int32_t i = start ? 0 : e.loopStart; i < (start ? e.loopStart : e.loopEnd); ++i)
          if (e.points[i].x > u) {
            found = i;
            break;
          }
      } else if (dx < 0.0f) {
        // Moving right: the last point left of the mouse.
        for (std::int32_t i = start ? e.loopEnd : n; i > (start ? e.loopStart : e.loopEnd); --i)
          if (e.points[i].x < u) {
            found = i;
            break;
          }
      }
      std::int32_t& marker = start ? e.loopStart : e.loopEnd;
      if (found < 0 || found == marker) break;
      marker = found;
      send();
      break;
    }
    default:
      break;
  }
  mLast = point;
}

void AM_View_MultiStage::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  mHoveredPoint = -1;
  AM_STD::debugPrintf("void AM_View_MultiStage::mouseUp ( AM_Point *inPoint )");
  AM_STD::debugPrintf("mode %d", mDragMode);
  AM_STD::debugPrintf("didMouse %d", mMoved ? 1 : 0);
  MultiStageEnvelope& e = edited();
  const std::int32_t j = mHoveredSegment;
  if (mDragMode == kBend && !mMoved && j >= 0 && j < e.numSegments) {
    // A click on a curve straightens it (with Control every curve).
    for (std::int32_t i = mBendAll ? 0 : j; i < (mBendAll ? e.numSegments : j + 1); ++i)
      e.points[i].horizontal = e.points[i].vertical = 0.0f;
  }
  mHoveredSegment = -1;
  // Sent on every release, also when no drag event changed anything.
  commit();
  mDragMode = kNoDrag;
}
