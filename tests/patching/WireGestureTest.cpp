// The cables' gestures and menus through the view manager's real press path on the
// three-source, three-input patch: new, moved, stacked, cloned and pulled cables, the right drag
// of a source's cables, the recolour click on a fake clock, the double click, the jack's menu,
// and the design menus. Every value the host hears lies inside an edit.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "AM_MenuCommand.h"
#include "LogCapture.h"
#include "WireTestSupport.h"

namespace wire_gesture_test_cpp {
namespace {

using wire_test::WireDesk;
using Values = std::array<float, 3>;  // osc, flt, amp

// Jack centres of the fixture.
constexpr AM_Point kLfo1{32, 32}, kLfo2{172, 32}, kEnv1{312, 32};
constexpr AM_Point kOsc{52, 212}, kFlt{192, 242}, kAmp{332, 272};
// A point that hits no jack, so a plug released here is unplugged and a new cable released here
// connects nothing.
constexpr AM_Point kEmpty{250, 140};

// Puts a hand-driven clock behind the input jacks for as long as the object lives. The callback
// captures this object, so it must stay at one address and be declared before the desk that uses
// it; the destructor takes the callback out again before ms goes away.
struct FakeClock {
  FakeClock() {
    AM_View_WireIn::setClock([this] { return ms; });
  }
  ~FakeClock() { AM_View_WireIn::setClock(nullptr); }
  double ms = 1000.0;
};

// Each value is the number of the source an input listens to: 0 for none, 1 for LFO1, 2 for LFO2,
// 3 for Env1. They are small whole numbers, so comparing the floats exactly is sound.
Values values(WireDesk& d) { return {d.value(d.osc), d.value(d.flt), d.value(d.amp)}; }

// Writes the starting cables from the host's side, not by gestures, so they add no step to the
// undo history. The tests call it before setupLoaded().
void set(WireDesk& d, const Values& v) {
  d.hostSets(d.osc, v[0]);
  d.hostSets(d.flt, v[1]);
  d.hostSets(d.amp, v[2]);
}

// Plays a whole gesture: press, a move to a point 30 below the middle of the line, a move to the
// target, release. From kLfo2 to kFlt the middle stop is (182, 167). The last move and the release
// share a point, so the target jack has been seen as a drop target before the button goes up.
void drag(WireDesk& d, AM_Point from, AM_Point to, std::uint32_t modifiers = 0) {
  d.viewMan->handleMouseDown(from, modifiers);
  d.viewMan->handleMouseDrag({(from.x + to.x) / 2, (from.y + to.y) / 2 + 30}, modifiers);
  d.viewMan->handleMouseDrag(to, modifiers);
  d.viewMan->handleMouseUp(to, modifiers);
}

// Every "set i" the host heard lies between "begin i" and "end i", and nothing stays open.
void expectEveryValueInsideAnEdit(const std::vector<std::string>& host) {
  // Parameter indexes with a begun and not yet ended edit. They stay text, because they are only
  // compared with each other.
  std::set<std::string> open;
  for (const std::string& call : host) {
    // Splits a call at its spaces: "set 4 0.5" gives the verb "set" and the index "4". A call
    // without a value, such as "begin 4", has no second space, and cutting at npos then keeps the
    // whole index.
    const std::size_t space = call.find(' ');
    const std::string verb = call.substr(0, space);
    std::string index = call.substr(space + 1);
    index = index.substr(0, index.find(' '));
    if (verb == "begin") {
      // insert() reports false in second when the index is already open, so nested edits of one
      // parameter fail here.
      EXPECT_TRUE(open.insert(index).second) << "begun twice: " << call;
    }
    if (verb == "end") {
      // erase() returns how many entries it removed: 0 means an end without its begin.
      EXPECT_EQ(open.erase(index), 1u) << "ended unopened: " << call;
    }
    if (verb == "set") {
      EXPECT_EQ(open.count(index), 1u) << "outside an edit: " << call;
    }
  }
  EXPECT_TRUE(open.empty());
}

// No drag is left drawing over the editor, and the next gesture starts clean.
void expectGestureOver(WireDesk& d) {
  // These flags are static, shared by all jacks and desks, so one left set would carry over into
  // the next case of a test.
  EXPECT_FALSE(AM_View_WireIn::sGestureRunning);
  EXPECT_FALSE(AM_View_WireIn::sCloning);
  EXPECT_FALSE(AM_View_WireIn::sNewCableFromInput);
  for (const char* name : {"Wire@LFO1", "Wire@LFO2", "Wire@Env1"}) {
    // A negative overlay index means the view is not drawn over the editor. A source belongs there
    // during a drag at most, and must have dropped its drag paths as well.
    EXPECT_LT(d.viewMan->getOverlayIndex(d.source(name)), 0) << name;
    EXPECT_EQ(d.source(name)->dragPathCount(), 0) << name;
  }
  for (AM_View_WireIn* jack : {d.oscIn, d.fltIn, d.ampIn}) {
    // An input jack is an overlay exactly while it has a source, since it draws the plugged cable.
    // Both directions matter: a missing overlay hides a cable, a leftover one draws a cable that
    // is gone.
    EXPECT_EQ(d.viewMan->getOverlayIndex(jack) >= 0, jack->sourceJack() != nullptr)
        << jack->getName();
    EXPECT_FALSE(jack->isBeingDragged()) << jack->getName();
  }
  // An undo record still pending here would mean the gesture was never closed and could swallow
  // the next one's changes.
  EXPECT_EQ(d.viewMan->pendingUndo(), nullptr);
}

TEST(WireGestures, DragsConnectMoveStackCloneAndUnplugCables) {
  struct Case {
    const char* what;
    Values before;
    AM_Point from, to;
    std::uint32_t modifiers;
    Values after;
    const char* log;           // a line the gesture logs (empty: none asked)
    const char* stackedOnFlt;  // the jack FltIn's plug is stacked on afterwards
  };
  // Modifier values for the presses: 2 is the right button, 1 is Shift. Other tests in this file
  // pass the 2 directly.
  constexpr std::uint32_t kRight = 2, kShift = 1;
  // Read before and after as source numbers. In the right drag from LFO1 to Env1, {1, 1, 2}
  // becomes {3, 3, 2}: both inputs on source 1 move to 3, while the amp input keeps LFO2. In the
  // last row both inputs carry LFO1, so the dropped plug merges with the cable already there and
  // only the input it left goes to 0.
  const Case cases[] = {
      {"a new cable from an output", {0, 0, 0}, kLfo2, kFlt, 0, {0, 2, 0}, "", "-"},
      {"a new cable released on empty space", {0, 0, 0}, kLfo2, kEmpty, 0, {0, 0, 0}, "", "-"},
      {"a new cable onto an input with a cable replaces it",
       {0, 1, 0},
       kEnv1,
       kFlt,
       0,
       {0, 3, 0},
       "",
       "-"},
      {"right drag onto an output moves every cable of the source",
       {1, 1, 2},
       kLfo1,
       kEnv1,
       kRight,
       {3, 3, 2},
       "numWires: 2",
       "-"},
      {"right drag onto empty space unplugs every cable of the source",
       {1, 1, 2},
       kLfo1,
       kEmpty,
       kRight,
       {0, 0, 2},
       "numWires: 2",
       "-"},
      {"a plug moved onto another input", {1, 0, 0}, kOsc, kFlt, 0, {0, 1, 0}, "", "-"},
      {"a plug pulled out onto empty space", {1, 0, 0}, kOsc, kEmpty, 0, {0, 0, 0}, "", "-"},
      {"Shift clones the cable",
       {1, 0, 0},
       kOsc,
       kAmp,
       kShift,
       {1, 0, 1},
       "cloning Wire form source",
       "-"},
      {"a new cable from an unconnected input onto an output",
       {0, 0, 0},
       kFlt,
       kEnv1,
       0,
       {0, 3, 0},
       "",
       "-"},
      {"stacking onto a connected input", {2, 0, 0}, kFlt, kOsc, 0, {2, 2, 0}, "", "OscIn"},
      {"a new cable onto an input without a source", {0, 0, 0}, kFlt, kAmp, 0, {0, 0, 0}, "", "-"},
      {"a plug dropped on a jack of the same source",
       {1, 1, 0},
       kOsc,
       kFlt,
       0,
       {0, 1, 0},
       "circular, eh?",
       "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::LogCapture log;
    WireDesk d;
    set(d, c.before);
    d.setupLoaded();
    // Forgets what the host heard during setup, so the edit check below judges the gesture alone.
    d.viewInterface.host.clear();
    drag(d, c.from, c.to, c.modifiers);
    EXPECT_EQ(values(d), c.after);
    if (*c.log) {
      EXPECT_TRUE(log.contains(c.log));
    }
    // The std::string on the right makes this a comparison of text; two bare character pointers
    // would be compared by address.
    EXPECT_EQ(d.fltIn->stackedOn() ? d.fltIn->stackedOn()->getName() : "-",
              std::string(c.stackedOnFlt));
    expectEveryValueInsideAnEdit(d.viewInterface.host);
    expectGestureOver(d);
    // The whole gesture is one undo step.
    if (values(d) != c.before) {
      // One undo must bring back all three inputs, even where the gesture changed several.
      // Gestures that end where they began are skipped, as there is no change to take back.
      EXPECT_TRUE(d.viewMan->undo());
      EXPECT_EQ(values(d), c.before);
    }
  }
}

TEST(WireGestures, PlugsStackedOnAMovedPlugFollowItInOneUndoStep) {
  struct Case {
    const char* what;
    AM_Point to;
    Values after;
    const char* fltStackedOn;
  };
  // Both cases start from {1, 1, 0} with FltIn stacked on OscIn. Moving the OscIn plug to AmpIn
  // gives {0, 1, 1}: the flt value stays 1 and its plug is now stacked on AmpIn. Pulling the plug
  // out clears both inputs.
  const Case cases[] = {{"onto another input", kAmp, {0, 1, 1}, "AmpIn"},
                        {"pulled out", kEmpty, {0, 0, 0}, "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireDesk d;
    set(d, {1, 0, 0});
    d.setupLoaded();
    drag(d, kFlt, kOsc);  // FltIn's plug stacked on OscIn's
    ASSERT_EQ(d.fltIn->stackedOn(), d.oscIn);
    d.viewInterface.host.clear();
    drag(d, kOsc, c.to);
    EXPECT_EQ(values(d), c.after);
    EXPECT_EQ(d.fltIn->stackedOn() ? d.fltIn->stackedOn()->getName() : "-",
              std::string(c.fltStackedOn));
    expectEveryValueInsideAnEdit(d.viewInterface.host);
    expectGestureOver(d);
    EXPECT_TRUE(d.viewMan->undo());
    // Undo returns to the state after stacking, not to the first {1, 0, 0}: the stacking drag was
    // a step of its own.
    EXPECT_EQ(values(d), (Values{1, 1, 0}));
  }
}

TEST(WireGestures, TheSourcesCablesUnplugEachWithItsOwnUndoRecord) {
  WireDesk d;
  set(d, {1, 1, 1});
  d.setupLoaded();
  d.viewMan->handleMouseDown(kLfo1, 2);
  d.viewMan->handleMouseDrag(kEmpty, 2);
  // Released: three records of "Change Parameter", one per cable, in one step.
  d.viewMan->handleMouseUp(kEmpty, 2);
  EXPECT_EQ(values(d), (Values{0, 0, 0}));
  EXPECT_TRUE(d.viewMan->undo());
  EXPECT_EQ(values(d), (Values{1, 1, 1}));
  // A second undo finds nothing, which proves that the three records were grouped and that setting
  // the start values left no step behind.
  EXPECT_FALSE(d.viewMan->undo());
}

TEST(WireGestures, AnEditorClosedMidDragEndsTheGestureAsItsRelease) {
  struct Case {
    const char* what;
    AM_Point last;
    float flt;
  };
  const Case cases[] = {{"over an input jack: connected inside an edit", kFlt, 2},
                        {"over nothing: no trace", kEmpty, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WireDesk d;
    d.setupLoaded();
    d.viewMan->handleMouseDown(kLfo2, 0);
    d.viewMan->handleMouseDrag(c.last, 0);
    // Stands in for the mouse release that never comes. It must finish the drag at the last
    // dragged point, so over FltIn the cable from LFO2 is connected and flt becomes 2.
    d.viewMan->endPointerGestures();
    EXPECT_EQ(d.value(d.flt), c.flt);
    expectEveryValueInsideAnEdit(d.viewInterface.host);
    expectGestureOver(d);
    // The next press starts a new gesture.
    drag(d, kEnv1, kAmp);
    EXPECT_EQ(d.value(d.amp), 3);
  }
}

TEST(WireGestures, AShortClickOnAPlugRecoloursItsCableALongOneDoesNot) {
  struct Case {
    double ms;
    bool stacked;
    bool recoloured;
  };
  // The limit is exclusive: 249 ms still recolours, 250 ms does not. The last row is short enough
  // but its plug is stacked, and a stacked plug keeps its colour.
  const Case cases[] = {{0, false, true},
                        {249, false, true},
                        {250, false, false},
                        {2000, false, false},
                        {100, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + (c.stacked ? " stacked" : ""));
    // Declared before the desk, so it is destroyed after it and the jacks have this clock for the
    // desk's whole life.
    FakeClock clock;
    WireDesk d;
    set(d, {1, 0, 0});
    d.setupLoaded();
    // The clock stands still during this drag, so the 100 ms of the stacked case pass only between
    // the press and the release below.
    if (c.stacked) drag(d, kFlt, kOsc);
    AM_View_WireIn* jack = c.stacked ? d.fltIn : d.oscIn;
    const AM_Point at = c.stacked ? kFlt : kOsc;
    const std::int32_t before = jack->colourIndex();
    d.viewInterface.host.clear();
    d.viewMan->handleMouseDown(at, 0);
    clock.ms += c.ms;
    d.viewMan->handleMouseUp(at, 0);
    EXPECT_EQ(jack->colourIndex() != before, c.recoloured);
    EXPECT_EQ(jack->sourceJack(), d.source("Wire@LFO1"));
    // A click must leave the connections alone, whether or not it recolours; flt is 1 in the
    // stacked case because of the earlier drag.
    EXPECT_EQ(values(d), (Values{1, c.stacked ? 1.0f : 0.0f, 0}));
    // The source shows the cable's colour.
    EXPECT_EQ(d.source("Wire@LFO1")->getWireColour(), d.oscIn->getColour(AM_View_WireIn::kWire));
    expectEveryValueInsideAnEdit(d.viewInterface.host);
    expectGestureOver(d);
  }
}

// A cable lost with no way back would be lost work: the double click that unplugs is one undo
// step, as a plug dragged off is.
TEST(WireGestures, ADoubleClickUnplugsAsOneUndoStep) {
  WireDesk d;
  set(d, {0, 2, 0});
  d.setupLoaded();
  d.viewMan->handleMouseDoubleClick(kFlt, 0);
  EXPECT_EQ(values(d), (Values{0, 0, 0}));
  EXPECT_EQ(d.fltIn->sourceJack(), nullptr);
  // The jack has no cable left to draw, so it must have left the overlays too.
  EXPECT_LT(d.viewMan->getOverlayIndex(d.fltIn), 0);
  ASSERT_TRUE(d.viewMan->undo());
  EXPECT_EQ(values(d), (Values{0, 2, 0}));
  EXPECT_NE(d.fltIn->sourceJack(), nullptr);
  EXPECT_FALSE(d.viewMan->undo());
  ASSERT_TRUE(d.viewMan->redo());
  EXPECT_EQ(values(d), (Values{0, 0, 0}));
  expectEveryValueInsideAnEdit(d.viewInterface.host);
  // An unconnected jack ignores it.
  d.viewMan->handleMouseDoubleClick(kAmp, 0);
  EXPECT_EQ(values(d), (Values{0, 0, 0}));
  // Undo and redo kept the one step in the history, and the double click on the unconnected jack
  // added none.
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 1);
}

// --- menus ---------------------------------------------------------------------------------------

struct Item {
  std::string text;
  std::uint32_t value;
  bool checked;
  bool operator==(const Item&) const = default;
};

// Flattens the last shown menu for comparison. Entry 0 is skipped: real items count from 1, which
// is why itemIndex() can return 0 for a text that is not in the menu. Separators become a fixed
// "-" item whatever value they carry.
std::vector<Item> shownItems(WireDesk& d) {
  std::vector<Item> items;
  const auto& shown = d.viewMan->shownMenus.back();
  for (std::size_t i = 1; i < shown.size(); ++i) {
    if (shown[i].isSeparator()) {
      items.push_back({"-", 0, false});
      continue;
    }
    items.push_back({shown[i].text, std::uint32_t(shown[i].value),
                     (shown[i].flags & AM_ViewMenuItem::kChecked) != 0});
  }
  return items;
}

// Menu values pack two numbers: the command in the low 16 bits and the choice in the high ones.
// source(2) is 23 + 2 * 65536 = 0x20017, and look(51) is 0x330005.
constexpr std::uint32_t source(std::uint32_t k) { return 23u + (k << 16); }
constexpr std::uint32_t look(std::uint32_t h) { return (h << 16) | 5u; }

TEST(WireMenus, TheJacksMenuListsSourcesWeightsAndTransparencies) {
  WireDesk d;
  set(d, {0, 2, 0});
  d.setupLoaded();
  d.viewMan->handleMouseDown(kFlt, 2);
  ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
  std::vector<Item> items = shownItems(d);
  // The names come from the parameter's values, not from the jacks present: Env2 is listed
  // although the patch has no jack for it.
  const std::vector<Item> head = {{"none", source(0), false},
                                  {"LFO1", source(1), false},
                                  {"LFO2", source(2), true},
                                  {"Env1", source(3), false},
                                  {"Env2", source(4), false},
                                  {"-", 0, false},
                                  {"thick", look(50), false},
                                  {"slim", look(51), true},
                                  {"line", look(52), false},
                                  {"hair", look(53), false},
                                  {"natural", look(54), false},
                                  {"-", 0, false},
                                  {"solid", look(60), false},
                                  {"see thru", look(61), true},
                                  {"x-ray", look(62), false},
                                  {"ghosted", look(63), false},
                                  {"-", 0, false}};
  ASSERT_GE(items.size(), head.size());
  // Only the start of the menu is fixed here; further items may follow the last separator.
  EXPECT_EQ(std::vector<Item>(items.begin(), items.begin() + std::ptrdiff_t(head.size())), head);
  // Counted from 1: none is 1, LFO1 is 2, LFO2 is 3.
  EXPECT_EQ(d.viewMan->initialItems.back(), 3) << "the menu opens at the current source, LFO2";
  EXPECT_EQ(AM_View_WireIn::sLastMenuJack, d.fltIn);
  expectGestureOver(d);
}

TEST(WireMenus, ChosenItemsSetTheSourceOrStoreTheLook) {
  struct Case {
    const char* item;
    Values after;
    const char* weight;
    const char* transparency;
    bool undoable;
  };
  const Case cases[] = {
      {"Env1", {0, 3, 0}, "slim", "see thru", true},
      {"none", {0, 0, 0}, "slim", "see thru", true},
      {"LFO2", {0, 2, 0}, "slim", "see thru", false},  // the current value: nothing happens
      {"hair", {0, 2, 0}, "hair", "see thru", false},
      {"natural", {0, 2, 0}, "natural", "see thru", false},
      {"ghosted", {0, 2, 0}, "slim", "ghosted", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    WireDesk d;
    set(d, {0, 2, 0});
    d.setupLoaded();
    d.viewInterface.host.clear();
    d.viewMan->handleMouseDown(kFlt, 2);  // the menu, to find the item
    // The index depends on the menu as built, so it is looked up in a first showing where nothing
    // is chosen. The queued choice then answers the second showing.
    const std::int32_t index = d.viewMan->itemIndex(c.item);
    ASSERT_NE(index, 0);
    d.viewMan->menuChoices.push_back(index);
    d.viewMan->handleMouseDown(kFlt, 2);
    EXPECT_EQ(values(d), c.after);
    EXPECT_STREQ(WireLook::kWeightNames[WireLook::weight()], c.weight);
    EXPECT_STREQ(WireLook::kTransparencyNames[WireLook::transparency()], c.transparency);
    // The default is left out because those cases choose no weight, so no stored preference can be
    // expected from them.
    if (std::string(c.weight) != "slim") {
      EXPECT_STREQ(d.viewMan->getPreference("Wire In", "WireWeight", 0), c.weight);
    }
    if (std::string(c.transparency) != "see thru") {
      EXPECT_STREQ(d.viewMan->getPreference("Wire In", "WireTransparency", 0), c.transparency);
    }
    // Message 101 made every jack read the stored look: another value set directly is replaced.
    if (!c.undoable && std::string(c.item) != "LFO2") {
      // Puts the look back to its defaults in memory, then lets a different jack reread the
      // preferences. The chosen look can return only if it was really stored.
      WireLook::reset();
      d.oscIn->receive(d.fltIn, AM_View_WireIn::kPreferencesChanged, 0, nullptr);
      EXPECT_STREQ(WireLook::kWeightNames[WireLook::weight()], c.weight);
      EXPECT_STREQ(WireLook::kTransparencyNames[WireLook::transparency()], c.transparency);
    }
    expectEveryValueInsideAnEdit(d.viewInterface.host);
    // Choosing a source is an undo step. Choosing a look, or the source already set, leaves the
    // history empty, so undo() returns false.
    EXPECT_EQ(d.viewMan->undo(), c.undoable);
    if (c.undoable) {
      EXPECT_EQ(values(d), (Values{0, 2, 0}));
    }
  }
}

// A jack bound to a selector of `values` values without a modulation menu.
struct WideDesk : wire_test::WireLookReset, trx_test::EditorBench<input_test::RecordingViewMan> {
  explicit WideDesk(std::int32_t count)
      : EditorBench({.product = "WideDesk",
                     .module = "Wide",
                     .registerTypes = &registerPatchingControlTypes,
                     .build = [count](view_test::TestProvider& p, std::int32_t m) {
                       // Names S0 to S(count - 1), matching the parameter's range of 0 to count -
                       // 1.
                       std::vector<std::string> names;
                       for (std::int32_t i = 0; i < count; ++i)
                         names.push_back("S" + std::to_string(i));
                       p.setValueNames(
                           p.addParameter(m, "Src", "Source", k_int, 0, float(count - 1), 0, 0),
                           names);
                     }}) {
    editRoot->setEditable(false);
    parse(
        "CONTROL type='Wire In' name='In' bounds='10 10 24 24' parent='root'\n"
        "PARAMETER control='In' port='Wire Param' module='Wide' parameter='Src'\n");
  }
};

TEST(WireMenus, TwentyTwoValuesOrMoreWithoutAModulationMenuShowNoSourceItems) {
  for (std::int32_t count : {21, 22, 75}) {
    SCOPED_TRACE(count);
    WideDesk d(count);
    d.viewMan->handleMouseDown({20, 20}, 2);
    ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
    EXPECT_EQ(d.viewMan->itemIndex("S0") != 0, count < 22);
    // S20 is the last name at 21 values and exists at 22 and 75 too, so its absence there means
    // the source items were dropped as a whole, not cut short.
    EXPECT_EQ(d.viewMan->itemIndex("S20") != 0, count < 22);
    EXPECT_NE(d.viewMan->itemIndex("hair"), 0);
    EXPECT_NE(d.viewMan->itemIndex("x-ray"), 0);
  }
}

TEST(WireMenus, DesignMenusNameOutputJacksAndCloneThem) {
  trx_test::LogCapture log;
  WireDesk d;
  set(d, {0, 1, 0});
  d.setupLoaded();
  // The output jack's design menu takes its names from the last menu jack, so this press has to
  // come first.
  d.viewMan->handleMouseDown(kFlt, 2);  // FltIn is the last menu jack
  // The output jack offers the names without a jack; choosing one renames it.
  AM_View_WireOut* lfo2 = d.source("Wire@LFO2");
  lfo2->buildEditMenu(kLfo2, true);
  EXPECT_NE(d.viewMan->itemIndex("none"), 0);
  EXPECT_NE(d.viewMan->itemIndex("Env2"), 0);
  // LFO1 already has a jack, so its name is not offered; the log line below tells why.
  EXPECT_EQ(d.viewMan->itemIndex("LFO1"), 0);
  EXPECT_TRUE(log.contains("Wire@LFO1 already exists"));
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Env2"));
  lfo2->buildEditMenu(kLfo2, true);
  EXPECT_STREQ(lfo2->getName(), "Wire@Env2");

  // "Create WireSource clones": a jack for every name but the last that has none.
  d.fltIn->buildEditMenu(kFlt, true);
  const std::int32_t clones = d.viewMan->itemIndex("Create WireSource clones");
  ASSERT_NE(clones, 0);
  // The same low half, 5, as the look items, with 1 as the choice.
  EXPECT_EQ(std::uint32_t(d.viewMan->shownMenus.back()[std::size_t(clones)].value), 0x10005u);
  d.viewMan->menuChoices.push_back(clones);
  d.fltIn->buildEditMenu(kFlt, true);
  // The rename above matters here: it freed the name LFO2, which cloning has to fill along with
  // none, while the jack for Env2, the last name, is the renamed one.
  for (const char* name : {"Wire@none", "Wire@LFO1", "Wire@LFO2", "Wire@Env1", "Wire@Env2"})
    EXPECT_NE(d.source(name), nullptr) << name;
  // An unconnected jack offers no clones.
  d.ampIn->buildEditMenu(kAmp, true);
  EXPECT_EQ(d.viewMan->itemIndex("Create WireSource clones"), 0);
}

TEST(WireMenus, TheLastMenuJackIsForgottenWhenItGoes) {
  WireDesk d;
  d.setupLoaded();
  d.viewMan->handleMouseDown(kFlt, 2);
  ASSERT_EQ(AM_View_WireIn::sLastMenuJack, d.fltIn);
  // Taken out of the view tree before it is deleted, so no parent keeps a pointer to it; the
  // desk's own pointer is cleared for the same reason.
  d.fltIn->unlinkFromTree();
  delete d.fltIn;
  d.fltIn = nullptr;
  // The static pointer must not outlive the jack, since the output jack's menu below would read
  // names through it.
  EXPECT_EQ(AM_View_WireIn::sLastMenuJack, nullptr);
  // The output jack's design menu then offers no names.
  d.source("Wire@LFO1")->buildEditMenu(kLfo1, true);
  EXPECT_EQ(d.viewMan->itemIndex("Env2"), 0);
}

}  // namespace
}  // namespace wire_gesture_test_cpp
