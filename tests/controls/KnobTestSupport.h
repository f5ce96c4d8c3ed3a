#pragma once
// Test support of the knob family (matrix spot, knob, rotary switch): the editor bench with the
// recording view manager of the input tests, the real control types registered, a module "Mod"
// of parameters the test adds, and a modulation matrix "MM1" whose first slot aims
// at a parameter; helpers to place controls, drive the pointer and read pixels and undo records.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "AM_Graphic.h"
#include "AM_StandardControls.h"
#include "AM_UndoObject.h"
#include "InputTestSupport.h"

namespace knob_test {

// The pixel at (x, y) as the memory context stores it (bytes blue, green, red, alpha: the
// little-endian word 0xAARRGGBB).
inline std::uint32_t pixel(const AM_Context& context, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, context.buffer() + (std::size_t(y) * context.stride() + x) * 4, 4);
  return v;
}
inline int red(std::uint32_t p) { return int((p >> 16) & 0xFF); }
inline int green(std::uint32_t p) { return int((p >> 8) & 0xFF); }
inline int blue(std::uint32_t p) { return int(p & 0xFF); }

// Records of that label in a group (children depth first, then siblings).
inline int countRecords(const AM_Tree* node, const char* label) {
  int n = 0;
  for (; node; node = node->nextSibling()) {
    if (std::strcmp(node->getName(), label) == 0) ++n;
    n += countRecords(node->firstChild(), label);
  }
  return n;
}

// The format layer's interface with value names for chosen parameters (as an engine's
// formatters give them): getParameterValueText answers the name of the value's index.
class NamingInterface : public view_test::TestInterface {
 public:
  using view_test::TestInterface::TestInterface;
  void getParameterValueText(std::int32_t index, const void* value, char (&out)[32]) override {
    auto it = names.find(index);
    const ParameterInfo* record = getParameterInfo(index, false);
    if (it == names.end() || !value || !record)
      return view_test::TestInterface::getParameterValueText(index, value, out);
    const auto k = std::int64_t(*static_cast<const float*>(value) - record->minValue);
    const std::string name =
        k >= 0 && std::size_t(k) < it->second.size() ? it->second[std::size_t(k)] : "?";
    std::snprintf(out, sizeof out, "%s", name.c_str());
  }
  std::map<std::int32_t, std::vector<std::string>> names;
};

// A graphic that fills its rectangle with one colour and records the values it was painted with.
class FillGraphic : public AM_Graphic {
 public:
  explicit FillGraphic(std::uint32_t rgba) : AM_Graphic(nullptr, 0), mRgba(rgba) {}
  void paint(AM_Context* context, const AM_Rect& rect, float value, float, float, AM_Colour*,
             AM_Colour*) override {
    values.push_back(value);
    rects.push_back(rect);
    context->setPaintRGBA32(mRgba);
    context->fillRect(rect);
  }
  std::vector<float> values;
  std::vector<AM_Rect> rects;

 private:
  std::uint32_t mRgba;
};

// The standard control types, and the stand-in label where the label library is not linked
// (captions need a label type).
inline void registerKnobTypes() {
  registerStandardControlTypes();
  if (!AM_View_ControlsRegistrar::findCreator("Label"))
    view_test::addStandIn(view_test::kStandInLabel, &view_test::makeLabel,
                          sizeof(view_test::StandInLabel));
}

class Desk : public trx_test::EditorBench<input_test::RecordingViewMan, NamingInterface> {
 public:
  // build adds the test's parameters to the module "Mod" (its id is given) before the editor
  // copies the tables.
  explicit Desk(const std::function<void(view_test::TestProvider&, std::int32_t)>& build = {},
                float width = 400, float height = 300)
      : EditorBench({.width = width,
                     .height = height,
                     .product = "KnobDesk",
                     .registerTypes = &registerKnobTypes,
                     .build = build,
                     .standIns = false}) {}
  // A control of a registered type under the root view, visible, out of design mode, its ports
  // bound to the parameter indices given (negative: unbound).
  template <class T>
  T* add(const char* type, const char* name, const AM_Rect& bounds, std::int32_t port0 = -1,
         std::int32_t port1 = -1) {
    T* typed = input_test::addTypedControl<T>(*viewMan, type, name, bounds);
    if (!typed) return nullptr;
    AM_ViewControl* c = typed;
    c->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (port0 >= 0) c->connectParameterPort(0, viewInterface.getParameterInfo(port0, false));
    if (port1 >= 0) c->connectParameterPort(1, viewInterface.getParameterInfo(port1, false));
    return typed;
  }
  // Press, drags through the points and release, as one gesture.
  bool drag(const AM_Point& from, std::initializer_list<AM_Point> through,
            std::uint32_t modifiers = 0) {
    const bool taken = viewMan->handleMouseDown(from, modifiers);
    AM_Point last = from;
    for (const AM_Point& p : through) {
      viewMan->handleMouseDrag(p);
      last = p;
    }
    viewMan->handleMouseUp(last);
    return taken;
  }
  int records(const char* label) { return countRecords(viewMan->undoHistory(), label); }
  const ParameterInfo* info(std::int32_t index) {
    return viewInterface.getParameterInfo(index, false);
  }
};

// A modulation matrix "MM1" from source 3 with one slot aimed at target; answers the index of
// its "Depth1" (range -100..100, default 0, value depth); the defaults of the slot route nothing.
inline std::int32_t addMatrix(view_test::TestProvider& p, std::int32_t target, float depth) {
  const std::int32_t mm = p.addModule("MM1");
  p.addParameter(mm, "Source", "Source", k_int, 0, 40, 3);
  p.addParameter(mm, "Via", "Via", k_int, 0, 40, 0);
  const std::int32_t dest = p.addParameter(mm, "Dest1", "Destination 1", k_int, 0, 4000, 0);
  p.value(dest) = float(target);
  const std::int32_t d = p.addParameter(mm, "Depth1", "Depth 1", k_float, -100, 100, 0);
  p.value(d) = depth;
  for (const char* f : {"Curve1", "Qntze1", "Rect1", "Slew1", "SH1"})
    p.addParameter(mm, f, f, k_float, 0, 10, 1);
  return d;
}

}  // namespace knob_test
