// The host edits of the parameter provider: which gestures hold which parameters, and which
// parameters have an edit open at the host.
//
// An edit opens lazily, with the first value reported to the host, so a press that changes
// nothing (a click on a display, a right click that opens a menu) never reaches the host, and it
// closes when the last gesture holding the parameter lets go, whatever ended the gesture.
#include <algorithm>

#include "AM_DebugLog.h"
#include "AM_View_Interface.h"

void AM_View_Interface::holdParameterEdit(const void* owner, std::int32_t gesture,
                                          std::int32_t index) {
  if (index < 0) return;
  for (const EditHold& hold : mEditHolds)
    if (hold.owner == owner && hold.gesture == gesture && hold.index == index) return;
  mEditHolds.push_back({owner, gesture, index});
}

void AM_View_Interface::releaseParameterEdits(const void* owner, std::int32_t gesture) {
  std::vector<std::int32_t> released;
  for (auto it = mEditHolds.begin(); it != mEditHolds.end();) {
    if (it->owner == owner && (gesture == kAnyGesture || it->gesture == gesture)) {
      released.push_back(it->index);
      it = mEditHolds.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::int32_t index : released)
    if (isParameterEditOpen(index) && !isParameterEditHeld(index)) closeParameterEdit(index);
}

bool AM_View_Interface::isParameterEditOpen(std::int32_t index) const {
  return std::find(mOpenEdits.begin(), mOpenEdits.end(), index) != mOpenEdits.end();
}

bool AM_View_Interface::isParameterEditHeld(std::int32_t index) const {
  return std::any_of(mEditHolds.begin(), mEditHolds.end(),
                     [index](const EditHold& hold) { return hold.index == index; });
}

void AM_View_Interface::endAllParameterEdits() {
  mEditHolds.clear();
  // Closed one by one from a copy: the host may answer an end with calls of its own.
  const std::vector<std::int32_t> open = mOpenEdits;
  for (const std::int32_t index : open) {
    AM_STD::debugPrintf("host edit of parameter %d ended with the editor", index);
    closeParameterEdit(index);
  }
}

bool AM_View_Interface::openParameterEdit(std::int32_t index) {
  if (index < 0 || isParameterEditOpen(index)) return false;
  mOpenEdits.push_back(index);
  setParameterEditing(index, true);
  return true;
}

void AM_View_Interface::closeParameterEdit(std::int32_t index) {
  const auto it = std::find(mOpenEdits.begin(), mOpenEdits.end(), index);
  if (it == mOpenEdits.end()) return;
  mOpenEdits.erase(it);
  setParameterEditing(index, false);
}
