// Block rendering: the direct path, the 16-frame latency path and its carry, duplicate note
// removal, the output fade, reset; and the transport's bar start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AM_LevelMath.h"
#include "AM_RealtimeLog.h"
#include "CircuitTestSupport.h"
#include "HostBlocks.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace block_render_test_cpp {
namespace {

namespace {

// A pass-through engine: its root leaves the chunk channels as the inputs filled them.
struct Renderer {
  Renderer() : engine(std::make_unique<trx_test::TestEngine>()) {
    engine->engage();
    engine->info()->sampleRate = 48000.f;
    engine->info()->sampleRateD = 48000.0;
    engine->info()->samplePeriod = 1.f / 48000.f;
    engine->info()->samplePeriodD = 1.0 / 48000.0;
    engine->reset();
    // The level meters measure while an editor shows them.
    engine->setEditorOpen(true);
  }
  // Renders one block of the input stream from position `at`; answers the left output.
  std::vector<float> block(const std::vector<float>& stream, std::size_t at, std::int32_t frames) {
    std::vector<float> in(std::size_t(frames), 0.f);
    for (std::int32_t i = 0; i < frames; ++i)
      if (at + std::size_t(i) < stream.size()) in[std::size_t(i)] = stream[at + std::size_t(i)];
    left.assign(std::size_t(frames), -7.f);
    right.assign(std::size_t(frames), -7.f);
    AM_ProcessInfo* info = engine->info();
    info->blockFrames = frames;
    info->inputs[0] = in.data();
    info->inputs[1] = in.data();
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    engine->process();
    info->inputs[0] = info->inputs[1] = nullptr;
    info->outputs[0] = info->outputs[1] = nullptr;
    return left;
  }
  // The whole output for a stream cut into blocks of the given size.
  std::vector<float> run(const std::vector<float>& stream, std::int32_t frames) {
    std::vector<float> out;
    for (std::size_t at = 0; at < stream.size(); at += std::size_t(frames)) {
      auto piece = block(stream, at, frames);
      out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
  }
  std::unique_ptr<trx_test::TestEngine> engine;
  std::vector<float> left, right;
};

std::vector<float> impulseAt(std::size_t at, std::size_t length) {
  std::vector<float> stream(length, 0.f);
  stream[at] = 1.f;
  return stream;
}

std::int32_t peakIndex(const std::vector<float>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] > 0.5f) return std::int32_t(i);
  return -1;
}

TEST(BlockRendering, DirectPathDoesNotDelayAndOddBlocksGoBehindSixteenFrames) {
  {
    Renderer r;
    EXPECT_EQ(peakIndex(r.run(impulseAt(150, 640), 64)), 150);
    EXPECT_FALSE(r.engine->latencyPathOn());
  }
  trx_test::LogCapture log;
  Renderer r;
  const auto out = r.run(impulseAt(150, 1000), 100);
  EXPECT_EQ(peakIndex(out), 166);
  EXPECT_FLOAT_EQ(out[166], 1.f);
  EXPECT_TRUE(r.engine->latencyPathOn());
  AM_STD::RealtimeLog::shared().drain();
  EXPECT_TRUE(log.contains("resetting base latency pref because num samples = 100"));
  // The preference itself is the timer's to switch.
  r.engine->runAudioThreadRequests();
  EXPECT_EQ(r.engine->getPreferenceValue(1), 1);
}

TEST(BlockRendering, MoreThanTwoChannelsGoBehindTheLatencyThroughTheChannelMaps) {
  // Four channels per bus, 100-frame blocks: an impulse on each input comes out of the output
  // the layout maps it to, exactly 16 frames late.
  struct Case {
    std::int32_t layout;
    std::int32_t input;
    std::vector<std::int32_t> outputs;  // the outputs that carry the impulse
  };
  const Case cases[] = {
      {1, 2, {2}},           // multichannel: one to one
      {1, 3, {3}},           //
      {6, 0, {0, 1, 2, 3}},  // mono: the first input feeds every output
      {6, 2, {}},            // mono takes only the first input
  };
  for (const Case& c : cases) {
    trx_test::TestEngine engine(0, 0, 0, "TestHost", 4);
    engine.engage();
    AM_ProcessInfo* info = engine.info();
    info->sampleRate = 48000.f;
    info->samplePeriod = 1.f / 48000.f;
    info->sampleRateD = 48000.0;
    info->samplePeriodD = 1.0 / 48000.0;
    engine.reset();
    engine.setPreferenceValue(1, 1);  // behind the latency
    std::vector<std::vector<float>> out(4);
    for (std::size_t at = 0; at < 500; at += 100) {
      std::vector<std::vector<float>> in(4, std::vector<float>(100, 0.f)), block(4);
      if (at == 100) in[std::size_t(c.input)][50] = 1.f;
      for (std::int32_t k = 0; k < 4; ++k) {
        block[std::size_t(k)].assign(100, -7.f);
        info->inputs[k] = in[std::size_t(k)].data();
        info->outputs[k] = block[std::size_t(k)].data();
      }
      info->channelLayout = c.layout;
      info->blockFrames = 100;
      engine.process();
      for (std::int32_t k = 0; k < 4; ++k) {
        out[std::size_t(k)].insert(out[std::size_t(k)].end(), block[std::size_t(k)].begin(),
                                   block[std::size_t(k)].end());
        info->inputs[k] = info->outputs[k] = nullptr;
      }
    }
    for (std::int32_t k = 0; k < 4; ++k) {
      const bool carries = std::find(c.outputs.begin(), c.outputs.end(), k) != c.outputs.end();
      EXPECT_EQ(peakIndex(out[std::size_t(k)]), carries ? 166 : -1)
          << "layout " << c.layout << ", input " << c.input << ", output " << k;
    }
  }
}

TEST(BlockRendering, TheLayoutStepOfAStereoEngine) {
  struct Case {
    std::int32_t layout;
    std::int32_t outputs;  // connected host outputs
    float result;
    float pan0, pan1;
  };
  const Case cases[] = {
      {0, 2, 3.f, -1.f, 1.f},  // auto: the stereo pair
      {2, 2, 3.f, -1.f, 1.f},  // "stereo 1+2"
      {2, 1, 3.f, -1.f, 1.f},  // "stereo 1+2" in any configuration
      {0, 1, 7.f, 0.f, 0.f},   // one output: mono
      {6, 2, 7.f, 0.f, 0.f},   // "mono"
      {8, 2, 9.f, -1.f, 1.f},  // "mono-surround" keeps the pair
  };
  for (const Case& c : cases) {
    Renderer r;
    AM_ProcessInfo* info = r.engine->info();
    std::vector<float> in(64, 0.f), left(64), right(64);
    info->channelLayout = c.layout;
    info->blockFrames = 64;
    info->inputs[0] = info->inputs[1] = in.data();
    info->outputs[0] = left.data();
    info->outputs[1] = c.outputs == 2 ? right.data() : nullptr;
    r.engine->process();
    info->inputs[0] = info->inputs[1] = info->outputs[0] = info->outputs[1] = nullptr;
    EXPECT_EQ(r.engine->layoutResult(), c.result) << c.layout << "/" << c.outputs;
    ASSERT_NE(info->panPositions, nullptr);
    EXPECT_EQ(info->panPositions[0], c.pan0) << c.layout << "/" << c.outputs;
    EXPECT_EQ(info->panPositions[1], c.pan1) << c.layout << "/" << c.outputs;
  }
}

TEST(BlockRendering, SideChainsReachTheChunkChannelsAfterTheBus) {
  // Side-chain frames go to chunk channels 2 and 3, in step with the main inputs: at once on
  // the direct path, behind the input carry on the latency path.
  for (std::int32_t frames : {64, 100}) {
    Renderer r;
    AM_ProcessInfo* info = r.engine->info();
    const auto n = std::size_t(frames);
    std::vector<float> in(n, 0.f), side(n, 0.f), out(n, 0.f);
    for (std::int32_t k = 0; k < frames; ++k) side[std::size_t(k)] = float(k + 1);
    info->blockFrames = frames;
    info->inputs[0] = info->inputs[1] = in.data();
    info->sideChains[0] = info->sideChains[1] = side.data();
    info->outputs[0] = info->outputs[1] = out.data();
    r.engine->process();
    info->inputs[0] = info->inputs[1] = info->outputs[0] = info->outputs[1] = nullptr;
    info->sideChains[0] = info->sideChains[1] = nullptr;
    const float* chunk2 = info->channelBuffers + 2 * 64;
    const float* chunk3 = info->channelBuffers + 3 * 64;
    if (frames == 64) {
      for (std::int32_t j = 0; j < 64; ++j) EXPECT_EQ(chunk2[j], float(j + 1)) << j;
    } else {
      // The last chunk (48 frames) starts 64 frames into the queue behind 16 carried frames.
      for (std::int32_t j = 0; j < 48; ++j) EXPECT_EQ(chunk2[j], float(48 + j + 1)) << j;
    }
    EXPECT_EQ(chunk3[0], chunk2[0]);
  }
}

TEST(BlockRendering, InputPackingFeedsConnectedInputsIntoConsecutiveChannels) {
  // The pass-through engine hands the chunk channels to its outputs. Host inputs 0 and 1 (each
  // with its side chain) are connected or not; by number, input 1 alone feeds channel 1, packed
  // it feeds channel 0 and channel 1 is silent.
  struct Case {
    bool packing, first, second;
    float left, right, side0, side1;  // the first frame of the outputs and side chain channels
  };
  for (const Case& c :
       {Case{false, true, true, 1.f, 2.f, 10.f, 20.f}, Case{true, true, true, 1.f, 2.f, 10.f, 20.f},
        Case{false, false, true, 0.f, 2.f, 0.f, 20.f}, Case{true, false, true, 2.f, 0.f, 20.f, 0.f},
        Case{true, false, false, 0.f, 0.f, 0.f, 0.f}}) {
    Renderer r;
    r.engine->setInputPacking(c.packing);
    AM_ProcessInfo* info = r.engine->info();
    std::vector<float> in0(64, 1.f), in1(64, 2.f), side0(64, 10.f), side1(64, 20.f);
    std::vector<float> left(64, -7.f), right(64, -7.f);
    info->blockFrames = 64;
    info->inputs[0] = c.first ? in0.data() : nullptr;
    info->inputs[1] = c.second ? in1.data() : nullptr;
    info->sideChains[0] = side0.data();
    info->sideChains[1] = side1.data();
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    r.engine->process();
    for (float*& p : info->inputs) p = nullptr;
    for (float*& p : info->sideChains) p = nullptr;
    for (float*& p : info->outputs) p = nullptr;
    const std::string what = std::string(c.packing ? "packed" : "by number") + ", inputs " +
                             (c.first ? "0" : "-") + (c.second ? "1" : "-");
    EXPECT_EQ(left[63], c.left) << what;
    EXPECT_EQ(right[63], c.right) << what;
    EXPECT_EQ(info->channelBuffers[2 * 64 + 63], c.side0) << what;
    EXPECT_EQ(info->channelBuffers[3 * 64 + 63], c.side1) << what;
  }
}

TEST(BlockRendering, CarryCountsFollowTheBlocks) {
  Renderer r;
  const auto stream = impulseAt(3, 400);
  r.block(stream, 0, 100);
  EXPECT_EQ(r.engine->outputCarryCount(), 12);
  EXPECT_EQ(r.engine->inputCarryCount(), 4);
  r.block(stream, 100, 100);
  EXPECT_EQ(r.engine->outputCarryCount(), 8);
  EXPECT_EQ(r.engine->inputCarryCount(), 8);
  // An 8-frame block is served from the carry: nothing is rendered.
  const double before = r.engine->info()->songPosition;
  r.block(stream, 200, 8);
  EXPECT_EQ(r.engine->outputCarryCount(), 0);
  EXPECT_EQ(r.engine->inputCarryCount(), 16);
  EXPECT_EQ(r.engine->info()->songPosition, before);
}

TEST(BlockRendering, MonoOutputGetsHalfTheSum) {
  Renderer r;
  std::vector<float> stream(256, 0.5f);
  std::vector<float> in(128, 0.5f), out(128, 0.f);
  AM_ProcessInfo* info = r.engine->info();
  info->blockFrames = 128;
  info->inputs[0] = info->inputs[1] = in.data();
  info->outputs[0] = out.data();
  info->outputs[1] = nullptr;
  r.engine->getPreferenceValue(1);
  r.engine->setPreferenceValue(1, 1);  // the latency path
  // The gain ramps from the previous level over the first blocks.
  for (int b = 0; b < 4; ++b) r.engine->process();
  info->inputs[0] = info->inputs[1] = nullptr;
  info->outputs[0] = nullptr;
  EXPECT_NEAR(out[127], 0.5f, 1e-5f);  // (0.5 + 0.5) x 0.5
}

TEST(BlockRendering, DuplicateNotePairsAreNeutralised) {
  trx_test::LogCapture log;
  Renderer r;
  auto& e = *r.engine;
  e.addMidiEvent(0, 0, 60.f, 100.f, 0);
  e.addMidiEvent(0, 0, 60.f, 100.f, 10);
  e.addMidiEvent(0, 0, 60.f, 0.f, 20);
  e.addMidiEvent(0, 0, 60.f, 0.f, 30);
  e.addMidiEvent(0, 0, 61.f, 0.f, 25);  // another key stays
  r.block(std::vector<float>(64, 0.f), 0, 64);
  AM_STD::RealtimeLog::shared().drain();
  EXPECT_TRUE(log.contains("Removing 1 duplicate NoteOn/Offs"));
  AM_MidiEventBuffer& buffer = e.midiEventBuffer();
  std::vector<std::int32_t> types;
  for (AM_MidiEvent* ev = buffer.readBegin(); ev != buffer.readEnd(); ++ev)
    types.push_back(ev->type);
  EXPECT_EQ(types, (std::vector<std::int32_t>{0, 18, 18, 0, 0}));
}

// Notes the events the MIDI chain delivers, with the frame of the rendered stream they fall on.
class MidiRecorder : public trx_test::TestModule {
 public:
  explicit MidiRecorder(AM_AudioMan* engine)
      : TestModule(engine, "REC: Midi", {}, AM_AudioObject::k_typeMidiChain) {}
  void handleMidiEvent(const AM_MidiEvent& event, std::int32_t source) override {
    (void)source;
    const AM_ProcessInfo* info = mEngine->getProcessInfo();
    frames.push_back(loadFramePosition(*info) + event.time);
  }
  std::vector<std::int64_t> frames;
};

TEST(BlockRendering, LateEventsWaitForTheNextBlockAtTheirFrame) {
  // Behind the latency a block renders its carried input frames first: an event t frames into
  // the block falls on frame t + the carry of the rendered frames; one beyond them waits for
  // the next block and plays there at its frame. A stamp past the block plays at its end.
  trx_test::TestEngine engine;
  auto* recorder = engine.add(new MidiRecorder(&engine));
  engine.engage();
  engine.info()->sampleRate = 48000.f;
  engine.info()->sampleRateD = 48000.0;
  engine.reset();
  std::vector<float> out(100);
  auto block = [&](std::int32_t frames) {
    engine.info()->blockFrames = frames;
    engine.info()->outputs[0] = out.data();
    engine.process();
    engine.info()->outputs[0] = nullptr;
  };
  engine.addMidiEvent(1, 0, 7.f, 0.5f, 70);
  block(64);  // direct path: no latency, a stamp of 70 plays on the block's last frame
  EXPECT_EQ(recorder->frames, (std::vector<std::int64_t>{63}));
  engine.setPreferenceValue(1, 1);
  engine.reset();
  recorder->frames.clear();
  engine.addMidiEvent(1, 0, 7.f, 0.5f, 10);
  engine.addMidiEvent(1, 0, 7.f, 0.5f, 99);
  block(100);  // after the reset 16 carried frames come first; 112 frames are rendered
  EXPECT_EQ(recorder->frames, (std::vector<std::int64_t>{64 + 26}));
  EXPECT_EQ(engine.carriedMidiEventCount(), 1);
  block(100);
  EXPECT_EQ(recorder->frames, (std::vector<std::int64_t>{64 + 26, 64 + 115}));
  EXPECT_EQ(engine.carriedMidiEventCount(), 0);
  AM_STD::RealtimeLog::shared().drain();
}

TEST(BlockRendering, ABypassedEnginePassesItsInputThrough) {
  // Without rings for the sample delays the input goes straight out; with them it comes out
  // behind the 16 frames of latency.
  std::vector<float> stream(256);
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = float(i + 1);
  for (const bool rings : {false, true}) {
    Renderer r;
    if (rings) {
      ASSERT_TRUE(r.engine->allocateSampleDelays(64));
    }
    r.engine->setBypass(true);
    const std::vector<float> out = r.run(stream, 64);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const float expected = rings ? (i < 16 ? 0.f : stream[i - 16]) : stream[i];
      ASSERT_EQ(out[i], expected) << (rings ? "rings " : "no rings ") << i;
    }
  }
}

TEST(BlockRendering, TheMultiBusPathRunsTheControlTick) {
  // A module that has a process procedure only after set-up joins the root's run list at the
  // next control tick, on the path of two or more output busses as on the others.
  class LateModule : public trx_test::ProbeModule {
   public:
    using ProbeModule::ProbeModule;
    AM_ProcessProc getProcessProc(AM_ProcessInfo* info) override {
      return ready ? ProbeModule::getProcessProc(info) : nullptr;
    }
    bool ready = false;
  };
  trx_test::CircuitEngine engine(2);
  auto* probe = engine.add(new LateModule(&engine, "PRB: Probe"));
  engine.engage();
  engine.getProcessDescription().outputBusses = 2;
  engine.reset();
  std::vector<float> l(64), r(64);
  auto blocks = [&](std::int32_t n) {
    for (std::int32_t b = 0; b < n; ++b) {
      engine.info()->blockFrames = 64;
      engine.info()->outputs[0] = l.data();
      engine.info()->outputs[1] = r.data();
      engine.process();
    }
    engine.info()->outputs[0] = engine.info()->outputs[1] = nullptr;
  };
  blocks(4);
  EXPECT_EQ(probe->runs, 0);
  probe->ready = true;
  engine.getRootModule()->updateProcessProceduresTree();
  blocks(100);  // more than a control period of 3000 frames
  EXPECT_GT(probe->runs, 0) << "the module runs once the run list is rebuilt";
  AM_STD::RealtimeLog::shared().drain();  // the renderer's trace of its first renders
}

TEST(BlockRendering, FadeAfterAStateLoadHoldsThreeBlocksThenRisesSlowly) {
  Renderer r;
  const std::vector<float> ones(64 * 8, 0.8f);
  r.block(ones, 0, 64);
  r.engine->startOutputFade();
  for (int b = 0; b < 3; ++b) {
    const auto out = r.block(ones, 0, 64);
    // Only the decaying held sample: far below the signal and falling.
    EXPECT_LT(out[63], out[0]) << b;
    EXPECT_LT(out[0], 0.8f) << b;
  }
  EXPECT_EQ(r.engine->fadeStage(), 4);
  const auto rising = r.block(ones, 0, 64);
  for (std::size_t i = 1; i < rising.size(); ++i)
    EXPECT_LE(rising[i] - rising[i - 1], 0.0005f * 0.8f + 1e-6f);
  EXPECT_NEAR(r.engine->fadeGain(), 64 * 0.0005f, 1e-5f);
}

TEST(BlockRendering, TheFirstBlockPlaysWithoutTheFadeOfAStateLoadedBeforeIt) {
  Renderer r;
  r.engine->startOutputFade();  // as a state load while engaging asks for
  const std::vector<float> ones(64, 0.8f);
  const auto out = r.block(ones, 0, 64);
  EXPECT_EQ(r.engine->fadeStage(), 4);
  EXPECT_EQ(r.engine->fadeGain(), 1.f);
  EXPECT_FALSE(r.engine->isOutputFadeRequested());
  EXPECT_EQ(out[63], 0.8f);
  // After the first block a state load fades as before.
  r.engine->startOutputFade();
  r.block(ones, 0, 64);
  EXPECT_EQ(r.engine->fadeStage(), 2);
}

TEST(BlockRendering, TwoResetsBetweenRendersWorkOnce) {
  trx_test::LogCapture log;
  Renderer r;
  r.block(impulseAt(3, 100), 0, 100);
  ASSERT_NE(r.engine->outputCarryCount(), 0);
  r.engine->reset();
  EXPECT_EQ(r.engine->outputCarryCount(), 0);
  r.block(impulseAt(3, 100), 0, 100);
  r.engine->reset();
  r.engine->reset();
  EXPECT_EQ(r.engine->outputCarryCount(), 0);
}

TEST(LevelMeters, VuAndPeakFollowTheSignalPerChannel) {
  Renderer r;
  AM_AudioMan& e = *r.engine;
  // A constant 0.5: each lane's peak is the sample; VU is sqrt(0.03 x mean square) plus 0.93 of
  // the previous value.
  r.block(std::vector<float>(64, 0.5f), 0, 64);
  const float vu1 = std::sqrt(0.03f * 0.25f);
  for (bool outputs : {false, true}) {
    EXPECT_FLOAT_EQ(e.channelPeak(outputs, 0), 0.5f) << outputs;
    EXPECT_NEAR(e.channelVU(outputs, 1), vu1, 1e-6f) << outputs;
    // Channels past the bus have no buffer.
    EXPECT_EQ(e.channelVU(outputs, 2), -1.f);
    EXPECT_EQ(e.channelPeak(outputs, 15), 0.f);
  }
  EXPECT_NEAR(e.meters().inputPeak, 20.f * std::log10(0.5f), 0.2f);
  EXPECT_NEAR(e.meters().outputVU, 20.f * std::log10(vu1), 0.2f);
  r.block(std::vector<float>(64, 0.5f), 0, 64);
  EXPECT_NEAR(e.channelVU(false, 0), vu1 + 0.93f * vu1, 1e-6f);

  // An impulse, then silence: lane 0 holds it and decays by 0.997 at each of its 15 further
  // frames; the next block starts from 0.999 of the peak and decays 16 more times.
  Renderer q;
  q.block(impulseAt(0, 64), 0, 64);
  const float peak1 = std::pow(0.997f, 15.f) / 4.f;
  EXPECT_NEAR(q.engine->channelPeak(false, 0), peak1, 1e-6f);
  q.block(std::vector<float>(64, 0.f), 0, 64);
  EXPECT_NEAR(q.engine->channelPeak(false, 0), 0.999f * peak1 * std::pow(0.997f, 16.f), 1e-6f);
  EXPECT_NEAR(q.engine->channelVU(false, 0), 0.93f * std::sqrt(0.03f / 64.f), 1e-6f);
}

TEST(LevelMeters, SamplesThatAreNoNumbersDoNotStickInTheMeters) {
  // A host input holding a NaN or an infinity once: the meters count it as silence and go on
  // following the signal.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const float bad : {kNaN, kInf, -kInf}) {
    Renderer r;
    AM_AudioMan& e = *r.engine;
    std::vector<float> hostile(64, 0.5f);
    hostile[10] = bad;
    r.block(hostile, 0, 64);
    for (std::int32_t b = 0; b < 400; ++b) r.block(std::vector<float>(64, 0.5f), 0, 64);
    for (bool outputs : {false, true}) {
      EXPECT_TRUE(std::isfinite(e.channelVU(outputs, 0))) << bad << " " << outputs;
      EXPECT_NEAR(e.channelPeak(outputs, 0), 0.5f, 0.01f) << bad << " " << outputs;
    }
    EXPECT_NEAR(e.meters().inputPeak, 20.f * std::log10(0.5f), 0.2f) << bad;
    EXPECT_NEAR(e.meters().outputPeak, 20.f * std::log10(0.5f), 0.2f) << bad;
    // A constant 0.5 settles at a VU of sqrt(0.03 x 0.25) / (1 - 0.93).
    EXPECT_NEAR(e.meters().inputVU, 20.f * std::log10(std::sqrt(0.0075f) / 0.07f), 0.2f) << bad;
    EXPECT_TRUE(std::isfinite(e.peakHold()) && e.peakHold() <= 1.f) << bad;
  }
}

TEST(LevelMeters, PeakHoldDecaysOnlyAfterFourSeconds) {
  Renderer r;
  AM_AudioMan& e = *r.engine;
  r.block(std::vector<float>(64, 0.8f), 0, 64);
  const float held = e.peakHold();
  EXPECT_NEAR(held, 0.8f, 1e-5f);
  EXPECT_EQ(e.peakHoldAge(), 0.f);
  // A block of 64 frames at 48 kHz ages the hold by 1/750 s: 3000 blocks are 4 s.
  const std::vector<float> silence(64, 0.f);
  for (int b = 0; b < 2990; ++b) r.block(silence, 0, 64);
  EXPECT_EQ(e.peakHold(), held);
  EXPECT_NEAR(e.peakHoldAge(), 2990.f / 750.f, 1e-3f);
  // Past 4 s it loses a tenth per block (the float sum of the ages decides the exact block).
  for (int b = 0; b < 20; ++b) r.block(silence, 0, 64);
  EXPECT_LT(e.peakHold(), held * std::pow(0.9f, 8.f));
  EXPECT_GT(e.peakHold(), held * std::pow(0.9f, 12.f));
  // A new peak above the hold replaces it and restarts the age.
  r.block(std::vector<float>(64, 1.f), 0, 64);
  EXPECT_NEAR(e.peakHold(), 1.f, 1e-5f);
  EXPECT_EQ(e.peakHoldAge(), 0.f);
}

TEST(LevelMeters, EngineWithoutInputBussesShowsNoInput) {
  Renderer r;
  r.engine->getProcessDescription().inputBusses = 0;
  r.block(std::vector<float>(64, 0.5f), 0, 64);
  for (std::int32_t c = 0; c < 16; ++c) {
    EXPECT_EQ(r.engine->channelVU(false, c), 0.f) << c;
    EXPECT_EQ(r.engine->channelPeak(false, c), -1.f) << c;
  }
  EXPECT_EQ(r.engine->meters().inputVU, -100.f);
  EXPECT_EQ(r.engine->meters().inputPeak, -100.f);
  EXPECT_GT(r.engine->meters().outputPeak, -100.f);
}

// Records whether a denormal product survives inside its process call.
class DenormalProbe : public trx_test::ProbeModule {
 public:
  explicit DenormalProbe(AM_AudioMan* engine) : ProbeModule(engine, "DN: Probe") {}
  void process(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
               AM_ProcessInfo* info) override {
    ProbeModule::process(offset, count, entry, info);
    volatile float a = 1e-30f;
    volatile float b = 1e-10f;
    product = a * b;
  }
  float product = -1.f;
};

TEST(BlockRendering, DenormalsAreFlushedOnlyWhileRendering) {
  trx_test::CircuitEngine engine(2);
  auto* probe = engine.add(new DenormalProbe(&engine));
  engine.engage();
  std::vector<float> in(64, 0.f), left(64), right(64);
  AM_ProcessInfo* info = engine.info();
  info->blockFrames = 64;
  info->inputs[0] = info->inputs[1] = in.data();
  info->outputs[0] = left.data();
  info->outputs[1] = right.data();
  engine.process();
  info->inputs[0] = info->inputs[1] = nullptr;
  info->outputs[0] = info->outputs[1] = nullptr;
  ASSERT_GT(probe->runs, 0);
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
  EXPECT_EQ(probe->product, 0.f);
#endif
  volatile float a = 1e-30f;
  volatile float b = 1e-10f;
  EXPECT_EQ(std::fpclassify(a * b), FP_SUBNORMAL) << "the caller's mode is back";
}

TEST(BlockRendering, TwoOrMoreOutputBussesRenderThroughTheMultiChannelRenderer) {
  trx_test::CircuitEngine engine(2);
  auto* source = engine.add(new trx_test::ProbeModule(&engine, "SRC: Source"));
  source->setSignal(0.5f);
  engine.engage();
  engine.getProcessDescription().outputBusses = 2;
  engine.reset();
  std::vector<float> left, right;
  auto block = [&](std::int32_t frames) {
    trx_test::renderHostBlock(engine, frames, left, right, -7.f);
  };
  // An event beyond the frames the block renders waits for the next block (not in the intake).
  engine.addMidiEvent(1, 0, 7.f, 0.5f, 99);
  block(100);
  EXPECT_EQ(engine.carriedMidiEventCount(), 1) << "96 frames rendered behind the latency";
  EXPECT_EQ(engine.midiEventBuffer().readCount(), 1);
  for (std::int32_t b = 0; b < 5; ++b) block(b % 2 ? 100 : 48);
  EXPECT_EQ(engine.carriedMidiEventCount(), 0);
  // The source's signal comes out 16 frames late, at the root's full output level.
  for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(left[k], 0.f) << k;
  for (std::size_t k = 16; k < left.size(); ++k) {
    ASSERT_NEAR(left[k], 0.5f, 1e-6f) << k;
  }
  // Bypassed, nothing renders: the outputs are silent, a note-off waits for the end of the
  // bypass and other events are dropped.
  engine.setBypass(true);
  engine.addMidiEvent(1, 0, 7.f, 0.5f, 3);
  engine.addMidiEvent(0, 0, 60.f, 0.f, 5);
  block(64);
  for (std::size_t k = left.size() - 64; k < left.size(); ++k) ASSERT_EQ(left[k], 0.f) << k;
  EXPECT_EQ(engine.carriedMidiEventCount(), 1);
}

TEST(LevelMath, Decibels) {
  EXPECT_EQ(AM_LevelMath::fastDecibels(0.000001f), -120.f);
  EXPECT_EQ(AM_LevelMath::fastDecibels(std::nanf("")), -120.f);
  for (float v : {0.001f, 0.1f, 0.5f, 1.f, 3.f})
    EXPECT_NEAR(AM_LevelMath::fastDecibels(v), 20.f * std::log10(v), 0.2f) << v;
}

TEST(Transport, BarStartFollowsThePosition) {
  struct Case {
    double position, hostBar;
    float perBar;
    double expected;
  };
  const Case cases[] = {
      {9.5, 12.0, 4.f, 8.0},
      {9.5, 4.0, 4.f, 4.0},
      {0.0, 1e12, 4.f, 0.0},
      {7.0, 9.0, 3.f, 6.0},
  };
  for (const Case& c : cases) {
    AM_ProcessInfo info;
    info.quartersPerBar = c.perBar;
    info.setCurrentQuarter(c.position, c.hostBar, 1);
    EXPECT_DOUBLE_EQ(info.barStart, c.expected) << c.position << " " << c.hostBar;
    EXPECT_DOUBLE_EQ(info.songPosition, c.position);
  }
}

TEST(Transport, StandingHostUsesTheAdvancedPositionAndStartIsLoggedOnce) {
  trx_test::LogCapture log;
  AM_STD::RealtimeLog::shared().drain();  // lines earlier tests queued
  log.clear();
  AM_ProcessInfo info;
  info.setCurrentQuarter(9.5, 12.0, 1);
  info.setCurrentQuarter(9.5, 100.0, 1);
  EXPECT_DOUBLE_EQ(info.barStart, 8.0);
  info.songPosition = 13.0;  // a rendered block moved on
  info.setCurrentQuarter(9.5, 100.0, 1);
  EXPECT_DOUBLE_EQ(info.barStart, 12.0);
  info.quartersPerBar = 0.f;
  info.setCurrentQuarter(10.0, 8.0, 1);
  EXPECT_EQ(info.quartersPerBar, 4.f);
  AM_STD::RealtimeLog::shared().drain();
  const std::string text = log.text();
  const auto first = text.find("HostPlaying changed");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("HostPlaying changed", first + 1), std::string::npos) << text;
}

TEST(Transport, ABlockUpdateMarksTheBarLineItCrosses) {
  struct Case {
    double position;
    std::int32_t playing;
    double tempo;
    std::int32_t frames;
    double end;
    std::int32_t barLine;
  };
  const Case cases[] = {
      {3.5, 1, 120.0, 24000, 4.5, 1},  // half a second at 120 bpm: over the bar at 4
      {3.0, 1, 120.0, 12000, 3.5, 0},  // not yet
      {3.5, 0, 120.0, 24000, 4.5, 0},  // standing: the next bar is 16 quarters on
      {3.5, 1, 60.0, 48000, 4.5, 1},   // one second at 60 bpm
  };
  for (const Case& c : cases) {
    Renderer r;
    AM_ProcessInfo* info = r.engine->info();
    info->tempo = c.tempo;
    info->quartersPerBar = 4.f;
    info->playing = c.playing;
    info->barStart = 0.0;
    info->songPosition = c.position;
    r.engine->updateBlockTransport(c.frames);
    EXPECT_DOUBLE_EQ(info->chunkEnd, c.end) << c.position << " " << c.frames;
    EXPECT_EQ(info->barLine, c.barLine) << c.position << " " << c.frames;
  }
  trx_test::LogCapture log;
  Renderer slow;
  slow.engine->info()->tempo = 5.0;
  slow.engine->updateBlockTransport(64);
  AM_STD::RealtimeLog::shared().drain();
  EXPECT_TRUE(log.contains("bpm < 10.0 - 5.0"));
}

TEST(BlockRendering, AnEngineThatIsNotEngagedTakesTheMidiAndRendersNothing) {
  trx_test::TestEngine engine;
  engine.addMidiEvent(0, 0, 60.f, 100.f, 0);  // dropped before engage anyway
  engine.process();
  EXPECT_FALSE(engine.isRendering());
  EXPECT_EQ(engine.midiEventBuffer().readCount(), 0);
}

}  // namespace

}  // namespace
}  // namespace block_render_test_cpp
