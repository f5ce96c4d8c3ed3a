// The undo history's groups: pending, kept, replayed and flushed.
#include "AM_ViewUndoHistory.h"

#include <vector>

#include "AM_DebugLog.h"
#include "AM_UndoObject.h"
#include "ParameterInfo.h"

void AM_ViewUndoHistory::deleteRecords(AM_UndoObject* records) {
  if (!records) return;
  // A delete record deletes its control, whose teardown must not walk a history that is being
  // taken apart.
  const bool wasDeleting = mDeleting;
  mDeleting = true;
  delete records;
  mDeleting = wasDeleting;
}

namespace {

// Whether a record of the group (the pending record has no siblings: it, its children and
// theirs) keeps that parameter's value.
bool recordsParameter(const AM_UndoObject* record, std::int32_t id) {
  for (; record; record = record->nextRecord()) {
    const auto* p = dynamic_cast<const AM_ViewControl_ParameterUndo*>(record);
    if (p && p->parameter() && p->parameter()->ParamID == id && !p->isRepeat()) return true;
    if (recordsParameter(record->firstChildRecord(), id)) return true;
  }
  return false;
}

}  // namespace

void AM_ViewUndoHistory::push(AM_UndoObject* record) {
  if (!record) return;
  if (mPending) {
    // The group's first record of a parameter keeps its value before the gesture and reads the
    // one after at the end; a later one would undo to a value from the middle of the gesture
    // and send the parameter twice.
    auto* p = dynamic_cast<AM_ViewControl_ParameterUndo*>(record);
    if (p && p->parameter() && recordsParameter(mPending, p->parameter()->ParamID)) p->markRepeat();
    mPending->appendRecord(record);
  } else {
    mPending = record;
  }
  record->prepareAll(true);
}

bool AM_ViewUndoHistory::commit() {
  if (!mPending) return false;
  AM_UndoObject* group = mPending;
  mPending = nullptr;
  if (!group->endAll(true)) {
    AM_STD::debugPrintf("undoObject %s reports invalid!\n", group->getName());
    deleteRecords(group);
    return false;
  }
  // The redo branch goes.
  if (mGroups) {
    if (AM_UndoObject* lastDone = mGroups->lastDone()) {
      deleteRecords(lastDone->cutAfter());
    } else {
      AM_UndoObject* all = mGroups;
      mGroups = nullptr;
      deleteRecords(all);
    }
  }
  if (!mGroups) {
    mGroups = group;
  } else {
    AM_UndoObject* last = mGroups;
    while (last->nextRecord()) last = last->nextRecord();
    last->linkAfter(group);
  }
  for (std::int32_t n = length(); n > kMaxGroups; --n) {
    AM_UndoObject* oldest = mGroups;
    mGroups = oldest->cutAfter();
    deleteRecords(oldest);
  }
  return true;
}

AM_UndoObject* AM_ViewUndoHistory::nextToReplay(bool forward) const {
  if (!mGroups) return nullptr;
  return forward ? mGroups->firstUndone() : mGroups->lastDone();
}

void AM_ViewUndoHistory::replay(AM_UndoObject* group, bool forward) {
  if (!group) return;
  if (forward)
    group->redoAll(true);
  else
    group->undoAll(true);
}

void AM_ViewUndoHistory::flush() {
  AM_UndoObject* pending = mPending;
  AM_UndoObject* groups = mGroups;
  mPending = mGroups = nullptr;
  deleteRecords(pending);
  deleteRecords(groups);
}

std::int32_t AM_ViewUndoHistory::length() const {
  std::int32_t n = 0;
  for (AM_UndoObject* r = mGroups; r; r = r->nextRecord()) ++n;
  return n;
}

std::int32_t AM_ViewUndoHistory::doneCount() const {
  std::int32_t n = 0;
  for (AM_UndoObject* r = mGroups; r && r->isDone(); r = r->nextRecord()) ++n;
  return n;
}

bool AM_ViewUndoHistory::names(const std::unordered_set<const AM_ViewControl*>& controls) const {
  if (mDeleting || controls.empty() || empty()) return false;
  std::vector<const AM_ViewControl*> named;
  for (AM_UndoObject* list : {mPending, mGroups}) {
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
    if (controls.count(control)) return true;
  return false;
}
