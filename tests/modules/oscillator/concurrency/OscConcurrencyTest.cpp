// Runs under ThreadSanitizer as well: while the audio thread plays notes through the oscillator
// block, a setter thread changes the block's and its fronts' parameters (among them "FiltSat",
// whose change makes the circuits fetch the procedure again and so calibrate on the setter's
// thread, and "FiltPr", which stores a calibration point from what the audio thread captured),
// and a third thread resets the block and asks it to calibrate for other rates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "OscTestEngine.h"
#include "VoiceTestSupport.h"

namespace osc_concurrency_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;
using Osc = Vendrak_ModOsc;
using Filter = Vendrak_Filter<Vendrak_OscParams>;

TEST(OscConcurrency, ParametersResetsAndCalibrationsMeetTheRender) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  std::atomic<std::int32_t> rendered{0};
  std::atomic<bool> setterDone{false};
  std::atomic<bool> resetterDone{false};

  std::thread setter([&] {
    for (std::int32_t i = 0; i < 1500 || rendered.load(std::memory_order_acquire) < 200; ++i) {
      f.set(e.block, Vendrak_Osc::kFiltSat, float(i % 4));
      f.set(e.block, Vendrak_Osc::kFiltPr, float(i % 2));
      f.set(e.block, Vendrak_Osc::kOutSrc1, float(i % 75));
      f.set(e.block, Vendrak_Osc::kCVSrc1, float((i * 7) % 75));
      f.set(e.block, Vendrak_Osc::kQtz1, float(1 + i % 50));
      f.set(e.osc1, Osc::kTune, float(i % 25));
      f.set(e.osc1, Osc::kPDWv1, float(i % 8));
      f.set(e.osc2, Osc::kFMSrc, float((i * 3) % 75));
      f.set(e.osc2, Osc::kFMDpt, float(i % 101 - 50));
      f.set(e.filter, Filter::kCutoff, float(i % 151));
      f.set(e.filter, Filter::kRes, float(i % 101));
      f.set(e.lag, Vendrak_Lag::kAttack, float(i % 11));
      f.set(e.sequencer, Vendrak_Sequencer::kFirstStep + i % 128, float(i % 201 - 100));
      f.set(e.sequencer, Vendrak_Sequencer::kSnMo, float(i % 9));
    }
    setterDone.store(true, std::memory_order_release);
  });
  std::thread resetter([&] {
    for (std::int32_t i = 0; i < 300 || rendered.load(std::memory_order_acquire) < 200; ++i) {
      e.block->reset();
      e.block->calibrate(i % 2 == 0 ? 44100.f : 96000.f);
      e.block->freeRunningPhase(i % 4);
      e.sequencer->reset();
    }
    resetterDone.store(true, std::memory_order_release);
  });

  std::int32_t block = 0;
  while (!setterDone.load(std::memory_order_acquire) ||
         !resetterDone.load(std::memory_order_acquire)) {
    if (block % 4 == 0) f.noteOn(40 + block % 40);
    if (block % 6 == 0) f.noteOff(40 + (block + 20) % 40);
    f.render(64);
    rendered.store(++block, std::memory_order_release);
  }
  setter.join();
  resetter.join();
  f.render(640);

  EXPECT_TRUE(trx_test::clean(f.left));
  EXPECT_TRUE(trx_test::clean(f.right));
  // Whatever the other threads asked for, the audio thread calibrated for the rate it renders.
  EXPECT_EQ(e.block->params()->calibratedRate, 48000.f);
}

}  // namespace

}  // namespace
}  // namespace osc_concurrency_test_cpp
