/*
 * Checks ModMatrixSlots, a view of one matrix module whose slots are found through parameter names
 * such as "Dest1" and "Depth1". A MatrixEngine supplies two real matrices, two modules with
 * similar names and a filter as the target of routings. The tests write source and destination
 * values through the engine, then ask the views for slot counts, resets and assignments. Slots
 * count from 0 in the interface but from 1 in the parameter names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModMatrixSlots.h"
#include "TestEngine.h"

namespace mod_matrix_slots_test_cpp {
namespace {

using namespace trx_test;

namespace {

// A matrix module's parameters: "Source", "Via" and the seven fields of each slot listed.
std::vector<ParameterInfo> matrixParams(const std::vector<int>& slots) {
  // Source stands once per module and so applies to all its slots, while the seven fields repeat
  // with the slot number appended.
  std::vector<ParameterInfo> params = {param("Source", "Source", k_int, 0, 8, 0),
                                       param("Via", "Via", k_int, 0, 8, 0)};
  for (int s : slots) {
    for (const char* field : {"Dest", "Depth", "Curve", "Qntze", "Rect", "Slew", "SH"}) {
      const std::string name = field + std::to_string(s);
      // Depth gets a default other than 0, so a reset that wrote plain zeros would be noticed.
      const float defaultValue = std::string(field) == "Depth" ? 50.f : 0.f;
      // Dest stores the engine-wide index of its target, so the maximum must lie above that index.
      // The filter's cutoff follows the core parameters and 58 + 37 + 9 + 9 = 113 parameters of
      // the other modules.
      params.push_back(param(name.c_str(), name.c_str(), k_int, 0, 1000, defaultValue));
    }
  }
  return params;
}

// Keeps the short names in the order pushed, so both the number and the sequence of undo steps can
// be compared.
struct CountingUndo : AM_IParameterUndo {
  void pushParameterUndo(const ParameterInfo& record) override {
    names.push_back(record.shortName);
  }
  std::vector<std::string> names;
};

struct MatrixEngine {
  TestEngine engine;
  TestModule* mm2;
  TestModule* mm3;
  TestModule* target;
  MatrixEngine() {
    mm2 =
        engine.add(new TestModule(&engine, "MM2: Matrix", matrixParams({1, 2, 3, 4, 5, 6, 7, 8})));
    // Slot 5 is left out on purpose: the count has to stop at 4 even though the fields of slot 6
    // exist.
    mm3 = engine.add(new TestModule(&engine, "MM3: Matrix", matrixParams({1, 2, 3, 4, 6})));
    engine.add(new TestModule(&engine, "MMap1: Map", matrixParams({1})));
    engine.add(new TestModule(&engine, "MM2x: Matrix", matrixParams({1})));
    target = engine.add(
        new TestModule(&engine, "FLT: Filter", {param("Cut", "Cutoff", k_float, 0, 100, 50)}));
    engine.engage();
  }
  // ASSERT_NE needs a void function, and a failure leaves this helper, not the calling test.
  void set(TestModule* m, const std::string& shortName, float value) {
    const ParameterInfo* r = engine.findParameter(m->moduleIdText(), shortName.c_str());
    ASSERT_NE(r, nullptr) << shortName;
    engine.setParameterValue(r->ParamID, value, false);
  }
  float get(TestModule* m, const std::string& shortName) {
    const ParameterInfo* r = engine.findParameter(m->moduleIdText(), shortName.c_str());
    return engine.getParameterValue(r->ParamID, false);
  }
};

}  // namespace

TEST(ModMatrixSlots, RecognisesMatricesByNameAndCountsConsecutiveSlots) {
  MatrixEngine e;
  const ModMatrixSlots mm2(&e.engine, "MM2");
  EXPECT_TRUE(mm2.isValid());
  EXPECT_EQ(mm2.slotCount(), 8u);
  EXPECT_STREQ(mm2.moduleName(), "MM2");
  EXPECT_EQ(ModMatrixSlots(&e.engine, "MM3").slotCount(), 4u);  // "Dest5" is missing
  for (const char* name : {"MMap1", "MM2x", "FLT", "MM9"}) {
    const ModMatrixSlots other(&e.engine, name);
    EXPECT_FALSE(other.isValid()) << name;
    EXPECT_EQ(other.slotCount(), 0u);
    EXPECT_EQ(other.moduleName(), nullptr);
  }
  EXPECT_FALSE(ModMatrixSlots(&e.engine, nullptr).isValid());
  // Slot 11 lies beyond the eight slots, and slot index 2 gives "Qntze3". Fields run from 0 to 6,
  // so 7 is refused, as is slot 8, whose name would be "Dest9".
  EXPECT_EQ(mm2.fieldParameter(ModMatrixSlots::kSlew, 11), nullptr);
  EXPECT_STREQ(mm2.fieldParameter(ModMatrixSlots::kQntze, 2)->shortName, "Qntze3");
  EXPECT_EQ(mm2.fieldParameter(7, 0), nullptr);
  EXPECT_EQ(mm2.slotParameterName("Dest", 8), nullptr);
}

TEST(ModMatrixSlots, ResettingASlotPushesSevenUndoStepsAndRestoresDefaults) {
  MatrixEngine e;
  CountingUndo undo;
  ModMatrixSlots mm2(&e.engine, "MM2", &undo);
  e.set(e.mm2, "Dest2", 7);
  e.set(e.mm2, "Depth2", 90);
  e.set(e.mm2, "SH2", 1);
  // Slot index 1 is the group ending in "2". Three fields were changed, yet seven undo steps are
  // expected, because unchanged fields are pushed too, in an order that differs from that of the
  // parameters.
  mm2.resetSlot(1);
  EXPECT_EQ(undo.names, (std::vector<std::string>{"Dest2", "Depth2", "Qntze2", "Curve2", "Rect2",
                                                  "SH2", "Slew2"}));
  EXPECT_EQ(e.get(e.mm2, "Dest2"), 0.f);
  EXPECT_EQ(e.get(e.mm2, "Depth2"), 50.f);
  EXPECT_EQ(e.get(e.mm2, "SH2"), 0.f);
}

TEST(ModMatrixSlots, FindsTheSlotsThatRouteASourceOrReachATarget) {
  MatrixEngine e;
  const std::int32_t cutoff = e.engine.indexOf(e.target, 0);
  e.set(e.mm2, "Source", 3);
  e.set(e.mm2, "Dest1", float(cutoff));
  e.set(e.mm2, "Dest4", float(cutoff));
  e.set(e.mm3, "Source", 3);
  e.set(e.mm3, "Dest2", float(cutoff));
  // The invalid MMap1 entry in the middle has to be skipped without shifting the others. The
  // results point into this vector, so it must stay alive and unchanged while they are used.
  const std::vector<ModMatrixSlots> list = {ModMatrixSlots(&e.engine, "MM2"),
                                            ModMatrixSlots(&e.engine, "MMap1"),
                                            ModMatrixSlots(&e.engine, "MM3")};
  // MM2 has eight slots, but the six whose Dest is still 0 are not reported. Slots 0 and 3 of MM2
  // and slot 1 of MM3 remain.
  const auto fromSource = ModMatrixSlots::findAssignmentsFromSource(list, 3);
  ASSERT_EQ(fromSource.size(), 3u);
  EXPECT_EQ(fromSource[0].matrix, &list[0]);
  EXPECT_EQ(fromSource[0].slot, 0);
  EXPECT_EQ(fromSource[1].slot, 3);
  EXPECT_EQ(fromSource[2].matrix, &list[2]);
  EXPECT_EQ(fromSource[2].slot, 1);
  EXPECT_EQ(fromSource[0].target.ParamID, cutoff);
  EXPECT_STREQ(fromSource[0].targetModule.idText, "FLT");
  EXPECT_EQ(fromSource[0].source, 3);
  EXPECT_TRUE(ModMatrixSlots::findAssignmentsFromSource(list, 2).empty());

  // The search by target ignores which source is set, and each hit reports the source of its own
  // matrix: 3 for MM2, now 5 for MM3.
  e.set(e.mm3, "Source", 5);
  const auto toTarget = ModMatrixSlots::findAssignmentsToTarget(list, cutoff);
  ASSERT_EQ(toTarget.size(), 3u);
  EXPECT_EQ(toTarget[2].source, 5);
  EXPECT_EQ(toTarget[2].slot, 1);
  EXPECT_EQ(toTarget[0].source, 3);
}

}  // namespace
}  // namespace mod_matrix_slots_test_cpp
