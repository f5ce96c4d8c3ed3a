#pragma once
// Test support: a host that plays the AAX host's part through the AAX-shaped layer. It reads the
// library's descriptions, makes instances through an effect's create callback, initialises them
// with its controller, fills the private data through ResetFieldData, builds each instance's
// render context from the component's field declarations, posts coefficient packets to the
// data-in port before the next render, passes MIDI and transport, and moves chunks in records
// the size the plug-in reported.
//
//   trx_test::AAXEnvironment env;                 // definition table, data folder, test engine
//   trx_test::AAXHost host;                       // GetEffectDescriptions
//   trx_test::AAXInstance aax(host, 0, true);     // effect 0, stereo component
//   aax.midi({0x90, 60, 100}, 0);
//   aax.render(64);                               // aax.left / aax.right
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AAXTestProduct.h"
#include "AAX_CEffectParameters.h"
#include "AAX_Descriptions.h"
#include "AAX_Midi.h"
#include "AM_AAX_Descriptions.h"
#include "AM_AAX_Parameters.h"
#include "AM_AAX_RenderContext.h"
#include "AM_PluginDefinition.h"
#include "AM_RealtimeLog.h"

namespace trx_test {

// The product environment with the one-row table and the AAX engine factory.
struct AAXEnvironment {
  explicit AAXEnvironment(const PluginDefinition* table = aaxDefinitionTable(),
                          bool threadTimers = false)
      : product(threadTimers) {
    AM_PluginDefinitions::install(table);
    AM_AAX_Parameters::setEngineFactory(&makeAAXTestProduct);
  }
  ~AAXEnvironment() {
    AM_AAX_Parameters::setEngineFactory(nullptr);
    AM_STD::RealtimeLog::shared().drain();
  }
  ProductEnvironment product;
};

// Automation the plug-in sent, with the thread that sent it (the engine's timer thread may send
// too), and the gestures its editor began (true) and ended (false).
struct HostAutomation : AAX_AutomationSink {
  void parameterSetByPlugIn(const std::string& id, double normalized) override {
    std::lock_guard<std::mutex> guard(lock);
    sets.emplace_back(id, normalized);
    threads.push_back(std::this_thread::get_id());
  }
  void parameterTouched(const std::string& id, bool touched) override {
    std::lock_guard<std::mutex> guard(lock);
    touches.emplace_back(id, touched);
  }
  std::size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return sets.size();
  }
  std::mutex lock;
  std::vector<std::pair<std::string, double>> sets;
  std::vector<std::thread::id> threads;
  std::vector<std::pair<std::string, bool>> touches;
};

// The controller of one instance: the sample rate it answers, the latency it was told, the
// packets posted to the data-in port (delivered at the next render).
class HostController : public AAX_Controller {
 public:
  AAX_Result GetSampleRate(float* rate) const override {
    if (!rate) return AAX_ERROR_NULL_OBJECT;
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(std::int32_t samples) override {
    std::lock_guard<std::mutex> guard(lock);
    latencies.push_back(samples);
    return AAX_SUCCESS;
  }
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) override {
    if (failPosts) return AAX_ERROR_NULL_OBJECT;
    packets.emplace_back(field, std::string(static_cast<const char*>(data), size));
    return AAX_SUCCESS;
  }
  std::mutex lock;  // latencies come from the engine's timer thread too
  float sampleRate = 48000.f;
  bool failPosts = false;
  std::vector<std::int32_t> latencies;
  std::vector<std::pair<AAX_CFieldIndex, std::string>> packets;
};

class HostTransport : public AAX_Transport {
 public:
  AAX_Result IsTransportPlaying(bool* p) const override { return put(p, playing); }
  AAX_Result GetCurrentTempo(double* t) const override { return put(t, tempo); }
  AAX_Result GetCurrentTickPosition(std::int64_t* t) const override { return put(t, ticks); }
  AAX_Result GetTicksPerQuarter(std::uint32_t* t) const override { return put(t, perQuarter); }
  AAX_Result GetCurrentNativeSampleLocation(std::int64_t* s) const override {
    return put(s, sampleLocation);
  }
  AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* display,
                                std::int64_t) const override {
    put(bars, bar);
    put(beats, beat);
    return put(display, displayTicks);
  }
  AAX_Result GetCurrentMeter(std::int32_t* n, std::int32_t* d) const override {
    put(n, numerator);
    return put(d, denominator);
  }
  AAX_Result GetCurrentLoopPosition(bool* l, std::int64_t* s, std::int64_t* e) const override {
    put(l, looping);
    put(s, loopStart);
    return put(e, loopEnd);
  }
  bool playing = false;
  double tempo = 120.0;
  std::int64_t ticks = 0;
  std::uint32_t perQuarter = 960;
  std::int64_t sampleLocation = 0;
  std::int32_t bar = 1, beat = 1;
  std::int64_t displayTicks = 0;
  std::int32_t numerator = 4, denominator = 4;
  bool looping = false;
  std::int64_t loopStart = 0, loopEnd = 0;

 private:
  template <class T>
  static AAX_Result put(T* out, T value) {
    if (!out) return AAX_ERROR_NULL_OBJECT;
    *out = value;
    return AAX_SUCCESS;
  }
};

class HostMidiNode : public AAX_MidiNode {
 public:
  explicit HostMidiNode(AAX_Transport* transport = nullptr) : mTransport(transport) {}
  AAX_MidiStream* GetNodeBuffer() override {
    stream.bufferSize = std::uint32_t(incoming.size());
    stream.buffer = incoming.empty() ? nullptr : incoming.data();
    return &stream;
  }
  AAX_Result PostMIDIPacket(const AAX_MidiPacket* packet) override {
    if (!packet) return AAX_ERROR_NULL_OBJECT;
    posted.push_back(*packet);
    return AAX_SUCCESS;
  }
  AAX_Transport* GetTransport() override { return mTransport; }
  std::vector<AAX_MidiPacket> incoming;
  std::vector<AAX_MidiPacket> posted;
  AAX_MidiStream stream{0, nullptr};

 private:
  AAX_Transport* mTransport;
};

inline AAX_MidiPacket midiPacket(std::initializer_list<std::uint8_t> bytes, std::uint32_t time) {
  AAX_MidiPacket p{};
  p.timestamp = time;
  p.length = std::uint32_t(bytes.size());
  std::size_t k = 0;
  for (std::uint8_t b : bytes)
    if (k < sizeof p.data) p.data[k++] = b;
  return p;
}

// The library as the host registered it.
struct AAXHost {
  AAXHost() { result = AM_AAX::GetEffectDescriptions(&collection); }
  AAX_Collection collection;
  AAX_Result result;
};

// Rendering the engine directly, as the wrapper would, for comparison with the render callbacks.
struct Note {
  std::int32_t block;
  std::uint8_t status, key, velocity;
  std::uint32_t time;
};

// What the host plays: notes in given blocks, a playing transport at 130 bpm in 3/4.
inline void setTransport(HostTransport& t, std::int64_t frame) {
  t.playing = true;
  t.tempo = 130.0;
  t.perQuarter = 960;
  t.ticks = std::int64_t(std::llround(double(frame) / 48000.0 * 130.0 / 60.0 * 960.0));
  t.sampleLocation = frame;
  t.numerator = 3;
  t.denominator = 4;
  t.bar = 1 + std::int32_t(t.ticks / (3 * 960));
  t.beat = 1 + std::int32_t((t.ticks / 960) % 3);
  t.displayTicks = t.ticks % 960;
}

// The engine driven directly as the wrapper would: same set-up, same MIDI, same timing record.
// The engine comes from `make` and is deleted at the end.
inline std::vector<float> renderDirectly(AM_AudioMan* (*make)(std::uint32_t),
                                         std::uint32_t pluginId, std::int32_t channels,
                                         const std::vector<Note>& notes, std::int32_t blocks,
                                         std::int32_t frames, std::vector<float>* right) {
  AM_AudioMan* engine = make(pluginId);
  engine->setPluginAPI("AAX");
  engine->engage();
  engine->setHostName("Pro Tools");
  engine->allocateSampleDelays(4096);
  engine->reset();
  AM_ProcessInfo* info = engine->getProcessInfo();
  info->sampleRate = 48000.f;
  info->samplePeriod = 1.f / 48000.f;
  info->sampleRateD = 48000.0;
  info->samplePeriodD = 1.0 / 48000.0;
  std::vector<float> left;
  std::int64_t frame = 0;
  for (std::int32_t b = 0; b < blocks; ++b) {
    for (const Note& n : notes) {
      if (n.block != b) continue;
      const std::uint8_t bytes[4] = {n.status, n.key, n.velocity, 0};
      engine->processMidiMessage(bytes, 4, std::int32_t(n.time));
    }
    const auto n = std::size_t(frames);
    std::vector<float> in(n, 0.f), l(n, 0.f), r(n, 0.f);
    std::fill(std::begin(info->inputs), std::end(info->inputs), nullptr);
    std::fill(std::begin(info->outputs), std::end(info->outputs), nullptr);
    info->inputs[0] = info->inputs[1] = in.data();
    info->outputs[0] = l.data();
    info->outputs[1] = channels == 2 ? r.data() : l.data();
    HostTransport t;
    setTransport(t, frame);
    const double q = t.ticks / 960.0;
    info->cycleActive = 0;
    info->cycleStart = info->cycleEnd = 0.0;
    info->blockFrames = frames;
    info->tempo = 130.0;
    info->quartersPerBar = 3.f;
    info->setCurrentQuarter(q, q - (double(t.displayTicks) / 960.0 + double(t.beat - 1)), 1);
    engine->feedSampleDelays();
    engine->process();
    left.insert(left.end(), l.begin(), l.end());
    if (right) right->insert(right->end(), r.begin(), r.end());
    frame += frames;
  }
  engine->shutdown();
  delete engine;
  return left;
}

// One instance of an effect through one of its components (0 mono, 1 stereo).
class AAXInstance {
 public:
  AAXInstance(const AAXHost& host, std::size_t effect, std::int32_t component,
              bool resetFields = true)
      : mEffect(*host.collection.effects().at(effect).second),
        mComponent(mEffect.components().at(std::size_t(component))),
        mTransportNode(&transport),
        mChannels(component == 0 ? 1 : 2) {
    AAX_CreateProc create = mEffect.procPtr(AAX_PROC_PTR_EFFECT_PARAMETERS);
    effect_.reset(static_cast<AAX_CEffectParameters*>(create()));
    aax = dynamic_cast<AM_AAX_Parameters*>(effect_.get());
    effect_->parameterManager().SetAutomationSink(&automation);
    initResult = effect_->Initialize(&controller);
    effect_->parameterManager().SetAutomationSink(&automation);
    buildContext();
    if (resetFields) resetFieldData();
  }
  ~AAXInstance() {
    if (effect_) effect_->Uninitialize();
  }
  AAXInstance(const AAXInstance&) = delete;
  AAXInstance& operator=(const AAXInstance&) = delete;

  AAX_Result resetFieldData() {
    return effect_->ResetFieldData(AM_AAX_Field::kPrivateData, privateData.data(),
                                   std::uint32_t(privateData.size()));
  }
  // The host's coefficient request; delivered packets reach the data-in port.
  AAX_Result generateCoefficients() {
    const AAX_Result result = effect_->GenerateCoefficients();
    for (auto& [field, bytes] : controller.packets)
      if (field == AM_AAX_Field::kBypass && bytes.size() == sizeof bypassPort)
        std::memcpy(&bypassPort, bytes.data(), sizeof bypassPort);
    controller.packets.clear();
    return result;
  }
  void midi(std::initializer_list<std::uint8_t> bytes, std::uint32_t time) {
    midiIn.incoming.push_back(midiPacket(bytes, time));
  }
  // One block; input channel c holds inputs[c] (or silence); appends the outputs.
  void render(std::int32_t frames, const std::vector<std::vector<float>>& inputs = {}) {
    auto in = std::vector<std::vector<float>>(std::size_t(mChannels),
                                              std::vector<float>(std::size_t(frames), 0.f));
    for (std::size_t c = 0; c < in.size() && c < inputs.size(); ++c)
      for (std::size_t k = 0; k < std::size_t(frames) && k < inputs[c].size(); ++k)
        in[c][k] = inputs[c][k];
    auto out = std::vector<std::vector<float>>(std::size_t(mChannels),
                                               std::vector<float>(std::size_t(frames), -7.f));
    for (std::int32_t c = 0; c < mChannels; ++c) {
      mInPointers[std::size_t(c)] = in[std::size_t(c)].data();
      mOutPointers[std::size_t(c)] = out[std::size_t(c)].data();
    }
    // The side chain sits behind the main inputs, where the context's index says.
    sideChainInput.resize(std::size_t(frames), 0.5f);
    if (mSideChain > 0 && mSideChain < 4)
      mInPointers[std::size_t(mSideChain)] = sideChainInput.data();
    mBufferLength = frames;
    void* contexts[1] = {mSlots.data()};
    mComponent.processProcs().at(0).proc(contexts, contexts + 1);
    midiIn.incoming.clear();
    left.insert(left.end(), out[0].begin(), out[0].end());
    const auto& r = out[std::size_t(mChannels - 1)];
    right.insert(right.end(), r.begin(), r.end());
  }
  // Blocks of `frames` with the notes of each block and the transport of setTransport.
  void play(const std::vector<Note>& notes, std::int32_t blocks, std::int32_t frames) {
    std::int64_t frame = std::int64_t(left.size());
    for (std::int32_t b = 0; b < blocks; ++b) {
      for (const Note& n : notes)
        if (n.block == b) midi({n.status, n.key, n.velocity}, n.time);
      setTransport(transport, frame);
      render(frames);
      frame += frames;
    }
  }
  // GetChunkSize, then GetChunk into a record of header + size bytes (extra: more room).
  std::vector<std::uint8_t> chunk(std::uint32_t extra = 0) {
    std::uint32_t size = 0;
    EXPECT_EQ(effect_->GetChunkSize(AAX_fourCharCode("Qorv"), &size), AAX_SUCCESS);
    std::vector<std::uint8_t> record(AAX_CHUNK_HEADER_BYTES + size + extra, 0xEE);
    EXPECT_EQ(effect_->GetChunk(AAX_fourCharCode("Qorv"),
                                reinterpret_cast<AAX_ChunkRecord*>(record.data()),
                                std::uint32_t(record.size())),
              AAX_SUCCESS);
    return record;
  }
  AAX_Result setChunk(std::vector<std::uint8_t> record) {
    return effect_->SetChunk(AAX_fourCharCode("Qorv"),
                             reinterpret_cast<const AAX_ChunkRecord*>(record.data()),
                             std::uint32_t(record.size()));
  }
  bool compareChunk(const std::vector<std::uint8_t>& record) {
    bool equal = false;
    EXPECT_EQ(effect_->CompareActiveChunk(reinterpret_cast<const AAX_ChunkRecord*>(record.data()),
                                          std::uint32_t(record.size()), &equal),
              AAX_SUCCESS);
    return equal;
  }
  AAXTestProduct& product() { return *static_cast<AAXTestProduct*>(aax->engine()); }
  // Drops the transport node's transport (a host without one).
  void withoutTransport() { mTransportNode = HostMidiNode(nullptr); }
  void setSideChain(std::int32_t index) { mSideChain = index; }

  HostController controller;
  HostAutomation automation;
  HostTransport transport;
  HostMidiNode midiIn, midiOut;
  std::unique_ptr<AAX_CEffectParameters> effect_;
  AM_AAX_Parameters* aax = nullptr;
  AAX_Result initResult = AAX_ERROR_NULL_OBJECT;
  std::vector<std::uint8_t> privateData = std::vector<std::uint8_t>(8, 0);
  std::int32_t bypassPort = 0;
  std::vector<float> left, right;
  std::vector<float> sideChainInput;

 private:
  void buildContext() {
    mSlots.assign(AM_AAX_Field::kFieldCount, nullptr);
    for (const AAX_FieldDeclaration& d : mComponent.fields()) {
      void*& slot = mSlots.at(std::size_t(d.field));
      using Kind = AAX_FieldDeclaration::Kind;
      switch (d.kind) {
        case Kind::AudioIn:
          slot = mInPointers.data();
          break;
        case Kind::AudioOut:
          slot = mOutPointers.data();
          break;
        case Kind::BufferLength:
          slot = &mBufferLength;
          break;
        case Kind::SideChainIn:
          slot = &mSideChain;
          break;
        case Kind::Meters:
          slot = mMeterPointers.data();
          break;
        case Kind::DataInPort:
          slot = &bypassPort;
          break;
        case Kind::PrivateData:
          privateData.assign(std::size_t(d.size), 0);
          slot = privateData.data();
          break;
        case Kind::MidiNode:
          if (d.type == AAX_MIDI_NODE_LOCAL_INPUT) slot = static_cast<AAX_MidiNode*>(&midiIn);
          if (d.type == AAX_MIDI_NODE_LOCAL_OUTPUT) slot = static_cast<AAX_MidiNode*>(&midiOut);
          if (d.type == AAX_MIDI_NODE_TRANSPORT) slot = static_cast<AAX_MidiNode*>(&mTransportNode);
          break;
      }
    }
  }

  const AAX_EffectDescriptor& mEffect;
  const AAX_ComponentDescriptor& mComponent;
  HostMidiNode mTransportNode;
  std::int32_t mChannels;
  std::vector<void*> mSlots;
  std::vector<const float*> mInPointers = std::vector<const float*>(4, nullptr);
  std::vector<float*> mOutPointers = std::vector<float*>(4, nullptr);
  std::vector<float> mMeterValues = std::vector<float>(4, 0.f);
  std::vector<float*> mMeterPointers{&mMeterValues[0], &mMeterValues[1], &mMeterValues[2],
                                     &mMeterValues[3]};
  std::int32_t mBufferLength = 0;
  std::int32_t mSideChain = 0;
};

}  // namespace trx_test
