#pragma once
// forEachInTreeOrder: visits a node with everything below it, then its following siblings with
// theirs, in tree order (a node, its children, then its next sibling), for a tree whose nodes
// answer their first child and their next sibling (the editor's controls, a graphic's layers).
// An explicit stack keeps deep trees and long sibling lists off the call stack. A null start
// visits nothing; a node's first child and next sibling are taken before it is visited. A visit
// that returns bool prunes: false skips what lies below that node (its siblings are still visited).
//
//   forEachInTreeOrder(root, &Node::firstChild, &Node::nextSibling, [&](Node* node) { ... });
//
// Thread: the caller's [any].
#include <functional>
#include <type_traits>
#include <vector>

template <class Node, class FirstChild, class NextSibling, class Visit>
void forEachInTreeOrder(Node* start, FirstChild firstChild, NextSibling nextSibling,
                        Visit&& visit) {
  std::vector<Node*> pending;
  if (start) pending.push_back(start);
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (Node* next = std::invoke(nextSibling, node)) pending.push_back(next);
    Node* child = std::invoke(firstChild, node);
    bool below = true;
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Node*>, bool>)
      below = visit(node);
    else
      visit(node);
    if (below && child) pending.push_back(child);
  }
}
