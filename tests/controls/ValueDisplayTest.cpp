// The value display: its number texts, polling only while visible and only on change, the
// frame position of its value graphic, and its GUI description lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AM_View_ValueDisplay.h"
#include "DisplayControlsTestSupport.h"

namespace value_display_test_cpp {
namespace {

namespace {

struct Bound {
  display_test::Editor e;
  std::int32_t parameter = -1;
  AM_View_ValueDisplay* display = nullptr;

  Bound(std::uint32_t type, float minimum, float maximum, float value) {
    parameter =
        e.provider.addParameter(e.module, "Time", "Delay Time", type, minimum, maximum, value);
    e.viewInterface.attachViewMan(e.viewMan.get());
    display = e.add<AM_View_ValueDisplay>({10, 10, 64, 12});
    display->connectParameterPort(0, e.viewInterface.getParameterInfo(parameter, false));
  }
  // One timer pass over the display; true when it asked for a redraw.
  bool tick() {
    AM_Rect dirty;
    e.viewMan->takeInvalidRegion(dirty);
    display->timer();
    return e.viewMan->takeInvalidRegion(dirty);
  }
  void set(float value) { e.provider.value(parameter) = value; }
};

TEST(ValueDisplay, NumberAndSecondsTexts) {
  struct Case {
    std::int32_t places, format;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {2, AM_View_ValueDisplay::kFormatNone, 0.5f, "0.50"},
      {0, AM_View_ValueDisplay::kFormatNone, 3.7f, "4"},
      {2, AM_View_ValueDisplay::kFormatSeconds, 0.0456f, "45.60ms"},
      {2, AM_View_ValueDisplay::kFormatSeconds, 1.0f, "1.00s"},
      {0, AM_View_ValueDisplay::kFormatSeconds, 0.12f, "120ms"},
      {1, AM_View_ValueDisplay::kFormatSeconds, 2.5f, "2.5s"},
      {1000000, AM_View_ValueDisplay::kFormatNone, 0.5f, "0.5000000000"},  // at most 10 places
      {-4, AM_View_ValueDisplay::kFormatNone, 2.0f, "2"},
  };
  for (const Case& c : cases) {
    Bound b(k_float, 0, 10, 0);
    b.display->setDecimalPlaces(c.places);
    b.display->setTextFormat(c.format);
    b.set(c.value);
    b.tick();
    EXPECT_EQ(b.display->valueText(), c.text) << c.value;
  }
  // Unbound: no text, nothing drawn but the box.
  display_test::Editor e;
  auto* unbound = e.add<AM_View_ValueDisplay>({0, 0, 64, 12});
  EXPECT_EQ(unbound->valueText(), "");
  display_test::RecordingContext context(100, 40);
  context.reset();
  unbound->draw(&context);
  EXPECT_TRUE(context.texts.empty());
}

TEST(ValueDisplay, PollsWhileVisibleAndRedrawsOnlyOnChange) {
  Bound b(k_meter, 0, 1, 0.25f);
  EXPECT_EQ(b.display->shownValue(), 0.25f);  // the held value from the start
  EXPECT_FALSE(b.tick());                     // the meter still reads 0.25
  b.set(0.75f);
  EXPECT_TRUE(b.tick());
  EXPECT_EQ(b.display->shownValue(), 0.75f);
  EXPECT_FALSE(b.tick());
  // NaN is one change, not one per tick.
  b.set(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(b.tick());
  EXPECT_FALSE(b.tick());
  EXPECT_FALSE(b.tick());
  // Hidden: no polling, the last value stays.
  b.set(0.5f);
  b.display->setVisible(false, AM_ViewControl::kAllLayers, false);
  EXPECT_FALSE(b.tick());
  EXPECT_TRUE(std::isnan(b.display->shownValue()));
  b.display->setVisible(true, AM_ViewControl::kAllLayers, false);
  EXPECT_TRUE(b.tick());
  EXPECT_EQ(b.display->shownValue(), 0.5f);
  // The editor's timer step reaches the display through the timer chain (which leaves out
  // controls being edited).
  b.display->setFlags(0);
  b.e.viewMan->requestTimerChainRebuild();
  b.set(0.125f);
  b.e.viewMan->onTimer();
  EXPECT_EQ(b.display->shownValue(), 0.125f);
  // The text is drawn from the shown value in the text colour.
  display_test::RecordingContext context(100, 40);
  context.reset();
  b.display->setDecimalPlaces(3);
  b.display->draw(&context);
  ASSERT_EQ(context.texts.size(), 1u);
  EXPECT_EQ(context.texts[0].text, "0.125");
}

TEST(ValueDisplay, FirstFrameShowsTheHeldValueNotTheDefault) {
  // A state or preset set the values before the editor opened: a display bound by its
  // description line shows them before its first poll (a host draws that frame first).
  struct Case {
    std::uint32_t type;
    float minimum, maximum, fallback, held;
    const char* text;
  };
  const Case cases[] = {
      {k_float, 0, 100, 100, 50, "50.00"},
      {k_meter, -1, 1, 0, -0.75f, "-0.75"},
      {k_float, 0, 10, 3, 3, "3.00"},  // the held value is the default
  };
  for (const Case& c : cases) {
    display_test::Editor e;
    const std::int32_t parameter = e.provider.addParameter(e.module, "Sus", "Sustain", c.type,
                                                           c.minimum, c.maximum, c.fallback);
    e.provider.value(parameter) = c.held;
    e.viewInterface.attachViewMan(e.viewMan.get());
    e.parse(
        "CONTROL type='ValueDisplay' name='VD' bounds='0 0 64 12' parent='root'\n"
        "PROPERTY control='VD' name='Decimal Places' id='0' value='2'\n"
        "PARAMETER control='VD' port='meter / parameter' module='Mod' parameter='Sus'\n");
    auto* vd = dynamic_cast<AM_View_ValueDisplay*>(e.find("VD"));
    ASSERT_NE(vd, nullptr);
    EXPECT_EQ(vd->valueText(), c.text);
    display_test::RecordingContext context(100, 40);
    context.reset();
    vd->draw(&context);
    ASSERT_EQ(context.texts.size(), 1u);
    EXPECT_EQ(context.texts[0].text, c.text);
  }
  // An editor that holds no value (no engine behind it) shows the default.
  display_test::Editor e;
  auto* unheld = e.add<AM_View_ValueDisplay>({0, 0, 64, 12});
  ParameterInfo record;
  makeParameterInfo(record, "Sus", "Sustain", k_float, 0, 10, 4, "");
  unheld->connectParameterPort(0, &record);
  EXPECT_EQ(unheld->valueText(), "4");
}

TEST(ValueDisplay, GraphicPositionKeepsOutOfRangeValuesAndSurvivesAnEmptyRange) {
  struct Case {
    float minimum, maximum, value, position;
  };
  const Case cases[] = {
      {0, 10, 2.5f, 0.25f}, {0, 10, 15, 1.5f},  // outside the range: passed on unchanged
      {-1, 1, -1, 0.0f},    {5, 5, 5, 0.0f},    // an empty range: the first frame, no division
      {5, 5, 7, 0.0f},
  };
  for (const Case& c : cases) {
    Bound b(k_float, c.minimum, c.maximum, c.minimum);
    b.set(c.value);
    b.tick();
    EXPECT_EQ(b.display->graphicPosition(), c.position) << c.minimum << " " << c.value;
  }
}

TEST(ValueDisplay, DescriptionLinesSetItsLook) {
  Bound b(k_float, 0, 1, 0.5f);
  b.e.parse(
      "CONTROL type='ValueDisplay' name='VD' bounds='0 0 64 12' parent='root'\n"
      "PARAMETER control='VD' port='meter / parameter' module='Mod' parameter='Time'\n"
      "PROPERTY control='VD' name='Decimal Places' id='0' value='2'\n"
      "PROPERTY control='VD' name='Text Format' id='0' value='Seconds'\n"
      "PROPERTY control='VD' name='displayTextAlignment' id='0' value='2'\n"
      "PROPERTY control='VD' name='displayTextSize' id='0' value='14.5'\n");
  auto* vd = dynamic_cast<AM_View_ValueDisplay*>(b.e.find("VD"));
  ASSERT_NE(vd, nullptr);
  EXPECT_EQ(vd->getParamInfo(0)->ParamID, b.parameter);
  EXPECT_EQ(vd->valueText(), "500.00ms");
  EXPECT_EQ(vd->alignment(), 2);
  EXPECT_EQ(vd->getFontSize(), 14.5f);
  std::string written;
  vd->outputProperties(&written);
  EXPECT_NE(written.find("name='Decimal Places' id='0' value='2'"), std::string::npos) << written;
  EXPECT_NE(written.find("name='Text Format' id='0' value='Seconds'"), std::string::npos);
  // Any other format name is the plain number format.
  b.e.parse("PROPERTY control='VD' name='Text Format' id='0' value='Minutes'\n");
  EXPECT_EQ(vd->valueText(), "0.50");
}

}  // namespace

}  // namespace
}  // namespace value_display_test_cpp
