// The multi-point wave editor's gestures: drawing samples in table mode; selecting, moving,
// bending, inserting and removing points in the curve modes.
#include <algorithm>
#include <cmath>

#include "AM_ControlGeometry.h"
#include "AM_Modifiers.h"
#include "AM_NearestPoint.h"
#include "AM_View_MultiOrder.h"
#include "AM_View_Multipoint.h"

namespace {

namespace MW = AM_MultipointWaves;

bool multipointHeld(std::uint32_t modifiers, AM_Modifier m) { return modifierHeld(modifiers, m); }

}  // namespace

AM_Point AM_View_Multipoint::pointPosition(std::int32_t i) const {
  return screenPoint(mCurrentWave, i);
}

// Maps a stored point into mArea: x runs 0..1 from left to right and y runs -1..1 from top to
// bottom, so y 0.5 in an area at 10 with height 100 lands on 85. Index pointCount() is not stored;
// it stands for the right end of the wave.
AM_Point AM_View_Multipoint::screenPoint(std::int32_t wave, std::int32_t i) const {
  const AM_Rect& a = mArea;
  const std::int32_t n = pointCount();
  if (i >= n) {
    // The end of the wave: point 0's value, or the bottom edge of an open curve.
    const float y = mMode == kOpen ? a.y + a.height : a.y + a.height * (mCurves.y[wave][0] + 1) / 2;
    return {a.x + a.width, y};
  }
  return {a.x + mCurves.x[wave][i] * a.width, a.y + a.height * (mCurves.y[wave][i] + 1.0f) / 2.0f};
}

// Looks at pointCount() + 1 positions, so the result can be pointCount() itself and callers must
// map it before indexing an array. The limit is a squared distance: 59 is about 7.7 pixels. A
// negative result means that no position is near enough.
std::int32_t AM_View_Multipoint::hitTestPoint(const AM_Point& pointer) const {
  return nearestPoint(
      pointCount() + 1, [&](std::int32_t i) { return squaredDistance(pointPosition(i), pointer); },
      59.0f, AM_PointPick::kNearerThanRadius);
}

// Table values run opposite to curve values: the top of the area is 1 and the bottom -1. With the
// area at 10 and height 100, y 35 gives (60 - 35) / 50 = 0.5. An area without height gives 0.
float AM_View_Multipoint::tableValueAt(float y) const {
  if (mDragMode == kEraseSamples) return 0.0f;
  const float half = mArea.height / 2.0f;
  const float v = half > 0.0f ? (mArea.y + half - y) / half : 0.0f;
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

bool AM_View_Multipoint::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mArea = curveArea();
  mPress = mLast = point;
  mGesture = false;
  mRubberBand = false;
  if (!curveMode()) {
    mLastSample = -1;
    if (multipointHeld(modifiers, AM_Modifier::kContextClick)) return showTableMenu(point);
    pressTable(point, modifiers);
    return true;
  }
  return pressCurve(point, modifiers);
}

void AM_View_Multipoint::pressTable(const AM_Point& point, std::uint32_t modifiers) {
  // Set before the area test, so a press outside the samples still starts a gesture and drawing
  // begins once the drag reaches them. mLastSample is then still -1 and nothing is filled in
  // behind the first sample.
  mGesture = true;
  mDragMode = multipointHeld(modifiers, AM_Modifier::kAlt)       ? kEraseSamples
              : multipointHeld(modifiers, AM_Modifier::kControl) ? kLineSamples
                                                                 : kDrawSamples;
  const AM_Rect& a = mArea;
  if (!(a.width > 0.0f && rectContainsPoint(a, point))) return;
  const auto i = std::int32_t((point.x - a.x) * 127.0f / a.width);
  if (i < 0 || i > 127) return;
  mTables.w[mCurrentWave][i] = tableValueAt(point.y);
  mLastSample = i;
  sendTables();
}

// Returns true when a drag gesture starts (rubber band or points). Insert, remove and the Shift
// toggle are finished at the press and return false; the menu branch returns the menu's own
// result.
bool AM_View_Multipoint::pressCurve(const AM_Point& point, std::uint32_t modifiers) {
  const std::int32_t n = pointCount();
  const std::int32_t hit = hitTestPoint(point);
  // The end position stands for point 0 (the selection has one flag per point).
  const std::int32_t flag = hit >= n ? 0 : hit;
  mDragMode = kMove;
  if (multipointHeld(modifiers, AM_Modifier::kContextClick)) {
    const bool alt = multipointHeld(modifiers, AM_Modifier::kAlt);
    if (hit < 0 && alt && n < MultipointCurves::kPoints && mArea.width > 0.0f &&
        mArea.height > 0.0f) {
      // The reverse of screenPoint(): a click at three quarters of the height becomes 2 * 0.75 - 1
      // = 0.5. Both sizes are divisors here, hence the checks above.
      MW::insertPoint(mCurves, mCurrentWave, mMode == kClosed, (point.x - mArea.x) / mArea.width,
                      2.0f * (point.y - mArea.y) / mArea.height - 1.0f, mSelection);
      recountSelection();
      sendCurves();
      tellClientAll();
      return false;
    }
    if (hit >= 1 && alt && n > MultipointCurves::kMinPoints) {
      MW::removePoint(mCurves, std::min(hit, n - 1), mSelection);
      recountSelection();
      tellClientAll();
      sendCurves();
      return false;
    }
    return showCurveMenu(point, hit);
  }
  if (hit < 0) {
    if (!multipointHeld(modifiers, AM_Modifier::kShift)) {
      std::fill(std::begin(mSelection), std::end(mSelection), 0);
      mSelectedCount = 0;
    }
    mRubberBand = true;
    mRubber = {point.x, point.y, 0.0f, 0.0f};
    mGesture = true;
    invalidate();
    return true;
  }
  if (multipointHeld(modifiers, AM_Modifier::kShift)) {
    mSelection[flag] = !mSelection[flag];
    recountSelection();
    invalidate();
    return false;
  }
  // Pressing a point that is already selected keeps the whole selection, so a group can be dragged
  // by one of its members.
  if (!mSelection[flag]) {
    std::fill(std::begin(mSelection), std::end(mSelection), 0);
    mSelection[flag] = 1;
    mSelectedCount = 1;
  }
  if (multipointHeld(modifiers, AM_Modifier::kControl)) mDragMode |= kBendIn;
  if (multipointHeld(modifiers, AM_Modifier::kAlt)) mDragMode |= kBendOut;
  // Finds how far the selection can move before its first point meets an edge. Selected points at
  // x 0.25 and 0.75 leave 0.25 either way. The vertical limits are in value units, two of which
  // span the height, so they are halved when turned into pixels for mPointerRange.
  float right = 1.0f, left = -1.0f, down = 2.0f, up = -2.0f;
  const auto& X = mCurves.x[mCurrentWave];
  const auto& Y = mCurves.y[mCurrentWave];
  for (std::int32_t i = 0; i < n; ++i) {
    if (!mSelection[i]) continue;
    if (i != 0) {  // point 0 never moves sideways, so it does not limit the others
      right = std::min(right, 1.0f - X[i]);
      left = std::max(left, -X[i]);
    }
    down = std::min(down, 2.0f - (Y[i] + 1.0f));
    up = std::max(up, -(Y[i] + 1.0f));
  }
  mPointerRange = {point.x + left * mArea.width, point.y + up / 2.0f * mArea.height,
                   (right - left) * mArea.width, (down - up) / 2.0f * mArea.height};
  mGesture = true;
  invalidate();
  return true;
}

void AM_View_Multipoint::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mGesture) return;
  if (point.x == mLast.x && point.y == mLast.y && !mRubberBand) return;
  mLast = point;
  dragTo(point, true);
}

void AM_View_Multipoint::dragTo(const AM_Point& point, bool send) {
  if (!curveMode()) {
    if (dragTable(point) && send) sendTables();
    return;
  }
  if (mRubberBand) {
    mRubber = {std::min(mPress.x, point.x) - 1.0f, std::min(mPress.y, point.y) - 1.0f,
               std::fabs(mPress.x - point.x) + 2.0f, std::fabs(mPress.y - point.y) + 2.0f};
    invalidate();
    return;
  }
  dragCurve(point);
  if (send) sendCurves();
}

bool AM_View_Multipoint::dragTable(const AM_Point& point) {
  const AM_Rect& a = mArea;
  // Left of the samples is no sample: the index would round toward the first.
  if (!(a.width > 0.0f) || !(point.x >= a.x)) return false;
  const auto i = std::int32_t((point.x - a.x) * 128.0f / a.width);
  if (i > 127) return false;
  float* v = mTables.w[mCurrentWave];
  const float value = tableValueAt(point.y);
  v[i] = value;
  // A fast drag skips samples, so the gap is filled with a straight ramp: from sample 10 at 0 to
  // sample 14 at 1, samples 11 to 13 get 0.25, 0.5 and 0.75.
  if (mLastSample >= 0 && std::abs(i - mLastSample) > 1) {
    const std::int32_t from = mLastSample;
    const float start = v[from];
    const std::int32_t step = i > from ? 1 : -1;
    const float span = float(i - from);
    for (std::int32_t k = from + step; k != i; k += step)
      v[k] = start + (value - start) * float(k - from) / span;
  }
  // Freehand drawing moves the ramp's start along with the pointer. Line mode keeps the first
  // sample as the start, so each drag event draws one line from there to the pointer.
  if (mDragMode != kLineSamples || mLastSample < 0) mLastSample = i;
  return true;
}

void AM_View_Multipoint::dragCurve(const AM_Point& point) {
  const std::int32_t w = mCurrentWave;
  if (mDragMode != kMove) {
    // Bending is incremental: mPress is moved to the pointer after each event, so dy is the latest
    // movement and not the whole drag. Moving up 30 pixels lowers the bend by 0.3.
    const float dy = mPress.y - point.y;
    for (std::int32_t i = 0; i < pointCount(); ++i) {
      if (!mSelection[i]) continue;
      if (mDragMode & kBendIn)
        mCurves.s[w][i] = std::clamp(mCurves.s[w][i] - dy * 0.01f, -1.0f, 1.0f);
      if (mDragMode & kBendOut)
        mCurves.t[w][i] = std::clamp(mCurves.t[w][i] - dy * 0.01f, -1.0f, 1.0f);
    }
    mPress = point;
    return;
  }
  const AM_Rect& r = mPointerRange;
  // Holding the pointer to mPointerRange moves the group as a block and keeps its spacing at the
  // edges. The max() keeps the upper limit from falling below the lower one, which std::clamp
  // requires.
  const AM_Point p{std::clamp(point.x, r.x, std::max(r.x, r.x + r.width)),
                   std::clamp(point.y, r.y, std::max(r.y, r.y + r.height))};
  const float dx = mPress.x - p.x, dy = mPress.y - p.y;
  if (!(mArea.width > 0.0f) || !(mArea.height > 0.0f)) return;
  auto& X = mCurves.x[w];
  auto& Y = mCurves.y[w];
  const std::int32_t n = pointCount();
  for (std::int32_t i = 0; i < n; ++i) {
    if (!mSelection[i]) continue;
    if (i != 0) X[i] = std::clamp(X[i] - dx / mArea.width, 0.0f, 1.0f);
    Y[i] = std::clamp(Y[i] - 2.0f * dy / mArea.height, -1.0f, 1.0f);
  }
  // Points passed keep the order of positions; point 0 stays first.
  for (std::int32_t i = 2; i < n; ++i)
    for (std::int32_t j = i; j > 1 && X[j] < X[j - 1]; --j) {
      // All values of a point and its selection flag travel together, so the drag goes on with the
      // same points after they pass a neighbour. Equal x values are not swapped.
      std::swap(X[j], X[j - 1]);
      std::swap(Y[j], Y[j - 1]);
      std::swap(mCurves.s[w][j], mCurves.s[w][j - 1]);
      std::swap(mCurves.t[w][j], mCurves.t[w][j - 1]);
      std::swap(mSelection[j], mSelection[j - 1]);
    }
  // Stores the held position, not the raw one, so after an overshoot the points stay put until the
  // pointer is back in range.
  mPress = p;
}

void AM_View_Multipoint::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (!mGesture) return;
  // Applies the release position first, so the last movement and the final rubber band size count.
  // The band then adds to the selection; points kept by a Shift press stay selected.
  mouseDrag(point, modifiers);
  if (curveMode() && mRubberBand) {
    const AM_Rect& r = mRubber;
    for (std::int32_t i = 0; i <= pointCount(); ++i) {
      const AM_Point p = pointPosition(i);
      if (rectContainsPoint(r, p)) mSelection[i >= pointCount() ? 0 : i] = 1;
    }
    recountSelection();
  } else {
    tellClientWave(mCurrentWave);
  }
  mRubberBand = false;
  mGesture = false;
  mDragMode = kMove;
  invalidate();
}
