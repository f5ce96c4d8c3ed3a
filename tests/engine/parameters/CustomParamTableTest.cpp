/*
 * Checks how CustomParamTable assigns automatable parameters to published slots, with and without
 * a text table in the support folder. The folder and its text must exist before
 * createCrossReference() runs, and the LogCapture is opened before that call so that it holds the
 * warnings. The resulting slots are compared with engine-wide parameter indexes. Two of the tests
 * go on to applyPublishedIds(), which carries slots and labels over into the parameter manager's
 * records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "AM_ParaMan.h"
#include "CustomParamTable.h"
#include "DataFolder.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace custom_param_table_test_cpp {
namespace {

using namespace trx_test;

namespace {

// Five automatable parameters in "PRE", then "Voices" (automatable index 5), "Glide" (6), a
// parameter that is not automatable and "Spread" (7).
struct PublishedEngine {
  TestEngine engine;
  TestModule* pre;
  TestModule* vcc;
  PublishedEngine() {
    std::vector<ParameterInfo> first;
    for (int i = 0; i < 5; ++i) {
      const std::string name = "a" + std::to_string(i);
      first.push_back(
          param(name.c_str(), ("Pre " + name).c_str(), k_float, 0, 1, 0, k_automatable));
    }
    pre = engine.add(new TestModule(&engine, "PRE: Pre", first));
    vcc = engine.add(
        new TestModule(&engine, "VCC: VoiceCircuit",
                       {param("Voices", "Voice Count", k_int, 1, 16, 4, k_automatable),
                        param("Glide", "Glide Time", k_float, 0, 1, 0, k_automatable),
                        param("Hold", "Hold", k_int, 0, 1, 0),
                        param("Spread", "Stereo Spread", k_float, 0, 1, 0, k_automatable)}));
    // The file name in writeTable() contains this same product name, so change the two together.
    std::strcpy(engine.getProcessDescription().productName, "Trommelux");
    engine.engage();
  }
  // Local indexes count Hold as well, so Spread is local 3 here although its automatable index is
  // 7.
  std::int32_t global(const TestModule* m, std::int32_t k) const { return engine.indexOf(m, k); }
};

void writeTable(const DataFolder& folder, const std::string& text) {
  std::ofstream(folder.support() / "com.Qorv.Trommelux.publicparams.txt") << text;
}

}  // namespace

TEST(CustomParamTable, WithoutAFileSlotsFollowTheDefaultOrder) {
  // With false there is no support folder to be found, as the expected log line reports. The
  // default order must result all the same.
  DataFolder folder(false);
  PublishedEngine e;
  LogCapture log;
  CustomParamTable table(&e.engine);
  table.createCrossReference(&e.engine);
  EXPECT_TRUE(log.contains(
      "Error(CustomParamTable::createCrossReference): Could not get App Support Dir."));
  ASSERT_EQ(table.count(), 8);
  EXPECT_EQ(table.movedCount(), 0);
  for (std::int32_t s = 0; s < 8; ++s)
    EXPECT_EQ(table.getInternalIDFromPublished(s), e.engine.paraMan()->publishedIdTable()[s]);
  EXPECT_STREQ(table.getLabel(5), "Voice Count");
  EXPECT_STREQ(table.entry(5)->slotText, "VCC:Voices");
  // Slot 8 is one past the end. The answer 0 is itself a valid parameter index, so the value alone
  // does not reveal the error; getLabel() signals it with a null pointer instead.
  EXPECT_EQ(table.getInternalIDFromPublished(8), 0);
  EXPECT_EQ(table.getLabel(-1), nullptr);
  EXPECT_TRUE(log.contains("CustomParamTable::getInternalIDFromPublished out of bounds!"));
}

TEST(CustomParamTable, FileMovesAParameterToTheFrontAndLabelsIt) {
  DataFolder folder;
  writeTable(folder, "0:VCC:Voices\"Polyphony\"\n");
  PublishedEngine e;
  LogCapture log;
  CustomParamTable table(&e.engine);
  table.createCrossReference(&e.engine);
  EXPECT_TRUE(log.contains("LOADING CUSTOM PARAMS"));
  EXPECT_EQ(table.getInternalIDFromPublished(0), e.global(e.vcc, 0));
  EXPECT_STREQ(table.getLabel(0), "Polyphony");
  // Voices took slot 0, so the five PRE parameters shift up by one: a0 goes from 0 to 1, a4 from 4
  // to 5. Glide and Spread lie behind the place Voices left and keep slots 6 and 7, which makes 1
  // + 5 = 6 moved entries.
  for (std::int32_t s = 1; s <= 5; ++s)
    EXPECT_EQ(table.getInternalIDFromPublished(s), e.global(e.pre, s - 1));
  EXPECT_EQ(table.getInternalIDFromPublished(6), e.global(e.vcc, 1));
  EXPECT_EQ(table.getInternalIDFromPublished(7), e.global(e.vcc, 3));
  EXPECT_EQ(table.movedCount(), 6);
  EXPECT_TRUE(log.contains("sorted 6 automatable parameters"));

  AM_ParaMan* pm = e.engine.paraMan();
  // After this call host index 0 reaches Voices, and the label from the file has replaced its long
  // name. Glide has no line in the file and keeps its own name.
  pm->applyPublishedIds(table);
  const ParameterInfo* first = e.engine.getParameterInfo(0, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ParamID, e.global(e.vcc, 0));
  EXPECT_EQ(first->publishedIndex, 0);
  EXPECT_STREQ(first->longName, "Polyphony");
  EXPECT_EQ(pm->record(e.global(e.pre, 0))->publishedIndex, 1);
  EXPECT_STREQ(pm->record(e.global(e.vcc, 1))->longName, "Glide Time");
}

TEST(CustomParamTable, BadLinesAreSkippedWithWarnings) {
  DataFolder folder;
  // Two lines take effect: a1 in slot 0 and Glide in slot 3, the latter despite the warning about
  // the jump from 0 to 3. The rest name a taken slot, a parameter that is not automatable, an
  // unknown parameter, one that already has a slot, no quoted label, and slot 9 of a table that
  // ends at 7.
  writeTable(folder,
             "0:PRE:a1\"\"\n"
             "3:VCC:Glide\"A label that is thirty chars\"\n"
             "3:VCC:Spread\"Again\"\n"
             "4:VCC:Hold\"Hold\"\n"
             "5:VCC:Nope\"x\"\n"
             "6:PRE:a1\"Twice\"\n"
             "7 no quotes here\n"
             "9:PRE:a2\"Out\"\n");
  PublishedEngine e;
  LogCapture log;
  CustomParamTable table(&e.engine);
  table.createCrossReference(&e.engine);
  EXPECT_TRUE(log.contains("Out Of order: Param 3 after 0"));
  EXPECT_TRUE(log.contains("double assignemnt to Param 3 - ignored"));
  EXPECT_TRUE(
      log.contains("non-automatable parameter VCC Hold can not be assigned automation slot"));
  EXPECT_TRUE(log.contains("parameter PRE a1 already has slot 0 - ignored"));
  EXPECT_EQ(table.getInternalIDFromPublished(0), e.global(e.pre, 1));
  EXPECT_EQ(table.getInternalIDFromPublished(3), e.global(e.vcc, 1));
  // Every slot holds a parameter, each parameter one slot.
  std::vector<std::int32_t> seen;
  // Rejected lines must not leave holes: the slots they asked for go to parameters that are still
  // unplaced.
  for (std::int32_t s = 0; s < table.count(); ++s) {
    const std::int32_t g = table.getInternalIDFromPublished(s);
    EXPECT_GE(g, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), g), 0);
    seen.push_back(g);
  }
  AM_ParaMan* pm = e.engine.paraMan();
  pm->applyPublishedIds(table);
  // A label of 28 characters is cut to 23 in the table and to 22 in the long name.
  EXPECT_STREQ(table.getLabel(3), "A label that is thirty ");
  EXPECT_STREQ(pm->record(e.global(e.vcc, 1))->longName, "A label that is thirty");
  // An empty label keeps the long name.
  EXPECT_STREQ(pm->record(e.global(e.pre, 1))->longName, "Pre a1");
}

}  // namespace
}  // namespace custom_param_table_test_cpp
