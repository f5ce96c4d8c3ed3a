/*
 * Keeps a row of step values in step with its bound parameters, turns values into pixel positions
 * and back, and carries out the context menu's commands. Incoming values land in
 * setParameterValue, while the timer polls the engine for the playing step and the wave view. A
 * command first copies the steps into the backup, edits them directly or through the packed
 * workbench, then leaves through commitCommand, which clamps, records the undo and sends the
 * block. A selection limits many of the commands, either by packing just the selected steps or by
 * restoring the others from the backup afterwards.
 */
#include "AM_View_GenericStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kStepsTypes[] = {0x904};
// The leading numbers match the Port enum, whose values index mPorts throughout, so a row and its
// enumerator must change together.
const ParameterPortDescription kStepPorts[] = {{0, "Steps", 1, kStepsTypes},
                                               {1, "Meter", 1, AM_CurveParts::kMeterTypes},
                                               {2, "NumSteps", 1, AM_CurveParts::kIntTypes},
                                               {3, "StepMode", 1, AM_CurveParts::kIntTypes},
                                               {4, "WaveMode", 1, AM_CurveParts::kMeterTypes},
                                               {5, "WaveVal", 1, AM_CurveParts::kMeterTypes}};

// Process-wide: every step editor of every open editor shares them (editor thread only).
float gClipboard[AM_StepEdits::kMaxSteps] = {};
// Kept apart from the values because a copied row of zeros is valid content and must still be
// pasteable.
bool gClipboardHasData = false;
std::int32_t gTool = AM_View_GenericStep::kErase;

std::uint32_t command(std::int32_t n) { return AM_MenuCommand::own(n); }

// Whole pixels; a row wider than the area (128 steps in a narrow control) shares it out in
// fractions instead, so that no step lies beyond the area out of sight and reach.
float widthOfStep(float areaWidth, std::int32_t count) {
  // Written as a negated comparison so that a NaN width is caught along with zero and negative
  // ones. Returning 1 keeps the division in stepAtPoint defined.
  if (!(areaWidth > 0.0f)) return 1.0f;
  // With an area 122 wide, 16 steps give 7.625, cut to 7, which leaves a margin of 10 pixels at
  // the right; 128 steps give about 0.95, cut to 0, so the fraction itself is used.
  const float whole = std::trunc(areaWidth / float(count));
  return whole >= 1.0f ? whole : areaWidth / float(count);
}

}  // namespace

const AM_ControlTraits AM_View_GenericStep::kTraits{.typeName = "GenericStep",
                                                    .designMenuOrder = 580,
                                                    .defaultWidth = 132,
                                                    .defaultHeight = 68,
                                                    .caption = AM_CaptionPlacement::kCentredBelow,
                                                    .ports = kStepPorts,
                                                    .colourSlots = AM_CurveParts::kColourNames,
                                                    .graphicSlots = AM_CurveParts::kGraphicNames,
                                                    .inTimerChain = true};

AM_View_GenericStep::AM_View_GenericStep(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_CommandEditor(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Fills all 128 steps, not just the 16 active at first, so that a later rise of the count shows
  // defined values. A generator value of 0.25 becomes -0.5.
  for (float& s : mSteps) s = 2.0f * AM_StepEdits::nextRandom() - 1.0f;
  mProperties[0] = AM_View_Property::makeFloat("line width", &mLineWidth, 1, 10, 1, 0.1f);
  mProperties[1] = AM_View_Property::makeFloat("dot size", &mDotSize, 3, 10, 5, 0.1f);
  mProperties[2] =
      AM_View_Property::makeInt("dot shape", &mDotShape, 0, 1, 0, AM_CurveParts::kDotShapeNames, 2);
}

std::int32_t AM_View_GenericStep::currentTool() { return gTool; }
bool AM_View_GenericStep::clipboardHasData() { return gClipboardHasData; }
void AM_View_GenericStep::resetSharedState() {
  gClipboardHasData = false;
  std::fill(std::begin(gClipboard), std::end(gClipboard), 0.0f);
  gTool = kErase;
}

// --- ports and values -------------------------------------------------------------------------

void AM_View_GenericStep::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // The count follows the block's size until a table-driven NumSteps port takes over: 64 bytes
  // give 16 steps, anything from 512 bytes up gives 128, and a block under 4 bytes still gives 1.
  if (port == kSteps && parameter && !mCountFromTable)
    mStepCount = std::clamp(std::int32_t(AM_CurveParts::blockSize(parameter) / 4), 1, kMaxSteps);
  // Both limits are exclusive, so a maximum of 17 means a table index while 16 or 128 means a
  // direct count. Connecting a null parameter clears the flag.
  if (port == kNumSteps)
    mCountFromTable = parameter && parameter->maxValue > 16.0f && parameter->maxValue < 32.0f;
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_GenericStep::setParameterValue(std::int32_t port, void* value) {
  if (port >= 0 && port < mPortCount && value) {
    const ParameterInfo* parameter = mPorts[port].parameter;
    // sendSteps hands out mSendBuffer's own storage. If that pointer comes back here, mSteps
    // already holds its values, and assigning a vector from its own elements would be undefined.
    if (port == kSteps && parameter && value != static_cast<void*>(mSendBuffer.data())) {
      // The parameter holds size bytes; only the first 512 are steps.
      const std::size_t size = AM_CurveParts::blockSize(parameter);
      // A 64-byte block replaces 16 steps and leaves the others as they were; a 600-byte block
      // gives 512 bytes to the steps, and its last 88 live on in mSendBuffer alone.
      const std::size_t taken = std::min<std::size_t>(size, kBlockBytes);
      std::memcpy(mSteps, value, taken);
      AM_StepEdits::clampAll(mSteps, std::int32_t(taken / 4));
      const auto* bytes = static_cast<const unsigned char*>(value);
      // Keeps the block as received, unclamped and with its tail, because sendSteps rewrites just
      // the first 512 bytes of this buffer.
      mSendBuffer.assign(bytes, bytes + size);
    } else if (port == kNumSteps) {
      const float v = *static_cast<const float*>(value);
      const std::int32_t n =
          mCountFromTable ? AM_StepEdits::countOfIndex(v) : AM_StepEdits::wholeIn(v, 1, kMaxSteps);
      if (n != mStepCount) {
        mStepCount = n;
        // The hovered step must stay below the new count. With nothing hovered the value is -1,
        // which the minimum leaves alone since the count is at least 1.
        mHoverStep = std::min(mHoverStep, mStepCount - 1);
        invalidate();
      }
    } else if (port == kStepMode) {
      const std::int32_t mode = AM_StepEdits::wholeIn(*static_cast<const float*>(value), -1, 3);
      if (mode != mStepMode) {
        mStepMode = mode;
        invalidate();
      }
    }
  }
  // The base class gets the value for every port, including those that need no handling above.
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_GenericStep::sendSteps() {
  const std::size_t size = AM_CurveParts::blockSize(mPorts[kSteps].parameter);
  // The receiver reads the parameter's whole size from what it is handed.
  mSendBuffer.resize(std::max<std::size_t>(size, kBlockBytes));
  // Replaces the step part only; bytes from 512 on stay as the last received block left them, or
  // zero where resize has just added them.
  std::memcpy(mSendBuffer.data(), mSteps, kBlockBytes);
  setValue(kSteps, mSendBuffer.data());
}

void AM_View_GenericStep::sendParameterValue(std::int32_t port, void* value) {
  if (port != kSteps) {
    AM_ViewControl::sendParameterValue(port, value);
    return;
  }
  const ParameterInfo* parameter = mPorts[kSteps].parameter;
  AM_View_Interface* provider = viewInterface();
  // The block goes straight to the provider, so without a parameter or a provider nothing is sent
  // and no step text is published.
  if (!parameter || !provider) return;
  provider->view_setParameter(parameter->ParamID, value);
  publishStep(mAnchorStep);
}

void AM_View_GenericStep::publishStep(std::int32_t step) {
  step = heldStep(step);
  char text[40];
  // Steps count from 1 and values are percentages here: index 3 with the value 0.5 reads
  // "#4=50.00".
  AM_STD::sprintf(text, "#%d=%.2f", step + 1, double(mSteps[step] * 100.0f));
  AM_CurveParts::publishInfo(viewParts(), mPorts[kSteps].parameter, "Step Value", text);
}

float AM_View_GenericStep::liveValue(std::int32_t port) const {
  // The port is used as an index without a check, so callers must pass one of the Port values.
  const ParameterInfo* parameter = mPorts[port].parameter;
  AM_View_Interface* provider = viewInterface();
  const auto* live =
      parameter && provider
          ? static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID))
          : nullptr;
  return live ? *live : mPorts[port].value;
}

bool AM_View_GenericStep::showsSteps() const {
  // With the block unbound and no subclass supplying steps, the wave view shows even while
  // mShowSteps is 1.
  return mShowSteps != 0 && (mPorts[kSteps].parameter != nullptr || mStepsElsewhere);
}

void AM_View_GenericStep::showSteps(const float* values, std::int32_t count) {
  // Only the values change: mStepCount stays as it is, and steps from count on keep their old
  // values.
  count = std::clamp(count, 0, kMaxSteps);
  std::copy(values, values + count, mSteps);
  AM_StepEdits::clampAll(mSteps, count);
  invalidate();
}

void AM_View_GenericStep::showPlayingStep(std::int32_t step) {
  if (step != mPlayingStep) movePlayingStep(step);
}

void AM_View_GenericStep::movePlayingStep(std::int32_t step) {
  const std::int32_t was = mPlayingStep;
  // Stored before the two columns are invalidated, so a redraw finds the new position. A step of
  // -1, before or after, has no column to redraw.
  mPlayingStep = step;
  // Steps beyond the count are not drawn.
  for (const std::int32_t changed : {was, step})
    if (changed >= 0 && changed < mStepCount) invalidatePart(stepColumn(changed));
}

void AM_View_GenericStep::timer() {
  // A hidden control polls nothing; the first pass after it becomes visible catches up with the
  // engine.
  if (!isVisible(true)) return;
  // Without a WaveMode parameter the steps are shown, as if the port read 1.
  const std::int32_t show = mPorts[kWaveMode].parameter
                                ? AM_StepEdits::wholeIn(liveValue(kWaveMode), -0x7FFF, 0x7FFF)
                                : 1;
  if (show != mShowSteps) {
    mShowSteps = show;
    invalidate();
  }
  if (mShowSteps != 0 && mPorts[kMeter].parameter) {
    const ParameterInfo& meter = *mPorts[kMeter].parameter;
    float v = liveValue(kMeter);
    // A reading above the maximum falls back to the minimum. With a meter running from -1 to 15, a
    // reading of 16 thus means that no step is playing.
    if (v > meter.maxValue) v = meter.minValue;
    mMeterValue = v;
    const std::int32_t playing = AM_StepEdits::wholeIn(v, -1, kMaxSteps);
    if (playing != mPlayingStep) movePlayingStep(playing);
  }
  // Everything below serves the wave view, where the Meter port is read as a phase rather than as
  // a step number.
  if (showsSteps()) return;
  if (mPorts[kMeter].parameter) {
    const float phase = liveValue(kMeter);
    // mWavePhase changes only when a redraw is asked for, so slow movement adds up instead of
    // being lost: from 0.500, a reading of 0.501 is skipped and 0.503 redraws.
    if (std::fabs(phase - mWavePhase) > 0.002f) {
      mWavePhase = phase;
      invalidate();
    }
  }
  // Sampled on each pass in the wave view but without a redraw of its own; the phase decides when
  // to paint.
  if (mPorts[kWaveVal].parameter) mWaveValue = liveValue(kWaveVal);
}

// --- geometry and hover -----------------------------------------------------------------------

AM_Rect AM_View_GenericStep::stepArea() const {
  // A control of 132 by 68 leaves 122 by 58. Under 10 pixels wide the result is negative, which
  // widthOfStep accounts for.
  return AM_Rect{mBounds.x + 5.0f, mBounds.y + 5.0f, mBounds.width - 10.0f, mBounds.height - 10.0f};
}

AM_Rect AM_View_GenericStep::stepColumn(std::int32_t step) const {
  const AM_Rect a = stepArea();
  const float width = widthOfStep(a.width, mStepCount);
  // A dot is centred on its step's left edge; the bars' dots are 3 wide.
  const float reach = std::max(mDotSize, 3.0f) / 2.0f + mLineWidth + 1.0f;
  return AM_Rect{a.x + float(step) * width - reach, mBounds.y, width + 2.0f * reach,
                 mBounds.height};
}

AM_Point AM_View_GenericStep::getStepPosition(std::int32_t index) {
  const AM_Rect a = stepArea();
  mStepWidth = widthOfStep(a.width, mStepCount);
  const float half = a.height / 2.0f;
  // An index outside the array takes the value 0 but still gets its x, so asking for the index
  // after the last step gives the row's right edge.
  const float v = index >= 0 && index < kMaxSteps ? mSteps[index] : 0.0f;
  // The value 1 lies at the top, 0 in the middle and -1 at the bottom: in an area 58 high, 0.5
  // lies 14.5 below the top.
  return AM_Point{a.x + float(index) * mStepWidth, a.y + half - half * v};
}

void AM_View_GenericStep::stepAtPoint(const AM_Point& point, std::int32_t& step, float& value) {
  const AM_Rect a = stepArea();
  mStepWidth = widthOfStep(a.width, mStepCount);
  // With steps 7 wide, a point 20 pixels into the area gives 2.86 and so step 2. Truncation goes
  // toward zero, so a point less than one step left of the area still counts as step 0.
  const float s = std::trunc((point.x - a.x) / mStepWidth);
  // Converting a float beyond the integer's range is undefined, hence the clamp before the cast.
  // Callers that index with the result must hold it to the row first.
  step = std::int32_t(std::clamp(s, -1e6f, 1e6f));
  const float half = a.height / 2.0f;
  // The inverse of getStepPosition. Points above or below the area give values beyond 1 or -1, and
  // an area without height gives 0.
  value = half > 0.0f ? (a.y + half - point.y) / half : 0.0f;
}

bool AM_View_GenericStep::mouseEntered(const AM_Point& point) {
  mouseHover(point);
  return true;
}

void AM_View_GenericStep::mouseHover(const AM_Point& point) {
  std::int32_t step = 0;
  float value = 0.0f;
  stepAtPoint(point, step, value);
  step = heldStep(step);
  // Published on every move, even within one step, while the redraw below waits for the step to
  // change.
  if (mPorts[kSteps].parameter) publishStep(step);
  if (step != mHoverStep) {
    mHoverStep = step;
    invalidate();
  }
}

void AM_View_GenericStep::mouseExited() {
  if (mHoverStep < 0) return;
  mHoverStep = -1;
  invalidate();
}

// --- workbench --------------------------------------------------------------------------------

void AM_View_GenericStep::prepareWorkbench() {
  mWorkbenchCount = 0;
  for (std::int32_t i = 0; i < mStepCount; ++i) {
    if (mHasSelection && !mSelection[i]) continue;
    // Reads the backup, not mSteps, so the backup must be filled beforehand. Selected values are
    // packed without gaps: steps 1, 4 and 7 become entries 0, 1 and 2.
    mWorkbench[mWorkbenchCount] = mWorkbenchCopy[mWorkbenchCount] = mBackup[i];
    ++mWorkbenchCount;
  }
  AM_STD::debugPrintf("prepareWorkbench - %d samples", mWorkbenchCount);
}

void AM_View_GenericStep::commitWorkbench() {
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < mStepCount && k < mWorkbenchCount; ++i) {
    if (mHasSelection && !mSelection[i]) continue;
    // Walks the steps in the same order as prepareWorkbench. The selection and the count must not
    // change between the two calls, or values would land on other steps.
    mSteps[i] = mWorkbench[k++];
  }
  AM_STD::debugPrintf("commitWorkbench - %d samples", k);
}

void AM_View_GenericStep::restoreUnselectedSteps() {
  if (!mHasSelection) return;
  for (std::int32_t i = 0; i < kMaxSteps; ++i)
    if (!mSelection[i]) mSteps[i] = mBackup[i];
}

// --- context menu -----------------------------------------------------------------------------

bool AM_View_GenericStep::showContextMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  // Spectralize and the list of counts both write a table index to NumSteps, so they are offered
  // only when that port is bound and read as an index.
  const bool counts = mPorts[kNumSteps].parameter && mCountFromTable;
  const auto separator = [&v] {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  };
  v.menus().beginMenu(this, point, 0);
  v.menus().addMenuItem(0, command(kCopy), "Copy", 0, 0, 0);
  if (gClipboardHasData) v.menus().addMenuItem(0, command(kPaste), "Paste", 0, 0, 0);
  separator();
  // An item's command is kShapeFirst plus its place here, and performCommand turns that offset
  // into a Shape, so the order of the names is part of the meaning.
  static const char* const kShapes[] = {"Ramp", "Triangle", "Sine", "Cosine", "Root", "Quadric"};
  const std::int32_t shapes = v.menus().addSubMenu(0, "Shapes", 0, false);
  for (std::int32_t i = 0; i < 6; ++i)
    v.menus().addMenuItem(shapes, command(kShapeFirst + i), kShapes[i], 0, 0, 0);
  if (counts) v.menus().addMenuItem(shapes, command(kSpectralize), "Spectralize", 0, 0, 0);
  separator();
  // In the order of the Tool enum, since the place in this list becomes gTool and also decides
  // which item is checked.
  static const char* const kTools[] = {"Erase", "Scale", "Shift", "Warp", "Fine"};
  const std::int32_t tools = v.menus().addSubMenu(0, "Alt-Draw", 0, false);
  for (std::int32_t i = 0; i < 5; ++i)
    v.menus().addMenuItem(tools, command(kToolFirst + i), kTools[i], 0,
                          AM_ViewMenuItem::checkedIf(gTool == i), 0);
  const std::int32_t selection = v.menus().addSubMenu(0, "Selection", 0, false);
  if (mHasSelection) {
    v.menus().addMenuItem(selection, command(kDeselectAll), "Deselect", 0, 0, 0);
    v.menus().addMenuItem(selection, command(kInvertSelection), "Invert", 0, 0, 0);
    v.menus().addMenuItem(selection, command(kShiftSelectionLeft), "Shift Left", 0, 0, 0);
    v.menus().addMenuItem(selection, command(kShiftSelectionRight), "Shift Right", 0, 0, 0);
  }
  static const char* const kEvery[] = {"Select every 2nd", "Select every 3rd", "Select every 4th"};
  for (std::int32_t i = 0; i < 3; ++i)
    v.menus().addMenuItem(selection, command(kSelectEveryFirst + i), kEvery[i], 0, 0, 0);
  // Paired with their numbers, so these items can be reordered freely, unlike the lists around
  // them.
  static const std::pair<std::int32_t, const char*> kEdits[] = {
      {kReverse, "Reverse"},       {kInvert, "Invert"},       {kRandomize, "Randomize"},
      {kSoften, "Soften"},         {kNormalize, "Normalize"}, {kMakeUnipolar, "Make Unipolar"},
      {kStraighten, "Straighten"}, {kReset, "Reset"}};
  for (const auto& [id, text] : kEdits) v.menus().addMenuItem(0, command(id), text, 0, 0, 0);
  separator();
  // Must stay in the order of kLevels in performCommand, which looks the level up by the item's
  // place.
  static const char* const kQuantise[] = {"Quantise 4",  "Quantise 6",  "Quantise 8",
                                          "Quantise 12", "Quantise 16", "Quantise 24"};
  for (std::int32_t i = 0; i < 6; ++i)
    v.menus().addMenuItem(0, command(kQuantiseFirst + i), kQuantise[i], 0, 0, 0);
  if (counts) {
    separator();
    for (std::int32_t i = 0; i < AM_StepEdits::kTableSize; ++i) {
      // The buffer lasts for one pass of the loop, so the item is added with kCopiedText instead
      // of relying on the pointer.
      char text[8];
      AM_STD::sprintf(text, "%d", AM_StepEdits::kStepCountTable[i]);
      v.menus().addMenuItem(0, command(kCountFirst + i), text, 0, AM_ViewMenuItem::kCopiedText, 0);
    }
  }
  separator();
  buildParameterMenu(0);
  return v.menus().showMenu();
}

void AM_View_GenericStep::commitCommand(bool restoreUnselected, bool commit) {
  // For commands that edited the whole row regardless of the selection. Those that went through
  // the workbench, or that ignore the selection on purpose, pass false.
  if (restoreUnselected) restoreUnselectedSteps();
  AM_StepEdits::clampAll(mSteps, kMaxSteps);
  if (mPorts[kSteps].parameter && mViewMan)
    viewParts()->undos().pushParameterUndo(this, kSteps, "Change Parameter");
  sendSteps();
  if (commit && mViewMan) viewParts()->undos().commitUndo();
}

void AM_View_GenericStep::setStepCountIndex(std::int32_t index, bool commit) {
  if (!mPorts[kNumSteps].parameter) return;
  if (mViewMan) viewParts()->undos().pushParameterUndo(this, kNumSteps, "Change Parameter");
  float value = float(index);
  setValue(kNumSteps, &value);
  if (commit && mViewMan) viewParts()->undos().commitUndo();
}

void AM_View_GenericStep::performCommand(std::int32_t id) {
  using namespace AM_StepEdits;
  // Must come before any edit: prepareWorkbench and restoreUnselectedSteps both take the old
  // values from here.
  std::copy(std::begin(mSteps), std::end(mSteps), mBackup);
  const std::int32_t n = mStepCount;
  if (id >= kShapeFirst && id < kShapeFirst + 6) {
    fillShape(mSteps, n, Shape(id - kShapeFirst));
    commitCommand(true);
  } else if (id >= kQuantiseFirst && id < kQuantiseFirst + 6) {
    static const std::int32_t kLevels[] = {4, 6, 8, 12, 16, 24};
    quantise(mSteps, kLevels[id - kQuantiseFirst]);
    // The selection is not applied, so unselected steps are quantised too.
    commitCommand(false);
  } else if (id >= kToolFirst && id < kToolFirst + 5) {
    gTool = id - kToolFirst;
  } else if (id >= kSelectEveryFirst && id < kSelectEveryFirst + 3) {
    // The command number 75 gives 3, which selects steps 0, 3, 6 and so on. Selections are neither
    // sent nor recorded for undo, only redrawn.
    const std::int32_t k = id - kSelectEveryFirst + 2;
    for (std::int32_t i = 0; i < n; ++i) mSelection[i] = i % k == 0 ? 1 : 0;
    mHasSelection = true;
    invalidate();
  } else if (id >= kCountFirst && id < kCountFirst + kTableSize) {
    setStepCountIndex(id - kCountFirst);
  } else {
    switch (id) {
      case kCopy:
        // Clears what an earlier, longer copy left behind. After copying 16 steps, a paste sets
        // steps 16 to 127 to 0.
        std::fill(std::begin(gClipboard), std::end(gClipboard), 0.0f);
        std::copy(mSteps, mSteps + n, gClipboard);
        gClipboardHasData = true;
        break;
      case kPaste:
        // The menu hides Paste while the clipboard is empty, but performCommand is public and can
        // be called directly.
        if (!gClipboardHasData) break;
        std::copy(std::begin(gClipboard), std::end(gClipboard), mSteps);
        commitCommand(false);
        break;
      case kSpectralize:
        if (!mPorts[kNumSteps].parameter || !mCountFromTable) break;
        mStepCount = kMaxSteps;
        spectralize(mSteps);
        // Leaves the undo step open so that the block and the count sent next are committed, and
        // undone, as one change.
        commitCommand(true, false);
        setStepCountIndex(kTableSize - 1, false);
        if (mViewMan) viewParts()->undos().commitUndo();
        invalidate();
        break;
      case kDeselectAll:
        std::fill(mSelection, mSelection + n, 0);
        // While this is false mSelection is ignored and commands act on the whole active row.
        mHasSelection = false;
        invalidate();
        break;
      case kInvertSelection:
        for (std::int32_t i = 0; i < n; ++i) mSelection[i] = 1 - (mSelection[i] ? 1 : 0);
        invalidate();
        break;
      case kShiftSelectionLeft:
        // Moves the flags, not the values, and wraps round: the flag of step 0 goes to the last
        // active step. The count is at least 1, so the range is valid.
        std::rotate(mSelection, mSelection + 1, mSelection + n);
        invalidate();
        break;
      case kShiftSelectionRight:
        std::rotate(mSelection, mSelection + n - 1, mSelection + n);
        invalidate();
        break;
      case kReverse:
        prepareWorkbench();
        // Reads the copy because mWorkbench is overwritten as the loop runs. With steps 1, 4 and 7
        // selected, 1 and 7 swap values and 4 keeps its own.
        for (std::int32_t k = 0; k < mWorkbenchCount; ++k)
          mWorkbench[k] = mWorkbenchCopy[mWorkbenchCount - 1 - k];
        commitWorkbench();
        commitCommand(false);
        break;
      case kInvert:
        for (float& s : mSteps) s = -s;
        commitCommand(true);
        break;
      case kRandomize:
        // Adds an offset to each value rather than replacing it; commitCommand then clamps sums
        // beyond -1 or 1 and restores unselected steps.
        for (float& s : mSteps) s += nextRandom() - 0.5f;
        commitCommand(true);
        break;
      case kSoften:
        soften(mSteps, mBackup);
        commitCommand(true);
        break;
      case kNormalize:
      case kMakeUnipolar:
        // A null selection stands for the whole row.
        normalize(mSteps, n, mHasSelection ? mSelection : nullptr, id == kMakeUnipolar);
        commitCommand(true);
        break;
      case kStraighten:
        if (n <= 1) break;
        prepareWorkbench();
        // One selected value has no line to lie on.
        if (mWorkbenchCount < 2) break;
        // Works in place because the first entry is rewritten with its own value and the last is
        // not written until the end: 0, 0.9, 0.3, 0.6 become 0, 0.2, 0.4, 0.6. Spacing follows the
        // place in the workbench, so gaps between selected steps do not count.
        for (std::int32_t k = 0; k < mWorkbenchCount; ++k)
          mWorkbench[k] = mWorkbench[0] + float(k) *
                                              (mWorkbench[mWorkbenchCount - 1] - mWorkbench[0]) /
                                              float(mWorkbenchCount - 1);
        commitWorkbench();
        commitCommand(false);
        break;
      case kReset:
        std::fill(std::begin(mSteps), std::end(mSteps), 0.0f);
        commitCommand(true);
        break;
      default:
        break;
    }
  }
}
