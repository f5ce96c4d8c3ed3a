// The spline EQ view: its ports and bands, the band responses against SciPy (a Python check of
// the magnitudes this view computes) and the rational tangent against the exact one, the
// natural spline, the mixed curve, "Global Gain", and the drag, wheel and double click with the
// host edits around every value and hostile port values and sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_FastPitch.h"
#include "AM_FontControl.h"
#include "AM_MenuCommand.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_SplineEQ.h"
#include "InputTestSupport.h"
#include "RunCommand.h"
#include "TestPaths.h"

namespace spline_eq_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct SplineIndex {
  std::int32_t frequency[5] = {}, gain[4] = {}, q[4] = {}, global = -1, morph = -1;
};

// A spline EQ "EQ" at the origin (221 x 117 unless told: plot 8, 8, 205, 101) with every band
// port of bands 1 .. 4, band 5's frequency, "Global Gain" and "Snapshot Morph" bound to
// automatable parameters of the module "EQ", drawn once.
struct SplineDesk : SplineIndex, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_SplineEQ* eq = nullptr;

  explicit SplineDesk(const std::string& bounds = "0 0 221 117")
      : EditorBench(
            {.width = 600,
             .height = 400,
             .product = "SplineDesk",
             .module = "EQ",
             .registerTypes = &registerTypes,
             .build = [this](view_test::TestProvider& p, std::int32_t m) {
               for (int b = 0; b < 5; ++b)
                 frequency[b] = p.addParameter(m, ("F" + std::to_string(b + 1)).c_str(),
                                               "Frequency", k_float, -20, 110, 0, k_automatable);
               for (int b = 0; b < 4; ++b) {
                 gain[b] = p.addParameter(m, ("G" + std::to_string(b + 1)).c_str(), "Gain", k_float,
                                          -12, 12, 0, k_automatable);
                 q[b] = p.addParameter(m, ("Q" + std::to_string(b + 1)).c_str(), "Q", k_float, 0,
                                       100, 0, k_automatable);
               }
               global = p.addParameter(m, "GG", "Global Gain", k_float, -12, 12, 0, k_automatable);
               morph = p.addParameter(m, "Mph", "Morph", k_float, 0, 1, 0, k_automatable);
             }}) {
    editRoot->setEditable(false);
    std::string text = "CONTROL type='SplineEQ_View' name='EQ' bounds='" + bounds +
                       "' parent='root'\n"
                       "PARAMETER control='EQ' port='Freq Band 5' module='EQ' parameter='F5'\n"
                       "PARAMETER control='EQ' port='Global Gain' module='EQ' parameter='GG'\n"
                       "PARAMETER control='EQ' port='Snapshot Morph' module='EQ' parameter='Mph'\n";
    for (int b = 1; b <= 4; ++b)
      for (const char* stem : {"Freq", "Gain", "Q"})
        text += std::string("PARAMETER control='EQ' port='") + stem + " Band " + std::to_string(b) +
                "' module='EQ' parameter='" + stem[0] + std::to_string(b) + "'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    eq = dynamic_cast<AM_View_SplineEQ*>(find("EQ"));
    if (eq) eq->setFlags(eq->getFlags() & ~AM_ViewControl::kFlagEditable);
    // The engine's bands are the view's own: 100, 500, 2000, 10000 Hz, gain 0, Q 1.
    const float hz[5] = {100, 500, 2000, 10000, 100};
    for (int b = 0; b < 5; ++b) set(frequency[b], frequencyToNoteFast(hz[b]) - 33);
    for (int b = 0; b < 4; ++b) set(q[b], AM_SplineEq::percentFromQ(1));
    viewInterface.host.clear();
    draw();
  }
  void draw() {
    if (eq) eq->draw(&screen);
  }
  // An engine-side change of a parameter, delivered to the editor.
  void set(std::int32_t index, float v) {
    provider.value(index) = v;
    viewInterface.extern_setParameter(index, &provider.value(index), false);
  }
  AM_Point handle(int band) const { return eq->handles().at(std::size_t(band)); }
  // The host calls since the last look.
  std::vector<std::string> hostCalls() {
    std::vector<std::string> out;
    out.swap(viewInterface.host);
    return out;
  }
};

// The faults in a host-call list: a value outside an edit of its parameter, an edit left open.
std::string editFaults(const std::vector<std::string>& host) {
  std::map<std::string, bool> open;
  std::string faults;
  for (const std::string& call : host) {
    const std::size_t space = call.find(' ');
    const std::string verb = call.substr(0, space);
    std::string id = call.substr(space + 1);
    id = id.substr(0, id.find(' '));
    if (verb == "begin") open[id] = true;
    if (verb == "end") open[id] = false;
    if (verb == "set" && !open[id]) faults += "outside an edit: " + call + "\n";
  }
  for (const auto& [id, isOpen] : open)
    if (isOpen) faults += "left open: " + id + "\n";
  return faults;
}

std::int32_t countOf(const std::vector<std::string>& host, const std::string& prefix) {
  return std::int32_t(std::count_if(host.begin(), host.end(), [&](const std::string& call) {
    return call.rfind(prefix, 0) == 0;
  }));
}

}  // namespace

TEST(SplineEQ, PortValuesReachTheirBandsAndBandsFiveToEightAreOnlyKept) {
  SplineDesk desk;
  ASSERT_NE(desk.eq, nullptr);
  const AM_Rect bounds{0, 0, 221, 117};
  std::unique_ptr<AM_ViewControl> made(desk.viewMan->createControl("SplineEQ_View", &bounds));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made->getName()).rfind("EQ_Spline_View ", 0), 0u) << made->getName();
  // The port table GUI descriptions bind by name.
  ASSERT_EQ(desk.eq->getNumPorts(), 27);
  const std::pair<int, const char*> names[] = {
      {0, "Freq Band 1"},  {7, "Freq Band 8"},     {8, "Gain Band 1"},  {23, "Q Band 8"},
      {24, "Global Gain"}, {25, "Snapshot Morph"}, {26, "Morph Gain 1"}};
  for (const auto& [port, name] : names)
    EXPECT_STREQ(desk.eq->getPortDescription(port)->name, name) << port;

  struct Case {
    const char* what;
    int band;
    std::int32_t parameter;
    float value;
    float SplineEqBand::*field;
    float expected, tolerance;
  };
  const Case cases[] = {
      {"frequency 0", 0, desk.frequency[0], 0, &SplineEqBand::frequency, 55, 1e-5f},
      {"frequency 12", 1, desk.frequency[1], 12, &SplineEqBand::frequency, 110, 0},
      {"frequency 36", 2, desk.frequency[2], 36, &SplineEqBand::frequency, 440, 0},
      {"gain", 3, desk.gain[3], -7.5f, &SplineEqBand::gain, -7.5f, 0},
      {"Q 0", 0, desk.q[0], 0, &SplineEqBand::q, 0.1f, 1e-6f},
      {"Q 50", 1, desk.q[1], 50, &SplineEqBand::q, 4, 1e-5f},
      {"Q 100", 2, desk.q[2], 100, &SplineEqBand::q, 12, 1e-5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.set(c.parameter, c.value);
    EXPECT_NEAR(desk.eq->band(c.band).*c.field, c.expected, c.tolerance);
  }
  EXPECT_EQ(desk.eq->band(2).frequencyValue, 36.0f);

  // Band 5's frequency is kept by the base and moves no band; the morph value is kept.
  SplineEqBand before[4];
  for (int b = 0; b < 4; ++b) before[b] = desk.eq->band(b);
  desk.set(desk.frequency[4], 60);
  EXPECT_EQ(desk.eq->getValue(4), 60.0f);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(desk.eq->band(b).frequency, before[b].frequency) << b;
    EXPECT_EQ(desk.eq->band(b).gain, before[b].gain) << b;
    EXPECT_EQ(desk.eq->band(b).q, before[b].q) << b;
  }
  desk.set(desk.morph, 0.25f);
  EXPECT_EQ(desk.eq->morphValue(), 0.25f);
}

TEST(SplineEQ, EveryBandTypesMagnitudesMatchScipyAndTheCurveStartsAndEndsOnThem) {
  SplineDesk desk;
  const AM_Rect plot = desk.eq->plotRect();
  const std::filesystem::path samples =
      std::filesystem::temp_directory_path() / ("trx-spline-eq-" + std::to_string(::getpid()));
  std::ofstream out(samples);
  const SplineEqBand bands[] = {
      {SplineEqBand::kBell, 30, 0, 12, 0.1f},       {SplineEqBand::kBell, 1000, 0, -7.5f, 4},
      {SplineEqBand::kBell, 15000, 0, 6, 12},       {SplineEqBand::kBell, 20000, 0, -12, 1},
      {SplineEqBand::kLowShelf, 20, 0, 12, 0.1f},   {SplineEqBand::kLowShelf, 300, 0, -9, 6},
      {SplineEqBand::kLowShelf, 5000, 0, 4, 12},    {SplineEqBand::kHighShelf, 60, 0, -12, 12},
      {SplineEqBand::kHighShelf, 2500, 0, 7, 0.5f}, {SplineEqBand::kHighShelf, 19000, 0, 12, 3},
  };
  for (const SplineEqBand& band : bands) {
    // The 202 positions: the band's own column, the right edge and 200 even steps.
    std::vector<float> xs = {desk.eq->xOfFrequency(band.frequency), plot.width};
    for (int i = 0; i < 200; ++i) xs.push_back(float(i) * plot.width / 200.0f);
    std::sort(xs.begin(), xs.end());
    const SplineEqBiquad filter = AM_SplineEq::bandFilter(band);
    std::vector<float> decibels;
    for (float x : xs) {
      const double omega = 2.0 * std::numbers::pi * desk.eq->frequencyOfX(x) / 48000.0;
      decibels.push_back(float(20.0 * std::log10(AM_SplineEq::magnitude(filter, omega))));
      char line[160];
      std::snprintf(line, sizeof line, "%d %.9g %.9g %.9g %.17g %.9g\n", band.type,
                    double(band.frequency), double(band.gain), double(band.q), omega,
                    double(decibels.back()));
      out << line;
    }
    std::vector<AM_Point> curve;
    AM_Point handle{};
    desk.eq->computeBandCurve(curve, handle, band);
    ASSERT_GE(curve.size(), 3u);
    EXPECT_NEAR(curve.front().y, desk.eq->yOfGain(decibels.front()), 1e-3f) << band.frequency;
    EXPECT_NEAR(curve.back().y, desk.eq->yOfGain(decibels.back()), 1e-3f) << band.frequency;
  }
  out.close();
  const auto script =
      std::filesystem::path(trx_test::testPath("TRX_CURVES_TEST_FOLDER")) / "spline_eq_freqz.py";
  const auto result =
      trx_test::runCommand({trx_test::python(), script.string(), samples.string(), "0.01"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::filesystem::remove(samples);
}

TEST(SplineEQ, TheRationalTangentStaysWithinAMillionthOfTheTangent) {
  double worst = 0;
  for (double f = 20; f <= 20000; f *= 1.001) {
    const double c = std::numbers::pi * f / 48000.0;
    worst = std::max(worst, std::fabs(AM_SplineEq::rationalTan(c) / std::tan(c) - 1.0));
  }
  EXPECT_LT(worst, 1e-6);
}

TEST(SplineEQ, TheNaturalSplineGivesOnePointPerColumnThroughItsKnots) {
  struct Case {
    const char* what;
    std::vector<AM_Point> knots;
    std::vector<AM_Point> expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a line stays a line",
       {{0, 1}, {1.5f, 2.5f}, {3, 4}},
       {{0, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      // Second derivative -3 at the middle knot, 0 at the ends.
      {"a bend", {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {0, 0}, {1, 1}, {2, 0}}},
      {"columns from trunc of the first x",
       {{0.5f, 1}, {1, 1}, {2.5f, 1}},
       {{0.5f, 1}, {0, 1}, {1, 1}, {2, 1}, {2.5f, 1}}},
      // A column on a repeated knot takes the knot's value, not the empty interval's 0.
      {"a repeated first knot",
       {{0, 5}, {0, 5}, {2, 5}, {4, 5}},
       {{0, 5}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
      {"two knots", {{0, 0}, {3, 3}}, {}},
      {"a last x that is no number", {{0, 0}, {1, 1}, {nan, 2}}, {}},
  };
  AM_SplineEq::SplineScratch scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AM_Point> out;
    AM_SplineEq::naturalSpline(c.knots, out, scratch);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].x, c.expected[i].x) << i;
      EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-5f) << i;
    }
  }
  // Half-way along the bend: 0.5 + (0.125 - 0.5) (-3) / 6.
  std::vector<AM_Point> out;
  AM_SplineEq::naturalSpline({{-0.5f, 0}, {0.5f, 1}, {1.5f, 0}}, out, scratch);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(out[1].y, 0.6875f, 1e-6f);  // column 0, half-way to the middle knot
}

TEST(SplineEQ, FlatBandsLieOnTheCentreLineAndTheMixedCurveAddsEveryColumn) {
  SplineDesk desk;
  const AM_Rect plot = desk.eq->plotRect();
  const float half = plot.height / 2;
  for (int b = 0; b < 4; ++b) {
    ASSERT_EQ(desk.eq->bandCurve(b).size(), std::size_t(std::ceil(plot.width)) + 2) << b;
    for (const AM_Point& p : desk.eq->bandCurve(b)) ASSERT_NEAR(p.y, half, 1e-3f) << b;
  }
  ASSERT_EQ(desk.eq->mixedCurve().size(), std::size_t(std::ceil(plot.width)));
  for (const AM_Point& p : desk.eq->mixedCurve()) ASSERT_NEAR(p.y, half, 1e-3f);

  // The 500 Hz bell raised by 12 dB: its peak touches the top at its column, and the mixed
  // curve is that curve column for column; with the low shelf at -6 dB too, their sum.
  desk.set(desk.gain[1], 12);
  desk.draw();
  const std::vector<AM_Point>& bell = desk.eq->bandCurve(1);
  const float peakX = desk.eq->xOfFrequency(500);
  const AM_Point peak = bell[std::size_t(std::lround(peakX)) + 1];
  EXPECT_NEAR(peak.y, 0.0f, 0.3f);
  EXPECT_NEAR(desk.handle(1).y, plot.y, 1e-4f);
  const std::vector<AM_Point>& mixed = desk.eq->mixedCurve();
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    ASSERT_EQ(mixed[i].x, float(i));
    ASSERT_EQ(bell[i + 1].x, float(i));
    ASSERT_NEAR(mixed[i].y, bell[i + 1].y, 1e-3f) << i;
  }
  desk.set(desk.gain[0], -6);
  desk.draw();
  const std::vector<AM_Point>& shelf = desk.eq->bandCurve(0);
  for (std::size_t i = 0; i < mixed.size(); ++i)
    ASSERT_NEAR(mixed[i].y, half - (half - bell[i + 1].y) - (half - shelf[i + 1].y), 1e-3f) << i;
}

// A view whose third band's curve ends early (a class with curves of its own): the mixed curve
// stops with it instead of reading past its end.
class ShortThirdBand : public AM_View_SplineEQ {
 public:
  using AM_View_SplineEQ::AM_View_SplineEQ;
  void computeBandCurve(std::vector<AM_Point>& out, AM_Point& handle,
                        const SplineEqBand& band) override {
    AM_View_SplineEQ::computeBandCurve(out, handle, band);
    if (band.index == 2) out.resize(std::min<std::size_t>(out.size(), 50));
  }
};

TEST(SplineEQ, TheMixedCurveReadsOnlyTheColumnsEveryBandCurveHas) {
  SplineDesk desk;
  ShortThirdBand view(desk.viewMan.get(), AM_Rect{0, 0, 221, 117});
  view.draw(&desk.screen);
  EXPECT_EQ(view.bandCurve(2).size(), 50u);
  EXPECT_EQ(view.mixedCurve().size(), 49u);
}

TEST(SplineEQ, GlobalGainMovesEveryCurveAndHandleByHalfTheHeight) {
  SplineDesk desk;
  desk.set(desk.gain[2], 5);
  desk.draw();
  const AM_Rect plot = desk.eq->plotRect();
  const std::vector<AM_Point> handles = desk.eq->handles();
  for (const float global : {12.0f, -12.0f, 6.0f}) {
    SCOPED_TRACE(global);
    desk.set(desk.global, global);
    desk.draw();
    const float shift = -global / 24.0f * plot.height;
    EXPECT_NEAR(desk.eq->globalOffset(), shift, 1e-4f);
    for (int b = 0; b < 4; ++b) {
      EXPECT_NEAR(desk.handle(b).y, handles[std::size_t(b)].y + shift, 1e-4f) << b;
      EXPECT_EQ(desk.handle(b).x, handles[std::size_t(b)].x) << b;
    }
  }
  EXPECT_NEAR(desk.eq->globalOffset() * 2, -plot.height / 2, 1e-4f);  // 6 dB: a quarter
}

TEST(SplineEQ, ADragWritesFrequencyAndGainInsideHostEditsEvenWhenTheWindowCloses) {
  SplineDesk desk;
  const AM_Rect plot = desk.eq->plotRect();
  const AM_Point start = desk.handle(2);  // the 2000 Hz bell
  const float frequencyBefore = desk.value(desk.frequency[2]);
  // The axis runs from 2^L(20) to 2^L(20000), L the fast logarithm.
  const double low = std::log2(desk.eq->frequencyOfX(0)),
               high = std::log2(desk.eq->frequencyOfX(plot.width));
  const float x440 = float((std::log2(440.0) - low) / (high - low) * plot.width);
  desk.hostCalls();
  ASSERT_TRUE(desk.viewMan->handleMouseDown(start, 0));
  // Window events come in whole pixels; 440 Hz lies between two, so the control hears it.
  desk.eq->handleMouseDrag({plot.x + x440, plot.y + desk.eq->yOfGain(6)}, 0);
  EXPECT_EQ(desk.value(desk.frequency[2]), 36.0f);
  EXPECT_EQ(desk.value(desk.gain[2]), 6.0f);
  EXPECT_NEAR(desk.eq->band(2).frequency, 440.0f, 0.01f);
  // The rounded echo of the drag's values does not move the band.
  EXPECT_NEAR(desk.eq->band(2).gain, 6.0f, 1e-4f);
  desk.draw();
  // Above the plot and past its right edge: +12 dB at about 19866 Hz; the left edge 19.87 Hz.
  desk.viewMan->handleMouseDrag({plot.x + plot.width + 50, plot.y - 40});
  EXPECT_EQ(desk.eq->band(2).gain, 12.0f);
  EXPECT_NEAR(desk.eq->band(2).frequency, 19866.0f, 2.0f);
  desk.viewMan->handleMouseDrag({plot.x - 30, plot.y + plot.height + 30});
  EXPECT_EQ(desk.eq->band(2).gain, -12.0f);
  EXPECT_NEAR(desk.eq->band(2).frequency, 19.87f, 0.01f);
  // The window closes mid-drag: the edits end, the drag is over, one undo step.
  desk.viewMan->endPointerGestures();
  EXPECT_FALSE(desk.eq->dragging());
  const std::vector<std::string> host = desk.hostCalls();
  EXPECT_EQ(editFaults(host), "") << ::testing::PrintToString(host);
  EXPECT_EQ(countOf(host, "set " + std::to_string(desk.frequency[2]) + " "), 3);
  EXPECT_EQ(countOf(host, "set " + std::to_string(desk.gain[2]) + " "), 3);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.gain[2]), 0.0f);
  EXPECT_EQ(desk.value(desk.frequency[2]), frequencyBefore);
  desk.hostCalls();
  // A press beside every handle takes nothing.
  EXPECT_FALSE(desk.viewMan->handleMouseDown({start.x + 9, start.y}, 0));
  desk.viewMan->handleMouseUp({start.x + 9, start.y});
  EXPECT_EQ(desk.hostCalls(), std::vector<std::string>{});
}

TEST(SplineEQ, ValuesArrivingWhileAHandleIsDraggedOrHoveredAreDropped) {
  SplineDesk desk;
  const AM_Point h = desk.handle(1);
  desk.viewMan->handleMouseDown(h, 0);
  desk.set(desk.gain[1], 5);
  EXPECT_EQ(desk.eq->band(1).gain, 0.0f);
  desk.viewMan->handleMouseUp(h);
  desk.set(desk.gain[1], 4);
  EXPECT_EQ(desk.eq->band(1).gain, 4.0f);
  desk.draw();
  desk.viewMan->handleMouseMove(desk.handle(1));
  ASSERT_TRUE(desk.eq->hovering());
  desk.set(desk.q[1], 100);
  EXPECT_EQ(desk.eq->band(1).q, 1.0f);
  // Away from every handle the next value is applied, and no band is drawn hovered.
  desk.viewMan->handleMouseMove({desk.handle(1).x, desk.handle(1).y + 30});
  EXPECT_FALSE(desk.eq->hovering());
  EXPECT_EQ(desk.eq->hoverBand(), -1);
  desk.set(desk.q[1], 100);
  EXPECT_NEAR(desk.eq->band(1).q, 12.0f, 1e-5f);
}

TEST(SplineEQ, TheWheelOverAHoveredHandleStepsItsQInsideOneEdit) {
  SplineDesk desk;
  const AM_Point h = desk.handle(3);
  // Not over a handle: nothing is sent.
  desk.viewMan->handleMouseMove({h.x, h.y + 20});
  desk.viewMan->handleScrollWheel({h.x, h.y + 20}, 1, 0);
  EXPECT_EQ(countOf(desk.hostCalls(), "set"), 0);
  desk.viewMan->handleMouseMove(h);
  ASSERT_EQ(desk.eq->hoverBand(), 3);
  const float start = AM_SplineEq::percentFromQ(1.0f);
  desk.viewMan->handleScrollWheel(h, 1, 0);
  desk.viewMan->handleScrollWheel(h, 1, 0);
  EXPECT_NEAR(desk.eq->band(3).qPercent, start + 2, 1e-4f);
  EXPECT_NEAR(desk.value(desk.q[3]), start + 2, 0.006f);
  EXPECT_NEAR(desk.eq->band(3).q, AM_SplineEq::qFromPercent(start + 2), 1e-6f);
  for (int i = 0; i < 120; ++i) desk.viewMan->handleScrollWheel(h, 1, 0);
  EXPECT_EQ(desk.eq->band(3).qPercent, 100.0f);
  EXPECT_NEAR(desk.eq->band(3).q, 12.0f, 1e-5f);
  // The pointer leaves: the band stays the last hovered one but is no longer under it, so a
  // wheel notch the view still gets changes nothing.
  desk.eq->mouseExited();
  EXPECT_EQ(desk.eq->hoverBand(), 3);
  EXPECT_FALSE(desk.eq->hovering());
  desk.eq->mouseWheel(-1, 0);
  EXPECT_EQ(desk.eq->band(3).qPercent, 100.0f);
  desk.viewMan->endPointerGestures();
  const std::vector<std::string> host = desk.hostCalls();
  EXPECT_EQ(editFaults(host), "") << ::testing::PrintToString(host);
  EXPECT_EQ(countOf(host, "begin " + std::to_string(desk.q[3])), 1);
}

TEST(SplineEQ, ADoubleClickOnAHandleResetsItsGainInAnUndoStepOfItsOwn) {
  SplineDesk desk;
  desk.set(desk.gain[0], 6);
  desk.set(desk.gain[1], 3);
  desk.draw();
  desk.hostCalls();
  desk.viewMan->handleMouseDoubleClick(desk.handle(0), 0);
  EXPECT_EQ(desk.eq->band(0).gain, 0.0f);
  EXPECT_EQ(desk.value(desk.gain[0]), 0.0f);
  EXPECT_EQ(desk.eq->band(1).gain, 3.0f);
  const std::vector<std::string> host = desk.hostCalls();
  EXPECT_EQ(countOf(host, "set " + std::to_string(desk.gain[0]) + " 0"), 1);
  EXPECT_EQ(editFaults(host), "") << ::testing::PrintToString(host);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.gain[0]), 6.0f);
}

TEST(SplineEQ, MenuCommandsOfItsOwnAndOfParametersAreTakenWithoutActionFontsApply) {
  SplineDesk desk;
  const auto item = [](std::uint32_t value) {
    AM_ViewMenuItem out;
    out.value = std::int32_t(value);
    return out;
  };
  const AM_ViewMenuItem size10 = item(AM_FontControl::kSizeCommand + 4);  // "10px"
  const AM_ViewMenuItem own = item(AM_MenuCommand::own(1));
  const AM_ViewMenuItem learn = item(AM_MenuCommand::encode(AM_MenuCommand::kMidiLearn, 0));
  const float size = desk.eq->getFontSize();
  const std::int32_t design = AM_ViewMenuItem::kDesignOwnerTag;
  EXPECT_TRUE(desk.eq->performEditMenuCommand({0, 0}, design, 0, &size10));  // nothing chosen
  EXPECT_TRUE(desk.eq->performEditMenuCommand({0, 0}, 0, 1, &learn));
  EXPECT_TRUE(desk.eq->performEditMenuCommand({0, 0}, design, 1, &own));
  EXPECT_EQ(desk.eq->getFontSize(), size);
  EXPECT_TRUE(desk.eq->performEditMenuCommand({0, 0}, design, 1, &size10));
  EXPECT_EQ(desk.eq->getFontSize(), 10.0f);
  EXPECT_EQ(desk.hostCalls(), std::vector<std::string>{});
}

TEST(SplineEQ, HostileValuesAndSizesDrawWithinTheirLimits) {
  {
    SplineDesk desk;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int b = 0; b < 4; ++b) {
      desk.set(desk.frequency[b], b % 2 ? 1e30f : nan);
      desk.set(desk.gain[b], b % 2 ? -inf : 1e9f);
      desk.set(desk.q[b], nan);
    }
    desk.set(desk.global, nan);
    desk.draw();
    const AM_Rect plot = desk.eq->plotRect();
    for (int b = 0; b < 4; ++b) {
      for (const AM_Point& p : desk.eq->bandCurve(b))
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << b;
      EXPECT_GE(desk.handle(b).y, plot.y) << b;
      EXPECT_LE(desk.handle(b).y, plot.y + plot.height) << b;
    }
  }
  {
    // Ten million pixels wide: the curves stop at the column limit.
    SplineDesk desk("0 0 10000000 117");
    EXPECT_EQ(desk.eq->bandCurve(0).size(), std::size_t(AM_SplineEq::kMaxColumns) + 2);
    // Narrower than its margins: nothing to draw, nothing to hit.
    SplineDesk narrow("0 0 10 117");
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(narrow.eq->bandCurve(b).empty()) << b;
    EXPECT_TRUE(narrow.eq->mixedCurve().empty());
  }
}

}  // namespace
}  // namespace spline_eq_test_cpp
