#pragma once
// LiveDisplayPanel: an editor on the test bench with one data graph of each kind of input and
// drawing (a scope, a spectrum, two stroked curves with a label line, an envelope filled, a
// point cloud, a scope under an alpha mask, a scope of its own colours), two multi data graphs
// (three curves: open, filled, lines from below; one under an alpha mask) whose frame number
// changes every second step, so that kept frames glow on, and the engine's live blocks, moved on
// a step at a time (fillBlocks). The graph modes are process-wide: the test sets them. Used by
// the pooled and inline comparisons and by the ThreadSanitizer test.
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

namespace live_display_panel {

inline void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct Indices {
  std::int32_t scope = -1, spectrum = -1, curves = -1, points = -1, render = -1;
};

template <class T>
void put(std::vector<char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline std::string graphLine(const std::string& name, float x, float y, float w, float h,
                             const std::string& port, const std::string& parameter) {
  return "CONTROL type='DataGraph' name='" + name + "' bounds='" + std::to_string(x) + " " +
         std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) +
         "' parent='root'\nPARAMETER control='" + name + "' port='" + port +
         "' module='Ana' parameter='" + parameter + "'\n";
}

struct LiveDisplayPanel : Indices, trx_test::EditorBench<> {
  static constexpr float kWidth = 600, kHeight = 320;
  static constexpr const char* kGraphs[] = {"Scope",  "Spectrum", "Curves", "Filled",
                                            "Points", "Masked",   "Plain"};
  static constexpr const char* kPlots[] = {"Plot", "MaskedPlot"};

  LiveDisplayPanel()
      : EditorBench({.width = kWidth,
                     .height = kHeight,
                     .module = "Ana",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       scope = p.addParameter(m, "Osc", "Scope", k_chunkArray, 0, 512, 0);
                       spectrum = p.addParameter(m, "Spc", "Spectrum", k_chunk, 0, 8200, 0);
                       curves =
                           p.addParameter(m, "Crv", "Curves", k_chunkArray, 0, 160 + 8 * 256, 0);
                       points = p.addParameter(m, "Pts", "Points", 0x704, 0, 8 * 300, 0);
                       render = p.addParameter(m, "Dat", "Render Data", k_chunk, 0, 4096, 0);
                     }}) {
    editRoot->setEditable(false);
    std::string text =
        "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
        "COLOUR name='v' rgba='e8c36aff'\nCOLOUR name='e' rgba='5a6070ff'\n"
        "COLOUR name='w' rgba='f0f0f0c0'\n"
        "GRAPHIC name='g' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='g' name='width' id='0' value='24'\n"
        "GR_PROPERTY graphic='g' name='height' id='0' value='24'\n"
        "GR_PROPERTY graphic='g' name='colour' id='0' value='v'\n";
    text += graphLine("Scope", 10, 10, 140, 120, "Oscilloscope", "Osc");
    text += graphLine("Spectrum", 160, 10, 280, 140, "Plain Spectrum", "Spc");
    text += graphLine("Curves", 10, 160, 200, 100, "DataGraph Value", "Crv");
    text += graphLine("Filled", 220, 160, 150, 100, "DataGraph Value", "Crv");
    text += graphLine("Points", 380, 160, 120, 100, "Points", "Pts");
    text += graphLine("Masked", 450, 10, 130, 90, "Oscilloscope", "Osc");
    text += graphLine("Plain", 510, 110, 77, 43, "Oscilloscope", "Osc");
    const char* colours[] = {"b", "e", "v", "l", "w", "e", "l", "v"};
    for (const char* name : kGraphs) {
      if (std::string(name) == "Plain") continue;  // the control's own colours
      for (int slot = 0; slot < 8; ++slot)
        text += "PROPERTY control='" + std::string(name) + "' name='colours' id='" +
                std::to_string(slot) + "' value='" + colours[slot] + "'\n";
    }
    text += "PROPERTY control='Masked' name='graphics' id='1' value='g'\n";
    for (const char* name : kPlots) {
      const std::string plot(name);
      const float x = plot == "Plot" ? 10.0f : 300.0f;
      text += "CONTROL type='MultiDataGraph' name='" + plot + "' bounds='" + std::to_string(x) +
              " 265 280 50' parent='root'\nPARAMETER control='" + plot +
              "' port='RenderData' module='Ana' parameter='Dat'\n";
      for (int slot : {0, 1, 2, 10, 14})
        text += "PROPERTY control='" + plot + "' name='colours' id='" + std::to_string(slot) +
                "' value='" +
                (slot == 10   ? "b"
                 : slot == 14 ? "w"
                              : colours[slot + 2]) +
                "'\n";
    }
    text += "PROPERTY control='MaskedPlot' name='graphics' id='1' value='g'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    graph("Filled")->setProperty("PolygonLine", 0, "1");
    fillBlocks(0);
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
    auto* osc = static_cast<unsigned char*>(provider.valuePointer(scope));
    for (int i = 0; i < 512; ++i)
      osc[i] = static_cast<unsigned char>(127 + 100 * std::sin(0.05 * (i + 7 * t)));
    std::vector<char> spc(8200, 0);
    put(spc, 0, std::int32_t(2048));
    put(spc, 4, 48000.0f);
    for (int k = 0; k < 1024; ++k)
      put(spc, 8 + 4 * std::size_t(k), float(40000.0 / (1.0 + std::abs(k - 40 - 9 * t))));
    provider.setChunk(spectrum, spc.data());
    std::vector<char> crv(160 + 8 * 256, 0);
    put(crv, 0, std::int32_t(2));
    put(crv, 4, std::int32_t(256));
    std::memcpy(crv.data() + 16, "first", 5);
    put(crv, 144, 0.25f);
    put(crv, 148, -1.0f);
    for (int i = 0; i < 512; ++i)
      put(crv, 160 + 4 * std::size_t(i), float(0.5 + 0.4 * std::sin(0.03 * (i + 5 * t))));
    provider.setChunk(curves, crv.data());
    std::vector<char> pts(8 * 300, 0);
    for (int i = 0; i < 300; ++i) {
      const double a = 0.021 * i + 0.2 * t;
      put(pts, 8 * std::size_t(i), float(80 * std::cos(a)));
      put(pts, 8 * std::size_t(i) + 4, float(60 * std::sin(3 * a)));
    }
    provider.setChunk(points, pts.data());
    // Three curves: open, filled, lines from below; a new frame number every second step.
    std::vector<char> dat(4096, 0);
    put(dat, 8, std::uint32_t(3));
    put(dat, 16, std::int64_t(64));
    put(dat, 24, std::int64_t(40));
    put(dat, 60, std::uint8_t(1));
    put(dat, 64, std::int32_t(t / 2));
    const std::int32_t modes[3] = {0, 2, 3};
    for (int c = 0; c < 3; ++c) {
      const std::size_t record = 64 + 40 * std::size_t(c), at = 256 + 1000 * std::size_t(c);
      put(dat, record + 8, std::int64_t(at - record));
      put(dat, record + 20, std::uint32_t(100));
      put(dat, record + 24, std::uint8_t(1));
      put(dat, record + 28, std::int32_t(c));
      put(dat, record + 32, modes[c]);
      for (int i = 0; i < 100; ++i) {
        put(dat, at + 8 * std::size_t(i), float(i) / 99.0f);
        put(dat, at + 8 * std::size_t(i) + 4, float(0.5 + 0.3 * std::sin(0.1 * (i + t) + c)));
      }
    }
    provider.setChunk(render, dat.data());
  }

  void setScale(float scale) {
    screen.resize(std::int32_t(kWidth * scale), std::int32_t(kHeight * scale));
    viewMan->setScale(scale);
    viewMan->redrawAll();
  }
};

}  // namespace live_display_panel
