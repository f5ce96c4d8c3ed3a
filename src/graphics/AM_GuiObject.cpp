/*
 * Implements the named tree node: a bounded name, two messages answered here before the rest pass
 * to AM_Tree, and a pair of flags switched together over a tree.
 */
#include "AM_GuiObject.h"

#include <cstring>

#include "AM_DebugLog.h"

AM_GuiObject::AM_GuiObject(AM_IGraphicsRegistry* registry, std::int32_t instanceNumber,
                           const char* name)
    : mRegistry(registry), mInstanceNumber(instanceNumber) {
  AM_GuiObject::setName(name);
}

void AM_GuiObject::setName(const char* name) {
  std::memset(mName, 0, sizeof mName);
  // At most 31 bytes are copied, so the last byte cleared above always ends the name. The source
  // must not be mName itself, which is already empty here.
  if (name) std::memcpy(mName, name, strnlen(name, sizeof mName - 1));
}

void AM_GuiObject::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  if (code == kMessageUserPointer) {
    if (data) *static_cast<void**>(data) = mUserPointer;
    return;
  }
  if (code == kMessageDiagnostic) {
    AM_STD::debugPrintf("AM_GuiObject '%s' instance %d flags %x", mName, mInstanceNumber, mFlags);
    return;
  }
  AM_Tree::receive(sender, code, argument, data);
}

void AM_GuiObject::setSelectedExcluded(bool on) {
  if (on)
    mFlags |= kFlagSelected | kFlagExcluded;
  else
    mFlags &= ~(kFlagSelected | kFlagExcluded);
}

void AM_GuiObject::setSelectedExcludedRecursive(bool on) {
  // Siblings are walked in a loop and only children recurse, so long lists use no stack.
  for (AM_Tree* node = this; node != nullptr; node = node->nextSibling()) {
    auto* object = dynamic_cast<AM_GuiObject*>(node);
    // A node of another type is passed over together with its children.
    if (!object) continue;
    object->setSelectedExcluded(on);
    // Handing over the first child is enough, as the call walks that child's later siblings
    // itself.
    if (auto* child = dynamic_cast<AM_GuiObject*>(object->firstChild()))
      child->setSelectedExcludedRecursive(on);
  }
}
