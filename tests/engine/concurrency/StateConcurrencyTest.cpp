// Runs under ThreadSanitizer as well: states are taken, read and applied as snapshots on a host
// thread while the audio thread runs the per-block step, as hosts do without a lock between them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AM_ParaMan.h"
#include "StateEngine.h"

namespace state_concurrency_test_cpp {
namespace {

using namespace trx_test;

TEST(StateConcurrency, StatesReadWhileRenderingLeaveTheValuesTheyHold) {
  StateEngine source;
  source.set(source.env, kAtk, 77);
  source.set(source.env, kCnt, -4);
  source.set(source.osc1, 0, 3.5f);
  source.setText(source.env, kName, "Concurrent");
  const std::string wanted = source.takeState();
  const std::string other = StateEngine().takeState();

  StateEngine e;
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> blocksRun{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      e.engine.block();
      blocksRun.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::thread host([&] {
    for (int round = 0; round < 40; ++round) {
      e.readState(round % 2 ? other : wanted, round % 3 == 0 ? 1 : 0);
      e.pm->setParam(e.index(e.env, kAtk), float(round), 44100.f, false);
      std::int32_t size = 0;
      e.pm->getState(size, 0, nullptr);
      const std::uint8_t* snapshot = e.pm->getBinaryState(size);
      const std::vector<std::uint8_t> copy(snapshot, snapshot + size);
      e.pm->setBinaryState(copy.data(), copy.size());
    }
    e.readState(wanted, 0);
  });
  host.join();
  const std::int64_t seen = blocksRun.load();
  while (blocksRun.load() < seen + 2) std::this_thread::yield();
  stop.store(true, std::memory_order_release);
  audio.join();
  e.engine.blocks(AM_ParaMan::kRampSteps + 1);

  EXPECT_EQ(e.takeState(), wanted);
  EXPECT_EQ(e.value(e.env, kAtk), 77.f);
  EXPECT_EQ(e.text(e.env, kName), "Concurrent");
  EXPECT_GT(blocksRun.load(), 0);
}

}  // namespace
}  // namespace state_concurrency_test_cpp
