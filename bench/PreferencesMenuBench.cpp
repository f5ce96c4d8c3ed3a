// The preferences page over an editor store of 500 records with value lists (in 10 sections,
// two of them in defined groups): showing it (the groups rebuilt from the store) and drawing it
// into a 1200 x 600 AGG context with text, at scale 1. Goal: show and draw under 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "AM_AGG_Context.h"
#include "AM_View_PreferencesMenu.h"
#include "PreferencesMenuTestSupport.h"
#include "QuietLog.h"

namespace {

constexpr int kRecords = 500;

struct Page {
  Page() : desk(1200, 600) {
    for (int i = 0; i < kRecords; ++i)
      desk.seed(("Section" + std::to_string(i % 10)).c_str(), ("Key " + std::to_string(i)).c_str(),
                i % 3 ? "YES" : "NO", {"NO", "YES", "AUTO"});
    menu = desk.add<AM_View_PreferencesMenu>("PreferencesMenu", "Prefs", {10, 10, 430, 580});
    menu->setProperty("AddToGroup", 0, "Section0->General");
    menu->setProperty("AddToGroup", 0, "Section1->General");
    menu->setProperty("ValueDisplayName", 0, "All:YES->On");
    for (int i = 0; i < 100; ++i)
      menu->setProperty("PreferenceDisplayName", 0,
                        ("Key " + std::to_string(i * 5) + "->Shown " + std::to_string(i)).c_str());
  }
  QuietLog quiet;
  prefs_test::Desk desk;
  AM_View_PreferencesMenu* menu = nullptr;
};

void showAndDraw(benchmark::State& state) {
  Page page;
  AM_AGG_Context context(1200, 600);
  for (auto _ : state) {
    page.menu->setVisible(true, AM_ViewControl::kAllLayers, false);
    page.menu->draw(&context);
    page.menu->setVisible(false, AM_ViewControl::kAllLayers, false);
  }
  state.counters["rows"] = double(kRecords);
}

void drawOnly(benchmark::State& state) {
  Page page;
  AM_AGG_Context context(1200, 600);
  page.menu->setVisible(true, AM_ViewControl::kAllLayers, false);
  for (auto _ : state) page.menu->draw(&context);
}

}  // namespace

BENCHMARK(showAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(drawOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
