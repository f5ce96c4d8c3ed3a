#pragma once
// deleteChain: frees the nodes behind a node of a singly linked list whose nodes own their
// successor through `next` (accessors, script functions). A destructor that deleted `next`
// directly would nest one call per node, and a long preset text makes lists long enough to
// overflow the stack; this walks the list instead. Call it from the node's destructor with the
// node's own `next`:
//
//   Node::~Node() { deleteChain(next); }
//
// Thread: whoever owns the list.

template <class Node>
void deleteChain(Node*& next) {
  Node* rest = next;
  next = nullptr;
  while (rest) {
    // Unlinked before its delete, so its destructor finds nothing left to free.
    Node* after = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = after;
  }
}
