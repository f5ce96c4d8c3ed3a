/*
 * Keeps one list of controls per name, sorted by before(), and answers lookups by binary search in
 * that list. The order rests on sibling keys, so a control must be linked and keyed before it is
 * filed or searched from. The insert and remove calls keep the lists, the count and each control's
 * in-index flag in step: insertOne sets the flag, while eraseOne leaves it to its callers.
 */
#include "AM_ControlNameIndex.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "AM_ControlWalk.h"
#include "AM_ViewControl.h"

namespace {

// The node's ancestors from itself up to its top-level node.
void pathToTop(const AM_ViewControl* node, std::vector<const AM_ViewControl*>& path) {
  path.clear();
  for (; node != nullptr; node = node->parentControl()) path.push_back(node);
}

}  // namespace

// Compares the root-to-node paths of both controls and decides at the first pair of nodes that
// differ. The path buffers are thread_local, so the many comparisons of one search reuse their
// storage.
bool AM_ControlNameIndex::before(const AM_ViewControl* a, const AM_ViewControl* b) {
  if (a == b) return false;
  thread_local std::vector<const AM_ViewControl*> pathA, pathB;
  pathToTop(a, pathA);
  pathToTop(b, pathB);
  // Walk down from the top while the two paths share their nodes.
  auto ia = pathA.rbegin(), ib = pathB.rbegin();
  if (*ia == *ib) {
    while (true) {
      auto na = std::next(ia), nb = std::next(ib);
      if (na == pathA.rend()) return true;   // a is an ancestor of b
      if (nb == pathB.rend()) return false;  // b is an ancestor of a
      if (*na != *nb) {
        ia = na;
        ib = nb;
        break;
      }
      ia = na;
      ib = nb;
    }
  }
  // *ia and *ib are siblings (children of one parent, or both top-level).
  return (*ia)->siblingKey() < (*ib)->siblingKey();
}

void AM_ControlNameIndex::assignSiblingKey(AM_ViewControl* control) {
  const AM_ViewControl* previous = control->previousControl();
  const AM_ViewControl* next = control->nextControl();
  if (!next) {
    // An only child gets 0, and the next one appended gets 1048576.
    control->setSiblingKey(previous ? previous->siblingKey() + kKeyGap : 0);
    return;
  }
  if (!previous) {
    // Keys may go negative: a control put before a sibling with key 0 gets -1048576.
    control->setSiblingKey(next->siblingKey() - kKeyGap);
    return;
  }
  const std::int64_t low = previous->siblingKey(), high = next->siblingKey();
  // A whole number fits strictly between the two only from a distance of 2: 0 and 1048576 give
  // 524288, 4 and 6 give 5, but 4 and 5 leave no room.
  if (high - low >= 2) {
    control->setSiblingKey(low + (high - low) / 2);
    return;
  }
  // No room between the neighbours: renumber the whole list in order.
  AM_ViewControl* first = control;
  while (first->previousControl()) first = first->previousControl();
  // The siblings keep their relative order under the new keys, so name lists that already hold
  // them stay sorted.
  std::int64_t key = 0;
  for (AM_ViewControl* node = first; node; node = node->nextControl(), key += kKeyGap)
    node->setSiblingKey(key);
}

AM_ViewControl* AM_ControlNameIndex::find(AM_ViewControl* start, const char* name) const {
  if (!start || !name) return nullptr;
  const auto it = mByName.find(std::string_view(name));
  if (it == mByName.end()) return nullptr;
  const std::vector<AM_ViewControl*>& list = it->second;
  // The first control at or after start in tree order.
  const auto pos = std::lower_bound(
      list.begin(), list.end(), start,
      [](const AM_ViewControl* c, const AM_ViewControl* s) { return before(c, s); });
  if (pos == list.end()) return nullptr;
  // The region ends with start's parent's subtree (the whole top-level list without a parent).
  const AM_ViewControl* parent = start->parentControl();
  if (!parent) return *pos;
  // One candidate is enough: if the first control at or after start lies outside the parent's
  // subtree, the later ones do too.
  for (const AM_ViewControl* node = (*pos)->parentControl(); node; node = node->parentControl())
    if (node == parent) return *pos;
  return nullptr;
}

AM_ViewControl* AM_ControlNameIndex::findFirst(const char* name) const {
  if (!name) return nullptr;
  const auto it = mByName.find(std::string_view(name));
  return it == mByName.end() || it->second.empty() ? nullptr : it->second.front();
}

void AM_ControlNameIndex::insertOne(AM_ViewControl* control) {
  std::vector<AM_ViewControl*>& list = mByName[control->getName()];
  const auto pos = std::upper_bound(
      list.begin(), list.end(), control,
      [](const AM_ViewControl* c, const AM_ViewControl* other) { return before(c, other); });
  list.insert(pos, control);
  control->setInNameIndex(true);
  ++mCount;
}

void AM_ControlNameIndex::eraseOne(AM_ViewControl* control, const std::string& name) {
  // Finds the control by pointer, not by tree order, so it still works after the control's key has
  // changed. The name must be the one it was filed under.
  const auto it = mByName.find(name);
  if (it == mByName.end()) return;
  std::vector<AM_ViewControl*>& list = it->second;
  const auto pos = std::find(list.begin(), list.end(), control);
  if (pos == list.end()) return;
  list.erase(pos);
  if (list.empty()) mByName.erase(it);
  --mCount;
}

void AM_ControlNameIndex::insertSubtree(AM_ViewControl* control) {
  // Only the top control gets a new key here; the nodes below are sorted by the keys they already
  // carry.
  assignSiblingKey(control);
  forEachControlIn(control, [&](AM_ViewControl* node) {
    // Taking out a node that is already filed prevents a double entry and keeps the count right.
    if (node->isInNameIndex()) eraseOne(node, node->getName());
    insertOne(node);
  });
}

void AM_ControlNameIndex::removeSubtree(AM_ViewControl* control) {
  std::unordered_set<AM_ViewControl*> leaving;
  std::unordered_set<std::string> names;
  forEachControlIn(control, [&](AM_ViewControl* node) {
    // A node that is not filed is skipped, but the walk still goes on to its children.
    if (!node->isInNameIndex()) return;
    leaving.insert(node);
    names.insert(node->getName());
    node->setInNameIndex(false);
  });
  // One pass over each affected name, so that a large tree leaves in linear time.
  for (const std::string& name : names) {
    const auto it = mByName.find(name);
    if (it == mByName.end()) continue;
    std::vector<AM_ViewControl*>& list = it->second;
    const std::size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](AM_ViewControl* c) { return leaving.count(c) != 0; }),
               list.end());
    // Here before is the list's old length: 5 entries with 2 leaving lower the count by 2.
    mCount -= before - list.size();
    if (list.empty()) mByName.erase(it);
  }
}

void AM_ControlNameIndex::removeOne(AM_ViewControl* control) {
  if (!control->isInNameIndex()) return;
  eraseOne(control, control->getName());
  control->setInNameIndex(false);
}

void AM_ControlNameIndex::renamed(AM_ViewControl* control, const char* oldName) {
  if (!control->isInNameIndex()) return;
  // The control already answers its new name, so the old list can only be reached through oldName;
  // null stands for the empty name.
  eraseOne(control, oldName ? oldName : "");
  insertOne(control);
}

void AM_ControlNameIndex::moved(AM_ViewControl* control) {
  // The subtree leaves before its top gets a new key, otherwise the binary searches of the
  // re-insertion would run over lists that are out of order.
  removeSubtree(control);
  insertSubtree(control);
}

void AM_ControlNameIndex::clear() {
  mByName.clear();
  mCount = 0;
}
