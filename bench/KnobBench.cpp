// The knob family's costs: a full repaint of 200 knobs with background, foreground and pointer
// graphics and their matrix rings in a 1200 x 600 editor at scale 1 and 2 (goal under 8 ms at
// scale 1 for the whole panel of the controls), and one drag event of a knob whose parameter is
// shown by 8 knobs (the echo to every port included).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "AM_View_Knob.h"
#include "KnobTestSupport.h"
#include "QuietLog.h"

namespace {

struct Panel {
  Panel()
      : desk(
            [this](view_test::TestProvider& p, std::int32_t m) {
              for (int i = 0; i < 200; ++i)
                params[i] = p.addParameter(m, ("P" + std::to_string(i)).c_str(),
                                           ("Param " + std::to_string(i)).c_str(), k_float, 0, 100,
                                           float(i % 100));
            },
            1200, 600),
        back(0x303030FFu),
        fore(0x808080FFu),
        pointer(0xFFFFFFFFu) {}
  // Knob i bound to parameter of (i), placed on a 20 x 10 grid of 60-px cells.
  void addKnobs(const std::function<std::int32_t(int)>& of) {
    for (int i = 0; i < 200; ++i) {
      auto* k = desk.add<AM_View_Knob>(
          "Knob", ("K" + std::to_string(i)).c_str(),
          {float(i % 20) * 60.0f + 6, float(i / 20) * 60.0f + 6, 48, 48}, params[of(i)]);
      k->setGraphic(&back, 0);
      k->setGraphic(&fore, 1);
      k->setGraphic(&pointer, 2);
      knobs.push_back(k);
    }
  }
  ~Panel() {
    for (AM_View_Knob* k : knobs)
      for (int s = 0; s < 3; ++s) k->setGraphic(nullptr, s);
  }
  std::int32_t params[200] = {};
  knob_test::Desk desk;
  knob_test::FillGraphic back, fore, pointer;
  std::vector<AM_View_Knob*> knobs;
};

void repaint200Knobs(benchmark::State& state) {
  QuietLog quiet;
  Panel panel;
  panel.addKnobs([](int i) { return i; });
  panel.desk.viewMan->setScale(float(state.range(0)));
  for (auto _ : state) {
    panel.desk.viewMan->redrawAll();
    // The graphics record each paint; keep their logs from growing over the run.
    panel.back.values.clear(), panel.back.rects.clear();
    panel.fore.values.clear(), panel.fore.rects.clear();
    panel.pointer.values.clear(), panel.pointer.rects.clear();
  }
  state.counters["scale"] = double(state.range(0));
}

void knobDragEchoedTo8Ports(benchmark::State& state) {
  QuietLog quiet;
  Panel panel;
  // Knobs 0..7 share parameter 0; the rest have their own.
  panel.addKnobs([](int i) { return i < 8 ? 0 : i; });
  const AM_Point press{30, 30};
  panel.desk.viewMan->handleMouseDown(press, 0);
  float dy = 1;
  for (auto _ : state) {
    panel.desk.viewMan->handleMouseDrag({press.x, press.y - dy});
    dy = dy >= 100 ? 1 : dy + 1;
  }
  panel.desk.viewMan->handleMouseUp(press);
}

}  // namespace

BENCHMARK(repaint200Knobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(knobDragEchoedTo8Ports)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
