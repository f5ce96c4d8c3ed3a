/*
 * Checks the VST3 edit controller through the interfaces a host calls, comparing its answers with
 * the engine behind it. Each test makes its ProductEnvironment before any Vst3Instance, so the
 * instance is destroyed while the environment still exists. Parameter ids fall into three groups:
 * automatable parameters use their published index, MIDI controllers count from 200000 as
 * controller * 16 + channel, and the program parameter is 400001. Values cross the interface
 * normalised to 0..1 and reach the engine in plain units, while notices from the engine travel the
 * other way, to the handler the host sets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Vst3TestHost.h"

namespace vst3_controller_test_cpp {
namespace {

namespace {

using trx_test::ProductEnvironment;
using trx_test::TestProduct;
using trx_test::utf8;
using trx_test::Vst3Instance;

// One expected row of the list after the automatable parameters. The index is kept relative to N,
// their number, so the table holds whatever parameters the engine publishes.
struct Entry {
  std::int32_t indexFromN;  // index - N
  vst3::ParamID id;
  const char* title;
  const char* shortTitle;
  vst3::int32 stepCount;
  vst3::int32 flags;
};

// The list is N automatable parameters, then 130 controllers * 16 channels = 2080 entries, then
// the program parameter, hence N + 2081. Controllers advance through the channels first: offset 17
// is 1 * 16 + 1, so controller 1 on the second channel, shown as "CC 1, CH 2" because channels are
// printed from 1.
TEST(Vst3Controller, ParameterListAsTheHostSeesIt) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IEditController* c = plugin.controller();
  const std::int32_t n = plugin.engine().getNumParameters(true);
  ASSERT_GT(n, 0);
  EXPECT_EQ(c->getParameterCount(), n + 2081);

  const Entry table[] = {
      {0, 200000, "CC 0, CH 1", "CC 0, CH 1", 127, 0},
      {17, 200017, "CC 1, CH 2", "CC 1, CH 2", 127, 0},
      {2079, 202079, "CC 129, CH 16", "CC 129, CH 16", 127, 0},
      {2080, 400001, "Program", "PRG", 127, vst3::ParameterInfo::kIsProgramChange},
  };
  for (const Entry& e : table) {
    vst3::ParameterInfo info;
    std::memset(&info, 0x5A, sizeof info);  // a host's buffer holds anything
    ASSERT_EQ(c->getParameterInfo(n + e.indexFromN, info), vst3::kResultOk) << e.indexFromN;
    EXPECT_EQ(info.id, e.id);
    EXPECT_EQ(utf8(info.title), e.title);
    EXPECT_EQ(utf8(info.shortTitle), e.shortTitle);
    EXPECT_EQ(utf8(info.units), "");
    EXPECT_EQ(info.stepCount, e.stepCount);
    EXPECT_EQ(info.flags, e.flags);
    EXPECT_EQ(info.defaultNormalizedValue, 0.0);
    EXPECT_EQ(info.unitId, 0);
  }

  // Automatable parameters: published index, names, unit of their module, default.
  for (std::int32_t i = 0; i < n; ++i) {
    // The engine's own record for the same published index is the reference for names and module
    // below.
    const ::ParameterInfo* record = plugin.engine().getParameterInfo(i, true);
    ASSERT_NE(record, nullptr);
    vst3::ParameterInfo info;
    ASSERT_EQ(c->getParameterInfo(i, info), vst3::kResultOk);
    EXPECT_EQ(info.id, vst3::ParamID(i));
    // Titled by module and name (as the VST2 names are), the short title left as it was.
    const AM_ModuleDescription* module = plugin.engine().getModuleInfo(record->moduleID);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(utf8(info.title), std::string(module->idText) + ": " + record->longName);
    EXPECT_EQ(utf8(info.shortTitle), record->shortName);
    // Unit 0 is the root, so the module with id 0 is unit 1 and so on.
    EXPECT_EQ(info.unitId, record->moduleID + 1);
    EXPECT_EQ(info.flags & vst3::ParameterInfo::kCanAutomate, vst3::ParameterInfo::kCanAutomate);
    // The declared default is the value of a fresh instance: its default sound, which may hold
    // another value than the record's default.
    EXPECT_EQ(info.defaultNormalizedValue, c->getParamNormalized(vst3::ParamID(i)))
        << record->longName;
  }
  // A later change of the value leaves the declared default where it was.
  vst3::ParameterInfo before;
  ASSERT_EQ(c->getParameterInfo(0, before), vst3::kResultOk);
  // Goes to the end of the range farther from the default, so the value is sure to move: a default
  // of 0.8 goes to 0.0, one of 0.3 to 1.0.
  c->setParamNormalized(0, before.defaultNormalizedValue > 0.5 ? 0.0 : 1.0);
  vst3::ParameterInfo after;
  ASSERT_EQ(c->getParameterInfo(0, after), vst3::kResultOk);
  // Shows that the change took effect; without this the next check would also pass if the set had
  // done nothing.
  EXPECT_NE(c->getParamNormalized(0), before.defaultNormalizedValue);
  EXPECT_EQ(after.defaultNormalizedValue, before.defaultNormalizedValue);

  // Indices at or past the count are refused.
  vst3::ParameterInfo info;
  // The last valid index is n + 2080, the program parameter.
  EXPECT_EQ(c->getParameterInfo(n + 2081, info), vst3::kInvalidArgument);
  EXPECT_EQ(c->getParameterInfo(-1, info), vst3::kInvalidArgument);
}

// The host's name is matched whole and without regard to case. For a match the program parameter
// disappears from the end of the list, so index n + 2080 turns from the last valid one into the
// first refused one, and the program list goes with it. The controller entries before it keep
// their places.
TEST(Vst3Controller, CubaseHasNoProgramParameterNorList) {
  ProductEnvironment env;
  struct Case {
    const char* host;
    bool cubase;
  };
  // Only the host named Cubase counts, not every piece of that name.
  for (const Case& k :
       {Case{"Cubase", true}, Case{"CUBASE", true}, Case{"Cubase Pro", false}, Case{"", false},
        Case{"c", false}, Case{"base", false}, Case{"Ardour", false}}) {
    Vst3Instance plugin(k.host);
    const std::int32_t n = plugin.engine().getNumParameters(true);
    EXPECT_EQ(plugin.controller()->getParameterCount(), n + (k.cubase ? 2080 : 2081)) << k.host;
    vst3::IUnitInfo* units = plugin.object;
    EXPECT_EQ(units->getProgramListCount(), k.cubase ? 0 : 1) << k.host;
    vst3::ParameterInfo info;
    EXPECT_EQ(plugin.controller()->getParameterInfo(n + 2080, info),
              k.cubase ? vst3::kInvalidArgument : vst3::kResultOk);
    vst3::ProgramListInfo list;
    EXPECT_EQ(units->getProgramListInfo(0, list),
              k.cubase ? vst3::kNotImplemented : vst3::kResultOk);
  }
}

TEST(Vst3Controller, ValuesAndTexts) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IEditController* c = plugin.controller();
  TestProduct& engine = plugin.engine();
  // indexOf gives the engine's index and getAutomatableIndex turns it into the published one,
  // which is what serves as the parameter id.
  const std::int32_t attack = engine.getAutomatableIndex(engine.indexOf(engine.env, 0));  // 0..100
  const std::int32_t wave =
      engine.getAutomatableIndex(engine.indexOf(engine.osc, trx_test::osc::kWave));  // 0..3
  // A negative index cast to a ParamID would silently become a huge id, so the test stops here
  // instead.
  ASSERT_GE(attack, 0);
  ASSERT_GE(wave, 0);

  struct ToText {
    vst3::ParamID id;
    double value;
    const char* text;
  };
  // Program 0.5 is 63.5 of 127 and shows as 64. The wave takes whole steps from 0 to 3, so 0.5 is
  // 1.5 and shows as 2.00, while the attack at 0.25 of 0..100 shows 25.00.
  for (const ToText& t :
       {ToText{400001, 0.5, "64"}, ToText{200000, 1.0, "127"},
        ToText{vst3::ParamID(attack), 0.25, "25.00"}, ToText{vst3::ParamID(wave), 0.5, "2.00"}}) {
    vst3::String128 text = {};
    ASSERT_EQ(c->getParamStringByValue(t.id, t.value, text), vst3::kResultOk) << t.id;
    EXPECT_EQ(utf8(text), t.text) << t.id;
  }
  vst3::String128 text = {};
  // Ids between the published parameters and the controllers from 200000 belong to nothing and are
  // refused.
  EXPECT_EQ(c->getParamStringByValue(99999, 0.5, text), vst3::kInvalidArgument);
  EXPECT_EQ(c->getParamStringByValue(150000, 0.5, text), vst3::kInvalidArgument);

  struct FromText {
    vst3::ParamID id;
    const char* text;
    vst3::tresult result;
    double value;
  };
  // Text holds plain units, not normalised ones: "25" for the attack is 25 / 100 = 0.25. Numbers
  // out of range are clamped and still succeed, while text without a number fails; the -1.0 in
  // those rows is the starting value, which must come back untouched.
  const FromText cases[] = {
      {400001, "64", vst3::kResultOk, 64.0 / 127.0},
      {200005, " 127", vst3::kResultOk, 1.0},
      {200005, "300", vst3::kResultOk, 1.0},  // beyond MIDI: clamped
      {200005, "-4", vst3::kResultOk, 0.0},
      {400001, "", vst3::kInvalidArgument, -1.0},
      {400001, "abc", vst3::kInvalidArgument, -1.0},
      {vst3::ParamID(attack), "25", vst3::kResultOk, 0.25},
      {vst3::ParamID(attack), "250", vst3::kResultOk, 1.0},
      {vst3::ParamID(attack), "", vst3::kInvalidArgument, -1.0},
      {99999, "1", vst3::kInvalidArgument, -1.0},
  };
  for (const FromText& t : cases) {
    vst3::String128 wide;
    vst3::toUtf16(wide, 128, t.text);
    double value = -1.0;  // left as it is on failure
    EXPECT_EQ(c->getParamValueByString(t.id, wide, value), t.result)
        << t.id << " '" << t.text << "'";
    EXPECT_NEAR(value, t.value, 1e-6) << t.id << " '" << t.text << "'";
  }

  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(400001, 1.0), 127.0);
  // 0.5 * 127 is 63.5, so the plain value is rounded to a whole controller value, whereas the
  // attack below keeps its fraction: 12.5.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(200001, 0.5), 64.0);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(vst3::ParamID(attack), 0.125), 12.5);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(vst3::ParamID(attack), 50.0), 0.5);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(vst3::ParamID(attack), 500.0), 1.0);
  // This method returns a double and has no separate result code, so an unknown id yields this
  // fixed negative number.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(99999, 0.5), -2147024809.0);

  // setParamNormalized reaches the engine, getParamNormalized reads it back.
  EXPECT_EQ(c->setParamNormalized(vst3::ParamID(attack), 0.75), vst3::kResultOk);
  EXPECT_FLOAT_EQ(engine.getParameterValue(attack, true), 75.f);
  EXPECT_NEAR(c->getParamNormalized(vst3::ParamID(attack)), 0.75, 1e-6);
  EXPECT_EQ(c->setParamNormalized(99999, 0.5), vst3::kInvalidArgument);
}

// The ids given to the host must be those of the parameter list: controller 7 on channel index 2
// is 200000 + 7 * 16 + 2 = 200114, and pitch bend on channel 0 is 200000 + 129 * 16 = 202064. The
// bus, 3 in the second call, does not enter into the id.
TEST(Vst3Controller, MidiMappingAndUnits) {
  ProductEnvironment env;
  Vst3Instance plugin;
  vst3::IMidiMapping* mapping = plugin.object;
  vst3::ParamID id = 0;
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 2, 7, id), vst3::kResultOk);
  EXPECT_EQ(id, 200114u);
  EXPECT_EQ(mapping->getMidiControllerAssignment(3, 0, vst3::kPitchBend, id), vst3::kResultOk);
  EXPECT_EQ(id, 202064u);
  // Channel 16 and controller 130 are each one past the end; accepting them would give ids that
  // belong to other entries or to none.
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 7, id), vst3::kResultFalse);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 130, id), vst3::kResultFalse);

  vst3::IUnitInfo* units = plugin.object;
  const std::int32_t modules = plugin.engine().getNumModuleInfos();
  EXPECT_EQ(units->getUnitCount(), modules + 1);
  vst3::UnitInfo unit;
  ASSERT_EQ(units->getUnitInfo(0, unit), vst3::kResultOk);
  EXPECT_EQ(utf8(unit.name), "Root");
  EXPECT_EQ(unit.parentUnitId, -1);
  // With the root at index 0, the last module sits at index modules, and its engine index is one
  // lower.
  ASSERT_EQ(units->getUnitInfo(modules, unit), vst3::kResultOk);
  EXPECT_EQ(unit.id, modules);
  EXPECT_EQ(unit.parentUnitId, 0);
  EXPECT_EQ(utf8(unit.name), plugin.engine().getModuleInfo(modules - 1)->displayName);
  EXPECT_EQ(units->getUnitInfo(modules + 1, unit), vst3::kInvalidArgument);

  vst3::String128 name;
  EXPECT_EQ(units->getProgramName(0, 5, name), vst3::kResultOk);
  EXPECT_EQ(utf8(name), "Program 5");
  // Only the root is accepted of the two units tried, although modules take the unit ids from 1
  // up.
  EXPECT_EQ(units->selectUnit(0), vst3::kResultOk);
  EXPECT_EQ(units->selectUnit(1), vst3::kInvalidArgument);
}

// Notices the engine raises on its timer or the audio thread reach the host on its UI thread:
// from the run loop's timer or the controller's next call, never from where they were raised.
TEST(Vst3Controller, NoticesAreDeliveredOnTheHostThread) {
  ProductEnvironment env;
  Vst3Instance plugin;
  trx_test::ComponentHandler handler;
  plugin.controller()->setComponentHandler(&handler);
  EXPECT_EQ(handler.refs, 2u);

  // Two notices raised before the timer runs are merged: the host gets one restart whose flags
  // combine both.
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyLatency, 16, plugin.object);
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyMidiMapping, 0, plugin.object);
  EXPECT_TRUE(handler.restarts.empty());
  plugin.object->onTimer();
  ASSERT_EQ(handler.restarts.size(), 1u);
  EXPECT_EQ(handler.restarts[0], vst3::kLatencyChanged | vst3::kMidiCCAssignmentChanged);
  // Delivery clears what was pending, so a second tick restarts nothing.
  plugin.object->onTimer();
  EXPECT_EQ(handler.restarts.size(), 1u);

  // This time no timer runs: an ordinary controller call from the host delivers the notice.
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyProgram, 0, plugin.object);
  plugin.controller()->getParameterCount();
  ASSERT_EQ(handler.restarts.size(), 2u);
  EXPECT_EQ(handler.restarts[1], vst3::kParamValuesChanged);

  // An engine-side change of a parameter calls nothing on the host.
  AM_VST3_Processor::hostCallback(AM_AudioMan::kNotifyParameter, 3, plugin.object);
  plugin.object->onTimer();
  EXPECT_EQ(handler.restarts.size(), 2u);
  EXPECT_EQ(handler.edits, 0);

  // The handler is declared after the plugin and so is destroyed first. Detaching it here gives
  // back the controller's reference, leaving only the test's own.
  plugin.controller()->setComponentHandler(nullptr);
  EXPECT_EQ(handler.refs, 1u);
}

}  // namespace

}  // namespace
}  // namespace vst3_controller_test_cpp
