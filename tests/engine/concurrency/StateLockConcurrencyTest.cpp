// Runs under ThreadSanitizer as well: operations meeting a lock that another thread holds. A
// module preset waits for another thread's state load or save; a selector set on the audio
// thread (a MIDI program's snapshot) never waits for the source-usage bookkeeping, whose recount
// the lock's holder then does.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AM_ParaMan.h"
#include "HeldByAnotherThread.h"
#include "TestEngine.h"
#include "TestProduct.h"

namespace state_lock_concurrency_test_cpp {
namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

float attack(TestProduct& engine) {
  return engine.getParameterValue(engine.indexOf(engine.env, 0), false);
}

}  // namespace

TEST(StateLockConcurrency, AModulePresetWaitsForAnotherThreadsStateOperation) {
  ProductEnvironment env;
  TestProduct engine;
  engine.engage();
  AM_ParaMan* pm = engine.getParaMan();
  const std::string preset = "#cm=ENV1\nAtk=44\n";
  trx_test::HeldByAnotherThread host([&] { return engine.lockState(); });
  std::thread editor([&] {
    pm->receive(nullptr, AM_ParaMan::kMessageModulePreset, engine.env->getModuleId(),
                const_cast<char*>(preset.c_str()));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FLOAT_EQ(attack(engine), 10.f) << "not read into the state the host is working on";
  host.release();
  editor.join();
  EXPECT_FLOAT_EQ(attack(engine), 44.f);
}

TEST(StateLockConcurrency, ASnapshotOnTheAudioThreadNeverWaitsForTheUsageBookkeeping) {
  trx_test::TestEngine engine;
  engine.add(new trx_test::TestModule(&engine, "S: Src", {}, 0, 3));
  auto* m = engine.add(new trx_test::TestModule(
      &engine, "M: M", {trx_test::param("a", "SourceA", k_int, 0, 0, 0, k_modSource)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t selector = engine.indexOf(m, 0);
  // A snapshot with the selector on source 2, as a MIDI program holds it.
  pm->setParam(selector, 2.f, 44100.f, true);
  std::int32_t size = 0;
  pm->getState(size, 0, nullptr);
  const std::uint8_t* taken = pm->getBinaryState(size);
  const std::vector<std::uint8_t> snapshot(taken, taken + size);
  pm->setParam(selector, 0.f, 44100.f, true);
  ASSERT_EQ(pm->sourceUsageCounter(2), 0);

  trx_test::HeldByAnotherThread editor([&] { return pm->lockSourceUsageForTesting(); });
  auto audio =
      std::async(std::launch::async, [&] { pm->setBinaryState(snapshot.data(), snapshot.size()); });
  // Generous for a loaded machine: an audio thread that waits for the lock never finishes here.
  const bool finished = audio.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the audio thread waited for the usage lock";
  EXPECT_EQ(pm->getParamValue(selector, false), 2.f);
  editor.release();
  audio.wait();
  // The recount the audio thread left is done by the next user of the bookkeeping.
  EXPECT_EQ(pm->sourceUsageCounter(2), 1);
}

}  // namespace
}  // namespace state_lock_concurrency_test_cpp
