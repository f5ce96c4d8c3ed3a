// Input routing of the view manager: window coordinates to the control under the pointer, the
// modal rectangle, hover, the wheel capture, arrow-key focus movement with its search band, and
// the design editor's selection by click, shift-click and drag.
#include <gtest/gtest.h>

#include "AM_RootView.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace input_routing_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

TEST(InputRouting, WindowPointsReachTheControlUnderThemInGuiCoordinates) {
  Desk d;
  Recorder* k = d.add("K", {100, 100, 10, 10});
  d.viewMan->setScale(1.5f);
  d.viewMan->setMouseOrigin(10, 20);
  // (160 - 10) / 1.5 = 100, (170 - 20) / 1.5 = 100.
  EXPECT_TRUE(d.viewMan->handleMouseDown({160, 170}, 0));
  d.viewMan->handleMouseDrag({163, 176});
  d.viewMan->handleMouseUp({163, 176});
  EXPECT_EQ(k->joined(), "down 100 100,drag 102 104,up");
  // Just outside: the root view takes the press, the control hears nothing.
  k->calls.clear();
  EXPECT_FALSE(d.viewMan->handleMouseDown({160 + 1.5f * 11, 170}, 0));
  EXPECT_TRUE(k->calls.empty());
}

TEST(InputRouting, TheModalRectangleStopsClicksAndKeys) {
  Desk d;
  Recorder* k = d.add("K", {100, 100, 20, 20}, 0);
  const AM_Rect modal{90, 90, 50, 50};
  d.viewMan->setModalRect(&modal);
  EXPECT_FALSE(d.viewMan->handleMouseDown({110, 110}, 0));
  EXPECT_FALSE(d.viewMan->handleScrollWheel({110, 110}, 1.0f, 0));
  EXPECT_TRUE(k->calls.empty());
  // Keys are ignored while it is set, even undo.
  EXPECT_FALSE(d.viewMan->handleKeyEvent('u', 8));
  d.viewMan->setModalRect(nullptr);
  EXPECT_TRUE(d.viewMan->handleMouseDown({110, 110}, 0));
  d.viewMan->handleMouseUp({110, 110});
  EXPECT_EQ(k->joined(), "down 110 110,up");
}

TEST(InputRouting, HoverGoesOnlyToControlsThatAskedForIt) {
  Desk d;
  Recorder* wants = d.add("Wants", {10, 10, 20, 20});
  Recorder* refuses = d.add("Refuses", {50, 10, 20, 20});
  refuses->wantsHover = false;
  for (float x : {15.0f, 16.0f, 55.0f, 56.0f, 15.0f, 200.0f})
    d.viewMan->handleMouseMove({x, 15}, 0);
  EXPECT_EQ(wants->joined(), "enter,hover,exit,enter,exit");
  EXPECT_EQ(refuses->joined(), "enter");
  // A tracked drag leaves the hover state as it is.
  refuses->calls.clear();
  ASSERT_TRUE(d.viewMan->handleMouseDown({15, 15}, 0));
  d.viewMan->handleMouseMove({55, 15}, 0);
  EXPECT_TRUE(refuses->calls.empty());
}

TEST(InputRouting, TheWheelStaysWithAControlForTwentyTicks) {
  Desk d;
  Recorder* a = d.add("A", {10, 10, 40, 40}, 0);
  Recorder* b = d.add("B", {10, 60, 40, 40}, 1);
  EXPECT_TRUE(d.viewMan->handleScrollWheel({20, 20}, 1.0f, 0));
  EXPECT_EQ(d.viewMan->getWheelCapture(), a);
  // The capture ends after 20 steps without wheel events; B then gets the wheel.
  for (int i = 0; i < 19; ++i) d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->getWheelCapture(), a);
  d.viewMan->onTimer();
  EXPECT_EQ(d.viewMan->getWheelCapture(), nullptr);
  EXPECT_TRUE(d.viewMan->handleScrollWheel({20, 70}, -1.0f, 0));
  EXPECT_EQ(d.viewMan->getWheelCapture(), b);
  // A mouse move ends it at once.
  d.viewMan->handleMouseMove({300, 200}, 0);
  EXPECT_EQ(d.viewMan->getWheelCapture(), nullptr);
  EXPECT_EQ(a->joined(), "wheel 1");
  EXPECT_EQ(b->joined(), "wheel -1");
}

TEST(InputRouting, RightArrowsKeepTheBandOfTheFirstControl) {
  Desk d;
  d.viewMan->setKeyControlEnabled(true);
  // A row whose controls are taller and shorter than the first: D's centre lies inside A's band
  // (90 to 150) but outside the band of the short C (112.5 to 127.5).
  struct Row {
    const char* name;
    AM_Rect bounds;
  } rows[] = {{"A", {10, 100, 40, 40}},  {"B", {70, 60, 40, 120}}, {"C", {130, 115, 40, 10}},
              {"D", {190, 125, 40, 30}}, {"E", {250, 95, 40, 20}}, {"F", {310, 140, 40, 10}},
              {"Off", {370, 10, 20, 20}}};
  std::int32_t param = 0;
  for (const Row& row : rows) d.add(row.name, row.bounds, param++);
  d.click(30, 120);
  std::vector<std::string> visited;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(d.viewMan->handleKeyEvent(29, 0));
    visited.emplace_back(d.viewMan->getFocusControl()->getName());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"B", "C", "D", "E", "F"}));
  // Nothing further right in the band: the focus stays; a left press starts a new run from F.
  EXPECT_TRUE(d.viewMan->handleKeyEvent(29, 0));
  EXPECT_STREQ(d.viewMan->getFocusControl()->getName(), "F");
  EXPECT_TRUE(d.viewMan->handleKeyEvent(28, 0));
  EXPECT_STREQ(d.viewMan->getFocusControl()->getName(), "E");
  // Each step sent the focused control's value again, so a host shows it.
  EXPECT_EQ(d.viewInterface.sent.back().first, 4);
}

TEST(InputRouting, ShiftDragSelectsOnlyAtTheDepthOfTheFirstControl) {
  Desk d(true);
  d.add("A", {10, 10, 30, 30}, -1, nullptr, true);
  d.add("B", {50, 10, 30, 30}, -1, nullptr, true);
  AM_View_Pane* pane = d.addPane("P", {100, 0, 200, 100}, nullptr, true);
  d.add("Inner", {150, 10, 30, 30}, -1, pane, true);
  d.add("C", {10, 200, 30, 30}, -1, nullptr, true);
  EXPECT_TRUE(d.viewMan->handleMouseDown({20, 20}, 1));
  EXPECT_TRUE(d.viewMan->isDragSelecting());
  for (AM_Point p : {AM_Point{60, 20}, AM_Point{160, 20}, AM_Point{20, 210}})
    d.viewMan->handleMouseDrag(p);
  d.viewMan->handleMouseUp({20, 210});
  EXPECT_EQ(d.selectionNames(), (std::vector<std::string>{"A", "B", "C"}));
  // A shift-click on a selected control starts a deselecting drag.
  EXPECT_TRUE(d.viewMan->handleMouseDown({60, 20}, 1));
  d.viewMan->handleMouseDrag({20, 210});
  d.viewMan->handleMouseUp({20, 210});
  EXPECT_EQ(d.selectionNames(), (std::vector<std::string>{"A"}));
}

TEST(InputRouting, DesignClicksSelectRenameAndClone) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  Recorder* a = d.add("A", {10, 10, 30, 30}, 3, nullptr, true);
  // The first click only selects; the second starts a move.
  EXPECT_TRUE(d.click(20, 20));
  EXPECT_EQ(d.selectionNames(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(d.viewMan->isTracking());
  EXPECT_TRUE(d.viewMan->handleMouseDown({20, 20}, 0));
  EXPECT_TRUE(d.viewMan->isTracking());
  d.viewMan->handleMouseUp({20, 20});
  EXPECT_TRUE(a->calls.empty());
  // A double click renames a control in edit mode; a label gets its own double click.
  d.viewMan->handleMouseDoubleClick({20, 20}, 0);
  EXPECT_EQ(d.viewMan->textEntries, (std::vector<std::string>{"A:A:32"}));
  auto* label = d.viewMan->createControl("Label", nullptr);
  label->setName("L");
  label->moveTo({200, 200}, false);
  d.viewMan->getRootView()->addChild(label, AM_ViewControl::kAllLayers, false);
  d.viewMan->handleMouseDoubleClick({210, 210}, 0);
  EXPECT_EQ(d.viewMan->textEntries.size(), 1u);
  // Control-click on the selection clones it in place; the copy is selected and dragged.
  EXPECT_TRUE(d.viewMan->handleMouseDown({20, 20}, 4));
  d.viewMan->handleMouseDrag({60, 20});
  d.viewMan->handleMouseUp({60, 20});
  ASSERT_EQ(d.selectionNames().size(), 1u);
  AM_ViewControl* copy = d.viewMan->getSelection();
  EXPECT_NE(copy, a);
  EXPECT_FLOAT_EQ(copy->bounds().x, 50.0f);
  EXPECT_FLOAT_EQ(a->bounds().x, 10.0f);
  // Edit tool 0: the copy's port is unbound.
  EXPECT_EQ(copy->getParamInfo(0), nullptr);
  // The background deselects; the root view is never selected.
  d.click(390, 290);
  EXPECT_TRUE(d.selectionNames().empty());
  EXPECT_FALSE(d.viewMan->getRootView()->isSelected());
}

TEST(InputRouting, RecentParametersAreARingOfTen) {
  Desk d;
  for (std::int32_t i = 0; i < 12; ++i) {
    const std::string name = "K" + std::to_string(i);
    d.add(name.c_str(), {float(10 + 30 * i), 10, 20, 20}, i);
  }
  for (std::int32_t i = 0; i < 12; ++i) d.click(float(15 + 30 * i), 15);
  EXPECT_EQ(d.viewMan->getRecentParameter(1)->ParamID, 11);
  EXPECT_EQ(d.viewMan->getRecentParameter(10)->ParamID, 2);
  EXPECT_EQ(d.viewMan->getRecentParameter(11), nullptr);
  EXPECT_EQ(d.viewMan->getRecentParameter(0), nullptr);
}

TEST(InputRouting, DesignKeysMoveDeleteAndToggle) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  d.add("A", {10, 10, 30, 30}, -1, nullptr, true);
  d.click(20, 20);
  for (std::int32_t key : {29, 29, 31, 28, 29}) EXPECT_TRUE(d.viewMan->handleKeyEvent(key, 0));
  EXPECT_FLOAT_EQ(d.find("A")->bounds().x, 12.0f);
  EXPECT_FLOAT_EQ(d.find("A")->bounds().y, 11.0f);
  EXPECT_TRUE(d.viewMan->isMoveUndoOpen());
  // 'g' toggles the grid, 'f' the first-click rule, escape the edit mode.
  d.viewMan->handleKeyEvent('g', 0);
  EXPECT_TRUE(d.viewMan->getRootView()->isGridShown());
  d.viewMan->handleKeyEvent('f', 0);
  EXPECT_FALSE(d.viewMan->isFirstClickSelectOnly());
  d.viewMan->handleKeyEvent(27, 0);
  EXPECT_FALSE(d.viewMan->isEditMode());
  EXPECT_FALSE(d.find("A")->getFlags() & AM_ViewControl::kFlagEditable);
  // A missing tool pane is reported, not shown.
  trx_test::LogCapture log;
  d.viewMan->handleKeyEvent('x', 0);
  EXPECT_NE(log.text().find("no XForms tool available"), std::string::npos);
  // Backspace deletes the selection.
  d.viewMan->handleKeyEvent(27, 0);
  d.click(20, 20);
  d.viewMan->handleKeyEvent(8, 0);
  EXPECT_EQ(d.find("A"), nullptr);
  EXPECT_TRUE(d.selectionNames().empty());
}

}  // namespace
}  // namespace input_routing_test_cpp
