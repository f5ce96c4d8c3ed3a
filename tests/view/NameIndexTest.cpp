// The view manager's name index answers what the depth-first search answers, through adds,
// renames, moves and removals.
#include <gtest/gtest.h>

#include <random>

#include "EditorBench.h"

namespace name_index_test_cpp {
namespace {

using view_test::Editor;

namespace {

// The search itself: start, its subtree, its following siblings with theirs.
AM_ViewControl* walk(AM_ViewControl* node, const char* name) {
  for (; node; node = node->nextControl()) {
    if (std::strcmp(node->getName(), name) == 0) return node;
    if (AM_ViewControl* hit = walk(node->firstChildControl(), name)) return hit;
  }
  return nullptr;
}

void collect(AM_ViewControl* node, std::vector<AM_ViewControl*>& out) {
  for (; node; node = node->nextControl()) {
    out.push_back(node);
    collect(node->firstChildControl(), out);
  }
}

}  // namespace

TEST(NameIndex, AnswersWhatTheSearchAnswers) {
  const char* const names[] = {"a", "b", "c", "d", "e"};
  std::mt19937 random(7);
  Editor e;
  AM_ViewControl* root = e.viewMan->getRoot();
  std::vector<AM_ViewControl*> kept;  // controls unlinked and kept aside
  for (int step = 0; step < 1500; ++step) {
    std::vector<AM_ViewControl*> all;
    collect(e.rootView(), all);
    AM_ViewControl* some = all[random() % all.size()];
    switch (random() % 8) {
      case 0:
      case 1:
      case 2: {  // a new control under some control, as the reader adds them
        const AM_Rect bounds{0, 0, 10, 10};
        AM_ViewControl* pane = e.viewMan->createControl("Pane", &bounds);
        pane->setName(names[random() % 5]);
        some->addChild(pane, AM_ViewControl::kAllLayers, false);
        break;
      }
      case 3:  // rename
        if (some != e.rootView()) some->setName(names[random() % 5]);
        break;
      case 4: {  // move before a sibling or to the front
        if (some == e.rootView()) break;
        AM_ViewControl* first = some->parentControl()->firstChildControl();
        std::vector<AM_ViewControl*> siblings;
        for (AM_ViewControl* s = first; s; s = s->nextControl()) siblings.push_back(s);
        AM_ViewControl* target = siblings[random() % siblings.size()];
        if (random() % 3 == 0)
          some->moveToFrontOfSiblings();
        else
          some->moveBeforeSibling(target);
        break;
      }
      case 5:  // a subtree leaves and is deleted
        if (some != e.rootView()) {
          some->unlinkFromTree();
          delete some;
        }
        break;
      case 6:  // a subtree leaves and comes back elsewhere later
        if (some != e.rootView()) {
          some->unlinkFromTree();
          kept.push_back(some);
        }
        break;
      default:
        if (!kept.empty()) {
          some->addChild(kept.back(), AM_ViewControl::kAllLayers, false);
          kept.pop_back();
        }
        break;
    }
    // Every name from the root and from a few starts.
    all.clear();
    collect(root, all);
    for (int probe = 0; probe < 4; ++probe) {
      AM_ViewControl* start = probe == 0 ? root : all[random() % all.size()];
      for (const char* name : names)
        ASSERT_EQ(AM_ViewControl::findControlByName(start, name), walk(start, name))
            << "step " << step << " start " << start->getName() << " name " << name;
    }
  }
  for (AM_ViewControl* control : kept) delete control;
}

}  // namespace
}  // namespace name_index_test_cpp
