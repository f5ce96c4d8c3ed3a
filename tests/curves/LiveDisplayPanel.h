#pragma once
// LiveDisplayPanel: an editor on the test bench with one data graph of each kind of input and
// drawing (a scope, a spectrum, two stroked curves with a label line, an envelope filled, a
// point cloud, a scope under an alpha mask, a scope of its own colours), two multi data graphs
// (three curves: open, filled, lines from below; one under an alpha mask) whose frame number
// changes every second step, so that kept frames glow on, and the engine's live blocks, moved on
// a step at a time (fillBlocks). The graph modes are process-wide: the test sets them. Used by
// the pooled and inline comparisons and by the ThreadSanitizer test; kOverlaps adds displays
// over others and a label over one of them.
//
// Thread: [editor], the test's thread.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "EditorBench.h"
#include "LiveDisplayBlocks.h"

namespace live_display_panel {

namespace live_blocks = trx_test::live_blocks;

inline void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct Indices {
  std::int32_t scope = -1, spectrum = -1, curves = -1, points = -1, render = -1;
};

// The engine's live blocks on module m, as the displays of kLook's descriptions read them (the
// panel's and the bench's).
inline void addLiveParameters(view_test::TestProvider& p, std::int32_t m, Indices& out) {
  out.scope = p.addParameter(m, "Osc", "Scope", k_chunkArray, 0, 512, 0);
  out.spectrum = p.addParameter(m, "Spc", "Spectrum", k_chunk, 0, 8200, 0);
  out.curves = p.addParameter(m, "Crv", "Curves", k_chunkArray, 0, 160 + 8 * 512, 0);
  out.points = p.addParameter(m, "Pts", "Points", 0x704, 0, 8 * 300, 0);
  out.render = p.addParameter(m, "Dat", "Render Data", k_chunk, 0, 4096, 0);
}

struct LiveDisplayPanel : Indices, trx_test::EditorBench<> {
  static constexpr float kWidth = 600, kHeight = 320;
  static constexpr const char* kGraphs[] = {"Scope",  "Spectrum", "Curves", "Filled",
                                            "Points", "Masked",   "Plain"};
  static constexpr const char* kPlots[] = {"Plot", "MaskedPlot"};

  // More of the description after the panel's own (controls over the displays).
  explicit LiveDisplayPanel(const std::string& more = {})
      : EditorBench({.width = kWidth,
                     .height = kHeight,
                     .module = "Ana",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       addLiveParameters(p, m, *this);
                     }}) {
    editRoot->setEditable(false);
    using live_blocks::display;
    std::string text = live_blocks::kLook;
    text += display("DataGraph", "Scope", 10, 10, 140, 120, "Oscilloscope", "Osc");
    text += display("DataGraph", "Spectrum", 160, 10, 280, 140, "Plain Spectrum", "Spc");
    text += display("DataGraph", "Curves", 10, 160, 200, 100, "DataGraph Value", "Crv");
    text += display("DataGraph", "Filled", 220, 160, 150, 100, "DataGraph Value", "Crv");
    text += display("DataGraph", "Points", 380, 160, 120, 100, "Points", "Pts");
    text += display("DataGraph", "Masked", 450, 10, 130, 90, "Oscilloscope", "Osc");
    // The control's own colours.
    text +=
        "CONTROL type='DataGraph' name='Plain' bounds='510 110 77 43' parent='root'\n"
        "PARAMETER control='Plain' port='Oscilloscope' module='Ana' parameter='Osc'\n";
    text += display("MultiDataGraph", "Plot", 10, 265, 280, 50, "RenderData", "Dat");
    text += display("MultiDataGraph", "MaskedPlot", 300, 265, 280, 50, "RenderData", "Dat");
    text +=
        "PROPERTY control='Masked' name='graphics' id='1' value='g'\n"
        "PROPERTY control='MaskedPlot' name='graphics' id='1' value='g'\n";
    text += more;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    graph("Filled")->setProperty("PolygonLine", 0, "1");
    fillBlocks(0);
  }

  // A scope over the first three graphs, a multi data graph over two of them and over the
  // spectrum's edge, and a label over the scope: their draws overlap others' in the pass.
  static std::string overlaps() {
    using live_blocks::display;
    std::string text = display("DataGraph", "Over", 100, 80, 120, 110, "Oscilloscope", "Osc");
    text += display("MultiDataGraph", "OverPlot", 200, 120, 250, 90, "RenderData", "Dat");
    text +=
        "CONTROL type='Label' name='OverLabel' bounds='120 120 70 16' parent='root'\n"
        "PROPERTY control='OverLabel' name='labeltext' id='0' value='Over'\n"
        "PROPERTY control='OverLabel' name='colours' id='0' value='w'\n";
    return text;
  }

  // Two dirty parts that overlap without merging (their bounding box wastes too much): the
  // displays between them are drawn in both, a composite of the first cut by the second's clear.
  void invalidateOverlappingParts() {
    viewMan->invalidateRect(AM_Rect{0, 0, 320, 160});
    viewMan->invalidateRect(AM_Rect{300, 0, 300, 320});
  }

  AM_View_DataGraph* graph(const char* name) {
    return dynamic_cast<AM_View_DataGraph*>(find(name));
  }
  AM_View_MultiDataGraph* plot(const char* name) {
    return dynamic_cast<AM_View_MultiDataGraph*>(find(name));
  }

  // The engine's blocks at step t: a moving sine on the scope, a wandering spectrum peak, two
  // curves with label lines, a turning ring of points.
  void fillBlocks(int t) {
    live_blocks::fillScope(static_cast<unsigned char*>(provider.valuePointer(scope)), t);
    provider.setChunk(spectrum, live_blocks::spectrum(40 + 9 * t).data());
    // The first curve with a name and a label line.
    std::vector<char> crv = live_blocks::curves(5 * t);
    std::memcpy(crv.data() + 16, "first", 5);
    live_blocks::put(crv, 144, 0.25f);
    live_blocks::put(crv, 148, -1.0f);
    provider.setChunk(curves, crv.data());
    std::vector<char> pts(8 * 300, 0);
    for (int i = 0; i < 300; ++i) {
      const double a = 0.021 * i + 0.2 * t;
      live_blocks::put(pts, 8 * std::size_t(i), float(80 * std::cos(a)));
      live_blocks::put(pts, 8 * std::size_t(i) + 4, float(60 * std::sin(3 * a)));
    }
    provider.setChunk(points, pts.data());
    // Open, filled, lines from below; a new frame every second step.
    provider.setChunk(render, live_blocks::renderData(t / 2, t, {0, 2, 3}).data());
  }

  void setScale(float scale) {
    screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    viewMan->setScale(scale);
    viewMan->redrawAll();
  }
};

}  // namespace live_display_panel
