// Runs under ThreadSanitizer as well: one engaged product engine under the load a host puts on it.
// The audio thread calls the render entry with blocks of varying size while a MIDI thread sends
// raw notes, controllers, pitch bend and program changes, a host thread takes and restores states,
// automates parameters and asks for the preset name, an editor thread starts MIDI learns, names
// the preset, switches pages, clears the assignments and reads every value, and the timer thread
// runs the 50 ms step.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AM_FolderService.h"
#include "AM_ParaMan.h"
#include "AM_RealtimeLog.h"
#include "LogCapture.h"
#include "TestProduct.h"

namespace engine_load_concurrency_test_cpp {
namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;

TEST(EngineLoadConcurrency, HostMidiEditorAndTimerThreadsAgainstTheRenderEntry) {
  trx_test::LogCapture log;  // the threads log a lot; keep it out of the test output
  ProductEnvironment env;
  // Two MIDI programs, which program changes from the MIDI thread load.
  const auto programs = SFindDirectory(AM_STD::kFolderMidiPrograms, 0, "Qorv", "TestSynth", "",
                                       AM_STD::kCreateMissing);
  ASSERT_TRUE(programs);
  for (const auto& [name, attack] : {std::pair{"A.qvp", 11.f}, std::pair{"B.qvp", 22.f}})
    std::ofstream(*programs / name, std::ios::binary) << trx_test::stateTextWithAttack(attack);
  TestProduct engine;
  AM_ProcessInfo* info = engine.start(48000.f);
  const std::int32_t pitch = engine.indexOf(engine.osc, trx_test::osc::kPitch);
  const std::int32_t attack = engine.indexOf(engine.env, 0);
  // Learnt controllers become assignments of mode 1.
  const ParameterInfo* learnMode = engine.findParameter("PCore", "MidiL");
  ASSERT_NE(learnMode, nullptr);
  engine.setParameterValue(learnMode->ParamID, 1.f, false);
  const ParameterInfo* presetFile = engine.findParameter("PCore", "PFile");
  ASSERT_NE(presetFile, nullptr);
  std::int32_t length = 0;
  const AM_StateText initial = engine.getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(initial);

  // Every thread does a fair share of its work while the audio thread renders.
  constexpr std::int32_t kBlocks = 300;
  std::atomic<std::int32_t> midiRounds{0}, hostRounds{0}, learnsTaken{0};
  std::atomic<std::int32_t> rendered{0};
  std::atomic<bool> audioDone{false};
  std::vector<float> left(512), right(512);
  std::thread audio([&] {
    const std::int32_t sizes[] = {64, 128, 100, 64, 32};
    for (std::int32_t block = 0; block < kBlocks || midiRounds.load() < 200 ||
                                 hostRounds.load() < 20 || learnsTaken.load() < 10;
         ++block) {
      info->blockFrames = sizes[block % 5];
      info->outputs[0] = left.data();
      info->outputs[1] = right.data();
      engine.process();
      rendered.fetch_add(1, std::memory_order_release);
    }
    audioDone.store(true, std::memory_order_release);
  });

  std::thread midi([&] {
    for (std::int32_t i = 0; !audioDone.load(std::memory_order_acquire); ++i) {
      const std::uint8_t key = std::uint8_t(40 + i % 40);
      const std::uint8_t on[3] = {0x90, key, std::uint8_t(1 + i % 126)};
      const std::uint8_t off[3] = {0x80, key, 0};
      const std::uint8_t wheel[3] = {0xB0, 1, std::uint8_t(i % 128)};
      const std::uint8_t bend[3] = {0xE0, std::uint8_t(i % 128), 0x40};
      engine.processMidiMessage(on, 3, i % 64);
      engine.processMidiMessage(wheel, 3, 0);
      engine.processMidiMessage(bend, 3, 0);
      engine.processMidiMessage(off, 3, 63);
      engine.handleMidiController(0, std::uint8_t(20 + i % 8), std::uint8_t(i % 128), 0);
      if (i % 50 == 0) {
        const std::uint8_t change[2] = {0xC0, std::uint8_t(i / 50 % 3)};  // 2: no such program
        engine.processMidiMessage(change, 2, 0);
      }
      midiRounds.fetch_add(1);
    }
  });

  std::thread host([&] {
    for (std::int32_t i = 0; !audioDone.load(std::memory_order_acquire); ++i) {
      engine.setParameterValue(pitch, float(i % 49 - 24), false);
      engine.setParameterValue(attack, float(i % 100), false);
      char presetName[64];
      engine.getCurrentPresetName(presetName, sizeof presetName);  // the host's program name
      if (i % 16 == 0) {
        std::int32_t size = 0;
        const AM_StateText text = engine.getStateInfo(size, 0, nullptr);
        if (text && size > 0) engine.setStateInfo(text->data(), size, std::uint8_t(i % 2));
      }
      hostRounds.fetch_add(1);
    }
  });

  std::thread editor([&] {
    for (std::int32_t i = 0; !audioDone.load(std::memory_order_acquire); ++i) {
      engine.startMidiLearn(i % 2 ? pitch : attack);
      engine.setPage(std::uint32_t(i % 3));
      if (i % 8 == 7) engine.clearMidiAssigns();
      // It names the preset, as its browser does after a save.
      const char* name = i % 2 ? "Bright Pad.qvp" : "Dark.qvp";
      engine.setParameterValueComplex(presetFile->ParamID, name,
                                      std::int32_t(std::strlen(name)) + 1);
      // The editor shows every value, meters included.
      for (std::int32_t k = 0; k < engine.getNumParameters(false); ++k) {
        (void)engine.getParameterValue(k, false);
        if (k % 7 == 0) (void)engine.getValueString(k, false);
      }
      // The next controller takes the learn.
      while (engine.midiLearnCount() != 0 && !audioDone.load(std::memory_order_acquire))
        std::this_thread::yield();
      learnsTaken.fetch_add(1);
    }
    engine.stopMidiLearn();
  });

  std::thread timer([&] {
    while (!audioDone.load(std::memory_order_acquire)) env.timers.tick();
  });

  audio.join();
  midi.join();
  host.join();
  editor.join();
  timer.join();
  env.timers.tick();
  AM_STD::RealtimeLog::shared().drain();

  EXPECT_GE(rendered.load(), kBlocks);
  // Program changes loaded, on the MIDI thread or, meeting a state operation, by the timer.
  std::int32_t programsLoaded = 0;
  for (const auto& n : engine.taken()) programsLoaded += n.type == AM_AudioMan::kNotifyProgram;
  EXPECT_GT(programsLoaded, 0);
  for (std::size_t k = 0; k < 32; ++k) {
    EXPECT_TRUE(std::isfinite(left[k])) << k;
    EXPECT_TRUE(std::isfinite(right[k])) << k;
  }
  // The engine still restores a state whole afterwards: every value line as it was (the packed
  // section holds transient chunks such as the last InterCom message).
  engine.setStateInfo(initial->data(), length, 1);
  std::int32_t after = 0;
  const AM_StateText restored = engine.getStateInfo(after, 0, nullptr);
  auto valueLines = [](const AM_StateText& text) {
    const std::string all(text->data(), ::strnlen(text->data(), text->size()));
    return all.substr(0, all.find("$$$$"));
  };
  EXPECT_EQ(valueLines(restored), valueLines(initial));
}

}  // namespace
}  // namespace engine_load_concurrency_test_cpp
