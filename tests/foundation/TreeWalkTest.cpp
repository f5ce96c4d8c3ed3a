// The tree-order walk the editor's controls and a graphic's layers share: the order, pruning by a
// visit's answer, and trees deeper and wider than a call stack would take.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "AM_TreeWalk.h"

namespace tree_walk_test_cpp {
namespace {

struct Node {
  std::string name;
  Node* child = nullptr;
  Node* next = nullptr;
  Node* firstChild() const { return child; }
  Node* nextSibling() const { return next; }
};

// a(b(c d) e(f)) g
struct Forest {
  std::deque<Node> nodes;
  Node* add(const char* name) { return &nodes.emplace_back(Node{name}); }
  Node *a = add("a"), *b = add("b"), *c = add("c"), *d = add("d"), *e = add("e"), *f = add("f"),
       *g = add("g");
  Forest() {
    a->child = b;
    a->next = g;
    b->child = c;
    b->next = e;
    c->next = d;
    e->child = f;
  }
};

TEST(TreeWalk, VisitsInTreeOrderAndPrunesWhereAVisitSaysNo) {
  struct Case {
    const char* prune;  // the node whose subtree a bool visit skips ("" visits all)
    const char* order;
  };
  const Case cases[] = {{"", "abcdefg"}, {"b", "abefg"}, {"a", "ag"}, {"f", "abcdefg"}};
  for (const Case& c : cases) {
    Forest forest;
    std::string order;
    forEachInTreeOrder(forest.a, &Node::firstChild, &Node::nextSibling, [&](Node* node) {
      order += node->name;
      return node->name != c.prune;
    });
    EXPECT_EQ(order, c.order) << "pruning " << c.prune;
  }
  Forest forest;
  std::string order;
  forEachInTreeOrder(forest.a, &Node::firstChild, &Node::nextSibling,
                     [&](Node* node) { order += node->name; });
  EXPECT_EQ(order, "abcdefg") << "a visit that answers nothing sees every node";
  forEachInTreeOrder(static_cast<Node*>(nullptr), &Node::firstChild, &Node::nextSibling,
                     [&](Node*) { ADD_FAILURE() << "a null start visits nothing"; });
}

TEST(TreeWalk, DeepChainsAndLongSiblingListsStayOffTheCallStack) {
  constexpr int kCount = 200000;
  std::deque<Node> deep(kCount), wide(kCount);
  for (int i = 0; i + 1 < kCount; ++i) {
    deep[i].child = &deep[i + 1];
    wide[i].next = &wide[i + 1];
  }
  for (std::deque<Node>* nodes : {&deep, &wide}) {
    int visited = 0;
    Node* expected = &nodes->front();
    forEachInTreeOrder(&nodes->front(), &Node::firstChild, &Node::nextSibling, [&](Node* node) {
      EXPECT_EQ(node, expected);
      expected = node->child ? node->child : node->next;
      ++visited;
    });
    EXPECT_EQ(visited, kCount);
  }
}

}  // namespace
}  // namespace tree_walk_test_cpp
