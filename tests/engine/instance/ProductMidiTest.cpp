// MIDI as a host and a player deliver it to the engaged product with voices, through the render
// entry: values that are no numbers, keys and velocities of any float, time stamps far beyond
// the block, thousands of note-ons in one block, and notes released while the instrument is
// bypassed.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "AM_RealtimeLog.h"
#include "LogCapture.h"
#include "VoiceProduct.h"

namespace product_midi_test_cpp {
namespace {

namespace {

using trx_test::ProductEnvironment;
using trx_test::ProductHost;
using trx_test::VoiceProduct;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The frequency of the left output over the frames [from, to), at 48 kHz.
double frequencyOf(const ProductHost& host, std::size_t from, std::size_t to) {
  return trx_test::frequency(host.left, from, to, 48000.0);
}

TEST(ProductMidi, ValuesThatAreNoNumbersAreRefusedInEverySmoothingMode) {
  // A wrapper hands over a pitch bend (and other values) that is not a finite number; the note
  // played next still sounds at its pitch in every controller smoothing mode.
  for (const std::int32_t smoothing : {0, 1, 2}) {
    for (const float bad : {kNaN, kInf, -kInf}) {
      ProductEnvironment env;
      VoiceProduct engine;
      ProductHost host(engine, 48000.f);
      engine.setPreferenceValue(4, smoothing);
      trx_test::LogCapture log;
      engine.addMidiEvent(2, 0, 0.f, bad, 0);   // pitch bend
      engine.addMidiEvent(3, 0, 1.f, bad, 0);   // modulation wheel
      engine.addMidiEvent(4, 0, -1.f, bad, 0);  // channel pressure
      engine.addMidiEvent(0, 0, bad, 100.f, 0);
      engine.addMidiEvent(0, 0, 69.f, 100.f, 0);
      host.blocks(40, 64);
      AM_STD::RealtimeLog::shared().drain();
      EXPECT_TRUE(log.contains("not a finite number")) << smoothing << " " << bad;
      EXPECT_TRUE(trx_test::clean(host.left)) << smoothing << " " << bad;
      EXPECT_NEAR(frequencyOf(host, 1024, 2560), 440.0, 1.0) << smoothing << " " << bad;
    }
  }
}

TEST(ProductMidi, KeysAndVelocitiesOfAnyFloatAreTakenOrRefusedCleanly) {
  struct Case {
    float key;
    float velocity;
    bool sounds;
  };
  const Case cases[] = {
      {69.f, 100.f, true},   {69.4f, 100.f, true},   {69.f, 0.4f, true},  // any velocity above 0
      {69.f, 1e30f, true},   {69.f, 127.f, true},    {69.f, 0.f, false},    {69.f, -5.f, false},
      {1e30f, 100.f, false}, {-1e30f, 100.f, false}, {128.f, 100.f, false},
  };
  for (const Case& c : cases) {
    ProductEnvironment env;
    VoiceProduct engine;
    ProductHost host(engine, 48000.f);
    engine.addMidiEvent(0, 0, c.key, c.velocity, 0);
    host.blocks(8, 64);
    EXPECT_EQ(trx_test::peak(host.left, 0, host.left.size()) > 0.01, c.sounds)
        << c.key << " " << c.velocity;
    if (c.sounds) {
      EXPECT_NEAR(frequencyOf(host, 64, 512), 440.0, 2.0) << c.key << " " << c.velocity;
    }
  }
}

TEST(ProductMidi, TimeStampsFarBeyondTheBlockDoNotBlockTheIntake) {
  ProductEnvironment env;
  VoiceProduct engine;
  ProductHost host(engine, 48000.f);
  trx_test::LogCapture log;
  // A full block of events stamped 2^31 - 1 frames ahead: they are played at the end of the
  // block they come with, not carried from block to block.
  for (std::int32_t i = 0; i < AM_AudioMan::kMidiEventCapacity; ++i)
    engine.addMidiEvent(1, 0, 7.f, float(i % 128) / 127.f, INT_MAX);
  host.block(64);
  AM_STD::RealtimeLog::shared().drain();
  EXPECT_TRUE(log.contains("stamped beyond the block")) << log.text();
  engine.addMidiEvent(0, 0, 69.f, 100.f, 0);
  host.blocks(8, 64);
  EXPECT_GT(trx_test::peak(host.left, 64, 128), 0.05) << "the note of the next block plays";
}

TEST(ProductMidi, ThousandsOfNoteOnsInABlockAreTakenAndDuplicatePairsStillGo) {
  ProductEnvironment env;
  VoiceProduct engine;
  ProductHost host(engine, 48000.f);
  trx_test::LogCapture log;
  // One block with a full intake of note-ons of one key at one frame ...
  for (std::int32_t i = 0; i < AM_AudioMan::kMidiEventCapacity; ++i)
    engine.addMidiEvent(0, 0, 60.f, 100.f, 0);
  host.block(64);
  EXPECT_TRUE(trx_test::clean(host.left));
  // ... and one where every key of a chord comes with a duplicate note-on and two note-offs:
  // the duplicates are neutralised per key, whatever else the block holds.
  for (std::int32_t key = 1; key <= 60; ++key) {
    engine.addMidiEvent(0, 1, float(key), 100.f, 0);
    engine.addMidiEvent(0, 1, float(key), 100.f, 1);
    engine.addMidiEvent(0, 1, float(key), 0.f, 2);
    engine.addMidiEvent(0, 1, float(key), 0.f, 3);
  }
  host.block(64);
  AM_STD::RealtimeLog::shared().drain();
  std::int32_t removed = 0;
  for (std::size_t at = log.text().find("Removing 1 duplicate"); at != std::string::npos;
       at = log.text().find("Removing 1 duplicate", at + 1))
    ++removed;
  EXPECT_EQ(removed, 60);
}

TEST(ProductMidi, NotesReleasedWhileBypassedEndAfterwards) {
  ProductEnvironment env;
  VoiceProduct engine;
  ProductHost host(engine, 48000.f);
  engine.addMidiEvent(0, 0, 69.f, 100.f, 0);
  host.blocks(8, 64);
  ASSERT_GT(trx_test::peak(host.left, 256, 512), 0.1);
  engine.setBypass(true);
  engine.addMidiEvent(0, 0, 69.f, 0.f, 0);
  const std::size_t bypassFrom = host.left.size();
  host.blocks(8, 64);
  for (std::size_t i = bypassFrom; i < host.left.size(); ++i)
    ASSERT_EQ(host.left[i], 0.f) << "a bypassed instrument writes silence, frame " << i;
  engine.setBypass(false);
  const std::size_t after = host.left.size();
  host.blocks(800, 64);
  EXPECT_LT(trx_test::peak(host.left, host.left.size() - 4096, host.left.size()), 1e-4)
      << "the note released during the bypass has ended";
  (void)after;
}

}  // namespace

}  // namespace
}  // namespace product_midi_test_cpp
