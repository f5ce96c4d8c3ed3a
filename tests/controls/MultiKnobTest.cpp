// The multi-parameter knob (made in code: it is not a registered type): the zones a press picks
// (quarters, the bottom band's name lists), two-decimal values, the auxiliary ring sectors and
// the ranges that draw none, the wheel's synthetic drag and its description lines.
#include <gtest/gtest.h>

#include "AM_Colour.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_MultiKnob.h"
#include "KnobTestSupport.h"

namespace multi_knob_test_cpp {
namespace {

using knob_test::Desk;

namespace {

// A context that records the ring sectors asked of it.
class RingContext : public AM_MemoryContext {
 public:
  using AM_MemoryContext::AM_MemoryContext;
  void fillRing(AM_Point centre, float inner, float outer, float from, float to) override {
    rings.push_back({centre.x, centre.y, inner, outer, from, to});
  }
  std::vector<std::array<float, 6>> rings;
};

struct MultiDesk {
  explicit MultiDesk(AM_Rect bounds = {100, 100, 96, 96}, float aux2Min = -100, float aux2Max = 100)
      : desk([&](view_test::TestProvider& p, std::int32_t m) {
          ids[0] = p.addParameter(m, "Val", "Value", k_float, 0, 1, 0.5f);
          ids[1] = p.addParameter(m, "Mode", "Mode", k_int, 0, 1, 0);
          ids[2] = p.addParameter(m, "A1", "Aux 1", k_float, -100, 100, 0, k_automatable);
          ids[3] = p.addParameter(m, "M1", "Menu 1", k_int, 0, 2, 1);
          ids[4] = p.addParameter(m, "A2", "Aux 2", k_float, aux2Min, aux2Max, 0);
          ids[5] = p.addParameter(m, "M2", "Menu 2", k_int, 0, 1, 0);
        }) {
    desk.viewInterface.names[ids[1]] = {"Lin", "Log"};
    desk.viewInterface.names[ids[3]] = {"Soft", "Hard", "Fold"};
    desk.viewInterface.names[ids[5]] = {"Wide", "Narrow"};
    knob = new AM_View_MultiKnob(desk.viewMan.get(), bounds);
    desk.viewMan->getRootView()->addChild(knob, AM_ViewControl::kAllLayers, false);
    knob->setVisible(true, AM_ViewControl::kAllLayers, false);
    knob->setFlags(knob->getFlags() & ~AM_ViewControl::kFlagEditable);
    for (std::int32_t i = 0; i < 6; ++i) knob->connectParameterPort(i, desk.info(ids[i]));
  }
  float value(std::int32_t port) { return desk.value(ids[port]); }
  std::int32_t ids[6] = {};
  Desk desk;
  AM_View_MultiKnob* knob = nullptr;
};

}  // namespace

TEST(MultiKnob, ItIsMadeInCodeOnly) {
  MultiDesk d;
  EXPECT_EQ(AM_View_ControlsRegistrar::findCreator("MultiKnob"), nullptr);
  EXPECT_STREQ(d.knob->getTypeName(), "MultiKnob");
  EXPECT_FLOAT_EQ(d.knob->sensitivity(), 0.04f);
}

TEST(MultiKnob, PressZonesPickTheEditedValueOrTheNameList) {
  struct Case {
    AM_Point press;
    std::int32_t port;      // the value port the zone edits
    const char* firstName;  // the name list it opens, or null for a drag
  } cases[] = {
      {{110, 140}, AM_View_MultiKnob::kAux1, nullptr},  // left quarter
      {{123, 140}, AM_View_MultiKnob::kAux1, nullptr},
      {{125, 140}, AM_View_MultiKnob::kValue, nullptr},  // the middle
      {{171, 140}, AM_View_MultiKnob::kValue, nullptr},
      {{173, 140}, AM_View_MultiKnob::kAux2, nullptr},   // right quarter
      {{130, 190}, AM_View_MultiKnob::kAux1, "Soft"},    // band, left half: Menu1
      {{170, 190}, AM_View_MultiKnob::kAux2, "Wide"},    // band, right half: Menu2
      {{130, 183}, AM_View_MultiKnob::kValue, nullptr},  // just above the band
  };
  for (const Case& c : cases) {
    MultiDesk d;
    const std::size_t menus = d.desk.viewMan->shownMenus.size();
    if (c.firstName) d.desk.viewMan->menuChoices.push_back(2);  // the second name
    const float before[6] = {d.value(0), d.value(1), d.value(2),
                             d.value(3), d.value(4), d.value(5)};
    d.desk.drag(c.press, {{c.press.x, c.press.y - 10}});
    EXPECT_EQ(d.knob->activePort(), c.port) << c.press.x << "," << c.press.y;
    if (c.firstName) {
      ASSERT_EQ(d.desk.viewMan->shownMenus.size(), menus + 1);
      const auto& items = d.desk.viewMan->shownMenus.back();
      ASSERT_GE(items.size(), 3u);
      EXPECT_EQ(items[1].text, c.firstName);
      EXPECT_EQ(items.back().text, "MidiLearn");
      // The second name was chosen: the menu port (port + 1) holds minimum + 1.
      EXPECT_FLOAT_EQ(d.value(c.port + 1), 1.0f);
      EXPECT_FLOAT_EQ(d.value(c.port), before[c.port]);
    } else {
      EXPECT_EQ(d.desk.viewMan->shownMenus.size(), menus);
      EXPECT_NE(d.value(c.port), before[c.port]) << c.press.x;
      for (std::int32_t p = 0; p < 6; ++p)
        if (p != c.port) {
          EXPECT_EQ(d.value(p), before[p]) << p;
        }
    }
  }
}

// A name list opens at its current entry: "Hard" of Menu1 (value 1), "Wide" of Menu2 (value 0).
TEST(MultiKnob, NameListsOpenAtTheCurrentEntry) {
  struct Case {
    AM_Point press;
    const char* current;
  } cases[] = {{{130, 190}, "Hard"}, {{170, 190}, "Wide"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    MultiDesk d;
    d.desk.drag(c.press, {});
    ASSERT_EQ(d.desk.viewMan->shownMenus.size(), 1u);
    const auto& items = d.desk.viewMan->shownMenus.back();
    const std::int32_t initial = d.desk.viewMan->initialItems.back();
    ASSERT_GT(initial, 0);
    ASSERT_LT(std::size_t(initial), items.size());
    EXPECT_EQ(items[std::size_t(initial)].text, c.current);
    EXPECT_TRUE(items[std::size_t(initial)].flags & AM_ViewMenuItem::kChecked);
  }
}

TEST(MultiKnob, DraggedValuesKeepTwoDecimals) {
  struct Case {
    float dy;
    std::uint32_t modifiers;
    float expected;
  } cases[] = {
      {12.3f, 1, 0.12f}, {-12.5f, 1, -0.13f}, {12.5f, 1, 0.13f}, {30, 0, 0.6f}, {-6000, 0, -100}};
  for (const Case& c : cases) {
    // Aux1 from 0 at the main range's sensitivity 0.04; fractional pixels reach the knob only
    // through its own calls (the editor's events come in whole pixels).
    MultiDesk d;
    ASSERT_TRUE(d.knob->mouseDown({110, 140}, c.modifiers));
    d.knob->mouseDrag({110, 140 - c.dy}, c.modifiers);
    EXPECT_NEAR(d.value(2), c.expected, 1e-6f) << c.dy;
  }
}

TEST(MultiKnob, AuxiliaryValuesDrawRingSectors) {
  struct Case {
    float aux1, aux2;
    std::vector<std::array<float, 2>> sectors;  // start and end angles
  } cases[] = {
      {100, 0, {{-136, -45}}},
      {-100, 0, {{-135, -44}}},
      {50, 50, {{-136, -90}, {44, 90}}},
      {0, -50, {{90, 136}}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    AM_Colour positive(nullptr, "pos", 0x00FF00FFu), negative(nullptr, "neg", 0xFF0000FFu);
    MultiDesk d;
    d.knob->setColour(&positive, 0);
    d.knob->setColour(&negative, 1);
    float a1 = c.aux1, a2 = c.aux2;
    d.knob->setParameterValue(2, &a1);
    d.knob->setParameterValue(4, &a2);
    RingContext context(300, 300);
    d.knob->draw(&context);
    ASSERT_EQ(context.rings.size(), c.sectors.size()) << c.aux1 << " " << c.aux2;
    for (std::size_t i = 0; i < c.sectors.size(); ++i) {
      EXPECT_FLOAT_EQ(context.rings[i][0], 148);
      EXPECT_FLOAT_EQ(context.rings[i][2], 36);
      EXPECT_FLOAT_EQ(context.rings[i][3], 42);
      EXPECT_FLOAT_EQ(context.rings[i][4], c.sectors[i][0]) << c.aux1 << " " << c.aux2;
      EXPECT_FLOAT_EQ(context.rings[i][5], c.sectors[i][1]) << c.aux1 << " " << c.aux2;
    }
  }
  // A range with a zero end draws nothing on that side, whatever value the engine sends.
  AM_Colour positive(nullptr, "pos", 0x00FF00FFu), negative(nullptr, "neg", 0xFF0000FFu);
  MultiDesk d({100, 100, 96, 96}, -50, 0);
  d.knob->setColour(&positive, 0);
  d.knob->setColour(&negative, 1);
  float beyond = 10;
  d.knob->setParameterValue(4, &beyond);
  RingContext context(300, 300);
  d.knob->draw(&context);
  EXPECT_TRUE(context.rings.empty());
}

TEST(MultiKnob, TheWheelDragsFromItsFixedPoint) {
  // At the editor's origin the fixed point (20, 20) lies in the left quarter: Aux1 moves by
  // 2 px per unit at the sensitivity of the main range.
  MultiDesk d({0, 0, 96, 96});
  d.knob->mouseWheel(1.0f, 0);
  EXPECT_FLOAT_EQ(d.value(2), 0.04f);
  d.knob->mouseWheel(-3.0f, 0);
  EXPECT_FLOAT_EQ(d.value(2), -0.08f);
  // Each step's value reaches the host inside an edit of the parameter it changed.
  const std::vector<std::string> expected = {"begin " + std::to_string(d.ids[2]),
                                             "set " + std::to_string(d.ids[2]) + " 0.04",
                                             "end " + std::to_string(d.ids[2]),
                                             "begin " + std::to_string(d.ids[2]),
                                             "set " + std::to_string(d.ids[2]) + " -0.08",
                                             "end " + std::to_string(d.ids[2])};
  EXPECT_EQ(d.desk.viewInterface.host, expected);
}

TEST(MultiKnob, DescriptionLinesRoundTripAndTouchSelectToggles) {
  MultiDesk d;
  std::string lines;
  d.knob->writeSetupLines(&lines);
  const std::string name = d.knob->getName();
  EXPECT_EQ(lines.find("touchSelect"), std::string::npos);
  for (const std::string e :
       {"name='TextAlignment' id='0' value='1'", "name='TextVAlignment' id='0' value='1'",
        "name='TextSize' id='0' value='9.00'", "name='TextVOffset' id='0' value='-2.00'"})
    EXPECT_NE(lines.find("\nPROPERTY control='" + name + "' " + e), std::string::npos) << e;
  d.knob->buildEditMenu({110, 110}, true);
  const std::int32_t item = d.desk.viewMan->itemIndex("touchSelect");
  ASSERT_GT(item, 0);
  EXPECT_TRUE(d.desk.viewMan->shownMenus.back()[std::size_t(item)].flags &
              AM_ViewMenuItem::kChecked);
  d.desk.viewMan->menuChoices.push_back(item);
  d.knob->buildEditMenu({110, 110}, true);
  EXPECT_FALSE(d.knob->touchSelect());
  d.knob->setProperty("TextSize", 0, "12.5");
  d.knob->setProperty("TextAlignment", 0, "2");
  lines.clear();
  d.knob->writeSetupLines(&lines);
  EXPECT_NE(lines.find("name='touchSelect' id='0' value='NO'"), std::string::npos);
  EXPECT_NE(lines.find("name='TextSize' id='0' value='12.50'"), std::string::npos);
  MultiDesk other;
  other.knob->setName(d.knob->getName());
  for (const char* key : {"touchSelect", "TextAlignment", "TextSize"}) {
    const std::size_t at = lines.find(std::string("name='") + key);
    const std::size_t v = lines.find("value='", at) + 7;
    other.knob->setProperty(key, 0, lines.substr(v, lines.find('\'', v) - v).c_str());
  }
  std::string again;
  other.knob->writeSetupLines(&again);
  EXPECT_EQ(again, lines);
}

}  // namespace
}  // namespace multi_knob_test_cpp
