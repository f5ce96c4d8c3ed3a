#pragma once
// Test support of the GUI editor's design tools (the value field "EditMenus", the colour view):
// the input desk of the view tests with the standard control types registered first, and
// helpers that place a field or colour view in the root view as the editor's own setup would
// (not editable and immutable, so they take the mouse in design mode too and are never selected,
// with a caption label).
#include "AM_StandardControls.h"
#include "AM_View_ColourView.h"
#include "AM_View_EditMenus.h"
#include "InputTestSupport.h"

namespace design_test {

struct StandardTypes {
  StandardTypes() {
    registerStandardControlTypes();
    AM_View_EditMenus::clearColourClipboard();
  }
};

class Bench {
 public:
  explicit Bench(bool design = false) : desk(design) {}

  template <typename T>
  T* place(const char* type, const char* name, const AM_Rect& bounds,
           AM_ViewControl* parent = nullptr) {
    auto* control = dynamic_cast<T*>(desk.viewMan->createControl(type, &bounds));
    control->setName(name);
    (parent ? parent : desk.viewMan->getRootView())
        ->addChild(control, AM_ViewControl::kAllLayers, false);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
    control->setFlags(control->getFlags() & ~AM_ViewControl::kFlagEditable);
    control->setMarks(false, true, false);
    control->createCaptionLabel(0x1100);
    return control;
  }
  AM_View_EditMenus* field(const char* name, const AM_Rect& bounds,
                           AM_ViewControl* parent = nullptr) {
    return place<AM_View_EditMenus>("EditMenus", name, bounds, parent);
  }
  // A stand-in control with the look properties "Fine" (float, step 0.001), "Coarse" (step
  // 0.1), "Mode" (names off/low/mid/high), "Flag" (bool) and "Caption" (8 bytes), one colour
  // slot "Fill" and one port.
  view_test::StandInControl* standIn(const char* name, const AM_Rect& bounds) {
    auto* control =
        new view_test::StandInControl(desk.viewMan.get(), bounds, "Knob", view_test::kKnobPorts);
    control->setCreator(&view_test::makeKnob);
    control->setName(name);
    desk.viewMan->getRootView()->addChild(control, AM_ViewControl::kAllLayers, false);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
    return control;
  }
  // A press and release at the centre of a control, with a drag on the way when asked.
  void click(AM_ViewControl* control, std::uint32_t modifiers = 0) {
    const AM_Point c = centre(control);
    desk.viewMan->handleMouseDown(c, modifiers);
    desk.viewMan->handleMouseUp(c, modifiers);
  }
  void dragUp(AM_ViewControl* control, float by) {
    const AM_Point c = centre(control);
    desk.viewMan->handleMouseDown(c, 0);
    desk.viewMan->handleMouseDrag({c.x, c.y - by / 2}, 0);
    desk.viewMan->handleMouseDrag({c.x, c.y - by}, 0);
    desk.viewMan->handleMouseUp({c.x, c.y - by}, 0);
  }
  void dragRight(AM_ViewControl* control, float by) {
    const AM_Point c = centre(control);
    desk.viewMan->handleMouseDown(c, 0);
    desk.viewMan->handleMouseDrag({c.x + by, c.y}, 0);
    desk.viewMan->handleMouseUp({c.x + by, c.y}, 0);
  }
  bool wheel(AM_ViewControl* control, float delta) {
    return desk.viewMan->handleScrollWheel(centre(control), delta, 0);
  }
  static AM_Point centre(const AM_ViewControl* control) {
    const AM_Rect& b = control->bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  // Queues the choice of the item of that text in the menu the next action shows (the action
  // is run twice: once to learn the items, once to choose).
  template <typename Action>
  void choose(const std::string& text, Action action) {
    action();
    const std::int32_t index = desk.viewMan->itemIndex(text);
    ASSERT_GT(index, 0) << "no item " << text;
    desk.viewMan->menuChoices.push_back(index);
    action();
  }
  const std::vector<AM_ViewMenuItem>& lastMenu() { return desk.viewMan->shownMenus.back(); }
  bool lastMenuHas(const std::string& text) { return desk.viewMan->itemIndex(text) > 0; }
  std::string shown(const AM_View_EditMenus* field) {
    char text[AM_View_EditMenus::kDisplayLength];
    field->shownText(text);
    return text;
  }
  std::string caption(AM_ViewControl* control) {
    const char* text = control->getCaptionText();
    return text ? text : "";
  }

  StandardTypes types;
  input_test::Desk desk;
};

}  // namespace design_test
