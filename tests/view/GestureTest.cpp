// Gestures of the control base: host edit brackets and undo records of a normal press, design
// moves and resizes with the handle table and the grid, the selection list, and cloning with the
// edit tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AM_RootView.h"
#include "AM_UndoObject.h"
#include "InputTestSupport.h"

namespace gesture_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

namespace {

using Edits = std::vector<std::pair<std::int32_t, bool>>;

// The first label is the group's own name and the records inside it follow in list order. An empty
// result means that no undo group is pending.
std::vector<std::string> pendingLabels(AM_ViewMan& viewMan) {
  std::vector<std::string> labels;
  if (AM_UndoObject* group = viewMan.pendingUndo()) {
    labels.emplace_back(group->getName());
    for (AM_UndoObject* r = group->firstChildRecord(); r; r = r->nextRecord())
      labels.emplace_back(r->getName());
  }
  return labels;
}

}  // namespace

TEST(Gestures, ANormalPressHoldsHostEditsAndUndoRecords) {
  struct Case {
    const char* what;
    bool enabled;
    bool takes;
    bool answer;
    // Calls in order, with the parameter ID first: "set 2 5" sends 5 to parameter 2. The drag goes
    // from y 20 up to y 15, which makes the 5.
    std::vector<std::string> host;  // what the host hears, the release included
  } cases[] = {
      {"taken: the edit opens with the drag's value",
       true,
       true,
       true,
       {"begin 2", "set 2 5", "end 2"}},
      {"disabled: kept without reacting, nothing sent", false, false, true, {}},
      {"refused by mouseDown", true, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    Recorder* k = d.add("K", {10, 10, 40, 40}, 2);
    k->setEnabled(c.enabled);
    k->takesDown = c.takes;
    // The disabled control answers true without recording a "down": it keeps the press so that
    // nothing else reacts to it. The refusing one records the "down" but answers false.
    EXPECT_EQ(k->handleMouseDown({20, 20}, 0), c.answer);
    // A press alone changes nothing: the host hears nothing yet.
    EXPECT_TRUE(d.viewInterface.host.empty());
    if (c.answer) {
      // The undo group opens with the press, before a value changes, and for the disabled control
      // too.
      EXPECT_EQ(pendingLabels(*d.viewMan), (std::vector<std::string>{"Change Parameter"}));
      k->handleMouseDrag({20, 15}, 0);
      k->handleMouseUp({20, 15}, 0);
    }
    // Whatever happened, nothing stays open.
    EXPECT_EQ(d.viewInterface.host, c.host);
    EXPECT_FALSE(d.viewInterface.isParameterEditOpen(2));
    // The release closes the group, and a refused press must not leave one behind either, or the
    // next gesture would find it still open.
    EXPECT_EQ(d.viewMan->pendingUndo(), nullptr);
    EXPECT_EQ(k->joined(),
              c.enabled ? "down 20 20" + std::string(c.answer ? ",drag 20 15,up" : "") : "");
  }
}

TEST(Gestures, EveryWayAGestureEndsClosesItsHostEdit) {
  using End = std::function<void(Desk&, Recorder*)>;
  struct Case {
    const char* what;
    bool wheel;  // a wheel turn instead of a drag
    End end;
    // True for the one case where a new gesture replaces the old one; the other rows rely on the
    // default.
    bool trackingAfter = false;
  } cases[] = {
      {"the release", false,
       [](Desk& d, Recorder*) {
         d.viewMan->handleMouseUp({20, 15});
       }},
      {"the window lost the pointer", false,
       [](Desk& d, Recorder*) { d.viewMan->endPointerGestures(); }},
      {"the editor closes", false, [](Desk& d, Recorder*) { d.viewMan->beforeDelete(); }},
      {"a press without the release", false,
       [](Desk& d, Recorder*) {
         // Lands on "Other", which spans x 300 to 340. The new press has to close the edit on K
         // first and then tracks its own gesture, so tracking stays on.
         d.viewMan->handleMouseDown({320, 20}, 0);
       },
       true},
      {"the control goes", false, [](Desk& d, Recorder* k) { d.viewMan->deleteSubtree(k); }},
      {"the wheel's capture runs out", true,
       [](Desk& d, Recorder*) {
         // A wheel turn has no release, so timer ticks end its capture; twenty of them must be
         // enough.
         for (int i = 0; i < 20; ++i) d.viewMan->onTimer();
       }},
      {"the editor closes while the wheel holds", true,
       [](Desk& d, Recorder*) { d.viewMan->beforeDelete(); }},
      {"the window loses the pointer while the wheel holds", true,
       [](Desk& d, Recorder*) { d.viewMan->endPointerGestures(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
    d.add("Other", {300, 10, 40, 40}, 1);
    if (c.wheel) {
      // Two turns share one bracket: the parameter starts at 50 and the host hears 51 and 52
      // between a single "begin" and "end".
      d.viewMan->handleScrollWheel({20, 20}, 1.0f, 0);
      d.viewMan->handleScrollWheel({20, 20}, 1.0f, 0);
    } else {
      ASSERT_TRUE(d.viewMan->handleMouseDown({20, 20}, 0));
      d.viewMan->handleMouseDrag({20, 15});
    }
    // Without an edit open at this point the checks below would prove nothing about closing it.
    ASSERT_TRUE(d.viewInterface.isParameterEditOpen(0));
    // One of the endings deletes K, so `k` must not be used after this call. What follows looks at
    // the desk's records alone.
    c.end(d, k);
    const std::vector<std::string> expected =
        c.wheel ? std::vector<std::string>{"begin 0", "set 0 51", "set 0 52", "end 0"}
                : std::vector<std::string>{"begin 0", "set 0 5", "end 0"};
    // The exact list also catches an "end" that is sent twice, as when a gesture is closed by two
    // paths.
    EXPECT_EQ(d.viewInterface.host, expected);
    EXPECT_FALSE(d.viewInterface.isParameterEditOpen(0));
    EXPECT_EQ(d.viewMan->isTracking(), c.trackingAfter);
  }
}

TEST(Gestures, UndoAndRedoSendTheirValuesInsideHostEdits) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  // A drag that stays at the press point then sends exactly 57, a value clearly different from the
  // starting 50.
  k->dragBase = 57.0f;
  ASSERT_TRUE(d.viewMan->handleMouseDown({20, 20}, 0));
  d.viewMan->handleMouseDrag({20, 20});
  d.viewMan->handleMouseUp({20, 20});
  // Drops the gesture's own calls, so the list starts with what the undo sends.
  d.viewInterface.host.clear();
  // Alt+U and Alt+R, as the keys arrive.
  EXPECT_TRUE(d.viewMan->handleKeyEvent('u', 8));
  EXPECT_EQ(d.viewInterface.host, (std::vector<std::string>{"begin 0", "set 0 50", "end 0"}));
  EXPECT_TRUE(d.viewMan->handleKeyEvent('R', 8));
  // The list was not cleared after the undo, so its three calls come first and the redo's follow.
  // Each has its own "begin" and "end".
  EXPECT_EQ(d.viewInterface.host, (std::vector<std::string>{"begin 0", "set 0 50", "end 0",
                                                            "begin 0", "set 0 57", "end 0"}));
}

TEST(Gestures, ThePortScanStopsAtTheWholeStateParameter) {
  Desk d;
  const std::int32_t state =
      d.provider.addParameter(d.module, "State", "State", k_float, 0, 1, 0, k_stateUndo);
  const std::int32_t noUndo =
      d.provider.addParameter(d.module, "Quiet", "Quiet", k_float, 0, 1, 0, k_noUndo);
  d.viewInterface.attachViewMan(d.viewMan.get());
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  // Port 0 already holds parameter 0, so the whole-state parameter sits between two ordinary ones.
  // The scan reaches it at port 1 and must not go on to port 2.
  k->connectParameterPort(1, d.viewInterface.getParameterInfo(state, false));
  k->connectParameterPort(2, d.viewInterface.getParameterInfo(1, false));
  ASSERT_TRUE(k->handleMouseDown({20, 20}, 0));
  // "preset" is the one record inside the group. The state already covers the parameter on port 2,
  // so that port adds none.
  EXPECT_EQ(pendingLabels(*d.viewMan), (std::vector<std::string>{"Change Parameter", "preset"}));
  k->handleMouseUp({20, 20}, 0);
  // A parameter marked for no undo gets none.
  Recorder* q = d.add("Q", {60, 10, 40, 40}, noUndo);
  ASSERT_TRUE(q->handleMouseDown({70, 20}, 0));
  // No group is opened at all, which is stricter than an empty group: the press leaves nothing to
  // undo.
  EXPECT_TRUE(pendingLabels(*d.viewMan).empty());
  q->handleMouseUp({70, 20}, 0);
}

TEST(Gestures, DesignPressesMoveResizeOrOnlyInform) {
  struct Case {
    const char* what;
    std::uint32_t flags;  // added to the editable flag
    std::uint32_t modifiers;
    AM_Point press, to;
    bool answer;
    // An edge snaps down to the grid line it has just passed, not up to the next one. With spacing
    // 20, 163 goes to 160, 87 to 80 and 124 to 120, while 157, 95 and 117 stay. When the top-left
    // handle is dragged, the far corner stays at (150, 150), so x 80 gives width 70 and y 95 gives
    // height 55.
    AM_Rect after;
    // Stays empty for a design press, because the gesture moves the control without passing "down"
    // or "drag" on to it.
    const char* calls;
  } cases[] = {
      // Grid spacing 20: the far corner (150 + 13, 150 + 7) snaps to x 160, y stays 157.
      {"bottom-right handle resizes, snapped",
       0,
       0,
       {149, 149},
       {162, 156},
       true,
       {100, 100, 60, 57},
       ""},
      {"top-left handle moves the origin edges",
       0,
       0,
       {100, 100},
       {87, 95},
       true,
       {80, 95, 70, 55},
       ""},
      {"a move-only control moves from a corner",
       AM_ViewControl::kFlagMoveOnly,
       0,
       {149, 149},
       {162, 156},
       true,
       {113, 100, 50, 50},
       ""},
      {"inside: a move, snapped to the grid",
       0,
       0,
       {125, 125},
       {142, 149},
       true,
       {117, 120, 50, 50},
       ""},
      {"locked: no drag",
       AM_ViewControl::kFlagLocked,
       0,
       {125, 125},
       {150, 150},
       false,
       {100, 100, 50, 50},
       ""},
      {"context press: the design menu",
       0,
       2,
       {125, 125},
       {150, 150},
       false,
       {100, 100, 50, 50},
       "menu,perform 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d(true);
    // Snapping comes with the shown grid; the selection drag in the next test does not show it and
    // lands on unsnapped positions.
    d.viewMan->getRootView()->setGridShown(true);
    Recorder* k = d.add("K", {100, 100, 50, 50}, -1, nullptr, true);
    // Adds to the flags the control already has, since replacing them would drop the editable
    // flag.
    k->setFlags(k->getFlags() | c.flags);
    d.viewMan->selectControl(k, true);
    EXPECT_EQ(k->handleMouseDown(c.press, c.modifiers), c.answer);
    // Every press but the context click publishes the bounds.
    if (!(c.modifiers & 2)) {
      EXPECT_STREQ(d.viewMan->getStateRecord(1)->tag, "Bounds");
      EXPECT_STREQ(d.viewMan->getStateRecord(1)->text, "x/y 100/100 w/h 50x50");
    }
    if (c.answer) k->handleMouseDrag(c.to, 0);
    // The release is sent after a refused press too, and it must neither move the control nor
    // fail.
    k->handleMouseUp(c.to, 0);
    EXPECT_FLOAT_EQ(k->bounds().x, c.after.x);
    EXPECT_FLOAT_EQ(k->bounds().y, c.after.y);
    EXPECT_FLOAT_EQ(k->bounds().width, c.after.width);
    EXPECT_FLOAT_EQ(k->bounds().height, c.after.height);
    EXPECT_EQ(k->joined(), c.calls);
    // The low 16 bits are clear once the gesture is over. The editable, move-only and locked flags
    // lie above them and are not part of this check.
    EXPECT_EQ(k->getFlags() & 0xFFFF, 0u);
  }
}

TEST(Gestures, ADesignDragMovesTheWholeSelectionAndShowsTheBounds) {
  Desk d(true);
  Recorder* a = d.add("A", {10, 10, 20, 20}, -1, nullptr, true);
  Recorder* b = d.add("B", {100, 100, 20, 20}, -1, nullptr, true);
  d.viewMan->selectControl(a, true);
  d.viewMan->selectControl(b, true);
  // The press hits B, yet A has to follow because both are selected. The pointer goes 5 right and
  // 7 up, so A moves from (10, 10) to (15, 3) and B from (100, 100) to (105, 93).
  ASSERT_TRUE(b->handleMouseDown({110, 110}, 0));
  b->handleMouseDrag({115, 103}, 0);
  EXPECT_FLOAT_EQ(a->bounds().x, 15.0f);
  EXPECT_FLOAT_EQ(a->bounds().y, 3.0f);
  // The text describes the pressed control, B, and not the head of the selection or the bounds of
  // both.
  EXPECT_STREQ(d.viewMan->getStateRecord(1)->text, "x/y 105/93 w/h 20x20");
  EXPECT_EQ(d.viewMan->getStateRecord(1)->flag, 1);
  b->handleMouseUp({115, 103}, 0);
  // Both moves are one undo step.
  d.viewMan->commitUndo();
  // A single undo must bring back both controls, so A's x and B's y are checked after it.
  ASSERT_TRUE(d.viewMan->undo());
  EXPECT_FLOAT_EQ(a->bounds().x, 10.0f);
  EXPECT_FLOAT_EQ(b->bounds().y, 100.0f);
}

TEST(Gestures, OnlyTheOutermostSelectedControlsAreListed) {
  Desk d(true);
  AM_View_Pane* pane = d.addPane("P", {0, 0, 200, 200}, nullptr, true);
  Recorder* child = d.add("Child", {10, 10, 20, 20}, -1, pane, true);
  Recorder* other = d.add("Other", {250, 10, 20, 20}, -1, nullptr, true);
  d.viewMan->selectControl(child, true);
  d.viewMan->selectControl(other, true);
  // The child is already listed when its pane is selected. The pane takes its place in the list
  // and the child keeps just a highlight, so that an operation on the list does not handle the
  // child twice.
  d.viewMan->selectControl(pane, true);
  EXPECT_EQ(d.selectionNames(), (std::vector<std::string>{"P", "Other"}));
  EXPECT_TRUE(child->getFlags() & AM_ViewControl::kFlagHighlighted);
  // The pane deselected: the child is listed again.
  d.viewMan->selectControl(pane, false);
  EXPECT_EQ(d.selectionNames(), (std::vector<std::string>{"Child", "Other"}));
  EXPECT_FALSE(child->getFlags() & AM_ViewControl::kFlagHighlighted);
  // A null control clears the whole selection, including the marks on the controls.
  d.viewMan->selectControl(nullptr, false);
  EXPECT_TRUE(d.selectionNames().empty());
  EXPECT_FALSE(child->isSelected());
}

TEST(Gestures, ClonesBindByTheEditTool) {
  struct Case {
    std::int32_t tool;
    bool alt;
    std::int32_t sourceParameter;
    // Tool 0 leaves the clone unbound, 1 binds it to the next parameter, 16 adds 16 (3 to 19, 10
    // to 26) and 17 adds 20 (3 to 23). From 23, tool 17 leaves the clone unbound. An Alt clone
    // keeps the source's parameter whatever the tool.
    std::int32_t expected;  // -1: unbound
  } cases[] = {
      {0, false, 3, -1},  {1, false, 3, 4},    {16, false, 3, 19}, {16, false, 10, 26},
      {17, false, 3, 23}, {17, false, 23, -1}, {5, true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + (c.alt ? " alt" : "") + " from " +
                 std::to_string(c.sourceParameter));
    Desk d(true);
    AM_View_Pane* pane = d.addPane("P", {0, 0, 200, 200}, nullptr, true);
    Recorder* k = d.add("K", {10, 20, 40, 40}, c.sourceParameter, pane, true);
    d.viewMan->setEditTool(c.tool);
    d.viewMan->selectControl(k, true);
    // The clone-with-alt state as a control+alt press sets it.
    if (c.alt) {
      // Bits 4 and 8 are Control and Alt. The clone is made by the press itself; the release
      // without a drag just ends the gesture.
      ASSERT_TRUE(d.viewMan->handleMouseDown({30, 40}, 4 | 8));
      d.viewMan->handleMouseUp({30, 40});
    } else {
      // The last two arguments are the offset of the copy: (10, 20) plus (5, 6) gives the (15, 26)
      // checked below.
      ASSERT_NE(k->clone(false, nullptr, 5, 6), nullptr);
    }
    // The copy is inserted directly after its source among the pane's children, which is how it is
    // found here.
    AM_ViewControl* copy = k->nextControl();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parentControl(), pane);
    EXPECT_EQ(copy->getPrototype(), k);
    const ParameterInfo* bound = copy->getParamInfo(0);
    EXPECT_EQ(bound ? bound->ParamID : -1, c.expected);
    if (!c.alt) {
      EXPECT_FLOAT_EQ(copy->bounds().x, 15.0f);
      EXPECT_FLOAT_EQ(copy->bounds().y, 26.0f);
    }
  }
}

TEST(Gestures, CloningASelectionMovesTheSelectionToTheCopies) {
  Desk d(true);
  AM_View_Pane* pane = d.addPane("P", {0, 0, 300, 200}, nullptr, true);
  // Not selected itself. It is cloned because its pane is, and its parameter 5 shows whether the
  // edit tool reaches into the copied subtree.
  Recorder* inner = d.add("Inner", {150, 10, 20, 20}, 5, pane, true);
  std::vector<AM_ViewControl*> sources{d.add("A", {10, 10, 20, 20}, -1, nullptr, true),
                                       d.add("B", {10, 250, 20, 20}, -1, nullptr, true), pane};
  for (AM_ViewControl* s : sources) d.viewMan->selectControl(s, true);
  d.viewMan->setEditTool(1);
  AM_ViewControl* head = d.viewMan->getSelection();
  // Cloning the head of the selection clones the other selected controls too, each moved down by
  // 300.
  AM_ViewControl* copy = head->clone(false, nullptr, 0, 300);
  ASSERT_NE(copy, nullptr);
  // Each source handed its selected mark to its copy.
  for (AM_ViewControl* s : sources) EXPECT_FALSE(s->isSelected());
  std::int32_t copies = 0;
  // Copies are told from sources by their prototype, which the sources do not have. Counting root
  // children gives three, because the inner copy sits inside the pane's copy.
  for (AM_ViewControl* c = d.viewMan->getRootView()->firstChildControl(); c; c = c->nextControl())
    if (c->getPrototype()) {
      ++copies;
      EXPECT_TRUE(c->isSelected());
    }
  EXPECT_EQ(copies, 3);
  // The pane's copy has a copy of its child, bound by the edit tool.
  AM_ViewControl* paneCopy = nullptr;
  for (AM_ViewControl* c = d.viewMan->getRootView()->firstChildControl(); c; c = c->nextControl())
    if (c->getPrototype() == pane) paneCopy = c;
  ASSERT_NE(paneCopy, nullptr);
  ASSERT_NE(paneCopy->firstChildControl(), nullptr);
  EXPECT_EQ(paneCopy->firstChildControl()->getPrototype(), inner);
  // Edit tool 1 turned the source's parameter 5 into 6, so the binding rule applies to children as
  // well.
  EXPECT_EQ(paneCopy->firstChildControl()->getParamInfo(0)->ParamID, 6);
  // Child bounds are not relative to the pane: the inner control at y 10 moved to 310 together
  // with its pane.
  EXPECT_FLOAT_EQ(paneCopy->firstChildControl()->bounds().y, 310.0f);
}

TEST(Gestures, CopiesOfASelectionAreTheSelectedOnes) {
  Desk d(true);
  std::vector<AM_ViewControl*> sources{d.add("A", {10, 10, 20, 20}, -1, nullptr, true),
                                       d.add("B", {40, 10, 20, 20}, -1, nullptr, true),
                                       d.add("C", {70, 10, 20, 20}, -1, nullptr, true)};
  for (AM_ViewControl* s : sources) d.viewMan->selectControl(s, true);
  // A Control press on one selected control copies the whole selection, though the pointer is over
  // A alone.
  ASSERT_TRUE(d.viewMan->handleMouseDown({15, 15}, 4));
  d.viewMan->handleMouseUp({15, 15});
  std::vector<std::string> names = d.selectionNames();
  ASSERT_EQ(names.size(), 3u);
  // The prototypes are checked because the copies' names are not known here. It proves that the
  // selected controls are the copies and that each comes from one of the three sources.
  for (AM_ViewControl* s = d.viewMan->getSelection(); s; s = s->getNextSelected())
    EXPECT_NE(std::find(sources.begin(), sources.end(), s->getPrototype()), sources.end());
  for (AM_ViewControl* s : sources) EXPECT_FALSE(s->isSelected());
}

}  // namespace
}  // namespace gesture_test_cpp
