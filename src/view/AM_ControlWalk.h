#pragma once
// forEachControlFrom: visits a control with everything below it, then its following siblings with
// theirs, in tree order (a control, its children, then its next sibling): the order in which
// findControlByName searches and the design menus list candidates (AM_TreeWalk.h: deep trees and
// long sibling lists stay off the call stack). A null start visits nothing; a control's children
// and next sibling are taken before it is visited.
//
//   forEachControlFrom(root, [&](AM_ViewControl* control) { ... });
//
// Thread: [editor].
#include <utility>

#include "AM_TreeWalk.h"
#include "AM_ViewControl.h"

template <class Visit>
void forEachControlFrom(AM_ViewControl* start, Visit&& visit) {
  forEachInTreeOrder(start, &AM_ViewControl::firstChildControl, &AM_ViewControl::nextControl,
                     std::forward<Visit>(visit));
}
