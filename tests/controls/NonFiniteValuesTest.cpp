// Parameter values that are no numbers (NaN, infinities) reaching the controls that turn values
// into whole numbers (pages, handles, snapshots, keys, value names): drawing them, pressing,
// dragging and turning the wheel over them stays defined (the sanitizer build stops at an
// undefined conversion) and sends no such value on to the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AM_View_LayerSelector.h"
#include "SliderFamilyTestSupport.h"

namespace non_finite_values_test_cpp {
namespace {

using slider_test::Bench;

// Every port of the control that takes a number gets a parameter of its own, of the port's
// first accepted kind (port 0 of `firstKind` when it is not 0; chunk ports stay unbound). Starts
// the bench and binds them; answers their indexes.
std::vector<std::int32_t> bindAllPorts(Bench& b, AM_ViewControl* control, std::uint32_t firstKind) {
  std::vector<std::pair<std::int32_t, std::int32_t>> ports;  // port, parameter
  for (std::int32_t port = 0; port < control->getNumPorts(); ++port) {
    const ParameterPortDescription* description = control->getPortDescription(port);
    if (!description || description->typeCount < 1) continue;
    const std::uint32_t type = port == 0 && firstKind ? firstKind : description->types[0];
    if (valueKind(type) == k_chunk) continue;
    const std::string name = "P" + std::to_string(port);
    ports.emplace_back(port, b.provider.addParameter(b.module, name.c_str(), name.c_str(), type, 0,
                                                     7, 1, k_automatable));
  }
  b.start();
  std::vector<std::int32_t> bound;
  for (const auto& [port, index] : ports) {
    b.bind(control, port, index);
    bound.push_back(index);
  }
  return bound;
}

TEST(NonFiniteValues, ControlsThatCountWithValuesStayDefined) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* type;
    AM_Rect bounds;
    std::uint32_t firstKind;  // of port 0; 0: its first accepted kind
    bool pages;               // a pane of three pages attached
  } cases[] = {
      {"LayerSelector", {10, 10, 200, 16}, 0, true},  {"MultiXY", {10, 10, 128, 128}, 0, false},
      {"Slider", {10, 10, 24, 103}, 0, true},         {"Slider", {10, 10, 24, 103}, k_int, false},
      {"SnapshotDial", {10, 10, 129, 129}, 0, false}, {"Keyboard", {10, 10, 360, 60}, 0, false},
      {"KeyboardV2", {10, 10, 360, 60}, 0, false},
  };
  for (const Case& c : cases)
    for (const float bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(std::string(c.type) + (c.firstKind ? " (whole numbers)" : "") + " with " +
                   std::to_string(bad));
      Bench b;
      AM_ViewControl* control = b.place<AM_ViewControl>(c.type, "C", c.bounds);
      ASSERT_NE(control, nullptr);
      if (c.pages) {
        b.pane("Pages", {0, 150, 200, 100}, {"A", "B", "C"});
        control->setProperty("clientpane", 0, "Pages");
      }
      const std::vector<std::int32_t> bound = bindAllPorts(b, control, c.firstKind);
      ASSERT_FALSE(bound.empty());
      for (const std::int32_t index : bound) b.engineSets(index, bad);
      b.draw();
      if (auto* selector = dynamic_cast<AM_View_LayerSelector*>(control)) {
        // A pane that joins looks at the selector's page.
        AM_View_Pane* more = b.pane("More", {200, 100, 100, 100}, {"A", "B"});
        selector->attachPane(more, -1);
      }
      const AM_Rect& r = control->bounds();
      const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
      b.viewInterface.sent.clear();
      b.press(cx, cy);
      b.drag(cx, cy - 10);
      b.release(cx, cy - 10);
      b.viewMan->handleScrollWheel({cx, cy}, 1.0f, 0);
      b.viewMan->handleScrollWheel({cx, cy}, -1.0f, 1);
      for (std::int32_t i = 0; i < 25; ++i) b.viewMan->onTimer();
      b.draw();
      for (const auto& [index, value] : b.viewInterface.sent)
        EXPECT_TRUE(std::isfinite(value)) << "parameter " << index << " got " << value;
      // A number again afterwards is shown as usual.
      for (const std::int32_t index : bound) b.engineSets(index, 1.0f);
      b.draw();
    }
}

}  // namespace
}  // namespace non_finite_values_test_cpp
