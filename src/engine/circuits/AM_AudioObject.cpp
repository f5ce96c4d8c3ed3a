/*
 * Gives an audio module its place in the engine's tree: it answers numbered messages, takes its
 * share of the data and parameter memory, maps tree-wide parameter indexes to their owner and
 * passes work such as reset or timer calls on. Most walks go to the first child and the next
 * sibling, so one call covers the module, its subtree and the siblings after it; start them at the
 * first node of a row. Numbering messages have to come before those that fill tables, and
 * assignBuffers before data blocks are asked for.
 */
#include "AM_AudioObject.h"

#include <cmath>
#include <cstring>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_MemoryRecord.h"
#include "AM_ModuleDescription.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"

namespace {

constexpr std::int32_t kTextBufferSize = 128;

// Rounds up to a multiple of 16: 1 gives 16, 16 stays 16 and 17 gives 32. Zero or less gives 0, so
// a module without data takes no space.
std::int32_t roundUp16(std::int32_t bytes) { return bytes <= 0 ? 0 : (bytes + 15) & ~15; }

// Copies text into a tracked 128-byte buffer made on first use.
void copyIntoTextBuffer(char*& buffer, const void* data) {
  if (!buffer) {
    buffer = static_cast<char*>(AM_TRACKED_ALLOC(kTextBufferSize));
    std::memset(buffer, 0, kTextBufferSize);
  }
  copyParameterText(buffer, kTextBufferSize, static_cast<const char*>(data));
}

}  // namespace

AM_AudioObject::AM_AudioObject(AM_AudioMan* engine, const char* name) : mEngine(engine) {
  setMessageMask(k_typeAudioObject);
  copyParameterText(mName, sizeof mName, name ? name : "untitled");
  // The module id text: the characters before the first colon, at most 7, without trailing
  // blanks.
  const char* colon = std::strchr(mName, ':');
  std::size_t length = colon ? std::size_t(colon - mName) : std::strlen(mName);
  // The cut comes before the blanks are trimmed, so a blank that ends up last is removed too:
  // "Filter 12: Low" is cut to "Filter " and ends as "Filter". At most 7 characters leave room for
  // the closing zero.
  if (length > 7) length = 7;
  while (length > 0 && mName[length - 1] == ' ') --length;
  std::memcpy(mIdText, mName, length);
  mIdText[length] = 0;
}

// The two text buffers belong to this module alone, while the shared memory may still be in use
// elsewhere and just loses one reference.
AM_AudioObject::~AM_AudioObject() {
  if (mTextBuffer) AM_TRACKED_FREE(mTextBuffer);
  if (mAliasBuffer) AM_TRACKED_FREE(mAliasBuffer);
  releaseSharedMemory();
}

// Gives up this module's reference; whichever module drops the last one frees the buffer and the
// record, even if another module created them. The field is cleared first, so a second call does
// nothing.
void AM_AudioObject::releaseSharedMemory() {
  AM_SharedMemoryRecord* record = mSharedMemory;
  mSharedMemory = nullptr;
  if (!record) return;
  if (--record->referenceCount > 0) return;
  AM_STD::debugPrintf("%s deletes sharedMemoryRec of size %d", mName, record->size);
  if (record->buffer) AM_TRACKED_FREE(record->buffer);
  delete record;
}

const char* AM_AudioObject::getName() const { return mName; }

// Skips the first colon and one blank after it, so "Osc1: Sub" gives "Sub"; a name without a colon
// is returned whole. The pointer leads into mName and is valid as long as the module.
const char* AM_AudioObject::displayName() const {
  const char* colon = std::strchr(mName, ':');
  if (!colon) return mName;
  ++colon;
  if (*colon == ' ') ++colon;
  return colon;
}

// Null at the root, and also when the parent node is not an audio module.
AM_AudioObject* AM_AudioObject::parentModule() const {
  return dynamic_cast<AM_AudioObject*>(parent());
}

void AM_AudioObject::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                             void* data) {
  // Used by the numbering messages: the sender passes one running counter from module to module,
  // and each takes its numbers from it and moves it on. The other cases cast data to their own
  // type.
  auto* counter = static_cast<std::int32_t*>(data);
  switch (code) {
    case kMsgUserPointer:
      if (data) *static_cast<void**>(data) = mUserPointer;
      return;
    case kMsgTextCommand:
      if (auto* source = dynamic_cast<AM_TextCommandSource*>(sender))
        receiveInterCom(source->commandSubject(), source->commandBody());
      return;
    case kMsgDescribe: {
      auto* table = static_cast<AM_ModuleDescriptionTable*>(data);
      if (!table || mModuleId < 0 || mModuleId >= table->count) return;
      AM_ModuleDescription& d = table->entries[mModuleId];
      // Clearing the entry first keeps values of an earlier description out of the fields that are
      // not set below.
      d = AM_ModuleDescription{};
      copyParameterText(d.idText, sizeof d.idText, mIdText);
      copyParameterText(d.displayName, sizeof d.displayName, displayName());
      d.moduleId = mModuleId;
      d.indexBase = mIndexBase;
      d.aliasFlag = mDescriptionByte;
      return;
    }
    case kMsgNumberSources:
      // A module without sources leaves the counter alone, so the numbers stay without holes.
      if (!counter || mModSourceCount <= 0) return;
      mFirstModSource = *counter;
      *counter += mModSourceCount;
      for (std::int32_t index = mFirstModSource; index < mFirstModSource + mModSourceCount;
           ++index) {
        AM_ASSERT(index <= kMaxModSourceIndex,
                  "Modulators exceed 46, need to increse ModUsageBits");
        // Sources 1 to 23 use bits 0 to 22 of the first mask and 24 to 46 use bits 0 to 22 of the
        // second. The counter therefore has to start at 1 or more, since number 0 would shift by
        // -1. isActive tests these bits.
        if (index < 24)
          mUsageMasks[0] |= 1u << (index - 1);
        else
          mUsageMasks[1] |= 1u << (index - 24);
      }
      return;
    case kMsgNumberSlots:
      if (!counter || mModSlotCount <= 0) return;
      mFirstModSlot = *counter;
      *counter += mModSlotCount;
      return;
    case kMsgNameSources: {
      auto* table = static_cast<AM_ModSourceTable*>(data);
      if (!table) return;
      for (std::int32_t n = 0; n < mModSourceCount; ++n) {
        // n counts within this module, index across the engine; the table is indexed by the
        // second, so kMsgNumberSources has to come first.
        const std::int32_t index = mFirstModSource + n;
        if (index >= 0 && index < table->count) getModSourceInfo(n, table->entries[index]);
      }
      return;
    }
    case kMsgNumberModules:
      if (!counter) return;
      mModuleId = (*counter)++;
      return;
    case kMsgEnterModuleTable: {
      auto* table = static_cast<AM_ModuleTable*>(data);
      // Relies on the id given by kMsgNumberModules; an id outside the table writes nothing.
      if (table && mModuleId >= 0 && mModuleId < table->count) table->entries[mModuleId] = this;
      return;
    }
    case kMsgSetText:
      if (data) copyIntoTextBuffer(mTextBuffer, data);
      return;
    case kMsgSettings:
      // Copies the full size of mSettings, so data must point to at least that many bytes.
      if (data) std::memcpy(mSettings, data, sizeof mSettings);
      return;
    case kMsgNumberCircuits:
      if (!counter || !isCircuit()) return;
      mCircuitIndex = (*counter)++;
      return;
    case kMsgEnterCircuitTable: {
      auto* table = static_cast<AM_CircuitTable*>(data);
      // The table holds module ids, not pointers, so both the modules and the circuits must have
      // been numbered by now.
      if (table && mCircuitIndex >= 0 && mCircuitIndex < table->count)
        table->entries[mCircuitIndex] = mModuleId;
      return;
    }
    case kMsgDiagnostics:
      printDiagnostics(data);
      return;
    case kMsgSetAlias:
      if (data) copyIntoTextBuffer(mAliasBuffer, data);
      return;
    default:
      // 0 (host gone) and 33 (reply) are the object model's own.
      AM_Tree::receive(sender, code, argument, data);
      return;
  }
}

// Appends the child even when its id text is already taken; the clash is just logged, and
// findByIdText then answers whichever module comes first in the tree.
void AM_AudioObject::add(AM_AudioObject* child) {
  if (!child) return;
  AM_Tree* root = getRoot();
  if (auto* rootModule = dynamic_cast<AM_AudioObject*>(root)) {
    if (AM_AudioObject* clash = rootModule->findByIdText(child->moduleIdText()))
      AM_STD::debugPrintf("AM_AudioObject::add: new item \"%s\" is conflicting with module \"%s",
                          child->getName(), clash->getName());
  }
  appendChild(child);
  // The child and its whole subtree take over the index base; its siblings are left out because
  // they got theirs when they were added.
  child->setIndexBase(mIndexBase, true, false);
}

// Adds up this module, the siblings after it and, for circuits, the children, as for modules run
// one after another: a circuit with latency 0 holding modules of 16 and 32 samples gives 48. The
// activity test covers the module's own value; children and siblings test themselves.
std::int32_t AM_AudioObject::getLatency() {
  std::int32_t total = isActiveNow() ? mLatency.load(std::memory_order_relaxed) : 0;
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling())) total += next->getLatency();
  if (isCircuit()) {
    if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) total += child->getLatency();
  }
  return total;
}

void AM_AudioObject::setRevision(std::int32_t revision) {
  mRevision = revision;
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) child->setRevision(revision);
}

// Hands out a block that grows but never shrinks. The first call creates the record with this
// module's reference.
void* AM_AudioObject::getSharedMemory(std::int32_t bytes) {
  if (!mSharedMemory) {
    mSharedMemory = new AM_SharedMemoryRecord;
    mSharedMemory->owner = this;
    mSharedMemory->referenceCount = 1;
  }
  if (bytes > mSharedMemory->size) {
    // Growing replaces the block: the old contents are lost, the new block is zeroed and pointers
    // from earlier calls are dead. The record stays the same, so modules attached to it through
    // setSharedMemory find the new buffer there.
    if (mSharedMemory->buffer) AM_TRACKED_FREE(mSharedMemory->buffer);
    mSharedMemory->buffer = AM_TRACKED_ALLOC(std::uint64_t(bytes));
    std::memset(mSharedMemory->buffer, 0, std::size_t(bytes));
    mSharedMemory->size = bytes;
  }
  return mSharedMemory->buffer;
}

// Joins another module's record and adds a reference, which releaseSharedMemory gives back. It
// works just while the module has no record, so it must come before this module's first
// getSharedMemory call.
void AM_AudioObject::setSharedMemory(AM_SharedMemoryRecord* record) {
  if (mSharedMemory) {
    if (record) AM_STD::debugPrintf("Duplicate Shared Memory Pointer ERROR in %s", mName);
    return;
  }
  if (!record) return;
  mSharedMemory = record;
  ++record->referenceCount;
}

bool AM_AudioObject::matchesModuleId(const char* text) const {
  return text && std::strcmp(text, mIdText) == 0;
}

// A module that declares parameters has to override this, because getParameterInfoInTree asserts
// when a declared index has no description.
std::optional<ParameterInfo> AM_AudioObject::getParameterInfo(std::int32_t localIndex) {
  (void)localIndex;
  return std::nullopt;
}

std::int32_t AM_AudioObject::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  (void)localIndex;
  // The view is emptied so that a caller reusing it does not read the names of an earlier
  // parameter.
  names = ValueNameView();
  return 0;
}

void* AM_AudioObject::getParameterPointer(std::int32_t localIndex) {
  (void)localIndex;
  return nullptr;
}

// Reads the value straight from the module's storage; an index out of range or a parameter without
// storage reads as 0.
float AM_AudioObject::getParameterValue(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= mParameterCount) return 0.f;
  void* location = getParameterPointer(localIndex);
  if (!location) return 0.f;
  const std::optional<ParameterInfo> info = getParameterInfo(localIndex);
  // Whole-number parameters are stored as integers, whose bits would make no sense if loaded as a
  // float.
  if (info && info->valueType == k_int) return float(AM_ParameterAccess::loadInt(location));
  return AM_ParameterAccess::loadFloat(location);
}

void* AM_AudioObject::getParameterData(std::int32_t localIndex) {
  (void)localIndex;
  return nullptr;
}

void AM_AudioObject::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)localIndex;
  (void)value;
  (void)sampleRate;
}

void AM_AudioObject::setParameterComplex(std::int32_t localIndex, const void* data,
                                         std::int32_t size) {
  (void)localIndex;
  (void)data;
  (void)size;
}

// Turns the module's own index into the engine's: with mParameterBase 40, local index 3 is
// parameter 43. Without an engine nothing happens.
void AM_AudioObject::setOwnParameter(std::int32_t localIndex, float value, bool notify) {
  if (!mEngine) return;
  const std::int32_t index = mParameterBase + localIndex;
  mEngine->setParameterValue(index, value, false);
  // The host is told after the value is set, so a host that reads it back at once gets the new
  // one.
  if (notify) mEngine->notifyHost(1, std::uint32_t(index));
}

float AM_AudioObject::getOwnParameter(std::int32_t localIndex) {
  return mEngine ? mEngine->getParameterValue(mParameterBase + localIndex, false) : 0.f;
}

// A plain function that can stand in a process list; it finds the module through the entry and
// calls its process(). An entry without a module is skipped.
void AM_AudioObject::defaultProcessProc(std::int32_t* offset, std::int32_t* count,
                                        CircuitEntry* entry, AM_ProcessInfo* info) {
  if (entry && entry->module) entry->module->process(offset, count, entry, info);
}

AM_ProcessProc AM_AudioObject::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  return &AM_AudioObject::defaultProcessProc;
}

void AM_AudioObject::process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                             AM_ProcessInfo* info) {
  (void)offset;
  (void)count;
  (void)entry;
  (void)info;
}

void AM_AudioObject::getModSourceInfo(std::int32_t n, ModSourceName& entry) {
  entry = ModSourceName{};
  // Several sources are told apart by a number from 0, as in "Env 0" and "Env 1"; a single source
  // carries the display name alone.
  if (mModSourceCount > 1) {
    char text[64];
    AM_STD::sprintf(text, "%s %d", displayName(), n);
    setModSourceName(entry, text);
  } else {
    setModSourceName(entry, displayName());
  }
  entry.flags = k_srcModuleDefault;
  entry.laneCount = 1;
}

// The first child is called with both flags set, which takes in the whole subtree; siblings pass
// intoChildren on as it was given.
void AM_AudioObject::setIndexBase(std::int32_t value, bool intoChildren, bool intoSiblings) {
  mIndexBase = value;
  if (intoChildren) {
    if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
      child->setIndexBase(value, true, true);
  }
  if (intoSiblings) {
    if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
      next->setIndexBase(value, intoChildren, true);
  }
}

// The counts are kept, not recomputed, so each call with true needs a matching call with false
// while the module still has the same parents; otherwise the circuits above keep a wrong count.
void AM_AudioObject::changeModulationCount(bool add) {
  const std::int32_t change = add ? 1 : -1;
  mModulationCount += change;
  // A circuit is modulated when a module in it is, looking into the circuits in it (not into
  // other modules' children): each such circuit above counts the change, so that the render
  // path asks without walking the tree.
  for (AM_AudioObject* circuit = parentModule(); circuit && circuit->isCircuit();
       circuit = circuit->parentModule())
    circuit->mModulatedInside += change;
}

bool AM_AudioObject::isModulated() const {
  return mModulationCount != 0 || (isCircuit() && mModulatedInside != 0);
}

// Adds a link to the module's list and returns the one before it, or null for the first. A new
// generation starts the list afresh without visiting the old links: in generation 5 links A and B
// get null and A, and C in generation 6 gets null again.
AM_ModulationLink* AM_AudioObject::registerModulationLink(AM_ModulationLink* link,
                                                          std::int32_t generation) {
  // A proxy keeps no list of its own; its links gather at the nearest parent that is not a proxy.
  if ((messageMask() & AM_TYPE_AudioProxy) && parentModule())
    return parentModule()->registerModulationLink(link, generation);
  AM_ModulationLink* previous = mLastLink;
  if (generation != mLinkGeneration) {
    mLinkGeneration = generation;
    mFirstLink = link;
    previous = nullptr;
  }
  mLastLink = link;
  return previous;
}

void AM_AudioObject::printDiagnostics(void* data) {
  (void)data;
  AM_STD::debugPrintf("------------------------------------------------------------");
  AM_STD::debugPrintf("DataDiagnostics Object %s:", mName);
  AM_STD::debugPrintf("------------------------------------------------------------");
}

void AM_AudioObject::printTestValue() {
  if (!mTestValue) {
    AM_STD::debugPrintf("#TEST# NULL @ %s - (%s)\n", mName, mIdText);
    return;
  }
  // A value of 0 prints nothing, so the log shows just the modules whose test value has moved.
  if (*mTestValue != 0.f)
    AM_STD::debugPrintf("#TEST# %f @ %s - (%s)\n", *mTestValue, mName, mIdText);
}

void AM_AudioObject::randomizeParameters(float amount) {
  if (!mEngine) return;
  for (std::int32_t k = 0; k < mParameterCount; ++k) {
    const std::int32_t index = mEngine->getParameterIndex(mModuleId, k);
    if (index < 0) continue;
    const ParameterInfo* info = mEngine->getParameterInfo(index, false);
    // Parameters marked internal or transient keep their values.
    if (!info || (AM_ParameterAccess::loadFlags(info->flags) & (k_internal | k_transient)))
      continue;
    const float current = mEngine->getParameterValue(index, false);
    const float range = info->maxValue - info->minValue;
    float value;
    if (info->valueType == k_float) {
      const float r = mEngine->randomUnit();
      // Moves the value by amount percent of the way to a random point in the range: from 2 in a
      // range of 0 to 10, with r 0.8 and amount 50, it becomes 2 + 0.5 x (8 - 2) = 5.
      value = current + amount * 0.01f * (info->minValue + range * r - current);
    } else if (info->valueType == k_int) {
      const float e = 150.f * mEngine->randomUnit();
      value = e > 100.f ? info->defaultValue : current;
      // This second test overrides the line above. With amount 50, an e of 40 picks a new random
      // value, 80 keeps the current one and 120 returns to the default.
      if (amount > e) value = std::floor(info->minValue + range * mEngine->randomUnit() + 0.5f);
    } else {
      continue;
    }
    mEngine->setParameterValue(index, value, false);
  }
}

namespace {

// Links the object, when its message mask takes the chain's type, after tail, then its children
// and the siblings after it, through their own link function; returns the chain's new tail.
template <class Chain>
Chain* linkInTreeOrder(AM_AudioObject& object, Chain* tail, std::uint32_t type,
                       void (Chain::*setNext)(Chain*), Chain* (AM_AudioObject::*linkFrom)(Chain*)) {
  // Without a tail the walk still runs but links nothing, so the caller has to pass the head of
  // the chain.
  if ((object.messageMask() & type) && tail) {
    (tail->*setNext)(&object);
    tail = &object;
  }
  if (auto* child = dynamic_cast<AM_AudioObject*>(object.firstChild()))
    tail = (child->*linkFrom)(tail);
  if (auto* next = dynamic_cast<AM_AudioObject*>(object.nextSibling()))
    tail = (next->*linkFrom)(tail);
  return tail;
}

}  // namespace

AM_MidiEventChain* AM_AudioObject::linkMidiEventChain(AM_MidiEventChain* tail) {
  return linkInTreeOrder<AM_MidiEventChain>(*this, tail, k_typeMidiChain,
                                            &AM_MidiEventChain::setNextMidiLink,
                                            &AM_AudioObject::linkMidiEventChain);
}

AM_GateEventChain* AM_AudioObject::linkGateEventChain(AM_GateEventChain* tail) {
  return linkInTreeOrder<AM_GateEventChain>(*this, tail, k_typeGateChain,
                                            &AM_GateEventChain::setNextGateLink,
                                            &AM_AudioObject::linkGateEventChain);
}

std::int32_t AM_AudioObject::ownDataBytes() {
  // Each channel group is rounded by itself, so 20 bytes in 2 groups take 64 bytes, not 48, and
  // getDataBlock can split the block evenly.
  return roundUp16(getDataBlockSize()) * (mChannelGroupCount > 0 ? mChannelGroupCount : 1);
}

std::int32_t AM_AudioObject::ownParameterBytes() { return roundUp16(getParameterStructSize()); }

// The children's total counts once per child instance: own data of 32 bytes and children of 48
// bytes in 4 instances give 32 + 192 = 224. assignBuffers moves its cursor by the same sums, so
// the two have to change together.
std::int32_t AM_AudioObject::getTreeDataSize() {
  std::int32_t total = ownDataBytes();
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
    total += child->getTreeDataSize() * (mChildInstanceCount > 0 ? mChildInstanceCount : 1);
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling())) total += next->getTreeDataSize();
  return total;
}

// Not multiplied by the child instances, because these share one parameter struct.
std::int32_t AM_AudioObject::getTreeParameterStructSize() {
  std::int32_t total = ownParameterBytes();
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
    total += child->getTreeParameterStructSize();
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    total += next->getTreeParameterStructSize();
  return total;
}

// Lays out the memory as own block, first instance of the children, their further instances, then
// the later siblings. Both cursors are references and move on through the whole walk, so the
// memory behind them must hold at least getTreeDataSize and getTreeParameterStructSize bytes.
void AM_AudioObject::assignBuffers(std::uint8_t*& dataCursor, std::uint8_t*& parameterCursor,
                                   AM_ProcessInfo* info) {
  const std::int32_t dataBytes = ownDataBytes();
  const std::int32_t parameterBytes = ownParameterBytes();
  mDataBlockWords = dataBytes / 4;
  mParameterStructWords = parameterBytes / 4;
  mDataBlock = dataCursor;
  mParameterStruct = parameterCursor;
  dataCursor += dataBytes;
  parameterCursor += parameterBytes;

  auto* child = dynamic_cast<AM_AudioObject*>(firstChild());
  if (child) child->assignBuffers(dataCursor, parameterCursor, info);
  if (child && mChildInstanceCount > 1) {
    const std::int32_t total = child->getTreeDataSize();
    // Has to follow the children's assignBuffers, since it copies the blocks placed there. What
    // their setupProcessRecord wrote into the first instance is copied along.
    child->setInstances(mChildInstanceCount, total);
    // The first instance has already moved the cursor, so just the others are skipped: 4 instances
    // of 48 bytes leave 144 to go.
    dataCursor += (std::int64_t(total) * (mChildInstanceCount - 1)) & ~std::int64_t(3);
  }
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    next->assignBuffers(dataCursor, parameterCursor, info);
  // Runs last, when the blocks of the children and of the later siblings are in place.
  setupProcessRecord(info);
}

// Children and later siblings come before the module itself, so the last module of a row is
// updated first.
void AM_AudioObject::updateProcessProceduresTree() {
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
    child->updateProcessProceduresTree();
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    next->updateProcessProceduresTree();
  updateProcessProcedures();
}

void AM_AudioObject::sampleRateChangedTree(AM_ProcessInfo* info) {
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) child->sampleRateChangedTree(info);
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling())) next->sampleRateChangedTree(info);
  sampleRateChanged(info);
}

// Copies the first instance's block to the others, where instance i starts i x strideBytes further
// on. The stride spans the whole row of siblings with their children, so the same value goes to
// all of them.
void AM_AudioObject::setInstances(std::int32_t count, std::int32_t strideBytes) {
  mInstanceCount = count;
  mInstanceStride = strideBytes;
  if (mDataBlock && mDataBlockWords > 0) {
    auto* first = static_cast<std::uint8_t*>(mDataBlock);
    for (std::int32_t i = 1; i < count; ++i)
      std::memcpy(first + std::int64_t(i) * strideBytes, first, std::size_t(mDataBlockWords) * 4);
  }
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
    child->setInstances(count, strideBytes);
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    next->setInstances(count, strideBytes);
  instancesChanged();
}

// The recursive count takes in the later siblings as well as the children; ownerInTree relies on
// this to skip a whole row of children at once.
std::int32_t AM_AudioObject::getParameterCount(bool recursive) {
  std::int32_t count = mParameterCount;
  if (!recursive) return count;
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild()))
    count += child->getParameterCount(true);
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    count += next->getParameterCount(true);
  return count;
}

// Finds the module that owns a tree-wide index and reduces treeIndex to its local one. With 3 own
// parameters and 4 in the children, index 8 becomes 5, then 1, and belongs to the next sibling.
// After a null result treeIndex has no meaning.
AM_AudioObject* AM_AudioObject::ownerInTree(std::int32_t& treeIndex) {
  if (treeIndex < 0) return nullptr;
  if (treeIndex < mParameterCount) return this;
  treeIndex -= mParameterCount;
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) {
    const std::int32_t inChildren = child->getParameterCount(true);
    if (treeIndex < inChildren) return child->ownerInTree(treeIndex);
    treeIndex -= inChildren;
  }
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling()))
    return next->ownerInTree(treeIndex);
  return nullptr;
}

std::optional<ParameterInfo> AM_AudioObject::getParameterInfoInTree(std::int32_t treeIndex) {
  AM_AudioObject* owner = ownerInTree(treeIndex);
  if (!owner) return std::nullopt;
  // ownerInTree has changed treeIndex to the owner's local index by now.
  std::optional<ParameterInfo> info = owner->getParameterInfo(treeIndex);
  if (!info) {
    AM_STD::debugPrintf("getParameterInfo ( %d ) is NULL in %s", treeIndex, owner->mName);
    AM_ASSERT(false, "Object does not return ParameterInfo for declared numer of parameters");
  }
  return info;
}

bool AM_AudioObject::copyParameterInfoInTree(std::int32_t treeIndex, ParameterInfo& record) {
  AM_AudioObject* owner = ownerInTree(treeIndex);
  if (!owner) return false;
  // The index is local already, so the owner finds itself at once; going through this call adds
  // its log line and assert for a missing description.
  std::optional<ParameterInfo> info = owner->getParameterInfoInTree(treeIndex);
  if (!info) return false;
  record = *info;
  record.moduleID = owner->mModuleId;
  record.localIndex = treeIndex;
  return true;
}

void* AM_AudioObject::getParameterPointerInTree(std::int32_t treeIndex) {
  AM_AudioObject* owner = ownerInTree(treeIndex);
  return owner ? owner->getParameterPointer(treeIndex) : nullptr;
}

// Group g starts g equal parts into the block: with 16 words in 2 groups, group 1 starts at word
// 8. The caller keeps group below the group count.
void* AM_AudioObject::getDataBlock(std::int32_t group) {
  if (!mDataBlock) return nullptr;
  const std::int32_t groups = mChannelGroupCount > 0 ? mChannelGroupCount : 1;
  return static_cast<std::int32_t*>(mDataBlock) + std::int64_t(group) * (mDataBlockWords / groups);
}

// Voice 0 is the module's own block and the others follow at the stride from setInstances; a voice
// beyond the instance count gives null.
void* AM_AudioObject::getVoiceData(std::int32_t voice) const {
  if (!mDataBlock || voice < 0 || voice >= mInstanceCount) return nullptr;
  return static_cast<std::uint8_t*>(mDataBlock) + std::int64_t(voice) * mInstanceStride;
}

// Walks the row of siblings in a loop and recurses just for children. A module's own work runs
// before that of its children.
void AM_AudioObject::timerWorkTree() {
  for (AM_Tree* node = this; node; node = node->nextSibling()) {
    auto* module = dynamic_cast<AM_AudioObject*>(node);
    if (!module) continue;
    module->timerWork();
    if (auto* child = dynamic_cast<AM_AudioObject*>(module->firstChild())) child->timerWorkTree();
  }
}

void AM_AudioObject::resetTree() {
  // The children of an inactive module are left out, but its siblings and the module itself are
  // reset all the same.
  if (isActiveInCircuit()) {
    if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) child->resetTree();
  }
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling())) next->resetTree();
  reset();
}

void AM_AudioObject::randomizeTree(float amount) {
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) child->randomizeTree(amount);
  if (auto* next = dynamic_cast<AM_AudioObject*>(nextSibling())) next->randomizeTree(amount);
  randomizeParameters(amount);
}

// Only modulation sources can be inactive: they run when one of their source bits is among the
// used ones in info. Without info a source counts as unused.
bool AM_AudioObject::isActive(const AM_ProcessInfo* info) {
  const std::uint32_t flags = messageMask();
  if ((flags & k_typeAlwaysActive) || !(flags & k_typeModSource)) return true;
  if (!info) return false;
  return (mUsageMasks[0] & info->usedSourceMasks[0]) || (mUsageMasks[1] & info->usedSourceMasks[1]);
}

// The always-active flag wins over the circuit; after that the circuit can rule its child out, and
// then the usual test decides.
bool AM_AudioObject::isActiveInCircuit() {
  if (messageMask() & k_typeAlwaysActive) return true;
  if (AM_AudioObject* parent = parentModule(); parent && parent->isCircuit()) {
    if (!parent->isChildActive(this)) return false;
  }
  return isActive(mEngine ? mEngine->getProcessInfo() : nullptr);
}

void AM_AudioObject::setAlwaysActive(bool on) {
  if (on)
    setMessageMask(messageMask() | k_typeAlwaysActive);
  else
    setMessageMask(messageMask() & ~k_typeAlwaysActive);
}

bool AM_AudioObject::receiveInterCom(const char* subject, const char* body) {
  (void)subject;
  (void)body;
  return false;
}

void AM_AudioObject::setChannels(std::int32_t input, std::int32_t output) {
  mInputChannel = input;
  mOutputChannel = output;
}

// Logs and ignores the buffer; a module with a side chain has to override this.
void AM_AudioObject::setSideChainBuffer(std::int32_t sideChain, float* buffer) {
  (void)buffer;
  AM_STD::debugPrintf(
      "ALERT! AM_AudioObject::setSideChainBuffer called on side chain agnostic module %s "
      "SideChain: %d\n",
      mName, sideChain);
}

// Searches this module, its subtree and the later siblings with theirs, but not parents or earlier
// siblings, so a search of everything starts at the root.
AM_AudioObject* AM_AudioObject::findById(std::int32_t moduleId) {
  if (mModuleId == moduleId) return this;
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) {
    if (AM_AudioObject* hit = child->findById(moduleId)) return hit;
  }
  for (AM_Tree* node = nextSibling(); node; node = node->nextSibling()) {
    auto* sibling = dynamic_cast<AM_AudioObject*>(node);
    if (!sibling) continue;
    // Siblings are compared here instead of through findById, which would walk the rest of the row
    // again for each of them.
    if (sibling->mModuleId == moduleId) return sibling;
    if (auto* child = dynamic_cast<AM_AudioObject*>(sibling->firstChild())) {
      if (AM_AudioObject* hit = child->findById(moduleId)) return hit;
    }
  }
  return nullptr;
}

AM_AudioObject* AM_AudioObject::findByFullName(const char* name) {
  if (!name) return nullptr;
  // A node of that name that is not an audio module gives null.
  return dynamic_cast<AM_AudioObject*>(findByName(name));
}

// Same search order as findById, with an exact, case-sensitive match; of several modules with the
// same id text the first one is returned.
AM_AudioObject* AM_AudioObject::findByIdText(const char* idText) {
  if (!idText) return nullptr;
  if (std::strcmp(mIdText, idText) == 0) return this;
  if (auto* child = dynamic_cast<AM_AudioObject*>(firstChild())) {
    if (AM_AudioObject* hit = child->findByIdText(idText)) return hit;
  }
  for (AM_Tree* node = nextSibling(); node; node = node->nextSibling()) {
    auto* sibling = dynamic_cast<AM_AudioObject*>(node);
    if (!sibling) continue;
    if (std::strcmp(sibling->mIdText, idText) == 0) return sibling;
    if (auto* child = dynamic_cast<AM_AudioObject*>(sibling->firstChild())) {
      if (AM_AudioObject* hit = child->findByIdText(idText)) return hit;
    }
  }
  return nullptr;
}
