// The audio thread's side of the effect: MIDI events decoded into engine calls, the host's
// transport in the timing record, channel pointers, and the render mode the host's process level
// selects.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "VstTestHost.h"

namespace vst_render_test_cpp {
namespace {

using namespace vst2;
using namespace trx_test;

namespace {

class VstRender : public VstFixture {
 protected:
  void SetUp() override {
    VstFixture::SetUp();
    VstTestHost::call(effect, effSetSampleRate, 0, 0, nullptr, 48000.f);
    VstTestHost::call(effect, effMainsChanged, 0, 1);
  }
  void render(std::int32_t frames) {
    left.assign(std::size_t(frames), 9.f);
    right.assign(std::size_t(frames), 9.f);
    float* outs[2] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outs, frames);
  }
  std::vector<float> left, right;
};

}  // namespace

TEST_F(VstRender, MidiMessagesBecomeEngineCalls) {
  MidiList list({{0x90, 60, 100, 3},      // note on, channel 0
                 {0x93, 61, 0, 4},        // note on with velocity 0: a note-off on channel 3
                 {0x85, 62, 64, 5},       // note off: value 0
                 {0xA1, 63, 127, 6},      // poly pressure
                 {0xB2, 7, 100, 7},       // controller
                 {0xC3, 5, 0, 8},         // program change (the channel is not used)
                 {0xD4, 64, 0, 9},        // channel pressure
                 {0xE5, 0x00, 0x40, 10},  // pitch bend centre
                 {0xE5, 0x7F, 0x7F, 11},  // pitch bend top
                 {0xE5, 0x00, 0x00, 12},  // pitch bend bottom
                 {0xF8, 0, 0, 13},        // clock: ignored
                 {0x40, 1, 2, 14}});      // a data byte as status: ignored
  EXPECT_EQ(VstTestHost::call(effect, effProcessEvents, 0, 0, list.get()), 1);
  const std::vector<MidiCall> expected = {
      {"event", 0, 0, 60.f, 100.f, 3},
      {"event", 0, 3, 61.f, 0.f, 4},
      {"event", 0, 5, 62.f, 0.f, 5},
      {"event", 4, 1, 63.f, 1.f, 6},
      {"controller", 0, 2, 7.f, 100.f, 7},
      {"program", 0, 0, 5.f, 0.f, 0},
      {"event", 4, 4, -1.f, 64.f / 127.f, 9},
      {"event", 2, 5, 0.f, 0.f, 10},
      {"event", 2, 5, 0.f, 8191.f / 8192.f, 11},
      {"event", 2, 5, 0.f, -1.f, 12},
  };
  EXPECT_EQ(product->midi, expected);
  // The program change renames the program on the host's thread, at its next call.
  EXPECT_STREQ(VstTestHost::effectOf(effect)->programName(), "initialize");
  EXPECT_TRUE(host.callsOf(audioMasterUpdateDisplay).empty());
  VstTestHost::call(effect, effEditIdle, 0, 0, nullptr);
  EXPECT_STREQ(VstTestHost::effectOf(effect)->programName(), "Program 5");
  EXPECT_EQ(host.callsOf(audioMasterUpdateDisplay).size(), 1u);
}

TEST_F(VstRender, ProgramChangesReachTheHostFromItsOwnThreadOnly) {
  // The host's audio thread takes blocks with program changes and asks the dispatcher things
  // itself; the name and the display refresh come with a call from the host's thread.
  std::thread audio([&] {
    for (std::uint8_t program : {3, 7, 9}) {
      MidiList list({{0xC0, program, 0, 0}});
      VstTestHost::call(effect, effProcessEvents, 0, 0, list.get());
      render(64);
      VstTestHost::call(effect, effGetTailSize, 0, 0, nullptr);
    }
  });
  audio.join();
  EXPECT_TRUE(host.callsOf(audioMasterUpdateDisplay).empty());
  EXPECT_STREQ(VstTestHost::effectOf(effect)->programName(), "initialize");
  // The newest name wins; one refresh, from this thread, and only once.
  for (int k = 0; k < 2; ++k) VstTestHost::call(effect, effGetProgram, 0, 0, nullptr);
  EXPECT_STREQ(VstTestHost::effectOf(effect)->programName(), "Program 9");
  const auto refreshes = host.callsOf(audioMasterUpdateDisplay);
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].thread, std::this_thread::get_id());
}

TEST_F(VstRender, OtherEventsAndEmptyListsAreSkipped) {
  MidiList list({{0x90, 60, 100, 0}, {0x90, 61, 100, 0}, {0x90, 62, 100, 0}});
  list.events[1].type = kVstSysExType;
  reinterpret_cast<VstEvent**>(list.raw.data() + 2)[2] = nullptr;
  EXPECT_EQ(VstTestHost::call(effect, effProcessEvents, 0, 0, list.get()), 1);
  ASSERT_EQ(product->midi.size(), 1u);
  EXPECT_EQ(product->midi[0].value1, 60.f);
  MidiList empty({});
  EXPECT_EQ(VstTestHost::call(effect, effProcessEvents, 0, 0, empty.get()), 1);
  EXPECT_EQ(VstTestHost::call(effect, effProcessEvents, 0, 0, nullptr), 0);
}

TEST_F(VstRender, TransportComesFromTheHost) {
  host.timeInfoGiven = true;
  host.timeInfo.ppqPos = 8.5;
  host.timeInfo.tempo = 96.0;
  host.timeInfo.barStartPos = 6.0;
  host.timeInfo.cycleStartPos = 4.0;
  host.timeInfo.cycleEndPos = 12.0;
  host.timeInfo.timeSigNumerator = 3;
  host.timeInfo.timeSigDenominator = 4;
  host.timeInfo.flags = kVstTransportPlaying | kVstTransportCycleActive | kVstPpqPosValid |
                        kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
  render(64);
  const AM_ProcessInfo& info = *product->getProcessInfo();
  EXPECT_EQ(info.tempo, 96.0);
  EXPECT_FLOAT_EQ(info.quartersPerBar, 3.f);
  EXPECT_EQ(info.playing, 1);
  EXPECT_EQ(info.cycleActive, 1);
  EXPECT_EQ(info.cycleStart, 4.0);
  EXPECT_EQ(info.cycleEnd, 12.0);
  EXPECT_EQ(info.blockFrames, 64);
  const auto asked = host.callsOf(audioMasterGetTime);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().value, 0xAE06);
  // The output was written (the engine renders silence here, never the 9s left in it).
  for (float v : left) ASSERT_TRUE(std::isfinite(v) && v != 9.f);

  // A host without a time signature or tempo: 4/4 at 120.
  host.timeInfo.timeSigDenominator = 0;
  host.timeInfo.tempo = 0.0;
  render(64);
  EXPECT_FLOAT_EQ(info.quartersPerBar, 4.f);
  EXPECT_EQ(info.tempo, 120.0);

  // No time information at all: 4/4 at 120, not playing; the cycle keeps its values.
  host.timeInfoGiven = false;
  render(48);
  EXPECT_EQ(info.tempo, 120.0);
  EXPECT_FLOAT_EQ(info.quartersPerBar, 4.f);
  EXPECT_EQ(info.playing, 0);
  EXPECT_EQ(info.cycleEnd, 12.0);
}

TEST_F(VstRender, ProcessLevelSelectsTheRenderMode) {
  const struct {
    VstIntPtr level;
    std::int32_t mode;
  } cases[] = {{kVstProcessLevelOffline, 1},  {kVstProcessLevelRealtime, 0},
               {kVstProcessLevelUser, 0},     {5, -1},
               {kVstProcessLevelUnknown, -1}, {kVstProcessLevelPrefetch, 0}};
  for (const auto& c : cases) {
    host.processLevel = c.level;
    VstTestHost::call(effect, effStartProcess);  // asks again with the next block
    render(32);
    EXPECT_EQ(product->getRenderMode(), c.mode) << c.level;
  }
  // Offline asks every block; real time only after a start, stop, suspend or resume.
  host.processLevel = kVstProcessLevelOffline;
  VstTestHost::call(effect, effStopProcess);
  render(32);
  host.clear();
  render(32);
  render(32);
  EXPECT_EQ(host.callsOf(audioMasterGetCurrentProcessLevel).size(), 2u);
  host.processLevel = kVstProcessLevelRealtime;
  render(32);
  host.clear();
  render(32);
  EXPECT_TRUE(host.callsOf(audioMasterGetCurrentProcessLevel).empty());
}

// The engine renders at 8 to 768 kHz. Any other rate (0, negatives, non-numbers, and rates past
// what whole frame counts hold, which once reached a float-to-int conversion) keeps the rate in
// use, with a log line, and the blocks after it render.
TEST_F(VstRender, SampleRatesOutsideEightTo768kHzAreRefused) {
  LogCapture log;
  for (const float rate : {0.f, -44100.f, std::nanf(""), INFINITY, 7999.f, 768001.f, 3e9f, 1e12f}) {
    log.clear();
    call(effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(product->getProcessInfo()->sampleRate, 48000.f) << rate;
    EXPECT_EQ(wrapper->getSampleRate(), 48000.f) << rate;
    EXPECT_TRUE(log.contains("setSampleRate")) << rate;
    render(64);
    EXPECT_TRUE(std::isfinite(left[63])) << rate;
  }
  for (const float rate : {8000.f, 192000.f, 768000.f}) {
    call(effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(product->getProcessInfo()->sampleRate, rate);
    EXPECT_EQ(wrapper->getSampleRate(), rate);
    render(64);
  }
}

TEST_F(VstRender, BlocksWithoutFramesOrOutputsRenderNothing) {
  const std::uint64_t before = VstTestHost::effectOf(effect)->processCount();
  float* outs[2] = {nullptr, nullptr};
  effect->processReplacing(effect, nullptr, outs, 0);
  effect->processReplacing(effect, nullptr, outs, -64);
  effect->processReplacing(effect, nullptr, nullptr, 64);
  EXPECT_EQ(VstTestHost::effectOf(effect)->processCount(), before + 3);
  EXPECT_EQ(product->getProcessInfo()->outputs[0], nullptr);
}

// The host keeps handing both output pins whatever arrangement it set: after a mono output
// arrangement the engine renders into the first, and the second reads silence, not what the
// host left there. With the default stereo both are the engine's.
TEST_F(VstRender, PinsTheEngineDoesNotRenderGetSilence) {
  struct Case {
    VstInt32 type, channels;
    bool secondSilent;
  };
  for (const Case& c : {Case{kSpeakerArrMono, 1, true}, Case{kSpeakerArrStereo, 2, false}}) {
    VstSpeakerArrangement hostIn{}, hostOut{};
    hostIn.type = kSpeakerArrEmpty;
    hostOut.type = c.type;
    hostOut.numChannels = c.channels;
    ASSERT_EQ(VstTestHost::call(effect, effSetSpeakerArrangement, 0,
                                reinterpret_cast<VstIntPtr>(&hostIn), &hostOut),
              1);
    for (std::int32_t frames : {64, 1}) {
      render(frames);
      EXPECT_NE(left[0], 9.f) << c.channels;
      if (c.secondSilent) {
        for (float x : right) ASSERT_EQ(x, 0.f) << c.channels;
      } else {
        EXPECT_NE(right[0], 9.f) << c.channels;
      }
    }
  }
}

}  // namespace
}  // namespace vst_render_test_cpp
