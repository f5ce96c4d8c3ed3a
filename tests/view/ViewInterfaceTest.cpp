// The editor's parameter provider: finding parameters by name, the 8 connection slots of a
// parameter, and ports binding through it.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ViewTestSupport.h"

namespace view_interface_test_cpp {
namespace {

using view_test::Editor;

TEST(ViewInterface, FindsParametersByModuleAndShortNameWithAliases) {
  Editor e;
  const std::int32_t filt = e.provider.addModule("Filt");
  const std::int32_t osc = e.provider.addModule("OscX");
  e.provider.setModuleAliases(osc, {"OscX", "Osc1"});
  e.provider.addParameter(osc, "Pit", "Pitch", k_float, 0, 1, 0);
  const std::int32_t cut = e.provider.addParameter(filt, "Cut", "Cutoff", k_float, 0, 1, 0);
  const std::int32_t res = e.provider.addParameter(filt, "Res", "Resonance", k_float, 0, 1, 0);
  e.provider.setAliases(res, {"Res", "Q"});
  e.provider.addParameter(filt, "Cut", "Second cutoff", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  AM_View_Interface& vi = e.viewInterface;
  struct Case {
    const char *module, *parameter;
    const char* longName;  // null: not found
  };
  const Case cases[] = {
      {"Filt", "Cut", "Cutoff"}, {"Filt", "Q", "Resonance"}, {"Filt", "Res", "Resonance"},
      {"Osc1", "Pit", "Pitch"},  {"OscX", "Pit", "Pitch"},   {"Filt", "Pit", nullptr},
      {"Nope", "Cut", nullptr},  {"filt", "Cut", nullptr},   {"Mod", "Cut", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
    const ParameterInfo* found = vi.findParameter(c.module, c.parameter);
    if (!c.longName) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->longName, c.longName);
    }
  }
  EXPECT_EQ(vi.findParameter("Filt", "Cut")->ParamID, cut);
  EXPECT_EQ(vi.firstParameterOfModule(filt), cut);
  EXPECT_EQ(vi.firstParameterOfModule(e.module), -1);
}

TEST(ViewInterface, AParameterKeepsEightPortsAndRefusesANinth) {
  trx_test::LogCapture log;
  Editor e;
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 100, 40);
  e.viewInterface.attachViewMan(e.viewMan.get());
  std::vector<AM_ViewControl*> knobs;
  for (int i = 0; i < 9; ++i) {
    e.parse("CONTROL type='Knob' name='k" + std::to_string(i) +
            "' parent='root'\nPARAMETER control='k" + std::to_string(i) +
            "' port='Value' module='Mod' parameter='Cut'\n");
    knobs.push_back(e.find(("k" + std::to_string(i)).c_str()));
  }
  EXPECT_TRUE(log.contains(
      "Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: "
      "Cutoff"));
  EXPECT_TRUE(log.contains(
      "Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will simply "
      "return. param: Cutoff"));
  for (int s = 0; s < 8; ++s)
    EXPECT_EQ(e.viewInterface.connectionSlot(cut, s), knobs[s]->getPort(0));
  // Every bound port shows the parameter's value, converted and rounded to hundredths.
  EXPECT_EQ(knobs[0]->getValue(0), 40.0f);
  // The same port registered again keeps one slot; an unbound port frees its slot.
  e.viewInterface.connect(knobs[0]->getPort(0), cut, true);
  knobs[1]->connectParameterPort(0, nullptr);
  std::int32_t used = 0;
  for (int s = 0; s < 8; ++s) used += e.viewInterface.connectionSlot(cut, s) != nullptr;
  EXPECT_EQ(used, 7);
  EXPECT_TRUE(e.viewInterface.isParameterConnected(cut));
  // A destroyed control releases its port.
  for (AM_ViewControl* k : knobs) {
    k->unlinkFromTree();
    delete k;
  }
  EXPECT_FALSE(e.viewInterface.isParameterConnected(cut));
}

TEST(ViewInterface, PortsBindOnlyTheirValueTypesAndRebindCleanly) {
  Editor e;
  const std::int32_t cut = e.provider.addParameter(e.module, "Cut", "Cutoff", k_float, 0, 1, 0.25f);
  const std::int32_t res = e.provider.addParameter(e.module, "Res", "Resonance", k_float, 0, 1, 0);
  const std::int32_t sel = e.provider.addParameter(e.module, "Sel", "Select", k_int, 0, 3, 2);
  const std::int32_t level = e.provider.addParameter(e.module, "Lvl", "Level", k_meter, 0, 1, 0.5f);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse("CONTROL type='Knob' name='K' parent='root'\nCONTROL type='Pane' name='P' parent='root'");
  AM_ViewControl* knob = e.find("K");
  AM_ViewControl* pane = e.find("P");
  knob->connectParameterPort(0, e.provider.getParameterInfo(sel, false));  // refused: an integer
  EXPECT_EQ(knob->getParamInfo(0), nullptr);
  knob->connectParameterPort(0, e.provider.getParameterInfo(cut, false));
  EXPECT_EQ(knob->getValue(0), 0.25f);
  knob->connectParameterPort(0, e.provider.getParameterInfo(res, false));
  // The old registration is released on rebinding.
  EXPECT_FALSE(e.viewInterface.isParameterConnected(cut));
  EXPECT_TRUE(e.viewInterface.isParameterConnected(res));
  // A meter is read live and never registered.
  pane->connectParameterPort(0, e.provider.getParameterInfo(level, false));
  EXPECT_FALSE(e.viewInterface.isParameterConnected(level));
  e.provider.value(level) = 0.75f;
  EXPECT_EQ(pane->getValue(0), 0.75f);
  EXPECT_TRUE(pane->isInTimerChain());
}

TEST(ViewInterface, ValueConversionThroughTheCurve) {
  struct CurveInterface : view_test::TestInterface {
    using TestInterface::TestInterface;
    float curveFactor = 0.5f;
    float getParameterCurve(std::int32_t) override { return curveFactor; }
  };
  view_test::StandInTypes types;
  view_test::TestProvider provider;
  provider.addModule("Mod");
  provider.addParameter(0, "F", "Float", k_float, 0, 10, 0);
  provider.addParameter(0, "I", "Int", k_int, -5, 5, 0);
  provider.addParameter(0, "Z", "Zero range", k_float, 5, 5, 5);
  CurveInterface vi(&provider);
  AM_MemoryContext screen(10, 10);
  AM_OffscreenViewMan viewMan(&vi, &screen);
  viewMan.registerVocabulary();
  AM_ViewControl* knob = viewMan.createControl("Knob", nullptr);
  struct Case {
    std::int32_t parameter;
    float curve;
    std::int32_t direction;
    float in, out;
  };
  const Case cases[] = {
      {0, 0.5f, 0, 1.23456f, 1.23f}, {0, 0.5f, 0, 12, 10},
      {0, 0.5f, 0, -3, 0},           {1, 0.5f, 0, 2.6f, 3},
      {1, 0.5f, 0, -2.5f, -2},       {2, 0.5f, 0, 9, 5},
      {0, 0.25f, 0, 5, 2.5f},        {0, 0.25f, 1, 2.5f, 5},
      {0, -0.25f, 0, 5, 5},          {0, 0.0f, 0, 5, 0},
      {0, 0.0f, 0, 10, 10},          {0, 1.0f, 0, 0, 0},
      {0, 1.0f, 0, 0.1f, 10},        {0, -1.0f, 0, 7, 10},
      {0, 0.5f, 0, NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.parameter) + " " + std::to_string(c.curve) + " " +
                 std::to_string(c.in));
    vi.curveFactor = c.curve;
    // The record is set on the port directly: the stand-in's port does not take integers, and
    // the conversion follows the record's own kind.
    ParameterPort* port = knob->getPort(0);
    port->parameter = provider.getParameterInfo(c.parameter, false);
    EXPECT_FLOAT_EQ(knob->convertValue(0, c.direction, c.in), c.out);
    port->parameter = nullptr;
  }
  delete knob;
  viewMan.beforeDelete();
}

TEST(ViewInterface, WholeNumberValuesShowTheirValueNamesWhereThereAreAny) {
  // The texts every control takes from the interface (a switch's readout, a button's face, a
  // knob's value names): a named whole-number value shows its name in every format, the rest
  // keeps its number.
  Editor e;
  const std::int32_t source = e.provider.addParameter(e.module, "Src", "Source", k_int, -1, 2, 1);
  e.provider.setValueNames(source, {"none", "LFO", "", std::string(40, 'x')});
  const std::int32_t plain = e.provider.addParameter(e.module, "Num", "Number", k_int, 0, 9, 4);
  const std::int32_t level = e.provider.addParameter(e.module, "Lvl", "Level", k_float, 0, 9, 0);
  e.provider.setValueNames(level, {"zero", "one"});
  e.viewInterface.attachViewMan(e.viewMan.get());
  struct Case {
    std::int32_t parameter;
    float value;
    const char* text;
  } cases[] = {
      {source, -1, "none"},
      {source, 0, "LFO"},
      {source, 0.4f, "LFO"},                           // rounded to the whole value it stands for
      {source, 1, "1"},                                // an empty name is no name
      {source, 2, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},  // cut to the field
      {source, 3, "3"},  // outside the names (a preset from elsewhere)
      {source, NAN, "0"},
      {plain, 7, "7"},
      {level, 1, "1"},  // a continuous parameter never takes a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.parameter) + " " + std::to_string(c.value));
    char text[32] = {};
    e.viewInterface.getParameterValueText(c.parameter, &c.value, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(ViewInterface, TheEngineKnowsWhileItsEditorIsOpen) {
  // The engine runs its displays only while an editor is open: the view manager's attaching
  // tells it once, its closing once, and nothing is told twice.
  Editor e;
  EXPECT_EQ(e.provider.openEditors, 1);
  e.viewInterface.attachViewMan(e.viewMan.get());
  EXPECT_EQ(e.provider.openEditors, 1);
  e.viewMan->beforeDelete();
  EXPECT_EQ(e.provider.openEditors, 0);
  e.viewMan.reset();
  EXPECT_EQ(e.provider.openEditors, 0);
}
}  // namespace
}  // namespace view_interface_test_cpp
