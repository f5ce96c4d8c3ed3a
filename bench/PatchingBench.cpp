// The patching controls on a 1200 x 600 editor of 1,024 learnable parameters:
//  - learnOverlay: the MIDI-learn overlay made again (its image and, below clickThroughAlpha 1,
//    the blurred mask over two pass-through page selectors) and drawn, at scale 1 and 2, as after
//    every change of the assigns or a rack scrolled under it;
//  - midiTable: a full drawing of a MIDI-assignment table of 70 rows per page over a map filled
//    to its limit (1,023 assigns; the map refuses the 1,024th);
//  - idleTick: one editor timer step with the learn pane shown over 64 knobs, the MIDI table and
//    a modulation table watching a source of two selectors, nothing changing; the mean and the
//    worst step ("worst_ms"). Goal: under 1 ms.
//  - assignerTick: one editor timer step with a modulation assigner active over a matrix of 32
//    rows that route its source to 64 knobs, each showing its depth (spot and ring), nothing
//    changing; the mean and the worst step. Goal: under 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_PatchingControls.h"
#include "AM_PreferencesView.h"
#include "AM_StandardControls.h"
#include "AM_View_Knob.h"
#include "AM_View_MidiLearnPane.h"
#include "AM_View_ModAssigner.h"
#include "EditorBench.h"
#include "MidiAssignMap.h"
#include "QuietLog.h"
#include "WorstStep.h"

namespace {

constexpr int kModules = 16;
constexpr int kPerModule = 64;

std::vector<std::string> sourceNames() {
  std::vector<std::string> names{"none"};
  for (int i = 1; i <= 46; ++i) names.push_back("LFO" + std::to_string(i));
  return names;
}

struct Panel {
  std::unique_ptr<trx_test::EditorBench<>> e;
  AM_View_MidiLearnPane* learn = nullptr;
  AM_ViewControl* midiTable = nullptr;

  Panel(float scale, float height) {
    registerStandardControlTypes();
    registerPatchingControlTypes();
    e = std::make_unique<trx_test::EditorBench<>>(trx_test::BenchOptions{
        .width = 1200, .height = height, .product = "PatchBench", .attach = false});
    auto& p = e->provider;
    std::vector<std::int32_t> parameters;
    for (int m = 0; m < kModules; ++m) {
      const std::int32_t module = p.addModule(("Osc " + std::to_string(m + 1)).c_str());
      for (int i = 0; i < kPerModule; ++i)
        parameters.push_back(p.addParameter(module, ("P" + std::to_string(i)).c_str(),
                                            ("Parameter " + std::to_string(i)).c_str(), k_float, 0,
                                            1, 0.5f, k_automatable));
    }
    for (const char* name : {"Src", "Src2"}) {
      const std::int32_t s =
          p.addParameter(e->module, name, "Source", k_int, 0, 46, 1, k_modSource);
      p.addParameter(e->module, name[3] ? "Dep2" : "Dep", "Depth", k_float, -1, 1, 0.5f);
      p.setDepthName(s, name[3] ? "Dep2" : "Dep");
      p.setValueNames(s, sourceNames());
    }
    p.addParameter(e->module, "Pg", "Page", k_int, 0, 3, 0, k_automatable);
    const std::int32_t core = p.addModule("PCore");
    p.addParameter(core, "MidiC", "MIDI Learn Cmd", k_chunk, 0, 32, 0);
    e->attach();

    AM_PreferencesView* store = e->viewMan->getPreferencesView();
    if (!store) return;
    store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    for (int i = 0; i < 1024; ++i) {
      MidiAssign a;
      a.channel = std::uint8_t(1 + i % 16);
      a.controller = std::uint8_t(1 + i % 120);
      a.parameter = parameters[std::size_t(i)];
      a.valueMode = 1;
      a.controllerMode = 2;
      store->midiAssignMap()->appendAssign(a);
    }

    std::string text =
        "COLOUR name='defaultBackground' rgba='202830ff'\n"
        "COLOUR name='Veil' rgba='0a0c10b0'\n";
    for (int i = 0; i < 64; ++i) {
      const std::string name = "k" + std::to_string(i);
      text += "CONTROL type='Knob' name='" + name + "' bounds='" + std::to_string((i % 8) * 60) +
              " " + std::to_string(60 + (i / 8) * 60) +
              " 48 48' parent='root'\nPARAMETER control='" + name +
              "' port='Knob Value' module='Osc " + std::to_string(1 + i / kPerModule) +
              "' parameter='P" + std::to_string(i % kPerModule) + "'\n";
    }
    for (int s = 0; s < 2; ++s) {
      const std::string name = "tabs" + std::to_string(s);
      text += "CONTROL type='LayerSelector' name='" + name + "' bounds='" +
              std::to_string(s * 250) + " 10 200 16' parent='root'\nPROPERTY control='" + name +
              "' name='throughMidiLearn' id='0' value='yes'\nPARAMETER control='" + name +
              "' port='integer' module='Mod' parameter='Pg'\n";
    }
    text +=
        "CONTROL type='MidiAssignMenu' name='MT' bounds='500 0 430 12' parent='root'\n"
        "PROPERTY control='MT' name='maxDisplayedRows' id='0' value='70'\n"
        "CONTROL type='ModulationTable' name='ModT' bounds='940 0 250 12' parent='root'\n"
        "PROPERTY control='ModT' name='watchedModSource' id='1' value='LFO1'\n"
        "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 1200 600' parent='root'\n"
        "PROPERTY control='MidiLearnPane' name='Z Layer' id='0' value='1'\n"
        "PROPERTY control='MidiLearnPane' name='colours' id='0' value='Veil'\n";
    e->parse(text);
    learn = dynamic_cast<AM_View_MidiLearnPane*>(e->find("MidiLearnPane"));
    midiTable = e->find("MT");
    e->screen.resize(std::int32_t(1200 * scale), std::int32_t(height * scale));
    e->viewMan->setScale(scale);
    e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e->editRoot->setEditable(false);
    e->viewMan->requestTimerChainRebuild();
    for (int i = 0; i < 60; ++i) e->viewMan->onTimer();  // past the scale's and tables' first steps
    if (learn) learn->rebuildLearnCandidates();
    e->viewMan->redrawAll();
    e->viewMan->redrawAll();
  }
};

void learnOverlay(benchmark::State& state) {
  QuietLog quiet;
  const float scale = float(state.range(0));
  Panel panel(scale, 600);
  if (!panel.learn || !panel.midiTable) {
    state.SkipWithError("no learn pane");
    return;
  }
  std::int32_t n = 0;
  for (auto _ : state) {
    // A new alpha makes the image and its mask again, as a change of the assigns does.
    panel.learn->setClickThroughAlpha((n++ & 1) ? 0.5f : 0.6f);
    panel.learn->draw(&panel.e->screen);
  }
  state.counters["remakes"] = double(panel.learn->overlayRemakes());
  state.SetLabel(scale == 1 ? "1200x600 scale 1" : "1200x600 scale 2");
}

void midiTable(benchmark::State& state) {
  QuietLog quiet;
  // Tall enough for the 70 rows of the page.
  Panel panel(1.0f, 1400);
  if (!panel.midiTable) {
    state.SkipWithError("no MIDI table");
    return;
  }
  panel.learn->setVisible(false, AM_ViewControl::kAllLayers, false);
  for (auto _ : state) panel.midiTable->draw(&panel.e->screen);
  state.SetLabel("1,023 assigns, 70 rows");
}

void idleTick(benchmark::State& state) {
  QuietLog quiet;
  Panel panel(float(state.range(0)), 600);
  double worst = 0.0;
  for (auto _ : state) {
    timeWorstStep(worst, [&] { panel.e->viewMan->onTimer(); });
  }
  state.counters["worst_ms"] = worst;
  state.SetLabel(state.range(0) == 1 ? "scale 1" : "scale 2");
}

// 64 knobs on modulation targets, 32 matrix rows "MM1".."MM32" each routing LFO1 to two of
// them, and the assigner "A" of LFO1 clicked active: every knob shows its depth.
struct AssignerPanel {
  static constexpr int kKnobs = 64;
  std::unique_ptr<trx_test::EditorBench<>> e;
  AM_View_ModAssigner* assigner = nullptr;
  int spotted = 0;

  explicit AssignerPanel(float scale) {
    registerStandardControlTypes();
    registerPatchingControlTypes();
    e = std::make_unique<trx_test::EditorBench<>>(trx_test::BenchOptions{.width = 1200,
                                                                         .height = 600,
                                                                         .product = "AssignBench",
                                                                         .standIns = false,
                                                                         .attach = false});
    auto& p = e->provider;
    // Destination 0 is a free one: the first parameter is no target.
    p.addParameter(e->module, "Vol", "Volume", k_float, 0, 1, 0.5f);
    std::vector<std::int32_t> targets;
    for (int i = 0; i < kKnobs; ++i)
      targets.push_back(p.addParameter(e->module, ("T" + std::to_string(i)).c_str(),
                                       ("Target " + std::to_string(i)).c_str(), k_float, 0, 1, 0.5f,
                                       k_automatable | k_modTarget));
    const std::int32_t source =
        p.addParameter(e->module, "Src", "Source", k_int, 0, 3, 0, k_modSource);
    p.setValueNames(source, {"none", "LFO1", "LFO2", "LFO3"});
    struct Routing {
      std::int32_t field;
      float value;
    };
    std::vector<Routing> routings;
    for (int row = 0; row < kKnobs / 2; ++row) {
      const std::int32_t m = p.addModule(("MM" + std::to_string(row + 1)).c_str());
      routings.push_back({p.addParameter(m, "Source", "Source", k_int, 0, 3, 0), 1.0f});
      p.addParameter(m, "Via", "Via", k_int, 0, 3, 0);
      for (int slot = 0; slot < 2; ++slot) {
        const std::string n = std::to_string(slot + 1);
        routings.push_back(
            {p.addParameter(m, ("Dest" + n).c_str(), ("Dest " + n).c_str(), k_int, -1, 4000, 0),
             float(targets[std::size_t(row * 2 + slot)])});
        routings.push_back({p.addParameter(m, ("Depth" + n).c_str(), ("Depth " + n).c_str(),
                                           k_float, -1, 1, 0, k_automatable),
                            0.25f});
      }
    }
    e->attach();
    for (const Routing& r : routings) p.value(r.field) = r.value;

    std::string text =
        "COLOUR name='defaultBackground' rgba='202830ff'\n"
        "CONTROL type='ModAssigner' name='A' bounds='10 10 64 12' parent='root'\n";
    for (int i = 0; i < kKnobs; ++i) {
      const std::string name = "k" + std::to_string(i);
      text += "CONTROL type='Knob' name='" + name + "' bounds='" + std::to_string((i % 16) * 70) +
              " " + std::to_string(60 + (i / 16) * 70) +
              " 48 48' parent='root'\nPARAMETER control='" + name +
              "' port='Knob Value' module='Mod' parameter='T" + std::to_string(i) + "'\n";
    }
    e->parse(text);
    assigner = dynamic_cast<AM_View_ModAssigner*>(e->find("A"));
    if (!assigner) return;
    assigner->setModSource("LFO1");
    e->screen.resize(std::int32_t(1200 * scale), std::int32_t(600 * scale));
    e->viewMan->setScale(scale);
    e->editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e->editRoot->setEditable(false);
    e->viewMan->requestTimerChainRebuild();
    // A click on the handle makes the assigner active and announce its destinations.
    const AM_Point handle{40 * scale, 16 * scale};  // window pixels
    e->viewMan->handleMouseDown(handle, 0);
    e->viewMan->handleMouseUp(handle);
    for (int i = 0; i < 60; ++i) e->viewMan->onTimer();
    for (int i = 0; i < kKnobs; ++i)
      if (auto* knob = dynamic_cast<AM_View_Knob*>(e->find(("k" + std::to_string(i)).c_str())))
        spotted += knob->shownDepth() != nullptr;
    e->viewMan->redrawAll();
  }
};

void assignerTick(benchmark::State& state) {
  QuietLog quiet;
  AssignerPanel panel(float(state.range(0)));
  if (!panel.assigner || !panel.assigner->isActive() || panel.spotted != AssignerPanel::kKnobs) {
    state.SkipWithError("the assigner is not active over every knob");
    return;
  }
  double worst = 0.0;
  for (auto _ : state) {
    timeWorstStep(worst, [&] { panel.e->viewMan->onTimer(); });
  }
  state.counters["worst_ms"] = worst;
  state.counters["spotted"] = panel.spotted;
  state.SetLabel(state.range(0) == 1 ? "scale 1" : "scale 2");
}

}  // namespace

BENCHMARK(learnOverlay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(midiTable)->Unit(benchmark::kMillisecond);
BENCHMARK(idleTick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(assignerTick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_MAIN();
