/*
 * Builds, configures and tears down the engine of one plug-in instance. Engaging creates the
 * module tree, lets the tree count and number itself through broadcast messages, lays out one
 * process block from those counts, then loads preferences and state and starts the timer. Each
 * stage reads what earlier ones stored, so their order is fixed. Instances with the same plug-in
 * id share a record, and the first of them fills in its published table and MIDI assignments.
 * Teardown stops the timer before it frees the tree, and the tree before the memory its modules
 * point into.
 */
#include "AM_AudioMan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AM_AudioPrefEnums.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_FreeMemory.h"
#include "AM_InterComObject.h"
#include "AM_MainLoopCircuit.h"
#include "AM_MemoryRecord.h"
#include "AM_MidiPrograms.h"
#include "AM_ParaMan.h"
#include "AM_PluginDefinition.h"
#include "AM_PreferencesAudio.h"
#include "AM_StandAloneParams.h"
#include "AM_StopWatch.h"
#include "CustomParamTable.h"
#include "MidiAssignMap.h"
#include "PresetAdapter.h"
#include "ProductIdentity.h"
#include "ProductMenu.h"

namespace {

// The product name of an engine without identity: it loads no preferences.
constexpr const char* kPlainProductName = "AM_Plugin";
// The core's local parameter whose text loadPreferences empties.
constexpr std::int32_t kCoreTextEmptiedAtStart = 11;

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// --- construction and destruction ---------------------------------------------------------

AM_AudioMan::AM_AudioMan(AM_ObjectHost* host, std::int32_t rootChannelCount)
    : mRootChannelCount(rootChannelCount) {
  setMessageMask(1);
  if (host) {
    mObjectHost = host;
  } else {
    mObjectHost = new AM_ObjectHost(256);
    mObjectHost->setName("AudioHost");
    // Only this flag makes the destructor delete the host; a host passed in by the caller stays
    // the caller's.
    mOwnsHost = true;
  }
  setHost(mObjectHost);
  mLastTickTime = AM_StopWatch::nowNanoseconds();
  AM_STD::debugPrintf("Linux64");
  std::fill_n(mFFT.scratch(), AM_FFT::kScratchFloats, 0.f);
  mFFT.scratch()[0] = 1.f;
}

AM_AudioMan::~AM_AudioMan() {
  // An engine deleted with delete arrives here already shut down; this covers one that is a member
  // or a local and was not shut down by its owner.
  if (!mShutDown.load()) shutdown();
  awaitTimerProcedures();
  delete mStopWatch;
  mStopWatch = nullptr;

  // The modules were given parameter structs and data areas inside mRawBlock, so the tree has to
  // go before the block is freed. The parameter manager and the InterCom module are nodes of this
  // tree, which is why their pointers are only cleared.
  delete mRoot;
  mRoot = nullptr;
  mMainLoop = nullptr;
  mParaMan = nullptr;
  mStateObject = nullptr;
  mInterCom = nullptr;
  if (mModuleDescriptions) AM_TRACKED_FREE(mModuleDescriptions);
  if (mModuleTable) AM_TRACKED_FREE(mModuleTable);
  if (mRawBlock) AM_TRACKED_FREE(mRawBlock);
  mModuleDescriptions = nullptr;
  mModuleTable = nullptr;
  mRawBlock = nullptr;
  mProcessInfo = nullptr;

  if (mCountedInRecord) {
    // Is 1 when the record holds no preferences, matching the logged text. It is read before
    // removeInstance changes the record.
    const std::int32_t hadPreferences = AM_InstanceRecs::preferences(mPluginId) ? 0 : 1;
    // A remaining count of 0 means this was the last instance of the id, and only then are the
    // MIDI programs shared under that id cleared.
    if (AM_InstanceRecs::removeInstance(mPluginId) == 0) {
      AM_STD::debugPrintf("AM_InstanceRecs[ i ].preferences == NULL: %d", hadPreferences);
      AM_MidiPrograms::clear(mPluginId);
    }
    mCountedInRecord = false;
  }
  // Preferences handed in through setAudioPreferences leave the flag false and are not released
  // here.
  if (mPreferencesAcquired) AM_PreferencesAudio::release(mAudioPreferences);
  mAudioPreferences = nullptr;

  for (AM_Object*& shared : mSharedObjects) {
    delete shared;
    shared = nullptr;
  }
  // The engine detaches before its own host is deleted, so the base class destructor, which runs
  // after this body, is not left with a deleted host.
  setHost(nullptr);
  if (mOwnsHost) delete mObjectHost;
  mObjectHost = nullptr;
}

void AM_AudioMan::operator delete(AM_AudioMan* engine, std::destroying_delete_t) {
  // The plain operator new guarantees only the default alignment. A member with a stricter
  // alignment would need the aligned allocation, and the build stops here instead of misplacing
  // it.
  static_assert(alignof(AM_AudioMan) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "engines are allocated with the plain operator new");
  if (!engine) return;
  // The timer stops, and a procedure still running (a step, or the notices it hands on after
  // the step through the product's notifyHost) ends, while every part of the product lives.
  if (!engine->mShutDown.load()) engine->shutdown();
  engine->awaitTimerProcedures();
  // Casting to void* yields the start of the most derived object, the address operator new
  // returned. It must be taken before the destructor runs, because afterwards the object's dynamic
  // type is gone.
  void* whole = dynamic_cast<void*>(engine);
  // With a destroying delete the language does not call the destructor itself, so this explicit
  // call is what destroys the engine.
  engine->~AM_AudioMan();  // virtual: the product's destructor first
  ::operator delete(whole);
  // The engine's buffers are megabytes the allocator would keep for good below the host's later
  // blocks (an optimised host grew by 24 MB over 200 instances): they go back to the system.
  AM_Platform::returnFreeMemory();
}

// Cases that return are finished here, while code 0 and codes that receiveMessage declines go on
// to the base class. Code 0 clears the host pointer only when the departing host is this engine's
// own, so that the destructor does not touch a host that is gone.
void AM_AudioMan::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  switch (code) {
    case 0:
      if (data == mObjectHost) mObjectHost = nullptr;
      break;
    case kMsgModuleReply:
      // Replies count only while describeModules has the flag set; a reply at another time would
      // make mModuleCount disagree with the allocated descriptions.
      if (mCountingReplies) ++mModuleCount;
      return;
    case kMsgMidiMapChanged:
      // Straight to the host, engaged or not: the host re-reads its controller mapping.
      if (AM_HostCallback callback = mHostCallback.load(std::memory_order_acquire))
        callback(kNotifyMidiMapping, 0, mHostUserData.load(std::memory_order_acquire));
      return;
    default:
      if (receiveMessage(sender, code, argument, data)) return;
      break;
  }
  AM_Object::receive(sender, code, argument, data);
}

// --- identity -----------------------------------------------------------------------------

void AM_AudioMan::setPluginID(std::uint32_t pluginId) {
  // A second id moves the instance to the new id's record instead of counting it twice.
  if (mCountedInRecord) {
    // Setting the same id again must leave the shared count alone, since that count decides who is
    // the first and who is the last instance.
    if (pluginId == mPluginId) return;
    AM_InstanceRecs::removeInstance(mPluginId);
    mCountedInRecord = false;
  }
  mPluginId = pluginId;
  // When no record could be taken the flag stays false; the instance count then reads 0 and engage
  // acquires no preferences.
  mCountedInRecord = AM_InstanceRecs::addInstance(pluginId);
  if (const PluginDefinition* row = AM_PluginDefinitions::findById(pluginId)) {
    mProcessDescription.inputBusses = row->inputBusses;
    mProcessDescription.channelsPerBus = row->channelsPerBus;
    mProcessDescription.outputBusses = row->outputBusses;
  } else {
    AM_STD::debugPrintf("ALERT! No plug-in definition for Plug-In ID %X", pluginId);
  }
}

std::optional<AM_InstanceRec> AM_AudioMan::getInstanceRecord() const {
  if (!mCountedInRecord) return std::nullopt;
  return AM_InstanceRecs::find(mPluginId);
}

std::int32_t AM_AudioMan::getInstanceCount() const {
  return mCountedInRecord ? AM_InstanceRecs::instanceCount(mPluginId) : 0;
}

void AM_AudioMan::setHostName(const char* name) {
  if (!name) name = "";
  AM_STD::debugPrintf("Hostname: '%s'", name);
  copyParameterText(mHostName, sizeof mHostName, name);
  // Both tests look at the first four characters of the stored copy, so "Cubase" matches "Cuba".
  // The mode becomes 0x8 | 0x10 = 24, which replaces the default of reporting at every tick.
  if (startsWith(mHostName, "Cuba") || startsWith(mHostName, "Nuen")) {
    AM_STD::debugPrintf("Cubase/Nuendo safe reporting activated");
    mLatencyReportMode.store(kReportAfterReset | kReportAfterTransport);
  }
  if (std::strcmp(mHostName, "Bitwig Studio") == 0) mBitwigFlag = false;
}

void AM_AudioMan::setPluginAPI(const char* api) {
  if (!api) api = "";
  AM_STD::debugPrintf("Plugin API: '%s'", api);
  copyParameterText(mPluginAPI, sizeof mPluginAPI, api);
}

void AM_AudioMan::setParaManOptions(std::int32_t first, std::int32_t second) {
  mParaManOptions[0] = first;
  mParaManOptions[1] = second;
}

void AM_AudioMan::setAudioPreferences(AM_PreferencesAudio* preferences) {
  // The old preferences are released only if this engine acquired them. Clearing the flag next
  // marks the new ones as belonging to the caller.
  if (mPreferencesAcquired) AM_PreferencesAudio::release(mAudioPreferences);
  mPreferencesAcquired = false;
  mAudioPreferences = preferences;
}

// --- engage -------------------------------------------------------------------------------

void AM_AudioMan::lookUpModulationMenu() {
  // Looked up once while engaging: the lookup builds strings, which the audio thread must not.
  mModulationMenu = findModulationMenuEntry("ModulationMenu", mProcessDescription.productName);
}

void AM_AudioMan::createModules() { AM_STD::debugPrintf("void AM_AudioMan::createModules()"); }

void AM_AudioMan::addToMainLoop(AM_AudioObject* object) {
  // The root is made on the first call, so a null object can be passed just to create it. mRoot
  // and mMainLoop point to the same object and must be set together.
  if (!mRoot) {
    auto* root = new AM_MainLoopCircuit(this, mRootChannelCount);
    root->setMessageMask(root->messageMask() | AM_AudioObject::k_typeCircuit |
                         AM_AudioObject::k_typeMidiChain);
    mRoot = root;
    mMainLoop = root;
    mRoot->setHost(mObjectHost);
  }
  if (!object) return;
  mRoot->add(object);
  object->setHost(mObjectHost);
}

void AM_AudioMan::engage() {
  std::lock_guard<std::recursive_mutex> guard(mInstanceLock);
  // The phase leaves kConstructed before anything is built, so a second call, even one made from a
  // hook during engage, cannot build a second tree.
  if (mEngagePhase.load() != kConstructed) {
    AM_STD::debugPrintf("ALERT! AM_AudioMan::engage called again; the instance stays as it is");
    return;
  }
  mEngagePhase.store(kEngaging);

  // A definition row of kind 0 marks an instrument and also switches on modulation sources; a
  // product name without a row leaves the description as the product set it.
  if (const PluginDefinition* row = findPluginDefinitionByName(mProcessDescription.productName)) {
    mProcessDescription.instrument = row->kind == 0 ? 1 : 0;
    if (row->kind == 0) mProcessDescription.hasModSources = true;
  }

  // The parameter manager goes in first: this call also creates the root, and the InterCom and
  // stand-alone modules below are added as the manager's children.
  mParaMan = new AM_ParaMan(this, mParaManOptions[0], mParaManOptions[1], 0);
  addToMainLoop(mParaMan);
  mStateObject = mParaMan;

  mInterCom = new AM_InterComObject(this, AM_InterComObject::kDefaultCapacity,
                                    AM_InterComObject::kDefaultMessageSize);
  mParaMan->add(mInterCom);

  if (mStandAloneHost) mParaMan->add(new AM_StandAloneParams(this, mStandAloneHost));

  // The product's modules must be in the tree before buildProcessRecords, because the counts taken
  // there fix the size of the process block and its areas.
  createModules();
  lookUpModulationMenu();
  buildProcessRecords();
  acquirePreferences();

  // Parameter setup needs the timing record, and with it the parameter structs that
  // buildProcessRecords has just placed in the block.
  mParaMan->setupParameters(mProcessInfo);
  mRoot->updateProcessProceduresTree();
  mRoot->resetTree();

  willLoadPreferences();
  loadPreferences();
  // MIDI learn on the audio thread adds to the map; it must not have to make one there.
  if (mAudioPreferences && !mAudioPreferences->midiAssignMap())
    mAudioPreferences->setMidiAssignMap(std::make_unique<MidiAssignMap>());
  mParaMan->finishSetup();

  // No host buffers exist yet, so every channel starts as null, which stands for not connected.
  for (float*& channel : mProcessInfo->outputs) channel = nullptr;
  for (float*& channel : mProcessInfo->inputs) channel = nullptr;

  mStopWatch = new AM_StopWatch(this, "watch: watch");
  // The instance lock is still held here, so a timer step that fires early finds it taken and is
  // left out instead of seeing a half-engaged engine.
  startTimer();
  mLastTickTime = AM_StopWatch::nowNanoseconds();
  mEngagePhase.store(kEngaged);

  checkParameterNames(mRoot);
}

bool AM_AudioMan::setSampleRate(double rate) {
  if (!isSupportedSampleRate(rate)) {
    AM_STD::debugPrintf("ALERT! sample rate %f refused: the engine renders at %d to %d Hz", rate,
                        std::int32_t(kMinSampleRate), std::int32_t(kMaxSampleRate));
    return false;
  }
  // The rate is stored in the timing record, which exists only once engage has laid out the
  // process block.
  if (!mProcessInfo) {
    AM_STD::debugPrintf("ALERT! sample rate set before engage");
    return false;
  }
  // Rate and period are kept in single and double precision and must change together. At 48000 Hz
  // the period is 1 / 48000, about 0.0000208 seconds.
  mProcessInfo->sampleRate = float(rate);
  mProcessInfo->samplePeriod = float(1.0 / rate);
  mProcessInfo->sampleRateD = rate;
  mProcessInfo->samplePeriodD = 1.0 / rate;
  // The modules are told last, so that they size their memory from a record whose four rate fields
  // already agree.
  if (mRoot) mRoot->sampleRateChangedTree(mProcessInfo);
  return true;
}

void AM_AudioMan::buildProcessRecords() {
  // The steps depend on each other: the counts size the block, the block supplies the module
  // buffers and the timing record, and the tables and event chains are then entered into that
  // record.
  gatherCounts();
  allocateProcessBlock();
  assignModuleBuffers();
  numberModules();
  linkEventChains();
  describeModules();
  initialiseTransport();
  enterCircuitTable();
}

void AM_AudioMan::gatherCounts() {
  // Each broadcast passes a pointer to a running number that the modules advance as they claim
  // theirs. Starting at 1 keeps 0 free, so 10 claimed slots leave a slot count of 11.
  std::int32_t slots = 1;  // slot 0 belongs to nobody
  send(0, AM_AudioObject::kMsgNumberSlots, 0, &slots);
  std::int32_t sources = 1;  // source 0 is "none"
  send(0, AM_AudioObject::kMsgNumberSources, 0, &sources);
  std::int32_t circuits = 0;
  send(0, AM_AudioObject::kMsgNumberCircuits, 0, &circuits);
  mSlotCount = slots;
  mModSourceCount = sources;
  mCircuitCount = circuits;
}

void AM_AudioMan::allocateProcessBlock() {
  // The counts are kept in a member because assignModuleBuffers rebuilds the layout from them;
  // changing them after the allocation would move the computed areas away from the real ones.
  AM_ProcessBlockCounts& counts = mBlockCounts;
  counts.modulationSlots = mSlotCount;
  counts.channelsPerBus = mProcessDescription.channelsPerBus;
  counts.rootChannels = mRootChannelCount;
  counts.matrixSlots = mParaMan ? mParaMan->coreTable().matrixSlotCount() : 0;
  counts.circuits = mCircuitCount;
  counts.parameterBytes = mRoot ? mRoot->getTreeParameterStructSize() : 0;
  counts.dataBytes = mRoot ? mRoot->getTreeDataSize() : 0;
  const std::size_t size = AM_ProcessBlock::blockSize(counts);
  mRawBlock = AM_TRACKED_ALLOC(size);
  // The block begins as zeros, and build then makes the timing record inside it. mProcessInfo and
  // mRenderCarry therefore point into mRawBlock and are not freed separately.
  std::memset(mRawBlock, 0, size);
  mBlockSize = std::int32_t(size);
  const AM_ProcessBlock layout(counts, mRawBlock);
  mProcessInfo = layout.build();
  mRenderCarry = reinterpret_cast<float*>(layout.area(AM_ProcessBlock::kRenderCarry));
  mProcessInfo->modSourceCount = mModSourceCount;
  mProcessInfo->presetVersion = mProcessDescription.versionCode;
  mProcessInfo->setSmoothingMode(2);
}

void AM_AudioMan::assignModuleBuffers() {
  if (!mRoot || !mRawBlock) return;
  const AM_ProcessBlock layout(mBlockCounts, mRawBlock);
  // Two cursors walk through separate areas whose sizes came from getTreeParameterStructSize and
  // getTreeDataSize, so the tree must not grow between counting and this step.
  std::uint8_t* parameterCursor = layout.area(AM_ProcessBlock::kParameters);
  std::uint8_t* dataCursor = layout.area(AM_ProcessBlock::kData);
  mRoot->assignBuffers(dataCursor, parameterCursor, mProcessInfo);
}

void AM_AudioMan::numberModules() {
  // The first broadcast numbers the modules from 0 and leaves their count; the second lets each
  // module enter itself in a table of exactly that size.
  std::int32_t modules = 0;
  send(0, AM_AudioObject::kMsgNumberModules, 0, &modules);
  mModuleTableSize = modules;
  mModuleTable = static_cast<AM_AudioObject**>(
      AM_TRACKED_ALLOC(sizeof(AM_AudioObject*) * std::size_t(modules > 0 ? modules : 1)));
  // At least one entry is allocated, so an empty tree still has a valid table pointer with a count
  // of 0. Zeroing keeps unclaimed ids as null.
  std::memset(mModuleTable, 0, sizeof(AM_AudioObject*) * std::size_t(modules > 0 ? modules : 1));
  AM_ModuleTable table{mModuleTable, modules};
  send(0, AM_AudioObject::kMsgEnterModuleTable, 0, &table);
  if (mProcessInfo) {
    mProcessInfo->moduleTable = mModuleTable;
    mProcessInfo->moduleCount = modules;
  }
}

void AM_AudioMan::linkEventChains() {
  if (!mRoot) return;
  // The engine is itself a link of both chains and serves as their starting point. Its next links
  // are cleared first, then the tree appends behind it, and the first link after the engine
  // becomes the head that the timing record stores.
  setNextMidiLink(nullptr);
  setNextGateLink(nullptr);
  mRoot->linkMidiEventChain(this);
  mRoot->linkGateEventChain(this);
  if (mProcessInfo) {
    mProcessInfo->midiChainHead = nextMidiLink();
    mProcessInfo->gateChainHead = nextGateLink();
  }
}

void AM_AudioMan::describeModules() {
  mModuleCount = 0;
  mCountingReplies = true;
  // The query carries code 25 as its argument, asking every audio object to answer with that code.
  // The answers arrive in receive while send is still running, so the count is complete on the
  // next line.
  send(AM_AudioObject::k_typeAudioObject, AM_AudioObject::kMsgQuery, kMsgModuleReply, nullptr);
  mCountingReplies = false;
  const std::int32_t count = mModuleCount;
  mModuleDescriptions = static_cast<AM_ModuleDescription*>(
      AM_TRACKED_ALLOC(sizeof(AM_ModuleDescription) * std::size_t(count > 0 ? count : 1)));
  // The tracked allocation is raw memory, so each description is constructed in place before the
  // modules fill it in.
  for (std::int32_t i = 0; i < count; ++i) new (&mModuleDescriptions[i]) AM_ModuleDescription;
  AM_ModuleDescriptionTable descriptions{mModuleDescriptions, count};
  send(0, AM_AudioObject::kMsgDescribe, 0, &descriptions);
}

void AM_AudioMan::initialiseTransport() {
  if (!mProcessInfo) return;
  // A usable transport stands in until the host supplies its own: position 0 at 120 beats per
  // minute with four quarters to the bar.
  mProcessInfo->songPosition = 0.0;
  mProcessInfo->barStart = 0.0;
  mProcessInfo->quartersPerBar = 4.f;
  mProcessInfo->tempo = 120.0;
}

void AM_AudioMan::enterCircuitTable() {
  if (!mProcessInfo) return;
  AM_CircuitTable table{mProcessInfo->circuitModuleIds, mProcessInfo->circuitCount};
  send(0, AM_AudioObject::kMsgEnterCircuitTable, 0, &table);
}

void AM_AudioMan::acquirePreferences() {
  // Preferences are stored in the instance record, so an engine that is not counted in one gets
  // none. The plain product name is turned away below for the same result.
  if (!mCountedInRecord) return;
  AM_PreferencesAudio* preferences = nullptr;
  if (std::strcmp(mProcessDescription.productName, kPlainProductName) != 0) {
    // acquire reads the preference file when it makes the product's preferences.
    preferences = AM_PreferencesAudio::acquire(productIdentityOf(mProcessDescription));
  }
  if (!preferences) {
    AM_STD::debugPrintf("AudioMan::engage: No preferences yet?!?");
    return;
  }
  setAudioPreferences(preferences);
  // This has to follow setAudioPreferences, which clears the flag; set earlier, the reference
  // would not be given back by the destructor.
  mPreferencesAcquired = true;
  AM_InstanceRecs::setPreferences(mPluginId, preferences);
}

// --- shutdown -----------------------------------------------------------------------------

void AM_AudioMan::shutdown() {
  // The flag is raised before the lock is requested, so that it is already visible while this
  // thread waits for a running timer step to finish.
  mShutDown.store(true);
  std::lock_guard<std::recursive_mutex> guard(mInstanceLock);
  stopTimer();
  // An assignment learnt on the audio thread waits for the timer's next step to be written;
  // with the timer gone it is written now, or the next start would not know it.
  if (mMidiSettingsRequested.exchange(false, std::memory_order_acq_rel)) saveMidiSettings();
}

// --- preferences --------------------------------------------------------------------------

void AM_AudioMan::loadPreferences() {
  if (std::strcmp(mProcessDescription.productName, kPlainProductName) == 0) return;
  AM_STD::debugPrintf("loadPreferences() - %s", mProcessDescription.productName);

  // Work shared by the whole plug-in id is done by its first instance only. An engine without a
  // record counts 0 and skips it too.
  if (getInstanceCount() == 1) {
    // Without its data folder the instrument still plays; say once, plainly, what is missing
    // and where it was looked for.
    if (!SFindDirectory(AM_STD::kFolderData, 0, mProcessDescription.maker,
                        mProcessDescription.productName, "", AM_STD::kMustExist)) {
      const auto plugin =
          SFindDirectory(AM_STD::kFolderPluginFile, 0, "", "", "", AM_STD::kUnchecked);
      const std::string folder = plugin ? plugin->parent_path().string() : "(unknown)";
      AM_STD::debugPrintf(
          "No data folder: %s.data is neither in %s nor reached through %s.data.lnk there or a "
          "DataPath setting; playing without factory presets, preset library and saved settings.",
          mProcessDescription.productName, folder.c_str(), mProcessDescription.productName);
    }
    createMidiPrograms();
    // The table may outlive the instance that built it, so one already in the record is reused and
    // its published ids stay the same for later instances.
    if (!AM_InstanceRecs::publishedTable(mPluginId)) {
      auto* table = new CustomParamTable(this);
      table->createCrossReference(this);
      AM_InstanceRecs::adoptPublishedTable(mPluginId, table);
    }
    const auto path = mAudioPreferences ? mAudioPreferences->midiAssignFilePath() : std::nullopt;
    AM_STD::debugPrintf("getMidiAssignPath(): '%s'", path ? path->string().c_str() : "");
    if (path && mAudioPreferences) {
      if (!mAudioPreferences->midiAssignMap())
        mAudioPreferences->setMidiAssignMap(std::make_unique<MidiAssignMap>());
      mAudioPreferences->midiAssignMap()->readFile(*path, this);
    }
  }

  if (mAudioPreferences) {
    // The options are shared by the product's instances, but their numbered values live in each
    // engine. Selecting every option's current value again copies those numbers into this one.
    for (std::int32_t i = 0; i < mAudioPreferences->optionCount(); ++i) {
      const AudioPrefEnum* option = mAudioPreferences->option(i);
      if (option) setPreference(option->getKey().c_str(), option->getName().c_str());
    }
  }

  mPublishedTable = AM_InstanceRecs::publishedTable(mPluginId);
  if (mPublishedTable && mParaMan)
    mParaMan->applyPublishedIds(*mPublishedTable);
  else
    AM_STD::debugPrintf("NO CParamTable in INSTANCE REC");

  // The published ids are applied before any state is read. The built-in state comes first, and a
  // default.qvp in the presets folder is then loaded over it.
  reloadState();

  // The user's own default preset overrides the built-in default state.
  if (const auto presets =
          SFindDirectory(AM_STD::kFolderPresets, 0, mProcessDescription.maker,
                         mProcessDescription.productName, "", AM_STD::kMustExist)) {
    const std::filesystem::path defaultPreset = *presets / "default.qvp";
    std::error_code ec;
    if (std::filesystem::exists(defaultPreset, ec) && mParaMan) {
      // The flag is raised only around this load, so that the manager can tell it from a preset
      // the user picks.
      mParaMan->setDefaultPresetFlag(1);
      loadPreset(defaultPreset);
      mParaMan->setDefaultPresetFlag(0);
    }
  }

  // Core row 11 (the preset file name with this product's core layout) starts empty.
  if (mParaMan) {
    const std::int32_t index = mParaMan->coreIndex(kCoreTextEmptiedAtStart);
    const ParameterInfo* info = mParaMan->record(index);
    // The value type is checked because the row is emptied by writing a terminator into a text
    // buffer, which would corrupt a value of another type.
    if (info && info->valueType == k_chunkText) {
      if (auto* text = static_cast<char*>(mParaMan->getValueLocation(index))) text[0] = 0;
    }
  }
}

void AM_AudioMan::setPreference(const char* key, const char* valueName) {
  if (!key) key = "";
  if (!valueName) valueName = "";
  if (mAudioPreferences) {
    for (std::int32_t i = 0; i < mAudioPreferences->optionCount(); ++i) {
      const AudioPrefEnum* option = mAudioPreferences->option(i);
      // Options are searched by exact key. A known key with an unknown value leaves the loop and
      // reaches both log lines below, with nothing changed.
      if (!option || option->getKey() != key) continue;
      const AudioPrefEnum* value = option->findPreferenceValue(valueName);
      if (!value) break;
      mAudioPreferences->setOption(i, value);
      // A negative setting id marks an option without an engine number: it is stored in the shared
      // preferences but is not passed to setPreferenceValue.
      if (value->getSettingId() >= 0) setPreferenceValue(value->getSettingId(), value->index());
      preferenceChanged();
      return;
    }
  }
  AM_STD::debugPrintf(
      "AM_AudioMan::setPreference called but didn't find matching preference value for \"%s\"",
      valueName);
  AM_STD::debugPrintf(
      "AM_AudioMan setPreference called but didn't find matching preference for \"%s\"", key);
}

const AudioPrefEnum* AM_AudioMan::findPreference(const char* key) const {
  if (!mAudioPreferences || !key) return nullptr;
  return mAudioPreferences->findPreference(key);
}

std::int32_t AM_AudioMan::getPreferenceValue(std::int32_t n) const {
  if (n < 0 || n >= kPreferenceValueCount) return 0;
  return mPreferenceValues[n].load(std::memory_order_relaxed);
}

void AM_AudioMan::setPreferenceValue(std::int32_t n, std::int32_t value) {
  if (n < 0 || n >= kPreferenceValueCount) return;
  // The value is stored before the switch acts on it, because setLatencySamples in case 1 reads
  // the preference again to decide on the extra 16 samples.
  mPreferenceValues[n].store(value, std::memory_order_relaxed);
  switch (n) {
    case 0:
      // Only the value 1 acts here; other values leave the option flag as it was.
      if (value == 1) mProcessDescription.optionFlag = 1;
      break;
    case 1:
      // The base latency is added or removed at once.
      setLatencySamples(mLastRequestedLatency.load());
      break;
    case 2:
      for (std::int32_t i = 0; i < getNumParameters(true); ++i) {
        const ParameterInfo* info = getParameterInfo(i, true);
        if (!info) continue;
        AM_AudioObject* module = getModuleById(info->moduleID);
        if (info->publishedIndex != i)
          AM_STD::debugPrintf("WRONG! %d != %d", info->publishedIndex, i);
        AM_STD::debugPrintf("%d: %s:%s:\"%s\"\t\t//%s->%s", i, module ? module->moduleIdText() : "",
                            info->shortName, info->longName, module ? module->getName() : "",
                            info->longName);
      }
      break;
    case 4:
      if (mProcessInfo) mProcessInfo->setSmoothingMode(value);
      break;
    default:
      break;
  }
}

// --- shared objects -----------------------------------------------------------------------

std::int32_t AM_AudioMan::registerSharedObject(AM_Object* object) {
  // 16, one past the last slot, is the failure answer, and the object then remains the caller's. A
  // successful call hands it to the engine, whose destructor deletes it.
  if (!object) return kSharedObjectSlots;
  for (std::int32_t i = 0; i < kSharedObjectSlots; ++i) {
    if (mSharedObjects[i]) continue;
    mSharedObjects[i] = object;
    return i;
  }
  return kSharedObjectSlots;
}

AM_Object* AM_AudioMan::findSharedObject(const char* name) const {
  if (!name) return nullptr;
  for (AM_Object* object : mSharedObjects) {
    // Slots are filled from the front and emptied only at destruction, so the first empty one ends
    // the list.
    if (!object) break;
    if (std::strcmp(object->getName(), name) == 0) return object;
  }
  return nullptr;
}

// --- the parameter-name check -------------------------------------------------------------

void AM_AudioMan::checkParameterNames(AM_AudioObject* object) {
  // The loop covers the siblings on one level and the recursion at its end covers their children.
  // Names are collected afresh for each module, so two modules may use the same parameter name.
  for (AM_AudioObject* node = object; node;
       node = dynamic_cast<AM_AudioObject*>(node->nextSibling())) {
    std::vector<std::string> longNames;
    std::vector<std::string> shortNames;
    const char* moduleName = node->getName();
    auto recorded = [](const std::vector<std::string>& list, const std::string& name) {
      for (const std::string& entry : list)
        if (entry == name) return true;
      return false;
    };
    for (std::int32_t k = 0; k < node->ownParameterCount(); ++k) {
      const auto info = node->getParameterInfo(k);
      if (!info) continue;
      // The name arrays have a fixed size, and the bounded length keeps a name that fills its
      // array without a terminator from being read past the end.
      const std::string longName(info->longName, ::strnlen(info->longName, sizeof info->longName));
      const std::string shortName(info->shortName,
                                  ::strnlen(info->shortName, sizeof info->shortName));
      if (recorded(longNames, longName))
        AM_STD::debugPrintf("ERROR! parameter name %s in module %s is not unique ",
                            longName.c_str(), moduleName);
      else
        longNames.push_back(longName);
      if (recorded(shortNames, shortName)) {
        AM_STD::debugPrintf("ERROR! parameter short name %s in module %s is not unique",
                            shortName.c_str(), moduleName);
        continue;
      }
      shortNames.push_back(shortName);
    }

    if (!node->isCircuit()) {
      auto* parent = dynamic_cast<AM_AudioObject*>(node->parent());
      if (!parent) {
        AM_STD::debugPrintf("ALERT! Object %s is not a circuit and has no parent", moduleName);
      } else {
        // The owner of the parameter block: the object below the nearest circuit.
        AM_AudioObject* owner = node;
        // Climbs until the parent is a circuit. For circuit > A > B the owner of B is A, so B's
        // parameters are expected inside A's struct, and B has to carry the proxy type.
        while (auto* up = dynamic_cast<AM_AudioObject*>(owner->parent())) {
          if (up->isCircuit()) break;
          owner = up;
        }
        if (owner != node && !(node->typeFlags() & AM_AudioObject::AM_TYPE_AudioProxy))
          AM_STD::debugPrintf(
              "ALERT! Object %s has parameter struct in %s but isn't a "
              "AM_TYPE_AudioProxy",
              moduleName, owner->getName());
        const auto* start = static_cast<const std::uint8_t*>(owner->getParameterStruct());
        const std::int32_t size = owner->getParameterStructSize();
        for (std::int32_t k = 0; k < node->ownParameterCount() && start; ++k) {
          // Only continuous parameters that can be modulated are checked for their place in the
          // struct.
          const auto info = node->getParameterInfo(k);
          if (!info || valueKind(info->valueType) != k_float || !(info->flags & k_modTarget))
            continue;
          const auto* at = static_cast<const std::uint8_t*>(node->getParameterPointer(k));
          if (!at) continue;
          // A float takes four bytes, so in a struct of 64 bytes the highest accepted offset is
          // 60, and 61 is logged as beyond it.
          if (at < start)
            AM_STD::debugPrintf("ALERT! Parameter %s:%s points below Param Struct", moduleName,
                                info->longName);
          else if (at - start > std::ptrdiff_t(size) - 4)
            AM_STD::debugPrintf("ALERT! Parameter %s:%s points beyond Param Struct", moduleName,
                                info->longName);
        }
      }
    }
    if (auto* child = dynamic_cast<AM_AudioObject*>(node->firstChild())) checkParameterNames(child);
  }
}

// --- InterCom, MIDI learn, random numbers, preset adapters --------------------------------

void AM_AudioMan::messageToInterCom(const char* addressee, const char* subject, const char* body) {
  if (!mInterCom) {
    AM_STD::debugPrintf("AM_AudioMan::messageToInterCom can't send InterCom is NULL");
    return;
  }
  mInterCom->postMessage(addressee, subject, body);
}

void AM_AudioMan::messageToInterComFromAudio(const char* addressee, const char* subject,
                                             const char* body) {
  if (mInterCom) mInterCom->postMessageFromAudio(addressee, subject, body);
}

std::int32_t AM_AudioMan::startMidiLearn(std::int32_t index) {
  // Old entries are wiped first, so a shorter selection leaves no stale index behind. A negative
  // index then results in an empty list and a count of 0.
  for (auto& entry : mLearnList) entry.store(-1, std::memory_order_relaxed);
  const std::int32_t count = index < 0 ? 0 : 1;
  if (count) mLearnList[0].store(index, std::memory_order_relaxed);
  mLearnCount.store(count, std::memory_order_relaxed);
  return count;
}

void AM_AudioMan::addMidiLearn(std::int32_t index) {
  const std::int32_t count = mLearnCount.load(std::memory_order_relaxed);
  // Eight is the size of mLearnList, so a ninth index is dropped silently, as is a negative one.
  if (index < 0 || count >= 8) return;
  mLearnList[count].store(index, std::memory_order_relaxed);
  mLearnCount.store(count + 1, std::memory_order_relaxed);
}

float AM_AudioMan::randomUnit() {
  // Two multiply-with-carry generators; the shifts are those of the signed states.
  const auto z = std::int32_t(mRandomZ);
  const auto w = std::int32_t(mRandomW);
  // In each generator the low 16 bits are the value to multiply and the high 16 bits are the carry
  // added to the product. Unsigned arithmetic lets the result wrap without undefined behaviour.
  mRandomZ = 36969u * (mRandomZ & 0xFFFFu) + std::uint32_t(z >> 16);
  mRandomW = 18000u * (mRandomW & 0xFFFFu) + std::uint32_t(w >> 16);
  // The low 23 bits become the fraction of a float whose exponent gives a number from 1 up to just
  // under 2, and subtracting 1 moves it to [0, 1). From the starting seeds the first fraction is
  // 0x6D45A2, which yields about 0.8537.
  const std::uint32_t bits = 0x3F800000u | (((mRandomZ << 16) + mRandomW) & 0x7FFFFFu);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value - 1.f;
}

std::int32_t AM_AudioMan::addPresetAdapter(PresetAdapter* adapter) {
  if (!adapter) return -1;
  for (std::int32_t i = 0; i < kMaxPresetAdapters; ++i) {
    // The first free place is taken, so findPresetAdapter meets adapters in the order they were
    // added, and the earlier of two with the same name wins.
    if (mPresetAdapters[i]) continue;
    mPresetAdapters[i] = adapter;
    return i;
  }
  return -1;
}

PresetAdapter* AM_AudioMan::findPresetAdapter(const char* productName) const {
  if (!productName) return nullptr;
  for (PresetAdapter* adapter : mPresetAdapters)
    if (adapter && std::strcmp(adapter->name(), productName) == 0) return adapter;
  return nullptr;
}
