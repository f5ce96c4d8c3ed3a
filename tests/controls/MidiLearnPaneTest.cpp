// The MIDI-learn pane over the editor: a registered type of its own (a description line makes
// one); while it covers the controls a press reaches a page selector that lets clicks through,
// with its drags and release, and nothing else below. Where each press and double click goes
// (read from the "MidiC" blocks the view manager writes), the assign messages and the polled
// write count, the learn candidates and the overlay that is fainter over pass-through selectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AM_View_LayerSelector.h"
#include "AM_View_MidiLearnPane.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "SliderFamilyTestSupport.h"

namespace midi_learn_pane_test_cpp {
namespace {

using slider_test::Bench;

namespace {

// The description lines of a pane "Pages" with three layers and its selector "Tabs" (200 x 16
// at the top), which lets learn clicks through when asked.
std::string pagesAndTabs(bool through) {
  return std::string(
             "CONTROL type='Pane' name='Pages' bounds='0 20 200 100' parent='root'\n"
             "PROPERTY control='Pages' name='layer' id='0' value='A'\n"
             "PROPERTY control='Pages' name='layer' id='1' value='B'\n"
             "PROPERTY control='Pages' name='layer' id='2' value='C'\n"
             "CONTROL type='LayerSelector' name='Tabs' bounds='0 0 200 16' parent='root'\n"
             "PROPERTY control='Tabs' name='clientpane' id='0' value='Pages'\n") +
         (through ? "PROPERTY control='Tabs' name='throughMidiLearn' id='0' value='yes'\n" : "");
}

// A pane "Pages" with three layers and its selector "Tabs" (200 x 16 at the top), a knob below
// them, and the learn pane "MidiLearnPane" over the whole editor, made from description lines.
struct LearnDesk {
  Bench bench;
  std::int32_t cut = -1;
  AM_View_Pane* pages = nullptr;
  AM_View_LayerSelector* tabs = nullptr;
  AM_ViewControl* learn = nullptr;

  explicit LearnDesk(bool through) {
    cut = bench.add("Cut", k_float, 0, 100, 50);
    bench.start();
    const std::string text =
        pagesAndTabs(through) +
        "CONTROL type='Knob' name='K' bounds='250 20 48 48' parent='root'\n"
        "PARAMETER control='K' port='Knob Value' module='Mod' parameter='Cut'\n"
        "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 400 300' parent='root'\n";
    bench.viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    pages = dynamic_cast<AM_View_Pane*>(find("Pages"));
    tabs = dynamic_cast<AM_View_LayerSelector*>(find("Tabs"));
    learn = find("MidiLearnPane");
    for (const char* name : {"Pages", "Tabs", "K", "MidiLearnPane"})
      if (AM_ViewControl* c = find(name)) c->setEditable(false);
  }
  AM_ViewControl* find(const char* name) {
    return AM_ViewControl::findControlByName(bench.viewMan->getRoot(), name);
  }
};

}  // namespace

TEST(MidiLearnPane, ADescriptionLineMakesTheRegisteredPane) {
  trx_test::LogCapture log;
  LearnDesk d(true);
  ASSERT_NE(d.learn, nullptr);
  EXPECT_STREQ(d.learn->getTypeName(), "MidiLearnPane");
  EXPECT_NE(dynamic_cast<AM_View_MidiLearnPane*>(d.learn), nullptr);
  EXPECT_FALSE(log.contains("NO SUCH CONTROL TYPE INFO KNOWN"));
  // Made without a name it is named after its type.
  const AM_Rect bounds{0, 0, 10, 10};
  AM_ViewControl* plain = d.bench.viewMan->createControl("MidiLearnPane", &bounds);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::string(plain->getName()).rfind("MidiLearnPane ", 0), 0u) << plain->getName();
  delete plain;
}

TEST(MidiLearnPane, PressesPassThroughToPageSelectorsThatAskForIt) {
  struct Case {
    const char* what;
    bool through;        // the selector's "throughMidiLearn"
    bool shown;          // the learn pane covers the editor
    std::int32_t layer;  // the pages' layer after a click on the third segment
  } cases[] = {
      {"through the shown pane", true, true, 2},
      {"a selector that does not ask for it", false, true, 0},
      {"the pane hidden: the selector's own click", false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LearnDesk d(c.through);
    ASSERT_NE(d.tabs, nullptr);
    d.learn->setVisible(c.shown, AM_ViewControl::kAllLayers, false);
    ASSERT_EQ(d.pages->getCurrentLayer(), 0);
    d.bench.click(170, 8);
    EXPECT_EQ(d.pages->getCurrentLayer(), c.layer);
    // Nothing below but the selector hears the press: the knob sends nothing.
    d.bench.viewInterface.sent.clear();
    d.bench.press(274, 44);
    d.bench.drag(274, 24);
    d.bench.release(274, 24);
    EXPECT_EQ(d.bench.viewInterface.sent.empty(), c.shown);
  }
}

// The learn desk of the routing tests: the pages and their selector (top left), a knob "K" on
// "Cut", a two-handle pad "Pad" on "X" and "Y", a knob "K2" on "Z", a link "Link" of the pad and
// "K2" (three parameters), a button "Btn" on "Hold" and its mirror "Mirror", and the raised learn
// pane over the whole editor. "PCore:MidiC" takes the learn commands.
struct RoutingDesk {
  Bench bench;
  std::int32_t midiC = -1;
  std::int32_t cut = -1, x = -1, y = -1, z = -1, hold = -1, mirror = -1;
  AM_View_Pane* pages = nullptr;
  AM_View_MidiLearnPane* learn = nullptr;

  explicit RoutingDesk(bool through, const char* alpha = "0.5") {
    cut = bench.add("Cut", k_float, 0, 100, 50);
    x = bench.add("X", k_float, 0, 1, 0.5f);
    y = bench.add("Y", k_float, 0, 1, 0.5f);
    z = bench.add("Z", k_float, 0, 1, 0.5f);
    hold = bench.add("Hold", k_int, 0, 1, 0);
    mirror = bench.add("Mirror", k_int, 0, 1, 0);
    const std::int32_t core = bench.provider.addModule("PCore");
    midiC = bench.provider.addParameter(core, "MidiC", "MIDI Learn Cmd", k_chunk, 0, 32, 0);
    bench.start();
    const std::string text =
        pagesAndTabs(through) +
        "CONTROL type='Knob' name='K' bounds='250 20 48 48' parent='root'\n"
        "PARAMETER control='K' port='Knob Value' module='Mod' parameter='Cut'\n"
        "CONTROL type='MultiXY' name='Pad' bounds='250 80 60 60' parent='root'\n"
        "PARAMETER control='Pad' port='XY 1 X' module='Mod' parameter='X'\n"
        "PARAMETER control='Pad' port='XY 1 Y' module='Mod' parameter='Y'\n"
        "CONTROL type='Knob' name='K2' bounds='320 20 48 48' parent='root'\n"
        "PARAMETER control='K2' port='Knob Value' module='Mod' parameter='Z'\n"
        "CONTROL type='ControlLink' name='Link' bounds='320 150 40 20' parent='root'\n"
        "PROPERTY control='Link' name='linkedControl1' id='1' value='Pad'\n"
        "PROPERTY control='Link' name='linkedControl2' id='1' value='K2'\n"
        "CONTROL type='Button On-Off' name='Btn' bounds='250 150 40 20' parent='root'\n"
        "PARAMETER control='Btn' port='Button Value' module='Mod' parameter='Hold'\n"
        "PARAMETER control='Btn' port='Mirror Value' module='Mod' parameter='Mirror'\n"
        "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 400 300' parent='root'\n"
        "PROPERTY control='MidiLearnPane' name='Z Layer' id='0' value='1'\n"
        "PROPERTY control='MidiLearnPane' name='colours' id='0' value='white'\n"
        "PROPERTY control='MidiLearnPane' name='clickThroughAlpha' id='0' value='" +
        alpha + "'\n";
    bench.viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    pages = dynamic_cast<AM_View_Pane*>(find("Pages"));
    learn = dynamic_cast<AM_View_MidiLearnPane*>(find("MidiLearnPane"));
    for (const char* name : {"Pages", "Tabs", "K", "Pad", "K2", "Link", "Btn", "MidiLearnPane"})
      if (AM_ViewControl* c = find(name)) c->setEditable(false);
    if (learn) learn->rebuildLearnCandidates();
  }
  AM_ViewControl* find(const char* name) {
    return AM_ViewControl::findControlByName(bench.viewMan->getRoot(), name);
  }
  const ParameterInfo* parameter(std::int32_t index) {
    return bench.viewInterface.getParameterInfo(index, false);
  }
  // The learn commands written to "MidiC" since the last call: {parameter, command}.
  std::vector<std::pair<std::int32_t, std::int32_t>> commands() {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& [index, bytes] : bench.viewInterface.sentChunks) {
      if (index != midiC || bytes.size() < 8) continue;
      std::int32_t block[2];
      std::memcpy(block, bytes.data(), sizeof block);
      out.emplace_back(block[0], block[1]);
    }
    bench.viewInterface.sentChunks.clear();
    return out;
  }
  // The parameters the view manager is learning, in parameter order.
  std::vector<std::int32_t> learning() {
    std::vector<std::int32_t> out;
    for (std::int32_t p : {cut, x, y, z, hold, mirror})
      if (bench.viewMan->isInMidiLearnSelection(parameter(p))) out.push_back(p);
    return out;
  }
};

using Commands = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST(MidiLearnPane, APressLearnsOpensAMenuSwitchesPagesOrStopsLearning) {
  // Every case starts while "Z" is being learnt.
  struct Case {
    const char* what;
    bool through;
    float x, y;
    const char* learnt;  // the parameters learnt afterwards, by short name
    std::int32_t layer;  // the pages' layer afterwards
    bool menu;           // the control's MIDI-learn menu was shown
  } cases[] = {
      {"a knob learns its one parameter", false, 274, 44, "Cut", 0, false},
      {"a link learns all three of its parameters", false, 340, 160, "X Y Z", 0, false},
      {"a button learns both of its parameters", false, 270, 160, "Hold Mirror", 0, false},
      {"a pad with two parameters asks which", false, 280, 110, "Z", 0, true},
      {"a selector that lets clicks through switches and learning goes on", true, 170, 8, "Z", 2,
       false},
      {"a selector that does not stops learning", false, 170, 8, "", 0, false},
      {"the empty editor stops learning", false, 100, 250, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoutingDesk d(c.through);
    ASSERT_NE(d.learn, nullptr);
    d.bench.viewMan->midiLearnParameter(d.parameter(d.z));
    d.commands();
    const std::size_t menusBefore = d.bench.viewMan->shownMenus.size();
    d.bench.click(c.x, c.y);
    std::string learnt;
    for (std::int32_t p : d.learning())
      learnt += std::string(learnt.empty() ? "" : " ") + d.parameter(p)->shortName;
    EXPECT_EQ(learnt, c.learnt);
    EXPECT_EQ(d.pages->getCurrentLayer(), c.layer);
    EXPECT_EQ(d.bench.viewMan->shownMenus.size() > menusBefore, c.menu);
  }
}

TEST(MidiLearnPane, ALinkLearnsItsFirstParameterAndAddsTheOthers) {
  RoutingDesk d(false);
  d.bench.click(340, 160);
  EXPECT_EQ(d.commands(), (Commands{{d.x, 1}, {d.y, 3}, {d.z, 3}}));
  // The pad's menu offers each of its parameters to learn; choosing one learns it.
  d.bench.viewMan->menuChoices.push_back(0);
  d.bench.click(280, 110);
  bool offersY = false;
  for (const AM_ViewMenuItem& item : d.bench.viewMan->shownMenus.back())
    offersY = offersY || item.text == "Y";
  EXPECT_TRUE(offersY);
  EXPECT_TRUE(d.commands().empty());
}

TEST(MidiLearnPane, ADoubleClickUnlearnsAndStopsLearning) {
  struct Case {
    const char* what;
    float x, y;
    bool single;  // the knob (one parameter) rather than the link
  } cases[] = {{"a knob", 274, 44, true}, {"a link", 340, 160, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoutingDesk d(false);
    d.bench.viewMan->midiLearnParameter(d.parameter(d.z));
    d.commands();
    d.bench.viewMan->handleMouseDoubleClick({c.x, c.y}, 0);
    const Commands expected =
        c.single ? Commands{{d.cut, 0}, {-1, 1}} : Commands{{d.x, 0}, {d.y, 0}, {d.z, 0}, {-1, 1}};
    EXPECT_EQ(d.commands(), expected);
    EXPECT_TRUE(d.learning().empty());
  }
  // A double click on a control that learns nothing changes nothing, learning goes on.
  RoutingDesk d(false);
  d.bench.viewMan->midiLearnParameter(d.parameter(d.z));
  d.commands();
  d.bench.viewMan->handleMouseDoubleClick({100, 60}, 0);
  EXPECT_TRUE(d.commands().empty());
  EXPECT_EQ(d.learning(), std::vector<std::int32_t>{d.z});
}

TEST(MidiLearnPane, AssignMessagesReloadOnceAndBadBodiesChangeNothing) {
  struct Case {
    const char* body;
    bool stops;
    const char* logged;
  } cases[] = {{"7", true, "AM_View_MidiLearnPane::receiveCom: MIDI_ASSIGN_MAP_CHANGED 7"},
               {"x7", false, "format error.. will not do anything"},
               {"", false, "format error.. will not do anything"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    trx_test::LogCapture log;
    RoutingDesk d(false);
    d.bench.viewMan->midiLearnParameter(d.parameter(d.cut));
    d.learn->receiveCom("MIDI_ASSIGN_MAP_CHANGED", c.body);
    EXPECT_EQ(d.learning().empty(), c.stops);
    EXPECT_TRUE(log.contains(c.logged));
  }
  // The same count again is no news: learning goes on.
  RoutingDesk d(false);
  d.learn->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "9");
  d.bench.viewMan->midiLearnParameter(d.parameter(d.cut));
  d.learn->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "9");
  EXPECT_EQ(d.learning(), std::vector<std::int32_t>{d.cut});
  EXPECT_EQ(d.learn->lastChangeCount(), 9);
}

TEST(MidiLearnPane, AShownPanePollsTheWriteCountWithinTwentyFiveTicks) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    RoutingDesk d(false);
    d.learn->setVisible(shown, AM_ViewControl::kAllLayers, false);
    for (int i = 0; i < AM_View_MidiLearnPane::kPollTicks; ++i) d.learn->timer();
    EXPECT_EQ(d.learn->lastChangeCount(), shown ? MidiAssignMap::writeCount() : -1);
  }
}

TEST(MidiLearnPane, CandidatesAreTheUncoveredControlsBelowAndFollowChanges) {
  RoutingDesk d(false);
  auto isCandidate = [&](const char* name) {
    const auto& list = d.learn->learnCandidates();
    return std::find(list.begin(), list.end(), d.find(name)) != list.end();
  };
  EXPECT_TRUE(isCandidate("K"));
  EXPECT_TRUE(isCandidate("Tabs"));
  EXPECT_FALSE(isCandidate("MidiLearnPane"));
  // A knob shown later joins a few ticks after the assigns changed.
  auto* late = d.bench.place<AM_ViewControl>("Knob", "Late", {100, 200, 40, 40});
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(isCandidate("Late"));
  d.learn->receive(nullptr, 191, 0, nullptr);
  for (int i = 0; i < AM_View_MidiLearnPane::kAssignChangedTicks; ++i) d.learn->timer();
  EXPECT_TRUE(isCandidate("Late"));
  // A candidate deleted under the pane is forgotten: drawing after it is clean.
  late->unlinkFromTree();
  delete late;
  EXPECT_FALSE(isCandidate("Late"));
  d.bench.draw();
}

TEST(MidiLearnPane, TheOverlayIsFainterOverPassThroughSelectorsBelowAlphaOne) {
  struct Case {
    const char* alpha;
    bool through;
    bool faint;  // the selector's middle shows through
    bool masked;
  } cases[] = {{"0.5", true, true, true}, {"1", true, false, false}, {"0.5", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alpha) + (c.through ? " through" : " not through"));
    RoutingDesk d(c.through, c.alpha);
    // A raised pane joins the overlay pass on its first drawing and shows from the next.
    d.bench.draw();
    d.bench.draw();
    const std::uint32_t white = d.bench.colourPixel("white");
    EXPECT_EQ(d.learn->overlayIsMasked(), c.masked);
    // The selector is dark below: half the white overlay over it is far from white. (The
    // mask's smoothing may take a step off near the editor's edges.)
    const std::uint32_t over = d.bench.pixel(100, 8) & 0xff;
    EXPECT_EQ(over < 0xc0, c.faint) << std::hex << d.bench.pixel(100, 8);
    EXPECT_GE(over, c.faint ? 0x60u : 0xf8u);
    // Away from the selector the overlay is whole.
    EXPECT_EQ(d.bench.pixel(100, 250), white);
    // Drawn again unchanged, the image is kept.
    const std::int32_t remakes = d.learn->overlayRemakes();
    d.bench.draw();
    EXPECT_EQ(d.learn->overlayRemakes(), remakes);
  }
}

TEST(MidiLearnPane, OutOfRangeAlphasOfADescriptionDrawAsTheirNearestEnd) {
  const struct {
    const char* alpha;
    bool masked;
  } cases[] = {{"-1e30", true}, {"-0.5", true}, {"1e30", false}, {"7", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    RoutingDesk d(true, c.alpha);
    d.bench.draw();
    d.bench.draw();
    EXPECT_EQ(d.learn->overlayIsMasked(), c.masked);
    // Away from the selector the overlay is whole either way.
    EXPECT_EQ(d.bench.pixel(100, 250), d.bench.colourPixel("white"));
  }
}

TEST(MidiLearnPane, TheMaskFollowsAMovedSelectorAndOnlyThen) {
  RoutingDesk d(true);
  d.bench.draw();
  d.bench.draw();
  const std::int32_t remakes = d.learn->overlayRemakes();
  const std::uint32_t clear = d.bench.pixel(100, 8) & 0xff;
  // The assigns changed but nothing moved: the same picture, not made again.
  d.learn->receive(nullptr, 191, 0, nullptr);
  for (int i = 0; i < AM_View_MidiLearnPane::kAssignChangedTicks; ++i) {
    d.learn->timer();
    d.bench.draw();
  }
  EXPECT_EQ(d.learn->overlayRemakes(), remakes);
  // The selector moved down (as a rack scrolls): the faint part follows it.
  AM_ViewControl* tabs = d.find("Tabs");
  tabs->setBoundsDirect(AM_Rect{0, 200, 200, 16});
  d.learn->receive(nullptr, 191, 0, nullptr);
  d.learn->timer();
  d.bench.draw();
  EXPECT_EQ(d.learn->overlayRemakes(), remakes + 1);
  EXPECT_NEAR(double(d.bench.pixel(100, 208) & 0xff), double(clear), 3.0);
  // Where it was the overlay is whole again (the smoothing may take a step off near the top).
  EXPECT_GE(d.bench.pixel(100, 8) & 0xff, 0xf8u);
}

}  // namespace
}  // namespace midi_learn_pane_test_cpp
