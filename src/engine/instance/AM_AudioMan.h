#pragma once
// AM_AudioMan: the engine of one plug-in instance, the one object through which a host wrapper
// (and through its view interface the editor) reaches the sound engine. It owns the parameter
// manager, the module tree under the root circuit "main: Main Output", the InterCom module
// "iCom", one aligned process block with the timing record AM_ProcessInfo and every process
// buffer, the process description, a stop watch and a 50 ms timer.
//
// A wrapper drives an instance in this order:
//   auto* engine = new Product(pluginId);   // a subclass: setPluginID, identity, createModules
//   engine->setHostName(name);              // (VST2 first sets the render mode)
//   engine->setPluginAPI("VST3");
//   engine->engage();                       // builds the graph, starts the timer
//   engine->setHostCallback(callback, user);
//   ... render, parameters, state ...
//   engine->shutdown();                     // stops the timer
//   delete engine;
// The editor's view manager builds a plain engine of its own (own object host, 2 channels) and
// engages it without identity: no instance record, no preferences, no modules of a product.
//
// Instances of one plug-in id share an instance record (AM_InstanceRecs): the instance count,
// the published-parameter table and the product's audio preferences (AM_PreferencesAudio).
//
// Host notification: the callback gets (type, value, user data): 1 a parameter changed inside
// the engine (internal index), 2 a MIDI program change loaded another preset, 3 the latency
// changed (only from the timer step), 8 the MIDI-controller assignments changed. notifyHost is
// silent until engage has finished. The notices of a timer step reach the callback after the
// step has released the instance lock, on the timer thread.
//
// The timer: engage starts a 50 ms timer on AM_Platform::timerService() (on Linux one
// process-wide timer thread); its step reports latency changes, polls the module tree's latency
// and runs the render watchdog, then the audio thread's queued log lines are written and its
// InterCom messages moved into the ring. The step holds the instance lock; wrappers that want
// their non-audio entry points serialised with it hold lockInstance() around them. A step that
// finds the lock taken by another thread is left out (the next one follows 50 ms later). The
// queues are emptied after the step, outside the instance lock, so the editor may call into the
// engine while it holds the InterCom ring lock.
//
// The engine does not keep parameter values itself: the parameter manager owns records and
// values; the engine adds the two numberings (internal index, or host-automatable index with
// the automatable flag), rounding of integer values, lookups by module and parameter name with
// their aliases, value names, and the product's set-up calls (AM_AudioManParameters.cpp).
//
// Units: latencies in samples; times in nanoseconds; the tick hook gets milliseconds.
// Thread: construction, identity setters, engage, shutdown and destruction run on the thread
// that creates the instance [host]. The timer step runs on the timer thread [timer], serialised
// with the instance lock. setParameterValue, getParameterValue, the normalised and complex
// setters, notifyHost and setLatencySamples are [any] and take no lock. Lookups are [any]
// after engage. The product set-up calls run during engage only.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ControllerLayout.h"
#include "AM_FFT.h"
#include "AM_GateEventChain.h"
#include "AM_IParameterProvider.h"
#include "AM_InstanceRecs.h"
#include "AM_MidiEventBuffer.h"
#include "AM_MidiEventChain.h"
#include "AM_ModuleDescription.h"
#include "AM_MultiChannelRenderer.h"
#include "AM_Object.h"
#include "AM_ProcessBlock.h"
#include "AM_ProcessInfo.h"
#include "AM_SampleDelay.h"
#include "MidiAssignMap.h"
#include "ProcessDescription.h"

class AM_InterComObject;
class AM_MainLoopCircuit;
class AM_ObjectHost;
class AM_ParaMan;
struct ProductMenu;
class AM_ParameterInterface;
class AM_StandAloneHost;
class AM_StopWatch;
class AudioPrefEnum;
class CustomParamTable;
class PresetAdapter;
class AM_PreferencesAudio;
struct MidiProgramEntry;
namespace AM_Platform {
class TimerService;
}

// The wrapper's notification function: type 1 a parameter changed (value = internal index),
// 2 a MIDI program loaded another preset, 3 the latency changed (value = samples), 8 the
// MIDI-controller assignments changed.
using AM_HostCallback = void (*)(std::int32_t type, std::uint32_t value, void* userData);

// A state text handed out by the engine: the bytes (text, terminator and padding) stay valid as
// long as the caller holds the pointer, whatever other threads ask of the engine meanwhile.
using AM_StateText = std::shared_ptr<const std::vector<char>>;

// Meter values the engine keeps for the core's display rows. Levels are 0 to 1; VU and peak
// values in decibels.
struct AM_EngineMeters {
  float levels[2][16] = {};           // first and second level array
  std::int32_t levelHoldCounter = 0;  // set to 2000 by each read of "Levels"
  float midiActivity = 0.f;
  float channelMeter = 0.f;
  float inputVU = -100.f;
  float inputPeak = -100.f;
  float outputVU = -100.f;
  float outputPeak = -100.f;
};

class AM_AudioMan : public AM_Object,
                    public AM_MidiEventChain,
                    public AM_GateEventChain,
                    public AM_IParameterProvider,
                    public AM_RendererHost {
 public:
  // Engage phases.
  static constexpr std::int32_t kConstructed = 0;
  static constexpr std::int32_t kEngaging = 1;
  static constexpr std::int32_t kEngaged = 2;
  // Host-callback types.
  static constexpr std::int32_t kNotifyParameter = 1;
  static constexpr std::int32_t kNotifyProgram = 2;
  static constexpr std::int32_t kNotifyLatency = 3;
  static constexpr std::int32_t kNotifyMidiMapping = 8;
  // Numbered messages the engine sends or answers.
  static constexpr std::int32_t kMsgModuleReply = 25;
  static constexpr std::int32_t kMsgRenderMode = 110;
  static constexpr std::int32_t kMsgMidiMapChanged = 191;
  // The timer.
  static constexpr std::uint32_t kTimerIntervalMs = 50;
  static constexpr std::int32_t kTicksPerReport = 20;  // report-mode bit 0x2: once a second
  static constexpr std::int64_t kWatchdogNanoseconds = 2000000000;
  // Latency report mode bits: every tick, once a second, after a reset, after a transport
  // change; 24 for hosts whose name begins with "Cuba" or "Nuen".
  static constexpr std::int32_t kReportEveryTick = 0x1;
  static constexpr std::int32_t kReportEverySecond = 0x2;
  static constexpr std::int32_t kReportAfterResetAtOnce = 0x4;  // only as the whole mode
  static constexpr std::int32_t kReportAfterReset = 0x8;
  static constexpr std::int32_t kReportAfterTransport = 0x10;
  static constexpr std::int32_t kSharedObjectSlots = 16;
  static constexpr std::uint32_t kNoPluginId = 0xFFFFFFFFu;

  // With a null host the engine makes its own "AudioHost" with room for 256 objects.
  // rootChannelCount: the 64-frame channels of the root circuit.
  AM_AudioMan(AM_ObjectHost* host, std::int32_t rootChannelCount);
  AM_AudioMan(const AM_AudioMan&) = delete;
  AM_AudioMan& operator=(const AM_AudioMan&) = delete;
  // Stops the timer when shutdown was not called, deletes the stop watch, the module tree, the
  // process block, module table and descriptions, the shared objects and its own object host;
  // gives up its instance record and its audio preferences.
  ~AM_AudioMan() override;
  // Deleting an engine shuts it down and waits for its timer procedures before any destructor
  // runs: a product's destructor runs before this class's, and the timer procedure calls the
  // product's hooks, so the timer has to stop while the product is still whole. An engine that is
  // not deleted with delete (a member, a local) is shut down by its owner before it goes.
  static void operator delete(AM_AudioMan* engine, std::destroying_delete_t);
  // The plain allocation, named beside the deletes that free it.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  // Frees the memory of an engine whose constructor failed.
  static void operator delete(void* memory) { ::operator delete(memory); }

  // Code 0 (the host goes away), 25 (a module's reply to engage's count request) and 191 (the
  // MIDI-assign map changed: host callback type 8 at once, engaged or not); the rest goes to
  // the object model.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  const char* getName() const override { return "AudioMan"; }

  // [host] Sets the shut-down flag and stops the timer (under the instance lock): no timer step
  // starts afterwards. A timer procedure that is handing its notices to the host callback at
  // that moment is not waited for (the callback may be waiting for this very thread); the
  // destructor waits for it. MIDI settings that wait for the timer (a learnt assignment) are
  // written before it returns. Rendering and parameter calls still work until the engine is
  // deleted.
  virtual void shutdown();
  // [host] Waits until no timer procedure of this engine runs any more and finishes a timer kill
  // that shutdown left to it. The destructor calls it; a subclass whose host callback reaches
  // its own members calls it after shutdown, before those members go.
  void awaitTimerProcedures();
  // [any] Stores the callback (replacing the previous one); register once after engage.
  virtual void setHostCallback(AM_HostCallback callback, void* userData);
  // [any] True only while the engine runs its own reset at the start of rendering.
  bool isAutoResetting() const { return mAutoResetting.load(std::memory_order_acquire); }
  void setAutoResetting(bool on) { mAutoResetting.store(on, std::memory_order_release); }
  // [any] Calls the callback when one is set and the engine is engaged.
  virtual void notifyHost(std::int32_t type, std::uint32_t value);

  // The product's hook: builds the module graph (addToMainLoop and the modules' add). The base
  // only logs.
  virtual void createModules();

  // Product set-up calls ([host], during engage; AM_AudioManParameters.cpp). Each finds the
  // record by module and parameter name and logs its own alert when there is none.
  virtual void makeParameterPresetOnly(const char* moduleName, const char* parameterName);
  virtual void hideParameter(const char* moduleName, const char* parameterName);
  virtual void hideParameterFromMIDILearn(const char* moduleName, const char* parameterName);
  virtual void makeParameterInternal(const char* moduleName, const char* parameterName,
                                     bool keepMidiLearn);
  virtual void makeModuleParametersInternal(const char* moduleName);
  virtual void setParameterRevision(const char* moduleName, const char* parameterName,
                                    std::int32_t revision);
  virtual void setParameterRange(const char* moduleName, const char* parameterName, float minValue,
                                 float maxValue, float defaultValue);
  virtual void makeAutomatable(const char* moduleName, const char* parameterName,
                               std::int32_t revision);
  virtual void setDefaultModulation(const char* moduleName, const char* parameterName,
                                    const char* sourceName);
  virtual void increaseMaxValue(const char* moduleName, const char* parameterName,
                                std::int32_t amount);
  virtual void setParameterDefault(const char* moduleName, const char* parameterName,
                                   float defaultValue);
  virtual void setParameterDefaultForModule(AM_AudioObject* module, const char* parameterName,
                                            float defaultValue);
  virtual void setParameterMaxValue(const char* moduleName, const char* parameterName,
                                    float maxValue);

  // The product's hook: edits parameter records after the parameter manager has collected
  // them, before published indices are given. Nothing here.
  virtual void adjustParameters() {}
  // Called by engage right before loadPreferences. Nothing here.
  virtual void willLoadPreferences() {}

  // [any] Numbered preference values 0 to 7 (kept; the engine acts on these):
  // 0: the value 1 sets the process description's option flag; 1 ("BaseLatencyBuffer16"): the
  // latency is recomputed at once; 2: prints the automatable parameters to the standard output;
  // 3: getState dumps each state it returns as a C source file; 4 ("SmoothMidiCtrls"): the
  // timing record's controller smoothing mode.
  static constexpr std::int32_t kPreferenceValueCount = 8;
  static constexpr std::int32_t kAM_Override_PrintBinaryState = 3;
  virtual void setPreferenceValue(std::int32_t n, std::int32_t value);
  // [editor] Selects the value named valueName on the shared preference option key; an option
  // with an engine number passes the value on through setPreferenceValue. Unknown keys and
  // values are logged and change nothing.
  virtual void setPreference(const char* key, const char* valueName);
  // [any] The chosen value of a shared preference, or null without preferences or key.
  virtual const AudioPrefEnum* findPreference(const char* key) const;
  // Called after setPreference changed a preference. Nothing here.
  virtual void preferenceChanged() {}
  std::int32_t getPreferenceValue(std::int32_t n) const;

  // [any] A copy of this engine's instance record, or nothing (no plug-in id, or no room).
  virtual std::optional<AM_InstanceRec> getInstanceRecord() const;
  // [host] During engage: the published-parameter table and MIDI assignments of the first
  // instance of the plug-in id, every shared preference applied to this engine, the published
  // indices. Does nothing while the product name is "AM_Plugin".
  virtual void loadPreferences();

  // [host] Adds an object as the last child of the root circuit, creating the root circuit on
  // first use, and registers it with the engine's object host.
  virtual void addToMainLoop(AM_AudioObject* object);
  // [host] Builds the instance (once; a second call is refused with a log line).
  virtual void engage();

  // The sample rates the engine renders at, in Hz. The wrappers refuse others as they refuse 0
  // and non-numbers: the render path turns the rate into whole numbers of frames.
  static constexpr double kMinSampleRate = 8000.0;
  static constexpr double kMaxSampleRate = 768000.0;
  static bool isSupportedSampleRate(double rate) {
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;  // false for a NaN too
  }
  // [host] After engage, while no block renders: the render record's rate fields (the rate and
  // its period in single and double precision), then every module is told
  // (AM_AudioObject::sampleRateChanged) and sizes its memory for the rate. A rate outside
  // kMinSampleRate .. kMaxSampleRate is refused with a log line (false) and changes nothing.
  // The wrappers reset the engine afterwards, as before.
  virtual bool setSampleRate(double rate);

  // The engine's real FFT (every size from 256 to 16384 points), which its modules reach
  // through it for their set-up work: one caller at a time, never the audio thread. Its scratch
  // area starts as 1, 0, 0, ...
  AM_FFT& fft() { return mFFT; }

  virtual AM_ProcessInfo* getProcessInfo() const { return mProcessInfo; }
  virtual ProcessDescription& getProcessDescription() { return mProcessDescription; }
  const ProcessDescription& getProcessDescription() const { return mProcessDescription; }
  // [any] Stores the request; the reported latency is it plus 16 while preference value 1 is
  // on; a changed report is flagged for the timer step.
  virtual void setLatencySamples(std::int32_t samples);
  // [any] The latency the engine reports, in samples.
  std::int32_t getLatencySamples() const;

  // [any] The instance count of this engine's record (0 without).
  virtual std::int32_t getInstanceCount() const;
  // [host] Stores the id, counts the instance in its record and copies the bus layout of its
  // definition row ("ALERT! No plug-in definition for Plug-In ID %X" when there is none).
  virtual void setPluginID(std::uint32_t pluginId);
  virtual std::uint32_t getPluginID() const { return mPluginId; }
  // [host] Identity. Texts are cut to 127 characters; a null text counts as empty.
  virtual void setHostName(const char* name);
  virtual const char* getHostName() const { return mHostName; }
  virtual void setPluginAPI(const char* api);
  virtual const char* getPluginAPI() const { return mPluginAPI; }
  // [host] Before engage.
  virtual void setStandAloneHost(AM_StandAloneHost* host) { mStandAloneHost = host; }
  virtual void setParaManOptions(std::int32_t first, std::int32_t second);

  // [any] The render mode: -1 not set, 0 real time, 1 offline. A change is logged and broadcast
  // as message 110 to every object of the engine's host, on the caller's thread.
  virtual void setRenderMode(std::int32_t mode);
  // [any]
  virtual std::int32_t getRenderMode() const { return mRenderMode.load(); }

  // AM_IParameterProvider. [any]
  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override;
  std::int32_t getNumModuleInfos() override { return mModuleCount; }
  const AM_ModuleDescription* findModuleInfo(const char* name) override;
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override;
  // The manager's value (the ramp target of a smoothed parameter); 0 outside the range.
  float getParameterValue(std::int32_t index, bool automatable) override;
  // Range check, meters refused, integers and selectors rounded, unchanged values skipped; then
  // the state object's setter with the current sample rate.
  void setParameterValue(std::int32_t index, float value, bool automatable) override;

  // [any] value = minimum + (maximum - minimum) x normalised, then setParameterValue.
  virtual void setParameterValueNormalized(std::int32_t index, float normalised, bool automatable);
  // [any] The name of the current value, or "n/a".
  virtual const char* getValueString(std::int32_t index, bool automatable);
  // [any] The name of any value of the parameter (the name at floor(value - minimum)), or "n/a"
  // for a parameter without value names (continuous ones among them) or a value outside them.
  const char* getValueStringForValue(std::int32_t index, float value, bool automatable) override;
  // [editor] Counts the open editors. The oscilloscope and the level meters work only while one
  // is open: the next block after the first one opens runs them again (the scope starts a sweep
  // at once), so the editor's first frame shows live data; closing the last lets them rest. The
  // sound is the same either way.
  void setEditorOpen(bool open) override;
  // [any] Whether an editor is open.
  bool editorOpen() const { return mOpenEditors.load(std::memory_order_relaxed) > 0; }
  // [any] The plain value a text stands for: one of the parameter's value names, else the number
  // the text begins with (blanks skipped; read alike in every locale). False, with value
  // untouched, for a text that is neither, or an unknown parameter. The value is not clamped.
  virtual bool getValueForText(std::int32_t index, const char* text, float& value,
                               bool automatable);
  // [any] The current value mapped to 0..1: (value - minimum) / (maximum - minimum), clamped;
  // 0 when maximum equals minimum or for an unknown parameter.
  virtual float getParameterValueNormalized(std::int32_t index, bool automatable);
  // [any] The data of a chunk parameter (internal index): what the owning module answers, else
  // the bytes at its value location; null for other parameters.
  virtual void* getParameterValueComplex(std::int32_t index);
  // [any] Hands chunk data (internal index) to the state object and asks for a control tick;
  // outside the render thread it waits for a state load or save of another thread to finish.
  virtual void setParameterValueComplex(std::int32_t index, const void* data, std::int32_t length);
  // [any] The value names of a parameter and their count (0 without).
  virtual std::int32_t getValueStrings(std::int32_t index, ValueNameView& names, bool automatable);
  // [any] minimum + the position of the value name; 0 (logged) when there is none.
  virtual float getValueForValueString(std::int32_t index, const char* name, bool automatable);
  // [any] Internal index -> automatable index and back; -1 when there is none.
  virtual std::int32_t getAutomatableIndex(std::int32_t internalIndex);
  virtual std::int32_t getInternalIndex(std::int32_t automatableIndex);

  // [any but audio] Posts a message to the editor through the InterCom module; logs
  // "AM_AudioMan::messageToInterCom can't send InterCom is NULL" without one.
  virtual void messageToInterCom(const char* addressee, const char* subject, const char* body);
  // [audio] The same without ever waiting for the InterCom lock, and without logging.
  void messageToInterComFromAudio(const char* addressee, const char* subject, const char* body);

  // [host] Objects that live as long as the engine (owned from now on): the slot taken, or 16
  // when all 16 are taken or the object is null (the object then stays with the caller).
  // findSharedObject answers the first registered object of that name.
  virtual std::int32_t registerSharedObject(AM_Object* object);
  virtual AM_Object* findSharedObject(const char* name) const;

  // Lookups ([any] after engage). Names compare exactly; a record or module description with
  // aliases matches any of them.
  // Internal index of a module's local parameter, or -1.
  virtual std::int32_t getParameterIndex(std::int32_t moduleId, std::int32_t localIndex);
  // The first record of any module with that short name (or alias), or null; no log.
  virtual const ParameterInfo* findParameterByName(const char* parameterName);
  // The record by module name (id text or alias) and parameter short name (or alias); null
  // without a log for an unknown module, null with an alert for an unknown parameter.
  virtual const ParameterInfo* findParameter(const char* moduleName, const char* parameterName);
  virtual const ParameterInfo* findParameterByModuleId(std::int32_t moduleId,
                                                       const char* parameterName);
  // The record's index, or -1 with "ALERT: can't find param %s %s".
  virtual std::int32_t getParameterID(const char* moduleName, const char* parameterName);
  // The module id of the first description whose id text (or alias) matches, or -1.
  virtual std::int32_t findModuleIndex(const char* name);

  // [host] Replaces the object that serves values and state (engage sets the parameter manager).
  virtual void setStateObject(AM_ParameterInterface* object) { mStateObject = object; }
  virtual AM_ParaMan* getParaMan() const { return mParaMan; }
  // [any] The number of a modulation source by name, legacy names translated; 0 ("none") when
  // there is none (logged before engage has named the sources).
  virtual std::int32_t getModSourceIndex(const char* name);
  // [any] Modulation sources including 0 "none".
  virtual std::int32_t getNumModSources() const;
  // [any] The full name of the module with that id ("ENV1: Env1"), or null.
  virtual const char* getModuleName(std::int32_t moduleId);
  // [any] By display name, module id text or alias (before the descriptions exist: by full
  // name in the tree), or null.
  virtual AM_AudioObject* findModule(const char* name);
  // [any] The module of module description `index`, or null.
  virtual AM_AudioObject* getModule(std::int32_t index);

  // Called once per timer step with the time since the previous step. Nothing here.
  virtual void timerTick(float milliseconds) { (void)milliseconds; }
  // [timer] Reports a flagged latency change through notifyHost (type 3) while the report mode
  // is not 0.
  virtual void reportLatencyChange();

  // [timer] One timer step: latency reports and polling, the render watchdog, the tick hook.
  // The timer's procedure calls it under the instance lock.
  void timerStep();
  // [timer] Writes the log lines the audio thread queued and moves its InterCom messages into
  // the ring; the timer's procedure calls it after each step, outside the instance lock.
  void flushAudioThreadQueues();
  // [timer] The timer's procedure: runs the step of the engine the id belongs to; ids that name
  // no engine are ignored.
  static void timerProc(std::uintptr_t timerId);
  // [any] Flags for the timer step: the render path's reset, the host's transport change.
  void raiseResetFlag() { mResetFlag.store(true, std::memory_order_release); }
  void raiseTransportChangedFlag() { mTransportChanged.store(true, std::memory_order_release); }
  std::int32_t latencyReportMode() const { return mLatencyReportMode.load(); }
  // The render watchdog alerts once per process; a test that checks that arms it again first.
  static void rearmRenderWatchdogForTesting();
  bool timerRunning() const { return mTimerId != 0; }

  // [host][editor] The state lock: held by every state load and save of the engine (never on
  // the audio thread), and by the parameter manager while it reads a module preset.
  std::unique_lock<std::recursive_mutex> lockState() {
    return std::unique_lock<std::recursive_mutex>(mStateLock);
  }
  // [host] The instance lock: wrappers hold it around non-audio entry points that must not
  // overlap the timer step.
  std::unique_lock<std::recursive_mutex> lockInstance() {
    return std::unique_lock<std::recursive_mutex>(mInstanceLock);
  }

  // The root circuit and the other objects engage builds.
  AM_AudioObject* getRootModule() const { return mRoot; }
  AM_ObjectHost* objectHost() const { return mObjectHost; }
  std::int32_t engagePhase() const { return mEngagePhase.load(); }
  bool isShutDown() const { return mShutDown.load(); }
  std::int32_t rootChannelCount() const { return mRootChannelCount; }
  AM_StopWatch* getStopWatch() const { return mStopWatch; }
  CustomParamTable* getPublishedTable() const { return mPublishedTable; }
  // The process block: its size in bytes and the render path's carry buffers (three 64-float
  // buffers per bus channel).
  std::int32_t processBlockSize() const { return mBlockSize; }
  const void* processBlock() const { return mRawBlock; }
  float* renderCarryBuffers() const { return mRenderCarry; }
  // Counts gathered at engage: modulation slots (slot 0 included) and circuits.
  std::int32_t modulationSlotCount() const { return mSlotCount; }
  std::int32_t circuitCount() const { return mCircuitCount; }
  // [any] The render path's control countdown: 0 asks for a control tick in the next block.
  std::int32_t controlCountdown() const { return mControlCountdown.load(); }
  void setControlCountdown(std::int32_t frames) { mControlCountdown.store(frames); }

  // The Bitwig flag: set unless the host name is exactly "Bitwig Studio". While it is set the
  // parameter manager's set-up leaves the channel layout as it is.
  bool bitwigFlag() const { return mBitwigFlag; }
  void setBitwigFlag(bool on) { mBitwigFlag = on; }

  // [any] The module with that module id (through the module table), or null.
  AM_AudioObject* getModuleById(std::int32_t moduleId) const;

  // The InterCom module "iCom" (a node of the tree) and the product's shared audio preferences
  // (not owned); both set while the engine engages.
  AM_InterComObject* getInterCom() const { return mInterCom; }
  void setInterCom(AM_InterComObject* interCom) { mInterCom = interCom; }
  AM_PreferencesAudio* getAudioPreferences() const { return mAudioPreferences; }
  // Preferences handed in this way stay with the caller.
  void setAudioPreferences(AM_PreferencesAudio* preferences);

  // [host] The consistency check of one module's parameter records (logged only); engage runs
  // it over the whole tree.
  void checkParameterNames(AM_AudioObject* object);

  // The internal index last handed to setParameterValue (-1 none).
  std::int32_t lastTouchedParameter() const { return mLastTouched.load(std::memory_order_relaxed); }

  // MIDI learn selection: at most 8 parameter indices.
  // Sets the selection to this one index (negative: empties it); answers the count.
  std::int32_t startMidiLearn(std::int32_t index);
  void stopMidiLearn() { startMidiLearn(-1); }
  // Appends a non-negative index while fewer than 8 are listed.
  void addMidiLearn(std::int32_t index);
  std::int32_t midiLearnCount() const { return mLearnCount.load(std::memory_order_relaxed); }
  std::int32_t midiLearnEntry(std::int32_t i) const {
    return (i >= 0 && i < 8) ? mLearnList[i].load(std::memory_order_relaxed) : -1;
  }

  // The engine's multiply-with-carry generator: the next number in [0, 1).
  float randomUnit();

  // Set when modulation assignments changed; the render path rebuilds its routing.
  void setModulationRoutingChanged() { mRoutingChanged.store(true, std::memory_order_release); }
  bool takeModulationRoutingChanged() {
    return mRoutingChanged.exchange(false, std::memory_order_acq_rel);
  }
  // [audio] Points every matrix slot at its target (null for none; only this thread sets the
  // pointers) and refills every circuit's matrix-slot lists: a slot whose target exists and is
  // continuous goes into the lists of the circuit that runs the target's owner, with its value
  // location, range and 1 % step. Clears the routing flag first, so a change made meanwhile is
  // taken up by the next block. Allocates nothing.
  void rebuildModulationRouting();

  AM_EngineMeters& meters() { return mMeters; }
  // [audio writes, any reads] Per-channel levels of the last block (0 to 15; VU -1 and peak 0
  // for a channel without buffer) and the output peak hold with its age in seconds.
  float channelVU(bool outputs, std::int32_t channel) const {
    return channel < 0 || channel > 15 ? -1.f : (outputs ? mOutputVU : mInputVU)[channel];
  }
  float channelPeak(bool outputs, std::int32_t channel) const {
    return channel < 0 || channel > 15 ? 0.f : (outputs ? mOutputPeak : mInputPeak)[channel];
  }
  float peakHold() const { return mPeakHold; }
  float peakHoldAge() const { return mPeakHoldAge; }

  // [any] The product's hook for a changed routing parameter of a circuit (routing index, new
  // value), on the thread that set it. Nothing here.
  virtual void routingChanged(AM_AudioObject* circuit, std::int32_t routingIndex, float value) {
    (void)circuit;
    (void)routingIndex;
    (void)value;
  }

  // Preset adapters of sibling products (not owned). addPresetAdapter, on the thread that builds
  // the engine, answers the place taken, or -1 when all 16 are taken; findPresetAdapter [host]
  // the first adapter of exactly that name.
  static constexpr std::int32_t kMaxPresetAdapters = 16;
  std::int32_t addPresetAdapter(PresetAdapter* adapter);
  PresetAdapter* findPresetAdapter(const char* productName) const;

  // [host] The "Auto Tag Features" choice: 0 "never", 1 "on load", 2 "if empty". Answered by
  // the product's audio preferences; "never" without them.
  virtual std::int32_t getAutoTagFeaturesChoice() { return 0; }
  // [host] A features text from the tracked allocator, which the caller frees, or null.
  virtual char* getAutoTagFeatures() { return nullptr; }
  // [any but audio] The product's NKS controller pages for a request code (5: the pages told to
  // an NKS host), pageSize parameters a page. Nothing here: the list stays as it is.
  virtual void getControllerLayout(std::int32_t request, std::int32_t pageSize,
                                   std::vector<AM_ControllerLayoutPage>& pages) {
    (void)request;
    (void)pageSize;
    (void)pages;
  }

  // --- State, presets and MIDI programs (AM_AudioManState.cpp, AM_AudioManMidiPrograms.cpp) ---
  // The preset extensions cut from preset names.
  static constexpr const char* kPresetExtensions = "qvp,aupreset,vstpreset,fxp,fxb,nksf,nksfx";
  // [host][editor] The state object's state text (flag and first line passed through); length
  // gets its size. Null when there is no state object. Calls are serialised with each other and
  // with setStateInfo; an overlap with rendering is logged.
  virtual AM_StateText getStateInfo(std::int32_t& length, std::int32_t flag, const char* firstLine);
  // [host][editor] Reads a state text of length bytes (nothing past them is read). inSong 1: the
  // host's project (locked parameters are restored too); 0: a preset. Silences the output until
  // the render path fades it in again. False, logged, with nothing changed, when the text is
  // refused: empty, without a "#AM=" line, or with a damaged binary section
  // (AM_PresetFile::checkStateText), or one that does not fit this engine (checkStateFits).
  virtual bool setStateInfo(const char* text, std::int32_t length, std::uint8_t inSong);
  // The largest state text taken: the product's states are a few tens of kilobytes, so a host's
  // blob beyond this is refused before anything is copied.
  static constexpr std::int32_t kMaxStateTextSize = 512 * 1024;
  // Why a state text that passed the format checks cannot be loaded here, or empty: of a
  // product that is neither this one, nor one with a preset adapter, nor one readsStatesOf
  // accepts, or of a later major version.
  std::string checkStateFits(const char* text, std::size_t length) const;
  // [host] Why a state a host hands back (a copy of what getStateInfo wrote) cannot be whole, or
  // empty: a text of this product without the data section every such state carries. Preset
  // texts written by hand may leave the section out; the wrappers ask this before setStateInfo.
  std::string checkHostState(const char* text, std::size_t length) const;
  // Other products whose state texts this product reads as its own (none here).
  virtual bool readsStatesOf(const char* productName) const {
    (void)productName;
    return false;
  }
  // [host] The two-step state cache: prepare takes the state and answers its size; fetch answers
  // that text (null, length 0, when nothing was prepared). Out-of-order calls are logged.
  virtual std::int32_t prepareStateInfoCache(const char* firstLine);
  virtual AM_StateText fetchStateInfoCache(std::int32_t& length);
  std::int32_t stateInfoCachePhase() const;
  // [host] Reads the current state again as a project state. Products replace it with their
  // built-in default state.
  virtual void reloadState();
  virtual void importStateInfo();
  // [any but audio] The current preset name without its extension ("initialize" for none),
  // at most size - 1 characters (size at most 256); the buffer stays untouched without "PFile".
  virtual void getCurrentPresetName(char* buffer, std::int32_t size);
  virtual void setCurrentPresetName(const char* name);
  // [any] Whether the sound was edited since its preset loaded (the preset bar's edited mark):
  // the editor sets it, every state load and MIDI program clears it, and a host state's
  // "#edited=yes" line (hostStateHeader) sets it again, so it lasts across editor sessions and
  // saved projects.
  bool soundEdited() const { return mSoundEdited.load(std::memory_order_acquire); }
  void setSoundEdited(bool edited) { mSoundEdited.store(edited, std::memory_order_release); }
  // [any but audio] The first lines the wrappers put before a host state: "#pgm=" and the
  // program name, then "#edited=yes" while the sound is edited (older states lack it: not
  // edited; older readers pass the line over).
  std::string hostStateHeader(const char* programName) const;
  // [any but audio] The folder of the current preset, at most size - 1 characters; null when
  // the engine has no "PFold".
  virtual const char* getCurrentPresetFolder(char* buffer, std::int32_t size);
  // [host][editor] Loads a ".qvp", ".fxp", ".nksf" or ".nksfx" file (the NKS files' plug-in
  // state, AM_PresetFile::readNks). False, with "ERROR: Could not load preset at ..." in the log
  // and the current state untouched, when the file cannot be read, holds no preset text, is of
  // another type or holds a state the engine refuses (setStateInfo: damaged, another product's,
  // a later version's).
  virtual bool loadPreset(const std::filesystem::path& path);
  // [audio] Loads MIDI program `program` of the current MIDI bank from its value snapshot;
  // copies its name (cut to nameSize - 1) when a buffer is given. False without such a program,
  // and false while another thread holds the state lock: the next timer step loads it then.
  virtual bool setMidiProgram(std::int32_t program, char* nameOut = nullptr,
                              std::size_t nameSize = 0);
  // [host] Builds the MIDI programs of the plug-in id from the "MIDI Programs" folder; the
  // state that was current is restored afterwards.
  virtual void createMidiPrograms();
  // [host] Appends a program for each ".qvp" and ".fxp" file among paths (bank `bank`).
  virtual void createMidiBank(const std::vector<std::filesystem::path>& paths, std::int32_t bank,
                              std::vector<MidiProgramEntry>& programs);
  // [host] Writes the MIDI-assign file and "Midi.Bank.Cache.txt".
  virtual void saveMidiSettings();

  // [any] The render-busy flag (set by the render path around each block; tests set it to
  // stand for a render), the output fade that state and program loads request, and the MIDI
  // bank that bank select chose.
  bool isRendering() const { return mRenderBusy.load(std::memory_order_acquire); }
  // [any] Whether a host block of frames has reached the render entry or the bypass path. The
  // wrappers take a state handed over before that as the host's project (locked parameters
  // restored too): a host restores its project before it plays, however long loading takes.
  bool hasRenderedBlock() const { return mRenderedBlock.load(std::memory_order_acquire); }
  void setRendering(bool on) { mRenderBusy.store(on, std::memory_order_release); }
  // True from a state or program load until the render path takes the fade request over.
  bool isOutputFadeRequested() const { return mFadeRequested.load(std::memory_order_acquire); }
  std::int32_t midiBank() const { return mMidiBank.load(std::memory_order_relaxed); }
  void setMidiBank(std::int32_t bank) { mMidiBank.store(bank, std::memory_order_relaxed); }

  // --- InterCom receiver (AM_AudioManInterCom.cpp) ---
  static constexpr std::int32_t kMsgUserPointer = 1;
  static constexpr std::int32_t kMsgInterCom = 8;
  static constexpr std::int32_t kMsgHook32 = 32;
  static constexpr std::int32_t kMsgHook55 = 55;
  static constexpr std::int32_t kMsgHook65 = 65;
  static constexpr std::int32_t kMsgSwingRestart = 82;
  static constexpr std::int32_t kMsgPresetChangedViaGui = 90;
  static constexpr std::int32_t kMsgPluginInitState = 197;
  // [any] The engine's numbered messages beyond those receive handles itself; true when the
  // code was one of them.
  virtual bool receiveMessage(AM_Object* sender, std::int32_t code, std::int32_t argument,
                              void* data);
  // [any] The pointer the engine's owner keeps with it; message 1 writes it to its data
  // (a void**).
  void* userPointer() const { return mUserPointer; }
  void setUserPointer(void* pointer) { mUserPointer = pointer; }
  // [editor] One InterCom message addressed to "AudioMan".
  virtual void receiveInterCom(const char* subject, const char* body);
  // Hooks that do nothing here: the body of "SET_PLUGIN_INIT_STATE", messages 32 and 65, 55.
  virtual void setPluginInitState(const char* body) { (void)body; }
  virtual void receiveHookMessage(void* data) { (void)data; }
  virtual void receiveHookMessage55(std::int32_t argument, void* data) {
    (void)argument;
    (void)data;
  }
  // --- MIDI intake (AM_AudioManMidi.cpp) ------------------------------------------------------
  static constexpr std::int32_t kMidiEventCapacity = AM_MidiEventBuffer::kCapacity;
  // [any] One event into the intake: types 0-4, 6, 8, 16 and 17 are queued for the next block
  // (only once engage linked the MIDI chain) and light the activity meter; type 7 sets
  // parameter id (internal index) to value1 at once; other types are ignored. Under the host
  // name "AULab" every time stamp is 0.
  virtual void addMidiEvent(std::int32_t type, std::int32_t id, float value1, float value2,
                            std::int32_t time);
  // [any] One raw MIDI message; answers the bytes it consumed (3 or 2), 0 for system and data
  // bytes. length: the bytes readable at bytes (a shorter message is refused with 0).
  virtual std::int32_t processMidiMessage(const std::uint8_t* bytes, std::int32_t length,
                                          std::int32_t time);
  // [any, normally audio] One controller message: Control A/B, bank select, sustain, all notes
  // off, MIDI learn, 14-bit detection and the assignments of the MIDI-assign map.
  virtual void handleMidiController(std::uint8_t channel, std::uint8_t controller,
                                    std::uint8_t value, std::int32_t time);
  // [any] The current MIDI-assign page (-1 until set) and switching it.
  std::int32_t getPage() const { return mCurrentPage.load(std::memory_order_relaxed); }
  virtual void setPage(std::uint32_t page);
  // [any] A copy of the page record with that number, or nothing ("can't find page %d").
  std::optional<MidiAssignPage> getMidiAssignPage(std::int32_t page);
  // [editor] Removes one assignment (by its place in the map), every assignment of a parameter
  // (internal index), or all, and has the MIDI-assign file written.
  void removeMidiAssign(std::int32_t index);
  void removeMidiAssignsOf(std::int32_t parameter);
  void clearMidiAssigns();
  // [any] The intake's double buffer: push, and (render path only) swap and sort.
  bool pushMidiEvent(const AM_MidiEvent& event) { return mMidiEvents.push(event); }
  void swapMidiEventBuffers() { mMidiEvents.swap(); }
  void sortMidiEvents() { mMidiEvents.sortReadRange(); }
  AM_MidiEventBuffer& midiEventBuffer() { return mMidiEvents; }

  // --- MIDI of the block being rendered (AM_AudioManBlockMidi.cpp) ---------------------------
  // [audio] Takes the block's events from the intake: stamps past the block's frames are moved
  // to its last frame (logged), the events are put in time order and duplicate note pairs are
  // neutralised. Dispatching starts with the events carried from earlier blocks.
  void beginMidiBlock(std::int32_t frames);
  // [audio] The input frames a path renders before the block's own in its first chunk (the
  // carry of the latency paths; 0 for the direct path): an event stamped t frames into the
  // block is rendered at t + this.
  void setMidiCarryIn(std::int32_t frames) { mMidiCarryIn = frames; }
  // [audio] The events the block's `rendered` frames did not reach wait for the next block, at
  // their position in its rendered frames (not in the intake).
  void carryLateMidiEvents(std::int32_t rendered);
  // [audio] While bypassed: note-offs, sustain and all-notes-off wait for the first rendered
  // block, so that no note hangs afterwards; the rest of the block's MIDI is dropped.
  void carryNoteEndsThroughBypass();
  // [audio] Events waiting for the next block.
  std::int32_t carriedMidiEventCount() const { return mCarriedCount - mCarriedNext; }
  // [timer] The work the audio thread hands over: the MIDI-assign file after a MIDI learn, and
  // the "BaseLatencyBuffer16" preference after a block that was no multiple of 16 frames.
  void runAudioThreadRequests();
  // [audio] The source index a modulation-source selector takes for an assignment's value: the
  // k-th source of the product's modulation menu, k = floor((count - 1) / maximum * value + 0.5);
  // the value unchanged without a menu or with a maximum of 0.
  float modulationSourceForValue(const ParameterInfo& record, float value) const;
  // [host] Finds the product's "ModulationMenu" (part of engage).
  void lookUpModulationMenu();

  // --- block rendering (AM_AudioManRender.cpp) ---------------------------------------------
  // [audio] The render entry: once per host block after the wrapper filled the timing record.
  virtual void process();
  // [audio] The direct path for blocks that are a multiple of 16 frames (processBlock() is the
  // accessor of the process block).
  virtual void processBlockDirect();
  // [audio] The paths behind the fixed 16-frame latency: up to two channels per bus (a missing
  // second channel takes the first's buffers, one shared output is mono), and more channels
  // through the channel maps of the direct path's layout step.
  virtual void processLatencyPath();
  virtual void processMultiChannel();
  // [audio] Engines with two or more output busses; false when the block was bypassed.
  virtual bool renderViaMultiChannelRenderer();
  // [any] Clears carries and module state; between two renders only the first call works.
  virtual void reset();
  // [audio] The bypass path of a wrapper: host input to output through the sample delays,
  // delayed by the base latency, for the leading channels with both (their count is answered);
  // and feeding the delays while not bypassed.
  std::int32_t processBypassDelayed();
  void feedSampleDelays();
  // [host] Gives every channel's sample delay a ring of n samples (a power of two).
  bool allocateSampleDelays(std::int32_t n);
  // [audio] The transport of a whole block of frames.
  void updateBlockTransport(std::int32_t frames);
  // [any] A state or program load: the next blocks fade the output out and back in.
  void startOutputFade() { mFadeRequested.store(true, std::memory_order_release); }
  // [any] The VST3 bypass: the render renders nothing; the outputs carry the input behind the
  // latency, or silence, and the note ends of the MIDI wait for the end of the bypass.
  void setBypass(bool on) { mBypass.store(on, std::memory_order_release); }
  // [host] An engine option, off by default: the direct path feeds the host's connected inputs
  // into consecutive chunk channels (the first connected one into channel 0, the next into 1,
  // each with its side chain after the bus) instead of each into the channel of its number.
  void setInputPacking(bool on) { mPackInputs.store(on, std::memory_order_release); }
  bool inputPacking() const { return mPackInputs.load(std::memory_order_acquire); }
  // AM_RendererHost [audio]. dispatchMidiEvents delivers the events whose positions in the
  // block's rendered frames lie before `to` (those before `from` at the chunk's start).
  void beginChunk(std::int32_t frames) override;
  void dispatchMidiEvents(std::int32_t from, std::int32_t to) override;
  void endChunk(std::int32_t frames) override;
  // Render state for wrappers and tests ([audio] or between renders).
  std::int32_t outputCarryCount() const { return mOutputCarryCount; }
  std::int32_t inputCarryCount() const { return mInputCarryCount; }
  float fadeGain() const { return mFadeGain; }
  std::int32_t fadeStage() const { return mFadeStage; }
  float layoutResult() const { return mLayoutResult; }
  float activityValue() const { return mActivity.load(std::memory_order_relaxed); }
  bool latencyPathOn() const;

 protected:
  // The steps of engage that number the tree and lay out the process block, in order (engage
  // runs them between createModules and the preferences). Test engines that build their tree
  // by hand run them too.
  void buildProcessRecords();
  // Step by step: the counts (modulation slots, sources, circuits); the process block and the
  // timing record; the modules' parameter structs and data blocks; module ids and table; the
  // event chains; the module descriptions; the transport fields; the circuit table.
  void gatherCounts();
  void allocateProcessBlock();
  void assignModuleBuffers();
  void numberModules();
  void linkEventChains();
  void describeModules();
  void initialiseTransport();
  void enterCircuitTable();

  AM_ObjectHost* mObjectHost = nullptr;
  bool mOwnsHost = false;
  std::int32_t mRootChannelCount = 0;
  std::uint32_t mPluginId = kNoPluginId;
  bool mCountedInRecord = false;
  char mHostName[128] = "unknown";
  char mPluginAPI[128] = "unknown";
  ProcessDescription mProcessDescription;
  bool mBitwigFlag = true;
  std::atomic<std::int32_t> mEngagePhase{kConstructed};
  std::atomic<bool> mShutDown{false};
  AM_FFT mFFT;
  std::recursive_mutex mInstanceLock;
  AM_StandAloneHost* mStandAloneHost = nullptr;
  std::int32_t mParaManOptions[2] = {0, 0};
  std::atomic<bool> mAutoResetting{false};

  AM_AudioObject* mRoot = nullptr;  // owns the module tree
  AM_ParaMan* mParaMan = nullptr;   // a node of the tree
  // The root as the main loop it is (set with it): the render entry reads its output level on
  // every block, without a dynamic_cast each time.
  AM_MainLoopCircuit* mMainLoop = nullptr;
  AM_ParameterInterface* mStateObject = nullptr;
  AM_StopWatch* mStopWatch = nullptr;  // owned, not in the tree
  AM_Object* mSharedObjects[kSharedObjectSlots] = {};
  // Tracked allocations, freed by the destructor.
  void* mRawBlock = nullptr;
  std::int32_t mBlockSize = 0;
  AM_ProcessBlockCounts mBlockCounts;
  AM_ProcessInfo* mProcessInfo = nullptr;
  float* mRenderCarry = nullptr;
  AM_ModuleDescription* mModuleDescriptions = nullptr;
  std::int32_t mModuleCount = 0;
  AM_AudioObject** mModuleTable = nullptr;
  std::int32_t mModuleTableSize = 0;
  // Engage's counts.
  std::int32_t mSlotCount = 0;
  std::int32_t mModSourceCount = 0;
  std::int32_t mCircuitCount = 0;
  bool mCountingReplies = false;

  std::atomic<AM_HostCallback> mHostCallback{nullptr};
  std::atomic<void*> mHostUserData{nullptr};
  AM_EngineMeters mMeters;
  // Written by the editor, consumed by the thread that handles controllers.
  std::atomic<std::int32_t> mLearnList[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::atomic<std::int32_t> mLearnCount{0};
  std::atomic<std::int32_t> mLastTouched{-1};
  std::atomic<bool> mRoutingChanged{false};
  std::atomic<std::int32_t> mControlCountdown{0};
  PresetAdapter* mPresetAdapters[kMaxPresetAdapters] = {};
  std::atomic<std::int32_t> mPreferenceValues[kPreferenceValueCount] = {};
  std::uint32_t mRandomZ = 362436069u;
  std::uint32_t mRandomW = 521288629u;

  // Host notification and the timer (AM_AudioManHost.cpp).
  std::atomic<std::int32_t> mLatencyReportMode{kReportEveryTick};
  std::atomic<bool> mLatencyChanged{false};
  std::atomic<std::int32_t> mLastRequestedLatency{0};
  std::int32_t mLastTreeLatency = 0;  // timer step only
  std::int32_t mTickCountdown = 0;    // timer step only
  std::int64_t mLastTickTime = 0;     // timer step only, nanoseconds
  std::atomic<bool> mResetFlag{false};
  std::atomic<bool> mTransportChanged{false};
  std::atomic<std::int32_t> mRenderMode{-1};
  std::uintptr_t mTimerId = 0;           // under the instance lock
  std::uintptr_t mPendingTimerKill = 0;  // left by stopTimer for awaitTimerProcedures
  AM_Platform::TimerService* mTimerService = nullptr;
  // The notices of the timer step running now, and its thread: notifyHost on that thread adds
  // to them. Engine members rather than per-thread storage, which notifyHost on the audio thread
  // would allocate on a new thread's first call.
  struct StepNotices;
  std::atomic<StepNotices*> mStepNotices{nullptr};
  std::atomic<std::thread::id> mStepThread{};

  // Set while engaging: the InterCom module is a node of the tree; the audio preferences are
  // shared by the product's engines (acquired by engage and released by the destructor, or
  // handed in with setAudioPreferences).
  AM_InterComObject* mInterCom = nullptr;
  AM_PreferencesAudio* mAudioPreferences = nullptr;
  bool mPreferencesAcquired = false;
  CustomParamTable* mPublishedTable = nullptr;  // the instance record's

  // State, presets and MIDI programs. The state lock serialises the state object's getState
  // and setState calls made through the engine (never taken on the audio thread).
  std::recursive_mutex mStateLock;
  std::atomic<std::int32_t> mStateLoadsBusy{0};
  // A MIDI program change that met a state operation of another thread; the timer loads it.
  std::atomic<std::int32_t> mPendingProgram{-1};
  AM_StateText mStateCache;  // under mStateLock
  std::int32_t mStateCachePhase = 0;
  // The product's "ModulationMenu" (found at engage): the order in which MIDI assignments step
  // through modulation sources.
  const ProductMenu* mModulationMenu = nullptr;
  void* mUserPointer = nullptr;
  // MIDI intake and learn state (AM_AudioManMidi.cpp).
  AM_MidiEventBuffer mMidiEvents;
  std::atomic<float> mActivity{0.f};
  std::atomic<std::int32_t> mCurrentPage{-1};
  std::atomic<std::int32_t> mMidiBank{0};
  MidiAssign mLastLearnt;
  double mLearnTime = -1.0;  // seconds of rendered audio; -1 when no 14-bit partner is awaited
  std::atomic<bool> mMidiSettingsRequested{false};
  std::atomic<bool> mSoundEdited{false};
  MidiAssignMap* assignMap() const;
  double renderedSeconds() const;
  std::int32_t coreParameterIndex(std::int32_t fixedRow) const;
  // The new value of a step mode (1-5) for a received 0-127; keeps the accumulator.
  static float applyAssignment(MidiAssign& assign, std::uint8_t mode, std::uint8_t received,
                               const ParameterInfo& rec, float current);
  void learnController(std::uint8_t channel, std::uint8_t controller);
  // The assignments of one controller message, applied when the map's lock was free at once;
  // false (nothing done) when another thread held it.
  bool applyAssignments(MidiAssignMap& map, std::int32_t channel, std::uint8_t controller,
                        std::uint8_t value);
  // Applies the controllers kept back, in order, as far as the map's lock lets it; the caller
  // holds the list.
  void retryDeferredControllers(MidiAssignMap& map);
  // [any] Controllers whose assignments waited for the map's lock, oldest first. Controllers
  // come from any thread, so one thread at a time holds the list; none waits for it.
  struct DeferredController {
    std::uint8_t channel, controller, value;
  };
  static constexpr std::int32_t kDeferredCapacity = 64;
  bool takeDeferredList() { return !mDeferredBusy.exchange(true, std::memory_order_acquire); }
  void releaseDeferredList() { mDeferredBusy.store(false, std::memory_order_release); }
  DeferredController mDeferred[kDeferredCapacity] = {};
  std::int32_t mDeferredCount = 0;
  std::atomic<bool> mDeferredBusy{false};

  // The MIDI of the block (AM_AudioManBlockMidi.cpp).
  void removeDuplicateNotes();
  static constexpr std::int32_t kNoteBuckets = 16 * 128;
  AM_MidiEvent mCarried[AM_MidiEventBuffer::kCapacity];  // positions in the next block
  std::int32_t mCarriedCount = 0;
  std::int32_t mCarriedNext = 0;       // the first carried event not dispatched yet
  AM_MidiEvent* mFreshNext = nullptr;  // the first event of the intake's read range not yet
  std::int32_t mMidiCarryIn = 0;
  std::int16_t mNoteNext[AM_MidiEventBuffer::kCapacity] = {};
  std::int16_t mBucketHead[kNoteBuckets] = {};
  std::int16_t mBucketTail[kNoteBuckets] = {};

  // Block rendering (AM_AudioManRender.cpp).
  void measureLevels(bool outputs, std::int32_t channels, std::int32_t frames);
  void applyOutputFade();
  float rootOutputLevel() const;
  void runControlTick(CircuitEntry& entry, std::int32_t frames);
  void advanceTimingAfterChunk(std::int32_t frames);
  void renderBehindLatency(bool mapped);
  void buildChannelMaps();
  void stereoMaps(float layoutResult);
  void finishBlock(std::int32_t frames, std::int32_t rendered);
  void renderBypassed();
  bool takeFadeRequest();
  void noteRenderedBlock(std::int32_t frames) {
    if (frames > 0 && !mRenderedBlock.load(std::memory_order_relaxed))
      mRenderedBlock.store(true, std::memory_order_release);
  }
  std::atomic<bool> mRenderBusy{false};
  std::atomic<bool> mRenderedBlock{false};
  std::atomic<std::int32_t> mOpenEditors{0};
  bool mFirstBlock = true;
  std::atomic<bool> mBypass{false};
  std::atomic<std::int32_t> mResetCounter{0};
  std::atomic<bool> mLatencyEmergency{false};  // the audio thread switched to the latency path
  std::atomic<bool> mLatencyPreferenceRequested{false};
  std::int32_t mOutputCarryCount = 0;
  std::int32_t mInputCarryCount = 16;
  float mOutputGain = 1.f;
  float mFadeGain = 1.f;
  std::int32_t mFadeStage = 4;
  bool mFadeHold = false;
  std::atomic<bool> mFadeRequested{false};
  float mFadeHoldValues[16] = {};
  float mLastOutput[16] = {};
  float mInputVU[16] = {}, mInputPeak[16] = {}, mOutputVU[16] = {}, mOutputPeak[16] = {};
  float mPeakHold = 0.f;
  float mPeakHoldAge = 0.f;
  std::int32_t mInputMap[16] = {}, mOutputMap[16] = {};
  std::atomic<bool> mPackInputs{false};
  float mPanPositions[16] = {};
  float mLayoutResult = 0.f;
  std::int32_t mBusChannels[16] = {};
  AM_SampleDelay mSampleDelays[16];
  AM_MultiChannelRenderer mRenderer;
  CircuitEntry mRootEntry;

 private:
  void startTimer();
  void stopTimer();
  void acquirePreferences();
  // The first record of the module with that short name (or alias), in internal order.
  const ParameterInfo* firstParameterOfModule(std::int32_t moduleId,
                                              const char* parameterName) const;
};
