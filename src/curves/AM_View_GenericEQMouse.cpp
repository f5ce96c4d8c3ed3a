// The generic EQ's editing: handle hits, drags, the double click, the context menu.
#include <algorithm>
#include <cmath>

#include "AM_ControlGeometry.h"
#include "AM_CurveParts.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_GenericEQ.h"
#include "ParameterInfo.h"

// --- geometry ---------------------------------------------------------------------------------

AM_Point AM_View_GenericEQ_View::handleCentre(std::int32_t band) const {
  // Limits the index to the eight stored bands, so -1 gives the centre of band 0.
  const std::int32_t b = std::clamp(band, 0, kMaxBands - 1);
  return {mBounds.x + kMargin * mScaleX + 2.0f * mFrequency[b] * mScaleX,
          mBounds.y + mBounds.height / 2.0f - 2.0f * mGain[b] * mScaleY};
}

AM_Rect AM_View_GenericEQ_View::handleBox(std::int32_t band) const {
  const std::int32_t b = std::clamp(band, 0, kMaxBands - 1);
  // The box is 15 percent larger than the handle: a size of 10 at scale 1 can be hit over 11.5
  // pixels. It follows both scales, while the drawn disc follows the vertical one.
  const float w = mScaleX * mHandleSize[b].x * 1.15f;
  const float h = mScaleY * mHandleSize[b].y * 1.15f;
  const AM_Point c = handleCentre(b);
  return {c.x - w / 2.0f, c.y - h / 2.0f, w, h};
}

AM_Rect AM_View_GenericEQ_View::outputGainBox() const {
  // Uses the limited gain, as the drawing does, so the box stays with the marker when the stored
  // gain is beyond 24.
  const float g = std::clamp(mOutputGain, -24.0f, 24.0f);
  return {
      mBounds.x + mBounds.width - kOutputHandleSize,
      mBounds.y + (mBounds.height - 1.0f) / 2.0f - kOutputHandleSize / 2.0f - 2.0f * g * mScaleY,
      kOutputHandleSize, kOutputHandleSize};
}

std::int32_t AM_View_GenericEQ_View::bandAt(const AM_Point& point) const {
  // Where boxes overlap, the lowest band number wins. Bands past mBandCount are not drawn and
  // cannot be hit.
  for (std::int32_t band = 0; band < mBandCount; ++band)
    if (rectContainsPoint(handleBox(band), point)) return band;
  return -1;
}

// --- the mouse --------------------------------------------------------------------------------

bool AM_View_GenericEQ_View::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // Handled before any drag state is touched, so an Alt press starts no drag.
  if (modifierHeld(modifiers, AM_Modifier::kAlt)) {
    // The settings go out again as they are (a host that lost them hears them once more).
    for (std::int32_t port = 0; port < kSettingsPorts; ++port) sendValue(port, storedValue(port));
    return false;
  }
  invalidate();
  // Remembered for the whole drag, because mouseDrag and mouseUp ignore their modifiers.
  mRightButton = modifierHeld(modifiers, AM_Modifier::kContextClick);
  // Every press starts the vertical drags from where it is, not from an earlier press.
  mLastY = point.y;
  if (const std::int32_t band = bandAt(point); band >= 0) {
    mDragTarget = band;
    // The distance from the handle's centre is kept and subtracted in dragStep, so a handle
    // gripped off-centre does not jump under the pointer.
    const AM_Point c = handleCentre(band);
    mGrab = {point.x - c.x, point.y - c.y};
    return true;
  }
  if (rectContainsPoint(outputGainBox(), point)) {
    // Bands use 0 to mBandCount - 1, so the next number stands for the output gain.
    mDragTarget = mBandCount;
    return true;
  }
  mDragTarget = -1;
  if (!mRightButton) return true;
  return showContextMenu(point);
}

void AM_View_GenericEQ_View::dragStep(const AM_Point& point) {
  // Covers moves after a press beside the handles or after a double click, when the target is -1.
  if (mDragTarget < 0 || mDragTarget > mBandCount) return;
  if (mDragTarget == mBandCount) {
    const float dy = point.y - mLastY;
    if (dy == 0.0f) return;
    mLastY = point.y;
    // Moving up raises the gain: 10 pixels up at the reference height give dy = -10 and so +5.
    sendValue(kOutputGainPort, std::clamp(mOutputGain - dy * 0.5f / mScaleY, -36.0f, 36.0f));
    return;
  }
  const std::int32_t band = mDragTarget;
  if (mRightButton) {
    const float dy = point.y - mLastY;
    if (dy == 0.0f) return;
    mLastY = point.y;
    // One unit per pixel whatever the scale.
    sendValue(kQPort + band, std::clamp(mQ[band] - dy, 0.0f, 100.0f));
    return;
  }
  // Reverses handleCentre's horizontal formula: 102 pixels right of the margin with a grab of 2
  // gives 100 * 0.5 = 50 at scale 1.
  const float frequency = (point.x - (mBounds.x + kMargin * mScaleX) - mGrab.x) * 0.5f / mScaleX;
  sendValue(kFreqPort + band, std::clamp(frequency, 0.0f, 100.0f));
  // At the reference height and a grab of 0, y = 11 below the top gives 24, 59 gives 0 and 107
  // gives -24.
  const float gain =
      24.0f - (point.y - (mBounds.y + kMargin * mScaleY) - mGrab.y - 1.0f) * 0.5f / mScaleY;
  sendValue(kGainPort + band, std::clamp(gain, -24.0f, 24.0f));
}

void AM_View_GenericEQ_View::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  dragStep(point);
}

void AM_View_GenericEQ_View::mouseUp(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // The final position is applied while the target is still set; clearing it first would lose the
  // last move.
  dragStep(point);
  mDragTarget = -1;
  invalidate();
}

void AM_View_GenericEQ_View::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const std::int32_t band = bandAt(point);
  if (band < 0) return;
  // Without a bound parameter there is no default to return to, so the gain stays as it is.
  if (const ParameterInfo* parameter = mPorts[kGainPort + band].parameter) {
    // The undo entry is pushed before the value changes and committed after it, which keeps the
    // reset inside one step.
    if (mViewMan)
      viewParts()->undos().pushParameterUndo(this, kGainPort + band, "Change Parameter");
    sendValue(kGainPort + band, parameter->defaultValue);
    if (mViewMan) viewParts()->undos().commitUndo();
  }
  invalidate();
  // Ends the drag begun by the press, so the following mouseUp does not overwrite the reset gain
  // with the pointer's position.
  mDragTarget = -1;
}

// --- the context menu -------------------------------------------------------------------------

bool AM_View_GenericEQ_View::showContextMenu(const AM_Point& point) {
  if (!mViewMan) return false;
  beginEQSettingsMenu(viewParts(), this, point);
  // A single mode leaves nothing to choose, so the separator and the mode entries appear from two
  // modes up. Each entry carries kEQModeCommand + k, which performEditMenuCommand turns back into
  // k.
  if (const std::int32_t modes = modeValueCount(); modes > 1) {
    viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    for (std::int32_t k = 0; k < modes; ++k)
      viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kEQModeCommand + k),
                                       modeValueText(k).c_str(), 0, 0, 0);
  }
  return viewParts()->menus().showMenu();
}

bool AM_View_GenericEQ_View::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                    std::int32_t chosen,
                                                    const AM_ViewMenuItem* item) {
  const std::int32_t command = AM_CurveParts::ownCommand(ownerTag, item);
  if (command == kEQCopyCommand) {
    for (std::int32_t port = 0; port < kSettingsPorts; ++port)
      copyBufferStorage()[port] = storedValue(port);
    return true;
  }
  if (command == kEQPasteCommand) {
    // Sends from a local copy, so a change to the shared buffer during the sends cannot mix two
    // sets of values.
    float values[kSettingsPorts];
    std::copy(copyBuffer(), copyBuffer() + kSettingsPorts, values);
    for (std::int32_t port = 0; port < kSettingsPorts; ++port) sendValue(port, values[port]);
    return true;
  }
  if (command == kEQClearCommand) {
    for (std::int32_t port = 0; port < kSettingsPorts; ++port) {
      const ParameterInfo* parameter = mPorts[port].parameter;
      // An unbound port counts as k_int and so fails the test below, which keeps the null
      // parameter from being read.
      const std::uint32_t kind = parameter ? valueKind(parameter->valueType) : k_int;
      if (kind == k_float || kind == k_meter || kind == k_target)
        sendValue(port, parameter->defaultValue);
    }
    return true;
  }
  // Uses the same count as the menu, so commands beyond the offered modes go on to the base class.
  if (command >= kEQModeCommand && command < kEQModeCommand + modeValueCount()) {
    const std::int32_t k = command - kEQModeCommand;
    AM_STD::debugPrintf("handled perform menu is called. switching eq mode to %d", k);
    // The k-th value of the parameter: its minimum + k (a mode parameter need not start at 0).
    if (const ParameterInfo* parameter = mPorts[kModePort].parameter)
      sendValue(kModePort, parameter->minValue + float(k));
    return true;
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}
