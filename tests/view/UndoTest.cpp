// The undo history and its records: groups of one gesture, the newest ten kept, the redo branch
// ended by a new change, parameter, chunk, bounds and delete records, and undo revealing the
// control of a change.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_MemoryRecord.h"
#include "AM_UndoObject.h"
#include "InputTestSupport.h"

namespace undo_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

namespace {

// Drags a control bound to a parameter from value 50 to 50 + steps (one gesture).
void dragBy(Desk& d, float x, float y, float steps) {
  ASSERT_TRUE(d.viewMan->handleMouseDown({x, y}, 0));
  d.viewMan->handleMouseDrag({x, y - steps});
  d.viewMan->handleMouseUp({x, y - steps});
}

}  // namespace

TEST(Undo, TheHistoryKeepsTheNewestTenGroups) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  for (int i = 1; i <= 11; ++i) {
    k->dragBase = d.value(0);
    dragBy(d, 20, 20, 1.0f);
  }
  EXPECT_FLOAT_EQ(d.value(0), 61.0f);
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(d.viewMan->undo());
  // The oldest kept step was the second change (51 -> 52).
  EXPECT_FLOAT_EQ(d.value(0), 51.0f);
  EXPECT_FALSE(d.viewMan->undo());
  EXPECT_FLOAT_EQ(d.value(0), 51.0f);
  EXPECT_TRUE(d.viewMan->redo());
  EXPECT_FLOAT_EQ(d.value(0), 52.0f);
}

TEST(Undo, ANewChangeEndsTheRedoBranch) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  for (float to : {10.0f, 20.0f, 30.0f}) {
    k->dragBase = to;
    dragBy(d, 20, 20, 0.0f);
  }
  ASSERT_FLOAT_EQ(d.value(0), 30.0f);
  d.viewMan->undo();
  d.viewMan->undo();
  EXPECT_FLOAT_EQ(d.value(0), 10.0f);
  EXPECT_TRUE(d.viewMan->canRedo());
  k->dragBase = 70.0f;
  dragBy(d, 20, 20, 0.0f);
  EXPECT_FALSE(d.viewMan->canRedo());
  EXPECT_FALSE(d.viewMan->redo());
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 2);
  d.viewMan->undo();
  EXPECT_FLOAT_EQ(d.value(0), 10.0f);
}

TEST(Undo, AGestureBackAtItsStartLeavesNoStep) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  k->dragBase = 50.0f;
  ASSERT_TRUE(d.viewMan->handleMouseDown({20, 20}, 0));
  d.viewMan->handleMouseDrag({20, 10});
  d.viewMan->handleMouseDrag({20, 20});
  d.viewMan->handleMouseUp({20, 20});
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 0);
  EXPECT_EQ(d.viewMan->pendingUndo(), nullptr);
  // A click on a control that ignores the press leaves none either.
  k->takesDown = false;
  d.click(20, 20);
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 0);
}

TEST(Undo, AWheelGestureOfManyNotchesIsOneStep) {
  Desk d;
  d.add("K", {10, 10, 40, 40}, 0);
  for (int i = 0; i < 7; ++i) d.viewMan->handleScrollWheel({20, 20}, 1.0f, 0);
  EXPECT_FLOAT_EQ(d.value(0), 57.0f);
  // The capture runs out: one group.
  for (int i = 0; i < 20; ++i) d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 1);
  d.viewMan->undo();
  EXPECT_FLOAT_EQ(d.value(0), 50.0f);
  d.viewMan->redo();
  EXPECT_FLOAT_EQ(d.value(0), 57.0f);
}

TEST(Undo, ArrowMovesAndAClickAreOneStep) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  d.add("A", {10, 10, 30, 30}, -1, nullptr, true);
  d.add("B", {200, 200, 30, 30}, -1, nullptr, true);
  d.click(20, 20);
  for (int i = 0; i < 4; ++i) d.viewMan->handleKeyEvent(29, 0);
  EXPECT_FLOAT_EQ(d.find("A")->bounds().x, 14.0f);
  d.click(210, 210);
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 1);
  // Alt+u undoes, Alt+r redoes, in either case (the windows' key tables pass upper case).
  for (const auto& [undoKey, redoKey] : {std::pair{'u', 'r'}, std::pair{'U', 'R'}}) {
    EXPECT_TRUE(d.viewMan->handleKeyEvent(undoKey, 8));
    EXPECT_FLOAT_EQ(d.find("A")->bounds().x, 10.0f) << undoKey;
    EXPECT_TRUE(d.viewMan->handleKeyEvent(redoKey, 8));
    EXPECT_FLOAT_EQ(d.find("A")->bounds().x, 14.0f) << redoKey;
  }
}

TEST(Undo, AResizeUndoRestoresAllFourValues) {
  Desk d(true);
  Recorder* k = d.add("K", {100, 100, 50, 50}, -1, nullptr, true);
  d.viewMan->selectControl(k, true);
  // The top-left handle: origin and size change together.
  ASSERT_TRUE(k->handleMouseDown({100, 100}, 0));
  k->handleMouseDrag({90, 80}, 0);
  k->handleMouseUp({90, 80}, 0);
  d.viewMan->commitUndo();
  EXPECT_FLOAT_EQ(k->bounds().width, 60.0f);
  d.viewMan->undo();
  const AM_Rect& b = k->bounds();
  EXPECT_EQ((std::vector<float>{b.x, b.y, b.width, b.height}),
            (std::vector<float>{100, 100, 50, 50}));
  d.viewMan->redo();
  EXPECT_EQ((std::vector<float>{b.x, b.y, b.width, b.height}),
            (std::vector<float>{90, 80, 60, 70}));
}

TEST(Undo, DeletingAndRestoringControls) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  AM_View_Pane* pane = d.addPane("P", {0, 0, 100, 100}, nullptr, true);
  d.add("Only", {10, 10, 20, 20}, -1, pane, true);
  d.viewMan->selectControl(d.find("Only"), true);
  d.viewMan->handleKeyEvent(8, 0);
  EXPECT_EQ(d.find("Only"), nullptr);
  EXPECT_EQ(pane->firstChildControl(), nullptr);
  d.viewMan->undo();
  ASSERT_NE(d.find("Only"), nullptr);
  EXPECT_EQ(d.find("Only")->parentControl(), pane);
  EXPECT_EQ(pane->firstChildControl(), d.find("Only"));
  d.viewMan->redo();
  EXPECT_EQ(d.find("Only"), nullptr);

  // Three selected controls: one step brings back all three in their order.
  for (const char* name : {"A", "B", "C"}) {
    const float x = float(120 + 40 * (name[0] - 'A'));
    d.viewMan->selectControl(d.add(name, {x, 10, 20, 20}, -1, nullptr, true), true);
  }
  d.viewMan->handleKeyEvent(8, 0);
  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(d.find(name), nullptr);
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 2);
  d.viewMan->undo();
  std::vector<std::string> order;
  for (AM_ViewControl* c = pane->nextControl(); c; c = c->nextControl())
    order.emplace_back(c->getName());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Undo, ADeletedControlIsFreedWithItsRecordAndForgottenByListeners) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  Recorder* followed = d.add("Followed", {10, 10, 20, 20}, 0, nullptr, true);
  auto* listener = new view_test::StandInControl(d.viewMan.get(), {50, 10, 20, 20}, "Display",
                                                 view_test::kIntPorts);
  listener->setName("Listener");
  d.viewMan->getRootView()->addChild(listener, AM_ViewControl::kAllLayers, false);
  listener->listenToPort(0, followed->getPort(0));
  d.viewMan->selectControl(followed, true);
  d.viewMan->handleKeyEvent(8, 0);
  // While the deletion can be undone the listener still follows the control.
  EXPECT_EQ(listener->listenerTarget(0), followed->getPort(0));
  // The record goes (a flush, as an editor's close does): the control goes with it.
  d.viewMan->flushUndoHistory();
  EXPECT_EQ(listener->listenerTarget(0), nullptr);
  EXPECT_EQ(d.find("Followed"), nullptr);
}

TEST(Undo, ChunkRecordsCopyBytesOnlyWhenTheyChanged) {
  Desk d;
  const std::int32_t chunk = d.provider.addParameter(d.module, "Blob", "Blob", k_chunk, 0, 8200, 0);
  d.viewInterface.attachViewMan(d.viewMan.get());
  Recorder* k = d.add("K", {10, 10, 20, 20});
  k->connectParameterPort(0, d.viewInterface.getParameterInfo(chunk, false));
  const std::int32_t live = AM_MemoryRecord::liveCount();
  auto* record = new AM_ViewControl_ParameterUndo(
      d.viewMan.get(), "Change Parameter", d.viewInterface.getParameterInfo(chunk, false), k);
  EXPECT_EQ(record->chunkLength(), 8200);
  EXPECT_EQ(AM_MemoryRecord::liveCount(), live + 1);
  EXPECT_FALSE(record->end());
  EXPECT_EQ(record->chunkAfter(), nullptr);
  // The last byte changes: a second copy, and undo sends the first back.
  static_cast<char*>(d.provider.valuePointer(chunk))[8199] = 7;
  EXPECT_TRUE(record->end());
  EXPECT_EQ(AM_MemoryRecord::liveCount(), live + 2);
  EXPECT_EQ(record->chunkAfter()[8199], 7);
  record->undo();
  EXPECT_EQ(static_cast<char*>(d.provider.valuePointer(chunk))[8199], 0);
  record->redo();
  EXPECT_EQ(static_cast<char*>(d.provider.valuePointer(chunk))[8199], 7);
  delete record;
  EXPECT_EQ(AM_MemoryRecord::liveCount(), live);
}

TEST(Undo, UndoingAChangeInAHiddenLayerShowsThatLayer) {
  Desk d;
  AM_View_Pane* pane = d.addPane("P", {0, 0, 200, 200});
  pane->addLayer();
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0, pane);
  k->setLayerMask(0x2);
  pane->selectLayer(1);
  k->dragBase = 80.0f;
  dragBy(d, 20, 20, 0.0f);
  ASSERT_FLOAT_EQ(d.value(0), 80.0f);
  pane->selectLayer(0);
  ASSERT_FALSE(k->isVisible(false));
  d.viewMan->undo();
  EXPECT_FLOAT_EQ(d.value(0), 50.0f);
  EXPECT_EQ(pane->getCurrentLayer(), 1);
  EXPECT_TRUE(k->isVisible(false));
}

TEST(Undo, ASkinSwitchOrTreeDeletionFlushesRecordsOfItsControls) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 0);
  k->dragBase = 80.0f;
  dragBy(d, 20, 20, 0.0f);
  ASSERT_EQ(d.viewMan->undoHistoryLength(), 1);
  d.viewMan->deleteSubtree(k);
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 0);
  EXPECT_FALSE(d.viewMan->undo());
}

// Code that resets a parameter for the user (a matrix slot's fields) pushes a copy of its record
// that is gone before the step is committed; the step still knows its parameter.
TEST(Undo, AParameterStepOutlivesTheRecordItWasPushedWith) {
  Desk d;
  auto copy = std::make_unique<ParameterInfo>(*d.viewInterface.getParameterInfo(3, false));
  d.viewMan->pushParameterUndo(*copy);
  copy.reset();
  float changed = 80.0f;
  d.viewInterface.view_setParameter(3, &changed);
  d.viewMan->commitUndo();
  ASSERT_EQ(d.viewMan->undoHistoryLength(), 1);
  ASSERT_TRUE(d.viewMan->undo());
  EXPECT_FLOAT_EQ(d.value(3), 50.0f);
  ASSERT_TRUE(d.viewMan->redo());
  EXPECT_FLOAT_EQ(d.value(3), 80.0f);

  // A record of no parameter of this editor leaves no step.
  ParameterInfo stranger = *d.viewInterface.getParameterInfo(3, false);
  stranger.ParamID = 4000;
  d.viewMan->pushParameterUndo(stranger);
  EXPECT_EQ(d.viewMan->pendingUndo(), nullptr);
}

// A gesture records every port of its control, and may record a parameter again on its way: its
// undo and redo send each parameter that changed once, the value before the gesture and after
// it, and nothing of the others.
TEST(Undo, AGroupSendsEachChangedParameterOnceAndNothingElse) {
  Desk d;
  auto record = [&](std::int32_t index) {
    d.viewMan->pushParameterUndo(*d.viewInterface.getParameterInfo(index, false));
  };
  auto set = [&](std::int32_t index, float value) {
    d.viewInterface.view_setParameter(index, &value);
  };
  record(3);
  record(4);
  record(5);
  set(3, 60.0f);
  record(3);  // again, from the middle of the gesture
  set(3, 70.0f);
  set(5, 20.0f);
  d.viewMan->commitUndo();
  ASSERT_EQ(d.viewMan->undoHistoryLength(), 1);
  using Sent = std::vector<std::pair<std::int32_t, float>>;
  d.viewInterface.sent.clear();
  d.viewInterface.host.clear();
  ASSERT_TRUE(d.viewMan->undo());
  EXPECT_EQ(d.viewInterface.sent, (Sent{{3, 50.0f}, {5, 50.0f}}));
  EXPECT_EQ(d.viewInterface.host, (std::vector<std::string>{"begin 3", "set 3 50", "end 3",
                                                            "begin 5", "set 5 50", "end 5"}));
  d.viewInterface.sent.clear();
  ASSERT_TRUE(d.viewMan->redo());
  EXPECT_EQ(d.viewInterface.sent, (Sent{{3, 70.0f}, {5, 20.0f}}));
}

}  // namespace
}  // namespace undo_test_cpp
