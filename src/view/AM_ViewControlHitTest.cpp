// Hit testing of the control base: which control lies under a point or meets a rectangle.
//
// Between overlapping controls the priority decides (panes call it "Z Layer"; 0 is none): a
// later sibling is asked first and wins over earlier ones of priority 0 or of a smaller priority,
// and between equal non-zero priorities the control later in the view manager's overlay list
// wins. Insideness is the closed rectangle.
#include <vector>

#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"

namespace {

std::int32_t overlayIndex(const AM_ViewControl* control) {
  AM_ViewMan* viewMan = control ? control->getViewMan() : nullptr;
  return viewMan ? viewMan->getOverlayIndex(control) : -1;
}

}  // namespace

AM_ViewControl* AM_ViewControl::editorControlAt(const AM_Point& point) const {
  AM_ViewControl* root = mViewMan ? mViewMan->getRoot() : nullptr;
  return root ? root->getControlInPoint(point, false, nullptr) : nullptr;
}

bool AM_ViewControl::qualifiesOver(const AM_ViewControl* candidate, bool inside) const {
  if (!isVisible(true) || !inside) return false;
  if (mPriority == 0) return true;
  const std::int32_t other = candidate ? candidate->getPriority() : 0;
  if (mPriority > other) return true;
  return mPriority == other && candidate && overlayIndex(this) > overlayIndex(candidate);
}

AM_ViewControl* AM_ViewControl::getControlInPoint(const AM_Point& point, bool relative,
                                                  AM_ViewControl* candidate) {
  // Each control passes to its next sibling the best candidate so far; the answers are then
  // taken from the last sibling backwards, as a recursion along the list would take them.
  std::vector<std::pair<AM_ViewControl*, AM_ViewControl*>> run;
  AM_ViewControl* best = candidate;
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    run.emplace_back(node, best);
    if (node->nextControl() && node->qualifiesOver(best, rectContainsPoint(node->mBounds, point)))
      best = node;
  }
  for (auto it = run.rbegin(); it != run.rend(); ++it)
    if (AM_ViewControl* hit = it->first->controlInPointOwn(point, relative, it->second)) return hit;
  return nullptr;
}

AM_ViewControl* AM_ViewControl::controlInPointOwn(const AM_Point& point, bool relative,
                                                  AM_ViewControl* candidate) {
  if (!isVisible(true)) return nullptr;
  if (relative) AM_STD::debugPrintf("getControlInPoint RELATIVE");
  const bool inside = rectContainsPoint(mBounds, point);
  const bool editable = (mEditFlags & kFlagEditable) != 0;
  AM_ViewControl* first = firstChildControl();
  if (!inside && !(editable && first)) return nullptr;
  if (mPriority != 0) {
    const std::int32_t other = candidate ? candidate->getPriority() : 0;
    const bool wins = mPriority > other || (mPriority == other && candidate &&
                                            overlayIndex(this) > overlayIndex(candidate));
    if (!wins && !editable) return nullptr;
  }
  if (first) {
    if (AM_ViewControl* hit = first->getControlInPoint(point, relative, nullptr)) return hit;
  } else if (mPriority == 0) {
    const AM_ViewControl* parent = parentControl();
    const std::int32_t other = candidate ? candidate->getPriority() : 0;
    if (parent &&
        (parent->getPriority() < other || (parent->getPriority() == other && candidate &&
                                           overlayIndex(parent) < overlayIndex(candidate))))
      return candidate;
  }
  return inside ? this : nullptr;
}

AM_ViewControl* AM_ViewControl::getSiblingBelowInPoint(const AM_Point& point) {
  for (AM_ViewControl* node = previousControl(); node; node = node->previousControl())
    if (node->isVisible(true) && rectContainsPoint(node->mBounds, point)) return node;
  return nullptr;
}

AM_ViewControl* AM_ViewControl::getControlInRect(const AM_Rect& rect, bool relative) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (relative) AM_STD::debugPrintf("getControlInRect RELATIVE");
    if (!node->isVisible(false)) continue;
    AM_Rect test = node->mBounds;
    if (node->mEditFlags & kFlagEditable) node->getBoundsWithChildren(test, false);
    if (!rectsMeet(test, rect)) continue;
    if (AM_ViewControl* child = node->firstChildControl())
      if (AM_ViewControl* hit = child->getControlInRect(rect, relative)) return hit;
    return node;
  }
  return nullptr;
}

void AM_ViewControl::collectUncoveredControls(std::vector<AM_ViewControl*>& out,
                                              std::int32_t priorityLimit) {
  if (!mVisible) return;
  if (mPriority <= priorityLimit && mViewMan && mViewMan->getRoot()) {
    const AM_Point centre{mBounds.x + mBounds.width * 0.5f, mBounds.y + mBounds.height * 0.5f};
    if (mViewMan->getRoot()->getControlInPoint(centre, false, nullptr) == this) out.push_back(this);
  }
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
    child->collectUncoveredControls(out, priorityLimit);
}
