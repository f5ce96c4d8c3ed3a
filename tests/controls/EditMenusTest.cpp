// The GUI editor's value field: integers by click, drag, wheel and name menus; colour, graphic
// and port slots of a client; colour components with their clipboard; look properties; texts
// and the client's name; the field forgetting a client that goes.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_Colour.h"
#include "EditMenusTestSupport.h"

namespace edit_menus_test_cpp {
namespace {

using design_test::Bench;

namespace {

const char kThree[3][32] = {"zero", "one", "two"};
const char kFour[4][32] = {"two", "three", "four", "five"};
const char kTwo[2][32] = {"off", "on"};

}  // namespace

// One row per integer field: its range and names, what the hand does, the value that results
// and whether a name menu was shown.
TEST(EditMenus, IntegerFieldsFollowClicksDragsWheelsAndNameMenus) {
  struct Row {
    const char* what;
    std::int32_t minimum, maximum, start;
    const char (*names)[32];
    std::string action;  // "click", "drag12", "wheel3", "choose:<name>"
    std::int32_t expected;
    bool menuShown;
  };
  const Row rows[] = {
      {"0..1 toggles", 0, 1, 0, nullptr, "click", 1, false},
      {"0..1 toggles back", 0, 1, 1, nullptr, "click", 0, false},
      {"0..1 with names toggles", 0, 1, 0, kTwo, "click", 1, false},
      {"8..32 dragged up 12", 8, 32, 10, nullptr, "drag12", 12, false},
      {"8..32 dragged up 4 stays", 8, 32, 10, nullptr, "drag4", 10, false},
      {"8..32 wheel beyond the top", 8, 32, 31, nullptr, "wheel3", 32, false},
      {"8..32 wheel below the bottom", 8, 32, 9, nullptr, "wheel-5", 8, false},
      {"0..2 with names opens the menu", 0, 2, 0, kThree, "click", 0, true},
      {"0..2 chooses by name", 0, 2, 0, kThree, "choose:two", 2, true},
      {"2..5 third of four names", 2, 5, 2, kFour, "choose:four", 4, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The target outlives the editor, as a control's own field does: a wheel turn's step is
    // only closed (and the target read) when the editor closes.
    std::int32_t target = row.start;
    Bench b;
    auto* client = b.desk.add("client", {200, 200, 40, 40});
    AM_View_EditMenus* field = b.field("*i*Field", {20, 20, 64, 12});
    field->editInteger(client, "Caption", &target, row.names, row.minimum, row.maximum);
    EXPECT_EQ(b.caption(field), "Caption");
    const std::size_t menusBefore = b.desk.viewMan->shownMenus.size();
    if (row.action == "click") {
      b.click(field);
    } else if (row.action.rfind("drag", 0) == 0) {
      b.dragUp(field, std::stof(row.action.substr(4)));
    } else if (row.action.rfind("wheel", 0) == 0) {
      b.wheel(field, std::stof(row.action.substr(5)));
    } else {
      b.choose(row.action.substr(7), [&] { b.click(field); });
    }
    EXPECT_EQ(target, row.expected);
    EXPECT_EQ(field->value(), row.expected);
    EXPECT_EQ(b.desk.viewMan->shownMenus.size() > menusBefore, row.menuShown);
    if (row.names) {
      EXPECT_EQ(b.shown(field), row.names[row.expected - row.minimum]);
    }
  }
}

TEST(EditMenus, TheNameMenuTicksTheCurrentValueAndAnOutsideChangeIsPickedUpOnTheTick) {
  Bench b;
  std::int32_t target = 1;
  AM_View_EditMenus* field = b.field("*i*Field", {20, 20, 64, 12});
  field->editInteger(nullptr, nullptr, &target, kThree, 0, 2);
  b.click(field);
  const auto& menu = b.lastMenu();
  ASSERT_EQ(menu.size(), 4u);
  for (std::size_t i = 1; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].text, kThree[i - 1]);
    EXPECT_EQ((menu[i].flags & AM_ViewMenuItem::kChecked) != 0, i == 2) << i;
  }
  target = 2;  // the root view changed it
  b.desk.viewMan->onTimer();
  EXPECT_EQ(field->value(), 2);
  EXPECT_EQ(b.shown(field), "two");
}

TEST(EditMenus, SlotsOfAClientShowTheirNamesOrPlaceholders) {
  Bench b;
  auto* knob = b.standIn("knob", {200, 200, 40, 40});
  AM_Colour* red = b.desk.viewMan->findColour("red");
  ASSERT_NE(red, nullptr);
  knob->setColour(red, 0);
  AM_View_EditMenus* field = b.field("*i*Field", {20, 20, 64, 12});

  field->showColourSlot(knob, 0);
  EXPECT_EQ(b.caption(field), "Fill");
  EXPECT_STREQ(field->displayText(), "red");
  field->showColourSlot(knob, 3);  // the stand-in has one colour slot
  EXPECT_EQ(b.caption(field), "n/a");
  EXPECT_STREQ(field->displayText(), " . ");
  field->showColourSlot(nullptr, 0);
  EXPECT_EQ(b.caption(field), "no colour object");

  field->showGraphicSlot(knob, 0);
  EXPECT_EQ(b.caption(field), "n/a");
  EXPECT_STREQ(field->displayText(), " . ");
  field->showGraphicSlot(nullptr, 0);
  EXPECT_EQ(b.caption(field), "no graphic object");

  field->showParameterPort(knob, 0);
  EXPECT_EQ(b.caption(field), "Value");
  EXPECT_STREQ(field->displayText(), " . ");
  knob->connectParameterPort(0, b.desk.viewInterface.getParameterInfo(3, false));
  b.desk.viewMan->onTimer();  // the tick sees the new binding
  EXPECT_STREQ(field->displayText(), "Mod: Parameter 3");
  field->showParameterPort(nullptr, 0);
  EXPECT_EQ(b.caption(field), "no parameters");
}

TEST(EditMenus, ASlotMenuIsTheClientsAndItsChoiceChangesTheClient) {
  Bench b;
  auto* knob = b.standIn("knob", {200, 200, 40, 40});
  AM_View_EditMenus* field = b.field("*i*Field", {20, 20, 64, 12});
  auto* mine = new AM_Colour(b.desk.viewMan.get(), "mine", 0x102030FF);
  ASSERT_TRUE(b.desk.viewMan->addColour(mine));

  field->showColourSlot(knob, 0);
  b.choose("mine", [&] { b.click(field); });
  EXPECT_EQ(knob->getColour(0), mine);
  EXPECT_STREQ(field->displayText(), "mine");  // refreshed at once
  for (const char* text : {"None", "Standard", "Default"}) EXPECT_TRUE(b.lastMenuHas(text)) << text;
  b.choose("None", [&] { b.click(field); });
  EXPECT_EQ(knob->getColour(0), nullptr);

  field->showParameterPort(knob, 0);
  b.choose("Parameter 5", [&] { b.click(field); });
  ASSERT_NE(knob->getParamInfo(0), nullptr);
  EXPECT_STREQ(knob->getParamInfo(0)->longName, "Parameter 5");
  EXPECT_TRUE(b.lastMenuHas("Module: Mod"));
  // A module chosen in the submenu is kept for the next menu.
  b.choose("Mod2", [&] { b.click(field); });
  b.click(field);
  EXPECT_TRUE(b.lastMenuHas("Module: Mod2"));
}

TEST(EditMenus, ColourComponentsScaleDragAndCopyWholeColours) {
  Bench b;
  AM_ViewMan& v = *b.desk.viewMan;
  auto* a = new AM_Colour(&v, "a", 0xFF8000C0);
  auto* c = new AM_Colour(&v, "c", 0x00000000);
  ASSERT_TRUE(v.addColour(a));
  ASSERT_TRUE(v.addColour(c));
  a->updateHSVFromRGB();
  AM_View_EditMenus* redOfA = b.field("*i*R", {20, 20, 120, 12});
  AM_View_EditMenus* redOfC = b.field("*i*R2", {20, 60, 120, 12});
  redOfA->editColourComponent(nullptr, a, AM_View_EditMenus::kRed);
  redOfC->editColourComponent(nullptr, c, AM_View_EditMenus::kRed);

  // The ranges: hue 0..360, the rest 0..255; the value is the component scaled.
  struct Channel {
    std::int32_t channel, maximum, value;
  };
  const Channel channels[] = {{AM_View_EditMenus::kRed, 255, 255},
                              {AM_View_EditMenus::kGreen, 255, 128},
                              {AM_View_EditMenus::kAlpha, 255, 192},
                              {AM_View_EditMenus::kHue, 360, 30},
                              {AM_View_EditMenus::kSaturation, 255, 255}};
  AM_View_EditMenus* probe = b.field("*i*probe", {20, 100, 120, 12});
  for (const Channel& ch : channels) {
    probe->editColourComponent(nullptr, a, ch.channel);
    EXPECT_EQ(probe->maximum(), ch.maximum) << ch.channel;
    EXPECT_EQ(probe->value(), ch.value) << ch.channel;
  }
  // Dragging the hue to the left recomputes red, green and blue from HSV.
  probe->editColourComponent(nullptr, a, AM_View_EditMenus::kHue);
  b.dragRight(probe, 90);
  EXPECT_EQ(probe->value(), 120);
  EXPECT_NEAR(a->green(), 1.0f, 0.01f);
  EXPECT_NEAR(a->red(), 0.0f, 0.01f);

  // "paste" appears only after a copy; the copy carries all four components.
  b.click(redOfA, 2);
  EXPECT_TRUE(b.lastMenuHas("copy"));
  EXPECT_FALSE(b.lastMenuHas("paste"));
  b.choose("copy", [&] { b.click(redOfA, 2); });
  b.choose("paste", [&] { b.click(redOfC, 2); });
  EXPECT_EQ(c->rgba32(), a->rgba32());
  EXPECT_EQ(redOfC->value(), 0);

  // A parked field (no colour) takes nothing.
  redOfC->editColourComponent(nullptr, nullptr, AM_View_EditMenus::kRed);
  EXPECT_FALSE(b.wheel(redOfC, 5) && redOfC->value() != 0);
  EXPECT_EQ(b.shown(redOfC), "");
}

TEST(EditMenus, LookPropertiesShowWithTheirStepAndChangeTheClient) {
  Bench b;
  auto* knob = b.standIn("knob", {200, 200, 40, 40});
  AM_View_EditMenus* field = b.field("*i*Prop", {20, 20, 100, 12});

  field->showProperty(knob, *knob->propertyAt(0));  // "Fine", step 0.001
  EXPECT_EQ(field->mode(), AM_View_EditMenus::kProperty);
  EXPECT_EQ(b.caption(field), "Fine");
  EXPECT_EQ(b.shown(field), "0.5000");
  b.wheel(field, 1);
  EXPECT_NEAR(knob->mFine, 0.501f, 1e-6f);
  b.wheel(field, 1000);
  EXPECT_EQ(knob->mFine, 1.0f);  // within the range
  ASSERT_FALSE(knob->extraNames.empty());
  EXPECT_EQ(knob->extraNames.back(), "Fine");
  b.desk.viewMan->handleMouseDoubleClick(Bench::centre(field), 0);
  EXPECT_EQ(knob->mFine, 0.5f);  // the default

  field->showProperty(knob, *knob->propertyAt(1));  // "Coarse", step 0.1
  EXPECT_EQ(b.shown(field), "0.50");

  field->showProperty(knob, *knob->propertyAt(3));  // "Flag"
  EXPECT_EQ(b.shown(field), "NO");
  b.click(field);
  EXPECT_TRUE(knob->mFlag);
  EXPECT_EQ(b.shown(field), "YES");

  field->showProperty(knob, *knob->propertyAt(2));  // "Mode": an integer with names
  EXPECT_EQ(field->mode(), AM_View_EditMenus::kInteger);
  EXPECT_EQ(b.shown(field), "low");
  b.choose("high", [&] { b.click(field); });
  EXPECT_EQ(knob->mMode, 3);
  // Every change reaches the client as message 109 from the field.
  std::int32_t edits = 0;
  for (const auto& m : knob->messages) edits += m.first == AM_View_EditMenus::kValueEdited;
  EXPECT_GE(edits, 4);
}

TEST(EditMenus, TextsAreEditedInACopyAndTheClientsNameThroughTheClient) {
  Bench b;
  auto* knob = b.standIn("knob", {200, 200, 40, 40});
  AM_View_EditMenus* field = b.field("*i*Text", {20, 20, 100, 12});
  AM_ViewMan& v = *b.desk.viewMan;

  field->showProperty(knob, *knob->propertyAt(4));  // "Caption", 8 bytes
  EXPECT_EQ(field->mode(), AM_View_EditMenus::kText);
  v.handleMouseDoubleClick(Bench::centre(field), 0);
  ASSERT_EQ(v.textEntryOwner(), field);
  v.setTextEntryText("a caption far longer than eight");
  v.abortTextInput(true);
  EXPECT_STREQ(knob->mCaption, "a capti");  // cut to its 8 bytes
  EXPECT_STREQ(field->displayText(), "a capti");

  // A cancelled entry changes nothing.
  v.handleMouseDoubleClick(Bench::centre(field), 0);
  v.setTextEntryText("other");
  v.abortTextInput(false);
  EXPECT_STREQ(knob->mCaption, "a capti");

  // The name: through the client (the name index follows); a quote is refused.
  field->editText(knob, const_cast<char*>(knob->getName()), 32, "Control");
  EXPECT_EQ(b.caption(field), "Control");
  const struct {
    const char* typed;
    const char* name;
  } names[] = {{"renamed", "renamed"}, {"it's", "renamed"}, {"", "renamed"}};
  for (const auto& n : names) {
    v.handleMouseDoubleClick(Bench::centre(field), 0);
    v.setTextEntryText(n.typed);
    v.abortTextInput(true);
    EXPECT_STREQ(knob->getName(), n.name) << n.typed;
  }
  EXPECT_EQ(b.desk.find("renamed"), knob);
  EXPECT_EQ(b.desk.find("knob"), nullptr);
}

TEST(EditMenus, AClientThatGoesIsForgottenBeforeTheNextTick) {
  Bench b;
  auto* knob = b.standIn("knob", {200, 200, 40, 40});
  AM_View_EditMenus* property = b.field("*i*Prop", {20, 20, 100, 12});
  AM_View_EditMenus* name = b.field("*i*Name", {20, 40, 100, 12});
  AM_View_EditMenus* colour = b.field("*i*Colour", {20, 60, 100, 12});
  property->showProperty(knob, *knob->propertyAt(0));
  name->editText(knob, const_cast<char*>(knob->getName()), 32, "Control");
  colour->showColourSlot(knob, 0);
  // An entry open on the name while the client goes.
  b.desk.viewMan->handleMouseDoubleClick(Bench::centre(name), 0);
  knob->unlinkFromTree();
  delete knob;
  for (AM_View_EditMenus* f : {property, name, colour}) EXPECT_EQ(f->client(), nullptr);
  b.desk.viewMan->setTextEntryText("late");
  b.desk.viewMan->abortTextInput(true);
  b.desk.viewMan->onTimer();
  b.desk.viewMan->redrawAll();
  b.wheel(property, 1);
  b.click(colour);
}

TEST(EditMenus, IterateIsWrittenReadAndOfferedInTheDesignMenu) {
  Bench b(true);
  AM_View_EditMenus* field = b.field("*i*Field", {20, 20, 64, 12});
  std::string out;
  field->outputProperties(&out);
  EXPECT_EQ(out.find("iterate"), std::string::npos);
  field->setProperty("iterate", 1, "no");  // any value switches it on
  EXPECT_TRUE(field->iterates());
  out.clear();
  field->outputProperties(&out);
  EXPECT_NE(out.find("PROPERTY control='*i*Field' name='iterate' id='1' value='yes'"),
            std::string::npos);
  b.desk.viewMan->setEditMode(true);
  b.choose("iterate", [&] { field->buildEditMenu(Bench::centre(field), true); });
  EXPECT_FALSE(field->iterates());
  // A clone keeps its look.
  field->setProperty("iterate", 1, "yes");
  AM_ViewControl* copy = field->clone(false, nullptr, 0, 30);
  ASSERT_NE(dynamic_cast<AM_View_EditMenus*>(copy), nullptr);
  EXPECT_TRUE(static_cast<AM_View_EditMenus*>(copy)->iterates());
}

}  // namespace
}  // namespace edit_menus_test_cpp
