/*
 * Checks how an engaged test engine reads, writes, names and looks up its parameters, and how a
 * product may edit the parameter records while it is set up. Parameters have two numberings,
 * internal and automatable, and the last bool argument of the accessors says which one an index
 * belongs to. Most tests start from a fixture that has already called engage, because the lookups
 * answer nothing useful before it. Set-up calls run inside engage through adjustParameters, so
 * those tests override it first. Misses show up as neutral return values and as text gathered by
 * LogCapture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_ParaMan.h"
#include "LogCapture.h"
#include "TestProduct.h"

namespace engine_parameter_access_test_cpp {
namespace {

using trx_test::LogCapture;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;
namespace osc = trx_test::osc;

namespace {

// Members are built in declaration order and destroyed in reverse, so the environment exists
// before the engine and outlives it. The constructor body runs after both, so each test body finds
// an engine that is already engaged.
struct EngagedProduct : testing::Test {
  EngagedProduct() { engine.engage(); }
  // Turns a position within the oscillator module into an internal index. Pair the result with
  // false as the accessors' last argument, since the automatable numbering counts differently.
  std::int32_t oscIndex(std::int32_t k) const { return engine.indexOf(engine.osc, k); }
  // Dereferences the manager's answer without a check, so the index must be an internal one that
  // exists.
  const ParameterInfo& record(std::int32_t index) { return *engine.getParaMan()->record(index); }

  ProductEnvironment env;
  TestProduct engine;
};

}  // namespace

// A written value is fitted to its parameter before it is stored. The integer kWave turns 2.4 into
// 2, 2.5 into 3 and 0.49 into 0, while the continuous kPitch keeps 2.4 and stops 99 at its maximum
// of 24.
TEST_F(EngagedProduct, SetParameterValueRoundsIntegersAndRefusesMeters) {
  LogCapture log;
  struct Case {
    std::int32_t local;
    float value;
    float stored;
  };
  for (const Case& c :
       {Case{osc::kWave, 2.4f, 2.f}, Case{osc::kWave, 2.5f, 3.f}, Case{osc::kWave, 0.49f, 0.f},
        Case{osc::kPitch, 2.4f, 2.4f}, Case{osc::kPitch, 99.f, 24.f}}) {
    engine.setParameterValue(oscIndex(c.local), c.value, false);
    EXPECT_FLOAT_EQ(engine.getParameterValue(oscIndex(c.local), false), c.stored) << c.value;
    EXPECT_EQ(engine.lastTouchedParameter(), oscIndex(c.local));
  }
  // An integer change asks the render path for a control tick.
  engine.setControlCountdown(100);
  // The loop's last write to kWave stored 0, so 1 is a real change and the countdown falls from
  // 100 to 0.
  engine.setParameterValue(oscIndex(osc::kWave), 1.f, false);
  EXPECT_EQ(engine.controlCountdown(), 0);

  // A meter takes no value from this call: the attempt is logged and the stored 0 stays.
  engine.setParameterValue(oscIndex(osc::kLvl), 0.5f, false);
  EXPECT_TRUE(log.contains("type = k_meter!"));
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kLvl), false), 0.f);

  // An unchanged value never reaches the parameter manager (the module hears of each change).
  engine.osc->changes.clear();
  // The comparison with the stored value happens after rounding. 64.2 is stored as 64 and counts
  // as one change; 63.6 also becomes 64, so the second write is dropped. Comparing the raw floats
  // would have recorded two changes.
  engine.setParameterValue(oscIndex(osc::kNote), 64.2f, false);
  engine.setParameterValue(oscIndex(osc::kNote), 63.6f, false);  // rounds to the same 64
  EXPECT_EQ(engine.osc->changes.size(), 1u);

  // The two nearest invalid indices, one below the first parameter and one past the last. Writes
  // and value reads log and reads give 0, while the info lookup answers with a null pointer.
  for (std::int32_t bad : {-1, engine.getNumParameters(false)}) {
    log.clear();
    engine.setParameterValue(bad, 1.f, false);
    EXPECT_TRUE(log.contains(
        "ALERT! AM_AudioMan::setParameterValue - Something is requesting unknown ParamInfo"));
    EXPECT_EQ(engine.getParameterValue(bad, false), 0.f);
    EXPECT_TRUE(log.contains("AM_AudioMan::getParameterValue - Something is requesting unknown"));
    EXPECT_EQ(engine.getParameterInfo(bad, false), nullptr);
  }
  // The automatable list is bounded by its own count, so its first invalid index differs from the
  // internal one.
  EXPECT_EQ(engine.getParameterInfo(engine.getNumParameters(true), true), nullptr);
}

TEST_F(EngagedProduct, AutomatableIndicesAreTheirOwnNumbering) {
  const std::int32_t internal = engine.getInternalIndex(0);
  // The later checks need automatable 0 and internal 0 to be different parameters; if they were
  // the same, a mix-up of the numberings would go unnoticed.
  ASSERT_GT(internal, 0);  // "main" "CcOp", internal 0, was moved to a later revision
  EXPECT_STREQ(record(0).shortName, "CcOp");
  EXPECT_EQ(engine.getAutomatableIndex(internal), 0);
  // Compares addresses, so the automatable lookup must return the manager's own record and not a
  // copy.
  EXPECT_EQ(engine.getParameterInfo(0, true), &record(internal));
  // Remembers internal parameter 0, which a write through automatable index 0 must leave alone.
  const float before = engine.getParameterValue(0, false);
  const float wanted = record(internal).minValue + 1.f;
  engine.setParameterValue(0, wanted, true);
  EXPECT_EQ(engine.getParameterValue(internal, false), wanted);
  EXPECT_EQ(engine.getParameterValue(0, true), wanted);
  EXPECT_EQ(engine.getParameterValue(0, false), before);

  // Going from automatable to internal and back must return the start for each published index.
  // The opposite direction has gaps, where parameters that are not published answer -1.
  for (std::int32_t a = 0; a < engine.getNumParameters(true); ++a)
    EXPECT_EQ(engine.getAutomatableIndex(engine.getInternalIndex(a)), a);
  EXPECT_EQ(engine.getAutomatableIndex(oscIndex(osc::kMode)), -1);  // not automatable
  EXPECT_EQ(engine.getAutomatableIndex(oscIndex(osc::kHid)), -1);   // hidden by the product
  EXPECT_EQ(engine.getInternalIndex(-1), -1);
  EXPECT_EQ(engine.getInternalIndex(engine.getNumParameters(true)), -1);
  EXPECT_EQ(engine.getAutomatableIndex(engine.getNumParameters(false)), -1);
  EXPECT_LT(engine.getNumParameters(true), engine.getNumParameters(false));
  EXPECT_EQ(engine.getNumAllParameters(), engine.getNumParameters(false));
}

// A normalised value n becomes minimum + n * (maximum - minimum). kPitch runs from -24 to 24, so
// 0.5 gives -24 + 0.5 * 48 = 0 and 1 gives 24. Integer parameters are rounded afterwards.
TEST_F(EngagedProduct, NormalisedValuesSpanTheRange) {
  engine.setParameterValueNormalized(oscIndex(osc::kPitch), 0.5f, false);
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kPitch), false), 0.f);
  engine.setParameterValueNormalized(oscIndex(osc::kPitch), 1.f, false);
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kPitch), false), 24.f);
  engine.setParameterValueNormalized(oscIndex(osc::kWave), 0.4f, false);  // 1.2 rounds to 1
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kWave), false), 1.f);
  // Minimum equal to maximum: the minimum.
  engine.setParameterValueNormalized(oscIndex(osc::kFixed), 0.7f, false);
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kFixed), false), 5.f);
}

// The position of a name is the value minus the minimum. For kMode, which starts at 1, value 5
// shows name 4, and looking up name 6 gives back value 7.
TEST_F(EngagedProduct, ValueNamesByPositionAndName) {
  LogCapture log;
  // "Mode" ranges from 1 with 24 names: value 1 is the first name.
  ValueNameView names;
  ASSERT_EQ(engine.getValueStrings(oscIndex(osc::kMode), names, false), 24);
  EXPECT_STREQ(engine.getValueString(oscIndex(osc::kMode), false), names.name(0));
  engine.setParameterValue(oscIndex(osc::kMode), 5.f, false);
  EXPECT_STREQ(engine.getValueString(oscIndex(osc::kMode), false), names.name(4));
  EXPECT_EQ(engine.getValueForValueString(oscIndex(osc::kMode), names.name(6), false), 7.f);
  // An unknown name answers 0, which lies below kMode's minimum of 1, and the log names the text
  // that was not found.
  EXPECT_EQ(engine.getValueForValueString(oscIndex(osc::kMode), "no such name", false), 0.f);
  EXPECT_TRUE(log.contains("has no value no such name"));
  // A parameter without names.
  EXPECT_STREQ(engine.getValueString(oscIndex(osc::kPitch), false), "n/a");
  // Without names the count is 0 and the current value reads as "n/a", the same text an invalid
  // index gets.
  EXPECT_EQ(engine.getValueStrings(oscIndex(osc::kPitch), names, false), 0);
  EXPECT_EQ(engine.getValueForValueString(oscIndex(osc::kPitch), "x", false), 0.f);
  EXPECT_TRUE(log.contains("has no value strings"));
  EXPECT_STREQ(engine.getValueString(-5, false), "n/a");
}

TEST_F(EngagedProduct, ComplexValuesGoThroughTheStateObject) {
  LogCapture log;
  AM_ParaMan* pm = engine.getParaMan();
  // The file name belongs to the manager's core parameters, so its index is found in two steps:
  // the fixed key gives a position in the core table, and coreIndex turns that into an internal
  // index.
  const std::int32_t file =
      pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kPFile));
  engine.setControlCountdown(64);
  // The size of 9 covers the eight characters of the name and its terminator, which lets the
  // stored chunk be read back as a C string. Like an integer change, the write sets the control
  // countdown to 0.
  engine.setParameterValueComplex(file, "song.qvp", 9);
  EXPECT_STREQ(static_cast<const char*>(engine.getParameterValueComplex(file)), "song.qvp");
  EXPECT_EQ(engine.controlCountdown(), 0);
  EXPECT_EQ(engine.getParameterValueComplex(oscIndex(osc::kPitch)), nullptr);  // no chunk
  engine.setParameterValueComplex(-1, "x", 2);
  EXPECT_TRUE(log.contains("AM_AudioMan::setParameterValueComplex - Something is requesting"));
  EXPECT_EQ(engine.getParameterValueComplex(engine.getNumParameters(false)), nullptr);
  EXPECT_TRUE(log.contains("AM_AudioMan::getParameterValueComplex - Something is requesting"));
}

// Module and parameter are each matched by name or by alias, in any combination, and lead to the
// same record. The address comparisons with cut check exactly that.
TEST_F(EngagedProduct, ParametersAndModulesAreFoundByNameAndAlias) {
  LogCapture log;
  const ParameterInfo* cut = engine.findParameter("OSC1", "Cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->ParamID, oscIndex(osc::kCut));
  EXPECT_EQ(engine.findParameter("OSC1", "Freq"), cut);     // parameter alias
  EXPECT_EQ(engine.findParameter("Osc1Old", "Freq"), cut);  // module alias
  EXPECT_EQ(engine.findParameter("ENV1", "Cut"), nullptr);
  EXPECT_TRUE(log.contains("ALERT! AM_AudioMan::findParameter can't find ENV1:Cut"));
  log.clear();
  // The log is cleared first because the check below wants it to be empty. A missing parameter on
  // a known module is logged, but a missing module is not.
  EXPECT_EQ(engine.findParameter("NOPE", "Cut"), nullptr);  // unknown module: no log
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(engine.findParameter("OSC1", "cut"), nullptr);  // exact case

  const std::int32_t oscId = engine.osc->getModuleId();
  EXPECT_EQ(engine.findParameterByModuleId(oscId, "Freq"), cut);
  EXPECT_EQ(engine.findParameterByModuleId(-1, "Freq"), nullptr);
  EXPECT_EQ(engine.findParameterByModuleId(oscId, "Nope"), nullptr);
  EXPECT_TRUE(log.contains("ALERT! AM_AudioMan::findParameter can't find Module ID"));
  // This search takes no module, so "Atk" is found by its name alone and must be the envelope's
  // first parameter.
  EXPECT_EQ(engine.findParameterByName("Atk")->ParamID, engine.indexOf(engine.env, 0));
  EXPECT_EQ(engine.findParameterByName("Nope"), nullptr);
  EXPECT_EQ(engine.getParameterID("OSC1", "Wave"), oscIndex(osc::kWave));
  EXPECT_EQ(engine.getParameterID("OSC1", "Nope"), -1);
  EXPECT_TRUE(log.contains("ALERT: can't find param OSC1 Nope"));
  // The inverse of splitting an index: module id plus position gives the internal index. A
  // position past the module's end and an unknown module both answer -1.
  EXPECT_EQ(engine.getParameterIndex(oscId, osc::kWave), oscIndex(osc::kWave));
  EXPECT_EQ(engine.getParameterIndex(oscId, 99), -1);
  EXPECT_EQ(engine.getParameterIndex(999, 0), -1);

  EXPECT_EQ(engine.findModuleIndex("OSC1"), oscId);
  EXPECT_EQ(engine.findModuleIndex("Osc1Old"), oscId);
  EXPECT_EQ(engine.findModuleIndex("Osc1"), -1);     // display names are not module ids
  EXPECT_EQ(engine.findModule("Osc1"), engine.osc);  // findModule takes display names too
  EXPECT_EQ(engine.findModule("OSC1"), engine.osc);
  EXPECT_EQ(engine.findModule("Delay"), engine.delay);
  EXPECT_EQ(engine.findModule("main"), engine.getRootModule());
  EXPECT_EQ(engine.findModule("none"), nullptr);
  // The full name is the module id, a colon and the display name. findModuleIndex matches the id
  // part or an alias, whereas findModule also accepts the display part.
  EXPECT_STREQ(engine.getModuleName(oscId), "OSC1: Osc1");
  EXPECT_EQ(engine.getModuleName(999), nullptr);
  EXPECT_EQ(engine.getModule(oscId), engine.osc);
  EXPECT_EQ(engine.getModule(engine.getNumModuleInfos()), nullptr);
  ASSERT_NE(engine.findModuleInfo("DLY1"), nullptr);
  EXPECT_STREQ(engine.findModuleInfo("DLY1")->displayName, "Delay");
  EXPECT_EQ(engine.getModuleInfo(-1), nullptr);
}

// Uses a plain TEST so that engage is not called. Counts and values are 0, indices -1 and names
// "n/a", which lets a caller ask early without a special case.
TEST(ParameterAccess, BeforeEngageLookupsAnswerNothingAndSearchTheTree) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  EXPECT_EQ(engine.getNumParameters(false), 0);
  EXPECT_EQ(engine.getParameterValue(0, false), 0.f);
  // 0 is also the answer for "no source", so the word "yet" in the log is what tells an early
  // question from an unknown name.
  EXPECT_EQ(engine.getModSourceIndex("Env1"), 0);
  EXPECT_TRUE(log.contains("can't not find modSource Env1 yet"));
  EXPECT_EQ(engine.getAutomatableIndex(0), -1);
  EXPECT_EQ(engine.getInternalIndex(0), -1);
  EXPECT_STREQ(engine.getValueString(0, false), "n/a");
  // Before the descriptions exist findModule searches the tree by full name.
  engine.addToMainLoop(nullptr);
  EXPECT_EQ(engine.findModule("main: Main Output"), engine.getRootModule());
  // The short id is not enough at this stage, although it finds the root module once the engine is
  // engaged.
  EXPECT_EQ(engine.findModule("main"), nullptr);
}

// Index 0 means no source, so it answers unknown names, null and "none" alike. A legacy name is
// tried against its newer counterpart: "ATouch" leads to "Pressure" and "ADSR1" to "Env1".
TEST_F(EngagedProduct, ModulationSourcesByNameWithLegacyNames) {
  LogCapture log;
  const std::int32_t pressure = engine.getModSourceIndex("Pressure");
  const std::int32_t envSource = engine.getModSourceIndex("Env1");
  EXPECT_GT(pressure, 0);
  EXPECT_EQ(envSource, pressure + 1);
  EXPECT_EQ(engine.getModSourceIndex("ATouch"), pressure);
  EXPECT_EQ(engine.getModSourceIndex("ADSR1"), envSource);
  EXPECT_EQ(engine.getModSourceIndex("KeyFol"), 0);  // neither name exists
  EXPECT_EQ(engine.getModSourceIndex("Nothing"), 0);
  EXPECT_EQ(engine.getModSourceIndex(nullptr), 0);
  EXPECT_EQ(engine.getModSourceIndex("none"), 0);
  EXPECT_EQ(engine.getNumModSources(), 7);
}

TEST(ParameterAccess, LegacyNamesWorkTheOtherWayRound) {
  ProductEnvironment env;
  class OldNames : public TestProduct {
   public:
    // Adds a source module with "ATouch" and "Env2" beside the ones the base product creates. It
    // has to happen here because engage reads the module tree to build the source list.
    void createModules() override {
      TestProduct::createModules();
      addToMainLoop(new trx_test::SourceModule(this, "OLD: Old", {}, {{"ATouch", 0}, {"Env2", 0}}));
    }
  } engine;
  engine.engage();
  const std::int32_t aTouch = engine.getModSourceIndex("ATouch");
  EXPECT_GT(aTouch, 0);
  // "Pressure" exists too here, so it is found by its own name first.
  EXPECT_NE(engine.getModSourceIndex("Pressure"), aTouch);
  // No source is called "ADSR2", so the lookup falls back to "Env2". A name that exists itself,
  // such as "ATouch" here, is not redirected.
  EXPECT_EQ(engine.getModSourceIndex("ADSR2"), engine.getModSourceIndex("Env2"));
  EXPECT_GT(engine.getModSourceIndex("ADSR2"), 0);
}

TEST(ParameterAccess, TheProductsSetUpCallsChangeTheRecords) {
  ProductEnvironment env;
  LogCapture log;
  struct Observed {
    ParameterInfo before;
    ParameterInfo after;
  };
  // Each call runs from adjustParameters on a fresh engine; the record of OSC1 "Pitch" (flags
  // 0x4 automatable) is compared before and after.
  struct Case {
    // The bits of setFlags must be on afterwards and those of clearedFlags off. Bits in neither
    // mask must keep their earlier state: hiding from learn clears 0x8 but must not touch 0x4.
    const char* name;
    void (*call)(AM_AudioMan&);
    std::uint32_t setFlags;
    std::uint32_t clearedFlags;
  };
  const std::vector<Case> cases = {
      {"preset only", [](AM_AudioMan& e) { e.makeParameterPresetOnly("OSC1", "Pitch"); },
       0x11000000, 0xC},
      {"hide", [](AM_AudioMan& e) { e.hideParameter("OSC1", "Pitch"); }, 0x1000100, 0xC},
      {"hide from learn", [](AM_AudioMan& e) { e.hideParameterFromMIDILearn("OSC1", "Pitch"); },
       0x1000000, 0x8},
      {"internal", [](AM_AudioMan& e) { e.makeParameterInternal("OSC1", "Pitch", false); },
       0x10000100, 0xC},
      {"internal, learnable",
       [](AM_AudioMan& e) { e.makeParameterInternal("OSC1", "Pitch", true); }, 0x10000100, 0x4},
  };
  class Adjusting : public TestProduct {
   public:
    // Has to be assigned before engage, since adjustParameters runs within it.
    void (*call)(AM_AudioMan&) = nullptr;
    ParameterInfo before;
    void adjustParameters() override {
      TestProduct::adjustParameters();
      // Copies the record by value, because the call that follows edits the same record in place.
      // The base class adjusts first, so its own changes are part of the starting point.
      if (const ParameterInfo* r = findParameter("OSC1", "Pitch")) before = *r;
      if (call) call(*this);
    }
  };
  for (const Case& c : cases) {
    Adjusting engine;
    engine.call = c.call;
    engine.engage();
    const ParameterInfo& after = *engine.findParameter("OSC1", "Pitch");
    EXPECT_EQ(after.flags & c.setFlags, c.setFlags) << c.name;
    EXPECT_EQ(after.flags & c.clearedFlags, 0u) << c.name;
    // Masks out the bits the case names and compares the rest, which catches a call that changes a
    // flag it should not.
    EXPECT_EQ(after.flags & ~(c.setFlags | c.clearedFlags),
              engine.before.flags & ~(c.setFlags | c.clearedFlags))
        << c.name;
  }

  class Ranges : public TestProduct {
   public:
    void adjustParameters() override {
      TestProduct::adjustParameters();
      setParameterRange("OSC1", "Pitch", -12, 12, 3);
      // Adds to the existing maximum and does not replace it: 3 + 2 gives the 5 checked below.
      increaseMaxValue("OSC1", "Wave", 2);
      setParameterDefault("OSC1", "Cut", 0.25f);
      setParameterDefaultForModule(osc, "Wave", 2);
      // A null module is ignored, so the default of 2 set on the line before is the one that
      // remains.
      setParameterDefaultForModule(nullptr, "Wave", 1);
      setParameterMaxValue("OSC1", "Note", 100);
      setDefaultModulation("OSC1", "Note", "Env1");
      // Must come before makeAutomatable, which resets the revision to 0. "Mode" then loses 3500
      // and gets the DANGER message, while "Note" already had 0 and gets the milder WARNING.
      setParameterRevision("OSC1", "Mode", 3500);
      makeAutomatable("OSC1", "Mode", 0);
      makeAutomatable("OSC1", "Note", 0);
      makeModuleParametersInternal("DLY1");
      // No such module exists, and engaging must still finish normally.
      makeModuleParametersInternal("NONE");
      // Every call with a name that does not exist.
      makeParameterPresetOnly("OSC1", "x1");
      hideParameter("OSC1", "x2");
      hideParameterFromMIDILearn("OSC1", "x3");
      makeParameterInternal("OSC1", "x4", false);
      setParameterRevision("OSC1", "x5", 1);
      setParameterRange("OSC1", "x6", 0, 1, 0);
      makeAutomatable("OSC1", "x7", 1);
      setDefaultModulation("OSC1", "x8", "Env1");
      increaseMaxValue("OSC1", "x9", 1);
      setParameterDefault("OSC1", "y1", 1);
      setParameterDefaultForModule(osc, "y2", 1);
      setParameterMaxValue("OSC1", "y3", 1);
    }
  } engine;
  engine.engage();
  const ParameterInfo& pitch = *engine.findParameter("OSC1", "Pitch");
  EXPECT_EQ(pitch.minValue, -12.f);
  EXPECT_EQ(pitch.maxValue, 12.f);
  EXPECT_EQ(pitch.defaultValue, 3.f);
  // Current values are filled from the records after the product has adjusted them, so an edited
  // default is also the starting value.
  EXPECT_EQ(engine.getParameterValue(pitch.ParamID, false), 3.f);  // defaults set after adjusting
  EXPECT_EQ(engine.findParameter("OSC1", "Wave")->maxValue, 5.f);
  EXPECT_EQ(engine.findParameter("OSC1", "Cut")->defaultValue, 0.25f);
  EXPECT_EQ(engine.findParameter("OSC1", "Wave")->defaultValue, 2.f);
  EXPECT_EQ(engine.findParameter("OSC1", "Note")->maxValue, 100.f);
  // The sources are named before the product adjusts its records.
  EXPECT_EQ(engine.findParameter("OSC1", "Note")->defaultValue,
            float(engine.getModSourceIndex("Env1")));
  EXPECT_GT(engine.getModSourceIndex("Env1"), 0);
  const ParameterInfo& mode = *engine.findParameter("OSC1", "Mode");
  EXPECT_NE(mode.flags & k_automatable, 0u);
  EXPECT_EQ(mode.revision, 0u);
  EXPECT_GE(mode.publishedIndex, 0);
  EXPECT_TRUE(
      log.contains("DANGER: makeAutomatable implicitly sets the revision of parameter "
                   "Mode of module OSC1 to 0 but it was 3500 before!!!."));
  EXPECT_TRUE(
      log.contains("WARNING: makeAutomatable implicitly sets the revision of parameter "
                   "Note of module OSC1 to 0 but it was 0 anyways."));
  // One call on the module changes the flags of its parameters: they leave the automatable and
  // modulation targets and become internal.
  const ParameterInfo& time = *engine.findParameter("DLY1", "Time");
  EXPECT_EQ(time.flags & (k_automatable | k_modTarget), 0u);
  EXPECT_NE(time.flags & k_internal, 0u);
  // Each unknown name is unique, so a message can be traced to one call.
  // setParameterDefaultForModule logs under the name setParameterDefault, which is why y1 and y2
  // share a prefix.
  for (const char* message :
       {"ALERT! AM_AudioMan::makeParameterPresetOnly couldn't find OSC1 x1",
        "ALERT! AM_AudioMan::hideParameter couldn't hide OSC1 x2",
        "ALERT! AM_AudioMan::hideParameterFromMIDILearn couldn't hide OSC1 x3",
        "ALERT! AM_AudioMan::makeParameterInternal couldn't find OSC1 x4",
        "Couldn't find parameter x5 on module OSC1.",
        "AM_AudioMan::setParameterRange couldn't find OSC1 x6",
        "AM_AudioMan::makeAutomatable Couldn't find param object OSC1 x7",
        "AM_AudioMan::setDefaultModulation Couldn't find param object OSC1 x8",
        "AM_AudioMan::increaseMaxValue Couldn't find param object OSC1 x9",
        "AM_AudioMan::setParameterDefault Couldn't find param object OSC1 y1",
        "AM_AudioMan::setParameterDefault Couldn't find param object OSC1 y2"})
    EXPECT_TRUE(log.contains(message)) << message;
}

TEST_F(EngagedProduct, ValuesConvertToAndFromTextAndToNormalisedValues) {
  ValueNameView names;
  ASSERT_EQ(engine.getValueStrings(oscIndex(osc::kMode), names, false), 24);
  // Value to text, for any value rather than the current one.
  struct ToText {
    std::int32_t local;
    float value;
    std::string text;
  };
  // Here a fraction is cut off and not rounded as in a write: 7.9 - 1 = 6.9 selects name 6. Value
  // 25 would need position 24, one past the 24 names, and 0 would need position -1.
  const std::vector<ToText> toText = {
      {osc::kMode, 1.f, names.name(0)},   {osc::kMode, 7.9f, names.name(6)},
      {osc::kMode, 24.f, names.name(23)}, {osc::kMode, 25.f, "n/a"},  // past the names
      {osc::kMode, 0.f, "n/a"},           {osc::kPitch, 3.f, "n/a"},  // continuous
      {osc::kWave, 1.f, "n/a"},                                       // an integer without names
  };
  for (const ToText& c : toText)
    EXPECT_EQ(engine.getValueStringForValue(oscIndex(c.local), c.value, false), c.text)
        << c.local << " " << c.value;
  EXPECT_EQ(engine.getParameterValue(oscIndex(osc::kMode), false), 1.f);  // asking changed nothing

  // Text to value: a value name, else the leading number; nothing for neither.
  struct FromText {
    std::int32_t local;
    std::string text;
    bool found;
    float value;
  };
  // Leading blanks and trailing text are skipped around a number. A number is the value itself and
  // not a position, so "7" on kMode gives 7, the same as the text of name 6.
  const std::vector<FromText> fromText = {
      {osc::kMode, names.name(6), true, 7.f},
      {osc::kPitch, "2.5", true, 2.5f},
      {osc::kPitch, "  -12.25 st", true, -12.25f},
      {osc::kPitch, "+3", true, 3.f},
      {osc::kPitch, "1e1", true, 10.f},
      {osc::kPitch, "99", true, 99.f},  // not clamped
      {osc::kPitch, "", false, 0.f},
      {osc::kPitch, "abc", false, 0.f},
      {osc::kPitch, "nan", false, 0.f},
      {osc::kMode, "7", true, 7.f},
  };
  for (const FromText& c : fromText) {
    // Starts at a value no case produces, which shows that a failed conversion leaves the output
    // variable as it was.
    float value = -1000.f;
    EXPECT_EQ(engine.getValueForText(oscIndex(c.local), c.text.c_str(), value, false), c.found)
        << c.text;
    EXPECT_EQ(value, c.found ? c.value : -1000.f) << c.text;
  }
  float untouched = 1.f;
  EXPECT_FALSE(engine.getValueForText(-1, "1", untouched, false));
  EXPECT_FALSE(engine.getValueForText(oscIndex(osc::kPitch), nullptr, untouched, false));

  // The normalised getter, clamped, 0 for a single-valued range and unknown indices.
  engine.setParameterValue(oscIndex(osc::kPitch), 12.f, false);
  // The reverse of the normalised setter: (12 + 24) / 48 = 0.75. For kFixed the range is 0 wide
  // and the division has no meaning, so the answer is defined as 0.
  EXPECT_FLOAT_EQ(engine.getParameterValueNormalized(oscIndex(osc::kPitch), false), 0.75f);
  engine.setParameterValue(oscIndex(osc::kWave), 3.f, false);
  EXPECT_FLOAT_EQ(engine.getParameterValueNormalized(oscIndex(osc::kWave), false), 1.f);
  EXPECT_EQ(engine.getParameterValueNormalized(oscIndex(osc::kFixed), false), 0.f);
  EXPECT_EQ(engine.getParameterValueNormalized(-3, false), 0.f);
  EXPECT_EQ(engine.getParameterValueNormalized(engine.getNumParameters(false), false), 0.f);
  // In automatable numbering too.
  const std::int32_t published = engine.getAutomatableIndex(oscIndex(osc::kPitch));
  // Stops the test if kPitch has no automatable index, because the next read would then ask for
  // -1.
  ASSERT_GE(published, 0);
  EXPECT_FLOAT_EQ(engine.getParameterValueNormalized(published, true), 0.75f);
}

}  // namespace
}  // namespace engine_parameter_access_test_cpp
