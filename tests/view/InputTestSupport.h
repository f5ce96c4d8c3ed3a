#pragma once
// Test support of input routing, gestures and undo: a control that records the pointer calls it
// gets (and answers as told), a view manager that records the text entries and menus it is asked
// to open, and the editor bench with both.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AM_ViewMenuItem.h"
#include "EditorBench.h"

namespace input_test {

inline const std::uint32_t kAnyTypes[] = {k_int,   k_float,      k_meta,      k_meter,
                                          k_chunk, k_chunkArray, k_chunkText, k_target};
inline const ParameterPortDescription kThreePorts[] = {
    {0, "One", 8, kAnyTypes}, {1, "Two", 8, kAnyTypes}, {2, "Three", 8, kAnyTypes}};

// Records "down x y", "drag x y", "up", "dbl", "wheel d", "enter", "hover", "exit", "menu".
class Recorder : public AM_ViewControl {
 public:
  Recorder(AM_ViewMan* viewMan, const AM_Rect& bounds) : AM_ViewControl(viewMan, bounds) {
    setup(0, 3, kThreePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    mTakesWheelGestures = 1;
  }
  const char* getTypeName() const override { return "Knob"; }
  bool mouseDown(const AM_Point& p, std::uint32_t) override {
    log("down " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)));
    return takesDown;
  }
  void mouseDrag(const AM_Point& p, std::uint32_t) override {
    log("drag " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)));
    // A drag sets the first port from the vertical distance to the press.
    if (getParamInfo(0)) {
      float value = dragBase - (p.y - mPressPoint.y);
      setValue(0, &value);
    }
  }
  void mouseUp(const AM_Point&, std::uint32_t) override { log("up"); }
  void mouseDoubleClick(const AM_Point&, std::uint32_t) override { log("dbl"); }
  bool mouseWheel(float amount, std::uint32_t) override {
    log("wheel " + std::to_string(int(amount)));
    if (getParamInfo(0)) {
      float value = getValue(0) + amount;
      setValue(0, &value);
    }
    return true;
  }
  bool mouseEntered(const AM_Point&) override {
    log("enter");
    return wantsHover;
  }
  void mouseHover(const AM_Point&) override { log("hover"); }
  void mouseExited() override { log("exit"); }
  bool buildEditMenu(const AM_Point& point, bool open) override {
    log("menu");
    return AM_ViewControl::buildEditMenu(point, open);
  }
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override {
    log("perform " + std::to_string(chosen) + (item ? " " + item->text : ""));
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  void log(const std::string& what) { calls.push_back(what); }
  std::string joined() const {
    std::string all;
    for (const std::string& c : calls) all += (all.empty() ? "" : ",") + c;
    return all;
  }
  std::vector<std::string> calls;
  bool takesDown = true;
  bool wantsHover = true;
  float dragBase = 0.0f;
};

inline AM_ViewControl* makeRecorder(AM_ViewMan* v, const AM_Rect& r) { return new Recorder(v, r); }

// The view manager of the tests: text entries and key fallbacks are recorded.
class RecordingViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength, void* userData,
                      bool multiLine) override {
    textEntries.push_back(std::string(owner ? owner->getName() : "") + ":" + buffer + ":" +
                          std::to_string(maxLength));
    return AM_OffscreenViewMan::beginTextInput(owner, buffer, maxLength, userData, multiLine);
  }
  // The pop-up: its items are kept, the next queued choice (else none) is performed.
  bool showMenu() override {
    std::vector<AM_ViewMenuItem> items;
    for (std::int32_t i = 0; i <= menuItemCount(); ++i) items.push_back(*menuItem(i));
    shownMenus.push_back(items);
    initialItems.push_back(menuInitialItem());
    std::int32_t chosen = 0;
    if (!menuChoices.empty()) {
      chosen = menuChoices.front();
      menuChoices.pop_front();
    }
    return closeMenu(chosen);
  }
  // The index of the first item of the last shown menu with that text (0 when none).
  std::int32_t itemIndex(const std::string& text) const {
    if (shownMenus.empty()) return 0;
    const std::vector<AM_ViewMenuItem>& items = shownMenus.back();
    for (std::size_t i = 1; i < items.size(); ++i)
      if (items[i].text == text) return std::int32_t(i);
    return 0;
  }
  bool pasteFromClipboard(std::string& out) override {
    out = clipboard;
    return true;
  }
  bool copyToClipboard(const char* text) override {
    clipboard = text ? text : "";
    return true;
  }
  bool getWorkArea(AM_Rect& area) const override {
    area = workArea;
    return workArea.width > 0.0f;
  }
  AM_Rect workArea{};  // none while empty
  std::string clipboard;
  std::vector<std::string> textEntries;
  std::deque<std::int32_t> menuChoices;
  std::vector<std::vector<AM_ViewMenuItem>> shownMenus;
  std::vector<std::int32_t> initialItems;  // of each shown menu (0: none)
};

// The recorder registered as "Knob" (so clones are made by its creator) over the stand-in types,
// for a desk's life; the stand-in knob comes back after it.
struct RecorderTypes {
  RecorderTypes() {
    AM_View_ControlsRegistrar::removeCreator("Knob");
    view_test::addStandIn(view_test::kStandInKnob, &makeRecorder, sizeof(Recorder));
  }
  ~RecorderTypes() {
    AM_View_ControlsRegistrar::removeCreator("Knob");
    view_test::addStandIn(view_test::kStandInKnob, &view_test::makeKnob,
                          sizeof(view_test::StandInControl));
  }
  view_test::StandInTypes standIns;
};

// The bench with the recording view manager and the recorder as "Knob"; modules "Mod" and "Mod2"
// of 20 automatable parameters "P0".."P19" each.
class Desk : private RecorderTypes, public trx_test::EditorBench<RecordingViewMan> {
 public:
  explicit Desk(bool design = false)
      : EditorBench({.product = "InputDesk",
                     .build =
                         [](view_test::TestProvider& provider, std::int32_t mod) {
                           const std::int32_t mod2 = provider.addModule("Mod2");
                           for (std::int32_t m : {mod, mod2})
                             for (std::int32_t i = 0; i < 20; ++i)
                               provider.addParameter(m, ("P" + std::to_string(i)).c_str(),
                                                     ("Parameter " + std::to_string(i)).c_str(),
                                                     k_float, 0, 100, 50, k_automatable);
                         },
                     .standIns = false,
                     .design = design}),
        second(provider.findModuleInfo("Mod2")->moduleId) {}
  // A recorder under parent (the root view when null), editable as asked, bound to parameter
  // index param of port 0 when it is not negative.
  Recorder* add(const char* name, const AM_Rect& bounds, std::int32_t param = -1,
                AM_ViewControl* parent = nullptr, bool editable = false) {
    auto* r = new Recorder(viewMan.get(), bounds);
    r->setCreator(&makeRecorder);
    r->setName(name);
    (parent ? parent : viewMan->getRootView())->addChild(r, AM_ViewControl::kAllLayers, false);
    r->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!editable) r->setFlags(r->getFlags() & ~AM_ViewControl::kFlagEditable);
    if (param >= 0) r->connectParameterPort(0, viewInterface.getParameterInfo(param, false));
    return r;
  }
  AM_View_Pane* addPane(const char* name, const AM_Rect& bounds, AM_ViewControl* parent = nullptr,
                        bool editable = false) {
    auto* pane = static_cast<AM_View_Pane*>(viewMan->createControl("Pane", &bounds));
    pane->setName(name);
    (parent ? parent : viewMan->getRootView())->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!editable) pane->setFlags(pane->getFlags() & ~AM_ViewControl::kFlagEditable);
    return pane;
  }
  // A press and release at a point (window coordinates at scale 1, origin 0).
  bool click(float x, float y, std::uint32_t modifiers = 0) {
    const bool taken = viewMan->handleMouseDown({x, y}, modifiers);
    viewMan->handleMouseUp({x, y});
    return taken;
  }
  std::vector<std::string> selectionNames() {
    std::vector<std::string> names;
    for (AM_ViewControl* s = viewMan->getSelection(); s; s = s->getNextSelected())
      names.emplace_back(s->getName());
    return names;
  }

  std::int32_t second;  // the module "Mod2"
};

// A control of a registered type made by the view manager, named, under the root view and out
// of design mode; null (nothing made stays) when the type does not make a T.
template <class T>
T* addTypedControl(AM_ViewMan& viewMan, const char* type, const char* name, const AM_Rect& bounds) {
  AM_ViewControl* c = viewMan.createControl(type, &bounds);
  auto* typed = dynamic_cast<T*>(c);
  if (!typed) {
    delete c;
    return nullptr;
  }
  c->setName(name);
  viewMan.getRootView()->addChild(c, AM_ViewControl::kAllLayers, false);
  c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  return typed;
}

}  // namespace input_test
