// The six- and four-band EQ views: their ports and the state they start in, the meters polled on
// the editor's timer and taken over by an Alt-click, the handles (an empty slot is not there,
// the output gain beyond 24 sits at 28), the drags inside host edits also when the window closes,
// the menus, the curves of the EQ modes, and a four-band view that never logs a point outside its
// curve for valid values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_EQ6.h"
#include "ContextMenuChoice.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "PointerDesk.h"

namespace eq_views_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

const char* const kSixSettings[] = {
    "Freq LowShelf", "Freq Mid1",     "Freq Mid2", "Freq Mid3",  "Freq Mid4",
    "Freq HiShelf",  "Gain LowShelf", "Gain Mid1", "Gain Mid2",  "Gain Mid3",
    "Gain Mid4",     "Gain HiShelf",  "S/Q Low",   "Q Mid1",     "Q Mid2",
    "Q Mid3",        "Q Mid4",        "S/Q High",  "Output Gain"};
const char* const kFourSettings[] = {"Freq LowShelf", "Freq Mid1", "Freq Mid2", "Freq HiShelf",
                                     "Gain LowShelf", "Gain Mid1", "Gain Mid2", "Gain HiShelf",
                                     "S/Q Low",       "Q Mid1",    "Q Mid2",    "S/Q High",
                                     "Output Gain"};

struct ViewParams {
  bool six = true;
  bool meters = true;             // the meter ports bound
  std::int32_t emptyHandle = -1;  // a band whose handle graphic is left out
  bool valueColour = true;
};

struct ViewIndex {
  std::int32_t first = -1;  // the first settings parameter; meters follow the settings, then mode
};

// Module "EQ" with one parameter per port of the view (settings automatable, the frequencies at
// the views' own starting values, Q 50; meters; the mode 0..4), all bound, and the view "E" at the
// origin at 221 x 117 with 10 x 10 handle graphics and a 10 x 10 output-gain handle.
struct ViewDesk : ViewIndex, curves_test::PointerDesk {
  AM_View_FixedEQ* e = nullptr;
  std::int32_t B;

  explicit ViewDesk(const ViewParams& p = {})
      : PointerDesk(
            {.width = 300,
             .height = 200,
             .product = "EQViewDesk",
             .module = "EQ",
             .registerTypes = &registerTypes,
             .build =
                 [this, p](view_test::TestProvider& provider, std::int32_t m) {
                   const std::int32_t b = p.six ? 6 : 4;
                   for (std::int32_t n = 0; n <= 3 * b; ++n) {
                     const std::string name = "S" + std::to_string(n);
                     const float lo = n < b ? 0 : n < 2 * b ? -24 : n < 3 * b ? 0 : -36;
                     const float hi = n < b ? 100 : n < 2 * b ? 24 : n < 3 * b ? 100 : 36;
                     const std::int32_t i =
                         provider.addParameter(m, name.c_str(), name.c_str(), k_float, lo, hi,
                                               n < b ? 20.0f * float(b == 6 ? n : n + 1)
                                               : n >= 2 * b && n < 3 * b ? 50.0f
                                                                         : 0.0f,
                                               k_automatable);
                     if (n == 0) first = i;
                   }
                   for (std::int32_t n = 0; n <= 3 * b; ++n) {
                     const std::string name = "M" + std::to_string(n);
                     provider.addParameter(m, name.c_str(), name.c_str(), k_meter, -100, 100, 0);
                   }
                   provider.addParameter(m, "Mode", "EQ Mode", k_int, 0, 4, 0, k_automatable);
                 }}),
        B(p.six ? 6 : 4) {
    editRoot->setEditable(false);
    const std::string type = p.six ? "EQ6_View" : "EQView";
    const auto& names = p.six ? kSixSettings : kFourSettings;
    std::string text =
        "GRAPHIC name='eqKnob' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='eqKnob' name='width' id='0' value='10'\n"
        "GR_PROPERTY graphic='eqKnob' name='height' id='0' value='10'\n"
        "COLOUR name='eqLine' rgba='ffffffff'\n"
        "CONTROL type='" +
        type + "' name='E' bounds='0 0 221 117' parent='root'\n";
    if (p.valueColour) text += "PROPERTY control='E' name='colours' id='2' value='eqLine'\n";
    text += "PROPERTY control='E' name='colours' id='3' value='eqLine'\n";
    for (std::int32_t slot = 1; slot <= B + 1; ++slot)
      if (slot - 1 != p.emptyHandle)
        text += "PROPERTY control='E' name='graphics' id='" + std::to_string(slot) +
                "' value='eqKnob'\n";
    for (std::int32_t n = 0; n <= 3 * B; ++n) {
      text += "PARAMETER control='E' port='" + std::string(names[n]) +
              "' module='EQ' parameter='S" + std::to_string(n) + "'\n";
      if (p.meters)
        text += "PARAMETER control='E' port='" + std::string(names[n]) +
                " M' module='EQ' parameter='M" + std::to_string(n) + "'\n";
    }
    text += "PARAMETER control='E' port='EQ Mode' module='EQ' parameter='Mode'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    e = dynamic_cast<AM_View_FixedEQ*>(find("E"));
    if (e) e->setFlags(e->getFlags() & ~AM_ViewControl::kFlagEditable);
    viewMan->rebuildTimerChain();
  }
  std::int32_t setting(std::int32_t port) const { return first + port; }
  std::int32_t meter(std::int32_t port) const { return first + 3 * B + 1 + port; }
  std::int32_t mode() const { return first + 6 * B + 2; }
  void engineSets(std::int32_t index, float v) {
    provider.setParameterValue(index, v, false);
    viewInterface.extern_setParameter(index, provider.valuePointer(index), false);
  }
  // A band handle's centre at the reference size.
  AM_Point handle(std::int32_t band) {
    return {10.0f + 2.0f * e->valuePointer(band)[0], 58.5f - 2.0f * e->valuePointer(B + band)[0]};
  }
  void choose(AM_Point p, const std::string& text) {
    curves_test::chooseFromContextMenu(*viewMan, p, text);
  }
  std::int32_t openEdits() const {
    std::int32_t open = 0;
    for (const auto& [index, begin] : viewInterface.edits) open += begin ? 1 : -1;
    return open;
  }
};

}  // namespace

TEST(EQViews, PortsNamesAndTheStateTheyStartIn) {
  struct Case {
    bool six;
    const char* type;
    std::vector<float> frequencies, meters;
  } cases[] = {
      {true, "EQ6_View", {0, 20, 40, 60, 80, 100}, {20, 40, 60, 80, 20, 40}},
      {false, "EQView", {20, 40, 60, 80}, {20, 40, 60, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ViewDesk desk({.six = c.six});
    const std::int32_t B = desk.B;
    const auto& names = c.six ? kSixSettings : kFourSettings;
    const AM_Rect bounds{0, 0, 221, 117};
    std::unique_ptr<AM_ViewControl> made(desk.viewMan->createControl(c.type, &bounds));
    auto* fresh = dynamic_cast<AM_View_FixedEQ*>(made.get());
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->getNumPorts(), 6 * B + 3);
    for (std::int32_t n = 0; n <= 3 * B; ++n) {
      EXPECT_STREQ(fresh->getPortDescription(n)->name, names[n]);
      EXPECT_EQ(fresh->getPortDescription(3 * B + 1 + n)->name, std::string(names[n]) + " M");
      EXPECT_TRUE(fresh->getPortDescription(3 * B + 1 + n)->accepts(k_meter));
    }
    EXPECT_STREQ(fresh->getPortDescription(6 * B + 2)->name, "EQ Mode");
    EXPECT_TRUE(fresh->isInTimerChain());
    EXPECT_EQ(std::string(fresh->getName()).rfind(std::string(c.type) + " ", 0), 0u);
    // Both start in mode 0: shelves and peaks.
    EXPECT_EQ(fresh->eqMode(), 0);
    for (std::int32_t k = 0; k < B; ++k) {
      EXPECT_EQ(*fresh->valuePointer(k), c.frequencies[std::size_t(k)]) << k;
      EXPECT_EQ(fresh->meterValue(3 * B + 1 + k), c.meters[std::size_t(k)]) << k;
    }
  }
}

TEST(EQViews, AltClickTakesTheLiveValuesThatTheTimerPolls) {
  for (bool six : {true, false}) {
    SCOPED_TRACE(six);
    {
      // No meter heard yet: the meters of creation become the settings.
      ViewDesk desk({.six = six, .meters = false});
      desk.press({100, 100}, 8);
      desk.release({100, 100});
      const std::vector<float> expected =
          six ? std::vector<float>{20, 40, 60, 80, 20, 40} : std::vector<float>{20, 40, 60, 80};
      for (std::int32_t k = 0; k < desk.B; ++k)
        EXPECT_EQ(desk.value(desk.setting(k)), expected[std::size_t(k)]) << k;
      EXPECT_EQ(desk.openEdits(), 0);
    }
    // The engine moves its meters; the next tick shows them and Alt-click takes them.
    ViewDesk desk({.six = six});
    desk.provider.setParameterValue(desk.meter(1), 33, false);
    desk.provider.setParameterValue(desk.meter(desk.B + 1), -5, false);
    desk.provider.setParameterValue(desk.meter(3 * desk.B), 7, false);
    EXPECT_NE(desk.e->meterValue(3 * desk.B + 2), 33.0f);
    desk.viewMan->onTimer();
    EXPECT_EQ(desk.e->meterValue(3 * desk.B + 2), 33.0f);
    desk.press({100, 100}, 8);
    desk.release({100, 100});
    EXPECT_EQ(desk.value(desk.setting(1)), 33.0f);
    EXPECT_EQ(desk.value(desk.setting(desk.B + 1)), -5.0f);
    EXPECT_EQ(desk.value(desk.setting(3 * desk.B)), 7.0f);
  }
}

TEST(EQViews, HandlesAreWhereTheyAreDrawnAndAnEmptySlotIsNotThere) {
  ViewDesk desk({.emptyHandle = 2});
  desk.viewMan->redrawAll();
  // Band 2 has no handle graphic: a press on it grabs nothing (a right one opens the menu).
  desk.press(desk.handle(2));
  EXPECT_EQ(desk.e->dragTarget(), -1);
  desk.release(desk.handle(2));
  desk.press(desk.handle(2), 2);
  EXPECT_EQ(desk.e->dragTarget(), -1);
  EXPECT_EQ(desk.viewMan->shownMenus.size(), 1u);
  desk.release(desk.handle(2));
  // Band 3 is grabbed; its frequency and gain follow the pointer, 2 pixels a unit.
  desk.press(desk.handle(3));
  EXPECT_EQ(desk.e->dragTarget(), 3);
  desk.drag({110, 40});
  desk.release({110, 40});
  EXPECT_EQ(desk.value(desk.setting(3)), 50.0f);
  EXPECT_EQ(desk.value(desk.setting(6 + 3)), 9.0f);
  // An output gain of +30 sits where +28 would: its handle is hit there, not at +30.
  desk.engineSets(desk.setting(18), 30);
  EXPECT_EQ(desk.e->shownOutputGain(), 28.0f);
  const float y28 = 58.0f - 56.0f;
  desk.press({216, y28 + 4});
  EXPECT_EQ(desk.e->dragTarget(), 6);
  desk.release({216, y28 + 4});
  desk.engineSets(desk.setting(18), -30);
  EXPECT_EQ(desk.e->shownOutputGain(), -28.0f);
}

TEST(EQViews, DragsSendInsideHostEditsAlsoWhenTheWindowCloses) {
  ViewDesk desk({.six = false});
  desk.viewMan->redrawAll();
  desk.engineSets(desk.setting(9), 40);
  // A right drag: Q by one unit a pixel, up raises it.
  const AM_Point h = desk.handle(1);
  desk.press(h, 2);
  desk.drag({h.x, h.y - 10});
  desk.release({h.x, h.y - 10});
  EXPECT_EQ(desk.value(desk.setting(9)), 50.0f);
  EXPECT_TRUE(desk.viewMan->shownMenus.empty());
  // The output gain: half a dB a pixel, down lowers it, never below -36; the window closes
  // in the middle of the drag.
  const AM_Point out{216, 58};
  desk.press(out);
  desk.drag({216, 78});
  EXPECT_EQ(desk.value(desk.setting(12)), -10.0f);
  desk.drag({216, 500});
  EXPECT_EQ(desk.value(desk.setting(12)), -36.0f);
  EXPECT_GT(desk.openEdits(), 0);
  desk.viewMan->endPointerGestures();
  EXPECT_EQ(desk.openEdits(), 0);
  EXPECT_EQ(desk.e->dragTarget(), -1);
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.value(desk.setting(12)), 0.0f);
}

TEST(EQViews, TheMenusSetTheModeCopyPasteAndClear) {
  {
    ViewDesk desk({.six = false});
    desk.choose({100, 5}, "Bandpasses");
    EXPECT_EQ(desk.value(desk.mode()), 3.0f);
    EXPECT_EQ(desk.e->eqMode(), 3);
    std::vector<std::string> texts;
    for (const AM_ViewMenuItem& item : desk.viewMan->shownMenus.back()) texts.push_back(item.text);
    const std::vector<std::string> modes(texts.end() - 5, texts.end());
    EXPECT_EQ(modes, (std::vector<std::string>{"EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses",
                                               "Panned BPs"}));
    // 2.5 rounds away from zero.
    desk.engineSets(desk.mode(), 2.5f);
    EXPECT_EQ(desk.e->eqMode(), 3);
  }
  ViewDesk from, to;
  from.engineSets(from.setting(7), 12);
  from.engineSets(from.setting(18), -3);
  from.choose({100, 5}, "Copy");
  to.choose({100, 5}, "Paste");
  EXPECT_EQ(to.value(to.setting(7)), 12.0f);
  EXPECT_EQ(to.value(to.setting(18)), -3.0f);
  EXPECT_EQ(to.value(to.setting(1)), 20.0f);
  to.engineSets(to.setting(1), 33);
  to.choose({100, 5}, "Clear");
  EXPECT_EQ(to.value(to.setting(7)), 0.0f);
  EXPECT_EQ(to.value(to.setting(13)), 50.0f);
  EXPECT_EQ(to.value(to.setting(1)), 20.0f);
  std::vector<std::string> texts;
  for (const AM_ViewMenuItem& item : to.viewMan->shownMenus.back()) texts.push_back(item.text);
  EXPECT_EQ(texts.back(), "EQ");
}

TEST(EQViews, EachModeDrawsItsBandsFromItsBaseline) {
  // Band 1 (a mid) raised by 10 dB at 50; the curve's point 50 and point 0.
  struct Case {
    float mode;
    float centre, left;  // offsets from the baseline
    bool bottom;
  } cases[] = {
      {0, -20, 0, false},  // the low shelf at 0 dB; the peak of band 1
      {1, -20, 0, false},  // four peaks
      // Band 1 a band pass at Q 50; band 0 the low pass with its cutoff at 0 (Q 0: 6 below
      // the pass band), or a band pass peaking there.
      {2, -48 - 20 - 6, -48 + 6, true},
      {4, -48 - 20 - 6, -48, true},
      {7, -20, 0, true},  // as mode 0, from the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewDesk desk;
    desk.engineSets(desk.mode(), c.mode);
    desk.engineSets(desk.setting(1), 50);
    desk.engineSets(desk.setting(6 + 1), 10);
    desk.engineSets(desk.setting(12 + 1), 50);
    desk.engineSets(desk.setting(12), 0);
    desk.engineSets(desk.setting(0), 0);
    desk.engineSets(desk.setting(2), 100);
    desk.engineSets(desk.setting(3), 100);
    desk.viewMan->redrawAll();
    const float base = c.bottom ? 117.0f - 10.0f : 58.0f;
    const AM_Point* curve = desk.e->settingCurve();
    EXPECT_FLOAT_EQ(curve[0].x, 10.0f);
    EXPECT_FLOAT_EQ(curve[100].x, 210.0f);
    EXPECT_NEAR(curve[50].y - base, c.centre, 0.01f);
    EXPECT_NEAR(curve[0].y - base, c.left, 0.01f);
  }
  // In mode 2 the live curve moves with the meter output gain through the band heights.
  ViewDesk desk;
  desk.engineSets(desk.mode(), 2);
  desk.viewMan->redrawAll();
  const float before = desk.e->settingCurve()[5].y;
  desk.provider.setParameterValue(desk.meter(18), 6, false);
  desk.viewMan->onTimer();
  desk.viewMan->redrawAll();
  EXPECT_EQ(desk.e->settingCurve()[5].y, before);
}

TEST(EQViews, TheFourBandViewNeverLogsAPointOutsideItsCurveForValidValues) {
  trx_test::LogCapture log;
  ViewDesk desk({.six = false});
  std::mt19937 random(4);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 200; ++n) {
    desk.engineSets(desk.mode(), float(n % 8));
    for (std::int32_t k = 0; k < 4; ++k) {
      // The ends of the ranges now and then.
      const float f = n % 10 == 0 ? 100.0f * float(k % 2) : 100.0f * unit(random);
      desk.engineSets(desk.setting(k), f);
      desk.engineSets(desk.setting(4 + k), -24.0f + 48.0f * unit(random));
      desk.engineSets(desk.setting(8 + k), n % 10 == 5 ? 100.0f : 100.0f * unit(random));
      desk.provider.setParameterValue(desk.meter(k), 100.0f * unit(random), false);
      desk.provider.setParameterValue(desk.meter(8 + k), 100.0f * unit(random), false);
    }
    desk.viewMan->onTimer();
    desk.viewMan->redrawAll();
  }
  EXPECT_FALSE(log.contains("SETPOINT OUT OF BOUNDS"));
}

TEST(EQViews, ValuesThatAreNoNumberAreNotShown) {
  const float inf = std::numeric_limits<float>::infinity();
  for (bool six : {true, false}) {
    SCOPED_TRACE(six);
    ViewDesk desk({.six = six});
    for (float v : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
      for (std::int32_t n = 0; n <= 6 * desk.B + 2; ++n) desk.e->setParameterValue(n, &v);
      desk.viewMan->redrawAll();
      desk.press(desk.handle(1), 2);
      desk.drag({100, 20});
      desk.release({100, 20});
      desk.press({100, 100}, 8);
      desk.release({100, 100});
      for (std::int32_t n = 0; n <= 3 * desk.B; ++n) {
        EXPECT_TRUE(std::isfinite(*desk.e->valuePointer(n))) << n;
        EXPECT_TRUE(std::isfinite(desk.e->meterValue(3 * desk.B + 1 + n))) << n;
      }
    }
    EXPECT_EQ(desk.e->eqMode(), 0);
  }
}

}  // namespace
}  // namespace eq_views_test_cpp
