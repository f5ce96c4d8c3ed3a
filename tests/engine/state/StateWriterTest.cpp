/*
 * Drives the text state that AM_ParaMan produces, checking it line by line and, for chunk
 * parameters, through the binary block behind it. Most tests set parameters on a StateEngine or a
 * small TestEngine, take the state and compare module sections, single lines or exact byte
 * positions. Core parameters set beforehand select the variant being written: extended,
 * compressed, without instance values, or a preset of one module. Text and binary data are tied
 * together by record numbers, so the chunk tests unpack the block and look the numbers up again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AM_BinaryText.h"
#include "AM_ChunkRecords.h"
#include "AM_CoreParameterTable.h"
#include "AM_ParaMan.h"
#include "DataFolder.h"
#include "LogCapture.h"
#include "StateEngine.h"

namespace state_writer_test_cpp {
namespace {

using Core = AM_CoreParameterTable;
using trx_test::linesOf;
using trx_test::param;
using trx_test::StateEngine;
using trx_test::TestEngine;
using trx_test::TestModule;
using namespace trx_test;

namespace {

// The lines from "#cm=<module>" up to the next module line.
std::vector<std::string> moduleSection(const std::string& text, const std::string& module) {
  // The whole line must equal "#cm=" plus the name, so asking for "OSC1" does not match a line for
  // "OSC". A module that is absent gives an empty vector.
  const std::vector<std::string> lines = linesOf(text);
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.rfind("#cm=", 0) == 0) {
      // Any later module line ends the section. The last module has no such line after it, so its
      // section runs to the end of the text.
      if (inside) break;
      inside = line == "#cm=" + module;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

bool hasLine(const std::string& text, const std::string& line) {
  const auto lines = linesOf(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Adding 3 and clearing the two low bits gives the next multiple of 4: 13 becomes 16, and 16 stays
// 16.
std::size_t roundUp4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The binary block of a state, unpacked.
std::vector<std::uint8_t> binaryBlock(const std::string& state) {
  // An empty result stands both for a state without the "$$$$" marker and for a block that fails
  // to decode, so callers check the size or emptiness before using it.
  const std::size_t marker = state.find("$$$$");
  if (marker == std::string::npos) return {};
  // The decimal number right behind the marker is the unpacked size. stoi stops at the first
  // character that is not a digit, and the decoder is handed the same text with the number still
  // in front.
  const std::int32_t size = std::stoi(state.substr(marker + 4));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  const std::string rest = state.substr(marker + 4);
  if (!decodeBinaryText(block.data(), rest.c_str(), rest.size(), block.size())) return {};
  return block;
}

}  // namespace

TEST(StateWriter, WritesDirectivesSourcesAndOneLinePerStoredParameter) {
  StateEngine e;
  // The float nearest to 12.345 lies slightly above it, so two decimals give the 12.35 expected
  // below.
  e.set(e.env, kAtk, 12.345f);
  e.set(e.env, kMode, 3);
  e.set(e.env, kSrc, 2);
  e.set(e.env, kCnt, -7);
  // A target is set as the global index of another parameter, held in a float. The state spells it
  // out as module and parameter name, "OSC1:Pitch".
  e.set(e.env, kTgt, float(e.index(e.osc1, 0)));
  e.setText(e.env, kName, "Lead");
  const std::string text = e.takeText();
  const auto lines = linesOf(text);
  // Eleven lines cover the four opening directives, the four "#ms" lines that "#nm=4" announces,
  // and "#nv=2" with its two "#mv" lines.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 11);
  EXPECT_EQ(head,
            (std::vector<std::string>{"#AM=Trommelux", "#Vers=10002", "#Endian=little", "#nm=4",
                                      "#ms=none", "#ms=Lfo1", "#ms=ArpMod", "#ms=Control A",
                                      "#nv=2", "#mv=Lfo1", "#mv=Control A"}));
  // The core's stored rows come first; chunks are numbered in table order.
  const auto core = moduleSection(text, "PCore");
  // Element 0 is the "#cm=PCore" line itself, so the stored rows start at 1. The assertion stops
  // the test before the indexing below could run past the end.
  ASSERT_GE(core.size(), 4u);
  EXPECT_EQ(core[1], "SBase=4");
  EXPECT_EQ(core[2], "Swing=0.00");
  EXPECT_TRUE(hasLine(text, "PFold=0"));
  EXPECT_TRUE(hasLine(text, "PFile=1"));
  EXPECT_TRUE(hasLine(text, "Rev=12001"));
  // Internal rows, meters and transient rows never appear.
  for (const char* hidden : {"SelMod=", "PForm=", "Levels=", "CPU=", "MetaA=", "ModU1="})
    EXPECT_EQ(text.find(std::string("\n") + hidden), std::string::npos) << hidden;

  // For the chunk parameters Name and Data the number is a record number, not a value: "Lead"
  // itself is not in the line. Numbering runs on from the core's chunks, which is why ENV1 starts
  // at 4. Mode shows its value name in quotes, while Src stays a plain number.
  EXPECT_EQ(moduleSection(text, "ENV1"),
            (std::vector<std::string>{"#cm=ENV1", "Atk=12.35", "Mode='1/8'", "Src=2",
                                      "Tgt=OSC1:Pitch", "Name=4", "Data=5", "Inst=0", "Cnt=-7"}));
  EXPECT_EQ(moduleSection(text, "OSC2"),
            (std::vector<std::string>{"#cm=OSC2", "Pitch=0.00", "Wave=0"}));
  EXPECT_EQ(text.find("\r"), std::string::npos);
}

TEST(StateWriter, IntegersAreRoundedWhenSetSoTheLineHoldsTheValueInUse) {
  // Smoothed or not, an integer is made whole when it is set (half up: -2.5 becomes -2), by
  // every way in; its line then holds that value, not a rounding of its own.
  for (const std::uint32_t flags : {0u, k_smooth}) {
    TestEngine engine;
    auto* m = engine.add(
        new TestModule(&engine, "INT: Whole", {param("n", "N", k_int, -10, 10, 0, flags)}));
    engine.engage();
    AM_ParaMan* pm = engine.paraMan();
    const std::int32_t index = engine.indexOf(m, 0);
    struct Case {
      float set;
      const char* line;
    };
    // The expected results equal floor(x + 0.5): -2.5 gives floor(-2.0) = -2, -2.4 gives
    // floor(-1.9) = -2, and 2.5 gives 3.
    const Case cases[] = {{-2.5f, "n=-2"}, {2.5f, "n=3"},  {-2.4f, "n=-2"},
                          {1.5f, "n=2"},   {-0.5f, "n=0"}, {9.7f, "n=10"}};
    for (const Case& c : cases) {
      for (std::int32_t way = 0; way < 3; ++way) {
        if (way == 0) pm->setParam(index, c.set, 44100.f, false);
        if (way == 1) engine.setParameterValue(index, c.set, false);
        if (way == 2) engine.addMidiEvent(7, index, c.set, 0.f, 0);
        // Rendering comes before the state is taken, so that a value arriving through an event or
        // over a smoothing ramp has settled by then.
        engine.blocks(60);
        std::int32_t size = 0;
        const std::string text = pm->getState(size, 0, nullptr);
        EXPECT_TRUE(hasLine(text, c.line)) << flags << " " << c.set << " way " << way;
        // Skipping the two characters "n=" leaves the written number, which must agree with the
        // integer the module itself holds.
        EXPECT_EQ(std::to_string(m->intAt(0)), std::string(c.line + 2)) << c.set << " " << way;
        // No case expects 7, so a way in that did nothing would leave 7 behind and fail, instead
        // of passing on the result of the way before it.
        pm->setParam(index, 7.f, 44100.f, true);
      }
    }
  }
}

TEST(StateWriter, WritingTwiceGivesTheSameBytes) {
  StateEngine e;
  e.set(e.env, kAtk, 55.5f);
  e.setText(e.env, kName, "Pad");
  // The zeros in the middle make this data that cannot be measured as a C string; its length of 8
  // is passed explicitly.
  const std::uint8_t data[8] = {1, 2, 3, 4, 0, 0, 0, 9};
  e.pm->setParameterValueComplex(e.index(e.env, kData), data, 8);
  // The strings include the bytes behind the text, so the comparison covers the encoded chunks as
  // well as the parameter lines.
  const std::string first = e.takeState();
  const std::string second = e.takeState();
  EXPECT_EQ(first, second);
}

TEST(StateWriter, TargetsLocksAndInstanceValues) {
  StateEngine e;
  // An index of -1 means no target, and is written as "none:assigned" rather than as a number.
  e.set(e.env, kTgt, -1);
  e.pm->editableRecord(e.index(e.env, kAtk))->flags |= k_locked;
  std::string text = e.takeText();
  EXPECT_EQ(moduleSection(text, "ENV1")[1], "Atk=10.00");
  // The lock line directly follows the line of the parameter it locks, and names it with its
  // module.
  EXPECT_EQ(moduleSection(text, "ENV1")[2], "#lock=ENV1:Atk");
  EXPECT_TRUE(hasLine(text, "Tgt=none:assigned"));
  EXPECT_TRUE(hasLine(text, "Inst=0"));

  // "Do Not Save Instance" leaves per-instance values out.
  e.pm->setParam(e.coreIndex(Core::k0Instnc), 1, 44100.f, true);
  text = e.takeText();
  EXPECT_FALSE(hasLine(text, "Inst=0"));
  EXPECT_FALSE(hasLine(text, "GFile=2"));  // the editor's file name is per instance too
}

TEST(StateWriter, MetaBlockHoldsOnlyTheTextsThatAreSet) {
  StateEngine e;
  // rfind with start position 0 can match at the very beginning and nowhere else, so a result of 0
  // means the text starts with this string.
  EXPECT_EQ(e.takeText().rfind("#AM=", 0), 0u);  // nothing set: no block

  const auto setMeta = [&](std::int32_t row, const char* text) {
    // The extra 1 passes the terminator along as part of the stored text.
    e.pm->setParameterValueComplex(e.coreIndex(row), text, std::int32_t(std::strlen(text)) + 1);
  };
  setMeta(Core::kMetaCha, "Warm 'n' soft");
  EXPECT_EQ(e.takeText().rfind("/*@Meta\n\nCharacter:\n'Warm 'n' soft'\n\n*/\n\n#AM=", 0), 0u);

  setMeta(Core::kMetaA, "Jo's \"lab\"\\x");
  setMeta(Core::kMetaF, "it's");
  setMeta(Core::kMetaB, "Bank\tA");
  const std::string text = e.takeText();
  // The block has its own order, Bank, Author, Features, Character, whatever order the texts were
  // set in. Escaping differs by row: Author gets backslashes before quotes and backslashes, and
  // the tab in Bank becomes \t, while the apostrophes in Features and Character stay as they are.
  EXPECT_EQ(text.rfind("/*@Meta\n\nBank:\n'Bank\\tA'\n\nAuthor:\n'Jo\\'s \\\"lab\\\"\\\\x'\n\n"
                       "Features:\n'it's'\n\nCharacter:\n'Warm 'n' soft'\n\n*/\n\n#AM=",
                       0),
            0u)
      << text.substr(0, 200);

  // A module preset has no meta block.
  e.pm->setParam(e.coreIndex(Core::kSelMod), float(e.osc1->getModuleId()), 44100.f, true);
  // The texts set above are still stored; selecting a module is what removes the block, so the
  // state starts at "#AM=" again.
  EXPECT_EQ(e.takeText().rfind("#AM=", 0), 0u);
}

TEST(StateWriter, ACommentEndInAMetaTextNeitherEndsTheBlockNorLosesTheText) {
  StateEngine e;
  const char* description = "pads */ #cm=ENV1 Atk=99 */";
  e.pm->setParameterValueComplex(e.coreIndex(Core::kMetaD), description,
                                 std::int32_t(std::strlen(description)) + 1);
  const std::string text = e.takeText();
  const std::size_t end = text.find("*/");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.compare(end, 3, "*/\n"), 0) << text.substr(0, 200);  // only the block's own end
  // Searching backwards from the block's end finds no "#AM=", so the directives start after the
  // comment and not inside it.
  EXPECT_EQ(text.rfind("#AM=", end), std::string::npos);

  StateEngine back;
  back.readState(text, 0);
  EXPECT_STREQ(back.pm->metaText(1), description);
}

TEST(StateWriter, ExtendedFormatExplainsEveryLine) {
  StateEngine e;
  e.pm->setParam(e.coreIndex(Core::kPForm), 2, 44100.f, true);
  const std::string text = e.takeText();
  EXPECT_NE(text.find("#Endian=little\n\n/*\n\n\tModulator Reference Table\n\n*/\n\n#nm=4\n"),
            std::string::npos);
  // With tabs every 4 columns, the remarks for Atk, Src, Tgt and Name start at column 20: the 9
  // characters of "Atk=10.00" need three tabs, the 17 of "Tgt=none:assigned" just one. Mode has
  // four tabs after 10 characters and lands on 24.
  EXPECT_NE(text.find("\n/*\n\n\tEnv1\n\n*/\n\n#cm=ENV1\nAtk=10.00\t\t\t// Attack\n"
                      "Mode='1/4'\t\t\t\t// Mode=1/4\nSrc=0\t\t\t\t// Source=none\n"
                      "Tgt=none:assigned\t// Target\nName=4\t\t\t\t// binary data for Name\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(hasLine(text, "Cnt=0\t\t\t\t// Count"));
}

TEST(StateWriter, CompressedStatesLeaveInactiveModulesOut) {
  TestEngine engine;
  auto* idle = engine.add(new TestModule(&engine, "MOD1: Mod1",
                                         {param("Amt", "Amount", k_float, 0, 1, 0.5f)},
                                         AM_AudioObject::k_typeModSource, 1));
  engine.add(new TestModule(&engine, "AMP: Amp", {param("Gain", "Gain", k_float, 0, 1, 1)}));
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  std::int32_t size = 0;
  std::string text = pm->getState(size, 0, nullptr);
  EXPECT_TRUE(hasLine(text, "#cm=MOD1"));
  EXPECT_TRUE(hasLine(text, "Amt=0.50"));

  // The core constant is turned into a local index by the core table first, then into the global
  // index that setParam takes.
  pm->setParam(pm->coreIndex(pm->coreTable().fixedLocalIndex(Core::kPComp)), 1, 44100.f, true);
  text = pm->getState(size, 0, nullptr);
  EXPECT_FALSE(hasLine(text, "#cm=MOD1"));
  EXPECT_FALSE(hasLine(text, "Amt=0.50"));
  EXPECT_TRUE(hasLine(text, "Gain=1.00"));

  // Compression is still on here. Marking the module as always active is enough to bring its lines
  // back.
  idle->setAlwaysActive(true);
  text = pm->getState(size, 0, nullptr);
  EXPECT_TRUE(hasLine(text, "Amt=0.50"));
}

TEST(StateWriter, ModulePresetNamesTheKindOfModuleAndHoldsOnlyItsParameters) {
  StateEngine e;
  // The capture has to exist before getState runs, because the message about skipped modules is
  // logged while the state is written.
  LogCapture log;
  e.pm->setParam(e.coreIndex(Core::kSelMod), float(e.osc1->getModuleId()), 44100.f, true);
  std::int32_t size = 0;
  const char* state = e.pm->getState(size, 0, nullptr);
  // Building the string from a plain pointer stops at the first zero byte, so text.size() leaves
  // out the terminator and padding that size includes.
  const std::string text(state);
  // The heading is the kind "OSC" without the instance number, although OSC1 was selected.
  EXPECT_EQ(moduleSection(text, "OSC"),
            (std::vector<std::string>{"#cm=OSC", "Pitch=0.00", "Wave=0"}));
  EXPECT_EQ(text.find("#cm=ENV1"), std::string::npos);
  EXPECT_EQ(text.find("#cm=PCore"), std::string::npos);
  EXPECT_TRUE(log.contains("ENV1: Env1 not part of save"));
  // No chunks: the text, its terminator and zero bytes up to a multiple of 4.
  EXPECT_EQ(std::size_t(size), roundUp4(text.size() + 1));
  EXPECT_EQ(text.find("$$$$"), std::string::npos);
}

TEST(StateWriter, ChunkLinesAndRecordsAgreeInsideASelectedCircuit) {
  TestEngine engine;
  auto* circuit = engine.add(new TestModule(
      &engine, "CIR1: Circuit",
      {param("Mix", "Mix", k_float, 0, 1, 0), param("Lbl", "Label", k_chunkText, 0, 12, 0)},
      AM_AudioObject::k_typeCircuit));
  auto* sub = engine.add(new TestModule(&engine, "SUB: Sub",
                                        {param("Wav", "Wave", k_chunk, 0, 4, 0),
                                         param("Nil", "No data", k_chunk, 0, 4, 0)},
                                        0, 0, {1}),
                         circuit);
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  // The 8 bytes are the seven letters of "circuit" and their terminator.
  pm->setParameterValueComplex(engine.indexOf(circuit, 1), "circuit", 8);
  const std::uint8_t wave[4] = {7, 7, 7, 1};
  pm->setParameterValueComplex(engine.indexOf(sub, 0), wave, 4);
  // Selecting the circuit also brings in the module added beneath it, so the sub module's lines
  // and chunks belong to this preset.
  pm->setParam(pm->coreIndex(pm->coreTable().fixedLocalIndex(Core::kSelMod)),
               float(circuit->getModuleId()), 44100.f, true);
  LogCapture log;
  std::int32_t size = 0;
  const char* taken = pm->getState(size, 0, nullptr);
  // The string is built with the returned size to keep every byte; going through c_str() on the
  // next line then cuts it at the first zero.
  const std::string state(taken, std::size_t(size));
  const std::string text(state.c_str());
  EXPECT_TRUE(hasLine(text, "Lbl=0"));
  EXPECT_TRUE(hasLine(text, "#cm=SUB"));
  EXPECT_TRUE(hasLine(text, "Wav=1"));
  // Nil was given no data, yet it takes number 2 and gets a record, so the numbers in the text
  // stay in step with the records.
  EXPECT_TRUE(hasLine(text, "Nil=2"));
  EXPECT_TRUE(log.contains("dataPtr == NULL"));

  std::vector<std::uint8_t> block = binaryBlock(state);
  // The sum is 68 bytes. An exact match means that a missing or additional record shows up before
  // the lookups.
  ASSERT_EQ(block.size(), 12u + 16 + 4 + 16 + 4 + 16);
  std::int32_t chunkSize = 0;
  // Records are looked up by the numbers from the text: 0 for Lbl, 1 for Wav and 2 for Nil.
  const std::uint8_t* label =
      AM_ChunkRecords::find(block.data(), block.size(), 0, false, chunkSize);
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(label), "circuit");
  const std::uint8_t* waveRecord =
      AM_ChunkRecords::find(block.data(), block.size(), 1, false, chunkSize);
  ASSERT_NE(waveRecord, nullptr);
  EXPECT_EQ(std::memcmp(waveRecord, wave, 4), 0);
  EXPECT_NE(AM_ChunkRecords::find(block.data(), block.size(), 2, false, chunkSize), nullptr);
  // chunkSize was last written by the lookup of record 2, so this is the size of the record for
  // Nil: 4 bytes even without data.
  EXPECT_EQ(chunkSize, 4);
}

TEST(StateWriter, BinarySectionFollowsTheTextAfterItsPadding) {
  std::set<std::size_t> fillers;
  // The counts print as 1, 2 or 3 characters and the attacks as 5 or 6. The text length therefore
  // varies by 0 to 3, which reaches each remainder modulo 4.
  for (const float count : {1.f, 10.f, -10.f}) {
    for (const float attack : {10.f, 100.f}) {
      StateEngine e;
      e.set(e.env, kCnt, count);
      e.set(e.env, kAtk, attack);
      std::int32_t measured = 0;
      e.pm->createSetting(measureSettingLine, &measured);
      const std::string state = e.takeState();
      const std::size_t n = std::size_t(measured);
      // The text plus its terminator is padded to a multiple of 4. For n = 100 that gives d = 104
      // and three filler bytes; for n = 103 it gives d = 104 and none.
      const std::size_t d = roundUp4(n + 1);
      const std::size_t header = state.find("\n\n// Section for ugly compressed binary Data\n");
      // Terminator and filler bytes have become d - 1 - n empty lines.
      ASSERT_EQ(header, d - 1) << n;
      EXPECT_EQ(state.substr(n, d - 1 - n), std::string(d - 1 - n, '\n'));
      EXPECT_EQ(state[n - 1], '\n');
      fillers.insert(d - 1 - n);
      const std::size_t marker = state.find("// DON'T TOUCH THIS\n\n$$$$", header);
      ASSERT_NE(marker, std::string::npos);
      // Out size: the final terminator and one more zero byte.
      ASSERT_GE(state.size(), 2u);
      EXPECT_EQ(state[state.size() - 1], '\0');
      EXPECT_EQ(state[state.size() - 2], '\0');
      EXPECT_EQ(state[state.size() - 3], '\n');
      // The first zero byte is at size - 2, so the encoded binary data contains none and the whole
      // state can be handled as a C string.
      EXPECT_EQ(std::strlen(state.c_str()), state.size() - 2);
      EXPECT_FALSE(binaryBlock(state).empty());
    }
  }
  // Collecting the filler counts proves that the six combinations really met all four padding
  // cases.
  EXPECT_EQ(fillers, (std::set<std::size_t>{0, 1, 2, 3}));
}

TEST(StateWriter, FirstLineComesBeforeTheText) {
  StateEngine e;
  // A module preset of OSC1 has no chunks, so the plain C string holds the complete text and the
  // two states can be compared directly.
  e.pm->setParam(e.coreIndex(Core::kSelMod), float(e.osc1->getModuleId()), 44100.f, true);
  std::int32_t plainSize = 0;
  const std::string plain = e.pm->getState(plainSize, 0, nullptr);
  std::int32_t size = 0;
  const std::string withLine = e.pm->getState(size, 1, "#pgm=Init");
  EXPECT_EQ(withLine, "#pgm=Init\n" + plain);
  // The added 10 bytes are the 9 characters of "#pgm=Init" and the line end put after it; padding
  // is worked out on the combined length.
  EXPECT_EQ(std::size_t(size), roundUp4(plain.size() + 1 + 10));
}

TEST(StateWriter, NullLineProcedureWritesNothing) {
  StateEngine e;
  LogCapture log;
  // A missing line procedure is logged and the call returns, rather than being called through a
  // null pointer.
  e.pm->createSetting(nullptr, nullptr);
  EXPECT_TRUE(log.contains("AM_ParaMan::createSetting: inParamReportProc is NULL!"));
}

TEST(StateWriter, PrintBinaryStateDumpsTheReturnedBytes) {
  // Being declared first, the folder is set up before the engine exists and is destroyed after it.
  DataFolder folder;
  StateEngine e;
  e.engine.setPreferenceValue(AM_AudioMan::kAM_Override_PrintBinaryState, 1);
  LogCapture log;
  const std::string state = e.takeState();
  const std::filesystem::path dump = folder.support() / "Trommelux.10002.state.h";
  ASSERT_TRUE(std::filesystem::exists(dump));
  std::ifstream in(dump);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  // The size in the dump equals that of the returned state, trailing zeros included. The bytes are
  // written in decimal: 35, 65 and 77 are '#', 'A' and 'M'.
  EXPECT_EQ(text.rfind("int initStateSize = " + std::to_string(state.size()) +
                           ";\n\nchar init_state[] = {\n\n35,65,77,",
                       0),
            0u)
      << text.substr(0, 80);
  // The last row keeps its comma and line end. Six line ends are fixed, four in the opening and
  // two after the closing brace; each row adds one, with (size + 31) / 32 counting a partial row
  // as a whole: 33 bytes make 2 rows.
  EXPECT_EQ(text.substr(text.size() - 6), ",\n};\n\n");
  // 32 bytes per line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            std::ptrdiff_t(6 + (state.size() + 31) / 32));
  EXPECT_TRUE(log.contains("BINARY STATE"));
}

}  // namespace
}  // namespace state_writer_test_cpp
