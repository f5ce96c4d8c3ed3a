#pragma once
// AM_ControlNameIndex: the view manager's index of its controls by name, so that finding a
// control by name costs the same in a large or unordered GUI description as in a small one. It
// answers exactly what the depth-first search of findControlByName answers: the first control of
// that name in tree order (a node, its children, then its following siblings) within the region
// the search covers, that is the start node with its subtree and its following siblings with
// theirs.
//
// How: each name keeps its controls sorted by tree order. Two controls are ordered by walking up
// to the children of their lowest common ancestor and comparing those siblings' keys; sibling
// keys grow along every list (appends take the last key plus a gap, an insertion the middle of
// its neighbours', a list without room is renumbered). The region of a start node is one
// interval of the tree order, so a lookup is a binary search and a check that the found control
// lies under the start node's parent.
//
// Controls join when they are linked into the view manager's tree (addChild, the top-level list)
// and leave when they are unlinked or destroyed; a moved subtree is re-sorted. removeSubtree takes
// a whole tree out at once before it is deleted, so tearing down a large GUI stays linear.
//
//   index.insertSubtree(pane);                    // after linking
//   AM_ViewControl* k = index.find(start, "K1");   // == the depth-first answer
//
// Thread: [editor].
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AM_ViewControl;

class AM_ControlNameIndex {
 public:
  // The key distance between siblings appended one after another.
  static constexpr std::int64_t kKeyGap = std::int64_t(1) << 20;

  // The first control named name in the region of start (start, its subtree, its following
  // siblings with theirs); null when none. start must be in the index.
  AM_ViewControl* find(AM_ViewControl* start, const char* name) const;
  // The first control of that name anywhere in the indexed tree.
  AM_ViewControl* findFirst(const char* name) const;

  // Gives a newly linked control its sibling key (from its neighbours) and indexes it with its
  // subtree.
  void insertSubtree(AM_ViewControl* control);
  // Takes a control and its subtree out (before unlinking or deleting them).
  void removeSubtree(AM_ViewControl* control);
  // One control leaves (its subtree is not touched): destruction of a single control.
  void removeOne(AM_ViewControl* control);
  // The control's name changes from oldName to its current name.
  void renamed(AM_ViewControl* control, const char* oldName);
  // A control moved within its sibling list: a new key, and its subtree re-sorted.
  void moved(AM_ViewControl* control);
  void clear();

  std::size_t size() const { return mCount; }
  // True when a comes before b in tree order (both linked into one tree or top-level list).
  static bool before(const AM_ViewControl* a, const AM_ViewControl* b);
  // Gives a linked control a key between its neighbours' (renumbering its list when needed).
  static void assignSiblingKey(AM_ViewControl* control);

 private:
  void insertOne(AM_ViewControl* control);
  void eraseOne(AM_ViewControl* control, const std::string& name);

  // Looked up by the text itself: a find (the timer steps ask by name) makes no string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  std::unordered_map<std::string, std::vector<AM_ViewControl*>, NameHash, std::equal_to<>> mByName;
  std::size_t mCount = 0;
};
