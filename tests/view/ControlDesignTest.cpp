// The design part of a control (AM_ControlDesign): the selection list when a selected control
// goes, the inspector's rows following the selected control, and cloning a container with its
// children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_ControlDesign.h"
#include "AM_RootView.h"
#include "AM_View_Pane.h"
#include "InputTestSupport.h"

namespace control_design_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

TEST(ControlDesign, ASelectedControlThatGoesLeavesTheRestOfTheListLinked) {
  // Which of the three selected controls is deleted; the list of the others stays in order.
  for (std::size_t gone = 0; gone < 3; ++gone) {
    SCOPED_TRACE(gone);
    Desk d(true);
    std::vector<Recorder*> selected = {d.add("A", {10, 10, 20, 20}, -1, nullptr, true),
                                       d.add("B", {40, 10, 20, 20}, -1, nullptr, true),
                                       d.add("C", {70, 10, 20, 20}, -1, nullptr, true)};
    for (Recorder* r : selected) d.viewMan->selectControl(r, true);
    ASSERT_EQ(d.selectionNames(), (std::vector<std::string>{"A", "B", "C"}));
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < selected.size(); ++i)
      if (i != gone) rest.emplace_back(selected[i]->getName());
    Recorder* victim = selected[gone];
    victim->unlinkFromTree();
    delete victim;
    EXPECT_EQ(d.selectionNames(), rest);
    // A move through the selection reaches exactly the remaining controls.
    d.viewMan->getSelection()->moveBy(1, 0, false, true);
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (i != gone) {
        EXPECT_FLOAT_EQ(selected[i]->bounds().x, 10.0f + 30.0f * float(i) + 1.0f);
      }
    }
  }
}

TEST(ControlDesign, InspectorRowsFollowTheSelectedControlsPorts) {
  Desk d(true);
  AM_ViewControl* root = d.viewMan->getRootView();
  // The inspector as a setup holds it: a list pane with one template row.
  AM_View_Pane* list = d.addPane("*i*CtrlParams", {800, 100, 200, 20}, root, false);
  Recorder* firstRow = d.add("*i*CtrlParam0", {800, 100, 200, 20}, -1, list, false);
  Recorder* three = d.add("Three", {10, 10, 20, 20}, -1, nullptr, true);  // three ports
  auto* one = new view_test::StandInControl(d.viewMan.get(), {40, 10, 20, 20}, "Display",
                                            view_test::kIntPorts);  // one port
  one->setName("One");
  root->addChild(one, AM_ViewControl::kAllLayers, false);

  three->design().updateRows();
  // The missing rows are cloned from the one above, 20 pixels lower, and the pane holds three.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    AM_ViewControl* row = d.find(("*i*CtrlParam" + std::to_string(i)).c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_FLOAT_EQ(row->bounds().y, 100.0f + 20.0f * float(i));
    EXPECT_EQ(row->getLayerMask(), 1u);
    EXPECT_TRUE(row->isVisible(false));
  }
  EXPECT_EQ(d.find("*i*CtrlParam3"), nullptr);
  EXPECT_FLOAT_EQ(list->bounds().height, 60.0f);

  // A control with fewer ports hides the rows it does not use; the pane shrinks to them.
  one->design().updateRows();
  EXPECT_TRUE(firstRow->isVisible(false));
  for (const char* hidden : {"*i*CtrlParam1", "*i*CtrlParam2"}) {
    SCOPED_TRACE(hidden);
    AM_ViewControl* row = d.find(hidden);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getLayerMask(), 4u);
    EXPECT_FALSE(row->isVisible(false));
  }
  EXPECT_FLOAT_EQ(list->bounds().height, 20.0f);
}

TEST(ControlDesign, CloningAContainerCopiesItsChildrenInOrder) {
  Desk d(true);
  AM_View_Pane* pane = d.addPane("P", {100, 100, 200, 100}, nullptr, true);
  Recorder* a = d.add("A", {110, 120, 20, 20}, 3, pane, true);
  Recorder* b = d.add("B", {150, 130, 30, 10}, -1, pane, true);

  AM_ViewControl* copy = pane->design().clone(false, nullptr, 0.0f, 150.0f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getPrototype(), pane);
  EXPECT_FLOAT_EQ(copy->bounds().y, 250.0f);
  // The copies keep the sources' order and places in their parent, and follow their sources.
  const Recorder* sources[] = {a, b};
  AM_ViewControl* child = copy->firstChildControl();
  for (const Recorder* source : sources) {
    SCOPED_TRACE(source->getName());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getPrototype(), source);
    EXPECT_FLOAT_EQ(child->bounds().x - copy->bounds().x, source->bounds().x - pane->bounds().x);
    EXPECT_FLOAT_EQ(child->bounds().y - copy->bounds().y, source->bounds().y - pane->bounds().y);
    EXPECT_FLOAT_EQ(child->bounds().width, source->bounds().width);
    child = child->nextControl();
  }
  EXPECT_EQ(child, nullptr);
  // The sources keep their own children.
  EXPECT_EQ(pane->firstChildControl(), a);
  EXPECT_EQ(a->nextControl(), b);
  EXPECT_EQ(b->nextControl(), nullptr);
}

}  // namespace
}  // namespace control_design_test_cpp
