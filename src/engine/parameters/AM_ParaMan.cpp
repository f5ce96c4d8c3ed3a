// The parameter manager: construction, set-up, the core rows, lookups, chunk records, meta
// texts and the meter watch. Value setting and the per-block step are in AM_ParaManValues.cpp.
#include "AM_ParaMan.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>

#include "AM_AudioMan.h"
#include "AM_AudioPrefEnums.h"
#include "AM_ChunkRecords.h"
#include "AM_CodePage.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_MemoryRecord.h"
#include "AM_ParaManState.h"
#include "AM_ParameterAccess.h"
#include "AM_ProcessInfo.h"
#include "ParamKeyWords.h"

using Core = AM_CoreParameterTable;
namespace PA = AM_ParameterAccess;

namespace {

// Smallest capacity in bytes of each meta text, by the same index as kMetaRows. The constructor
// allocates these sizes, and resizeMetaTexts never asks for less.
constexpr std::int32_t kMetaMinimums[AM_ParaMan::kMetaTextCount] = {128, 512, 512, 512,
                                                                    512, 512, 128};
// The core row each meta text belongs to. The order has to agree with the mMetaTexts indices in
// corePointer; otherwise makeMetaBuffer would store a new buffer as the location of a different
// row.
constexpr std::int32_t kMetaRows[AM_ParaMan::kMetaTextCount] = {
    Core::kMetaA, Core::kMetaD,   Core::kMetaH, Core::kMetaCat,
    Core::kMetaF, Core::kMetaCha, Core::kMetaB};

// Rounds up to a multiple of 16: 404 becomes 416, while 400 and 0 stay as they are.
std::size_t align16(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }

// Hands out room for count elements at the cursor and moves the cursor to the next multiple of 16.
// Nothing is constructed or cleared, so the caller has to write an element before reading it.
template <class T>
T* carve(std::uint8_t*& cursor, std::size_t count) {
  T* p = reinterpret_cast<T*>(cursor);
  cursor += align16(sizeof(T) * count);
  return p;
}

// Equal when the texts match once blanks and underscores are left out on both sides.
bool looseEqual(const char* a, const char* b) {
  for (;;) {
    while (*a == ' ' || *a == '_') ++a;
    while (*b == ' ' || *b == '_') ++b;
    // A text that ends first also leaves here, since its terminator differs from the other's
    // character. Past this line both characters are equal, so testing one of them for the end is
    // enough.
    if (*a != *b) return false;
    if (!*a) return true;
    ++a;
    ++b;
  }
}

// Depth first: each node, then its children, then its later siblings.
template <class F>
void forEachModule(AM_AudioObject* first, F&& visit) {
  // The siblings of the first node are visited too, not only its descendants. A node that is no
  // AM_AudioObject is passed over together with everything below it.
  for (AM_Tree* node = first; node; node = node->nextSibling()) {
    auto* module = dynamic_cast<AM_AudioObject*>(node);
    if (!module) continue;
    visit(module);
    if (auto* child = dynamic_cast<AM_AudioObject*>(module->firstChild()))
      forEachModule(child, visit);
  }
}

// Gives a code from 0 to 15, so that two fit into one byte in getParameterData. Negative levels
// give 0 and levels under 0.001 give 1; 0.5 gives 2 + floor(6.5) = 8, and 1 or more gives 2 + 13 =
// 15.
std::uint8_t levelCode(float level) {
  if (level < 0.f) return 0;
  if (level < 0.001f) return 1;
  return std::uint8_t(2 + std::int32_t(std::floor(13.f * std::min(level, 1.f))));
}

}  // namespace

AM_ParaMan::AM_ParaMan(AM_AudioMan* engine, std::int32_t xyAxes, std::int32_t targetsPerAxis,
                       std::int32_t matrixSlots)
    : AM_ParameterInterface(engine, "PCore: Core"), mTable(xyAxes, targetsPerAxis, matrixSlots) {
  AM_STD::debugPrintf("Starting REVISION %d", std::int32_t(Core::kRevision));
  mParameterCount = mTable.rowCount();
  // No state block is laid out yet, so these buffers are not entered as locations here;
  // collectRecords picks them up later through getParameterPointer.
  for (std::int32_t i = 0; i < kMetaTextCount; ++i) makeMetaBuffer(i, kMetaMinimums[i], false);
  const char* api = engine ? engine->getPluginAPI() : "";
  // An API text that contains "AU" anywhere is shown as plain "AU"; other texts are shown
  // unchanged.
  mApiName[0] = makeValueName(std::strstr(api, "AU") ? "AU" : api);
  std::vector<ValueName> controllers;
  makeMidiCcValueNames(controllers);
  mControlNames.reserve(controllers.size() + 1);
  // "None" takes value 0 and moves the controllers up by one: value 1 names the first entry of the
  // controller list.
  mControlNames.push_back(makeValueName("None"));
  mControlNames.insert(mControlNames.end(), controllers.begin(), controllers.end());
  mKeyWords = std::make_unique<ParamKeyWords>(*this);
}

// Releases what the manager allocated itself, including the meta texts that larger ones replaced.
// mState is left alone because it lies in the block obtained from getDataBlock.
AM_ParaMan::~AM_ParaMan() {
  for (char*& text : mMetaTexts) {
    if (text) AM_TRACKED_FREE(text);
    text = nullptr;
  }
  for (char* text : mRetiredMetaTexts) AM_TRACKED_FREE(text);
  if (mRecords) AM_TRACKED_FREE(mRecords);
  if (mOwners) AM_TRACKED_FREE(mOwners);
  if (mSourceNames) AM_TRACKED_FREE(mSourceNames);
  if (mListSourceNames) AM_TRACKED_FREE(mListSourceNames);
  if (mStateText) AM_TRACKED_FREE(mStateText);
}

void AM_ParaMan::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  // Silent, because a loud call would send this same message out again whenever the version
  // changed.
  if (code == kMessagePresetVersion) setPresetVersion(argument, true);
  if (code == kMessageModulePreset && data) {
    // A module preset: read with the module selected, then the selection as it was; like every
    // state operation, not while another thread loads or takes a state of this engine.
    std::unique_lock<std::recursive_mutex> state;
    // Without an engine the lock object stays empty and nothing is locked. With one, the lock is
    // held until the old selection is back, so other holders of the state lock never meet the
    // temporary selection.
    if (mEngine) state = mEngine->lockState();
    const std::int32_t selected = PA::loadInt(&mCore.selectedModule);
    PA::storeInt(&mCore.selectedModule, argument);
    const char* text = static_cast<const char*>(data);
    setState(text, std::strlen(text), 2);
    PA::storeInt(&mCore.selectedModule, selected);
  }
  AM_ParameterInterface::receive(sender, code, argument, data);
}

// --- state block --------------------------------------------------------------------------

std::size_t AM_ParaMan::stateBlockBytes(std::int32_t n, std::int32_t axes, std::int32_t targets) {
  // Has to count exactly what layOutState carves, array for array, each rounded up by itself: a
  // new array needs a line in both. Zero parameters or zero XY targets count as one, as they do
  // there.
  const std::size_t count = std::size_t(std::max(n, 1));
  const std::size_t xy = std::size_t(axes) * std::size_t(targets);
  return align16(sizeof(StateBlock)) + align16(sizeof(float) * count) +
         align16(sizeof(void*) * count) + 2 * align16(sizeof(std::int32_t) * count) +
         align16(sizeof(RampSlot) * count) +
         align16(sizeof(XYTarget) * std::max<std::size_t>(xy, 1)) +
         4 * align16(sizeof(std::int32_t) * count) +  // write marks, written, targets, published
         align16(sizeof(std::int32_t) * count) +      // axis list
         align16(sizeof(std::int32_t) * std::max<std::size_t>(xy, 1)) +
         3 * align16(sizeof(std::int32_t) * kMaxSources) + AM_RampHandover::bytesFor(n);
}

// Counts the tree's parameters on the first call and keeps that number. setupParameters needs this
// call to have happened and refuses a tree that has grown past the kept count; later calls return
// the same size even if modules were added.
std::int32_t AM_ParaMan::getDataBlockSize() {
  if (mCountedForSize < 0) {
    AM_AudioObject* root = treeRoot();
    mCountedForSize = root ? root->getParameterCount(true) : mParameterCount;
  }
  return std::int32_t(
      stateBlockBytes(mCountedForSize, mTable.axisCount(), mTable.targetsPerAxis()));
}

// Builds the state block at the start of the given memory and points its arrays into the rest, so
// the arrays live exactly as long as that memory. The memory must hold at least stateBlockBytes
// for the same n, axes and targets.
AM_ParaMan::StateBlock* AM_ParaMan::layOutState(void* memory, std::int32_t n) {
  const std::size_t count = std::size_t(std::max(n, 1));
  const std::int32_t axes = mTable.axisCount();
  const std::int32_t targets = mTable.targetsPerAxis();
  const std::size_t xy = std::max<std::size_t>(std::size_t(axes) * std::size_t(targets), 1);
  auto* cursor = static_cast<std::uint8_t*>(memory);
  auto* state = new (cursor) StateBlock;
  cursor += align16(sizeof(StateBlock));
  state->n = n;
  state->values = carve<float>(cursor, count);
  state->locations = carve<void*>(cursor, count);
  state->rampOf = carve<std::int32_t>(cursor, count);
  state->rampQueue = carve<std::int32_t>(cursor, count);
  state->ramps = carve<RampSlot>(cursor, count);
  state->xy = carve<XYTarget>(cursor, xy);
  state->writeMark = carve<std::int32_t>(cursor, count);
  state->writtenList = carve<std::int32_t>(cursor, count);
  state->modTargets = carve<std::int32_t>(cursor, count);
  state->publishedIds = carve<std::int32_t>(cursor, count);
  state->axisList = carve<std::int32_t>(cursor, count);
  state->xyMoved = carve<std::int32_t>(cursor, xy);
  state->sourceFirstLane = carve<std::int32_t>(cursor, kMaxSources);
  state->sourceLaneCount = carve<std::int32_t>(cursor, kMaxSources);
  state->sourceListMap = carve<std::int32_t>(cursor, kMaxSources);
  // The ramp handover takes what is left after the last array; stateBlockBytes reserves its share
  // with bytesFor(n).
  state->handover.attach(cursor, n);
  state->axisCount = axes;
  state->targetsPerAxis = targets;
  // Only these arrays get start values here. The lists, such as modTargets, axisList or
  // writtenList, hold nothing meaningful until filled and must be read only up to their counts. In
  // rampOf, -1 means that the parameter has no ramp.
  for (std::size_t i = 0; i < count; ++i) {
    state->values[i] = 0.f;
    state->locations[i] = nullptr;
    state->rampOf[i] = -1;
    state->ramps[i] = RampSlot{};
    state->writeMark[i] = -1;
    state->publishedIds[i] = -1;
  }
  for (std::size_t i = 0; i < xy; ++i) state->xy[i] = XYTarget{};
  return state;
}

// The engine's root module comes first; a manager without an engine, or whose engine has no root
// yet, uses the root of the tree it hangs in.
AM_AudioObject* AM_ParaMan::treeRoot() {
  if (mEngine && mEngine->getRootModule()) return mEngine->getRootModule();
  return dynamic_cast<AM_AudioObject*>(getRoot());
}

// --- set-up -------------------------------------------------------------------------------

namespace {

// What the walk over the modulation sources found, for the selectors.
struct SourceFacts {
  // Source number of the first source of each kind, -1 where none was found. Kind 0 means no kind,
  // so its entry stays -1.
  std::int32_t firstOfKind[16];
  std::int32_t firstFlagged = -1;
  // A position in the list of listed sources, not a source number.
  std::int32_t listDefault = 0;
  std::vector<std::int32_t> selectable;
};

}  // namespace

// Builds the manager's tables once the module tree is complete and the block sized by
// getDataBlockSize has been assigned. The order matters: state block, records, engine adjustments,
// published indices, default values, then the name index and the meter watch that read the
// finished records. Each early return leaves the manager without state, and lookups such as
// getValueLocation then answer null.
void AM_ParaMan::setupParameters(AM_ProcessInfo* info) {
  mProcessInfo = info;
  AM_AudioObject* root = treeRoot();
  const std::int32_t n = root ? root->getParameterCount(true) : mParameterCount;
  void* block = getDataBlock(0);
  if (!block) {
    AM_STD::debugPrintf("AM_ParaMan::setupParameters: no parameter state block assigned");
    return;
  }
  // A negative count means that the block size was never asked for. A larger tree would run past
  // the end of the block, whereas a smaller one fits: a block sized for 300 parameters takes 280.
  if (mCountedForSize < 0 || n > mCountedForSize) {
    AM_STD::debugPrintf(
        "AM_ParaMan::setupParameters: state block sized for %d parameters, the tree has %d",
        mCountedForSize, n);
    return;
  }
  mCount = n;
  mState = layOutState(block, n);
  // The process info shares the value array inside the state block; it gets no copy.
  if (info) info->parameterValues = mState->values;

  mRecords = static_cast<ParameterInfo*>(AM_TRACKED_ALLOC(sizeof(ParameterInfo) * std::size_t(n)));
  for (std::int32_t i = 0; i < n; ++i) initParameterInfo(*new (&mRecords[i]) ParameterInfo);
  mState->records = mRecords;
  mOwners =
      static_cast<AM_AudioObject**>(AM_TRACKED_ALLOC(sizeof(AM_AudioObject*) * std::size_t(n)));
  std::fill_n(mOwners, n, nullptr);

  collectRecords();
  // Runs between collecting and numbering, so that flags or revisions changed in the records at
  // this point still count when the published indices are assigned.
  if (mEngine) mEngine->adjustParameters();
  assignPublishedIndices();
  // -1 means no target parameter, since 0 would name the first parameter. This has to be in place
  // before the defaults below, which also pass through the XY rows.
  for (std::int32_t i = 0; i < mState->axisCount * mState->targetsPerAxis; ++i)
    PA::storeInt(&mState->xy[i].parameter, -1);

  // Defaults, set at once.
  for (std::int32_t i = 0; i < n; ++i) {
    // Only these kinds hold a plain number as their value; chunks, for instance, keep their bytes
    // elsewhere and are left out.
    const std::uint32_t kind = valueKind(mRecords[i].valueType);
    if (kind == k_int || kind == k_float || kind == k_meta || kind == k_target)
      setParameter(i, mRecords[i].defaultValue, 44100.f, true);
  }

  // A channel layout that still stands at 0 after the defaults is changed to 2, unless the
  // engine's bitwigFlag is set.
  const std::int32_t layout = coreIndex(mTable.fixedLocalIndex(Core::kChLay));
  if (!mEngine || !mEngine->bitwigFlag()) {
    // The engine addresses its own manager by index, so a manager that is not the engine's reads
    // and writes its own values directly instead.
    const bool throughEngine = mEngine && mEngine->getParaMan() == this;
    const float current =
        throughEngine ? mEngine->getParameterValue(layout, false) : getParamValue(layout, false);
    if (current == 0.f) {
      if (throughEngine)
        mEngine->setParameterValue(layout, 2.f, false);
      else
        setParam(layout, 2.f, 44100.f, false);
    }
  }

  if (root) {
    forEachModule(root, [this](AM_AudioObject* module) {
      // Modules flagged as always active have each of their modulation sources marked as used from
      // the start.
      if (!(module->typeFlags() & k_typeAlwaysActive)) return;
      for (std::int32_t j = 0; j < module->modSourceCount(); ++j)
        markSourceUsed(module->firstModSource() + j);
    });
  }

  // Values count from 0, so the largest is one less than the number of names: with 10 names,
  // "None" included, it is 9.
  const float lastControl = float(mControlNames.size()) - 1.f;
  struct Control {
    std::int32_t row;
    const char* preference;
  };
  for (const Control c :
       {Control{Core::kCtrlA, "Control A Default"}, Control{Core::kCtrlB, "Control B Default"}}) {
    const std::int32_t index = coreIndex(mTable.fixedLocalIndex(c.row));
    // The table cannot know how many controllers there are, so the range is set here, before the
    // default is clamped to it.
    mRecords[index].maxValue = lastControl;
    // The product's preferences choose the controller an engine starts with.
    const AudioPrefEnum* chosen = mEngine ? mEngine->findPreference(c.preference) : nullptr;
    if (!chosen) continue;
    // A preference beyond the list falls back to the last controller. The new default is also set
    // as the value, because the loop over all defaults has already run.
    mRecords[index].defaultValue = std::clamp(float(chosen->index()), 0.f, lastControl);
    setParameter(index, mRecords[index].defaultValue, 44100.f, true);
  }

  mNameIndex.build(mRecords, mCount);
  startMeterWatch();
}

// Works in two passes. The first gathers the modulation sources' names, lanes and marks; the
// second walks the modules and stores one record per parameter. The sources must come first
// because ranges and defaults of source parameters are computed from them. Needs mState, mRecords
// and mOwners in place, and mCount set.
void AM_ParaMan::collectRecords() {
  StateBlock& s = *mState;
  SourceFacts facts;
  std::fill(std::begin(facts.firstOfKind), std::end(facts.firstOfKind), -1);

  // Modulation-source names: every module writes its own entries.
  std::int32_t sources = mProcessInfo ? mProcessInfo->modSourceCount : 1;
  // The per-source arrays in the state block have room for kMaxSources entries, so sources beyond
  // that are dropped.
  if (sources > kMaxSources) {
    AM_STD::debugPrintf("ALERT! %d modulation sources, only %d are kept", sources, kMaxSources);
    sources = kMaxSources;
  }
  // Entry 0, "none", is written below in any case and needs its place even when no module has
  // sources.
  if (sources < 1) sources = 1;
  mSourceCount = sources;
  mSourceNames =
      static_cast<ModSourceName*>(AM_TRACKED_ALLOC(sizeof(ModSourceName) * std::size_t(sources)));
  for (std::int32_t i = 0; i < sources; ++i) {
    new (&mSourceNames[i]) ModSourceName;
    setModSourceName(mSourceNames[i], "undefined");
    // Marks an entry no module wrote; reported below and then cleared.
    mSourceNames[i].flags = 0xFFFFFFF;
  }
  setModSourceName(mSourceNames[0], "none");
  mSourceNames[0].flags = k_srcSelectable;
  AM_ModSourceTable table{mSourceNames, sources};
  AM_AudioObject* root = treeRoot();
  // With a host the table travels as a message; without one the walk hands it straight to each
  // module except the manager itself.
  if (host()) {
    send(0, kMsgNameSources, 0, &table);
  } else if (root) {
    forEachModule(root, [&](AM_AudioObject* m) {
      if (m != this) m->receive(this, kMsgNameSources, 0, &table);
    });
  }
  for (std::int32_t i = 0; i < sources; ++i) {
    // The marker has to go before the next loop, which would otherwise read its set bits as source
    // flags.
    if (mSourceNames[i].flags != 0xFFFFFFF) continue;
    AM_STD::debugPrintf("ModulationSourceNames[ %d ] %s not initialized", i, mSourceNames[i].text);
    mSourceNames[i].flags = 0;
  }

  std::int32_t lane = 0;
  std::uint32_t mask[2] = {0, 0};
  std::int32_t listCount = 0;
  std::int32_t firstListDefault = -1;
  for (std::int32_t i = 0; i < sources; ++i) {
    const ModSourceName& e = mSourceNames[i];
    // First lanes are a running sum of the lane counts: sources with 1, 4 and 1 lanes start at
    // lanes 0, 1 and 5.
    s.sourceFirstLane[i] = lane;
    s.sourceLaneCount[i] = e.laneCount;
    lane += e.laneCount;
    if (e.flags & k_srcInMask) {
      // The first word holds sources 0 to 22 and the second 23 to 54. Source 30 becomes bit 7 of
      // the second word; a source from 55 on has no bit.
      if (i < 23)
        mask[0] |= 1u << i;
      else if (i - 23 < 32)
        mask[1] |= 1u << (i - 23);
    }
    if (e.flags & k_srcSelectable) facts.selectable.push_back(i);
    const std::uint32_t kind = (e.flags & k_srcKind) >> 16;
    // The first source of a kind wins; later ones of the same kind leave the entry alone.
    if (kind && facts.firstOfKind[kind] < 0) facts.firstOfKind[kind] = i;
    if ((e.flags & k_srcFlaggedDefaultMark) && facts.firstFlagged < 0) facts.firstFlagged = i;
    if (e.flags & k_srcListMark) {
      // listCount is still the position this source is about to take. If sources 0, 3 and 5 are
      // listed and 5 carries the default mark, the map is 0, 3, 5 and the list default is 2.
      if ((e.flags & k_srcListDefaultMark) && firstListDefault < 0) firstListDefault = listCount;
      s.sourceListMap[listCount++] = i;
    }
  }
  // With no marked source the list starts at its first entry.
  facts.listDefault = std::max(firstListDefault, 0);
  mListSourceCount = listCount;
  if (listCount > 0) {
    // A gapless copy of the listed names, in the order of sourceListMap, so that
    // getParameterValueNames can show the list as one run of names.
    mListSourceNames = static_cast<ModSourceName*>(
        AM_TRACKED_ALLOC(sizeof(ModSourceName) * std::size_t(listCount)));
    for (std::int32_t k = 0; k < listCount; ++k)
      new (&mListSourceNames[k]) ModSourceName(mSourceNames[s.sourceListMap[k]]);
  }
  if (mProcessInfo) {
    // These pointers lead into the state block and are valid only as long as it is.
    mProcessInfo->sourceFirstLane = s.sourceFirstLane;
    mProcessInfo->sourceLaneCount = s.sourceLaneCount;
    mProcessInfo->sourceListMap = s.sourceListMap;
    mProcessInfo->listSourceCount = listCount;
    mProcessInfo->sourceMask[0] = mask[0];
    mProcessInfo->sourceMask[1] = mask[1];
  }

  // The records, in module-tree order.
  const bool hasModSources = mEngine ? mEngine->getProcessDescription().hasModSources : true;
  const char* product = mEngine ? mEngine->getProcessDescription().productName : "";
  std::unordered_map<void*, std::int32_t> seenLocations;
  std::int32_t i = 0;
  std::int32_t smoothed = 0;
  std::int32_t targets = 0;
  std::int32_t axes = 0;
  std::int32_t previousModule = -1;
  if (!root) return;
  forEachModule(root, [&](AM_AudioObject* module) {
    // i runs on across modules and is the global parameter index, while k restarts at 0 for each
    // module. The bound on i keeps the walk inside tables that were allocated for mCount entries.
    for (std::int32_t k = 0; k < module->ownParameterCount() && i < mCount; ++k, ++i) {
      std::optional<ParameterInfo> found = module->getParameterInfo(k);
      if (!found) {
        AM_STD::debugPrintf("getParameterInfo ( %d ) is NULL in %s", k, module->getName());
        AM_ASSERT(false, "Object does not return ParameterInfo for declared numer of parameters");
      }
      ParameterInfo r = *found;
      // The walk decides these three fields, whatever the module put into its record.
      r.ParamID = i;
      r.moduleID = module->getModuleId();
      r.localIndex = k;
      void* location = module->getParameterPointer(k);
      // Smoothing needs a value location, so a parameter without one loses the flag and gets no
      // ramp slot below.
      if (!location && (r.flags & k_smooth)) {
        AM_STD::debugPrintf("ALERT! Can't smooth %d/%s with NULL pointer", i, r.longName);
        r.flags &= ~k_smooth;
      }
      if (location) {
        // Two parameters at one address are reported but both kept. The earlier one's record can
        // be read here because each record is stored before the walk moves on.
        auto [it, inserted] = seenLocations.emplace(location, i);
        if (!inserted)
          AM_STD::debugPrintf("Parm %d %s same ptr as param %d %s", i, r.longName, it->second,
                              mRecords[it->second].longName);
      }
      s.locations[i] = location;
      s.writeMark[i] = -1;
      mOwners[i] = module;

      // Tells the module the global index of its first parameter, which findParameter relies on.
      // The test for i == 0 covers a first module whose id equals the start value -1.
      if (i == 0 || r.moduleID != previousModule) module->setParameterBase(i);
      previousModule = r.moduleID;
      // The module's revision can only raise that of the record; a parameter added later keeps its
      // own higher number.
      if (module->getRevision() > 0 && std::uint32_t(module->getRevision()) > r.revision)
        r.revision = std::uint32_t(module->getRevision());

      if (r.flags & k_modSource) {
        if (!hasModSources)
          AM_STD::debugPrintf(
              "%s has Modsoucres, please add\nProcessDescription.hasModSources = true;\nto "
              "constructor to enable CTRL A/B preferences",
              product);
        // A maximum of 0 stands for all sources. The cases below may narrow it further.
        if (r.maxValue == 0.f) r.maxValue = float(mSourceCount - 1);
        // In a module with several instances, a source parameter reaches only the sources before
        // the module's own. If its own are 10 and 11, the maximum is 9, or 11 when k_extOwnSources
        // is set.
        if (module->modSourceCount() > 0 && module->instanceCount() > 1) {
          r.maxValue = float(module->firstModSource() - 1);
          if (r.extFlags & k_extOwnSources) r.maxValue += float(module->modSourceCount());
        }
        r.minValue = 0.f;
        const std::uint32_t kind = sourceKindOf(r.flags);
        // The order of these defaults is a priority: a list default replaces one found by kind,
        // and a flagged source replaces both.
        if (kind && facts.firstOfKind[kind] >= 0) r.defaultValue = float(facts.firstOfKind[kind]);
        // Parameters that use the source list hold a list position, so their range follows the
        // list length and not the source count.
        if (r.flags & k_sourceList) r.maxValue = float(mListSourceCount - 1);
        if (r.flags & k_sourceListDefault) r.defaultValue = float(facts.listDefault);
        if ((r.flags & k_flaggedSourceDefault) && facts.firstFlagged >= 0)
          r.defaultValue = float(facts.firstFlagged);
        // Selectable sources are stored as a set of bits, 32 to a word: source 40 is bit 8 of word
        // 1. Sources from 128 on have no bit.
        if (kind == k_sourceKindSelectable) {
          for (auto& word : r.allowedSources) word = 0;
          r.hasAllowedSources = 1;
          for (std::int32_t source : facts.selectable)
            if (source < 128) r.allowedSources[source / 32] |= 1u << (source % 32);
        }
      }
      if (r.flags & k_smooth) {
        // Ramp slots are numbered without gaps. rampOf leads from parameter to slot and the slot's
        // parameter field leads back, so both have to change together.
        s.rampOf[i] = smoothed;
        s.ramps[smoothed] = RampSlot{};
        s.ramps[smoothed].parameter = i;
        ++smoothed;
      }
      if (valueKind(r.valueType) == k_float && (r.flags & k_modTarget)) s.modTargets[targets++] = i;
      if (valueKind(r.valueType) == k_meta) {
        // An axis parameter is filed as a row of the manager, numbered in the order found.
        // xyTargetStart ends up just behind the last axis, where the core table places its XY
        // target rows.
        s.axisList[axes] = i;
        r.localIndex = axes++;
        r.moduleID = getModuleId();
        s.xyTargetStart = i + 1;
      }
      // The value of a target parameter is itself a global parameter index, so the range ends at
      // the last parameter.
      if (valueKind(r.valueType) == k_target) r.maxValue = float(mCount - 1);
      mRecords[i] = r;
    }
  });
  s.smoothedCount = smoothed;
  s.modTargetCount = targets;
  s.axisListCount = axes;
}

// Numbers the automatable parameters for publication by revision first and tree order second.
// Parameters of a newer revision thus come after all older ones and do not shift their numbers.
void AM_ParaMan::assignPublishedIndices() {
  StateBlock& s = *mState;
  for (std::int32_t i = 0; i < mCount; ++i) {
    ParameterInfo& r = mRecords[i];
    const AM_AudioObject* module = mOwners[i];
    // A record revision below 1000 is replaced by the module's, if that is not 0. This has to
    // happen before the sort, which compares record revisions.
    if (module && module->getRevision() != 0 && r.revision < 1000)
      r.revision = std::uint32_t(module->getRevision());
    if (r.ParamID != i)
      AM_STD::debugPrintf("ALERT! params_Info[ i ].ParamID %d != Param %d", r.ParamID, i);
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(mCount));
  for (std::int32_t i = 0; i < mCount; ++i) order[std::size_t(i)] = i;
  // The sort must be stable, so that equal revisions keep tree order. Automatable parameters with
  // revisions 1000, 2000 and 1000 get the published indices 0, 2 and 1.
  std::stable_sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
    return mRecords[a].revision < mRecords[b].revision;
  });
  std::int32_t published = 0;
  for (std::int32_t i : order) {
    ParameterInfo& r = mRecords[i];
    // publishedIndex and publishedIds are each other's inverse. Entries of publishedIds from
    // mAutomatableCount on keep the -1 from layOutState.
    if (r.flags & k_automatable) {
      r.publishedIndex = published;
      s.publishedIds[published++] = i;
    } else {
      r.publishedIndex = -1;
    }
  }
  mAutomatableCount = published;
}

// --- core rows ----------------------------------------------------------------------------

std::optional<ParameterInfo> AM_ParaMan::getParameterInfo(std::int32_t localIndex) {
  // Starts from the constant table and adapts the two channel rows to the engine, on a copy, so
  // the table itself never changes.
  const Core::Row row = mTable.locate(localIndex);
  if (row.block == Core::Block::Outside) return std::nullopt;
  ParameterInfo rec = mTable.record(localIndex);
  if (row.block == Core::Block::Fixed && (row.fixed == Core::kChLay || row.fixed == Core::kSurrO)) {
    if (row.fixed == Core::kChLay && mEngine && std::strcmp(mEngine->getHostName(), "Live") == 0)
      rec.defaultValue = 2.f;
    // With fewer than three channels per bus both rows are fixed at 0. The test comes second so
    // that it also overrides the default of 2 chosen for the host "Live".
    if (mEngine && mEngine->getProcessDescription().channelsPerBus < 3) {
      rec.maxValue = 0.f;
      rec.defaultValue = 0.f;
    }
  }
  return rec;
}

// Finds where a core row keeps its value. Null means that the row has no location, or that the
// object holding it is absent: no state block, no process info or no engine for the meters.
// collectRecords stores the result, so a row whose storage moves later needs its stored location
// updated.
void* AM_ParaMan::corePointer(const Core::Row& row, std::int32_t localIndex) {
  (void)localIndex;
  // The process info given at set-up comes first; before set-up the engine's own is used.
  AM_ProcessInfo* info =
      mProcessInfo ? mProcessInfo : (mEngine ? mEngine->getProcessInfo() : nullptr);
  AM_EngineMeters* meters = mEngine ? &mEngine->meters() : nullptr;
  switch (row.block) {
    case Core::Block::Outside:
      return nullptr;
    case Core::Block::Axis:
      return &mCore.axes[row.axis];
    case Core::Block::Target: {
      // The target row itself has no location: its choice goes through parameterChanged and
      // assignXYTarget. Only the two scales are plain values.
      if (!mState || row.kind == 0) return nullptr;
      // Targets lie axis by axis: with 3 targets per axis, target 2 of axis 1 is entry 1 × 3 + 2 =
      // 5.
      XYTarget& t = mState->xy[row.axis * mState->targetsPerAxis + row.target];
      return row.kind == 1 ? &t.up : &t.down;
    }
    case Core::Block::Usage:
      return info ? &info->sourceUsage[row.kind] : nullptr;
    case Core::Block::Matrix: {
      // The table's slot count and that of the process info are separate numbers, so the slot is
      // checked against the array that is really there.
      if (!info || !info->matrixSlots || row.slot >= info->matrixSlotCount) return nullptr;
      AM_MatrixSlot& slot = info->matrixSlots[row.slot];
      switch (row.kind) {
        case 1:
          return &slot.source;
        case 2:
          return &slot.depth;
        case 3:
          return &slot.viaSource;
        case 4:
          return &slot.via;
        default:
          return nullptr;
      }
    }
    case Core::Block::Fixed:
      break;
  }
  switch (row.fixed) {
    case Core::kSBase:
      return info ? &info->clockDivision : nullptr;
    case Core::kSwing:
      return info ? &info->swing : nullptr;
    case Core::kSLite:
      return info ? &info->swingGate : nullptr;
    case Core::kSTrig:
      return info ? &info->swingRestart : nullptr;
    case Core::kSelMod:
      return &mCore.selectedModule;
    case Core::kPForm:
      return &mCore.patchFormat;
    case Core::kPComp:
      return &mCore.patchCompression;
    case Core::kPName:
      return &mCore.patchNamed;
    case Core::kPFold:
      return mCore.patchFolder;
    case Core::kPFile:
      return mCore.patchFile;
    case Core::kGFile:
      return mCore.guiFile;
    case Core::kGScale:
      return &mCore.guiScale;
    case Core::kMetaA:
      // Meta buffers can be replaced by larger ones. makeMetaBuffer then updates the stored
      // location, which would otherwise still lead to the retired text.
      return mMetaTexts[0];
    case Core::kMetaD:
      return mMetaTexts[1];
    case Core::kMetaH:
      return mMetaTexts[2];
    case Core::kChLay:
      return info ? &info->channelLayout : nullptr;
    case Core::kSurrO:
      return info ? &info->surroundOption : nullptr;
    case Core::kMidiLed:
      return meters ? &meters->midiActivity : nullptr;
    case Core::kChanMet:
      return meters ? &meters->channelMeter : nullptr;
    case Core::kLED:
      return &mCore.ledColour;
    case Core::kPAGE:
      return &mCore.page;
    case Core::kMidiL:
      return &mCore.midiLearn;
    case Core::kMidiT:
      return &mCore.midiType;
    case Core::kMidiC:
      return mCore.midiLearnCommand;
    case Core::kPagesOn:
      return &mCore.pagesOn;
    case Core::kUI_op:
      return &mCore.guiOpens;
    case Core::kInVU:
      return meters ? &meters->inputVU : nullptr;
    case Core::kInPeak:
      return meters ? &meters->inputPeak : nullptr;
    case Core::kOutVU:
      return meters ? &meters->outputVU : nullptr;
    case Core::kOutPeak:
      return meters ? &meters->outputPeak : nullptr;
    case Core::kCPU:
      return &mCore.cpuLoad;
    case Core::kMetaCat:
      return mMetaTexts[3];
    case Core::kMetaF:
      return mMetaTexts[4];
    case Core::kMetaCha:
      return mMetaTexts[5];
    case Core::k0Instnc:
      return &mCore.doNotSaveInstance;
    case Core::kOutDtd:
      return &mCore.outDated;
    case Core::kDFold:
      return mCore.displayFolder;
    case Core::kCtrlA:
      return &mCore.controlA;
    case Core::kCtrlB:
      return &mCore.controlB;
    case Core::kMetaB:
      return mMetaTexts[6];
    default:
      return nullptr;  // "Levels", "Rev", "updCplx", "API", "Arch"
  }
}

void* AM_ParaMan::getParameterPointer(std::int32_t localIndex) {
  return corePointer(mTable.locate(localIndex), localIndex);
}

// Answers the rows whose bytes are produced on request. The result lies in a member of the
// manager, so the next request for the same row overwrites it.
void* AM_ParaMan::getParameterData(std::int32_t localIndex) {
  const Core::Row row = mTable.locate(localIndex);
  if (row.block == Core::Block::Fixed && row.fixed == Core::kLevels) {
    if (mEngine) {
      AM_EngineMeters& meters = mEngine->meters();
      // Packs two levels into one byte, the first set in the upper four bits: a level of 0.5 with
      // a negative one beside it gives codes 8 and 0, thus 0x80.
      for (std::int32_t i = 0; i < 16; ++i)
        mLevelCodes[i] =
            std::uint8_t(levelCode(meters.levels[0][i]) << 4 | levelCode(meters.levels[1][i]));
      meters.levelHoldCounter = 2000;
    }
    return mLevelCodes;
  }
  if (row.block == Core::Block::Fixed && row.fixed == Core::kUpdCplx) {
    // Reading this row takes an entry off the queue, so two reads in a row do not return the same
    // entry. The popped value is kept in a member because the caller receives its address.
    mLastPoppedComplex = mComplexQueue.pop();
    return &mLastPoppedComplex;
  }
  // Rows that keep their bytes at a value location (the file and folder texts) are answered
  // from there by the engine; only a row with neither is a wrong request.
  if (corePointer(row, localIndex)) {
    const auto info = getParameterInfo(localIndex);
    if (info && valueKind(info->valueType) == k_chunk) return nullptr;
  }
  AM_STD::debugPrintf("AM_ParaMan::getParameterData ( int id ) wrong id!!!|n");
  return nullptr;
}

std::int32_t AM_ParaMan::getValueNames(std::int32_t localIndex, ValueNameView& names) {
  names = ValueNameView();
  const Core::Row row = mTable.locate(localIndex);
  // Source and via-source rows are named after the modulation sources. This relies on their
  // records carrying k_modSource with a maximum within the source count; getParameterValueNames
  // then answers from the source names and does not call back here.
  if (row.block == Core::Block::Matrix && (row.kind == 1 || row.kind == 3))
    return getParameterValueNames(coreIndex(localIndex), names);
  if (row.block != Core::Block::Fixed) return 0;
  switch (row.fixed) {
    case Core::kAPI:
      names = ValueNameView(mApiName);
      break;
    case Core::kCtrlA:
    case Core::kCtrlB:
      names = ValueNameView(mControlNames);
      break;
    default:
      names = Core::fixedValueNames(row.fixed);
      break;
  }
  return names.count();
}

std::int32_t AM_ParaMan::getParameterValueNames(std::int32_t index, ValueNameView& names) const {
  names = ValueNameView();
  if (!mState || index < 0 || index >= mCount) return 0;
  const ParameterInfo& r = mRecords[index];
  const std::uint32_t flags = PA::loadFlags(r.flags);
  // Source parameters get their names from the manager, whichever module owns them. Those with a
  // maximum above the source count are treated like ordinary parameters.
  if ((flags & k_modSource) && r.maxValue <= float(mSourceCount)) {
    const bool list = (flags & k_sourceList) != 0;
    const std::int32_t available = list ? mListSourceCount : mSourceCount;
    // max + 1 names, never more than the list holds.
    const std::int32_t count = std::min(std::int32_t(r.maxValue) + 1, available);
    names = modSourceNameView(list ? mListSourceNames : mSourceNames, count);
    return names.count();
  }
  AM_AudioObject* owner = mOwners[index];
  if (!owner) return 0;
  if (owner == this) return const_cast<AM_ParaMan*>(this)->getValueNames(r.localIndex, names);
  // Other modules are asked for names only for whole-number parameters.
  if (valueKind(r.valueType) != k_int) return 0;
  return owner->getValueNames(r.localIndex, names);
}

// Reacts to a new value of a core row and may correct it: value is a reference, so writing -1 into
// it turns an impossible target into no target for the caller too.
void AM_ParaMan::parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) {
  (void)sampleRate;
  const Core::Row row = mTable.locate(localIndex);
  switch (row.block) {
    case Core::Block::Target:
      if (row.kind == 0) {
        const std::int32_t p = std::int32_t(std::floor(value + 0.5f));
        const std::int32_t first = 3 * mTable.axisCount() * mTable.targetsPerAxis();
        // A target must be an existing float parameter. -1 is accepted as no target, and any other
        // number that fails the test becomes -1.
        const bool valid =
            p >= first && p < mCount && mRecords && valueKind(mRecords[p].valueType) == k_float;
        if (p != -1 && !valid) value = -1.f;
        assignXYTarget(row.axis, row.target, std::int32_t(value));
      } else if (mState) {
        // A changed scale assigns the same target again, so that the assignment is made anew with
        // the new scale.
        assignXYTarget(
            row.axis, row.target,
            PA::loadInt(&mState->xy[row.axis * mState->targetsPerAxis + row.target].parameter));
      }
      return;
    case Core::Block::Matrix: {
      // The other matrix rows are plain values, which need no check and leave the routing
      // unchanged.
      if (row.kind != 0) return;
      const std::int32_t p = std::int32_t(std::floor(value + 0.5f));
      bool valid =
          p >= localIndex && p < mCount && mRecords && valueKind(mRecords[p].valueType) == k_float;
      // With an engine, the target's module must also have a description with an index base of 0
      // or more.
      if (valid && mEngine) {
        const AM_ModuleDescription* d = mEngine->getModuleInfo(mRecords[p].moduleID);
        valid = d && d->indexBase >= 0;
      }
      if (p != -1 && !valid) value = -1.f;
      // The slot's target pointer is the audio thread's to set, at its next routing rebuild.
      if (mEngine) mEngine->setModulationRoutingChanged();
      return;
    }
    case Core::Block::Fixed:
      break;
    default:
      return;
  }
  switch (row.fixed) {
    case Core::kPFile:
      // Loading a state also writes this row; the host is told only when the change comes from
      // elsewhere.
      if (!isLoadingState() && mEngine) mEngine->notifyHost(2, 0);
      return;
    case Core::kMidiC: {
      // The row holds two integers, the parameter first and the command second. Commands other
      // than 0, 1, 3 and 4 do nothing.
      const std::int32_t parameter = PA::loadInt(&mCore.midiLearnCommand[0]);
      const std::int32_t command = PA::loadInt(&mCore.midiLearnCommand[1]);
      if (!mEngine) return;
      switch (command) {
        case 0:
          mEngine->removeMidiAssignsOf(parameter);
          break;
        case 1:
          mEngine->startMidiLearn(parameter);
          break;
        case 3:
          mEngine->addMidiLearn(parameter);
          break;
        case 4:
          mEngine->clearMidiAssigns();
          break;
        default:
          break;
      }
      return;
    }
    case Core::kCtrlA:
    case Core::kCtrlB:
      if (mEngine) mEngine->notifyHost(8, 0);
      return;
    default:
      return;
  }
}

// Returns true when the subject was one of the two lock messages, even if the index was unusable
// and nothing changed. False means that the message was not meant for the manager.
bool AM_ParaMan::receiveInterCom(const char* subject, const char* body) {
  if (!subject) return false;
  const bool lock = std::strcmp(subject, "lock Parameter") == 0;
  if (!lock && std::strcmp(subject, "unlock Parameter") != 0) return false;
  std::int32_t index = -1;
  // A body without a number leaves the index at -1, which the next line turns away.
  if (body) AM_STD::sscanfArgs(body, "%d", &index);
  if (index < 0 || index >= mCount || !mRecords) return true;
  // Changes one bit in a single atomic step, so that other bits set or cleared atomically at the
  // same moment are not lost.
  std::atomic_ref<std::uint32_t> flags(mRecords[index].flags);
  if (lock) {
    flags.fetch_or(k_locked, std::memory_order_relaxed);
    AM_STD::debugPrintf("locked %s", mRecords[index].longName);
  } else {
    flags.fetch_and(~k_locked, std::memory_order_relaxed);
    AM_STD::debugPrintf("unlocked %s", mRecords[index].longName);
  }
  return true;
}

// --- lookups, chunks, texts, meters -------------------------------------------------------

const ParameterInfo* AM_ParaMan::record(std::int32_t index) const {
  return (mRecords && index >= 0 && index < mCount) ? &mRecords[index] : nullptr;
}

// The record can be changed in place, but mNameIndex and the published indices were computed at
// set-up and do not follow such a change.
ParameterInfo* AM_ParaMan::editableRecord(std::int32_t index) {
  return (mRecords && index >= 0 && index < mCount) ? &mRecords[index] : nullptr;
}

std::int32_t AM_ParaMan::smoothedCount() const { return mState ? mState->smoothedCount : 0; }
std::int32_t AM_ParaMan::modTargetCount() const { return mState ? mState->modTargetCount : 0; }

const std::int32_t* AM_ParaMan::publishedIdTable() const {
  return mState ? mState->publishedIds : nullptr;
}

void* AM_ParaMan::getValueLocation(std::int32_t index) const {
  if (!mState || index < 0 || index >= mCount) return nullptr;
  // Can be null for a valid index too: such a parameter has no location of its own, and
  // meterWatchStep reads mState->values for it instead.
  return mState->locations[index];
}

void AM_ParaMan::setValueLocation(std::int32_t index, void* location) {
  if (!mState || index < 0 || index >= mCount) return;
  mState->locations[index] = location;
}

void AM_ParaMan::resetPresetName() {
  copyParameterText(mCore.patchFile, sizeof mCore.patchFile, "initialize.qvp");
}

void AM_ParaMan::finishSetup() {
  resetPresetName();
  // Stored with release order, so a thread that reads this revision with acquire order also sees
  // what was written before it.
  mStateRevision.store(kInitialStateRevision, std::memory_order_release);
}

void AM_ParaMan::setPresetVersion(std::int32_t version, bool silent) {
  // Compared before the member is overwritten, as the message below goes out only for a real
  // change.
  const bool changed = version != mPresetVersion;
  mPresetVersion = version;
  if (mProcessInfo) mProcessInfo->presetVersion = version;
  if (!silent && changed) send(0, kMessagePresetVersion, version, nullptr);
}

// Returns a module's index or -1. "Current" and "Selected" are reserved words and are answered
// before any module name is compared.
std::int32_t AM_ParaMan::findModule(const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "Current") == 0) return mCurrentModule;
  // A selection of 0 or below counts as nothing selected and falls back to the current module.
  if (std::strcmp(name, "Selected") == 0)
    return mCore.selectedModule > 0 ? mCore.selectedModule : mCurrentModule;
  const std::int32_t count = mEngine ? mEngine->getNumModuleInfos() : 0;
  if (count <= 0) return -1;
  // The loose comparison starts only after the exact one has failed for every module, so an exact
  // name always wins over a similar one.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t j = 0; j < count; ++j) {
      // Starts at the last hit and wraps around, which makes repeated lookups of one module short:
      // with 5 modules and the last hit at 3 the order is 3, 4, 0, 1, 2. Among modules of equal
      // name, the one found last is found again.
      const std::int32_t index = (mLastModuleHit + j) % count;
      const AM_ModuleDescription* d = mEngine->getModuleInfo(index);
      if (!d) continue;
      if (pass == 0 ? std::strcmp(d->displayName, name) == 0 : looseEqual(d->displayName, name)) {
        mLastModuleHit = index;
        return index;
      }
    }
  }
  return -1;
}

// Returns a global parameter index, or -1. Searches only the module's own rows, exact names first
// and loose ones second, as findModule does.
std::int32_t AM_ParaMan::findParameter(std::int32_t moduleIndex, const char* name) {
  if (!name || !mRecords) return -1;
  AM_AudioObject* module = mEngine ? mEngine->getModuleById(moduleIndex) : nullptr;
  if (!module) {
    AM_AudioObject* root = treeRoot();
    module = root ? root->findById(moduleIndex) : nullptr;
  }
  if (!module) return -1;
  // A negative base is read as 0, and the end is cut at mCount so that the search stays inside the
  // records.
  const std::int32_t base = std::max(module->getParameterBase(), 0);
  const std::int32_t end = std::min(base + module->ownParameterCount(), mCount);
  const std::int32_t count = end - base;
  if (count <= 0) return -1;
  // The last hit helps only if it lies in this module. With base 20, 4 rows and the last hit at
  // 22, the order is 22, 23, 20, 21.
  const std::int32_t start =
      (mLastParameterHit >= base && mLastParameterHit < end) ? mLastParameterHit - base : 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t j = 0; j < count; ++j) {
      const std::int32_t index = base + (start + j) % count;
      const char* longName = mRecords[index].longName;
      if (pass == 0 ? std::strcmp(longName, name) == 0 : looseEqual(longName, name)) {
        mLastParameterHit = index;
        return index;
      }
    }
  }
  return -1;
}

// Appends one binary record for each chunk parameter the state writer has marked, in index order.
// It has to run after the writer, and consumes the marks: a second call without new writing
// appends nothing.
void AM_ParaMan::collectChunks(std::vector<std::uint8_t>& buffer) {
  if (!mRecords) return;
  // The writer marks exactly the chunks it gives a line (with a module selected, also those of
  // the modules inside it), so record k always belongs to chunk line k.
  for (std::int32_t i = 0; i < mCount; ++i) {
    ParameterInfo& r = mRecords[i];
    if (valueKind(r.valueType) != k_chunk) continue;
    const std::uint32_t flags = PA::loadFlags(r.flags);
    if (flags & (k_internal | k_transient)) continue;
    if (!(flags & k_written)) continue;
    PA::clearFlags(r.flags, k_written);
    const void* data = mEngine ? mEngine->getParameterValueComplex(i) : nullptr;
    if (!data) {
      // A record of zero bytes keeps the records after it at the indices of their lines.
      AM_STD::debugPrintf("dataPtr == NULL");
      // For chunks, maxValue carries the size in bytes; the minimum and default are passed along
      // with it.
      AM_ChunkRecords::append(buffer, std::int32_t(r.maxValue), r.minValue, r.defaultValue,
                              nullptr);
      continue;
    }
    AM_ChunkRecords::append(buffer, std::int32_t(r.maxValue), r.minValue, r.defaultValue, data);
  }
}

std::int32_t AM_ParaMan::metaLocalIndex(std::int32_t which) const {
  return mTable.fixedLocalIndex(kMetaRows[which]);
}

// Makes sure that a meta text has a buffer of at least the given size. Nothing happens if it is
// large enough already, or if one exists and only a missing one was wanted. A replacement starts
// empty; the old text is not copied over.
void AM_ParaMan::makeMetaBuffer(std::int32_t which, std::int32_t size, bool onlyWhenMissing) {
  char*& text = mMetaTexts[which];
  if (text && (onlyWhenMissing || mMetaSizes[which] >= size)) return;
  if (text) {
    // The editor may hold the text it was handed (getParameterValueComplex): the old buffer
    // lives as long as the manager. Growing at least twofold keeps all of them together below
    // twice the largest.
    mRetiredMetaTexts.push_back(text);
    // Doubling is skipped where it would overflow. A buffer of 512 asked to hold 600 becomes 1024;
    // asked to hold 3000 it becomes 3000.
    if (mMetaSizes[which] <= INT32_MAX / 2) size = std::max(size, 2 * mMetaSizes[which]);
  }
  // The 16 extra zero bytes keep the text terminated even when all size bytes are used. The sum is
  // formed in 64 bits so that a size near the 32-bit limit does not overflow.
  text = static_cast<char*>(AM_TRACKED_ALLOC(std::uint64_t(size) + 16));
  std::memset(text, 0, std::size_t(size) + 16);
  mMetaSizes[which] = size;
  // The manager keeps the location of every value; it follows the new buffer.
  if (mState) mState->locations[coreIndex(metaLocalIndex(which))] = text;
}

// The last text is only created when missing and so never grows here, whatever size is passed for
// it.
void AM_ParaMan::resizeMetaTexts(const std::int32_t sizes[kMetaTextCount]) {
  for (std::int32_t i = 0; i < kMetaTextCount; ++i)
    makeMetaBuffer(i, std::max(sizes[i], kMetaMinimums[i]), i == kMetaTextCount - 1);
}

const char* AM_ParaMan::metaText(std::int32_t which) const {
  return (which >= 0 && which < kMetaTextCount) ? mMetaTexts[which] : nullptr;
}

// Lists the meters by global index, the numbering that both the reading function and the listener
// use.
void AM_ParaMan::startMeterWatch() {
  std::vector<std::int32_t> meters;
  for (std::int32_t i = 0; i < mCount; ++i)
    if (mRecords[i].valueType == k_meter) meters.push_back(i);
  mMeterWatch.start(meters);
}

void AM_ParaMan::meterWatchStep(std::int32_t frames) {
  if (!mState) return;
  mMeterWatch.step(
      frames,
      [this](std::int32_t index) {
        // A meter with a location is read from there; one without has its value in the state
        // block.
        void* location = mState->locations[index];
        return location ? PA::loadFloat(location) : PA::loadFloat(&mState->values[index]);
      },
      mListener.load(std::memory_order_acquire));
}

// This is the field that corePointer gives as the location of the kCPU row.
void AM_ParaMan::setCpuLoad(float value) { PA::storeFloat(&mCore.cpuLoad, value); }

// Converts the text in place: 1 means Mac Roman and 2 Windows-1252, and for any other number the
// text stays unchanged. The result is always terminated within capacity and may lose characters at
// its end, because one byte can become several.
void AM_ParaMan::convertToUtf8(char* text, std::size_t capacity, std::int32_t codePage) {
  if (!text || capacity == 0) return;
  if (codePage != 1 && codePage != 2) return;
  const auto page =
      codePage == 1 ? AM_Platform::CodePage::MacRoman : AM_Platform::CodePage::Windows1252;
  const std::size_t length = ::strnlen(text, capacity);
  // Built apart from the input, since the longer output would overwrite bytes that have not been
  // read yet.
  std::string result;
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    char32_t codePoint = byte;
    // Bytes below 0x80 are ASCII in both code pages and keep their value.
    if (byte >= 0x80) {
      if (page == AM_Platform::CodePage::Windows1252) {
        if (byte == 0x8D) break;  // read as the end of the text
        // Windows-1252 assigns no character to these bytes, so each becomes a blank.
        if (byte == 0x81 || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
          codePoint = U' ';
        } else if (auto mapped = AM_Platform::codePageToUnicode(page, byte)) {
          codePoint = *mapped;
        }
      } else if (auto mapped = AM_Platform::codePageToUnicode(page, byte)) {
        codePoint = *mapped;
      }
    }
    std::string encoded;
    utf8::append(codePoint, std::back_inserter(encoded));
    // Stops before a character that would not fit whole, with one byte kept for the terminator.
    // With a capacity of 4, "ab" followed by a two-byte character would need 4 bytes where 3 are
    // free, so "ab" remains.
    if (result.size() + encoded.size() > capacity - 1) break;
    result += encoded;
  }
  std::memcpy(text, result.data(), result.size());
  text[result.size()] = 0;
}
