// Runs under ThreadSanitizer as well: parameters are set from two threads while the audio
// thread runs the per-block step.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "AM_ParaMan.h"
#include "TestEngine.h"

namespace parameter_concurrency_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

// Setter threads race on the same parameters while another thread runs the engine's blocks. Values
// during the race are not checked, since they depend on the interleaving. The tests make the last
// writes predictable, join the setters and then the audio thread, and run enough further blocks on
// the test thread for ramps to end. Then the manager's value and the one the module reads must
// agree.
TEST(ParameterConcurrency, TwoSettersAndTheAudioThreadAgreeOnTheFinalValues) {
  constexpr int kSmoothed = 8;
  std::vector<ParameterInfo> params;
  for (int i = 0; i < kSmoothed; ++i)
    params.push_back(param(("s" + std::to_string(i)).c_str(),
                           ("Smooth " + std::to_string(i)).c_str(), k_float, 0, 1000, 0,
                           k_smooth | k_automatable));
  params.push_back(param("int", "Integer", k_int, 0, 100, 0));
  params.push_back(param("src", "Source", k_int, 0, 0, 0, k_modSource));
  TestEngine engine;
  engine.add(new TestModule(&engine, "S: Sources", {}, 0, 4));
  auto* m = engine.add(new TestModule(&engine, "M: M", params));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t base = m->getParameterBase();

  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> blocksRun{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      engine.block();
      blocksRun.fetch_add(1, std::memory_order_relaxed);
    }
  });

  // Without this meeting point, a thread still in its rounds could overwrite a final value the
  // other has already set.
  std::barrier sync(2);
  auto setter = [&](int id) {
    for (int round = 0; round < 3000; ++round) {
      // The threads are offset by one, so thread 0 in round 5 and thread 1 in round 4 both write
      // parameter 5.
      const int k = (round + id) % kSmoothed;
      // Thread 0 sets immediately in rounds 0, 7, 14 and thread 1 in rounds 1, 8, 15, so direct
      // sets meet running ramps.
      const bool immediate = round % 7 == id;
      pm->setParam(base + k, float((round * 13 + id * 100) % 1000), 44100.f, immediate);
      engine.setParameterValue(base + kSmoothed, float(round % 101), false);
      if (round % 50 == 0)
        pm->setParam(base + kSmoothed + 1, float((round / 50 + id) % 5), 44100.f, false);
      (void)pm->getParamValue(base + (k + 1) % kSmoothed, false);
    }
    sync.arrive_and_wait();
    // Each thread finishes its own half of the smoothed parameters.
    for (int k = id; k < kSmoothed; k += 2) pm->setParam(base + k, float(500 + k), 44100.f, false);
  };
  std::thread host(setter, 0);
  std::thread editor(setter, 1);
  host.join();
  editor.join();
  // Let the audio thread take the last targets before it stops.
  const std::int64_t seen = blocksRun.load();
  while (blocksRun.load() < seen + 2) std::this_thread::yield();
  stop.store(true, std::memory_order_release);
  audio.join();

  // The audio thread has been joined, so the test thread may run blocks itself.
  engine.blocks(AM_ParaMan::kRampSteps + 1);
  for (int k = 0; k < kSmoothed; ++k) {
    EXPECT_EQ(pm->getParamValue(base + k, false), float(500 + k)) << k;
    // Parameter 3, for example, must read 503, written last by thread 1.
    EXPECT_EQ(m->floatAt(k), float(500 + k)) << k;
  }
  EXPECT_EQ(pm->runningRampCount(), 0);
  EXPECT_GT(blocksRun.load(), 0);
}

// Here the setters have no meeting point, so any of the four may write last.
TEST(ParameterConcurrency, ManySettersOfOneParameterLeaveOneOfTheirValues) {
  TestEngine engine;
  auto* m = engine.add(
      new TestModule(&engine, "M: M", {param("s", "Smooth", k_float, 0, 100, 0, k_smooth)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t index = m->getParameterBase();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) engine.block();
  });
  std::vector<std::thread> setters;
  for (int id = 0; id < 4; ++id)
    setters.emplace_back([&, id] {
      // Round values reach at most 39 (thread 3, 30 + 9), well below the final 90 to 93.
      for (int round = 0; round < 2000; ++round)
        pm->setParam(index, float(10 * id + round % 10), 44100.f, round % 5 == 0);
      // Follows all of this thread's rounds, so the last write overall is one of these four.
      pm->setParam(index, float(90 + id), 44100.f, false);
    });
  for (auto& t : setters) t.join();
  stop.store(true, std::memory_order_release);
  audio.join();
  engine.blocks(AM_ParaMan::kRampSteps + 1);
  const float target = pm->getParamValue(index, false);
  EXPECT_GE(target, 90.f);
  EXPECT_LE(target, 93.f);
  // A ramp left heading for a losing setter's value would show up here.
  EXPECT_EQ(m->floatAt(0), target);
}

}  // namespace
}  // namespace parameter_concurrency_test_cpp
