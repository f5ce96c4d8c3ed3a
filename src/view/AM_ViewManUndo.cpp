// The undo history of the view manager: the records of one gesture form the pending group, which
// a commit keeps (as the newest of at most 10 groups) when any record reports a change; undo and
// redo take back or bring again whole groups. The history is a sibling chain of groups, oldest
// first; the done groups form its head and the undone ones its tail.
#include <unordered_set>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"

namespace {

constexpr std::int32_t kHistoryLength = 10;

}  // namespace

void AM_ViewMan::deleteUndoRecords(AM_UndoObject* records) {
  if (!records) return;
  // A delete record deletes its control, whose teardown must not walk a history that is being
  // taken apart.
  const bool wasBusy = mUndoBusy;
  mUndoBusy = true;
  delete records;
  mUndoBusy = wasBusy;
}

void AM_ViewMan::pushUndo(AM_UndoObject* record) {
  if (!record) return;
  if (mPendingUndo)
    mPendingUndo->appendRecord(record);
  else
    mPendingUndo = record;
  record->prepareAll(true);
}

void AM_ViewMan::pushParameterUndo(AM_ViewControl* control, std::int32_t port, const char* label) {
  if (!control || port < 0 || port >= control->getNumPorts()) return;
  const ParameterPort* p = control->getPort(port);
  if (!p || !p->parameter) return;
  pushUndo(new AM_ViewControl_ParameterUndo(this, label, p->parameter, control));
}

void AM_ViewMan::pushParameterUndo(const ParameterInfo& record) {
  pushUndo(new AM_ViewControl_ParameterUndo(this, "Change Parameter", &record, nullptr));
}

void AM_ViewMan::commitUndo() {
  mMoveUndoOpen = false;
  mWheelUndoOpen = false;
  if (!mPendingUndo) return;
  AM_UndoObject* group = mPendingUndo;
  mPendingUndo = nullptr;
  const bool changed = group->endAll(true);
  if (!changed) {
    AM_STD::debugPrintf("undoObject %s reports invalid!\n", group->getName());
    deleteUndoRecords(group);
  } else {
    // The redo branch goes.
    if (mUndoHistory) {
      if (AM_UndoObject* lastDone = mUndoHistory->lastDone()) {
        deleteUndoRecords(lastDone->cutAfter());
      } else {
        AM_UndoObject* all = mUndoHistory;
        mUndoHistory = nullptr;
        deleteUndoRecords(all);
      }
    }
    if (!mUndoHistory) {
      mUndoHistory = group;
    } else {
      AM_UndoObject* last = mUndoHistory;
      while (last->nextRecord()) last = last->nextRecord();
      last->linkAfter(group);
    }
    // The newest 10 stay.
    std::int32_t length = undoHistoryLength();
    while (length-- > kHistoryLength) {
      AM_UndoObject* oldest = mUndoHistory;
      mUndoHistory = oldest->cutAfter();
      deleteUndoRecords(oldest);
    }
  }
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
  // Undo takes the newest done group, redo the oldest undone one.
  AM_UndoObject* target = !mUndoHistory ? nullptr
                          : forward     ? mUndoHistory->firstUndone()
                                        : mUndoHistory->lastDone();
  if (target) {
    // Clones follow their prototype's edits only for single records.
    const bool follow = mPrototypeFollow;
    if (target->hasChildRecords()) mPrototypeFollow = false;
    if (forward)
      target->redoAll(true);
    else
      target->undoAll(true);
    mPrototypeFollow = follow;
    if (mDirty) drawDirty(nullptr);
  }
  updateUndoButtons();
  return target != nullptr;
}

void AM_ViewMan::flushUndoHistory() {
  AM_STD::debugPrintf("flushing Undo History");
  AM_UndoObject* pending = mPendingUndo;
  AM_UndoObject* history = mUndoHistory;
  mPendingUndo = mUndoHistory = nullptr;
  mMoveUndoOpen = mWheelUndoOpen = false;
  deleteUndoRecords(pending);
  deleteUndoRecords(history);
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

std::int32_t AM_ViewMan::undoHistoryLength() const {
  std::int32_t n = 0;
  for (AM_UndoObject* r = mUndoHistory; r; r = r->nextRecord()) ++n;
  return n;
}

std::int32_t AM_ViewMan::undoDoneCount() const {
  std::int32_t n = 0;
  for (AM_UndoObject* r = mUndoHistory; r && r->isDone(); r = r->nextRecord()) ++n;
  return n;
}

bool AM_ViewMan::canUndo() const { return mUndoHistory && mUndoHistory->lastDone(); }

bool AM_ViewMan::canRedo() const { return mUndoHistory && mUndoHistory->firstUndone(); }

void AM_ViewMan::forgetUndoRecordsNaming(const std::unordered_set<const AM_ViewControl*>& leaving) {
  if (mUndoBusy || leaving.empty() || (!mPendingUndo && !mUndoHistory)) return;
  std::vector<const AM_ViewControl*> named;
  for (AM_UndoObject* list : {mPendingUndo, mUndoHistory}) {
    // Every record of every group, in a loop.
    std::vector<AM_UndoObject*> pending;
    if (list) pending.push_back(list);
    while (!pending.empty()) {
      AM_UndoObject* r = pending.back();
      pending.pop_back();
      r->appendControls(named);
      if (AM_UndoObject* child = r->firstChildRecord()) pending.push_back(child);
      if (AM_UndoObject* next = r->nextRecord()) pending.push_back(next);
    }
  }
  for (const AM_ViewControl* control : named)
    if (leaving.count(control)) {
      AM_STD::debugPrintf("controls of the undo history go: the history is flushed");
      flushUndoHistory();
      return;
    }
}
