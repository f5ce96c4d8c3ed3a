// The effect's threads meeting as in a host: blocks with MIDI on an audio thread, state chunks
// saved and restored on the main thread, automation from a third thread, all at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "VstTestHost.h"

namespace vst_threads_test_cpp {
namespace {

using namespace vst2;
using namespace trx_test;

namespace {
class VstThreads : public VstFixture {};
}  // namespace

TEST_F(VstThreads, RestoresWhileRenderingAndAutomating) {
  const std::int32_t attack = product->getAutomatableIndex(product->indexOf(product->env, 0));
  ASSERT_GE(attack, 0);
  call(effSetSampleRate, 0, 0, nullptr, 44100.f);
  call(effMainsChanged, 0, 1);
  product->setParameterValue(product->indexOf(product->env, 0), 64.f, false);
  void* data = nullptr;
  const VstIntPtr size = call(effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 8);
  std::string bank(static_cast<const char*>(data), std::size_t(size));
  bank.replace(0, bank.find('\n'), "#pgm=Restored");

  std::atomic<bool> stop{false};
  std::thread audio([&] {
    float left[64], right[64];
    float* outs[2] = {left, right};
    while (!stop.load()) {
      MidiList notes({{0x90, 60, 100, 0}, {0x80, 60, 0, 32}, {0xB0, 1, 64, 10}});
      effect->dispatcher(effect, effProcessEvents, 0, 0, notes.get(), 0.f);
      effect->processReplacing(effect, nullptr, outs, 64);
    }
  });
  std::thread automation([&] {
    for (int i = 0; i < 2000 && !stop.load(); ++i) {
      effect->setParameter(effect, attack, float(i % 100) / 100.f);
      (void)effect->getParameter(effect, attack);
    }
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(call(effSetChunk, 0, VstIntPtr(bank.size()), bank.data()), 1);
    void* out = nullptr;
    EXPECT_GT(call(effGetChunk, 0, 0, &out), 8);
  }
  automation.join();
  stop.store(true);
  audio.join();

  // Once the threads are gone, a last restore gives exactly the saved state.
  EXPECT_EQ(call(effSetChunk, 0, VstIntPtr(bank.size()), bank.data()), 1);
  EXPECT_FLOAT_EQ(product->getParameterValue(product->indexOf(product->env, 0), false), 64.f);
  EXPECT_STREQ(wrapper->programName(), "Restored");
}

}  // namespace
}  // namespace vst_threads_test_cpp
