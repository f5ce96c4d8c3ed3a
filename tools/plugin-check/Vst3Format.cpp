// The VST 3 bundle: the library opened with dlopen from a copy of its bundle folder whose files
// link to the bundle's (ProductData.h says why), one object made by the factory's first class and
// driven as a host drives component, processor and controller.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "AllocationDetector.h"
#include "EditorHost.h"
#include "FpuProbe.h"
#include "HostCalls.h"
#include "PluginHost.h"
#include "ProductData.h"
#include "Vst3HostObjects.h"
#include "Vst3Interfaces.h"
#include "Vst3Strings.h"

namespace trx_check {

namespace {

// A host stream that moves few bytes per call and cannot seek or tell, as some hosts' are.
class PieceStream : public vst3host::MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  // A request for 40 bytes yields at most 17 here, so a plug-in gets the whole state only if it
  // goes by the count in got and asks again for the rest: 17, 17, then 6.
  vst3::tresult read(void* buffer, vst3::int32 n, vst3::int32* got) override {
    return MemoryStream::read(buffer, std::min<vst3::int32>(n, 17), got);
  }
  // The same for saving: 50 bytes take three calls of 23, 23 and 4, and a plug-in that ignores
  // written loses what lies behind the first piece.
  vst3::tresult write(void* buffer, vst3::int32 n, vst3::int32* written) override {
    return MemoryStream::write(buffer, std::min<vst3::int32>(n, 23), written);
  }
  // The position argument is left unwritten, so state code has to go strictly forward and judge
  // these two calls by their result.
  vst3::tresult seek(vst3::int64, vst3::int32, vst3::int64*) override { return vst3::kResultFalse; }
  vst3::tresult tell(vst3::int64*) override { return vst3::kResultFalse; }
};

// The interface comes with a reference of its own that the caller must release. Null stands for a
// null object as well as for an interface the object does not have.
template <class T>
T* query(vst3::FUnknown* object) {
  void* out = nullptr;
  if (!object || object->queryInterface(T::iid.data(), &out) != vst3::kResultOk) return nullptr;
  return static_cast<T*>(out);
}

// The block's output changes: what the plug-in adds is stored by the host, on the host's heap.
class OutputChanges : public vst3host::ParamChanges {
 public:
  // HostWork spans both the base call and the reserve, since either may allocate while the plug-in
  // is inside its audio call. The cast relies on the base class handing out its own ParamQueue.
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override {
    HostWork host;
    vst3::IParamValueQueue* queue = ParamChanges::addParameterData(id, index);
    static_cast<vst3host::ParamQueue*>(queue)->points.reserve(
        64);  // points land without allocating
    return queue;
  }
};

// The block's events; reading them is a call into the host in the middle of the audio call.
class ProbedEvents : public vst3host::EventList {
 public:
  vst3::int32 getEventCount() override {
    fpu::hostCallback();
    return EventList::getEventCount();
  }
  vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override {
    fpu::hostCallback();
    return EventList::getEvent(index, e);
  }
};

// The host's handler of the controller's calls, each recorded with its thread.
class RecordingHandler : public vst3host::ComponentHandler {
 public:
  vst3::tresult beginEdit(vst3::ParamID id) override {
    HostWork host;
    HostCall call("beginEdit", HostCall::Kind::UiOnly);
    return ComponentHandler::beginEdit(id);
  }
  // The call is noted before the lock is taken; the lock then keeps this and restartComponent from
  // changing the base class's records at the same time.
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override {
    HostWork host;
    HostCall call("performEdit", HostCall::Kind::UiOnly);
    std::lock_guard<std::mutex> hold(mLock);
    return ComponentHandler::performEdit(id, value);
  }
  vst3::tresult endEdit(vst3::ParamID id) override {
    HostWork host;
    HostCall call("endEdit", HostCall::Kind::UiOnly);
    return ComponentHandler::endEdit(id);
  }
  vst3::tresult restartComponent(vst3::int32 flags) override {
    HostWork host;
    HostCall call("restartComponent", HostCall::Kind::Restart);
    std::lock_guard<std::mutex> hold(mLock);
    return ComponentHandler::restartComponent(flags);
  }

 private:
  std::mutex mLock;  // the records of the base class
};

// The host's frame around an editor view, which is also its run loop: the view's timers and
// descriptor handlers are served by the host's loop on its user-interface thread, and a resize
// request resizes the host's window.
class HostFrame final : public vst3::IPlugFrame, public vst3::IRunLoop {
 public:
  HostFrame(EditorHost& host, unsigned long parent) : mHost(host), mParent(parent) {}
  // Both bases carry an FUnknown, so a request for FUnknown is answered with the IPlugFrame side
  // each time: one object must have one identity. The cast has to come before the store into
  // void*, or the caller would get the wrong base's table.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (vst3::iidEqual(iid, vst3::IPlugFrame::iid) || vst3::iidEqual(iid, vst3::FUnknown::iid))
      *obj = static_cast<vst3::IPlugFrame*>(this);
    else if (vst3::iidEqual(iid, vst3::IRunLoop::iid))
      *obj = static_cast<vst3::IRunLoop*>(this);
    else {
      *obj = nullptr;
      return vst3::kNoInterface;
    }
    ++mRefs;
    return vst3::kResultOk;
  }
  vst3::uint32 addRef() override { return ++mRefs; }
  // The count is only reported. Reaching zero must not delete the object, because the instance
  // holds it in a unique_ptr.
  vst3::uint32 release() override { return --mRefs; }  // owned by the instance
  // The window is resized first, then the view is told, so that onSize finds the room it asked
  // for. The size is a rectangle: left 10 and right 810 make a width of 800.
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override {
    if (!view || !size) return vst3::kInvalidArgument;
    mHost.resizeParent(mParent, size->right - size->left, size->bottom - size->top);
    return view->onSize(size);
  }
  // The handler's address is also the key under which unregisterEventHandler finds the entry. No
  // reference is taken on it, so the view must unregister a handler before it deletes it.
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler,
                                     vst3::FileDescriptor fd) override {
    if (!handler) return vst3::kInvalidArgument;
    return mHost.addDescriptor(handler, fd, [handler, fd] { handler->onFDIsSet(fd); })
               ? vst3::kResultOk
               : vst3::kInvalidArgument;
  }
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override {
    return mHost.removeDescriptor(handler) ? vst3::kResultOk : vst3::kInvalidArgument;
  }
  // Keyed by the handler like the descriptors, and likewise without a reference: the timer must be
  // unregistered before its handler goes.
  vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval ms) override {
    if (!handler) return vst3::kInvalidArgument;
    return mHost.addTimer(handler, int(ms), [handler] { handler->onTimer(); })
               ? vst3::kResultOk
               : vst3::kInvalidArgument;
  }
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override {
    return mHost.removeTimer(handler) ? vst3::kResultOk : vst3::kInvalidArgument;
  }

 private:
  EditorHost& mHost;
  unsigned long mParent;
  std::uint32_t mRefs = 1;
};

// One plug-in object from its initialize to its terminate. It takes over the reference to the
// component it is given; processor and controller are further interfaces of that same object, each
// with a reference of its own. Parameter indexes in the public calls are positions in mIds, bus
// indexes positions in mBuses.
class Vst3Instance : public Instance {
 public:
  // The component is initialized before anything is asked of it, since buses and parameters need
  // not exist earlier. Buses are listed inputs first, audio before events: a plug-in with one
  // event input and two audio outputs has the event input as bus 0 and the outputs as buses 1 and
  // 2.
  Vst3Instance(OutputOracle& oracle, vst3::IComponent* component)
      : Instance(oracle), mComponent(component) {
    mComponent->initialize(&mApp);
    mProcessor = query<vst3::IAudioProcessor>(mComponent);
    mController = query<vst3::IEditController>(mComponent);
    if (mController) mController->setComponentHandler(&mHandler);
    for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
      for (vst3::MediaType type : {vst3::kAudio, vst3::kEvent}) {
        const vst3::int32 n = mComponent->getBusCount(type, dir);
        for (vst3::int32 b = 0; b < n; ++b) {
          vst3::BusInfo info{};
          mComponent->getBusInfo(type, dir, b, info);
          mComponent->activateBus(type, dir, b, 1);
          mBuses.push_back({type, dir, b, vst3::toUtf8(info.name, 128), true});
          // Audio buses alone are counted here, so a position in mInputs or mOutputs is the
          // plug-in's own bus index for that direction; audioBusOn and process depend on this.
          if (type == vst3::kAudio)
            (dir == vst3::kInput ? mInputs : mOutputs).push_back(info.channelCount);
        }
      }
    // The ids are read once, in the controller's order, so index k here is also the k that
    // getParameterInfo takes.
    if (mController)
      for (vst3::int32 k = 0; k < mController->getParameterCount(); ++k) {
        vst3::ParameterInfo info{};
        mController->getParameterInfo(k, info);
        mIds.push_back(info.id);
      }
  }
  ~Vst3Instance() override {
    // A host that removes the plug-in with its editor open drops the view without closing it
    // first; the controller's end must take the view down with it.
    if (mView) {
      mView->release();
      mView = nullptr;
    }
    // Processing ends before any interface is given up, and the extra references go before
    // terminate. The frame, the handler and the host application are members, destroyed only after
    // this body, so the plug-in can still reach them during terminate.
    stop();
    if (mController) mController->release();
    if (mProcessor) mProcessor->release();
    mComponent->terminate();
    mComponent->release();
  }

  bool hostsEditors() const override { return true; }
  // The format has no flag for this, so a view is made and dropped again. It was never attached to
  // a window, hence the release without removed.
  bool hasEditor() override {
    if (!mController) return false;
    vst3::IPlugView* view = mController->createView("editor");
    if (view) view->release();
    return view != nullptr;
  }
  bool openEditor(EditorHost& host, unsigned long parent, std::string& error) override {
    if (!mController || mView) {
      error = mView ? "the editor is open already" : "no controller";
      return false;
    }
    mView = mController->createView("editor");
    if (!mView) {
      error = "createView(\"editor\") gave no view";
      return false;
    }
    if (mView->isPlatformTypeSupported("X11EmbedWindowID") != vst3::kResultTrue) {
      error = "the view does not take X11EmbedWindowID";
      closeEditor();
      return false;
    }
    // The frame must be set before attached, as a Linux view looks for its run loop there to
    // register timers and descriptors. A frame from an earlier opening is destroyed only here,
    // long after its view was released.
    mFrame = std::make_unique<HostFrame>(host, parent);
    mView->setFrame(mFrame.get());
    vst3::ViewRect size{};
    if (mView->getSize(&size) == vst3::kResultOk && size.right > size.left &&
        size.bottom > size.top)
      host.resizeParent(parent, size.right - size.left, size.bottom - size.top);
    // The window id travels in the pointer's bits; there is no memory behind it to read.
    if (mView->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID") != vst3::kResultOk) {
      error = "attached refused the host's window";
      mView->setFrame(nullptr);
      mView->release();
      mView = nullptr;
      return false;
    }
    return true;
  }
  // The view is told of its removal while it still has its frame, so that it can unregister its
  // timers and descriptors there; only then is the frame taken away. Without an open view the call
  // does nothing, so it may be repeated.
  void closeEditor() override {
    if (!mView) return;
    mView->removed();
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
  }
  bool editorOpen() const override { return mView != nullptr; }
  std::int64_t editsSent() override { return mHandler.edits; }

  // The setup may only change while the component is inactive, so a running one is stopped first.
  // Each call stands left of its && ok, so the sequence goes on after a refusal and the result
  // still remembers it.
  bool prepare(double rate, std::int32_t maxBlock) override {
    if (!mProcessor) return false;
    stop();
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
    bool ok = mProcessor->setupProcessing(setup) == vst3::kResultOk;
    ok = mComponent->setActive(1) == vst3::kResultOk && ok;
    // Set even when setActive was refused, so that the next stop takes down whatever did start.
    mActive = true;
    const vst3::tresult processing = mProcessor->setProcessing(1);  // may be not implemented
    ok = (processing == vst3::kResultOk || processing == vst3::kNotImplemented) && ok;
    mRate = rate;
    return ok;
  }
  // The reverse of prepare: processing off, then inactive. The flag is cleared first, so a second
  // stop returns true without calling the plug-in, and setActive runs whatever setProcessing
  // answered.
  bool stop() override {
    if (!mActive) return true;
    mActive = false;
    const vst3::tresult processing = mProcessor->setProcessing(0);
    const bool a = processing == vst3::kResultOk || processing == vst3::kNotImplemented;
    return mComponent->setActive(0) == vst3::kResultOk && a;
  }
  // The handler is detached for the time the controller is not initialized. Buses start out
  // inactive after initialize, so they are switched on again as in the constructor; ids and
  // channel counts stay those already held. The component is left inactive: prepare must come
  // before the next block.
  bool reinitialize() override {
    stop();
    if (mController) mController->setComponentHandler(nullptr);
    bool ok = mComponent->terminate() == vst3::kResultOk;
    ok = mComponent->initialize(&mApp) == vst3::kResultOk && ok;
    if (mController) mController->setComponentHandler(&mHandler);
    for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
      for (vst3::MediaType type : {vst3::kAudio, vst3::kEvent})
        for (vst3::int32 b = 0; b < mComponent->getBusCount(type, dir); ++b)
          mComponent->activateBus(type, dir, b, 1);
    for (Bus& b : mBuses) b.on = true;
    return ok;
  }
  // Gathers parameter changes and events, arms the oracle with the channels of the active buses,
  // cuts its buffers into bus records, calls the plug-in and has the oracle verify the result. The
  // first two output channels are then appended to left and right. Needs a successful prepare,
  // since mProcessor is used unchecked.
  bool process(const Block& block) override {
    vst3host::ParamChanges changes;
    {
      // Edits made by setParam since the last block are moved over at offset 0. The lock is gone
      // before the plug-in is called, so setParam never waits for a whole block.
      std::lock_guard<std::mutex> hold(mPendingLock);
      for (auto& [id, value] : mPending) changes.add(id, {{0, value}});
      mPending.clear();
    }
    for (auto& [index, value] : block.params)
      changes.add(mIds.at(std::size_t(index)), {{0, value}});
    // Takes the decimal strings of unknownParamIds back to ids: 4294967295 becomes 0xffffffff.
    for (auto& [id, value] : block.unknownParams)
      changes.add(vst3::ParamID(std::stoul(id)), {{0, value}});
    ProbedEvents events;
    for (const NoteEvent& n : block.notes) {
      // The status byte holds the kind in its upper and the channel in its lower four bits: 0x93,
      // 60, 100 is a note-on for channel 3, key 60, velocity 100/127, about 0.79. A note-on with
      // velocity 0 is a note-off by MIDI convention, and other messages are left out.
      const auto channel = std::int16_t(n.status & 0x0f), key = std::int16_t(n.data1);
      if ((n.status & 0xf0) == 0x90 && n.data2 > 0)
        events.events.push_back(
            vst3host::EventList::noteOn(channel, key, n.data2 / 127.f, 0.f, n.offset));
      else if ((n.status & 0xf0) == 0x80 || (n.status & 0xf0) == 0x90)
        events.events.push_back(vst3host::EventList::noteOff(channel, key, 0.f, n.offset));
    }
    // Inactive buses come with no channels; unconnected inputs too.
    std::vector<vst3::int32> inCounts = mInputs, outCounts = mOutputs;
    // A bus that is off keeps its record with a count of 0, so that later buses keep their index:
    // counts of 2 and 2 with the first bus off become 0 and 2, and the second bus gets the
    // oracle's channels 0 and 1.
    for (std::size_t k = 0; k < inCounts.size(); ++k)
      if (!audioBusOn(vst3::kInput, k) || block.records == BusRecords::ZeroChannelInputs)
        inCounts[k] = 0;
    for (std::size_t k = 0; k < outCounts.size(); ++k)
      if (!audioBusOn(vst3::kOutput, k)) outCounts[k] = 0;
    // Two different cases: noBuffers hands over no bus records at all, NullChannelPointers hands
    // over records with their channel counts but without the arrays behind them.
    const bool noPointers = block.noBuffers || block.records == BusRecords::NullChannelPointers;
    std::int32_t inChannels = 0, outChannels = 0;
    for (auto c : inCounts) inChannels += c;
    for (auto c : outCounts) outChannels += c;
    const float* fill = block.inputFill ? &*block.inputFill : nullptr;
    mOracle.arm(inChannels, outChannels, block.frames, fill);
    std::vector<float*> ins = mOracle.inputPointers(), outs = mOracle.outputPointers();
    // The records point into ins and outs, which therefore must stay alive and unchanged until the
    // plug-in returns.
    std::vector<vst3::AudioBusBuffers> inBuses = buses(inCounts, ins),
                                       outBuses = buses(outCounts, outs);
    if (block.records == BusRecords::NullChannelPointers)
      for (auto* list : {&inBuses, &outBuses})
        for (vst3::AudioBusBuffers& b : *list) b.channelBuffers32 = nullptr;
    vst3::ProcessContext context{};
    if (block.transport) {
      const Transport& t = *block.transport;
      context.state = vst3::ProcessContext::kTempoValid | vst3::ProcessContext::kTimeSigValid |
                      vst3::ProcessContext::kProjectTimeMusicValid |
                      vst3::ProcessContext::kBarPositionValid | vst3::ProcessContext::kCycleValid |
                      (t.playing ? vst3::ProcessContext::kPlaying : 0u) |
                      (t.looping ? vst3::ProcessContext::kCycleActive : 0u);
      context.sampleRate = mRate;
      context.projectTimeSamples = t.samplePos;
      context.projectTimeMusic = t.ppq;
      context.barPositionMusic = t.barPpq;
      context.cycleStartMusic = t.loopStart;
      context.cycleEndMusic = t.loopEnd;
      context.tempo = t.tempo;
      context.timeSigNumerator = t.numerator;
      context.timeSigDenominator = t.denominator;
    }
    vst3::ProcessData data{};
    data.processMode = vst3::kRealtime;
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = block.frames;
    // Otherwise the zeroed data stands: no buses and null pointers in both directions.
    if (!block.noBuffers) {
      data.numInputs = vst3::int32(inBuses.size());
      data.numOutputs = vst3::int32(outBuses.size());
      data.inputs = inBuses.empty() ? nullptr : inBuses.data();
      data.outputs = outBuses.empty() ? nullptr : outBuses.data();
    }
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &mOutChanges;
    data.inputEvents = &events;
    data.processContext = block.transport ? &context : nullptr;
    // The inner braces keep AudioCall to the plug-in's own process call; the vectors built above
    // and the appends below allocate and must stay outside it.
    bool ok = false;
    {
      AudioCall audio;
      ok = mProcessor->process(data) == vst3::kResultOk;
    }
    // Each bus numbers its silence flags from its own channel 0, the oracle counts across all
    // buses. With two stereo outputs, flag 1 of the second bus becomes bit 3, a mask of 8. The
    // mask has 64 bits, so channels from 64 on are not marked.
    std::uint64_t silent = 0;
    std::size_t channel = 0;
    for (const auto& b : outBuses) {
      for (vst3::int32 c = 0; c < b.numChannels && channel < 64; ++c, ++channel)
        if (!noPointers && (b.silenceFlags >> c & 1u)) silent |= std::uint64_t(1) << channel;
    }
    if (noPointers) mOracle.arm(0, 0, 0);  // nothing was handed over, nothing to judge
    mOracle.verify(silent);
    // The changes are not read, only emptied, so that the next block starts without queues of this
    // one.
    mOutChanges.queues.clear();
    // A single output channel goes to both sides. Without output or without pointers nothing is
    // appended, so left and right do not grow for such a block.
    if (!noPointers && outChannels > 0) {
      const auto& l = mOracle.output(0);
      const auto& r = mOracle.output(outChannels > 1 ? 1 : 0);
      left.insert(left.end(), l.begin(), l.begin() + block.frames);
      right.insert(right.end(), r.begin(), r.begin() + block.frames);
    }
    return ok;
  }

  std::int32_t paramCount() override { return std::int32_t(mIds.size()); }
  // Candidates around and far beyond the known ids, less those the plug-in does have. With ids 0
  // to 9 both the count and last + 1 give 10, so an id may be listed twice. If last is the highest
  // id, last + 1 wraps to 0, which the search drops when 0 is known.
  std::vector<std::string> unknownParamIds() override {
    vst3::ParamID last = 0;
    for (vst3::ParamID id : mIds) last = std::max(last, id);
    std::vector<std::string> ids;
    for (vst3::ParamID id :
         {vst3::ParamID(mIds.size()), vst3::ParamID(199999), vst3::ParamID(300000), last + 1,
          vst3::ParamID(0x7fffffff), vst3::ParamID(0xffffffff)})
      if (std::find(mIds.begin(), mIds.end(), id) == mIds.end()) ids.push_back(std::to_string(id));
    return ids;
  }
  // The buses' records over consecutive channels of the oracle's buffers.
  static std::vector<vst3::AudioBusBuffers> buses(const std::vector<vst3::int32>& channels,
                                                  std::vector<float*>& pointers) {
    // Channel counts of 2, 0 and 1 start at pointers 0, 2 and 2: a bus without channels uses up
    // none. The counts must not add up to more than there are pointers.
    std::vector<vst3::AudioBusBuffers> out;
    std::size_t next = 0;
    for (auto c : channels) {
      vst3::AudioBusBuffers b{};
      b.numChannels = c;
      b.channelBuffers32 = pointers.data() + next;
      next += std::size_t(c);
      out.push_back(b);
    }
    return out;
  }
  // The index of the program-change parameter, or -1.
  std::int32_t programParam() {
    // The test of mController in the loop condition makes a plug-in without a controller end at -1
    // too.
    for (std::int32_t k = 0; mController && k < mController->getParameterCount(); ++k) {
      vst3::ParameterInfo info{};
      if (mController->getParameterInfo(k, info) == vst3::kResultOk &&
          (info.flags & vst3::ParameterInfo::kIsProgramChange))
        return k;
    }
    return -1;
  }
  ParamInfo paramInfo(std::int32_t index) override {
    vst3::ParameterInfo info{};
    mController->getParameterInfo(index, info);
    ParamInfo p;
    p.id = std::to_string(info.id);
    p.name = vst3::toUtf8(info.title, 128);
    p.units = vst3::toUtf8(info.units, 128);
    p.defaultValue = info.defaultNormalizedValue;
    // A step count is one less than the number of values: 0 means continuous, 1 a switch.
    // programCount adds the one back.
    p.steps = info.stepCount;
    p.automatable = info.flags & vst3::ParameterInfo::kCanAutomate;
    p.readOnly = info.flags & vst3::ParameterInfo::kIsReadOnly;
    p.bypass = info.flags & vst3::ParameterInfo::kIsBypass;
    p.hidden = info.flags & vst3::ParameterInfo::kIsHidden;
    return p;
  }
  // Normalized, 0 to 1, as the controller holds it; an index outside mIds throws.
  double param(std::int32_t index) override {
    return mController->getParamNormalized(mIds.at(std::size_t(index)));
  }
  // The format keeps controller and processor apart, so the value goes both ways: into the queue
  // for the next process call and straight to the controller. It is queued even if the controller
  // refuses it, and several edits before a block stay in their order.
  bool setParam(std::int32_t index, double value) override {
    const vst3::ParamID id = mIds.at(std::size_t(index));
    {
      std::lock_guard<std::mutex> hold(mPendingLock);  // the host's queue to its audio thread
      mPending.emplace_back(id, value);
    }
    return mController->setParamNormalized(id, value) == vst3::kResultOk;
  }
  // The controller formats any value without taking it on, so nothing has to be put back and
  // nothing is queued for the processor.
  std::string valueText(std::int32_t index, double value) override {
    vst3::String128 text{};
    if (mController->getParamStringByValue(mIds.at(std::size_t(index)), value, text) !=
        vst3::kResultOk)
      return "<refused>";
    return vst3::toUtf8(text, 128);
  }
  std::optional<double> textValue(std::int32_t index, const std::string& text) override {
    vst3::String128 wide{};
    vst3::toUtf16(wide, 128, text.c_str());
    vst3::ParamValue value = 0.0;
    if (mController->getParamValueByString(mIds.at(std::size_t(index)), wide, value) !=
        vst3::kResultOk)
      return std::nullopt;
    return value;
  }
  std::int32_t busCount() override { return std::int32_t(mBuses.size()); }
  std::string busName(std::int32_t bus) override {
    return bus >= 0 && bus < busCount() ? mBuses[std::size_t(bus)].name
                                        : "bus " + std::to_string(bus);
  }
  bool activateBus(std::int32_t bus, bool on) override {
    // An unknown bus is passed on rather than refused here, so that the answer is the plug-in's.
    // With two audio outputs and four buses in all, bus -1 asks for output 2 and bus 4 for output
    // 6, both beyond the last. No entry of mBuses changes.
    if (bus < 0 || bus >= busCount())  // one past the audio outputs the plug-in has
      return mComponent->activateBus(
                 vst3::kAudio, vst3::kOutput,
                 mComponent->getBusCount(vst3::kAudio, vst3::kOutput) + (bus < 0 ? 0 : bus),
                 on ? 1 : 0) == vst3::kResultOk;
    Bus& b = mBuses[std::size_t(bus)];
    const bool ok =
        mComponent->activateBus(b.type, b.direction, b.index, on ? 1 : 0) == vst3::kResultOk;
    // A refused switch leaves the flag alone, and process goes on giving the bus the channels it
    // had.
    if (ok) b.on = on;
    return ok;
  }
  bool setLayout(const BusLayout& layout) override {
    std::vector<vst3::SpeakerArrangement> ins, outs;
    for (std::int32_t c : layout.inputs) ins.push_back(arrangementOf(c));
    for (std::int32_t c : layout.outputs) outs.push_back(arrangementOf(c));
    const bool ok =
        mProcessor->setBusArrangements(ins.empty() ? nullptr : ins.data(), vst3::int32(ins.size()),
                                       outs.empty() ? nullptr : outs.data(),
                                       vst3::int32(outs.size())) == vst3::kResultOk;
    // A host renders with what the plug-in reports, accepted or not.
    const BusLayout now = this->layout();
    // These counts size the buffers of the following blocks, so they are replaced after a refusal
    // as well.
    mInputs.assign(now.inputs.begin(), now.inputs.end());
    mOutputs.assign(now.outputs.begin(), now.outputs.end());
    return ok;
  }
  BusLayout layout() override {
    BusLayout layout;
    for (vst3::BusDirection dir : {vst3::kInput, vst3::kOutput})
      for (vst3::int32 b = 0; b < mComponent->getBusCount(vst3::kAudio, dir); ++b) {
        // An arrangement is a mask with one bit per speaker, so the number of set bits is the
        // channel count: 0x3 gives 2, 0x3f gives 6. It starts at 0, so a bus the plug-in does not
        // answer for counts as having no channels.
        vst3::SpeakerArrangement arrangement = 0;
        mProcessor->getBusArrangement(dir, b, arrangement);
        (dir == vst3::kInput ? layout.inputs : layout.outputs)
            .push_back(__builtin_popcountll(arrangement));
      }
    return layout;
  }
  // Only the component's state is taken; loading hands the same bytes to the controller. The blob
  // is overwritten with whatever was written, even when the plug-in reports a failure.
  bool saveState(std::string& blob) override {
    vst3host::MemoryStream stream;
    const bool ok = mComponent->getState(&stream) == vst3::kResultOk;
    blob = stream.bytes;
    return ok;
  }
  std::optional<bool> saveStateInPieces(std::string& blob) override {
    PieceStream stream;
    const bool ok = mComponent->getState(&stream) == vst3::kResultOk;
    blob = stream.bytes;
    return ok;
  }
  std::optional<bool> loadStateInPieces(const std::string& blob) override {
    // Two streams, because reading moves a stream's position: the controller would otherwise start
    // where the component stopped.
    PieceStream forComponent(blob), forController(blob);
    const bool ok = mComponent->setState(&forComponent) == vst3::kResultOk;
    if (ok && mController) mController->setComponentState(&forController);
    return ok;
  }
  // A program parameter of 127 steps means 128 programs; without such a parameter there are none.
  std::int32_t programCount() override {
    const std::int32_t k = programParam();
    return k < 0 ? 0 : paramInfo(k).steps + 1;
  }
  std::string programName(std::int32_t program) override {
    auto* units = query<vst3::IUnitInfo>(mComponent);
    if (!units) return {};
    vst3::String128 name{};
    vst3::ProgramListInfo list{};
    std::string text;
    // Names come from the first program list alone. A missing list or a refused name leaves the
    // text empty, and the reference from query is released either way.
    if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == vst3::kResultOk &&
        units->getProgramName(list.id, program, name) == vst3::kResultOk)
      text = vst3::toUtf8(name, 128);
    units->release();
    return text;
  }
  bool setProgram(std::int32_t program) override {
    const std::int32_t k = programParam();
    const std::int32_t count = programCount();
    // Programs are spread evenly over 0 to 1: of five, program 2 is 2 / 4 = 0.5. The test for more
    // than one program also keeps the divisor from being 0.
    return k >= 0 && count > 1 && setParam(k, double(program) / (count - 1));
  }
  std::int32_t currentProgram() override {
    const std::int32_t k = programParam();
    const std::int32_t count = programCount();
    // The inverse of setProgram. Rounding is needed because a value such as 1/3 need not come back
    // from the plug-in exactly, and cutting off 0.9999 would give the program before.
    return k < 0 || count < 2 ? -1 : std::int32_t(std::lround(param(k) * (count - 1)));
  }
  // Here the controller's answer counts, unlike in loadState. ControllerOnly gives it the blob
  // through setState, its own state call, and leaves the component alone; the other two orders use
  // setComponentState, before or after the component's load. The first refusal ends the sequence,
  // so the later half is then not loaded.
  std::optional<bool> restoreApart(const std::string& blob, Restore order) override {
    if (!mController) return std::nullopt;
    vst3host::MemoryStream forComponent(blob), forController(blob);
    if (order == Restore::ControllerOnly)
      return mController->setState(&forController) == vst3::kResultOk;
    if (order == Restore::ControllerFirst &&
        mController->setComponentState(&forController) != vst3::kResultOk)
      return false;
    if (mComponent->setState(&forComponent) != vst3::kResultOk) return false;
    return order == Restore::ControllerFirst ||
           mController->setComponentState(&forController) == vst3::kResultOk;
  }
  bool loadState(const std::string& blob) override {
    vst3host::MemoryStream forComponent(blob), forController(blob);
    WatchedCall watch;
    // The controller follows only a component that accepted the blob, so that the two do not show
    // different states. Its own answer does not change the result.
    const bool ok = mComponent->setState(&forComponent) == vst3::kResultOk;
    if (ok && mController) mController->setComponentState(&forController);
    return ok;
  }

 private:
  struct Bus {
    vst3::MediaType type;
    vst3::BusDirection direction;
    // Counted within the type and direction, as the plug-in counts; not the position in mBuses.
    vst3::int32 index;
    std::string name;
    bool on;
  };
  // Mono, stereo, or the first n speakers (5.1 for six).
  static vst3::SpeakerArrangement arrangementOf(std::int32_t channels) {
    // Mono needs its own case: the formula would give 1, which is the left speaker alone. Two
    // channels give 0x3, left and right. The shift holds for counts below 64.
    if (channels == 1) return vst3::SpeakerArr::kMono;
    return channels <= 0 ? vst3::SpeakerArr::kEmpty : (vst3::SpeakerArrangement(1) << channels) - 1;
  }
  bool audioBusOn(vst3::BusDirection dir, std::size_t index) const {
    for (const Bus& b : mBuses)
      if (b.type == vst3::kAudio && b.direction == dir && std::size_t(b.index) == index)
        return b.on;
    // The list is made once, in the constructor. A bus that appears only after setLayout is not in
    // it and counts as on.
    return true;
  }

  vst3::IPlugView* mView = nullptr;   // while the editor is open
  std::unique_ptr<HostFrame> mFrame;  // outlives the view's use of it
  vst3host::HostApplication mApp{"trommelux-check"};
  RecordingHandler mHandler;
  OutputChanges mOutChanges;
  vst3::IComponent* mComponent;
  vst3::IAudioProcessor* mProcessor = nullptr;
  vst3::IEditController* mController = nullptr;
  std::vector<vst3::int32> mInputs, mOutputs;
  std::vector<Bus> mBuses;
  std::vector<vst3::ParamID> mIds;
  // Edits waiting for the next block, filled by setParam and emptied by process, both under
  // mPendingLock.
  std::vector<std::pair<vst3::ParamID, double>> mPending;
  std::mutex mPendingLock;
  // True from prepare to stop; it keeps stop from calling an inactive plug-in.
  bool mActive = false;
  double mRate = 48000.0;
};

// Loads the bundle once through its linked copy and makes instances from the first audio class.
// create needs a load that succeeded, and every instance must be gone before the format is,
// because the destructor ends the module their code belongs to.
class Vst3Format : public Format {
 public:
  explicit Vst3Format(std::string bundle) : mBundle(std::move(bundle)) {
    // A bundle named with a final slash is the folder before it.
    if (!mBundle.empty() && mBundle.size() > 1 && mBundle.back() == '/') mBundle.pop_back();
  }
  ~Vst3Format() override {
    // The factory belongs to the module, so it is released before ModuleExit. Both pointers are
    // null when nothing was loaded.
    if (mFactory) mFactory->release();
    if (mExit) mExit();
    // The library stays loaded: the leak checker at exit must still see what its globals hold.
    std::error_code ec;
    // Removes the links and the folders made for them; remove_all does not follow links, so the
    // bundle's own files stay.
    if (!mMirror.empty()) std::filesystem::remove_all(mMirror, ec);
  }
  const char* name() const override { return "vst3"; }
  std::string location() const override { return mBundle; }
  std::string library() const override { return libraryPath().string(); }
  std::vector<std::string> entryPoints() const override {
    return {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll"};
  }
  bool load(std::string& error) override {
    if (!open(mLibrary, mFactory, mExit, error) || !classOf(mFactory, mClass, error)) return false;
    vst3::PFactoryInfo info{};
    mFactory->getFactoryInfo(&info);
    // The names sit in arrays of fixed size that need not end in a NUL when full, hence the
    // bounded length.
    const std::string vendor(info.vendor, ::strnlen(info.vendor, sizeof info.vendor)),
        name(mClass.name, ::strnlen(mClass.name, sizeof mClass.name));
    mProduct = vendor == "Qorv" && name == "Trommelux";
    mIdentity = vendor + "|" + name;
    return true;
  }
  bool isProduct() const override { return mProduct; }
  std::string identity() const override { return mIdentity; }
  std::unique_ptr<Instance> create(OutputOracle& oracle) override {
    void* object = nullptr;
    if (mFactory->createInstance(mClass.cid, vst3::IComponent::iid.data(), &object) !=
            vst3::kResultOk ||
        !object)
      return nullptr;
    // The reference that createInstance gave passes to the instance, whose destructor releases it.
    return std::make_unique<Vst3Instance>(oracle, static_cast<vst3::IComponent*>(object));
  }
  // One pass through a plug-in's whole life with handles of its own, so load need not have been
  // called; only the linked copy is shared and made once.
  bool scan(std::string& error) override {
    void* library = nullptr;
    vst3::IPluginFactory* factory = nullptr;
    bool (*exitModule)() = nullptr;
    if (!open(library, factory, exitModule, error)) return false;
    vst3::PClassInfo cls{};
    bool ok = classOf(factory, cls, error);
    if (ok) {
      OutputOracle oracle;
      void* object = nullptr;
      ok = factory->createInstance(cls.cid, vst3::IComponent::iid.data(), &object) ==
           vst3::kResultOk;
      // The unnamed instance lives for this one statement, so the component is terminated and
      // released before the factory and the module end below.
      if (ok)
        Vst3Instance(oracle, static_cast<vst3::IComponent*>(object));
      else
        error = "createInstance failed";
    }
    factory->release();
    if (exitModule) exitModule();
    ::dlclose(library);
    return ok;
  }

 private:
  bool open(void*& library, vst3::IPluginFactory*& factory, bool (*&exitModule)(),
            std::string& error) {
    if (!mirror(error)) return false;
    // With RTLD_NOW a symbol that cannot be resolved fails here with a message, not in the middle
    // of a later call.
    library = ::dlopen(libraryPath(mMirror / bundleName()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      error = ::dlerror();
      return false;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(::dlsym(library, "ModuleEntry"));
    auto getFactory =
        reinterpret_cast<vst3::IPluginFactory* (*)()>(::dlsym(library, "GetPluginFactory"));
    exitModule = reinterpret_cast<bool (*)()>(::dlsym(library, "ModuleExit"));
    // ModuleEntry stands last, so it runs only when the other two entry points were found. It
    // takes the handle from dlopen, as Linux modules expect.
    if (!entry || !getFactory || !exitModule || !entry(library)) {
      error = "entry points missing or ModuleEntry failed";
      return false;
    }
    factory = getFactory();
    if (!factory) error = "no factory";
    return factory != nullptr;
  }
  std::filesystem::path bundleName() const { return std::filesystem::path(mBundle).filename(); }
  std::filesystem::path libraryPath(const std::filesystem::path& bundle) const {
    // For a bundle named Foo.vst3 this is Foo.vst3/Contents/x86_64-linux/Foo.so. The linked copy
    // keeps the bundle's name, so the same rule finds the library in both.
    return bundle / "Contents" / "x86_64-linux" / bundleName().stem().concat(".so");
  }
  std::filesystem::path libraryPath() const { return libraryPath(mBundle); }
  // The bundle's folders again in a folder of the checker's own, each file a link to the bundle's
  // but its data folder or data link (ProductData.h): an installed bundle is judged with the
  // checker's data. No empty data folder takes their place: the instrument saves its MIDI
  // assignments into its data folder whenever an instance ends, which would cost every scan and
  // every instance of the checks a synced write.
  bool mirror(std::string& error) {
    namespace fs = std::filesystem;
    if (!mMirror.empty()) return true;
    std::error_code ec;
    // The links need absolute targets: a relative one would be looked up from the folder the link
    // is in, not from the working directory.
    const fs::path bundle = fs::absolute(mBundle, ec);
    if (!fs::is_directory(bundle, ec)) {
      error = mBundle + " is no bundle folder";
      return false;
    }
    mMirror = ProductData::newPluginFolderName("vst3");
    fs::remove_all(mMirror, ec);
    // A std::function, as the lambda calls itself for each subfolder. All levels share ec, which
    // also carries the reason to the message below.
    const std::function<bool(const fs::path&, const fs::path&)> copyFolder =
        [&](const fs::path& from, const fs::path& to) {
          fs::create_directories(to, ec);
          for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            const fs::path name = entry.path().filename();
            // Passed over at every depth, not just at the top of the bundle.
            if (name == "Trommelux.data" || name == "Trommelux.data.lnk") continue;
            // A link to a folder becomes a link itself and is not walked into, so links that lead
            // in a circle cannot make the copy endless.
            if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
              if (!copyFolder(entry.path(), to / name)) return false;
            } else {
              fs::create_symlink(entry.path(), to / name, ec);
            }
            if (ec) return false;
          }
          // Also catches a folder that could not be opened: the loop then has no entries and ec
          // alone tells.
          return !ec;
        };
    if (!copyFolder(bundle, mMirror / bundleName())) {
      error = "cannot link the bundle into " + mMirror.string() + ": " + ec.message();
      return false;
    }
    return true;
  }
  // On success cls is left holding the first matching class, whose cid createInstance needs.
  // Classes of other categories, such as a separate controller, are passed over.
  static bool classOf(vst3::IPluginFactory* factory, vst3::PClassInfo& cls, std::string& error) {
    for (vst3::int32 k = 0; k < factory->countClasses(); ++k)
      if (factory->getClassInfo(k, &cls) == vst3::kResultOk &&
          std::string(cls.category) == "Audio Module Class")
        return true;
    error = "no audio module class";
    return false;
  }

  std::string mBundle;
  std::filesystem::path mMirror;  // the folder the bundle is loaded from
  void* mLibrary = nullptr;
  vst3::IPluginFactory* mFactory = nullptr;
  bool (*mExit)() = nullptr;
  vst3::PClassInfo mClass{};
  bool mProduct = false;
  std::string mIdentity;
};

}  // namespace

// Nothing is opened yet: a wrong path shows only in load or scan.
std::unique_ptr<Format> makeVst3Format(std::string bundle) {
  return std::make_unique<Vst3Format>(std::move(bundle));
}

}  // namespace trx_check
