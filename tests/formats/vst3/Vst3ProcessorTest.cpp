#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_MidiEvent.h"
#include "AM_ProcessInfo.h"
#include "LogCapture.h"
#include "Vst3TestHost.h"

namespace vst3_processor_test_cpp {
namespace {

namespace {

using trx_test::ComponentHandler;
using trx_test::EventList;
using trx_test::LogCapture;
using trx_test::MemoryStream;
using trx_test::ParamChanges;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;
using trx_test::Vst3Instance;

bool sameEvent(const AM_MidiEvent& e, std::int32_t type, std::int32_t id, float v1, float v2,
               std::int32_t time) {
  return e.type == type && e.id == id && std::fabs(e.value1 - v1) < 1e-5f &&
         std::fabs(e.value2 - v2) < 1e-5f && e.time == time;
}

// One bus of host buffers, every sample set to fill.
struct HostBus {
  HostBus(std::int32_t channels, std::int32_t frames, float fill)
      : buffers(std::size_t(channels), std::vector<float>(std::size_t(frames), fill)) {
    for (auto& b : buffers) pointers.push_back(b.data());
    bus.numChannels = channels;
    bus.channelBuffers32 = pointers.data();
  }
  std::vector<std::vector<float>> buffers;
  std::vector<float*> pointers;
  vst3::AudioBusBuffers bus{};
};

TEST(Vst3Processor, BlockParameterChanges) {
  ProductEnvironment env;
  Vst3Instance plugin;
  TestProduct& engine = plugin.engine();
  const std::int32_t attack = engine.getAutomatableIndex(engine.indexOf(engine.env, 0));  // 0..100
  const std::int32_t waveInternal = engine.indexOf(engine.osc, trx_test::osc::kWave);  // int 0..3

  ParamChanges in;
  // Only the last point of a queue counts.
  in.add(vst3::ParamID(attack), {{0, 0.1}, {10, 0.9}, {20, 0.3}});
  // An integer parameter at 2.5 above its minimum becomes 3 (internal numbering).
  in.add(100000 + vst3::ParamID(waveInternal), {{5, 2.5 / 3.0}});
  in.add(99999, {{0, 0.5}});   // no such parameter: skipped
  in.add(300000, {{0, 0.5}});  // no such id: logged, skipped
  plugin.block(&in);
  EXPECT_FLOAT_EQ(engine.getParameterValue(attack, true), 30.f);
  EXPECT_FLOAT_EQ(engine.getParameterValue(waveInternal, false), 3.f);
}

TEST(Vst3Processor, ProxiesBecomeControllersPressureAndBend) {
  ProductEnvironment env;
  Vst3Instance plugin;
  ComponentHandler handler;
  plugin.controller()->setComponentHandler(&handler);
  plugin.queuedMidi();  // whatever engage queued

  ParamChanges in;
  in.add(200000 + 7 * 16 + 2, {{0, 0.0}, {12, 1.0}});  // CC 7 on channel 2 at offset 12
  in.add(200000 + 128 * 16 + 3, {{4, 0.25}});          // channel pressure, channel 3
  in.add(200000 + 129 * 16 + 0, {{8, 0.75}});          // pitch bend, channel 0
  in.add(202080, {{0, 1.0}});                          // controller 130: nothing
  plugin.block(&in);
  const std::vector<AM_MidiEvent> events = plugin.queuedMidi();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(sameEvent(events[0], 1, 2, 7.f, 1.f, 12));
  EXPECT_TRUE(sameEvent(events[1], 4, 3, -1.f, 0.25f, 4));
  EXPECT_TRUE(sameEvent(events[2], 2, 0, 0.f, 0.5f, 8));
  EXPECT_NEAR(plugin.controller()->getParamNormalized(200000 + 7 * 16 + 2), 1.0, 1e-9);
  EXPECT_TRUE(handler.restarts.empty());

  // Bank select asks the host to read the titles again, on its own thread.
  ParamChanges bank;
  bank.add(200000, {{0, 2.0 / 127.0}});
  plugin.block(&bank);
  EXPECT_TRUE(handler.restarts.empty());
  EXPECT_EQ(plugin.engine().midiBank(), 2);
  plugin.object->onTimer();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], vst3::kParamTitlesChanged);

  // The controller side sends proxies too, at frame 0.
  plugin.queuedMidi();
  plugin.controller()->setParamNormalized(200000 + 129 * 16 + 5, 0.0);
  const std::vector<AM_MidiEvent> bend = plugin.queuedMidi();
  ASSERT_EQ(bend.size(), 1u);
  EXPECT_TRUE(sameEvent(bend[0], 2, 5, 0.f, -1.f, 0));
  plugin.controller()->setComponentHandler(nullptr);
}

TEST(Vst3Processor, ProgramChangeRaisesRestartFlags) {
  ProductEnvironment env;
  Vst3Instance plugin;
  ComponentHandler handler;
  plugin.controller()->setComponentHandler(&handler);
  ParamChanges same;
  same.add(400001, {{0, 0.0}});  // the current program: nothing
  plugin.block(&same);
  EXPECT_EQ(plugin.object->pendingRestartFlags(), 0);
  ParamChanges change;
  change.add(400001, {{0, 5.0 / 127.0}});
  plugin.block(&change);
  EXPECT_EQ(plugin.object->currentProgram(), 5);
  plugin.object->onTimer();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], vst3::kParamValuesChanged | vst3::kParamTitlesChanged);
  EXPECT_NEAR(plugin.controller()->getParamNormalized(400001), 5.0 / 127.0, 1e-9);
  plugin.controller()->setComponentHandler(nullptr);

  // In Cubase the id is not ours.
  Vst3Instance cubase("Cubase");
  cubase.block(&change);
  EXPECT_EQ(cubase.object->currentProgram(), 0);
  EXPECT_EQ(cubase.object->pendingRestartFlags(), 0);
}

TEST(Vst3Processor, NotesWithTuningAndChannels) {
  ProductEnvironment env;
  Vst3Instance plugin;
  plugin.queuedMidi();
  EventList events;
  events.events.push_back(EventList::noteOn(0, 60, 0.5f, 50.f, 3));  // half a key higher
  events.events.push_back(EventList::noteOn(16, 62, 1.f, 0.f, 4));   // channel 16 -> 0
  events.events.push_back(EventList::noteOff(1, 60, -100.f, 9));     // a key lower, value 0
  vst3::Event pressure{};
  pressure.type = vst3::Event::kPolyPressureEvent;
  pressure.sampleOffset = 5;
  pressure.polyPressure = {2, 64, 0.5f, -1};
  events.events.push_back(pressure);
  vst3::Event data{};
  data.type = vst3::Event::kDataEvent;  // ignored
  events.events.push_back(data);
  plugin.block(nullptr, &events);
  std::vector<AM_MidiEvent> got = plugin.queuedMidi();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(sameEvent(got[0], 0, 0, 60.5f, 63.5f, 3));
  EXPECT_TRUE(sameEvent(got[1], 0, 0, 62.f, 127.f, 4));
  EXPECT_TRUE(sameEvent(got[2], 0, 1, 59.f, 0.f, 9));  // in list order
  EXPECT_TRUE(sameEvent(got[3], 4, 2, 64.f, 0.5f, 5));
}

TEST(Vst3Processor, EngineChangesReachTheHostInTheSameBlock) {
  ProductEnvironment env;
  Vst3Instance plugin;
  TestProduct& engine = plugin.engine();
  const std::int32_t attackInternal = engine.indexOf(engine.env, 0);
  const std::int32_t attack = engine.getAutomatableIndex(attackInternal);
  // 1025 changes in one block: the last one is dropped.
  for (std::int32_t i = 0; i < 1025; ++i)
    plugin.object->parameterChanged(attackInternal, float(i % 101));
  EXPECT_EQ(plugin.object->pendingChangeCount(), 1024);

  // A block with an output bus: rendered, the changes flushed to the output list.
  std::vector<float> left(64, 1.f), right(64, 1.f);
  float* channels[2] = {left.data(), right.data()};
  vst3::AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = channels;
  ParamChanges outChanges;
  vst3::ProcessData data{};
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &out;
  data.outputParameterChanges = &outChanges;
  EXPECT_EQ(plugin.processor()->process(data), vst3::kResultOk);
  ASSERT_EQ(outChanges.queues.size(), 1u);
  EXPECT_EQ(outChanges.queues[0].id, vst3::ParamID(attack));
  EXPECT_EQ(outChanges.queues[0].points.size(), 1024u);
  EXPECT_NEAR(outChanges.queues[0].points.back().second, (1023 % 101) / 100.0, 1e-6);
  EXPECT_EQ(plugin.object->pendingChangeCount(), 0);
  for (float v : left) EXPECT_TRUE(std::isfinite(v));

  // Without an output list the changes are dropped.
  plugin.object->parameterChanged(attackInternal, 5.f);
  data.outputParameterChanges = nullptr;
  plugin.processor()->process(data);
  EXPECT_EQ(plugin.object->pendingChangeCount(), 0);
}

TEST(Vst3Processor, StateChunkRoundTrip) {
  ProductEnvironment env;
  std::string saved;
  {
    Vst3Instance source;
    TestProduct& engine = source.engine();
    const std::int32_t attack = engine.getAutomatableIndex(engine.indexOf(engine.env, 0));
    source.controller()->setParamNormalized(vst3::ParamID(attack), 0.42);
    MemoryStream stream;
    ASSERT_EQ(source.component()->getState(&stream), vst3::kResultOk);
    saved = stream.bytes;
  }
  std::int32_t count = 0;
  std::memcpy(&count, saved.data(), 4);
  ASSERT_EQ(std::size_t(count) + 4, saved.size());
  EXPECT_EQ(saved.compare(4, 5, "#pgm="), 0);

  // A later instance restores it; the controller answers the restored value, and the host is
  // asked to read the values again.
  Vst3Instance target;
  ComponentHandler handler;
  target.controller()->setComponentHandler(&handler);
  TestProduct& engine = target.engine();
  const std::int32_t attack = engine.getAutomatableIndex(engine.indexOf(engine.env, 0));
  for (int twice = 0; twice < 2; ++twice) {
    MemoryStream in(saved);
    ASSERT_EQ(target.component()->setState(&in), vst3::kResultOk);
    MemoryStream again(saved);
    ASSERT_EQ(target.controller()->setComponentState(&again), vst3::kResultOk);
    EXPECT_NEAR(target.controller()->getParamNormalized(vst3::ParamID(attack)), 0.42, 1e-5);
  }
  ASSERT_FALSE(handler.restarts.empty());
  EXPECT_TRUE(handler.restarts[0] & vst3::kParamValuesChanged);
  MemoryStream out;
  ASSERT_EQ(target.component()->getState(&out), vst3::kResultOk);
  EXPECT_EQ(out.bytes, saved);
  target.controller()->setComponentHandler(nullptr);
}

// The look, the size, the channel layout and the controller assignments are instance parameters:
// a host's project restores them, a preset does not. Hosts take their time between initialize
// and setState while they load a project (seconds, in a large one); what counts is whether a
// block was rendered before.
TEST(Vst3Processor, AStateBeforeTheFirstBlockIsTheProjectHoweverLate) {
  ProductEnvironment env;
  std::string saved;
  {
    Vst3Instance source;
    TestProduct& engine = source.engine();
    engine.setParameterValue(engine.getParameterID("PCore", "GScale"), 5.f, false);
    engine.setParameterValue(engine.getParameterID("PCore", "CtrlA"), 74.f, false);
    MemoryStream stream;
    ASSERT_EQ(source.component()->getState(&stream), vst3::kResultOk);
    saved = stream.bytes;
  }
  auto restored = [&](Vst3Instance& target, const char* name) {
    TestProduct& engine = target.engine();
    return engine.getParameterValue(engine.getParameterID("PCore", name), false);
  };
  auto renderBlock = [](Vst3Instance& target, std::int32_t frames) {
    HostBus out(2, 64, 0.f);
    vst3::ProcessData data{};
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    target.processor()->process(data);
  };
  {
    Vst3Instance late;
    // Activation and a parameter flush of no frames are no rendered block.
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
    late.processor()->setupProcessing(setup);
    late.component()->setActive(true);
    renderBlock(late, 0);
    MemoryStream in(saved);
    ASSERT_EQ(late.component()->setState(&in), vst3::kResultOk);
    EXPECT_EQ(restored(late, "GScale"), 5.f);
    EXPECT_EQ(restored(late, "CtrlA"), 74.f);
  }
  // After a rendered block a state is a preset the user loads: it keeps the instance's own.
  Vst3Instance playing;
  renderBlock(playing, 64);
  const float scale = restored(playing, "GScale");
  MemoryStream in(saved);
  ASSERT_EQ(playing.component()->setState(&in), vst3::kResultOk);
  EXPECT_EQ(restored(playing, "GScale"), scale);
  EXPECT_NE(scale, 5.f);
  // ... except in the host that hands its project over after playing.
  Vst3Instance cakewalk;
  cakewalk.engine().setHostName("Cakewalk");
  renderBlock(cakewalk, 64);
  MemoryStream again(saved);
  ASSERT_EQ(cakewalk.component()->setState(&again), vst3::kResultOk);
  EXPECT_EQ(restored(cakewalk, "GScale"), 5.f);
}

// A host stream that takes or gives at most `piece` bytes per call (0: it takes nothing) and
// cannot seek or tell.
class PieceStream : public MemoryStream {
 public:
  PieceStream(vst3::int32 piece, std::string content = {})
      : MemoryStream(std::move(content)), mPiece(piece) {}
  vst3::tresult read(void* buffer, vst3::int32 n, vst3::int32* got) override {
    return MemoryStream::read(buffer, std::min(n, mPiece), got);
  }
  vst3::tresult write(void* buffer, vst3::int32 n, vst3::int32* written) override {
    return MemoryStream::write(buffer, std::min(n, mPiece), written);
  }
  vst3::tresult seek(vst3::int64, vst3::int32, vst3::int64*) override { return vst3::kResultFalse; }
  vst3::tresult tell(vst3::int64*) override { return vst3::kResultFalse; }

 private:
  vst3::int32 mPiece;
};

// The host's id of ENV1's attack.
vst3::ParamID attackId(Vst3Instance& plugin) {
  TestProduct& engine = plugin.engine();
  return vst3::ParamID(engine.getAutomatableIndex(engine.indexOf(engine.env, 0)));
}

TEST(Vst3Processor, StatesTravelThroughStreamsThatMoveFewBytesPerCall) {
  ProductEnvironment env;
  Vst3Instance source;
  const vst3::ParamID attack = attackId(source);
  source.controller()->setParamNormalized(attack, 0.37);
  MemoryStream whole;
  ASSERT_EQ(source.component()->getState(&whole), vst3::kResultOk);
  // Writes of at most 23 bytes still give every byte; reads of at most 17 restore it.
  PieceStream pieces(23);
  EXPECT_EQ(source.component()->getState(&pieces), vst3::kResultOk);
  EXPECT_EQ(pieces.bytes, whole.bytes);
  Vst3Instance target;
  PieceStream in(17, whole.bytes);
  ASSERT_EQ(target.component()->setState(&in), vst3::kResultOk);
  EXPECT_NEAR(target.controller()->getParamNormalized(attack), 0.37, 1e-5);
  // A stream that stops taking bytes gets a failure, not a state cut short reported as saved.
  PieceStream full(0);
  EXPECT_NE(source.component()->getState(&full), vst3::kResultOk);
}

TEST(Vst3Processor, RefusedChunksLeaveTheStateAlone) {
  ProductEnvironment env;
  Vst3Instance plugin;
  TestProduct& engine = plugin.engine();
  const std::int32_t attack = engine.getAutomatableIndex(engine.indexOf(engine.env, 0));
  plugin.controller()->setParamNormalized(vst3::ParamID(attack), 0.2);

  // 8 bytes or less are refused before anything is read further.
  MemoryStream eight = MemoryStream::chunk("#AM=1\n\0\0", 8);
  EXPECT_EQ(plugin.component()->setState(&eight), vst3::kInvalidArgument);
  EXPECT_EQ(eight.position, 4u);
  // 9 bytes are read and handed to the engine (which refuses another product's text)...
  MemoryStream nine = MemoryStream::chunk("#AM=xyz\n\n", 9);
  EXPECT_EQ(plugin.component()->setState(&nine), vst3::kResultFalse);
  EXPECT_EQ(nine.position, 13u);
  // ...but a text the engine refuses is reported, not taken.
  MemoryStream refused = MemoryStream::chunk("#pgm=x\nzz", 9);
  EXPECT_EQ(plugin.component()->setState(&refused), vst3::kResultFalse);
  // A hostile count allocates nothing and reads nothing more; so does one just past the largest
  // state the engine takes.
  MemoryStream huge = MemoryStream::chunk("#pgm=", 0x7FFFFFFF);
  EXPECT_EQ(plugin.component()->setState(&huge), vst3::kInvalidArgument);
  MemoryStream large = MemoryStream::chunk("#pgm=", AM_AudioMan::kMaxStateTextSize + 1);
  EXPECT_EQ(plugin.component()->setState(&large), vst3::kInvalidArgument);
  EXPECT_EQ(large.position, 4u);
  // A saved state cut before its data section, with a count that fits the cut text.
  {
    Vst3Instance source;
    MemoryStream saved;
    ASSERT_EQ(source.component()->getState(&saved), vst3::kResultOk);
    const std::string text = saved.bytes.substr(4);
    ASSERT_NE(text.find("$$$$"), std::string::npos);
    const std::string cut = text.substr(0, text.find("$$$$"));
    MemoryStream cutShort = MemoryStream::chunk(cut, std::int32_t(cut.size()));
    EXPECT_EQ(plugin.component()->setState(&cutShort), vst3::kResultFalse);
  }
  // Half a megabyte of section markers that each reach for the one end: refused in one pass,
  // with one line in the log (not one per marker).
  {
    LogCapture log;
    std::string markers = "#AM=TestSynth\n";
    while (markers.size() < 500000) markers += "$$$$9\n?";
    markers += "=0\n";
    MemoryStream hostile = MemoryStream::chunk(markers, std::int32_t(markers.size()));
    EXPECT_EQ(plugin.component()->setState(&hostile), vst3::kResultFalse);
    const std::string lines = log.text();
    EXPECT_LT(std::count(lines.begin(), lines.end(), '\n'), 20) << lines.substr(0, 1000);
  }
  // A stream that ends early.
  MemoryStream cut = MemoryStream::chunk(std::string(100, 'a'), 5000000);
  EXPECT_NE(plugin.component()->setState(&cut), vst3::kResultOk);
  MemoryStream empty;
  EXPECT_NE(plugin.component()->setState(&empty), vst3::kResultOk);
  EXPECT_EQ(plugin.component()->setState(nullptr), vst3::kInvalidArgument);

  EXPECT_NEAR(plugin.controller()->getParamNormalized(vst3::ParamID(attack)), 0.2, 1e-5);
}

// A stream that knows the file it was read from, as hosts give preset files.
class PresetFileStream : public MemoryStream,
                         public vst3::IStreamAttributes,
                         public vst3::IAttributeList {
 public:
  PresetFileStream(std::string content, const char* path) : MemoryStream(std::move(content)) {
    vst3::toUtf16(mPath, 1024, path);
  }
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (vst3::iidEqual(iid, vst3::IStreamAttributes::iid)) {
      *obj = static_cast<vst3::IStreamAttributes*>(this);
      return vst3::kResultOk;
    }
    return MemoryStream::queryInterface(iid, obj);
  }
  vst3::uint32 addRef() override { return 1; }
  vst3::uint32 release() override { return 1; }
  vst3::tresult getFileName(vst3::String128) override { return vst3::kNotImplemented; }
  vst3::IAttributeList* getAttributes() override { return this; }
  vst3::tresult setInt(AttrID, vst3::int64) override { return vst3::kNotImplemented; }
  vst3::tresult getInt(AttrID, vst3::int64&) override { return vst3::kNotImplemented; }
  vst3::tresult setFloat(AttrID, double) override { return vst3::kNotImplemented; }
  vst3::tresult getFloat(AttrID, double&) override { return vst3::kNotImplemented; }
  vst3::tresult setString(AttrID, const vst3::TChar*) override { return vst3::kNotImplemented; }
  vst3::tresult getString(AttrID id, vst3::TChar* out, vst3::uint32 bytes) override {
    if (std::strcmp(id, "FilePathString") != 0) return vst3::kResultFalse;
    std::memcpy(out, mPath, std::min<std::size_t>(bytes, sizeof mPath));
    return vst3::kResultOk;
  }
  vst3::tresult setBinary(AttrID, const void*, vst3::uint32) override {
    return vst3::kNotImplemented;
  }
  vst3::tresult getBinary(AttrID, const void*&, vst3::uint32&) override {
    return vst3::kNotImplemented;
  }

 private:
  vst3::TChar mPath[1024] = {};
};

TEST(Vst3Processor, PresetFileNameKeepsItsCharacters) {
  ProductEnvironment env;
  Vst3Instance plugin;
  MemoryStream state;
  ASSERT_EQ(plugin.component()->getState(&state), vst3::kResultOk);
  PresetFileStream in(state.bytes,
                      "/home/u/Presets/Br\xC3\xBC"
                      "cke \xE6\x9C\x88.vstpreset");
  ASSERT_EQ(plugin.component()->setState(&in), vst3::kResultOk);
  char name[64] = {};
  plugin.engine().getCurrentPresetName(name, sizeof name);
  EXPECT_STREQ(name,
               "Br\xC3\xBC"
               "cke \xE6\x9C\x88");
}

// A host that hands a wider output bus than the engine renders (5.1, which the wrapper does not
// refuse) reads silence, flagged as such, from the channels past the engine's two.
TEST(Vst3Processor, OutputChannelsPastTheEnginesGetSilence) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IAudioProcessor* p = plugin.processor();
  vst3::SpeakerArrangement stereo = vst3::SpeakerArr::kStereo, surround = 0x3F;
  EXPECT_EQ(p->setBusArrangements(&stereo, 1, &surround, 1), vst3::kResultTrue);
  vst3::SpeakerArrangement reported = 0;
  EXPECT_EQ(p->getBusArrangement(vst3::kOutput, 0, reported), vst3::kResultOk);
  EXPECT_EQ(reported, surround);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
  ASSERT_EQ(p->setupProcessing(setup), vst3::kResultOk);
  for (std::int32_t frames : {64, 1, 512}) {
    HostBus out(6, frames, 7.f);
    vst3::ProcessData data{};
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    ASSERT_EQ(p->process(data), vst3::kResultOk);
    for (std::size_t c = 0; c < 6; ++c) {
      const bool engine = c < 2;
      EXPECT_NE(out.buffers[c][0], 7.f) << "channel " << c << " unwritten, " << frames << " frames";
      if (engine) continue;
      for (float x : out.buffers[c]) ASSERT_EQ(x, 0.f) << "channel " << c;
      EXPECT_TRUE(out.bus.silenceFlags >> c & 1u) << c;
    }
  }
}

// The engine renders at 8 to 768 kHz. Any other rate (0, negatives, non-numbers, and rates past
// what whole frame counts hold, which once reached a float-to-int conversion) is refused with
// kInvalidArgument and a log line; the rate in use stays and the blocks after it render.
TEST(Vst3Processor, SampleRatesOutsideEightTo768kHzAreRefused) {
  ProductEnvironment env;
  trx_test::LogCapture log;
  Vst3Instance plugin;
  vst3::IAudioProcessor* p = plugin.processor();
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
  ASSERT_EQ(p->setupProcessing(setup), vst3::kResultOk);
  auto renders = [&] {
    HostBus out(2, 64, 7.f);
    vst3::ProcessData data{};
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &out.bus;
    return p->process(data) == vst3::kResultOk && std::isfinite(out.buffers[0][63]);
  };
  for (const double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL, 7999.0, 768001.0, 3e9, 1e12}) {
    log.clear();
    setup.sampleRate = rate;
    EXPECT_EQ(p->setupProcessing(setup), vst3::kInvalidArgument) << rate;
    EXPECT_EQ(plugin.engine().getProcessInfo()->sampleRateD, 48000.0) << rate;
    EXPECT_TRUE(log.contains("refused")) << rate;
    EXPECT_TRUE(renders()) << rate;
  }
  for (const double rate : {8000.0, 192000.0, 768000.0}) {
    setup.sampleRate = rate;
    EXPECT_EQ(p->setupProcessing(setup), vst3::kResultOk) << rate;
    EXPECT_EQ(plugin.engine().getProcessInfo()->sampleRateD, rate);
    EXPECT_TRUE(renders()) << rate;
  }
}

TEST(Vst3Processor, BusesAndArrangements) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IComponent* c = plugin.component();
  EXPECT_EQ(c->getBusCount(vst3::kAudio, vst3::kInput), 1);
  EXPECT_EQ(c->getBusCount(vst3::kAudio, vst3::kOutput), 1);
  EXPECT_EQ(c->getBusCount(vst3::kEvent, vst3::kInput), 1);
  vst3::BusInfo bus;
  ASSERT_EQ(c->getBusInfo(vst3::kAudio, vst3::kOutput, 0, bus), vst3::kResultOk);
  EXPECT_EQ(trx_test::utf8(bus.name), "Audio Output");
  EXPECT_EQ(bus.channelCount, 2);
  ASSERT_EQ(c->getBusInfo(vst3::kEvent, vst3::kInput, 0, bus), vst3::kResultOk);
  EXPECT_EQ(trx_test::utf8(bus.name), "Midi In");
  EXPECT_EQ(bus.channelCount, 16);
  EXPECT_EQ(c->getBusInfo(vst3::kAudio, vst3::kOutput, 1, bus), vst3::kInvalidArgument);

  vst3::IAudioProcessor* p = plugin.processor();
  vst3::SpeakerArrangement stereo = vst3::SpeakerArr::kStereo;
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, &stereo, 1), vst3::kResultTrue);
  // The layout the instrument declares (its main input bus, unused, and the output) is taken;
  // a second input bus it does not have is not.
  EXPECT_EQ(p->setBusArrangements(&stereo, 1, &stereo, 1), vst3::kResultTrue);
  vst3::SpeakerArrangement two[2] = {stereo, stereo};
  EXPECT_EQ(p->setBusArrangements(two, 2, &stereo, 1), vst3::kResultFalse);
  EXPECT_EQ(p->canProcessSampleSize(vst3::kSample32), vst3::kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(vst3::kSample64), vst3::kResultFalse);
  vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, 48000.0};
  EXPECT_EQ(p->setupProcessing(setup), vst3::kResultOk);
  EXPECT_FLOAT_EQ(plugin.engine().getProcessInfo()->sampleRate, 48000.f);
  setup.symbolicSampleSize = vst3::kSample64;
  EXPECT_EQ(p->setupProcessing(setup), vst3::kResultFalse);

  // A bus of more than 16 channels renders into the first 16 and writes nowhere else.
  std::vector<std::vector<float>> buffers(40, std::vector<float>(64, 0.f));
  std::vector<float*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  vst3::AudioBusBuffers out{};
  out.numChannels = 40;
  out.channelBuffers32 = pointers.data();
  vst3::ProcessData data{};
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &out;
  // With fewer than 4 input channels the stereo path maps two outputs.
  EXPECT_EQ(p->process(data), vst3::kResultOk);
  const AM_ProcessInfo* info = plugin.engine().getProcessInfo();
  EXPECT_EQ(info->outputs[1], pointers[1]);
  EXPECT_EQ(info->outputs[2], nullptr);
  // With 40 inputs too, every slot of the record is filled and nothing beyond it.
  vst3::AudioBusBuffers in{};
  in.numChannels = 40;
  in.channelBuffers32 = pointers.data();
  data.numInputs = 1;
  data.inputs = &in;
  EXPECT_EQ(p->process(data), vst3::kResultOk);
  EXPECT_EQ(info->outputs[15], pointers[15]);
  for (float* input : info->inputs) EXPECT_EQ(input, nullptr);  // the instrument has no input
  for (float* side : info->sideChains) EXPECT_EQ(side, nullptr);

  // A second initialize (the controller role of the same object) is refused.
  EXPECT_EQ(c->initialize(&plugin.app), vst3::kResultFalse);
}

}  // namespace

}  // namespace
}  // namespace vst3_processor_test_cpp
