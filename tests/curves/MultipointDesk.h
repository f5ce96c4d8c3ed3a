#pragma once
// Test support for the multi-point wave editor and its order strip: a bench with the editor's
// four parameters and the editor "P" bound to them, with a new set of curves in the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MultipointWaves.h"
#include "AM_StandardControls.h"
#include "AM_View_Multipoint.h"
#include "InputTestSupport.h"

namespace multipoint_test {

namespace W = AM_MultipointWaves;

constexpr std::uint32_t kCurveType = 0x204, kTableType = 0x404;
constexpr std::uint32_t kShift = 1, kContext = 2, kCtrl = 4, kAlt = 8;

inline void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

inline MultipointCurves fresh() {
  MultipointCurves c;
  W::initialise(c);
  return c;
}

inline std::vector<float> render(const MultipointCurves& c, std::int32_t wave) {
  std::vector<float> out(W::kRenderSize);
  W::renderCurve(c, wave, true, out.data());
  return out;
}

struct DeskParams {
  float curveBytes = 8196, tableBytes = 8192;
  float selectMin = 0;
};

// A 210 x 110 editor "P" at the origin bound to module "Osc1": its curve area is (5, 5, 200, 100),
// so point (X, Y) sits at (5 + 200 X, 55 + 50 Y).
// Filled by the bench's builder, so initialised before the bench.
struct DeskIndex {
  std::int32_t curve = -1, table = -1, select = -1, mode = -1;
};

struct Desk : DeskIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_Multipoint* p = nullptr;

  explicit Desk(DeskParams d = {}, const char* extra = "")
      : EditorBench({.product = "WaveDesk",
                     .module = "Osc1",
                     .registerTypes = &registerTypes,
                     .build = [this, d](view_test::TestProvider& provider, std::int32_t m) {
                       curve = provider.addParameter(m, "Crv", "Curve", kCurveType, 0, d.curveBytes,
                                                     0, k_notifyModule);
                       table = provider.addParameter(m, "Tbl", "Tables", kTableType, 0,
                                                     d.tableBytes, 0, k_notifyModule);
                       select = provider.addParameter(m, "Sel", "Select", k_float, d.selectMin,
                                                      d.selectMin + 15, d.selectMin);
                       mode = provider.addParameter(m, "Mode", "Mode", k_int, 0, 4, 0);
                     }}) {
    editRoot->setEditable(false);
    const std::string text =
        std::string(
            "CONTROL type='MultiPoint' name='P' bounds='0 0 210 110' parent='root'\n"
            "PARAMETER control='P' port='Curve' module='Osc1' parameter='Crv'\n"
            "PARAMETER control='P' port='Wavetables' module='Osc1' parameter='Tbl'\n"
            "PARAMETER control='P' port='Select' module='Osc1' parameter='Sel'\n"
            "PARAMETER control='P' port='Mode' module='Osc1' parameter='Mode'\n") +
        extra;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    p = dynamic_cast<AM_View_Multipoint*>(find("P"));
    if (p) p->setFlags(p->getFlags() & ~AM_ViewControl::kFlagEditable);
    AM_View_Multipoint::resetSharedState();
    // The engine holds a new set (its parameter starts zeroed here).
    const MultipointCurves c = fresh();
    std::vector<char> bytes(std::size_t(d.curveBytes), 0);
    std::memcpy(bytes.data(), &c, std::min(bytes.size(), sizeof c));
    loadBytes(curve, bytes);
  }
  void loadBytes(std::int32_t index, const std::vector<char>& bytes) {
    provider.setChunk(index, bytes.data());
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  void setNumber(std::int32_t index, float v) {
    provider.setParameterValue(index, v, false);
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  MultipointCurves sentCurves() {
    MultipointCurves c;
    std::memcpy(&c, provider.valuePointer(curve), sizeof c);
    return c;
  }
  MultipointTables sentTables() {
    MultipointTables t;
    std::memcpy(&t, provider.valuePointer(table), sizeof t);
    return t;
  }
  std::uint32_t sends(std::int32_t index) const {
    std::uint32_t n = 0;
    for (const auto& s : viewInterface.sent) n += s.first == index;
    return n;
  }
  static AM_Point at(float x, float y) { return {5.0f + 200.0f * x, 55.0f + 50.0f * y}; }
  // The centre of sample i for a drag (the drag maps 128 samples over the width).
  static float sampleX(int i) { return 5.0f + (float(i) + 0.5f) * 200.0f / 128.0f; }
  static float valueY(float v) { return 55.0f - 50.0f * v; }
  void press(AM_Point a, std::uint32_t m = 0) { viewMan->handleMouseDown(a, m); }
  void drag(AM_Point a) { viewMan->handleMouseDrag(a); }
  void release(AM_Point a) { viewMan->handleMouseUp(a); }
  // The texts of the menu a context click there shows.
  std::vector<std::string> menuAt(AM_Point a) {
    viewMan->menuChoices.clear();
    const std::size_t before = viewMan->shownMenus.size();
    press(a, kContext);
    release(a);
    std::vector<std::string> texts;
    if (viewMan->shownMenus.size() == before) return texts;
    for (const auto& item : viewMan->shownMenus.back()) texts.emplace_back(item.text);
    return texts;
  }
  bool offers(AM_Point a, const std::string& text) {
    const auto texts = menuAt(a);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  void choose(AM_Point a, const std::string& text) {
    press(a, kContext);
    release(a);
    const std::int32_t index = viewMan->itemIndex(text);
    ASSERT_NE(index, 0) << text << " is not in the menu";
    viewMan->menuChoices.push_back(index);
    press(a, kContext);
    release(a);
  }
  // Points where no point lies, for menus of empty space.
  static AM_Point empty() { return {150, 100}; }
};

}  // namespace multipoint_test
