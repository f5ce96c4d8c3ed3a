#pragma once
// Test support of the slider family (slider, fader box, layer selector): the editor bench with
// the standard controls registered before its vocabulary is built, controls
// placed under the root view outside design mode, pointer events in window coordinates and
// pixel probes of the drawn picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AM_Colour.h"
#include "AM_StandardControls.h"
#include "AM_ViewMan.h"
#include "InputTestSupport.h"

namespace slider_test {

// A memory context that also keeps the texts drawn into it (the memory context draws no text).
class TextContext : public AM_MemoryContext {
 public:
  TextContext() : AM_MemoryContext(400, 300) {}
  void drawText(const char* text, const AM_Rect& rect, std::int32_t, bool) override {
    texts.emplace_back(text ? text : "", rect);
  }
  std::string joined() const {
    std::string all;
    for (const auto& t : texts) all += (all.empty() ? "" : ",") + t.first;
    return all;
  }
  std::vector<std::pair<std::string, AM_Rect>> texts;
};

// The editor bench of 400 x 300 with the recording view manager of the input tests (so menus can
// be answered), the standard controls and a provider whose parameters are added before start()
// copies them into the view interface.
class Bench : public trx_test::EditorBench<input_test::RecordingViewMan> {
 public:
  Bench()
      : EditorBench({.product = "SliderBench",
                     .registerTypes = &registerStandardControlTypes,
                     .standIns = false,
                     .attach = false}) {
    editRoot->setEditable(false);
  }
  std::int32_t add(const char* name, std::uint32_t type, float minimum, float maximum,
                   float value) {
    return provider.addParameter(module, name, name, type, minimum, maximum, value, k_automatable);
  }
  // The view interface takes the provider's tables (after the parameters are added).
  void start() { attach(); }
  // A control of a registered type under the root view, visible, outside design mode.
  template <class Control>
  Control* place(const char* type, const char* name, const AM_Rect& bounds,
                 AM_ViewControl* parent = nullptr) {
    AM_ViewControl* control = viewMan->createControl(type, &bounds);
    EXPECT_NE(control, nullptr) << type;
    if (!control) return nullptr;
    control->setName(name);
    (parent ? parent : viewMan->getRootView())
        ->addChild(control, AM_ViewControl::kAllLayers, false);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
    control->setEditable(false);
    viewMan->rebuildTimerChain();
    return dynamic_cast<Control*>(control);
  }
  void bind(AM_ViewControl* control, std::int32_t port, std::int32_t parameter) {
    control->connectParameterPort(port, viewInterface.getParameterInfo(parameter, false));
  }
  // An engine-side change delivered to the editor as a format layer does.
  void engineSets(std::int32_t parameter, float value) {
    provider.value(parameter) = value;
    viewInterface.extern_setParameter(parameter, provider.valuePointer(parameter), false);
  }
  void engineSetsChunk(std::int32_t parameter, const void* bytes, std::size_t size) {
    auto* chunk = static_cast<char*>(provider.valuePointer(parameter));
    std::memset(chunk, 0, std::size_t(viewInterface.getParameterInfo(parameter, false)->maxValue));
    std::memcpy(chunk, bytes, size);
    viewInterface.extern_setParameter(parameter, chunk, false);
  }
  bool press(float x, float y, std::uint32_t modifiers = 0) {
    return viewMan->handleMouseDown({x, y}, modifiers);
  }
  void drag(float x, float y) { viewMan->handleMouseDrag({x, y}); }
  void release(float x, float y) { viewMan->handleMouseUp({x, y}); }
  void click(float x, float y, std::uint32_t modifiers = 0) {
    press(x, y, modifiers);
    release(x, y);
  }
  // The whole picture drawn afresh on black.
  void draw() {
    screen.clear();
    viewMan->redrawAll();
  }
  std::uint32_t pixel(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, screen.buffer() + (std::size_t(y) * screen.stride() + std::size_t(x)) * 4, 4);
    return v;
  }
  // A named colour as an opaque pixel of the picture holds it.
  std::uint32_t colourPixel(const char* name) {
    std::uint8_t bytes[4];
    viewMan->findColour(name)->premultipliedBGRA8(bytes);
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
  }
  AM_Colour* colour(const char* name) { return viewMan->findColour(name); }
  // A pane under the root view with named layers.
  AM_View_Pane* pane(const char* name, const AM_Rect& bounds,
                     std::initializer_list<const char*> layers) {
    auto* p = place<AM_View_Pane>("Pane", name, bounds);
    std::int32_t i = 0;
    for (const char* layer : layers) p->setProperty("layer", i++, layer);
    p->selectLayer(0);
    return p;
  }
};

}  // namespace slider_test
