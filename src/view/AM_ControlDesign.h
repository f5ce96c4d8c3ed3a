#pragma once
// AM_ControlDesign: the design-mode half of a control, a part every AM_ViewControl owns. It keeps
// what only the panel designer uses: the control's link in the selection list, the bounds at the
// press of a design drag, and the operations of design mode: the press, drag and release that move
// or resize the selection on the grid, the selection walk, the bounds and delete undo records of a
// selection, cloning, the design menu and its commands, the design frames, the rename of the design
// menu and the inspector's property rows.
//
// The control keeps its public and virtual operations (clone, collectSelection, buildEditMenu,
// updateDesignRows, pushUndoForSelection ...) so that a class can still replace them; the base's
// versions forward here, and the part calls back through the control's virtual operations where a
// class may answer for itself (a child's clone, a layout's undo records, the design rows of the
// newly selected control). The design flags (editable, locked, move-only, selected, highlighted
// and the drag bits) stay in the control's flags word, which the description and tests read.
//
//   control->design().press(point, modifiers);   // the design branch of handleMouseDown
//   control->design().drag(point);               // handleMouseDrag while editable
//   AM_ViewControl* copy = control->design().clone(false, nullptr, 10, 0);
//
// The rename buffer is process-wide (all editors run on one thread): one rename at a time.
//
// Thread: [editor].
#include <cstdint>

#include "AM_GraphicsTypes.h"

class AM_Context;
class AM_Object;
class AM_ViewControl;
class AM_View_Interface;
struct AM_ViewMenuItem;

class AM_ControlDesign {
 public:
  // Undo record kinds of pushUndo.
  static constexpr std::int32_t kUndoResize = 0;
  static constexpr std::int32_t kUndoMove = 1;
  static constexpr std::int32_t kUndoDelete = 4;

  explicit AM_ControlDesign(AM_ViewControl& control) : mControl(control) {}
  AM_ControlDesign(const AM_ControlDesign&) = delete;
  AM_ControlDesign& operator=(const AM_ControlDesign&) = delete;

  // --- the design gesture (the control's press point and modifiers are already stored) ----------

  // A context press opens the design menu (false); a control that takes the mouse in design mode
  // hears the press; the bounds are published; a locked control stops there (false). Otherwise the
  // press picks a resize handle (with the view manager's handles shown and not move-only) or a
  // move, pushes the selection's bounds records and answers true.
  bool press(const AM_Point& point, std::uint32_t modifiers);
  // Applies the drag to the head of the selection (this control when none), snapped to the grid,
  // and publishes the bounds (value-info record 1, flag 1).
  void drag(const AM_Point& point);
  // Clears the drag bits.
  void release();
  // Value-info record 1 shows the control's bounds ("Bounds", flag 0); only while editable.
  void showBoundsInfo();

  // --- the selection list -------------------------------------------------------------------

  AM_ViewControl* nextSelected() const { return mNextSelected; }
  void setNextSelected(AM_ViewControl* next) { mNextSelected = next; }
  // The control leaves the view manager's selection list (its destruction).
  void leaveSelection();
  // The walk of AM_ViewControl::collectSelection over the control, its subtree (through the
  // children's own collectSelection) and its following siblings.
  void collectSelection(AM_ViewControl**& tail, AM_ViewControl* newlySelected, bool inside,
                        bool clearFirst);
  // The receiver handles the message once for each control of the list from this one on.
  void selectionMessage(AM_ViewControl* receiver, std::int32_t code, std::int32_t argument,
                        void* data);
  void logSelection();

  // --- undo and cloning -----------------------------------------------------------------------

  // Records of kind kUndoResize, kUndoMove or kUndoDelete (never for the root) for the control,
  // then (asked) its children with their siblings, its following siblings, and always the next
  // control of the selection list.
  void pushUndo(const char* label, std::int32_t kind, bool withChildren, bool withSiblings);
  // See AM_ViewControl::clone.
  AM_ViewControl* clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy);

  // --- the design menu, its commands and frames (AM_ControlDesignMenu.cpp) --------------------

  // The design items of the edit menu (edit mode only): create control (containers), the ports'
  // parameters, listeners, graphics, colours, layer mask, layers, size to fit, arrange, lock,
  // rename and select children.
  void addMenuItems();
  // A design command of the menu (owner tag AM_ViewMenuItem::kDesignOwnerTag); true when taken.
  bool perform(const AM_Point& point, const AM_ViewMenuItem& item);
  // The frame in the colour of the selection state, the resize handles of a selected control, the
  // name of surfaces, filters and lights.
  void drawFrames(AM_Context* context);
  // Message 52: a control whose name starts with "_" offers its ports that match the asker's
  // listener port as items of the asker's submenu.
  void offerPorts(AM_ViewControl* asker, std::int32_t listenerPort, const std::int32_t* submenu);

  // --- the rename of the design menu -----------------------------------------------------------

  // "Rename Control" opens a text entry on renameText(); finishRename takes the text back (message
  // 67 with that buffer): names shorter than 3 characters, names holding "'" and names another
  // control has keep the old name.
  void beginRename();
  void finishRename(const char* text);
  static const char* renameText();
  // A control that goes is no rename target any more.
  static void renameTargetGone(const AM_ViewControl* control);

  // --- the inspector's rows (AM_ControlDesignRows.cpp) ----------------------------------------

  // See AM_ViewControl::updateDesignRows.
  void updateRows();

 private:
  void addPortsMenu(AM_View_Interface& provider, std::int32_t modules);

  AM_ViewControl& mControl;
  AM_ViewControl* mNextSelected = nullptr;
  AM_Rect mBoundsAtPress;
};
