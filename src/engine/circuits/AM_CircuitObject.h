#pragma once
// AM_CircuitObject: the container module of the engine's module tree. A circuit owns a number
// of audio channels and runs its children chunk by chunk in a process order, keeping one
// CircuitEntry per child (one per channel group of a modulator child in a voice-split circuit).
// It adds its own parameters to the engine's table: routing selectors ("CrcR", "CrcR2", ...),
// one bypass switch per bypassable child ("#ENV1", long name "Active #ENV1", switched with a
// crossfade of 0.1854 s) and optionally "CiTr" ("Sync Trigger").
//
// Building and running:
//   auto* circuit = new AM_CircuitObject(engine, "CRC: Circuit", 2, 0);
//   parent->add(circuit);
//   circuit->add(new Env(engine));     // refused (and left to the caller) when it needs more
//                                      // channels than the circuit has
//   ... the engine sizes and assigns the blocks; setupProcessRecord lays out the process list
//   circuit->controlTick(&ownEntry, info);            // once per control period: run list
//   ownEntry.procedure(&offset, &count, &ownEntry, info);   // once per chunk
//
// The root (AM_MainLoopCircuit) and the voice circuit bring their own procedures and reuse the
// bookkeeping here: runModule (parameter copy, in-object steps, publication of modulation
// sources), the bypass crossfade, the run list and the matrix slots.
//
// Units: offsets and counts of a process call in 16-frame units inside a chunk of at most 64
// frames; channel buffers of 64 frames; modulation rows of 16 control values per chunk (one per
// 4 frames); fade times in seconds; parameter-block sizes in bytes.
//
// Thread: construction, add, addRouting and the other set-up operations run on the thread that
// builds the engine. The procedures, runModule, the crossfade and controlTick run on the audio
// thread [audio]. Bypass and routing values are written by the parameter manager on whatever
// thread sets them [any]: routing values are read with atomic loads, and a bypass switch's new
// value is taken over by the audio thread at its next chunk or control tick, which alone changes
// the entries.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ValueNames.h"
#include "CircuitEntry.h"
#include "ParameterInfo.h"

class AM_InObject;
struct AM_ProcessInfo;

// One routing selector of a circuit.
struct RoutingParameter {
  std::int32_t choiceCount = 0;
  const ValueName* valueNames = nullptr;  // choiceCount names, not owned; null until set
  ParameterInfo info;
};

// The circuit's data block: the chunk being processed, in 16-frame units.
struct ChunkPosition {
  std::int32_t count = 0;
  std::int32_t offset = 0;
  void* data = nullptr;  // the bytes after this record (a derived circuit's own data)
};

// A bypass switch. value is the parameter's value location, written by the parameter manager;
// appliedValue is what the audio thread last switched the entry to.
struct BypassSwitch {
  std::int32_t value = 1;        // 1 switched on, 0 bypassed
  std::int32_t entryIndex = -1;  // the switched entry; -1 when it switches none
  std::int32_t appliedValue = 1;
};

// The circuit's parameter block. After the header come the bypass switches, the entries and the
// order array, each 16-byte aligned, then the extension of a derived circuit.
struct CircuitProcessList {
  std::int32_t entryCount = 0;
  std::int32_t activeCount = 0;  // valid positions of the order
  CircuitEntry* entries = nullptr;
  std::int32_t* order = nullptr;  // process order: entry indices
  std::int32_t circuitIndex = -1;
  std::int32_t routingValues[8] = {};
  std::int32_t bypassSwitchCount = 0;
  std::uint8_t runList[64] = {};   // entry indices to run, ended by 255
  std::uint8_t runFlags[64] = {};  // 1: through runModule, 0: called directly
  BypassSwitch* bypassSwitches = nullptr;
  void* extension = nullptr;
};

class AM_CircuitObject : public AM_AudioObject {
 public:
  static constexpr std::int32_t kMaxRoutings = 8;
  static constexpr std::int32_t kRunListSize = 64;
  static constexpr std::uint8_t kRunListEnd = 255;
  // Bytes of the scratch copy runModule makes of a module's parameter block.
  static constexpr std::int32_t kScratchBytes = 8192;
  // The message with which a post-chain object without successor announces itself.
  static constexpr std::int32_t kMsgPostChain = 28;
  // Entry flag: a publication mismatch of the entry's module was reported.
  static constexpr std::uint32_t kEntryMismatchReported = 0x100;

  // name: "ID: Display Name"; channelCount: channels the circuit owns (also its channel need);
  // channelOffset: added to the channels of every child outside voice split.
  AM_CircuitObject(AM_AudioMan* engine, const char* name, std::int32_t channelCount,
                   std::int32_t channelOffset);
  ~AM_CircuitObject() override;

  // Messages 16 (a parameter block, or null for all: the entries using it fetch their
  // procedure again) and 28 (a post-chain object without successor becomes the post chain);
  // then the base handling.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Refuses a child that needs more channels than the circuit owns (logged; the child stays
  // with the caller). In voice split a modulator child gets one data-block copy per channel
  // group; a bypassable child adds a bypass switch.
  void add(AM_AudioObject* child) override;

  std::int32_t getDataBlockSize() override;
  // Header, bypass switches, entries and order, rounded up to 16 bytes.
  std::int32_t getParameterStructSize() override;
  // Every entry without a procedure asks its module again.
  void updateProcessProcedures() override;

  // [any] The circuit's own parameters: routing, bypass switches, Sync Trigger.
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [any] A routing change goes to the engine's routingChanged; a bypass change is taken over
  // by the audio thread.
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;

  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // The buffer set-up: parameter table, process list, entries, bypass switches, run list.
  void setupProcessRecord(AM_ProcessInfo* info) override;
  // [any] Whether the circuit lets a child run (its isModuleActive).
  bool isChildActive(const AM_AudioObject* child) override;

  // [any] Whether the module with that id runs: the parent circuit decides first; id 0 or the
  // circuit's own id answer for the circuit; otherwise the switched-on bit of the module's entry
  // in the process order (false when it has none).
  virtual bool isModuleActive(std::int32_t moduleId);
  virtual void setVoiceSplit(bool on);
  virtual void setSyncTrigger(bool on);
  // Adds a routing parameter (at most 8) and answers its index, or -1 when refused.
  virtual std::int32_t addRouting(std::int32_t choiceCount, const char* name,
                                  std::int32_t defaultValue);
  // names: choiceCount 32-byte names, kept (not copied) for the circuit's life.
  virtual void setRoutingValueNames(std::int32_t index, const ValueName* names);
  // [any] The current value of a routing parameter (0 for an unknown index).
  virtual std::int32_t getRouting(std::int32_t index);
  // Sets the number of valid positions of the process order (at most the entry count).
  virtual void setActiveCount(std::int32_t count);
  // Appends the entry of the named child (anywhere below the circuit) to the process order
  // with the given channels.
  virtual void setModule(const char* name, std::int32_t inputChannel, std::int32_t outputChannel);
  virtual std::int32_t getChannelOffset() const { return mChannelOffset; }
  virtual void setChannelOffset(std::int32_t offset) { mChannelOffset = offset; }
  // [audio] Takes bypass changes and rebuilds the run list; ticks child circuits.
  virtual void controlTick(CircuitEntry* ownEntry, AM_ProcessInfo* info);
  // [audio] Lets the module's in-objects apply themselves to the parameter block; answers the
  // post chain when any changed something, otherwise null.
  virtual AM_InObject* preModule(AM_AudioObject* module, void* parameterBlock, std::uint8_t preStep,
                                 AM_ProcessInfo* info);
  // [audio] Hands the module to every object of the post chain.
  virtual void postModule(AM_AudioObject* module, AM_InObject* postChain, AM_ProcessInfo* info);

  // [audio] Runs one child: parameter copy and in-objects for a module in use, the crossfade or
  // the procedure, publication of its modulation sources, the post chain. A parameter block
  // larger than the scratch area is used in place.
  void runModule(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                 AM_ProcessInfo* info);
  // [audio] Runs every child of the list in the process order, each in the own entry's mode.
  void runChildren(CircuitProcessList& list, std::int32_t* offset, std::int32_t* count,
                   const CircuitEntry& ownEntry, AM_ProcessInfo* info);
  // [audio] The bypass crossfade, run instead of the procedure while the entry is crossfading.
  void crossfade(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                 AM_ProcessInfo* info);
  // [audio] Stores the module's modulation sources as the rows' current values. The check is
  // inline: most children publish nothing, and a call cost more than the check.
  void publishSources(CircuitEntry* entry, AM_ProcessInfo* info, std::int32_t lastControl) {
    const AM_AudioObject* module = entry->module;
    if (module && ((module->typeFlags() & k_typePublishRows) ||
                   (module->modSourceCount() > 0 && module->modSlotCount() > 0)))
      publishSourceRows(entry, info, lastControl);
  }
  // [audio] Takes over bypass switch values changed since the last call.
  void takeBypassChanges(AM_ProcessInfo* info);
  // [audio] The matrix slots of this circuit: applied before the children run, restored after.
  void applyMatrixSlots(AM_ProcessInfo* info, std::int32_t lastControl);
  void restoreMatrixSlots(AM_ProcessInfo* info);
  // [audio] Whether the circuit has matrix slots to apply.
  bool hasMatrixSlots(const AM_ProcessInfo* info) const;

  CircuitProcessList* processList() const {
    return static_cast<CircuitProcessList*>(mParameterStruct);
  }
  ChunkPosition* chunkPosition() const { return static_cast<ChunkPosition*>(mDataBlock); }
  std::int32_t entryCount() const { return mEntryCount; }
  std::int32_t circuitParameterCount() const { return mCircuitParameterCount; }
  std::int32_t routingCount() const { return std::int32_t(mRoutings.size()); }
  std::int32_t bypassSwitchCount() const { return mBypassSwitchCount; }
  bool isVoiceSplit() const { return mVoiceSplit != 0; }
  bool hasSyncTrigger() const { return mSyncTrigger != 0; }
  AM_InObject* postChain() const { return mPostChain; }
  AM_ProcessInfo* renderRecord() const { return mRenderRecord; }

 protected:
  // publishSources' work, for a module with sources or rows to publish.
  void publishSourceRows(CircuitEntry* entry, AM_ProcessInfo* info, std::int32_t lastControl);
  static void circuitProcedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                               AM_ProcessInfo* info);
  void runCircuit(std::int32_t* offset, std::int32_t* count, CircuitEntry* ownEntry,
                  AM_ProcessInfo* info);
  // Stores count and offset in the chunk position the own entry points at.
  void storeChunkPosition(const std::int32_t* offset, const std::int32_t* count,
                          CircuitEntry* ownEntry);
  // Builds the run list from the process order; with tickChildren child circuits are ticked.
  void buildRunList(AM_ProcessInfo* info, bool tickChildren);
  // The bypass transition of one entry to v (0 or 1), at the render record's frame position.
  void switchEntry(CircuitEntry& entry, std::int32_t v, AM_ProcessInfo* info, bool withReset);
  // The child that owns bypass switch b (the b-th bypassable child), or null.
  AM_AudioObject* bypassableChild(std::int32_t b) const;
  ParameterInfo routingRecord(std::int32_t index) const;
  ParameterInfo bypassRecord(std::int32_t b, std::int32_t entryIndex) const;
  static ParameterInfo syncTriggerRecord();
  // Byte offsets of the parts of the parameter block for the present counts.
  struct Layout {
    std::size_t switches;
    std::size_t entries;
    std::size_t order;
    std::size_t extension;
  };
  Layout layout() const;
  // Sets up the entries (voice split or one per child); answers how many were set up.
  std::int32_t setUpVoiceSplitEntries(CircuitProcessList& list, AM_ProcessInfo* info);
  std::int32_t setUpChildEntries(CircuitProcessList& list, AM_ProcessInfo* info);

  std::int32_t mEntryCount = 0;
  std::int32_t mBypassSwitchCount = 0;
  std::int32_t mCircuitParameterCount = 0;
  std::vector<RoutingParameter> mRoutings;
  std::int32_t mChannelOffset = 0;
  ParameterInfo* mParameterTable = nullptr;  // tracked; mTableCount records after set-up
  std::int32_t mTableCount = 0;
  std::int32_t mVoiceSplit = 0;
  AM_ProcessInfo* mRenderRecord = nullptr;
  AM_InObject* mPostChain = nullptr;
  std::uint8_t mSyncTrigger = 0;
};
