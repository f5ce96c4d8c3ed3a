#pragma once
// AM_View_NodeView ("NodeView"): a design tool listing a tree of nodes (AM_ViewNode: the layers
// and folders of a stack graphic, handed to it by the layered graphic editor) as an indented list.
// Each row has an eye that hides the node, a triangle that opens or closes a folder with
// children, the node's icon and name, and "> n" for a node with n children.
//
//   CONTROL type='NodeView' name='Layers' bounds='0 0 240 400' parent='DesignPane'
//
// Gestures, as in the control tree view (AM_View_TreeGraph): the eye column hides or shows every
// row a drag passes as the first one turned; a press selects (Shift on a selected row deselects)
// and a drag over more rows selects them too; a press without Shift also starts a move that the
// release drops before the row under the pointer (its upper half), into a folder (the lower half
// of a folder: before its first child, or into it when empty) or after it. A node is never dropped
// into itself or its own subtree ("Collision: on same!"), nor where it or a node below it would
// get more than AM_ViewNode::kMaxDepth ancestors ("Too deep: ..."). "> n" lists that node's
// children; the header's left square ("up") goes back to the parent; a double click renames the
// node (at most 31 bytes, cut where no UTF-8 character is split). The wheel scrolls; a short list
// pulls the scroll back. Until a tree is set the view lists nothing and ignores clicks.
//
// The listed root, the dragged node and the node being renamed are forgotten when they are
// destroyed elsewhere (AM_ViewNodeWatcher).
//
// Thread: [editor].
#include <cstdint>

#include "AM_TreeViewRows.h"
#include "AM_ViewNode.h"

class AM_View_NodeView : public AM_TreeRowList<AM_ViewNode>, private AM_ViewNodeWatcher {
 public:
  // Folders deeper than this below the listed root do not list their children.
  static constexpr std::int32_t kMaxListedDepth = 9;
  static constexpr std::int32_t kRenameBytes = 32;

  static const AM_ControlTraits kTraits;

  AM_View_NodeView(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_NodeView() override;

  // The end of a rename (the text entry's message) outside design mode names the node.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // Lists the tree below the node (null: nothing) from its top.
  void setTree(AM_ViewNode* root);
  // Whether the dragged node may be dropped at the target: not onto itself nor into its own
  // subtree (logged "Collision: on same!").
  bool canDrop(AM_ViewNode* target, AM_ViewNode* dragged);
  // The depth is counted below the listed root.
  AM_ViewNode* itemAt(float y, std::int32_t* depth = nullptr) override;

  AM_ViewNode* listedRoot() const { return mRoot; }
  bool isHierarchical() const { return mHierarchical; }
  void setHierarchical(bool on);
  bool isRenamePending() const { return mRenamePending; }
  const char* renameBuffer() const { return mRenameBuffer; }

 private:
  void nodeGone(const AM_ViewNode* node) override;
  // Calls visit(node, depth) for each listed row in order until it answers false.
  template <class Visit>
  void forListedRows(Visit visit) const;
  void paintItem(AM_ViewNode* node, std::int32_t mode) override;
  void dropDragged(AM_ViewNode* target) override;
  void drawRow(AM_Context* context, AM_ViewNode* node, std::int32_t depth, const AM_Rect& row);
  void drawHeader(AM_Context* context);
  void setPaintText(AM_Context* context);

  bool mHierarchical = true;
  std::int32_t mIndent = 32;
  AM_ViewNode* mRoot = nullptr;
  char mRenameBuffer[kRenameBytes] = {};
  bool mRenamePending = false;
  AM_ViewNode* mRenamed = nullptr;
};
