// The parameter display: gestures and menu commands as a trace of parameter values (each one undo
// step), the destination menu with its siblings, the beam's drop, and texts that stay within the
// value names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_ViewMenuItem.h"
#include "AM_View_Display.h"
#include "DisplayControlsTestSupport.h"
#include "MenuTestSupport.h"
#include "ProductMenu.h"

namespace display_test_cpp {
namespace {

namespace {

// Bundles the editor with helpers that the tests below share. A test adds parameters first, then
// makes a display on one of them, and checks the outcome by reading the value back from the
// provider.
struct Fixture {
  display_test::Editor e;
  std::vector<std::int32_t> ids;

  // The name serves as both names of the parameter. A negative module, the default, means the
  // bench's own module, so only tests that need several modules pass one.
  std::int32_t add(const char* name, std::uint32_t type, float minimum, float maximum, float value,
                   std::uint32_t flags = 0, std::int32_t module = -1) {
    const std::int32_t id = e.provider.addParameter(module < 0 ? e.module : module, name, name,
                                                    type, minimum, maximum, value, flags);
    ids.push_back(id);
    return id;
  }
  // The editor is built unattached, so the view interface is attached here before a port is
  // connected. The display is then given the provider's current value by hand, so a test that
  // wants a changed record or a menu key has to set it before calling this.
  AM_View_Display* display(std::int32_t parameter, const AM_Rect& bounds = {10, 10, 64, 12}) {
    e.viewInterface.attachViewMan(e.viewMan.get());
    auto* d = e.add<AM_View_Display>(bounds);
    d->setFlags(0);  // the normal editor
    d->connectParameterPort(0, e.viewInterface.getParameterInfo(parameter, false));
    float v = e.provider.value(parameter);
    d->setParameterValue(0, &v);
    return d;
  }
  float value(std::int32_t id) { return e.provider.value(id); }
  // The index of the open menu's item with that text; 0 when none.
  std::int32_t item(const std::string& text) {
    // Menu indices run from 1 up to and including the count, which leaves 0 free to mean that no
    // item has the text. The first match wins, so a text that occurs in several submenus finds the
    // earliest one.
    for (std::int32_t i = 1; i <= e.viewMan->menuItemCount(); ++i)
      if (e.viewMan->menuItem(i)->text == text) return i;
    return 0;
  }
  bool ticked(const std::string& text) {
    const std::int32_t i = item(text);
    // A missing item counts as not ticked, so a false result alone does not show that the item is
    // there.
    return i && (e.viewMan->menuItem(i)->flags & AM_ViewMenuItem::kChecked);
  }
  // Goes through the view manager, with press and release at one point, whereas some tests call
  // the display's own mouseDown directly.
  void click(const AM_Point& p, std::uint32_t modifiers = 0) {
    e.viewMan->handleMouseDown(p, modifiers);
    e.viewMan->handleMouseUp(p, modifiers);
  }
};

TEST(Display, ClickOpensTheMenuOrDragsByRange) {
  struct Case {
    float maximum;
    std::int32_t dragMode;
    bool menu;  // else a drag of 10 px up adds 10
  };
  // In automatic mode a maximum of 45 still opens the menu and 50 drags. The forced modes are each
  // paired with a range that automatic mode would treat the other way: 10 is dragged and 50 opens
  // the menu.
  const Case cases[] = {
      {45, AM_View_Display::kDragAuto, true},
      {50, AM_View_Display::kDragAuto, false},
      {10, AM_View_Display::kDragForce, false},
      {50, AM_View_Display::kMenuForce, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    const std::int32_t p = f.add("Amt", k_int, 0, c.maximum, 0);
    AM_View_Display* d = f.display(p);
    d->setDragMode(c.dragMode);
    f.e.viewMan->handleMouseDown({20, 15}, 0);
    EXPECT_EQ(f.e.viewMan->isMenuOpen(), c.menu) << c.maximum;
    // Two moves of 5 units, from y 15 to 10 to 5, add up to 10 because upward is positive. With
    // the menu open the same moves and the release must change nothing and leave the menu
    // standing, since its items are looked up afterwards.
    f.e.viewMan->handleMouseDrag({20, 10}, 0);
    f.e.viewMan->handleMouseDrag({20, 5}, 0);
    f.e.viewMan->handleMouseUp({20, 5}, 0);
    EXPECT_EQ(f.value(p), c.menu ? 0.0f : 10.0f) << c.maximum;
    if (c.menu) {
      // The value items: choosing "7" sets 7 in one undo step.
      ASSERT_NE(f.item("7"), 0);
      EXPECT_TRUE(f.ticked("0"));
      f.e.viewMan->closeMenu(f.item("7"));
      EXPECT_EQ(f.value(p), 7.0f);
    }
    // One undo has to lead back to 0 from either 7 or 10, so both drag moves together count as a
    // single step.
    ASSERT_TRUE(f.e.viewMan->undo());
    EXPECT_EQ(f.value(p), 0.0f) << c.maximum;
  }
}

TEST(Display, ContextClickListsValuesOnlyForShortRanges) {
  struct Case {
    float maximum;
    bool iterate;
    bool items;
  };
  // A maximum of 39 gives the forty values 0 to 39, which are listed; one value more and they are
  // left out, unless iterate is on. The text "39" is a value in both ranges, so it can probe for
  // the list in each case.
  const Case cases[] = {{39, false, true}, {40, false, false}, {40, true, true}};
  for (const Case& c : cases) {
    Fixture f;
    const std::int32_t p = f.add("Amt", k_int, 0, c.maximum, 5);
    AM_View_Display* d = f.display(p);
    d->setIterate(c.iterate);
    EXPECT_TRUE(d->mouseDown({20, 15}, 2));
    ASSERT_TRUE(f.e.viewMan->isMenuOpen());
    EXPECT_EQ(f.item("39") != 0, c.items) << c.maximum << c.iterate;
    if (c.items) {
      EXPECT_TRUE(f.ticked("5"));
    }
    f.e.viewMan->closeMenu(0);
  }
}

TEST(Display, WheelIterateAndDoubleClickStepThroughAllowedValues) {
  Fixture f;
  const std::int32_t masked = f.add("Msk", k_int, 0, 5, 2);
  const std::int32_t four = f.add("Four", k_int, 0, 3, 3);
  // The provider hands out its record as const, so the cast lets the test edit it in place. This
  // happens before the display is made. In the mask, bit n stands for value n.
  ParameterInfo& record = const_cast<ParameterInfo&>(*f.e.provider.getParameterInfo(masked, false));
  record.hasAllowedSources = 1;
  record.allowedSources[0] = 0b100101;  // 0, 2 and 5
  AM_View_Display* d = f.display(masked);
  struct Step {
    float amount;
    float expected;
  };
  // Each step starts from the value the one before left, so the order matters. From 2, +5 stops at
  // the maximum 5 and a second +5 stays there; -1 passes over the disallowed 4 and 3 to 2; -3 ends
  // at 0 and -1 stays there; +1 passes over 1 to 2.
  const Step steps[] = {{5, 5}, {5, 5}, {-1, 2}, {-3, 0}, {-1, 0}, {1, 2}};
  for (const Step& s : steps) {
    d->mouseWheel(s.amount, 0);
    EXPECT_EQ(f.value(masked), s.expected) << s.amount;
  }
  // Iterate wraps from the maximum to the minimum.
  AM_View_Display* it = f.display(four, {10, 40, 64, 12});
  // This display sits at y 40, below the first one, so clicks at y 45 reach it alone. Its value
  // starts at the maximum 3, and two clicks take it to 0 and then 1.
  it->setIterate(true);
  f.click({20, 45});
  EXPECT_EQ(f.value(four), 0.0f);
  f.click({20, 45});
  EXPECT_EQ(f.value(four), 1.0f);
  // Only the second click is taken back, from 1 to 0, so each click is an undo step of its own.
  ASSERT_TRUE(f.e.viewMan->undo());
  EXPECT_EQ(f.value(four), 0.0f);
}

TEST(Display, TextStaysWithinTheValueNames) {
  Fixture f;
  const std::int32_t p = f.add("Sel", k_int, 0, 3, 1);
  AM_View_Display* d = f.display(p);
  EXPECT_EQ(d->valueText(1), "1");
  // 4 is the first value past the maximum, and 1e30 does not fit an integer: converting it before
  // checking the range would be undefined behaviour.
  for (float outside : {4.0f, 99.0f, -1.0f, -1000000.0f, 1e30f})
    EXPECT_EQ(d->valueText(outside), "") << outside;
  display_test::RecordingContext context(100, 40);
  float v = 99;
  // The value 99 is handed straight to the display, without passing through the provider, so
  // drawing itself has to cope with a value that has no text.
  d->setParameterValue(0, &v);
  context.reset();
  d->draw(&context);
  EXPECT_TRUE(context.texts.empty());
  // Invisible default: nothing at all at the default.
  v = 1;
  d->setParameterValue(0, &v);
  // The slot gets an opaque colour before the default is hidden, and the pixel probed below lies
  // inside the display, so both the text and the painting are checked.
  d->setColour(f.e.colour(0xFF0000FF), 0);
  d->setInvisibleDefault(true);
  context.reset();
  d->draw(&context);
  EXPECT_TRUE(context.texts.empty());
  EXPECT_EQ(context.pixel(20, 15), 0u);
  // The value stays at 1 and only the switch changes, which shows that the switch was what kept
  // the text from being drawn.
  d->setInvisibleDefault(false);
  context.reset();
  d->draw(&context);
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_EQ(context.texts[0].text, "1");
}

TEST(Display, MenuKeyNamesTheValuesThroughTheProductMenu) {
  // Entries pair a value with a text, so a text is found by its value and not by its position:
  // "Saw" comes third in the list, after the separator, yet names value 1.
  const ProductMenu shapes{"", "Shapes", {{0, "Sine"}, {-1, "-"}, {1, "Saw"}, {2, "Square"}}};
  const ProductMenu full{"", "ABCDEFGHIJKLMNOP", {{0, "Zero"}, {1, "One"}, {2, "Two"}}};
  struct Case {
    const char* key;  // empty: no menu key at all
    const char* one;  // the text of value 1
    const char* outside;
    std::int32_t dragMode;
  };
  // With the key "Missing" the lookup returns null: the texts fall back to the plain numbers, but
  // the display still opens a menu, because the key alone sets the drag mode.
  const Case cases[] = {
      {"Shapes", "Saw", "", AM_View_Display::kMenuForce},
      {"ABCDEFGHIJKLMNOP", "One", "", AM_View_Display::kMenuForce},  // a key filling its field
      {"Missing", "1", "", AM_View_Display::kMenuForce},             // value texts instead
      {"", "1", "", AM_View_Display::kDragAuto},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::vector<std::string> asked;
    // The lookup is installed before the display exists and records each key it is asked for.
    f.e.viewInterface.productMenus = [&](const char* key, const char*) -> const ProductMenu* {
      asked.emplace_back(key ? key : "");
      for (const ProductMenu* m : {&shapes, &full})
        if (key && m->menuKey == key) return m;
      return nullptr;
    };
    const std::int32_t p = f.add("Shape", k_int, 0, 2, 1);
    if (*c.key) f.e.provider.setMenuKey(p, c.key);
    AM_View_Display* d = f.display(p);
    EXPECT_EQ(d->valueText(1), c.one) << c.key;
    EXPECT_EQ(d->valueText(7), c.outside) << c.key;
    EXPECT_EQ(d->dragMode(), c.dragMode) << c.key;
    // Two texts were requested, yet the key may be looked up only once, and a parameter without a
    // key must cause no lookup at all.
    EXPECT_EQ(asked, *c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{});
  }
}

// A destination display in a matrix module, its sibling amounts, and two modules of targets.
struct Destinations : Fixture {
  std::int32_t matrix = 0, osc = 0, plain = 0;
  std::int32_t destination = 0, depth = 0, curve = 0, pitch = 0, cutoff = 0, level = 0;

  Destinations() {
    matrix = e.provider.addModule("MMap1");
    osc = e.provider.addModule("Osc");
    destination = add("Dest", k_target, -1, 100, -1, 0x10000, matrix);
    // The default is 2 and not 0, so a reset to the default can be told from a reset to zero.
    depth = add("Depth", k_int, 0, 4, 2, 0, matrix);
    curve = add("Curve #1 Shape", k_int, 0, 2, 0, 0, matrix);
    // Pitch and Cutoff carry flag 0x8 and Level does not; type and range are alike, so the flag
    // decides which of them is offered as a target.
    pitch = add("Pitch", k_float, 0, 1, 0, 0x8, osc);
    cutoff = add("Cutoff", k_float, 0, 1, 0, 0x8, osc);
    level = add("Level", k_float, 0, 1, 0, 0, osc);  // no modulation target
  }
};

TEST(Display, DestinationMenuAssignsAndUnassignsWithSiblingsInOneUndoStep) {
  Destinations f;
  AM_View_Display* d = f.display(f.destination);
  EXPECT_EQ(d->valueText(-1), "none");
  EXPECT_TRUE(d->mouseDown({20, 15}, 2));
  ASSERT_TRUE(f.e.viewMan->isMenuOpen());
  EXPECT_TRUE(f.ticked("not assigned"));
  EXPECT_NE(f.item("Depth"), 0);  // sibling submenus
  EXPECT_NE(f.item("Shape"), 0);  // numbering prefix dropped
  EXPECT_EQ(f.item("Level"), 0);  // not a modulation target
  f.e.viewMan->closeMenu(f.item("Cutoff"));
  // A destination holds the id of the parameter it points at, and -1 stands for none.
  EXPECT_EQ(f.value(f.destination), float(f.cutoff));
  EXPECT_EQ(d->valueText(float(f.cutoff)), "Osc: Cutoff");
  // A sibling item sets the sibling.
  d->mouseDown({20, 15}, 2);
  // Only Depth reaches 4, so the search by text cannot land on an item of the other sibling, as it
  // could with "2".
  f.e.viewMan->closeMenu(f.item("4"));
  EXPECT_EQ(f.value(f.depth), 4.0f);
  // Written directly into the provider, so this change is no undo step. The undo further down can
  // bring the 2 back only if unassigning recorded the sibling's value.
  f.e.provider.value(f.curve) = 2;
  // Unassign: -1 and the siblings back to their defaults, all undone by one undo.
  d->mouseDown({20, 15}, 2);
  ASSERT_NE(f.item("unassign Osc: Cutoff"), 0);
  f.e.viewMan->closeMenu(f.item("unassign Osc: Cutoff"));
  EXPECT_EQ(f.value(f.destination), -1.0f);
  EXPECT_EQ(f.value(f.depth), 2.0f);
  EXPECT_EQ(f.value(f.curve), 0.0f);
  ASSERT_TRUE(f.e.viewMan->undo());
  EXPECT_EQ(f.value(f.destination), float(f.cutoff));
  EXPECT_EQ(f.value(f.depth), 4.0f);
  EXPECT_EQ(f.value(f.curve), 2.0f);
}

TEST(Display, BeamDropsOnModulationTargetsOnly) {
  Destinations f;
  AM_View_Display* d = f.display(f.destination, {10, 10, 64, 12});
  // Two displays offering targets on their "target" port: one with flag 0x8, one without.
  f.e.viewInterface.attachViewMan(f.e.viewMan.get());
  auto* withTarget = f.e.add<AM_View_Display>({10, 100, 64, 12});
  withTarget->setFlags(0);
  withTarget->connectParameterPort(2, f.e.viewInterface.getParameterInfo(f.pitch, false));
  auto* without = f.e.add<AM_View_Display>({10, 200, 64, 12});
  without->setFlags(0);
  without->connectParameterPort(2, f.e.viewInterface.getParameterInfo(f.level, false));
  struct Case {
    AM_Point drop;
    float expected;
  };
  // The drops build on each other: the display without a valid target leaves -1, the next one
  // assigns Pitch, and the drop on empty space must leave Pitch in place.
  const Case cases[] = {
      {{20, 205}, -1.0f}, {{20, 105}, float(f.pitch)}, {{300, 300}, float(f.pitch)}};
  for (const Case& c : cases) {
    f.e.viewMan->handleMouseDown({20, 15}, 0);
    EXPECT_TRUE(d->isBeamActive());
    f.e.viewMan->handleMouseDrag(c.drop, 0);
    f.e.viewMan->handleMouseUp(c.drop, 0);
    EXPECT_FALSE(d->isBeamActive());
    EXPECT_EQ(f.value(f.destination), c.expected) << c.drop.y;
  }
  // A single undo returns to -1, so the last drop, which changed nothing, must not have added a
  // step of its own.
  ASSERT_TRUE(f.e.viewMan->undo());
  EXPECT_EQ(f.value(f.destination), -1.0f);
}

TEST(Display, DescriptionLinesAndClientPane) {
  Fixture f;
  const std::int32_t p = f.add("Page", k_int, 0, 2, 0);
  AM_View_Display* d = f.display(p);
  f.e.parse("CONTROL type='Pane' name='Pages' bounds='100 100 50 50' parent='root'\n");
  const std::string name = d->getName();
  // The lines are applied in order. The last one names a pane that does not exist and must leave
  // "Pages" attached, while the unreadable number 'abc' ends up as 0.
  f.e.parse("PROPERTY control='" + name +
            "' name='clientpane' id='1' value='Pages'\n"
            "PROPERTY control='" +
            name +
            "' name='iterate' id='1' value='no'\n"
            "PROPERTY control='" +
            name +
            "' name='normedMouseTravel' id='0' value='abc'\n"
            "PROPERTY control='" +
            name + "' name='clientpane' id='1' value='Missing'\n");
  ASSERT_NE(d->clientPane(), nullptr);
  EXPECT_STREQ(d->clientPane()->getName(), "Pages");
  EXPECT_TRUE(d->isIterate());  // on whatever the value
  std::string out;
  d->outputProperties(&out);
  EXPECT_NE(out.find("name='clientpane' id='1' value='Pages'"), std::string::npos) << out;
  EXPECT_NE(out.find("name='iterate' id='1' value='yes'"), std::string::npos);
  EXPECT_EQ(out.find("normedMouseTravel"), std::string::npos);  // 0 is the default
  // The pane going away leaves no dangling client.
  f.e.viewMan->deleteSubtree(f.e.find("Pages"));
  EXPECT_EQ(d->clientPane(), nullptr);
  // Writing the description again, now that the pane is gone, exercises the path that would
  // otherwise read its name.
  d->outputProperties(&out);
}

TEST(Display, AttachPaneTakesOnlyAPaneStillInTheTree) {
  Fixture f;
  AM_View_Display* d = f.display(f.add("Page", k_int, 0, 2, 0));
  f.e.parse(
      "CONTROL type='Pane' name='PaneA' bounds='100 100 50 50' parent='root'\n"
      "CONTROL type='Pane' name='PaneB' bounds='200 100 50 50' parent='root'\n");
  // The design menu's "Attach Pane" items.
  auto attachItems = [&] {
    // Each call builds the menu anew, so the items are copied out and remain usable after the menu
    // changes.
    d->buildEditMenu({12, 12}, true);
    std::vector<AM_ViewMenuItem> out;
    const std::int32_t submenu = f.item("Attach Pane");
    for (std::int32_t i = 1; submenu > 0 && i <= f.e.viewMan->menuItemCount(); ++i) {
      const AM_ViewMenuItem& item = *f.e.viewMan->menuItem(i);
      // An entry belongs to the submenu when its submenu number equals the value of the entry that
      // opens it; nested submenu headings are skipped.
      if (!item.isSubMenu() && item.submenu() == f.e.viewMan->menuItem(submenu)->value)
        out.push_back(item);
    }
    return out;
  };
  // Their texts, "*" after a checked one.
  const auto texts = menu_test::markedTexts;
  const std::vector<AM_ViewMenuItem> offered = attachItems();
  // Every pane of the tree, the bench's edit root among them.
  ASSERT_EQ(texts(offered), (std::vector<std::string>{"editRootControl", "PaneA", "PaneB"}));
  auto choose = [&](const AM_ViewMenuItem& item) {
    return d->performEditMenuCommand({12, 12}, AM_ViewMenuItem::kDesignOwnerTag, 1, &item);
  };
  EXPECT_TRUE(choose(offered[2]));
  ASSERT_NE(d->clientPane(), nullptr);
  EXPECT_STREQ(d->clientPane()->getName(), "PaneB");
  EXPECT_EQ(texts(attachItems()), (std::vector<std::string>{"editRootControl", "PaneA", "PaneB*"}));
  // An item of a menu shown before PaneA went names a pane that is gone: it changes nothing.
  f.e.viewMan->deleteSubtree(f.e.find("PaneA"));
  // The stale item still counts as handled, so the command returns true, but PaneB stays attached.
  EXPECT_TRUE(choose(offered[1]));
  ASSERT_NE(d->clientPane(), nullptr);
  EXPECT_STREQ(d->clientPane()->getName(), "PaneB");
}

}  // namespace

}  // namespace
}  // namespace display_test_cpp
