/*
 * Keeps a circuit's child modules as a flat list of entries and runs them for each chunk of audio.
 * The tree phase counts entries, bypass switches and routing parameters; set-up then lays the
 * process list out in the circuit's parameter block from those counts, so children and routings
 * have to be in place before the engine sizes the blocks. For a chunk, the circuit takes over
 * changed bypass switches, adds the matrix modulation to its targets, runs the children in list
 * order and takes the matrix modulation back out. Setters only write values into the shared block;
 * the render path reads them with atomic loads and acts on them at the next chunk.
 */
#include "AM_CircuitObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_ModulationLink.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "AM_RealtimeLog.h"

namespace PA = AM_ParameterAccess;

namespace {

constexpr std::uint32_t kRoutingFlags = 0x84;  // automatable, notify the module
constexpr std::uint32_t kBypassFlags = 0x84;
constexpr std::uint32_t kSyncTriggerFlags = 0x104;  // internal, notify the module
// One channel occupies 64 frames in the channel and scratch buffers, so channel c starts at c x
// 64; offsets and counts of a call are in units of 16 frames.
constexpr std::int32_t kChunkFrames = 64;
constexpr std::int32_t kUnitFrames = 16;

const ValueName kOffOnNames[2] = {{"Off"}, {"On"}};

// Rounds up to the next multiple of 16: 20 gives 35 & ~15 = 32, while 16 and 0 stay as they are.
std::size_t circuitAlign16(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }

// out[k] = (1 - w) out[k] + w dry[k] with w = start + k step, four lanes at a time.
void rampMix(float* out, const float* dry, std::int32_t n, float start, float step) {
  // With start 0 and step 0.25 the first four lanes weigh the dry signal by 0, 0.25, 0.5 and 0.75,
  // and w moves on by 1 for the next four.
  std::int32_t k = 0;
  float w = start;
  const float stride = 4.f * step;
  for (; k + 4 <= n; k += 4) {
    const float lane[4] = {w, w + step, w + 2.f * step, w + 3.f * step};
    for (std::int32_t i = 0; i < 4; ++i)
      out[k + i] = (1.f - lane[i]) * out[k + i] + lane[i] * dry[k + i];
    w += stride;
  }
  // Takes the one to three frames left when n is no multiple of 4, going on from the weight the
  // lanes reached.
  for (; k < n; ++k) {
    out[k] = (1.f - w) * out[k] + w * dry[k];
    w += step;
  }
}

// The length of a circuit's slot list (ended by -1 or the stride).
std::int32_t slotListLength(const std::int32_t* list, std::int32_t stride) {
  // The stride is tested before the element is read, so a completely filled list without an end
  // mark is not read past its end.
  std::int32_t n = 0;
  while (n < stride && list[n] >= 0) ++n;
  return n;
}

}  // namespace

AM_CircuitObject::AM_CircuitObject(AM_AudioMan* engine, const char* name, std::int32_t channelCount,
                                   std::int32_t channelOffset)
    : AM_AudioObject(engine, name), mChannelOffset(channelOffset) {
  // The channel count is the width that add checks each child against. The type flags are ORed in
  // because the base constructor has already set its own in the same mask.
  mChannelCount = channelCount;
  setMessageMask(messageMask() | k_typeCircuit | k_typeMidiChain);
}

AM_CircuitObject::~AM_CircuitObject() {
  if (mParameterTable) AM_TRACKED_FREE(mParameterTable);
  mParameterTable = nullptr;
}

void AM_CircuitObject::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                               void* data) {
  // Fetches the process procedures again after a parameter change that may call for another one.
  // With data set, only entries using that parameter block are refreshed; with null, every entry
  // that has a module is. Before set-up there is no list and nothing happens.
  if (code == kMsgParameterBroadcast) {
    if (CircuitProcessList* list = processList()) {
      for (std::int32_t i = 0; i < list->entryCount; ++i) {
        CircuitEntry& entry = list->entries[i];
        if (!entry.module || (data && entry.parameterBlock != data)) continue;
        storeProcedure(entry, entry.module->getProcessProc(mRenderRecord));
      }
    }
  } else if (code == kMsgPostChain) {
    // Only the tail of a chain is accepted: an object that still has a successor is ignored, and
    // so is a sender of another type.
    if (auto* object = dynamic_cast<AM_InObject*>(sender); object && !object->successor())
      mPostChain = object;
  }
  // The base sees every code, including the two handled above.
  AM_AudioObject::receive(sender, code, argument, data);
}

// Links a child and counts the entries and switches it will need. A child wider than the circuit
// is refused before it is linked, so the tree does not take it over and no count moves. The counts
// made here size the process list later.
void AM_CircuitObject::add(AM_AudioObject* child) {
  if (!child) return;
  const std::int32_t need = child->getChannelCount();
  if (need > mChannelCount) {
    AM_STD::debugPrintf(
        "CIRCUIT ERROR: AudioObject %s needs more Channels than available! %d vs %d",
        child->getName(), need, mChannelCount);
    return;
  }
  AM_AudioObject::add(child);
  // In a voice-split circuit an audio module gets one entry per channel group: 8 circuit channels
  // and a module of 2 give 4 entries. Other children get a single entry.
  if (mVoiceSplit && (child->typeFlags() & k_typeAudioModule)) {
    const std::int32_t copies = mChannelCount / (need > 0 ? need : 1);
    child->setChannelGroupCount(copies);
    mEntryCount += child->channelGroupCount();
  } else {
    mEntryCount += 1;
  }
  // Each bypassable child brings one switch, which is also a parameter of the circuit. Switch
  // indices come after the routings, so a routing added later moves them all up by one.
  if (child->typeFlags() & k_typeBypassable) {
    ++mParameterCount;
    ++mCircuitParameterCount;
    ++mBypassSwitchCount;
  }
}

std::int32_t AM_CircuitObject::getDataBlockSize() { return std::int32_t(sizeof(ChunkPosition)); }

// Computes the byte offsets of the parts of the parameter block: header, switches, entries, order
// list. Each part is rounded up to 16 bytes, so the next one starts aligned; with 3 entries the
// order list needs 12 bytes and takes 16. The offsets depend on the current counts, so sizing and
// set-up must see the same ones.
AM_CircuitObject::Layout AM_CircuitObject::layout() const {
  Layout l;
  l.switches = circuitAlign16(sizeof(CircuitProcessList));
  l.entries = l.switches + circuitAlign16(sizeof(BypassSwitch) * std::size_t(mBypassSwitchCount));
  l.order = l.entries + circuitAlign16(sizeof(CircuitEntry) * std::size_t(mEntryCount));
  l.extension = l.order + circuitAlign16(sizeof(std::int32_t) * std::size_t(mEntryCount));
  return l;
}

// The extension offset is the end of the last part and therefore the size of the whole block.
std::int32_t AM_CircuitObject::getParameterStructSize() { return std::int32_t(layout().extension); }

void AM_CircuitObject::updateProcessProcedures() {
  CircuitProcessList* list = processList();
  if (!list) return;
  for (std::int32_t i = 0; i < list->entryCount; ++i) {
    CircuitEntry& entry = list->entries[i];
    // Fills only entries that have no procedure yet; replacing existing ones is left to the
    // parameter broadcast in receive.
    if (entry.module && !entry.procedure)
      entry.procedure = entry.module->getProcessProc(mRenderRecord);
  }
}

// --- own parameters -----------------------------------------------------------------------

ParameterInfo AM_CircuitObject::routingRecord(std::int32_t index) const {
  return mRoutings[std::size_t(index)].info;
}

// Finds the bypassable child number b, counting from 0 in tree order and passing over other
// children. setUpChildEntries numbers the switches in the same order, which keeps a switch's name
// and its entry together. Answers null when there are fewer.
AM_AudioObject* AM_CircuitObject::bypassableChild(std::int32_t b) const {
  std::int32_t seen = 0;
  for (AM_Tree* node = firstChild(); node; node = node->nextSibling()) {
    auto* child = dynamic_cast<AM_AudioObject*>(node);
    if (!child || !(child->typeFlags() & k_typeBypassable)) continue;
    if (seen++ == b) return child;
  }
  return nullptr;
}

ParameterInfo AM_CircuitObject::bypassRecord(std::int32_t b, std::int32_t entryIndex) const {
  // "#" and up to 6 characters of the child's name before the colon.
  char shortName[8] = "#";
  // "ENV1: Env1" gives the short name "#ENV1" and the long name "Active #ENV1". Six characters,
  // the "#" and the closing zero fill the 8 bytes exactly, so the limit of 6 cannot be raised
  // without a larger buffer.
  if (const AM_AudioObject* child = bypassableChild(b)) {
    const char* name = child->getName();
    std::size_t n = 0;
    while (n < 6 && name[n] && name[n] != ':') {
      shortName[1 + n] = name[n];
      ++n;
    }
    shortName[1 + n] = 0;
  }
  char longName[32];
  AM_STD::sprintf(longName, "Active %s", shortName);
  ParameterInfo rec;
  makeParameterInfo(rec, shortName, longName, k_int, 0.f, 1.f, 1.f, "");
  rec.flags = kBypassFlags;
  // Holds the index of the switched entry, once setUpChildEntries knows it; the -1 passed before
  // that becomes 0.
  rec.ParamID = entryIndex < 0 ? 0 : entryIndex;
  rec.localIndex = rec.ParamID;
  checkParameterInfo(rec);
  return rec;
}

ParameterInfo AM_CircuitObject::syncTriggerRecord() {
  // Built once, on the first call, and shared by all circuits; the language guards the
  // initialisation of a local static against concurrent first calls.
  static const ParameterInfo record = [] {
    ParameterInfo rec;
    makeParameterInfo(rec, "CiTr", "Sync Trigger", k_int, 0.f, 1.f, 1.f, "");
    rec.flags = kSyncTriggerFlags;
    checkParameterInfo(rec);
    return rec;
  }();
  return record;
}

// Own parameters are ordered as routings, bypass switches, Sync Trigger: with 2 routings and 3
// switches they are 0 to 1, 2 to 4, and 5. After set-up the table answers; before it the records
// are built on the spot, so parameters can be asked for while the tree is still being put
// together.
std::optional<ParameterInfo> AM_CircuitObject::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0) return std::nullopt;
  if (mParameterTable && localIndex < mTableCount) return mParameterTable[localIndex];
  const std::int32_t routings = routingCount();
  if (localIndex < routings) return routingRecord(localIndex);
  if (localIndex < routings + mBypassSwitchCount)
    return bypassRecord(localIndex - routings, localIndex - routings);
  if (mSyncTrigger && localIndex == routings + mBypassSwitchCount) return syncTriggerRecord();
  return std::nullopt;
}

std::int32_t AM_CircuitObject::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  // Cleared first, so that every path returning 0 also leaves an empty view behind.
  names = ValueNameView();
  const std::int32_t routings = routingCount();
  if (localIndex >= 0 && localIndex < routings) {
    const RoutingParameter& routing = mRoutings[std::size_t(localIndex)];
    if (!routing.valueNames) return 0;
    names = ValueNameView(routing.valueNames[0].text, sizeof(ValueName), routing.choiceCount);
    return names.count();
  }
  if (localIndex >= routings && localIndex < routings + mBypassSwitchCount) {
    names = ValueNameView(kOffOnNames);
    return names.count();
  }
  return 0;
}

// Points straight into the process list, so a setter writes where the audio thread reads. Answers
// null before set-up, and also for the Sync Trigger, which has no stored value here.
void* AM_CircuitObject::getParameterPointer(std::int32_t localIndex) {
  CircuitProcessList* list = processList();
  if (!list || localIndex < 0) return nullptr;
  const std::int32_t routings = routingCount();
  if (localIndex < routings) return &list->routingValues[localIndex];
  const std::int32_t b = localIndex - routings;
  if (b < mBypassSwitchCount && list->bypassSwitches) return &list->bypassSwitches[b].value;
  return nullptr;
}

void AM_CircuitObject::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)sampleRate;
  // A routing change goes on to the engine at once, while a bypass change needs no action here
  // because its value already lies in the switch.
  const std::int32_t routings = routingCount();
  if (localIndex >= 0 && localIndex < routings) {
    if (mEngine) mEngine->routingChanged(this, localIndex, value);
    return;
  }
  const std::int32_t b = localIndex - routings;
  if (b >= 0 && b < mBypassSwitchCount) {
    // The audio thread takes the new value over at its next chunk (takeBypassChanges); here
    // only a switch without a module is reported.
    const CircuitProcessList* list = processList();
    if (list && list->bypassSwitches) {
      const BypassSwitch& sw = list->bypassSwitches[b];
      if (sw.entryIndex < 0 || sw.entryIndex >= list->entryCount ||
          !list->entries[sw.entryIndex].module)
        AM_STD::debugPrintf("ALERT: AM_CircuitObject got bypass info for non-existing Module\n");
    }
    return;
  }
  // The Sync Trigger is a valid index with nothing to do here; returning keeps it out of the
  // report below.
  if (mSyncTrigger && b == mBypassSwitchCount) return;
  AM_STD::debugPrintf("ALERT: AM_CircuitObject got bypass info for non-existing Module\n");
}

// Must be called before children are added, because add reads the flag to decide how many entries
// a child gets.
void AM_CircuitObject::setVoiceSplit(bool on) { mVoiceSplit = on ? 1 : 0; }

void AM_CircuitObject::setSyncTrigger(bool on) {
  const std::uint8_t flag = on ? 1 : 0;
  // Setting the same state twice must not move the parameter count a second time.
  if (flag == mSyncTrigger) return;
  mSyncTrigger = flag;
  mParameterCount += on ? 1 : -1;
}

// Adds a choice parameter with the values 0 to choiceCount - 1 and answers its index, or -1 when
// the circuit is full. The short names run CrcR, CrcR2, CrcR3 and so on; a missing or empty name
// gets a numbered default.
std::int32_t AM_CircuitObject::addRouting(std::int32_t choiceCount, const char* name,
                                          std::int32_t defaultValue) {
  const std::int32_t index = routingCount();
  if (index >= kMaxRoutings) {
    // The process list keeps the values of at most 8 routing parameters.
    AM_STD::debugPrintf("ALERT: AM_CircuitObject::addRouting %s has %d routings already", getName(),
                        index);
    return -1;
  }
  // At least one choice, so that the maximum of the range never falls below its minimum of 0.
  if (choiceCount < 1) choiceCount = 1;
  char shortName[8];
  char longName[60];
  if (index == 0)
    AM_STD::sprintf(shortName, "CrcR");
  else
    AM_STD::sprintf(shortName, "CrcR%d", index + 1);
  if (name && *name)
    copyParameterText(longName, sizeof longName, name);
  else if (index == 0)
    AM_STD::sprintf(longName, "Circuit Routing ");
  else
    AM_STD::sprintf(longName, "Circuit Routing %d", index + 1);
  RoutingParameter routing;
  routing.choiceCount = choiceCount;
  makeParameterInfo(routing.info, shortName, longName, k_int, 0.f, float(choiceCount - 1),
                    float(defaultValue), "");
  routing.info.flags = kRoutingFlags;
  checkParameterInfo(routing.info);
  mRoutings.push_back(routing);
  ++mParameterCount;
  ++mCircuitParameterCount;
  return index;
}

// Only the pointer is kept, so the table has to outlive the circuit. It needs one name per choice,
// since getValueNames makes a view of choiceCount names from it.
void AM_CircuitObject::setRoutingValueNames(std::int32_t index, const ValueName* names) {
  if (index < 0 || index >= routingCount()) return;
  mRoutings[std::size_t(index)].valueNames = names;
}

// Answers 0 before set-up and for an unknown index, which callers cannot tell from a routing set
// to its first choice.
std::int32_t AM_CircuitObject::getRouting(std::int32_t index) {
  const CircuitProcessList* list = processList();
  if (!list || index < 0 || index >= routingCount()) return 0;
  return PA::loadInt(&list->routingValues[index]);
}

// Limits the running part of the order list to its first count places, held within 0 and the
// number of entries set up. A count of 0 empties the order so that setModule can fill it again.
void AM_CircuitObject::setActiveCount(std::int32_t count) {
  CircuitProcessList* list = processList();
  if (!list) {
    AM_STD::debugPrintf("AM_CircuitObject::setActiveCount( %d ) before set-up in %s", count,
                        getName());
    return;
  }
  list->activeCount = count < 0 ? 0 : (count > list->entryCount ? list->entryCount : count);
}

// Appends a child to the running order and gives its entry new channels. Set-up leaves every place
// in use, so setActiveCount must lower the count first, otherwise there is no room and the call
// only reports. The channels are stored as given, without the circuit's channel offset, and have
// to fit one byte.
void AM_CircuitObject::setModule(const char* name, std::int32_t inputChannel,
                                 std::int32_t outputChannel) {
  CircuitProcessList* list = processList();
  AM_Tree* found = (name && firstChild()) ? firstChild()->findByName(name) : nullptr;
  std::int32_t index = -1;
  if (list && found) {
    for (std::int32_t i = 0; i < list->entryCount; ++i) {
      // A voice-split module has several entries; the first match is its copy 0.
      if (list->entries[i].module == found) {
        index = i;
        break;
      }
    }
  }
  if (index < 0 || list->activeCount >= list->entryCount) {
    AM_STD::debugPrintf("AM_CircuitObject::setModule( '%s' ) failed\n", name ? name : "");
    return;
  }
  list->order[list->activeCount++] = index;
  list->entries[index].inputChannel = std::uint8_t(inputChannel);
  list->entries[index].outputChannel = std::uint8_t(outputChannel);
}

// --- buffer set-up ------------------------------------------------------------------------

std::int32_t AM_CircuitObject::setUpVoiceSplitEntries(CircuitProcessList& list,
                                                      AM_ProcessInfo* info) {
  // Gives each audio module one entry per channel group. With 8 channels and a module of 2, the
  // four entries use channels 0, 2, 4 and 6 and data blocks 0 to 3, but share one parameter block.
  // Answers the number of entries really set up.
  auto* child = dynamic_cast<AM_AudioObject*>(firstChild());
  auto widthOf = [this](const AM_AudioObject* module) {
    // A child that is no audio module spans the whole circuit, so it gets one entry; null gets the
    // same width, which lets the loop ask after the last child.
    if (!module || !(module->typeFlags() & k_typeAudioModule)) return mChannelCount;
    const std::int32_t need = module->getChannelCount();
    return need > 0 ? need : 1;
  };
  std::int32_t width = widthOf(child);
  std::int32_t sum = 0;
  std::int32_t copy = 0;
  for (std::int32_t i = 0; i < list.entryCount; ++i) {
    if (!child) {
      AM_STD::debugPrintf("ERROR: %d CircuitModules set up, %d expected\n", i, list.entryCount);
      return i;
    }
    CircuitEntry& entry = list.entries[i];
    list.order[i] = i;
    entry.module = child;
    entry.procedure = child->getProcessProc(info);
    entry.dataBlock = child->getDataBlock(copy);
    entry.parameterBlock = child->getParameterStruct();
    entry.inputChannel = std::uint8_t(sum);
    entry.outputChannel = std::uint8_t(sum);
    sum += width;
    // Another copy only while its channel group fits and the child has a data block for it.
    const std::int32_t copies =
        (child->typeFlags() & k_typeAudioModule) ? child->channelGroupCount() : 1;
    // In the example above the sum is 6 after the third copy, and 6 + 2 still fits; after the
    // fourth it is 8, so the next child starts again at channel 0 with copy 0.
    if (sum + width <= mChannelCount && copy + 1 < copies) {
      ++copy;
    } else {
      child = dynamic_cast<AM_AudioObject*>(child->nextSibling());
      width = widthOf(child);
      sum = 0;
      copy = 0;
    }
  }
  return list.entryCount;
}

std::int32_t AM_CircuitObject::setUpChildEntries(CircuitProcessList& list, AM_ProcessInfo* info) {
  // One entry per child in tree order, nodes that are no audio objects left out. The child's
  // channels are relative to the circuit: channel 1 in a circuit with offset 2 becomes channel 3.
  const std::int32_t routings = routingCount();
  std::int32_t switches = 0;
  std::int32_t i = 0;
  for (AM_Tree* node = firstChild(); node && i < list.entryCount; node = node->nextSibling()) {
    auto* child = dynamic_cast<AM_AudioObject*>(node);
    if (!child) continue;
    CircuitEntry& entry = list.entries[i];
    list.order[i] = i;
    entry.module = child;
    entry.procedure = child->getProcessProc(info);
    entry.dataBlock = child->getDataBlock(0);
    entry.parameterBlock = child->getParameterStruct();
    entry.inputChannel = std::uint8_t(child->getInputChannel() + mChannelOffset);
    entry.outputChannel = std::uint8_t(child->getOutputChannel() + mChannelOffset);
    // Only here does a switch learn which entry it controls, and the table row made earlier with
    // no entry index is written again with the real one.
    if ((child->typeFlags() & k_typeBypassable) && switches < mBypassSwitchCount) {
      list.bypassSwitches[switches].entryIndex = i;
      if (mParameterTable) mParameterTable[routings + switches] = bypassRecord(switches, i);
      ++switches;
    }
    ++i;
  }
  // Counts only switches that are tied to an entry, because takeBypassChanges walks this number.
  list.bypassSwitchCount = switches;
  if (i < list.entryCount)
    AM_STD::debugPrintf("ERROR: %d CircuitModules set up, %d expected\n", i, list.entryCount);
  return i;
}

void AM_CircuitObject::setupProcessRecord(AM_ProcessInfo* info) {
  // Builds everything the audio thread reads. The parameter table comes first because
  // setUpChildEntries rewrites rows in it, then the empty process list, the children's entries,
  // the final counts and the run list. A second call frees the old table and starts over, with the
  // routings back at their defaults.
  mRenderRecord = info;
  auto* block = static_cast<std::uint8_t*>(mParameterStruct);
  if (!block) {
    AM_STD::debugPrintf("AM_CircuitObject::setupBuffers: %s has no parameter block", getName());
    return;
  }

  // The parameter table: routing records, bypass records, the Sync Trigger record.
  const std::int32_t routings = routingCount();
  if (mParameterTable) AM_TRACKED_FREE(mParameterTable);
  mParameterTable = nullptr;
  mTableCount = routings + mBypassSwitchCount + (mSyncTrigger ? 1 : 0);
  if (mTableCount > 0) {
    mParameterTable = static_cast<ParameterInfo*>(
        AM_TRACKED_ALLOC(sizeof(ParameterInfo) * std::size_t(mTableCount)));
    // The allocation is raw memory, so each record is constructed in place before anything is
    // assigned to it.
    for (std::int32_t k = 0; k < mTableCount; ++k) new (&mParameterTable[k]) ParameterInfo;
    for (std::int32_t k = 0; k < routings; ++k) mParameterTable[k] = routingRecord(k);
    for (std::int32_t b = 0; b < mBypassSwitchCount; ++b)
      mParameterTable[routings + b] = bypassRecord(b, -1);
    if (mSyncTrigger) mParameterTable[mTableCount - 1] = syncTriggerRecord();
  }

  // The process list: header, switches, entries, order; every entry initialised.
  const Layout l = layout();
  // Clears the whole block, rounding gaps included, before the objects are constructed in it.
  std::memset(block, 0, l.extension);
  auto* list = new (block) CircuitProcessList;
  list->entryCount = mEntryCount;
  list->activeCount = mEntryCount;
  list->bypassSwitches =
      mBypassSwitchCount > 0 ? reinterpret_cast<BypassSwitch*>(block + l.switches) : nullptr;
  list->entries = reinterpret_cast<CircuitEntry*>(block + l.entries);
  list->order = reinterpret_cast<std::int32_t*>(block + l.order);
  list->extension = block + l.extension;
  list->circuitIndex = mCircuitIndex;
  for (std::int32_t b = 0; b < mBypassSwitchCount; ++b) new (&list->bypassSwitches[b]) BypassSwitch;
  for (std::int32_t i = 0; i < mEntryCount; ++i) {
    initCircuitEntry(*new (&list->entries[i]) CircuitEntry);
    list->order[i] = i;
  }
  // Routings start at their defaults, so getRouting gives a usable choice before any setter has
  // run.
  for (std::int32_t k = 0; k < routings; ++k)
    list->routingValues[k] = std::int32_t(mRoutings[std::size_t(k)].info.defaultValue);
  if (ChunkPosition* chunk = chunkPosition()) {
    *chunk = ChunkPosition{};
    // Points directly behind the chunk position, at the first byte after it in the data block.
    chunk->data = reinterpret_cast<std::uint8_t*>(chunk) + sizeof(ChunkPosition);
  }

  const std::int32_t setUp =
      mVoiceSplit ? setUpVoiceSplitEntries(*list, info) : setUpChildEntries(*list, info);
  // The counts never claim entries that were not set up.
  list->entryCount = setUp;
  list->activeCount = setUp;

  for (std::int32_t i = 0; i < setUp; ++i) {
    // Reported here rather than per chunk: runModule then uses such a block in place.
    AM_AudioObject* module = list->entries[i].module;
    if (!module || module->isCircuit()) continue;
    // The copies of one module lie next to each other, so comparing with the previous entry is
    // enough to report each module once.
    if (i > 0 && list->entries[i - 1].module == module) continue;  // voice-split copies
    const std::int32_t bytes = module->getParameterStructSize();
    if (bytes > kScratchBytes)
      AM_STD::debugPrintf(
          "ALERT! AM_CircuitObject::runModule param size of %s larger than sizeof tmpParams: %d",
          module->getName(), bytes);
  }
  if (setUp > kRunListSize)
    AM_STD::debugPrintf("WARNING: %s has %d entries, its run list holds %d", getName(), setUp,
                        kRunListSize);
  buildRunList(info, false);
}

// --- activity -----------------------------------------------------------------------------

bool AM_CircuitObject::isModuleActive(std::int32_t moduleId) {
  // Asks upwards first: the parent circuit is asked about this circuit, and it asks its own parent
  // in turn, so one switched-off circuit turns off everything below it. An id of 0 or the
  // circuit's own id stops with that answer. A module outside the running order counts as
  // inactive.
  bool answer = true;
  if (auto* parent = dynamic_cast<AM_CircuitObject*>(parentModule()))
    answer = parent->isModuleActive(mModuleId);
  if (!answer || moduleId == 0 || moduleId == mModuleId) return answer;
  const CircuitProcessList* list = processList();
  if (!list) return false;
  for (std::int32_t k = 0; k < list->activeCount; ++k) {
    const CircuitEntry& entry = list->entries[list->order[k]];
    if (entry.module && entry.module->getModuleId() == moduleId)
      return (loadFlags(entry) & k_entrySwitchedOn) != 0;
  }
  return false;
}

bool AM_CircuitObject::isChildActive(const AM_AudioObject* child) {
  // Before set-up there is no objection; isModuleActive would answer false for every child then.
  if (!child || !processList()) return true;
  return isModuleActive(child->getModuleId());
}

// --- run list and bypass ------------------------------------------------------------------

void AM_CircuitObject::buildRunList(AM_ProcessInfo* info, bool tickChildren) {
  // Collects the entries that have to run as a compact list of byte-sized indices. An entry that
  // is switched off stays in while it fades out. Indices from kRunListEnd up are left out because
  // that value marks the end.
  CircuitProcessList* list = processList();
  if (!list) return;
  std::int32_t n = 0;
  for (std::int32_t k = 0; k < list->activeCount && n < kRunListSize; ++k) {
    const std::int32_t index = list->order[k];
    if (index < 0 || index >= list->entryCount || index >= kRunListEnd) continue;
    CircuitEntry& entry = list->entries[index];
    const bool on = (loadFlags(entry) & k_entrySwitchedOn) != 0;
    if (!(on || entry.crossfading) || !loadProcedure(entry) || !entry.module) continue;
    AM_AudioObject* module = entry.module;
    list->runList[n] = std::uint8_t(index);
    // Marks modules whose parameters are modulated; circuits are excluded here as they are in
    // preModule.
    list->runFlags[n] = (module->isModulated() && !module->isCircuit()) ? 1 : 0;
    ++n;
    // Nested circuits are ticked only when they made it into this list, so one that is switched
    // off and no longer fading leaves its own switches untouched for now.
    if (tickChildren && module->isCircuit()) {
      if (auto* circuit = dynamic_cast<AM_CircuitObject*>(module))
        circuit->controlTick(&entry, info);
    }
  }
  // A completely full list has no end mark, so a reader must also stop at kRunListSize.
  if (n < kRunListSize) list->runList[n] = kRunListEnd;
}

void AM_CircuitObject::controlTick(CircuitEntry* ownEntry, AM_ProcessInfo* info) {
  (void)ownEntry;
  // Switches are taken first, so a module switched on just now is already in the list built by the
  // same tick.
  takeBypassChanges(info);
  buildRunList(info, true);
}

void AM_CircuitObject::switchEntry(CircuitEntry& entry, std::int32_t v, AM_ProcessInfo* info,
                                   bool withReset) {
  // Starts or turns round the fade of one entry. fadePosition is the dry share: 0 is fully
  // processed, 1 fully dry. v has to be exactly 0 or 1, because it is compared directly with the
  // masked flag; an unchanged state returns at once.
  std::uint32_t flags = loadFlags(entry);
  if (std::uint32_t(v) == (flags & k_entrySwitchedOn)) return;
  const std::uint64_t now = info ? std::uint64_t(info->framePosition) : 0;
  // A new fade begins at `start`; one under way that still sits at the other end just stops.
  const float start = v == 0 ? 0.f : 1.f;
  // Example: a module switched on sits at position 1 and is switched off again before it rendered.
  // It is still fully dry, so the fade is simply cancelled. When caught halfway, at 0.4 say, the
  // position stays and only the direction turns, which avoids a jump in level.
  if (entry.crossfading && entry.fadePosition == 1.f - start) {
    entry.crossfading = 0;
  } else {
    entry.changeTime = now;
    if (!entry.crossfading) {
      entry.fadePosition = start;
      entry.crossfading = 1;
    }
  }
  if (v == 0) {
    entry.fadeDirection = k_fadeTowardsDry;
    storeFlags(entry, flags & ~k_entrySwitchedOn);
  } else {
    entry.fadeDirection = k_fadeTowardsProcessed;
    storeFlags(entry, flags | k_entrySwitchedOn);
    if (withReset && entry.module) entry.module->reset();
  }
}

void AM_CircuitObject::takeBypassChanges(AM_ProcessInfo* info) {
  // Compares each switch value with the one last applied, so calling this from both controlTick
  // and runCircuit acts on a change only once. Any value other than 0 counts as on.
  CircuitProcessList* list = processList();
  if (!list || !list->bypassSwitches) return;
  for (std::int32_t b = 0; b < list->bypassSwitchCount; ++b) {
    BypassSwitch& sw = list->bypassSwitches[b];
    const std::int32_t v = PA::loadInt(&sw.value) != 0 ? 1 : 0;
    if (v == sw.appliedValue) continue;
    // Noted before the entry is checked, so a switch without a valid entry is not looked at again
    // in every chunk.
    sw.appliedValue = v;
    if (sw.entryIndex < 0 || sw.entryIndex >= list->entryCount) continue;
    CircuitEntry& entry = list->entries[sw.entryIndex];
    switchEntry(entry, v, info, true);
    if (!entry.module) continue;
    AM_AudioObject* const* linked = nullptr;
    const std::int32_t linkedCount = entry.module->getLinkedModules(linked);
    for (std::int32_t l = 0; l < linkedCount && linked; ++l) {
      for (std::int32_t i = 0; i < list->entryCount; ++i) {
        // The switched entry itself is skipped, even if the module lists itself, and the search
        // ends at the first entry of the linked module.
        if (list->entries[i].module != linked[l] || i == sw.entryIndex) continue;
        switchEntry(list->entries[i], v, info, false);
        break;
      }
    }
  }
}

// --- running ------------------------------------------------------------------------------

AM_ProcessProc AM_CircuitObject::getProcessProc(AM_ProcessInfo* info) {
  (void)info;
  // A process procedure is a plain function pointer without an object; circuitProcedure gets the
  // circuit back from the entry's module.
  return &AM_CircuitObject::circuitProcedure;
}

void AM_CircuitObject::circuitProcedure(std::int32_t* offset, std::int32_t* count,
                                        CircuitEntry* entry, AM_ProcessInfo* info) {
  // Handed out by getProcessProc, so the entry's module is a circuit.
  static_cast<AM_CircuitObject*>(entry->module)->runCircuit(offset, count, entry, info);
}

void AM_CircuitObject::storeChunkPosition(const std::int32_t* offset, const std::int32_t* count,
                                          CircuitEntry* ownEntry) {
  // The entry's data block is preferred to the circuit's own, since the caller may hand in another
  // instance through the entry. The position is stored because preModule receives neither offset
  // nor count and reads them from the chunk position.
  auto* chunk = static_cast<ChunkPosition*>(ownEntry && ownEntry->dataBlock ? ownEntry->dataBlock
                                                                            : mDataBlock);
  if (!chunk) return;
  chunk->count = *count;
  chunk->offset = *offset;
}

void AM_CircuitObject::runCircuit(std::int32_t* offset, std::int32_t* count, CircuitEntry* ownEntry,
                                  AM_ProcessInfo* info) {
  // The order matters: the chunk position must be stored before preModule reads it, and the matrix
  // values must enclose the children, which then see the modulated parameters while the stored
  // settings come back afterwards.
  storeChunkPosition(offset, count, ownEntry);
  CircuitProcessList* list = processList();
  if (!list) return;
  takeBypassChanges(info);
  // There are 4 control points to a 16-frame unit, and this is the last one of the call: offset 0
  // with count 4 gives 15, offset 1 with count 1 gives 7.
  const std::int32_t lastControl = 4 * (*offset + *count) - 1;
  applyMatrixSlots(info, lastControl);
  runChildren(*list, offset, count, *ownEntry, info);
  restoreMatrixSlots(info);
}

void AM_CircuitObject::runChildren(CircuitProcessList& list, std::int32_t* offset,
                                   std::int32_t* count, const CircuitEntry& ownEntry,
                                   AM_ProcessInfo* info) {
  for (std::int32_t k = 0; k < list.activeCount; ++k) {
    const std::int32_t index = list.order[k];
    if (index < 0 || index >= list.entryCount) continue;
    CircuitEntry& entry = list.entries[index];
    // Hands the circuit's own mode down, so that modules in nested circuits run in the same mode
    // as the outermost one.
    entry.mode = ownEntry.mode;
    runModule(offset, count, &entry, info);
  }
}

void AM_CircuitObject::runModule(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                 AM_ProcessInfo* info) {
  // Runs one entry with its modulation applied. Where possible the modulation goes into a copy of
  // the parameter block on the stack, so the original needs no undoing; otherwise it is written in
  // place and postModule takes it out again.
  AM_AudioObject* module = entry->module;
  if (!module) return;
  const bool wantsCopy = module->usesParameterCopy();
  void* ownBlock = entry->parameterBlock;
  alignas(16) std::uint8_t scratch[kScratchBytes];
  bool copied = false;
  AM_InObject* post = nullptr;
  const bool on = (loadFlags(*entry) & k_entrySwitchedOn) != 0;
  if (on && module->isModulated()) {
    if (!module->isCircuit() && wantsCopy && ownBlock) {
      const std::int32_t bytes = module->getParameterStructSize();
      // A larger block (reported at set-up) is used in place rather than overflowing scratch.
      if (bytes > 0 && bytes <= kScratchBytes) {
        // Word by word with atomic loads: setters may write the block meanwhile.
        const std::int32_t words = (bytes + 3) / 4;
        for (std::int32_t w = 0; w < words; ++w)
          PA::storeInt(scratch + 4 * w, PA::loadInt(static_cast<std::uint8_t*>(ownBlock) + 4 * w));
        // The entry is redirected, so preModule and the process procedure both work on the copy.
        entry->parameterBlock = scratch;
        copied = true;
      }
    }
    post = preModule(module, entry->parameterBlock, entry->preStep, info);
  }
  const AM_ProcessProc procedure = loadProcedure(*entry);
  // Tested before the on flag, because a module just switched off still has to run until its fade
  // has ended.
  if (entry->crossfading)
    crossfade(offset, count, entry, info);
  else if (on && procedure)
    procedure(offset, count, entry, info);
  publishSources(entry, info, 4 * (*offset + *count) - 1);
  if (post && !copied) postModule(module, post, info);
  // scratch ends with this call, so the entry must not keep pointing to it; the next chunk would
  // copy from a dead stack frame.
  if (copied) entry->parameterBlock = ownBlock;
}

AM_InObject* AM_CircuitObject::preModule(AM_AudioObject* module, void* parameterBlock,
                                         std::uint8_t preStep, AM_ProcessInfo* info) {
  // Applies the module's modulation links to the given block, at the last control point of the
  // chunk. Answers the object from which postModule starts undoing, or null when nothing changed.
  // Circuits are left out; their children get their own modulation when they run.
  if (!module || !module->isModulated() || module->isCircuit()) return nullptr;
  const ChunkPosition* chunk = chunkPosition();
  const std::int32_t offset = chunk ? chunk->offset : 0;
  const std::int32_t count = chunk ? chunk->count : 0;
  if (count == 0)
    AM_STD::RealtimeLog::shared().post("%s has inObject %s with 0 chunks", getName(),
                                       module->getName());
  const std::int32_t lastControl = 4 * (offset + count) - 1;
  bool changed = false;
  AM_ModulationLink* last = module->getLastModulationLink();
  for (AM_ModulationLink* link = module->getFirstModulationLink(); link; link = link->next) {
    if (link->object &&
        link->object->applyInObject(link, preStep, lastControl, info, parameterBlock, 0))
      changed = true;
    // Stops at the link recorded as last, even if that one has a next pointer.
    if (link == last) break;
  }
  // Signals the change once for all links together, not once per link.
  if (changed) info->noteParameterChange();
  if (!changed || !last) return nullptr;
  return last->object;
}

void AM_CircuitObject::postModule(AM_AudioObject* module, AM_InObject* postChain,
                                  AM_ProcessInfo* info) {
  // The same condition as in preModule, so only modules that can have been modulated there are
  // restored.
  if (!module || !module->isModulated() || module->isCircuit()) return;
  for (AM_InObject* object = postChain; object; object = object->successor())
    object->restoreInObject(module);
  if (postChain && info) info->noteParameterChange();
}

namespace {

// A module that left its buffer section unwritten (its row reads -5): reported once per entry.
[[gnu::cold, gnu::noinline]] void reportUnwrittenRow(CircuitEntry* entry,
                                                     const AM_AudioObject* module,
                                                     std::int32_t row) {
  const std::uint32_t flags = loadFlags(*entry);
  // The mark sits in the entry's flags, where switching the module on or off leaves it alone, so
  // it holds for every row of the entry.
  if (flags & AM_CircuitObject::kEntryMismatchReported) return;
  AM_STD::RealtimeLog::shared().post("ALERT! ModSource value <-> buffer section mismatch %s %d",
                                     module->getName(), row);
  storeFlags(*entry, flags | AM_CircuitObject::kEntryMismatchReported);
}

}  // namespace

void AM_CircuitObject::publishSourceRows(CircuitEntry* entry, AM_ProcessInfo* info,
                                         std::int32_t lastControl) {
  AM_AudioObject* module = entry->module;
  // Copies the module's modulation outputs at the last control point into the row values. A
  // negative control point comes from an empty call at offset 0, which has produced no value.
  if (!module || !info->modulationBuffers || !info->rowValues || lastControl < 0) return;
  // The rows' values at the last control point, one row (kRowValues values) apart; none past the
  // chunk's end. Taken once for the module, not per row.
  const float* column =
      lastControl < AM_Chunk::kRowValues ? info->modulationBuffers + lastControl : nullptr;
  auto valueOf = [column](std::int32_t row) {
    // Row r lies r x kRowValues further on; without a column every row reads 0.
    return column ? column[std::size_t(row) * AM_Chunk::kRowValues] : 0.f;
  };
  // Such a module publishes all rows of the record, not just its own, and they are taken as they
  // are, without the test for unwritten rows.
  if (module->typeFlags() & k_typePublishRows) {
    for (std::int32_t r = 0; r < info->rowCount; ++r) info->rowValues[r] = valueOf(r);
    return;
  }
  // The smaller count wins, so a source without a row of its own is not published into another
  // module's row.
  const std::int32_t sources = module->modSourceCount() < module->modSlotCount()
                                   ? module->modSourceCount()
                                   : module->modSlotCount();
  // Once per call (every voice of every chunk): the values and count through locals, which the
  // stores below cannot change, and the rare report out of line.
  float* values = info->rowValues;
  const std::int32_t rows = info->rowCount;
  const std::int32_t first = module->firstModSlot();
  for (std::int32_t n = 0; n < sources; ++n) {
    const std::int32_t row = first + n;
    if (row < 0 || row >= rows) continue;
    float value = valueOf(row);
    // The mark is replaced by 0, so that targets of this source see no modulation instead of -5.
    if (value == -5.f) {
      reportUnwrittenRow(entry, module, row);
      value = 0.f;
    }
    values[row] = value;
  }
}

void AM_CircuitObject::crossfade(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                 AM_ProcessInfo* info) {
  AM_AudioObject* module = entry->module;
  // Runs the module and blends its output with the untouched input. Offset 1 and count 2 mean 32
  // frames starting at frame 16 of each channel.
  const std::int32_t n = kUnitFrames * *count;
  const std::int32_t start = kUnitFrames * *offset;
  const bool towardsDry = entry->fadeDirection == k_fadeTowardsDry;
  // The fade time is in seconds: 0.01 at 48000 Hz gives 480 samples for a full fade.
  std::int32_t samples = std::int32_t(entry->fadeTime * info->sampleRate);
  if (samples < 1) samples = 1;  // a fade time below one sample switches at once
  float u = entry->fadePosition;

  // A module coming back from fully dry starts with cleared data. This also reaches linked
  // modules, for which takeBypassChanges asks switchEntry for no reset.
  if (u >= 1.f && !towardsDry && module) module->reset();
  // A fade normally begins in the chunk in which its switch was taken. If it still sits at an end
  // although the change came at an earlier frame position, it jumps to its goal instead of
  // starting a late ramp.
  if ((u <= 0.f || u >= 1.f) && entry->changeTime < std::uint64_t(info->framePosition))
    u = towardsDry ? 1.f : 0.f;

  // The module's channels that exist in the render record.
  std::int32_t channels = module ? module->getChannelCount() : 0;
  // Cuts a channel range to what the record holds: with 8 channels, 2 channels from 7 on give 1,
  // and from 9 on give 0.
  auto limit = [info](std::int32_t first, std::int32_t c) {
    return first + c <= info->channelCount
               ? c
               : (info->channelCount - first > 0 ? info->channelCount - first : 0);
  };
  // Channels beyond what the scratch buffers hold are not crossfaded (they stay processed).
  const std::int32_t dryChannels =
      info->channelBuffers && info->scratchBuffers
          ? std::min(limit(entry->inputChannel, channels), info->scratchChannelCount)
          : 0;
  // The input has to be saved before the procedure runs, since the module may write its output to
  // the same channels.
  for (std::int32_t c = 0; c < dryChannels; ++c)
    std::memcpy(info->scratchBuffers + std::size_t(c) * kChunkFrames + start,
                info->channelBuffers + std::size_t(entry->inputChannel + c) * kChunkFrames + start,
                sizeof(float) * std::size_t(n));

  if (const AM_ProcessProc procedure = loadProcedure(*entry)) procedure(offset, count, entry, info);

  const float step = towardsDry ? 1.f / float(samples) : -1.f / float(samples);
  const float end = u + float(n) * step;
  std::int32_t rampLength = n;
  bool restDry = false;
  bool noRamp = false;
  // Already fully dry: no ramp, and the saved input replaces the output for the whole call.
  if (towardsDry && u >= 1.f) {
    noRamp = true;
    restDry = true;
    rampLength = 0;
  } else if (!towardsDry && u <= 0.f) {
    noRamp = true;
    rampLength = 0;
  } else if (end > 1.f) {
    // The dry end is reached inside this call. With 128 fade samples, u = 0.75 and n = 64, the end
    // would be 1.25, so 32 frames are ramped and the other 32 are copied from the dry signal.
    rampLength = std::int32_t(std::floor((1.f - u) / step));
    restDry = true;
  } else if (end < 0.f) {
    // The mirrored case: from u = 0.25 the ramp takes 32 frames, and the frames after it stay as
    // the module wrote them.
    rampLength = std::int32_t(std::floor(u / -step));
  }
  if (rampLength < 0) rampLength = 0;
  if (rampLength > n) rampLength = n;

  // Only channels with a saved dry signal can be blended, hence the second limit. Output channel c
  // of the module is paired with its input channel c, whatever their places in the record.
  const std::int32_t outChannels = std::min(limit(entry->outputChannel, channels), dryChannels);
  for (std::int32_t c = 0; c < outChannels; ++c) {
    float* out =
        info->channelBuffers + std::size_t(entry->outputChannel + c) * kChunkFrames + start;
    const float* dry = info->scratchBuffers + std::size_t(c) * kChunkFrames + start;
    if (!noRamp) rampMix(out, dry, rampLength, u, step);
    if (restDry)
      std::memcpy(out + rampLength, dry + rampLength, sizeof(float) * std::size_t(n - rampLength));
  }

  entry->fadePosition = end < 0.f ? 0.f : (end > 1.f ? 1.f : end);
  // Once a fade-out has ended, runModule no longer calls the module and its channels pass on as
  // they are.
  if (end <= 0.f || end >= 1.f) entry->crossfading = 0;
}

// --- matrix slots -------------------------------------------------------------------------

void AM_CircuitObject::applyMatrixSlots(AM_ProcessInfo* info, std::int32_t lastControl) {
  // Adds the matrix modulation to the targets of this circuit. Each circuit owns a list of stride
  // places, starting at its index x stride and ended by a negative number; slot numbers out of
  // range are skipped without ending the list.
  const std::int32_t stride = info->matrixSlotCount;
  if (!info->matrixSlots || stride <= 0 || !info->matrixApplyLists || mCircuitIndex < 0) return;
  const std::int32_t* list = info->matrixApplyLists + std::size_t(mCircuitIndex) * stride;
  bool applied = false;
  for (std::int32_t k = 0; k < stride && list[k] >= 0; ++k) {
    if (list[k] >= stride) continue;
    AM_MatrixSlot& slot = info->matrixSlots[list[k]];
    if (!slot.target) continue;
    const std::int32_t viaRow = PA::loadInt(&slot.viaSource);
    // The via amount is a percentage, and row 0 means no via source. At 50 percent with a via
    // value of 0.2 the factor is 1 - 0.5 + 0.5 x 0.2 = 0.6; at 0 percent it is 1 and the via
    // source has no effect.
    const float v = viaRow == 0 ? 0.f : PA::loadFloat(&slot.via) * 0.01f;
    const float source = AM_Chunk::rowValue(info, PA::loadInt(&slot.source), lastControl);
    const float via = AM_Chunk::rowValue(info, viaRow, lastControl);
    // Read again for every slot, so a second slot on the same target builds on the first one's
    // result, and its saved value is that result.
    const float saved = PA::loadFloat(slot.target);
    float value = slot.scale * PA::loadFloat(&slot.depth) * (1.f - v + v * via) * source + saved;
    // The limits apply to the sum of base value and modulation, so a strong depth cannot drive the
    // parameter out of its range.
    if (value < slot.lower) value = slot.lower;
    if (value > slot.upper) value = slot.upper;
    PA::storeFloat(slot.target, value);
    slot.saved = saved;
    slot.written = value;
    slot.applied = 1;
    applied = true;
  }
  if (applied) info->noteParameterChange();
}

bool AM_CircuitObject::hasMatrixSlots(const AM_ProcessInfo* info) const {
  const std::int32_t stride = info->matrixSlotCount;
  if (!info->matrixSlots || stride <= 0 || !info->matrixApplyLists || mCircuitIndex < 0)
    return false;
  // The first place tells enough: a negative number there is the end mark of an empty list.
  return info->matrixApplyLists[std::size_t(mCircuitIndex) * stride] >= 0;
}

void AM_CircuitObject::restoreMatrixSlots(AM_ProcessInfo* info) {
  const std::int32_t stride = info->matrixSlotCount;
  if (!info->matrixSlots || stride <= 0 || !info->matrixRestoreLists || mCircuitIndex < 0) return;
  const std::int32_t* list = info->matrixRestoreLists + std::size_t(mCircuitIndex) * stride;
  bool restored = false;
  // Walked backwards because slots can share a target. Say A took it from 1 to 3 and B from 3 to
  // 4: undoing B gives 3, then A gives 1. Forwards, A would find 4 instead of its 3 and skip,
  // leaving the target at 3.
  for (std::int32_t k = slotListLength(list, stride) - 1; k >= 0; --k) {
    if (list[k] >= stride) continue;
    AM_MatrixSlot& slot = info->matrixSlots[list[k]];
    // Restores only while the target still holds what the slot wrote; a value that a setter stored
    // during the chunk differs and is kept.
    if (slot.target && slot.applied && PA::loadFloat(slot.target) == slot.written) {
      PA::storeFloat(slot.target, slot.saved);
      restored = true;
    }
    // Cleared in either case, so a later restore cannot bring back an outdated saved value for a
    // slot that was not applied again.
    slot.applied = 0;
  }
  if (restored) info->noteParameterChange();
}
