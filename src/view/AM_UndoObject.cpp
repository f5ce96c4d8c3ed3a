/*
 * Takes back and repeats editor changes through records that hold the state before and after. A
 * record is constructed before the change, end() captures the result and says whether it counts,
 * and undo() and redo() then restore either side. The group walks apply these steps to a record
 * and its children and keep the done flags in step. Parameter and state records write through the
 * value provider, bounds records move or resize the control, and a delete record performs the
 * deletion itself in end() and owns the control until it is undone.
 */
#include "AM_UndoObject.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewPresetList.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Both overloads accept a null view manager, so callers need to test only the provider they get
// back.
AM_View_Interface* providerOf(AM_IViewParts* viewMan) {
  return viewMan ? viewMan->values() : nullptr;
}

AM_View_Interface* providerOf(AM_ViewMan* viewMan) {
  return viewMan ? viewMan->getViewInterface() : nullptr;
}

// These kinds are read and written as one float, the integer kind included.
bool isFloatKind(std::uint32_t kind) {
  return kind == k_int || kind == k_float || kind == k_meta || kind == k_target;
}

}  // namespace

// --- AM_UndoObject ------------------------------------------------------------------------------

AM_UndoObject::AM_UndoObject(const char* label) : AM_GuiObject(nullptr, 0, label) {
  setMessageMask(kMessageMask);
}

// onlyThis limits the top level alone: for a group G with children A and B it visits G, A and B
// but not the sibling after G. The next link is read after the visit, so a visitor must not unlink
// the record it is given.
template <typename Visit>
void AM_UndoObject::walk(AM_UndoObject* record, bool onlyThis, Visit& visit) {
  // Groups are shallow (a group and its children) but may be long: siblings in a loop, depth by
  // recursion.
  for (AM_UndoObject* node = record; node; node = onlyThis ? nullptr : node->nextRecord()) {
    visit(node);
    if (AM_UndoObject* child = node->firstChildRecord()) walk(child, false, visit);
  }
}

void AM_UndoObject::prepareAll(bool onlyThis) {
  auto visit = [](AM_UndoObject* r) { r->prepare(); };
  walk(this, onlyThis, visit);
}

bool AM_UndoObject::endAll(bool onlyThis) {
  bool changed = false;
  auto visit = [&changed](AM_UndoObject* r) {
    // end() must run for each record even after one has reported a change, because it captures the
    // after state and, in delete records, carries out the deletion.
    if (r->end()) changed = true;
  };
  walk(this, onlyThis, visit);
  return changed;
}

void AM_UndoObject::undoAll(bool onlyThis) {
  auto visit = [](AM_UndoObject* r) {
    r->undo();
    r->mDone = false;
  };
  walk(this, onlyThis, visit);
}

void AM_UndoObject::redoAll(bool onlyThis) {
  auto visit = [](AM_UndoObject* r) {
    r->redo();
    r->mDone = true;
  };
  walk(this, onlyThis, visit);
}

// In a chain of done, done, undone, undone this answers the second record, and firstUndone answers
// the third.
AM_UndoObject* AM_UndoObject::lastDone() {
  if (!mDone) return nullptr;
  AM_UndoObject* last = this;
  while (last->nextRecord() && last->nextRecord()->mDone) last = last->nextRecord();
  return last;
}

AM_UndoObject* AM_UndoObject::firstUndone() {
  for (AM_UndoObject* node = this; node; node = node->nextRecord())
    if (!node->mDone) return node;
  return nullptr;
}

void AM_UndoObject::appendRecord(AM_UndoObject* record) {
  // A record linked as its own child would make the walks recurse without end.
  if (!record || record == this) return;
  linkLastChild(record, mLastChildRecord);
}

void AM_UndoObject::linkAfter(AM_UndoObject* record) {
  // A record that already has a follower is left alone; overwriting the link would lose the rest
  // of the chain.
  if (!record || mNext) return;
  mNext = record;
  record->mPrevious = this;
  record->mParent = mParent;
}

AM_UndoObject* AM_UndoObject::cutAfter() {
  // The follower is read before the link is cleared. Both directions are cut, so neither part can
  // reach the other through its sibling links.
  auto* rest = nextRecord();
  mNext = nullptr;
  if (rest) rest->mPrevious = nullptr;
  return rest;
}

// --- AM_ViewControl_ParameterUndo ---------------------------------------------------------------

AM_ViewControl_ParameterUndo::AM_ViewControl_ParameterUndo(AM_ViewMan* viewMan, const char* label,
                                                           const ParameterInfo* parameter,
                                                           AM_ViewControl* control)
    : AM_UndoObject(label), mViewMan(viewMan), mParameter(parameter), mControl(control) {
  AM_View_Interface* provider = providerOf(viewMan);
  if (!parameter || !provider) return;
  const std::uint32_t kind = valueKind(parameter->valueType);
  const void* value = provider->getParameterValuePointer(parameter->ParamID);
  if (isFloatKind(kind)) {
    // Before and after start equal, so the record shows no change until end() reads a new value.
    if (value) mBefore = mAfter = *static_cast<const float*>(value);
  } else if (kind == k_chunk) {
    mChunk = true;
    const float maximum = parameter->maxValue;
    // The chunk's length comes from the parameter's maximum: 1024.0 gives 1024 bytes. Values below
    // 1, from 2.0e9 up, or NaN give 0, which keeps the conversion within the 32-bit range; a
    // record of length 0 copies nothing and reports no change.
    mChunkLength = maximum >= 1.0f && maximum < 2.0e9f ? std::int32_t(maximum) : 0;
    if (mChunkLength > 0 && value) {
      mChunkBefore = static_cast<unsigned char*>(AM_TRACKED_ALLOC(std::uint64_t(mChunkLength)));
      std::memcpy(mChunkBefore, value, std::size_t(mChunkLength));
    }
  }
}

AM_ViewControl_ParameterUndo::~AM_ViewControl_ParameterUndo() {
  if (mChunkBefore) AM_TRACKED_FREE(mChunkBefore);
  if (mChunkAfter) AM_TRACKED_FREE(mChunkAfter);
}

const unsigned char* AM_ViewControl_ParameterUndo::currentChunk() const {
  // The provider is asked at each call, so no pointer into its memory is kept between construction
  // and end().
  AM_View_Interface* provider = providerOf(mViewMan);
  return provider && mParameter ? static_cast<const unsigned char*>(
                                      provider->getParameterValuePointer(mParameter->ParamID))
                                : nullptr;
}

bool AM_ViewControl_ParameterUndo::end() {
  // Cleared first, so that each early return below leaves undo() and redo() with nothing to send.
  mChanged = false;
  if (!mParameter || mRepeat) return false;
  const std::uint32_t kind = valueKind(mParameter->valueType);
  if (isFloatKind(kind)) {
    AM_View_Interface* provider = providerOf(mViewMan);
    const void* value =
        provider ? provider->getParameterValuePointer(mParameter->ParamID) : nullptr;
    if (value) mAfter = *static_cast<const float*>(value);
    // The comparison is exact: a value moved away and back to the same float counts as unchanged.
    mChanged = mAfter != mBefore;
    return mChanged;
  }
  mChanged = true;
  if (!mChunk) return true;
  // For a chunk the answer is no change until differing bytes are found; a missing before copy or
  // current value therefore keeps it out of undo.
  mChanged = false;
  const unsigned char* now = currentChunk();
  if (mChunkLength < 1 || !now || !mChunkBefore) return false;
  if (std::memcmp(now, mChunkBefore, std::size_t(mChunkLength)) == 0) return false;
  // The buffer is allocated once and reused if end() runs again, as the length is fixed at
  // construction.
  if (!mChunkAfter)
    mChunkAfter = static_cast<unsigned char*>(AM_TRACKED_ALLOC(std::uint64_t(mChunkLength)));
  std::memcpy(mChunkAfter, now, std::size_t(mChunkLength));
  mChanged = true;
  return true;
}

void AM_ViewControl_ParameterUndo::sendValue(void* value) {
  AM_View_Interface* provider = providerOf(mViewMan);
  // The pointer leads to a float or to the chunk's bytes, matching the parameter's kind. Null is
  // not sent, though the control is still revealed.
  if (provider && mParameter && value) provider->view_setParameter(mParameter->ParamID, value);
  if (mControl) mControl->revealSelf();
}

void AM_ViewControl_ParameterUndo::undo() {
  // A parameter the gesture left alone is not sent: a host writing automation would get points
  // on it.
  if (!mChanged) return;
  sendValue(mChunk ? static_cast<void*>(mChunkBefore) : &mBefore);
}

void AM_ViewControl_ParameterUndo::redo() {
  if (!mChanged) return;
  sendValue(mChunk ? static_cast<void*>(mChunkAfter) : &mAfter);
}

// --- AM_ViewControl_StateUndo -------------------------------------------------------------------

AM_ViewControl_StateUndo::AM_ViewControl_StateUndo(AM_IViewParts* viewMan, AM_ViewControl* control)
    : AM_ControlBeforeAfterUndo("preset", control), mViewMan(viewMan) {
  AM_STD::debugPrintf("AM_ViewControl_StateUndo");
  // During construction a virtual call reaches this class's capture(), not an override, so a
  // subclass that captures more must fill mBefore in its own constructor.
  if (viewMan) capture(mBefore);
}

void AM_ViewControl_StateUndo::capture(Record& record) {
  AM_View_Interface* provider = providerOf(mViewMan);
  // Without a provider the record keeps what it had, as the preset names do when the list is not
  // found.
  if (!provider) return;
  record.state = provider->getStateInfo("Presets");
  if (AM_ViewPresetList* list = provider->findPresetList("Presets")) {
    record.presetName = list->currentPresetName();
    record.presetExtension = list->currentExtension();
  }
}

bool AM_ViewControl_StateUndo::end() {
  AM_STD::debugPrintf("AM_ViewControl_StateUndo::end()");
  capture(mAfter);
  return !mAfter.state.empty();
}

void AM_ViewControl_StateUndo::restore(const Record& record) {
  AM_View_Interface* provider = providerOf(mViewMan);
  if (!provider) return;
  // The state text goes in first, then the preset that was current with it; the refresh is
  // requested last, when both are in place.
  provider->setStateInfo(record.state.data(), std::int32_t(record.state.size()), "Presets");
  if (AM_ViewPresetList* list = provider->findPresetList("Presets"))
    list->setCurrentPreset(record.presetName, record.presetExtension, 0);
  if (mViewMan) mViewMan->session().requestParameterRefresh();
}

// --- AM_ViewControl_BoundsUndo ------------------------------------------------------------------

AM_ViewControl_BoundsUndo::AM_ViewControl_BoundsUndo(AM_ViewControl* control, const char* label,
                                                     std::int32_t kind)
    : AM_ControlBeforeAfterUndo(label, control), mKind(kind) {
  if (control) mBefore = mAfter = control->bounds();
}

bool AM_ViewControl_BoundsUndo::end() {
  if (!mControl) return false;
  mAfter = mControl->bounds();
  return mAfter.x != mBefore.x || mAfter.y != mBefore.y || mAfter.width != mBefore.width ||
         mAfter.height != mBefore.height;
}

void AM_ViewControl_BoundsUndo::restore(const AM_Rect& t) {
  if (!mControl) return;
  const AM_Rect c = mControl->bounds();
  // The step is measured from the current bounds, so the control reaches the target wherever it
  // stands now.
  const float dx = t.x - c.x, dy = t.y - c.y;
  if (mKind == kResizeKind)
    mControl->growBy(-dx, -dy, t.width - c.width + dx, t.height - c.height + dy, false);
  else
    mControl->moveBy(dx, dy, false, false);
}

// --- AM_ViewControl_DeleteUndo ------------------------------------------------------------------

AM_ViewControl_DeleteUndo::AM_ViewControl_DeleteUndo(AM_ViewControl* control, const char* label)
    : AM_UndoObject(label),
      mControl(control),
      mParent(control ? control->parentControl() : nullptr),
      mPrevious(control ? control->previousControl() : nullptr) {}

AM_ViewControl_DeleteUndo::~AM_ViewControl_DeleteUndo() {
  // Only a deletion in force makes this record the owner; otherwise the control belongs to the
  // tree and must survive the record.
  if (!mDeleted || !mControl) return;
  AM_ViewControl* control = mControl;
  // Cleared before the deletion, so the record no longer names a control that is being destroyed.
  mControl = nullptr;
  if (AM_ViewMan* viewMan = control->getViewMan())
    viewMan->deleteSubtree(control);
  else
    delete control;
}

bool AM_ViewControl_DeleteUndo::end() {
  // A repeated call while the deletion is in force answers true and does nothing more, so the
  // control is not unlinked twice.
  if (!mControl || mDeleted) return mDeleted;
  // The parent is fetched while the control is still linked, as it is needed for the redraw
  // afterwards.
  AM_ViewControl* parent = mControl->parentControl();
  // The view manager is told before the unlinking, while the control still has its place in the
  // tree.
  if (AM_ViewMan* viewMan = mControl->getViewMan()) viewMan->controlLeavesTree(mControl);
  mControl->unlinkFromTree();
  mControl->setDisposed(true, false);
  mDeleted = true;
  if (parent) parent->invalidate();
  return true;
}

void AM_ViewControl_DeleteUndo::undo() {
  if (!mControl) return;
  // A control still in the tree is taken out first, so that it can be linked at the remembered
  // place without being linked twice.
  if (!mDeleted) {
    if (AM_ViewMan* viewMan = mControl->getViewMan()) viewMan->controlLeavesTree(mControl);
    mControl->unlinkFromTree();
  }
  // The previous sibling's present parent takes precedence over the remembered one, so the control
  // lands beside that sibling.
  AM_ViewControl* parent = mPrevious ? mPrevious->parentControl() : mParent;
  if (parent) {
    // The follower is looked up before addChild changes the links. With A, X, B and X deleted, the
    // previous sibling A yields B, and X goes back in front of B; without a previous sibling X
    // goes in front of the parent's first child.
    AM_ViewControl* following = mPrevious ? mPrevious->nextControl() : parent->firstChildControl();
    parent->addChild(mControl, mControl->getLayerMask(), false);
    if (following && following != mControl) mControl->moveBeforeSibling(following);
  } else if (mPrevious) {
    // A previous sibling without a parent means that the control stood at the top level, where
    // there is no parent to add it to.
    mPrevious->linkAfterTopLevel(mControl);
  }
  // From here the tree owns the control again, and the destructor leaves it alone.
  mDeleted = false;
  mControl->setDisposed(false, false);
  mControl->invalidate();
}
