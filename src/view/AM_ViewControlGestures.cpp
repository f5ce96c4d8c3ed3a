// The gesture of the control base, and the design-mode operations it hands to its design part.
//
// A gesture runs from a press the control took (handleMouseDown answered true) to the release
// (or to what ends it instead: a lost pointer, a closed editor, AM_ViewMan::endPointerGestures).
// Outside design mode the press holds the host edit of every automatable bound port (the host
// hears the edit begin with the first value sent, AM_View_Interface.h) and pushes undo records of
// the values the gesture may change; the release lets go of both, and a record whose value did
// not change is dropped by the history. In design mode (the editable flag) the press, drag and
// release are AM_ControlDesign's: they move or resize the selection.
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

// --- the gesture ------------------------------------------------------------------------------

bool AM_ViewControl::handleMouseDown(const AM_Point& point, std::uint32_t modifiers) {
  endTypedEntry();
  mPressPoint = point;
  mPressModifiers = std::int32_t(modifiers);

  if (mEditFlags & kFlagEditable) return mDesign.press(point, modifiers);

  mGestureActive = 1;
  AM_View_Interface* provider = viewInterface();
  const bool portsEdited = !(mEnabled && pressLeavesPortsAlone(point, modifiers));
  for (std::int32_t i = 0; portsEdited && i < mPortCount; ++i) {
    const ParameterInfo* parameter = mPorts[i].parameter;
    if (!parameter) continue;
    if (isAutomatable(*parameter) && provider)
      provider->holdParameterEdit(this, AM_View_Interface::kPressGesture, parameter->ParamID);
    if (undoesState(*parameter)) {
      if (mViewMan) mViewMan->pushUndo(new AM_ViewControl_StateUndo(mViewMan, this));
      break;
    }
    if (skipsUndo(*parameter)) continue;
    if (valueKind(parameter->valueType) != k_meter && mViewMan)
      mViewMan->pushParameterUndo(this, i, "Change Parameter");
  }
  if (!mEnabled) return true;
  if (mouseDown(point, modifiers)) return true;
  if (mViewMan) mViewMan->commitUndo();
  if (provider) provider->releaseParameterEdits(this, AM_View_Interface::kPressGesture);
  mGestureActive = 0;
  return false;
}

void AM_ViewControl::handleMouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mEditFlags & kFlagEditable) return mDesign.drag(point);
  if (mEnabled) mouseDrag(point, modifiers);
}

void AM_ViewControl::handleMouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (mEditFlags & kFlagEditable) return mDesign.release();
  if (mEnabled) mouseUp(point, modifiers);
  if (AM_View_Interface* provider = viewInterface())
    provider->releaseParameterEdits(this, AM_View_Interface::kPressGesture);
  mGestureActive = 0;
  if (mViewMan) mViewMan->commitUndo();
}

void AM_ViewControl::showBoundsInfo() { mDesign.showBoundsInfo(); }

// --- design mode: the design part does the work ------------------------------------------------

void AM_ViewControl::collectSelection(AM_ViewControl**& tail, AM_ViewControl* newlySelected,
                                      bool inside, bool clearFirst) {
  mDesign.collectSelection(tail, newlySelected, inside, clearFirst);
}

void AM_ViewControl::selectionMessage(AM_ViewControl* receiver, std::int32_t code,
                                      std::int32_t argument, void* data) {
  mDesign.selectionMessage(receiver, code, argument, data);
}

void AM_ViewControl::pushUndoForSelection(const char* label, std::int32_t kind, bool withChildren,
                                          bool withSiblings) {
  mDesign.pushUndo(label, kind, withChildren, withSiblings);
}

void AM_ViewControl::pushDeleteUndo() {
  pushUndoForSelection("delete control", AM_ControlDesign::kUndoDelete, false, false);
}

AM_ViewControl* AM_ViewControl::clone(bool withSiblings, AM_ViewControl* parent, float dx,
                                      float dy) {
  return mDesign.clone(withSiblings, parent, dx, dy);
}

void AM_ViewControl::updateDesignRows() { mDesign.updateRows(); }
