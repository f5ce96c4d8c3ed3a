// The view manager's side of the undo history (AM_ViewUndoHistory): open move and wheel groups
// end with a commit, clones stop following their prototype while a group of several records is
// replayed, the editor redraws after a replay, and the undo and redo buttons show whether a step
// is possible.
#include <unordered_set>

#include "AM_DebugLog.h"
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"

void AM_ViewMan::pushUndo(AM_UndoObject* record) { mUndo.push(record); }

void AM_ViewMan::countSoundEdit() {
  ++mSoundEdits;
  // The engine keeps the mark for the host's saved state and the next editor.
  if (AM_View_Interface* provider = getViewInterface()) provider->setSoundEdited(true);
}

void AM_ViewMan::pushParameterUndo(AM_ViewControl* control, std::int32_t port, const char* label) {
  if (!control || port < 0 || port >= control->getNumPorts()) return;
  const ParameterPort* p = control->getPort(port);
  if (!p || !p->parameter) return;
  countSoundEdit();
  pushUndo(new AM_ViewControl_ParameterUndo(this, label, p->parameter, control));
}

void AM_ViewMan::pushParameterUndo(const ParameterInfo& record) {
  // The step lives on in the history, the caller's record often not (a copy on its stack): the
  // step keeps the editor's own record of that parameter.
  AM_View_Interface* provider = getViewInterface();
  const ParameterInfo* own = provider ? provider->getParameterInfo(record.ParamID, false) : nullptr;
  if (!own) return;
  countSoundEdit();
  pushUndo(new AM_ViewControl_ParameterUndo(this, "Change Parameter", own, nullptr));
}

void AM_ViewMan::commitUndo() {
  mMoveUndoOpen = false;
  mWheelUndoOpen = false;
  if (!mUndo.pending()) return;
  mUndo.commit();
  updateUndoButtons();
}

bool AM_ViewMan::undo() {
  AM_STD::debugPrintf("undo!\n");
  return replayUndo(false);
}

bool AM_ViewMan::redo() {
  AM_STD::debugPrintf("redo!\n");
  return replayUndo(true);
}

bool AM_ViewMan::replayUndo(bool forward) {
  if (mMoveUndoOpen) commitUndo();
  AM_UndoObject* target = mUndo.nextToReplay(forward);
  if (target) {
    countSoundEdit();
    // Clones follow their prototype's edits only for single records.
    const bool follow = mPrototypeFollow;
    if (target->hasChildRecords()) mPrototypeFollow = false;
    AM_ViewUndoHistory::replay(target, forward);
    mPrototypeFollow = follow;
    if (mDrawing.hasInvalidated()) drawDirty(nullptr);
  }
  updateUndoButtons();
  return target != nullptr;
}

void AM_ViewMan::flushUndoHistory() {
  AM_STD::debugPrintf("flushing Undo History");
  mMoveUndoOpen = mWheelUndoOpen = false;
  mUndo.flush();
  updateUndoButtons();
}

void AM_ViewMan::updateUndoButtons() {
  if (!mRoot || mBeingDeleted) return;
  auto show = [this](const char* button, const char* highlight, bool possible) {
    if (AM_ViewControl* control = AM_ViewControl::findControlByName(mRoot, button)) {
      control->setGraphic(possible ? findGraphic(highlight) : nullptr, 0);
      control->invalidate();
    }
  };
  show("UndoButton", "UndoHighlight", canUndo());
  show("RedoButton", "RedoHighlight", canRedo());
}

void AM_ViewMan::forgetUndoRecordsNaming(const std::unordered_set<const AM_ViewControl*>& leaving) {
  if (!mUndo.names(leaving)) return;
  AM_STD::debugPrintf("controls of the undo history go: the history is flushed");
  flushUndoHistory();
}
