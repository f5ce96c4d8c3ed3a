// Routing of the modulation-matrix slots: a slot with a continuous target joins the lists of
// the circuit that runs the target's module; the render entry rebuilds when the flag is set.
#include <gtest/gtest.h>

#include <vector>

#include "TestEngine.h"

namespace modulation_routing_test_cpp {
namespace {

namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

struct RoutingFixture : ::testing::Test {
  RoutingFixture() : engine(0, 0, 3) {
    engine.add(new TestModule(&engine, "S: Src", {}, 0, 2));
    target = engine.add(new TestModule(
        &engine, "G: G",
        {param("g", "Gain", k_float, -50, 50, 0), param("n", "Steps", k_int, 0, 4, 0)}));
    target->setIndexBase(3, false, false);
    engine.engage();
    info = engine.info();
  }
  void route(std::int32_t slot, float parameter) {
    AM_ParaMan* pm = engine.paraMan();
    pm->setParam(pm->coreIndex(pm->coreTable().matrixLocalIndex(slot, 0)), parameter, 44100.f,
                 false);
  }
  // The root circuit's apply list up to its end marker.
  std::vector<std::int32_t> applyList() const {
    const std::int32_t c = engine.root()->circuitIndex();
    const std::int32_t* list = info->matrixApplyLists + c * info->matrixSlotCount;
    std::vector<std::int32_t> out;
    for (std::int32_t k = 0; k < info->matrixSlotCount && list[k] >= 0; ++k) {
      out.push_back(list[k]);
      EXPECT_EQ(info->matrixRestoreLists[c * info->matrixSlotCount + k], list[k]);
    }
    return out;
  }
  TestEngine engine;
  TestModule* target = nullptr;
  AM_ProcessInfo* info = nullptr;
};

TEST_F(RoutingFixture, ContinuousTargetsJoinTheirCircuitsListsWithRangeAndStep) {
  ASSERT_GE(engine.root()->circuitIndex(), 0);
  route(0, float(engine.indexOf(target, 0)));
  route(2, float(engine.indexOf(target, 0)));
  route(1, float(engine.indexOf(target, 1)));  // integer: refused as a target, never routed
  engine.rebuildModulationRouting();
  EXPECT_FALSE(engine.takeModulationRoutingChanged());
  EXPECT_EQ(applyList(), (std::vector<std::int32_t>{0, 2}));
  const AM_MatrixSlot& slot = info->matrixSlots[2];
  EXPECT_EQ(slot.target, target->getParameterPointer(0));
  EXPECT_EQ(slot.lower, -50.f);
  EXPECT_EQ(slot.upper, 50.f);
  EXPECT_FLOAT_EQ(slot.scale, 1.f);

  // Taking a slot's target away removes it at the next rebuild; nothing is left over.
  route(0, -1.f);
  engine.rebuildModulationRouting();
  EXPECT_EQ(applyList(), (std::vector<std::int32_t>{2}));
}

TEST_F(RoutingFixture, TheRenderEntryRebuildsOnlyWhenFlagged) {
  std::vector<float> in(64, 0.f), left(64), right(64);
  info->blockFrames = 64;
  info->inputs[0] = info->inputs[1] = in.data();
  info->outputs[0] = left.data();
  info->outputs[1] = right.data();
  route(1, float(engine.indexOf(target, 0)));  // sets the flag
  engine.process();
  EXPECT_EQ(applyList(), (std::vector<std::int32_t>{1}));
  EXPECT_FALSE(engine.takeModulationRoutingChanged());

  // Lists changed behind the engine's back stay until the flag asks for a rebuild.
  const std::int32_t c = engine.root()->circuitIndex();
  info->matrixApplyLists[c * info->matrixSlotCount] = -1;
  engine.process();
  EXPECT_TRUE(applyList().empty());
  engine.setModulationRoutingChanged();
  engine.process();
  EXPECT_EQ(applyList(), (std::vector<std::int32_t>{1}));
  info->inputs[0] = info->inputs[1] = nullptr;
  info->outputs[0] = info->outputs[1] = nullptr;
}

}  // namespace

}  // namespace
}  // namespace modulation_routing_test_cpp
