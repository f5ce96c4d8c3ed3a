#pragma once
// AM_AudioObject: the base of every module of the engine — the parameter manager, the InterCom
// module, the circuits and every DSP module.
//
// A module is a node of the engine's module tree with a name ("ENV1: Env1": a short module id,
// a colon, a blank and a display name), a module id number, a block of parameters described by
// ParameterInfo records, two memory areas handed out of the engine's one process block (its
// data block, one instance per voice, and its parameter struct), a channel count, the
// modulation sources it offers, and a process procedure that its circuit calls for every chunk.
//
// A subclass constructor sets the counts and ORs its type flags in:
//   class Env : public AM_AudioObject {
//    public:
//     explicit Env(AM_AudioMan* engine) : AM_AudioObject(engine, "ENV1: Env1") {
//       mParameterCount = 4;
//       mModSourceCount = 1;
//       setMessageMask(messageMask() | k_typeModSource | k_typeGateChain);
//     }
//     std::int32_t getDataBlockSize() override { return sizeof(EnvVoice); }
//     std::int32_t getParameterStructSize() override { return sizeof(EnvParams); }
//     std::optional<ParameterInfo> getParameterInfo(std::int32_t k) override { ... }
//     void* getParameterPointer(std::int32_t k) override { ... }
//     void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
//                  AM_ProcessInfo* info) override { ... }
//   };
//   parent->add(new Env(engine));    // the tree owns its nodes
//
// The engine numbers and sizes the tree by broadcasting the numbered messages handled in
// receive (module ids, modulation sources and slots, circuit numbers, descriptions), hands out
// memory with assignBuffers and links the MIDI and gate event chains.
//
// Units: data and parameter sizes in bytes; offsets and counts of a process call in 16-frame
// units; amounts of randomisation in percent.
//
// Thread: construction, the tree operations, the numbered messages and the buffer walk run on
// the thread that builds the engine. The process procedure, reset, isActive and the event
// chains run on the audio thread [audio]. Parameter access (getParameterInfo, getValueNames,
// getParameterPointer, parameterChanged, setParameterComplex, setOwnParameter) is called from
// whichever thread sets or reads a parameter [any]; a module's parameterChanged must be written
// for that.
#include <atomic>
#include <cstdint>
#include <optional>

#include "AM_GateEventChain.h"
#include "AM_MidiEventChain.h"
#include "AM_Object.h"
#include "AM_ValueNames.h"
#include "CircuitEntry.h"
#include "ModSourceName.h"
#include "ParameterInfo.h"

class AM_AudioMan;
class AM_ModuleMethod;
class AM_VoiceBatchStage;
struct AM_ModuleDescription;
struct AM_ProcessInfo;

// A modulation connection of a circuit (its records belong to the circuit layer).
struct AM_ModulationLink;

// A module buffer shared by several modules: released with its last holder.
struct AM_SharedMemoryRecord {
  void* buffer = nullptr;  // zeroed tracked allocation
  std::int32_t size = 0;   // bytes
  AM_AudioObject* owner = nullptr;
  std::int32_t referenceCount = 0;
};

// The sender of message 8 hands its subject and body to the receiving module's
// receiveInterCom through this interface (the InterCom module implements it).
class AM_TextCommandSource {
 public:
  virtual ~AM_TextCommandSource() = default;
  virtual const char* commandSubject() const = 0;
  virtual const char* commandBody() const = 0;
};

// Data of the numbered messages that carry tables; each table comes with its length so that no
// module writes past it.
struct AM_ModSourceTable {  // message 13
  ModSourceName* entries;
  std::int32_t count;
};
struct AM_ModuleDescriptionTable {  // message 10
  AM_ModuleDescription* entries;
  std::int32_t count;
};
struct AM_ModuleTable {  // message 15
  AM_AudioObject** entries;
  std::int32_t count;
};
struct AM_CircuitTable {  // message 27
  std::int32_t* entries;
  std::int32_t count;
};

class AM_AudioObject : public AM_Tree, public AM_MidiEventChain, public AM_GateEventChain {
 public:
  // Type flags, kept in the message mask.
  static constexpr std::uint32_t k_typeAudioObject = 0x2;  // always set
  static constexpr std::uint32_t k_typeCircuit = 0x4;
  static constexpr std::uint32_t k_typeInterCom = 0x8;
  static constexpr std::uint32_t k_typeAudioModule = 0x10;  // split per channel group
  static constexpr std::uint32_t k_typeModSource = 0x20;    // runs only while a source is used
  static constexpr std::uint32_t AM_TYPE_AudioProxy = 0x100;
  static constexpr std::uint32_t k_typeMidiChain = 0x20000;
  static constexpr std::uint32_t k_typeGateChain = 0x40000;
  static constexpr std::uint32_t k_typeBypassable = 0x1000000;
  static constexpr std::uint32_t k_typeAlwaysActive = 0x2000000;
  static constexpr std::uint32_t k_typePublishRows = 0x40000000;

  // Modulation-source indices run from 1 to this (index 0 is "none").
  static constexpr std::int32_t kMaxModSourceIndex = 46;

  // Numbered messages of the engine's set-up (see receive).
  enum Message : std::int32_t {
    kMsgHostGone = 0,
    kMsgUserPointer = 1,
    kMsgTextCommand = 8,
    kMsgDescribe = 10,
    kMsgNumberSources = 11,
    kMsgNumberSlots = 12,
    kMsgNameSources = 13,
    kMsgNumberModules = 14,
    kMsgEnterModuleTable = 15,
    kMsgParameterBroadcast = 16,
    kMsgSetText = 17,
    kMsgSettings = 18,
    kMsgNumberCircuits = 26,
    kMsgEnterCircuitTable = 27,
    kMsgDiagnostics = 32,
    kMsgQuery = 33,
    kMsgSetAlias = 48,
  };

  // name: "ID: Display Name"; null gives "untitled"; at most 31 characters are kept.
  AM_AudioObject(AM_AudioMan* engine, const char* name);
  AM_AudioObject(const AM_AudioObject&) = delete;
  AM_AudioObject& operator=(const AM_AudioObject&) = delete;
  // Frees the text and alias buffers and releases the shared memory record; the tree base then
  // deletes the children and later siblings.
  ~AM_AudioObject() override;

  // The set-up messages (codes in Message); counters are std::int32_t the data points to.
  //  0 host gone; 1 user pointer into data (void**); 8 text command from an
  //  AM_TextCommandSource sender; 10 own description into an AM_ModuleDescriptionTable;
  //  11 first modulation-source index and usage-mask bits; 12 first modulation slot;
  //  13 own source entries into an AM_ModSourceTable; 14 module id; 15 entry in an
  //  AM_ModuleTable; 17 text (128 bytes); 18 32 int32 settings; 26 circuit index (circuits);
  //  27 module id into an AM_CircuitTable; 32 diagnostics; 33 reply; 48 alias text.
  // Other codes are ignored.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // The full name ("ENV1: Env1").
  const char* getName() const override;

  // Appends a child as the last child (warning when its module id text is already used in the
  // tree) and hands it this node's index base.
  virtual void add(AM_AudioObject* child);

  // Bytes of one instance of the module's process data, and of its parameter struct.
  virtual std::int32_t getDataBlockSize() = 0;
  virtual std::int32_t getParameterStructSize() = 0;

  // Samples of latency of this module (when active), its later siblings and, for a circuit,
  // its children.
  virtual std::int32_t getLatency();
  virtual bool usesParameterCopy() { return true; }
  virtual void updateProcessProcedures() {}
  // The minimum revision of the module's parameters; passed on to the first child.
  virtual void setRevision(std::int32_t revision);
  virtual std::int32_t getRevision() const { return mRevision; }
  virtual void instancesChanged() {}
  // A zeroed buffer of at least the given bytes, shared with the modules that adopt the record.
  virtual void* getSharedMemory(std::int32_t bytes);
  virtual void setSharedMemory(AM_SharedMemoryRecord* record);
  AM_SharedMemoryRecord* sharedMemoryRecord() const { return mSharedMemory; }
  // Whether a module id text from a preset names this module: the whole id must match.
  virtual bool matchesModuleId(const char* text) const;

  // [any] Parameter access by local index (0 .. own parameter count - 1).
  virtual std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex);
  // Number of value names, and the view of them.
  virtual std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names);
  // Where the parameter's value lives (i32 for k_int and k_target, f32 for continuous values,
  // bytes for chunks), or null.
  virtual void* getParameterPointer(std::int32_t localIndex);
  // The value at the value location as float; 0 without one.
  virtual float getParameterValue(std::int32_t localIndex);
  // Complex data of a chunk parameter, or null.
  virtual void* getParameterData(std::int32_t localIndex);
  // [any] Called by the parameter manager after a change, on the setter's thread; the module
  // may change the value.
  virtual void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate);
  // [any] Called with the bytes of a chunk parameter the module keeps no location for, or that
  // wants to hear of each change.
  virtual void setParameterComplex(std::int32_t localIndex, const void* data, std::int32_t size);
  // [any] Restores a chunk parameter's default; false when the module leaves that to the
  // caller.
  virtual bool resetChunkToDefault(std::int32_t localIndex) {
    (void)localIndex;
    return false;
  }
  // [any] Set and read an own parameter through the engine (global index = base + local index);
  // with notify the host is told of the change.
  virtual void setOwnParameter(std::int32_t localIndex, float value, bool notify);
  virtual float getOwnParameter(std::int32_t localIndex);
  virtual std::int32_t getParameterBase() const { return mParameterBase; }

  // The module's process procedure; the base answers one that calls process.
  virtual AM_ProcessProc getProcessProc(AM_ProcessInfo* info);
  // [audio] One call per chunk (offset and count in 16-frame units).
  virtual void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                       AM_ProcessInfo* info);
  virtual bool isModulationSource() const { return mModSourceCount > 0; }
  // The module's side of rendering a voice circuit's voices side by side, or null when it renders
  // voice by voice only (AM_VoiceBatchStage).
  virtual AM_VoiceBatchStage* voiceBatchStage() { return nullptr; }
  // [audio] Clears the module's process data (all instances).
  virtual void reset() {}
  // The entry of own source n: the display name, "<display name> <n>" with several sources.
  virtual void getModSourceInfo(std::int32_t n, ModSourceName& entry);
  // An owner block's patch-source list for its AM_TYPE_AudioProxy children: the count and the
  // names (count 32-byte entries); none here.
  virtual std::int32_t getProxyParameterCount() { return 0; }
  virtual const ValueName* getProxyParameterTable() { return nullptr; }

  // The value handed down the tree (group number of the module descriptions).
  virtual void setIndexBase(std::int32_t value, bool intoChildren, bool intoSiblings);
  virtual std::int32_t getIndexBase() const { return mIndexBase; }

  // Number of modulation assignments that target this module's parameters.
  virtual void changeModulationCount(bool add);
  virtual bool isModulated() const;
  // Appends a link to the module's list of the given generation; answers the previous last
  // link, or null for the first link of a generation.
  virtual AM_ModulationLink* registerModulationLink(AM_ModulationLink* link,
                                                    std::int32_t generation);
  AM_ModulationLink* getFirstModulationLink() const { return mFirstLink; }
  AM_ModulationLink* getLastModulationLink() const { return mLastLink; }

  virtual void printDiagnostics(void* data);
  virtual void setTestValue(float* value) { mTestValue = value; }
  virtual void printTestValue();

  // Moves the own parameters that are neither internal nor transient by up to amount percent.
  virtual void randomizeParameters(float amount);

  // Links every module with the chain's type flag behind the tail, in tree order (this node,
  // its children, its later siblings); answers the new tail.
  virtual AM_MidiEventChain* linkMidiEventChain(AM_MidiEventChain* tail);
  virtual AM_GateEventChain* linkGateEventChain(AM_GateEventChain* tail);

  // Hands this node, its subtree and its later siblings their parameter structs and data
  // blocks out of the engine's areas, advancing both cursors; per-voice copies of the
  // children's data follow voice 0's at a fixed stride.
  virtual void assignBuffers(std::uint8_t*& dataCursor, std::uint8_t*& parameterCursor,
                             AM_ProcessInfo* info);
  virtual void setupProcessRecord(AM_ProcessInfo* info) { (void)info; }
  // [host] The engine's sample rate changed (the render record holds the new one) while no block
  // renders: a module sizes here what depends on the rate (nothing here), so that the audio
  // thread never has to. sampleRateChangedTree tells this node, its subtree and its later
  // siblings.
  virtual void sampleRateChanged(AM_ProcessInfo* info) { (void)info; }
  void sampleRateChangedTree(AM_ProcessInfo* info);
  virtual void updateProcessProceduresTree();
  // Stores the instance count and stride (bytes) and copies instance 0 of the data block into
  // the others; passed on to the first child and the later siblings.
  virtual void setInstances(std::int32_t count, std::int32_t strideBytes);

  // Own parameters; with recursive also those of the subtree and the later siblings.
  virtual std::int32_t getParameterCount(bool recursive);
  // Record and value location by index across this node, its subtree and its later siblings.
  // A module that declares a parameter but gives no record fails with an assertion.
  virtual std::optional<ParameterInfo> getParameterInfoInTree(std::int32_t treeIndex);
  // The record with its owning module id and local index filled in.
  virtual bool copyParameterInfoInTree(std::int32_t treeIndex, ParameterInfo& record);
  virtual void* getParameterPointerInTree(std::int32_t treeIndex);
  virtual void setParameterBase(std::int32_t base) { mParameterBase = base; }

  // The data block of a channel group (0: the data block itself), and the parameter struct.
  virtual void* getDataBlock(std::int32_t group);
  virtual void* getParameterStruct() { return mParameterStruct; }
  // [any] Voice v's instance of the data block (what the voice circuit hands the procedure for
  // that voice): the data block + v x the instance stride; null for a voice outside the
  // instances or before the engine handed out the blocks.
  void* getVoiceData(std::int32_t voice) const;

  // [audio] Resets the subtree (children only while this module is active), the later siblings
  // and this module.
  virtual void resetTree();
  virtual void randomizeTree(float amount);
  virtual std::int32_t getModuleId() const { return mModuleId; }

  // [any] Whether the module runs: always when forced active or when it is no modulation-source
  // module, otherwise when one of its sources is in use in the render record's masks.
  virtual bool isActive(const AM_ProcessInfo* info);
  // As isActive, but a parent circuit that switches the module off decides first.
  virtual bool isActiveInCircuit();
  virtual bool isActiveNow() { return isActiveInCircuit(); }
  virtual void setAlwaysActive(bool on);
  // A circuit's answer for one of its children (true: no objection).
  virtual bool isChildActive(const AM_AudioObject* child) {
    (void)child;
    return true;
  }
  // [editor] A text command (InterCom message addressed to the module); true when handled.
  virtual bool receiveInterCom(const char* subject, const char* body);
  // [audio] A value the module answers by name to another module (a trigger source asked for
  // its "Velocity"); false, with the value unchanged, when it has none.
  virtual bool queryNamedValue(const char* name, float& value) {
    (void)name;
    (void)value;
    return false;
  }
  // [any] A numbered command of the editor to the module (the mapper's 2 draws new steps);
  // false when the module has none of that number.
  virtual bool runCommand(std::int32_t code) {
    (void)code;
    return false;
  }
  // [timer] Work a module does off the audio thread, once per step of the engine's timer
  // (nothing here). timerWorkTree runs it for this node, its subtree and its later siblings.
  virtual void timerWork() {}
  void timerWorkTree();

  // The modules that switch on and off together with this one (bypass): their count, and the
  // list in outList (none by default).
  virtual std::int32_t getLinkedModules(AM_AudioObject* const*& outList) {
    outList = nullptr;
    return 0;
  }

  // Script access, on the thread that reads a preset text. `words` are the path words from the
  // module word on. createMethod answers a new method the module offers under the name (the
  // caller owns it), or null; the data operations serve the module's chunk parameters and
  // answer false when the module does not handle the path.
  virtual AM_ModuleMethod* createMethod(const char* name, std::int32_t wordsAfterModule) {
    (void)name;
    (void)wordsAfterModule;
    return nullptr;
  }
  virtual bool getDataByPath(std::int32_t localIndex, const char* const* words,
                             std::int32_t wordCount, float& result) {
    (void)localIndex, (void)words, (void)wordCount, (void)result;
    return false;
  }
  virtual bool setDataByPath(std::int32_t localIndex, const char* const* words,
                             std::int32_t wordCount, float value) {
    (void)localIndex, (void)words, (void)wordCount, (void)value;
    return false;
  }
  virtual bool callDataMethod(std::int32_t localIndex, const char* const* words,
                              std::int32_t wordCount, void* first, void* second, void* third) {
    (void)localIndex, (void)words, (void)wordCount, (void)first, (void)second, (void)third;
    return false;
  }

  virtual std::int32_t getChannelCount() const { return mChannelCount; }
  virtual void setChannels(std::int32_t input, std::int32_t output);
  virtual std::int32_t getInputChannel() const { return mInputChannel; }
  virtual std::int32_t getOutputChannel() const { return mOutputChannel; }
  virtual void setSideChainBuffer(std::int32_t sideChain, float* buffer);

  // Depth-first searches of this node, its subtree and its later siblings.
  AM_AudioObject* findById(std::int32_t moduleId);
  AM_AudioObject* findByFullName(const char* name);
  AM_AudioObject* findByIdText(const char* idText);

  // The size walk: data bytes of this node, its subtree (times the child instance count) and
  // its later siblings; parameter-struct bytes of the same nodes. Each module's size is
  // rounded up to 16 bytes.
  std::int32_t getTreeDataSize();
  std::int32_t getTreeParameterStructSize();

  AM_AudioMan* engine() const { return mEngine; }
  const char* moduleIdText() const { return mIdText; }
  // The name after ": " (or the whole name without a colon).
  const char* displayName() const;
  std::uint32_t typeFlags() const { return messageMask(); }
  bool isCircuit() const { return (messageMask() & k_typeCircuit) != 0; }
  std::int32_t ownParameterCount() const { return mParameterCount; }
  std::int32_t modSourceCount() const { return mModSourceCount; }
  std::int32_t firstModSource() const { return mFirstModSource; }
  std::int32_t modSlotCount() const { return mModSlotCount; }
  std::int32_t firstModSlot() const { return mFirstModSlot; }
  std::uint32_t usageMask(std::int32_t word) const { return mUsageMasks[word & 1]; }
  std::int32_t instanceCount() const { return mInstanceCount; }
  std::int32_t instanceStride() const { return mInstanceStride; }
  std::int32_t childInstanceCount() const { return mChildInstanceCount; }
  std::int32_t channelGroupCount() const { return mChannelGroupCount; }
  // Copies of the data block, one per channel group of a voice-split circuit; set while the
  // tree is built, before the engine sizes the blocks.
  void setChannelGroupCount(std::int32_t groups) { mChannelGroupCount = groups > 0 ? groups : 1; }
  std::int32_t circuitIndex() const { return mCircuitIndex; }
  std::int32_t modulationCount() const { return mModulationCount; }
  std::int32_t latency() const { return mLatency.load(std::memory_order_relaxed); }
  const char* textBuffer() const { return mTextBuffer; }
  const char* aliasBuffer() const { return mAliasBuffer; }
  const std::int32_t* settingsBlock() const { return mSettings; }
  std::uint8_t descriptionByte() const { return mDescriptionByte; }
  void* userPointer() const { return mUserPointer; }
  void setUserPointer(void* pointer) { mUserPointer = pointer; }

 protected:
  // The parent, when it is an audio object.
  AM_AudioObject* parentModule() const;
  // Offers count modulation sources with one modulation row each, so that own source n is
  // written in row firstModSlot() + n (the row the circuit publishes it from) and its index is
  // firstModSource() + n. Before the engine numbers the tree.
  void offerModSources(std::int32_t count) {
    mModSourceCount = count;
    mModSlotCount = count;
  }

  // Samples of latency while active: a module may change it while rendering, and the engine's
  // timer step reads it on its own thread.
  std::atomic<std::int32_t> mLatency{0};
  std::int32_t mLinkGeneration = -1;
  AM_ModulationLink* mFirstLink = nullptr;
  AM_ModulationLink* mLastLink = nullptr;
  float* mTestValue = nullptr;
  AM_AudioMan* mEngine = nullptr;
  char mName[32] = {};
  char mIdText[32] = {};
  std::uint8_t mDescriptionByte = 0;
  char* mTextBuffer = nullptr;  // 128 bytes on first use
  std::int32_t mDataBlockWords = 0;
  std::int32_t mParameterStructWords = 0;
  std::int32_t mChildInstanceCount = 1;
  std::int32_t mInstanceStride = 0;
  std::int32_t mInstanceCount = 1;
  char* mAliasBuffer = nullptr;  // 128 bytes on first use
  std::int32_t mParameterCount = 0;
  std::int32_t mChannelCount = 1;
  std::int32_t mInputChannel = 0;
  std::int32_t mOutputChannel = 0;
  std::int32_t mChannelGroupCount = 1;
  std::int32_t mModSourceCount = 0;
  std::int32_t mFirstModSource = 0;
  std::int32_t mModSlotCount = 0;
  std::int32_t mFirstModSlot = 0;
  std::uint32_t mUsageMasks[2] = {0, 0};
  std::int32_t mParameterBase = 0;
  std::int32_t mModuleId = 0;
  std::int32_t mIndexBase = -1;
  std::int32_t mCircuitIndex = -1;
  std::int32_t mModulationCount = 0;
  std::int32_t mModulatedInside = 0;  // modulation counts of the modules this circuit holds
  std::int32_t mRevision = 0;
  void* mDataBlock = nullptr;
  void* mParameterStruct = nullptr;
  AM_SharedMemoryRecord* mSharedMemory = nullptr;
  std::int32_t mSettings[32] = {};
  void* mUserPointer = nullptr;

 private:
  static void defaultProcessProc(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                                 AM_ProcessInfo* info);
  // Bytes of this module's own data block (rounded, times the channel-group count) and
  // parameter struct (rounded).
  std::int32_t ownDataBytes();
  std::int32_t ownParameterBytes();
  void releaseSharedMemory();
  // The node of this one, its subtree and its later siblings (the order of the tree indices)
  // that owns treeIndex, which becomes that node's local index; null when none does.
  AM_AudioObject* ownerInTree(std::int32_t& treeIndex);
};
