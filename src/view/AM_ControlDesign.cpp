// The design-mode part of a control: the design gesture, the selection list, the undo records of
// a selection, cloning and the rename. The menu is in AM_ControlDesignMenu.cpp, the inspector's
// rows in AM_ControlDesignRows.cpp.
//
// In design mode (the editable flag) a press picks a drag (a move, or an edge or corner of the
// resize handles) and pushes bounds records for the selection; drags are applied to the head of
// the selection, which passes them along the list, snapped to the root view's grid.
#include "AM_ControlDesign.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Modifiers.h"
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Drag bits of the resize handles 0-7 (clockwise from the top-left corner).
constexpr std::uint32_t kHandleDragBits[8] = {0x6, 0x4, 0xC, 0x8, 0x18, 0x10, 0x12, 0x2};
// Low 16 bits of mEditFlags, cleared at press and at release so that no drag mode survives its
// gesture.
constexpr std::uint32_t kDesignDragBits = 0xFFFF;

// The rename of the design menu (process-wide: all editors run on one thread).
char gPreviousName[32] = {};
// Edit buffer and identity of the rename at once: beginRename hands out its address, and
// finishRename accepts only that address. With the terminator it holds 31 characters.
char gRenameText[32] = {};
// Compared by address and never dereferenced here. finishRename and renameTargetGone set it back
// to null.
const AM_ViewControl* gRenameTarget = nullptr;

void formatDesignBounds(char* text, std::size_t size, const AM_Rect& b) {
  char line[64];
  AM_STD::sprintf(line, "x/y %.0f/%.0f w/h %.0fx%.0f", double(b.x), double(b.y), double(b.width),
                  double(b.height));
  AM_STD::copyTextToField(text, size, line);
}

}  // namespace

// --- the design gesture
// ---------------------------------------------------------------------------

bool AM_ControlDesign::press(const AM_Point& point, std::uint32_t modifiers) {
  AM_ViewControl& c = mControl;
  c.mEditFlags &= ~kDesignDragBits;
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    c.buildEditMenu(point, true);
    return false;
  }
  // A control with this flag gets its ordinary mouseDown as well, and gets it before the lock is
  // tested.
  if (c.mEditFlags & AM_ViewControl::kFlagOwnMouseInDesign) c.mouseDown(point, modifiers);
  c.showBoundsInfo();
  // A locked control still shows its bounds, but leaves before an undo record is pushed or a drag
  // bit is set.
  if (c.mEditFlags & AM_ViewControl::kFlagLocked) return false;
  // drag() measures from these bounds and not from the live ones, so snapping in one step does not
  // add up over the next.
  mBoundsAtPress = c.mBounds;
  AM_ViewMan* viewMan = c.mViewMan;
  AM_ViewControl* head = viewMan ? viewMan->getSelection() : nullptr;
  std::int32_t handle = -1;
  if (!(c.mEditFlags & AM_ViewControl::kFlagMoveOnly) && viewMan && viewMan->getDesignOptionB())
    handle = hitTestResizeHandles(c.mBounds, point);
  if (handle >= 0 && handle < 8) {
    // Pushed once per gesture, before the first drag changes any bounds, and for the whole
    // selection because drag() moves all of it.
    if (head) head->pushUndoForSelection("resize", kUndoResize, false, false);
    // A corner sets the bits of both its edges. Handle 2, the top-right corner, gives 0xC, which
    // is 0x4 of the top handle 1 and 0x8 of the right handle 3, so drag() then moves two edges.
    c.mEditFlags |= kHandleDragBits[handle];
  } else {
    if (head) head->pushUndoForSelection("move", kUndoMove, false, false);
    c.mEditFlags |= AM_ViewControl::kFlagDragMove;
  }
  return true;
}

void AM_ControlDesign::drag(const AM_Point& point) {
  AM_ViewControl& c = mControl;
  AM_ViewMan* viewMan = c.mViewMan;
  if (!viewMan) return;
  // The whole way since the press, not the step since the last call.
  const float dx = point.x - c.mPressPoint.x, dy = point.y - c.mPressPoint.y;
  AM_ViewControl* head = viewMan->getSelection();
  if (!head) head = &c;
  // Adds the offset the grid asks for, or leaves the point as it is when snapToGrid answers false.
  auto snapped = [viewMan](AM_Point reference) {
    AM_Point offset{0.0f, 0.0f};
    if (viewMan->snapToGrid(reference, offset)) {
      reference.x += offset.x;
      reference.y += offset.y;
    }
    return reference;
  };
  // The two opposite corners are snapped separately: origin serves the move and the left and top
  // edges, corner the right and bottom edges. Pressed at x 10 with width 50 and dragged by 7, the
  // unsnapped values are 17 and 67.
  const AM_Point origin = snapped({mBoundsAtPress.x + dx, mBoundsAtPress.y + dy});
  const AM_Point corner = snapped({mBoundsAtPress.x + mBoundsAtPress.width + dx,
                                   mBoundsAtPress.y + mBoundsAtPress.height + dy});
  // A reference, so it follows the control as the calls below change it. Each call passes only the
  // distance still to go: with the target at 17 and b.x already at 15, moveBy gets 2.
  const AM_Rect& b = c.mBounds;
  const std::uint32_t flags = c.mEditFlags;
  if (flags & AM_ViewControl::kFlagDragMove)
    head->moveBy(origin.x - b.x, origin.y - b.y, false, true);
  // growBy counts outward growth per side in the order left, top, right, bottom. The left and top
  // edges grow towards smaller coordinates, hence the minus sign.
  if (flags & AM_ViewControl::kFlagDragLeft) head->growBy(-(origin.x - b.x), 0, 0, 0, true);
  if (flags & AM_ViewControl::kFlagDragTop) head->growBy(0, -(origin.y - b.y), 0, 0, true);
  if (flags & AM_ViewControl::kFlagDragRight)
    head->growBy(0, 0, corner.x - (b.x + b.width), 0, true);
  if (flags & AM_ViewControl::kFlagDragBottom)
    head->growBy(0, 0, 0, corner.y - (b.y + b.height), true);
  // The same record that showBoundsInfo fills, but flagged 1 here and 0 there. It is written after
  // the moves so that b holds the new bounds.
  if (AM_InfoRecord* record = viewMan->getStateRecord(1)) {
    record->object = &c;
    AM_STD::copyTextToField(record->tag, sizeof record->tag, "Bounds");
    formatDesignBounds(record->text, sizeof record->text, b);
    viewMan->setStateRecordFlag(1, 1);
  }
}

void AM_ControlDesign::release() { mControl.mEditFlags &= ~kDesignDragBits; }

void AM_ControlDesign::showBoundsInfo() {
  AM_ViewControl& c = mControl;
  if (!(c.mEditFlags & AM_ViewControl::kFlagEditable) || !c.mViewMan) return;
  AM_InfoRecord* record = c.mViewMan->getStateRecord(1);
  if (!record) return;
  record->object = &c;
  AM_STD::copyTextToField(record->tag, sizeof record->tag, "Bounds");
  formatDesignBounds(record->text, sizeof record->text, c.mBounds);
  c.mViewMan->setStateRecordFlag(1, 0);
}

// --- the selection list
// ---------------------------------------------------------------------------

void AM_ControlDesign::leaveSelection() {
  AM_ViewMan* viewMan = mControl.mViewMan;
  if (!viewMan) return;
  // The head has no predecessor to relink, so the view manager itself has to be given the next
  // control.
  if (viewMan->getSelection() == &mControl) {
    viewMan->setSelection(mNextSelected);
    return;
  }
  for (AM_ViewControl* s = viewMan->getSelection(); s; s = s->mDesign.mNextSelected)
    if (s->mDesign.mNextSelected == &mControl) {
      // Bridges the gap in the singly linked list. A control that is not in the list finds no
      // predecessor and changes nothing.
      s->mDesign.mNextSelected = mNextSelected;
      return;
    }
}

// Rebuilds the selection list while walking the tree. tail is the address of the link to fill
// next, at first the caller's head pointer, and is passed by reference so that the recursion into
// children appends to the same list. inside tells whether the parent is selected or lies within a
// selected control.
void AM_ControlDesign::collectSelection(AM_ViewControl**& tail, AM_ViewControl* newlySelected,
                                        bool inside, bool clearFirst) {
  constexpr std::uint32_t kSelected = AM_ViewControl::kFlagSelected;
  constexpr std::uint32_t kHighlighted = AM_ViewControl::kFlagHighlighted;
  // Siblings in a loop, children by recursion (the depth of the tree).
  for (AM_ViewControl* node = &mControl; node; node = node->nextControl()) {
    std::uint32_t& flags = node->mEditFlags;
    if (clearFirst && (flags & (kSelected | kHighlighted))) {
      node->invalidate();
      flags &= ~(kSelected | kHighlighted);
    }
    if (node == newlySelected) {
      flags |= kSelected;
      node->invalidate();
      node->updateDesignRows();
    }
    const bool highlighted = (flags & kHighlighted) != 0;
    // Highlighted means lying inside a selected control. The flag is brought in line with inside,
    // and the control is redrawn only when it changes.
    if (inside != highlighted) {
      if (inside)
        flags |= kHighlighted;
      else
        flags &= ~kHighlighted;
      node->invalidate();
    }
    // Drops the link of an earlier list before the node may be appended, so the last node appended
    // ends the list with null.
    node->mDesign.mNextSelected = nullptr;
    // Only the topmost selected controls are listed. If a panel and a knob inside it are both
    // selected, the panel alone goes in and the knob is not handled a second time.
    if ((flags & kSelected) && !(flags & kHighlighted)) {
      *tail = node;
      tail = &node->mDesign.mNextSelected;
    }
    if (AM_ViewControl* child = node->firstChildControl())
      child->collectSelection(tail, newlySelected, (flags & (kSelected | kHighlighted)) != 0,
                              clearFirst);
  }
}

void AM_ControlDesign::selectionMessage(AM_ViewControl* receiver, std::int32_t code,
                                        std::int32_t argument, void* data) {
  for (AM_ViewControl* node = &mControl; node; node = node->mDesign.mNextSelected) {
    AM_STD::debugPrintf("AM_ViewControl::selectionMessage %s", node->getName());
    // The loop reads the node's link after this call, so the receiver must neither delete the node
    // nor take it out of the list.
    if (receiver) receiver->receive(node, code, argument, data);
  }
}

void AM_ControlDesign::logSelection() {
  for (AM_ViewControl* node = &mControl; node; node = node->mDesign.mNextSelected)
    AM_STD::debugPrintf("selected: %s", node->getName());
}

// --- undo records of the selection
// ------------------------------------------------------------------

void AM_ControlDesign::pushUndo(const char* label, std::int32_t kind, bool withChildren,
                                bool withSiblings) {
  AM_ViewControl& c = mControl;
  AM_ViewMan* viewMan = c.mViewMan;
  if (!viewMan) return;
  // Resize and move share one record class and differ only in the kind they pass on.
  if (kind == kUndoResize || kind == kUndoMove)
    viewMan->pushUndo(new AM_ViewControl_BoundsUndo(&c, label,
                                                    kind == kUndoResize
                                                        ? AM_ViewControl_BoundsUndo::kResizeKind
                                                        : AM_ViewControl_BoundsUndo::kMoveKind));
  else if (kind == kUndoDelete &&
           !(c.mEditFlags & AM_ViewControl::kFlagRoot))  // the top objects stay
    viewMan->pushUndo(new AM_ViewControl_DeleteUndo(&c, label));
  // One call on the first child is enough, because withSiblings is true there and its loop below
  // reaches the other children.
  if (withChildren)
    if (AM_ViewControl* child = c.firstChildControl())
      child->pushUndoForSelection(label, kind, true, true);
  // Siblings in a loop; each asked through its own class (layouts mark themselves first).
  if (withSiblings)
    for (AM_ViewControl* next = c.nextControl(); next; next = next->nextControl())
      next->pushUndoForSelection(label, kind, withChildren, false);
  // Hands the request along the selection, so a call on the head reaches every listed control and
  // a call further down covers only the rest. Children are left out for these.
  if (mNextSelected) mNextSelected->pushUndoForSelection(label, kind, false, false);
}

// --- cloning ------------------------------------------------------------------------------------

AM_ViewControl* AM_ControlDesign::clone(bool withSiblings, AM_ViewControl* parent, float dx,
                                        float dy) {
  AM_ViewControl& c = mControl;
  // Without a parent given, the copy joins the original's own parent.
  AM_ViewControl* container = parent ? parent : c.parentControl();
  AM_ViewMan* viewMan = c.mViewMan;
  if (!c.mCreator || !viewMan) return nullptr;
  const AM_Rect rect{c.getRelativeX() + dx, c.getRelativeY() + dy, c.mBounds.width,
                     c.mBounds.height};
  AM_ViewControl* copy = c.mCreator(viewMan, rect);
  if (!copy) return nullptr;
  copy->setCreator(c.mCreator);
  copy->setVisible(c.mVisible != 0, AM_ViewControl::kAllLayers, true);
  // The creator may make a control with fewer slots than this one, so both counts bound the loop.
  // Graphics and ports below are guarded in the same way.
  for (std::int32_t i = 0; i < c.mColourSlotCount && i < copy->getNumColourSlots(); ++i)
    copy->setColour(c.mColourSlots[i], i);
  for (std::int32_t i = 0; i < c.mGraphicSlotCount && i < copy->getNumGraphicSlots(); ++i)
    copy->setGraphic(c.mGraphicSlots[i], i);
  if (!container) {
    // A top-level control (the edit root) has no place for a copy.
    delete copy;
    return nullptr;
  }
  container->addChild(copy, c.mLayerMask, true);
  copy->setFlags(c.mEditFlags);
  copy->setPrototype(&c);
  copy->setMarks(c.isMarked(), !c.isMutable(), false);
  // Has to follow setFlags: the copy has already taken over the selected bit, so the selection
  // passes from the original to the copy.
  c.mEditFlags &= ~AM_ViewControl::kFlagSelected;
  // Properties are paired by index. Pairs that lack a value or differ in kind are skipped, because
  // the copies below trust the kind for the type behind the pointer.
  for (std::int32_t i = 0, n = std::min(c.propertyCount(), copy->propertyCount()); i < n; ++i) {
    AM_View_Property* from = c.propertyAt(i);
    AM_View_Property* to = copy->propertyAt(i);
    if (!from || !to || !from->value || !to->value || from->kind != to->kind) continue;
    switch (from->kind) {
      case AM_View_Property::kFloat:
      case AM_View_Property::kInt:
        std::memcpy(to->value, from->value, 4);
        break;
      case AM_View_Property::kString:
        // Bounded by the capacity of the copy's field, not the original's.
        AM_STD::copyTextToField(static_cast<char*>(to->value), std::size_t(to->capacity),
                                static_cast<const char*>(from->value));
        break;
      case AM_View_Property::kBool:
        *static_cast<bool*>(to->value) = *static_cast<const bool*>(from->value);
        break;
      default:
        break;
    }
  }
  AM_View_Interface* provider = viewMan->getViewInterface();
  for (std::int32_t i = 0; i < c.mPortCount && i < copy->getNumPorts(); ++i) {
    // The global ParameterInfo, with ParamID and moduleID, not the record of that name in
    // namespace vst3.
    const ParameterInfo* source = c.mPorts[i].parameter;
    if (!source) continue;
    const ParameterInfo* target = nullptr;
    const std::int32_t tool = viewMan->getEditTool();
    // Chooses what the copy's port is wired to. With Alt it is the same parameter. With tool 1 to
    // 16 the tool is added to the id, so tool 3 turns ParamID 40 into 43. A higher tool looks for
    // the same short name in the next module. If nothing is found, the port is not connected here.
    if (viewMan->isCloningWithAlt()) {
      target = source;
    } else if (tool >= 1 && tool <= 16) {
      target = provider ? provider->getParameterInfo(source->ParamID + tool, false) : nullptr;
    } else if (tool > 16 && provider) {
      if (const AM_ModuleDescription* module = provider->getModuleInfo(source->moduleID + 1))
        target = provider->findParameter(module->idText, source->shortName);
    }
    if (target) copy->connectParameterPort(i, target);
  }
  // The first child clones its siblings too, so this one call copies all children into the copy.
  if (AM_ViewControl* child = c.firstChildControl())
    if (!child->clone(true, copy, 0.0f, 0.0f))
      AM_STD::debugPrintf("ERROR: couldn't clone child of %s", c.getName());
  c.copyPropertiesTo(copy);
  // The siblings in a loop, taken before any is cloned: copies made into this control's own
  // parent join the same list.
  if (withSiblings) {
    std::vector<AM_ViewControl*> siblings;
    for (AM_ViewControl* next = c.nextControl(); next; next = next->nextControl())
      siblings.push_back(next);
    // Passing false keeps each sibling from cloning the rest again.
    for (AM_ViewControl* sibling : siblings) sibling->clone(false, container, 0.0f, 0.0f);
  }
  // Carries on with the next selected control. The null parent puts each copy beside its own
  // original, shifted by the same dx and dy.
  if (AM_ViewControl* successor = mNextSelected) successor->clone(false, nullptr, dx, dy);
  // Answers only this control's copy, which by now sits in the container.
  return copy;
}

// --- rename
// ---------------------------------------------------------------------------------------

void AM_ControlDesign::beginRename() {
  AM_STD::debugPrintf("AM_EditMenuCmd_RenameControl, ok");
  // Kept apart from the edit buffer so that finishRename can detect an unchanged name and put the
  // old one back.
  AM_STD::copyTextToField(gPreviousName, sizeof gPreviousName, mControl.getName());
  AM_STD::copyTextToField(gRenameText, sizeof gRenameText, mControl.getName());
  gRenameTarget = &mControl;
  if (mControl.mViewMan)
    mControl.mViewMan->beginTextInput(&mControl, gRenameText, 32, gRenameText, false);
}

const char* AM_ControlDesign::renameText() { return gRenameText; }

// Must be called before a control goes away; otherwise a later control at the same address could
// pass for the rename's target.
void AM_ControlDesign::renameTargetGone(const AM_ViewControl* control) {
  if (gRenameTarget == control) gRenameTarget = nullptr;
}

void AM_ControlDesign::finishRename(const char* text) {
  AM_ViewControl& c = mControl;
  // The text is compared as a pointer, not by content, so the end of any other text input on this
  // control is ignored.
  if (!(c.mEditFlags & AM_ViewControl::kFlagEditable) || gRenameTarget != &c || text != gRenameText)
    return;
  // Cleared before any early return, so a second call for the same rename stops at the test above.
  gRenameTarget = nullptr;
  if (std::strcmp(gRenameText, gPreviousName) == 0) return;
  // Names of one or two characters, and an empty one, are refused.
  if (std::strlen(gRenameText) < 3) {
    c.setName(gPreviousName);
  } else if (std::strchr(gRenameText, '\'')) {
    // A GUI description text has no escape for the quote: the name could not be read back.
    AM_STD::debugPrintf("A control name cannot hold \"'\": %s keeps its name", gPreviousName);
    c.setName(gPreviousName);
  } else {
    char wanted[32];
    AM_STD::copyTextToField(wanted, sizeof wanted, gRenameText);
    // A placeholder while searching, so that the control cannot find itself under the wanted name.
    // Both branches below replace it.
    c.setName("###");
    if (AM_ViewControl::findControlByName(c.mViewMan ? c.mViewMan->getRoot() : &c, wanted)) {
      AM_STD::debugPrintf("A Control called %s already exists!", wanted);
      c.setName(gPreviousName);
    } else {
      c.setName(wanted);
    }
  }
  // Reached after a refused name as well, since setName has run in every case.
  c.invalidate();
}
