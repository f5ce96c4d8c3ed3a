// Runs under ThreadSanitizer as well: a setter thread moves a modulation-matrix slot between
// two targets while the audio thread applies and restores it in every chunk. Whatever the
// interleaving, no target may keep a modulated value once the slot is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AM_ParameterAccess.h"
#include "CircuitTestSupport.h"

namespace matrix_routing_concurrency_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::param;
using trx_test::ProbeModule;

TEST(MatrixRoutingConcurrency, RetargetingWhileRenderingLeavesNoTargetModulated) {
  CircuitEngine engine(2, 1);
  const std::vector<ParameterInfo> level = {param("Lvl", "Level", k_float, 0, 100, 10)};
  auto* a = engine.add(new ProbeModule(&engine, "TA: TargetA", 0, 1, level));
  auto* b = engine.add(new ProbeModule(&engine, "TB: TargetB", 0, 1, level));
  a->setIndexBase(3, false, false);
  b->setIndexBase(4, false, false);
  engine.engage();
  AM_ProcessInfo* info = engine.info();
  info->controllerSmoothing = 0;
  AM_ParaMan* pm = engine.paraMan();
  const auto& table = pm->coreTable();
  const std::int32_t targetParameter = pm->coreIndex(table.matrixLocalIndex(0, 0));
  const std::int32_t depthParameter = pm->coreIndex(table.matrixLocalIndex(0, 2));
  ASSERT_NE(info->matrixSlots, nullptr);
  // The mod wheel row, full up, as the slot's source.
  AM_ParameterAccess::storeInt(&info->matrixSlots[0].source, engine.main()->extension()->rowBase);
  engine.dispatchMidiEvent(AM_MidiEvent(3, 0, 0.f, 1.f, 0), -1);
  pm->setParam(depthParameter, 50.f, 48000.f, false);
  engine.tick();
  // Routed to A, the depth ramps up to 50 %: A runs with 10 + 50.
  pm->setParam(targetParameter, float(engine.indexOf(a, 0)), 48000.f, false);
  for (std::int32_t k = 0; k < AM_ParaMan::kRampSteps + 2; ++k) {
    engine.rebuildModulationRouting();
    engine.chunk();
  }
  ASSERT_EQ(a->seenFirstWord, 60.f);
  EXPECT_EQ(a->floatAt(0), 10.f);

  std::atomic<bool> done{false};
  std::atomic<std::int32_t> rendered{0};
  std::thread setter([&] {
    // Keeps changing until the audio thread has rendered a good number of chunks meanwhile.
    const std::int32_t start = rendered.load(std::memory_order_acquire);
    for (std::int32_t i = 0; i < 500 || rendered.load(std::memory_order_acquire) < start + 200;
         ++i) {
      const AM_AudioObject* target = i % 3 == 2 ? nullptr : (i % 3 == 0 ? a : b);
      pm->setParam(targetParameter, target ? float(engine.indexOf(target, 0)) : -1.f, 48000.f,
                   false);
      pm->setParam(depthParameter, float(20 + i % 60), 48000.f, false);
    }
    pm->setParam(targetParameter, -1.f, 48000.f, false);
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) {
    // As the render entry does when the routing flag is up.
    engine.rebuildModulationRouting();
    engine.chunk();
    rendered.fetch_add(1, std::memory_order_acq_rel);
  }
  setter.join();
  engine.rebuildModulationRouting();
  engine.chunk();
  EXPECT_EQ(a->floatAt(0), 10.f);
  EXPECT_EQ(b->floatAt(0), 10.f);
  EXPECT_EQ(info->matrixSlots[0].target, nullptr);
}

}  // namespace
}  // namespace matrix_routing_concurrency_test_cpp
