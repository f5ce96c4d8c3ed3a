// The shared value drag in the sliders: a slider and a range slider drag along their track (up
// when vertical, right when horizontal), a hundred times finer with shift, from the values they
// had at the press.
#include <gtest/gtest.h>

#include <string>

#include "AM_Modifiers.h"
#include "AM_StandardControls.h"
#include "AM_View_RangeSlider.h"
#include "AM_View_Slider.h"
#include "EditorBench.h"
#include "SliderFamilyTestSupport.h"

namespace drag_along_track_test_cpp {
namespace {

constexpr std::uint32_t kShift = modifierBit(AM_Modifier::kShift);

TEST(DragAlongTrack, SlidersMoveAlongTheirTrackAndFinelyWithShift) {
  struct Case {
    const char* what;
    bool vertical;
    std::uint32_t modifiers;
    AM_Point press, to;
    float expected;
  };
  // 0..100 from 50 on a 200 x 20 or 20 x 200 slider: shift drags relatively wherever pressed, at
  // 0.01 a pixel along the track.
  const Case cases[] = {
      {"horizontal, shift, 30 px right", false, kShift, {20, 10}, {50, 10}, 50.3f},
      {"horizontal, shift, 30 px left", false, kShift, {150, 10}, {120, 10}, 49.7f},
      {"horizontal, shift, vertical moves count nothing", false, kShift, {20, 10}, {20, 90}, 50.0f},
      {"vertical, shift, 30 px up", true, kShift, {10, 150}, {10, 120}, 50.3f},
      {"vertical, shift, horizontal moves count nothing",
       true,
       kShift,
       {10, 150},
       {90, 150},
       50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slider_test::Bench bench;
    const std::int32_t parameter = bench.add("Val", k_float, 0, 100, 50);
    bench.start();
    auto* slider = bench.place<AM_View_Slider>(
        "Slider", "S", c.vertical ? AM_Rect{0, 0, 20, 200} : AM_Rect{0, 0, 200, 20});
    ASSERT_NE(slider, nullptr);
    slider->setProperty("direction", 0, c.vertical ? "vertical" : "horizontal");
    bench.bind(slider, 0, parameter);
    ASSERT_TRUE(bench.press(c.press.x, c.press.y, c.modifiers));
    bench.drag(c.to.x, c.to.y);
    bench.release(c.to.x, c.to.y);
    EXPECT_NEAR(slider->value(), c.expected, 1e-3);
    EXPECT_NEAR(bench.provider.value(parameter), c.expected, 1e-3);
  }
}

TEST(DragAlongTrack, ARangeSliderWindowMovesAlongItsTrackAndFinelyWithShift) {
  struct Case {
    const char* what;
    bool vertical;
    std::uint32_t modifiers;
    float along;  // pixels towards the high end: up, or right
    float moved;  // what the window moved by
  };
  // A 103-pixel track less two 6-pixel handles is 91 pixels for the range's 100 units.
  const Case cases[] = {
      {"vertical, 10 px up", true, 0, 10, 1000.0f / 91.0f},
      {"horizontal, 10 px right", false, 0, 10, 1000.0f / 91.0f},
      {"horizontal, 10 px left", false, 0, -10, -1000.0f / 91.0f},
      {"horizontal, shift, 10 px right", false, kShift, 10, 10.0f / 91.0f},
      {"vertical, shift, 10 px down", true, kShift, -10, -10.0f / 91.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::EditorBench<> e(
        {.width = 400, .height = 200, .registerTypes = &registerStandardControlTypes});
    e.parse(std::string("CONTROL type='RangeSlider' name='S' bounds='") +
            (c.vertical ? "0 0 24 103" : "0 0 103 24") + "' parent='root'\n");
    auto* s = dynamic_cast<AM_View_RangeSlider*>(e.find("S"));
    ASSERT_NE(s, nullptr);
    *static_cast<bool*>(s->propertyAt(2)->value) = c.vertical;  // "Vertical"
    *static_cast<bool*>(s->propertyAt(4)->value) = true;        // "Drag Middle"
    s->setRange(40, 60, nullptr);
    // The middle of the window, 50 units along the track.
    const float mid = 6.0f + 0.5f * 91.0f;
    const AM_Point press = c.vertical ? AM_Point{12, mid} : AM_Point{mid, 12};
    const AM_Point to =
        c.vertical ? AM_Point{press.x, press.y - c.along} : AM_Point{press.x + c.along, press.y};
    s->mouseDown(press, c.modifiers);
    ASSERT_EQ(s->dragMode(), AM_View_RangeSlider::kDragWindow);
    s->mouseDrag(to, 0);
    s->mouseUp(to, 0);
    EXPECT_NEAR(s->lowValue(), 40.0f + c.moved, 1e-3);
    EXPECT_NEAR(s->highValue(), 60.0f + c.moved, 1e-3);
  }
}

}  // namespace
}  // namespace drag_along_track_test_cpp
