#pragma once
// Undo records: one record describes one change of the editor and can take it back and bring it
// again. The view manager collects the records of one gesture into a group (the first record is
// the group, later ones its children), asks them at the end of the gesture whether anything
// changed and keeps the groups in its history, chained as siblings (AM_ViewManUndo.cpp).
//
//   viewMan->pushUndo(new AM_ViewControl_BoundsUndo(control, "move", 0));
//   control->moveBy(4, 0, false, true);
//   viewMan->commitUndo();      // end(): changed, so the group enters the history
//   viewMan->undo();            // the control is back where it was
//
// A record is done from construction (it is made during the change it describes); undoing and
// redoing a group switch the done byte of every record in it.
//
// The four kinds of the control base:
// - AM_ViewControl_ParameterUndo: one parameter's value before and after (a chunk as a copy of
//   its bytes from the tracked allocator; the after copy only when bytes changed). Undo and redo
//   send the value through the provider and reveal the control that made the change, only when
//   the value changed (a gesture records every port of its control, the host hears only what
//   moved); a group keeps one record per parameter.
// - AM_ViewControl_StateUndo ("preset"): the engine's whole state text for the list "Presets"
//   and that list's current preset before and after.
// - AM_ViewControl_BoundsUndo: a control's bounds before and after, restored by moving or by
//   resizing.
// - AM_ViewControl_DeleteUndo ("delete control"): the deletion happens when the group is
//   committed (end); while the deletion is in force the record owns the control, which is out
//   of the tree and marked disposed; undo links it back after its previous sibling or under its
//   parent.
// The state and the bounds record share AM_ControlBeforeAfterUndo: one control's state before
// and after, undo restoring the one and redo the other.
//
// Records point at controls: a control is never deleted while a record of the history names it
// except through a delete record (which owns it) or the teardown of the whole tree, which flushes
// the history first (AM_ViewMan::forgetUndoRecordsOf).
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_GraphicsTypes.h"
#include "AM_GuiObject.h"

class AM_ViewControl;
class AM_IViewParts;
class AM_ViewMan;
struct ParameterInfo;

class AM_UndoObject : public AM_GuiObject {
 public:
  static constexpr std::uint32_t kMessageMask = 0x100400;

  // The label (at most 31 characters) is the record's name; done from construction.
  explicit AM_UndoObject(const char* label);
  ~AM_UndoObject() override = default;

  // Records the state before the change; nothing in the base.
  virtual void prepare() {}
  // The change is over: captures the state after it and answers whether anything changed.
  virtual bool end() { return false; }
  // Restores the state before (undo) or after (redo).
  virtual void undo() {}
  virtual void redo() {}
  // Appends the controls the record names (a record of a control that goes must go with it).
  virtual void appendControls(std::vector<const AM_ViewControl*>& /*out*/) const {}

  bool isDone() const { return mDone; }
  void setDone(bool done) { mDone = done; }

  // Group walks: this record, its child records (depth first, each with its following
  // siblings), then, unless only this one is asked, this record's following siblings.
  void prepareAll(bool onlyThis);
  // Every record is asked, whatever the others answered; true when any answered true.
  bool endAll(bool onlyThis);
  // undo (redo) of every record visited; each ends undone (done).
  void undoAll(bool onlyThis);
  void redoAll(bool onlyThis);
  // From this record along the siblings: the last of the leading run of done records (null when
  // this one is not done), and the first record that is not done (null when all are).
  AM_UndoObject* lastDone();
  AM_UndoObject* firstUndone();
  // Appends a record as the last child of this one (constant time).
  void appendRecord(AM_UndoObject* record);
  // Appends a record behind this one, which must be the last of its sibling chain.
  void linkAfter(AM_UndoObject* record);
  // Cuts the sibling chain behind this record; the records that followed are answered (owned by
  // the caller, still linked among themselves).
  AM_UndoObject* cutAfter();
  AM_UndoObject* nextRecord() const { return static_cast<AM_UndoObject*>(nextSibling()); }
  AM_UndoObject* firstChildRecord() const { return static_cast<AM_UndoObject*>(firstChild()); }
  bool hasChildRecords() const { return firstChild() != nullptr; }

 private:
  template <typename Visit>
  static void walk(AM_UndoObject* record, bool onlyThis, Visit& visit);

  bool mDone = true;
  AM_UndoObject* mLastChildRecord = nullptr;  // a hint, checked before use
};

class AM_ViewControl_ParameterUndo : public AM_UndoObject {
 public:
  // Reads the value before from the provider: a float for value types 0, 1, 2 and 5, a copy of
  // the chunk's bytes (its maximum as a whole number of bytes) for type 4.
  AM_ViewControl_ParameterUndo(AM_ViewMan* viewMan, const char* label,
                               const ParameterInfo* parameter, AM_ViewControl* control);
  ~AM_ViewControl_ParameterUndo() override;
  // Values: changed when the float differs; chunks: when a byte differs (then the after copy is
  // made). Other types answer true.
  bool end() override;
  void undo() override;
  void redo() override;
  void appendControls(std::vector<const AM_ViewControl*>& out) const override {
    out.push_back(mControl);
  }

  const ParameterInfo* parameter() const { return mParameter; }
  // A record of a parameter that its group records already: it reports no change and sends
  // nothing (the history marks it).
  void markRepeat() { mRepeat = true; }
  bool isRepeat() const { return mRepeat; }
  float valueBefore() const { return mBefore; }
  float valueAfter() const { return mAfter; }
  // The chunk copies (null when none) and their length.
  const unsigned char* chunkBefore() const { return mChunkBefore; }
  const unsigned char* chunkAfter() const { return mChunkAfter; }
  std::int32_t chunkLength() const { return mChunkLength; }

 private:
  void sendValue(void* value);
  const unsigned char* currentChunk() const;

  AM_ViewMan* mViewMan;
  const ParameterInfo* mParameter;
  AM_ViewControl* mControl;
  float mBefore = 0.0f;
  float mAfter = 0.0f;
  unsigned char* mChunkBefore = nullptr;
  unsigned char* mChunkAfter = nullptr;
  std::int32_t mChunkLength = 0;
  bool mChunk = false;
  bool mChanged = false;  // end() found a change: undo and redo send the value
  bool mRepeat = false;
};

// The record of an edit of one control that keeps the state before and after it: undo restores
// the one, redo the other. A subclass fills them and says how a state is restored.
template <class State>
class AM_ControlBeforeAfterUndo : public AM_UndoObject {
 public:
  void undo() override { restore(mBefore); }
  void redo() override { restore(mAfter); }
  void appendControls(std::vector<const AM_ViewControl*>& out) const override {
    out.push_back(mControl);
  }

  const State& before() const { return mBefore; }
  const State& after() const { return mAfter; }

 protected:
  AM_ControlBeforeAfterUndo(const char* label, AM_ViewControl* control)
      : AM_UndoObject(label), mControl(control) {}
  virtual void restore(const State& state) = 0;

  AM_ViewControl* mControl;
  State mBefore{};
  State mAfter{};
};

// What a state record keeps: the provider's state text and the preset list's current preset.
struct AM_ControlStateRecord {
  std::string state;
  std::string presetName;
  std::string presetExtension;
};

class AM_ViewControl_StateUndo : public AM_ControlBeforeAfterUndo<AM_ControlStateRecord> {
 public:
  using Record = AM_ControlStateRecord;
  // Logs "AM_ViewControl_StateUndo" and captures the before record (not without a view manager).
  AM_ViewControl_StateUndo(AM_IViewParts* viewMan, AM_ViewControl* control);
  ~AM_ViewControl_StateUndo() override = default;
  // Captures the after record; changed when its state text is not empty.
  bool end() override;
  // The provider's state text for the list "Presets" and that list's current preset.
  virtual void capture(Record& record);

 private:
  void restore(const Record& record) override;

  AM_IViewParts* mViewMan;
};

class AM_ViewControl_BoundsUndo : public AM_ControlBeforeAfterUndo<AM_Rect> {
 public:
  static constexpr std::int32_t kMoveKind = 0;
  static constexpr std::int32_t kResizeKind = 1;
  // Stores the control's current bounds as the bounds before. Kind 1 restores by resizing
  // (growBy), 0 by moving (moveBy).
  AM_ViewControl_BoundsUndo(AM_ViewControl* control, const char* label, std::int32_t kind);
  ~AM_ViewControl_BoundsUndo() override = default;
  bool end() override;

 private:
  void restore(const AM_Rect& target) override;

  std::int32_t mKind;
};

class AM_ViewControl_DeleteUndo : public AM_UndoObject {
 public:
  // Remembers the control's parent and previous sibling as they are now.
  AM_ViewControl_DeleteUndo(AM_ViewControl* control, const char* label);
  // Deletes the control (with its subtree) while the deletion is in force.
  ~AM_ViewControl_DeleteUndo() override;
  // The deletion: the control leaves the tree, disposed; its parent redraws. True.
  bool end() override;
  void redo() override { end(); }
  // Links the control back after its previous sibling, else as its parent's first child.
  void undo() override;
  // The places it puts the control back, and the control while it is in the tree.
  void appendControls(std::vector<const AM_ViewControl*>& out) const override {
    out.push_back(mParent);
    out.push_back(mPrevious);
    if (!mDeleted) out.push_back(mControl);
  }
  AM_ViewControl* control() const { return mControl; }

 private:
  AM_ViewControl* mControl;
  AM_ViewControl* mParent;
  AM_ViewControl* mPrevious;
  bool mDeleted = false;  // the control is out of the tree (owned here)
};
