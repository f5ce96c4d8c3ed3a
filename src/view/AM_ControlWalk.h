#pragma once
// forEachControlFrom: visits a control with everything below it, then its following siblings with
// theirs, in tree order (a control, its children, then its next sibling): the order in which
// findControlByName searches and the design menus list candidates (AM_TreeWalk.h: deep trees and
// long sibling lists stay off the call stack). A null start visits nothing; a control's children
// and next sibling are taken before it is visited. A visit that returns bool prunes: false skips
// what lies below that control (its siblings are still visited).
//
//   forEachControlFrom(root, [&](AM_ViewControl* control) { ... });
//
// forEachControlIn visits one subtree the same way: the control and what lies below it, not its
// following siblings.
//
// Thread: [editor].
#include <type_traits>
#include <utility>

#include "AM_TreeWalk.h"
#include "AM_ViewControl.h"

template <class Visit>
void forEachControlFrom(AM_ViewControl* start, Visit&& visit) {
  forEachInTreeOrder(start, &AM_ViewControl::firstChildControl, &AM_ViewControl::nextControl,
                     std::forward<Visit>(visit));
}

template <class Visit>
void forEachControlIn(AM_ViewControl* top, Visit&& visit) {
  if (!top) return;
  AM_ViewControl* child = top->firstChildControl();
  if constexpr (std::is_same_v<std::invoke_result_t<Visit&, AM_ViewControl*>, bool>) {
    if (!visit(top)) return;
  } else {
    visit(top);
  }
  forEachControlFrom(child, visit);
}
