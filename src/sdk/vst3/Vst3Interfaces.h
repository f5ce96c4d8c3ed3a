/*
 * Declares the method tables through which separately built host and plug-in binaries call each
 * other. The order of declarations is the contract: a derived interface's methods follow those of
 * its base, so inserting, removing or swapping one sends callers into the wrong method with no
 * error at build time. A host starts at the factory, creates the component and the controller,
 * streams audio through IAudioProcessor::process and gets the editor from
 * IEditController::createView. Optional abilities are found by passing an interface's iid to
 * queryInterface.
 */
#pragma once
// Vst3Interfaces: the VST 3 interfaces a Linux plug-in implements or calls, as pure virtual
// structs in the host's slot order, each with its id. Methods return tresult unless written
// otherwise; references in parameters travel as pointers, as the host passes them.
//
// Thread: declarations only; the implementing classes say which thread calls them.
#include "Vst3Base.h"
#include "Vst3Records.h"

namespace vst3 {

// --- Factory ------------------------------------------------------------------------------------
struct IPluginFactory : FUnknown {
  // Each struct's iid hides the inherited one. A new interface without its own would still
  // compile, but queryAs would then ask for the base's id and cast the answer to the wrong type.
  static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
  // FUnknown fills slots 0 to 2, so this is slot 3.
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // Both ids have a text type but carry 16 raw bytes. An id can contain zero bytes (FUnknown's
  // begins with eight), so compare them with iidEqual and not with string functions.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Extends the table at its end: the base uses slots 0 to 6 and getClassInfo2 is slot 7. One object
// can therefore answer the ids of all its factory levels with the same pointer.
struct IPluginFactory2 : IPluginFactory {
  static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

struct IPluginFactory3 : IPluginFactory2 {
  static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // Gives the factory the host's context before any class is created, whereas
  // IPluginBase::initialize hands it to a single object.
  virtual tresult setHostContext(FUnknown* context) = 0;
};

// --- Component and processor --------------------------------------------------------------------
struct IComponent : IPluginBase {
  static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
  // An array parameter is really a pointer, so classId is an output: the component writes 16 bytes
  // into the caller's buffer. The String128 parameters further down work the same way.
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  // Returns a plain count, not a result code. Valid bus indices for that type and direction run
  // from 0 to one less.
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // Switching on comes after setupProcessing and bus activation, so that buffers can be allocated
  // here and not in process.
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  // The bytes written here come back through setState, and a host also passes them to
  // IEditController::setComponentState, so both readers must understand the same format.
  virtual tresult getState(IBStream* state) = 0;
};

// Not derived from IPluginBase: it is a second interface of the component, which has already been
// initialized through IComponent.
struct IAudioProcessor : FUnknown {
  static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
  // Both pointers address arrays, numIns and numOuts long. Each entry is a 64-bit mask with one
  // bit per speaker, so a stereo bus has two bits set.
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                     SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  // Compare the answer with kResultTrue; that constant is 0, so using the result directly as a
  // condition reads it backwards.
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  // Comes between setActive(true) and the first process call, and is switched off again before
  // setActive(false).
  virtual tresult setProcessing(TBool state) = 0;
  // Runs on the host's audio thread in real time, so an implementation should not allocate, lock
  // or wait.
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
};

struct IProcessContextRequirements : FUnknown {
  static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
  // The result is a bit mask of the context fields the plug-in wants filled, not a success code.
  virtual uint32 getProcessContextRequirements() = 0;
};

struct IAttributeList : FUnknown {
  static constexpr Uid iid = makeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
  using AttrID = const char*;
  virtual tresult setInt(AttrID id, int64 value) = 0;
  virtual tresult getInt(AttrID id, int64& value) = 0;
  virtual tresult setFloat(AttrID id, double value) = 0;
  virtual tresult getFloat(AttrID id, double& value) = 0;
  virtual tresult setString(AttrID id, const TChar* string) = 0;
  // The size counts bytes, not characters: a String128 buffer is passed as 256, not 128.
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // Hands out an address instead of filling a buffer, so the caller neither sizes nor frees the
  // data.
  virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

struct IMessage : FUnknown {
  static constexpr Uid iid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
  virtual FIDString getMessageID() = 0;
  virtual void setMessageID(FIDString id) = 0;
  virtual IAttributeList* getAttributes() = 0;
};

struct IConnectionPoint : FUnknown {
  static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
  // Links one direction only. For messages both ways, the host calls connect on each of the two
  // objects with the other as argument.
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
};

struct IStreamAttributes : FUnknown {
  static constexpr Uid iid = makeUid(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
  virtual tresult getFileName(String128 name) = 0;
  virtual IAttributeList* getAttributes() = 0;
};

// --- Block data the host hands in ---------------------------------------------------------------
struct IParamValueQueue : FUnknown {
  static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  // The offset counts samples from the start of the block and the value is normalized, 0 to 1.
  // Valid indices are 0 to getPointCount() - 1.
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

struct IParameterChanges : FUnknown {
  static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  // index is an output, giving the position under which getParameterData returns the same queue.
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

struct IEventList : FUnknown {
  static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
};

// --- Controller ---------------------------------------------------------------------------------
struct IComponentHandler : FUnknown {
  static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
  // One gesture is beginEdit, any number of performEdit calls, then endEdit with the same id,
  // which lets the host record it as a single automation pass or undo step.
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
};

// Named early because createView returns a pointer to it before the struct is defined.
struct IPlugView;

struct IEditController : IPluginBase {
  static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
  // Receives the component's saved state so the controller can match its parameters to it;
  // setState and getState below deal with the controller's own data.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  // Takes a position from 0 to getParameterCount() - 1, while the methods after it take a ParamID.
  // The two number spaces are independent and must not be mixed.
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                        String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  // Returns the value itself, so there is no way to report an unknown id. For a parameter running
  // linearly from -24 to 24, 0.75 becomes 12, and plainParamToNormalized must turn 12 back into
  // 0.75.
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  // The caller receives the view with a reference it must release, or null when the controller has
  // no view of that name.
  virtual IPlugView* createView(FIDString name) = 0;
};

struct IMidiMapping : FUnknown {
  static constexpr Uid iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
  // Success means that id was filled in; for a controller without an assignment the result is
  // kResultFalse, and id should be ignored.
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                              CtrlNumber midiControllerNumber, ParamID& id) = 0;
};

struct IUnitInfo : FUnknown {
  static constexpr Uid iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  // A program is addressed by its list's id plus a position inside that list; the id differs from
  // the listIndex taken by getProgramListInfo.
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                      String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                               UnitID& unitId) = 0;
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

// --- Host context -------------------------------------------------------------------------------
struct IHostApplication : FUnknown {
  static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// --- Editor and run loop ------------------------------------------------------------------------
struct IPlugFrame;

struct IPlugView : FUnknown {
  static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  // The meaning of parent depends on type, so a host asks isPlatformTypeSupported first. Each
  // successful call is matched by removed before the view is released.
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  // Set before attached, because on Linux the frame is also where the view asks for the host's
  // IRunLoop.
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  // Works in place: the view may alter rect to the nearest size it accepts.
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

struct IPlugFrame : FUnknown {
  static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
  // A request from the view to the host, which answers by calling the view's onSize with the size
  // granted.
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

struct IEventHandler : FUnknown {
  static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
  virtual void onFDIsSet(FileDescriptor fd) = 0;
};

struct ITimerHandler : FUnknown {
  static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
  virtual void onTimer() = 0;
};

// Lets the editor's file descriptors and timers be served by the host's own loop. Every
// registration needs its unregister call before the handler is destroyed, or the loop would call
// into freed memory.
struct IRunLoop : FUnknown {
  static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace vst3
