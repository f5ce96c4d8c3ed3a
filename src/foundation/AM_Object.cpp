#include "AM_Object.h"

#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"

namespace {

constexpr std::int32_t kCodeHostGone = 0;
constexpr std::int32_t kCodeQuery = 33;

}  // namespace

// ---------------------------------------------------------------------------------------------
// AM_Object

AM_Object::AM_Object(const AM_Object& other) : mMessageMask(other.mMessageMask) {
  if (other.mHost != nullptr) {
    mHost = other.mHost;
    mHost->add(this);
  }
}

AM_Object::~AM_Object() {
  if (mHost != nullptr) mHost->remove(this);
}

void AM_Object::setHost(AM_ObjectHost* host) {
  if (mHost != nullptr) mHost->remove(this);
  mHost = host;
  if (host != nullptr) host->add(this);
}

void AM_Object::send(std::uint32_t mask, std::int32_t code, std::int32_t argument, void* data) {
  if (mHost != nullptr) mHost->broadcast(this, mask, code, argument, data);
}

void AM_Object::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  if (code == kCodeHostGone) {
    mHost = nullptr;
  } else if (code == kCodeQuery && sender != nullptr) {
    sender->receive(this, argument, kCodeQuery, data);
  }
}

const char* AM_Object::getName() const { return "Object"; }

// ---------------------------------------------------------------------------------------------
// AM_Tree

AM_Tree::AM_Tree(const AM_Tree& other) : AM_Object(other) {}

AM_Tree::~AM_Tree() {
  // The subtree recurses by depth only: each child destroys its own sibling list in the loop
  // below.
  delete mFirstChild;
  mFirstChild = nullptr;

  // Later siblings are taken off the chain one by one, so that a list of any length is destroyed
  // without one stack frame per sibling.
  AM_Tree* next = mNext;
  mNext = nullptr;
  while (next != nullptr) {
    AM_Tree* const after = next->mNext;
    next->mNext = nullptr;
    delete next;
    next = after;
  }
}

void AM_Tree::setHost(AM_ObjectHost* host) {
  if (host == mHost) return;
  AM_Object::setHost(host);
  if (mFirstChild != nullptr) mFirstChild->setHost(host);
  if (mNext != nullptr) mNext->setHost(host);
}

const char* AM_Tree::getName() const { return "Tree Object"; }

void AM_Tree::appendSibling(AM_Tree* node) {
  if (mNext != nullptr) {
    mNext->appendSibling(node);
    return;
  }
  mNext = node;
  node->mPrevious = this;
  node->mParent = mParent;
  if (mHost != nullptr) node->setHost(mHost);
}

void AM_Tree::appendChild(AM_Tree* node) {
  if (mFirstChild != nullptr) {
    mFirstChild->appendSibling(node);
    return;
  }
  mFirstChild = node;
  node->mParent = this;
  if (mHost != nullptr) node->setHost(mHost);
}

std::int32_t AM_Tree::childCount() const {
  std::int32_t count = 0;
  for (const AM_Tree* child = mFirstChild; child != nullptr; child = child->mNext) ++count;
  return count;
}

AM_Tree* AM_Tree::findByName(const char* name) {
  if (std::strcmp(getName(), name) == 0) return this;
  if (mFirstChild != nullptr) {
    if (AM_Tree* hit = mFirstChild->findByName(name)) return hit;
  }
  return mNext != nullptr ? mNext->findByName(name) : nullptr;
}

AM_Tree* AM_Tree::findByNamePrefix(const char* text, std::int32_t length) {
  if (length <= 0) length = static_cast<std::int32_t>(std::strlen(text));
  if (std::strncmp(text, getName(), static_cast<std::size_t>(length)) == 0) return this;
  if (mFirstChild != nullptr) {
    if (AM_Tree* hit = mFirstChild->findByNamePrefix(text, length)) return hit;
  }
  return mNext != nullptr ? mNext->findByNamePrefix(text, length) : nullptr;
}

AM_Tree* AM_Tree::getRoot() {
  AM_Tree* node = this;
  for (;;) {
    if (node->mParent != nullptr) {
      node = node->mParent;
    } else if (node->mPrevious != nullptr) {
      node = node->mPrevious;
    } else {
      return node;
    }
  }
}

void AM_Tree::unlinkFromSiblings() {
  if (mPrevious != nullptr) {
    mPrevious->mNext = mNext;
    if (mNext != nullptr) mNext->mPrevious = mPrevious;
  } else {
    if (mNext != nullptr) mNext->mPrevious = nullptr;
    if (mParent != nullptr) mParent->mFirstChild = mNext;
  }
}

AM_Tree* AM_Tree::moveBefore(AM_Tree* target) {
  // In front of itself the node would lose its place in the list and be lost with it.
  if (target == this) return mPrevious != nullptr ? mPrevious : mParent;

  unlinkFromSiblings();
  mPrevious = target->mPrevious;
  mParent = target->mParent;
  mNext = target;
  target->mPrevious = this;
  if (mPrevious != nullptr) {
    mPrevious->mNext = this;
  } else if (mParent != nullptr) {
    mParent->mFirstChild = this;
  }
  return mPrevious != nullptr ? mPrevious : mParent;
}

void AM_Tree::moveToFront() {
  while (AM_Tree* const previous = mPrevious) {
    previous->unlinkFromSiblings();
    AM_Tree* const after = mNext;
    previous->mPrevious = this;
    previous->mNext = after;
    previous->mParent = mParent;
    mNext = previous;
    if (after != nullptr) after->mPrevious = previous;
  }
}

// ---------------------------------------------------------------------------------------------
// AM_ObjectHost

AM_ObjectHost::AM_ObjectHost(std::int32_t initialCapacity) {
  mCapacity = initialCapacity > 0 ? initialCapacity : 0;
  if (mCapacity > 0) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(mCapacity) * sizeof(Entry);
    mEntries = static_cast<Entry*>(AM_TRACKED_ALLOC(bytes));
    std::memset(static_cast<void*>(mEntries), 0, bytes);
  }
  setName("ObjectHost");
}

AM_ObjectHost::~AM_ObjectHost() {
  std::int32_t index = 0;
  while (index < mCount) {
    AM_Object* const object = mEntries[index].object;
    object->receive(nullptr, kCodeHostGone, 0, this);
    // A handler of its own for code 0 must not leave the object pointing at a dead host.
    if (object->mHost == this) object->mHost = nullptr;
    AM_STD::debugPrintf("Object still alive while shutting down: %s", object->getName());
    // When the object left the table in its handler, the last entry now sits at this index.
    if (index < mCount && mEntries[index].object == object) ++index;
  }
  if (mEntries != nullptr) AM_TRACKED_FREE(mEntries);
}

bool AM_ObjectHost::grow() {
  std::int32_t step = 0;
  if (mCapacity < 100) {
    step = 10;
  } else if (mCapacity < 1000) {
    step = 100;
  } else if (mCapacity < 10000) {
    step = 1000;
  } else if (mCapacity < kMaxCapacity) {
    step = 10000;
  } else {
    return false;
  }
  const std::int32_t newCapacity = mCapacity + step;
  // Allocated before anything changes, so that a failing allocation leaves the table intact.
  auto* const entries = static_cast<Entry*>(
      AM_TRACKED_ALLOC(static_cast<std::uint64_t>(newCapacity) * sizeof(Entry)));
  if (mCount > 0) std::memcpy(entries, mEntries, static_cast<std::size_t>(mCount) * sizeof(Entry));
  if (mEntries != nullptr) AM_TRACKED_FREE(mEntries);
  mEntries = entries;
  mCapacity = newCapacity;
  return true;
}

void AM_ObjectHost::add(AM_Object* object) {
  if (mCount >= mCapacity - 1) {
    AM_STD::debugPrintf("Number of Objects exceeded %d. Please increase initial size in AM_Host!",
                        mCapacity);
    grow();
  }
  if (mCount >= mCapacity) {
    AM_STD::debugPrintf("%s is full with %d objects: %s was not registered", mName, mCount,
                        object->getName());
    if (object->mHost == this) object->mHost = nullptr;
    return;
  }
  mEntries[mCount] = Entry{object, object->mMessageMask};
  object->mHostIndex = mCount;
  ++mCount;
}

void AM_ObjectHost::remove(AM_Object* object) {
  // An object is in one table at most once (setHost leaves before it joins), so its recorded
  // entry is its first; the search is the fallback for an index that does not match.
  std::int32_t index = object->mHostIndex;
  if (index < 0 || index >= mCount || mEntries[index].object != object) {
    index = -1;
    for (std::int32_t i = 0; i < mCount; ++i) {
      if (mEntries[i].object == object) {
        index = i;
        break;
      }
    }
  }
  if (index >= 0) {
    --mCount;
    mEntries[index] = mEntries[mCount];
    mEntries[mCount] = Entry{nullptr, 0};
    if (index < mCount) mEntries[index].object->mHostIndex = index;
  }
  object->mHostIndex = -1;
  object->mHost = nullptr;
}

void AM_ObjectHost::broadcast(AM_Object* sender, std::uint32_t mask, std::int32_t code,
                              std::int32_t argument, void* data) {
  // Count and table are read afresh on every step: receivers may register or leave meanwhile.
  for (std::int32_t index = 0; index < mCount; ++index) {
    const Entry entry = mEntries[index];
    if (entry.object == sender) continue;
    if (mask == 0 || (entry.mask & mask) != 0) entry.object->receive(sender, code, argument, data);
  }
}

void AM_ObjectHost::setName(const char* name) { AM_STD::sprintf(mName, "%s", name); }
