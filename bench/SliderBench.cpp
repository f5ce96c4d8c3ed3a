// The slider family's costs: a full repaint of 50 sliders (handle graphics, value bars) and 10
// fader boxes of 16 faders in a 1200 x 600 editor at scale 1 and 2, and one drag event of a
// slider whose parameter is shown by 8 sliders (the echo to every port included).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "AM_View_FaderBox.h"
#include "AM_View_Slider.h"
#include "KnobTestSupport.h"
#include "QuietLog.h"

namespace {

struct Panel {
  Panel()
      : desk(
            [this](view_test::TestProvider& p, std::int32_t m) {
              for (int i = 0; i < 210; ++i)
                params[i] = p.addParameter(m, ("P" + std::to_string(i)).c_str(),
                                           ("Param " + std::to_string(i)).c_str(), k_float, 0, 100,
                                           float(i % 100));
            },
            1200, 600),
        handle(0xFFFFFFFFu) {
    handle.setWidth(24);
    handle.setHeight(12);
  }
  // Slider i bound to parameter of (i) on a row of 50 (24 x 200); ten fader boxes below them on
  // parameters 50 to 209.
  void build(const std::function<std::int32_t(int)>& of) {
    for (int i = 0; i < 50; ++i) {
      auto* s = desk.add<AM_View_Slider>("Slider", ("S" + std::to_string(i)).c_str(),
                                         {float(i) * 24.0f, 0, 24, 200}, params[of(i)]);
      s->setGraphic(&handle, 2);
      s->setColour(desk.viewMan->findColour("grey40"), 0);
      s->setColour(desk.viewMan->findColour("white"), 1);
      s->setColour(desk.viewMan->findColour("green"), 2);
      sliders.push_back(s);
    }
    for (int b = 0; b < 10; ++b) {
      auto* box = desk.add<AM_View_FaderBox>(
          "FaderBox16", ("B" + std::to_string(b)).c_str(),
          {float(b % 5) * 240.0f, 220 + float(b / 5) * 180.0f, 230, 170});
      for (int f = 0; f < 16; ++f)
        box->connectParameterPort(
            f + 1, desk.viewInterface.getParameterInfo(params[50 + b * 16 + f], false));
      box->setColour(desk.viewMan->findColour("green"), 2);
    }
  }
  ~Panel() {
    for (AM_View_Slider* s : sliders) s->setGraphic(nullptr, 2);
  }
  std::int32_t params[210] = {};
  knob_test::Desk desk;
  knob_test::FillGraphic handle;
  std::vector<AM_View_Slider*> sliders;
};

void repaintSlidersAndFaderBoxes(benchmark::State& state) {
  QuietLog quiet;
  Panel panel;
  panel.build([](int i) { return i; });
  panel.desk.viewMan->setScale(float(state.range(0)));
  for (auto _ : state) {
    panel.desk.viewMan->redrawAll();
    panel.handle.values.clear(), panel.handle.rects.clear();
  }
  state.counters["scale"] = double(state.range(0));
}

void sliderDragEchoedTo8Ports(benchmark::State& state) {
  QuietLog quiet;
  Panel panel;
  // Sliders 0..7 share parameter 0; the rest have their own.
  panel.build([](int i) { return i < 8 ? 0 : i; });
  const AM_Point press{12, 100};
  panel.desk.viewMan->handleMouseDown(press, 0);
  float dy = 1;
  for (auto _ : state) {
    panel.desk.viewMan->handleMouseDrag({press.x, press.y - dy});
    dy = dy >= 100 ? 1 : dy + 1;
  }
  panel.desk.viewMan->handleMouseUp(press);
}

}  // namespace

BENCHMARK(repaintSlidersAndFaderBoxes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(sliderDragEchoedTo8Ports)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
