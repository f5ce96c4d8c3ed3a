#pragma once
// AM_ViewUndoHistory: the editor's undo history, owned by the view manager. The records of one
// gesture form the pending group (the first record is the group, later ones its children); a
// commit keeps the group as the newest of at most ten when any record reports a change, and
// drops it otherwise. The kept groups are a sibling chain, oldest first: the done groups are its
// head and the undone ones its tail, which the next kept group discards (the redo branch).
//
//   history.push(new AM_ViewControl_BoundsUndo(control, "move", 0));
//   control->moveBy(4, 0, false, true);
//   history.commit();                                   // kept: the bounds changed
//   history.replay(history.nextToReplay(false), false); // undo: the control is back
//
// It owns its records and deletes them with the history walks held off (a delete record deletes
// its control, whose teardown may ask whether the history names it). Its own destruction deletes
// nothing: the owner flushes it while the controls the records name are still there.
//
// Thread: [editor].
#include <cstdint>
#include <unordered_set>

class AM_UndoObject;
class AM_ViewControl;

class AM_ViewUndoHistory {
 public:
  static constexpr std::int32_t kMaxGroups = 10;

  AM_ViewUndoHistory() = default;
  AM_ViewUndoHistory(const AM_ViewUndoHistory&) = delete;
  AM_ViewUndoHistory& operator=(const AM_ViewUndoHistory&) = delete;

  // The record joins the pending group (the first becomes the group) and is prepared; the
  // history owns it. Null is ignored.
  void push(AM_UndoObject* record);
  // Closes the pending group: kept (the redo branch discarded, the oldest beyond ten deleted)
  // when any record reports a change, else deleted and logged. True when a group was kept.
  bool commit();
  // The group undo (forward false: the newest done one) or redo (the oldest undone one) would
  // take; null when there is none.
  AM_UndoObject* nextToReplay(bool forward) const;
  // Undoes (forward false) or redoes every record of a group of this history.
  static void replay(AM_UndoObject* group, bool forward);
  // Deletes the pending group and every kept group.
  void flush();

  bool empty() const { return !mPending && !mGroups; }
  // Kept groups, and how many of them are done.
  std::int32_t length() const;
  std::int32_t doneCount() const;
  bool canUndo() const { return nextToReplay(false) != nullptr; }
  bool canRedo() const { return nextToReplay(true) != nullptr; }
  AM_UndoObject* pending() const { return mPending; }
  AM_UndoObject* groups() const { return mGroups; }
  // Whether a record of the pending group or of a kept group names a control of the set; false
  // while records are being deleted (the controls they name are going with them).
  bool names(const std::unordered_set<const AM_ViewControl*>& controls) const;

 private:
  void deleteRecords(AM_UndoObject* records);

  AM_UndoObject* mPending = nullptr;  // owned: the group being recorded
  AM_UndoObject* mGroups = nullptr;   // owned: the kept groups, oldest first
  bool mDeleting = false;             // records are being deleted: no history walks meanwhile
};
