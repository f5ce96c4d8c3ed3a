// The on-off button and the button group: toggles, radio groups through a master, push-only
// timing, client panes, named button actions, the design and help menus, the user-guide lookup,
// the engine's menu request, and the bit rows of the group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AM_ViewArchiveReceiver.h"
#include "AM_View_Button.h"
#include "AM_View_Radio.h"
#include "ButtonTestSupport.h"
#include "LogCapture.h"
#include "MenuTestSupport.h"

namespace button_test_cpp {
namespace {

using button_test::ButtonDesk;
using menu_test::entryTexts;
using menu_test::findItem;
using menu_test::submenuNumber;

namespace {

// Each line ends in a newline so that several can be joined with + into one layout text. x is cut
// to a whole number, and extra lands inside the line, before its end. Buttons are 40 wide, so
// their x values must lie at least 40 apart to keep a click on one from meeting another.
std::string buttonLine(const char* name, float x, const char* extra = "") {
  return std::string("CONTROL type='Button On-Off' name='") + name + "' bounds='" +
         std::to_string(int(x)) + " 10 40 20' parent='root'" + extra + "\n";
}

// The module is fixed to 'Btn'. The port decides what the control does with the parameter: 'Button
// Value' for toggles, 'Context Menu' for the engine's menu block.
std::string bind(const char* control, const char* port, const char* parameter) {
  return std::string("PARAMETER control='") + control + "' port='" + port +
         "' module='Btn' parameter='" + parameter + "'\n";
}

// The id is written as text. onValue, isMaster and buttonAction are passed "0" by the tests;
// master, PushOnly, clientpane and ActionID keep the default "1".
std::string property(const char* control, const char* name, const char* value,
                     const char* id = "1") {
  return std::string("PROPERTY control='") + control + "' name='" + name + "' id='" + id +
         "' value='" + value + "'\n";
}

// A control that offers two actions and counts what they did.
class PageTable : public AM_ViewControl, public View_AbstractButtonActionProvider {
 public:
  // One action of the table. The table takes it over through addAction, so the plain pointer back
  // to the table needs no ownership of its own.
  class Step : public View_ButtonAction {
   public:
    Step(PageTable* table, const char* name, std::int32_t step)
        : View_ButtonAction(table, name, 0), mTable(table), mStep(step) {}
    // Leaves its traces in the table, where a test can read them after a click: page moves by the
    // signed step, and lastClient holds the caller's name, or an empty text when there is no
    // client.
    void perform(View_ButtonActionClient* client) override {
      mTable->page += mStep;
      mTable->lastClient = client ? client->getClientName() : "";
    }

   private:
    PageTable* mTable;
    std::int32_t mStep;
  };
  // The action names given here are what a layout writes after the "->", as in 'MyPane->Next
  // Page', and what the design menu lists, in this order.
  PageTable(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    addAction(std::make_unique<Step>(this, "Next Page", 1));
    addAction(std::make_unique<Step>(this, "Previous Page", -1));
  }
  const char* getTypeName() const override { return "PageTable"; }
  View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
  // Follows the control's name, so a later setName also changes the provider part of the line a
  // button writes back.
  const char* getProviderName() const override { return getName(); }
  const char* getProviderSecondName() const override { return "Pages"; }
  std::int32_t page = 0;
  std::string lastClient;
};

// The new table is handed to the root view and stays in the tree; the returned pointer is only
// borrowed and is dead once a test calls deleteSubtree on it.
PageTable* addPageTable(ButtonDesk& d, const char* name) {
  auto* table = new PageTable(d.viewMan.get(), AM_Rect{300, 200, 50, 50});
  table->setName(name);
  d.viewMan->getRootView()->addChild(table, AM_ViewControl::kAllLayers, false);
  return table;
}

}  // namespace

// The off value is the parameter's minimum, not 0 and not the maximum: the row {1, 5, 4} goes 4,
// 1, 4, and the row {0, 3, 2} never reaches 3.
TEST(Button, TogglesBetweenItsOnValueAndTheMinimum) {
  struct Case {
    float minimum, maximum, onValue;
    std::vector<float> afterClicks;
  };
  const Case cases[] = {
      {0, 3, 2, {2, 0, 2, 0}},
      {0, 1, 1, {1, 0, 1}},
      // A parameter already at another value goes to the on value first.
      {1, 5, 4, {4, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    ButtonDesk d;
    const std::int32_t p = d.addParameter("Mode", k_int, c.minimum, c.maximum, c.minimum);
    // std::to_string turns 2 into "2.000000". Small whole numbers come back from that text
    // exactly, so the checks below can compare floats with ==.
    d.parse(buttonLine("B", 10) + bind("B", "Button Value", "Mode") +
            property("B", "onValue", std::to_string(c.onValue).c_str(), "0"));
    ASSERT_EQ(d.button("B")->onValue(), c.onValue);
    for (float expected : c.afterClicks) {
      d.click("B");
      EXPECT_EQ(d.value(p), expected);
      // The parameter and the button's own value are checked apart, since a click has to move both
      // together.
      EXPECT_EQ(d.button("B")->value(), expected);
    }
  }
}

TEST(Button, AMouseDownFilterTakesThePressFirst) {
  class Filter : public AM_ButtonMouseDownFilter {
   public:
    explicit Filter(bool take) : mTake(take) {}
    // The return value says whether the filter took the press. answer is set to true either way,
    // so the untaken case also shows that answer alone doesn't stop the button.
    bool filterMouseDown(AM_View_Button&, const AM_Point&, std::uint32_t, bool& answer) override {
      answer = true;
      return mTake;
    }

   private:
    bool mTake;
  };
  for (bool take : {true, false}) {
    SCOPED_TRACE(take);
    ButtonDesk d;
    const std::int32_t p = d.addParameter("On", k_int, 0, 1, 0);
    d.parse(buttonLine("B", 10) + bind("B", "Button Value", "On"));
    d.button("B")->setMouseDownFilter(std::make_unique<Filter>(take));
    d.click("B");
    // A taken press never reaches the toggle, so the value stays 0; otherwise the click goes on
    // and sets it to 1.
    EXPECT_EQ(d.value(p), take ? 0.0f : 1.0f);
  }
}

TEST(Button, ValueNamesAndValueInfoComeFromTheParameter) {
  ButtonDesk d;
  d.addParameter("Sync", k_int, 0, 2, 0);
  d.parse(buttonLine("B", 10) + bind("B", "Button Value", "Sync"));
  const AM_ViewValueName* names = d.button("B")->getValueNames();
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0].name, "0");
  EXPECT_STREQ(names[2].name, "2");
  // The range 0 to 2 gives three names, and an entry with an empty name ends the list. Readers
  // walk up to that entry, as no count is handed out.
  EXPECT_EQ(names[3].name[0], 0);
  d.click("B");
  // No onValue is set in this layout, and the click leads to "1" rather than to the maximum 2.
  const AM_InfoRecord* info = d.viewMan->getStateRecord(0);
  EXPECT_STREQ(info->tag, "Sync");
  EXPECT_STREQ(info->text, "1");

  // A range no one could name gets no list (and no allocation of its size).
  ButtonDesk wide;
  // 3.0e9 is also above 2147483647, the largest signed 32-bit number, so a count held in that type
  // could not represent the range.
  wide.addParameter("Huge", k_int, 0, 3.0e9f, 0);
  wide.parse(buttonLine("W", 10) + bind("W", "Button Value", "Huge"));
  EXPECT_EQ(wide.button("W")->getValueNames(), nullptr);
}

TEST(Button, ButtonsWithOneMasterActAsARadioGroup) {
  ButtonDesk d;
  // Only the master is bound to the parameter. The three members know just their on value and the
  // master's name, so a click on one has to travel through the master to reach Wave.
  const std::int32_t p = d.addParameter("Wave", k_int, 0, 2, 0);
  std::string setup = buttonLine("Master", 200) + bind("Master", "Button Value", "Wave") +
                      property("Master", "isMaster", "YES", "0");
  const char* names[] = {"Sine", "Saw", "Square"};
  for (int i = 0; i < 3; ++i) {
    // The members sit at x 10, 55 and 100, each 40 wide, which leaves gaps of 5 and keeps them
    // clear of the master at 200.
    setup += buttonLine(names[i], 10.0f + 45.0f * float(i));
    setup += property(names[i], "onValue", std::to_string(i).c_str(), "0");
    setup += property(names[i], "master", "Master");
  }
  d.parse(setup);
  // The repeated 1 clicks the member that is already on: it has to stay on, where a plain on-off
  // button would go back to its minimum.
  for (int chosen : {2, 0, 1, 1}) {
    SCOPED_TRACE(chosen);
    d.click(names[chosen]);
    EXPECT_EQ(d.value(p), float(chosen));
    // The parameter is checked straight after the click, the members only after a redraw.
    d.viewMan->redrawAll();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(d.button(names[i])->value() == d.button(names[i])->onValue(), i == chosen)
          << names[i];
  }
  // The engine moves the parameter: the group follows through the master.
  float one = 1.0f;
  d.viewInterface.extern_setParameter(p, &one, false);
  d.viewMan->redrawAll();
  EXPECT_EQ(d.button("Saw")->value(), 1.0f);
  // Sine's on value is 0, so its off state can't be tested as 0; it only has to differ from the on
  // value.
  EXPECT_NE(d.button("Sine")->value(), d.button("Sine")->onValue());

  // A master's copy joins the group rather than leading another one.
  AM_ViewControl* copy = d.button("Master")->clone(false, nullptr, 0, 50);
  auto* copied = dynamic_cast<AM_View_Button*>(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->isMaster());
  EXPECT_EQ(copied->master(), d.button("Master"));
}

// The value falls at the third step after the press, or at the first step after the release if
// that comes later. Released at once, steps 1 and 2 still read 1 and step 3 reads 0; held for one
// step, step 2 reads 1 and step 3 reads 0; held for five, step 6 reads 0.
TEST(Button, PushOnlyIsHeldForAtLeastThreeTicks) {
  struct Case {
    const char* what;
    std::int32_t ticksHeld;           // timer steps between press and release
    std::vector<float> afterRelease;  // the value after each later step
  };
  const Case cases[] = {
      {"quick click", 0, {1, 1, 0, 0}},
      {"one tick", 1, {1, 0, 0}},
      {"held long", 5, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonDesk d;
    trx_test::LogCapture log;
    const std::int32_t p = d.addParameter("Trig", k_int, 0, 1, 0);
    d.parse(buttonLine("T", 10) + bind("T", "Button Value", "Trig") +
            property("T", "PushOnly", "Yes"));
    const AM_Point at = d.centre("T");
    // Press and release are sent separately instead of through click, so that timer steps can run
    // between them.
    EXPECT_TRUE(d.viewMan->handleMouseDown(at, 0));
    EXPECT_EQ(d.value(p), 1.0f);
    d.ticks(c.ticksHeld);
    EXPECT_EQ(d.value(p), 1.0f);
    d.viewMan->handleMouseUp(at);
    for (float expected : c.afterRelease) {
      // The steps are counted on from those already run while the button was held, so each
      // expected value belongs to exactly one further step.
      d.viewMan->onTimer();
      EXPECT_EQ(d.value(p), expected);
    }
    EXPECT_TRUE(log.contains("AM_View_Button::mouseDown PushOnly"));
  }
}

TEST(Button, AClientPaneFollowsTheButtonAndAHiddenPaneResetsIt) {
  ButtonDesk d;
  trx_test::LogCapture log;
  d.parse(
      "CONTROL type='Pane' name='Page' bounds='100 100 100 100' parent='root'\n"
      "PROPERTY control='Page' name='hideOnInit' id='0' value='YES'\n" +
      buttonLine("Show", 10) + property("Show", "clientpane", "Page"));
  AM_ViewControl* page = d.find("Page");
  // Hidden explicitly, so the first click below starts from a pane that is surely not visible.
  page->setVisible(false, AM_ViewControl::kAllLayers, false);
  AM_View_Button* show = d.button("Show");
  ASSERT_EQ(show->clientPane(), page);
  d.click("Show");
  EXPECT_TRUE(page->isVisible(false));
  EXPECT_EQ(show->value(), 1.0f);
  // The check that switches the button off runs on the timer; two steps with the pane still
  // visible show that it leaves the button alone then.
  d.ticks(2);
  EXPECT_EQ(show->value(), 1.0f);
  // Another control hides the pane: the button goes off at the next step and says why.
  page->setVisible(false, AM_ViewControl::kAllLayers, false);
  d.viewMan->onTimer();
  EXPECT_EQ(show->value(), 0.0f);
  EXPECT_TRUE(log.contains("resetting button state because client pane is null / not visible"));
  d.click("Show");
  EXPECT_TRUE(page->isVisible(false));
  d.click("Show");
  EXPECT_FALSE(page->isVisible(false));

  // The pane deleted: the button forgets it instead of touching freed memory.
  d.click("Show");
  d.viewMan->deleteSubtree(page);
  // The button was on with its pane shown when the pane went. The next step has to clear both the
  // pointer and the value.
  d.viewMan->onTimer();
  EXPECT_EQ(show->clientPane(), nullptr);
  EXPECT_EQ(show->value(), 0.0f);
  // Nothing is asserted after this: a click and a redraw without a pane just have to get through.
  d.click("Show");
  d.viewMan->redrawAll();
}

TEST(Button, ButtonActionsAttachByNameRunOnClickAndWriteTheSameLineBack) {
  ButtonDesk d;
  trx_test::LogCapture log;
  // The table has to be in the tree before the layout is parsed, because the buttonAction lines
  // look up their provider by name.
  PageTable* table = addPageTable(d, "MyPane");
  d.parse(buttonLine("Next", 10) + property("Next", "buttonAction", "MyPane->Next Page", "0") +
          property("Next", "buttonAction", "MyPane Next Page", "0") +
          property("Next", "buttonAction", "Nobody->Next Page", "0"));
  AM_View_Button* next = d.button("Next");
  // Of the three lines only the first attaches: the second has no "->", the third names a provider
  // that doesn't exist. Each rejected line leaves its own message in the log.
  ASSERT_EQ(next->attachedActions().size(), 1u);
  // The id joins provider and action with ":", while the layout line uses "->". The two forms are
  // not interchangeable.
  EXPECT_EQ(next->attachedActions()[0]->id(), "MyPane:Next Page");
  EXPECT_TRUE(log.contains("yo, action found"));
  EXPECT_TRUE(log.contains("no delimiter '->' found, will ignore: MyPane Next Page"));
  EXPECT_TRUE(log.contains("Okay.. provider control with name Nobody totally not found.."));
  d.click("Next");
  d.click("Next");
  EXPECT_EQ(table->page, 2);
  EXPECT_EQ(table->lastClient, "Next");

  std::string written;
  next->outputProperties(&written);
  EXPECT_NE(written.find("\nPROPERTY control='Next' name='buttonAction' id='0' "
                         "value='MyPane->Next Page'"),
            std::string::npos);
  // A name with the delimiter could not be read back: left out, and said so.
  table->setName("My->Pane");
  // Emptied first, so that the line from the earlier output can't be found by the next check.
  written.clear();
  next->outputProperties(&written);
  EXPECT_EQ(written.find("buttonAction"), std::string::npos);
  EXPECT_TRUE(log.contains("You shall not use \"->\""));

  // The provider goes: its actions leave the button before they are freed.
  d.viewMan->deleteSubtree(table);
  EXPECT_TRUE(next->attachedActions().empty());
  // With its actions gone the button must still take a click; a Step left attached here would be
  // freed memory.
  d.click("Next");
}

TEST(Button, DesignMenuAttachesPanesActionsCommandsAndFormatters) {
  ButtonDesk d;
  addPageTable(d, "Table");
  d.parse(
      "CONTROL type='Pane' name='PaneA' bounds='100 100 50 50' parent='root'\n"
      "CONTROL type='Pane' name='PaneB' bounds='200 100 50 50' parent='root'\n" +
      buttonLine("B", 10));
  AM_View_Button* b = d.button("B");
  auto& shown = d.viewMan->shownMenus;

  // An item's index is known only from a menu that has been shown, so the menu is built twice:
  // once with no choice queued, to look the index up, and once with the index queued. Indices
  // count from 1, so 0 or less means there is nothing to choose. The failed assertion leaves only
  // this lambda, not the test.
  auto openWith = [&](const std::string& text) {
    // First showing finds the item, the second chooses it.
    b->buildEditMenu(d.centre("B"), true);
    const std::int32_t index = d.viewMan->itemIndex(text);
    ASSERT_GT(index, 0) << text;
    d.viewMan->menuChoices.push_back(index);
    b->buildEditMenu(d.centre("B"), true);
  };
  b->buildEditMenu(d.centre("B"), true);
  ASSERT_FALSE(shown.empty());
  // Refers into the record of shown menus, so it is used only before openWith adds further ones.
  const auto& items = shown.back();
  EXPECT_EQ(entryTexts(items, submenuNumber(items, "Attach Pane")),
            (std::vector<std::string>{"PaneA", "PaneB"}));
  EXPECT_EQ(entryTexts(items, submenuNumber(items, "Button Actions")),
            (std::vector<std::string>{"Next Page", "Previous Page"}));
  EXPECT_NE(findItem(items, "generic"), nullptr);
  EXPECT_TRUE(findItem(items, "Push Only") != nullptr);

  openWith("PaneB");
  EXPECT_EQ(b->clientPane(), d.find("PaneB"));
  openWith("Push Only");
  EXPECT_TRUE(b->isPushOnly());
  openWith("Previous Page");
  ASSERT_EQ(b->attachedActions().size(), 1u);
  EXPECT_EQ(b->attachedActions()[0]->name(), "Previous Page");
  // Checked now, and a second choice detaches it.
  b->buildEditMenu(d.centre("B"), true);
  EXPECT_TRUE(findItem(shown.back(), "Previous Page")->flags & AM_ViewMenuItem::kChecked);
  EXPECT_TRUE(findItem(shown.back(), "PaneB")->flags & AM_ViewMenuItem::kChecked);
  // openWith shows the menu once without a choice and once with it, so the action is toggled a
  // single time and ends up detached.
  openWith("Previous Page");
  EXPECT_TRUE(b->attachedActions().empty());
  openWith("undo");
  // The id packs the item's four letters as ASCII bytes, first letter highest: u 75, n 6E, d 64, o
  // 6F. The layout line below writes the same number as hex digits without a prefix.
  EXPECT_EQ(b->actionId(), 0x756E646Fu);

  std::string written;
  b->outputProperties(&written);
  EXPECT_NE(written.find("name='clientpane' id='1' value='PaneB'"), std::string::npos);
  EXPECT_NE(written.find("name='ActionID' id='1' value='756E646F'"), std::string::npos);
  EXPECT_NE(written.find("name='PushOnly' id='1' value='Yes'"), std::string::npos);
}

TEST(Button, CommandsAndLinksGoThroughTheViewManager) {
  ButtonDesk d;
  button_test::RecordingOpener opener;
  d.parse(buttonLine("Link", 10) + buttonLine("Bad", 60) + buttonLine("Undo", 110) +
          property("Undo", "ActionID", "756E646F"));
  ASSERT_TRUE(d.button("Link")->setControlAction("_lnk", "https://qorv.example/faq"));
  EXPECT_STREQ(d.button("Link")->getControlText(), "https://qorv.example/faq");
  // Setting the action succeeds even for a file address. The refusal comes at the click: of the
  // two links clicked, only the https one arrives at the opener.
  ASSERT_TRUE(d.button("Bad")->setControlAction("_lnk", "file:///etc/passwd"));
  d.click("Link");
  d.click("Bad");
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://qorv.example/faq"}));
  // The property's text is read as hexadecimal, the form in which outputProperties writes it.
  EXPECT_EQ(d.button("Undo")->actionId(), 0x756E646Fu);
}

TEST(Button, HelpMenuOpensPagesAndOffersTheInstallerOnlyWhenOneIsSet) {
  ButtonDesk d;
  button_test::RecordingOpener opener;
  d.parse(buttonLine("Help", 10) + property("Help", "ActionID", "5F776562"));
  auto& shown = d.viewMan->shownMenus;
  d.click("Help");
  ASSERT_EQ(shown.size(), 1u);
  const AM_ViewMenuItem* install = findItem(shown.back(), "Install Soundset...");
  ASSERT_NE(install, nullptr);
  // The entry is present but disabled while no installer is set, unlike "User Guide", which is
  // left out altogether.
  EXPECT_TRUE(install->flags & AM_ViewMenuItem::kDisabled);
  EXPECT_NE(findItem(shown.back(), "Docs Folder"), nullptr);
  EXPECT_EQ(findItem(shown.back(), "User Guide"), nullptr);

  // The index is taken from the menu shown last and must be queued before the click that opens the
  // next one.
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Support Forum"));
  d.click("Help");
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Visit www.trommelux.org"));
  d.click("Help");
  // Help was clicked three times, but the first click had no choice queued and so opened nothing.
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[0].rfind("https://", 0), 0u);
  EXPECT_EQ(opener.opened[1], "https://www.trommelux.org/");

  // With an installer the item still waits for the preset database (no list here).
  std::int32_t installs = 0;
  // The installer is set for the whole class, not for this desk, and it captures a local by
  // reference. It has to be cleared before the test returns, or a later call would write to a dead
  // variable.
  AM_ViewArchiveReceiver::setSoundsetInstaller([&](AM_ViewMan&) { ++installs; });
  d.click("Help");
  EXPECT_TRUE(findItem(shown.back(), "Install Soundset...")->flags & AM_ViewMenuItem::kDisabled);
  // Choosing the disabled entry anyway must not run the installer, so the count stays 0.
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Install Soundset..."));
  d.click("Help");
  EXPECT_EQ(installs, 0);
  AM_ViewArchiveReceiver::setSoundsetInstaller(nullptr);
}

TEST(Button, UserGuideLookupOpensOnlyPdfFiles) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* expected;  // null: none
  };
  // The product's own guide wins even though "Other" sorts before it. Without one the first by
  // name is taken: Alpha, although Zeta is created earlier. The name must end in .pdf, and folders
  // don't count whatever they are called.
  const Case cases[] = {
      {"the product's own",
       {"Other user guide.pdf", "Trommelux user guide.pdf"},
       {},
       "Trommelux user guide.pdf"},
      {"another one",
       {"readme.txt", "Zeta user guide.pdf", "Alpha user guide.pdf"},
       {},
       "Alpha user guide.pdf"},
      {"a program named like one", {"x user guide.pdf.exe"}, {}, nullptr},
      {"a folder named like one", {}, {"Trommelux user guide.pdf", "y user guide.pdf"}, nullptr},
      {"none", {"notes.pdf"}, {}, nullptr},
  };
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path base = fs::temp_directory_path() / ("guide-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, since a guide left by the previous one would be found again.
    fs::remove_all(base);
    fs::create_directories(base);
    for (const std::string& f : c.files) std::ofstream(base / f) << "%PDF";
    for (const std::string& f : c.folders) fs::create_directories(base / f);
    const std::optional<fs::path> found = findUserGuide(base, "Trommelux");
    if (c.expected) {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->filename().string(), c.expected);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
  // A folder that doesn't exist gives an empty result, not an exception.
  EXPECT_FALSE(findUserGuide(base / "missing", "Trommelux").has_value());
  // The opener refuses the same things on its own.
  std::ofstream(base / "x user guide.pdf.exe") << "MZ";
  button_test::RecordingOpener opener;
  // This file exists but has the wrong ending; the next has the right ending but doesn't exist.
  // Either alone is enough for a refusal.
  EXPECT_FALSE(AM_ViewOpener::instance().openDocument(base / "x user guide.pdf.exe"));
  EXPECT_FALSE(AM_ViewOpener::instance().openDocument(base / "missing.pdf"));
  fs::remove_all(base);
}

TEST(Button, TheEnginesMenuBlockIsShownOnceAndAnswered) {
  struct Case {
    const char* what;
    std::string entries;  // from byte 8 on
    std::vector<std::string> shown;
  };
  // The length is passed because the text holds NULs, at which a plain conversion would stop: Init
  // and its NUL make 5, the separator 2, Copy 5, and the closing NUL makes 13. In the second case
  // only 600 of the 605 bytes fit, so 595 letters remain after "Init" and its NUL.
  const Case cases[] = {
      {"two entries and a separator", std::string("Init\0-\0Copy\0\0", 13), {"Init", "Copy"}},
      // Hostile: the last text runs to the block's end without a NUL.
      {"an entry without its end",
       std::string("Init\0", 5) + std::string(600, 'A'),
       {"Init", std::string(595, 'A')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonDesk d;
    // The engine's block is larger than what it holds: the answer is the whole block.
    const std::int32_t size = 8 + 600;
    // The maximum carries the block's size in bytes: 8 of head and 600 of text, 608 in all.
    const std::int32_t p = d.addParameter("Menu", 0x804, 0, float(size), 0);
    d.parse(buttonLine("M", 10) + bind("M", "Context Menu", "Menu"));
    auto* block = static_cast<std::uint8_t*>(d.provider.valuePointer(p));
    // Byte 0 is the state: 1 asks for a menu, and the answer turns it into 2. The test writes into
    // the provider's own memory, as the engine would.
    block[0] = 1;
    // The copy is capped at the 600 text bytes, so the overlong case fills the block to its last
    // byte without writing past it.
    std::memcpy(block + 8, c.entries.data(), std::min<std::size_t>(c.entries.size(), 600));
    d.viewMan->menuChoices.push_back(1);
    d.click("M");
    ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
    // entryTexts leaves separators out, so "-" isn't among the expected texts.
    EXPECT_EQ(entryTexts(d.viewMan->shownMenus.back(), 0), c.shown);
    // The first entry was chosen: answered (2) with index 0.
    EXPECT_EQ(block[0], 2);
    // Joining the four index bytes with | gives 0 only if all are 0, whatever the byte order. The
    // queued choice 1 counts from 1, the answer from 0.
    EXPECT_EQ(block[4] | block[5] | block[6] | block[7], 0);
    // Nothing pending: no menu.
    d.click("M");
    // Byte 0 still holds 2 from the answer, so this click finds no request and the count of menus
    // stays at 1.
    EXPECT_EQ(d.viewMan->shownMenus.size(), 1u);
  }
}

TEST(Radio, RowsAreTheBitsOfThePortsMaximaAndAClickFlipsOne) {
  ButtonDesk d;
  const std::int32_t first = d.addParameter("Bits", k_int, 0, 7, 0);
  const std::int32_t second = d.addParameter("Flag", k_int, 0, 1, 0);
  d.parse("CONTROL type='Radio/Buttongroup' name='R' bounds='10 10 40 100' parent='root'\n" +
          std::string("PARAMETER control='R' port='Radio 1' module='Btn' parameter='Bits'\n"
                      "PARAMETER control='R' port='Radio 2' module='Btn' parameter='Flag'\n"));
  auto* radio = dynamic_cast<AM_View_Radio*>(d.find("R"));
  ASSERT_NE(radio, nullptr);
  // A maximum of 7 needs three bits and a maximum of 1 needs one. Rows 0 to 2 are therefore the
  // bits of Bits, and row 3 is the single bit of Flag.
  EXPECT_EQ(radio->rowCount(), 4);
  // Row r spans y 10 + r * 100 / 4.5 ...; click into each row's middle band.
  auto clickRow = [&](int row) {
    // A row is 100 / 4.5, about 22.2, high. Row 0 is hit at y 21.1 and row 3 at 87.8; the rows end
    // at about 98.9, although the control reaches down to 110.
    const AM_Point at{30, 10 + (float(row) + 0.5f) * 100.0f / 4.5f};
    d.viewMan->handleMouseDown(at, 0);
    d.viewMan->handleMouseUp(at);
  };
  clickRow(3);
  EXPECT_EQ(d.value(second), 1.0f);
  EXPECT_EQ(d.value(first), 0.0f);
  // Row 1 adds 2 and row 0 adds 1, which makes 3. The second click on row 1 takes the 2 away again
  // and leaves 1.
  clickRow(1);
  clickRow(0);
  EXPECT_EQ(d.value(first), 3.0f);
  clickRow(1);
  EXPECT_EQ(d.value(first), 1.0f);
  clickRow(3);
  EXPECT_EQ(d.value(second), 0.0f);
  // Below the last row: nothing.
  d.viewMan->handleMouseDown(AM_Point{30, 108}, 0);
  d.viewMan->handleMouseUp(AM_Point{30, 108});
  // y 108 is inside the control but below its last row, so Bits keeps its 1.
  EXPECT_EQ(d.value(first), 1.0f);
  d.viewMan->redrawAll();
}

}  // namespace
}  // namespace button_test_cpp
