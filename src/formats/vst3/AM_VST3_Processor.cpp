// The component and processor roles of AM_VST3_Processor: life cycle, interface lookup, buses,
// the block and the state chunk. The controller role is in AM_VST3_ProcessorController.cpp.
#include "AM_VST3_Processor.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_HostNames.h"
#include "AM_OutputSilence.h"
#include "AM_ParaMan.h"
#include "AM_ParameterAccess.h"
#include "AM_PluginDefinition.h"
#include "AM_ProcessInfo.h"
#include "AM_TextUtils.h"
#include "ParameterInfo.h"
#include "Vst3Strings.h"

using namespace vst3;
using AM_STD::debugPrintf;

namespace {

// Sets flush-to-zero and denormals-are-zero for the life of the object, then restores the
// caller's mode.
class DenormalGuard {
 public:
  // 0x8000 is the flush-to-zero bit of the SSE control register and 0x0040 the denormals-are-zero
  // bit; the other bits, such as the rounding mode, stay as the caller had them.
  DenormalGuard() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
  ~DenormalGuard() { _mm_setcsr(mSaved); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned mSaved;
};

// The largest state chunk we accept: the engine's limit, checked before a byte is allocated.
constexpr std::int32_t kMaxStateBytes = AM_AudioMan::kMaxStateTextSize;

// Moves exactly n bytes through the stream's read or write; the stream may take or hand them
// out in pieces.
tresult moveFully(IBStream* stream, tresult (IBStream::*move)(void*, std::int32_t, std::int32_t*),
                  void* buffer, std::int32_t n) {
  // Each round offers the stream what is still left. With n = 10 and a stream that moves at most 4
  // bytes per call, the offers are 10, 6 and 2, and done goes 4, 8, 10.
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < n) {
    std::int32_t moved = 0;
    const tresult r = (stream->*move)(bytes + done, n - done, &moved);
    if (r != kResultOk) return r;
    // A stream at its end may report success with nothing moved; without this check the loop would
    // never finish.
    if (moved <= 0) return kResultFalse;
    done += moved;
  }
  return kResultOk;
}
tresult readFully(IBStream* stream, void* buffer, std::int32_t n) {
  return moveFully(stream, &IBStream::read, buffer, n);
}
tresult writeFully(IBStream* stream, void* buffer, std::int32_t n) {
  return moveFully(stream, &IBStream::write, buffer, n);
}

}  // namespace

AM_VST3_Processor::AM_VST3_Processor(std::uint32_t pluginId) : mPluginId(pluginId) {}

// A host may drop the object with or without calling terminate first. After terminate the engine
// and the context are already null, so their steps do nothing here.
AM_VST3_Processor::~AM_VST3_Processor() {
  debugPrintf("AM_VST3_Processor::~AM_VST3_Processor");
  unhookRunLoop();
  dropView();
  deleteEngine();
  if (mComponentHandler) mComponentHandler->release();
  if (mHostContext) mHostContext->release();
}

// --- FUnknown -----------------------------------------------------------------------------------

tresult AM_VST3_Processor::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  // The object has several base classes, each with its own function table, so each interface needs
  // the cast to its own base; a bare this pointer would lead the host into the wrong table.
  // FUnknown is reached through IComponent every time, because COM-style identity asks for the
  // same pointer on each query.
  if (iidEqual(iid, IEditController::iid))
    found = static_cast<IEditController*>(this);
  else if (iidEqual(iid, IMidiMapping::iid))
    found = static_cast<IMidiMapping*>(this);
  else if (iidEqual(iid, IUnitInfo::iid))
    found = static_cast<IUnitInfo*>(this);
  else if (iidEqual(iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (iidEqual(iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);
  else if (iidEqual(iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (iidEqual(iid, IPluginBase::iid))
    found = static_cast<IPluginBase*>(static_cast<IComponent*>(this));
  else if (iidEqual(iid, IConnectionPoint::iid))
    found = static_cast<IConnectionPoint*>(this);
  else if (iidEqual(iid, FUnknown::iid))
    found = static_cast<FUnknown*>(static_cast<IComponent*>(this));
  else if (iidEqual(iid, ITimerHandler::iid))
    found = static_cast<ITimerHandler*>(this);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 AM_VST3_Processor::addRef() { return ++mRefCount; }

uint32 AM_VST3_Processor::release() {
  // The count is kept in a local because the member is gone once the object is deleted.
  const std::uint32_t count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

// --- Life cycle ---------------------------------------------------------------------------------

tresult AM_VST3_Processor::initialize(FUnknown* context) {
  return AM_STD::guardedCall(
      "AM_VST3_Processor::initialize",
      [&]() -> tresult {
        // A second initialize without a terminate in between is refused, so a running engine is
        // never replaced or leaked.
        if (mHostContext || mEngine) return kResultFalse;
        if (context) {
          mHostContext = context;
          mHostContext->addRef();
        }
        std::string hostName = "Unknown";
        // The query hands over a reference of its own, given back once the name is read. A host
        // that gives no name, or an empty one, stays "Unknown".
        if (IHostApplication* app = queryAs<IHostApplication>(context)) {
          String128 name = {};
          if (app->getName(name) == kResultOk && name[0] != 0) hostName = toUtf8(name, 128);
          app->release();
        }
        // With this set, isProgramId turns the program-change ID away, so applyParameterChanges
        // never switches programs for such a host.
        mNoProgramList = AM_Formats::isCubaseHostName(hostName.c_str());
        createEngineAndEngage();
        // createEngineAndEngage returns nothing; a null engine is its only sign of failure, and
        // the buses below need the engine.
        if (!mEngine) return kResultFalse;
        addBuses();
        hookRunLoop();
        return kResultOk;
      },
      kInternalError);
}

void AM_VST3_Processor::createEngineAndEngage() {
  debugPrintf("INIT AudioProcessor %d", std::int32_t(mPluginId));
  // Owned locally until it is set up: if a step throws, the engine is freed, mEngine stays null
  // and initialize reports the error.
  std::unique_ptr<AM_AudioMan> engine(createEngine(mPluginId));
  if (!engine) return;
  const std::string host = AM_Formats::hostExecutableName();
  if (!host.empty()) engine->setHostName(host.c_str());
  engine->setPluginAPI("VST3");
  engine->engage();
  // Sized before the engine is published: the host's threads mark the set once they see it.
  if (!mChangedParameters.resize(engine->getNumAllParameters()))
    debugPrintf(
        "ALERT: the engine has more parameters than at the first initialize; the editor "
        "follows only the first ones");
  mEngine = engine.release();
  // Records the normalised value of each published parameter right after the engine starts, before
  // a host can load a state over it. The max keeps a negative count from turning into a huge size.
  mDeclaredDefaults.assign(std::size_t(std::max(mEngine->getNumParameters(true), 0)), 0.0);
  for (std::size_t i = 0; i < mDeclaredDefaults.size(); ++i)
    mDeclaredDefaults[i] = mEngine->getParameterValueNormalized(std::int32_t(i), true);
  makeParameterTitles();
  // From here the engine reports its own value changes to parameterChanged, which queues them for
  // the host.
  if (AM_ParaMan* paraMan = mEngine->getParaMan()) paraMan->setParameterChangeListener(this);
  char preset[256] = {};
  mEngine->getCurrentPresetName(preset, sizeof preset);
  // Both spellings of the untouched starting preset end up under the one name "initialize".
  if (std::strcmp(preset, "default") == 0 || std::strcmp(preset, "initialize") == 0)
    mEngine->setCurrentPresetName("initialize");
  mEngine->setHostCallback(&AM_VST3_Processor::hostCallback, this);
  debugPrintf("/ INIT AudioProcessor %d", std::int32_t(mPluginId));
}

void AM_VST3_Processor::addBuses() {
  // Starting again from zero keeps a second initialize from appending to the old list.
  mBusCount = 0;
  const PluginDefinition* row = AM_PluginDefinitions::findById(mEngine->getPluginID());
  const std::int32_t channels = row ? row->channelsPerBus : 2;
  const std::int32_t inputs = row ? row->inputBusses : 0;
  const SpeakerArrangement arrangement =
      channels == 2 ? SpeakerArr::kStereo : SpeakerArrangement(0xFF);
  // One bit stands for one speaker, so the count of set bits is the channel count: stereo gives 2,
  // and 0xFF gives 8.
  const std::int32_t count = __builtin_popcountll(arrangement);
  mInputArrangements[0] = mInputArrangements[1] = mOutputArrangement = arrangement;
  // The order matters, because findBus numbers buses by their place among those of the same type
  // and direction. The sidechain, where there is one, is therefore audio input 1, which matches
  // mInputArrangements[1] and data.inputs[1]. The main input is declared even when the definition
  // row has no input buses.
  mBuses[mBusCount++] = {kAudio, kInput, kMain, count, "Audio Input", true};
  if (inputs == 2) mBuses[mBusCount++] = {kAudio, kInput, kAux, count, "Audio Sidechain", false};
  mBuses[mBusCount++] = {kAudio, kOutput, kMain, count, "Audio Output", true};
  // The 16 channels of the event bus are the 16 MIDI channels.
  mBuses[mBusCount++] = {kEvent, kInput, kMain, 16, "Midi In", true};
}

tresult AM_VST3_Processor::terminate() {
  debugPrintf("AM_VST3_Processor::terminate");
  unhookRunLoop();
  dropView();
  deleteEngine();
  if (mHostContext) mHostContext->release();
  // With the context, the engine and the bus count cleared, initialize can be called on the same
  // object again.
  mHostContext = nullptr;
  mBusCount = 0;
  return kResultOk;
}

void AM_VST3_Processor::deleteEngine() {
  if (!mEngine) return;
  AM_STD::guardedRun("AM_VST3_Processor delete engine", [&] {
    // The listener goes first, so that value changes during shutdown no longer reach this object.
    if (AM_ParaMan* paraMan = mEngine->getParaMan()) paraMan->setParameterChangeListener(nullptr);
    // MIDI settings are saved only by the last living instance, and before shutdown.
    if (mEngine->getInstanceCount() == 1) mEngine->saveMidiSettings();
    mEngine->shutdown();
    // The timer thread may still be handing a notice to hostCallback: wait before we go.
    mEngine->awaitTimerProcedures();
    delete mEngine;
  });
  // Stands outside the guarded block, so the pointer is cleared even if a step above failed, and a
  // second call returns at once.
  mEngine = nullptr;
}

// --- Buses --------------------------------------------------------------------------------------

AM_VST3_Processor::Bus* AM_VST3_Processor::findBus(MediaType type, BusDirection dir, int32 index) {
  // The index counts only buses that match in type and direction. Asking for audio input 1 passes
  // over the main input (n goes from 0 to 1) and returns the sidechain. A negative or too large
  // index gives null.
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < mBusCount; ++i) {
    if (mBuses[i].type != type || mBuses[i].direction != dir) continue;
    if (n++ == index) return &mBuses[i];
  }
  return nullptr;
}

// There is no separate controller class: the same object answers IEditController in
// queryInterface, and a host learns that from this refusal.
tresult AM_VST3_Processor::getControllerClassId(TUID) { return kResultFalse; }
tresult AM_VST3_Processor::setIoMode(IoMode) { return kNotImplemented; }
tresult AM_VST3_Processor::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }
tresult AM_VST3_Processor::setActive(TBool) { return kResultOk; }
tresult AM_VST3_Processor::setProcessing(TBool) { return kNotImplemented; }

int32 AM_VST3_Processor::getBusCount(MediaType type, BusDirection dir) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < mBusCount; ++i)
    if (mBuses[i].type == type && mBuses[i].direction == dir) ++n;
  return n;
}

tresult AM_VST3_Processor::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  const Bus* b = findBus(type, dir, index);
  if (!b) return kInvalidArgument;
  std::memset(&bus, 0, sizeof bus);
  bus.mediaType = type;
  bus.direction = dir;
  bus.channelCount = b->channels;
  toUtf16(bus.name, 128, b->name);
  bus.busType = b->busType;
  // Only main buses start active; the sidechain stays off until the host calls activateBus.
  bus.flags = b->busType == kMain ? kBusDefaultActive : 0;
  return kResultOk;
}

tresult AM_VST3_Processor::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  Bus* b = findBus(type, dir, index);
  if (!b) return kInvalidArgument;
  // Only the flag is kept. What mapBuffers connects depends on the buffers the host passes with
  // the block.
  b->active = state != 0;
  return kResultOk;
}

tresult AM_VST3_Processor::getBusArrangement(BusDirection dir, int32 index,
                                             SpeakerArrangement& arr) {
  // The lookup also limits the index: an audio input that passes it is 0 or 1, the two entries
  // kept below.
  const Bus* b = findBus(kAudio, dir, index);
  if (!b) return kInvalidArgument;
  if (dir == kOutput)
    arr = mOutputArrangement;
  else
    arr = mInputArrangements[index == 0 ? 0 : 1];
  return kResultOk;
}

tresult AM_VST3_Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                              SpeakerArrangement* outputs, int32 numOuts) {
  if (!mEngine) {
    debugPrintf("AudioMan == NULL in AM_VST3_Processor::setBusArrangements");
    return kResultFalse;
  }
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kInvalidArgument;
  // mapBuffers reads these to recognise mono buses. There is room for two inputs; further ones are
  // ignored here.
  for (std::int32_t i = 0; i < numIns && i < 2; ++i) mInputArrangements[i] = inputs[i];
  if (numOuts > 0) mOutputArrangement = outputs[0];
  const ProcessDescription& d = mEngine->getProcessDescription();
  debugPrintf("AM_VST3_Processor::setBusArrangements %d %d vs %d %d", numIns, numOuts,
              d.inputBusses, d.outputBusses);
  // An exact match is accepted straight away; the looser rules follow. With a row of 0 inputs and
  // 1 output, a host that offers 1 and 1 misses here but passes below, since one audio input bus
  // is declared.
  if (numIns == d.inputBusses && numOuts == d.outputBusses) return kResultTrue;
  const bool outputsFit = d.outputBusses == 0 || numOuts == 1 || numOuts == 2;
  // A row without input buses still declares its main input bus: a host that hands the layout
  // it was given back (one input bus) is not refused.
  const bool inputsFit = (d.inputBusses == 0 && numIns <= getBusCount(kAudio, kInput)) ||
                         (d.inputBusses != 0 && numIns <= 2);
  return outputsFit && inputsFit ? kResultTrue : kResultFalse;
}

tresult AM_VST3_Processor::canProcessSampleSize(int32 size) {
  // The engine is handed 32-bit buffers only, so 64-bit processing is refused, and setupProcessing
  // refuses it too.
  return size == kSample32 ? kResultTrue : kResultFalse;
}

uint32 AM_VST3_Processor::getLatencySamples() {
  if (!mEngine) return 0;
  const std::int32_t latency = mEngine->getLatencySamples();
  // The exchange clears the mark as it reads it, so each pending report is logged once, however
  // often the host asks.
  if (mLatencyReportPending.exchange(false))
    debugPrintf("AM_VST3_Processor::getLatencySamples (%d)", latency);
  // The result is unsigned: a latency of -1 would otherwise reach the host as 4294967295 samples.
  return latency < 0 ? 0 : uint32(latency);
}

tresult AM_VST3_Processor::setupProcessing(ProcessSetup& setup) {
  if (setup.symbolicSampleSize != kSample32) return kResultFalse;
  // The engine renders at 8 to 768 kHz: 0, negatives, non-numbers and rates past what whole
  // frame counts hold are refused, and the rate in use stays.
  if (!AM_AudioMan::isSupportedSampleRate(setup.sampleRate)) {
    debugPrintf("ALERT! AM_VST3_Processor::setupProcessing: sample rate %f refused",
                setup.sampleRate);
    return kInvalidArgument;
  }
  mProcessMode = setup.processMode;
  // The engine is reset only when setSampleRate returns true. Without an engine the setup is still
  // stored.
  if (mEngine && mEngine->setSampleRate(setup.sampleRate)) mEngine->reset();
  mSetup = setup;
  return kResultOk;
}

// --- The block ----------------------------------------------------------------------------------

tresult AM_VST3_Processor::process(ProcessData& data) { return process12001(data); }

tresult AM_VST3_Processor::process12001(ProcessData& data) {
  // Checked before the guarded block, because all the steps in it use the engine without a test of
  // their own.
  if (!mEngine) return kNotInitialized;
  AM_STD::RealtimeThreadScope realtime;
  const DenormalGuard denormals;
  AM_STD::guardedRun("AM_VST3_Processor::process", [&] {
    // Parameter changes go in before the events, so notes of this block meet the new values.
    // applyTransport has to run before mapBuffers, which takes the frame count from the record it
    // fills, and mapBuffers does the rendering.
    if (data.inputParameterChanges) applyParameterChanges(data.inputParameterChanges);
    if (data.inputEvents) applyEvents(data.inputEvents);
    const std::int32_t frames = data.numSamples < 0 ? 0 : data.numSamples;
    applyTransport(data.processContext, frames);
    mapBuffers(data);
  });
  // A failure inside the guarded block is not passed on to the host as an error of process.
  return kResultOk;
}

bool AM_VST3_Processor::isProxyId(ParamID id) { return id >= kProxyBase && id <= kProxyLast; }

bool AM_VST3_Processor::isProgramId(ParamID id) const {
  // Where the program list is off, this ID ends up in the "bad parameter" branch of
  // applyParameterChanges.
  return id == kProgramChangeId && !mNoProgramList;
}

std::int32_t AM_VST3_Processor::proxyValue(double normalised) {
  if (!(normalised > 0.0)) return 0;  // NaN too
  // Rounds to the nearest 7-bit value: 0.5 gives 63.5, plus 0.5 is 64, so 64; 1.0 gives 127.
  // Values above 1 are held at 127.
  const float scaled = float(normalised * 127.0);
  const float value = std::floor(scaled + 0.5f);
  return value >= 127.f ? 127 : std::int32_t(value);
}

float AM_VST3_Processor::toPlain(const ::ParameterInfo& record, double normalised,
                                 bool roundIntegers) {
  if (record.maxValue == record.minValue) return record.minValue;
  // With a range of -12 to 12, 0.75 becomes -12 + 24 * 0.75 = 6. For an integer parameter from 0
  // to 4, 0.7 becomes 2.8 and is rounded to 3.
  float plain = record.minValue + (record.maxValue - record.minValue) * float(normalised);
  if (roundIntegers && record.valueType == k_int) plain = std::floor(plain + 0.5f);
  return plain;
}

double AM_VST3_Processor::toNormalized(const ::ParameterInfo& record, double plain) {
  // An empty range would divide by zero below; its one value is reported as 0.
  if (record.maxValue == record.minValue) return 0.0;
  const double n = (plain - record.minValue) / (double(record.maxValue) - record.minValue);
  // The negated test also catches NaN. This undoes toPlain: 6 in the range -12 to 12 gives 18 / 24
  // = 0.75.
  if (!(n > 0.0)) return 0.0;
  return n > 1.0 ? 1.0 : n;
}

void AM_VST3_Processor::applyParameterChanges(IParameterChanges* changes) {
  const std::int32_t queues = changes->getParameterCount();
  for (std::int32_t q = 0; q < queues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const std::int32_t points = queue->getPointCount();
    if (points <= 0) continue;
    std::int32_t offset = 0;
    ParamValue value = 0.0;
    // Only the last point of a queue is used, so a parameter takes one value per block. The
    // point's offset matters only for proxy IDs, which pass it on with the MIDI event.
    if (queue->getPoint(points - 1, offset, value) != kResultOk) continue;
    if (!(value >= 0.0)) value = 0.0;  // NaN and negatives: the bottom of the range
    if (value > 1.0) value = 1.0;
    const ParamID id = queue->getParameterId();
    // IDs below kInternalBase are published indexes; from there up to kProxyBase they are internal
    // indexes with the base added, so kInternalBase + 5 means internal parameter 5. Both end as an
    // internal index, which the engine's setter and the editor's change marks use.
    if (id < kProxyBase) {
      const bool automatable = id < kInternalBase;
      const std::int32_t index = std::int32_t(automatable ? id : id - kInternalBase);
      const ::ParameterInfo* record = mEngine->getParameterInfo(index, automatable);
      // An ID without a record behind it is skipped, and the other queues still apply.
      if (!record) continue;
      const std::int32_t internal = automatable ? mEngine->getInternalIndex(index) : index;
      if (internal < 0) continue;
      mEngine->setParameterValue(internal, toPlain(*record, value, true), false);
      // The editor's controls follow at its next timer step, never from here.
      mChangedParameters.mark(internal);
    } else if (isProxyId(id)) {
      applyProxy(std::int32_t(id - kProxyBase), value, offset, true);
    } else if (id == kBypassId) {
      const bool bypassed = value > 0.5;
      // Hosts may send the same bypass value repeatedly; the engine hears only real changes.
      if (bypassed != mBypassed) {
        mBypassed = bypassed;
        mEngine->setBypass(bypassed);
      }
    } else if (isProgramId(id)) {
      // The same 0 to 127 scaling as for controllers, so 1.0 selects program 127.
      const std::int32_t program = proxyValue(value);
      // Swapping and reading in one step shows whether the program really changed; a repeated
      // number does not load it again.
      const std::int32_t previous = mCurrentProgram.exchange(program);
      if (program != previous) {
        debugPrintf("Program %d -> %d", previous, program);
        // A program replaces the values without a notice each: the editor's controls take them
        // all at its next timer step.
        if (mEngine->setMidiProgram(program)) mChangedParameters.markAll();
        // The flags are only added to the pending set here; this function makes no restart call to
        // the host itself.
        mPendingRestart.fetch_or(kParamValuesChanged | kParamTitlesChanged);
      }
    } else {
      debugPrintf("VST3 got bad parameter %d", std::int32_t(id));
    }
  }
}

void AM_VST3_Processor::applyProxy(std::int32_t n, double normalised, std::int32_t offset,
                                   bool fromBlock) {
  // A proxy number is controller * 16 + channel: 1171 is controller 73 on channel 3, since 73 * 16
  // = 1168.
  const std::int32_t controller = n / 16;
  const std::int32_t channel = n % 16;
  // Controllers 0 to 127 are MIDI's own; VST 3 adds 128 for channel pressure and 129 for pitch
  // bend. Anything higher is dropped before the store below.
  if (controller >= 130) return;
  const std::int32_t value = proxyValue(normalised);
  mControllerValues[n].store(std::uint8_t(value), std::memory_order_relaxed);
  if (controller == 128) {
    // Key -1 stands where applyEvents puts a real key for the same event type, since channel
    // pressure belongs to no single key. The value goes in unrounded, finer than the 7 bits stored
    // above.
    mEngine->addMidiEvent(4, channel, -1.f, float(normalised), offset);
  } else if (controller == 129) {
    // Moves 0..1 to -1..1: the wheel at rest, 0.5, gives 0, and the ends give -1 and 1.
    mEngine->addMidiEvent(2, channel, 0.f, float(2.0 * normalised - 1.0), offset);
  } else {
    mEngine->handleMidiController(std::uint8_t(channel), std::uint8_t(controller),
                                  std::uint8_t(value), offset);
    // Controller 0 is MIDI bank select. When it arrives in a block, the host is to be told to read
    // the parameter titles again.
    if (controller == 0 && fromBlock) mPendingRestart.fetch_or(kParamTitlesChanged);
  }
}

void AM_VST3_Processor::applyEvents(IEventList* events) {
  const std::int32_t count = events->getEventCount();
  for (std::int32_t i = 0; i < count; ++i) {
    Event e{};
    // An event that cannot be read is skipped; the ones after it still count.
    if (events->getEvent(i, e) != kResultOk) continue;
    switch (e.type) {
      case Event::kNoteOnEvent: {
        // A channel outside 0 to 15 is played on channel 0 rather than losing the note.
        const std::int32_t channel =
            e.noteOn.channel >= 0 && e.noteOn.channel < 16 ? e.noteOn.channel : 0;
        // Tuning is in cents, so pitch 60 with tuning 50 becomes key 60.5. Velocity is scaled from
        // 0..1 to 0..127.
        const float key = float(e.noteOn.pitch) + e.noteOn.tuning / 100.f;
        mEngine->addMidiEvent(0, channel, key, e.noteOn.velocity * 127.f, e.sampleOffset);
        break;
      }
      case Event::kNoteOffEvent: {
        const std::int32_t channel =
            e.noteOff.channel >= 0 && e.noteOff.channel < 16 ? e.noteOff.channel : 0;
        const float key = float(e.noteOff.pitch) + e.noteOff.tuning / 100.f;
        // A note-off is the note-on event with velocity 0. The key comes from the same formula, so
        // equal pitch and tuning name the same note.
        mEngine->addMidiEvent(0, channel, key, 0.f, e.sampleOffset);
        break;
      }
      case Event::kPolyPressureEvent:
        mEngine->addMidiEvent(4, e.polyPressure.channel, float(e.polyPressure.pitch),
                              e.polyPressure.pressure, e.sampleOffset);
        break;
      default:
        break;
    }
  }
}

void AM_VST3_Processor::applyTransport(const ProcessContext* context, std::int32_t frames) {
  AM_ProcessInfo* info = mEngine->getProcessInfo();
  // Must be set before mapBuffers runs, as that is where it reads the block length.
  info->blockFrames = frames;
  bool playing = false;
  // Without a context from the host these values stand: stopped, 120 beats per minute, 4/4,
  // position 0.
  double tempo = 120.0, position = 0.0, barStart = 0.0;
  std::int32_t numerator = 4, denominator = 4;
  if (context) {
    playing = (context->state & ProcessContext::kPlaying) != 0;
    // Acts only when play starts or stops. Both raise the flag, but only a start resets the
    // engine.
    if (playing != mPlaying) {
      mPlaying = playing;
      mEngine->raiseTransportChangedFlag();
      if (playing) mEngine->reset();
    }
    // NaN fails the comparison and infinity the finite test, so the engine gets a usable tempo in
    // either case.
    tempo = context->tempo > 0.0 && std::isfinite(context->tempo) ? context->tempo : 120.0;
    numerator = context->timeSigNumerator;
    denominator = context->timeSigDenominator;
    position = std::isfinite(context->projectTimeMusic) ? context->projectTimeMusic : 0.0;
    barStart = std::isfinite(context->barPositionMusic) ? context->barPositionMusic : 0.0;
  }
  // A meter the host left empty would divide by zero.
  if (numerator <= 0 || denominator <= 0) numerator = denominator = 4;
  info->tempo = tempo;
  // The bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, and 7/8 gives 3.5.
  info->quartersPerBar = float(numerator) * 4.f / float(denominator);
  info->setCurrentQuarter(position, barStart, playing ? 1 : 0);
  info->barStart = barStart;
}

void AM_VST3_Processor::mapBuffers(ProcessData& data) {
  AM_ProcessInfo* info = mEngine->getProcessInfo();
  const std::int32_t frames = info->blockFrames;
  // A block without frames maps no buffers but still goes on to process and flushChanges. Hosts
  // use such calls to pass parameter changes while no audio runs.
  if (frames != 0) {
    const AudioBusBuffers* in = data.numInputs > 0 ? data.inputs : nullptr;
    const AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
    // A bus without a buffer array counts as having no channels, so nothing below reads through a
    // null array.
    const std::int32_t inChannels = in && in->channelBuffers32 ? in->numChannels : 0;
    const std::int32_t outChannels = out && out->channelBuffers32 ? out->numChannels : 0;
    if (outChannels <= 0) return;  // nothing to render into; the change list waits
    const ProcessDescription& d = mEngine->getProcessDescription();
    // Cleared for each block with frames, so no pointer from an earlier block remains where this
    // one has no buffer.
    for (auto& p : info->inputs) p = nullptr;
    for (auto& p : info->outputs) p = nullptr;
    for (auto& p : info->sideChains) p = nullptr;
    // Up to three input channels take the stereo path, which fills at most the first two entries
    // of each list. Four or more are mapped channel by channel.
    if (inChannels < 4) {
      if (d.inputBusses != 0 && inChannels > 0) {
        info->inputs[0] = in->channelBuffers32[0];
        // A mono bus feeds both sides from its one buffer. With a single channel, reading entry 1
        // would go past the host's array.
        const bool mono = inChannels == 1 || mInputArrangements[0] == SpeakerArr::kMono;
        info->inputs[1] = mono ? info->inputs[0] : in->channelBuffers32[1];
      }
      // The sidechain needs both an engine with a second input bus and a host that really passed
      // buffers for it.
      if (d.inputBusses > 1 && data.numInputs > 1 && data.inputs[1].numChannels > 0 &&
          data.inputs[1].channelBuffers32) {
        const AudioBusBuffers& side = data.inputs[1];
        info->sideChains[0] = side.channelBuffers32[0];
        const bool mono = side.numChannels == 1 || mInputArrangements[1] == SpeakerArr::kMono;
        info->sideChains[1] = mono ? info->sideChains[0] : side.channelBuffers32[1];
      }
      info->outputs[0] = out->channelBuffers32[0];
      // As with the inputs, a mono output gives both sides the same buffer instead of reading a
      // second entry that may not exist.
      const bool mono = outChannels == 1 || mOutputArrangement == SpeakerArr::kMono;
      info->outputs[1] = mono ? info->outputs[0] : out->channelBuffers32[1];
    } else {
      // More channels than the record holds are left out rather than written past it.
      if (d.inputBusses != 0)
        for (std::int32_t c = 0; c < inChannels && c < kMaxBusChannels; ++c)
          info->inputs[c] = in->channelBuffers32[c];
      for (std::int32_t c = 0; c < outChannels && c < kMaxBusChannels; ++c)
        info->outputs[c] = out->channelBuffers32[c];
      // The loop set only entry 0 here; the right side shares that buffer.
      if (outChannels == 1) info->outputs[1] = info->outputs[0];
    }
  }
  mEngine->process();
  if (frames > 0 && data.numOutputs > 0 && data.outputs) {
    // The mapping fills only the first output bus, but the host may have passed more, so each one
    // goes through here. The result holds one bit per channel, as the VST 3 silence flags do.
    for (std::int32_t b = 0; b < data.numOutputs; ++b) {
      AudioBusBuffers& bus = data.outputs[b];
      const std::uint64_t silenced = AM_Formats::silenceUnrenderedOutputs(
          bus.channelBuffers32, bus.numChannels, frames, *info, mEngine->getProcessDescription());
      bus.silenceFlags |= silenced;
    }
  }
  // Comes after process so that changes made while rendering go out with the same block.
  flushChanges(data.outputParameterChanges);
}

void AM_VST3_Processor::flushChanges(IParameterChanges* out) {
  if (out) {
    for (std::int32_t i = 0; i < mChangeCount; ++i) {
      // The queued index is internal, while the host knows published ones. A parameter that is not
      // automatable or has no published index is not sent.
      const ::ParameterInfo* record = mEngine->getParameterInfo(mChanges[i].index, false);
      // The flags' written mark changes under a state load on another thread.
      if (!record || !(AM_ParameterAccess::loadFlags(record->flags) & k_automatable) ||
          record->publishedIndex < 0)
        continue;
      const ParamID id = ParamID(record->publishedIndex);
      std::int32_t queueIndex = 0;
      IParamValueQueue* queue = out->addParameterData(id, queueIndex);
      if (!queue) continue;
      std::int32_t pointIndex = 0;
      // Each change is placed at the start of the block, since the queue keeps no offset, and in
      // the 0..1 form the host expects.
      queue->addPoint(0, toNormalized(*record, mChanges[i].value), pointIndex);
    }
  }
  // The list is emptied even when the host gave nowhere to write; otherwise it would fill up and
  // parameterChanged would drop all later changes.
  mChangeCount = 0;
}

void AM_VST3_Processor::parameterChanged(std::int32_t index, float value) {
  // The list has a fixed size so that nothing is allocated here. Once it is full, further changes
  // are dropped until flushChanges empties it.
  if (mChangeCount >= kChangeCapacity) return;
  mChanges[mChangeCount++] = {index, value};
}

// --- State --------------------------------------------------------------------------------------

tresult AM_VST3_Processor::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  if (!mEngine) return kNotInitialized;
  return AM_STD::guardedCall(
      "AM_VST3_Processor::getState",
      [&]() -> tresult {
        char name[256] = {};
        mEngine->getCurrentPresetName(name, sizeof name);
        std::int32_t length = 0;
        const AM_StateText text =
            mEngine->getStateInfo(length, 0, mEngine->hostStateHeader(name).c_str());
        // An empty text or a length beyond the text is reported as an error, so no broken chunk is
        // written.
        if (!text || length <= 0 || std::size_t(length) > text->size()) return kInternalError;
        // The chunk is a 4-byte length in the machine's byte order, then the text without a
        // closing zero: 1000 bytes of text make 1004 in the stream. readState expects just this
        // layout.
        std::int32_t count = length;
        // A stream may take fewer bytes per call than offered; a state cut short is reported, not
        // left for the host to store.
        tresult r = writeFully(state, &count, 4);
        // The stream's write takes a non-const pointer, hence the cast.
        if (r == kResultOk) r = writeFully(state, const_cast<char*>(text->data()), length);
        if (r != kResultOk) debugPrintf("Failed to write plugin state");
        return r;
      },
      kInternalError);
}

tresult AM_VST3_Processor::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  if (!mEngine) return kNotInitialized;
  return AM_STD::guardedCall(
      "AM_VST3_Processor::setState", [&]() -> tresult { return readState(state); }, kInternalError);
}

tresult AM_VST3_Processor::readState(IBStream* state) {
  debugPrintf("setState called on processor");
  std::int32_t count = 0;
  tresult r = readFully(state, &count, 4);
  if (r != kResultOk) {
    debugPrintf("Failed to read plugin state");
    return r;
  }
  // Tested before anything is allocated, because the number comes straight from the stream.
  // Negative lengths fail the first comparison.
  if (count <= 8 || count > kMaxStateBytes) {
    debugPrintf("Incorrect plugin state, byteSize: %d", count);
    return kInvalidArgument;
  }
  // The non-throwing form gives null when memory runs out, which is reported below. The extra byte
  // holds the closing zero, since the stored text has none.
  std::unique_ptr<char[]> text(new (std::nothrow) char[std::size_t(count) + 1]);
  if (!text) {
    debugPrintf("Could not allocate memory to set the plugin state");
    return kInternalError;
  }
  // A stream that ends early fails here, before the engine has seen any of the text.
  r = readFully(state, text.get(), count);
  if (r != kResultOk) {
    debugPrintf("Failed to read plugin state");
    return r;
  }
  text[std::size_t(count)] = 0;
  // A state handed over before the first rendered block is the host's project, however long
  // the host took to load it: locked parameters, the look and the controller assignments too.
  std::uint8_t inSong = 0;
  if (AM_Formats::isCakewalkHostName(mEngine->getHostName()) || !mEngine->hasRenderedBlock()) {
    debugPrintf("IN SONG!");
    inSong = 1;
  }
  if (std::strncmp(text.get(), "#pgm=", 5) == 0) {
    // The name is only for the log: "#pgm=Deep Kit" and a line end give "Deep Kit". It is cut at
    // 28 characters, leaving the last byte as the closing zero.
    char name[29] = {};
    std::size_t n = 0;
    for (const char* p = text.get() + 5; *p && *p != '\n' && *p != '\r' && n < 28; ++p)
      name[n++] = *p;
    debugPrintf("hasProgramName %s", name);
  } else {
    debugPrintf("hasProgramName false");
  }
  // The check comes first, and a text it refuses never reaches setStateInfo.
  const std::string cut = mEngine->checkHostState(text.get(), std::size_t(count));
  if (!cut.empty()) debugPrintf("setState refused the state: %s", cut.c_str());
  if (!cut.empty() || !mEngine->setStateInfo(text.get(), count, inSong)) {
    // The engine refused the text and kept its state: tell the host instead of claiming success.
    debugPrintf("done with setState on processor: state refused");
    return kResultFalse;
  }
  // Runs after the state is in, so a preset name from the stream's file path replaces the one set
  // before.
  readStreamAttributes(state);
  // The controller answers the restored values from the engine; tell the host to read them.
  mPendingRestart.fetch_or(kParamValuesChanged);
  // Marks all parameters, so the editor's controls take up the restored values as well.
  mChangedParameters.markAll();
  debugPrintf("done with setState on processor");
  return kResultOk;
}

void AM_VST3_Processor::readStreamAttributes(IBStream* state) {
  IStreamAttributes* attributes = queryAs<IStreamAttributes>(state);
  if (!attributes) {
    debugPrintf("No streamAttributes pointer");
    return;
  }
  IAttributeList* list = attributes->getAttributes();
  if (!list) {
    debugPrintf("No streamAttributes attributes");
  } else {
    TChar path16[1024] = {};
    // The size is passed in bytes, as getString expects, not in characters.
    if (list->getString("FilePathString", path16, sizeof path16) == kResultOk) {
      // Closes the text in case the host filled the whole buffer.
      path16[1023] = 0;
      char path[2048] = {};
      toUtf8(path, sizeof path, path16, 1024);
      debugPrintf("Preset path: '%s'", path);
      AM_STD::removeKnownExtension(path, "vstpreset,fxp,fxb,qvp");
      const char* name = path;
      // Keeps what follows the last slash or backslash: "/presets/Kits/Deep.vstpreset" has lost
      // its extension above and gives "Deep". A separator at the very end is passed over, so the
      // name does not come out empty.
      for (const char* p = path; *p; ++p)
        if ((*p == '/' || *p == '\\') && p[1] != 0) name = p + 1;
      debugPrintf("Preset name: '%s'", name);
      mEngine->setCurrentPresetName(name);
    } else {
      debugPrintf("No PresetAttributes::kFilePathStringType");
    }
  }
  // Returns the reference from queryAs, and is reached with or without a list. The list itself is
  // not released here.
  attributes->release();
}
