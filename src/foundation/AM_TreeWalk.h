#pragma once
// forEachInTreeOrder: visits a node with everything below it, then its following siblings with
// theirs, in tree order (a node, its children, then its next sibling), for a tree whose nodes
// answer their first child and their next sibling (the editor's controls, a graphic's layers).
// An explicit stack keeps deep trees and long sibling lists off the call stack. A null start
// visits nothing; a node's first child and next sibling are taken before it is visited.
//
//   forEachInTreeOrder(root, &Node::firstChild, &Node::nextSibling, [&](Node* node) { ... });
//
// Thread: the caller's [any].
#include <functional>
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
    if (Node* child = std::invoke(firstChild, node)) pending.push_back(child);
    visit(node);
  }
}
