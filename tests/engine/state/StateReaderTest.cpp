/*
 * Checks how an engine's parameter manager turns a state text back into parameter values, chunks,
 * meta texts and lock marks. A test writes such a text by hand or takes it from an engine with
 * takeState, reads it with mode 0 for a preset or 1 for a project, and compares what the engine
 * then holds. Engines are built inside the tests, so no values carry over from one test to the
 * next. Values are usually moved off their defaults first, which tells "kept", "sent to its
 * default" and "read" apart. A LogCapture has to exist before the reading whose messages it
 * checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_ChunkRecords.h"
#include "AM_CoreParameterTable.h"
#include "AM_Object.h"
#include "AM_ParaMan.h"
#include "LogCapture.h"
#include "ParamKeyWords.h"
#include "PresetAdapter.h"
#include "StateEngine.h"

namespace state_reader_test_cpp {
namespace {

using Core = AM_CoreParameterTable;
using namespace trx_test;

namespace {

// Hears the "state read" messages of an engine.
class StateReadListener : public AM_Object {
 public:
  // Handing over the host is all that connects the listener, so it must be built before the state
  // is read.
  explicit StateReadListener(AM_ObjectHost* host) { setHost(host); }
  void receive(AM_Object*, std::int32_t code, std::int32_t argument, void* data) override {
    // Other message codes are dropped, so the size of the lists is the number of state-read
    // messages.
    if (code != AM_ParaMan::kMessageStateRead) return;
    arguments.push_back(argument);
    // One entry is added even without data, as -1, so that modes[i] and arguments[i] belong to the
    // same message.
    modes.push_back(data ? *static_cast<std::int32_t*>(data) : -1);
  }
  std::vector<std::int32_t> arguments;
  std::vector<std::int32_t> modes;
};

// An adapter that records its calls and renames "Att" to "Atk".
class RecordingAdapter : public PresetAdapter {
 public:
  // The name given to the base class is what the "#AM=" line of a text has to carry for this
  // adapter to be picked.
  explicit RecordingAdapter(bool defaults) : PresetAdapter("Vendrak"), mDefaults(defaults) {}
  bool mapsModuleNames(const char* module) override {
    calls += std::string("module ") + module + ";";
    // Only ENV1 is mapped. Parameter names under other modules are then not passed to
    // mapParameterName, which is why "Pitch" is missing from the expected calls.
    return std::strcmp(module, "ENV1") == 0;
  }
  const char* mapParameterName(const char* name) override {
    calls += std::string("name ") + name + ";";
    // The result is either a literal or the pointer passed in, so the adapter keeps no buffer of
    // its own.
    return std::strcmp(name, "Att") == 0 ? "Atk" : name;
  }
  void finish() override { calls += "finish;"; }
  // Not recorded in calls, so the expected string says nothing about how often or when this is
  // asked.
  bool usesDefaults() override { return mDefaults; }
  void begin() override { calls += "begin;"; }
  void setVersion(std::int32_t version) override {
    calls += "version " + std::to_string(version) + ";";
  }
  // One string with a semicolon after each call, so a single comparison checks the calls, their
  // arguments and their order.
  std::string calls;

 private:
  bool mDefaults;
};

// Two complete lines, so a body can be appended directly. Line numbers expected in log messages
// count these two as well.
constexpr const char* kHead = "#AM=Trommelux\n#Vers=10002\n";

}  // namespace

// The values differ from the defaults and cover plain numbers, a target, a text, raw bytes and
// meta texts. Writing the state again from the second engine catches losses that the single
// comparisons would miss.
TEST(StateReader, WholeTableRoundTripsAndWritesTheSameTextAgain) {
  StateEngine a;
  a.set(a.env, kAtk, 33.25f);
  a.set(a.env, kMode, 13);
  a.set(a.env, kSrc, 3);
  // A target's value is the engine-wide index of another parameter, here the second one of osc2,
  // stored as a float.
  a.set(a.env, kTgt, float(a.index(a.osc2, 1)));
  a.set(a.env, kCnt, -9);
  a.set(a.osc1, 0, -12.5f);
  a.set(a.osc2, 1, 2);
  a.setText(a.env, kName, "Bright Lead");
  // The zeros in the middle matter: a copy that stopped at a zero byte would lose 0xBE and 0xEF.
  const std::uint8_t data[8] = {0xDE, 0xAD, 0, 0, 0, 0, 0xBE, 0xEF};
  a.pm->setParameterValueComplex(a.index(a.env, kData), data, 8);
  // The sizes given for texts include the terminator: "Lead.qvp" has 8 characters and is passed
  // with 9.
  a.pm->setParameterValueComplex(a.coreIndex(Core::kPFile), "Lead.qvp", 9);
  a.pm->setParameterValueComplex(a.coreIndex(Core::kMetaA), "Jo's", 5);
  // Double quotes and a backslash must survive being written into the text and read back. The 11
  // characters and the terminator make 12.
  a.pm->setParameterValueComplex(a.coreIndex(Core::kMetaD), "Line \"one\"\\", 12);
  a.pm->setParameterValueComplex(a.coreIndex(Core::kMetaCat), "Lead", 5);
  const std::string state = a.takeState();

  StateEngine b;
  b.readState(state, 0);
  for (std::int32_t i = 0; i < a.pm->parameterCount(); ++i) {
    const ParameterInfo* r = a.pm->record(i);
    // Chunks have no number to compare here; their contents are checked one by one below.
    if (valueKind(r->valueType) == k_chunk || r->valueType == k_meter) continue;
    EXPECT_EQ(b.pm->getParamValue(i, false), a.pm->getParamValue(i, false)) << r->longName;
  }
  EXPECT_EQ(b.text(b.env, kName), "Bright Lead");
  EXPECT_EQ(std::memcmp(b.engine.getParameterValueComplex(b.index(b.env, kData)), data, 8), 0);
  EXPECT_STREQ(
      static_cast<const char*>(b.engine.getParameterValueComplex(b.coreIndex(Core::kPFile))),
      "Lead.qvp");
  EXPECT_STREQ(b.pm->metaText(0), "Jo's");
  EXPECT_STREQ(b.pm->metaText(1), "Line \"one\"\\");
  EXPECT_STREQ(b.pm->metaText(3), "Lead");
  EXPECT_EQ(b.takeState(), state);
}

TEST(StateReader, FirstModuleLineSendsEverythingUnmentionedToItsDefault) {
  StateEngine e;
  e.set(e.env, kCnt, 5);
  e.set(e.osc1, 0, 3);
  e.setText(e.env, kName, "old");
  // Cnt and osc1's first parameter both fall back to 0, although OSC1 does not appear in the text
  // at all: the reset covers the whole table, not just the module named.
  e.readState(std::string(kHead) + "#cm=ENV1\nAtk=50\n", 0);
  EXPECT_EQ(e.value(e.env, kAtk), 50.f);
  EXPECT_EQ(e.value(e.env, kCnt), 0.f);
  EXPECT_EQ(e.value(e.osc1, 0), 0.f);
  EXPECT_EQ(e.text(e.env, kName), "");  // a text chunk is emptied

  // "#defaults no" before the first module keeps what the text does not mention.
  e.set(e.env, kCnt, 5);
  // The switch has to stand before "#cm=", because the first module line is where the reset
  // happens.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nAtk=60\n", 0);
  EXPECT_EQ(e.value(e.env, kAtk), 60.f);
  EXPECT_EQ(e.value(e.env, kCnt), 5.f);
}

TEST(StateReader, DefaultsSwitchesAndScriptsDecideWhatGoesToItsDefault) {
  // What counts is what the text names after its last "#defaults=yes": its lines, and the
  // parameters a script writes by path (here from inside the reading, through an adapter).
  class WritingAdapter : public PresetAdapter {
   public:
    explicit WritingAdapter(AM_ParaMan* pm) : PresetAdapter("Writer"), mPm(pm) {}
    // Mapping every module makes each parameter name pass through mapParameterName, where "Set20"
    // is caught.
    bool mapsModuleNames(const char*) override { return true; }
    const char* mapParameterName(const char* name) override {
      if (std::strcmp(name, "Set20") != 0) return name;
      // Writes in the middle of the reading. The 20 replaces the 50 read earlier and counts as a
      // mention after the last "#defaults=yes", so Atk does not return to its default of 10.
      mPm->keyWords().writeByPath("Env1.Attack", 20.f);
      // Another name is returned so that the 1 written behind "Set20=" does not end up in Atk.
      return "nothing";
    }
    bool usesDefaults() override { return true; }
    void finish() override {}
    void begin() override {}
    void setVersion(std::int32_t) override {}

   private:
    AM_ParaMan* mPm;
  };
  StateEngine e;
  WritingAdapter adapter(e.pm);
  e.engine.addPresetAdapter(&adapter);
  e.set(e.env, kAtk, 1);
  e.set(e.env, kMode, 7);
  e.set(e.env, kCnt, 9);
  e.set(e.osc1, 0, 3);
  // Mode=2 and Atk=50 stand before the last "#defaults=yes" and no longer count. Behind it come
  // the write by path and Cnt=3, so Atk ends at 20, Cnt at 3, and Mode goes to its default of 4.
  e.readState(
      "#AM=Writer\n#defaults=yes\n#cm=ENV1\nMode=2\nAtk=50\n#defaults=no\n"
      "#defaults=yes\nSet20=1\nCnt=3\n",
      0);
  EXPECT_EQ(e.value(e.env, kAtk), 20.f) << "written by path";
  EXPECT_EQ(e.value(e.env, kCnt), 3.f);
  EXPECT_EQ(e.value(e.env, kMode), 4.f) << "named before the last switch: its default";
  EXPECT_EQ(e.value(e.osc1, 0), 0.f);
  // Switched off last, nothing goes to its default.
  e.set(e.env, kMode, 7);
  e.readState(std::string(kHead) + "#defaults=yes\n#cm=ENV1\nAtk=5\n#defaults=no\n", 0);
  EXPECT_EQ(e.value(e.env, kMode), 7.f);
  EXPECT_EQ(e.value(e.env, kAtk), 5.f);
}

TEST(StateReader, RepeatedNamesOfAModuleAreFoundInTurn) {
  // A search starts behind the last parameter found and wraps around the module once.
  TestEngine engine;
  ParameterInfo aliased = param("C", "Cee", k_float, 0, 10, 0);
  // The short name field holds several names, each ended by a zero. The literal adds one more
  // zero, so the list closes with an empty name.
  static const char kNames[] = "C\0Old\0";
  std::memset(aliased.shortName, 0, sizeof aliased.shortName);
  // Copied by size, since a string copy would stop behind "C" and drop "Old".
  std::memcpy(aliased.shortName, kNames, sizeof kNames);
  aliased.hasAliases = 1;
  auto* dup = engine.add(
      new TestModule(&engine, "DUP: Dup",
                     {param("A", "A one", k_float, 0, 10, 0), param("B", "Bee", k_float, 0, 10, 0),
                      param("A", "A two", k_float, 0, 10, 0), aliased}));
  auto* other =
      engine.add(new TestModule(&engine, "OTH: Other", {param("A", "A other", k_float, 0, 10, 0)}));
  // The modules are all added before engage, and parameter indices are asked for only afterwards.
  engine.engage();
  // A=1 goes to parameter 0 and A=2, searched from behind it, to parameter 2. Old=5 finds
  // parameter 3 by its alias. A=3 wraps around to 0 and replaces the 1, B=4 goes to 1, and A=6
  // finds 2 again and replaces the 2.
  const std::string text = "#defaults=no\n#cm=DUP\nA=1\nA=2\nOld=5\nA=3\nB=4\nA=6\n";
  engine.paraMan()->setState(text.c_str(), text.size(), 0);
  auto value = [&](AM_AudioObject* m, std::int32_t k) {
    return engine.paraMan()->getParamValue(engine.indexOf(m, k), false);
  };
  EXPECT_EQ(value(dup, 0), 3.f);
  EXPECT_EQ(value(dup, 1), 4.f);
  EXPECT_EQ(value(dup, 2), 6.f);
  EXPECT_EQ(value(dup, 3), 5.f);
  EXPECT_EQ(value(other, 0), 0.f) << "another module's parameter of the same name";
  // The engine's look-up by module and name takes the first of the module.
  const ParameterInfo* found = engine.findParameter("DUP", "A");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ParamID, engine.indexOf(dup, 0));
  found = engine.findParameter("OTH", "A");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ParamID, engine.indexOf(other, 0));
  // The alias leads to the same record, compared by address, as the index of the fourth parameter.
  EXPECT_EQ(engine.findParameter("DUP", "Old"), engine.paraMan()->record(engine.indexOf(dup, 3)));
}

TEST(StateReader, AdapterOfASiblingProductConvertsNamesAndMayKeepValues) {
  StateEngine e;
  RecordingAdapter keep(false);
  e.engine.addPresetAdapter(&keep);
  e.set(e.env, kCnt, 5);
  LogCapture log;
  // The version is read as hexadecimal: "10006" reaches the adapter as 0x10006, which is 65536 + 6
  // = 65542.
  e.readState("#AM=Vendrak\n#Vers=10006\n#cm=ENV1\nAtt=70\n#cm=OSC1\nPitch=2\n", 0);
  EXPECT_EQ(e.value(e.env, kAtk), 70.f);
  EXPECT_EQ(e.value(e.osc1, 0), 2.f);
  EXPECT_EQ(e.value(e.env, kCnt), 5.f);  // no defaults
  EXPECT_TRUE(log.contains("seeking for a PresetAdapter for 'Vendrak'"));
  EXPECT_TRUE(log.contains("FOUND IT"));
  EXPECT_TRUE(log.contains("no defaults"));
  // Fixes the order too: the version arrives before the first module, a module is asked about
  // before its names, and finish comes once at the end.
  EXPECT_EQ(keep.calls, "begin;begin;version 65542;module ENV1;name Att;module OSC1;finish;");

  // Without an adapter for the product the text is read like our own.
  e.readState("#AM=Kremavit\n#cm=ENV1\nAtk=20\n", 0);
  EXPECT_EQ(e.value(e.env, kAtk), 20.f);
  EXPECT_EQ(e.value(e.env, kCnt), 0.f);
}

TEST(StateReader, LocksHoldInPresetsAndAreRestoredWithProjects) {
  StateEngine e;
  const std::int32_t atk = e.index(e.env, kAtk);
  // The mark is set straight on the record, so this part does not depend on "#lock" lines being
  // read.
  e.pm->editableRecord(atk)->flags |= k_locked;
  e.readState(std::string(kHead) + "#cm=ENV1\nAtk=80\nInst=4\n", 0);
  EXPECT_EQ(e.value(e.env, kAtk), 10.f);
  EXPECT_EQ(e.value(e.env, kInst), 0.f);  // per-instance values come only with projects

  // The same text as before with mode 1 instead of 0, so the mode alone accounts for both values
  // now being taken.
  e.readState(std::string(kHead) + "#cm=ENV1\nAtk=80\nInst=4\n", 1);
  EXPECT_EQ(e.value(e.env, kAtk), 80.f);
  EXPECT_EQ(e.value(e.env, kInst), 4.f);

  // "#lock" lines of a project set the mark; one naming no parameter is passed over.
  e.pm->editableRecord(atk)->flags &= ~k_locked;
  LogCapture log;
  // Cnt=3 behind the "#lock=OSC1:Wave" line still belongs to ENV1: a lock line names a module
  // without making it the current one.
  e.readState(std::string(kHead) + "#cm=ENV1\nAtk=81\n#lock=ENV1:Nope\n#lock=OSC1:Wave\nCnt=3\n",
              1);
  EXPECT_TRUE(log.contains("#lock, no Param found : 'ENV1:Nope'"));
  EXPECT_NE(e.pm->record(e.index(e.osc1, 1))->flags & k_locked, 0u);
  EXPECT_EQ(e.value(e.env, kCnt), 3.f);
  // Presets do not read locks.
  e.readState(std::string(kHead) + "#cm=ENV1\n#lock=ENV1:Cnt\n", 0);
  EXPECT_EQ(e.pm->record(e.index(e.env, kCnt))->flags & k_locked, 0u);
}

TEST(StateReader, SourceNamesAreMappedThroughRenamesAndCounts) {
  struct Case {
    // Lines placed before the module line: "#nm" gives the number of sources and each "#ms" names
    // one, counted from 0.
    const char* sources;
    // The number written behind "Src=", which counts in the text's own source list rather than the
    // engine's.
    const char* value;
    float expected;
  };
  // Engine sources: 0 none, 1 Lfo1, 2 ArpMod, 3 "Control A" (maximum 3).
  const Case cases[] = {
      {"#nm=4\n#ms=none\n#ms=ArpModulator\n#ms=BreathCtrl\n#ms=Control A\n", "1", 2},
      {"#nm=4\n#ms=none\n#ms=ArpModulator\n#ms=BreathCtrl\n#ms=Control A\n", "2", 3},
      {"#nm=4\n#ms=none\n#ms=ArpModulator\n#ms=BreathCtrl\n#ms=Control A\n", "3", 3},
      {"#nm=3\n#ms=none\n#ms=Unknown\n#ms=Lfo1\n", "1", 0},
      {"#nm=3\n#ms=none\n#ms=Unknown\n#ms=Lfo1\n", "2", 1},
      // Beyond the listed sources: raised by the engine's surplus, 0 when that is too high.
      {"#nm=2\n#ms=none\n#ms=Lfo1\n", "2", 2},
      {"#nm=2\n#ms=none\n#ms=Lfo1\n", "3", 0},
      // Without a source list the numbers stay.
      {"", "2", 2},
      {"", "9", 0},
  };
  for (const Case& c : cases) {
    StateEngine e;
    e.set(e.env, kSrc, 1);
    LogCapture log;
    e.readState(std::string(kHead) + c.sources + "#cm=ENV1\nSrc=" + c.value + "\n", 0);
    EXPECT_EQ(e.value(e.env, kSrc), c.expected) << c.sources << c.value;
    if (std::strstr(c.sources, "Unknown")) {
      EXPECT_TRUE(log.contains("Can't find 'Unknown'"));
    }
  }
}

TEST(StateReader, RevisionLineMarksNewerPresets) {
  struct Case {
    const char* revision;
    float outdated;
    std::int32_t message;
  };
  // Being above the engine's own 12001 is not enough to set the mark: 12100 leaves it at 0, while
  // 12200 sets it. For the old revision 50 the message carries 12001 instead of the number read.
  const Case cases[] = {{"12200", 1.f, 12200}, {"12100", 0.f, 12100}, {"50", 0.f, 12001}};
  for (const Case& c : cases) {
    StateEngine e;
    StateReadListener listener(e.engine.objectHost());
    LogCapture log;
    e.readState(std::string(kHead) + "#cm=PCore\nRev=" + c.revision + "\n", 1);
    EXPECT_EQ(e.pm->getParamValue(e.coreIndex(Core::kOutDtd), false), c.outdated);
    // The revision in the text does not replace the engine's own.
    EXPECT_EQ(e.pm->getParamValue(e.coreIndex(Core::kRev), false), 12001.f);
    // An ASSERT, because the lines below index into both lists. One reading sends two messages:
    // the first with argument 0, the second with the revision.
    ASSERT_EQ(listener.arguments.size(), 2u);
    EXPECT_EQ(listener.arguments[0], 0);
    EXPECT_EQ(listener.arguments[1], c.message);
    EXPECT_EQ(listener.modes[1], 1);
  }
}

TEST(StateReader, LinesCommentsAndQuotes) {
  StateEngine e;
  // 251 characters make a line; the 252nd is lost; the rest is a line of its own.
  const std::string longLine = "Dummy=" + std::string(245, 'a') + "CCnt=7;" + std::string(42, 'x');
  ASSERT_EQ(longLine.size(), 300u);
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n" + longLine + "\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 7.f);

  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nCnt = 3 // not 4\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 3.f);
  // The comment spans a line feed, and what follows its end on the same line is still read.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n/* a\nb */Cnt=4\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 4.f);
  // A block comment ends at a byte above 0x7F.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n/* \xC3 Cnt=5 */\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 5.f);
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\r\nCnt=6\r\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 6.f);

  // Value names with or without their closing quote.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nMode='1/16 trip'\n", 0);
  EXPECT_EQ(e.value(e.env, kMode), 12.f);
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nMode='1/8 trip\n", 0);
  EXPECT_EQ(e.value(e.env, kMode), 13.f);
  // A value name that is not known sets 0 rather than keeping the 13 read before.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nMode='no such'\n", 0);
  EXPECT_EQ(e.value(e.env, kMode), 0.f);

  // Script sections run where they stand; reading goes on behind them with the lines counted.
  LogCapture log;
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n<? x = 1;\n y = 2; ?>Cnt=8\nAtk=9\n",
              0);
  EXPECT_TRUE(log.contains("start Compile in line 5"));
  EXPECT_EQ(e.value(e.env, kCnt), 8.f);
  EXPECT_EQ(e.value(e.env, kAtk), 9.f);
}

TEST(StateReader, ScriptSectionsSetComputedValues) {
  StateEngine e;
  LogCapture log;
  // The script computes 3 * 4 + 0.5 = 12.5 and writes it over the 1 from the line before, so it
  // has to run at its place in the text.
  e.readState(std::string(kHead) +
                  "#defaults=no\n#cm=ENV1\nAtk=1\n<?\n float a = 3;\n Env1.Attack = a * 4 + "
                  "0.5;\n?>\nCnt=7\n",
              0);
  EXPECT_EQ(e.value(e.env, kAtk), 12.5f) << log.text();
  EXPECT_EQ(e.value(e.env, kCnt), 7.f);
  // A section that does not compile is reported and skipped; the lines behind it still count.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n<? x = = ; ?>\nCnt=5\n", 0);
  EXPECT_TRUE(log.contains("Error in Line"));
  EXPECT_EQ(e.value(e.env, kCnt), 5.f);
}

TEST(StateReader, TargetsAndUnknownNames) {
  StateEngine e;
  // If the unknown module left ENV1 current, Atk=1 would land there. The value of 10 is the
  // default and shows that it does not.
  e.readState(std::string(kHead) + "#cm=ENV1\nTgt=OSC2:Wave\nNope=3\n#cm=NOMOD\nAtk=1\n", 0);
  EXPECT_EQ(e.value(e.env, kTgt), float(e.index(e.osc2, 1)));
  EXPECT_EQ(e.value(e.env, kAtk), 10.f);  // the unknown module's lines are ignored
  // This pair of names stands for no target at all, stored as -1.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nTgt=none:assigned\n", 0);
  EXPECT_EQ(e.value(e.env, kTgt), -1.f);
  e.set(e.env, kTgt, 3);
  // With defaults off, a target naming an unknown parameter leaves the 3 in place; it does not
  // become -1.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nTgt=OSC2:Nope\n", 0);
  EXPECT_EQ(e.value(e.env, kTgt), 3.f);
}

TEST(StateReader, ModulePresetOfOneOscillatorLoadsIntoAnother) {
  StateEngine e;
  e.set(e.osc1, 0, 7.5f);
  e.set(e.osc1, 1, 2);
  // While a module is selected, by its id stored as a float, the state taken holds that module
  // only.
  e.pm->setParam(e.coreIndex(Core::kSelMod), float(e.osc1->getModuleId()), 44100.f, true);
  const std::string preset = e.takeState();
  // The selection is cleared, and osc1 changed to 1, so that a preset loaded into its source
  // instead of osc2 would show up as 7.5.
  e.pm->setParam(e.coreIndex(Core::kSelMod), 0, 44100.f, true);
  e.set(e.osc1, 0, 1);
  e.set(e.env, kCnt, 4);

  // The message argument is the id of the module to fill and the data is the zero-terminated text.
  // The cast is there because receive takes a non-const pointer.
  e.pm->receive(nullptr, AM_ParaMan::kMessageModulePreset, e.osc2->getModuleId(),
                const_cast<char*>(preset.c_str()));
  EXPECT_EQ(e.value(e.osc2, 0), 7.5f);
  EXPECT_EQ(e.value(e.osc2, 1), 2.f);
  EXPECT_EQ(e.value(e.osc1, 0), 1.f);
  EXPECT_EQ(e.value(e.env, kCnt), 4.f);
  // Loading leaves no module selected behind it.
  EXPECT_EQ(e.pm->selectedModule(), 0);

  // A module line naming a module outside the selected one ends the reading.
  e.pm->receive(nullptr, AM_ParaMan::kMessageModulePreset, e.osc2->getModuleId(),
                const_cast<char*>("#cm=OSC\nPitch=1\n#cm=ENV1\nCnt=9\n#cm=OSC\nPitch=2\n"));
  EXPECT_EQ(e.value(e.osc2, 0), 1.f);
  EXPECT_EQ(e.value(e.env, kCnt), 4.f);
}

TEST(StateReader, ModulePresetOfAModuleWithNumberedModulesInsideLoadsThemToo) {
  // Two channels, each with two filters inside: the preset of CH1 names its modules "CH" and
  // "FLT" (numbers cut off); loaded into CH2, the first "FLT" fills FLT3, the second FLT4.
  TestEngine engine;
  // All six modules get the same parameter, so only module names and their order can steer a value
  // to its place.
  const auto level = std::vector<ParameterInfo>{param("Lvl", "Level", k_float, 0, 100, 50)};
  auto* ch1 =
      engine.add(new TestModule(&engine, "CH1: Chan1", level, AM_AudioObject::k_typeCircuit));
  // The second argument of add puts the filter inside the channel, which is what makes it part of
  // the channel's preset.
  auto* flt1 = engine.add(new TestModule(&engine, "FLT1: Filter1", level), ch1);
  auto* flt2 = engine.add(new TestModule(&engine, "FLT2: Filter2", level), ch1);
  auto* ch2 =
      engine.add(new TestModule(&engine, "CH2: Chan2", level, AM_AudioObject::k_typeCircuit));
  auto* flt3 = engine.add(new TestModule(&engine, "FLT3: Filter3", level), ch2);
  auto* flt4 = engine.add(new TestModule(&engine, "FLT4: Filter4", level), ch2);
  engine.engage();
  AM_ParaMan* pm = engine.paraMan();
  auto set = [&](AM_AudioObject* m, float v) {
    pm->setParam(engine.indexOf(m, 0), v, 44100.f, true);
  };
  auto get = [&](AM_AudioObject* m) { return pm->getParamValue(engine.indexOf(m, 0), false); };
  set(ch1, 11);
  set(flt1, 22);
  set(flt2, 33);
  const std::int32_t selMod = pm->coreIndex(pm->coreTable().fixedLocalIndex(Core::kSelMod));
  pm->setParam(selMod, float(ch1->getModuleId()), 44100.f, true);
  std::int32_t size = 0;
  const char* state = pm->getState(size, 0, nullptr);
  // Copied by size at once, so the preset no longer depends on the pointer getState returned when
  // the selection changes below.
  const std::string preset(state, std::size_t(size));
  pm->setParam(selMod, 0, 44100.f, true);
  ASSERT_NE(preset.find("#cm=FLT\n"), std::string::npos) << preset;

  pm->receive(nullptr, AM_ParaMan::kMessageModulePreset, ch2->getModuleId(),
              const_cast<char*>(preset.c_str()));
  EXPECT_EQ(get(ch2), 11.f);
  EXPECT_EQ(get(flt3), 22.f);
  EXPECT_EQ(get(flt4), 33.f);
  EXPECT_EQ(get(flt1), 22.f) << "the source channel is untouched";
}

TEST(StateReader, DamagedBinarySectionLeavesChunksButReadsTheRest) {
  StateEngine a;
  a.setText(a.env, kName, "Keep");
  a.set(a.env, kCnt, 6);
  std::string state = a.takeState();
  // If "$$$$" is missing, the inner search returns npos and so does the outer one, so the single
  // assertion covers both marks.
  const std::size_t bang = state.find('!', state.find("$$$$"));
  ASSERT_NE(bang, std::string::npos);
  // Swaps the first character behind the mark for another letter, whatever it was, so the section
  // keeps its form and length and only its checksum fails.
  state[bang + 1] = state[bang + 1] == 'A' ? 'B' : 'A';

  StateEngine b;
  // The text names the chunk but has no usable content for it. "Mine" must then stay: it is
  // neither replaced by "Keep" nor emptied as an unmentioned text would be.
  b.setText(b.env, kName, "Mine");
  LogCapture log;
  b.readState(state, 0);
  EXPECT_TRUE(log.contains("Checksum mismatch"));
  EXPECT_TRUE(log.contains("CHUNK IS NULL - ENV1 Name"));
  EXPECT_EQ(b.text(b.env, kName), "Mine");
  EXPECT_EQ(b.value(b.env, kCnt), 6.f);
}

TEST(StateReader, RawChunkRecordsAfterTheText) {
  StateEngine e;
  std::string text = std::string(kHead) + "#defaults=no\n#cm=ENV1\nName=0\nData=1\n";
  // At least one zero ends the text; more follow until the length is a multiple of four, where the
  // records begin.
  text += '\0';
  while (text.size() % 4 != 0) text += '\0';
  std::vector<std::uint8_t> block;
  // The 8 characters of the name and 8 zeros fill the 16 bytes given. "Name=0" refers to this
  // first record.
  AM_ChunkRecords::append(block, 16, 0, 0, "raw name\0\0\0\0\0\0\0\0");
  text.append(reinterpret_cast<const char*>(block.data()), block.size());
  e.readState(text, 0);
  EXPECT_EQ(e.text(e.env, kName), "raw name");

  // Chunk lines pointing past the end of a text without records set nothing.
  LogCapture log;
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nName=0\nData=x\n", 0);
  EXPECT_TRUE(log.contains("FOUND INVALID BINARY CHUNK #0"));
  EXPECT_TRUE(log.contains("CHUNK IS NULL - ENV1 Name"));
  EXPECT_TRUE(log.contains("CHUNK INDEX UNDEFINED - 'x'"));
  EXPECT_EQ(e.text(e.env, kName), "raw name");
}

TEST(StateReader, NothingBeyondTheGivenLengthIsRead) {
  StateEngine e;
  const std::string text = std::string(kHead) + "#defaults=no\n#cm=ENV1\nCnt=5\nAtk=77";
  // The copy has no terminator inside the length given.
  std::vector<char> bytes(text.begin(), text.end());
  // One byte less than the text: "Atk=77" ends as "Atk=7". A reader that went past the length
  // would give 77.
  e.pm->setState(bytes.data(), bytes.size() - 1, 0);
  EXPECT_EQ(e.value(e.env, kCnt), 5.f);
  EXPECT_EQ(e.value(e.env, kAtk), 7.f);
}

TEST(StateReader, MetaBlockOfOlderPresetsIsConverted) {
  StateEngine e;
  // Windows-1252: 0xE9 is "é"; 0x81 is unassigned and becomes a blank.
  e.readState("/*@meta\n\nAuthor:\n'Ren\xE9\x81X'\n\nDescription:\n'It\\'s'\n\n*/\n" +
                  std::string(kHead) + "#cm=ENV1\nAtk=1\n",
              0);
  EXPECT_STREQ(e.pm->metaText(0), "Ren\xC3\xA9 X");
  EXPECT_STREQ(e.pm->metaText(1), "It's");
  EXPECT_EQ(e.value(e.env, kAtk), 1.f);
  // The current marker keeps the bytes; texts the block does not name are cleared.
  e.readState("/*@Meta\n\nBank:\n'B\xE9'\n\n*/\n" + std::string(kHead) + "#cm=ENV1\nAtk=2\n", 0);
  EXPECT_STREQ(e.pm->metaText(6), "B\xE9");
  EXPECT_STREQ(e.pm->metaText(0), "");
  EXPECT_EQ(e.value(e.env, kAtk), 2.f);
}

TEST(StateReader, DebugSwitchesNeedToBeAllowed) {
  StateEngine e;
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\n!SMOOTH_MIDI_CTRLS=LIGHT\n", 0);
  EXPECT_EQ(e.engine.getPreferenceValue(4), 0);
  // Has to come before the reading. The first text, read without it, left preference 4 at 0.
  e.pm->allowSwitchLines(true);
  e.readState(
      std::string(kHead) + "#defaults=no\n#cm=ENV1\n!SMOOTH_MIDI_CTRLS=LIGHT\n!EDITOR=YES\n", 0);
  EXPECT_EQ(e.engine.getPreferenceValue(4), 1);
  EXPECT_EQ(e.engine.getPreferenceValue(0), 1);
}

TEST(StateReader, NestingDeeperThanEightLevelsIsRefused) {
  // An adapter that reads a state from inside every state it finishes.
  class Nesting : public PresetAdapter {
   public:
    explicit Nesting(AM_ParaMan* pm) : PresetAdapter("Nest"), mPm(pm) {}
    bool mapsModuleNames(const char*) override { return false; }
    const char* mapParameterName(const char* name) override { return name; }
    void finish() override {
      // Counted before the text is built, so the text written by the n-th finish sets Cnt to n.
      ++depth;
      const std::string inner = "#AM=Nest\n#cm=ENV1\nCnt=" + std::to_string(depth) + "\n";
      // Reading this text calls finish again before setState returns, so the levels pile up until
      // one is refused.
      mPm->setState(inner.c_str(), inner.size(), 0);
    }
    bool usesDefaults() override { return false; }
    void begin() override {}
    void setVersion(std::int32_t) override {}
    std::int32_t depth = 0;

   private:
    AM_ParaMan* mPm;
  };
  StateEngine e;
  Nesting nesting(e.pm);
  e.engine.addPresetAdapter(&nesting);
  LogCapture log;
  e.readState("#AM=Nest\n#cm=ENV1\nCnt=0\n", 0);
  EXPECT_TRUE(log.contains("stateInfoLevel exceeds limit"));
  // The outer text is level one and those with Cnt=1 to Cnt=7 are levels two to eight. The eighth
  // finish still runs, but its text with Cnt=8 would be the ninth level and is not read.
  EXPECT_EQ(nesting.depth, 8);
  EXPECT_EQ(e.value(e.env, kCnt), 7.f);  // the eighth level's text was refused
  // The levels are free again.
  e.readState(std::string(kHead) + "#defaults=no\n#cm=ENV1\nCnt=2\n", 0);
  EXPECT_EQ(e.value(e.env, kCnt), 2.f);
}

TEST(StateReader, HostileTextsLeaveWhatTheyDoNotName) {
  // Each text is read into an engine holding Atk 33, Cnt 4, Src 1 and the name "keep"; what it
  // must leave behind is stated per text. Texts of megabytes find the paths whose time would
  // grow faster than the text.
  auto repeated = [](const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
  };
  constexpr std::size_t kMB = 1024 * 1024;
  struct Case {
    const char* name;
    std::string text;
    std::int32_t mode;
    // The values expected after the reading. Where the reset to defaults applies, these are 10, 0
    // and 0 instead of 33, 4 and 1.
    float atk, cnt, src;
    const char* nameText;
    // A part of a message that must be in the log, or null where none is checked.
    const char* logged;
  };
  const std::string defaults = std::string(kHead) + "#defaults=no\n";
  const Case cases[] = {
      {"a section of a horribly big size", "$$$$999999999\n?" + std::string(60, ' '), 0, 33, 4, 1,
       "keep", "Horribly big number for binary chunk"},
      {"a section without size", "$$$$-5\n" + std::string(60, ' '), 0, 33, 4, 1, "keep",
       "couldn't determine max size"},
      {"a source count far beyond the sources",
       "#nm=2000000000\n#ms=a\n#nv=-3\n#mv=b\n#cm=ENV1\n"
       "Src=1999999999\n",
       0, 10, 0, 0, "", "Can't find 'a'"},
      {"a selector number at the top of int",
       defaults + "#nm=1\n#ms=none\n#cm=ENV1\nSrc=2147483647\n", 0, 33, 4, 0, "keep", nullptr},
      {"broken targets and a negative chunk",
       std::string(kHead) + "#cm=ENV1\nTgt=:\nTgt=ENV1:\nName=-2147483648\nCnt=2\n", 0, 10, 2, 0,
       "keep", "CHUNK INDEX UNDEFINED"},
      {"a megabyte of empty script sections",
       defaults +
           repeated("<?"
                    "?>",
                    kMB) +
           "\n#cm=ENV1\nCnt=5\n",
       0, 33, 5, 1, "keep", "Code -20"},
      {"four megabytes of section markers", repeated("$$$$1\n", 4 * kMB), 0, 33, 4, 1, "keep",
       nullptr},
      {"a megabyte of markers before a far section", repeated("$$$$9\n?", kMB) + "=0\n", 0, 33, 4,
       1, "keep", nullptr},
      {"a megabyte of unknown names",
       defaults + "#cm=ENV1\n" + repeated("Nope=1\n", kMB) + "Cnt=5\n", 0, 33, 5, 1, "keep",
       nullptr},
      {"a megabyte of switched defaults",
       std::string(kHead) + "#cm=ENV1\nAtk=50\n" + repeated("#defaults=no\n#defaults=yes\n", kMB),
       0, 10, 0, 0, "", nullptr},
      {"a megabyte of far chunk lines", defaults + "#cm=ENV1\n" + repeated("Name=100000\n", kMB), 0,
       33, 4, 1, "keep", "CHUNK IS NULL - ENV1 Name"},
      {"a megabyte of locks in a project",
       defaults + repeated("#lock=ENV1:Atk\n#lock=ENV1:No\n", kMB) + "#cm=ENV1\nAtk=44\n", 1, 44, 4,
       1, "keep", "#lock, no Param found"},
      {"a megabyte long line (cut at 251 characters, the number held to the range)",
       defaults + "#cm=ENV1\nCnt=" + repeated("9", kMB) + "\nAtk=7\n", 0, 7, 10, 1, "keep",
       nullptr},
      {"an open block comment of a megabyte", defaults + "#cm=ENV1\n/*" + repeated("Cnt=5\n", kMB),
       0, 33, 4, 1, "keep", nullptr},
  };
  for (const Case& c : cases) {
    StateEngine e;
    e.set(e.env, kAtk, 33);
    e.set(e.env, kCnt, 4);
    e.set(e.env, kSrc, 1);
    e.setText(e.env, kName, "keep");
    LogCapture log;
    e.readState(c.text, c.mode);
    EXPECT_EQ(e.value(e.env, kAtk), c.atk) << c.name;
    EXPECT_EQ(e.value(e.env, kCnt), c.cnt) << c.name;
    EXPECT_EQ(e.value(e.env, kSrc), c.src) << c.name;
    EXPECT_EQ(e.text(e.env, kName), c.nameText) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
    // The engine still takes and reads its own state.
    e.set(e.env, kCnt, 6);
    const std::string state = e.takeState();
    // A second engine reads the state, so a fault left in the first one cannot hide behind values
    // it still holds.
    StateEngine f;
    f.readState(state, 1);
    EXPECT_EQ(f.value(f.env, kCnt), 6.f) << c.name;
  }
}

TEST(StateReader, EveryCutOfAStateReadsWhatLiesBeforeTheCut) {
  StateEngine a;
  a.setText(a.env, kName, "x");
  a.set(a.env, kCnt, 3);
  const std::string state = a.takeState();
  const std::size_t cntLine = state.find("\nCnt=3\n");
  ASSERT_NE(cntLine, std::string::npos);
  // Starts with an empty text, which must leave the 9 alone. The step of 97 keeps the number of
  // engines down and lets the cuts fall at varying places within lines.
  for (std::size_t cut = 0; cut < state.size(); cut += 97) {
    StateEngine b;
    // 9 is neither the value in the text (3) nor the default (0), so the three possible outcomes
    // can be told apart.
    b.set(b.env, kCnt, 9);
    b.readState(state.substr(0, cut), 1);
    // The line is read once its line feed is in; a cut before it leaves the value (or, behind
    // the first module line, its default).
    const bool read = cut > cntLine + 6;
    const bool behindModules = cut > state.find("#cm=");
    EXPECT_EQ(b.value(b.env, kCnt), read ? 3.f : (behindModules ? 0.f : 9.f)) << cut;
  }
}

TEST(StateReader, MetaTextsHandedOutStayReadableWhenALongerTextLoads) {
  // The editor holds the text of a meta parameter while a host loads a preset with a longer
  // one: the buffer it holds lives on (with the text it had), the parameter moves to a larger
  // one.
  StateEngine e;
  const std::int32_t author = e.coreIndex(Core::kMetaA);
  e.readState("/*@Meta\n\nAuthor:\n'First'\n\n*/\n" + std::string(kHead), 0);
  // Only the pointer is kept, not a copy, since the memory behind it is what the test is about.
  const auto* held = static_cast<const char*>(e.engine.getParameterValueComplex(author));
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held, "First");
  for (const std::size_t length : {200u, 5000u, 70000u}) {
    const std::string longer(length, 'a');
    e.readState("/*@Meta\n\nAuthor:\n'" + longer + "'\n\n*/\n" + std::string(kHead), 0);
    // Five characters are those of "First": the old buffer must be neither released nor
    // overwritten by the longer text.
    EXPECT_EQ(std::strlen(held), 5u) << "still readable after a text of " << length;
    EXPECT_EQ(e.pm->metaText(0), std::string(longer));
    // Asking again gives the new buffer, the same one metaText returns.
    EXPECT_EQ(e.engine.getParameterValueComplex(author), e.pm->metaText(0));
  }
}

TEST(StateReader, AValueNameStandsForMinimumPlusItsPosition) {
  // Also for a minimum that is not whole: the text reads back what the engine's own value-name
  // look-up gives, set as the host would set it.
  for (const float minimum : {0.f, 2.f, 0.5f, -3.5f}) {
    TestEngine engine;
    auto* m = engine.add(new TestModule(
        &engine, "STP: Steps",
        {param("Div", "Division", k_int, minimum, minimum + 20.f, minimum, k_valueNames)}));
    // Done before engage, while the module is still being set up, as is the k_valueNames flag in
    // its record.
    m->setNamedParameter(0);
    engine.engage();
    const std::int32_t index = engine.indexOf(m, 0);
    for (const char* name : {"1/16", "1/8 trip", "1/4 dot"}) {
      engine.setParameterValue(index, engine.getValueForValueString(index, name, false), false);
      // Read back after setting instead of using the looked-up number, because setting a
      // whole-number parameter may change a value such as 0.5 plus a position.
      const float expected = engine.getParameterValue(index, false);
      // Moves the parameter away first, so a line that set nothing would not pass by accident.
      engine.setParameterValue(index, minimum + 19.f, false);
      const std::string text = std::string("#defaults=no\n#cm=STP\nDiv='") + name + "'\n";
      engine.paraMan()->setState(text.c_str(), text.size(), 0);
      EXPECT_EQ(engine.getParameterValue(index, false), expected) << minimum << " " << name;
    }
  }
}

TEST(StateReader, NumbersInExponentFormReadAsTheirValueHeldToTheRange) {
  // The scanner reads no exponent: "1e38" once read as 1. "Atk" takes 0 to 100, "Cnt" -10 to 10
  // (whole numbers, truncated toward zero as "2.7" is), "Mode" 0 to 23.
  struct Case {
    StateParam parameter;
    const char* text;
    float expected;
  };
  for (const Case& c :
       {Case{kAtk, "1e38", 100.f},      Case{kAtk, "-1e38", 0.f},   Case{kAtk, "2.5e1", 25.f},
        Case{kAtk, "25E-1", 2.5f},      Case{kAtk, "1e+1", 10.f},   Case{kAtk, "1,5e1", 15.f},
        Case{kAtk, "1e999", 100.f},     Case{kAtk, "0e999", 0.f},   Case{kAtk, "7e-999", 0.f},
        Case{kAtk, "1e", 1.f},          Case{kAtk, "3.25", 3.25f},  Case{kAtk, "e5", 0.f},
        Case{kCnt, "1e38", 10.f},       Case{kCnt, "-1e38", -10.f}, Case{kCnt, "4e0", 4.f},
        Case{kCnt, "-2.9e0", -2.f},     Case{kCnt, "5e-1", 0.f},    Case{kCnt, "2.7", 2.f},
        Case{kCnt, "1e99999999", 10.f}, Case{kMode, "1.2e1", 12.f}}) {
    StateEngine e;
    // None of the expected results is 5, so a line that was not read cannot pass.
    e.set(e.env, c.parameter, 5.f);
    // Indexed by the StateParam value, so the positions must follow that enumeration. Parameters
    // the cases do not use have empty names; a new case needs its name filled in here.
    static const char* const kNames[] = {"Atk", "Mode", "", "", "", "", "", "", "", "Cnt"};
    e.readState(
        std::string(kHead) + "#defaults=no\n#cm=ENV1\n" + kNames[c.parameter] + "=" + c.text + "\n",
        0);
    EXPECT_FLOAT_EQ(e.value(e.env, c.parameter), c.expected)
        << kNames[c.parameter] << "=" << c.text;
  }
}

}  // namespace
}  // namespace state_reader_test_cpp
