// The render callbacks through the test host's contexts: the same audio as the engine rendered
// directly, bypass through the sample delays, MIDI passed through, the transport conversions,
// and contexts without an engine or a transport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AAXTestHost.h"
#include "AM_AAX_Render.h"

namespace aax_render_test_cpp {
namespace {

namespace {

using trx_test::AAXEnvironment;
using trx_test::AAXHost;
using trx_test::AAXInstance;
using trx_test::HostTransport;
using trx_test::Note;
using trx_test::renderDirectly;
using trx_test::setTransport;

TEST(AAXRender, MonoAndStereoSoundAsTheEngineRenderedDirectly) {
  const std::vector<Note> notes = {{0, 0x90, 60, 100, 10},
                                   {1, 0x90, 67, 90, 0},
                                   {4, 0x80, 60, 0, 30},
                                   {6, 0xB0, 7, 64, 5},
                                   {7, 0x80, 67, 0, 1}};
  for (std::int32_t frames : {64, 50}) {
    for (std::int32_t component : {0, 1}) {
      AAXEnvironment env;
      AAXHost host;
      std::vector<float> wantRight;
      const std::vector<float> wantLeft = renderDirectly(
          &trx_test::makeAAXTestProduct, 0, component + 1, notes, 10, frames, &wantRight);
      AAXInstance aax(host, 0, component);
      aax.play(notes, 10, frames);
      ASSERT_EQ(aax.left.size(), wantLeft.size());
      double energy = 0.0;
      for (float v : aax.left) energy += double(v) * v;
      EXPECT_GT(energy, 1.0) << frames << " " << component;
      EXPECT_EQ(aax.left, wantLeft) << frames << " frames, component " << component;
      if (component == 1) {
        EXPECT_EQ(aax.right, wantRight) << frames;
      }
      // Every packet went through to the MIDI output in order.
      ASSERT_EQ(aax.midiOut.posted.size(), notes.size());
      for (std::size_t k = 0; k < notes.size(); ++k) {
        EXPECT_EQ(aax.midiOut.posted[k].data[1], notes[k].key);
        EXPECT_EQ(aax.midiOut.posted[k].timestamp, notes[k].time);
      }
    }
  }
}

// A packet's bytes count up to its length: a note-on cut to two bytes, or an empty packet over
// the bytes of an old one, starts no note; both still go through to the MIDI output.
TEST(AAXRender, PacketsAreReadUpToTheirLength) {
  for (std::uint32_t length : {3u, 2u, 0u}) {
    AAXEnvironment env;
    AAXHost host;
    AAXInstance aax(host, 0, 1);
    AAX_MidiPacket packet = trx_test::midiPacket({0x90, 60, 100}, 0);
    packet.length = length;
    aax.midiIn.incoming.push_back(packet);
    for (int b = 0; b < 10; ++b) aax.render(64);
    double energy = 0.0;
    for (float v : aax.left) energy += double(v) * v;
    if (length == 3) {
      EXPECT_GT(energy, 1.0);
    } else {
      EXPECT_EQ(energy, 0.0) << length;
    }
    ASSERT_EQ(aax.midiOut.posted.size(), 1u);
    EXPECT_EQ(aax.midiOut.posted[0].length, length);
  }
}

// The block's MIDI reaches the engine on a thread marked as the audio thread, as the render
// itself does: a program change there must not build tables under a lock the timer holds.
TEST(AAXRender, TheBlocksMidiArrivesOnTheAudioThreadAsSuch) {
  AAXEnvironment env;
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  aax.midiIn.incoming.push_back(trx_test::midiPacket({0xC0, 1, 0}, 0));
  aax.midiIn.incoming.push_back(trx_test::midiPacket({0x90, 60, 100}, 3));
  aax.render(64);
  EXPECT_EQ(aax.midiOut.posted.size(), 2u);
  EXPECT_EQ(aax.product().midiOutsideRealtime.load(), 0);
}

// With the bypass on, the input comes out 16 frames later, in mono and stereo, including what
// the delays took in before the bypass began; MIDI still goes through.
TEST(AAXRender, BypassDelaysTheInputBySixteenFrames) {
  for (std::int32_t component : {0, 1}) {
    AAXEnvironment env;
    AAXHost host;
    AAXInstance aax(host, 0, component);
    std::vector<float> input(64 * 6);
    for (std::size_t k = 0; k < input.size(); ++k) input[k] = float(k + 1) * 0.001f;
    auto block = [&](std::int32_t b) {
      const std::vector<float> in(input.begin() + b * 64, input.begin() + (b + 1) * 64);
      std::vector<float> negated(in);
      for (float& v : negated) v = -v;
      aax.render(64, {in, negated});
    };
    block(0);
    block(1);
    ASSERT_EQ(aax.aax->UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
    ASSERT_EQ(aax.generateCoefficients(), AAX_SUCCESS);
    ASSERT_EQ(aax.bypassPort, 1);
    aax.midi({0x90, 64, 100}, 3);
    for (std::int32_t b = 2; b < 6; ++b) block(b);
    for (std::size_t t = 128; t < input.size(); ++t) {
      ASSERT_FLOAT_EQ(aax.left[t], input[t - 16]) << component << " frame " << t;
      if (component == 1) {
        ASSERT_FLOAT_EQ(aax.right[t], -input[t - 16]) << "frame " << t;
      }
    }
    EXPECT_EQ(aax.midiOut.posted.size(), 1u);
  }
}

TEST(AAXRender, TransportConversions) {
  AAXEnvironment env;
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  AM_AudioMan& engine = aax.product();
  const AM_ProcessInfo& info = *engine.getProcessInfo();
  struct Case {
    const char* name;
    double tempo;
    std::int32_t numerator, denominator;
    std::uint32_t perQuarter;
    std::int64_t ticks;
    double wantTempo;
    float wantQuartersPerBar;
    double wantPosition;
  };
  const Case cases[] = {
      {"tempo 0", 0.0, 4, 4, 960, 0, 120.0, 4.f, 0.0},
      {"tempo 5", 5.0, 4, 4, 960, 0, 120.0, 4.f, 0.0},
      {"tempo 10", 10.0, 4, 4, 960, 0, 10.0, 4.f, 0.0},
      {"6/8", 140.0, 6, 8, 960, 0, 140.0, 3.f, 0.0},
      {"7/8", 140.0, 7, 8, 960, 0, 140.0, 3.5f, 0.0},
      {"denominator 0", 140.0, 4, 0, 960, 0, 140.0, 16.f, 0.0},
      {"two quarters", 140.0, 4, 4, 960, 1920, 140.0, 4.f, 2.0},
      {"no ticks per quarter", 140.0, 4, 4, 0, 384, 140.0, 4.f, 2.0},
  };
  for (const Case& c : cases) {
    HostTransport t;
    t.playing = true;
    t.tempo = c.tempo;
    t.numerator = c.numerator;
    t.denominator = c.denominator;
    t.perQuarter = c.perQuarter;
    t.ticks = c.ticks + 1;  // a move, so that the position is taken over
    AM_AAX::fillTransport(engine, &t, 64);
    t.ticks = c.ticks;
    t.looping = true;
    t.loopStart = 4 * std::int64_t(c.perQuarter ? c.perQuarter : 192);
    t.loopEnd = 12 * std::int64_t(c.perQuarter ? c.perQuarter : 192);
    AM_AAX::fillTransport(engine, &t, 48);
    EXPECT_DOUBLE_EQ(info.tempo, c.wantTempo) << c.name;
    EXPECT_FLOAT_EQ(info.quartersPerBar, c.wantQuartersPerBar) << c.name;
    EXPECT_DOUBLE_EQ(info.songPosition, c.wantPosition) << c.name;
    EXPECT_EQ(info.playing, 1) << c.name;
    EXPECT_EQ(info.blockFrames, 48) << c.name;
    EXPECT_EQ(info.cycleActive, 1) << c.name;
    EXPECT_DOUBLE_EQ(info.cycleStart, 4.0) << c.name;
    EXPECT_DOUBLE_EQ(info.cycleEnd, 12.0) << c.name;
  }
  // The bar starts at the position less the ticks into the beat and the beats into the bar.
  HostTransport t;
  t.playing = true;
  t.ticks = 960 * 9 + 240;  // bar 3, beat 2 of 4/4, a quarter beat in
  t.bar = 3;
  t.beat = 2;
  t.displayTicks = 240;
  AM_AAX::fillTransport(engine, &t, 64);
  EXPECT_DOUBLE_EQ(info.songPosition, 9.25);
  EXPECT_DOUBLE_EQ(info.barStart, 8.0);
  // Without a transport: 120 bpm, 4/4, stopped.
  AM_AAX::fillTransport(engine, nullptr, 32);
  EXPECT_DOUBLE_EQ(info.tempo, 120.0);
  EXPECT_FLOAT_EQ(info.quartersPerBar, 4.f);
  EXPECT_EQ(info.playing, 0);
  EXPECT_EQ(info.cycleActive, 0);
}

// A host without a transport object still renders, at the defaults.
TEST(AAXRender, AMissingTransportGivesTheDefaults) {
  AAXEnvironment env;
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  aax.withoutTransport();
  aax.midi({0x90, 60, 100}, 0);
  aax.render(64);
  aax.render(64);
  const AM_ProcessInfo& info = *aax.product().getProcessInfo();
  EXPECT_DOUBLE_EQ(info.tempo, 120.0);
  EXPECT_FLOAT_EQ(info.quartersPerBar, 4.f);
  double energy = 0.0;
  for (float v : aax.left) energy += double(v) * v;
  EXPECT_GT(energy, 0.1);
}

// Before ResetFieldData the context has no engine: the block is silent and nothing crashes.
TEST(AAXRender, ARenderBeforeTheEngineIsKnownIsSilent) {
  AAXEnvironment env;
  AAXHost host;
  AAXInstance aax(host, 0, 1, false);
  aax.midi({0x90, 60, 100}, 0);
  aax.render(64);
  EXPECT_EQ(aax.left, std::vector<float>(64, 0.f));
  EXPECT_EQ(aax.right, std::vector<float>(64, 0.f));
  EXPECT_EQ(aax.midiOut.posted.size(), 1u);
  // Once the host resets the field, the same instance renders.
  ASSERT_EQ(aax.resetFieldData(), AAX_SUCCESS);
  aax.midi({0x90, 60, 100}, 0);
  aax.render(64);
  aax.render(64);
  double energy = 0.0;
  for (float v : aax.left) energy += double(v) * v;
  EXPECT_GT(energy, 0.1);
}

// Mono feeds input 0 to both engine inputs and points both engine outputs at the one output; a
// row with a side chain hands the side-chain channel the context names to the engine; a row
// without input buses (the instrument) renders without the host's inputs.
TEST(AAXRender, ChannelsOfMonoStereoAndTheSideChain) {
  {
    AAXEnvironment env;
    AAXHost host;
    AAXInstance instrument(host, 0, 1);
    ASSERT_EQ(instrument.product().getProcessDescription().inputBusses, 0);
    instrument.render(64);
    const AM_ProcessInfo& none = *instrument.product().getProcessInfo();
    EXPECT_EQ(none.inputs[0], nullptr);
    EXPECT_EQ(none.inputs[1], nullptr);
    EXPECT_NE(none.outputs[0], none.outputs[1]);
  }
  {
    static PluginDefinition effectRow[AM_PluginDefinitions::kRows] = {
        {0, trx_test::kTestSynthId, 2, "TestSynth", fourCharCode("TsMf"), "Qorv", 1, 2, 1, 800,
         400}};
    AAXEnvironment env(effectRow);
    AAXHost host;
    AAXInstance mono(host, 0, 0);
    mono.render(64);
    const AM_ProcessInfo& info = *mono.product().getProcessInfo();
    EXPECT_NE(info.inputs[0], nullptr);
    EXPECT_EQ(info.inputs[0], info.inputs[1]);
    EXPECT_NE(info.outputs[0], nullptr);
    EXPECT_EQ(info.outputs[0], info.outputs[1]);
    EXPECT_EQ(info.inputs[2], nullptr);
    EXPECT_EQ(info.sideChains[0], nullptr);
    AAXInstance stereo(host, 0, 1);
    stereo.render(64);
    const AM_ProcessInfo& s = *stereo.product().getProcessInfo();
    EXPECT_NE(s.inputs[0], s.inputs[1]);
    EXPECT_NE(s.outputs[0], s.outputs[1]);
  }
  static PluginDefinition rows[AM_PluginDefinitions::kRows] = {
      {0, trx_test::kTestSynthId, 2, "TestSynth", fourCharCode("TsMf"), "Qorv", 2, 2, 1, 800, 400}};
  AAXEnvironment env(rows);
  AAXHost host;
  AAXInstance aax(host, 0, 1);
  ASSERT_EQ(aax.product().getProcessDescription().inputBusses, 2);
  aax.setSideChain(2);
  aax.render(64);
  const AM_ProcessInfo& info = *aax.product().getProcessInfo();
  EXPECT_EQ(info.sideChains[0], aax.sideChainInput.data());
  EXPECT_EQ(info.sideChains[1], aax.sideChainInput.data());
  // Index 0 names no side chain.
  aax.setSideChain(0);
  aax.render(64);
  EXPECT_EQ(info.sideChains[0], nullptr);
}

}  // namespace

}  // namespace
}  // namespace aax_render_test_cpp
