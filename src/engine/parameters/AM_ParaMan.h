#pragma once
// AM_ParaMan: the engine's parameter manager, one per engine, and itself the module
// "PCore: Core" — the first child of the root circuit, whose own parameters are the engine's
// core settings (AM_CoreParameterTable).
//
// At set-up it collects the ParameterInfo records of every module of the tree into one array
// indexed by global index (module-tree order, each module's parameters contiguous from its
// parameter base), gives automatable parameters their published indices (ordered by revision,
// so that parameters of later revisions never move older ones), learns where each value lives,
// builds the modulation-source names and sets every parameter to its default. From then on it is
// the one place where values are set, read, locked and reported:
//
//   paraMan->setupParameters(info);                  // once, after the module tree exists
//   paraMan->setParam(index, 100.f, 44100.f, false); // any thread: starts a 50-step ramp
//   paraMan->getParamValue(index, false);            // the ramp's target
//   procedure(&offset, &count, &entry, info);        // [audio] the per-block step
//
// It also writes and reads the preset/state text that presets and host projects hold
// (createSetting, getState, setState; AM_ParaManStateWriter.cpp and AM_ParaManStateReader.cpp)
// and its compact binary snapshot (AM_ParaManBinaryState.cpp).
//
// Its state block (values, value locations, ramps, XY targets, written lists) lives in its data
// block, which the engine hands out with the other modules' blocks; it is laid out by
// setupParameters and nothing is allocated after that on the audio thread.
//
// Concurrency: setParam and the complex setter run on any thread (host automation, editor, MIDI,
// preset loading); the per-block step on the audio thread. Smoothed parameters hand their new
// targets over through AM_RampHandover (lock-free); values and value locations are read and
// written with atomic loads and stores (AM_ParameterAccess). The ramps themselves belong to the
// audio thread. Source-usage bookkeeping, which only setters change, is serialised by a lock that
// setters only try: a recount that finds it taken is left to the thread holding it.
//
// Units: values in the parameters' own units; sample rates in Hz; meter periods in frames.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ComplexUpdateQueue.h"
#include "AM_CoreParameterTable.h"
#include "AM_MeterWatch.h"
#include "AM_ParameterNameIndex.h"
#include "AM_RampHandover.h"
#include "AM_ValueNames.h"
#include "ModSourceName.h"
#include "ParameterInfo.h"

struct AM_ProcessInfo;
class AM_ParaMan;
class CustomParamTable;

// The line procedure of AM_ParaMan::createSetting: receives each NUL-terminated piece of the
// state text in writing order, with the caller's user value.
using inParamReportProc = void (*)(AM_ParaMan* manager, const char* piece, void* user);

// A text under construction for appendSettingLine: pieces are appended after length, never past
// capacity (the NUL included); a piece that does not fit sets overflow and is left out.
struct AM_SettingText {
  char* text = nullptr;
  std::size_t capacity = 0;
  std::size_t length = 0;
  bool overflow = false;
};

// Line procedures: measureSettingLine adds each piece's length to the std::int32_t the user
// value points to; appendSettingLine appends each piece to the AM_SettingText it points to.
void measureSettingLine(AM_ParaMan* manager, const char* piece, void* user);
void appendSettingLine(AM_ParaMan* manager, const char* piece, void* user);

// Finds a value of the meta block at the head of a preset text: after "@Meta" (or, when absent,
// "@meta") the first occurrence of the key, then, past blanks and control characters, a quoted
// value that ends at the next quote not escaped by a backslash. Answers the value's length and
// offset in text[0, length), or 0 with offset 0.
std::int32_t findMetaValue(const char* key, const char* text, std::size_t length,
                           std::int32_t& outOffset);
class ParamKeyWords;

// The parameter interface of the engine's state object: the public set entry and the complex
// setter.
class AM_ParameterInterface : public AM_AudioObject {
 public:
  using AM_AudioObject::AM_AudioObject;

  // [any] Sets a parameter by global index (see AM_ParaMan::setParam).
  virtual void setParameter(std::int32_t index, float value, float sampleRate, bool immediate) = 0;
  // [any] Sets the bytes of a data-chunk parameter.
  virtual void setParameterValueComplex(std::int32_t index, const void* data,
                                        std::int32_t size) = 0;

  std::int32_t getDataBlockSize() override = 0;
  std::int32_t getParameterStructSize() override = 0;
};

class AM_ParaMan : public AM_ParameterInterface {
 public:
  static constexpr std::int32_t kRampSteps = 50;
  static constexpr std::int32_t kSourceCounters = 64;
  static constexpr std::int32_t kMaxSources = 64;
  static constexpr std::int32_t kUsedForGood = 255;
  static constexpr std::int32_t kMessagePresetVersion = 98;
  static constexpr std::int32_t kMetaTextCount = 7;

  // One XY assignment: target parameter (global index, -1 none), the down and up scales in
  // percent (the values of the core's "MR" and "ML" rows) and the offset applied last.
  struct XYTarget {
    std::int32_t parameter = -1;
    float down = 0.f;
    float up = 0.f;
    float offset = 0.f;
  };

  // Builds the module "PCore: Core" with the XY axis count (at most 8), targets per axis and
  // matrix slot count; logs "Starting REVISION 12001".
  AM_ParaMan(AM_AudioMan* engine, std::int32_t xyAxes, std::int32_t targetsPerAxis,
             std::int32_t matrixSlots);
  ~AM_ParaMan() override;

  // Message 98: the preset version of another manager, taken silently.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

  // The state block: its size follows from the tree's parameter count, counted on the first
  // call (the tree must be complete by then).
  std::int32_t getDataBlockSize() override;
  std::int32_t getParameterStructSize() override { return 0; }

  // [any] The core rows (by value: no shared scratch record).
  std::optional<ParameterInfo> getParameterInfo(std::int32_t localIndex) override;
  std::int32_t getValueNames(std::int32_t localIndex, ValueNameView& names) override;
  void* getParameterPointer(std::int32_t localIndex) override;
  // [editor] "Levels" (16 bytes of level codes; sets the engine's level hold counter) and
  // "updCplx" (the next queued index as i32, 0 when none); other rows log and answer null.
  void* getParameterData(std::int32_t localIndex) override;
  void parameterChanged(std::int32_t& localIndex, float& value, float& sampleRate) override;
  AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override;
  // [editor] "lock Parameter" / "unlock Parameter" with a global index in the body.
  bool receiveInterCom(const char* subject, const char* body) override;

  void setParameter(std::int32_t index, float value, float sampleRate, bool immediate) override {
    setParam(index, value, sampleRate, immediate);
  }
  // [any] Copies data into a chunk parameter's value location (text chunks by length, at most
  // maxValue - 1 characters); refuses oversized data with a log.
  void setParameterValueComplex(std::int32_t index, const void* data, std::int32_t size) override;

  // [any] Sets a parameter: range check, integer rounding, smoothing over 50 blocks unless
  // immediate, the owning module's reaction. The sample rate is handed to the module.
  void setParam(std::int32_t index, float value, float sampleRate, bool immediate);
  // [any] The value by global (or, with published, published) index: a smoothed parameter's
  // target, a meter's or an integer's value at its location, otherwise the manager's value.
  float getParamValue(std::int32_t index, bool published) const;
  // [any] The value names of a parameter by global index.
  std::int32_t getParameterValueNames(std::int32_t index, ValueNameView& names) const;
  // [any] Value location by global index; setValueLocation only while setting up.
  void* getValueLocation(std::int32_t index) const;
  void setValueLocation(std::int32_t index, void* location);
  // [any] Queues a chunk parameter changed from outside for the editor ("updCplx").
  void queueComplexUpdate(std::int32_t index) { mComplexQueue.push(index); }

  // Once, on the creating thread, after the module tree exists and the engine assigned the data
  // blocks.
  void setupParameters(AM_ProcessInfo* info);

  // [any] "PFile" becomes "initialize.qvp".
  void resetPresetName();
  // Once, the last step of the set-up (engage runs it after the preferences and the default
  // state): the current patch is "initialize" (the file name "initialize.qvp", the built-in
  // default's), what a new instance is called until a state is restored whatever the default
  // state or the user's "default.qvp" said, and the state revision becomes
  // kInitialStateRevision.
  void finishSetup();
  static constexpr std::int32_t kInitialStateRevision = 6001;
  // [any] The revision of the state the manager holds: the one of the last whole state read
  // (12001 for a text without a "Rev" line), kInitialStateRevision for a new instance's patch.
  std::int32_t stateRevision() const { return mStateRevision.load(std::memory_order_acquire); }
  // [any] XY assignments.
  void clearXYAssignments();
  void assignXYTarget(std::int32_t axis, std::int32_t slot, std::int32_t parameter);
  XYTarget xyTarget(std::int32_t axis, std::int32_t slot) const;
  // [any] Writes the manager's value of every modulation target to its location where they
  // differ, with a log line per change.
  void refreshModulationTargets();

  // [any] Source usage (sources 1 to 64). A selector set on any thread asks for a recount that
  // never waits: when another thread holds the bookkeeping, that thread does the recount before
  // it lets go (the audio thread only tries).
  void markSourceUsed(std::int32_t source);
  void changeSourceUsage(std::int32_t source, bool add);
  void recountSourceUsage(bool withResets);
  std::int32_t sourceUsageCounter(std::int32_t source) const;
  // Tests only: holds the bookkeeping, as another thread's use of it would.
  std::unique_lock<std::mutex> lockSourceUsageForTesting() {
    return std::unique_lock<std::mutex>(mUsageLock);
  }

  // [any] Published indices: published index -> global index, and the count.
  const std::int32_t* publishedIdTable() const;
  std::int32_t automatableCount() const { return mAutomatableCount; }

  // On the thread that writes a state: appends a chunk record for every stored data chunk the
  // writer marked (k_written), clearing the mark; a chunk without data gets a record of zero
  // bytes, so that the records keep the indices of the chunk lines.
  void collectChunks(std::vector<std::uint8_t>& buffer);

  // On the thread that reads a state: the preset version behind "#Vers="; when not silent and
  // changed, other objects hear of it through message 98.
  void setPresetVersion(std::int32_t version, bool silent);
  std::int32_t presetVersion() const { return mPresetVersion; }

  // On the thread that reads or writes a state (they remember their last hit): module index by
  // display name ("Current", "Selected", exact, then ignoring blanks and underscores), or -1;
  // parameter by long name inside a module's range, or -1.
  std::int32_t findModule(const char* name);
  std::int32_t findParameter(std::int32_t moduleIndex, const char* name);
  std::int32_t currentModule() const { return mCurrentModule; }
  void setCurrentModule(std::int32_t module) { mCurrentModule = module; }
  std::int32_t selectedModule() const { return mCore.selectedModule; }

  // On the thread that reads a state: the keyword manager the scripts of preset texts compile
  // against (owned, made with the manager), and the reader's position in the text it reads
  // (the script keywords read and move it).
  ParamKeyWords& keyWords() { return *mKeyWords; }
  // On the thread that reads a state: a parameter that a script of the text sets counts as
  // named by the text (it loses its k_written mark).
  void clearWrittenMark(std::int32_t index);
  std::int32_t readerPosition() const { return mReaderPosition; }
  void setReaderPosition(std::int32_t position) { mReaderPosition = position; }

  // On the thread that reads a state: grows the meta text buffers ("MetaA", "MetaD", "MetaH",
  // "MetaCat", "MetaF", "MetaCha", "MetaB") to at least the given sizes (minimums 128, 512, 512,
  // 512, 512, 512, 128); the last is only made when missing. Value locations follow the new
  // buffers.
  void resizeMetaTexts(const std::int32_t sizes[kMetaTextCount]);
  const char* metaText(std::int32_t which) const;

  // The meter watch: meters reported to the listener once per period. Started on the creating
  // thread; the period and listener are set by the host wrapper before rendering.
  void startMeterWatch();
  // [audio] Called with the frame count of every rendered block.
  void meterWatchStep(std::int32_t frames);
  void setMeterWatchPeriod(std::int32_t frames) { mMeterWatch.setPeriod(frames); }
  void setParameterChangeListener(AM_ParameterChangeListener* listener) {
    mListener.store(listener, std::memory_order_release);
  }
  const AM_MeterWatch& meterWatch() const { return mMeterWatch; }

  // [any] The "CPU" meter's value.
  void setCpuLoad(float value);

  // --- the preset/state text ---
  // Message codes around taking and reading a state, and of a module preset text (data: the
  // NUL-terminated text, argument: the module id).
  static constexpr std::int32_t kMessageStateTaken = 88;
  static constexpr std::int32_t kMessageStateRead = 89;
  static constexpr std::int32_t kMessageModulePreset = 91;
  // Nesting levels of setState (a script or an adapter may read a state inside a state).
  static constexpr std::int32_t kStateLevels = 8;

  // [host] Writes the whole state text through the line procedure (AM_ParaMan::createSetting).
  // Marks every data chunk it gives a line with k_written, and only those.
  void createSetting(inParamReportProc proc, void* user);
  // [host] The state text in the manager's buffer (valid until the next getState or
  // getBinaryState), optionally behind a first line. outSize covers the text, its terminator
  // and padding; flag is passed through by the engine and does not change the text.
  const char* getState(std::int32_t& outSize, std::int32_t flag, const char* firstLine);
  // [host] Reads a state text: mode 0 a preset or the default state, 1 a host project (also
  // reads "#lock" lines, locked and per-instance parameters), 2 a module preset of the module
  // "SelMod" names. Nothing past length is read, nor past a NUL before it.
  void setState(const char* text, std::size_t length, std::int32_t mode);
  // [host] A compact snapshot of the stored values in the state buffer (taken after a getState,
  // which sizes the buffer; null with outSize 0 before). Valid until the next use of the buffer.
  const std::uint8_t* getBinaryState(std::int32_t& outSize);
  // [host] Applies a snapshot of the same engine layout; nothing past length is read.
  void setBinaryState(const void* snapshot, std::size_t length);
  // [host] Published indices and labels from the published parameter table.
  void applyPublishedIds(const CustomParamTable& table);
  // [host] Whether the reader obeys its "!" debug-switch lines (off after construction).
  void allowSwitchLines(bool on) { mSwitchLinesAllowed = on; }

  // While a state is read every set is immediate and "PFile" does not notify the host. Nested
  // loads count.
  void beginStateLoad() { mStateLoads.fetch_add(1, std::memory_order_acq_rel); }
  void endStateLoad() { mStateLoads.fetch_sub(1, std::memory_order_acq_rel); }
  bool isLoadingState() const { return mStateLoads.load(std::memory_order_acquire) > 0; }
  // [host] 1 while the engine loads the user's "default.qvp", else 0.
  void setDefaultPresetFlag(std::int32_t flag) {
    mDefaultPresetFlag.store(flag, std::memory_order_release);
  }
  std::int32_t defaultPresetFlag() const {
    return mDefaultPresetFlag.load(std::memory_order_acquire);
  }
  // [any] The next block drops every running ramp, landing each on its target; until then sets
  // are immediate.
  void dropAllRamps() { mDropRamps.store(true, std::memory_order_release); }

  // Converts text whose upper half is Mac OS Roman (code page 1) or Windows-1252 (2) to UTF-8 in
  // place, dropping characters from the end until it fits capacity (with its NUL). Other code
  // pages leave the text as it is.
  static void convertToUtf8(char* text, std::size_t capacity, std::int32_t codePage);

  // [audio] The per-block step: takes posted targets, refreshes modulation targets when
  // assignments changed, advances the ramps, writes the values, applies the XY axes.
  void processBlock();
  // [audio] Ramps running now.
  std::int32_t runningRampCount() const;

  // [any] Records and counts (records change only while setting up, and the lock flag).
  std::int32_t parameterCount() const { return mCount; }
  std::int32_t smoothedCount() const;
  std::int32_t modTargetCount() const;
  const ParameterInfo* record(std::int32_t index) const;
  // For the product's adjustParameters while set-up runs.
  ParameterInfo* editableRecord(std::int32_t index);
  // Modulation sources (entry 0 "none") and list sources.
  std::int32_t modSourceCount() const { return mSourceCount; }
  const ModSourceName* modSourceNames() const { return mSourceNames; }
  std::int32_t listSourceCount() const { return mListSourceCount; }
  const AM_CoreParameterTable& coreTable() const { return mTable; }
  // The records by short name (and alias), built at the end of set-up.
  const AM_ParameterNameIndex& nameIndex() const { return mNameIndex; }
  // Global index of a core row (the manager's base plus the local index).
  std::int32_t coreIndex(std::int32_t localIndex) const { return mParameterBase + localIndex; }
  const char* pluginApiName() const { return mApiName[0].text; }
  const std::vector<ValueName>& controlNames() const { return mControlNames; }

 private:
  struct RampSlot;
  struct StateBlock;
  class StateWriter;
  class StateReader;

  // Values the core keeps in the manager.
  struct CoreValues {
    float axes[AM_CoreParameterTable::kMaxAxes] = {};
    std::int32_t selectedModule = 0;
    std::int32_t patchFormat = 1;
    std::int32_t patchCompression = 0;
    std::int32_t patchNamed = 0;
    char patchFolder[512] = {};
    char patchFile[128] = "initialize.qvp";
    char guiFile[256] = {};
    std::int32_t guiScale = 0;
    float ledColour = 0.f;
    std::int32_t page = 0;
    std::int32_t midiLearn = 0;
    std::int32_t midiType = 0;
    std::int32_t midiLearnCommand[2] = {};  // parameter index, command
    std::int32_t pagesOn = 0;
    std::int32_t guiOpens = 0;
    float cpuLoad = 0.f;
    std::int32_t doNotSaveInstance = 0;
    float outDated = 0.f;
    char displayFolder[512] = {};
    std::int32_t controlA = 2;
    std::int32_t controlB = 11;
  };

  static void processProc(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                          AM_ProcessInfo* info);

  // Size and layout of the state block for n parameters.
  static std::size_t stateBlockBytes(std::int32_t n, std::int32_t axes, std::int32_t targets);
  StateBlock* layOutState(void* memory, std::int32_t n);
  AM_AudioObject* treeRoot();
  void collectRecords();
  void buildSourceNames();
  void assignPublishedIndices();
  void applyCoreStart();
  void* corePointer(const AM_CoreParameterTable::Row& row, std::int32_t localIndex);
  // Stores a value at a location: i32 floor(v + 0.5) for k_int and k_target, f32 otherwise,
  // and counts the change in the render record (AM_ProcessInfo::noteParameterChange).
  void storeValue(void* location, std::uint32_t valueType, float value);
  void noteChange();
  void notifyOwner(std::int32_t index, float value, float sampleRate);
  void recountAfterSelectorChange(std::int32_t index);
  // Audio-thread parts of the per-block step.
  void takePostedTargets();
  void advanceRamps();
  void applyAxes();
  void removeQueuedRamp(std::int32_t slot);
  float shortestDistance(const ParameterInfo& rec, float from, float to) const;
  void refreshModulationTargetsQuietly();
  float axisValueForAssign(std::int32_t axis) const;
  // Source-usage helpers; the caller holds mUsageLock.
  void setUsageBit(std::int32_t source, bool on);
  void changeSourceUsageLocked(std::int32_t source, bool add);
  void recountSourceUsageLocked(bool withResets);
  // Asks for a recount and does it when the bookkeeping is free; never waits.
  void requestUsageRecount();
  // Does the recounts asked for meanwhile, while the bookkeeping is free; never waits. Every
  // user of mUsageLock calls it after letting go.
  void runRequestedRecounts();
  void makeMetaBuffer(std::int32_t which, std::int32_t size, bool onlyWhenMissing);
  std::int32_t metaLocalIndex(std::int32_t which) const;

  AM_CoreParameterTable mTable;
  CoreValues mCore;
  char* mMetaTexts[kMetaTextCount] = {};
  std::int32_t mMetaSizes[kMetaTextCount] = {};
  std::vector<char*> mRetiredMetaTexts;  // outgrown meta buffers, freed with the manager
  ValueName mApiName[1] = {};
  std::vector<ValueName> mControlNames;
  std::uint8_t mLevelCodes[16] = {};
  std::int32_t mLastPoppedComplex = 0;

  AM_ProcessInfo* mProcessInfo = nullptr;
  StateBlock* mState = nullptr;
  std::int32_t mCount = 0;             // parameters of the whole tree
  std::int32_t mCountedForSize = -1;   // the count the state block was sized for
  ParameterInfo* mRecords = nullptr;   // tracked, mCount records
  AM_AudioObject** mOwners = nullptr;  // tracked, module of each parameter
  std::int32_t mAutomatableCount = 0;
  AM_ParameterNameIndex mNameIndex;

  ModSourceName* mSourceNames = nullptr;  // tracked, mSourceCount entries
  std::int32_t mSourceCount = 0;
  ModSourceName* mListSourceNames = nullptr;  // tracked, mListSourceCount entries
  std::int32_t mListSourceCount = 0;

  mutable std::mutex mUsageLock;
  std::atomic<bool> mUsageRecountRequested{false};
  std::int32_t mUsageCounters[kSourceCounters] = {};

  AM_ComplexUpdateQueue mComplexQueue;
  AM_MeterWatch mMeterWatch;
  std::atomic<AM_ParameterChangeListener*> mListener{nullptr};

  std::int32_t mPresetVersion = 0;
  std::atomic<std::int32_t> mStateRevision{0};
  std::int32_t mCurrentModule = -1;
  std::int32_t mLastModuleHit = 0;
  std::int32_t mLastParameterHit = 0;
  std::atomic<std::int32_t> mStateLoads{0};
  std::atomic<std::int32_t> mDefaultPresetFlag{0};
  std::atomic<bool> mDropRamps{false};

  // The state text: the text buffer of getState and getBinaryState (tracked, only grows), the
  // chunk records of the last state taken, the binary size of a writer pass, and per reader
  // level the unpacked binary section.
  char* mStateText = nullptr;
  std::size_t mStateTextSize = 0;
  std::vector<std::uint8_t> mChunkBlock;
  std::int32_t mBinarySize = 0;
  std::vector<std::uint8_t> mLevelBuffers[kStateLevels];
  std::atomic<std::int32_t> mStateLevel{-1};
  std::int32_t mReaderPosition = 0;
  StateReader* mActiveReader = nullptr;  // the innermost setState running, on its thread
  bool mSwitchLinesAllowed = false;
  std::unique_ptr<ParamKeyWords> mKeyWords;
};
