#pragma once
// AM_View_TreeGraph: a design tool listing the editor's own controls. It shows the children of one
// container, one row per visible child: an eye that hides the control in the editor, an icon by
// type ("GUI_ItemIcon<type>", else "GUI_ItemIcon"), a miniature of the child's place inside its
// parent, the caption (the first bound parameter's long name, else the caption text) with the
// instance name, and "> n" for a child that has n children of its own.
//
//   CONTROL type='TreeGraph' name='Tree' bounds='0 0 240 400' parent='DesignPane'
//
// Gestures: a click on the header goes up to the listed container's parent; a click on "> n"
// lists that child's children; a press on the eye column and a drag over more rows hides or shows
// them all (as the first one turned); a press on a row selects it and a drag over more rows
// selects them too (Shift on a selected row deselects instead); a press on a row without Shift
// also starts a move that the release drops before (upper half of the target row) or after
// (lower half) the row under the pointer. The wheel scrolls; a short list pulls the scroll back.
//
// The listed container starts as the view manager's root; the listed and the dragged control are
// forgotten when they are destroyed elsewhere (a design delete, a skin switch).
//
// Thread: [editor].
#include <cstdint>

#include "AM_TreeViewRows.h"
#include "AM_View_IEditField.h"

class AM_View_TreeGraph : public AM_TreeRowList<AM_ViewControl>, private AM_View_ClientWatcher {
 public:
  static const AM_ControlTraits kTraits;

  AM_View_TreeGraph(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_TreeGraph() override;

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;

  // The depth is 0.
  AM_ViewControl* itemAt(float y, std::int32_t* depth = nullptr) override;

  // The control whose children are listed (the view manager's root until one is chosen).
  AM_ViewControl* listedContainer();
  void setListedContainer(AM_ViewControl* container);

 private:
  void clientGone(const AM_ViewControl* control) override;
  void paintItem(AM_ViewControl* control, std::int32_t mode) override;
  void dropDragged(AM_ViewControl* target) override;
  void drawRow(AM_Context* context, AM_ViewControl* control, const AM_Rect& row);

  AM_ViewControl* mListed = nullptr;
};
