/*
 * Keeps the editor's envelope records in step with their parameters and runs its zoom, envelope
 * selection and context menus. A block arriving in setParameterValue is copied into that
 * envelope's record and held to its ranges before the view uses it. Edits change the current
 * record in place, and commit then sends the whole block back; menu commands go through
 * commitCommand, which wraps the send in an undo step. The edit mode and snaps exist both in the
 * record's mode word and as members, and decodeMode refreshes the members after a new block, a
 * paste or a selection.
 */
#include "AM_View_MultiStage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kMultiStageEnvelopeTypes[] = {0x504};
// The entries stand in port number order, and envelopePort, phasePort and getMSEGFromPort compute
// with this layout: a row moved here needs the same change there.
const ParameterPortDescription kMultiStagePorts[] = {
    {0, "MSEG1", 1, kMultiStageEnvelopeTypes},     {1, "MSEG2", 1, kMultiStageEnvelopeTypes},
    {2, "MSEG3", 1, kMultiStageEnvelopeTypes},     {3, "MSEG4", 1, kMultiStageEnvelopeTypes},
    {4, "Phase1", 1, AM_CurveParts::kMeterTypes},  {5, "Phase2", 1, AM_CurveParts::kMeterTypes},
    {6, "Phase3", 1, AM_CurveParts::kMeterTypes},  {7, "Phase4", 1, AM_CurveParts::kMeterTypes},
    {8, "MSEG5", 1, kMultiStageEnvelopeTypes},     {9, "MSEG6", 1, kMultiStageEnvelopeTypes},
    {10, "MSEG7", 1, kMultiStageEnvelopeTypes},    {11, "MSEG8", 1, kMultiStageEnvelopeTypes},
    {12, "Phase5", 1, AM_CurveParts::kMeterTypes}, {13, "Phase6", 1, AM_CurveParts::kMeterTypes},
    {14, "Phase7", 1, AM_CurveParts::kMeterTypes}, {15, "Phase8", 1, AM_CurveParts::kMeterTypes},
};
// Both name lists follow the order of the Colour and Graphic enums in the header, because the enum
// values serve as slot numbers, as in getGraphic(kEnvDrag0 + icon).
const char kMultiStageColourNames[14][32] = {
    "Background", "Border",     "Dot",      "Line",      "Text",      "SelectDot", "Grid",
    "SelectLoop", "LoopRegion", "ShadeEnv", "LoopPoint", "PhaseLine", "OffLine",   "Fill"};
const char kMultiStageGraphicNames[5][32] = {"Background", "EnvDrag0", "EnvDrag1", "EnvDrag2",
                                             "MultiEnv"};

// The position in these tables is the menu command's offset from kUnitSnapFirst or
// kValueSnapFirst, so command 13 is a unit snap of 6 and command 25 a value snap of 15. A longer
// table also needs the literal counts 5 and 6 in performCommand raised.
constexpr std::int32_t kMultiStageUnitSnaps[] = {0, 3, 4, 6, 8};
constexpr std::int32_t kMultiStageValueSnaps[] = {0, 12, 24, 36, 48, 15};

// Process-wide: every multi-stage editor of every open editor shares it (editor thread only).
MultiStageEnvelope gEnvelopeClipboard;
bool gEnvelopeClipboardHasData = false;

std::uint32_t multiStageCommand(std::int32_t n) { return AM_MenuCommand::own(n); }

float heldInRange(float v, float lo, float hi) {
  // The NaN test has to come first: std::clamp hands a NaN back unchanged, since its comparisons
  // are all false.
  return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// The points in use held to their ranges: grid units 0 .. 128, never before the point ahead (a
// position that is no number takes that point's), levels 0 .. 1, curvatures -1 .. 1 (a NaN to
// the low end, 0 for a curvature). The records behind the last point stay as they are.
void holdEnvelopePoints(MultiStageEnvelope& e) {
  // Runs to numSegments inclusive, as n segments have n + 1 points. The count must already be held
  // by readFrom or holdCounts, or this loop would index past the array.
  for (std::int32_t i = 0; i <= e.numSegments; ++i) {
    MultiStagePoint& p = e.points[i];
    const float ahead = i > 0 ? e.points[i - 1].x : 0.0f;
    // The point ahead has been held by the previous pass, so the lower limit is never above
    // kMaxUnits, which std::clamp requires. Positions 0, 5, 3, 200 become 0, 5, 5, 128.
    p.x = std::isnan(p.x) ? ahead : std::clamp(p.x, ahead, MultiStageEnvelope::kMaxUnits);
    p.y = heldInRange(p.y, 0.0f, 1.0f);
    p.horizontal = std::isnan(p.horizontal) ? 0.0f : std::clamp(p.horizontal, -1.0f, 1.0f);
    p.vertical = std::isnan(p.vertical) ? 0.0f : std::clamp(p.vertical, -1.0f, 1.0f);
  }
  // The first point is pinned to 0 only after the loop. The order survives, because the later
  // points were held to 0 or more.
  e.points[0].x = 0.0f;
}

}  // namespace

const AM_ControlTraits AM_View_MultiStage::kTraits{.typeName = "MultiStage",
                                                   .designMenuOrder = 540,
                                                   .defaultWidth = 200,
                                                   .defaultHeight = 100,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kMultiStagePorts,
                                                   .colourSlots = kMultiStageColourNames,
                                                   .graphicSlots = kMultiStageGraphicNames,
                                                   .inTimerChain = true};

AM_View_MultiStage::AM_View_MultiStage(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_CommandEditor(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Every record starts as a new envelope, so current() has something to show and edit before a
  // port delivers a block.
  for (MultiStageEnvelope& e : mEnvelopes) e = newMultiStageEnvelope();
  mProperties[0] = AM_View_Property::makeInt("layerOffset", &mLayerOffset, 0, 28, 0);
  mProperties[1] = AM_View_Property::makeFloat("alpha icon off", &mAlphaIconOff, 0, 100, 100, 1);
  mProperties[2] = AM_View_Property::makeFloat("line width", &mLineWidth, 1, 10, 1, 0.1f);
  mProperties[3] = AM_View_Property::makeFloat("dot size", &mDotSize, 3, 10, 5, 0.1f);
  mProperties[4] =
      AM_View_Property::makeInt("dot shape", &mDotShape, 0, 1, 0, AM_CurveParts::kDotShapeNames, 2);
}

// The look properties are read from GUI descriptions without a range check: held where used.
float AM_View_MultiStage::dotSize() const { return heldInRange(mDotSize, 3.0f, 10.0f); }
float AM_View_MultiStage::lineWidth() const { return heldInRange(mLineWidth, 1.0f, 10.0f); }

bool AM_View_MultiStage::clipboardHasData() { return gEnvelopeClipboardHasData; }
void AM_View_MultiStage::resetSharedState() {
  gEnvelopeClipboardHasData = false;
  clearMultiStageEnvelope(gEnvelopeClipboard);
}

// --- ports and values -------------------------------------------------------------------------

std::int32_t AM_View_MultiStage::envelopePort(std::int32_t envelope) {
  // The phase ports of the first four envelopes lie between the two envelope groups, hence the
  // jump of 4: envelope 5 has its block on port 9 and its phase on port 13.
  return envelope < 4 ? envelope : envelope + 4;
}
std::int32_t AM_View_MultiStage::phasePort(std::int32_t envelope) {
  return envelopePort(envelope) + 4;
}
std::int32_t AM_View_MultiStage::getMSEGFromPort(std::int32_t port) {
  if (port >= 0 && port < 4) return port;
  if (port >= 8 && port < 12) return port - 4;
  return -1;
}

bool AM_View_MultiStage::exists(std::int32_t envelope) const {
  // The range test guards the index into mPorts, so callers may pass numbers they have not
  // checked.
  return envelope >= 0 && envelope < kEnvelopes &&
         mPorts[envelopePort(envelope)].parameter != nullptr;
}

void AM_View_MultiStage::decodeMode() {
  // The menus, performCommand and storeModeAndCommit work with these members and not with the mode
  // word, so stale members would be written into the wrong envelope by the next snap command.
  const MultiStageEnvelope& e = current();
  mEditMode = e.editMode();
  mUnitSnap = float(e.unitSnap());
  mValueSnap = float(e.valueSnap());
}

void AM_View_MultiStage::selectEnvelope(std::int32_t envelope) {
  if (envelope < 0 || envelope >= kEnvelopes || !exists(envelope)) return;
  if (envelope != mCurrent) {
    mCurrent = envelope;
    // The hovered indices belong to the envelope being left; the new one may have fewer points.
    mHoveredPoint = mHoveredSegment = -1;
    invalidate();
  }
  decodeMode();
}

void AM_View_MultiStage::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  const std::int32_t envelope = getMSEGFromPort(port);
  if (envelope >= 0 && parameter) {
    // Makes the lowest bound envelope current, whatever order the ports are bound in: MSEG3 first
    // selects envelope 2, a later MSEG1 selects 0, and MSEG2 after that changes nothing. The test
    // runs before the base call because it includes the envelope itself, which would otherwise
    // count as already bound.
    bool earlier = false;
    for (std::int32_t i = 0; i <= envelope; ++i) earlier = earlier || exists(i);
    if (!earlier) mCurrent = envelope;
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_MultiStage::setParameterValue(std::int32_t port, void* value) {
  const std::int32_t envelope = getMSEGFromPort(port);
  if (envelope < 0) {
    // The phase ports are read by the timer; nothing else is a port of this control.
    return;
  }
  if (port >= mPortCount) return;
  std::vector<unsigned char>& buffer = mSendBuffers[envelope];
  // commit hands out this very buffer, so a value at the same address is the editor's own block
  // coming back. The record already holds it, and assigning a vector from its own storage further
  // down is not allowed.
  if (value && value == static_cast<void*>(buffer.data())) return;  // the block it sent
  AM_ViewControl::setParameterValue(port, value);
  const ParameterInfo* parameter = mPorts[port].parameter;
  if (!parameter || !value) {
    AM_STD::debugPrintf(
        "AM_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
    return;
  }
  // The parameter holds size bytes; the record is the first 560 of them.
  const std::size_t size = AM_CurveParts::blockSize(parameter);
  MultiStageEnvelope& e = mEnvelopes[envelope];
  // readFrom comes before holdEnvelopePoints because it holds the counts that the point loop
  // relies on.
  e.readFrom(value, size);
  holdEnvelopePoints(e);
  const auto* bytes = static_cast<const unsigned char*>(value);
  // The block is kept as it arrived, at full size, so that commit can return the bytes behind the
  // record untouched.
  buffer.assign(bytes, bytes + size);
  if (envelope == mCurrent) {
    // A shorter envelope may have arrived under the mouse. With 4 segments the last valid point is
    // 4 and the last valid segment 3; an index of -1 stays -1.
    mHoveredPoint = std::min(mHoveredPoint, e.numSegments);
    mHoveredSegment = std::min(mHoveredSegment, e.numSegments - 1);
  }
  decodeMode();
  invalidate();
}

void AM_View_MultiStage::commit() {
  const std::int32_t port = envelopePort(mCurrent);
  std::vector<unsigned char>& buffer = mSendBuffers[mCurrent];
  const std::size_t size = AM_CurveParts::blockSize(mPorts[port].parameter);
  // The receiver reads the parameter's whole size from what it is handed.
  buffer.resize(std::max<std::size_t>(size, kBlockBytes));
  std::memcpy(buffer.data(), &current(), kBlockBytes);
  setValue(port, buffer.data());
  // The next draw compares the envelope with the last frame's.
  AM_ViewControl::invalidate();
}

void AM_View_MultiStage::commitCommand() {
  const std::int32_t port = envelopePort(mCurrent);
  // The undo entry is pushed before the block is sent and closed after it, so the change falls
  // inside the step. Without a view manager the block is still sent, only without undo. Drags use
  // commit alone, as their undo step is made for the whole gesture.
  if (mPorts[port].parameter && mViewMan)
    viewParts()->undos().pushParameterUndo(this, port, "Change Parameter");
  commit();
  if (mViewMan) viewParts()->undos().commitUndo();
}

void AM_View_MultiStage::storeModeAndCommit() {
  // The snaps are whole numbers kept as floats, so these conversions lose nothing.
  edited().setMode(mEditMode, std::int32_t(mUnitSnap), std::int32_t(mValueSnap));
  commitCommand();
}

void AM_View_MultiStage::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                 void* data) {
  if (code == AM_ViewMessage::kModulatorActivity && data) {
    const char* name = static_cast<const char*>(data);
    for (std::int32_t i = 0; i < kEnvelopes; ++i) {
      char expected[8];
      // The sender names the module, not a port, so the name is compared with each envelope's own.
      // Only a real change of state repaints, and the message goes on to the base in every case.
      AM_STD::sprintf(expected, "MSEG%d", i + 1);
      if (std::strcmp(name, expected) != 0 || !exists(i)) continue;
      const bool active = argument != 0;
      if (active != mActive[i]) {
        mActive[i] = active;
        invalidate();
      }
    }
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_MultiStage::visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) {
  AM_ViewControl::visibilityOwn(visible, layerMask, withSiblings);
  // The lowest set bit is the layer: mask 0x60 gives layer 5, which with a layerOffset of 4
  // selects envelope 1. An empty mask counts as layer 32, one past the highest bit.
  const std::int32_t layer = !visible ? 0 : layerMask ? std::countr_zero(layerMask) : 32;
  // Subtracted in 64 bits so that an extreme layerOffset cannot overflow. A result outside the
  // eight envelopes leaves the selection as it is.
  const std::int64_t envelope = std::int64_t(layer) - std::int64_t(mLayerOffset);
  if (envelope >= 0 && envelope < kEnvelopes) selectEnvelope(std::int32_t(envelope));
}

void AM_View_MultiStage::timer() {
  if (!isVisible(true) || mPointerMode == kPointerOff) return;
  const ParameterInfo* phase = mPorts[phasePort(mCurrent)].parameter;
  AM_View_Interface* provider = viewInterface();
  if (!phase || !provider) return;
  const auto* value = static_cast<const float*>(provider->getParameterValuePointer(phase->ParamID));
  if (!value || !std::isfinite(*value)) return;
  const float threshold = mPointerMode == kPointerCoarse ? 0.1f : 0.02f;
  // The comparison is with the last position accepted, not the last one read, so slow movement
  // adds up: at the coarse threshold, steps of 0.03 repaint on the fourth tick, at 0.12.
  if (std::fabs(*value - mLastPosition) > threshold) {
    mLastPosition = *value;
    invalidate();
  }
}

// --- the view ---------------------------------------------------------------------------------

AM_Rect AM_View_MultiStage::graphArea() const {
  // A control of 200 by 100 at (10, 10) has its graph at (15, 22), 190 wide and 72 high.
  return {mBounds.x + 5.0f, mBounds.y + 12.0f, mBounds.width - 10.0f, mBounds.height - 28.0f};
}

MultiStageView AM_View_MultiStage::view() const {
  const AM_Rect a = graphArea();
  return {a.x, a.y, a.width, a.height, mOffset, mRange};
}

void AM_View_MultiStage::setZoom(float range, float offset) {
  const AM_Rect a = graphArea();
  // Written as a negated comparison so that a NaN range is refused along with zero and negative
  // ones; the view then stays as it was.
  if (!(range > 0.0f) || !std::isfinite(range) || !std::isfinite(offset)) return;
  float effective = range;
  if (a.width > 0.0f) {
    // p is the pixels a unit would get. With a width of 190 and a range of 16 it is 11.875,
    // rounded to 12, so the view shows 190 / 12 = 15.83 units. A graph 50 wide asked for 128 units
    // gets one pixel a unit and shows 50.
    const float p = a.width / range;
    // At least one pixel a unit: a narrow control shows its units as they fall.
    const float whole = std::max(1.0f, std::trunc(p + 0.5f));
    effective = range / (whole / p);
  }
  mRange = effective;
  // The offset also takes up the fraction of a pixel in the graph's left edge, which would
  // otherwise shift the grid off whole pixels.
  mOffset = a.width > 0.0f ? offset + (std::trunc(a.x) - a.x) / a.width * effective : offset;
}

std::int32_t AM_View_MultiStage::labelStepFor(float units) {
  std::int32_t step = 1;
  // A view of 128 units halves to 64, 32 and 16, giving a label every 8 units; 24 units or fewer
  // label every one. The limit on step ends the loop for huge ranges.
  while (units > 24.0f && step < 256) {
    units *= 0.5f;
    step *= 2;
  }
  return step;
}

AM_Rect AM_View_MultiStage::iconRect(std::int32_t icon) {
  AM_Graphic* graphic = icon >= 0 && icon < 3 ? getGraphic(kEnvDrag0 + icon) : nullptr;
  if (!graphic) return {};
  const float w = graphic->getWidth(), h = graphic->getHeight();
  return {mBounds.x + 10.0f + float(icon) * w, mBounds.y + mBounds.height - h - 3.0f, w, h};
}

void AM_View_MultiStage::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  const float x = current().points[current().numSegments].x;
  // Rounds the envelope's end up to a whole unit: 10.3 rounds to 10, falls short and becomes 11,
  // while 10.6 is 11 at once. The view then shows the whole envelope from 0, but never asks for
  // fewer than 4 units.
  float range = std::trunc(x + 0.5f);
  if (x > range) range += 1.0f;
  mZoomRange = std::clamp(range, 4.0f, MultiStageEnvelope::kMaxUnits);
  mZoomOffset = 0.0f;
  setZoom(mZoomRange, mZoomOffset);
  invalidate();
}

// --- the current envelope's operations --------------------------------------------------------

std::int32_t AM_View_MultiStage::hitTestPoint(const AM_Point& point) {
  AM_CurvePoint grab{};
  // The leading :: reaches the free function, which the member of the same name hides. mGrab
  // changes only on a hit, so a miss keeps the earlier offset.
  const std::int32_t hit = ::hitTestPoint(current(), view(), {point.x, point.y}, &grab);
  if (hit >= 0) mGrab = {grab.x, grab.y};
  return hit;
}

std::int32_t AM_View_MultiStage::hitTestSegment(const AM_Point& point) const {
  return ::hitTestSegment(current(), view(), {point.x, point.y});
}

// Changes the record only; nothing is sent until the caller commits.
void AM_View_MultiStage::insertPoint(float x, float level) { ::insertPoint(edited(), x, level); }

void AM_View_MultiStage::removePoint(std::int32_t point) { ::removePoint(edited(), point); }

// --- menus ------------------------------------------------------------------------------------

bool AM_View_MultiStage::showEnvelopeMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  const MultiStageEnvelope& e = current();
  const auto separator = [&v] {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  };
  v.menus().beginMenu(this, point, 0);
  v.menus().addMenuItem(0, multiStageCommand(kCopy), "Copy", 0, 0, 0);
  if (gEnvelopeClipboardHasData)
    v.menus().addMenuItem(0, multiStageCommand(kPaste), "Paste", 0, 0, 0);
  separator();
  v.menus().addMenuItem(0, multiStageCommand(kHalfSize), "Half Size", 0, 0, 0);
  // Offered only while the doubled end still fits: 64 becomes 128, the highest position a point
  // may have.
  if (e.points[e.numSegments].x <= 64.0f)
    v.menus().addMenuItem(0, multiStageCommand(kDoubleSize), "Double Size", 0, 0, 0);
  v.menus().addMenuItem(0, multiStageCommand(kUpsideDown), "Upside Down", 0, 0, 0);
  separator();
  // A list of snaps, the current one checked: "<stem> off", then "<stem> <n>".
  const auto snapItems = [&](const char* stem, std::span<const std::int32_t> values,
                             std::int32_t first, float current) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      char text[32];
      if (values[i] == 0)
        AM_STD::sprintf(text, "%s off", stem);
      else
        AM_STD::sprintf(text, "%s %d", stem, values[i]);
      // The text lives in a buffer local to this pass, hence the copied-text flag; the literal
      // captions elsewhere do not need it. A snap value that is not in the table leaves every item
      // unchecked.
      v.menus().addMenuItem(
          0, multiStageCommand(first + std::int32_t(i)), text, 0,
          AM_ViewMenuItem::checkedIf(float(values[i]) == current) | AM_ViewMenuItem::kCopiedText,
          0);
    }
    separator();
  };
  snapItems("Unit snap", kMultiStageUnitSnaps, kUnitSnapFirst, mUnitSnap);
  snapItems("Value snap", kMultiStageValueSnaps, kValueSnapFirst, mValueSnap);
  if (mUnitSnap > 0.0f || mValueSnap > 0.0f)
    v.menus().addMenuItem(0, multiStageCommand(kQuantise), "Quantise to Snap", 0, 0, 0);
  v.menus().addMenuItem(0, multiStageCommand(kUnitSpacing), "Unit Spacing", 0, 0, 0);
  v.menus().addMenuItem(0, multiStageCommand(kEvenSpacing), "Even Spacing", 0, 0, 0);
  separator();
  static const char* const kPointers[] = {"Pointer off", "Pointer coarse", "Pointer fine"};
  for (std::int32_t i = 0; i < 3; ++i)
    v.menus().addMenuItem(0, multiStageCommand(kPointerFirst + i), kPointers[i], 0,
                          AM_ViewMenuItem::checkedIf(mPointerMode == i), 0);
  separator();
  buildParameterMenu(0);
  return v.menus().showMenu();
}

bool AM_View_MultiStage::showPointMenu(const AM_Point& point, std::int32_t index) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  const MultiStageEnvelope& e = current();
  // Remembered here because the chosen command carries only its number; performCommand reads the
  // point from this member.
  mMenuPoint = index;
  v.menus().beginMenu(this, point, 0);
  // The first point anchors the envelope at 0, and at least one segment has to remain.
  if (e.numSegments > 1 && index > 0)
    v.menus().addMenuItem(0, multiStageCommand(kRemovePoint), "remove point", 0, 0, 0);
  if (index < e.loopEnd)
    v.menus().addMenuItem(0, multiStageCommand(kSetLoopStart), "loop start", 0, 0, 0);
  if (index > e.loopStart)
    v.menus().addMenuItem(0, multiStageCommand(kSetLoopEnd), "loop end", 0, 0, 0);
  return v.menus().showMenu();
}

void AM_View_MultiStage::performCommand(std::int32_t id) {
  MultiStageEnvelope& e = edited();
  static constexpr std::pair<std::int32_t, MultiStageTransform> kMultiStageTransforms[] = {
      {kHalfSize, MultiStageTransform::kHalfSize},
      {kDoubleSize, MultiStageTransform::kDoubleSize},
      {kUpsideDown, MultiStageTransform::kUpsideDown},
      {kQuantise, MultiStageTransform::kQuantise},
      {kUnitSpacing, MultiStageTransform::kUnitSpacing},
      {kEvenSpacing, MultiStageTransform::kEvenSpacing}};
  for (const auto& [number, transform] : kMultiStageTransforms) {
    if (number != id) continue;
    // Quantise snaps to what the menu shows (storeModeAndCommit keeps the mode word so).
    if (id == kQuantise) e.setMode(mEditMode, std::int32_t(mUnitSnap), std::int32_t(mValueSnap));
    // A transform that reports no change sends nothing and leaves no empty undo step.
    if (transformEnvelope(e, transform)) commitCommand();
    return;
  }
  if (id >= kUnitSnapFirst && id < kUnitSnapFirst + 5) {
    mUnitSnap = float(kMultiStageUnitSnaps[id - kUnitSnapFirst]);
    storeModeAndCommit();
  } else if (id >= kValueSnapFirst && id < kValueSnapFirst + 6) {
    mValueSnap = float(kMultiStageValueSnaps[id - kValueSnapFirst]);
    storeModeAndCommit();
  } else if (id >= kPointerFirst && id < kPointerFirst + 3) {
    // The pointer mode is not part of the block, so this needs a repaint but no send.
    mPointerMode = id - kPointerFirst;
    invalidate();
  } else {
    switch (id) {
      case kCopy:
        gEnvelopeClipboard = e;
        gEnvelopeClipboardHasData = true;
        break;
      case kPaste:
        if (!gEnvelopeClipboardHasData) break;
        // The copy brings its mode word along, so a paste also replaces the edit mode and snaps,
        // which decodeMode then picks up. The counts are held before the points because the point
        // loop runs by them.
        e = gEnvelopeClipboard;
        e.holdCounts();
        holdEnvelopePoints(e);
        decodeMode();
        mHoveredPoint = mHoveredSegment = -1;
        commitCommand();
        break;
      case kRemovePoint:
      case kSetLoopStart:
      case kSetLoopEnd: {
        // The menu's point is used once and cleared, so a point command without a newly opened
        // menu finds -1 and does nothing. The hover is dropped too, as removing a point renumbers
        // those after it.
        const std::int32_t k = mMenuPoint;
        mMenuPoint = mHoveredPoint = -1;
        // Checked again because a new block may have shortened the envelope since the menu was
        // opened.
        if (k < 0 || k > e.numSegments) break;
        if (id == kRemovePoint) {
          if (!::removePoint(e, k)) break;
        } else if (id == kSetLoopStart) {
          // The markers may meet on one point but not cross: with the loop end at 4, a start at 4
          // is accepted and one at 5 is ignored.
          if (k > e.loopEnd) break;
          e.loopStart = k;
        } else {
          if (k < e.loopStart) break;
          e.loopEnd = k;
        }
        commitCommand();
        break;
      }
      default:
        break;
    }
  }
}
