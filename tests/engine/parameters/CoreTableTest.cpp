/*
 * Checks the core parameter table and the manager that serves its rows. A table constant is first
 * turned into a local row by fixedLocalIndex, and coreIndex turns that into the index used for
 * setting and reading values; targetLocalIndex and matrixLocalIndex do the first step for the XY
 * and matrix rows. The first tests look at a bare table, the later ones at an engine whose manager
 * links the rows to the render record, the meters, text buffers and matrix slots. Most of those
 * call engage before they use values, and modulation needs processed blocks to show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CoreParameterTable.h"
#include "AM_ParaMan.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace core_table_test_cpp {
namespace {

using Core = AM_CoreParameterTable;
using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

// One expected table row. The first field is a table constant, not a row number, and has to go
// through fixedLocalIndex before a record is fetched.
struct Expected {
  std::int32_t fixed;
  const char* shortName;
  const char* longName;
  std::uint32_t type;
  float minValue;
  float maxValue;
  float defaultValue;
  std::uint32_t flags;
};

}  // namespace

TEST(CoreTable, HasFortySevenRowsWithoutXYOrMatrix) {
  const Core table(0, 0, 0);
  // 45 fixed rows are listed, after the two usage rows: 47 in all.
  EXPECT_EQ(table.rowCount(), 47);
  // The two usage rows hold local rows 0 and 1, so the first fixed row is 2 and the last is 2 + 45
  // - 1 = 46.
  EXPECT_EQ(table.fixedLocalIndex(Core::kSBase), 2);
  EXPECT_EQ(table.fixedLocalIndex(Core::kMetaB), 46);
  EXPECT_STREQ(table.record(2).shortName, "SBase");
  EXPECT_STREQ(table.record(46).shortName, "MetaB");
  EXPECT_STREQ(table.record(0).shortName, "ModU1");
  EXPECT_EQ(table.record(0).valueType, k_meter);
  // Row 47 is one past the end: the table answers with an empty record marked by module id -1.
  EXPECT_EQ(table.record(47).moduleID, -1);
  EXPECT_STREQ(table.record(47).shortName, "");
  // An axis brings its own row and three rows for each target, so with 3 targets it takes 1 + 3 *
  // 3 = 10. A matrix slot takes 5, which makes 20 + 5 + 47 = 72.
  EXPECT_EQ(Core(2, 3, 1).rowCount(), 2 * 10 + 5 + 47);
}

TEST(CoreTable, FixedRowsMatchTheirDefinitions) {
  // These are the rows as the bare table defines them. The revision has the same minimum, maximum
  // and default, which leaves 12001 as its one value; an engine can still change limits such as
  // those of the channel layout.
  const Expected rows[] = {
      {Core::kSBase, "SBase", "SwingBase", k_int, 0, 23, 4, 0},
      {Core::kSwing, "Swing", "Swing", k_float, 0, 100, 0, 0x3},
      {Core::kSelMod, "SelMod", "SelectModule", k_int, 0, 1000, 0, 0x1000100},
      {Core::kPForm, "PForm", "PatchFormat", k_int, 0, 2, 1, 0x21000100},
      {Core::kPFile, "PFile", "PatchFileName", k_chunkText, 0, 64, 0, 0x8000080},
      {Core::kGFile, "GFile", "GUI FileName", k_chunkText, 0, 64, 0, 0x28008000},
      {Core::kGScale, "GScale", "GUI Scale", k_int, -3, 10, 0, 0x21008000},
      {Core::kChLay, "ChLay", "Channel Layout", k_int, 0, 8, 0, 0x1008000},
      {Core::kLevels, "Levels", "Levels", k_chunkArray, 0, 16, 1, 0x400},
      {Core::kRev, "Rev", "Revision", k_int, 12001, 12001, 12001, 0},
      {Core::kMidiC, "MidiC", "MIDI Learn Cmd", k_chunk, 0, 8, 1, 0x1001180},
      {Core::kInVU, "inVU", "input VU", k_meter, -100, 6, 0, 0},
      {Core::kMetaCat, "MetaCat", "MetaCatebories", k_chunkText, 0, 512, 0, 0x100},
      {Core::kAPI, "API", "Plugin API", k_int, 0, 0, 0, 0x100},
      {Core::kCtrlB, "CtrlB", "Control B", k_int, 0, 128, 11, 0x1008080},
      {Core::kMetaB, "MetaB", "MetaBank", k_chunkText, 0, 128, 0, 0x100},
  };
  const Core table(0, 0, 0);
  for (const auto& e : rows) {
    const ParameterInfo r = table.record(table.fixedLocalIndex(e.fixed));
    EXPECT_STREQ(r.shortName, e.shortName);
    EXPECT_STREQ(r.longName, e.longName);
    EXPECT_EQ(r.valueType, e.type) << e.shortName;
    EXPECT_EQ(r.minValue, e.minValue) << e.shortName;
    EXPECT_EQ(r.maxValue, e.maxValue) << e.shortName;
    EXPECT_EQ(r.defaultValue, e.defaultValue) << e.shortName;
    EXPECT_EQ(r.flags, e.flags) << e.shortName;
    EXPECT_STREQ(r.unitText, "");
    EXPECT_EQ(r.ParamID, table.fixedLocalIndex(e.fixed));
  }
}

TEST(CoreTable, XYAndMatrixRowsAreMadeFromTheirTemplates) {
  const Core table(4, 2, 2);
  // The axis rows come first and alternate X and Y, so row 3 is the Y axis of the second pair.
  const ParameterInfo axis = table.record(3);
  EXPECT_STREQ(axis.shortName, "Y_2");
  EXPECT_EQ(axis.flags, 0x7u);
  EXPECT_EQ(axis.valueType, k_meta);
  // Axis and target count from 0 here but from 1 in the names. Kind 0 is the target choice, 1 the
  // right or up scale, 2 the left or down scale: axis 2, target 0, kind 2 is "MR31", the left
  // scale of pair XY2.
  struct Row {
    std::int32_t axis, target, kind;
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float defaultValue;
  };
  const Row rows[] = {
      {0, 0, 0, "MT11", "XY1 TargetX1", k_target, -1},
      {1, 1, 0, "MT22", "XY1 TargetY2", k_target, -1},
      {0, 1, 1, "ML12", "XY1 Right2", k_float, 50},
      {1, 0, 1, "ML21", "XY1 Up1", k_float, 50},
      {2, 0, 2, "MR31", "XY2 Left1", k_float, -50},
      {3, 1, 2, "MR42", "XY2 Down2", k_float, -50},
  };
  for (const auto& row : rows) {
    const std::int32_t k = table.targetLocalIndex(row.axis, row.target, row.kind);
    // locate must undo targetLocalIndex: the row number alone has to give back the axis, target
    // and kind it was made from.
    const Core::Row where = table.locate(k);
    EXPECT_EQ(where.block, Core::Block::Target);
    EXPECT_EQ(where.axis, row.axis);
    EXPECT_EQ(where.target, row.target);
    EXPECT_EQ(where.kind, row.kind);
    const ParameterInfo r = table.record(k);
    EXPECT_STREQ(r.shortName, row.shortName);
    EXPECT_STREQ(r.longName, row.longName);
    EXPECT_EQ(r.valueType, row.type);
    EXPECT_EQ(r.defaultValue, row.defaultValue);
    EXPECT_EQ(r.localIndex, k);
  }
  // The arguments are slot and column, both from 0. Slot 1, column 1 is therefore the source row
  // of "Matrix2".
  const ParameterInfo source = table.record(table.matrixLocalIndex(1, 1));
  EXPECT_STREQ(source.shortName, "MMS2");
  EXPECT_STREQ(source.longName, "Matrix2 Source");
  EXPECT_STREQ(source.depthName, "MMD2");
  EXPECT_EQ(source.flags, 0x14u);
  const ParameterInfo via = table.record(table.matrixLocalIndex(0, 3));
  EXPECT_STREQ(via.depthName, "MMVD1");
  EXPECT_EQ(table.locate(table.matrixLocalIndex(1, 4)).block, Core::Block::Matrix);
  EXPECT_EQ(table.locate(table.fixedLocalIndex(0)).block, Core::Block::Fixed);
}

TEST(CoreTable, ChannelLayoutDependsOnHostAndBusWidth) {
  struct Case {
    const char* host;
    std::int32_t channels;
    float layoutMax, layoutDefault, surroundMax, surroundDefault;
  };
  // Four channels open the layout choice, and the host decides its default. With two channels the
  // maximum is 0, so 0 is the one value left.
  const Case cases[] = {
      {"Live", 4, 8, 2, 2, 1},
      {"Other", 4, 8, 0, 2, 1},
      {"Live", 2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TestEngine engine(0, 0, 0, c.host, c.channels);
    AM_ParaMan* pm = engine.paraMan();
    // getParameterInfo takes the local row directly, without the coreIndex step. The engine has
    // not been engaged, so the defaults are seen before set-up changes anything.
    const auto layout = pm->getParameterInfo(pm->coreTable().fixedLocalIndex(Core::kChLay));
    const auto surround = pm->getParameterInfo(pm->coreTable().fixedLocalIndex(Core::kSurrO));
    EXPECT_EQ(layout->maxValue, c.layoutMax) << c.host << c.channels;
    EXPECT_EQ(layout->defaultValue, c.layoutDefault) << c.host << c.channels;
    EXPECT_EQ(surround->maxValue, c.surroundMax);
    EXPECT_EQ(surround->defaultValue, c.surroundDefault);
  }
}

TEST(CoreTable, ValuesLiveWhereTheTableSays) {
  TestEngine engine(0, 0, 0, "Other", 4);
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const auto& table = pm->coreTable();
  auto index = [&](std::int32_t fixed) { return pm->coreIndex(table.fixedLocalIndex(fixed)); };
  // Start values and defaults after set-up.
  EXPECT_EQ(engine.info()->clockDivision, 4);
  EXPECT_EQ(engine.info()->swingRestart, 1);
  EXPECT_EQ(engine.info()->channelLayout, 2);  // 0 became 2 at set-up
  EXPECT_EQ(engine.info()->surroundOption, 1);
  EXPECT_STREQ(static_cast<char*>(pm->getValueLocation(index(Core::kPFile))), "initialize.qvp");
  EXPECT_EQ(pm->getParamValue(index(Core::kCtrlA), false), 2.f);
  EXPECT_EQ(pm->getParamValue(index(Core::kCtrlB), false), 11.f);
  EXPECT_EQ(pm->record(index(Core::kCtrlA))->maxValue, 119.f);
  // The revision can be read as a value although it has no storage location, so a null location
  // does not mean an unknown parameter.
  EXPECT_EQ(pm->getParamValue(index(Core::kRev), false), 12001.f);
  EXPECT_EQ(pm->getValueLocation(index(Core::kRev)), nullptr);
  EXPECT_EQ(pm->getValueLocation(index(Core::kLevels)), nullptr);
  // Values set through the manager land in the render record and the engine's meters.
  pm->setParam(index(Core::kSwing), 30.f, 44100.f, true);
  EXPECT_EQ(engine.info()->swing, 30.f);
  // An integer row stores a whole number: 7.4 arrives as 7.
  pm->setParam(index(Core::kSBase), 7.4f, 44100.f, false);
  EXPECT_EQ(engine.info()->clockDivision, 7);
  // The meter is written straight into the engine, and the manager reads it from there without a
  // setParam.
  engine.meters().outputPeak = -3.f;
  EXPECT_EQ(pm->getParamValue(index(Core::kOutPeak), false), -3.f);
  // The meta texts follow their buffers when those grow.
  const std::int32_t sizes[7] = {256, 1024, 512, 512, 512, 512, 4096};
  const char* before = pm->metaText(6);
  pm->resizeMetaTexts(sizes);
  // Resizing can move a text, so a location fetched earlier must not be kept; the row has to give
  // the current buffer.
  EXPECT_EQ(pm->getValueLocation(index(Core::kMetaA)), pm->metaText(0));
  EXPECT_EQ(pm->getValueLocation(index(Core::kMetaD)), pm->metaText(1));
  EXPECT_EQ(pm->metaText(6), before);  // the bank text is only made when missing
  const std::string author(127, 'a');
  pm->setParameterValueComplex(index(Core::kMetaA), author.c_str(), 0);
  EXPECT_EQ(std::strlen(pm->metaText(0)), 127u);
  const std::string tooLong(200, 'b');
  pm->setParameterValueComplex(index(Core::kMetaA), tooLong.c_str(),
                               0);  // beyond the row's maximum
  // The 200 characters would fit the 256-byte buffer, but the row's limit counts. The text is
  // refused whole, not cut, and the old one stays.
  EXPECT_EQ(std::string(pm->metaText(0)), author);
  pm->resetPresetName();
}

TEST(CoreTable, RevisionAcceptsOnlyItsOwnNumber) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  trx_test::LogCapture log;
  const std::int32_t rev = pm->coreIndex(pm->coreTable().fixedLocalIndex(Core::kRev));
  // The number of another revision is reported in the log and then dropped, so the parameter goes
  // on giving 12001.
  pm->setParam(rev, 11000.f, 44100.f, false);
  EXPECT_TRUE(log.contains("Preset for rev 11000 loaded into rev 12001, Revision"));
  EXPECT_EQ(pm->getParamValue(rev, false), 12001.f);
}

TEST(CoreTable, LevelsAreCodedInNibbles) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // One level for each interesting range: below zero gives code 0, a tiny positive level still
  // gives 1, 0.5 gives 8, and 3.0 is held at 15, the most a nibble can store.
  const float levels[4] = {-0.5f, 0.0005f, 0.5f, 3.0f};
  const std::uint8_t codes[4] = {0, 1, 8, 15};
  for (int i = 0; i < 4; ++i) {
    engine.meters().levels[0][i] = levels[i];
    engine.meters().levels[1][i] = levels[3 - i];
  }
  const auto* data = static_cast<const std::uint8_t*>(
      pm->getParameterData(pm->coreTable().fixedLocalIndex(Core::kLevels)));
  ASSERT_NE(data, nullptr);
  // The first meter goes into the high nibble and the second, filled in reverse, into the low one.
  // The four bytes are 0x0F, 0x18, 0x81 and 0xF0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data[i], std::uint8_t(codes[i] << 4 | codes[3 - i])) << i;
  // Fetching the data also sets this counter, so the read is not free of side effects.
  EXPECT_EQ(engine.meters().levelHoldCounter, 2000);
  trx_test::LogCapture log;
  // A row that offers no data block gives null and a log entry.
  EXPECT_EQ(pm->getParameterData(pm->coreTable().fixedLocalIndex(Core::kSwing)), nullptr);
  EXPECT_TRUE(log.contains("AM_ParaMan::getParameterData ( int id ) wrong id!!!"));
}

TEST(CoreTable, ComplexUpdatesQueueUpToThirtyTwo) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t update = pm->coreTable().fixedLocalIndex(Core::kUpdCplx);
  // Each fetch of this row takes one entry off the queue, so it must be called once per expected
  // value. An empty queue gives 0.
  auto pop = [&] { return *static_cast<std::int32_t*>(pm->getParameterData(update)); };
  // The same index queued twice is held once: the first pop gives 42, the next already 0.
  pm->queueComplexUpdate(42);
  pm->queueComplexUpdate(42);
  EXPECT_EQ(pop(), 42);
  EXPECT_EQ(pop(), 0);
  for (std::int32_t i = 1; i <= 32; ++i) pm->queueComplexUpdate(100 + i);
  pm->queueComplexUpdate(500);  // the 33rd replaces entry 0
  EXPECT_EQ(pop(), 500);
  // Value 101 was in entry 0 and is lost to 500; the entries after it are untouched.
  EXPECT_EQ(pop(), 102);
}

TEST(CoreTable, ValueNamesOfTheFixedRows) {
  TestEngine engine;
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  struct Case {
    std::int32_t fixed;
    std::int32_t count;
    std::int32_t probe;
    const char* name;
  };
  // The probe is a position in the list of names, mostly the last one. Swing is a float row
  // without names, so its count is 0 and the null name skips the probe.
  const Case cases[] = {
      {Core::kSBase, 24, 23, "8/1"},
      {Core::kPForm, 3, 2, "qvp extended"},
      {Core::kPComp, 2, 1, "active only"},
      {Core::kChLay, 8, 7, "stereo-surround"},
      {Core::kSurrO, 3, 2, "dry c + lfe"},
      {Core::kMidiL, 8, 7, "fineSelected"},
      {Core::kAPI, 1, 0, "VST3"},
      {Core::kArch, 1, 0, "Win x64"},
      {Core::kCtrlA, 120, 1, "CC 1 Mod Wheel"},
      {Core::kCtrlB, 120, 0, "None"},
      {Core::kSwing, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    ValueNameView names;
    EXPECT_EQ(
        pm->getParameterValueNames(pm->coreIndex(pm->coreTable().fixedLocalIndex(c.fixed)), names),
        c.count)
        << c.fixed;
    if (c.name) {
      EXPECT_STREQ(names.name(c.probe), c.name);
    }
  }
  // Another module's integer parameter answers with its own names.
  TestEngine other;
  auto* m = other.add(new TestModule(&other, "M: M", {param("r", "Rate", k_int, 0, 23, 0)}));
  // The parameter is marked as named before engage; its range of 0 to 23 then gives 24 names.
  m->setNamedParameter(0);
  other.engage();
  ValueNameView names;
  EXPECT_EQ(other.paraMan()->getParameterValueNames(other.indexOf(m, 0), names), 24);
}

TEST(CoreTable, AuHostsNameTheirApiShortly) {
  TestEngine engine;
  engine.setPluginAPI("macOS AU v2");
  // This manager is built after the API string was set, so it sees the new text whether it reads
  // it at construction or later.
  AM_ParaMan manager(&engine, 0, 0, 0);
  EXPECT_STREQ(manager.pluginApiName(), "AU");
}

TEST(CoreTable, XYAxesMoveTheirTargetsWithinRange) {
  TestEngine engine(2, 1, 0);
  auto* m =
      engine.add(new TestModule(&engine, "M: M", {param("cut", "Cutoff", k_float, 0, 100, 40)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const auto& table = pm->coreTable();
  const std::int32_t cutoff = engine.indexOf(m, 0);
  // A target row holds the index of the driven parameter, passed as a float like any other value.
  pm->setParam(pm->coreIndex(table.targetLocalIndex(0, 0, 0)), float(cutoff), 44100.f, true);
  EXPECT_EQ(pm->xyTarget(0, 0).parameter, cutoff);
  // The scales are now ranged by the target's range.
  EXPECT_EQ(pm->record(pm->coreIndex(table.targetLocalIndex(0, 0, 1)))->maxValue, 100.f);
  pm->setParam(pm->coreIndex(0), 50.f, 44100.f, true);  // axis X_1 half right, up scale 50 %
  // The axis takes effect when a block is processed. The offset is 50 * 50 * 0.01 = 25, which
  // lifts the cutoff from 40 to 65.
  engine.block();
  EXPECT_NEAR(m->floatAt(0), 40.f + 50.f * 50.f * 0.01f, 1e-4f);
  EXPECT_NEAR(pm->xyTarget(0, 0).offset, 25.f, 1e-4f);
  pm->setParam(pm->coreIndex(0), 100.f, 44100.f, true);
  pm->setParam(pm->coreIndex(table.targetLocalIndex(0, 0, 1)), 100.f, 44100.f, true);
  engine.block();
  EXPECT_EQ(m->floatAt(0), 100.f);  // 40 + 100 clamped to the maximum
  // An invalid target (a core row) is refused.
  pm->setParam(pm->coreIndex(table.targetLocalIndex(1, 0, 0)), 0.f, 44100.f, true);
  EXPECT_EQ(pm->xyTarget(1, 0).parameter, -1);
  // The stored value falls back to -1 as well, so the row and the target record agree that nothing
  // is assigned.
  EXPECT_EQ(pm->getParamValue(pm->coreIndex(table.targetLocalIndex(1, 0, 0)), false), -1.f);
  pm->clearXYAssignments();
  EXPECT_EQ(pm->xyTarget(0, 0).parameter, -1);
  // Clearing removes the assignment at once, but blocks have to run before the module sees its own
  // 40 again.
  engine.blocks(2);
  EXPECT_EQ(m->floatAt(0), 40.f);  // the target's own value again
}

TEST(CoreTable, MatrixRowsKeepTheirValuesInTheSlotRecords) {
  TestEngine engine(0, 0, 1);
  engine.add(new TestModule(&engine, "S: Src", {}, 0, 2));
  auto* grouped =
      engine.add(new TestModule(&engine, "G: G", {param("g", "Gain", k_float, 0, 1, 0)}));
  auto* loose =
      engine.add(new TestModule(&engine, "L: L", {param("l", "Level", k_float, 0, 1, 0)}));
  // Only this module is given an index base, which sets it apart from the loose one when both are
  // tried as matrix targets.
  grouped->setIndexBase(3, false, false);
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  const auto& table = pm->coreTable();
  AM_MatrixSlot& slot = engine.info()->matrixSlots[0];
  const std::int32_t source = pm->coreIndex(table.matrixLocalIndex(0, 1));
  EXPECT_EQ(pm->record(source)->maxValue, 2.f);  // every source but "none"
  pm->setParam(source, 2.f, 44100.f, false);
  EXPECT_EQ(slot.source, 2);
  pm->setParam(pm->coreIndex(table.matrixLocalIndex(0, 2)), 40.f, 44100.f, false);
  // With false as the last argument the depth ramps and is complete after kRampSteps blocks; the
  // swing set with true earlier could be read at once.
  engine.blocks(AM_ParaMan::kRampSteps);
  EXPECT_EQ(slot.depth, 40.f);

  // Called first to use up changes noted so far, so that the true result below stands for the
  // target write alone.
  engine.takeModulationRoutingChanged();
  const std::int32_t target = pm->coreIndex(table.matrixLocalIndex(0, 0));
  pm->setParam(target, float(engine.indexOf(grouped, 0)), 44100.f, false);
  // The setter only flags the change; the render path's rebuild points the slot at its target.
  EXPECT_EQ(slot.target, nullptr);
  ASSERT_TRUE(engine.takeModulationRoutingChanged());
  engine.rebuildModulationRouting();
  EXPECT_EQ(slot.target, grouped->getParameterPointer(0));
  // A module without a group cannot be a matrix target.
  pm->setParam(target, float(engine.indexOf(loose, 0)), 44100.f, false);
  // Even after a rebuild the slot stays without a target, and the refused choice reads back as -1
  // instead of the loose module's index.
  engine.rebuildModulationRouting();
  EXPECT_EQ(slot.target, nullptr);
  EXPECT_EQ(pm->getParamValue(target, false), -1.f);
}

}  // namespace
}  // namespace core_table_test_cpp
