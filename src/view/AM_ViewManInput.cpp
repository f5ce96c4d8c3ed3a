// Input routing of the view manager: the window's pointer, wheel and key events reach the
// control under the pointer (or the focus control), gestures are kept between press and release,
// the wheel stays with a control for 20 timer steps, hover is tracked, the arrow keys move the
// key focus, and in a design editor the same events select, drag-select, clone and move controls
// and single keys open the design tool panes.
//
// Events are dropped, never queued: while input is blocked (a text entry has the keys), while an
// event is being handled (re-entry from inside a handler), during a skin switch, over the modal
// rectangle, and keys during a mouse gesture.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FilePaste.h"
#include "AM_Modifiers.h"
#include "AM_RootView.h"
#include "AM_UndoObject.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_IEditField.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// One drag is handled at a time in the process (all editors share the user-interface thread).
bool gDragging = false;

// Looks only at the control's own flag, not at its parents', and needs a non-null control.
bool isEditable(const AM_ViewControl* control) {
  return (control->getFlags() & AM_ViewControl::kFlagEditable) != 0;
}

// Counts the parents above the control: a control without a parent gives 0, its grandchild 2, and
// null also gives 0. The drag selection compares these numbers to stay on one level of the tree.
std::int32_t depthOf(const AM_ViewControl* control) {
  std::int32_t depth = 0;
  for (const AM_ViewControl* c = control ? control->parentControl() : nullptr; c;
       c = c->parentControl())
    ++depth;
  return depth;
}

// Looks at port 0 only. The result is null for a null control, one without ports, an empty first
// port or a port without a parameter, so callers test just the result.
const ParameterInfo* firstPortParameter(AM_ViewControl* control) {
  if (!control || control->getNumPorts() < 1) return nullptr;
  const ParameterPort* port = control->getPort(0);
  return port ? port->parameter : nullptr;
}

}  // namespace

// --- coordinates and guards ---------------------------------------------------------------------

AM_Point AM_ViewMan::toGui(const AM_Point& point) const {
  // Hit tests and control handlers take unscaled root coordinates, so each window point passes
  // through here first. setScale changes the scale and its inverse together; changing one alone
  // would break this mapping.
  return mInput.toGui(point, mScale, mInverseScale);
}

// While the capture lasts, handleScrollWheel sends turns to this control as long as the pointer is
// inside its bounds. A press, a plain pointer move or a turn outside the bounds releases it.
void AM_ViewMan::captureScrollWheel(AM_ViewControl* control) { mInput.captureWheel(control); }

void AM_ViewMan::rememberParameter(AM_ViewControl* control) {
  mInput.rememberParameter(firstPortParameter(control));
}

const ParameterInfo* AM_ViewMan::getRecentParameter(std::int32_t n) const {
  return mInput.recentParameter(n);
}

// --- focus, selection, edit mode ----------------------------------------------------------------

void AM_ViewMan::setFocusControl(AM_ViewControl* control) {
  // An open group of arrow-key moves or wheel turns is closed before the focus changes, so that
  // later edits do not join its undo step. This happens even when the same control is set again.
  if (mMoveUndoOpen || mWheelUndoOpen) commitUndo();
  AM_ViewControl* old = mInput.focus();
  mInput.setFocus(mRoot ? control : nullptr);
  // Only the control that loses the focus is repainted here, and only when another control takes
  // over. A caller that needs the new focus repainted must invalidate it itself, as navigateFocus
  // does.
  if (control && old && control != old && old->isFocusDrawn()) old->invalidate();
  if (!control) return;
  if (!isEditable(control) && isKeyControlEnabled()) control->showFirstPortValue();
  control->showBoundsInfo();
}

// Builds the selection list anew from the selected flags in the tree, so code that changes
// kFlagSelected must call this afterwards or mSelection goes stale. The head is cleared first,
// which leaves an empty selection when there is no root view. Null with clearFirst set deselects
// everything.
void AM_ViewMan::rebuildSelection(AM_ViewControl* newlySelected, bool clearFirst) {
  mSelection = nullptr;
  if (!mRootView) return;
  AM_ViewControl** tail = &mSelection;
  mRootView->collectSelection(tail, newlySelected, false, clearFirst);
}

// Null stands for "deselect all", whatever the second argument says. An immutable control returns
// before the rebuild; a locked one, or the root view, keeps its flags but the list is still
// rebuilt.
void AM_ViewMan::selectControl(AM_ViewControl* control, bool on) {
  if (control) {
    if (!control->isMutable()) {
      AM_STD::debugPrintf("Can't select immutable control");
      return;
    }
    const std::uint32_t flags = control->getFlags();
    if (!(flags & (AM_ViewControl::kFlagLocked | AM_ViewControl::kFlagNoLockItem)) &&
        control != mRootView) {
      control->setFlags(on ? flags | AM_ViewControl::kFlagSelected
                           : flags & ~AM_ViewControl::kFlagSelected);
      control->invalidate();
    }
  }
  rebuildSelection(nullptr, control == nullptr);
}

void AM_ViewMan::setEditMode(bool on) {
  // The editable state is put on the root view's first child, not on the root view itself. Without
  // a child the mode still changes, and the timer chain is rebuilt after mEditMode has its new
  // value.
  AM_ViewControl* tree = mRootView ? mRootView->firstChildControl() : nullptr;
  if (tree && isEditable(tree) != on) tree->setEditable(on);
  mEditMode = on;
  rebuildTimerChain();
  if (mRootView) mRootView->invalidate();
}

// --- pointer
// --------------------------------------------------------------------------------------

bool AM_ViewMan::queryCursorAt(const AM_Point& windowPoint, std::uint32_t /*modifiers*/) {
  if (mInput.isBlocked()) return false;
  const AM_Point point = toGui(windowPoint);
  AM_ViewControl* control = mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr;
  // Only a control with no flag set at all chooses its own cursor. A flagged control, such as an
  // editable or selected one, and an empty spot both answer true.
  if (control && control->getFlags() == 0) return control->queryCursor(point);
  return true;
}

// Works in a fixed order: refuse the press if needed, close an interrupted one, focus the hit
// control, offer its parameter to the host, handle design selection, and last call the control's
// own handler. A true result means that the control tracks the pointer or that a drag selection
// has begun.
bool AM_ViewMan::handleMouseDown(const AM_Point& windowPoint, std::uint32_t modifiers) {
  cancelDrag();  // a press of its own: any earlier drag is over
  mInput.countMouseDown();
  if (mInput.isBlocked()) return false;
  if (mInput.isBusy()) {
    AM_STD::debugPrintf("not taking handleMouseDown Event");
    return false;
  }
  // Held as a local so that each return below ends the busy state. An event sent from inside a
  // handler meanwhile finds isBusy() true and is dropped.
  const auto busy = mInput.busyScope();
  mInput.notePointer(windowPoint);
  const AM_Point point = toGui(windowPoint);
  mInput.notePoint(point);
  mInput.noteModifiers(modifiers);
  mInput.releaseWheel();
  if (mDrawing.insideModalRect(point)) return false;
  if (mPendingSkin >= 0) {
    AM_STD::debugPrintf("omg... handleMouseDown during timed setup");
    return false;
  }
  if (mAbsolutelyNoDrawing) {
    AM_STD::debugPrintf("omg... handleMouseDown during absolutelyNoDrawing");
    return false;
  }
  // The whole release, not only the control's mouseUp: its host edits close too.
  if (mInput.isTracking() && mInput.focus()) {
    AM_STD::debugPrintf("dragging was interrupted. sending mouse up");
    // Must come before setFocusControl below, which replaces the focus: the interrupted control
    // would otherwise not get its release. The commit then keeps its edits apart from those of the
    // new press.
    mInput.focus()->handleMouseUp(point, modifiers);
    commitUndo();
  }
  mInput.setTracking(false);
  mInput.endDragSelect();
  mInput.resetNavigation();
  setFocusControl(mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr);
  AM_ViewControl* control = mInput.focus();
  if (!control) return false;
  const bool editable = isEditable(control);
  // A control in playing mode offers its automatable parameter to the host first. If the host
  // takes the click, the focus has already moved but tracking stays off, so the control sees
  // neither this press nor its release.
  if (!editable)
    if (const ParameterInfo* parameter = firstPortParameter(control))
      if (isAutomatable(*parameter) && mViewInterface &&
          mViewInterface->hostParameterClick(parameter->ParamID, modifiers))
        return false;
  // A context click on an editable control skips both branches and goes straight to the control's
  // handler, leaving the selection as it was.
  if (editable && !modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (modifierHeld(modifiers, AM_Modifier::kShift)) {
      if (control == mRootView) return false;
      const bool wasSelected = control->isSelected();
      // The exclusive-or flips just the selected bit. The old state, read before, sets what the
      // drag does: a press that selects makes the drag select the controls it crosses, and a press
      // that deselects makes it deselect them.
      control->setFlags(control->getFlags() ^ AM_ViewControl::kFlagSelected);
      control->invalidate();
      rebuildSelection(nullptr, false);
      if (!wasSelected) control->updateDesignRows();
      mInput.beginDragSelect(!wasSelected);
      return true;
    }
    bool newlySelected = false;
    if (control == mRootView) {
      // The background: nothing stays selected (the root view itself is never selected).
      rebuildSelection(nullptr, true);
    } else if (!control->isSelected()) {
      rebuildSelection(control, true);
      if (AM_ViewControl* treeView = AM_ViewControl::findControlByName(mRoot, "*i*TreeView"))
        if (control->parentControl()) treeView->invalidate();
      newlySelected = true;
    } else {
      // A press on an already selected control moves up past highlighted parents to the first
      // control that is not highlighted. If none is found, control keeps the hit one and so is not
      // null below.
      AM_ViewControl* focus = mInput.focus();
      while (focus && (focus->getFlags() & AM_ViewControl::kFlagHighlighted))
        focus = focus->parentControl();
      mInput.setFocus(focus);
      if (focus) control = focus;
    }
    // The Alt state is set only around the clone call. The copy then becomes both the focus and
    // the receiver of this press, so the following drag acts on the copy and not on the original.
    if (modifierHeld(modifiers, AM_Modifier::kControl) && mSelection) {
      mInput.setCloningWithAlt(modifierHeld(modifiers, AM_Modifier::kAlt));
      AM_ViewControl* copy = mSelection->clone(false, nullptr, 0.0f, 0.0f);
      rebuildSelection(nullptr, false);
      mInput.setCloningWithAlt(false);
      if (copy) {
        control = copy;
        mInput.setFocus(copy);
      }
    } else if (mInput.firstClickSelectsOnly()) {
      // In this mode the first press on a control only selects it and starts a drag selection; a
      // second press, finding it selected, reaches the control's handler. A press on the
      // background leaves newlySelected false and passes on.
      if (newlySelected) {
        mInput.beginDragSelect(true);
        return true;
      }
      AM_STD::debugPrintf("firstClickEnabled");
    }
  } else if (!editable && control->isMutable()) {
    rebuildSelection(control, true);
  }
  // The control's answer decides the rest of the gesture. After false, handleMouseDrag treats
  // further movement as hovering and handleMouseUp sends the control no release.
  mInput.setTracking(control->handleMouseDown(point, modifiers));
  rememberParameter(control);
  return mInput.isTracking();
}

void AM_ViewMan::handleMouseDrag(const AM_Point& windowPoint, std::uint32_t modifiers) {
  // A running drag of a control's items has the pointer.
  if (mOwnDrag.state() == AM_ViewDragSession::State::kRunning) {
    stepOwnDrag(windowPoint, modifiers);
    return;
  }
  if (mInput.isDragSelecting()) {
    const AM_Point point = toGui(windowPoint);
    AM_ViewControl* hit = mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr;
    const bool mark = mInput.dragSelectValue();
    // The depth test keeps the selection among controls on the pressed one's level: from a control
    // at depth 3, crossing its parent at 2 or a child at 4 changes nothing. Controls already in
    // the wanted state are skipped, which saves a rebuild on every move.
    if (hit && hit != mInput.focus() && hit != mRootView && hit->isMutable() &&
        depthOf(hit) == depthOf(mInput.focus()) && hit->isSelected() != mark) {
      hit->setFlags(mark ? hit->getFlags() | AM_ViewControl::kFlagSelected
                         : hit->getFlags() & ~AM_ViewControl::kFlagSelected);
      hit->invalidate();
      rebuildSelection(nullptr, false);
    }
    return;
  }
  if (!mInput.isTracking()) {
    handleMouseMove(windowPoint, modifiers);
    return;
  }
  if (mInput.isBlocked()) return;
  // A drag that arrives while a control is still handling the previous one is dropped. The scope
  // below holds the flag until this method returns, stepOwnDrag included.
  if (gDragging) {
    AM_STD::debugPrintf("MOUSE DRAGS TWICE");
    return;
  }
  AM_ViewInputRouter::FlagScope dragging(gDragging);
  const AM_Point point = toGui(windowPoint);
  mInput.notePoint(point);
  // The control gets the modifiers noted earlier, normally at the press, so changing keys during a
  // drag does not alter its meaning. stepOwnDrag gets the current ones.
  if (AM_ViewControl* focus = mInput.focus()) focus->handleMouseDrag(point, mInput.lastModifiers());
  // A pending drag of the press's items sees the move after the control did.
  stepOwnDrag(windowPoint, modifiers);
}

void AM_ViewMan::handleMouseUp(const AM_Point& windowPoint, std::uint32_t /*modifiers*/) {
  // A drag of a control's items may take the release for itself; then the rest, the undo commit
  // included, is skipped.
  if (releaseOwnDrag(windowPoint)) return;
  if (!mInput.isTracking()) {
    mInput.setBusy(false);
    AM_STD::debugPrintf("MouseUp Without Tracking\n");
    return;
  }
  if (mInput.isBlocked()) return;
  const AM_Point point = toGui(windowPoint);
  mInput.notePoint(point);
  // The control's last edits are made before the commit, so they fall into the gesture's undo
  // step. Tracking ends only after both.
  if (AM_ViewControl* focus = mInput.focus()) focus->handleMouseUp(point, mInput.lastModifiers());
  commitUndo();
  mInput.setTracking(false);
  mInput.setBusy(false);
}

// Ends a press whose release does not arrive. The control gets a mouse up at the last noted point,
// with mCuttingOffGestures set just for that call. Unlike handleMouseUp, this also runs while
// input is blocked.
void AM_ViewMan::endPointerGestures() {
  cancelDrag();
  if (mInput.isTracking()) {
    AM_STD::debugPrintf("the press ended without its release");
    if (AM_ViewControl* focus = mInput.focus()) {
      mCuttingOffGestures = true;
      focus->handleMouseUp(mInput.lastPoint(), mInput.lastModifiers());
      mCuttingOffGestures = false;
    }
    commitUndo();
    mInput.setTracking(false);
    mInput.endDragSelect();
    mInput.setBusy(false);
  }
  mInput.releaseWheel();
}

void AM_ViewMan::handleMouseDoubleClick(const AM_Point& windowPoint, std::uint32_t modifiers) {
  if (mInput.isBlocked()) return;
  if (mInput.isBusy()) {
    AM_STD::debugPrintf("not taking handleDoubleClick Event");
    return;
  }
  const auto busy = mInput.busyScope();
  const AM_Point point = toGui(windowPoint);
  mInput.noteModifiers(modifiers);
  AM_ViewControl* control = mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr;
  if (control) {
    const char* type = control->getTypeName();
    // Controls in playing mode, those without a type name and labels handle the double click
    // themselves. Any other editable control starts a rename.
    if (!isEditable(control) || !type || std::strcmp(type, "Label") == 0) {
      control->handleDoubleClick(point, modifiers);
    } else {
      // The rename edits a copy of the name; the text entry's end (message 67 without user data)
      // takes it over through setName, which keeps the name index right.
      std::strncpy(mRenameBuffer, control->getName(), sizeof mRenameBuffer - 1);
      // strncpy writes no terminator when the name fills the space, so the last byte is set by
      // hand; longer names are cut.
      mRenameBuffer[sizeof mRenameBuffer - 1] = 0;
      mRenameTarget = control;
      beginTextInput(control, mRenameBuffer, 32, nullptr, false);
    }
  }
  commitUndo();
}

bool AM_ViewMan::handleScrollWheel(const AM_Point& windowPoint, float delta,
                                   std::uint32_t modifiers) {
  if (mInput.isBlocked() || mInput.isBusy()) return false;
  const auto busy = mInput.busyScope();
  const AM_Point point = toGui(windowPoint);
  mInput.notePoint(point);
  mInput.noteModifiers(modifiers);
  if (mDrawing.insideModalRect(point)) return false;
  bool taken = false;
  AM_ViewControl* holder = mInput.wheelCapture();
  // Leaving the holder's bounds ends its capture, and the same turn then starts a new gesture with
  // the control under the pointer.
  if (holder && rectContainsPoint(holder->bounds(), point)) {
    taken = holder->mouseWheel(delta, modifiers);
    // The handler may have released or moved the capture, so it is renewed only if this control
    // still holds it.
    if (mInput.wheelCapture() == holder && holder->wantsWheelGesture()) mInput.captureWheel(holder);
  } else {
    mInput.releaseWheel();
    AM_ViewControl* control = mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr;
    if (control) {
      // Called once per gesture, since later turns take the holder branch above. The control is
      // asked before the turn whether to keep the undo group open, so that the first turn's
      // records join it, and again afterwards whether to capture.
      control->beginWheelGesture();
      // The gesture's records stay one group until the capture ends.
      if (control->wantsWheelGesture()) mWheelUndoOpen = true;
      taken = control->mouseWheel(delta, modifiers);
      if (control->wantsWheelGesture()) captureScrollWheel(control);
    }
  }
  // A single turn outside a gesture is its own undo step. An open group is left alone here; a
  // focus change, for one, closes it.
  if (!mWheelUndoOpen) commitUndo();
  return taken;
}

void AM_ViewMan::handleMouseMove(const AM_Point& windowPoint, std::uint32_t /*modifiers*/) {
  if (mInput.isBlocked()) return;
  mInput.notePointer(windowPoint);
  const AM_Point point = toGui(windowPoint);
  // Done before the modal test, so a move inside the modal rectangle also ends the wheel capture.
  mInput.releaseWheel();
  if (mDrawing.insideModalRect(point)) return;
  if (mPendingSkin >= 0 || mAbsolutelyNoDrawing || mInput.isTracking()) return;
  mInput.trackHover(mRoot ? mRoot->getControlInPoint(point, false, nullptr) : nullptr, point);
}

// --- keys
// -----------------------------------------------------------------------------------------

bool AM_ViewMan::handleKeyEvent(std::int32_t key, std::uint32_t modifiers) {
  // Blocked input drops pointer events, but keys are what the text entry waits for, so they go to
  // it.
  if (mInput.isBlocked()) return handleTextInputKey(key, modifiers);
  if (mInput.isBusy()) {
    AM_STD::debugPrintf("not taking Key Event");
    return false;
  }
  const auto busy = mInput.busyScope();
  AM_STD::debugPrintf("AM_ViewMan::handleKeyEvent");
  // A modal rectangle with any width stops keys wherever the pointer is, unlike pointer events,
  // which are stopped only inside it.
  if (mDrawing.modalRect().width > 0.0f) return false;
  if (mInput.isTracking()) {
    AM_STD::debugPrintf("no key events while mousing please!");
    return false;
  }
  // Alt with any key counts as used, even when it is neither undo nor redo, so it reaches no
  // control, design key or host.
  if (modifierHeld(modifiers, AM_Modifier::kAlt)) {
    // Either case: the editor windows pass letters as their upper-case key codes.
    if (key == 'r' || key == 'R') redo();
    if (key == 'u' || key == 'U') undo();
    return true;
  }
  if (!mDesignEnabled) {
    AM_ViewControl* focus = mInput.focus();
    if (focus && focus->handleKeyIfEnabled(key, modifiers)) return true;
    // Files on the desktop's clipboard go where a drop at the pointer would go (a preset list,
    // the sound-set receiver); a clipboard without files leaves the key to the host.
    if (key == 'V' && modifiers == modifierBit(AM_Modifier::kControl) &&
        AM_FilePaste::pasteFiles(*this, mInput.pointer()))
      return true;
    if (!focus) return forwardKeyToFallback(key, modifiers);
    // Relies on the four arrow codes being consecutive, from left to down. Any other key that gets
    // this far resets the navigation.
    if (key >= AM_ViewInputRouter::kKeyLeft && key <= AM_ViewInputRouter::kKeyDown)
      return navigateFocus(key, modifiers);
    mInput.resetNavigation();
    return forwardKeyToFallback(key, modifiers);
  }
  const bool used = handleDesignKey(key, modifiers);
  // Arrow moves keep their undo group open from key to key; after any other design key the step is
  // committed at once.
  if (!mMoveUndoOpen) commitUndo();
  if (mDrawing.hasInvalidated()) drawDirty(nullptr);
  return used;
}

bool AM_ViewMan::navigateFocus(std::int32_t key, std::uint32_t modifiers) {
  AM_ViewControl* focus = mInput.focus();
  if (!focus || !mRoot) return forwardKeyToFallback(key, modifiers);
  AM_ViewControl* target = mInput.nearestInDirection(*mRoot, *focus, key);
  if (!target) {
    // With no control in that direction the key is still passed on, but it is reported as used
    // whatever the fallback answers.
    forwardKeyToFallback(key, modifiers);
    return true;
  }
  AM_STD::debugPrintf("nearest is %s", target->getName());
  if (const ParameterInfo* parameter = firstPortParameter(target))
    if (mViewInterface)
      if (void* value = mViewInterface->getParameterValuePointer(parameter->ParamID))
        mViewInterface->view_setParameter(parameter->ParamID, value);
  setFocusControl(target);
  // setFocusControl repaints only the old focus, so the new one is marked here.
  target->invalidate();
  return true;
}

// False means that the layout has no such pane. True covers both opening and closing, so a caller
// that needs to know which must ask for the visibility.
bool AM_ViewMan::toggleToolPane(const char* name) {
  AM_ViewControl* pane = mRoot ? AM_ViewControl::findControlByName(mRoot, name) : nullptr;
  if (!pane) return false;
  if (pane->isVisible(false)) {
    pane->invalidate();
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    return true;
  }
  // Drawn last: behind its following siblings.
  if (AM_ViewControl* parent = pane->parentControl(); parent && pane->nextControl()) {
    // The layer mask is read before unlinking and given to addChild, so the pane keeps its layers
    // when it moves to the end.
    const std::uint32_t mask = pane->getLayerMask();
    pane->unlinkFromTree();
    parent->addChild(pane, mask, false);
  }
  pane->setVisible(true, AM_ViewControl::kAllLayers, false);
  pane->invalidate();
  return true;
}

namespace {

// The design keys that only toggle a tool pane: what the log says on opening, and when the
// layout has no such pane (null: nothing).
struct DesignToolPane {
  // Case matters: 'C' and 'c' open different panes.
  std::int32_t key;
  // Logged before the pane is looked up, so it also appears when the key closes the pane or finds
  // none.
  const char* opening;
  const char* pane;
  const char* missing;
};
constexpr DesignToolPane kDesignToolPanes[] = {
    {'C', "opening Colours Panel!", "*i*Colours", "no ColoursPane detected!"},
    {'c', "opening ColourLab!", "*i*GradientLab", "no colourlab detected!"},
    {'p', "opening Pictures!", "*i*GraphicsLab", "no GraphicsLab detected!"},
    {'s', nullptr, "editShapeLabPane", nullptr},
    {'t', "opening Tree View!", "*i*TreeViewPane", "no TreeViewPane detected!\n"},
};

}  // namespace

// Keys in the pane table are handled first and do not reach the switch; keys without a meaning
// here go to the focus control.
bool AM_ViewMan::handleDesignKey(std::int32_t key, std::uint32_t modifiers) {
  auto showPane = [this](const char* name, bool toRoot) {
    if (!toggleToolPane(name)) return false;
    AM_ViewControl* pane = AM_ViewControl::findControlByName(mRoot, name);
    // The pane is looked up again because toggleToolPane does not tell opening from closing; the
    // root view gets the message only after an opening.
    if (toRoot && pane && pane->isVisible(false) && mRootView)
      mRootView->receive(this, AM_ViewMessage::kViewInitialized, 0, nullptr);
    return true;
  };
  for (const DesignToolPane& tool : kDesignToolPanes) {
    if (key != tool.key) continue;
    if (tool.opening) AM_STD::debugPrintf("%s", tool.opening);
    if (!showPane(tool.pane, false) && tool.missing) AM_STD::debugPrintf("%s", tool.missing);
    return true;
  }
  switch (key) {
    case 8:
      if (!mSelection) return false;
      // Closes a running arrow move first, so that undoing the deletion does not also undo the
      // move.
      if (mMoveUndoOpen) commitUndo();
      mSelection->pushDeleteUndo();
      rebuildSelection(nullptr, true);
      return true;
    case 9: {
      if (!mSelection || hasGroupSelection()) return false;
      AM_ViewControl* old = mSelection;
      AM_ViewControl* next = old->nextControl();
      while (next && !next->isVisible(false)) next = next->nextControl();
      // Past the last visible sibling the selection wraps to the parent's first child. With A, a
      // hidden B and C, Tab goes from A to C and from C to A. A control without a parent stays
      // selected.
      if (!next) next = old->parentControl() ? old->parentControl()->firstChildControl() : old;
      rebuildSelection(next, true);
      next->showBoundsInfo();
      return true;
    }
    case 27:
      setEditMode(!mEditMode);
      return true;
    case 28:
    case 29:
    case 30:
    case 31: {
      if (!mSelection) return false;
      // Only the first arrow key records the undo state, so ten presses in a row are undone as one
      // move.
      if (!mMoveUndoOpen) {
        mSelection->pushUndoForSelection("move", 1, false, false);
        mMoveUndoOpen = true;
      }
      // Each press moves one unit: 28 gives (-1, 0), 29 (1, 0), 30 (0, -1) and 31 (0, 1), with y
      // growing downwards.
      const float dx = key == 28 ? -1.0f : key == 29 ? 1.0f : 0.0f;
      const float dy = key == 30 ? -1.0f : key == 31 ? 1.0f : 0.0f;
      mSelection->moveBy(dx, dy, false, true);
      return true;
    }
    case 'f':
      mInput.setFirstClickSelectsOnly(!mInput.firstClickSelectsOnly());
      return true;
    case 'g':
      if (mRootView) mRootView->receive(this, AM_ViewMessage::kToggleGrid, 0, nullptr);
      return true;
    case 'h':
      mPrototypeFollow = !mPrototypeFollow;
      return true;
    case 'i':
      // Raises the priority to at least 100 and leaves a higher one alone.
      if (AM_ViewControl* inspector = AM_ViewControl::findControlByName(mRoot, "*i*DesignRows"))
        if (inspector->getPriority() < 100) inspector->setPriority(100);
      showPane("*i*DesignRows", true);
      return true;
    case 'x':
      // The cast gives null when the control is absent or has no edit-field interface; the mode
      // choice is then skipped and the pane still toggles. The field gets the address of mEditTool
      // and the range 0 to kCloningModes - 1.
      if (auto* cloneMode = dynamic_cast<AM_View_IEditField*>(
              mRootView ? AM_ViewControl::findControlByName(mRootView, "*i*CloneMode") : nullptr))
        cloneMode->editInteger(mRootView, nullptr, &mEditTool, AM_RootView::kCloningModeNames, 0,
                               AM_RootView::kCloningModes - 1);
      if (!showPane("*i*XFormTools", true)) AM_STD::debugPrintf("no XForms tool available");
      return true;
    default:
      return mInput.focus() ? mInput.focus()->handleKey(key, modifiers) : false;
  }
}
