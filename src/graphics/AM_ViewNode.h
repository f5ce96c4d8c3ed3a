#pragma once
// AM_ViewNode: a node of a tree that the node tree view (AM_View_NodeView) lists, such as the
// layers and folders of a stack graphic. The tree links are AM_Tree's; a node answers whether it
// is listed, selected, hidden, a folder and collapsed, and takes the edits the list makes.
//
// Whoever keeps a pointer to a node it does not own watches it: an AM_ViewNodeWatcher hears of
// every node as it is destroyed (a stack freed by a skin switch takes its layers with it), before
// the node's subtree and later siblings go.
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"
#include "AM_Listed.h"
#include "AM_Object.h"

class AM_Graphic;

class AM_ViewNode : public AM_Tree {
 public:
  // A node has at most this many node ancestors: every walk of a tree recurses per level, and
  // the edits a list makes keep trees within it.
  static constexpr std::int32_t kMaxDepth = 16;

  AM_ViewNode() = default;
  // Tells the watchers before AM_Tree destroys the subtree.
  ~AM_ViewNode() override;

  virtual bool isListed() const { return true; }
  virtual bool isSelected() const = 0;
  virtual void setSelected(bool selected) = 0;
  // Deselects the node and everything below it (not its siblings).
  virtual void deselectAll();
  virtual bool isHidden() const = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual bool isFolder() const { return false; }
  virtual bool isCollapsed() const { return false; }
  virtual void setCollapsed(bool /*collapsed*/) {}
  virtual bool canRename() const { return true; }
  virtual void setName(const char* name) = 0;
  // The row's icon; null: the list's generic one.
  virtual AM_Graphic* icon() const { return nullptr; }
  virtual AM_Rect nodeBounds() const = 0;
  virtual void moveBy(float dx, float dy) = 0;
  virtual void resizeBy(float dw, float dh) = 0;
  // Tells whoever controls the node that it changed.
  virtual void notifyChanged() {}
  // Called before an edit of the list and after a move; nothing by default.
  virtual void touch() {}

  // The tree links as nodes (null where a link is no node).
  AM_ViewNode* parentNode() const;
  AM_ViewNode* firstChildNode() const;
  AM_ViewNode* nextNode() const;
  // The number of node ancestors (0 for the top of a tree).
  std::int32_t nodeDepth() const;
  // How many levels the subtree reaches below this node (0 without children).
  std::int32_t subtreeHeight() const;
  // Moves this node (with its subtree) to the end of the folder's children.
  void moveIntoFolder(AM_ViewNode* folder);
  // Moves this node (with its subtree) directly behind the target, in the target's list.
  void moveBehind(AM_ViewNode* target);
};

class AM_ViewNodeWatcher : public AM_Listed<AM_ViewNodeWatcher> {
 public:
  virtual ~AM_ViewNodeWatcher() = default;

  // The node is being destroyed: forget every pointer to it.
  virtual void nodeGone(const AM_ViewNode* node) = 0;
};
