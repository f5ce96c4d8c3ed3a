// The control lists (the standard controls' and the view framework's): every row names a type
// once with a place of its own in the design menu, the registrar offers it with the default size
// and caption its traits declare, and the control its creator makes has what its class's traits
// declare: type and instance name, ports, listener ports, colour and graphic slots, timer chain
// and wheel gestures.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AM_StandardControls.h"
#include "AM_ViewControlTypes.h"
#include "KnobTestSupport.h"

namespace control_list_test_cpp {
namespace {

using knob_test::Desk;

std::vector<AM_ControlRegistration> allRows() {
  std::vector<AM_ControlRegistration> rows;
  for (const AM_ControlRegistration& row : viewControlRows()) rows.push_back(row);
  for (const AM_ControlRegistration& row : standardControlRows()) rows.push_back(row);
  return rows;
}

// Branches that each add a type meet at a merge: two types given the same place would be listed
// in an order their names decide, and a type without a place would sort to the top.
TEST(ControlList, EveryTypeHasADesignMenuPlaceOfItsOwn) {
  std::map<std::int32_t, std::string> places;
  for (const AM_ControlRegistration& row : allRows()) {
    SCOPED_TRACE(row.typeName);
    EXPECT_GT(row.designMenuOrder, 0);
    const auto [it, added] = places.emplace(row.designMenuOrder, row.typeName);
    EXPECT_TRUE(added) << "the place of " << it->second;
  }
}

TEST(ControlList, EveryRowIsListedOnceWithItsCreatorAndDefaults) {
  Desk desk;
  std::set<std::string> seen;
  for (const AM_ControlRegistration& row : allRows()) {
    ASSERT_NE(row.typeName, nullptr);
    SCOPED_TRACE(row.typeName);
    EXPECT_TRUE(seen.insert(row.typeName).second) << "listed twice";
    EXPECT_EQ(AM_View_ControlsRegistrar::findCreator(row.typeName), row.creator);
    const ControlTypeInfo* type = desk.viewMan->getRegistrar()->findType(row.typeName);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->creator, row.creator);
    // A control the design menu creates has a size, and a caption where the traits ask for one.
    EXPECT_EQ(type->defaultWidth, row.traits->defaultWidth);
    EXPECT_EQ(type->defaultHeight, row.traits->defaultHeight);
    EXPECT_GT(type->defaultWidth, 0.0f);
    EXPECT_GT(type->defaultHeight, 0.0f);
    EXPECT_EQ(type->flags != 0, row.traits->caption != AM_CaptionPlacement::kNone);
    EXPECT_GE(row.objectSize, std::int32_t(sizeof(AM_ViewControl)));
  }
}

TEST(ControlList, EachRowMakesAControlWithItsDeclaredPortsAndSlots) {
  Desk desk;
  const AM_Rect bounds{10, 10, 40, 40};
  for (const AM_ControlRegistration& row : allRows()) {
    SCOPED_TRACE(row.typeName);
    ASSERT_NE(row.traits, nullptr);
    const AM_ControlTraits& traits = *row.traits;
    std::unique_ptr<AM_ViewControl> c(desk.viewMan->createControl(row.typeName, &bounds));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getCreator(), row.creator);
    // The pane variants are panes under another name.
    const std::string type = c->getTypeName();
    EXPECT_TRUE(type == row.typeName || type == traits.typeName) << type;
    const std::string name = c->getName();
    if (traits.naming == AM_ControlNaming::kTypeAndInstance)
      EXPECT_EQ(name, type + " " + std::to_string(c->instanceNumber()));
    else
      EXPECT_EQ(name.rfind(type + " ", 0), 0u) << name;

    ASSERT_EQ(std::size_t(c->getNumPorts()), traits.ports.size());
    for (std::int32_t i = 0; i < c->getNumPorts(); ++i)
      EXPECT_STREQ(c->getPortDescription(i)->name, traits.ports[std::size_t(i)].name);
    ASSERT_EQ(std::size_t(c->getNumListenPorts()), traits.listenerPorts.size());
    for (std::int32_t i = 0; i < c->getNumListenPorts(); ++i)
      EXPECT_STREQ(c->getListenPortDescription(i)->name, traits.listenerPorts[std::size_t(i)].name);
    ASSERT_EQ(std::size_t(c->getNumColourSlots()), traits.colourSlots.size());
    for (std::int32_t i = 0; i < c->getNumColourSlots(); ++i)
      EXPECT_STREQ(c->getColourSlotName(i), traits.colourSlots[std::size_t(i)]);
    ASSERT_EQ(std::size_t(c->getNumGraphicSlots()), traits.graphicSlots.size());
    for (std::int32_t i = 0; i < c->getNumGraphicSlots(); ++i)
      EXPECT_STREQ(c->getGraphicSlotName(i), traits.graphicSlots[std::size_t(i)]);

    // A variant's creator may add to the class (a collapsible pane ticks with the timer).
    if (type == traits.typeName) {
      EXPECT_EQ(c->isInTimerChain(), traits.inTimerChain);
    }
    EXPECT_EQ(c->wantsWheelGesture(), traits.takesWheelGestures);
    EXPECT_EQ(c->isContainer(), traits.container);
    EXPECT_EQ(c->getClassMask() & traits.messageFlags, traits.messageFlags);
  }
}

}  // namespace
}  // namespace control_list_test_cpp
