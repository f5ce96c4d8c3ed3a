// The control link: gestures passed to both linked controls (mirrored for the first with
// invert), the wheel with "switchProportionalCtrl", the shared parameter menu, the highlight
// countdown, its description lines and linked controls that are destroyed first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AM_View_ControlLink.h"
#include "AM_View_Knob.h"
#include "KnobTestSupport.h"
#include "LogCapture.h"

namespace control_link_test_cpp {
namespace {

namespace {

// A control that records the pointer events it is given.
class Recorder : public AM_ViewControl {
 public:
  Recorder(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "Recorder"; }
  // Returning true claims the press, and the wheel override does the same; drag and release have
  // no result to give.
  bool mouseDown(const AM_Point& p, std::uint32_t) override {
    events.push_back("down " + text(p));
    return true;
  }
  void mouseDrag(const AM_Point& p, std::uint32_t) override { events.push_back("drag " + text(p)); }
  void mouseUp(const AM_Point& p, std::uint32_t) override { events.push_back("up " + text(p)); }
  bool mouseWheel(float amount, std::uint32_t) override {
    events.push_back("wheel " + std::to_string(int(amount)));
    return true;
  }
  // Coordinates are cut to whole numbers so that events can be compared as exact text: the point
  // (110, 110) becomes "110,110".
  static std::string text(const AM_Point& p) {
    return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
  }
  // One list for every kind of event, in order of arrival, so a test can check the sequence by
  // index as well as the content.
  std::vector<std::string> events;
};

// A desk with one link and two recorders already linked. The three pointers are only borrowed: the
// controls live in the desk's view tree, and after a test deletes one of them its pointer here may
// only serve as a stale name, not be dereferenced.
struct LinkDesk {
  knob_test::Desk desk;
  AM_View_ControlLink* link = nullptr;
  Recorder* one = nullptr;
  Recorder* two = nullptr;
  LinkDesk() {
    // The link covers 100 to 128 on both axes while the recorders end at x 90, so the point (110,
    // 110) used by the tests lies on the link alone. Whatever a recorder notes there was passed on
    // by the link.
    link = desk.add<AM_View_ControlLink>("ControlLink", "L", AM_Rect{100, 100, 28, 28});
    one = add("One", {0, 0, 40, 40});
    two = add("Two", {50, 0, 40, 40});
    // Slot 0 is the side that gets mirrored or negated and is described as linkedControl1; slot 1
    // is linkedControl2.
    link->setLinked(0, one);
    link->setLinked(1, two);
  }
  Recorder* add(const char* name, const AM_Rect& bounds) {
    auto* r = new Recorder(desk.viewMan.get(), bounds);
    r->setName(name);
    desk.viewMan->getRootView()->addChild(r, AM_ViewControl::kAllLayers, false);
    r->setVisible(true, AM_ViewControl::kAllLayers, false);
    // Clears just the editable bit and keeps the other flags as they were.
    r->setFlags(r->getFlags() & ~AM_ViewControl::kFlagEditable);
    return r;
  }
};

}  // namespace

// Inversion is the exclusive or of the property and modifier 8: either one alone mirrors the first
// control, both together cancel out.
TEST(ControlLink, DragsReachBothControlsMirroredForTheFirstWithInvert) {
  struct {
    bool switchProportional;
    std::uint32_t modifiers;
    const char* firstDrag;
  } const cases[] = {{false, 8, "drag 100,110"},  // modifier 8 inverts
                     {false, 0, "drag 120,110"},
                     {true, 0, "drag 100,110"},  // inverted by default
                     {true, 8, "drag 120,110"}};
  for (const auto& c : cases) {
    // A new desk for each case keeps the event lists empty, so index 0 is this case's press. The
    // property is set through entry 1 of the link's property table, which ties the test to that
    // entry staying a bool.
    LinkDesk d;
    *static_cast<bool*>(d.link->propertyAt(1)->value) = c.switchProportional;
    // The modifiers are given with the press only; the drag below passes 0, so the link has to
    // remember the inversion for the whole gesture.
    EXPECT_TRUE(d.link->mouseDown({110, 110}, c.modifiers));
    d.link->mouseDrag({120, 110}, 0);
    d.link->mouseUp({120, 110}, 0);
    ASSERT_GE(d.one->events.size(), 2u);
    EXPECT_EQ(d.one->events[0], "down 110,110");
    // Mirroring is about the press point: pressed at x 110 and dragged to 120, the first control
    // sees 110 - 10 = 100. The y stays 110 because the drag does not move it.
    EXPECT_EQ(d.one->events[1], c.firstDrag) << c.switchProportional << c.modifiers;
    EXPECT_EQ(d.two->events[1], "drag 120,110");
  }
}

TEST(ControlLink, WheelNegatesTheFirstWithSwitchProportional) {
  for (const bool switched : {false, true}) {
    LinkDesk d;
    *static_cast<bool*>(d.link->propertyAt(1)->value) = switched;
    d.link->mouseWheel(1, 0);
    // One wheel step must arrive exactly once, without any press before it.
    ASSERT_EQ(d.one->events.size(), 1u);
    EXPECT_EQ(d.one->events[0], switched ? "wheel -1" : "wheel 1");
    EXPECT_EQ(d.two->events[0], "wheel 1");
  }
}

TEST(ControlLink, ActiveGraphicGoesAtTheThirdTick) {
  LinkDesk d;
  d.link->mouseDown({110, 110}, 0);
  d.link->mouseUp({110, 110}, 0);
  d.link->mouseWheel(1, 0);
  // The check comes before each tick, so the highlight must hold after 0, 1 and 2 ticks and be
  // gone after the third.
  for (int tick = 1; tick <= 3; ++tick) {
    EXPECT_TRUE(d.link->isHighlighted()) << tick;
    d.link->timer();
  }
  EXPECT_FALSE(d.link->isHighlighted());
}

TEST(ControlLink, RightClickOffersBothParametersSortedByName) {
  std::int32_t zeta = -1, alpha = -1;
  // The parameters are registered while the desk is built, which fills in the indices the knobs
  // need below. Zeta is registered and linked first, so Alpha can lead the menu only through
  // sorting.
  knob_test::Desk desk([&](view_test::TestProvider& p, std::int32_t m) {
    zeta = p.addParameter(m, "Z", "Zeta", k_float, 0, 1, 0, k_automatable);
    alpha = p.addParameter(m, "A", "Alpha", k_float, 0, 1, 0, k_automatable);
  });
  auto* k1 = desk.add<AM_View_Knob>("Knob", "K1", AM_Rect{0, 0, 40, 40}, zeta);
  auto* k2 = desk.add<AM_View_Knob>("Knob", "K2", AM_Rect{50, 0, 40, 40}, alpha);
  auto* link = desk.add<AM_View_ControlLink>("ControlLink", "L", AM_Rect{100, 100, 28, 28});
  ASSERT_TRUE(k1 && k2 && link);
  link->setLinked(0, k1);
  link->setLinked(1, k2);
  link->mouseDown({110, 110}, 2);
  ASSERT_EQ(desk.viewMan->shownMenus.size(), 1u);
  std::vector<std::string> texts;
  for (const auto& item : desk.viewMan->shownMenus[0]) texts.push_back(item.text);
  // Gives the position of an entry, or the list's size when it is absent, so "less than the size"
  // means present. Alpha before Zeta and Zeta present together prove that both are there.
  const auto at = [&](const char* text) {
    return std::find(texts.begin(), texts.end(), text) - texts.begin();
  };
  EXPECT_LT(at("Lock"), std::ptrdiff_t(texts.size()));
  EXPECT_LT(at("Alpha"), at("Zeta"));
  EXPECT_LT(at("Zeta"), std::ptrdiff_t(texts.size()));
}

TEST(ControlLink, DescriptionLinesAndMissingControls) {
  LinkDesk d;
  d.link->setProperty("isMidiLearnable", 1, "no");
  EXPECT_FALSE(d.link->isMidiLearnable());
  std::string out;
  d.link->outputProperties(&out);
  EXPECT_NE(out.find("name='linkedControl1' id='1' value='One'"), std::string::npos) << out;
  EXPECT_NE(out.find("name='linkedControl2' id='1' value='Two'"), std::string::npos) << out;
  EXPECT_NE(out.find("name='isMidiLearnable' id='1' value='no'"), std::string::npos) << out;
  trx_test::LogCapture log;
  // An unknown name does not keep the old link: slot 1 held Two and is empty afterwards, with the
  // complaint logged.
  d.link->setProperty("linkedControl2", 1, "Nowhere");
  EXPECT_TRUE(log.contains("WOOOPS... L wants linkedControl2 Nowhere, but it doesn't exist..."))
      << log.text();
  EXPECT_EQ(d.link->linked(1), nullptr);
  // The same control may sit in both slots; One is still in slot 0 here.
  d.link->setProperty("linkedControl2", 1, "One");
  EXPECT_EQ(d.link->linked(1), d.one);
}

TEST(ControlLink, DestroyedLinkedControlIsForgotten) {
  LinkDesk d;
  d.desk.viewMan->deleteSubtree(d.one);  // as a design delete does
  EXPECT_EQ(d.link->linked(0), nullptr);
  d.link->mouseDown({110, 110}, 0);
  d.link->mouseDrag({120, 110}, 0);
  d.link->mouseUp({120, 110}, 0);
  d.link->mouseWheel(1, 0);
  // Four ticks run one past the end of the three-tick highlight, with slot 0 empty throughout.
  for (int i = 0; i < 4; ++i) d.link->timer();
  ASSERT_FALSE(d.two->events.empty());
  EXPECT_EQ(d.two->events.front(), "down 110,110");
  EXPECT_EQ(d.two->events.back(), "wheel 1");
  d.desk.viewMan->redrawAll();
}

TEST(ControlLink, DesignMenuOffersEveryOtherControlAsEitherLinkedControl) {
  LinkDesk d;
  // With slot 1 empty, the second submenu must show no check mark, while the first still marks
  // One.
  d.link->setLinked(1, nullptr);
  ASSERT_TRUE(d.link->buildEditMenu({110, 110}, true));
  ASSERT_EQ(d.desk.viewMan->shownMenus.size(), 1u);
  const std::vector<AM_ViewMenuItem> items = d.desk.viewMan->shownMenus[0];
  // The submenu numbers by title, then the names offered in each with their check marks.
  std::int32_t first = -1, second = -1;
  // A submenu's title item carries in its value the number that its entries report through
  // submenu(). The -1 start values make a missing title fail the checks below.
  for (const AM_ViewMenuItem& item : items) {
    if (item.isSubMenu() && item.text == "Linked Control 1") first = item.value;
    if (item.isSubMenu() && item.text == "Linked Control 2") second = item.value;
  }
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  auto offered = [&](std::int32_t submenu) {
    std::vector<std::string> names;
    for (const AM_ViewMenuItem& item : items)
      if (!item.isSubMenu() && item.submenu() == submenu && item.value != 0)
        names.push_back(item.text + ((item.flags & AM_ViewMenuItem::kChecked) ? " [x]" : ""));
    // Sorting makes the comparison independent of the order in which the menu lists the controls.
    // The link itself must appear in neither list.
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(offered(first), (std::vector<std::string>{"One [x]", "Two"}));
  EXPECT_EQ(offered(second), (std::vector<std::string>{"One", "Two"}));
  // The submenu number is part of the search because One and Two appear under both titles; it
  // decides which slot the chosen item sets.
  auto itemNamed = [&](std::int32_t submenu, const std::string& name) {
    for (const AM_ViewMenuItem& item : items)
      if (item.submenu() == submenu && item.text == name) return item;
    return AM_ViewMenuItem{};
  };
  const AM_ViewMenuItem two = itemNamed(second, "Two");
  EXPECT_TRUE(
      d.link->performEditMenuCommand({110, 110}, AM_ViewMenuItem::kDesignOwnerTag, 1, &two));
  EXPECT_EQ(d.link->linked(1), d.two);
  EXPECT_EQ(d.link->linked(0), d.one);
  // A control deleted while the menu was open is not linked.
  const AM_ViewMenuItem one = itemNamed(second, "One");
  // The item was taken while One still existed. Choosing it now still counts as handled, but slot
  // 1 must keep Two.
  d.desk.viewMan->deleteSubtree(d.one);
  EXPECT_TRUE(
      d.link->performEditMenuCommand({110, 110}, AM_ViewMenuItem::kDesignOwnerTag, 1, &one));
  EXPECT_EQ(d.link->linked(1), d.two);
}

}  // namespace
}  // namespace control_link_test_cpp
