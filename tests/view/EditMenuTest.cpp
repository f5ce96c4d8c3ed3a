// The control base's menus: the design menu (create control on containers, the "Parameters"
// tree or one module at a time, colours by kind, layer mask, arrange, rename), the parameter
// menu (lock, MIDI learn, the wheel raster) and their commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "AM_Colour.h"
#include "AM_ViewMessages.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace edit_menu_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

namespace {

std::vector<std::string> texts(const std::vector<AM_ViewMenuItem>& items) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < items.size(); ++i) out.push_back(items[i].text);
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Opens the design menu of a control (edit mode) and chooses the item of that text (none when
// empty); answers the items shown.
std::vector<AM_ViewMenuItem> designMenu(Desk& d, AM_ViewControl* control,
                                        const std::string& choose = "") {
  d.viewMan->setEditMode(true);
  const AM_Rect& b = control->bounds();
  // The menu is shown and answered in one go; the choice is found on a first showing.
  if (!choose.empty()) {
    control->buildEditMenu({b.x + 5, b.y + 5}, true);
    d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(choose));
  }
  control->buildEditMenu({b.x + 5, b.y + 5}, true);
  return d.viewMan->shownMenus.back();
}

// The parameter menu of a control as a control builds it into a menu of its own.
std::vector<AM_ViewMenuItem> parameterMenu(Desk& d, AM_ViewControl* control,
                                           AM_ViewControl** pane = nullptr,
                                           std::int32_t choose = 0) {
  d.viewMan->beginMenu(control, {0, 0}, 0);
  AM_ViewControl* answer = control->buildParameterMenu(0);
  if (pane) *pane = answer;
  d.viewMan->menuChoices.push_back(choose);
  d.viewMan->showMenu();
  return d.viewMan->shownMenus.back();
}

class TwoPorts : public AM_ViewControl {
 public:
  TwoPorts(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 2, input_test::kThreePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "Two"; }
};

}  // namespace

TEST(EditMenu, OnlyContainersCreateControlsAtThePointClicked) {
  Desk d(true);
  AM_View_Pane* pane = d.addPane("P", {100, 100, 200, 150}, nullptr, true);
  Recorder* leaf = d.add("Leaf", {10, 10, 20, 20}, -1, nullptr, true);
  EXPECT_FALSE(has(texts(designMenu(d, leaf)), "create control"));
  const std::vector<std::string> items = texts(designMenu(d, pane));
  EXPECT_TRUE(has(items, "create control"));
  for (const char* type : {"Pane", "Knob", "Label", "module", "reassign children"})
    EXPECT_TRUE(has(items, type)) << type;
  // Choosing "Knob" puts one at the click point (105, 105), relative to the pane.
  designMenu(d, pane, "Knob");
  AM_ViewControl* made = pane->lastChildControl();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->getTypeName(), "Knob");
  EXPECT_FLOAT_EQ(made->bounds().x, 105.0f);
  EXPECT_FLOAT_EQ(made->bounds().y, 105.0f);
  EXPECT_TRUE(made->getFlags() & AM_ViewControl::kFlagEditable);
}

TEST(EditMenu, ManyPortsTimesModulesShowOneModuleAtATime) {
  struct Case {
    std::int32_t ports;
    bool oneModule;
  } cases[] = {{3, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    Desk d(true);
    // 40 modules in all.
    for (std::int32_t m = 2; m < 40; ++m) {
      const std::int32_t id = d.provider.addModule(("M" + std::to_string(m)).c_str());
      d.provider.addParameter(id, "X", ("X of " + std::to_string(m)).c_str(), k_float, 0, 1, 0);
    }
    d.viewInterface.attachViewMan(d.viewMan.get());
    AM_ViewControl* control = d.add("K", {10, 10, 20, 20}, 0, nullptr, true);
    if (c.ports == 2) {
      control = new TwoPorts(d.viewMan.get(), {50, 10, 20, 20});
      d.viewMan->getRootView()->addChild(control, AM_ViewControl::kAllLayers, false);
    }
    AM_ViewControl::sParametersMenuModule = 77;  // out of range: module 0 is shown
    const std::vector<std::string> items = texts(designMenu(d, control));
    EXPECT_EQ(has(items, "Select Module"), c.oneModule);
    EXPECT_EQ(has(items, "Module: Mod"), c.oneModule);
    EXPECT_EQ(has(items, "X of 39"), !c.oneModule);
    if (c.oneModule) {
      EXPECT_EQ(AM_ViewControl::sParametersMenuModule, 0);
    }
  }
}

TEST(EditMenu, LayerMaskArrangeLockAndTheParametersTree) {
  Desk d(true);
  AM_View_Pane* pane = d.addPane("P", {0, 0, 300, 300}, nullptr, true);
  Recorder* a = d.add("A", {10, 10, 20, 20}, 3, pane, true);
  Recorder* b = d.add("B", {40, 10, 20, 20}, -1, pane, true);
  Recorder* c = d.add("C", {70, 10, 20, 20}, -1, pane, true);
  // The bound parameter is checked in the "Parameters" tree.
  const std::vector<AM_ViewMenuItem> items = designMenu(d, a);
  bool checked = false;
  // Port 0's submenu, module "Mod" (the second module's parameters have the same names).
  std::int32_t checkedCount = 0;
  for (const AM_ViewMenuItem& item : items)
    if (item.value == 6 && (item.flags & 0x40000)) {
      ++checkedCount;
      checked = item.text == "Parameter 3";
    }
  EXPECT_TRUE(checked);
  EXPECT_EQ(checkedCount, 1);
  // Unchecking the only layer keeps it; "all layers"; a second layer added and removed.
  a->setLayerMask(0x1);
  designMenu(d, a, "Layer 1");
  EXPECT_EQ(a->getLayerMask(), 0x1u);
  designMenu(d, a, "Layer 3");
  EXPECT_EQ(a->getLayerMask(), 0x5u);
  designMenu(d, a, "all layers");
  EXPECT_EQ(a->getLayerMask(), 0xFFFFFFFFu);
  // Bring to front (drawn last) and send to back (drawn first).
  designMenu(d, a, "bring to front");
  EXPECT_EQ(pane->firstChildControl(), b);
  EXPECT_EQ(pane->lastChildControl(), a);
  designMenu(d, c, "send to back");
  EXPECT_EQ(pane->firstChildControl(), c);
  // "Select Children" selects the visible children.
  designMenu(d, pane, "Select Children");
  EXPECT_EQ(d.selectionNames().size(), 3u);
  // "locked" toggles the lock flag and shows checked.
  designMenu(d, b, "locked");
  EXPECT_TRUE(b->getFlags() & AM_ViewControl::kFlagLocked);
  for (const AM_ViewMenuItem& item : designMenu(d, b))
    if (item.text == "locked") {
      EXPECT_EQ(item.flags & 0x60000, 0x60000u);
    }
}

TEST(EditMenu, ColoursAreOfferedByKind) {
  Desk d(true);
  const std::string setup =
      "COLOUR name='mine' rgba='ff0000ff'\nCOLOUR name='defaultFill' rgba='00ff00ff'\n";
  d.viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), true);
  auto* control = new view_test::StandInControl(d.viewMan.get(), {10, 10, 20, 20}, "Display",
                                                view_test::kIntPorts);
  d.viewMan->getRootView()->addChild(control, AM_ViewControl::kAllLayers, false);
  control->setColour(d.viewMan->findColour("mine"), 0);
  const std::vector<AM_ViewMenuItem> items = designMenu(d, control);
  std::int32_t slotMenu = -1;
  std::map<std::string, std::int32_t> submenuOf;
  for (const AM_ViewMenuItem& item : items) {
    if (item.isSubMenu() && item.text == "Fill") slotMenu = item.value;
    submenuOf[item.text] = item.submenu();
  }
  ASSERT_GT(slotMenu, 0);
  EXPECT_EQ(submenuOf["mine"], slotMenu);
  EXPECT_EQ(submenuOf["defaultFill"], slotMenu + 2);
  EXPECT_EQ(submenuOf["red"], slotMenu + 1);  // a built-in colour: "standard"
  designMenu(d, control, "defaultFill");
  EXPECT_EQ(control->getColour(0), d.viewMan->findColour("defaultFill"));
}

TEST(EditMenu, TheParameterMenuLocksLearnsAndRasters) {
  Desk d;
  const std::int32_t flat =
      d.provider.addParameter(d.module, "Flat", "Flat", k_float, 5, 5, 5, k_automatable);
  d.viewInterface.attachViewMan(d.viewMan.get());
  Recorder* k = d.add("K", {10, 10, 20, 20}, 2);
  std::vector<std::string> items = texts(parameterMenu(d, k));
  EXPECT_EQ(items, (std::vector<std::string>{"Lock", "-", "MidiLearn", "MidiUnLearn", "-",
                                             "MouseWheel is rastered"}));
  // Lock: the parameter is locked and the item reads "Locked".
  parameterMenu(d, k, nullptr, 1);
  EXPECT_TRUE(d.viewInterface.getParameterInfo(2, false)->flags & k_locked);
  EXPECT_EQ(texts(parameterMenu(d, k))[0], "Locked");
  parameterMenu(d, k, nullptr, 1);
  EXPECT_FALSE(d.viewInterface.getParameterInfo(2, false)->flags & k_locked);
  // The raster flips, a missing preference becoming "YES".
  for (const char* expected : {"YES", "NO", "YES"}) {
    parameterMenu(d, k, nullptr, 6);
    EXPECT_STREQ(d.viewMan->getPreference("All", "MouseWheel Raster", 0), expected);
  }
  // Two learnable parameters: submenus; minimum = maximum: no MIDI items at all.
  k->connectParameterPort(1, d.viewInterface.getParameterInfo(4, false));
  items = texts(parameterMenu(d, k));
  EXPECT_TRUE(has(items, "Parameter 2") && has(items, "Parameter 4") && has(items, "MidiLearn"));
  Recorder* f = d.add("F", {40, 10, 20, 20}, flat);
  items = texts(parameterMenu(d, f));
  EXPECT_FALSE(has(items, "MidiLearn"));
  // With a MIDI-learn pane in the GUI only the lock item.
  d.addPane("MidiLearnPane", {200, 200, 50, 50});
  AM_ViewControl* pane = nullptr;
  items = texts(parameterMenu(d, k, &pane));
  EXPECT_EQ(items, (std::vector<std::string>{"Lock"}));
  EXPECT_EQ(pane, d.find("MidiLearnPane"));
}

TEST(EditMenu, RenameKeepsNamesUniqueReadableAndLongEnough) {
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"Cutoff", "Cutoff"},  // a new name
      {"Ab", "Knob1"},       // too short: restored
      {"Other", "Knob1"},    // taken: restored
      {"Knob1", "Knob1"},    // the same: nothing
      {"It's", "Knob1"},     // unreadable in a GUI description: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Desk d(true);
    d.add("Other", {50, 10, 20, 20}, -1, nullptr, true);
    Recorder* k = d.add("Knob1", {10, 10, 20, 20}, -1, nullptr, true);
    designMenu(d, k, "Rename Control");
    ASSERT_FALSE(d.viewMan->textEntries.empty());
    std::strcpy(const_cast<char*>(AM_ViewControl::renameText()), c.typed);
    k->receive(d.viewMan.get(), AM_ViewMessage::kTextInputFinished, 0,
               const_cast<char*>(AM_ViewControl::renameText()));
    EXPECT_STREQ(k->getName(), c.expected);
    EXPECT_EQ(d.find(c.expected), k);
  }
}

TEST(EditMenu, PortProvidersOfferTheirMatchingPorts) {
  Desk d(true);
  Recorder* provider = d.add("_Source", {10, 10, 20, 20}, 0, nullptr, true);
  auto* listener = new view_test::StandInControl(d.viewMan.get(), {50, 10, 20, 20}, "Display",
                                                 view_test::kIntPorts);
  listener->setName("Listener");
  d.viewMan->getRootView()->addChild(listener, AM_ViewControl::kAllLayers, false);
  d.add("NotOffering", {90, 10, 20, 20}, 0, nullptr, true);
  const std::vector<std::string> items = texts(designMenu(d, listener));
  EXPECT_TRUE(has(items, "_Source"));
  EXPECT_FALSE(has(items, "NotOffering"));
  designMenu(d, listener, "One");
  EXPECT_EQ(listener->listenerTarget(0), provider->getPort(0));
}

}  // namespace
}  // namespace edit_menu_test_cpp
