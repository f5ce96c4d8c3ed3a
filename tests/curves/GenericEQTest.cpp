// The generic EQ view: its ports, names and look properties; layouts from the "EQ Mode"
// parameter's value texts (rounding, repeated ids, the fallback, a mode heard before the first
// draw, the menu's values); the drags at scale 1 and 2 with their host edits and undo steps,
// also when the window closes mid-drag; the double click; "Copy", "Paste" and "Clear"; and what
// the drawing shows with and without the "Value" colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_GenericEQ.h"
#include "ContextMenuChoice.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "PointerDesk.h"

namespace generic_eq_test_cpp {
namespace {

namespace {

using EQ = AM_View_GenericEQ_View;

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

const std::vector<std::string> kModeNames = {"4 Peaks",     "LS-Peak-Peak-HS", "LS-P-P-P-P-HS",
                                             "LP-BP-BP-HP", "4 Bandpasses",    "Bogus"};

struct EQParams {
  float width = 221, height = 117;
  bool bindMode = true;
  float modeDefault = 4;  // "LP-BP-BP-HP" (the mode parameter runs 1 .. 6)
  bool second = false;    // a second view "B" bound to nothing
  std::string colours{};  // PROPERTY lines of "E"'s colour slots
};

// Filled by the bench's builder, so a base declared before the bench.
struct EQIndex {
  std::int32_t freq = -1, gain = -1, q = -1, out = -1, mode = -1, gainMeter = -1;
};

// Module "EQ": frequencies F1..F7 (F8 stays unbound), gains G1..G8 (-24..24, default 0), Q1..Q8
// (default 50), "Out" (-36..36), a meter of band 1's gain and the mode parameter (1..6, named),
// every one automatable. The view "E" sits at the origin with the given size.
struct EQDesk : EQIndex, curves_test::PointerDesk {
  EQ* e = nullptr;
  EQ* b = nullptr;

  explicit EQDesk(const EQParams& p = {})
      : PointerDesk(
            {.width = 700,
             .height = 300,
             .product = "EQDesk",
             .module = "EQ",
             .registerTypes = &registerTypes,
             .build = [this, p](view_test::TestProvider& provider, std::int32_t m) {
               const std::uint32_t a = k_automatable;
               for (int i = 1; i <= 8; ++i) {
                 const std::string n = std::to_string(i);
                 const std::int32_t f =
                     provider.addParameter(m, ("F" + n).c_str(), ("Freq " + n).c_str(), k_float, 0,
                                           100, 10.0f * float(i), a);
                 if (i == 1) freq = f;
               }
               for (int i = 1; i <= 8; ++i) {
                 const std::string n = std::to_string(i);
                 const std::int32_t g = provider.addParameter(
                     m, ("G" + n).c_str(), ("Gain " + n).c_str(), k_float, -24, 24, 0, a);
                 if (i == 1) gain = g;
               }
               for (int i = 1; i <= 8; ++i) {
                 const std::string n = std::to_string(i);
                 const std::int32_t r = provider.addParameter(
                     m, ("Q" + n).c_str(), ("Q " + n).c_str(), k_float, 0, 100, 50, a);
                 if (i == 1) q = r;
               }
               out = provider.addParameter(m, "Out", "Output", k_float, -36, 36, 0, a);
               gainMeter = provider.addParameter(m, "G1m", "Gain 1 Meter", k_meter, -24, 24, 0);
               mode = provider.addParameter(m, "Mode", "EQ Mode", k_int, 1, 6, p.modeDefault, a);
               provider.setValueNames(mode, kModeNames);
             }}) {
    editRoot->setEditable(false);
    std::string text = "CONTROL type='GenericEQ_View' name='E' bounds='0 0 " +
                       std::to_string(int(p.width)) + " " + std::to_string(int(p.height)) +
                       "' parent='root'\n";
    for (int i = 1; i <= 8; ++i) {
      const std::string n = std::to_string(i);
      if (i < 8)
        text +=
            "PARAMETER control='E' port='Freq band" + n + "' module='EQ' parameter='F" + n + "'\n";
      text +=
          "PARAMETER control='E' port='Gain band" + n + "' module='EQ' parameter='G" + n + "'\n";
      text += "PARAMETER control='E' port='Q band" + n + "' module='EQ' parameter='Q" + n + "'\n";
    }
    text += "PARAMETER control='E' port='Output Gain' module='EQ' parameter='Out'\n";
    text += "PARAMETER control='E' port='Gain band1 M' module='EQ' parameter='G1m'\n";
    if (p.bindMode) text += "PARAMETER control='E' port='EQ Mode' module='EQ' parameter='Mode'\n";
    if (p.second)
      text += "CONTROL type='GenericEQ_View' name='B' bounds='450 0 221 117' parent='root'\n";
    text += p.colours;
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    e = dynamic_cast<EQ*>(find("E"));
    b = dynamic_cast<EQ*>(find("B"));
    for (EQ* c : {e, b})
      if (c) c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The engine changes a value: the editor hears it.
  void engineSets(std::int32_t index, float value) {
    provider.setParameterValue(index, value, false);
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  void choose(AM_Point p, const std::string& text) {
    curves_test::chooseFromContextMenu(*viewMan, p, text);
  }
  // The pixels of the view where one channel (0 blue, 1 green, 2 red) stands out.
  std::int32_t pixelsOf(std::int32_t channel) {
    std::int32_t n = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(screen.buffer());
    for (std::int32_t y = 0; y < 117; ++y)
      for (std::int32_t x = 0; x < 221; ++x) {
        const std::uint8_t* px = bytes + (std::size_t(y) * std::size_t(screen.stride()) + x) * 4;
        n += px[channel] > 100 && px[(channel + 1) % 3] < 40 && px[(channel + 2) % 3] < 40;
      }
    return n;
  }
};

}  // namespace

TEST(GenericEQ, ItsPortsNamesAndPropertiesAreThoseOfTheDescriptions) {
  EQDesk desk;
  EQ& e = *desk.e;
  ASSERT_EQ(e.getNumPorts(), 51);
  struct Port {
    std::int32_t index;
    const char* name;
    std::uint32_t type;
  } ports[] = {{0, "Freq band1", k_float},     {7, "Freq band8", k_float},
               {8, "Gain band1", k_float},     {23, "Q band8", k_float},
               {24, "Output Gain", k_float},   {25, "Freq band1 M", k_meter},
               {40, "Gain band8 M", k_meter},  {48, "Q band8 M", k_meter},
               {49, "Output Gain M", k_meter}, {50, "EQ Mode", k_int}};
  for (const Port& p : ports) {
    SCOPED_TRACE(p.name);
    EXPECT_STREQ(e.getPortDescription(p.index)->name, p.name);
    ASSERT_NE(e.getPortByName(p.name), nullptr);
    EXPECT_EQ(e.getPortByName(p.name)->description->index, p.index);
    EXPECT_TRUE(e.getPortDescription(p.index)->accepts(p.type));
  }
  EXPECT_EQ(std::string(e.getName()), "E");
  const AM_Rect bounds{0, 0, 221, 117};
  std::unique_ptr<AM_ViewControl> made(desk.viewMan->createControl("GenericEQ_View", &bounds));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::string(made->getName()).rfind("EQ_Generic_View ", 0), 0u) << made->getName();
  // A new control: band 1 at 0, band n + 1 at 100 / n, everything else 0; the fallback layout.
  auto* fresh = static_cast<EQ*>(made.get());
  const float frequencies[8] = {0, 100, 50, 100.0f / 3, 25, 20, 100.0f / 6, 100.0f / 7};
  for (std::int32_t k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(fresh->storedValue(k), frequencies[k]) << k;
    EXPECT_EQ(fresh->storedValue(8 + k), 0.0f);
    EXPECT_EQ(fresh->storedValue(16 + k), 0.0f);
  }
  EXPECT_EQ(fresh->bandCount(), 6);
  const std::int32_t fallback[6] = {kEQLowShelf, kEQPeak, kEQPeak, kEQPeak, kEQPeak, kEQHighShelf};
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(fresh->bandType(k), fallback[k]) << k;
  // The font part's four look properties, then the eight of the EQ with their ranges.
  ASSERT_EQ(fresh->propertyCount(), AM_View_FontControl::kFontPropertyCount + 8);
  struct Property {
    const char* name;
    float minimum, maximum, defaultValue;
  } properties[] = {{"MeterLineWidth", 0.01f, 10, 0.1f},
                    {"NeutralLineWidth", 0.01f, 10, 0.1f},
                    {"HandleSize", 5, 20, 10},
                    {"BandOutlineWidth", 0.01f, 10, 0.1f},
                    {"HandleInactiveAlpha", 0, 1, 0.5f},
                    {"BandOutlineAlpha", 0, 1, 0.5f},
                    {"HandleHighlightAlpha", 0, 0.3f, 0.1f},
                    {"BandOutlineCompleteEQ", 0, 1, 0}};
  for (std::int32_t i = 0; i < 8; ++i) {
    const AM_View_Property* p = fresh->propertyAt(AM_View_FontControl::kFontPropertyCount + i);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, properties[i].name);
    EXPECT_FLOAT_EQ(p->minimum, properties[i].minimum) << p->name;
    EXPECT_FLOAT_EQ(p->maximum, properties[i].maximum) << p->name;
    EXPECT_FLOAT_EQ(p->defaultValue, properties[i].defaultValue) << p->name;
  }
}

TEST(GenericEQ, TheLayoutFollowsTheModeParameterFromTheFirstDraw) {
  trx_test::LogCapture log;
  EQDesk desk;
  EQ& e = *desk.e;
  // Before the first draw the fallback layout holds, whatever the mode parameter says.
  EXPECT_FALSE(e.configurationsLoaded());
  EXPECT_EQ(e.bandCount(), 6);
  desk.viewMan->redrawAll();
  ASSERT_TRUE(e.configurationsLoaded());
  EXPECT_TRUE(log.contains("Error: no configuration found for mode: Bogus.")) << log.text();
  EXPECT_TRUE(log.contains("adding configuration for id 4, LP-BP-BP-HP")) << log.text();
  struct Case {
    float value;
    std::int32_t mode, bands, first, last;
  } cases[] = {
      {4, 4, 4, kEQLowPass, kEQHighPass},       // the default: "LP-BP-BP-HP"
      {2.5f, 3, 6, kEQLowShelf, kEQHighShelf},  // floor(2.5 + 0.5)
      {1, 1, 4, kEQPeak, kEQPeak},
      {-0.5f, 0, 6, kEQLowShelf, kEQHighShelf},  // no configuration: the fallback
      {6, 6, 6, kEQLowShelf, kEQHighShelf},      // "Bogus" made none
      {5, 5, 4, kEQBandPass, kEQBandPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.value != 4) desk.engineSets(desk.mode, c.value);
    EXPECT_EQ(e.eqMode(), c.mode);
    EXPECT_EQ(e.bandCount(), c.bands);
    EXPECT_EQ(e.bandType(0), c.first);
    EXPECT_EQ(e.bandType(c.bands - 1), c.last);
  }
  // Two configurations with one id: the later one wins.
  e.addFilterConfigurationForName(9, "4 Peaks");
  e.addFilterConfigurationForName(9, "LP-BP-BP-HP");
  e.setEQMode(9);
  EXPECT_EQ(e.bandType(0), kEQLowPass);
  EXPECT_EQ(e.bandCount(), 4);
}

TEST(GenericEQ, AModeHeardBeforeTheFirstDrawTakesEffectThen) {
  {
    // The editor opens on a preset whose mode is not the default: the view hears the value
    // before it can load its configurations, and must not forget it.
    EQDesk desk;
    desk.engineSets(desk.mode, 1);
    desk.viewMan->redrawAll();
    EXPECT_EQ(desk.e->eqMode(), 1);
    EXPECT_EQ(desk.e->bandType(3), kEQPeak);
    EXPECT_EQ(desk.e->bandCount(), 4);
  }
  {
    // Unbound: logged on each draw, the fallback stays.
    trx_test::LogCapture log;
    EQDesk desk({.bindMode = false});
    desk.viewMan->redrawAll();
    EXPECT_TRUE(log.contains("no ports yet?"));
    EXPECT_FALSE(desk.e->configurationsLoaded());
    EXPECT_EQ(desk.e->bandCount(), 6);
  }
}

TEST(GenericEQ, TheModeMenuSetsTheParameterToItsMinimumPlusThePlace) {
  EQDesk desk;
  desk.viewMan->redrawAll();
  // A right click beside every handle (above the curve, left of the output marker).
  const AM_Point beside{120, 5};
  desk.choose(beside, "4 Bandpasses");
  // The fifth text of a parameter that starts at 1 is its value 5.
  EXPECT_EQ(desk.value(desk.mode), 5.0f);
  EXPECT_EQ(desk.e->eqMode(), 5);
  std::vector<std::string> texts;
  for (const AM_ViewMenuItem& item : desk.viewMan->shownMenus.back()) texts.push_back(item.text);
  const std::vector<std::string> tail(texts.end() - 6, texts.end());
  EXPECT_EQ(tail, kModeNames);
}

TEST(GenericEQ, DragsMoveTheirValueAlikeAtEveryScale) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    EQDesk desk({.width = 221 * scale, .height = 117 * scale});
    EQ& e = *desk.e;
    desk.engineSets(desk.q + 1, 40);
    desk.engineSets(desk.gain + 1, 6);
    desk.viewMan->redrawAll();
    // A right drag of 10 pixels up raises Q by 10, one unit per pixel whatever the scale.
    const AM_Point c = e.handleCentre(1);
    desk.press(c, 2);
    desk.drag({c.x, c.y - 4});
    desk.drag({c.x, c.y - 10});
    desk.release({c.x, c.y - 10});
    EXPECT_FLOAT_EQ(desk.value(desk.q + 1), 50.0f);
    EXPECT_TRUE(desk.viewMan->shownMenus.empty());
    // Grabbed 3 pixels below its centre, a handle keeps its gain (within the quarter dB the
    // pixel row gives), and follows the pointer from there.
    desk.press({c.x, c.y + 3}, 0);
    desk.drag({c.x, c.y + 3});
    EXPECT_NEAR(desk.value(desk.gain + 1), 6.0f, 0.25f);
    desk.drag({c.x - 1000, c.y + 3 - 8 * scale});
    desk.release({c.x - 1000, c.y + 3 - 8 * scale});
    EXPECT_NEAR(desk.value(desk.gain + 1), 10.0f, 0.25f);  // 8 pixels up: 4 dB
    EXPECT_EQ(desk.value(desk.freq + 1), 0.0f);            // left of the plot
  }
  // The output marker: 20 pixels down at sy 1 is -10 dB, and never below -36.
  EQDesk desk;
  desk.viewMan->redrawAll();
  const AM_Rect box = desk.e->outputGainBox();
  const AM_Point m{box.x + 10, box.y + 10};
  desk.press(m);
  desk.drag({m.x, m.y + 20});
  EXPECT_FLOAT_EQ(desk.value(desk.out), -10.0f);
  desk.drag({m.x, m.y + 500});
  desk.release({m.x, m.y + 500});
  EXPECT_FLOAT_EQ(desk.value(desk.out), -36.0f);
  // +30 is drawn and hit where +24 would be.
  desk.engineSets(desk.out, 30);
  const AM_Rect at30 = desk.e->outputGainBox();
  desk.engineSets(desk.out, 24);
  EXPECT_EQ(desk.e->outputGainBox().y, at30.y);
}

TEST(GenericEQ, AGestureIsOneUndoStepInsideHostEditsAlsoWhenTheWindowCloses) {
  EQDesk desk;
  desk.viewMan->redrawAll();
  desk.engineSets(desk.gain + 2, 0);
  const AM_Point c = desk.e->handleCentre(2);
  desk.press(c);
  desk.drag({c.x + 10, c.y - 10});
  desk.drag({c.x + 20, c.y - 20});
  const float moved = desk.value(desk.gain + 2);
  EXPECT_GT(moved, 9.0f);
  // Every value so far inside the edits of the gesture; the window closes mid-drag.
  std::int32_t open = 0;
  for (const auto& [index, begin] : desk.viewInterface.edits) open += begin ? 1 : -1;
  EXPECT_GT(open, 0);
  desk.viewMan->endPointerGestures();
  open = 0;
  for (const auto& [index, begin] : desk.viewInterface.edits) open += begin ? 1 : -1;
  EXPECT_EQ(open, 0);
  EXPECT_EQ(desk.e->dragTarget(), -1);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.gain + 2), 0.0f);
  EXPECT_EQ(desk.value(desk.freq + 2), 30.0f);
}

TEST(GenericEQ, ADoubleClickResetsTheGainInAnUndoStepOfItsOwn) {
  EQDesk desk;
  desk.viewMan->redrawAll();
  desk.engineSets(desk.gain + 1, 12);
  const std::size_t hostBefore = desk.viewInterface.host.size();
  desk.viewMan->handleMouseDoubleClick(desk.e->handleCentre(1), 0);
  EXPECT_EQ(desk.value(desk.gain + 1), 0.0f);
  // The host heard the reset inside an edit of its own.
  const std::vector<std::string> heard(desk.viewInterface.host.begin() + std::ptrdiff_t(hostBefore),
                                       desk.viewInterface.host.end());
  const std::string index = std::to_string(desk.gain + 1);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"begin " + index, "set " + index + " 0", "end " + index}));
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.gain + 1), 12.0f);
  // Beside every handle: nothing.
  const std::size_t sends = desk.viewInterface.sent.size();
  desk.viewMan->handleMouseDoubleClick({120, 5}, 0);
  EXPECT_EQ(desk.viewInterface.sent.size(), sends);
}

TEST(GenericEQ, CopyPasteAndClearWorkOnTheSettings) {
  EQDesk desk({.second = true});
  desk.viewMan->redrawAll();
  const AM_Point beside{120, 5};
  // "Paste" before any "Copy": every setting 0.
  for (std::int32_t port = 0; port < 25; ++port) ASSERT_EQ(EQ::copyBuffer()[port], 0.0f);
  desk.choose(beside, "Paste");
  for (std::int32_t k = 0; k < 7; ++k) EXPECT_EQ(desk.value(desk.freq + k), 0.0f) << k;
  EXPECT_EQ(desk.value(desk.q + 7), 0.0f);
  EXPECT_EQ(desk.e->storedValue(7), 0.0f);  // unbound, but shown
  // Copied from one view, pasted into another.
  desk.engineSets(desk.gain + 3, -7.5f);
  desk.engineSets(desk.out, 5);
  desk.choose(beside, "Copy");
  EXPECT_EQ(EQ::copyBuffer()[8 + 3], -7.5f);
  EXPECT_EQ(EQ::copyBuffer()[24], 5.0f);
  desk.choose({450 + 120, 5}, "Paste");
  EXPECT_EQ(desk.b->storedValue(8 + 3), -7.5f);
  EXPECT_EQ(desk.b->storedValue(24), 5.0f);
  // "Clear": bound settings to their defaults; the unbound frequency of band 8 keeps its value.
  desk.e->setValue(7, std::array<float, 1>{33}.data());
  desk.choose(beside, "Clear");
  EXPECT_EQ(desk.value(desk.gain + 3), 0.0f);
  EXPECT_EQ(desk.value(desk.q + 2), 50.0f);
  EXPECT_EQ(desk.value(desk.freq + 6), 70.0f);
  EXPECT_EQ(desk.e->storedValue(7), 33.0f);
}

TEST(GenericEQ, TheDrawingShowsBandsOnlyWithTheValueColour) {
  const std::string colours =
      "COLOUR name='eqRed' rgba='ff0000ff'\n"
      "COLOUR name='eqGreen' rgba='00ff00ff'\n"
      "COLOUR name='eqBlue' rgba='0000ffff'\n"
      "PROPERTY control='E' name='colours' id='14' value='eqRed'\n"   // EQ_Fill1
      "PROPERTY control='E' name='colours' id='3' value='eqGreen'\n"  // Meter
      "PROPERTY control='E' name='colours' id='4' value='eqBlue'\n";  // EQ_Handle1
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    EQDesk desk({.modeDefault = 1,
                 .colours = colours + (value ? "PROPERTY control='E' name='colours' id='2' "
                                               "value='eqBlue'\n"
                                             : "")});
    desk.engineSets(desk.gain, 10);
    desk.engineSets(desk.freq, 50);
    desk.engineSets(desk.gainMeter, 6);
    desk.screen.clear();
    desk.viewMan->redrawAll();
    EXPECT_EQ(desk.e->curvePointCount(), 101);
    // Band 1's fill only with "Value"; the meter curve and the handle either way.
    EXPECT_EQ(desk.pixelsOf(2) > 50, value);
    EXPECT_GT(desk.pixelsOf(1), 20);
    EXPECT_GT(desk.pixelsOf(0), 20);
  }
  // The setting curve at the reference size: 101 points two pixels apart from left + 10,
  // raised by the band at its centre (2 x 10 dB).
  EQDesk desk({.modeDefault = 1,
               .colours = "COLOUR name='eqBlue' rgba='0000ffff'\n"
                          "PROPERTY control='E' name='colours' id='2' value='eqBlue'\n"});
  desk.engineSets(desk.gain, 10);
  desk.engineSets(desk.freq, 50);
  desk.viewMan->redrawAll();
  const std::vector<AM_Point>& curve = desk.e->settingCurve();
  ASSERT_EQ(curve.size(), 101u);
  EXPECT_FLOAT_EQ(curve.front().x, 10.0f);
  EXPECT_FLOAT_EQ(curve.back().x, 210.0f);
  EXPECT_NEAR(curve[50].y, 58.0f - 20.0f, 1e-3f);
}

TEST(GenericEQ, AnOutlineKeepsItsWeightAndPureBlackIsOpaque) {
  struct Case {
    float rgba[4];
    float alpha, expected;
  } cases[] = {
      {{0, 0, 0, 1}, 0.5f, 1.0f},           // no luminance to divide by
      {{1, 1, 1, 1}, 0.5f, 0.5f},           // white keeps the factor
      {{1, 1, 1, 0.4f}, 0.5f, 0.2f},        // and the colour's own alpha
      {{0.2f, 0.2f, 0.2f, 1}, 0.5f, 1.0f},  // 2.5 at most opaque
      {{0.5f, 0.5f, 0.5f, 1}, 0.25f, 0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EQ::outlineAlpha(c.rgba, c.alpha), c.expected, 1e-5f) << c.rgba[0];
}

TEST(GenericEQ, ValuesFromOutsideTheirRangesAreDrawnAndHitSafely) {
  // A host or a preset may send anything: every port at once at one of these, drawn with every
  // colour slot set, then pressed and dragged where the handles would be.
  const float inf = std::numeric_limits<float>::infinity();
  const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, 1e6f};
  std::string colours = "COLOUR name='eqAny' rgba='80c0ff80'\n";
  for (int slot = 0; slot < 32; ++slot)
    colours +=
        "PROPERTY control='E' name='colours' id='" + std::to_string(slot) + "' value='eqAny'\n";
  for (float v : hostile) {
    SCOPED_TRACE(v);
    EQDesk desk({.colours = colours});
    for (std::int32_t port = 0; port < 50; ++port) desk.e->setParameterValue(port, &v);
    desk.engineSets(desk.mode, v);
    desk.viewMan->redrawAll();
    for (std::int32_t band = 0; band < 8; ++band) {
      const AM_Point p{20.0f + 25.0f * float(band), 58.0f};
      desk.press(p, band % 2 ? 2 : 0);
      desk.drag({p.x + 5, p.y - 5});
      desk.release({p.x + 5, p.y - 5});
    }
    desk.viewMan->redrawAll();
    for (std::int32_t port = 0; port < 25; ++port) {
      const float stored = desk.e->storedValue(port);
      EXPECT_FALSE(std::isnan(stored) || std::isinf(stored)) << port;
    }
  }
}

}  // namespace
}  // namespace generic_eq_test_cpp
