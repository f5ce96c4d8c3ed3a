// Design menus of the standard controls: an item chosen after the control it names was deleted
// (the menu outlived it) or disposed changes nothing and is never read through, a disposed pane
// is not offered, a formatter the registrar does not keep is refused, and a control's design
// items stand in its menu once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AM_ValueToStringObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_MultiKnob.h"
#include "ButtonTestSupport.h"
#include "MenuTestSupport.h"

namespace design_menu_choice_test_cpp {
namespace {

constexpr AM_Point kAt{20, 20};

// The real controls, the recording view manager, design mode allowed.
class DesignDesk : public trx_test::EditorBench<input_test::RecordingViewMan> {
 public:
  DesignDesk()
      : EditorBench({.width = 400,
                     .height = 300,
                     .product = "DesignDesk",
                     .registerTypes = &registerStandardControlTypes,
                     .standIns = false,
                     .design = true}) {}
  // The entries of the last shown menu's submenu of that title (none when it has none).
  std::vector<AM_ViewMenuItem> submenuItems(const std::string& title) const {
    const std::vector<AM_ViewMenuItem>& items = viewMan->shownMenus.back();
    return menu_test::entries(items, menu_test::submenuNumber(items, title));
  }
};

TEST(DesignMenu, AnItemOfAControlGoneSinceTheMenuWasShownChangesNothing) {
  struct Case {
    const char* type;
    const char* paneProperty;  // the description line naming the attached pane; null: no menu
    const char* formatters;    // the formatter submenu's title; null: none
    std::int32_t formatterPort;
  };
  const Case cases[] = {
      {"Button On-Off", "clientpane", "Value To String", 0},
      {"Slider", "clientpane", "Value To String", 0},
      {"LayerSelector", "clientpane", nullptr, 0},
      {"Grid", "clientPane", nullptr, 0},
      {"MetaXY", nullptr, "Value To String Y", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DesignDesk d;
    // Three panes with layers: every control's "Attach Pane" lists them.
    std::string setup;
    for (const char* pane : {"PaneA", "PaneB", "PaneC"})
      setup += std::string("CONTROL type='Pane' name='") + pane +
               "' bounds='100 100 50 50' parent='root'\n"
               "PROPERTY control='" +
               pane + "' name='layer' id='0' value='One'\nPROPERTY control='" + pane +
               "' name='layer' id='1' value='Two'\n";
    d.parse(setup + "CONTROL type='" + c.type + "' name='C' bounds='10 10 40 20' parent='root'\n");
    AM_ViewControl* control = d.find("C");
    ASSERT_NE(control, nullptr);
    auto lines = [&] {
      std::string out;
      control->outputProperties(&out);
      return out;
    };
    auto choose = [&](const AM_ViewMenuItem& item) {
      return control->performEditMenuCommand(kAt, AM_ViewMenuItem::kDesignOwnerTag, 1, &item);
    };
    control->buildEditMenu(kAt, true);
    const std::vector<AM_ViewMenuItem> panes = d.submenuItems("Attach Pane");
    const std::vector<AM_ViewMenuItem> formatters =
        c.formatters ? d.submenuItems(c.formatters) : std::vector<AM_ViewMenuItem>{};

    if (c.paneProperty) {
      auto pane = [&](const char* name) {
        return std::find_if(panes.begin(), panes.end(),
                            [&](const AM_ViewMenuItem& item) { return item.text == name; });
      };
      ASSERT_TRUE(pane("PaneA") != panes.end() && pane("PaneB") != panes.end() &&
                  pane("PaneC") != panes.end());
      const AM_ViewMenuItem* paneA = &*pane("PaneA");
      const AM_ViewMenuItem* paneB = &*pane("PaneB");
      const AM_ViewMenuItem* paneC = &*pane("PaneC");
      EXPECT_TRUE(choose(*paneB));
      const std::string attached = std::string("name='") + c.paneProperty;
      EXPECT_NE(lines().find(attached), std::string::npos);
      EXPECT_NE(lines().find("value='PaneB'"), std::string::npos) << lines();
      // PaneA goes while the menu that lists it is still open.
      d.viewMan->deleteSubtree(d.find("PaneA"));
      const std::string before = lines();
      EXPECT_TRUE(choose(*paneA));
      EXPECT_EQ(lines(), before);
      // PaneC is disposed (as a deletion kept for undo marks it) while still linked: its item is
      // refused the same way, and the next menu does not offer it.
      AM_ViewControl* disposed = d.find("PaneC");
      disposed->setDisposed(true, false);
      EXPECT_TRUE(choose(*paneC));
      EXPECT_EQ(lines(), before);
      control->buildEditMenu(kAt, true);
      std::vector<std::string> offered;
      for (const AM_ViewMenuItem& item : d.submenuItems("Attach Pane"))
        offered.push_back(item.text);
      EXPECT_EQ(offered, (std::vector<std::string>{"PaneB"}));
      disposed->setDisposed(false, false);
    }

    if (!c.formatters) continue;
    ASSERT_GT(formatters.size(), 1u);
    ParameterPort* port = control->getPort(c.formatterPort);
    ASSERT_NE(port, nullptr);
    const AM_ViewMenuItem& last = formatters.back();
    EXPECT_TRUE(choose(last));
    ASSERT_NE(port->valueToString, nullptr);
    EXPECT_EQ(last.text, port->valueToString->getName());
    // A formatter the registrar does not keep (as one freed would be) is not taken.
    AM_ValueToStringObject stranger("stranger");
    AM_ViewMenuItem forged = last;
    forged.dataA = AM_ViewMenuItem::dataOf(&stranger);
    choose(forged);
    EXPECT_EQ(last.text, port->valueToString->getName());
  }
}

TEST(DesignMenu, TheBaseDesignItemsStandOnceInDesignMode) {
  DesignDesk d;
  d.parse("CONTROL type='Rec_Knob' name='Rec' bounds='10 10 28 28' parent='root'\n");
  auto* multi = new AM_View_MultiKnob(d.viewMan.get(), {60, 10, 96, 96});
  d.rootView()->addChild(multi, AM_ViewControl::kAllLayers, false);
  d.viewMan->setEditMode(true);
  for (AM_ViewControl* control : {d.find("Rec"), static_cast<AM_ViewControl*>(multi)}) {
    ASSERT_NE(control, nullptr);
    SCOPED_TRACE(control->getTypeName());
    control->buildEditMenu(kAt, true);
    std::int32_t layerMasks = 0;
    for (const AM_ViewMenuItem& item : d.viewMan->shownMenus.back())
      if (item.isSubMenu() && item.submenu() == 0 && item.text == "LayerMask") ++layerMasks;
    EXPECT_EQ(layerMasks, 1);
  }
}

}  // namespace
}  // namespace design_menu_choice_test_cpp
