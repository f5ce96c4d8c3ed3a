#include "AM_View_MidiLearnPane.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_ViewMan.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_LayerSelector.h"

void AM_View_MidiLearnPane::addCreators() {
  AM_View_ControlsRegistrar::addCreator("MidiLearnPane", &create, sizeof(AM_View_MidiLearnPane));
}

AM_ViewControl* AM_View_MidiLearnPane::create(AM_ViewMan* viewMan, const AM_Rect& bounds) {
  return new AM_View_MidiLearnPane(viewMan, bounds);
}

AM_View_MidiLearnPane::AM_View_MidiLearnPane(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_Pane(viewMan, bounds) {
  nameAfterInstance(getTypeName());
}

bool AM_View_MidiLearnPane::isVisible(bool testHidden) const {
  return !mLookingBelow && AM_View_Pane::isVisible(testHidden);
}

AM_ViewControl* AM_View_MidiLearnPane::passThroughTarget(const AM_Point& point) {
  AM_ViewControl* root = mViewMan ? mViewMan->getRoot() : nullptr;
  if (!root) return nullptr;
  mLookingBelow = true;
  AM_ViewControl* below = root->getControlInPoint(point, false, nullptr);
  mLookingBelow = false;
  if (!below || below == this || below->isMidiLearnable()) return nullptr;
  const char* type = below->getTypeName();
  if (!type || std::strcmp(type, "LayerSelector") != 0) return nullptr;
  const auto* selector = dynamic_cast<const AM_View_LayerSelector*>(below);
  return selector && selector->isThroughMidiLearn() ? below : nullptr;
}

bool AM_View_MidiLearnPane::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mTarget = nullptr;
  if (AM_ViewControl* target = passThroughTarget(point)) {
    AM_STD::debugPrintf("MidiLearnPane: the press goes through to %s", target->getName());
    const bool taken = target->mouseDown(point, modifiers);
    if (taken) mTarget = target;
    return taken;
  }
  return AM_View_Pane::mouseDown(point, modifiers);
}

void AM_View_MidiLearnPane::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mTarget) {
    mTarget->mouseDrag(point, modifiers);
    return;
  }
  AM_View_Pane::mouseDrag(point, modifiers);
}

void AM_View_MidiLearnPane::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (AM_ViewControl* target = mTarget) {
    mTarget = nullptr;
    target->mouseUp(point, modifiers);
    return;
  }
  AM_View_Pane::mouseUp(point, modifiers);
}

void AM_View_MidiLearnPane::clientGone(const AM_ViewControl* control) {
  if (control == mTarget) mTarget = nullptr;
}
