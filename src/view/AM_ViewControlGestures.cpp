// Gestures, the design-mode selection list and cloning of the control base.
//
// A gesture runs from a press the control took (handleMouseDown answered true) to the release
// (or to what ends it instead: a lost pointer, a closed editor, AM_ViewMan::endPointerGestures).
// Outside design mode the press holds the host edit of every automatable bound port (the host
// hears the edit begin with the first value sent, AM_View_Interface.h) and pushes undo records of
// the values the gesture may change; the release lets go of both, and a record whose value did
// not change is dropped by the history. In design mode (the editable flag) the press
// picks a drag (a move, or an edge or corner of the resize handles) and pushes bounds records for
// the selection; drags are applied to the head of the selection, which passes them along the
// list, snapped to the root view's grid.
#include <cstdio>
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
constexpr std::uint32_t kDragBits = 0xFFFF;

AM_View_Interface* providerOf(const AM_ViewMan* viewMan) {
  return viewMan ? viewMan->getViewInterface() : nullptr;
}

void formatBounds(char* text, std::size_t size, const AM_Rect& b) {
  char line[64];
  AM_STD::sprintf(line, "x/y %.0f/%.0f w/h %.0fx%.0f", double(b.x), double(b.y), double(b.width),
                  double(b.height));
  AM_STD::copyTextToField(text, size, line);
}

}  // namespace

// --- the gesture ------------------------------------------------------------------------------

bool AM_ViewControl::handleMouseDown(const AM_Point& point, std::uint32_t modifiers) {
  endTypedEntry();
  mPressPoint = point;
  mPressModifiers = std::int32_t(modifiers);

  if (mEditFlags & kFlagEditable) {
    mEditFlags &= ~kDragBits;
    if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
      buildEditMenu(point, true);
      return false;
    }
    if (mEditFlags & kFlagOwnMouseInDesign) mouseDown(point, modifiers);
    showBoundsInfo();
    if (mEditFlags & kFlagLocked) return false;
    mBoundsAtPress = mBounds;
    AM_ViewControl* head = mViewMan ? mViewMan->getSelection() : nullptr;
    std::int32_t handle = -1;
    if (!(mEditFlags & kFlagMoveOnly) && mViewMan && mViewMan->getDesignOptionB())
      handle = hitTestResizeHandles(mBounds, point);
    if (handle >= 0 && handle < 8) {
      if (head) head->pushUndoForSelection("resize", 0, false, false);
      mEditFlags |= kHandleDragBits[handle];
    } else {
      if (head) head->pushUndoForSelection("move", 1, false, false);
      mEditFlags |= kFlagDragMove;
    }
    return true;
  }

  mGestureActive = 1;
  AM_View_Interface* provider = providerOf(mViewMan);
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* parameter = mPorts[i].parameter;
    if (!parameter) continue;
    if (isAutomatable(*parameter) && provider)
      provider->holdParameterEdit(this, AM_View_Interface::kPressGesture, parameter->ParamID);
    if (undoesState(*parameter)) {
      if (mViewMan) mViewMan->pushUndo(new AM_ViewControl_StateUndo(mViewMan, this));
      break;
    }
    if (skipsUndo(*parameter)) continue;
    if (valueKind(parameter->valueType) != k_meter && mViewMan)
      mViewMan->pushParameterUndo(this, i, "Change Parameter");
  }
  if (!mEnabled) return true;
  if (mouseDown(point, modifiers)) return true;
  if (mViewMan) mViewMan->commitUndo();
  if (provider) provider->releaseParameterEdits(this, AM_View_Interface::kPressGesture);
  mGestureActive = 0;
  return false;
}

void AM_ViewControl::handleMouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (!(mEditFlags & kFlagEditable)) {
    if (mEnabled) mouseDrag(point, modifiers);
    return;
  }
  if (!mViewMan) return;
  const float dx = point.x - mPressPoint.x, dy = point.y - mPressPoint.y;
  AM_ViewControl* head = mViewMan->getSelection();
  if (!head) head = this;
  auto snapped = [this](AM_Point reference) {
    AM_Point offset{0.0f, 0.0f};
    if (mViewMan->snapToGrid(reference, offset)) {
      reference.x += offset.x;
      reference.y += offset.y;
    }
    return reference;
  };
  const AM_Point origin = snapped({mBoundsAtPress.x + dx, mBoundsAtPress.y + dy});
  const AM_Point corner = snapped({mBoundsAtPress.x + mBoundsAtPress.width + dx,
                                   mBoundsAtPress.y + mBoundsAtPress.height + dy});
  if (mEditFlags & kFlagDragMove)
    head->moveBy(origin.x - mBounds.x, origin.y - mBounds.y, false, true);
  if (mEditFlags & kFlagDragLeft) head->growBy(-(origin.x - mBounds.x), 0, 0, 0, true);
  if (mEditFlags & kFlagDragTop) head->growBy(0, -(origin.y - mBounds.y), 0, 0, true);
  if (mEditFlags & kFlagDragRight)
    head->growBy(0, 0, corner.x - (mBounds.x + mBounds.width), 0, true);
  if (mEditFlags & kFlagDragBottom)
    head->growBy(0, 0, 0, corner.y - (mBounds.y + mBounds.height), true);
  if (AM_InfoRecord* record = mViewMan->getStateRecord(1)) {
    record->object = this;
    AM_STD::copyTextToField(record->tag, sizeof record->tag, "Bounds");
    formatBounds(record->text, sizeof record->text, mBounds);
    mViewMan->setStateRecordFlag(1, 1);
  }
}

void AM_ViewControl::handleMouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (mEditFlags & kFlagEditable) {
    mEditFlags &= ~kDragBits;
    return;
  }
  if (mEnabled) mouseUp(point, modifiers);
  if (AM_View_Interface* provider = providerOf(mViewMan))
    provider->releaseParameterEdits(this, AM_View_Interface::kPressGesture);
  mGestureActive = 0;
  if (mViewMan) mViewMan->commitUndo();
}

void AM_ViewControl::showBoundsInfo() {
  if (!(mEditFlags & kFlagEditable) || !mViewMan) return;
  AM_InfoRecord* record = mViewMan->getStateRecord(1);
  if (!record) return;
  record->object = this;
  AM_STD::copyTextToField(record->tag, sizeof record->tag, "Bounds");
  formatBounds(record->text, sizeof record->text, mBounds);
  mViewMan->setStateRecordFlag(1, 0);
}

// --- selection --------------------------------------------------------------------------------

void AM_ViewControl::collectSelection(AM_ViewControl**& tail, AM_ViewControl* newlySelected,
                                      bool inside, bool clearFirst) {
  // Siblings in a loop, children by recursion (the depth of the tree).
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (clearFirst && (node->mEditFlags & (kFlagSelected | kFlagHighlighted))) {
      node->invalidate();
      node->mEditFlags &= ~(kFlagSelected | kFlagHighlighted);
    }
    if (node == newlySelected) {
      node->mEditFlags |= kFlagSelected;
      node->invalidate();
      node->updateDesignRows();
    }
    const bool highlighted = (node->mEditFlags & kFlagHighlighted) != 0;
    if (inside != highlighted) {
      if (inside)
        node->mEditFlags |= kFlagHighlighted;
      else
        node->mEditFlags &= ~kFlagHighlighted;
      node->invalidate();
    }
    node->mNextSelected = nullptr;
    if ((node->mEditFlags & kFlagSelected) && !(node->mEditFlags & kFlagHighlighted)) {
      *tail = node;
      tail = &node->mNextSelected;
    }
    if (AM_ViewControl* child = node->firstChildControl())
      child->collectSelection(tail, newlySelected,
                              (node->mEditFlags & (kFlagSelected | kFlagHighlighted)) != 0,
                              clearFirst);
  }
}

void AM_ViewControl::selectionMessage(AM_ViewControl* receiver, std::int32_t code,
                                      std::int32_t argument, void* data) {
  for (AM_ViewControl* node = this; node; node = node->mNextSelected) {
    AM_STD::debugPrintf("AM_ViewControl::selectionMessage %s", node->getName());
    if (receiver) receiver->receive(node, code, argument, data);
  }
}

// --- undo records of the selection --------------------------------------------------------------

void AM_ViewControl::pushUndoForSelection(const char* label, std::int32_t kind, bool withChildren,
                                          bool withSiblings) {
  if (!mViewMan) return;
  if (kind == 0 || kind == 1)
    mViewMan->pushUndo(new AM_ViewControl_BoundsUndo(
        this, label,
        kind == 0 ? AM_ViewControl_BoundsUndo::kResizeKind : AM_ViewControl_BoundsUndo::kMoveKind));
  else if (kind == 4 && !(mEditFlags & kFlagRoot))  // the top objects stay
    mViewMan->pushUndo(new AM_ViewControl_DeleteUndo(this, label));
  if (withChildren)
    if (AM_ViewControl* child = firstChildControl())
      child->pushUndoForSelection(label, kind, true, true);
  // Siblings in a loop; each asked through its own class (layouts mark themselves first).
  if (withSiblings)
    for (AM_ViewControl* next = nextControl(); next; next = next->nextControl())
      next->pushUndoForSelection(label, kind, withChildren, false);
  if (mNextSelected) mNextSelected->pushUndoForSelection(label, kind, false, false);
}

void AM_ViewControl::pushDeleteUndo() { pushUndoForSelection("delete control", 4, false, false); }

// --- cloning ----------------------------------------------------------------------------------

AM_ViewControl* AM_ViewControl::clone(bool withSiblings, AM_ViewControl* parent, float dx,
                                      float dy) {
  AM_ViewControl* container = parent ? parent : parentControl();
  if (!mCreator || !mViewMan) return nullptr;
  const AM_Rect rect{getRelativeX() + dx, getRelativeY() + dy, mBounds.width, mBounds.height};
  AM_ViewControl* copy = mCreator(mViewMan, rect);
  if (!copy) return nullptr;
  copy->setCreator(mCreator);
  copy->setVisible(mVisible != 0, kAllLayers, true);
  for (std::int32_t i = 0; i < mColourSlotCount && i < copy->getNumColourSlots(); ++i)
    copy->setColour(mColourSlots[i], i);
  for (std::int32_t i = 0; i < mGraphicSlotCount && i < copy->getNumGraphicSlots(); ++i)
    copy->setGraphic(mGraphicSlots[i], i);
  if (!container) {
    // A top-level control (the edit root) has no place for a copy.
    delete copy;
    return nullptr;
  }
  container->addChild(copy, mLayerMask, true);
  copy->setFlags(mEditFlags);
  copy->setPrototype(this);
  copy->setMarks(isMarked(), !isMutable(), false);
  mEditFlags &= ~kFlagSelected;
  for (std::int32_t i = 0, n = std::min(propertyCount(), copy->propertyCount()); i < n; ++i) {
    AM_View_Property* from = propertyAt(i);
    AM_View_Property* to = copy->propertyAt(i);
    if (!from || !to || !from->value || !to->value || from->kind != to->kind) continue;
    switch (from->kind) {
      case AM_View_Property::kFloat:
      case AM_View_Property::kInt:
        std::memcpy(to->value, from->value, 4);
        break;
      case AM_View_Property::kString:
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
  AM_View_Interface* provider = providerOf(mViewMan);
  for (std::int32_t i = 0; i < mPortCount && i < copy->getNumPorts(); ++i) {
    const ParameterInfo* source = mPorts[i].parameter;
    if (!source) continue;
    const ParameterInfo* target = nullptr;
    const std::int32_t tool = mViewMan->getEditTool();
    if (mViewMan->isCloningWithAlt()) {
      target = source;
    } else if (tool >= 1 && tool <= 16) {
      target = provider ? provider->getParameterInfo(source->ParamID + tool, false) : nullptr;
    } else if (tool > 16 && provider) {
      if (const AM_ModuleDescription* module = provider->getModuleInfo(source->moduleID + 1))
        target = provider->findParameter(module->idText, source->shortName);
    }
    if (target) copy->connectParameterPort(i, target);
  }
  if (AM_ViewControl* child = firstChildControl())
    if (!child->clone(true, copy, 0.0f, 0.0f))
      AM_STD::debugPrintf("ERROR: couldn't clone child of %s", getName());
  copyPropertiesTo(copy);
  // The siblings in a loop, taken before any is cloned: copies made into this control's own
  // parent join the same list.
  if (withSiblings) {
    std::vector<AM_ViewControl*> siblings;
    for (AM_ViewControl* next = nextControl(); next; next = next->nextControl())
      siblings.push_back(next);
    for (AM_ViewControl* sibling : siblings) sibling->clone(false, container, 0.0f, 0.0f);
  }
  if (AM_ViewControl* successor = mNextSelected) successor->clone(false, nullptr, dx, dy);
  return copy;
}
