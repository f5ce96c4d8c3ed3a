// The data-block editors under a drag: one drag event of the step editor (128 steps in a
// 520 x 200 editor, drawn as bars with dots) and of the multi-stage envelope editor (32 curved
// segments filled, a point dragged in edit mode 1 so that every later point moves along) from the
// window's event to the whole block sent to the engine and the editor redrawn, at scale 1 and 2.
// A 1 kHz event rate leaves 1 ms per event: the goal. And the full draws of the generic EQ and
// the spline EQ (221 x 117, bands raised and lowered, every colour slot set) at scale 1 and 2, as a
// host's automation of a band redraws them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AM_CurveControls.h"
#include "AM_PluginDefinition.h"
#include "AM_SplineWaveEditor.h"
#include "AM_StandardControls.h"
#include "AM_UnorderedSplineEditor.h"
#include "AM_View_GenericEQ.h"
#include "AM_View_GenericStep.h"
#include "AM_View_MultiStage.h"
#include "AM_View_Multipoint.h"
#include "AM_View_SplineEQ.h"
#include "QuietLog.h"
#include "ViewTestSupport.h"

namespace {

constexpr float kWidth = 540, kHeight = 220;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

// An editor over the test provider (view manager, memory screen, parameter tables), as the fuzz
// targets build it: the builder declares module "MMap1"'s parameters, the text places the editor
// "S" at 10 10 520 200.
struct CurvePanel {
  CurvePanel(const std::function<void(view_test::TestProvider&, std::int32_t)>& build,
             const std::string& text)
      : screen(std::int32_t(kWidth), std::int32_t(kHeight)), vi(&provider) {
    registerTypes();
    build(provider, provider.addModule("MMap1"));
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, kWidth, kHeight});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    const std::string colours =
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='d' rgba='f0f0f0ff'\nCOLOUR name='f' rgba='6ab4e840'\n";
    const std::string setup = colours + text;
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    editor = AM_ViewControl::findControlByName(viewMan->getRoot(), "S");
    if (editor) editor->setFlags(editor->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  void setScale(float scale) {
    screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    viewMan->setScale(scale);
    viewMan->redrawAll();
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  AM_ViewControl* editor = nullptr;
};

struct StepPanel : CurvePanel {
  StepPanel()
      : CurvePanel(
            [](view_test::TestProvider& p, std::int32_t m) {
              p.addParameter(m, "Stps", "Steps", 0x904, 0, 512, 1, k_notifyModule);
              p.addParameter(m, "Num", "Number", k_int, 0, 17, 17);
            },
            "CONTROL type='GenericStep' name='S' bounds='10 10 520 200' parent='root'\n"
            "PROPERTY control='S' name='colours' id='0' value='b'\n"
            "PROPERTY control='S' name='colours' id='2' value='d'\n"
            "PROPERTY control='S' name='colours' id='3' value='l'\n"
            "PARAMETER control='S' port='Steps' module='MMap1' parameter='Stps'\n"
            "PARAMETER control='S' port='NumSteps' module='MMap1' parameter='Num'\n") {}
};

// Every colour slot set, so that every part is drawn; 32 curved segments over the 128 units in
// edit mode 1, shown whole.
struct EnvelopePanel : CurvePanel {
  EnvelopePanel()
      : CurvePanel([](view_test::TestProvider& p,
                      std::int32_t m) { p.addParameter(m, "Env", "Envelope", 0x504, 0, 560, 0); },
                   [] {
                     std::string text =
                         "CONTROL type='MultiStage' name='S' bounds='10 10 520 200' parent='root'\n"
                         "PARAMETER control='S' port='MSEG1' module='MMap1' parameter='Env'\n";
                     const char* slots = "bdlldlldbdlllf";
                     for (int slot = 0; slot < 14; ++slot)
                       text += "PROPERTY control='S' name='colours' id='" + std::to_string(slot) +
                               "' value='" + slots[slot] + "'\n";
                     return text;
                   }()) {
    MultiStageEnvelope e = newMultiStageEnvelope();
    e.numSegments = 32;
    e.setMode(1, 0, 0);
    for (std::int32_t i = 0; i <= 32; ++i)
      e.points[i] = {float(i) * 4.0f, float(i % 5) * 0.25f, i % 3 ? 0.6f : -0.4f, -0.5f};
    std::memcpy(provider.valuePointer(envelope), &e, sizeof e);
    vi.extern_setParameter(envelope, provider.valuePointer(envelope), false);
    viewMan->handleMouseDoubleClick({20, 100}, 0);
  }
  // The builder's only parameter.
  static constexpr std::int32_t envelope = 0;
};

void stepEditorDragEvent(benchmark::State& state) {
  QuietLog quiet;
  StepPanel panel;
  const float scale = float(state.range(0));
  panel.setScale(scale);
  // Window coordinates of an editor point.
  const auto at = [scale](float x, float y) { return AM_Point{x * scale, y * scale}; };
  // A plain drag across the row and back, each event drawing a line of steps.
  panel.viewMan->handleMouseDown(at(20, 110), 0);
  float x = 20.0f, dx = 7.0f, y = 30.0f;
  for (auto _ : state) {
    panel.viewMan->handleMouseDrag(at(x, y));
    panel.viewMan->drawDirty();
    x += dx;
    if (x > 520.0f || x < 20.0f) dx = -dx;
    y = y > 190.0f ? 30.0f : y + 3.0f;
  }
  panel.viewMan->handleMouseUp(at(x, y));
  state.counters["scale"] = scale;
  state.counters["blocks"] = double(panel.vi.sent.size());
}

void multiStageDragEvent(benchmark::State& state) {
  QuietLog quiet;
  EnvelopePanel panel;
  const float scale = float(state.range(0));
  panel.setScale(scale);
  auto* editor = static_cast<AM_View_MultiStage*>(panel.editor);
  // Point 16 (at 64 units) dragged up and down: each event moves it and the points after it.
  AM_CubicSegment piece{};
  editor->segmentToScreenCubic(0, 16, piece);
  panel.viewMan->handleMouseDown({piece.p0.x * scale, piece.p0.y * scale}, 0);
  float y = 30.0f, dy = 3.0f;
  for (auto _ : state) {
    panel.viewMan->handleMouseDrag({piece.p0.x * scale, y * scale});
    panel.viewMan->drawDirty();
    y += dy;
    if (y > 180.0f || y < 30.0f) dy = -dy;
  }
  panel.viewMan->handleMouseUp({piece.p0.x * scale, y * scale});
  state.counters["scale"] = scale;
  state.counters["blocks"] = double(panel.vi.sent.size());
}

// The generic EQ at its reference size (221 x 117, a 101-point curve) with every colour slot
// set and six bands raised and lowered, so that each band's fill, outline, handle with its ring,
// highlight and number, the neutral line, the setting and the meter curve are drawn: one full
// draw of the view as a repaint does it.
struct GenericEQPanel : CurvePanel {
  static std::string text() {
    std::string t = "CONTROL type='GenericEQ_View' name='S' bounds='10 10 221 117' parent='root'\n";
    for (int slot = 0; slot < 32; ++slot)
      t += "PROPERTY control='S' name='colours' id='" + std::to_string(slot) + "' value='" +
           (slot >= 14 && slot < 22 ? "f"
            : slot == 0             ? "b"
            : slot % 2              ? "l"
                                    : "d") +
           "'\n";
    const char* words[3] = {"Freq", "Gain", "Q"};
    for (int w = 0; w < 3; ++w)
      for (int band = 1; band <= 8; ++band)
        for (const char* meter : {"", " M"})
          t += "PARAMETER control='S' port='" + std::string(words[w]) + " band" +
               std::to_string(band) + meter + "' module='MMap1' parameter='" +
               std::string(1, words[w][0]) + std::to_string(band) + (*meter ? "m" : "") + "'\n";
    return t + "PARAMETER control='S' port='EQ Mode' module='MMap1' parameter='Mode'\n";
  }
  GenericEQPanel()
      : CurvePanel(
            [](view_test::TestProvider& p, std::int32_t m) {
              for (const char* meter : {"", "m"}) {
                const bool live = *meter != 0;
                for (int band = 1; band <= 8; ++band) {
                  const std::string n = std::to_string(band) + meter;
                  p.addParameter(m, ("F" + n).c_str(), ("F" + n).c_str(), live ? k_meter : k_float,
                                 0, 100, 14.0f * float(band) - 8.0f);
                  p.addParameter(m, ("G" + n).c_str(), ("G" + n).c_str(), live ? k_meter : k_float,
                                 -24, 24, (band % 2 ? 9.0f : -7.0f) + (live ? 1.5f : 0.0f));
                  p.addParameter(m, ("Q" + n).c_str(), ("Q" + n).c_str(), live ? k_meter : k_float,
                                 0, 100, 30);
                }
              }
              p.addParameter(m, "Mode", "EQ Mode", k_int, 0, 5, 2);
            },
            text()) {}
};

void genericEQFullDraw(benchmark::State& state) {
  QuietLog quiet;
  GenericEQPanel panel;
  const float scale = float(state.range(0));
  panel.setScale(scale);
  for (auto _ : state) {
    panel.editor->invalidate();
    panel.viewMan->drawDirty();
  }
  state.counters["scale"] = scale;
  state.counters["points"] = static_cast<AM_View_GenericEQ_View*>(panel.editor)->curvePointCount();
  state.counters["bands"] = static_cast<AM_View_GenericEQ_View*>(panel.editor)->bandCount();
}

// The spline EQ "S" at 10 10 221 117 with its 27 colour slots set and its bands moved: the
// low shelf at -6 dB, a bell raised by 9 dB at 1 kHz, another lowered by 4 dB, the high shelf at
// +3 dB.
struct SplineEqPanel : CurvePanel {
  SplineEqPanel()
      : CurvePanel(
            [](view_test::TestProvider& p, std::int32_t m) {
              for (const char* name : {"F1", "F2", "F3", "F4"})
                p.addParameter(m, name, "Frequency", k_float, -20, 110, 0);
              for (const char* name : {"G1", "G2", "G3", "G4"})
                p.addParameter(m, name, "Gain", k_float, -12, 12, 0);
            },
            [] {
              std::string text =
                  "CONTROL type='SplineEQ_View' name='S' bounds='10 10 221 117' parent='root'\n";
              for (int band = 1; band <= 4; ++band)
                for (const char* stem : {"Freq", "Gain"})
                  text += std::string("PARAMETER control='S' port='") + stem + " Band " +
                          std::to_string(band) + "' module='MMap1' parameter='" + stem[0] +
                          std::to_string(band) + "'\n";
              const char* slots = "bdlddddllllffffddddllllffff";
              for (int slot = 0; slot < AM_View_SplineEQ::kColourCount; ++slot)
                text += "PROPERTY control='S' name='colours' id='" + std::to_string(slot) +
                        "' value='" + slots[slot] + "'\n";
              return text;
            }()) {
    // Note - 33 of 100, 1000, 2000 and 10000 Hz; then the gains.
    const float values[8] = {10.3f, 50.18f, 62.18f, 89.9f, -6.0f, 9.0f, -4.0f, 3.0f};
    for (std::int32_t i = 0; i < 8; ++i) {
      provider.value(i) = values[i];
      vi.extern_setParameter(i, &provider.value(i), false);
    }
  }
};

void splineEqFullDraw(benchmark::State& state) {
  QuietLog quiet;
  SplineEqPanel panel;
  const float scale = float(state.range(0));
  panel.setScale(scale);
  for (auto _ : state) {
    panel.editor->invalidate();
    panel.viewMan->drawDirty();
  }
  state.counters["scale"] = scale;
}

// The spline editors full: the ordered editor with all 1,024 segments of its container, the
// free editor with all 256 knots and its handles shown, a full draw each at scale 1 and 2.
void orderedSplineFullDraw(benchmark::State& state) {
  QuietLog quiet;
  CurvePanel panel([](view_test::TestProvider&, std::int32_t) {},
                   "CONTROL type='SplineWave' name='S' bounds='10 10 520 200' parent='root'\n");
  auto* spline = dynamic_cast<AM_SplineWaveEditor*>(panel.editor);
  if (!spline) return state.SkipWithError("no spline editor");
  SplineSegment wave;
  wave.x3 = 0.25f;
  wave.c1y = 1.0f;
  wave.type = SplineSegment::kFree;
  while (spline->curves().segmentsUsed() < 1024) spline->curves().insertSegments(wave);
  const float scale = float(state.range(0));
  panel.setScale(scale);
  for (auto _ : state) {
    panel.editor->invalidate();
    panel.viewMan->drawDirty();
  }
  state.counters["scale"] = scale;
}

void freeSplineFullDraw(benchmark::State& state) {
  QuietLog quiet;
  CurvePanel panel([](view_test::TestProvider&, std::int32_t) {},
                   "CONTROL type='UnoSplineWave' name='S' bounds='10 10 520 200' parent='root'\n");
  auto* spline = dynamic_cast<AM_UnorderedSplineEditor*>(panel.editor);
  if (!spline) return state.SkipWithError("no free spline editor");
  for (std::int32_t i = 0; spline->knots().count < SplineKnotList::kCapacity; ++i) {
    SplineKnot k;
    k.x = float(i % 251) / 251.0f;
    k.y = float(i % 7) / 7.0f;
    k.inX = k.outX = 0.3f;
    k.inY = k.outY = 0.6f;
    k.selected = 1;
    spline->knots().addKnot(k);
  }
  spline->paletteEntryClicked(std::int32_t(fourCharCode("HS  ")), true);
  const float scale = float(state.range(0));
  panel.setScale(scale);
  for (auto _ : state) {
    panel.editor->invalidate();
    panel.viewMan->drawDirty();
  }
  state.counters["scale"] = scale;
}

// The multi-point wave editor (520 x 200, curves, every colour slot set): an Alt-click with the
// context button inserts a point into all 16 waves, sends the block and redraws. The set goes
// back to 4 points between iterations, outside the timing.
void multipointInsert(benchmark::State& state) {
  QuietLog quiet;
  CurvePanel panel(
      [](view_test::TestProvider& p, std::int32_t m) {
        p.addParameter(m, "Crv", "Curve", 0x204, 0, 8196, 0, k_notifyModule);
      },
      "CONTROL type='MultiPoint' name='S' bounds='10 10 520 200' parent='root'\n"
      "PROPERTY control='S' name='colours' id='0' value='b'\n"
      "PROPERTY control='S' name='colours' id='2' value='d'\n"
      "PROPERTY control='S' name='colours' id='3' value='l'\n"
      "PROPERTY control='S' name='colours' id='6' value='l'\n"
      "PROPERTY control='S' name='colours' id='7' value='f'\n"
      "PARAMETER control='S' port='Curve' module='MMap1' parameter='Crv'\n");
  const float scale = float(state.range(0));
  panel.setScale(scale);
  MultipointCurves start;
  AM_MultipointWaves::initialise(start);
  auto* block = static_cast<MultipointCurves*>(panel.provider.valuePointer(0));
  for (auto _ : state) {
    state.PauseTiming();
    *block = start;
    panel.vi.extern_setParameter(0, block, false);
    panel.viewMan->drawDirty();
    state.ResumeTiming();
    panel.viewMan->handleMouseDown({300, 60}, 2 | 8);
    panel.viewMan->drawDirty();
  }
  state.counters["scale"] = scale;
}

}  // namespace

BENCHMARK(stepEditorDragEvent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(multiStageDragEvent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(genericEQFullDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(splineEqFullDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(orderedSplineFullDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(freeSplineFullDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(multipointInsert)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
