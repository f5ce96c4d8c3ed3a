// Runs under ThreadSanitizer as well: a setter thread changes the voice circuit's play settings,
// its internal note and controller parameters and the mixer's parameters, and resets the mixer,
// while the audio thread plays notes through the voices.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "AM_ProcessInfo.h"
#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace voice_concurrency_test_cpp {
namespace {

using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

TEST(VoiceConcurrency, PlaySettingsChangeWhileVoicesRender) {
  VoiceEngine engine;
  engine.start(48000.f);
  const std::int32_t base = engine.voices()->ownParameterBase();
  auto index = [&](std::int32_t own) { return engine.indexOf(engine.voices(), base + own); };

  std::atomic<bool> done{false};
  std::atomic<std::int32_t> rendered{0};
  std::thread setter([&] {
    // Changes keep coming until the audio thread has rendered a good number of chunks.
    for (std::int32_t i = 0; i < 2000 || rendered.load(std::memory_order_acquire) < 300; ++i) {
      engine.setParameterValue(index(VCP::kVoices), float(i % 3), false);
      engine.setParameterValue(index(VCP::kVoiceStack), float(1 + i % 4), false);
      engine.setParameterValue(index(VCP::kMode), float((i / 3) % 4), false);
      engine.setParameterValue(index(VCP::kPriority), float((i / 5) % 3), false);
      engine.setParameterValue(index(VCP::kGlide), float(i % 50), false);
      if (i % 10 == 0 && i < 3000) {
        engine.setParameterValue(index(VCP::kInternalNote), float(40 + i % 40), false);
        engine.setParameterValue(index(VCP::kInternalVelocity), float((i * 13) % 128), false);
        engine.setParameterValue(index(VCP::kInternalModWheel), float(i % 101), false);
      }
      engine.setParameterValue(engine.indexOf(engine.mixer(), 0), float(i % 200 - 100), false);
      engine.setParameterValue(engine.indexOf(engine.mixer(), 1), float(i % 100), false);
      engine.voices()->getActiveGateMask();
      // The mixer hands a reset of this thread to each voice's next call.
      if (i % 97 == 0) engine.mixer()->reset();
    }
    engine.setParameterValue(index(VCP::kVoices), 2.f, false);
    engine.setParameterValue(index(VCP::kVoiceStack), 1.f, false);
    engine.setParameterValue(index(VCP::kMode), 0.f, false);
    engine.setParameterValue(index(VCP::kPriority), 0.f, false);
    engine.setParameterValue(index(VCP::kInternalVelocity), 0.f, false);
    engine.voices()->reset();
    done.store(true, std::memory_order_release);
  });

  std::int32_t chunk = 0;
  while (!done.load(std::memory_order_acquire)) {
    const std::int64_t frame = engine.chunkIndex() * 64;
    if (chunk % 3 == 0) engine.noteOn(frame, 36 + chunk % 48, 1 + chunk % 127);
    if (chunk % 5 == 0) engine.noteOff(frame, 36 + (chunk + 24) % 48);
    if (chunk % 40 == 0) engine.pedal(frame, (chunk / 40) % 2 == 0);
    engine.renderChunks(1);
    rendered.store(++chunk, std::memory_order_release);
  }
  setter.join();
  // The internal notes still queued reach the voices first.
  engine.renderChunks(1);
  engine.event(engine.chunkIndex() * 64, 6, 0, 0.f, 0.f);
  engine.renderChunks(200);

  EXPECT_TRUE(trx_test::clean(engine.left));
  EXPECT_TRUE(trx_test::clean(engine.right));
  // The last settings are in use and every voice has come to rest.
  EXPECT_EQ(engine.voices()->getVoiceCount(), 8);
  EXPECT_EQ(engine.voices()->getStackSize(), 1);
  EXPECT_EQ(engine.voices()->playMode(), AM_VoiceCircuit::kPoly);
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    EXPECT_EQ(engine.voices()->voice(v).playing, 0) << v;
  EXPECT_EQ(trx_test::peak(engine.left, engine.left.size() - 64, engine.left.size()), 0.0);
}

TEST(VoiceConcurrency, RawMidiFromAnotherThreadThroughTheRenderEntry) {
  VoiceEngine engine;
  engine.start(48000.f);
  const std::int32_t base = engine.voices()->ownParameterBase();
  auto index = [&](std::int32_t own) { return engine.indexOf(engine.voices(), base + own); };
  AM_ProcessInfo* info = engine.info();
  std::vector<float> left(128), right(128);

  std::atomic<bool> done{false};
  std::atomic<std::int32_t> sent{0};
  std::thread midi([&] {
    // Notes with their note-offs, the pedal now and then and pitch bend, as a host's MIDI
    // thread delivers them.
    for (std::int32_t i = 0; i < 3000; ++i) {
      const std::uint8_t key = std::uint8_t(36 + i % 48);
      const std::uint8_t on[3] = {0x90, key, std::uint8_t(1 + i % 127)};
      const std::uint8_t off[3] = {0x80, std::uint8_t(36 + (i + 24) % 48), 0};
      const std::uint8_t bend[3] = {0xE0, 0, std::uint8_t(i % 128)};
      engine.processMidiMessage(on, 3, i % 100);
      engine.processMidiMessage(off, 3, (i * 7) % 100);
      if (i % 5 == 0) engine.processMidiMessage(bend, 3, 0);
      if (i % 40 == 0) engine.handleMidiController(0, 64, (i / 40) % 2 ? 0 : 127, 0);
      if (i % 100 == 0) engine.setParameterValue(index(VCP::kVoices), float(i / 100 % 3), false);
      sent.store(i + 1, std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
  });
  std::int32_t block = 0;
  std::int32_t unclean = 0;
  while (!done.load(std::memory_order_acquire) || block < 50) {
    info->blockFrames = block % 2 ? 100 : 64;  // the latency path after the first odd block
    info->outputs[0] = left.data();
    info->outputs[1] = right.data();
    engine.process();
    for (std::int32_t k = 0; k < info->blockFrames; ++k)
      if (!std::isfinite(left[std::size_t(k)]) || std::fabs(left[std::size_t(k)]) > 64.f) ++unclean;
    ++block;
  }
  midi.join();
  // Once everything sent has been rendered (events stamped past a block's end move to the next
  // block), pedal up and all notes off end every note.
  info->blockFrames = 64;
  for (std::int32_t b = 0; b < 3; ++b) engine.process();
  engine.handleMidiController(0, 64, 0, 0);
  engine.handleMidiController(0, 123, 0, 0);
  for (std::int32_t b = 0; b < 400; ++b) {
    info->blockFrames = 64;
    engine.process();
  }
  info->outputs[0] = info->outputs[1] = nullptr;
  EXPECT_EQ(sent.load(), 3000);
  EXPECT_EQ(unclean, 0);
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    EXPECT_EQ(engine.voices()->voice(v).playing, 0) << v;
}

TEST(VoiceConcurrency, TuningTablesReplacedWhileNotesPlay) {
  VoiceEngine engine;
  engine.start(48000.f);
  engine.setVoiceParameter(VCP::kTuningMode, 1.f);
  engine.setVoiceParameter(VCP::kTranspose, 0.f);
  const std::int32_t table =
      engine.indexOf(engine.voices(), engine.voices()->ownParameterBase() + VCP::kTuningTable);
  // Equal temperament, and the same a quarter tone up.
  float plain[128], raised[128];
  for (std::int32_t k = 0; k < 128; ++k) {
    plain[k] = float(k);
    raised[k] = float(k) + 0.5f;
  }
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (std::int32_t i = 0; i < 400; ++i)
      engine.setParameterValueComplex(table, i % 2 ? raised : plain, sizeof plain);
    engine.setParameterValueComplex(table, plain, sizeof plain);
    done.store(true, std::memory_order_release);
  });
  std::int32_t chunk = 0;
  while (!done.load(std::memory_order_acquire)) {
    const std::int64_t frame = engine.chunkIndex() * 64;
    engine.noteOn(frame, 48 + chunk % 24);
    engine.noteOff(frame + 32, 48 + chunk % 24);
    engine.renderChunks(1);
    ++chunk;
  }
  setter.join();
  // The last table is the one in use.
  for (std::int32_t key = 0; key < 100; ++key) {
    const float pitch = engine.voices()->getTunedPitch(key, -1, 0) - 12.f;
    EXPECT_EQ(pitch, float(key)) << key;
  }
  EXPECT_TRUE(trx_test::clean(engine.left));
}

}  // namespace
}  // namespace voice_concurrency_test_cpp
