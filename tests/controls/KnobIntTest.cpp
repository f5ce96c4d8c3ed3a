// The rotary switch: drag distances per step and per range, the wheel during a drag, the value
// list of its context menu ("#hidden" names, the 40-value limit, choosing), the graphics'
// positions, value texts and names within the table, its description lines (each property
// once) and the look a copy keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_View_KnobInt.h"
#include "KnobTestSupport.h"

namespace knob_int_test_cpp {
namespace {

using knob_test::Desk;
using knob_test::FillGraphic;

namespace {

struct OneSwitch {
  OneSwitch(float minimum, float maximum, float value, std::vector<std::string> names = {},
            std::uint32_t type = k_int)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          index = p.addParameter(m, "Wave", "Waveform", type, minimum, maximum, value);
          target = p.addParameter(m, "Amt", "Amount", k_float, 0, 1, 0);
        }) {
    if (!names.empty()) desk.viewInterface.names[index] = names;
    sw = desk.add<AM_View_KnobInt>("Rotary Switch", "S", {100, 100, 28, 28}, index);
  }
  void property(const char* name, const char* value) {
    AM_View_Property::Property_string(*sw, name, value);
  }
  float value() { return desk.value(index); }
  std::vector<AM_ViewMenuItem> contextMenu() {
    desk.viewMan->handleMouseDown({114, 114}, 2);
    desk.viewMan->handleMouseUp({114, 114});
    return desk.viewMan->shownMenus.empty() ? std::vector<AM_ViewMenuItem>{}
                                            : desk.viewMan->shownMenus.back();
  }
  std::int32_t index = 0, target = 0;
  Desk desk;
  AM_View_KnobInt* sw = nullptr;
};

}  // namespace

TEST(RotarySwitch, DragDistancesGoPerStepOrOverTheWholeRange) {
  struct Case {
    const char* constSteps;
    const char* stepSize;
    float maximum, dy, expected;
  } cases[] = {
      {"1", "40", 10, 20, 1},  // half a step already rounds to the next value
      {"1", "40", 10, 19, 0},  {"1", "40", 10, 40, 1},
      {"1", "40", 10, 80, 2},  {"0", "40", 4, 10, 1},   // 10 px per value over 0..4
      {"0", "40", 4, 30, 3},   {"0", "40", 4, 400, 4},  // limited to the range
      {"1", "40", 10, -50, 0},
  };
  for (const Case& c : cases) {
    OneSwitch s(0, c.maximum, 0);
    s.property("constSteps", c.constSteps);
    s.property("stepSize", c.stepSize);
    s.desk.drag({114, 114}, {{114, 114 - c.dy}});
    EXPECT_FLOAT_EQ(s.value(), c.expected) << c.constSteps << " " << c.dy;
  }
}

TEST(RotarySwitch, AWheelStepDuringADragMovesTheDragsStart) {
  OneSwitch s(0, 10, 2);
  ASSERT_TRUE(s.desk.viewMan->handleMouseDown({114, 114}, 0));
  s.desk.viewMan->handleMouseDrag({114, 74});
  EXPECT_FLOAT_EQ(s.value(), 3.0f);
  s.desk.viewMan->handleScrollWheel({114, 114}, 1.0f, 0);
  EXPECT_FLOAT_EQ(s.value(), 4.0f);
  // The drag continues from the moved start.
  s.desk.viewMan->handleMouseDrag({114, 34});
  EXPECT_FLOAT_EQ(s.value(), 5.0f);
  s.desk.viewMan->handleMouseUp({114, 34});
  // Without the button the wheel steps the value and stops at the ends.
  s.desk.viewMan->handleScrollWheel({114, 114}, -1.0f, 0);
  EXPECT_FLOAT_EQ(s.value(), 4.0f);
  for (int i = 0; i < 12; ++i) s.sw->mouseWheel(1.0f, 0);
  EXPECT_FLOAT_EQ(s.value(), 10.0f);
}

TEST(RotarySwitch, TheContextMenuListsUpToThirtyNineValuesLeavingHiddenOnesOut) {
  {
    std::vector<std::string> names;
    for (int i = 0; i < 39; ++i) names.push_back("v" + std::to_string(i));
    OneSwitch s(0, 38, 5, names);
    const auto items = s.contextMenu();
    ASSERT_GT(items.size(), 39u);
    EXPECT_EQ(items[1].text, "v0");
    EXPECT_EQ(items[39].text, "v38");
    EXPECT_TRUE(items[6].flags & AM_ViewMenuItem::kChecked);
    EXPECT_EQ(s.desk.viewMan->initialItems.back(), 6) << "the list opens at the current value";
  }
  {
    std::vector<std::string> names(40, "n");
    OneSwitch s(0, 39, 0, names);
    for (const AM_ViewMenuItem& item : s.contextMenu()) EXPECT_NE(item.text, "n");
  }
  // "#hidden" is left out; the following names keep their values.
  OneSwitch s(1, 4, 1, {"Sine", "#hidden", "Square", "Noise"});
  s.desk.viewMan->menuChoices.push_back(2);  // the second item shown: "Square"
  const auto items = s.contextMenu();
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[1].text, "Sine");
  EXPECT_EQ(items[2].text, "Square");
  EXPECT_EQ(items[3].text, "Noise");
  EXPECT_FLOAT_EQ(s.value(), 3.0f);
  EXPECT_EQ(s.sw->valueText(), "Square");
}

TEST(RotarySwitch, TheGraphicsDrawBetweenTheirAngleValues) {
  struct Case {
    float value, position;
  } cases[] = {{0, 0.1f}, {4, 0.9f}, {2, 0.5f}};
  for (const Case& c : cases) {
    OneSwitch s(0, 4, c.value);
    s.property("angleValue1", "10");
    s.property("angleValueN", "90");
    FillGraphic back(0x101010FFu), fore(0x202020FFu), pointer(0x303030FFu);
    s.sw->setGraphic(&back, 0);
    s.sw->setGraphic(&fore, 1);
    s.sw->setGraphic(&pointer, 2);
    s.desk.viewMan->redrawAll();
    ASSERT_FALSE(fore.values.empty());
    EXPECT_FLOAT_EQ(back.values.back(), 1.0f);
    EXPECT_NEAR(fore.values.back(), c.position, 1e-6f) << c.value;
    EXPECT_NEAR(pointer.values.back(), c.position, 1e-6f) << c.value;
    for (int i = 0; i < 3; ++i) s.sw->setGraphic(nullptr, i);
  }
}

TEST(RotarySwitch, ValueTextsAndCaptionsComeFromTheNameTable) {
  OneSwitch s(0, 2, 1, {"Lo", "Mid", "Hi"});
  EXPECT_EQ(s.sw->valueText(), "Mid");
  AM_Rect r{0, 30, 28, 10};
  AM_ViewControl* caption = s.desk.viewMan->createControl("Label", &r);
  s.sw->addChild(caption, AM_ViewControl::kAllLayers, true);
  EXPECT_STREQ(dynamic_cast<AM_View_ITextControl*>(caption)->getControlText(), "Mid");
  // An engine-side value beyond the declared range is held at its end and named by it.
  float beyond = 7;
  s.desk.provider.value(s.index) = beyond;
  s.sw->setParameterValue(0, &beyond);
  EXPECT_EQ(s.sw->valueText(), "Hi");
  float below = -3;
  s.desk.provider.value(s.index) = below;
  s.sw->setParameterValue(0, &below);
  EXPECT_EQ(s.sw->valueText(), "Lo");
  // Other ports never touch the value.
  float other = 1;
  s.sw->setParameterValue(1, &other);
  EXPECT_EQ(s.sw->value(), 0);
}

TEST(RotarySwitch, AContinuousParameterLeavesTheRangeAndAModTargetIsOffered) {
  OneSwitch s(-5, 5, 0, {}, k_meta);
  EXPECT_EQ(s.sw->valueNameCount(), 0);
  s.property("angleValue1", "0");
  // The range stays 0..100: value 50 draws at the middle.
  float fifty = 50;
  s.sw->setParameterValue(0, &fifty);
  EXPECT_EQ(s.sw->findModulationTargetPort(1, nullptr, -1), nullptr);
  s.sw->connectParameterPort(1, s.desk.info(s.target));
  EXPECT_EQ(s.sw->findModulationTargetPort(1, nullptr, -1), s.desk.info(s.target));
  EXPECT_EQ(s.sw->findModulationTargetPort(1, "LFO1", -1), nullptr);
}

TEST(RotarySwitch, ControlClickAndDoubleClickSetTheDefault) {
  OneSwitch s(0, 10, 7);  // default 7 as created
  s.desk.drag({114, 114}, {{114, 34}});
  EXPECT_FLOAT_EQ(s.value(), 9.0f);
  s.desk.viewMan->handleMouseDown({114, 114}, 4);
  s.desk.viewMan->handleMouseUp({114, 114});
  EXPECT_FLOAT_EQ(s.value(), 7.0f);
  s.desk.drag({114, 114}, {{114, 154}});
  EXPECT_FLOAT_EQ(s.value(), 6.0f);
  s.sw->handleDoubleClick({114, 114}, 0);
  s.desk.viewMan->commitUndo();
  EXPECT_FLOAT_EQ(s.value(), 7.0f);
  EXPECT_TRUE(s.desk.viewMan->undo());
  EXPECT_FLOAT_EQ(s.value(), 6.0f);
}

TEST(RotarySwitch, EachPropertyHasOneLineAndOldDuplicatesStillRead) {
  // The lines of both passes of a save: the control line's, then the properties pass's.
  auto savedLines = [](AM_ViewControl* control) {
    std::string lines;
    control->writeSetupLines(&lines);
    control->outputProperties(&lines);
    return lines;
  };
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const char* const properties[] = {"constSteps", "stepSize", "angleValue1", "angleValueN",
                                    "foreGroundBlend"};
  OneSwitch s(0, 4, 0);
  s.sw->setProperty("stepSize", 0, "25");
  s.sw->setProperty("angleValueN", 0, "80.5");
  s.sw->setProperty("foreGroundBlend", 0, "3");
  const std::string lines = savedLines(s.sw);
  // The four stepping lines are always written, defaults too; the blend mode that differs from
  // its default follows in the properties pass.
  for (const char* e : {"\nPROPERTY control='S' name='constSteps' id='0' value='1'",
                        "\nPROPERTY control='S' name='stepSize' id='0' value='25'",
                        "\nPROPERTY control='S' name='angleValue1' id='0' value='0.00'",
                        "\nPROPERTY control='S' name='angleValueN' id='0' value='80.50'"})
    EXPECT_NE(lines.find(e), std::string::npos) << e;
  for (const char* name : properties)
    EXPECT_EQ(count(lines, std::string("name='") + name + "'"), 1) << name << lines;

  // A description saved before wrote the stepping lines that differ from the table's defaults
  // a second time, in the properties pass: it reads as before, and saves each line once.
  s.desk.parse(
      "CONTROL type='Rotary Switch' name='Old' bounds='10 10 28 28' parent='root'\n"
      "PROPERTY control='Old' name='constSteps' id='0' value='0'\n"
      "PROPERTY control='Old' name='stepSize' id='0' value='30'\n"
      "PROPERTY control='Old' name='angleValue1' id='0' value='10.50'\n"
      "PROPERTY control='Old' name='angleValueN' id='0' value='100.00'\n"
      "PROPERTY control='Old' name='constSteps' id='0' value='0'\n"
      "PROPERTY control='Old' name='stepSize' id='0' value='30'\n"
      "PROPERTY control='Old' name='angleValue1' id='0' value='10.50'\n"
      "PROPERTY control='Old' name='foreGroundBlend' id='0' value='3'\n");
  AM_ViewControl* old = s.desk.find("Old");
  ASSERT_NE(old, nullptr);
  const std::string again = savedLines(old);
  for (const char* e :
       {"name='constSteps' id='0' value='0'", "name='stepSize' id='0' value='30'",
        "name='angleValue1' id='0' value='10.50'", "name='angleValueN' id='0' value='100.00'"})
    EXPECT_NE(again.find(e), std::string::npos) << e;
  for (const char* name : properties)
    EXPECT_EQ(count(again, std::string("name='") + name + "'"), 1) << name << again;

  // A step size of 0 from a file is taken as 1 pixel, never a division by zero.
  s.sw->setProperty("stepSize", 0, "0");
  s.desk.drag({114, 114}, {{114, 111}});
  EXPECT_FLOAT_EQ(s.value(), 3.0f);
}

TEST(RotarySwitch, ACopyKeepsItsLook) {
  OneSwitch s(0, 4, 0);
  for (const auto& [name, text] :
       {std::pair{"foreGroundBlend", "3"}, std::pair{"pointerBlend", "5"},
        std::pair{"constSteps", "0"}, std::pair{"stepSize", "25"}, std::pair{"angleValue1", "10.5"},
        std::pair{"angleValueN", "80.5"}})
    s.property(name, text);
  auto* copy = dynamic_cast<AM_View_KnobInt*>(s.sw->clone(false, nullptr, 40, 0));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->propertyCount(), 6);
  for (std::int32_t i = 0; i < copy->propertyCount(); ++i) {
    const AM_View_Property* from = s.sw->propertyAt(i);
    const AM_View_Property* to = copy->propertyAt(i);
    SCOPED_TRACE(from->name);
    EXPECT_EQ(std::memcmp(from->value, to->value, 4), 0);
  }
}

}  // namespace
}  // namespace knob_int_test_cpp
