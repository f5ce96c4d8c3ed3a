// The AAX plug-in library: opened with dlopen, registered into a collection of our own, and each
// instance driven as the AAX host drives one: the effect parameters made by the create callback
// and initialised with our controller, the render context built from the stereo component's
// field declarations, the private data filled by ResetFieldData, coefficient packets delivered
// to the data-in port before the next render, MIDI and transport through the nodes.
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "AAX_CEffectGUI.h"
#include "AAX_CEffectParameters.h"
#include "AAX_ChunkRecord.h"
#include "AAX_Descriptions.h"
#include "AAX_Midi.h"
#include "AllocationDetector.h"
#include "EditorHost.h"
#include "FpuProbe.h"
#include "GuardedBuffer.h"
#include "HostCalls.h"
#include "PluginHost.h"

namespace trx_check {

namespace {

// Plays the AAX host for one plug-in library, so that the checks can use it through the Format and
// Instance interfaces. AaxFormat fills a collection from the library and makes an AaxInstance from
// its first effect; the instance points into that collection and must not outlive it. A parameter
// change goes to the effect, whose coefficients come back as packets in the Controller; process
// copies them into the port, queues the notes, and calls the render callback on a context of raw
// pointers to the instance's own members. prepare has to fill the private data before the first
// process, and again after a change of layout.
constexpr AAX_CTypeID kChunkId = AAX_fourCharCode("Qorv");

// The host object the effect calls back. Packets may be posted from several threads and are taken
// out by deliverPackets, so both sides hold packetLock.
class Controller : public AAX_Controller {
 public:
  AAX_Result GetSampleRate(float* rate) const override {
    if (!rate) return AAX_ERROR_NULL_OBJECT;
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  // The latency itself is not kept; only the call is recorded, as one of the Restart kind.
  AAX_Result SetSignalLatency(std::int32_t) override {
    HostWork host;
    HostCall call("SetSignalLatency", HostCall::Kind::Restart);
    return AAX_SUCCESS;
  }
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) override {
    if (!data) return AAX_ERROR_NULL_OBJECT;
    HostWork host;
    HostCall call("PostPacket",
                  HostCall::Kind::UiOnly);         // the host takes packets off its main thread
    std::lock_guard<std::mutex> hold(packetLock);  // the host's queue to its audio thread
    // The bytes are copied, because the effect's pointer need not stay valid after this call,
    // while the packet waits for the next process.
    packets.emplace_back(field, std::string(static_cast<const char*>(data), size));
    return AAX_SUCCESS;
  }
  // prepare sets this before ResetFieldData, so an effect that asks during the reset gets the new
  // rate. Until then it reads 48000.
  float sampleRate = 48000.f;
  std::vector<std::pair<AAX_CFieldIndex, std::string>> packets;
  std::mutex packetLock;
};

// Answers from the transport of the block being rendered. Positions are counted in quarters and
// handed out as ticks, 960 to the quarter.
class HostTransport : public AAX_Transport {
 public:
  AAX_Result IsTransportPlaying(bool* p) const override { return put(p, t().playing); }
  AAX_Result GetCurrentTempo(double* v) const override { return put(v, t().tempo); }
  AAX_Result GetCurrentTickPosition(std::int64_t* v) const override {
    // Rounded to the nearest tick: a position of 2.5 quarters gives 2400.
    return put(v, std::int64_t(std::llround(t().ppq * 960.0)));
  }
  AAX_Result GetTicksPerQuarter(std::uint32_t* v) const override { return put(v, 960u); }
  AAX_Result GetCurrentNativeSampleLocation(std::int64_t* v) const override {
    return put(v, t().samplePos);
  }
  AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* ticks,
                                std::int64_t) const override {
    // In 4/4 with the bar starting at quarter 8 and the position at 9.5, the bar is floor(8 * 4 /
    // 4 / 4) + 1 = 3, beatsIn is 1.5, the beat is 2 and the ticks are 480. Bars and beats count
    // from 1, ticks from 0. A numerator of 0 skips the division and gives bar 1.
    const double beatsIn = t().ppq - t().barPpq;
    const double bar =
        t().numerator > 0 ? std::floor(t().barPpq * t().denominator / 4.0 / t().numerator) : 0.0;
    put(bars, std::int32_t(bar) + 1);
    put(beats, std::int32_t(beatsIn) + 1);
    return put(ticks, std::int64_t((beatsIn - std::floor(beatsIn)) * 960.0));
  }
  AAX_Result GetCurrentMeter(std::int32_t* n, std::int32_t* d) const override {
    put(n, t().numerator);
    return put(d, t().denominator);
  }
  AAX_Result GetCurrentLoopPosition(bool* l, std::int64_t* s, std::int64_t* e) const override {
    put(l, t().looping);
    put(s, std::int64_t(t().loopStart * 960.0));
    return put(e, std::int64_t(t().loopEnd * 960.0));
  }
  // Borrowed from the block. process sets it before the render callback and clears it afterwards,
  // so it is null between blocks.
  const Transport* current = nullptr;

 private:
  // Dereferences current without a test. That holds because Node::GetTransport hands out the
  // transport only while current is set.
  const Transport& t() const {
    fpu::hostCallback();
    return *current;
  }
  // Refuses a null destination instead of writing through it. Queries with several results pass
  // each one through here and return the answer for the last.
  template <class T>
  static AAX_Result put(T* out, T value) {
    if (!out) return AAX_ERROR_NULL_OBJECT;
    *out = value;
    return AAX_SUCCESS;
  }
};

// One class serves the three nodes of an instance: MIDI input, MIDI output and transport. Only the
// transport node has its transport pointer set.
class Node : public AAX_MidiNode {
 public:
  AAX_MidiStream* GetNodeBuffer() override {
    // Rebuilt at each call from the current packets, so it stays good only until they change.
    // Without packets the pointer is null, with a size of 0.
    stream = {std::uint32_t(packets.size()), packets.empty() ? nullptr : packets.data()};
    return &stream;
  }
  AAX_Result PostMIDIPacket(const AAX_MidiPacket* packet) override {
    if (!packet) return AAX_ERROR_NULL_OBJECT;
    // Packets from the plug-in are counted, not stored.
    ++posted;
    return AAX_SUCCESS;
  }
  AAX_Transport* GetTransport() override {
    // A block without a transport leaves current null, and the plug-in then gets a null transport
    // rather than an object with nothing behind it.
    return transport && transport->current ? transport : nullptr;
  }
  std::vector<AAX_MidiPacket> packets;
  AAX_MidiStream stream{0, nullptr};
  HostTransport* transport = nullptr;
  std::int64_t posted = 0;
};

// The host's side of automation: what the plug-in set (its editor's moves), with the thread that
// set it; the host sends each back to the effect and tells the GUI, as an AAX host does.
class Automation : public AAX_AutomationSink {
 public:
  void parameterSetByPlugIn(const std::string& id, double normalized) override {
    std::lock_guard<std::mutex> hold(mLock);
    ++mCount;
    // The count above goes up whether or not an editor is open; the set itself is kept only for
    // one that listens.
    if (mListening) mSets.push_back({id, normalized, std::this_thread::get_id(), true});
  }
  // A change the host made itself (its controls, automation playback): the GUI is told too.
  void hostChanged(const std::string& id) {
    std::lock_guard<std::mutex> hold(mLock);
    // The 0.0 is not read: the idle call passes a value on only for sets that came from the
    // plug-in.
    if (mListening) mSets.push_back({id, 0.0, std::this_thread::get_id(), false});
  }
  // Whether a GUI is open to be told (nothing is kept for it otherwise).
  void listen(bool on) {
    std::lock_guard<std::mutex> hold(mLock);
    mListening = on;
    // Cleared when listening starts and when it stops, so a new editor never sees sets left from
    // the one before.
    mSets.clear();
  }
  struct Set {
    std::string id;
    double value;
    std::thread::id thread;
    bool fromPlugIn;
  };
  std::vector<Set> take() {
    std::lock_guard<std::mutex> hold(mLock);
    // Empties the list under the lock and hands it over, so the caller works through it unlocked.
    // If the lock were held, a set made by the effect in answer would block on the same mutex.
    return std::exchange(mSets, {});
  }
  // The sets the plug-in made so far.
  std::int64_t count() {
    std::lock_guard<std::mutex> hold(mLock);
    return mCount;
  }

 private:
  std::mutex mLock;
  std::vector<Set> mSets;
  std::int64_t mCount = 0;
  bool mListening = false;
};

// The host's view container over one of its X windows.
class ViewContainer : public AAX_IViewContainer {
 public:
  ViewContainer(EditorHost& host, unsigned long window) : mHost(host), mWindow(window) {}
  std::uint64_t GetNativeWindow() const override { return mWindow; }
  AAX_Result SetViewSize(const AAX_Point& size) override {
    // The plug-in's size is in floating point and loses its fraction here: 812.7 becomes 812.
    mHost.resizeParent(mWindow, int(size.horz), int(size.vert));
    return AAX_SUCCESS;
  }
  AAX_Result GetModifiers(std::uint32_t* modifiers) const override {
    return modifiers ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
  }
  AAX_Result HandleParameterMouseDown(const char*, std::uint32_t) override { return AAX_SUCCESS; }

 private:
  EditorHost& mHost;
  unsigned long mWindow;
};

class AaxInstance : public Instance {
 public:
  // The context built here holds addresses of members, so an instance must stay where it was
  // constructed. at(1) throws if the effect describes fewer than two components.
  AaxInstance(OutputOracle& oracle, const AAX_EffectDescriptor& effect)
      : Instance(oracle), mDescriptor(effect), mComponent(&effect.components().at(1)) {
    mEffect.reset(
        static_cast<AAX_CEffectParameters*>(effect.procPtr(AAX_PROC_PTR_EFFECT_PARAMETERS)()));
    // Without this the transport node would answer null for every block.
    mTransportNode.transport = &mTransport;
    buildContext();
    // A failure is only remembered: prepare then answers false, so the caller learns of it there.
    if (mEffect) mInitialized = mEffect->Initialize(&mController) == AAX_SUCCESS;
    // Attached after Initialize, so values the effect sets while starting up do not reach this
    // count of edits.
    if (mEffect) mEffect->parameterManager().SetAutomationSink(&mAutomation);
  }
  ~AaxInstance() override {
    // A host that removes the plug-in with its editor open deletes the GUI first, without taking
    // its container away.
    if (mEditorHost) mEditorHost->removeIdle(this);
    // The GUI was initialised with a pointer to the effect, so it goes before the effect is shut
    // down.
    mGui.reset();
    if (mEffect) mEffect->Uninitialize();
  }

  bool hostsEditors() const override { return true; }
  bool hasEditor() override { return mDescriptor.procPtr(AAX_PROC_PTR_EFFECT_GUI) != nullptr; }
  // The GUI made through its procedure pointer, initialised with the effect, sized (height
  // first), then given a container over the host's window; the host's GUI idle from then on.
  bool openEditor(EditorHost& host, unsigned long parent, std::string& error) override {
    // Null when the effect registered no GUI; hasEditor asks the same question without making one.
    AAX_CreateProc create = mDescriptor.procPtr(AAX_PROC_PTR_EFFECT_GUI);
    if (!create || !mEffect) {
      error = "the effect has no GUI procedure";
      return false;
    }
    mGui.reset(static_cast<AAX_CEffectGUI*>(create()));
    if (!mGui || mGui->Initialize(mEffect.get()) != AAX_SUCCESS) {
      error = "the GUI did not initialise";
      // Dropped so that editorOpen answers false after a failed opening.
      mGui.reset();
      return false;
    }
    AAX_Point size;
    // A size below one pixel either way is passed over, and the window keeps the size it had.
    if (mGui->GetViewSize(&size) == AAX_SUCCESS && size.horz >= 1.f && size.vert >= 1.f)
      host.resizeParent(parent, int(size.horz), int(size.vert));
    // The GUI gets only a raw pointer, so the instance keeps the container until closeEditor has
    // taken it back.
    mContainer = std::make_unique<ViewContainer>(host, parent);
    mGui->SetViewContainer(mContainer.get());
    mEditorHost = &host;
    // Starts with an empty list, before the idle call that drains it is added.
    mAutomation.listen(true);
    host.addIdle(this, [this] {
      for (const Automation::Set& set : mAutomation.take()) {
        // Only sets made on the thread that runs the idle call go back to the effect. For sets
        // from other threads, and for the host's own changes, the GUI is told and nothing more.
        if (set.fromPlugIn && set.thread == std::this_thread::get_id())
          mEffect->UpdateParameterNormalizedValue(set.id.c_str(), set.value);
        if (mGui) mGui->ParameterUpdated(set.id.c_str());
      }
      if (mGui) mGui->TimerWakeup();
    });
    return true;
  }
  void closeEditor() override {
    // Closing a closed editor does nothing, so it may be called twice.
    if (!mGui) return;
    // The idle call goes first, so it cannot run on a GUI that is being taken down. The container
    // is then withdrawn from the GUI, and destroyed only after it.
    if (mEditorHost) mEditorHost->removeIdle(this);
    mEditorHost = nullptr;
    mAutomation.listen(false);
    mGui->SetViewContainer(nullptr);
    mGui.reset();
    mContainer.reset();
  }
  bool editorOpen() const override { return mGui != nullptr; }
  std::int64_t editsSent() override { return mAutomation.count(); }

  // The render context of the chosen component, from its field declarations.
  void buildContext() {
    // The context is an array indexed by field number, 0 to 15. Slots without a declaration stay
    // null, and fields outside that range are skipped.
    mSlots.assign(16, nullptr);
    mBuses.clear();
    for (const AAX_FieldDeclaration& d : mComponent->fields()) {
      if (d.field < 0 || std::size_t(d.field) >= mSlots.size()) continue;
      void*& slot = mSlots[std::size_t(d.field)];
      using Kind = AAX_FieldDeclaration::Kind;
      switch (d.kind) {
        case Kind::AudioIn:
          // The slot holds the address of the pointer array, not of the samples. process can
          // therefore renew the channel pointers for each block without touching the slot.
          slot = mInputs.data();
          mBuses.push_back({"audio in", d.field});
          break;
        case Kind::AudioOut:
          slot = mOutputs.data();
          mBuses.push_back({"audio out", d.field});
          break;
        case Kind::BufferLength:
          slot = &mFrames;
          break;
        case Kind::SideChainIn:
          slot = &mSideChain;
          mBuses.push_back({"side chain", d.field});
          break;
        case Kind::Meters:
          slot = mMeterPointers;
          break;
        case Kind::DataInPort:
          // Zeroed, and at least 4 bytes long when the declaration gives no positive size.
          // deliverPackets uses this length as the limit for a packet.
          mPort.assign(std::size_t(d.size > 0 ? d.size : 4), 0);
          mPortField = d.field;
          slot = mPort.data();
          break;
        case Kind::PrivateData:
          // Starts as zeros each time the context is built, discarding what an earlier reset put
          // there; prepare has to fill it again.
          mPrivate.assign(std::size_t(d.size > 0 ? d.size : 8), 0);
          mPrivateField = d.field;
          slot = mPrivate.data();
          break;
        case Kind::MidiNode:
          // The casts to the base class matter: the slot is a void pointer that the plug-in reads
          // back as an AAX_MidiNode, so the address stored has to be that of the base.
          if (d.type == AAX_MIDI_NODE_LOCAL_INPUT) slot = static_cast<AAX_MidiNode*>(&mMidiIn);
          if (d.type == AAX_MIDI_NODE_LOCAL_OUTPUT) slot = static_cast<AAX_MidiNode*>(&mMidiOut);
          if (d.type == AAX_MIDI_NODE_TRANSPORT) slot = static_cast<AAX_MidiNode*>(&mTransportNode);
          // The transport node carries no notes and is not listed as a bus.
          if (d.type != AAX_MIDI_NODE_TRANSPORT)
            mBuses.push_back(
                {d.type == AAX_MIDI_NODE_LOCAL_INPUT ? "MIDI in" : "MIDI out", d.field});
          break;
      }
    }
    // The channel counts follow the component's stem formats and decide how many buffers process
    // asks the oracle for.
    const BusLayout now = layout();
    mInChannels = now.inputs.empty() ? 0 : now.inputs.front();
    mOutChannels = now.outputs.empty() ? 0 : now.outputs.front();
  }

  // The block size is not used: each process call passes its own length through mFrames. The rate
  // has to be in the controller before the reset, where the effect may ask for it.
  bool prepare(double rate, std::int32_t) override {
    if (!mInitialized) return false;
    mController.sampleRate = float(rate);
    return mEffect->ResetFieldData(mPrivateField, mPrivate.data(),
                                   std::uint32_t(mPrivate.size())) == AAX_SUCCESS;
  }
  bool stop() override { return true; }
  // Restarts the same effect object. It does not refill the private data; that remains the task of
  // prepare.
  bool reinitialize() override {
    if (!mEffect) return false;
    mEffect->Uninitialize();
    mInitialized = mEffect->Initialize(&mController) == AAX_SUCCESS;
    return mInitialized;
  }  // the AAX host just stops calling the render callback
  // Renders one block. The order matters: parameters first, because they post packets, then the
  // packets into the port, then notes, transport and buffers, and the callback last.
  bool process(const Block& block) override {
    for (auto& [index, value] : block.params) setParam(index, value);
    for (auto& [id, value] : block.unknownParams) {
      // The answer for an unknown id is not looked at; the block has to render all the same.
      mEffect->UpdateParameterNormalizedValue(id.c_str(), value);
      mEffect->GenerateCoefficients();
    }
    deliverPackets();
    for (const NoteEvent& n : block.notes) {
      AAX_MidiPacket p{};
      // The time stamp is the note's frame offset within this block.
      p.timestamp = std::uint32_t(n.offset);
      p.length = 3;
      p.data[0] = n.status;
      p.data[1] = n.data1;
      p.data[2] = n.data2;
      mMidiIn.packets.push_back(p);
    }
    mTransport.current = block.transport;
    const float* fill = block.inputFill ? &*block.inputFill : nullptr;
    // The context's channel arrays stay; their entries are null for missing channel pointers,
    // and the inputs' for an unconnected input.
    const bool noPointers = block.noBuffers || block.records == BusRecords::NullChannelPointers;
    const bool noInputs = noPointers || block.records == BusRecords::ZeroChannelInputs;
    // Without inputs the oracle is armed with 0 input channels, so inputPointers has nothing to
    // fill the entries with.
    mOracle.arm(noInputs ? 0 : mInChannels, mOutChannels, block.frames, fill);
    std::vector<float*> ins = mOracle.inputPointers(), outs = mOracle.outputPointers();
    // Cleared first, so no pointer of the previous block remains. The loops below stop at the
    // shorter of the two lists, and the arrays hold 4 entries each.
    mInputs.fill(nullptr);
    mOutputs.fill(nullptr);
    for (std::size_t c = 0; c < ins.size() && c < mInputs.size(); ++c) mInputs[c] = ins[c];
    for (std::size_t c = 0; c < outs.size() && c < mOutputs.size() && !noPointers; ++c)
      mOutputs[c] = outs[c];
    mFrames = block.frames;
    // The callback takes a range of contexts as begin and end pointers; here it is a range of one.
    void* contexts[1] = {mSlots.data()};
    {
      // The scope ends right after the callback, so the host's own work around it is not counted
      // as part of the audio call.
      AudioCall audio;
      mComponent->processProcs().at(0).proc(contexts, contexts + 1);
    }
    // Otherwise the notes would be played again in the next block. The transport pointer is
    // dropped too, as it belongs to the caller's block.
    mMidiIn.packets.clear();
    mTransport.current = nullptr;
    // The plug-in got no output pointers, so the oracle is armed again with no channels and no
    // frames before it verifies.
    if (noPointers) mOracle.arm(0, 0, 0);
    mOracle.verify();
    if (!noPointers && !outs.empty()) {
      left.insert(left.end(), outs[0], outs[0] + block.frames);
      // With a mono output, back() is the first channel again, so both sides receive the same
      // samples.
      right.insert(right.end(), outs.back(), outs.back() + block.frames);
    }
    return true;
  }

  // AAX has no bus switching: the host connects a side chain or not (its index 0 is none);
  // every other bus is always there.
  std::int32_t busCount() override { return std::int32_t(mBuses.size()); }
  std::string busName(std::int32_t bus) override {
    return bus >= 0 && bus < busCount() ? mBuses[std::size_t(bus)].name
                                        : "bus " + std::to_string(bus);
  }
  bool activateBus(std::int32_t bus, bool on) override {
    // The names are C strings; wrapping one in std::string compares the text instead of the
    // addresses.
    if (bus < 0 || bus >= busCount() || mBuses[std::size_t(bus)].name != std::string("side chain"))
      return false;
    // With two main inputs at 0 and 1 the key input gets index 2. Switching off writes 0, which
    // stands for none.
    mSideChain = on ? mInChannels : 0;  // the key input follows the main inputs
    return true;
  }
  // A layout is a component of the effect with those stem formats; the host builds the
  // context anew from it and resets its private data (our prepare).
  bool setLayout(const BusLayout& layout) override {
    const std::int32_t in = layout.inputs.empty() ? 0 : layout.inputs.front();
    const std::int32_t out = layout.outputs.empty() ? 0 : layout.outputs.front();
    for (const AAX_ComponentDescriptor& component : mDescriptor.components()) {
      if (component.processProcs().empty()) continue;
      const AAX_PropertyMap& p = component.processProcs().front().properties;
      std::int32_t inStem = 0, outStem = 0;
      p.GetProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, &inStem);
      p.GetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, &outStem);
      // Stem formats other than mono and stereo count as 0 channels, so they can match a layout
      // without a bus on that side. Layouts with a second input bus match nothing.
      if (stemChannels(inStem) != in || stemChannels(outStem) != out || layout.inputs.size() > 1)
        continue;
      mComponent = &component;
      buildContext();
      return true;
    }
    return false;
  }
  BusLayout layout() override {
    const AAX_PropertyMap& p = mComponent->processProcs().at(0).properties;
    std::int32_t inStem = 0, outStem = 0;
    p.GetProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, &inStem);
    p.GetProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, &outStem);
    // Each side has one entry, even without channels: no input and a stereo output give {0} and
    // {2}, not an empty list.
    return {{stemChannels(inStem)}, {stemChannels(outStem)}};
  }

  std::int32_t paramCount() override { return mEffect->parameterManager().NumParameters(); }
  // The index must lie below paramCount; the parameter is used without a test for null.
  ParamInfo paramInfo(std::int32_t index) override {
    AAX_IParameter* p = parameter(index);
    ParamInfo info;
    info.id = p->Identifier();
    info.name = p->Name();
    info.defaultValue = p->GetNormalizedDefaultValue();
    info.steps = std::int32_t(p->GetNumberOfSteps());
    info.automatable = p->Automatable();
    info.bypass = info.id == "MasterBypassID";
    return info;
  }
  // Collects ids that the effect does not know. The first lies 256 beyond the parameter count, in
  // hexadecimal: 40 parameters give 296, written "128". Candidates that do exist are filtered out.
  std::vector<std::string> unknownParamIds() override {
    std::vector<std::string> ids;
    char past[16];
    std::snprintf(past, sizeof past, "%x", unsigned(paramCount()) + 0x100u);
    for (const char* id : {static_cast<const char*>(past), "ffffffff", "", "0x1", "-1", "zz"})
      if (!mEffect->parameterManager().GetParameterByID(id)) ids.push_back(id);
    return ids;
  }
  double param(std::int32_t index) override { return parameter(index)->GetNormalizedValue(); }
  bool setParam(std::int32_t index, double value) override {
    const std::string id = parameter(index)->Identifier();
    const bool ok = mEffect->UpdateParameterNormalizedValue(id.c_str(), value) == AAX_SUCCESS;
    mAutomation.hostChanged(id);  // the GUI hears of it with the next idle
    // Has the effect turn the new value into coefficients; packets it posts wait in the controller
    // for the next process.
    mEffect->GenerateCoefficients();
    return ok;
  }
  // Reads the text by setting the value for a moment. The text is copied before the old value
  // returns, and no coefficients are generated in between, so this adds no packet of its own.
  std::string valueText(std::int32_t index, double value) override {
    AAX_IParameter* p = parameter(index);
    const double before = p->GetNormalizedValue();
    p->SetNormalizedValue(value);
    std::string text = p->ValueText();
    p->SetNormalizedValue(before);
    return text;
  }
  bool saveState(std::string& blob) override {
    std::uint32_t size = 0;
    if (mEffect->GetChunkSize(kChunkId, &size) != AAX_SUCCESS) return false;
    // GetChunkSize counts the data without the header, so the record needs both. GetChunk is then
    // told the full length.
    std::string record(AAX_CHUNK_HEADER_BYTES + size, '\0');
    const bool ok = mEffect->GetChunk(kChunkId, reinterpret_cast<AAX_ChunkRecord*>(record.data()),
                                      std::uint32_t(record.size())) == AAX_SUCCESS;
    blob = record;
    return ok;
  }
  bool loadState(const std::string& blob) override {
    // The record the host holds, aligned as an allocation is.
    std::vector<std::uint64_t> aligned((blob.size() + 7) / 8 + 1, 0);
    std::memcpy(aligned.data(), blob.data(), blob.size());
    return loadRecord(aligned.data(), blob.size());
  }
  std::optional<bool> loadStateGuarded(const std::string& blob) override {
    GuardedBuffer guarded(blob, alignof(std::uint64_t));
    // Answers false as well when the guarded buffer could not be made, so SetChunk never sees its
    // null pointer.
    return guarded.data() && loadRecord(guarded.data(), blob.size());
  }

 private:
  // Both ways of loading end here, so the watch covers the same single call for each. The size is
  // that of the whole record, header included.
  bool loadRecord(const void* record, std::size_t size) {
    WatchedCall watch;
    return mEffect->SetChunk(kChunkId, static_cast<const AAX_ChunkRecord*>(record),
                             std::uint32_t(size)) == AAX_SUCCESS;
  }
  struct Bus {
    const char* name;
    AAX_CFieldIndex field;
  };
  static std::int32_t stemChannels(std::int32_t stem) {
    return stem == AAX_STEM_FORMAT_MONO ? 1 : stem == AAX_STEM_FORMAT_STEREO ? 2 : 0;
  }
  AAX_IParameter* parameter(std::int32_t index) {
    return mEffect->parameterManager().GetParameter(index);
  }
  // Copies in the order of posting, so with several packets for the port the last one wins.
  // Packets for another field, or longer than the port, are dropped; a shorter one replaces only
  // the first bytes.
  void deliverPackets() {
    std::lock_guard<std::mutex> hold(mController.packetLock);
    for (auto& [field, bytes] : mController.packets)
      if (field == mPortField && bytes.size() <= mPort.size())
        std::memcpy(mPort.data(), bytes.data(), bytes.size());
    mController.packets.clear();
  }

  const AAX_EffectDescriptor& mDescriptor;
  // Points into the descriptor's component list; setLayout moves it to another entry.
  const AAX_ComponentDescriptor* mComponent;
  std::vector<Bus> mBuses;
  std::int32_t mInChannels = 2, mOutChannels = 2;
  Automation mAutomation;  // outlives the effect, which tells it of its sets
  std::unique_ptr<AAX_CEffectParameters> mEffect;
  std::unique_ptr<ViewContainer> mContainer;
  std::unique_ptr<AAX_CEffectGUI> mGui;  // while the editor is open
  EditorHost* mEditorHost = nullptr;
  bool mInitialized = false;
  Controller mController;
  HostTransport mTransport;
  Node mMidiIn, mMidiOut, mTransportNode;
  std::vector<void*> mSlots;
  std::array<const float*, 4> mInputs{};
  std::array<float*, 4> mOutputs{};
  float mMeterValues[4] = {};
  float* mMeterPointers[4] = {&mMeterValues[0], &mMeterValues[1], &mMeterValues[2],
                              &mMeterValues[3]};
  std::int32_t mFrames = 0, mSideChain = 0;
  std::vector<std::uint8_t> mPort, mPrivate;
  AAX_CFieldIndex mPortField = -1, mPrivateField = -1;
};

// Holds one lasting load of the library for the instances, while scan opens and closes a load of
// its own. Instances refer to the collection and have to be gone before the format is.
class AaxFormat : public Format {
 public:
  explicit AaxFormat(std::string path) : mPath(std::move(path)) {}
  ~AaxFormat() override {
    // The collection goes before ACFShutdown, while the library that filled it is still running.
    mCollection.reset();
    if (mLibrary) {
      if (auto shutdown = entry<AAX_Result (*)()>(mLibrary, "ACFShutdown")) shutdown();
      // The library stays loaded: the leak checker at exit must still see what its globals hold.
    }
  }
  const char* name() const override { return "aax"; }
  // The AAX library is loaded through the product's own description calls: it is Trommelux's.
  bool isProduct() const override { return true; }
  // The form is "manufacturer|package", with nothing after the bar if there is no package name,
  // and an empty string before load.
  std::string identity() const override {
    return mCollection
               ? mCollection->manufacturerName() + "|" +
                     (mCollection->packageNames().empty() ? std::string()
                                                          : mCollection->packageNames().front())
               : std::string();
  }
  std::string location() const override { return mPath; }
  std::string library() const override { return mPath; }
  std::vector<std::string> entryPoints() const override {
    return {"ACFStartup",         "ACFShutdown",     "ACFRegisterPlugin", "ACFRegisterComponent",
            "ACFGetClassFactory", "ACFCanUnloadNow", "ACFGetSDKVersion",  "getPlugName"};
  }
  bool load(std::string& error) override { return open(mLibrary, mCollection, error); }
  // Needs a successful load: open has then made sure that there is at least one effect.
  std::unique_ptr<Instance> create(OutputOracle& oracle) override {
    return std::make_unique<AaxInstance>(oracle, *mCollection->effects().at(0).second);
  }
  // Works on a local handle and collection, so the ones that create uses are not replaced.
  bool scan(std::string& error) override {
    void* library = nullptr;
    std::unique_ptr<AAX_Collection> collection;
    bool ok = open(library, collection, error);
    if (ok) {
      // The instance lives inside this block because it refers to the collection, which is reset
      // right after it. Shutdown and dlclose follow, since destructors from the library may still
      // run until then.
      OutputOracle oracle;
      AaxInstance instance(oracle, *collection->effects().at(0).second);
      ok = instance.paramCount() > 0;
      if (!ok) error = "no parameters";
    }
    collection.reset();
    // open can fail after dlopen has succeeded, and the handle is then still set; it is closed
    // here in that case too.
    if (library) {
      if (auto shutdown = entry<AAX_Result (*)()>(library, "ACFShutdown")) shutdown();
      ::dlclose(library);
    }
    return ok;
  }

 private:
  template <class F>
  static F entry(void* library, const char* name) {
    // Null when the library does not export the name, so callers test the result before calling
    // it.
    return reinterpret_cast<F>(::dlsym(library, name));
  }
  bool open(void*& library, std::unique_ptr<AAX_Collection>& collection, std::string& error) {
    // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a check, and
    // RTLD_LOCAL keeps the library's symbols out of later lookups by others.
    library = ::dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      error = ::dlerror();
      return false;
    }
    auto startup = entry<AAX_Result (*)()>(library, "ACFStartup");
    auto registerPlugin = entry<AAX_Result (*)(AAX_Collection*)>(library, "ACFRegisterPlugin");
    // ACFStartup is called last in this test, only when both entry points exist, and it has to
    // succeed before ACFRegisterPlugin runs.
    if (!startup || !registerPlugin || startup() != AAX_SUCCESS) {
      error = "entry points missing or ACFStartup failed";
      return false;
    }
    collection = std::make_unique<AAX_Collection>();
    // An empty collection counts as a failure, since create and scan take the first effect without
    // asking.
    if (registerPlugin(collection.get()) != AAX_SUCCESS || collection->effects().empty()) {
      error = "ACFRegisterPlugin described no effect";
      return false;
    }
    return true;
  }

  std::string mPath;
  void* mLibrary = nullptr;
  std::unique_ptr<AAX_Collection> mCollection;
};

}  // namespace

std::unique_ptr<Format> makeAaxFormat(std::string library) {
  return std::make_unique<AaxFormat>(std::move(library));
}

}  // namespace trx_check
