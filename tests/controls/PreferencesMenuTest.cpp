// The preferences page: groups built from the definitions and the editor's store, value texts
// and the value menu, what a chosen value does, scrolling, the width rule, the PROPERTY lines
// written and read back, and show/hide cycles.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "AM_View_Pane.h"
#include "AM_View_PreferencesMenu.h"
#include "GuiSetupCorpus.h"
#include "LogCapture.h"
#include "PreferencesMenuTestSupport.h"

namespace preferences_menu_test_cpp {
namespace {

using prefs_test::Desk;
using Menu = AM_View_PreferencesMenu;

namespace {

// The value menu lists the values in this order, which is why the menus expected below begin with
// "NO".
const std::vector<std::string> kNoYes = {"NO", "YES"};

Menu* addMenu(Desk& desk, const AM_Rect& bounds = {10, 10, 430, 280}) {
  Menu* menu = desk.add<Menu>("PreferencesMenu", "Prefs", bounds);
  return menu;
}

// Tests also call this on a menu that is already shown, after adding lines, and then expect the
// new groups to be listed.
void show(Menu* menu, bool on = true) { menu->setVisible(on, AM_ViewControl::kAllLayers, false); }

// "Group: row, row" per shown group, rows by shown name.
std::vector<std::string> groupsOf(const Menu& menu) {
  std::vector<std::string> out;
  for (const Menu::PreferencesMenuGroup& g : menu.shownGroups()) {
    // A group without rows stays as "Name:" with no space after it. The test with megabytes of
    // lines finds the groups that have rows by looking for that space.
    std::string line = g.name + ":";
    for (const Menu::Row& r : g.entries) line += " " + r.shownName();
    out.push_back(line);
  }
  return out;
}

// The window point at the centre of the value cell of that key (after a drawing pass).
AM_Point cellOf(Menu* menu, const std::string& key) {
  // Cell rectangles are relative to the control, so its position is added to reach window
  // coordinates.
  for (const Menu::PreferenceValueCell& c : menu->valueCells())
    if (c.row.key == key)
      return {menu->bounds().x + c.rect.x + c.rect.width / 2,
              menu->bounds().y + c.rect.y + c.rect.height / 2};
  // An unknown key gives a point far outside the window, so a click there meets no cell and the
  // caller's expectation fails.
  return {-1000, -1000};
}

// The texts and checked flags of the last menu shown: "text" or "text*".
std::vector<std::string> lastMenu(Desk& desk) {
  std::vector<std::string> out;
  if (desk.viewMan->shownMenus.empty()) return out;
  const auto& items = desk.viewMan->shownMenus.back();
  // The item at index 0 is left out, so the expected lists begin with the menu's item 1. Without a
  // shown menu the list is empty.
  for (std::size_t i = 1; i < items.size(); ++i)
    out.push_back(items[i].text + ((items[i].flags & AM_ViewMenuItem::kChecked) ? "*" : ""));
  return out;
}

// Press and release both go through the view manager, so the click takes the same way to the
// control as one from the window.
void click(Desk& desk, const AM_Point& p) {
  desk.viewMan->handleMouseDown(p, 0);
  desk.viewMan->handleMouseUp(p);
}

// The PROPERTY lines of a text as (name, id, value), in order.
std::vector<std::tuple<std::string, int, std::string>> propertyLines(const std::string& text) {
  std::vector<std::tuple<std::string, int, std::string>> out;
  // The value part is greedy and ends at the last quote of the line, so quotes inside a value are
  // kept. Lines of another form, such as CONTROL lines, do not match and are skipped.
  static const std::regex line(
      "^PROPERTY control='[^']*' name='([^']*)' id='(-?\\d+)' value='(.*)'$");
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out.emplace_back(m[1], std::stoi(m[2]), m[3]);
  }
  return out;
}

}  // namespace

TEST(PreferencesMenu, GroupsFollowTheDefinitionsThenTheStoreOrder) {
  Desk desk;
  // Seeded oldest first: the store lists the newest first.
  desk.seed("Misc", "Zeta", "NO", kNoYes);
  desk.seed("Audio", "Latency", "NO", kNoYes);
  desk.seed("Look", "Wire", "NO", kNoYes);
  desk.seed("Misc", "Alpha", "NO", kNoYes);
  desk.seed("Other", "Thing", "NO", kNoYes);
  // A record with an empty value list offers nothing to choose, so it gets no row; the log names
  // it instead.
  desk.seed("Audio", "NoValues", "x", {});
  desk.seed("AllViews", "KeyControl", "NO", kNoYes);     // built-in ignore key
  desk.seed("PresetBrowser", "ShowJunk", "NO", kNoYes);  // the browser's own
  desk.seed("Hidden", "Secret", "NO", kNoYes);           // section ignored below
  Menu* menu = addMenu(desk);
  ASSERT_NE(menu, nullptr);
  // Sections and groups are tied many to many: "Sound" collects Audio and Look, and Look also
  // feeds "Visual", so its row "Wire" appears in both groups.
  for (const char* line : {"Audio->Sound", "Look->Sound", "Look->Visual"})
    menu->setProperty("AddToGroup", 0, line);
  menu->setProperty("PreferenceDisplayName", 0, "Zeta->Aardvark");
  menu->setProperty("AddToGroupIgnoreList", 0, "Hidden");
  // The capture has to begin before the menu is shown, because the message about the record
  // without values is logged while the groups are built.
  trx_test::LogCapture log;
  show(menu);
  // Defined groups come first in the order of their lines. Sections without a definition follow
  // under their own names, newest record first, so Other precedes Misc. Rows are sorted by shown
  // name: Zeta is listed as "Aardvark" and therefore stands before Alpha, although Alpha is the
  // newer record.
  EXPECT_EQ(groupsOf(*menu), (std::vector<std::string>{"Sound: Latency Wire", "Visual: Wire",
                                                       "Other: Thing", "Misc: Aardvark Alpha"}));
  EXPECT_NE(log.text().find("preference NoValues for control Audio will not be shown in menu "
                            "because there are no values defined"),
            std::string::npos);
  // A group definition without records is kept but draws nothing.
  menu->setProperty("AddToGroup", 0, "Empty->Nothing");
  show(menu);
  // The four groups from before plus "Nothing": the empty group counts here even though its title
  // is not drawn.
  ASSERT_EQ(menu->shownGroups().size(), 5u);
  prefs_test::TextContext context(500, 400);
  menu->draw(&context);
  EXPECT_EQ(std::count(context.texts.begin(), context.texts.end(), "Nothing"), 0);
  EXPECT_EQ(std::count(context.texts.begin(), context.texts.end(), "Wire"), 2);
}

TEST(PreferencesMenu, ValueTextsAndTheValueMenu) {
  Desk desk;
  desk.seed("S", "Flag1", "YES", kNoYes);
  desk.seed("S", "Flag2", "YES", kNoYes);
  // The stored value "gone" is not among the values on offer, so the cell shows "-select-" instead
  // of the stored text.
  desk.seed("S", "Mode", "gone", {"A", "B"});
  Menu* menu = addMenu(desk);
  // "All" gives a text to a value under every key, while a line with a key of its own wins for
  // that key. So YES reads "On" for Flag1 but "Enabled" for Flag2.
  menu->setProperty("ValueDisplayName", 0, "All:YES->On");
  menu->setProperty("ValueDisplayName", 0, "Flag2:YES->Enabled");
  show(menu);
  prefs_test::TextContext context(500, 400);
  menu->draw(&context);
  const std::vector<std::string> drawn = context.texts;
  for (const char* text : {"Flag1", "On", "Flag2", "Enabled", "Mode", "-select-"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end()) << text;

  struct Case {
    const char* key;
    std::vector<std::string> items;
  };
  // An unknown value marks the first item; named values show their texts.
  const Case cases[] = {
      {"Mode", {"A*", "B"}}, {"Flag1", {"NO", "On*"}}, {"Flag2", {"NO", "Enabled*"}}};
  for (const Case& c : cases) {
    // No choice is queued here, so the click only opens the value menu for lastMenu to read.
    click(desk, cellOf(menu, c.key));
    EXPECT_EQ(lastMenu(desk), c.items) << c.key;
  }
  // Newer records move the store's list; a row still finds its own record.
  for (int i = 0; i < 40; ++i) desk.seed("T", ("K" + std::to_string(i)).c_str(), "NO", kNoYes);
  // The menu is neither shown nor drawn again after the forty new records, so the click meets a
  // cell built before them. A position remembered from that time would now lead to one of the "T"
  // records.
  ASSERT_TRUE(desk.choose(cellOf(menu, "Mode"), "B"));
  EXPECT_EQ(desk.stored("S", "Mode"), "B");
  EXPECT_EQ(desk.stored("S", "Flag1"), "YES");
}

namespace {

// Keeps the code of each message it receives, so that a test can count how often a certain one was
// sent.
class WireListener : public AM_Object {
 public:
  void receive(AM_Object*, std::int32_t code, std::int32_t, void*) override {
    codes.push_back(code);
  }
  std::vector<std::int32_t> codes;
};

// Hears of changes to the one preference it is registered for, as "key=value".
class KeyListener : public AM_View_IPreferenceListener {
 public:
  void preferenceChanged(const char* key, const char* value) override {
    heard.push_back(std::string(key) + "=" + value);
  }
  std::vector<std::string> heard;
};

}  // namespace

TEST(PreferencesMenu, ChosenValuesAreStoredAndApplied) {
  Desk desk(1200, 600);
  desk.seed("AllViews", "DefaultUISize", "100%",
            {"70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "170%",
             "180%", "190%", "200%"});
  desk.seed("AllViews", "Graphics Gamma", "neutral",
            {"brighter", "bright", "neutral", "dark", "darker"});
  desk.seed("AllViews", "WireWeight", "1", {"1", "2", "3"});
  desk.seed("AllViews", "Tooltips", "NO", kNoYes);
  KeyListener keys;
  desk.store()->registerListenerToPreference(
      desk.store()->getSetupPreferences("AllViews", "Tooltips", 0), &keys);
  WireListener wires;
  wires.setMessageMask(0x800);
  wires.setHost(desk.viewMan->objectHost());
  Menu* menu = addMenu(desk);
  show(menu);
  AM_MemoryContext context(1200, 600);
  // Drawing creates the value cells that cellOf searches, so it has to come before the first
  // choice.
  menu->draw(&context);

  ASSERT_TRUE(desk.choose(cellOf(menu, "Graphics Gamma"), "dark"));
  // The gamma is the position of the chosen value in the seeded list: brighter 0, bright 1,
  // neutral 2, dark 3.
  EXPECT_EQ(desk.viewMan->getGraphicsGamma(), 3);
  EXPECT_EQ(desk.stored("AllViews", "Graphics Gamma"), "dark");

  ASSERT_TRUE(desk.choose(cellOf(menu, "WireWeight"), "3"));
  EXPECT_EQ(desk.stored("AllViews", "WireWeight"), "3");
  // Changing the wire weight sends message 101 exactly once. The same count after the Tooltips
  // choice below shows that an ordinary preference does not send it.
  EXPECT_EQ(std::count(wires.codes.begin(), wires.codes.end(), 101), 1);

  ASSERT_TRUE(desk.choose(cellOf(menu, "Tooltips"), "YES"));
  EXPECT_EQ(keys.heard, std::vector<std::string>{"Tooltips=YES"});
  EXPECT_EQ(std::count(wires.codes.begin(), wires.codes.end(), 101), 1);
  // The listener leaves the host before the last choice, so nothing the scale change sends is
  // recorded.
  wires.setHost(nullptr);

  // Last: the new scale changes how window points map to the editor.
  ASSERT_TRUE(desk.choose(cellOf(menu, "DefaultUISize"), "120%"));
  EXPECT_EQ(desk.stored("AllViews", "DefaultUISize"), "120%");
  EXPECT_FLOAT_EQ(desk.viewMan->getScale(), 1.2f);
  ASSERT_FALSE(desk.viewInterface.windowSizes.empty());
  // The window grows with the scale: 1200 x 600 at 120% is 1440 x 720.
  EXPECT_EQ(desk.viewInterface.windowSizes.back(), "1440x720");
}

TEST(PreferencesMenu, WheelStepsBelowTwoPixelsDoNotScroll) {
  Desk desk;
  for (int i = 0; i < 60; ++i)
    desk.seed("Long", ("Key" + std::to_string(100 + i)).c_str(), "NO", kNoYes);
  Menu* menu = addMenu(desk, {10, 10, 430, 200});
  show(menu);
  // The wheel cases start at offset -100, which only makes sense when the list is taller than its
  // pane.
  ASSERT_GT(menu->contentHeight(), menu->listRect().height);
  struct Case {
    float delta, speed, expected;
  };
  // A step is delta times speed and is dropped below two pixels: 0.1 x 10 = 1 and -0.15 x 10 =
  // -1.5 leave -100 alone, while 0.2 x 10 = 2 gives -98. A step of 30 x 10 = 300 would pass the
  // top and stops at 0.
  const Case cases[] = {{0.1f, 10, -100},  {-0.15f, 10, -100}, {0.2f, 10, -98},
                        {-0.2f, 10, -102}, {1, 3, -97},        {-1, 10, -110},
                        {30, 10, 0},       {-500, 10, 0}};  // the last: clamped to the end
  for (const Case& c : cases) {
    menu->setProperty("scrollSpeed", 0, std::to_string(c.speed).c_str());
    // Each case starts from the same offset, so no result depends on the case before it.
    menu->setScrollOffset(-100);
    menu->mouseWheel(c.delta, 0);
    // The lower end depends on the height of the rows, so it is computed here instead of standing
    // in the table. The step of -5000 runs past it and has to stop there.
    const float expected =
        c.delta == -500 ? -(menu->contentHeight() - menu->listRect().height) : c.expected;
    EXPECT_FLOAT_EQ(menu->scrollOffset(), expected) << c.delta << " x " << c.speed;
  }
  // A list shorter than its pane is never scrolled.
  Desk small;
  small.seed("Short", "One", "NO", kNoYes);
  Menu* shortMenu = addMenu(small);
  show(shortMenu);
  // This offset is not valid for a list that fits its pane; after the wheel step it has to be 0.
  shortMenu->setScrollOffset(-20);
  shortMenu->mouseWheel(-5, 0);
  EXPECT_EQ(shortMenu->scrollOffset(), 0.0f);
}

TEST(PreferencesMenu, WidthIsAtLeastAHundredAndFollowsTheColumns) {
  struct Case {
    const char* header;
    const char* offset;
    const char* bar;
    const char* padding;
    float width;
  };
  // The width is header + offset + bar + twice the padding, but at least 100: 200 + 0 + 15 + 2 =
  // 217 and 300 + 20 + 30 + 10 = 360, while 10 + 0 + 15 + 2 = 27 is raised to 100.
  const Case cases[] = {{"10", "0", "15", "1", 100},
                        {"200", "0", "15", "1", 217},
                        {"300", "20", "30", "5", 360},
                        {"50", "1", "1", "1", 100}};
  for (const Case& c : cases) {
    Desk desk;
    Menu* menu = addMenu(desk, {0, 0, 20, 100});
    menu->setProperty("headerWidth", 0, c.header);
    menu->setProperty("scrollbarOffsetX", 0, c.offset);
    menu->setProperty("scrollbarWidth", 0, c.bar);
    menu->setProperty("padding", 0, c.padding);
    // The menu is neither shown nor drawn before this check, so setting the properties alone has
    // to update the bounds.
    EXPECT_FLOAT_EQ(menu->bounds().width, c.width) << c.header;
  }
}

TEST(PreferencesMenu, PropertyLinesReadBackWriteTheSameText) {
  Desk desk;
  desk.seed("S", "Flag", "NO", kNoYes);
  Menu* menu = addMenu(desk);
  const std::string longText(2000, 'x');
  // Good lines are mixed with ones that lack a delimiter, consist of delimiters only, are far too
  // long or hold a number out of range. Their order matters, because the written text is compared
  // as a whole.
  const std::pair<const char*, std::string> lines[] = {
      {"AddToGroup", "AudioPrefs->Audio"},
      {"AddToGroup", "AllViews->Audio"},
      {"AddToGroup", "no delimiter here"},
      {"AddToGroup", longText + "->" + longText},
      {"PreferenceDisplayName", "DefaultUISize->Size"},
      {"PreferenceDisplayName", "DefaultUISize"},
      {"ValueDisplayName", "All:YES->On"},
      {"ValueDisplayName", "Key:a:b:c->d"},
      {"ValueDisplayName", "NoColon->x"},
      {"ValueDisplayName", "Key:NoArrow"},
      {"ValueDisplayName", ":::->"},
      {"AddToGroupIgnoreList", "Hidden"},
      {"AddToPreferenceIgnoreList", "Secret"},
      {"nameTextAlignment", "7"},
      {"padding", "3"},
      {"showExpandButtons", "1"}};
  trx_test::LogCapture log;
  for (const auto& [name, value] : lines) menu->setProperty(name, 0, value.c_str());
  EXPECT_NE(log.text().find("no delimiter '->' found, will ignore: no delimiter here"),
            std::string::npos);
  EXPECT_NE(log.text().find("no delimiter ':' found, will ignore: NoColon->x"), std::string::npos);
  // The first ':' splits key and value; texts are cut to 30 bytes.
  EXPECT_STREQ(menu->valueDisplayName("Key", "a:b:c"), "d");
  // "Other" has no line of its own, so the "All" line answers for it.
  EXPECT_STREQ(menu->valueDisplayName("Other", "YES"), "On");
  // Four AddToGroup lines make two groups: the two ending in "Audio" share one, the line without
  // "->" is dropped, and the long one makes the second with its name cut to 30 bytes.
  ASSERT_EQ(menu->groupDefinitions().size(), 2u);
  EXPECT_EQ(menu->groupDefinitions()[1].name, std::string(30, 'x'));
  show(menu);  // adds the built-in ignore keys

  std::string first;
  menu->outputProperties(&first);
  // The written text shows the values as kept, not as given: alignment 7 comes back as 2. The last
  // two names were never set here; they are built-in ignore keys added by showing the menu.
  for (const char* expected :
       {"name='nameTextAlignment' id='0' value='2'", "name='padding' id='0' value='3'",
        "name='AddToGroup' id='0' value='AudioPrefs->Audio'",
        "name='AddToGroup' id='0' value='AllViews->Audio'",
        "name='PreferenceDisplayName' id='0' value='DefaultUISize->Size'",
        "name='ValueDisplayName' id='0' value='Key:a:b:c->d'",
        "name='AddToPreferenceIgnoreList' id='0' value='KeyControl'",
        "name='AddToPreferenceIgnoreList' id='0' value='Consolidate Library'"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected;

  // The copy lives in a desk without seeded records, so its text can come from the lines alone.
  Desk other;
  Menu* copy = addMenu(other);
  for (const auto& [name, id, value] : propertyLines(first))
    copy->setProperty(name.c_str(), id, value.c_str());
  std::string second;
  copy->outputProperties(&second);
  // Compared before the copy is shown, so the built-in ignore keys in its text were read from the
  // lines.
  EXPECT_EQ(second, first);
  // Reading the same lines again adds nothing but the repeated group members.
  show(copy);
  std::string third;
  copy->outputProperties(&third);
  // The copy already holds the built-in ignore keys from the lines; equal text means that showing
  // it did not add them a second time.
  EXPECT_EQ(third, first);
}

TEST(PreferencesMenu, ShowHideCyclesRestoreTheOverlayPanes) {
  Desk desk;
  // Even numbers go to B and odd ones to A, which makes the two groups of ten rows checked at the
  // end.
  for (int i = 0; i < 20; ++i)
    desk.seed(i % 2 ? "A" : "B", ("Key" + std::to_string(i)).c_str(), "NO", kNoYes);
  AM_Rect r{0, 0, 50, 50};
  // Nothing but their names ties these two panes to the menu, so the names must stay exactly as
  // they are. One starts visible and the other hidden, to tell restoring a state from simply
  // showing both.
  AM_ViewControl* tags = desk.viewMan->createControl("Pane", &r);
  tags->setName("TagPane");
  desk.viewMan->getRootView()->addChild(tags, AM_ViewControl::kAllLayers, false);
  AM_ViewControl* browser = desk.viewMan->createControl("Pane", &r);
  browser->setName("PresetBrowserOVL");
  desk.viewMan->getRootView()->addChild(browser, AM_ViewControl::kAllLayers, false);
  tags->setVisible(true, AM_ViewControl::kAllLayers, false);
  browser->setVisible(false, AM_ViewControl::kAllLayers, false);
  Menu* menu = addMenu(desk);
  // All twenty keys get the same shown name. Rows must not be merged because of that: each group
  // still has ten at the end.
  for (int i = 0; i < 20; ++i)
    menu->setProperty("PreferenceDisplayName", 0, ("Key" + std::to_string(i) + "->Name").c_str());
  AM_MemoryContext context(500, 400);
  // Many cycles show that the remembered state does not drift, for instance by taking the pane's
  // hidden state during one showing as the state to restore after the next.
  for (int cycle = 0; cycle < 100; ++cycle) {
    show(menu);
    ASSERT_FALSE(tags->isVisible(false)) << cycle;
    menu->draw(&context);
    show(menu, false);
    ASSERT_TRUE(tags->isVisible(false)) << cycle;
    ASSERT_FALSE(browser->isVisible(false)) << cycle;  // it was hidden before: it stays so
  }
  EXPECT_EQ(groupsOf(*menu).size(), 2u);
  EXPECT_EQ(menu->shownGroups()[0].entries.size(), 10u);
}

// The fuzz corpus's hostile lines (no "->", 2,000-byte texts, repeated ':', non-finite numbers)
// are read, shown, drawn, written and read again.
TEST(PreferencesMenu, HostileDescriptionLinesAreReadDrawnAndWrittenBack) {
  const auto corpus = trx_test::guiSetupCorpusLines("preferences_menu_gswitch.txt");
  // Without the corpus there is nothing to read, so the test fails here instead of passing on an
  // empty text.
  ASSERT_TRUE(corpus);
  const std::string& text = *corpus;
  // The text outlives the block, so the first desk is gone before the second one reads what it
  // wrote.
  std::string written;
  {
    Desk desk(1200, 600);
    desk.seed("AudioPrefs", "Buffer", "x", {"a", "b"});
    desk.viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), true);
    AM_ViewControl* menu = AM_ViewControl::findControlByName(desk.viewMan->getRoot(), "PM");
    ASSERT_NE(menu, nullptr);
    menu->setVisible(true, AM_ViewControl::kAllLayers, false);
    desk.viewMan->getRoot()->drawInRect(&desk.screen, {0, 0, 1200, 600}, true, true, true);
    menu->mouseWheel(-3, 0);
    // The setup is written in two passes, the controls and then their links, and both parts go
    // into the text read again below.
    menu->writeSetupTree(&written);
    menu->writeSetupLinksTree(&written);
  }
  EXPECT_NE(written.find("value='AudioPrefs->Audio'"), std::string::npos);
  Desk again;
  // Nothing is compared after this second reading; the test asks only that it runs to its end.
  again.viewMan->parseSetup(written.c_str(), std::int32_t(written.size()), true);
}

// A setup of megabytes of list lines, thousands of distinct groups, names, value names and
// ignored names, some given twice: a later name replaces the earlier one in place, every list is
// written back once per entry in the order read, and rows follow the right lines.
TEST(PreferencesMenu, MegabytesOfListLinesKeepTheirMeaningAndOrder) {
  constexpr int kEntries = 12000;
  std::string setup =
      "CONTROL type='PreferencesMenu' name='PM' bounds='0 0 430 280' parent='root'\n";
  // Appends one PROPERTY line to the setup. Five lines for each of the 12,000 entries, at about 80
  // bytes a line, bring the text above the four megabytes asserted below.
  const auto line = [&](const char* property, const std::string& value) {
    setup +=
        "PROPERTY control='PM' name='" + std::string(property) + "' id='0' value='" + value + "'\n";
  };
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    line("AddToGroup", "Sec" + n + "->G" + n);
    line("PreferenceDisplayName", "Key" + n + "->Name" + n);
    line("ValueDisplayName", "Key" + n + ":YES->Yes" + n);
    line("AddToGroupIgnoreList", "IgnSec" + n);
    line("AddToPreferenceIgnoreList", "Ign" + n);
  }
  // These come after all the numbered lines, so Key7 and Ign5 are given twice and the later text
  // has to win without moving the entry to the end.
  line("PreferenceDisplayName", "Key7->Later");
  line("ValueDisplayName", "Key7:YES->Later yes");
  line("ValueDisplayName", "All:NO->Off");
  line("AddToPreferenceIgnoreList", "Ign5");
  ASSERT_GT(setup.size(), std::size_t(4) << 20);

  std::string written;
  {
    Desk desk(500, 400);
    desk.seed("Sec7", "Key7", "YES", kNoYes);
    desk.seed("Sec11999", "Key11999", "NO", kNoYes);
    desk.seed("IgnSec3", "Key3", "YES", kNoYes);  // its group is ignored
    desk.seed("Sec7", "Ign5", "YES", kNoYes);     // the preference is ignored
    desk.viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), true);
    auto* menu =
        dynamic_cast<Menu*>(AM_ViewControl::findControlByName(desk.viewMan->getRoot(), "PM"));
    ASSERT_NE(menu, nullptr);
    show(menu);
    prefs_test::TextContext context(500, 400);
    desk.viewMan->getRoot()->drawInRect(&context, {0, 0, 500, 400}, true, true, true);
    std::vector<std::string> shown;
    // The thousands of groups without records are still listed, as "G0:" and so on, and are left
    // out here.
    for (const std::string& g : groupsOf(*menu))
      if (g.find(' ') != std::string::npos) shown.push_back(g);  // groups with rows
    EXPECT_EQ(shown, (std::vector<std::string>{"G7: Later", "G11999: Name11999"}));
    // Key7 holds YES and takes its own later text. Key11999 holds NO, for which it has no line of
    // its own, so it falls back to the "All" text "Off".
    for (const char* text : {"Later yes", "Off"})
      EXPECT_EQ(std::count(context.texts.begin(), context.texts.end(), text), 1) << text;
    menu->outputProperties(&written);
  }
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = written.find(what); at != std::string::npos;
         at = written.find(what, at + 1))
      ++n;
    return n;
  };
  // The closing quotes belong to the search: without them 'Ign5' would also count Ign50 and every
  // other name that begins the same way.
  for (const char* once : {"value='Key7->Later'", "value='Key7:YES->Later yes'", "value='Ign5'",
                           "value='IgnSec11999'", "value='Sec11999->G11999'"})
    EXPECT_EQ(count(once), 1u) << once;
  EXPECT_EQ(count("value='Key7->Name7'"), 0u);
  // The quote after the name keeps the AddToGroupIgnoreList lines out of this count.
  EXPECT_EQ(count("name='AddToGroup' "), std::size_t(kEntries));
  // Key7 was renamed by a line near the end of the setup, yet it is still written before Key8, so
  // the replacement kept its old place. The next two checks show the same for the repeated Ign5.
  EXPECT_LT(written.find("value='Key7->Later'"), written.find("value='Key8->Name8'"));
  EXPECT_LT(written.find("value='Ign0'"), written.find("value='Ign5'"));
  EXPECT_LT(written.find("value='Ign5'"), written.find("value='Ign6'"));
}

// The page as the editor loads it: the control is made (and shown with its visible parent) before
// its description lines are read, then the pane is shown. Its very first picture already has the
// group and display names, whether it is drawn at once or after the pane is shown.
TEST(PreferencesMenu, TheFirstShowUsesTheDescriptionLines) {
  const std::string setup =
      "CONTROL type='Pane' name='preferencesPane' bounds='0 0 460 300' "
      "parent='editRootControl' layerMask='ffffffff'\n"
      "CONTROL type='PreferencesMenu' name='preferencesList' bounds='10 10 430 280' "
      "parent='preferencesPane' layerMask='ffffffff'\n"
      "PROPERTY control='preferencesList' name='AddToGroup' id='0' value='AudioPrefs->Sound'\n"
      "PROPERTY control='preferencesList' name='PreferenceDisplayName' id='0' "
      "value='BaseLatencyBuffer16->Short buffers'\n"
      "PROPERTY control='preferencesList' name='PreferenceDisplayName' id='0' "
      "value='Wheel->Wheel steps'\n"
      "PROPERTY control='preferencesList' name='ValueDisplayName' id='0' value='All:YES->On'\n";
  struct Case {
    const char* how;
    bool showThePane;
  } cases[] = {{"drawn as loaded", false}, {"shown through its pane", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Desk desk(500, 400);
    desk.seed("AudioPrefs", "BaseLatencyBuffer16", "YES", kNoYes);
    desk.seed("Mouse", "Wheel", "NO", kNoYes);
    desk.viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    auto* menu = dynamic_cast<Menu*>(
        AM_ViewControl::findControlByName(desk.viewMan->getRoot(), "preferencesList"));
    ASSERT_NE(menu, nullptr);
    if (c.showThePane) desk.viewMan->showPreferencesPane();
    ASSERT_TRUE(menu->isVisible(false));
    prefs_test::TextContext context(500, 400);
    desk.viewMan->getRoot()->drawInRect(&context, {0, 0, 500, 400}, true, true, true);
    // Counts whole texts only, so a drawn "Wheel steps" does not count as the raw key "Wheel".
    const auto drawn = [&](const char* text) {
      return std::count(context.texts.begin(), context.texts.end(), text);
    };
    // Mouse has no group definition, so its section name serves as the title; AudioPrefs is shown
    // only as "Sound".
    for (const char* wanted : {"Sound", "Short buffers", "Mouse", "Wheel steps", "On"})
      EXPECT_EQ(drawn(wanted), 1) << wanted;
    for (const char* raw : {"AudioPrefs", "BaseLatencyBuffer16", "Wheel"})
      EXPECT_EQ(drawn(raw), 0) << raw;
    EXPECT_EQ(groupsOf(*menu),
              (std::vector<std::string>{"Sound: Short buffers", "Mouse: Wheel steps"}));
    if (!c.showThePane) continue;
    // Shown again through its pane, it lists what the store gained meanwhile.
    AM_ViewControl* pane =
        AM_ViewControl::findControlByName(desk.viewMan->getRoot(), "preferencesPane");
    // The pane is hidden, not the menu itself, so the new record arrives while the list is hidden
    // through its parent. Showing the pane again has to rebuild the rows.
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    desk.seed("Mouse", "Invert", "NO", kNoYes);
    desk.viewMan->showPreferencesPane();
    EXPECT_EQ(groupsOf(*menu),
              (std::vector<std::string>{"Sound: Short buffers", "Mouse: Invert Wheel steps"}));
  }
}

}  // namespace
}  // namespace preferences_menu_test_cpp
