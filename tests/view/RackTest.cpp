// The rack: units stacked and animated towards their slots, shown only where they overlap the
// rack, unit requests by name (hide, show, select with its page announcements and its two scroll
// modes), the wheel and the scroll bar, the small context menu, the design menu and the
// description lines.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_ViewMessages.h"
#include "AM_View_Rack.h"
#include "InputTestSupport.h"
#include "ViewTestSupport.h"

namespace rack_test_cpp {
namespace {

using input_test::Desk;
using view_test::Editor;

namespace {

// Hears the page announcements (message 78) of the view host.
struct Ear : AM_Object {
  std::vector<std::string> heard;  // "on A", "off B"
  Ear() { setMessageMask(AM_ViewMessage::kGroupControls); }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_ViewMessage::kPageSelection)
      heard.push_back(std::string(argument ? "on " : "off ") + static_cast<const char*>(data));
    AM_Object::receive(sender, code, argument, data);
  }
};

// A rack at (10, 20), 200 x 300, with three panes of heights 100, 150 and 200 on units "A", "B"
// and "C".
const char* const kThreeUnits =
    "CONTROL type='Rack' name='R' bounds='10 20 200 300' parent='root'\n"
    "PROPERTY control='R' name='layer' id='0' value='A'\n"
    "PROPERTY control='R' name='layer' id='1' value='B'\n"
    "PROPERTY control='R' name='layer' id='2' value='C'\n"
    "CONTROL type='Pane' name='PA' bounds='0 0 180 100' parent='R' layerMask='1'\n"
    "CONTROL type='Pane' name='PB' bounds='0 0 180 150' parent='R' layerMask='2'\n"
    "CONTROL type='Pane' name='PC' bounds='0 0 180 200' parent='R' layerMask='4'\n";

AM_View_Rack* rackOf(AM_ViewControl* control) { return dynamic_cast<AM_View_Rack*>(control); }

void tick(AM_View_Rack* rack, int times) {
  for (int i = 0; i < times; ++i) rack->timer();
}

float topOf(Editor& e, const char* name) { return e.find(name)->bounds().y; }

std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}

}  // namespace

TEST(Rack, UnitsSettleStackedAndTheThumbShowsTheVisibleShare) {
  Editor e(400, 400);
  e.editRoot->setEditable(false);
  e.parse(kThreeUnits);
  AM_View_Rack* rack = rackOf(e.find("R"));
  ASSERT_NE(rack, nullptr);
  rack->setEditable(false);
  // The editor's own timer step drives the layout.
  for (int i = 0; i < 40; ++i) e.viewMan->onTimer();
  EXPECT_FLOAT_EQ(topOf(e, "PA"), 20.0f);
  EXPECT_FLOAT_EQ(topOf(e, "PB"), 120.0f);
  EXPECT_FLOAT_EQ(topOf(e, "PC"), 270.0f);
  // 450 does not fit in 300: no gutter.
  for (const char* name : {"PA", "PB", "PC"}) EXPECT_FLOAT_EQ(e.find(name)->bounds().x, 10.0f);
  EXPECT_FLOAT_EQ(rack->contentHeight(), 450.0f);
  EXPECT_TRUE(e.find("PC")->isVisible(false));  // overlaps the rack's lower part
  EXPECT_FLOAT_EQ(rack->speed(), 0.35f);        // resting

  // The thumb is (300 - 3) x 300 / 450 = 198 high from y 21.5; the panes are clipped to the
  // rack while a sibling drawn after it is not.
  rack->setColour(e.viewMan->findColour("red"), AM_View_Rack::kScrollBar);
  e.find("PC")->setColour(e.viewMan->findColour("blue"), AM_View_Pane::kBackground);
  e.screen.clear();
  e.viewMan->redrawAll();
  const std::uint32_t red = pixel(e.screen, 203, 100);
  const std::uint32_t blue = pixel(e.screen, 100, 300);
  ASSERT_NE(red, 0u);
  ASSERT_NE(blue, 0u);
  int thumbRows = 0;
  for (int y = 0; y < 400; ++y) thumbRows += pixel(e.screen, 203, y) == red;
  EXPECT_NEAR(thumbRows, 198, 1);
  EXPECT_NE(pixel(e.screen, 100, 330), blue);  // PC reaches y 470, the rack ends at 320
}

TEST(Rack, AHiddenUnitClosesTheGapWithShrinkingSteps) {
  Editor e(400, 400);
  e.parse(kThreeUnits);
  AM_View_Rack* rack = rackOf(e.find("R"));
  tick(rack, 40);
  rack->setUnitState("B", AM_View_Rack::kHide);
  EXPECT_EQ(rack->visibleUnits() & 2u, 0u);
  std::vector<float> tops{topOf(e, "PC")};
  for (int i = 0; i < 40; ++i) {
    rack->timer();
    tops.push_back(topOf(e, "PC"));
  }
  EXPECT_FALSE(e.find("PB")->isVisible(false));
  EXPECT_FLOAT_EQ(tops.back(), 120.0f);
  // Each step covers 75 % of a distance above 10 (truncated); the last one at most 10.
  std::size_t last = 0;
  for (std::size_t i = 1; i < tops.size(); ++i) {
    const float before = tops[i - 1] - 120.0f, after = tops[i] - 120.0f;
    if (before == after) continue;
    last = i;
    if (before > 10.0f) {
      EXPECT_FLOAT_EQ(after, before - std::trunc(before * 0.75f)) << i;
    }
  }
  ASSERT_GT(last, 1u);
  EXPECT_LE(tops[last - 1] - tops[last], 10.0f);
  // 300 now fits: the column steps into the 6-unit gutter and the offset is 0.
  EXPECT_FLOAT_EQ(e.find("PC")->bounds().x, 16.0f);
  EXPECT_TRUE(rack->isIndented());
  EXPECT_FLOAT_EQ(rack->scrollOffset(), 0.0f);
  // Shown again, it returns between the others.
  rack->setUnitState("B", AM_View_Rack::kShow);
  tick(rack, 40);
  EXPECT_FLOAT_EQ(topOf(e, "PB"), 120.0f);
  EXPECT_FLOAT_EQ(topOf(e, "PC"), 270.0f);
  EXPECT_FLOAT_EQ(e.find("PC")->bounds().x, 10.0f);
}

TEST(Rack, SelectionAnnouncesOnceAndScrollsByItsMode) {
  Editor e(400, 400);
  e.parse(kThreeUnits);
  AM_View_Rack* rack = rackOf(e.find("R"));
  tick(rack, 40);
  Ear ear;
  ear.setHost(e.viewMan->objectHost());

  // Auto scroll: a wholly visible unit leaves the offset alone.
  rack->setUnitState("A", AM_View_Rack::kSelect);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), 0.0f);
  // C (270-470) is centred as far as the content allows: -200 is held at 300 - 450.
  rack->setUnitState("C", AM_View_Rack::kSelect);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), -150.0f);
  tick(rack, 40);
  EXPECT_FLOAT_EQ(topOf(e, "PC"), 120.0f);
  EXPECT_FALSE(e.find("PA")->isVisible(false));
  // The selected unit again: no announcement, but the scroll still happens.
  rack->mouseWheel(10, 0);  // back to the top
  tick(rack, 40);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), 0.0f);
  rack->setUnitState("C", AM_View_Rack::kSelect);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), -150.0f);
  EXPECT_EQ(ear.heard, (std::vector<std::string>{"on A", "off A", "on C"}));
  EXPECT_STREQ(rack->selectedUnit(), "C");

  // Selected on top: the unit's pane becomes the first child and lands at the top.
  rack->setScrollMode(AM_View_Rack::kSelectedOnTop);
  rack->setUnitState("B", AM_View_Rack::kSelect);
  EXPECT_EQ(rack->firstChildControl(), e.find("PB"));
  EXPECT_FLOAT_EQ(rack->scrollOffset(), 0.0f);
  tick(rack, 40);
  EXPECT_FLOAT_EQ(topOf(e, "PB"), 20.0f);
  EXPECT_FLOAT_EQ(topOf(e, "PA"), 170.0f);
  // No scroll mode: announced, nothing moves.
  rack->setScrollMode(AM_View_Rack::kNoScroll);
  rack->setUnitState("C", AM_View_Rack::kSelect);
  EXPECT_EQ(rack->firstChildControl(), e.find("PB"));
  // Unknown names and actions do nothing.
  const std::uint32_t units = rack->visibleUnits();
  rack->setUnitState("nobody", AM_View_Rack::kHide);
  rack->setUnitState("A", 7);
  EXPECT_EQ(rack->visibleUnits(), units);
  EXPECT_EQ(ear.heard.back(), "on C");
  ear.setHost(nullptr);
}

TEST(Rack, MessagesShowHideAnnounceAndReassignUnitsByName) {
  Editor e(400, 400);
  e.parse(kThreeUnits);
  AM_View_Rack* rack = rackOf(e.find("R"));
  tick(rack, 40);
  AM_ViewControl* root = e.viewMan->getRoot();
  // 35 from the parameter provider: a modulator going out of use and back.
  char b[] = "B";
  root->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kModulatorActivity, 0, b);
  EXPECT_EQ(rack->visibleUnits() & 2u, 0u);
  root->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kModulatorActivity, 1, b);
  EXPECT_NE(rack->visibleUnits() & 2u, 0u);
  // 78 of another announcer scrolls (auto scroll) without an announcement of the rack's own.
  Ear ear;
  ear.setHost(e.viewMan->objectHost());
  char c[] = "C";
  root->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPageSelection, 1, c);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), -150.0f);
  EXPECT_EQ(ear.heard, (std::vector<std::string>{"on C"}));  // the sender's own only
  ear.setHost(nullptr);
  // 99 from a member: it moves to the unit named after its new module; from a stranger, nothing.
  char a[] = "A";
  rack->receive(e.find("PC"), 99, 0, a);
  EXPECT_EQ(e.find("PC")->getLayerMask(), 1u);
  rack->receive(e.editRoot, 99, 0, c);
  EXPECT_NE(e.editRoot->getLayerMask(), 4u);
  char nobody[] = "nobody";
  rack->receive(e.find("PB"), 99, 0, nobody);
  EXPECT_EQ(e.find("PB")->getLayerMask(), 2u);
  // 74 hides a "hideOnInit" rack.
  rack->setProperty("hideOnInit", 0, "YES");
  root->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kViewInitialized, 0, nullptr);
  EXPECT_FALSE(rack->isVisible(false));
}

TEST(Rack, WheelAndBarScrollWithinTheContent) {
  Desk d;
  auto* rack = rackOf(d.viewMan->createControl("Rack", nullptr));
  ASSERT_NE(rack, nullptr);
  rack->setBoundsDirect(AM_Rect{0, 0, 200, 300});
  rack->setName("R");
  d.viewMan->getRootView()->addChild(rack, AM_ViewControl::kAllLayers, false);
  rack->setVisible(true, AM_ViewControl::kAllLayers, false);
  rack->setFlags(rack->getFlags() & ~AM_ViewControl::kFlagEditable);
  // A small content: the wheel and the bar do nothing.
  d.addPane("P1", {0, 0, 180, 100}, rack);
  tick(rack, 20);
  EXPECT_FALSE(d.viewMan->handleMouseDown({195, 50}, 0));
  d.viewMan->handleMouseUp({195, 50});
  rack->mouseWheel(-1, 0);
  EXPECT_FLOAT_EQ(rack->scrollOffset(), 0.0f);
  // Each pane added on all layers got a unit of its own: 100 + 150 + 200.
  d.addPane("P2", {0, 0, 180, 150}, rack);
  d.addPane("P3", {0, 0, 180, 200}, rack);
  EXPECT_EQ(rack->getLayerCount(), 3);
  EXPECT_EQ(d.find("P3")->getLayerMask(), 4u);
  tick(rack, 40);

  // The wheel through the view manager: 30 per step, kept within 300 - 450 and 0.
  struct {
    float delta;
    float offset;
  } const steps[] = {{-1, -30}, {-1, -60}, {-10, -150}, {1, -120}, {10, 0}};
  for (const auto& step : steps) {
    d.viewMan->handleScrollWheel({100, 150}, step.delta, 0);
    EXPECT_FLOAT_EQ(rack->scrollOffset(), step.offset) << step.delta;
  }
  EXPECT_FLOAT_EQ(rack->speed(), 1.0f);

  // The bar: a press within 12 of the right edge, dragged 30 down, scrolls 30 x 450 / 300.
  EXPECT_TRUE(d.viewMan->handleMouseDown({195, 50}, 0));
  d.viewMan->handleMouseDrag({195, 80});
  EXPECT_FLOAT_EQ(rack->scrollOffset(), -45.0f);
  d.viewMan->handleMouseDrag({195, 400});
  EXPECT_FLOAT_EQ(rack->scrollOffset(), -150.0f);
  d.viewMan->handleMouseUp({195, 400});
  // Further in, the press is not the rack's gesture.
  EXPECT_FALSE(rack->mouseDown({150, 50}, 0));
}

TEST(Rack, TheContextMenuSwitchesTheScrollMode) {
  Desk d;
  auto* rack = rackOf(d.viewMan->createControl("Rack", nullptr));
  rack->setBoundsDirect(AM_Rect{0, 0, 200, 300});
  d.viewMan->getRootView()->addChild(rack, AM_ViewControl::kAllLayers, false);
  rack->setVisible(true, AM_ViewControl::kAllLayers, false);
  rack->setFlags(rack->getFlags() & ~AM_ViewControl::kFlagEditable);
  struct {
    const char* choose;
    std::int32_t mode;
  } const cases[] = {{"selected on top", 2},
                     {"selected on top", 0},
                     {"auto scroll", 1},
                     {"auto scroll", 0},
                     {"", 0}};
  for (const auto& c : cases) {
    d.viewMan->menuChoices.push_back(0);
    rack->mouseDown({50, 50}, 2);
    const std::vector<AM_ViewMenuItem> items = d.viewMan->shownMenus.back();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].flags & AM_ViewMenuItem::kChecked ? 1 : 0, rack->scrollMode() == 1);
    EXPECT_EQ(items[2].flags & AM_ViewMenuItem::kChecked ? 1 : 0, rack->scrollMode() == 2);
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(c.choose));
    rack->mouseDown({50, 50}, 2);
    EXPECT_EQ(rack->scrollMode(), c.mode) << c.choose;
  }
}

TEST(Rack, DesignMenuRenamesTheUnitAndEmbedsTheSelection) {
  Desk d(true);
  auto* rack = rackOf(d.viewMan->createControl("Rack", nullptr));
  rack->setBoundsDirect(AM_Rect{0, 0, 200, 300});
  rack->setName("R");
  d.viewMan->getRootView()->addChild(rack, AM_ViewControl::kAllLayers, false);
  rack->setVisible(true, AM_ViewControl::kAllLayers, false);
  rack->setProperty("layer", 0, "Osc");
  rack->setProperty("layer", 1, "Filter");
  rack->selectLayer(1);
  // A knob outside the rack, selected, is embedded on the current unit.
  input_test::Recorder* knob = d.add("K", {300, 10, 20, 20}, -1, nullptr, true);
  d.click(310, 20);
  ASSERT_EQ(d.selectionNames(), (std::vector<std::string>{"K"}));
  d.viewMan->menuChoices.push_back(0);
  rack->buildEditMenu({50, 50}, true);
  const std::vector<AM_ViewMenuItem> items = d.viewMan->shownMenus.back();
  std::vector<std::string> texts;
  for (const AM_ViewMenuItem& item : items)
    if (!item.isSeparator()) texts.push_back(item.text);
  for (const char* text : {"R", "embed to Layer", "rename Filter", "movable", "hideOnInit"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;

  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("embed to Layer"));
  rack->buildEditMenu({50, 50}, true);
  EXPECT_EQ(knob->parentControl(), rack);
  EXPECT_EQ(knob->getLayerMask(), 2u);

  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("rename Filter"));
  rack->buildEditMenu({50, 50}, true);
  ASSERT_FALSE(d.viewMan->textEntries.empty());
  EXPECT_EQ(d.viewMan->textEntries.back(), "R:Filter:32");
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("movable"));
  rack->buildEditMenu({50, 50}, true);
  EXPECT_TRUE(rack->isMovable());
}

TEST(Rack, PropertyLinesRoundTripAndOverlongInputIsCut) {
  Editor e;
  e.parse(
      "CONTROL type='Rack' name='R' bounds='0 0 200 300' parent='root'\n"
      "PROPERTY control='R' name='layer' id='0' value='Osc'\n"
      "PROPERTY control='R' name='layer' id='2' value='"
      "AVeryLongUnitNameThatGoesOnAndOnForever'\n"
      "PROPERTY control='R' name='layer' id='32' value='Beyond'\n"
      "PROPERTY control='R' name='layer' id='-1' value='Before'\n"
      "PROPERTY control='R' name='movable' id='0' value='YES'\n"
      "PROPERTY control='R' name='allowSwapping' id='0' value='NO'\n");
  AM_View_Rack* rack = rackOf(e.find("R"));
  ASSERT_NE(rack, nullptr);
  EXPECT_EQ(rack->getLayerCount(), 3);
  EXPECT_STREQ(rack->getLayerName(1), "RackUnit 2");
  EXPECT_EQ(std::strlen(rack->getLayerName(2)), 31u);
  EXPECT_EQ(rack->findUnit("Beyond"), -1);
  EXPECT_EQ(rack->findUnit("Before"), -1);
  EXPECT_TRUE(rack->isMovable());
  EXPECT_FALSE(rack->allowSwapping());
  std::string lines;
  rack->writeSetupLines(&lines);
  for (const char* line :
       {"PROPERTY control='R' name='layer' id='0' value='Osc'",
        "PROPERTY control='R' name='layer' id='1' value='RackUnit 2'",
        "PROPERTY control='R' name='layer' id='2' value='AVeryLongUnitNameThatGoesOnAndO'",
        "PROPERTY control='R' name='movable' id='0' value='YES'",
        "PROPERTY control='R' name='allowSwapping' id='0' value='NO'"})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
  EXPECT_EQ(lines.find("hideOnInit"), std::string::npos);
  EXPECT_EQ(lines.find("id='32'"), std::string::npos);

  // A selected name beyond 15 characters is stored cut, and selecting it again is no change.
  Ear ear;
  ear.setHost(e.viewMan->objectHost());
  rack->setUnitState(rack->getLayerName(2), AM_View_Rack::kSelect);
  rack->setUnitState(rack->getLayerName(2), AM_View_Rack::kSelect);
  EXPECT_STREQ(rack->selectedUnit(), "AVeryLongUnitNa");
  EXPECT_EQ(ear.heard, (std::vector<std::string>{"on AVeryLongUnitNa"}));
  ear.setHost(nullptr);
}

}  // namespace
}  // namespace rack_test_cpp
