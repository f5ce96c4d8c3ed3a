/*
 * Edits per-step wave values that are grouped into segments, either in one control or in a linked
 * pair where a magnifier shows one group of four steps enlarged. Edits from mouse, wheel, menus
 * and shape buttons change *mBlock and then call commit(), which sends the block and redraws the
 * pair. A magnifier's mBlock points at its overview's mRecord, so both work on the same data and
 * the two link pointers must change together. A press chooses mDragTool and a start value that
 * mouseDrag() works from, and switches() turns mProfile into the set of gestures on offer.
 */
#include "AM_View_SegmentEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_ControlChoice.h"
#include "AM_ControlGeometry.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kEnvelopeTypes[] = {4};
const std::uint32_t kShapeButtonTypes[] = {0};
const ParameterPortDescription kEnvelopePorts[] = {{0, "Envelope", 1, kEnvelopeTypes}};
const ParameterPortDescription kShapePorts[] = {{0, "Saw Shape", 1, kShapeButtonTypes},
                                                {1, "Square Shape", 1, kShapeButtonTypes},
                                                {2, "Triangle Shape", 1, kShapeButtonTypes}};
const char kEnvelopeColourNames[9][32] = {"Background",   "Border", "SeglineLeft",
                                          "SeglineRight", "Line",   "LineSelected",
                                          "Fill",         "Tool",   "ToolSelected"};
const char kUsageProfileNames[5][32] = {"select only", "level+select", "hover tools", "mouse all",
                                        "mouse+menu"};
const char* const kShapeMenuNames[3] = {"Saw", "Square", "Triangle"};

// A NaN reads as the fallback; anything else is held to the range.
float within(float v, float low, float high, float fallback) {
  // NaN is tested first because std::clamp would hand it back unchanged. Infinities are clamped to
  // the nearer limit.
  return std::isnan(v) ? fallback : std::clamp(v, low, high);
}

}  // namespace

const AM_ControlTraits AM_View_SegmentEnvelope::kTraits{
    .typeName = "SegmentEnvelope",
    .designMenuOrder = 820,
    .defaultWidth = 256,
    .defaultHeight = 64,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kEnvelopePorts,
    .listenerPorts = kShapePorts,
    .colourSlots = kEnvelopeColourNames,
    .graphicSlots = AM_CurveParts::kGraphicNames,
    .takesWheelGestures = true};

// --- the block --------------------------------------------------------------------------------

AM_SegmentEnvelopeBlock AM_SegmentEnvelopeBlock::makeNew() {
  AM_SegmentEnvelopeBlock b;
  // Clears the fields not set below too, so each step's shape starts as 0, a saw.
  std::memset(&b, 0, sizeof b);
  for (std::int32_t i = 0; i < kSteps; ++i) {
    // A segment starts at every fourth step, so each group of four begins as one segment. The
    // curve amounts rise by 0.0625 a step: -1 at step 0, -0.75 at step 4.
    b.steps.segmentStart[i] = i % 4 == 0 ? 1 : 0;
    b.steps.curve[i] = float(i) * 0.0625f - 1.0f;
    b.steps.endLevel[i] = 0.0f;
    b.steps.startLevel[i] = 1.0f;
    b.steps.cycles[i] = 1.0f;
  }
  return b;
}

void AM_SegmentEnvelopeBlock::readFrom(const void* bytes, std::size_t size) {
  // A short block replaces the front and leaves the rest as it was. The checks below still cover
  // all steps, so later code can rely on the ranges whatever bytes arrived.
  if (bytes) std::memcpy(this, bytes, std::min(size, sizeof *this));
  for (std::int32_t i = 0; i < kSteps; ++i) {
    // A shape the control does not know draws as a saw, and is one.
    if (steps.shape[i] < 0 || steps.shape[i] > 2) steps.shape[i] = 0;
    steps.curve[i] = within(steps.curve[i], -1.0f, 1.0f, 0.0f);
    steps.endLevel[i] = within(steps.endLevel[i], 0.0f, 1.0f, 0.0f);
    steps.startLevel[i] = within(steps.startLevel[i], 0.0f, 1.0f, 0.0f);
    steps.cycles[i] = within(steps.cycles[i], 1.0f, 4.0f, 1.0f);
  }
}

// Finds the step that holds the values for a given step by walking back, at most to the first step
// of its group of four. Step 6 tries 6, 5 and 4; if none starts a segment the answer is -1, a gap.
std::int32_t AM_SegmentEnvelopeBlock::segmentOf(std::int32_t step) const {
  if (step < 0 || step >= kSteps) return -1;
  for (std::int32_t j = step; j >= (step & ~3); --j)
    if (startsSegment(j)) return j;
  return -1;
}

// A segment ends at the next start or at the end of its group of four, whichever is first. With
// starts at 5 and 7, segment 5 has 2 steps. A step that starts no segment has length 0.
std::int32_t AM_SegmentEnvelopeBlock::stepCount(std::int32_t start) const {
  if (!startsSegment(start)) return 0;
  std::int32_t n = 1;
  while (((start + n) & 3) != 0 && !startsSegment(start + n)) ++n;
  return n;
}

// --- construction and links -------------------------------------------------------------------

AM_View_SegmentEnvelope::AM_View_SegmentEnvelope(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mRecord(AM_SegmentEnvelopeBlock::makeNew()) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] =
      AM_View_Property::makeInt("usage profile", &mProfile, 0, 4, 2, kUsageProfileNames, 5);
  mProperties[1] = AM_View_Property::makeFloat("handle width", &mHandleWidth, 8, 100, 20, 1);
  mProperties[2] = AM_View_Property::makeFloat("handle height", &mHandleHeight, 4, 100, 10, 1);
  // Declared with 80, started at 10.
  mProperties[3] = AM_View_Property::makeFloat("tool size", &mToolSize, 10, 100, 80, 1);
  mProperties[4] = AM_View_Property::makeFloat("magnify inset", &mMagnifyInset, 0, 200, 40, 1);
  mProperties[5] = AM_View_Property::makeFloat("hexagonClip", &mHexagonClip, 0, 50, 0, 0.1f);
}

// Clears the partner's pointer to this control in either role, so no link and no shared block
// pointer outlives it.
AM_View_SegmentEnvelope::~AM_View_SegmentEnvelope() {
  if (mOverview && mOverview->mMagnifier == this) mOverview->mMagnifier = nullptr;
  if (mMagnifier && mMagnifier->mOverview == this) {
    // The magnifier goes on showing what it showed, from a record of its own.
    mMagnifier->mRecord = *mBlock;
    mMagnifier->mBlock = &mMagnifier->mRecord;
    mMagnifier->mOverview = nullptr;
    mMagnifier->mMagnifiedStep = -1;
  }
}

void AM_View_SegmentEnvelope::setMagnifyStep(AM_View_SegmentEnvelope* magnifier,
                                             AM_View_SegmentEnvelope* overview, std::int32_t step) {
  AM_STD::debugPrintf("AM_View_SegmentEnvelope::setMagnifyStep %d", step);
  // No chains: a magnifier shows an overview's own record, never another magnifier's.
  if (!magnifier || !overview || magnifier == overview || overview->mOverview ||
      magnifier->mMagnifier)
    return;
  // Taking a new partner first undoes the old pairs: the magnifier's former overview forgets it,
  // and the overview's former magnifier gets a copy of the record to go on with alone. Without
  // this a control would keep a link that its partner no longer returns.
  if (magnifier->mOverview != overview) {
    if (magnifier->mOverview) magnifier->mOverview->mMagnifier = nullptr;
    if (AM_View_SegmentEnvelope* old = overview->mMagnifier; old && old != magnifier) {
      old->mRecord = overview->mRecord;
      old->mBlock = &old->mRecord;
      old->mOverview = nullptr;
      old->mMagnifiedStep = -1;
      old->invalidate();
    }
  }
  overview->mMagnifier = magnifier;
  magnifier->mOverview = overview;
  // From here on both controls use one record, so an edit in either is seen by the other without
  // copying.
  magnifier->mBlock = &overview->mRecord;
  magnifier->mMagnifiedStep = step;
  magnifier->mSelected = step;
  // A negative step makes the link but does not reveal the magnifier, redraw it or set its shape
  // buttons.
  if (step < 0) return;
  magnifier->revealSelf();
  magnifier->invalidate();
  magnifier->updateShapePorts();
}

void AM_View_SegmentEnvelope::linkMagnifier(AM_View_SegmentEnvelope* magnifier) {
  setMagnifyStep(magnifier, this, mMagnifiedStep);
  invalidate();
}

// Called on the magnifier. It moves the overview's selection along with its own, so the shape
// buttons attached to either control act on the same segment.
void AM_View_SegmentEnvelope::moveMagnifierTo(std::int32_t segment) {
  if (!mOverview) return;
  AM_View_SegmentEnvelope* overview = mOverview;
  overview->mSelected = segment;
  setMagnifyStep(this, overview, segment);
  invalidate();
  overview->invalidate();
  overview->updateShapePorts();
  updateShapePorts();
}

// --- ports and values -------------------------------------------------------------------------

void AM_View_SegmentEnvelope::setParameterValue(std::int32_t port, void* value) {
  // Values that are this control's own buffer or block are not read back: they are the data just
  // sent, and assigning mSendBuffer from itself would be undefined. For a linked magnifier, a
  // value from elsewhere is read into the overview's record.
  if (port == 0 && value && mPorts[0].parameter &&
      value != static_cast<void*>(mSendBuffer.data()) && value != static_cast<void*>(mBlock)) {
    const std::size_t size = AM_CurveParts::blockSize(mPorts[0].parameter);
    mBlock->readFrom(value, size);
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Keeps the received bytes whole, so commit() can overwrite the front and return anything
    // beyond the block unchanged.
    mSendBuffer.assign(bytes, bytes + size);
    redrawLinked();
  }
  AM_ViewControl::setParameterValue(port, value);
  updateShapePorts();
}

// Called after each edit of *mBlock. It sends through this control's own port 0; with no parameter
// there it just redraws the pair.
void AM_View_SegmentEnvelope::commit() {
  if (mPorts[0].parameter) {
    const std::size_t size = AM_CurveParts::blockSize(mPorts[0].parameter);
    // The receiver reads the parameter's whole size from what it is handed.
    mSendBuffer.resize(std::max(size, sizeof(AM_SegmentEnvelopeBlock)));
    std::memcpy(mSendBuffer.data(), mBlock, sizeof(AM_SegmentEnvelopeBlock));
    setValue(0, mSendBuffer.data());
  }
  redrawLinked();
}

void AM_View_SegmentEnvelope::redrawLinked() {
  invalidate();
  if (mOverview) mOverview->invalidate();
  if (mMagnifier) mMagnifier->invalidate();
}

// Opens an undo step for edits made without a drag. Callers open it before they change the block
// and close it with endOwnStep() after commit().
void AM_View_SegmentEnvelope::beginOwnStep() {
  if (mPorts[0].parameter && mViewMan)
    viewParts()->undos().pushParameterUndo(this, 0, "Change Parameter");
}

void AM_View_SegmentEnvelope::endOwnStep() {
  if (mViewMan) viewParts()->undos().commitUndo();
}

// Changes the block without sending it, so the caller must commit(). The shape is stored
// unchecked; callers pass 0 to 2.
void AM_View_SegmentEnvelope::setShape(std::int32_t segment, std::int32_t shape) {
  if (!mBlock->startsSegment(segment)) return;
  mBlock->steps.shape[segment] = shape;
}

void AM_View_SegmentEnvelope::updateShapePorts() {
  // Setting a button can call back into listenerValueChanged(). While mBusy is set that call
  // returns at once, so showing a shape is not taken for choosing one.
  mBusy = true;
  // With no segment selected the shape is -1, which matches no button, so all three go off.
  // Otherwise one of them is on.
  const std::int32_t shape = mBlock->startsSegment(mSelected) ? mBlock->steps.shape[mSelected] : -1;
  for (std::int32_t i = 0; i < 3; ++i) {
    ParameterPort* target = listenerTarget(i);
    if (!target || !target->control || !target->description) continue;
    float v = shape == i ? 1.0f : 0.0f;
    target->control->setParameterValue(target->description->index, &v);
  }
  mBusy = false;
}

void AM_View_SegmentEnvelope::listenerValueChanged(std::int32_t listenerPort, void* value) {
  if (mBusy) return;
  // A button going to 0 chooses nothing, but the update at the end still runs and lights the
  // current shape's button again.
  if (value && listenerPort >= 0 && listenerPort < 3 && *static_cast<const float*>(value) != 0.0f) {
    if (mSelected < 0) {
      AM_STD::debugPrintf(
          "AM_View_SegmentEnvelope::listenerValueChanged but selectedSegment is -1");
    } else if (mBlock->startsSegment(mSelected) && mBlock->steps.shape[mSelected] != listenerPort) {
      // A bound button's change is heard twice (its parameter's echo, its own value): sent once.
      beginOwnStep();
      setShape(mSelected, listenerPort);
      commit();
      endOwnStep();
    }
  }
  updateShapePorts();
}

// --- geometry ---------------------------------------------------------------------------------

float AM_View_SegmentEnvelope::stepWidth() const {
  if (!mOverview) return mBounds.width * 0.03125f;
  const float q = mBounds.width * 0.25f;
  return q - std::min(q, mMagnifyInset) * 0.5f;
}

float AM_View_SegmentEnvelope::stepBegin(std::int32_t step) const {
  if (!mOverview) return mBounds.x + float(step) * stepWidth();
  const float q = mBounds.width * 0.25f;
  // The group of four that holds the magnified step starts at the inset; step 6 belongs to group
  // 4. Steps of neighbouring groups get positions before and after it, so they reach into the
  // margins: with the numbers above step 3 covers -4 to 40, and a press there can move the view.
  const std::int32_t group = std::max(mMagnifiedStep, 0) / 4 * 4;
  return mBounds.x + std::min(q, mMagnifyInset) + float(step - group) * stepWidth();
}

// Leaves out untouched when it returns false, so test the result before using the rectangle.
bool AM_View_SegmentEnvelope::segmentRect(std::int32_t start, AM_Rect& out) const {
  const std::int32_t n = mBlock->stepCount(start);
  if (n == 0) {
    AM_STD::debugPrintf("!Envelope->segmentActive( inSegment ) %d", start);
    return false;
  }
  out = AM_Rect{stepBegin(start), mBounds.y, float(n) * stepWidth(), mBounds.height};
  return true;
}

// Returns the first step of the segment under the pointer, not the step itself, and -1 for a gap.
// With xOnly the height is ignored, so a sweep goes on when the pointer leaves the control at the
// top or bottom.
std::int32_t AM_View_SegmentEnvelope::hitTestStep(const AM_Point& point, bool xOnly) const {
  const float s = stepWidth();
  const AM_Rect& b = mBounds;
  for (std::int32_t i = 0; i < AM_SegmentEnvelopeBlock::kSteps; ++i) {
    const float left = stepBegin(i);
    const bool inside = xOnly ? point.x >= left && point.x < left + s
                              : point.x >= left && point.x <= left + s && point.y >= b.y &&
                                    point.y <= b.y + b.height;
    // Without xOnly both edges belong to a step; on a shared border the lower step wins because it
    // is tried first.
    if (inside) return mBlock->segmentOf(i);
  }
  return -1;
}

std::int32_t AM_View_SegmentEnvelope::hitTestTool(const AM_Point& point,
                                                  std::int32_t segment) const {
  AM_Rect r;
  if (!mBlock->startsSegment(segment) || !segmentRect(segment, r)) return kNoTool;
  if (!rectContainsPoint(r, point)) return kNoTool;
  const Switches on = switches();
  if (on.levelHandles) {
    const auto inBand = [&](float level) {
      // Level 1 puts the handle at the top and 0 at the bottom, and the band reaches 4 pixels
      // beyond it on both sides. Height 64, handle 10 and level 0.5 give 23 to 41.
      const float t = (1.0f - level) * (r.height - mHandleHeight) + r.y - 4.0f;
      return point.y >= t && point.y <= t + mHandleHeight + 8.0f;
    };
    // Tested before the end handle, so where the two overlap in a narrow segment the start level
    // is taken.
    if (point.x <= r.x + mHandleWidth && inBand(mBlock->steps.startLevel[segment]))
      return kStartLevel;
    if (point.x >= r.x + r.width - mHandleWidth && inBand(mBlock->steps.endLevel[segment]))
      return kEndLevel;
  }
  if (on.toolSquares) {
    const float z = mToolSize;
    // Three squares with four equal gaps: height 64 and size 10 give gaps of 8.5 and squares at
    // 8.5, 27 and 45.5. The result is kShapeTool + k, so the order of the tool constants must
    // match the order from top to bottom.
    const float g = (r.height - 3.0f * z) / 4.0f;
    const float x = r.x + (r.width - z) / 2.0f;
    for (std::int32_t k = 0; k < 3; ++k) {
      const float y = r.y + float(k + 1) * g + float(k) * z;
      if (point.x >= x && point.x <= x + z && point.y >= y && point.y <= y + z)
        return kShapeTool + k;
    }
  }
  return kNoTool;
}

// The one place where a profile number becomes behaviour. The comparisons depend on the order of
// the profile constants, so a profile added in between changes several switches. Default profile 2
// gets level handles, tool squares and the level sweep, but no body drag.
AM_View_SegmentEnvelope::Switches AM_View_SegmentEnvelope::switches() const {
  const std::int32_t p = std::clamp(mProfile, 0, 4);
  return Switches{.hoverHighlight = p <= kLevelSelect,
                  .levelHandles = p >= kLevelSelect,
                  .toolSquares = p == kHoverTools,
                  .levelSweep = p == kLevelSelect || p == kHoverTools,
                  .bodyDragAmount = p >= kMouseAll,
                  .rightClickMenu = p == kMouseMenu,
                  .wheelRatchet = p == kMouseMenu,
                  .rightDragRatchet = p == kMouseAll,
                  .wheelShape = p == kMouseAll};
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_SegmentEnvelope::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  const Switches on = switches();
  mHovered = -1;
  mDownPoint = point;
  mDragTool = kNoTool;
  mSweep = mInverted = false;
  const std::int32_t a = hitTestStep(point, false);
  // In a magnifier, a press outside the magnified segment moves the view to the segment hit, or
  // does nothing in a gap. It starts no drag, so the user has to press again to edit.
  if (mOverview && a != mMagnifiedStep) {
    if (a >= 0) moveMagnifierTo(a);
    return false;
  }
  mPressed = a;
  if (a >= 0 && a != mSelected) {
    mSelected = a;
    updateShapePorts();
  }
  mDragTool = hitTestTool(point, a);
  // A context click depends on the profile: one drags the ratchet even over a handle, one opens
  // the shape menu, and the others treat it as a plain press.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (on.rightDragRatchet)
      mDragTool = kRatchetTool;
    else if (on.rightClickMenu)
      return a >= 0 && showShapeMenu(point, a);
  }
  if (mDragTool == kNoTool && on.bodyDragAmount && a >= 0) mDragTool = kAmountTool;
  // The cases below index the steps with a, so a ratchet drag begun in a gap has to be dropped
  // here.
  if (a < 0 && mDragTool != kNoTool) mDragTool = kNoTool;
  const float h = mBounds.height;
  const WaveShapeSteps& s = mBlock->steps;
  switch (mDragTool) {
    case kStartLevel:
      // Start values are stored in pixels, so a drag can add its movement and divide by the
      // height. Level 0.5 at height 64 starts at 32; moving up 16 pixels gives 48 / 64 = 0.75.
      mDragStart = h * s.startLevel[a];
      mSweep = on.levelSweep;
      break;
    case kEndLevel:
      mDragStart = h * s.endLevel[a];
      mSweep = on.levelSweep;
      break;
    case kShapeTool:
      // Each shape has a band of 20 pixels and the press counts as its middle. Shape 1 starts at
      // 30, so 10 pixels up reaches shape 2.
      mDragStart = float(std::clamp(s.shape[a], 0, 2)) * 20.0f + 10.0f;
      break;
    case kAmountTool:
      mDragStart = h * s.curve[a];
      mInverted = s.endLevel[a] > s.startLevel[a];
      break;
    case kRatchetTool:
      mDragStart = h * s.cycles[a];
      break;
    default:
      // On an overview with a magnifier, a press on no tool picks the segment to magnify. The
      // direct call to mouseDrag() makes the pick at the press, before the pointer moves.
      if (!mOverview && mMagnifier) {
        mDragTool = kPickTool;
        mSweep = true;
        mouseDrag(point, modifiers);
        return true;
      }
      invalidate();
      return false;
  }
  mHovered = -1;
  invalidate();
  if (mOverview) mOverview->invalidate();
  return true;
}

void AM_View_SegmentEnvelope::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const float h = mBounds.height;
  if (mDragTool == kNoTool || !(h > 0.0f)) return;
  const float moved = mDownPoint.y - point.y;
  const float v = moved + mDragStart;
  const float a = v / h;
  if (!std::isfinite(a)) return;
  // A sweep edits whichever segment is under the pointer, so one drag can set levels across
  // several. Other tools stay with the pressed segment.
  const std::int32_t segment = mSweep ? hitTestStep(point, true) : mPressed;
  // Only a segment's first step holds its values.
  if (!mBlock->startsSegment(segment)) return;
  WaveShapeSteps& s = mBlock->steps;
  switch (mDragTool) {
    case kStartLevel:
      s.startLevel[segment] = std::clamp(a, 0.0f, 1.0f);
      break;
    case kEndLevel:
      s.endLevel[segment] = std::clamp(a, 0.0f, 1.0f);
      break;
    case kShapeTool:
      // 20 pixels a shape, the press in the middle of its band.
      s.shape[segment] = std::int32_t(std::clamp(v / 20.0f, 0.0f, 2.999f));
      updateShapePorts();
      break;
    case kAmountTool:
      // When the level rises from start to end, the drag direction is reversed. Amount 0.5 at
      // height 64, moved up 16 pixels, becomes 0.75 normally and 0.25 when inverted.
      s.curve[segment] = std::clamp(mInverted ? (mDragStart - moved) / h : a, -1.0f, 1.0f);
      break;
    case kRatchetTool:
      s.cycles[segment] = std::clamp(a, 1.0f, 4.0f);
      AM_STD::debugPrintf("ratchet: %f", double(s.cycles[segment]));
      break;
    case kPickTool:
      // The link can be cleared during the drag, for example when the magnifier is destroyed.
      // Picking changes no values, so it returns before commit().
      if (!mMagnifier) return;
      mSelected = segment;
      setMagnifyStep(mMagnifier, this, segment);
      updateShapePorts();
      redrawLinked();
      return;
    default:
      return;
  }
  commit();
}

bool AM_View_SegmentEnvelope::mouseWheel(float amount, std::uint32_t modifiers) {
  const Switches on = switches();
  if (!on.wheelShape && !on.wheelRatchet) return AM_ViewControl::mouseWheel(amount, modifiers);
  // The wheel call carries no position, so the pointer is asked for; without a view manager the
  // last press position is used.
  const AM_Point at = mViewMan ? viewParts()->input().getMousePosition() : mDownPoint;
  const std::int32_t segment = hitTestStep(at, true);
  if (!mBlock->startsSegment(segment)) return true;
  // Only the direction counts, not the amount, and 0 counts as down.
  const std::int32_t m = amount > 0.0f ? 1 : -1;
  WaveShapeSteps& s = mBlock->steps;
  if (on.wheelShape) {
    // Steps through the shapes in a ring: up from 2 gives 0 and down from 0 gives 2. The inner
    // part brings a value outside 0 to 2 into range first.
    s.shape[segment] = ((s.shape[segment] % 3 + 3) % 3 + m + 3) % 3;
    commit();
    updateShapePorts();
  } else {
    const float step = modifierHeld(modifiers, AM_Modifier::kShift) ? 0.01f : 0.1f;
    s.cycles[segment] = std::clamp(s.cycles[segment] + float(m) * step, 1.0f, 4.0f);
    commit();
  }
  return true;
}

void AM_View_SegmentEnvelope::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const std::int32_t a = hitTestStep(point, false);
  if (!mBlock->startsSegment(a)) return;
  WaveShapeSteps& s = mBlock->steps;
  // In a magnifier, a double click elsewhere moves the view. On the magnified segment it resets
  // the curve amount, while in an overview or single control it exchanges start and end level.
  // Either edit is one undo step.
  if (mOverview && a != mMagnifiedStep) {
    moveMagnifierTo(a);
    return;
  }
  beginOwnStep();
  if (mOverview)
    s.curve[a] = 0.0f;
  else
    std::swap(s.startLevel[a], s.endLevel[a]);
  commit();
  endOwnStep();
}

bool AM_View_SegmentEnvelope::mouseEntered(const AM_Point& point) {
  mouseHover(point);
  return true;
}

void AM_View_SegmentEnvelope::mouseHover(const AM_Point& point) {
  const Switches on = switches();
  const std::int32_t segment = hitTestStep(point, false);
  const std::int32_t tool =
      (on.levelHandles || on.toolSquares) && (!mOverview || segment == mMagnifiedStep)
          ? hitTestTool(point, segment)
          : kNoTool;
  // Redraws only when the segment or tool under the pointer has changed.
  if (segment == mHovered && tool == mHoveredTool) return;
  mHovered = segment;
  mHoveredTool = tool;
  invalidate();
}

void AM_View_SegmentEnvelope::mouseExited() {
  if (mHovered < 0 && mHoveredTool == kNoTool) return;
  mHovered = -1;
  mHoveredTool = kNoTool;
  invalidate();
}

// --- menus and description lines --------------------------------------------------------------

bool AM_View_SegmentEnvelope::showShapeMenu(const AM_Point& point, std::int32_t segment) {
  if (!mViewMan) return false;
  // The owner tag 0 given here is what performEditMenuCommand() tests to recognise a choice from
  // this menu.
  viewParts()->menus().beginMenu(this, point, 0);
  const std::int32_t shape = mBlock->steps.shape[segment];
  for (std::int32_t i = 0; i < 3; ++i)
    viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kShapeCommandFirst + i),
                                     kShapeMenuNames[i], 0, AM_ViewMenuItem::checkedIf(shape == i),
                                     0);
  return viewParts()->menus().showMenu();
}

bool AM_View_SegmentEnvelope::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  // A control that already is a magnifier gets no submenu, since setMagnifyStep() would refuse to
  // give it one of its own.
  if (!mOverview) {
    const std::vector<AM_ViewControl*> envelopes =
        AM_ControlChoice::ofType(viewParts(), kTraits.typeName);
    const std::int32_t submenu = viewParts()->menus().addSubMenu(0, "Magnified View", 0, false);
    const std::int32_t offered = AM_ControlChoice::addItems(
        *viewParts(), submenu, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0), envelopes,
        mMagnifier, AM_ViewMenuItem::kCheckBox, this);
    AM_STD::debugPrintf("Palette_MenuMaker visitied %d controls, found %d Palettes",
                        std::int32_t(envelopes.size()), offered);
  }
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_SegmentEnvelope::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                     std::int32_t chosen,
                                                     const AM_ViewMenuItem* item) {
  if (item) {
    const AM_MenuCommand c = AM_MenuCommand::decode(std::uint32_t(item->value));
    if (ownerTag == 0 && c.kind == AM_MenuCommand::kOwn && c.argument >= kShapeCommandFirst &&
        c.argument < kShapeCommandFirst + 3) {
      // The choice applies to the segment pressed when the menu opened. It is tested again because
      // a new block may have arrived in the meantime.
      if (mBlock->startsSegment(mPressed)) {
        beginOwnStep();
        setShape(mPressed, c.argument - kShapeCommandFirst);
        updateShapePorts();
        commit();
        endOwnStep();
      }
      return true;
    }
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && c.kind == AM_MenuCommand::kChooseData) {
      // If the choice does not resolve to a segment envelope, the links stay as they are and the
      // command still counts as handled.
      if (auto* magnifier = dynamic_cast<AM_View_SegmentEnvelope*>(
              AM_ControlChoice::chosen(viewParts(), *item, kTraits.typeName)))
        linkMagnifier(magnifier);
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_SegmentEnvelope::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  // The link is written by the overview alone; the magnifier's own lines do not mention it.
  if (out && mMagnifier)
    appendPropertyLine(*out, getName(), "magnifier", 0, "%s", mMagnifier->getName());
}

void AM_View_SegmentEnvelope::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "magnifier") == 0) {
    // The name is looked up at once, so the magnifier has to exist before this line is read. If no
    // envelope is found, the current link stays.
    if (auto* magnifier = dynamic_cast<AM_View_SegmentEnvelope*>(findInEditor(value)))
      linkMagnifier(magnifier);
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}
