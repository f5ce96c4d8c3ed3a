#pragma once
// forEachControlFrom: visits a control with everything below it, then its following siblings with
// theirs, in tree order (a control, its children, then its next sibling): the order in which
// findControlByName searches and the design menus list candidates. An explicit stack keeps deep
// trees and long sibling lists off the call stack. A null start visits nothing; a control's
// children and next sibling are taken before it is visited.
//
//   forEachControlFrom(root, [&](AM_ViewControl* control) { ... });
//
// Thread: [editor].
#include <vector>

#include "AM_ViewControl.h"

template <class Visit>
void forEachControlFrom(AM_ViewControl* start, Visit&& visit) {
  std::vector<AM_ViewControl*> pending;
  if (start) pending.push_back(start);
  while (!pending.empty()) {
    AM_ViewControl* control = pending.back();
    pending.pop_back();
    if (AM_ViewControl* next = control->nextControl()) pending.push_back(next);
    if (AM_ViewControl* child = control->firstChildControl()) pending.push_back(child);
    visit(control);
  }
}
