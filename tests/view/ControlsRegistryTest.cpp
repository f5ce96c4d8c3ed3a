// The controls registry: creating controls by type name, the registrar's lifetime and the
// default controls of a module.
#include <gtest/gtest.h>

#include <regex>

#include "EditorBench.h"
#include "LogCapture.h"

namespace controls_registry_test_cpp {
namespace {

using view_test::countOf;
using view_test::Editor;

namespace {

// The number in the last "instanceCounter: N" line.
std::int32_t lastRegistrarNumber(const std::string& log) {
  const std::regex pattern("AM_View_ControlsRegistrar instanceCounter: (\\d+)");
  // Stays -1 when no line matches, which the lifetime test reads as "no registrar was created
  // since the log was cleared".
  std::int32_t last = -1;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), pattern);
       it != std::sregex_iterator(); ++it)
    last = std::stoi((*it)[1]);
  return last;
}

}  // namespace

TEST(ControlsRegistry, CreatesControlsByTheirExactTypeName) {
  trx_test::LogCapture log;
  Editor e;
  // These controls are never added to a parent, so the test owns them. Being declared after the
  // editor, they are deleted before it. Without bounds the pane is placed at 0,0 with 200 by 200.
  std::unique_ptr<AM_ViewControl> pane(e.viewMan->createControl("Pane", nullptr));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->bounds().x, 0.0f);
  EXPECT_EQ(pane->bounds().width, 200.0f);
  EXPECT_EQ(pane->bounds().height, 200.0f);
  EXPECT_EQ(pane->getCreator(), &AM_View_Pane::createPane);
  const AM_Rect bounds{10, 20, 30, 40};
  std::unique_ptr<AM_ViewControl> placed(e.viewMan->createControl("Knob", &bounds));
  EXPECT_EQ(placed->bounds().y, 20.0f);
  EXPECT_EQ(placed->bounds().height, 40.0f);
  // Only the case differs from "Pane", and that is enough for a null result and a warning.
  EXPECT_EQ(e.viewMan->createControl("pane", nullptr), nullptr);
  EXPECT_TRUE(log.contains("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: pane"));
  // The registrar keeps the design menu's order the traits give: of the types linked here "Knob"
  // (first of the list) comes before "Pane", "Label" and "Surface", whatever order their
  // creators were added in.
  std::vector<std::string> order;
  // The type list is a chain linked through next. The comparison below covers the whole chain, so
  // linking another control type into this program means adding it to the expected order.
  for (const ControlTypeInfo* t = e.viewMan->getControlTypeList(); t; t = t->next)
    order.push_back(t->typeName);
  EXPECT_EQ(order, (std::vector<std::string>{"Knob", "Pane", "RoundedPane", "Display", "Label",
                                             "Button On-Off", "Surface", "Rack", "CollPane",
                                             "Layout-Stack", "Layout-LineFlow"}));
  EXPECT_EQ(e.viewMan->getControlObjectSize(&AM_View_Pane::createPane),
            std::int32_t(sizeof(AM_View_Pane)));
}

// The editors are held by pointer so that each can be destroyed at a chosen moment. The one that
// brought the registrar into being goes first, which shows that the registrar stays as long as
// another editor lives.
TEST(ControlsRegistry, TheRegistrarLivesFromTheFirstEditorToTheLast) {
  trx_test::LogCapture log;
  auto first = std::make_unique<Editor>();
  // The number depends on how many registrars earlier tests in the same process created, so it is
  // only compared with a later one: if this is 3, the third editor must log 4.
  const std::int32_t number = lastRegistrarNumber(log.text());
  ASSERT_GT(number, 0);
  log.clear();
  auto second = std::make_unique<Editor>();
  // One duplicate warning per registered type, and the same types.
  const std::int32_t types = first->viewMan->getRegistrar()->typeCount();
  // The second editor offers all its types to the shared registrar again, and each is turned down
  // with one warning.
  EXPECT_EQ(countOf(log.text(), "warning: control type already registered"), types);
  EXPECT_EQ(second->viewMan->getRegistrar(), first->viewMan->getRegistrar());
  EXPECT_EQ(lastRegistrarNumber(log.text()), -1);
  // Each editor still has its own built-in colours.
  EXPECT_NE(first->viewMan->findColour("red"), second->viewMan->findColour("red"));
  first.reset();
  EXPECT_TRUE(AM_View_ControlsRegistrar::exists());
  second.reset();
  EXPECT_FALSE(AM_View_ControlsRegistrar::exists());
  log.clear();
  Editor third;
  EXPECT_EQ(lastRegistrarNumber(log.text()), number + 1);
}

// Of the nine parameters six get a control: X belongs to another module, Hid is internal and Lvl
// is a meter. The integer with range 0 to 1 becomes a button, the one with range 0 to 5 a display,
// and the others become knobs.
TEST(ControlsRegistry, DefaultControlsForAModule) {
  Editor e;
  const std::int32_t other = e.provider.addModule("Other");
  e.provider.addParameter(e.module, "A", "Alpha", k_float, 0, 1, 0);
  e.provider.addParameter(other, "X", "Elsewhere", k_float, 0, 1, 0);
  e.provider.addParameter(e.module, "Hid", "Hidden", k_float, 0, 1, 0, k_internal);
  e.provider.addParameter(e.module, "B", "Beta", k_float, 0, 1, 0);
  e.provider.addParameter(e.module, "C", "Gamma", k_meta, 0, 1, 0);
  e.provider.addParameter(e.module, "D", "Delta", k_float, 0, 1, 0);
  e.provider.addParameter(e.module, "On", "Switch", k_int, 0, 1, 0);
  e.provider.addParameter(e.module, "Sel", "Choice", k_int, 0, 5, 0);
  e.provider.addParameter(e.module, "Lvl", "Level", k_meter, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  e.parse("CONTROL type='Pane' name='Box' bounds='100 50 200 300' parent='root'", true);
  AM_ViewControl* box = e.find("Box");
  e.viewMan->addDefaultControlsForModule(box, e.module);

  struct Want {
    const char* type;
    float x, y;
    const char* parameter;
  };
  // Positions are relative to Box, in the order the parameters were added. Knobs advance by 60,
  // from 12 to 72 to 132. The next would start at 192, only 8 short of Box's width of 200, so
  // Delta opens a second row 72 lower, at 84.
  const Want wants[] = {{"Knob", 12, 12, "A"},           {"Knob", 72, 12, "B"},
                        {"Knob", 132, 12, "C"},          {"Knob", 12, 84, "D"},
                        {"Button On-Off", 72, 84, "On"}, {"Display", 110, 84, "Sel"}};
  std::vector<AM_ViewControl*> made;
  for (AM_ViewControl* c = box->firstChildControl(); c; c = c->nextControl()) made.push_back(c);
  // Must stop the test on a mismatch, because the loop indexes wants by the position in made, and
  // made[4] and made[5] are used after it.
  ASSERT_EQ(made.size(), std::size(wants));
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(wants[i].parameter);
    EXPECT_STREQ(made[i]->getTypeName(), wants[i].type);
    EXPECT_EQ(made[i]->getRelativeX(), wants[i].x);
    EXPECT_EQ(made[i]->getRelativeY(), wants[i].y);
    ASSERT_NE(made[i]->getParamInfo(0), nullptr);
    EXPECT_STREQ(made[i]->getParamInfo(0)->shortName, wants[i].parameter);
    EXPECT_TRUE(made[i]->getFlags() & AM_ViewControl::kFlagEditable);
    EXPECT_TRUE(made[i]->isVisible(true));
    // A caption label below each, showing the parameter's long name.
    AM_ViewControl* caption = made[i]->firstChildControl();
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption->getTypeName(), "Label");
    EXPECT_STREQ(made[i]->getCaptionText(), made[i]->getParamInfo(0)->longName);
    // The caption's top edge meets the control's bottom edge, with no gap.
    EXPECT_EQ(caption->bounds().y, made[i]->bounds().y + made[i]->bounds().height);
  }
  // Centred below the button, left-aligned below the display.
  AM_ViewControl* button = made[4];
  AM_ViewControl* display = made[5];
  // The caption is 64 wide, so under a narrower button the offset is negative and the caption
  // sticks out equally on both sides: a width of 24 would give -20.
  EXPECT_EQ(button->firstChildControl()->bounds().x,
            button->bounds().x + (button->bounds().width - 64.0f) / 2);
  EXPECT_EQ(display->firstChildControl()->bounds().x, display->bounds().x);
}

}  // namespace
}  // namespace controls_registry_test_cpp
