// The control base: construction, set-up and destruction, the tree links, names and marks,
// messages, slots, visibility, geometry, redraw and drawing, caption labels. Hit testing is in
// AM_ViewControlHitTest.cpp, ports and preferences in AM_ViewControlPorts.cpp, the description
// lines in AM_ViewControlLines.cpp.
#include "AM_ViewControl.h"

#include <cstdio>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_FrameBatch.h"
#include "AM_Graphic.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_IEditField.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"

// Gives a control its place in a tree, its named colour and graphic slots, its parameter ports,
// and the code that moves and redraws it. A control is constructed first and then takes its slots
// and ports from a traits record in setup. Bounds are absolute, so moving or scaling a control
// must carry its descendants along. Tree and name changes also update the view manager's name
// index once the control is in it. Controls notify each other through send and receive, and most
// visible changes end in invalidate, which hands a rectangle to the view manager; drawing later
// walks the same tree through drawInRect.
std::int32_t AM_ViewControl::sParametersMenuModule = 0;

namespace {

// The 0x100000 bit is part of the mask from construction on; setup adds further bits with OR and
// so keeps these.
constexpr std::uint32_t kControlMask =
    AM_ViewMessage::kGroupGuiObject | AM_ViewMessage::kGroupControls | 0x100000u;

// Keeps the low 32 bits of the address to suit the %X in dump, so on a 64-bit build two controls
// can print the same number.
std::int32_t addressBits(const void* address) {
  return std::int32_t(reinterpret_cast<std::uintptr_t>(address) & 0xFFFFFFFFu);
}

// The first slot of a name table called slotName; -1 for none or a null name.
std::int32_t slotNamed(const char (*names)[32], std::int32_t count, const char* slotName) {
  // The null test sits in the loop condition, so a null slotName ends the loop before strcmp could
  // read it. An empty table with a null names pointer is not read either, as count is 0.
  for (std::int32_t i = 0; slotName && i < count; ++i)
    if (std::strcmp(names[i], slotName) == 0) return i;
  return -1;
}

// A graphic slot holds a reference to its graphic; colours stay the registry's alone.
void holdSlotItem(AM_Graphic* graphic) {
  if (graphic) graphic->retain();
}
// This overload exists so that the fillSlot template compiles for both item types; overload
// resolution picks the retaining version for graphics and this empty one for colours.
void holdSlotItem(AM_Colour* /*colour*/) {}

}  // namespace

// The conversion to the base class needs the full AM_ViewMan definition, which is why these small
// accessors stand here with its header included.
AM_IViewParts* AM_ViewControl::viewParts() const { return mViewMan; }

AM_IGraphicsRegistry* AM_ViewControl::graphicsRegistry() const { return mViewMan; }

// Null for a control without a view manager, and possibly for one with a view manager too, so
// callers test the result before they use it.
AM_View_Interface* AM_ViewControl::viewInterface() const {
  return mViewMan ? mViewMan->getViewInterface() : nullptr;
}

AM_ViewControl::AM_ViewControl(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_GuiObject(viewMan, viewMan ? viewMan->nextControlInstanceNumber() : 0, nullptr),
      mViewMan(viewMan),
      mBounds(bounds) {
  // Sets the whole mask, so it has to run before setup, which adds its flags to what is there.
  setMessageMask(kControlMask);
  // "Control <n>" without the formatter: a large setup makes thousands of controls.
  char name[32] = "Control ";
  // The 8 skips the length of "Control ", so instance 42 becomes "Control 42". The prefix, a
  // 32-bit number with its sign and the NUL need 20 of the 32 bytes.
  AM_STD::intToText(name + 8, instanceNumber(), 1);
  AM_GuiObject::setName(name);
  endTypedEntry();
}

// Goes through setName and not the base's version, so a control already in the name index is
// re-filed under the new name.
void AM_ViewControl::nameAfterInstance(const char* type) {
  char name[32];
  AM_STD::sprintf(name, "%s %d", type, instanceNumber());
  setName(name);
}

// Runs in a fixed order: host edits end and ports are disconnected while the view interface can
// still be asked, listeners are told while this control's ports still exist, and the arrays are
// freed last. The children are still alive during this body, since the base destructor deletes
// them afterwards.
AM_ViewControl::~AM_ViewControl() {
  AM_View_Interface* provider = viewInterface();
  // A control removed in the middle of its gesture (a rack unit that goes) ends its host edits.
  if (provider) provider->releaseParameterEdits(this, AM_View_Interface::kAnyGesture);
  if (provider) provider->watchParameter(this, -1);
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    // Disconnects while the port array still exists, because the call passes the address of a port
    // inside it.
    if (mPorts[i].parameter && provider) provider->connect(&mPorts[i], -1, false);
    mPorts[i].parameter = nullptr;
  }
  // Drops every edit flag but the disposed one, so from here on the control no longer counts as
  // selected or editable.
  mEditFlags &= kFlagDisposed;
  if (mEditFlags & kFlagDisposed) {
    if (isInTimerChain()) {
      setMessageMask(messageMask() & ~AM_ViewMessage::kTimerChainMember);
      AM_STD::debugPrintf("%s ViewMan->updateTimerChain();", getName());
      if (mViewMan) mViewMan->requestTimerChainRebuild();
    }
    if (messageMask() & AM_ViewMessage::kStateListenerMember) {
      setMessageMask(messageMask() & ~AM_ViewMessage::kStateListenerMember);
      AM_STD::debugPrintf("%s ViewMan->updateDisplayChain();", getName());
    }
    // Must come before mPorts is deleted: a listening control finds its targets by reading the
    // control pointer inside this control's ports (forgetControlThatGoes).
    send(0, AM_ViewMessage::kControlRemoved, 0, nullptr);
  }
  renameTargetGone(this);
  AM_View_ClientWatcher::controlGone(this);
  mDesign.leaveSelection();
  if (mViewMan) {
    // Done even when the whole tree is being destroyed, unlike the index and control bookkeeping
    // below.
    if (mPreferenceSubscriptions) mViewMan->forgetPreferenceListener(this);
    // When the whole tree goes, the per-control clean-up is skipped. Otherwise removeOne takes out
    // just this control, since each child removes itself when its own destructor runs.
    if (!mViewMan->mTreeDying) {
      if (mIndexed) mViewMan->nameIndex().removeOne(this);
      mViewMan->forgetControl(this);
    }
  }
  delete[] mGraphicSlots;
  delete[] mColourSlots;
  delete[] mPorts;
  delete[] mListenerTargets;
  // AM_Tree deletes the first child and the later siblings.
}

// Can run again on the same control: each array is freed and made anew, while message flags and
// the container and wheel marks are added to what is already set. The name tables are not copied,
// so the traits' slot names and port descriptions must outlive the control.
void AM_ViewControl::setup(const AM_ControlTraits& traits) {
  mTypeName = traits.typeName;
  // Counts are kept in a byte, so a table of 300 entries is cut to its first 255 instead of
  // wrapping round to 44.
  auto byteCount = [](std::size_t n) { return std::uint8_t(n > 255 ? 255 : n); };
  if (traits.container) mContainer = 1;
  if (traits.takesWheelGestures) mTakesWheelGestures = 1;
  setMessageMask(messageMask() | traits.messageFlags |
                 (traits.inTimerChain ? AM_ViewMessage::kTimerChainMember : 0));

  mColourSlotCount = byteCount(traits.colourSlots.size());
  mColourSlotNames = mColourSlotCount ? traits.colourSlots.data() : nullptr;
  delete[] mColourSlots;
  // The trailing parentheses zero the array, so a slot reads as null when there is no view manager
  // to look up its default.
  mColourSlots = mColourSlotCount ? new AM_Colour*[mColourSlotCount]() : nullptr;
  char name[40] = "default";
  for (std::int32_t i = 0; i < mColourSlotCount && mViewMan; ++i) {
    // Writes the slot name behind the seven letters of "default", so a slot "Text" looks up
    // "defaultText". At most 31 characters reach index 37, which leaves the zeros at 38 and 39 as
    // the terminator; strncpy also pads with zeros, so nothing of a longer previous name remains.
    std::strncpy(name + 7, mColourSlotNames[i], 31);
    mColourSlots[i] = mViewMan->findColour(name);
  }

  mGraphicSlotCount = byteCount(traits.graphicSlots.size());
  mGraphicSlotNames = mGraphicSlotCount ? traits.graphicSlots.data() : nullptr;
  delete[] mGraphicSlots;
  mGraphicSlots = mGraphicSlotCount ? new AM_Graphic*[mGraphicSlotCount]() : nullptr;
  // Default graphics are filled in just for non-containers while design is enabled; in other cases
  // the slots stay null until a graphic is set.
  if (!isContainer() && mViewMan && mViewMan->isDesignEnabled()) {
    for (std::int32_t i = 0; i < mGraphicSlotCount; ++i) {
      std::strncpy(name + 7, mGraphicSlotNames[i], 31);
      mGraphicSlots[i] = mViewMan->findGraphic(name);
      if (mGraphicSlots[i]) mGraphicSlots[i]->retain();
    }
  }

  mPortCount = byteCount(traits.ports.size());
  delete[] mPorts;
  mPorts = mPortCount ? new ParameterPort[mPortCount] : nullptr;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    // The port points into the traits' table, and its back pointer to the control is what
    // listeners compare with the sender of a value message.
    mPorts[i].description = &traits.ports[std::size_t(i)];
    mPorts[i].control = this;
  }

  mListenerPortCount = byteCount(traits.listenerPorts.size());
  mListenerPortDescriptions = mListenerPortCount ? traits.listenerPorts.data() : nullptr;
  delete[] mListenerTargets;
  mListenerTargets = mListenerPortCount ? new ParameterPort*[mListenerPortCount]() : nullptr;

  // Without a type name there is nothing to build a name from, so the control keeps the one it
  // has.
  if (!traits.typeName) return;
  switch (traits.naming) {
    case AM_ControlNaming::kTypeAndInstance:
      nameAfterInstance(traits.typeName);
      break;
    // Draws a fresh number from the view manager, so the number in the name differs from the
    // control's own instance number.
    case AM_ControlNaming::kTypeAndNextNumber: {
      char text[64];
      AM_STD::sprintf(text, "%s %d", traits.typeName,
                      mViewMan ? mViewMan->nextControlInstanceNumber() : 0);
      setName(text);
      break;
    }
    case AM_ControlNaming::kUnnamed:
      break;
  }
}

// Wraps raw tables into a traits record and passes it to the other setup. A null table or a count
// of 0 or below becomes an empty span, so such a pair needs no special case there.
void AM_ViewControl::setup(std::uint32_t maskFlags, std::int32_t portCount,
                           const ParameterPortDescription* ports, std::int32_t listenerPortCount,
                           const ParameterPortDescription* listenerPorts,
                           std::int32_t colourSlotCount, const char (*colourSlotNames)[32],
                           std::int32_t graphicSlotCount, const char (*graphicSlotNames)[32],
                           bool inTimerChain) {
  auto span = [](auto* table, std::int32_t count) {
    return std::span(table, table && count > 0 ? std::size_t(count) : 0);
  };
  AM_ControlTraits traits;
  traits.ports = span(ports, portCount);
  traits.listenerPorts = span(listenerPorts, listenerPortCount);
  traits.colourSlots = span(colourSlotNames, colourSlotCount);
  traits.graphicSlots = span(graphicSlotNames, graphicSlotCount);
  traits.messageFlags = maskFlags;
  traits.inTimerChain = inTimerChain;
  setup(traits);
}

// --- tree -------------------------------------------------------------------------------------

AM_ViewControl* AM_ViewControl::parentControl() const {
  // The unchecked cast relies on every node of a control tree being a control; appendChild and
  // appendSibling keep that rule by refusing other nodes.
  return static_cast<AM_ViewControl*>(mParent);
}
AM_ViewControl* AM_ViewControl::firstChildControl() const {
  return static_cast<AM_ViewControl*>(mFirstChild);
}
AM_ViewControl* AM_ViewControl::nextControl() const { return static_cast<AM_ViewControl*>(mNext); }
AM_ViewControl* AM_ViewControl::previousControl() const {
  return static_cast<AM_ViewControl*>(mPrevious);
}

AM_ViewControl* AM_ViewControl::lastChildControl() { return lastChildThroughHint(mLastChild); }

void AM_ViewControl::linkAsLastChild(AM_ViewControl* child) { linkLastChild(child, mLastChild); }

// Inserts a top-level control right after this one. The old successor must be re-linked before
// mNext is overwritten, as nextControl reads mNext; with A, C and a new B, C's mPrevious is set to
// B first and A's mNext last.
void AM_ViewControl::linkAfterTopLevel(AM_ViewControl* next) {
  next->mParent = nullptr;
  next->mPrevious = this;
  next->mNext = mNext;
  if (AM_ViewControl* after = nextControl()) after->mPrevious = next;
  mNext = next;
  // Called once the new node's links are in place.
  AM_ControlNameIndex::assignSiblingKey(next);
}

// Sets the host on this node, its later siblings and their subtrees. The walk stops at the first
// node that already has the host, so the siblings after that node are not visited.
void AM_ViewControl::setHost(AM_ObjectHost* host) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (node->AM_Object::host() == host) break;
    node->AM_Object::setHost(host);
    if (AM_ViewControl* child = node->firstChildControl()) child->setHost(host);
  }
}

// With a parent, the node becomes the parent's last child, with its bounds taken as absolute. At
// top level it goes behind the last root control and is registered with the view manager. A node
// that is not a control is ignored and stays unlinked.
void AM_ViewControl::appendSibling(AM_Tree* node) {
  auto* control = dynamic_cast<AM_ViewControl*>(node);
  if (!control) return;
  if (AM_ViewControl* parent = parentControl()) {
    parent->addChild(control, control->mLayerMask, false);
    return;
  }
  AM_ViewControl* last = this;
  while (last->nextControl()) last = last->nextControl();
  last->linkAfterTopLevel(control);
  if (mViewMan) mViewMan->addRootObject(control, nullptr);
  if (mIndexed && mViewMan) mViewMan->nameIndex().insertSubtree(control);
}

void AM_ViewControl::appendChild(AM_Tree* node) {
  if (auto* control = dynamic_cast<AM_ViewControl*>(node))
    addChild(control, control->mLayerMask, false);
}

// Detaches the control with its subtree but deletes nothing, so the caller has to keep hold of it.
// The index entry goes first, while the old links still stand.
void AM_ViewControl::unlinkFromTree() {
  if (mIndexed && mViewMan) mViewMan->nameIndex().removeSubtree(this);
  AM_ViewControl* parent = parentControl();
  // The parent's last-child hint must step back to the previous sibling, or the next append would
  // start from a control that has left; it becomes null when this was the only child.
  if (parent && parent->mLastChild == this) parent->mLastChild = previousControl();
  if (AM_ViewControl* before = previousControl()) {
    before->mNext = mNext;
  } else if (parent) {
    parent->mFirstChild = mNext;
  }
  if (AM_ViewControl* after = nextControl()) after->mPrevious = mPrevious;
  mPrevious = mNext = nullptr;
  mParent = nullptr;
}

void AM_ViewControl::moveBeforeSibling(AM_ViewControl* sibling) {
  if (!sibling || sibling == this || sibling->mParent != mParent) return;
  AM_ViewControl* parent = parentControl();
  // Read before the move, because previousControl means another node afterwards. Moving C before A
  // in A, B, C leaves B as the last child.
  if (parent && parent->mLastChild == this) parent->mLastChild = previousControl();
  AM_Tree::moveBefore(sibling);
  if (mIndexed && mViewMan) mViewMan->nameIndex().moved(this);
}

void AM_ViewControl::moveToFrontOfSiblings() {
  // No previous sibling means the control is already in front, so neither the links nor the index
  // need work.
  if (!mPrevious) return;
  AM_ViewControl* parent = parentControl();
  if (parent && parent->mLastChild == this) parent->mLastChild = previousControl();
  AM_Tree::moveToFront();
  if (mIndexed && mViewMan) mViewMan->nameIndex().moved(this);
}

// Links the child last and then gives it what depends on its place: host, position, layer mask,
// registration, index entry and visibility. A null child or the control itself is ignored.
void AM_ViewControl::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  if (!child || child == this) return;
  linkAsLastChild(child);
  if (host() && child->host() != host()) child->setHost(host());
  // With relative set, the child's bounds count from this control's corner: a child at (10, 5) in
  // a parent at (100, 50) lands at (110, 55), and its own children are then offset from there.
  if (relative) child->offsetByOrigin(AM_Point{mBounds.x, mBounds.y});
  child->setLayerMask(layerMask);
  if (mViewMan) {
    mViewMan->addRootObject(child, this);
    if (mIndexed) mViewMan->nameIndex().insertSubtree(child);
  }
  // The child takes over the parent's visibility. A child whose layer mask is 0 matches no layer
  // and keeps its own state.
  child->setVisible(mVisible != 0, kAllLayers, false);
}

AM_ViewControl* AM_ViewControl::findInEditor(const char* name) const {
  if (!mViewMan || !name) return nullptr;
  return findControlByName(viewParts()->tree().getRoot(), name);
}

AM_ViewControl* AM_ViewControl::findControlByName(AM_ViewControl* start, const char* name) {
  if (!start || !name) return nullptr;
  // An indexed start is answered by the name index; the walk below serves trees outside it.
  if (start->mIndexed && start->mViewMan) return start->mViewMan->nameIndex().find(start, name);
  // Not in a view manager's tree: the walk itself, without recursion.
  std::vector<AM_ViewControl*> pending;
  AM_ViewControl* node = start;
  while (node || !pending.empty()) {
    if (!node) {
      node = pending.back();
      pending.pop_back();
    }
    if (std::strcmp(node->getName(), name) == 0) return node;
    // Siblings wait on the stack while the children are searched, so the order is node, children,
    // later siblings. For A with children B and C and a sibling D, the names are compared in the
    // order A, B, C, D, and the first match wins.
    if (AM_ViewControl* next = node->nextControl()) pending.push_back(next);
    node = node->firstChildControl();
  }
  return nullptr;
}

// Finds the nearest rack above the control, not counting the control itself.
AM_ViewControl* AM_ViewControl::getEnclosingRack(AM_ViewControl* control) {
  for (AM_ViewControl* up = control ? control->parentControl() : nullptr; up;
       up = up->parentControl()) {
    const char* type = up->getTypeName();
    // An ancestor without a type name ends the search, even if a rack stands further up.
    if (!type) return nullptr;
    if (std::strcmp(type, "Rack") == 0) return up;
  }
  return nullptr;
}

// --- names and marks ----------------------------------------------------------------------------

void AM_ViewControl::setNameFromString(const std::string& name) { setName(name.c_str()); }

void AM_ViewControl::setName(const char* name) {
  char old[32];
  // The old name is saved because the index needs it to find the existing entry. The comparison
  // uses mName after the base call, so it judges the name as stored, not as passed.
  std::memcpy(old, mName, sizeof old);
  AM_GuiObject::setName(name);
  if (mIndexed && mViewMan && std::strcmp(old, mName) != 0)
    mViewMan->nameIndex().renamed(this, old);
}

// Sets or clears both marks in one pass, so a caller who wants to change one must pass the other's
// current state. Descendants are covered whatever withSiblings says; it decides just about the
// siblings of the starting control.
void AM_ViewControl::setMarks(bool marked, bool immutable, bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    if (marked)
      node->addFlags(kMarkMarked);
    else
      node->clearFlags(kMarkMarked);
    if (immutable)
      node->addFlags(kMarkImmutable);
    else
      node->clearFlags(kMarkImmutable);
    if (AM_ViewControl* child = node->firstChildControl()) child->setMarks(marked, immutable, true);
  }
}

void AM_ViewControl::dump() {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    AM_STD::debugPrintf("%s @ %X", node->getName(), addressBits(node));
    if (AM_ViewControl* child = node->firstChildControl()) child->dump();
  }
}

// Appends matches in tree order without clearing the vector, so results of several calls can be
// gathered. The later siblings of the starting control are searched too.
void AM_ViewControl::collectByTypeName(std::vector<AM_ViewControl*>& out, const char* typeName) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    const char* type = node->getTypeName();
    if (type && typeName && std::strcmp(type, typeName) == 0) out.push_back(node);
    if (AM_ViewControl* child = node->firstChildControl()) child->collectByTypeName(out, typeName);
  }
}

void AM_ViewControl::logSelection() { mDesign.logSelection(); }

std::int32_t AM_ViewControl::getParametersMenuModule() const { return sParametersMenuModule; }

// The value is static, so it is shared by all controls in the process, whichever control sets it.
void AM_ViewControl::setParametersMenuModule(std::int32_t module) {
  sParametersMenuModule = module;
}

void AM_ViewControl::setDisposed(bool disposed, bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    if (disposed)
      node->mEditFlags |= kFlagDisposed;
    else
      node->mEditFlags &= ~kFlagDisposed;
    if (AM_ViewControl* child = node->firstChildControl()) child->setDisposed(disposed, true);
  }
}

void AM_ViewControl::setEditable(bool editable) {
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    if (editable)
      node->mEditFlags |= kFlagEditable;
    else
      node->mEditFlags &= ~kFlagEditable;
    if (AM_ViewControl* child = node->firstChildControl()) child->setEditable(editable);
  }
  invalidate();
}

void AM_ViewControl::setEnabled(bool enabled) {
  mEnabled = enabled ? 1 : 0;
  invalidate();
}

void AM_ViewControl::setInTimerChain(bool on) {
  const std::uint32_t mask = messageMask();
  const std::uint32_t next =
      on ? mask | AM_ViewMessage::kTimerChainMember : mask & ~AM_ViewMessage::kTimerChainMember;
  // An unchanged mask returns early, so setting the same state again does not ask for another
  // rebuild of the timer chain.
  if (next == mask) return;
  setMessageMask(next);
  if (mViewMan) mViewMan->requestTimerChainRebuild();
}

// --- messages ---------------------------------------------------------------------------------

void AM_ViewControl::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  switch (code) {
    case AM_ViewMessage::kWriteSetupLines:
      // A disposed control writes nothing, which keeps it out of the description text.
      if ((mEditFlags & kFlagEditable) && !(mEditFlags & kFlagDisposed))
        writeSetupLines(static_cast<std::string*>(data));
      return;
    case AM_ViewMessage::kWriteSetupProperties:
      if ((mEditFlags & kFlagEditable) && !(mEditFlags & kFlagDisposed))
        outputProperties(static_cast<std::string*>(data));
      return;
    case AM_ViewMessage::kGraphicChanged:
      for (std::int32_t i = 0; i < mGraphicSlotCount; ++i)
        if (data && mGraphicSlots[i] == data) invalidate();
      return;
    case AM_ViewMessage::kColourChanged:
      for (std::int32_t i = 0; i < mColourSlotCount; ++i)
        if (data && mColourSlots[i] == data) invalidate();
      return;
    case AM_ViewMessage::kRevealControl:
      if (!isVisible(true))
        if (AM_ViewControl* parent = parentControl())
          parent->receive(this, AM_ViewMessage::kRevealControl, 0, nullptr);
      return;
    case AM_ViewMessage::kAnnounceDisposal:
      if (mEditFlags & kFlagDisposed) send(0, AM_ViewMessage::kControlRemoved, 0, nullptr);
      return;
    case AM_ViewMessage::kControlRemoved:
      // When the message comes from the base destructor, the derived part of the sender is already
      // gone, so the handler may use just the members of AM_ViewControl.
      if (auto* gone = dynamic_cast<AM_ViewControl*>(sender)) forgetControlThatGoes(gone);
      return;
    case AM_ViewMessage::kPortValueChanged:
      // The message carries the index of the sender's port. A listener port reacts when both the
      // sending control and that index match its target, and several listener ports may match the
      // same message.
      for (std::int32_t l = 0; l < mListenerPortCount; ++l) {
        const ParameterPort* target = mListenerTargets[l];
        if (target && sender && target->control == sender && target->description &&
            target->description->index == argument)
          listenerValueChanged(l, data);
      }
      return;
    case AM_ViewMessage::kParameterOffset:
      if (data) applyParameterOffset(argument, *static_cast<const std::int32_t*>(data));
      return;
    case AM_ViewMessage::kViewInitialized:
      applyStoredPreferenceValues();
      return;
    case AM_ViewMessage::kBoundsChanged:
      boundsChanged();
      return;
    case AM_ViewMessage::kSumObjectSize:
      // Adds to the number instead of setting it, so one message sent round many controls yields
      // their sum.
      if (data && mViewMan)
        *static_cast<std::int32_t*>(data) += mViewMan->getControlObjectSize(mCreator);
      return;
    case AM_ViewMessage::kColourEdited:
      setColour(static_cast<AM_Colour*>(data), argument);
      updateDesignRows();
      return;
    default:
      // Menu messages get the first look; what they do not claim goes on to the base class.
      if (!receiveMenuMessage(sender, code, argument, data))
        AM_GuiObject::receive(sender, code, argument, data);
      return;
  }
}

void AM_ViewControl::forgetControlThatGoes(AM_ViewControl* gone) {
  // Takes over the prototype of the one that goes, so the chain stays joined: if A follows B and B
  // follows C, A follows C once B is gone.
  if (mPrototype == gone) setPrototype(gone->getPrototype());
  for (std::int32_t l = 0; l < mListenerPortCount; ++l)
    if (mListenerTargets[l] && mListenerTargets[l]->control == gone) listenToPort(l, nullptr);
}

// Moves the ports bound to a base parameter to another copy of it. A port at parameter 120 with
// offset 20 has base 100; base 100 with offset 40 rebinds it to 140 and shows that parameter's
// value. Ports with another base, or already at the offset, are left alone.
void AM_ViewControl::applyParameterOffset(std::int32_t base, std::int32_t offset) {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    ParameterPort& port = mPorts[i];
    if (!port.parameter || port.parameter->ParamID - port.parameterOffset != base) continue;
    if (port.parameterOffset == offset) continue;
    // Looked up before anything changes, so a port whose target does not exist keeps its old
    // binding and offset.
    const ParameterInfo* record = provider->getParameterInfo(base + offset, false);
    if (!record) {
      AM_STD::debugPrintf("%s: no parameter %d for port %d", getName(), base + offset, i);
      continue;
    }
    port.parameterOffset = offset;
    provider->connect(&port, base + offset, true);
    port.parameter = record;
    setParameterValue(i, provider->getParameterValuePointer(base + offset));
  }
}

// Reports the stored value of each preference the control describes; keys without one are skipped.
// preferencesApplied follows in any case, even without a view manager.
void AM_ViewControl::applyStoredPreferenceValues() {
  if (mViewMan) {
    std::vector<const AM_ViewPreferenceDescription*> keys;
    getPreferenceDescriptions(keys);
    for (const AM_ViewPreferenceDescription* key : keys)
      if (const char* value = mViewMan->getPreference(key->section, key->key, key->id))
        preferenceChanged(key->key, value);
  }
  preferencesApplied();
}

void AM_ViewControl::revealChild(AM_ViewControl* /*child*/) {
  // Passes itself on, not the original child, so each level learns which of its own direct
  // children leads to the control to be revealed.
  if (AM_ViewControl* parent = parentControl()) parent->revealChild(this);
}

void AM_ViewControl::revealSelf() {
  if (isVisible(true)) return;
  if (AM_ViewControl* parent = parentControl())
    parent->receive(this, AM_ViewMessage::kRevealControl, 0, nullptr);
}

// --- slots ------------------------------------------------------------------------------------

const char* AM_ViewControl::getGraphicSlotName(std::int32_t slot) const {
  return slot >= 0 && slot < mGraphicSlotCount ? mGraphicSlotNames[slot] : nullptr;
}
AM_Graphic* AM_ViewControl::getGraphic(std::int32_t slot) const {
  return slot >= 0 && slot < mGraphicSlotCount ? mGraphicSlots[slot] : nullptr;
}
const char* AM_ViewControl::getColourSlotName(std::int32_t slot) const {
  return slot >= 0 && slot < mColourSlotCount ? mColourSlotNames[slot] : nullptr;
}
AM_Colour* AM_ViewControl::getColour(std::int32_t slot) const {
  return slot >= 0 && slot < mColourSlotCount ? mColourSlots[slot] : nullptr;
}

AM_Colour* AM_ViewControl::colourOr(std::int32_t slot, const char* fallbackName) const {
  if (AM_Colour* colour = getColour(slot)) return colour;
  return mViewMan ? viewParts()->graphics().findColour(fallbackName) : nullptr;
}

// The head of the selection list when this control is selected, else null. A non-null result means
// that a change to one slot goes to the whole selection.
AM_ViewControl* AM_ViewControl::selectionTakingSlots() const {
  return isSelected() && mViewMan ? mViewMan->getSelection() : nullptr;
}

// Stores the item, asks for a redraw and, when prototype following is enabled, tells the
// followers. A followCode of 0 suppresses that message.
template <class Item>
void AM_ViewControl::fillSlot(Item** slots, std::int32_t i, Item* item, std::int32_t followCode) {
  slots[i] = item;
  holdSlotItem(item);
  invalidate();
  if (followCode != 0 && mViewMan && mViewMan->isPrototypeFollowEnabled())
    send(AM_ViewMessage::kGroupControls, followCode, i, item);
}

void AM_ViewControl::setGraphic(AM_Graphic* graphic, std::int32_t slot) {
  if (slot < 0 || slot >= mGraphicSlotCount) return;
  // The selection is addressed by slot name, because the same number may mean different slots in
  // controls of different types.
  if (AM_ViewControl* selection = selectionTakingSlots())
    selection->setGraphicByName(graphic, mGraphicSlotNames[slot]);
  else
    fillSlot(mGraphicSlots, slot, graphic, AM_ViewMessage::kPrototypeGraphicChanged);
}

void AM_ViewControl::setGraphicByName(AM_Graphic* graphic, const char* slotName) {
  // Walks the selection from this control on; a selected control without a slot of that name is
  // skipped.
  for (AM_ViewControl* node = this; node; node = node->mDesign.nextSelected()) {
    const std::int32_t i = slotNamed(node->mGraphicSlotNames, node->mGraphicSlotCount, slotName);
    if (i >= 0)
      node->fillSlot(node->mGraphicSlots, i, graphic, AM_ViewMessage::kPrototypeGraphicChanged);
  }
}

void AM_ViewControl::setColour(AM_Colour* colour, std::int32_t slot) {
  if (slot < 0 || slot >= mColourSlotCount) {
    AM_STD::debugPrintf(
        "Error! Index out of bounds in AM_ViewControl::setColour(colour*, index). Call will be "
        "ignored. Still, please fix this!");
    return;
  }
  if (AM_ViewControl* selection = selectionTakingSlots())
    selection->setColourByName(colour, mColourSlotNames[slot]);
  else
    fillSlot(mColourSlots, slot, colour, AM_ViewMessage::kPrototypeColourChanged);
}

void AM_ViewControl::setColourByName(AM_Colour* colour, const char* slotName) {
  // A colour set through the selection is not passed on to the followers.
  for (AM_ViewControl* node = this; node; node = node->mDesign.nextSelected()) {
    const std::int32_t i = slotNamed(node->mColourSlotNames, node->mColourSlotCount, slotName);
    if (i >= 0) node->fillSlot(node->mColourSlots, i, colour, 0);
  }
}

// --- pointer ----------------------------------------------------------------------------------

bool AM_ViewControl::mouseWheel(float amount, std::uint32_t modifiers) {
  AM_ViewControl* parent = parentControl();
  // An unhandled wheel movement climbs to the parent until an override takes it; at the top the
  // answer is false.
  return parent ? parent->mouseWheel(amount, modifiers) : false;
}

void AM_ViewControl::handleDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  if (mEnabled) mouseDoubleClick(point, modifiers);
}

bool AM_ViewControl::handleKeyIfEnabled(std::int32_t key, std::uint32_t modifiers) {
  return mEnabled ? handleKey(key, modifiers) : false;
}

// --- visibility -------------------------------------------------------------------------------

void AM_ViewControl::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr)
    node->visibilityOwn(visible, layerMask, withSiblings);
}

// Applies to controls whose layer mask shares a bit with layerMask: mask 2 is reached by 3 but not
// by 4. Children are switched with all layers, so they follow their parent whatever layer the
// caller named.
void AM_ViewControl::visibilityOwn(bool visible, std::uint32_t layerMask, bool /*withSiblings*/) {
  if (mLayerMask & layerMask) {
    // Must run before mVisible is cleared, since invalidate does nothing for a hidden control and
    // the old picture would stay on screen. The call at the end covers the opposite case, a
    // control that has just been shown.
    if (mVisible && !visible) invalidate();
    mEditFlags &= ~kFlagSelected;
    mVisible = visible ? 1 : 0;
    if (AM_ViewControl* child = firstChildControl()) child->setVisible(visible, kAllLayers, true);
  }
  invalidate();
}

bool AM_ViewControl::isVisible(bool testHidden) const {
  // Looks at this control's own flag alone; a temporarily hidden ancestor is not taken into
  // account.
  if (testHidden && (mEditFlags & kFlagTemporarilyHidden)) return false;
  return mVisible != 0;
}

// --- geometry ---------------------------------------------------------------------------------

void AM_ViewControl::moveBy(float dx, float dy, bool withSiblings, bool throughSelection) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    const AM_Rect old = node->mBounds;
    node->mBounds.x += dx;
    node->mBounds.y += dy;
    if (AM_ViewControl* child = node->firstChildControl()) child->moveBy(dx, dy, true, false);
    if (throughSelection && node->isSelected() && node->mDesign.nextSelected())
      node->mDesign.nextSelected()->moveBy(dx, dy, false, true);
    node->boundsChanged();
    if (node->mVisible) {
      // The old rectangle is reported explicitly, because invalidate works from the new bounds and
      // would leave the former place unpainted.
      if (old.width > 0.0f && old.height > 0.0f && node->mViewMan)
        node->mViewMan->invalidateRect(old);
      node->invalidate();
    }
  }
}

void AM_ViewControl::moveTo(const AM_Point& point, bool throughSelection) {
  moveBy(point.x - mBounds.x, point.y - mBounds.y, false, throughSelection);
}

// The four amounts push the edges outward and negative ones pull them in; children stay where they
// are. The area is invalidated before and after, so both the old and the new extent are repainted.
void AM_ViewControl::growBy(float left, float top, float right, float bottom,
                            bool throughSelection) {
  if (mVisible) invalidate();
  mBounds.x -= left;
  mBounds.y -= top;
  mBounds.width += left + right;
  mBounds.height += top + bottom;
  // Keeps a side at 6 or more when it would fall below: a width of 10 with right at -6 gives 4,
  // and 4 - 2 is under 4, so it becomes 6.
  if (mBounds.width - 2.0f < 4.0f) mBounds.width = 6.0f;
  if (mBounds.height - 2.0f < 4.0f) mBounds.height = 6.0f;
  if (AM_ViewControl* next = throughSelection ? mDesign.nextSelected() : nullptr)
    next->growBy(left, top, right, bottom, true);
  if (mVisible) invalidate();
  if (mViewMan && mViewMan->isPrototypeFollowEnabled()) {
    // The record lives on the stack, so a receiver has to read it during the send. Its layout, one
    // integer and then four floats, is what receivers depend on.
    struct {
      std::int32_t zero;
      float left, top, right, bottom;
    } record{0, left, top, right, bottom};
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPrototypeResized, 0, &record);
  }
  boundsChanged();
}

void AM_ViewControl::scaleBy(float sx, float sy, bool withSiblings, bool throughSelection) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    if (node->mVisible) node->invalidate();
    node->mBounds.width *= sx;
    node->mBounds.height *= sy;
    if (AM_ViewControl* first = node->firstChildControl()) {
      // Sizes come first: each child scales around its own corner. The loop after it then
      // stretches the children's distances from this control's corner.
      first->scaleBy(sx, sy, true, false);
      // The corner of the node itself stays put. With the node at x 100, a child at 120 and sx
      // 1.5, the child moves by 0.5 x 20 = 10 to 130, so its distance grows from 20 to 30; moveBy
      // takes the grandchildren along.
      for (AM_ViewControl* child = first; child; child = child->nextControl())
        child->moveBy((sx - 1.0f) * (child->mBounds.x - node->mBounds.x),
                      (sy - 1.0f) * (child->mBounds.y - node->mBounds.y), false, false);
    }
    if (throughSelection && node->isSelected() && node->mDesign.nextSelected())
      node->mDesign.nextSelected()->scaleBy(sx, sy, false, true);
    node->boundsChanged();
    if (node->mVisible) node->invalidate();
  }
}

void AM_ViewControl::alignToRect(const AM_Rect& rect, std::int32_t code, bool throughSelection) {
  // Aligns a copy and then moves by the difference, so children and redraw are handled by moveBy.
  // Each selected control after this one is aligned to the same rectangle.
  AM_Rect placed = mBounds;
  alignRectToRect(placed, rect, code);
  moveBy(placed.x - mBounds.x, placed.y - mBounds.y, false, false);
  boundsChanged();
  if (throughSelection && isSelected() && mDesign.nextSelected())
    mDesign.nextSelected()->alignToRect(rect, code, true);
}

// Turns parent-relative bounds into absolute ones by adding the origin, so it must run once per
// subtree; a second run would add the offsets again.
void AM_ViewControl::offsetByOrigin(const AM_Point& origin) {
  // The siblings share the origin; each subtree is offset by its own parent's new origin.
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    node->mBounds.x += origin.x;
    node->mBounds.y += origin.y;
    if (AM_ViewControl* child = node->firstChildControl())
      child->offsetByOrigin(AM_Point{node->mBounds.x, node->mBounds.y});
    node->boundsChanged();
  }
}

float AM_ViewControl::getRelativeX() const {
  const AM_ViewControl* parent = parentControl();
  return parent ? mBounds.x - parent->mBounds.x : mBounds.x;
}

float AM_ViewControl::getRelativeY() const {
  const AM_ViewControl* parent = parentControl();
  return parent ? mBounds.y - parent->mBounds.y : mBounds.y;
}

// Without accumulate, rect is overwritten with this control's bounds and then widened by its
// children. With it, this control and its later siblings are added to what rect already holds.
// Children count just below editable controls.
void AM_ViewControl::getBoundsWithChildren(AM_Rect& rect, bool accumulate) {
  if (!accumulate) {
    rect = mBounds;
    if ((mEditFlags & kFlagEditable) && firstChildControl())
      firstChildControl()->getBoundsWithChildren(rect, true);
    return;
  }
  for (AM_ViewControl* node = this; node; node = node->nextControl()) {
    uniteRect(rect, node->mBounds);
    if ((node->mEditFlags & kFlagEditable) && node->firstChildControl())
      node->firstChildControl()->getBoundsWithChildren(rect, true);
  }
}

void AM_ViewControl::getVisibleBounds(AM_Rect& out) {
  if (mEditFlags & kFlagEditable) {
    getBoundsWithChildren(out, false);
    return;
  }
  // Outside edit mode the area is cut to the direct parent when that is a container; containers
  // further up are not consulted here.
  out = getDrawBounds();
  const AM_ViewControl* parent = parentControl();
  if (parent && parent->isContainer()) intersectRect(out, parent->mBounds);
}

// --- redraw and drawing -----------------------------------------------------------------------

void AM_ViewControl::invalidate() { invalidateWithin(nullptr); }

void AM_ViewControl::invalidatePart(const AM_Rect& part) { invalidateWithin(&part); }

void AM_ViewControl::invalidateWithin(const AM_Rect* part) {
  if (!mVisible || !mViewMan) return;
  AM_Rect rect;
  getVisibleBounds(rect);
  // Edit mode draws the selection round the control: it is drawn whole.
  if (mEditFlags & kFlagEditable) {
    // The part is ignored here, so in edit mode even a partial redraw covers the control and its
    // children.
    mViewMan->invalidateRect(rect);
    return;
  }
  if (part) intersectRect(rect, *part);
  // Written as a negation so that a NaN size is refused along with zero and negative ones.
  if (!(rect.width > 0.0f) || !(rect.height > 0.0f)) return;
  // A rectangle under an overlay needs no repaint, unless this control or one of its ancestors has
  // a priority other than 0.
  if (mViewMan->overlaysCoverRect(rect)) {
    bool raised = false;
    for (const AM_ViewControl* up = this; up && !raised; up = up->parentControl())
      raised = up->mPriority != 0;
    if (!raised) return;
  }
  mViewMan->invalidateRect(rect);
}

// Siblings are drawn in list order, so a later one paints over an earlier one.
void AM_ViewControl::drawInRect(AM_Context* context, const AM_Rect& dirty, bool content,
                                bool overlays, bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    // A composite left to the draw workers is done before anything is drawn over it.
    if (node->mViewMan && context)
      node->mViewMan->frameBatch().settleBefore(context, node->getDrawBounds());
    node->drawInRectOwn(context, dirty, content, overlays);
  }
}

void AM_ViewControl::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                   bool overlays) {
  // A hidden control returns before its children are reached, so its whole subtree stays undrawn.
  if (!context || !isVisible(true)) return;
  context->setFont(nullptr);
  if (rectsMeet(mBounds, dirty)) {
    {
      // The clip holds for the content, the overlay and the children, and ends with this block.
      // Without content the scope gets a null context in place of the real one.
      AM_ClipScope clip(content ? context : nullptr, contentClip());
      if (content) draw(context);
      if (overlays) drawOverlay(context);
      if (AM_ViewControl* child = firstChildControl())
        child->drawInRect(context, dirty, content, overlays, true);
      // Children may leave their own font set, so it is reset before anything else is drawn.
      context->setFont(nullptr);
      // Over the children's composites (a container draws here only in the design mode); the
      // control's own composite is deferred only when this draws nothing.
      if (overlays && mViewMan && (!isContainer() || (mEditFlags & kFlagEditable)))
        mViewMan->frameBatch().settleBefore(context, getDrawBounds(), this);
    }
    // Stands outside the block above, so the top overlay is not cut by the content clip and comes
    // after the children.
    if (overlays) drawTopOverlay(context);
  } else if (!(isContainer() && !(mEditFlags & kFlagEditable))) {
    // Containers clip their children; other controls may have children outside themselves.
    if (AM_ViewControl* child = firstChildControl())
      child->drawInRect(context, dirty, content, overlays, true);
  }
}

// Draws the control and its subtree without testing visibility, clip or dirty area, unlike
// drawInRect, and without the overlay passes.
void AM_ViewControl::drawTree(AM_Context* context, bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    node->draw(context);
    if (AM_ViewControl* child = node->firstChildControl()) child->drawTree(context, true);
  }
}

// --- caption label ----------------------------------------------------------------------------

void AM_ViewControl::createCaptionLabel(std::uint32_t typeFlags) {
  if (!mViewMan) return;
  // The label is made through the view manager by type name; if it cannot make one, the control
  // simply stays without a caption.
  AM_ViewControl* label = mViewMan->createControl("Label", nullptr);
  if (!label) return;
  if (auto* text = dynamic_cast<AM_View_ITextControl*>(label)) {
    text->setControlText(getName());
    text->setCaptionOwner(this);
  }
  addChild(label, kAllLayers, true);
  // Dividing by 256 drops the low eight bits, so the alignment code sits above them: 0x300 gives
  // code 3.
  label->alignToRect(mBounds, std::int32_t(typeFlags / 256), false);
  label->setEditable(true);
  // addChild gave the label this control's visibility; this shows it even when the control itself
  // is hidden.
  label->setVisible(true, kAllLayers, false);
  label->invalidate();
}

// The caption is the first child, provided its type is "Label"; a label further back is not found.
// Containers are left alone, as their first child may be an ordinary control.
void AM_ViewControl::setCaptionText(const char* text) {
  if (isContainer()) return;
  AM_ViewControl* first = firstChildControl();
  const char* type = first ? first->getTypeName() : nullptr;
  if (!type || std::strcmp(type, "Label") != 0) return;
  if (auto* label = dynamic_cast<AM_View_ITextControl*>(first)) label->setControlText(text);
}

const char* AM_ViewControl::getCaptionText() {
  const char* ownType = getTypeName();
  // A label answers with its own text, and this comes before the container test. Other controls
  // answer through their first child, by the same rule as setCaptionText, and null means there is
  // no caption.
  if (ownType && std::strcmp(ownType, "Label") == 0)
    if (auto* label = dynamic_cast<AM_View_ITextControl*>(this)) return label->getControlText();
  if (isContainer()) return nullptr;
  AM_ViewControl* first = firstChildControl();
  const char* type = first ? first->getTypeName() : nullptr;
  if (!type || std::strcmp(type, "Label") != 0) return nullptr;
  auto* label = dynamic_cast<AM_View_ITextControl*>(first);
  return label ? label->getControlText() : nullptr;
}
