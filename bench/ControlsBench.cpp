// The controls' costs on one 1200 x 600 panel of 200 knobs (background, foreground and pointer
// graphics), 50 sliders (handle graphics, value bars) and 50 labels: a full repaint at scale 1
// and 2 (goal under 8 ms at scale 1), and one drag event of a knob or a slider whose parameter is
// shown by 8 controls (the echo to every port included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AM_View_Knob.h"
#include "AM_View_Label.h"
#include "AM_View_Slider.h"
#include "KnobTestSupport.h"
#include "QuietLog.h"

namespace {

constexpr int kKnobs = 200, kSliders = 50, kLabels = 50;
constexpr float kWidth = 1200, kHeight = 600;

// Knobs on a 20 x 10 grid of 60 x 36 cells (y 0..360), sliders on a row of 24 x 160 (y 360..520),
// labels on 5 rows of ten 120 x 16 (y 520..600).
struct Panel {
  explicit Panel(const std::function<std::int32_t(int)>& of)
      : desk(
            [this](view_test::TestProvider& p, std::int32_t m) {
              for (int i = 0; i < kKnobs + kSliders; ++i)
                params[i] = p.addParameter(m, ("P" + std::to_string(i)).c_str(),
                                           ("Param " + std::to_string(i)).c_str(), k_float, 0, 100,
                                           float(i % 100));
            },
            kWidth, kHeight),
        back(0x303030FFu),
        fore(0x808080FFu),
        pointer(0xFFFFFFFFu),
        handle(0xFFFFFFFFu) {
    handle.setWidth(24);
    handle.setHeight(12);
    for (int i = 0; i < kKnobs; ++i) {
      auto* k = desk.add<AM_View_Knob>(
          "Knob", ("K" + std::to_string(i)).c_str(),
          {float(i % 20) * 60.0f + 14, float(i / 20) * 36.0f + 2, 32, 32}, params[of(i)]);
      k->setGraphic(&back, 0);
      k->setGraphic(&fore, 1);
      k->setGraphic(&pointer, 2);
      knobs.push_back(k);
    }
    for (int i = 0; i < kSliders; ++i) {
      auto* s = desk.add<AM_View_Slider>("Slider", ("S" + std::to_string(i)).c_str(),
                                         {float(i) * 24.0f, 360, 24, 160}, params[kKnobs + of(i)]);
      s->setGraphic(&handle, 2);
      s->setColour(desk.viewMan->findColour("grey40"), 0);
      s->setColour(desk.viewMan->findColour("white"), 1);
      s->setColour(desk.viewMan->findColour("green"), 2);
      sliders.push_back(s);
    }
    for (int i = 0; i < kLabels; ++i) {
      auto* l =
          desk.add<AM_View_Label>("Label", ("L" + std::to_string(i)).c_str(),
                                  {float(i % 10) * 120.0f, 520 + float(i / 10) * 16.0f, 120, 16});
      l->setProperty("labeltext", 0, ("Label " + std::to_string(i)).c_str());
    }
  }
  ~Panel() {
    for (AM_View_Knob* k : knobs)
      for (int s = 0; s < 3; ++s) k->setGraphic(nullptr, s);
    for (AM_View_Slider* s : sliders) s->setGraphic(nullptr, 2);
  }
  // The graphics record each paint; keep their logs from growing over the run.
  void forgetPaints() {
    for (knob_test::FillGraphic* g : {&back, &fore, &pointer, &handle})
      g->values.clear(), g->rects.clear();
  }
  // The screen takes the editor's size at the scale, as the window does: a screen left at
  // 1200 x 600 would clip three quarters of the scale-2 panel away. The last knob's foreground
  // must be in the picture.
  bool setScale(float scale) {
    desk.screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    desk.viewMan->setScale(scale);
    desk.screen.clear();
    desk.viewMan->redrawAll();
    forgetPaints();
    const AM_Rect last = knobs.back()->bounds();
    const std::uint8_t* pixels = desk.screen.buffer();
    int grey = 0;
    for (int y = int(last.y * scale); y < int((last.y + last.height) * scale); ++y)
      for (int x = int(last.x * scale); x < int((last.x + last.width) * scale); ++x) {
        const std::uint8_t* p =
            pixels + (std::size_t(y) * std::size_t(desk.screen.stride()) + std::size_t(x)) * 4;
        grey += p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80;
      }
    return desk.screen.width() == int(kWidth * scale) && grey > 0;
  }
  std::int32_t params[kKnobs + kSliders] = {};
  knob_test::Desk desk;
  knob_test::FillGraphic back, fore, pointer, handle;
  std::vector<AM_View_Knob*> knobs;
  std::vector<AM_View_Slider*> sliders;
};

void repaintPanel(benchmark::State& state) {
  QuietLog quiet;
  Panel panel([](int i) { return i; });
  if (!panel.setScale(float(state.range(0)))) {
    state.SkipWithError("the panel is not drawn at its scale");
    return;
  }
  for (auto _ : state) {
    panel.desk.viewMan->redrawAll();
    panel.forgetPaints();
  }
  state.counters["scale"] = double(state.range(0));
  state.counters["pixels"] = double(panel.desk.screen.width()) * panel.desk.screen.height();
}

// One drag event of the first control of a kind; controls 0..7 of each kind share a parameter.
void dragEchoedTo8Ports(benchmark::State& state, AM_Point press) {
  QuietLog quiet;
  Panel panel([](int i) { return i < 8 ? 0 : i; });
  panel.desk.viewMan->handleMouseDown(press, 0);
  float dy = 1;
  for (auto _ : state) {
    panel.desk.viewMan->handleMouseDrag({press.x, press.y - dy});
    dy = dy >= 100 ? 1 : dy + 1;
    panel.forgetPaints();
  }
  panel.desk.viewMan->handleMouseUp(press);
}

}  // namespace

BENCHMARK(repaintPanel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dragEchoedTo8Ports, knob, AM_Point{30, 18})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dragEchoedTo8Ports, slider, AM_Point{12, 440})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
