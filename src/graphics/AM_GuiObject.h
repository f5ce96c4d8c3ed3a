#pragma once
// AM_GuiObject: the named tree node under every object of the editor that the GUI description
// text describes: colours and graphics here, controls in the view layer. It carries a name of at
// most 31 characters, the registry (view manager) it belongs to, the instance number that
// registry gave it, a user pointer and the object flags word.
//
// Flags: every object starts with 0x100400. 0x100000 marks it selected and 0x200000 excludes it
// from the written GUI description; setSelectedExcluded sets or clears both together (objects
// read from a file that is not written back carry both). The write message (39) and the
// link-writing message (40) are acted on only while includeInSetup() holds.
//
// Messages handled here: 1 stores the user pointer into *(void**)data; 12 writes one diagnostic
// line with the object's name; others go to AM_Tree (0 host gone, 33 query).
//
// Thread: [editor].
#include <cstdint>

#include "AM_Object.h"
#include "iView_PropertyInterface.h"

class AM_IGraphicsRegistry;

class AM_GuiObject : public AM_Tree, public iView_PropertyInterface {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x100400;
  static constexpr std::uint32_t kFlagSelected = 0x100000;
  static constexpr std::uint32_t kFlagExcluded = 0x200000;
  static constexpr std::int32_t kMessageUserPointer = 1;
  static constexpr std::int32_t kMessageDiagnostic = 12;
  static constexpr std::int32_t kMessageWriteSetup = 39;
  static constexpr std::int32_t kMessageWriteLinks = 40;

  // The name is copied (at most 31 characters); a null name leaves it empty.
  AM_GuiObject(AM_IGraphicsRegistry* registry, std::int32_t instanceNumber, const char* name);
  AM_GuiObject(const AM_GuiObject&) = delete;
  AM_GuiObject& operator=(const AM_GuiObject&) = delete;
  ~AM_GuiObject() override = default;

  const char* getName() const override { return mName; }
  virtual void setName(const char* name);
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

  // Sets or clears 0x100000 and 0x200000 together, on this object alone or, recursively, on its
  // children and later siblings too.
  void setSelectedExcluded(bool on);
  void setSelectedExcludedRecursive(bool on);
  bool includeInSetup() const { return (mFlags & kFlagExcluded) == 0; }

  std::uint32_t flags() const { return mFlags; }
  void addFlags(std::uint32_t bits) { mFlags |= bits; }
  void clearFlags(std::uint32_t bits) { mFlags &= ~bits; }
  AM_IGraphicsRegistry* registry() const { return mRegistry; }
  void setRegistry(AM_IGraphicsRegistry* registry) { mRegistry = registry; }
  std::int32_t instanceNumber() const { return mInstanceNumber; }
  void* userPointer() const { return mUserPointer; }
  void setUserPointer(void* pointer) { mUserPointer = pointer; }

 protected:
  // The last child, through a hint that the subclass keeps (controls and undo records hold one
  // for constant-time appends): a hint that a link operation elsewhere has moved (not a child,
  // or not the last) is found again by a walk and stored.
  template <class Node>
  Node* lastChildThroughHint(Node*& hint) {
    if (!mFirstChild) return hint = nullptr;
    const AM_GuiObject* last = hint;
    if (!last || last->mParent != this || last->mNext) {
      AM_Tree* end = mFirstChild;
      while (end->nextSibling()) end = end->nextSibling();
      hint = static_cast<Node*>(end);
    }
    return hint;
  }
  // Links node behind the last child; it becomes the hint.
  template <class Node>
  void linkLastChild(Node* node, Node*& hint) {
    AM_GuiObject* last = lastChildThroughHint(hint);
    AM_GuiObject* linked = node;
    linked->mParent = this;
    linked->mPrevious = last;
    linked->mNext = nullptr;
    if (last)
      last->mNext = node;
    else
      mFirstChild = node;
    hint = node;
  }

  char mName[32] = {};

 private:
  AM_IGraphicsRegistry* mRegistry;  // not owned; null for stand-alone objects
  std::int32_t mInstanceNumber;
  void* mUserPointer = nullptr;
  std::uint32_t mFlags = kInitialFlags;
};
