// The design fields of the editor's own setup at work: the root view's tool integers bound on
// message 74, the cloning mode on the 'x' key, and the selected control's inspector filling its
// rows (cloned where the setup has too few), sizing its panes and following the control.
#include <gtest/gtest.h>

#include <string>

#include "AM_Colour.h"
#include "AM_ViewMessages.h"
#include "EditMenusTestSupport.h"

namespace edit_menus_bindings_test_cpp {
namespace {

using design_test::Bench;

namespace {

// The inspector of the editor's setup: for each group a rider (title bar) and a list pane with
// one template row, and the colour row's colour view.
struct Inspector {
  explicit Inspector(Bench& b) : bench(b) {
    AM_View_Pane* inspector = b.desk.addPane("*i*DesignRows", {200, 0, 200, 300});
    propsRider = b.desk.addPane("*i*CtrlRider", {200, 0, 200, 20}, inspector);
    props = b.desk.addPane("*i*CtrlProps", {200, 30, 200, 20}, inspector);
    b.field("*i*CtrlName", {210, 30, 80, 12}, props);
    colours = b.desk.addPane("*i*CtrlColours", {200, 200, 200, 20}, inspector);
    b.field("*i*CtrlColour0", {210, 204, 80, 12}, colours);
    b.place<AM_View_ColourView>("ColourView", "*i*Ctrl_Co1", {300, 204, 12, 12}, colours);
    params = b.desk.addPane("*i*CtrlParams", {200, 260, 200, 20}, inspector);
    b.field("*i*CtrlParam0", {210, 260, 80, 12}, params);
    // The editor's own setup is never selected or written back.
    inspector->setMarks(false, true, false);
  }
  AM_View_EditMenus* row(const std::string& name) {
    return dynamic_cast<AM_View_EditMenus*>(bench.desk.find(name.c_str()));
  }
  Bench& bench;
  AM_View_Pane* propsRider = nullptr;
  AM_View_Pane* props = nullptr;
  AM_View_Pane* colours = nullptr;
  AM_View_Pane* params = nullptr;
};

}  // namespace

TEST(EditMenusBindings, TheRootViewBindsItsToolFieldsOnMessage74) {
  Bench b;
  AM_RootView* root = b.desk.viewMan->getRootView();
  struct Row {
    const char* name;
    const char* caption;
    std::int32_t minimum, maximum, start;
  };
  const Row rows[] = {
      {"*i*GridMenu", "Grid px", 8, 32, 20}, {"*i*GridSwitch", "show Grid", 0, 1, 0},
      {"*i*TF_x", "", -100, 100, 0},         {"*i*TF_y", "", -100, 100, 0},
      {"*i*TF_w", "", 25, 400, 100},         {"*i*TF_h", "", 25, 400, 100},
      {"*i*CloneArray", "", 2, 16, 8}};
  std::vector<AM_View_EditMenus*> fields;
  float y = 10;
  for (const Row& row : rows) {
    fields.push_back(b.field(row.name, {10, y, 64, 12}));
    y += 30;
  }
  // Before the message the fields edit nothing.
  b.wheel(fields[0], 3);
  EXPECT_EQ(root->gridSpacing(), 20);
  root->receive(nullptr, AM_ViewMessage::kViewInitialized, 0, nullptr);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(fields[i]->client(), root);
    EXPECT_EQ(fields[i]->minimum(), rows[i].minimum);
    EXPECT_EQ(fields[i]->maximum(), rows[i].maximum);
    EXPECT_EQ(fields[i]->value(), rows[i].start);
    // Without a caption of its own the label keeps the field's name.
    EXPECT_EQ(b.caption(fields[i]), rows[i].caption[0] ? rows[i].caption : rows[i].name);
  }
  b.dragUp(fields[0], 12);  // "Grid px" 20 -> 22
  EXPECT_EQ(root->gridSpacing(), 22);
  b.click(fields[1]);  // "show Grid": off -> on
  EXPECT_TRUE(root->isGridShown());
  EXPECT_EQ(b.shown(fields[1]), "on");
  b.wheel(fields[6], 20);  // the clone count stops at 16
  EXPECT_EQ(root->cloneCount(), 16);
  b.wheel(fields[4], -500);  // the transform width stops at 25
  EXPECT_EQ(root->transformWidth(), 25);
  // The grid command changes the integer; the field follows on its tick.
  root->receive(nullptr, AM_ViewMessage::kToggleGrid, 0, nullptr);
  b.desk.viewMan->onTimer();
  EXPECT_EQ(b.shown(fields[1]), "off");
}

TEST(EditMenusBindings, TheXKeyPointsTheCloningModeFieldAtTheEditTool) {
  Bench b(true);
  b.desk.viewMan->setEditMode(true);
  AM_View_Pane* tools = b.desk.addPane("*i*XFormTools", {10, 10, 200, 100});
  tools->setVisible(false, AM_ViewControl::kAllLayers, false);
  AM_View_EditMenus* mode = b.field("*i*CloneMode", {20, 20, 100, 12}, tools);
  AM_View_EditMenus* count = b.field("*i*CloneArray", {20, 40, 100, 12}, tools);
  b.desk.viewMan->handleKeyEvent('x', 0);
  ASSERT_TRUE(tools->isVisible(false));
  EXPECT_EQ(mode->client(), b.desk.viewMan->getRootView());
  EXPECT_EQ(mode->maximum(), 17);
  EXPECT_EQ(b.shown(mode), "empty instance");
  EXPECT_EQ(count->client(), b.desk.viewMan->getRootView());  // message 74 on showing
  b.choose("next Module", [&] { b.click(mode); });
  EXPECT_EQ(b.desk.viewMan->getEditTool(), 17);
  b.choose("Param +3", [&] { b.click(mode); });
  EXPECT_EQ(b.desk.viewMan->getEditTool(), 3);
  EXPECT_EQ(b.shown(mode), "Param +3");
}

TEST(EditMenusBindings, TheSelectedControlFillsTheInspectorAndChangesThroughIt) {
  Bench b(true);
  b.desk.viewMan->setEditMode(true);
  Inspector in(b);
  auto* knob = b.standIn("knob", {20, 20, 40, 40});
  knob->connectParameterPort(0, b.desk.viewInterface.getParameterInfo(2, false));
  AM_Colour* red = b.desk.viewMan->findColour("red");
  knob->setColour(red, 0);
  b.desk.click(40, 40);
  ASSERT_EQ(b.desk.selectionNames(), std::vector<std::string>{"knob"});

  AM_View_EditMenus* name = in.row("*i*CtrlName");
  EXPECT_EQ(name->client(), knob);
  EXPECT_STREQ(name->displayText(), "knob");
  EXPECT_EQ(b.caption(name), "Control");
  const char* properties[] = {"Fine", "Coarse", "Mode", "Flag", "Caption"};
  for (int i = 0; i < 5; ++i) {
    AM_View_EditMenus* row = in.row("*i*CtrlProperty" + std::to_string(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(b.caption(row), properties[i]);
    EXPECT_TRUE(row->isVisible(false));
    EXPECT_EQ(row->bounds().y, in.props->bounds().y + 20.0f * float(i + 1));
  }
  EXPECT_EQ(in.row("*i*CtrlProperty5"), nullptr);
  // Six rows: the pane is six rows high, the rider one more, the pane right below the rider.
  EXPECT_EQ(in.props->bounds().height, 120.0f);
  EXPECT_EQ(in.propsRider->bounds().height, 140.0f);
  EXPECT_EQ(in.props->bounds().y, in.propsRider->bounds().y + 20.0f);
  EXPECT_STREQ(in.row("*i*CtrlColour0")->displayText(), "red");
  EXPECT_EQ(b.caption(in.row("*i*CtrlColour0")), "Fill");
  auto* companion = dynamic_cast<AM_View_ColourView*>(b.desk.find("*i*Ctrl_Co1"));
  EXPECT_EQ(companion->client(), knob);
  EXPECT_EQ(companion->editedColour(), red);
  EXPECT_STREQ(in.row("*i*CtrlParam0")->displayText(), "Mod: Parameter 2");
  EXPECT_EQ(in.colours->bounds().height, 20.0f);

  // Changes through the rows reach the control.
  b.wheel(in.row("*i*CtrlProperty0"), 10);
  EXPECT_NEAR(knob->mFine, 0.51f, 1e-5f);
  b.choose("high", [&] { b.click(in.row("*i*CtrlProperty2")); });
  EXPECT_EQ(knob->mMode, 3);
  b.desk.viewMan->handleMouseDoubleClick(Bench::centre(name), 0);
  b.desk.viewMan->setTextEntryText("renamed");
  b.desk.viewMan->abortTextInput(true);
  EXPECT_EQ(b.desk.find("renamed"), knob);
  // A colour chosen in the companion lands in the slot and the row follows.
  auto* mine = new AM_Colour(b.desk.viewMan.get(), "mine", 0x102030FF);
  ASSERT_TRUE(b.desk.viewMan->addColour(mine));
  b.choose("mine", [&] { b.click(companion, 4); });
  EXPECT_EQ(knob->getColour(0), mine);
  EXPECT_STREQ(in.row("*i*CtrlColour0")->displayText(), "mine");

  // A control with fewer rows hides the rest.
  auto* plain = b.desk.add("plain", {100, 100, 30, 30}, -1, nullptr, true);
  b.desk.click(110, 110);
  ASSERT_EQ(b.desk.selectionNames(), std::vector<std::string>{"plain"});
  for (int i = 0; i < 5; ++i) {
    AM_View_EditMenus* row = in.row("*i*CtrlProperty" + std::to_string(i));
    EXPECT_FALSE(row->isVisible(false)) << i;
    EXPECT_EQ(row->getLayerMask(), 4u);
  }
  EXPECT_EQ(in.props->bounds().height, 20.0f);
  EXPECT_FALSE(in.row("*i*CtrlColour0")->isVisible(false));
  EXPECT_EQ(in.row("*i*CtrlColour0")->client(), nullptr);
  EXPECT_EQ(in.colours->bounds().height, 6.0f);  // an empty group keeps the least height
  EXPECT_EQ(in.row("*i*CtrlName")->client(), plain);
}

TEST(EditMenusBindings, DeletingTheInspectedControlLeavesNoFieldOnIt) {
  Bench b(true);
  b.desk.viewMan->setEditMode(true);
  Inspector in(b);
  auto* knob = b.standIn("knob", {20, 20, 40, 40});
  b.desk.click(40, 40);
  ASSERT_EQ(in.row("*i*CtrlName")->client(), knob);
  b.desk.viewMan->handleKeyEvent(8, 0);  // design delete, held by its undo record
  EXPECT_EQ(b.desk.find("knob"), nullptr);
  for (int i = 0; i < 12; ++i) b.desk.viewMan->onTimer();
  b.desk.viewMan->redrawAll();
  // The undo history lets the record go: the control is destroyed, the fields forget it.
  b.desk.viewMan->flushUndoHistory();
  EXPECT_EQ(in.row("*i*CtrlName")->client(), nullptr);
  EXPECT_EQ(in.row("*i*CtrlProperty0")->client(), nullptr);
  for (int i = 0; i < 3; ++i) b.desk.viewMan->onTimer();
  b.desk.viewMan->redrawAll();
  b.wheel(in.row("*i*CtrlProperty0"), 1);
  b.click(in.row("*i*CtrlColour0"));
}

TEST(EditMenusBindings, ChangesThroughTheInspectorAreUndoSteps) {
  Bench b(true);
  b.desk.viewMan->setEditMode(true);
  Inspector in(b);
  AM_ViewMan& v = *b.desk.viewMan;
  auto* knob = b.standIn("knob", {20, 20, 40, 40});
  b.desk.click(40, 40);
  // Ten notches of one wheel gesture, the gesture ended by the timer.
  for (int i = 0; i < 10; ++i) b.wheel(in.row("*i*CtrlProperty0"), 1);
  for (int i = 0; i < 25; ++i) v.onTimer();
  EXPECT_NEAR(knob->mFine, 0.51f, 1e-5f);
  b.click(in.row("*i*CtrlProperty3"));  // "Flag"
  EXPECT_TRUE(knob->mFlag);
  v.handleMouseDoubleClick(Bench::centre(in.row("*i*CtrlName")), 0);
  v.setTextEntryText("renamed");
  v.abortTextInput(true);
  ASSERT_EQ(b.desk.find("renamed"), knob);

  v.undo();
  EXPECT_EQ(b.desk.find("knob"), knob);
  EXPECT_TRUE(knob->mFlag);
  v.undo();
  EXPECT_FALSE(knob->mFlag);
  EXPECT_NEAR(knob->mFine, 0.51f, 1e-5f);
  v.undo();
  EXPECT_EQ(knob->mFine, 0.5f);
  v.redo();
  EXPECT_NEAR(knob->mFine, 0.51f, 1e-5f);
  // A field whose value did not change leaves no step: undo goes to the wheel's step.
  b.desk.viewMan->handleMouseDown(Bench::centre(in.row("*i*CtrlProperty0")), 0);
  b.desk.viewMan->handleMouseUp(Bench::centre(in.row("*i*CtrlProperty0")), 0);
  v.undo();
  EXPECT_EQ(knob->mFine, 0.5f);
}

}  // namespace
}  // namespace edit_menus_bindings_test_cpp
