// The step editor's gestures: press, drag and release in the draw, line, tool and selection
// modes.
#include <algorithm>
#include <cmath>

#include "AM_DebugLog.h"
#include "AM_Modifiers.h"
#include "AM_View_GenericStep.h"

namespace {

// Adds or subtracts 2 until the value lies in -1 .. +1.
float wrapIntoRange(float v) {
  // An infinite value would never leave the loops below, so non-finite input becomes 0.
  if (!std::isfinite(v)) return 0.0f;
  // Large values are reduced first because subtracting 2 from a very large float may not change
  // it, and the loop would not end. For example 7.5 becomes 1.5 here and -0.5 below.
  if (std::fabs(v) > 3.0f) v = std::fmod(v, 2.0f);
  while (v > 1.0f) v -= 2.0f;
  while (v < -1.0f) v += 2.0f;
  return v;
}

}  // namespace

bool AM_View_GenericStep::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!showsSteps()) return false;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    mDragMode = kMenu;
    return showContextMenu(point);
  }
  mLockedStep = -1;
  // Armed only by a plain click on an unselected step (below): a first click must not clear the
  // selection it makes.
  mClearSelectionArmed = false;
  mPointer = point;
  AM_Point at = point;
  // In the line style a step is a point at its left edge, not a tread. Moving the pointer half a
  // step to the right puts that point in the middle of the stretch that picks it.
  if (mStepMode == 1) at.x += mStepWidth / 2.0f;
  std::int32_t raw = 0;
  float v = 0.0f;
  stepAtPoint(at, raw, v);
  // A press beside the steps counts for the nearest active step.
  const std::int32_t i = heldStep(raw);
  const bool onStep = raw == i;
  mPressStep = mHoverStep = mAnchorStep = i;
  mAnchorValue = v;
  mDragMode = kDraw;
  if (modifierHeld(modifiers, AM_Modifier::kShift)) {
    mDragMode = kSelect;
    if (!onStep) return true;
    // The first shift press starts a fresh selection, so flags left from an earlier one are wiped.
    // With a selection already there, an unselected step is not marked here but by dragStep, which
    // the release runs too.
    if (!mHasSelection) {
      std::fill(std::begin(mSelection), std::end(mSelection), 0);
      mSelection[i] = 1;
      mHasSelection = true;
    } else if (mSelection[i]) {
      mSelection[i] = 0;
      mDragMode = kDeselect;
    }
    invalidate();
    return true;
  }
  // Line and tool drags rebuild the pattern from this copy on each move, so it has to be taken
  // before the first edit of the gesture.
  std::copy(std::begin(mSteps), std::end(mSteps), mBackup);
  if (modifierHeld(modifiers, AM_Modifier::kControl)) {
    mDragMode = kLineDraw;
    return true;
  }
  if (modifierHeld(modifiers, AM_Modifier::kAlt)) {
    mDragMode = kTool;
    return true;
  }
  if (mStepMode == 2 && mPlayingStep >= 0 && mPlayingStep < mStepCount) {
    const std::int32_t p = mPlayingStep;
    // Narrow bars are hard to hit, so the playing bar is also caught from nearby: with step 10
    // playing at 0.5, a press on step 13 at 0.2 takes it. The locked step then receives the whole
    // draw drag, even if playback moves on.
    const bool grab =
        mStepWidth < 6.0f ? std::abs(i - p) < 5 && std::fabs(v - mSteps[p]) < 0.5f : i == p;
    if (grab) mAnchorStep = mLockedStep = p;
  }
  if (mHasSelection && !mSelection[mAnchorStep]) {
    // A click on an unselected step only arms the selection's clearing.
    mClearSelectionArmed = true;
    return true;
  }
  const float value = std::clamp(v, -1.0f, 1.0f);
  // The anchor is written rather than the pressed step, because a grab may have moved it to the
  // playing bar. An unchanged value sends nothing.
  if (value != mSteps[mAnchorStep]) {
    mSteps[mAnchorStep] = value;
    sendSteps();
  }
  return true;
}

void AM_View_GenericStep::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!showsSteps() || mDragMode == kMenu) return;
  dragStep(point);
}

void AM_View_GenericStep::dragStep(const AM_Point& point) {
  std::int32_t i = 0;
  float v = 0.0f;
  AM_Point at = point;
  if (mStepMode == 1) at.x += mStepWidth / 2.0f;
  stepAtPoint(at, i, v);
  if (i != mPressStep) mClearSelectionArmed = false;
  mSelectionAtEvent = mHasSelection;
  switch (mDragMode) {
    case kDraw: {
      mPointer = point;
      mHoverStep = heldStep(i);
      drawLineTo(mLockedStep >= 0 ? mLockedStep : i, v);
      break;
    }
    case kLineDraw:
    case kTool: {
      i = heldStep(i);
      mDragLow = std::min(i, mAnchorStep);
      mDragHigh = std::max(i, mAnchorStep);
      mHoverStep = i;
      // Steps the drag has left again get their old values back, so shrinking the range undoes
      // what the wider one did.
      for (std::int32_t k = 0; k < kMaxSteps; ++k)
        if (k < mDragLow || k > mDragHigh) mSteps[k] = mBackup[k];
      if (mDragMode == kTool) {
        runTool(i, v);
        break;
      }
      if (mDragLow == mDragHigh) {
        mSteps[i] = v;
        break;
      }
      // The single step case is handled above, so span is not zero. It is negative for a drag to
      // the left, which keeps the fraction positive: from step 4 at 0 to step 0 at 1, step 2 gets
      // -2 / -4 = 0.5.
      const float span = float(i - mAnchorStep);
      for (std::int32_t k = mDragLow; k <= mDragHigh; ++k)
        mSteps[k] = mAnchorValue + (v - mAnchorValue) * (float(k - mAnchorStep) / span);
      break;
    }
    case kSelect:
    case kDeselect: {
      i = heldStep(i);
      mHoverStep = i;
      mDragLow = std::min(i, mAnchorStep);
      mDragHigh = std::max(i, mAnchorStep);
      for (std::int32_t k = mDragLow; k <= mDragHigh; ++k)
        mSelection[k] = mDragMode == kSelect ? 1 : 0;
      if (mDragMode == kSelect) mHasSelection = true;
      invalidate();
      break;
    }
    default:
      break;
  }
  AM_StepEdits::clampAll(mSteps, kMaxSteps);
  // This test relies on the numeric order of the drag modes; reordering them changes which
  // gestures are held to the selection.
  if (mDragMode <= kTool && mSelectionAtEvent) restoreUnselectedSteps();
  sendSteps();
}

void AM_View_GenericStep::drawLineTo(std::int32_t target, float value) {
  // Only the active steps are written; an anchor beside them still sets the line's slope.
  const std::int32_t lo = std::min(mAnchorStep, target), hi = std::max(mAnchorStep, target);
  if (lo == hi) {
    if (target >= 0 && target < mStepCount) mSteps[target] = std::clamp(value, -1.0f, 1.0f);
  } else {
    const float loValue = lo == mAnchorStep ? mAnchorValue : value;
    const float hiValue = lo == mAnchorStep ? value : mAnchorValue;
    const float slope = (hiValue - loValue) / float(hi - lo);
    for (std::int32_t k = std::max(lo, 0); k <= std::min(hi, mStepCount - 1); ++k)
      mSteps[k] = std::clamp(loValue + slope * float(k - lo), -1.0f, 1.0f);
  }
  // The end of this segment starts the next, so quick moves that jump over steps leave no gaps.
  // The value is kept unclamped to preserve the slope.
  mAnchorStep = target;
  mAnchorValue = value;
}

// Scale and fine work from mBackup, not from the current steps, so repeated moves do not add up.
void AM_View_GenericStep::runTool(std::int32_t i, float v) {
  switch (currentTool()) {
    case kErase:
      for (std::int32_t k = mDragLow; k <= mDragHigh; ++k) mSteps[k] = 0.0f;
      break;
    case kScale:
      // A press at 0.2 dragged to 0.7 gives the factor 1.5, so a step of 0.4 becomes 0.6.
      for (std::int32_t k = 0; k < mStepCount; ++k)
        mSteps[k] = (v + 1.0f - mAnchorValue) * mBackup[k];
      break;
    case kShift:
      shiftTool(i, v);
      break;
    case kWarp:
      warpTool(i, v);
      break;
    case kFine:
      // Snaps to whole hundredths, cutting towards zero: 0.503 with a drag of 0.9 gives
      // trunc(51.2) and so 0.51.
      for (std::int32_t k = 0; k < mStepCount; ++k)
        mSteps[k] = std::trunc(mBackup[k] * 100.0f + (v - mAnchorValue)) * 0.01f;
      break;
    default:
      break;
  }
}

void AM_View_GenericStep::shiftTool(std::int32_t i, float v) {
  prepareWorkbench();
  const std::int32_t n = mWorkbenchCount;
  // Nothing to rotate (no selected step).
  if (n <= 0) return;
  // Dragging from step 2 to step 5 of 8 gives -3, wrapped to 5; slot 5 then reads (5 + 5) % 8 = 2,
  // so the pattern moves three steps right.
  std::int32_t offset = (mAnchorStep - i) % n;
  if (offset < 0) offset += n;
  for (std::int32_t k = 0; k < n; ++k)
    mWorkbench[k] = wrapIntoRange(mWorkbenchCopy[(k + offset) % n] + v - mAnchorValue);
  commitWorkbench();
}

void AM_View_GenericStep::warpTool(std::int32_t i, float v) {
  prepareWorkbench();
  const std::int32_t n = mWorkbenchCount;
  // One value has no time axis to warp.
  if (n < 2) return;
  const auto inside = [](double x) { return std::clamp(x, 0.0001, 0.9999); };
  const double a = inside(double(v) * 0.5 + 0.5);
  const double b = inside(double(mAnchorValue) * 0.5 + 0.5);
  // Chosen so that the value pressed maps to the value under the pointer. A press at 0 (b = 0.5)
  // dragged to 0.5 (a = 0.75) gives about 0.415, and 0.5 to that power is 0.75. Keeping both
  // inside 0 and 1 avoids a logarithm of zero or a division by zero.
  const double valueExponent = std::log(a) / std::log(b);
  const double p = inside(double(mAnchorStep) / double(mStepCount));
  const double c = inside(double(i) / double(mStepCount));
  // Makes the pointer's position read what lay at the anchor: from step 4 to step 8 of 16 the
  // exponent is 2, and 0.5 squared is 0.25. Both logarithms are negative, so the exponent is
  // positive and the first and last values stay in place.
  const double timeExponent = std::log(p) / std::log(c);
  AM_STD::debugPrintf("warpPhase %f - %d sampels", timeExponent, n);
  const double last = double(n - 1);
  for (std::int32_t k = 0; k < n; ++k) {
    double pos = std::pow(double(k) / last, timeExponent) * last;
    if (!(pos >= 0.0)) pos = 0.0;
    if (pos >= last) pos = last;
    const std::int32_t j = std::int32_t(pos);
    const std::int32_t j1 = std::min(j + 1, n - 1);
    const double w = mWorkbenchCopy[j] + (mWorkbenchCopy[j1] - mWorkbenchCopy[j]) * (pos - j);
    mWorkbench[k] = float(2.0 * std::pow(std::max((w + 1.0) * 0.5, 0.0), valueExponent) - 1.0);
  }
  commitWorkbench();
}

void AM_View_GenericStep::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // Tested before showsSteps(), so the menu mode is reset even when the steps are no longer on
  // show.
  if (mDragMode == kMenu) {
    mDragMode = kDraw;
    return;
  }
  if (!showsSteps()) return;
  if (mDragMode == kDeselect)
    mHasSelection = std::any_of(std::begin(mSelection), std::end(mSelection),
                                [](std::int32_t f) { return f != 0; });
  // The release counts as a last move, so a line or tool click without any movement still takes
  // effect. The mode may be reset only afterwards, since dragStep acts on it.
  dragStep(point);
  mDragMode = kDraw;
  std::int32_t i = 0;
  float v = 0.0f;
  stepAtPoint(point, i, v);
  if (mClearSelectionArmed && i == mPressStep) {
    mHasSelection = false;
    invalidate();
  }
  mClearSelectionArmed = false;
}
