#pragma once
// AM_AudioMan: the engine of one plug-in instance. It owns the parameter manager and the module
// tree, the render record AM_ProcessInfo and the process block, and it is the one object
// through which wrappers, the editor and the modules reach parameters by index.
//
// This class holds what the module base and the parameter manager use: identity (host name,
// plug-in API), the process description and render record, the module table and module
// descriptions, host notification, parameter access by index, the meter values behind the
// core's meter rows, the MIDI-learn selection, the engine's random generator, and the product
// hook adjustParameters. Building the instance (engage) belongs to the product's start-up; until
// then a subclass fills the protected members.
//
// Thread: identity setters, adjustParameters and the lookups run on the thread that builds the
// engine. setParameterValue, getParameterValue and getParameterValueComplex are [any] and take
// no lock. notifyHost runs on the caller's thread.
#include <atomic>
#include <cstdint>

#include "AM_AudioObject.h"
#include "AM_GateEventChain.h"
#include "AM_IParameterProvider.h"
#include "AM_MidiEventChain.h"
#include "AM_ModuleDescription.h"
#include "AM_Object.h"
#include "AM_ProcessInfo.h"
#include "ProcessDescription.h"

class AM_InterComObject;
class AM_ObjectHost;
class AM_ParaMan;
class PresetAdapter;
class AM_PreferencesAudio;

// The wrapper's notification function: type 1 a parameter changed (value = index), 2 the preset
// name changed, 3 the latency changed, 8 the MIDI-controller assignments changed.
using AM_HostCallback = void (*)(std::int32_t type, std::uint32_t value, void* userData);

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
                    public AM_IParameterProvider {
 public:
  // Engage phases.
  static constexpr std::int32_t kConstructed = 0;
  static constexpr std::int32_t kEngaging = 1;
  static constexpr std::int32_t kEngaged = 2;

  // With a null host the engine makes its own "AudioHost" with room for 256 objects.
  AM_AudioMan(AM_ObjectHost* host, std::int32_t rootChannelCount);
  AM_AudioMan(const AM_AudioMan&) = delete;
  AM_AudioMan& operator=(const AM_AudioMan&) = delete;
  // Deletes the module tree, frees the process block, the module table and descriptions, and
  // its own object host.
  ~AM_AudioMan() override;

  const char* getName() const override { return "AudioMan"; }

  // Identity. Texts are cut to 127 characters.
  void setHostName(const char* name);
  const char* getHostName() const { return mHostName; }
  void setPluginAPI(const char* api);
  const char* getPluginAPI() const { return mPluginAPI; }

  AM_ProcessInfo* getProcessInfo() const { return mProcessInfo; }
  ProcessDescription& getProcessDescription() { return mProcessDescription; }
  const ProcessDescription& getProcessDescription() const { return mProcessDescription; }
  AM_ParaMan* getParaMan() const { return mParaMan; }
  AM_AudioObject* getRootModule() const { return mRoot; }
  AM_ObjectHost* objectHost() const { return mObjectHost; }
  std::int32_t engagePhase() const { return mEngagePhase; }
  std::int32_t rootChannelCount() const { return mRootChannelCount; }

  // True while the engine restores a host state at start-up.
  bool isRestoring() const { return mRestoring; }
  void setRestoring(bool on) { mRestoring = on; }
  // [any] True only while the engine runs its own reset at the start of rendering.
  bool isAutoResetting() const { return mAutoResetting.load(std::memory_order_acquire); }
  void setAutoResetting(bool on) { mAutoResetting.store(on, std::memory_order_release); }

  // [any] Stores the callback (replacing the previous one).
  void setHostCallback(AM_HostCallback callback, void* userData);
  // [any] Calls the callback when one is set and the engine is engaged.
  virtual void notifyHost(std::int32_t type, std::uint32_t value);

  // The product's hook: edits parameter records after the parameter manager has collected
  // them, before published indices are given. Nothing here.
  virtual void adjustParameters() {}
  // [any] The product's hook for a changed routing parameter of a circuit (routing index, new
  // value), on the thread that set it. Nothing here.
  virtual void routingChanged(AM_AudioObject* circuit, std::int32_t routingIndex, float value) {
    (void)circuit;
    (void)routingIndex;
    (void)value;
  }

  // AM_IParameterProvider. [any]
  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override;
  std::int32_t getNumModuleInfos() override { return mModuleCount; }
  const AM_ModuleDescription* findModuleInfo(const char* name) override;
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override;
  // The manager's value (the ramp target of a smoothed parameter); 0 outside the range.
  float getParameterValue(std::int32_t index, bool automatable) override;
  // Range check, meters refused, integers rounded, unchanged values skipped; then the manager's
  // setParam with the current sample rate.
  void setParameterValue(std::int32_t index, float value, bool automatable) override;

  // [any] The data of a chunk parameter: its value location, or else what the owning module
  // answers; null when there is none.
  void* getParameterValueComplex(std::int32_t index);
  // Internal index of a module's local parameter, or -1.
  std::int32_t getParameterIndex(std::int32_t moduleId, std::int32_t localIndex);
  // The module with that module id (through the module table), or null.
  AM_AudioObject* getModuleById(std::int32_t moduleId) const;
  // [any] The module whose short id (or one of whose aliases) is the name, or null.
  AM_AudioObject* findModule(const char* name);

  // The InterCom module "iCom" (a node of the tree) and the product's shared audio preferences
  // (not owned); both set while the engine engages.
  AM_InterComObject* getInterCom() const { return mInterCom; }
  void setInterCom(AM_InterComObject* interCom) { mInterCom = interCom; }
  AM_PreferencesAudio* getAudioPreferences() const { return mAudioPreferences; }
  void setAudioPreferences(AM_PreferencesAudio* preferences) { mAudioPreferences = preferences; }
  // [any but audio] Posts a message to the editor through the InterCom module; logs
  // "AM_AudioMan::messageToInterCom can't send InterCom is NULL" without one.
  void messageToInterCom(const char* addressee, const char* subject, const char* body);
  // [audio] The same without ever waiting for the InterCom lock, and without logging.
  void messageToInterComFromAudio(const char* addressee, const char* subject, const char* body);

  // The internal index last handed to setParameterValue (-1 none).
  std::int32_t lastTouchedParameter() const { return mLastTouched.load(std::memory_order_relaxed); }

  // MIDI learn selection: at most 8 parameter indices.
  // Sets the selection to this one index (negative: empties it); answers the count.
  std::int32_t startMidiLearn(std::int32_t index);
  void stopMidiLearn() { startMidiLearn(-1); }
  // Appends a non-negative index while fewer than 8 are listed.
  void addMidiLearn(std::int32_t index);
  std::int32_t midiLearnCount() const { return mLearnCount; }
  std::int32_t midiLearnEntry(std::int32_t i) const {
    return (i >= 0 && i < 8) ? mLearnList[i] : -1;
  }

  // The engine's multiply-with-carry generator: the next number in [0, 1).
  float randomUnit();

  // Set when modulation assignments changed; the render path rebuilds its routing.
  void setModulationRoutingChanged() { mRoutingChanged.store(true, std::memory_order_release); }
  bool takeModulationRoutingChanged() {
    return mRoutingChanged.exchange(false, std::memory_order_acq_rel);
  }

  AM_EngineMeters& meters() { return mMeters; }

  // [any] after engage: the record of a parameter by module name (short id or alias) and
  // parameter short name (or alias), or null when either is unknown.
  const ParameterInfo* findParameter(const char* moduleName, const char* shortName);

  // Preset adapters of sibling products (not owned). addPresetAdapter, on the thread that builds
  // the engine, answers the place taken, or -1 when all 16 are taken; findPresetAdapter [host]
  // the first adapter of exactly that name.
  static constexpr std::int32_t kMaxPresetAdapters = 16;
  std::int32_t addPresetAdapter(PresetAdapter* adapter);
  PresetAdapter* findPresetAdapter(const char* productName) const;

  // [any] Numbered preference values (debug switches of the preset text). 3 asks getState to
  // dump each state it returns as a C source file.
  static constexpr std::int32_t kPreferenceValueCount = 8;
  static constexpr std::int32_t kAM_Override_PrintBinaryState = 3;
  std::int32_t getPreferenceValue(std::int32_t n) const;
  virtual void setPreferenceValue(std::int32_t n, std::int32_t value);

  // [host] The "Auto Tag Features" choice: 0 "never", 1 "on load", 2 "if empty". Answered by
  // the product's audio preferences; "never" without them.
  virtual std::int32_t getAutoTagFeaturesChoice() { return 0; }
  // [host] A features text from the tracked allocator, which the caller frees, or null.
  virtual char* getAutoTagFeatures() { return nullptr; }

 protected:
  AM_ObjectHost* mObjectHost = nullptr;
  bool mOwnsHost = false;
  std::int32_t mRootChannelCount = 0;
  char mHostName[128] = "unknown";
  char mPluginAPI[128] = "unknown";
  ProcessDescription mProcessDescription;
  std::int32_t mEngagePhase = kConstructed;
  bool mRestoring = false;
  std::atomic<bool> mAutoResetting{false};

  AM_AudioObject* mRoot = nullptr;  // owns the module tree
  AM_ParaMan* mParaMan = nullptr;   // a node of the tree
  // Tracked allocations, freed by the destructor.
  void* mRawBlock = nullptr;
  AM_ProcessInfo* mProcessInfo = nullptr;
  AM_ModuleDescription* mModuleDescriptions = nullptr;
  std::int32_t mModuleCount = 0;
  AM_AudioObject** mModuleTable = nullptr;
  std::int32_t mModuleTableSize = 0;

  std::atomic<AM_HostCallback> mHostCallback{nullptr};
  std::atomic<void*> mHostUserData{nullptr};
  AM_EngineMeters mMeters;
  std::int32_t mLearnList[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t mLearnCount = 0;
  std::atomic<std::int32_t> mLastTouched{-1};
  std::atomic<bool> mRoutingChanged{false};
  PresetAdapter* mPresetAdapters[kMaxPresetAdapters] = {};
  std::atomic<std::int32_t> mPreferenceValues[kPreferenceValueCount] = {};
  std::uint32_t mRandomZ = 362436069u;
  std::uint32_t mRandomW = 521288629u;

  // Set while engaging: the InterCom module is a node of the tree; the audio preferences are
  // shared by the product's engines and not owned.
  AM_InterComObject* mInterCom = nullptr;
  AM_PreferencesAudio* mAudioPreferences = nullptr;
};
