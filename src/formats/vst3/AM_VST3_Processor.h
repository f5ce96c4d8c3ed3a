#pragma once
// AM_VST3_Processor: one VST 3 plug-in instance — component, audio processor and edit controller
// in one object, over one engine. Host calls become engine calls; the object keeps no audio state
// of its own beyond buffer pointers, the block's change list and the last proxy values.
//
// Lifetime: made by the factory with a reference count of 1; initialize builds the engine
// (createEngine, which the product class supplies), terminate deletes it, the last release
// deletes the object. A second initialize (the host asking the same object for its controller
// role) is refused and changes nothing.
//
// Parameter ids: 0-99999 automatable index, 100000-199999 internal index (block changes only),
// 200000-202080 MIDI-controller proxies (controller * 16 + channel; 128 pressure, 129 bend),
// 400000 bypass, 400001 program change (absent in Cubase). State chunk: int32 byte count, then
// the engine's state text whose first line is "#pgm=<preset file>".
//
// Linux hosts have no message loop: notices the engine raises on the audio or timer thread
// (restart requests, latency changes) are only noted in atomics there, and delivered to the
// host's component handler on its UI thread — from the host's IRunLoop timer when the host
// context offers one, else at the start of the controller's next call.
//
// Thread: process [audio]; parameterChanged [audio]; the engine's host callback [audio][timer]
// [host]; everything else [host] (the host's UI thread).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ChangedParameterSet.h"
#include "AM_MeterWatch.h"
#include "Vst3Interfaces.h"

class AM_AudioMan;
class AM_VST3_ViewInterface;
struct ParameterInfo;

class AM_VST3_Processor : public vst3::IComponent,
                          public vst3::IAudioProcessor,
                          public vst3::IProcessContextRequirements,
                          public vst3::IEditController,
                          public vst3::IMidiMapping,
                          public vst3::IUnitInfo,
                          public vst3::IConnectionPoint,
                          public vst3::ITimerHandler,
                          public AM_ParameterChangeListener {
 public:
  // Parameter-id ranges and fixed ids.
  static constexpr vst3::ParamID kInternalBase = 100000;
  static constexpr vst3::ParamID kProxyBase = 200000;
  static constexpr std::int32_t kProxyCount = 2080;    // listed proxies: controllers 0-129
  static constexpr vst3::ParamID kProxyLast = 202080;  // controller 130: accepted, no effect
  static constexpr vst3::ParamID kBypassId = 400000;
  static constexpr vst3::ParamID kProgramChangeId = 400001;
  static constexpr std::int32_t kChangeCapacity = 1024;
  static constexpr std::int32_t kBuildNumber = 12001;
  static constexpr std::int32_t kMaxBusChannels = 16;  // the timing record's channel slots
  static constexpr std::int32_t kTimerMs = 50;

  explicit AM_VST3_Processor(std::uint32_t pluginId);
  virtual ~AM_VST3_Processor();
  AM_VST3_Processor(const AM_VST3_Processor&) = delete;
  AM_VST3_Processor& operator=(const AM_VST3_Processor&) = delete;

  // FUnknown (one count for all roles).
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // IPluginBase (component and controller).
  vst3::tresult initialize(vst3::FUnknown* context) override;
  vst3::tresult terminate() override;

  // IComponent.
  vst3::tresult getControllerClassId(vst3::TUID classId) override;
  vst3::tresult setIoMode(vst3::IoMode mode) override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                           vst3::BusInfo& bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                            vst3::TBool state) override;
  vst3::tresult setActive(vst3::TBool state) override;
  vst3::tresult setState(vst3::IBStream* state) override;
  vst3::tresult getState(vst3::IBStream* state) override;

  // IAudioProcessor.
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                  vst3::SpeakerArrangement& arr) override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 getLatencySamples() override;
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult setProcessing(vst3::TBool state) override;
  vst3::tresult process(vst3::ProcessData& data) override;
  vst3::uint32 getTailSamples() override { return vst3::kNoTail; }
  // [audio] The block itself; always kResultOk.
  vst3::tresult process12001(vst3::ProcessData& data);
  static std::int32_t getBuildNo() { return kBuildNumber; }

  // IProcessContextRequirements: no flags.
  vst3::uint32 getProcessContextRequirements() override { return 0; }

  // IEditController (AM_VST3_ProcessorController.cpp).
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  vst3::int32 getParameterCount() override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                      vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain) override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  // "editor" or "Editor": the instance's one editor view (AM_VST3_ViewInterface), with one more
  // reference for the caller on every call; other names get none.
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // IMidiMapping.
  vst3::tresult getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                            vst3::CtrlNumber controller,
                                            vst3::ParamID& id) override;

  // IUnitInfo.
  vst3::int32 getUnitCount() override;
  vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
  vst3::int32 getProgramListCount() override;
  vst3::tresult getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
  vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                               vst3::String128 name) override;
  vst3::tresult getProgramInfo(vst3::ProgramListID, vst3::int32, vst3::CString,
                               vst3::String128) override {
    return vst3::kNotImplemented;
  }
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID, vst3::int32) override {
    return vst3::kNotImplemented;
  }
  vst3::tresult getProgramPitchName(vst3::ProgramListID, vst3::int32, vst3::int16,
                                    vst3::String128) override {
    return vst3::kNotImplemented;
  }
  vst3::UnitID getSelectedUnit() override { return 0; }
  vst3::tresult selectUnit(vst3::UnitID unitId) override;
  vst3::tresult getUnitByBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::int32,
                             vst3::UnitID& unitId) override;
  vst3::tresult setUnitProgramData(vst3::int32, vst3::int32, vst3::IBStream*) override {
    return vst3::kNotImplemented;
  }

  // IConnectionPoint: a single object needs no peer; kept for hosts that connect anyway.
  vst3::tresult connect(vst3::IConnectionPoint* other) override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
  vst3::tresult notify(vst3::IMessage*) override { return vst3::kResultOk; }

  // ITimerHandler: the host's run-loop timer [host].
  void onTimer() override;

  // AM_ParameterChangeListener [audio].
  void parameterChanged(std::int32_t index, float value) override;

  // The engine's host callback (type, value) [audio][timer][host].
  static void hostCallback(std::int32_t type, std::uint32_t value, void* userData);
  void handleHostNotice(std::int32_t type, std::uint32_t value);

  // [host] Hands the noted restart flags to the component handler (called by onTimer and at the
  // start of controller calls). Answers the flags sent.
  std::int32_t deliverPendingNotices();

  // For tests and the host tool.
  AM_AudioMan* engine() const { return mEngine; }
  bool noProgramList() const { return mNoProgramList; }
  std::int32_t pendingRestartFlags() const { return mPendingRestart.load(); }
  std::int32_t pendingChangeCount() const { return mChangeCount; }
  std::int32_t currentProgram() const { return mCurrentProgram.load(); }
  std::uint32_t refCount() const { return mRefCount.load(); }
  vst3::IComponentHandler* componentHandler() const { return mComponentHandler; }
  // [any] The parameters (internal numbering) that changed off the editor's thread; the open
  // editor's timer step pushes them to its controls.
  AM_ChangedParameterSet& changedParameters() { return mChangedParameters; }
  // [host] The host is told at the next notice delivery to read every value again.
  void noteParameterValuesChanged() { mPendingRestart.fetch_or(vst3::kParamValuesChanged); }

  // Value scaling of an engine record: plain value of a normalised one (rounded for integer
  // parameters when asked) and back, clamped to 0..1.
  static float toPlain(const ::ParameterInfo& record, double normalised, bool roundIntegers);
  static double toNormalized(const ::ParameterInfo& record, double plain);
  // Proxy and program values: floor(normalised * 127 + 0.5), with the product in double
  // precision and converted to float before the 0.5 is added; clamped to 0..127.
  static std::int32_t proxyValue(double normalised);

 protected:
  // [host] Makes the product's engine for the plug-in id (not engaged). Null: initialize fails.
  virtual AM_AudioMan* createEngine(std::uint32_t pluginId) = 0;

 private:
  struct Change {
    std::int32_t index;
    float value;
  };
  static std::string proxyTitle(std::int32_t k);
  // [host] Fills mTitles from the engaged engine.
  void makeParameterTitles();
  struct Bus {
    vst3::MediaType type;
    vst3::BusDirection direction;
    vst3::BusType busType;
    std::int32_t channels;
    const char* name;
    bool active;
  };

  void createEngineAndEngage();
  void deleteEngine();
  void addBuses();
  Bus* findBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index);
  void applyParameterChanges(vst3::IParameterChanges* changes);
  void applyEvents(vst3::IEventList* events);
  void applyTransport(const vst3::ProcessContext* context, std::int32_t frames);
  void mapBuffers(vst3::ProcessData& data);
  void flushChanges(vst3::IParameterChanges* out);
  void applyProxy(std::int32_t n, double normalised, std::int32_t offset, bool fromBlock);
  void changeProgram(std::int32_t program);
  const ::ParameterInfo* automatableRecord(vst3::ParamID id);
  bool isProgramId(vst3::ParamID id) const;
  static bool isProxyId(vst3::ParamID id);
  vst3::tresult readState(vst3::IBStream* state);
  void readStreamAttributes(vst3::IBStream* state);
  void hookRunLoop();
  void unhookRunLoop();
  // The editor view goes with the engine: closed, told, our reference dropped.
  void dropView();

  std::atomic<std::uint32_t> mRefCount{1};
  vst3::FUnknown* mHostContext = nullptr;  // counted
  vst3::IRunLoop* mRunLoop = nullptr;      // counted while our timer is registered
  std::atomic<bool> mLatencyReportPending{false};
  AM_AudioMan* mEngine = nullptr;
  std::int32_t mProcessMode = -1;
  std::uint32_t mPluginId;
  Change mChanges[kChangeCapacity] = {};
  std::int32_t mChangeCount = 0;
  vst3::IComponentHandler* mComponentHandler = nullptr;  // counted
  bool mPlaying = false;
  std::atomic<std::int32_t> mCurrentProgram{0};  // audio thread and host thread both set it
  std::atomic<std::uint8_t> mControllerValues[kProxyCount] = {};
  std::atomic<std::int32_t> mPendingRestart{0};
  vst3::SpeakerArrangement mInputArrangements[2] = {vst3::SpeakerArr::kStereo,
                                                    vst3::SpeakerArr::kStereo};
  vst3::SpeakerArrangement mOutputArrangement = vst3::SpeakerArr::kStereo;
  bool mNoProgramList = false;
  bool mBypassed = false;
  vst3::ProcessSetup mSetup{vst3::kRealtime, vst3::kSample32, 1024, 44100.0};
  Bus mBuses[4] = {};
  std::int32_t mBusCount = 0;
  // The normalised values of the freshly engaged engine (its built-in default sound), declared
  // as the parameters' defaults so that a host's reset gives the sound a new instance makes.
  std::vector<double> mDeclaredDefaults;
  // The hosts' titles of the engine's automatable parameters, each its own (made at initialize).
  std::vector<std::string> mTitles;
  // Sized with the engine, before any block runs; marked on the audio thread.
  AM_ChangedParameterSet mChangedParameters;
  // Counted; made by the first createView [host], read by setParamNormalized [any].
  std::atomic<AM_VST3_ViewInterface*> mView{nullptr};
};
