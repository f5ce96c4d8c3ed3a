// The edit-controller role of AM_VST3_Processor: the parameter list as the host sees it, value
// texts and conversions, units and the program list, the MIDI mapping, the engine's host
// callback and the delivery of noted notices on the host's UI thread. Every answer is computed
// from the engine's records at the time of the call.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_Format.h"
#include "AM_MidiPrograms.h"
#include "AM_ParameterAccess.h"
#include "AM_ParameterTitles.h"
#include "AM_VST3_Processor.h"
#include "AM_VST3_ViewInterface.h"
#include "ParameterInfo.h"
#include "Vst3Strings.h"

using namespace vst3;
using AM_STD::debugPrintf;

namespace {

// What the three value-returning conversions answer for an id without a record.
constexpr ParamValue kUnknownIdValue = -2147024809.0;

// Compares ASCII letters without regard to case. The loop runs over all 7 characters of the array,
// terminator included, so "ByPass" matches while "bypass 2" fails at the blank. A shorter name
// fails at its own terminator, before anything past its end is read.
bool equalsBypass(const char* name) {
  static const char kBypass[] = "bypass";
  for (std::size_t i = 0; i < sizeof kBypass; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kBypass[i]) return false;
  }
  return true;
}

// A whole number at the start of a text (blanks skipped); false when there is none.
bool scanInteger(const TChar* text, std::int64_t& out) {
  // Text after the number is ignored: " 64 Hz" gives 64.
  const std::string utf8 = toUtf8(text, 128);
  const char* start = utf8.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would be
  // taken for an overflow here.
  errno = 0;
  const long long n = std::strtoll(start, &end, 10);
  if (end == start) return false;
  // An overflowing number still counts as a number and becomes the nearest 64-bit limit, which the
  // caller's own range check then brings down.
  out = errno == ERANGE ? (n < 0 ? INT64_MIN : INT64_MAX) : n;
  return true;
}

}  // namespace

// --- Parameter list -----------------------------------------------------------------------------

// "CC k, CH c": the title of the proxy of controller k on channel c.
std::string AM_VST3_Processor::proxyTitle(std::int32_t k) {
  char title[32];
  // Inverse of the id arithmetic in getMidiControllerAssignment, with the channel shown from 1: k
  // = 1186 gives 1186 / 16 = 74 and 1186 % 16 + 1 = 3, so "CC 74, CH 3".
  std::snprintf(title, sizeof title, "CC %d, CH %d", k / 16, k % 16 + 1);
  return title;
}

// Collects module and name texts for each automatable index and has them turned into distinct
// titles, with the proxies' titles and "Program" passed as reserved. getParameterInfo reads the
// result by the same index.
void AM_VST3_Processor::makeParameterTitles() {
  // A negative count would turn into a huge vector size, hence the floor of 0.
  const std::int32_t n = std::max(mEngine->getNumParameters(true), 0);
  std::vector<AM_Formats::ParameterTitleSource> sources(std::size_t(n), {"", "", ""});
  for (std::int32_t i = 0; i < n; ++i) {
    const ::ParameterInfo* record = mEngine->getParameterInfo(i, true);
    // An index without a record keeps its three empty texts, so later titles stay at their own
    // index.
    if (!record) continue;
    const AM_ModuleDescription* module = mEngine->getModuleInfo(record->moduleID);
    sources[std::size_t(i)] = {module ? module->idText : "", record->longName, record->shortName};
  }
  // The views in reserved point into these strings. The vector must be complete before the views
  // are taken, and must outlive the title call, since growing it could move the characters.
  std::vector<std::string> proxies;
  for (std::int32_t k = 0; k < kProxyCount; ++k) proxies.push_back(proxyTitle(k));
  std::vector<std::string_view> reserved(proxies.begin(), proxies.end());
  reserved.push_back("Program");
  mTitles = AM_Formats::uniqueParameterTitles(sources, reserved, 127);
}

// The list is the engine's automatable parameters, then the 2080 proxies, then the program
// parameter if there is a list: 100 engine parameters give 2181 entries. Pending notices go out
// first, even when there is no engine.
int32 AM_VST3_Processor::getParameterCount() {
  deliverPendingNotices();
  if (!mEngine) return 0;
  return mEngine->getNumParameters(true) + kProxyCount + (mNoProgramList ? 0 : 1);
}

// Splits the list index by position. With 100 engine parameters, 0-99 are engine records, 100-2179
// proxies and 2180 the program parameter. The order must match the sum in getParameterCount.
tresult AM_VST3_Processor::getParameterInfo(int32 index, vst3::ParameterInfo& info) {
  if (!mEngine) return kNotInitialized;
  // What a branch leaves unset stays 0; proxies, for example, get no flags, so they are not
  // offered for automation.
  std::memset(&info, 0, sizeof info);
  const std::int32_t n = mEngine->getNumParameters(true);
  if (index < 0 || index >= getParameterCount()) return kInvalidArgument;
  // Tested before the proxy branch, because an index this high would also pass index >= n.
  if (index - n >= kProxyCount) {  // only listed while there is a program list
    info.id = kProgramChangeId;
    toUtf16(info.title, 128, "Program");
    toUtf16(info.shortTitle, 128, "PRG");
    info.stepCount = 127;
    info.unitId = kRootUnitId;
    info.flags = vst3::ParameterInfo::kIsProgramChange;
    return kResultOk;
  }
  if (index >= n) {
    const std::int32_t k = index - n;
    const std::string title = proxyTitle(k);
    info.id = kProxyBase + ParamID(k);
    toUtf16(info.title, 128, title.c_str());
    toUtf16(info.shortTitle, 128, title.c_str());
    // A step count is one less than the number of values: 127 steps for 0 to 127.
    info.stepCount = 127;
    info.unitId = kRootUnitId;
    return kResultOk;
  }
  const ::ParameterInfo* record = mEngine->getParameterInfo(index, true);
  if (!record) return kInvalidArgument;
  // For engine parameters the list index is the id, and also the automatable index that
  // automatableRecord looks up.
  info.id = ParamID(index);
  // Titled by module and name: both envelopes have an "Attack", and a host's lane list must tell
  // them apart (many hosts show no unit names).
  toUtf16(
      info.title, 128,
      std::size_t(index) < mTitles.size() ? mTitles[std::size_t(index)].c_str() : record->longName);
  toUtf16(info.shortTitle, 128, record->shortName);
  // An integer parameter from 2 to 5 gets 3 steps, hence 4 values; 0 declares the parameter
  // continuous.
  info.stepCount =
      record->valueType == k_int ? std::int32_t(record->maxValue - record->minValue) : 0;
  // The record's own default serves only when no declared default exists for this index.
  info.defaultNormalizedValue = std::size_t(index) < mDeclaredDefaults.size()
                                    ? mDeclaredDefaults[std::size_t(index)]
                                    : toNormalized(*record, record->defaultValue);
  // Unit 0 is the root, so modules are shifted up by one; getUnitInfo takes the one off again.
  info.unitId = record->moduleID + 1;
  if (AM_ParameterAccess::loadFlags(record->flags) & k_automatable)
    info.flags |= vst3::ParameterInfo::kCanAutomate;
  // Either name is enough. This comes after the general step count because it replaces it with 1,
  // an on/off switch; the id stays the list index.
  if (equalsBypass(record->longName) || equalsBypass(record->shortName)) {
    info.flags |= vst3::ParameterInfo::kIsBypass;
    info.stepCount = 1;
  }
  return kResultOk;
}

// Null without an engine, so a caller that gets a record may use mEngine without a further check.
// Ids from 100000 up are turned away before the cast, which keeps internal, proxy and fixed ids
// from being read as automatable indices.
const ::ParameterInfo* AM_VST3_Processor::automatableRecord(ParamID id) {
  if (!mEngine || id >= kInternalBase) return nullptr;
  return mEngine->getParameterInfo(std::int32_t(id), true);
}

// --- Values and texts ---------------------------------------------------------------------------

tresult AM_VST3_Processor::getParamStringByValue(ParamID id, ParamValue normalised,
                                                 String128 string) {
  if (!string) return kInvalidArgument;
  char text[128] = {};
  if (isProgramId(id) || (isProxyId(id) && id < kProxyLast)) {
    // Shown as the whole number the proxy applies: 0.5 gives floor(63.5 + 0.5) = 64.
    std::snprintf(text, sizeof text, "%d", proxyValue(normalised));
  } else {
    const ::ParameterInfo* record = automatableRecord(id);
    if (!record) return kInvalidArgument;
    // Integer parameters are rounded here so that the text belongs to a whole step, not to a
    // position between two.
    const float plain = toPlain(*record, normalised, true);
    const char* name = nullptr;
    if (record->valueType == k_int) {
      name = mEngine->getValueStringForValue(std::int32_t(id), plain, true);
      // "n/a" from the engine counts as no name, and the number is printed instead.
      if (name && std::strcmp(name, "n/a") == 0) name = nullptr;
    }
    if (name)
      std::snprintf(text, sizeof text, "%s", name);
    else  // the same text in every locale: hosts read it back through getParamValueByString
      text[AM_STD::fixedToText(text, double(plain), 2)] = 0;
  }
  toUtf16(string, 128, text);
  return kResultOk;
}

// The way back from getParamStringByValue. On failure normalised is left as the caller had it.
tresult AM_VST3_Processor::getParamValueByString(ParamID id, TChar* string,
                                                 ParamValue& normalised) {
  if (!string) return kInvalidArgument;
  if (isProgramId(id) || (isProxyId(id) && id < kProxyLast)) {
    std::int64_t n = 0;
    if (!scanInteger(string, n)) return kInvalidArgument;
    // A text beyond the MIDI range stands for its nearest end.
    if (n < 0) n = 0;
    if (n > 127) n = 127;
    // Survives the round trip: "64" becomes 64 / 127 = 0.5039, which proxyValue turns into 64
    // again.
    normalised = double(n) / 127.0;
    return kResultOk;
  }
  const ::ParameterInfo* record = automatableRecord(id);
  if (!record) return kInvalidArgument;
  const std::string utf8 = toUtf8(string, 128);
  float plain = 0.f;
  if (!mEngine->getValueForText(std::int32_t(id), utf8.c_str(), plain, true))
    return kInvalidArgument;
  normalised = toNormalized(*record, plain);
  return kResultOk;
}

ParamValue AM_VST3_Processor::normalizedParamToPlain(ParamID id, ParamValue value) {
  // The program value is not rounded, unlike the proxies below: 0.5 gives 63.5 here and 64 there.
  if (isProgramId(id)) return value * 127.0 > 127.0 ? 127.0 : value * 127.0;
  if (isProxyId(id) && id < kProxyLast) return proxyValue(value);
  const ::ParameterInfo* record = automatableRecord(id);
  if (!record) return kUnknownIdValue;
  // Unrounded, so an integer parameter can answer a value between two steps; the text conversion
  // rounds.
  return toPlain(*record, value, false);
}

ParamValue AM_VST3_Processor::plainParamToNormalized(ParamID id, ParamValue plain) {
  if (isProgramId(id) || (isProxyId(id) && id < kProxyLast)) return plain / 127.0;
  const ::ParameterInfo* record = automatableRecord(id);
  if (!record) return kUnknownIdValue;
  return toNormalized(*record, plain);
}

ParamValue AM_VST3_Processor::getParamNormalized(ParamID id) {
  deliverPendingNotices();
  // Answered from the last program noted, not from the engine; proxies likewise answer their last
  // stored value.
  if (isProgramId(id)) return mCurrentProgram.load() / 127.0;
  if (isProxyId(id) && id < kProxyLast)
    return mControllerValues[id - kProxyBase].load(std::memory_order_relaxed) / 127.0;
  const ::ParameterInfo* record = automatableRecord(id);
  if (!record) return kUnknownIdValue;
  return mEngine->getParameterValueNormalized(std::int32_t(id), true);
}

// Clamps the value, then sends it by id to the program, a proxy or an engine parameter. An engine
// parameter is set first and reported to the editor afterwards, so the editor finds the new value
// in place.
tresult AM_VST3_Processor::setParamNormalized(ParamID id, ParamValue value) {
  deliverPendingNotices();
  if (!mEngine) return kNotInitialized;
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 as well.
  if (!(value >= 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  if (isProgramId(id)) {
    const std::int32_t program = proxyValue(value);
    // exchange stores and compares in one step, as the audio thread may set the program too.
    // Setting the current program again does not reach the engine, and the controls are marked
    // only if the engine accepts the change.
    if (mCurrentProgram.exchange(program) != program && mEngine->setMidiProgram(program))
      mChangedParameters.markAll();
    return kResultOk;
  }
  if (isProxyId(id)) {
    applyProxy(std::int32_t(id - kProxyBase), value, 0, false);
    return kResultOk;
  }
  const ::ParameterInfo* record = automatableRecord(id);
  if (!record) return kInvalidArgument;
  mEngine->setParameterValue(std::int32_t(id), toPlain(*record, value, false), true);
  // Host ids are automatable indices, while the editor and the changed set use internal numbering.
  // A negative answer means there is nothing to mark.
  const std::int32_t internal = mEngine->getInternalIndex(std::int32_t(id));
  if (internal >= 0) {
    // The acquire pairs with the release store in createView, so a view seen here is fully
    // constructed. Without a view, the change is marked for a later one to pick up.
    if (AM_VST3_ViewInterface* view = mView.load(std::memory_order_acquire))
      view->hostChangedParameter(internal);
    else
      mChangedParameters.mark(internal);
  }
  return kResultOk;
}

tresult AM_VST3_Processor::setComponentState(IBStream*) {
  // Component and controller are one object: the component's setState has already restored the
  // engine, whose values the controller answers.
  deliverPendingNotices();
  return kResultOk;
}

tresult AM_VST3_Processor::setComponentHandler(IComponentHandler* handler) {
  // The same handler again must leave its reference count alone.
  if (handler == mComponentHandler) return kResultOk;
  // The new handler is counted before the old one is released, in case the old one holds the last
  // reference to it. Null just drops the old handler.
  if (handler) handler->addRef();
  if (mComponentHandler) mComponentHandler->release();
  mComponentHandler = handler;
  return kResultOk;
}

IPlugView* AM_VST3_Processor::createView(FIDString name) {
  if (!name || (std::strcmp(name, "editor") != 0 && std::strcmp(name, "Editor") != 0))
    return nullptr;
  // One view per instance: we keep one reference, the host gets one more on every call.
  AM_VST3_ViewInterface* view = mView.load(std::memory_order_relaxed);
  if (!view) {
    view = new AM_VST3_ViewInterface(this);
    // Stored only after construction, since setParamNormalized may read the pointer from another
    // thread.
    mView.store(view, std::memory_order_release);
  }
  view->addRef();
  return view;
}

// The pointer is cleared first, so later parameter changes are marked instead of sent to the view.
// The view is told before our reference goes because the host may still hold its own and keep it
// alive. A second call finds null and does nothing.
void AM_VST3_Processor::dropView() {
  AM_VST3_ViewInterface* view = mView.exchange(nullptr, std::memory_order_acq_rel);
  if (!view) return;
  view->processorGone();
  view->release();
}

// --- MIDI mapping -------------------------------------------------------------------------------

tresult AM_VST3_Processor::getMidiControllerAssignment(int32, int16 channel, CtrlNumber controller,
                                                       ParamID& id) {
  if (channel < 0 || channel > 15 || controller < 0 || controller >= kCountCtrlNumber)
    return kResultFalse;
  // Controller 74 on channel index 2 gives 200000 + 1184 + 2 = 201186.
  id = kProxyBase + ParamID(controller) * 16 + ParamID(channel);
  return kResultOk;
}

// --- Units and programs -------------------------------------------------------------------------

int32 AM_VST3_Processor::getUnitCount() { return mEngine ? mEngine->getNumModuleInfos() + 1 : 1; }

tresult AM_VST3_Processor::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  std::memset(&info, 0, sizeof info);
  // Without an engine the count is 1, so any index that gets past the root branch has an engine to
  // ask.
  if (unitIndex < 0 || unitIndex >= getUnitCount()) return kInvalidArgument;
  if (unitIndex == 0) {
    info.id = kRootUnitId;
    info.parentUnitId = kNoParentUnitId;
    toUtf16(info.name, 128, "Root");
    // List id 0 is the one getProgramListInfo declares; the two must agree.
    info.programListId = mNoProgramList ? kNoProgramListId : 0;
    return kResultOk;
  }
  // Equals moduleID + 1 from getParameterInfo, which is how a parameter finds its unit.
  info.id = unitIndex;
  info.parentUnitId = kRootUnitId;
  info.programListId = kNoProgramListId;
  const AM_ModuleDescription* d = mEngine->getModuleInfo(unitIndex - 1);
  toUtf16(info.name, 128, d ? d->displayName : "");
  return kResultOk;
}

int32 AM_VST3_Processor::getProgramListCount() { return mNoProgramList ? 0 : 1; }

tresult AM_VST3_Processor::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (mNoProgramList) return kNotImplemented;
  if (listIndex != 0) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = 0;
  toUtf16(info.name, 128, "program");
  info.programCount = 128;
  return kResultOk;
}

// Names come from the program map for the engine's current MIDI bank, so the same index can answer
// differently after a bank change. With no engine, no entry or an empty name, the text is "Program
// 5" for index 5.
tresult AM_VST3_Processor::getProgramName(ProgramListID, int32 programIndex, String128 name) {
  if (mNoProgramList) return kNotImplemented;
  if (!name) return kInvalidArgument;
  char text[80] = {};
  if (mEngine) {
    AM_MidiPrograms::Reader reader(mEngine->getPluginID());
    if (const MidiProgramEntry* e = reader.find(mEngine->midiBank(), programIndex))
      std::snprintf(text, sizeof text, "%s", e->name);
  }
  if (!text[0]) std::snprintf(text, sizeof text, "Program %d", programIndex);
  toUtf16(name, 128, text);
  return kResultOk;
}

// Only the root can be selected, in line with getSelectedUnit, so nothing is stored.
tresult AM_VST3_Processor::selectUnit(UnitID unitId) {
  return unitId == 0 ? kResultOk : kInvalidArgument;
}

tresult AM_VST3_Processor::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unitId) {
  unitId = kRootUnitId;
  return kResultOk;
}

// --- Connection point ---------------------------------------------------------------------------

tresult AM_VST3_Processor::connect(IConnectionPoint* other) {
  // The peer is neither stored nor counted, so disconnect has nothing to undo.
  return other ? kResultOk : kInvalidArgument;
}

tresult AM_VST3_Processor::disconnect(IConnectionPoint* other) {
  return other ? kResultOk : kInvalidArgument;
}

// --- Engine notices -----------------------------------------------------------------------------

void AM_VST3_Processor::hostCallback(std::int32_t type, std::uint32_t value, void* userData) {
  // userData must have been registered as an AM_VST3_Processor pointer: the object has several
  // bases, and a pointer to one of them would not survive the cast from void.
  if (auto* self = static_cast<AM_VST3_Processor*>(userData)) self->handleHostNotice(type, value);
}

// Can run on the audio or timer thread, so it only marks parameters and collects restart flags;
// the host's handler is called later, by deliverPendingNotices.
void AM_VST3_Processor::handleHostNotice(std::int32_t type, std::uint32_t value) {
  if (!mEngine) return;
  switch (type) {
    case AM_AudioMan::kNotifyParameter:
      // The engine already holds the new value (value is its internal index), which the
      // controller answers on the next query; the host hears of it through the block's output
      // changes, the editor at its next timer step.
      mChangedParameters.mark(std::int32_t(value));
      break;
    case AM_AudioMan::kNotifyProgram:
      // Flags are or-ed in, so several notices before the next delivery reach the host as one
      // restart call.
      mPendingRestart.fetch_or(kParamValuesChanged);
      mChangedParameters.markAll();
      break;
    case AM_AudioMan::kNotifyLatency:
      debugPrintf(
          "%s VST3 telling %s host about latency change, host should request number of "
          "latency samples next",
          mEngine->getProcessDescription().productName, mEngine->getHostName());
      // Set before the restart flag, so the report is already pending when the host is told of the
      // new latency.
      mLatencyReportPending.store(true);
      mPendingRestart.fetch_or(kLatencyChanged);
      break;
    case AM_AudioMan::kNotifyMidiMapping:
      mPendingRestart.fetch_or(kMidiCCAssignmentChanged);
      break;
    default:
      break;
  }
}

std::int32_t AM_VST3_Processor::deliverPendingNotices() {
  // Without a handler the flags stay noted and go out once one is set.
  if (!mComponentHandler) return 0;
  // Taken and cleared in one step before the host is called. A notice raised meanwhile waits for
  // the next delivery, and a host that calls the controller back from within restartComponent
  // finds no flags, so the same notice is not sent again.
  const std::int32_t flags = mPendingRestart.exchange(0);
  if (flags != 0) mComponentHandler->restartComponent(flags);
  return flags;
}

void AM_VST3_Processor::onTimer() { deliverPendingNotices(); }

// Does nothing when already hooked, so one timer at most is registered.
void AM_VST3_Processor::hookRunLoop() {
  if (!mHostContext || mRunLoop) return;
  IRunLoop* loop = queryAs<IRunLoop>(mHostContext);
  if (!loop) {
    debugPrintf("VST3 host offers no run loop: notices wait for the controller's next call");
    return;
  }
  // The cast selects the timer base of this object; unhookRunLoop must pass the same pointer for
  // the host to find the registration. On success the query's reference is kept in mRunLoop.
  if (loop->registerTimer(static_cast<ITimerHandler*>(this), kTimerMs) == kResultOk) {
    mRunLoop = loop;
    debugPrintf("VST3 notices follow the host's run loop");
  } else {
    // A refused timer gives the reference back and leaves mRunLoop null, so notices wait for
    // controller calls and unhookRunLoop has nothing to do.
    loop->release();
  }
}

void AM_VST3_Processor::unhookRunLoop() {
  if (!mRunLoop) return;
  // Unregistered while our reference still holds the loop; the release after it may be the last.
  mRunLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
  mRunLoop->release();
  mRunLoop = nullptr;
}
