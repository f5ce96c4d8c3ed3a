#include "AM_ViewNode.h"

#include <algorithm>

AM_ViewNode::~AM_ViewNode() {
  for (AM_ViewNodeWatcher* w = AM_ViewNodeWatcher::firstListed(); w;) {
    // A watcher may go while it hears of the node; take the next one first.
    AM_ViewNodeWatcher* next = w->nextListed();
    w->nodeGone(this);
    w = next;
  }
}

void AM_ViewNode::deselectAll() {
  // Children in a loop, deeper levels by recursion (trees nest only a few levels).
  if (isSelected()) setSelected(false);
  for (AM_ViewNode* c = firstChildNode(); c; c = c->nextNode()) c->deselectAll();
}

AM_ViewNode* AM_ViewNode::parentNode() const { return dynamic_cast<AM_ViewNode*>(parent()); }

AM_ViewNode* AM_ViewNode::firstChildNode() const {
  return dynamic_cast<AM_ViewNode*>(firstChild());
}

AM_ViewNode* AM_ViewNode::nextNode() const { return dynamic_cast<AM_ViewNode*>(nextSibling()); }

std::int32_t AM_ViewNode::nodeDepth() const {
  std::int32_t depth = 0;
  for (const AM_ViewNode* up = parentNode(); up; up = up->parentNode()) ++depth;
  return depth;
}

std::int32_t AM_ViewNode::subtreeHeight() const {
  // Children in a loop, deeper levels by recursion, as deselectAll.
  std::int32_t height = 0;
  for (const AM_ViewNode* c = firstChildNode(); c; c = c->nextNode())
    height = std::max(height, c->subtreeHeight() + 1);
  return height;
}

void AM_ViewNode::moveIntoFolder(AM_ViewNode* folder) {
  if (!folder || folder == this) return;
  // The links of the list it leaves are mended here; every neighbour of a node tree is a node.
  auto* previous = dynamic_cast<AM_ViewNode*>(mPrevious);
  auto* next = dynamic_cast<AM_ViewNode*>(mNext);
  auto* parentNode = dynamic_cast<AM_ViewNode*>(mParent);
  if ((mPrevious && !previous) || (mNext && !next) || (mParent && !parentNode)) return;
  if (previous) {
    previous->mNext = mNext;
  } else if (parentNode) {
    parentNode->mFirstChild = mNext;
  }
  if (next) next->mPrevious = mPrevious;
  mPrevious = nullptr;
  mNext = nullptr;
  mParent = nullptr;
  folder->appendChild(this);
}

void AM_ViewNode::moveBehind(AM_ViewNode* target) {
  if (!target || target == this) return;
  if (AM_Tree* next = target->nextSibling()) {
    if (next != this) moveBefore(next);
    return;
  }
  // Behind the last of the list: in front of the target, then the target in front of it.
  moveBefore(target);
  target->moveBefore(this);
}
