// The records the oscillator block and its fronts publish, the value names and value locations,
// checked against the instrument's parameter tables; and what the parameter manager makes of
// the block's engine-source selectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OscTestEngine.h"

namespace osc_parameter_test_cpp {
namespace {

namespace {

using trx_test::OscFixture;

// Names the module a table row is checked against. kFilter2 stands apart from the rest: the
// product graph holds only a lane 0 filter, so the record test builds a lane 1 filter itself and
// module() has no case for it.
enum Front { kBlock, kOsc, kMulti, kFilter, kFilter2, kLag, kSeq };

// One expected record, found by its front and its local index, so the order of the rows carries no
// meaning. Unit text and module ID have no field here because the test expects the same values for
// every row.
struct Row {
  Front front;
  std::int32_t index;
  const char* shortName;
  const char* longName;
  std::uint32_t type;
  // Compared for exact equality, without a tolerance. That holds because the limits and defaults
  // in the table are whole numbers, which a float stores exactly.
  float min, max, def;
  // The whole word is compared, so one bit more or less in a module's record fails its row.
  std::uint32_t flags;
  // Not derived from the range: TMode runs 0 .. 4 with 4 names, Map3 has the range 0 .. 0 with 2
  // names, and FiltSat runs 0 .. 3 with none.
  std::int32_t names;     // value names published
  const char* firstName;  // the first of them (null: none or not checked)
};

// Short alias that keeps the text rows as narrow as the numeric ones.
constexpr std::uint32_t T = k_chunkText;

// Rows are checked one by one, so a parameter without a row goes unnoticed here; the published
// counts are pinned in the next test. The engine-source selectors, such as KeySrc, stand with
// range and default 0, as the module itself reports them. The sequencer's step values sit at 43 +
// 16 x snapshot + step, both from 0: V2_2 is 43 + 16 + 1 = 60, and V8_16 is 43 + 112 + 15 = 170.
const Row kRows[] = {
    // The block: 37 parameters.
    {kBlock, 0, "KeySrc", "key source", 0, 0, 0, 0, 0x20110, 0, nullptr},
    {kBlock, 1, "VtoS", "Vibrato Src", 0, 0, 0, 0, 0x800110, 0, nullptr},
    {kBlock, 2, "VtoD", "Vibrato", 1, 0, 100, 0, 0xf, 0, nullptr},
    {kBlock, 3, "VSrc", "VelocitySource", 0, 0, 0, 0, 0x30110, 0, nullptr},
    {kBlock, 4, "Qtz1", "Quantiser1", 1, 1, 50, 1, 0xf, 0, nullptr},
    {kBlock, 5, "Qtz1S", "Quantiser1Src", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 6, "OutSrc1", "OutputSource1", 0, 0, 74, 8, 0x4, 75, "none"},
    {kBlock, 7, "OutSrc2", "OutputSource2", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 8, "CVSrc1", "CVSource1", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 9, "CVSrc2", "CVSource2", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 10, "FiltLk", "FilterLink", 0, 0, 2, 0, 0x4, 3, "Cutoff"},
    {kBlock, 11, "FiltSat", "FilterSat", 0, 0, 3, 3, 0x20, 0, nullptr},
    {kBlock, 12, "Qly", "Quality", 0, 0, 0, 0, 0x20, 0, nullptr},
    {kBlock, 13, "InvSrc1", "InverterSource1", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 14, "InvSrc2", "InverterSource2", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 15, "RecSrc1", "RectifierSource1", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 16, "RecSrc2", "RectifierSource2", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 17, "FiltHP", "FilterHP", 0, 0, 2, 2, 0, 0, nullptr},
    {kBlock, 18, "FiltPr", "FilterPreShape", 0, 0, 1, 0, 0x80, 0, nullptr},
    {kBlock, 19, "FTTmp", "TempFilterTune", 1, 0, 100, 100, 0, 0, nullptr},
    {kBlock, 20, "SHSrc1", "Sample&Hold Src1", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 21, "SHTrg1", "Sample&Hold Trg1", 0, 0, 74, 0, 0, 75, "none"},
    {kBlock, 22, "WSeq", "WireSequence", T, 0, 2048, 0, 0x8000000, 0, nullptr},
    {kBlock, 23, "Map1", "TapTheMap1", 0, 0, 1, 0, 0x4, 2, "Cosine"},
    {kBlock, 24, "Map2", "TapTheMap2", 0, 0, 1, 0, 0x4, 2, "Cosine"},
    {kBlock, 25, "Map3", "TapTheMap3", 0, 0, 0, 0, 0, 2, "Cosine"},
    {kBlock, 26, "Map4", "TapTheMap4", 0, 0, 0, 0, 0, 2, "Cosine"},
    {kBlock, 27, "MM1Src", "ModMap1 source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 28, "MM2Src", "ModMap2 source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 29, "Rp1Src", "Ramp1 source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 30, "Rp2Src", "Ramp2 source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 31, "Out1B", "OutputSource1B", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 32, "Out2B", "OutputSource2B", 0, 0, 74, 0, 0x4, 75, "none"},
    {kBlock, 33, "RandSrc", "Random source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 34, "AltSrc", "Alternate source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 35, "StkSrc", "Stack source", 0, 0, 0, 0, 0x110, 0, nullptr},
    {kBlock, 36, "Cmap", "WireColorMap", T, 0, 2048, 0, 0x8000000, 0, nullptr},
    // An oscillator: the patch selectors report 0 .. 74.
    {kOsc, 0, "TMode", "TuneModus", 0, 0, 4, 0, 0, 4, "Semitone"},
    {kOsc, 1, "Tune", "Tune", 1, 0, 24, 0, 0xf, 0, nullptr},
    {kOsc, 2, "FineTy", "FineTuneType", 0, 0, 3, 0, 0, 3, "Cents"},
    {kOsc, 3, "Fine", "FineTune", 1, -50, 50, 0, 0xf, 0, nullptr},
    {kOsc, 4, "Phase", "Phase", 1, 0, 100, 0, 0xf, 0, nullptr},
    {kOsc, 5, "Reset", "PhaseReset", 0, 0, 2, 1, 0, 3, "random"},
    {kOsc, 6, "PMSrc", "PhaseModSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kOsc, 7, "PMDpt", "PhaseModDepth", 1, -100, 100, 0, 0xf, 0, nullptr},
    {kOsc, 8, "PMRes", "PhaseModRes", 0, 0, 6, 2, 0x4, 7, "PM fine"},
    {kOsc, 9, "FMSrc", "FreqModSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kOsc, 10, "FMDpt", "FreqModDepth", 1, -50, 50, 0, 0xf, 0, nullptr},
    {kOsc, 11, "FMRes", "FreqModRes", 0, 0, 2, 2, 0x4, 3, "Cents"},
    {kOsc, 12, "Vol", "Volume", 1, 0, 100, 50, 0xf, 0, nullptr},
    {kOsc, 13, "VMSc", "VolumeModSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kOsc, 14, "VMDpt", "VolumeModDepth", 1, -100, 100, 0, 0xf, 0, nullptr},
    {kOsc, 15, "PDWv1", "PDWave1", 0, 0, 7, 0, 0, 8, "Saw"},
    {kOsc, 16, "PDWv2", "PDWave2", 0, 0, 8, 0, 0, 9, "Same"},
    {kOsc, 17, "PDVal", "PDValue", 1, 0, 100, 0, 0xf, 0, nullptr},
    {kOsc, 18, "PDSrc", "PDModSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kOsc, 19, "PDDpt", "PDModDepth", 1, -100, 100, 0, 0xf, 0, nullptr},
    {kOsc, 20, "FType", "FractalType", 0, 0, 3, 0, 0, 4, "off"},
    {kOsc, 21, "FVal", "FractalValue", 1, 0, 5, 0, 0xf, 0, nullptr},
    {kOsc, 22, "FSrc", "FractalModSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kOsc, 23, "FDpt", "FractalModDepth", 1, -5, 5, 0, 0xf, 0, nullptr},
    {kOsc, 24, "Label", "Label", T, 0, 32, 0, 0x8000000, 0, nullptr},
    // A multiple.
    {kMulti, 0, "In1A", "Input1", 0, 0, 74, 0, 0, 75, "none"},
    {kMulti, 1, "In1B", "Input2", 0, 0, 74, 0, 0, 75, "none"},
    {kMulti, 2, "InRM", "InputRM", 0, 0, 74, 0, 0, 75, "none"},
    {kMulti, 3, "In2A", "Input3", 0, 0, 74, 0, 0, 75, "none"},
    {kMulti, 4, "In2B", "Input4", 0, 0, 74, 0, 0, 75, "none"},
    {kMulti, 5, "Gain12", "Gain12", 1, 0, 100, 100, 0xf, 0, nullptr},
    {kMulti, 6, "Gain34", "Gain34", 1, 0, 100, 100, 0xf, 0, nullptr},
    {kMulti, 7, "Label", "Label", T, 0, 32, 0, 0x8000000, 0, nullptr},
    // The filter front of lane 0, and what lane 1 changes.
    {kFilter, 0, "FMSrc", "Input", 0, 0, 74, 0, 0x4, 75, "none"},
    {kFilter, 1, "FBSrc", "InputB", 0, 0, 74, 0, 0x4, 75, "none"},
    {kFilter, 2, "FMDpt", "InputGain", 1, -48, 48, 0, 0xf, 0, nullptr},
    {kFilter, 3, "Cutoff", "Cutoff", 1, 0, 150, 150, 0xf, 0, nullptr},
    {kFilter, 4, "FMSrc1", "FreqModSrc1", 0, 0, 74, 0, 0x4, 75, "none"},
    {kFilter, 5, "FMDpt1", "FreqModDepth1", 1, -150, 150, 0, 0xf, 0, nullptr},
    {kFilter, 6, "FMSrc2", "FreqModSrc2", 0, 0, 74, 0, 0x4, 75, "none"},
    {kFilter, 7, "FMDpt2", "FreqModDepth2", 1, -150, 150, 0, 0xf, 0, nullptr},
    {kFilter, 8, "KeyFol", "KeyFollow", 1, 0, 100, 0, 0xf, 0, nullptr},
    {kFilter, 9, "Res", "Resonance", 1, 0, 100, 0, 0xf, 0, nullptr},
    {kFilter, 10, "ResSrc", "ResCVSrc", 0, 0, 74, 0, 0x4, 75, "none"},
    {kFilter, 11, "DCBlk", "DCBlock", 0, 0, 1, 0, 0x4, 0, nullptr},
    {kFilter, 12, "Label", "Label", T, 0, 32, 0, 0x8000000, 0, nullptr},
    {kFilter, 13, "ResDpt", "ResModDepth", 1, -100, 100, 0, 0xf, 0, nullptr},
    {kFilter2, 3, "Cutoff", "Cutoff", 1, -150, 150, 0, 0xf, 0, nullptr},
    // The lag publishes four; its label record exists but is never registered.
    {kLag, 0, "Input", "Input", 0, 0, 74, 0, 0x4, 75, "none"},
    {kLag, 1, "Input2", "Input2", 0, 0, 74, 0, 0x4, 75, "none"},
    {kLag, 2, "Attack", "Attack", 1, 0, 10, 0, 0xf, 0, nullptr},
    {kLag, 3, "Release", "Release", 1, 0, 10, 0, 0xf, 0, nullptr},
    {kLag, 4, "Label", "Label", T, 0, 32, 0, 0x8000000, 0, nullptr},
    // The sequencer: its settings, then samples of the three generated families.
    {kSeq, 0, "Time", "Time", 0, 0, 2, 0, 0x4, 3, "1/16"},
    {kSeq, 1, "Div", "Divide", 1, 1, 16, 1, 0x7, 0, nullptr},
    {kSeq, 2, "gate", "Gate/Trigger", 0, 0, 2, 2, 0x4, 3, "free"},
    {kSeq, 3, "Mul1", "Multiply1", 0, 1, 16, 1, 0x4, 0, nullptr},
    {kSeq, 6, "Mul4", "Multiply4", 0, 1, 16, 1, 0x4, 0, nullptr},
    {kSeq, 7, "SnMo", "Snapshot Morph", 1, 0, 8, 0, 0x207, 0, nullptr},
    {kSeq, 8, "SnMS", "Mod: Snapshot S", 0, 0, 74, 0, 0x4, 75, "none"},
    {kSeq, 9, "SnMD", "Mod: Snapshot D", 1, -8, 8, 0, 0x7, 0, nullptr},
    {kSeq, 10, "SnpM", "Snapshot Meter", 3, 0, 8, 0, 0, 0, nullptr},
    {kSeq, 11, "SVM1", "SVM1", 3, -1, 1, 0, 0, 0, nullptr},
    {kSeq, 26, "SVM16", "SVM16", 3, -1, 1, 0, 0, 0, nullptr},
    {kSeq, 27, "SRL1", "SRL1", 3, 0, 1, 0, 0, 0, nullptr},
    {kSeq, 42, "SRL16", "SRL16", 3, 0, 1, 0, 0, 0, nullptr},
    {kSeq, 43, "V1_1", "V1_1", 1, -100, 100, 0, 0, 0, nullptr},
    {kSeq, 60, "V2_2", "V2_2", 1, -100, 100, 0, 0, 0, nullptr},
    {kSeq, 170, "V8_16", "V8_16", 1, -100, 100, 0, 0, 0, nullptr},
};

// Maps a front to the product's own instance. The caller must handle kFilter2 before calling,
// since it ends in the default case and the result is used without a null check.
AM_AudioObject* module(trx_test::OscProduct& e, Front front) {
  switch (front) {
    case kBlock:
      return e.block;
    case kOsc:
      // The second oscillator, like the second multiple below, is the one built with index 1, so
      // these rows check the records away from index 0. The next test counts the parameters of the
      // first ones.
      return e.osc2;
    case kMulti:
      return e.multi2;
    case kFilter:
      return e.filter;
    case kLag:
      return e.lag;
    case kSeq:
      return e.sequencer;
    default:
      return nullptr;
  }
}

// Asks each module directly for its record, its value names and its value location, and compares
// them with the row. A new parameter needs a row above and a new count in the test below.
TEST(OscParameters, RecordsValueNamesAndLocationsFollowTheTables) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  // Built beside the graph and never added to the block; only its record, names and value location
  // are asked for. It is declared after the fixture, so it is destroyed before the engine and the
  // block it was given.
  Vendrak_Filter<Vendrak_OscParams> lane1(&e, "Filt2: Filter2", e.block, 1);
  for (const Row& row : kRows) {
    // The lane 1 filter is chosen here because module() returns null for it.
    AM_AudioObject* m = row.front == kFilter2 ? &lane1 : module(e, row.front);
    // All rows share the same assertions, so a failure could not be told apart without the
    // module's name and the index.
    SCOPED_TRACE(std::string(m->getName()) + " #" + std::to_string(row.index));
    const std::optional<ParameterInfo> r = m->getParameterInfo(row.index);
    // Must be fatal: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(r.has_value());
    EXPECT_STREQ(r->shortName, row.shortName);
    EXPECT_STREQ(r->longName, row.longName);
    EXPECT_EQ(r->valueType, row.type);
    EXPECT_EQ(r->minValue, row.min);
    EXPECT_EQ(r->maxValue, row.max);
    EXPECT_EQ(r->defaultValue, row.def);
    EXPECT_EQ(r->flags, row.flags);
    // No row publishes a unit, not even percent or semitone values, and the module ID is still -1
    // in the record a module hands out itself.
    EXPECT_STREQ(r->unitText, "");
    EXPECT_EQ(r->moduleID, -1);
    ValueNameView names;
    // The view is new for each row, so names left from an earlier row cannot satisfy the check
    // below.
    EXPECT_EQ(m->getValueNames(row.index, names), row.names);
    if (row.firstName) {
      // Read only where the row gives a name, since a view with no names has no entry 0.
      EXPECT_STREQ(names.name(0), row.firstName);
    }
    // Every published parameter has a value location (the lag's label is not published).
    if (row.index < m->ownParameterCount()) {
      // The lag shows the limit: it publishes 4, so its rows 0 .. 3 are checked and its row 4 is
      // skipped.
      EXPECT_NE(m->getParameterPointer(row.index), nullptr);
    }
  }
}

// Complements the row table, which cannot notice an extra parameter or a wrong name in the middle
// of a list. One view is reused throughout, so each name check depends on the getValueNames call
// just before it.
TEST(OscParameters, PublishedCountsAndNameListsMatchTheInstrument) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  EXPECT_EQ(e.block->ownParameterCount(), 37);
  EXPECT_EQ(e.osc1->ownParameterCount(), 25);
  EXPECT_EQ(e.multi1->ownParameterCount(), 8);
  EXPECT_EQ(e.filter->ownParameterCount(), 14);
  // One less than the lag's five records in the table, because its label is left out.
  EXPECT_EQ(e.lag->ownParameterCount(), 4);
  // 43 parameters before the step values, then 8 snapshots of 16 steps: 43 + 128 = 171.
  EXPECT_EQ(e.sequencer->ownParameterCount(), 171);

  // The patch-source list: 75 published names, "n/a" once among them, "StackIndex" last.
  ValueNameView names;
  // Fatal on a mismatch, because the loop and the checks below read entries up to 74.
  ASSERT_EQ(e.block->getValueNames(Vendrak_Osc::kOutSrc1, names), 75);
  std::int32_t notAvailable = 0;
  // Each comparison adds 1 when the name equals "n/a" and 0 otherwise.
  for (std::int32_t k = 0; k < 75; ++k) notAvailable += std::strcmp(names.name(k), "n/a") == 0;
  EXPECT_EQ(notAvailable, 1);
  // Together with the count of one, this proves that entry 71 is the only unavailable source.
  // Patches select a source by its number, so a shifted entry would change what they play.
  EXPECT_STREQ(names.name(71), "n/a");
  EXPECT_STREQ(names.name(74), "StackIndex");
  EXPECT_STREQ(names.name(55), "S&H1");
  EXPECT_EQ(e.block->getProxyParameterCount(), 75);

  // Named lists that publish fewer names than they hold, and the second wave list.
  EXPECT_EQ(e.osc1->getValueNames(Vendrak_ModOsc::kTMode, names), 4);
  EXPECT_STREQ(names.name(3), "Hertz");
  // One name more than the first wave list, which has 8: this one begins with "Same", so its last
  // entry is 8.
  EXPECT_EQ(e.osc1->getValueNames(Vendrak_ModOsc::kPDWv2, names), 9);
  EXPECT_STREQ(names.name(8), "Res III");
  EXPECT_EQ(e.block->getValueNames(Vendrak_Osc::kMap2, names), 2);
  EXPECT_STREQ(names.name(1), "TapMap1");

  // Module names and labels.
  EXPECT_STREQ(e.block->getName(), "PhsIV: Trommelux");
  // Labels count from 1 while the modules are built with an index from 0: index 1 gives "OSC 2",
  // and the filter's index 0 gives "Filter 1".
  EXPECT_STREQ(e.osc2->label(), "OSC 2");
  EXPECT_STREQ(e.multi2->label(), "Multiple 2");
  EXPECT_STREQ(e.filter->label(), "Filter 1");
  EXPECT_STREQ(e.lag->label(), "Lag 1");
  EXPECT_STREQ(e.sequencer->label(), "Sequencer 1");
  ModSourceName cv;
  // Sources are also numbered from 0, so source 1 carries the name "CV2".
  e.block->getModSourceInfo(1, cv);
  EXPECT_STREQ(cv.text, "CV2");
  EXPECT_EQ(cv.flags, 3u);
  EXPECT_EQ(cv.laneCount, 1);
}

// Reads the selectors through the engine instead of the module. The module's records give 0 for
// default and maximum; here the values must point at real sources of the voice circuit.
TEST(OscParameters, EngineSourceSelectorsDefaultToTheVoiceSources) {
  OscFixture f;
  f.start(48000.f);
  trx_test::OscProduct& e = *f.engine;
  // Selectors hold engine-wide source numbers, so the circuit's own constants have to be offset by
  // its first source.
  const std::int32_t first = e.voices->firstModSource();
  const auto value = [&](std::int32_t k) {
    // The engine counts parameters over all modules; indexOf adds the block's base to the local
    // index.
    return e.getParameterValue(e.indexOf(e.block, k), false);
  };
  EXPECT_EQ(value(Vendrak_Osc::kKeySrc), float(first + AM_VoiceCircuit::kKeyFollowSource));
  EXPECT_EQ(value(Vendrak_Osc::kVSrc), float(first + AM_VoiceCircuit::kVelocitySource));
  // The block's own sources follow the voice circuit's: a selector reaches only those before.
  const ParameterInfo* key = e.findParameter("PhsIV", "KeySrc");
  // Fatal, because the pointer is dereferenced on the next line.
  ASSERT_NE(key, nullptr);
  // The maximum is inclusive, hence the minus one: if the block's sources began at 20, the
  // selector would end at 19 and could not reach the block's own outputs.
  EXPECT_EQ(key->maxValue, float(e.block->firstModSource() - 1));
}

// The last constructor argument turns the filter's two frequency modulation selectors from patch
// sources into engine sources, which changes their published records.
TEST(OscParameters, FilterWithEngineSourceInputsSelectsEngineSources) {
  OscFixture f;
  f.start(48000.f);
  // Lane 0, like the product's own filter, so the differences from the kFilter rows come from the
  // last argument alone. It is not added to the block.
  Vendrak_Filter<Vendrak_OscParams> filter(f.engine.get(), "Filt3: Filter3", f.engine->block, 0,
                                           true);
  // Local indices of FMSrc1 and FMSrc2, the same numbers as in the kFilter rows.
  for (const std::int32_t k : {4, 6}) {
    const auto r = filter.getParameterInfo(k);
    ASSERT_TRUE(r.has_value());
    // The patch version of these selectors has 0x4; the engine version adds 0x10.
    EXPECT_EQ(r->flags, 0x14u);
    // The patch version ends at 74. Here the range stays 0, as in the block's own engine-source
    // rows.
    EXPECT_EQ(r->maxValue, 0.f);
    ValueNameView names;
    // The 75 patch-source names must not appear, because the selector no longer counts in patch
    // sources.
    EXPECT_EQ(filter.getValueNames(k, names), 0);
  }
  ValueNameView names;
  // An index below the first parameter must yield no names, not a read in front of the table.
  EXPECT_EQ(filter.getValueNames(-1, names), 0);
}

}  // namespace

}  // namespace
}  // namespace osc_parameter_test_cpp
