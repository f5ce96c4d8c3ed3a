// The value display: its number texts, the values and modes pushed to it, polling (a meter) only
// while visible and only on change, the frame position of its value graphic, and its GUI
// description lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "AM_ValueToStringObject.h"
#include "AM_ViewMessages.h"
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
  // An editor that holds no value (no engine behind it) shows the default. The record outlives
  // the editor, as the engine's records do: the closing editor unhooks its ports from them.
  ParameterInfo record;
  makeParameterInfo(record, "Sus", "Sustain", k_float, 0, 10, 4, "");
  display_test::Editor e;
  auto* unheld = e.add<AM_View_ValueDisplay>({0, 0, 64, 12});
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

// An envelope's release on a readout in the parameter's own unit, as the panel binds it.
struct Typed {
  display_test::Editor e;
  std::int32_t parameter = -1;
  AM_View_ValueDisplay* display = nullptr;

  Typed() {
    parameter =
        e.provider.addParameter(e.module, "Rel", "Release", k_float, 0, 100, 20, k_automatable);
    e.viewInterface.attachViewMan(e.viewMan.get());
    e.parse(
        "CONTROL type='ValueDisplay' name='VD' bounds='10 10 56 12' parent='root'\n"
        "PARAMETER control='VD' port='meter / parameter' module='Mod' parameter='Rel' "
        "valuestring='envtime'\n"
        "PROPERTY control='VD' name='Text Format' id='0' value='Parameter'\n");
    display = dynamic_cast<AM_View_ValueDisplay*>(e.find("VD"));
  }
  float value() { return e.provider.value(parameter); }
  // What the host heard, in order.
  const std::vector<std::string>& host() const { return e.viewInterface.host; }
};

TEST(ValueDisplay, ATypedValueIsReadInItsUnitAndSetAsOneHostEdit) {
  struct Case {
    const char* typed;
    bool sets;
    float value;  // the parameter's value after Enter
  };
  const Case cases[] = {
      {"2.5 s", true, 50.0f},  {"2.5", true, 50.0f},     {"160ms", false, 20.0f},  // unchanged
      {"40 s", true, 100.0f},  {"-3 s", true, 0.0f},  // limited to the range
      {"0.02 s", true, 10.0f}, {"2.5 Hz", false, 20.0f}, {"loud", false, 20.0f},
      {"", false, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Typed t;
    ASSERT_NE(t.display, nullptr);
    EXPECT_EQ(t.display->valueText(), "160ms");
    t.display->mouseDoubleClick({20, 15}, 0);
    ASSERT_EQ(t.e.viewMan->textEntryOwner(), t.display);
    t.e.viewMan->setTextEntryText(c.typed);
    t.e.viewMan->textEntryEnter();
    EXPECT_EQ(t.e.viewMan->textEntryOwner(), nullptr);
    EXPECT_NEAR(t.value(), c.value, 0.01f);
    if (c.sets) {
      // Begin, the one value, end: one step of the host's automation.
      ASSERT_EQ(t.host().size(), 3u);
      EXPECT_EQ(t.host()[0], "begin " + std::to_string(t.parameter));
      EXPECT_EQ(t.host()[1].rfind("set " + std::to_string(t.parameter) + " ", 0), 0u);
      EXPECT_EQ(t.host()[2], "end " + std::to_string(t.parameter));
      EXPECT_FALSE(t.e.viewInterface.isParameterEditOpen(t.parameter));
      // One undo step takes it back.
      ASSERT_TRUE(t.e.viewMan->undo());
      EXPECT_NEAR(t.value(), 20.0f, 0.01f);
    } else {
      EXPECT_TRUE(t.host().empty());
    }
  }
}

// An oscillator's tune and its mode in one module, shown by a readout in the "Parameter" format
// through the formatter of that name (one the test registers, when given).
struct TuneReadout {
  display_test::Editor e;
  std::int32_t mode = e.provider.addParameter(e.module, "TMode", "TuneModus", k_int, 0, 4, 0);
  std::int32_t tune =
      e.provider.addParameter(e.module, "Tune", "Tune", k_float, 0, 24, 7, k_automatable);
  // A second module of the kind, whose tune a parameter offset may move the readout to.
  std::int32_t otherModule = e.provider.addModule("Mod2");
  std::int32_t otherMode =
      e.provider.addParameter(otherModule, "TMode", "TuneModus", k_int, 0, 4, 0);
  std::int32_t otherTune =
      e.provider.addParameter(otherModule, "Tune", "Tune", k_float, 0, 24, 9, k_automatable);
  AM_View_ValueDisplay* display = nullptr;
  display_test::RecordingContext context{100, 40};

  explicit TuneReadout(const char* formatter, AM_ValueToStringObject* registered = nullptr) {
    e.viewInterface.attachViewMan(e.viewMan.get());
    if (registered) EXPECT_TRUE(e.viewMan->registerValueToString(registered));
    e.parse(
        "CONTROL type='ValueDisplay' name='VD' bounds='10 10 56 12' parent='root'\n"
        "PARAMETER control='VD' port='meter / parameter' module='Mod' parameter='Tune' "
        "valuestring='" +
        std::string(formatter) +
        "'\n"
        "PROPERTY control='VD' name='Text Format' id='0' value='Parameter'\n");
    display = dynamic_cast<AM_View_ValueDisplay*>(e.find("VD"));
  }
  std::string drawn() {
    context.reset();
    display->draw(&context);
    return context.texts.empty() ? std::string() : context.texts[0].text;
  }
  // One timer pass over the display; true when it asked for a redraw.
  bool tick() {
    AM_Rect dirty;
    e.viewMan->takeInvalidRegion(dirty);
    display->timer();
    return e.viewMan->takeInvalidRegion(dirty);
  }
};

TEST(ValueDisplay, AModeThatChangesTheUnitRedrawsTheTextAndReadsTypedValuesInIt) {
  // The readout follows the mode alone.
  TuneReadout r("tune");
  ASSERT_NE(r.display, nullptr);
  EXPECT_EQ(r.drawn(), "7st");
  EXPECT_FALSE(r.tick());
  r.e.provider.value(r.mode) = 3;  // "Hertz"
  EXPECT_TRUE(r.tick());
  EXPECT_EQ(r.drawn(), "7.00Hz");
  EXPECT_FALSE(r.tick());  // drawn as it reads now
  // Typed in hertz: 12 Hz is 12; a text in semitones is refused.
  r.display->mouseDoubleClick({20, 15}, 0);
  r.e.viewMan->setTextEntryText("12 Hz");
  r.e.viewMan->textEntryEnter();
  EXPECT_NEAR(r.e.provider.value(r.tune), 12.0f, 1e-4f);
  r.display->mouseDoubleClick({20, 15}, 0);
  r.e.viewMan->setTextEntryText("5 st");
  r.e.viewMan->textEntryEnter();
  EXPECT_NEAR(r.e.provider.value(r.tune), 12.0f, 1e-4f);
}

TEST(ValueDisplay, PushedValuesAndModesReachTheReadoutWhileTheStepsPassItBy) {
  TuneReadout r("tune");
  ASSERT_NE(r.display, nullptr);
  r.display->setFlags(0);
  r.e.viewMan->requestTimerChainRebuild();
  EXPECT_EQ(r.drawn(), "7st");
  AM_Rect dirty;
  const auto redrawn = [&] { return r.e.viewMan->takeInvalidRegion(dirty); };
  // What the format layer does with a host's automation or the engine's own change.
  const auto push = [&](std::int32_t index) {
    redrawn();
    r.e.viewInterface.extern_setParameter(index, r.e.viewInterface.getParameterValuePointer(index),
                                          false);
  };
  // The editor's steps do not read the parameter: only a pushed value reaches the readout.
  r.e.provider.value(r.tune) = 9;
  for (int i = 0; i < 5; ++i) r.e.viewMan->onTimer();
  EXPECT_EQ(r.display->shownValue(), 7.0f);
  push(r.tune);
  EXPECT_TRUE(redrawn());
  EXPECT_EQ(r.display->shownValue(), 9.0f);
  EXPECT_EQ(r.drawn(), "9st");
  // The mode it follows, pushed: the unit changes at once; pushed again unchanged, no redraw.
  r.e.provider.value(r.mode) = 3;
  push(r.mode);
  EXPECT_TRUE(redrawn());
  EXPECT_EQ(r.drawn(), "9.00Hz");
  push(r.mode);
  EXPECT_FALSE(redrawn());
  // The readout gone, a push of its mode reaches nothing of it.
  r.e.viewMan->deleteSubtree(r.display);
  r.e.provider.value(r.mode) = 0;
  push(r.mode);
  push(r.tune);
}

TEST(ValueDisplay, AReadoutMovedToAnotherModulesParameterFollowsThatModulesMode) {
  // A group's parameter offset (a snapshot dial's) moves the port from this module's tune to the
  // other module's: from then on the other module's mode chooses the unit, pushed like any value.
  TuneReadout r("tune");
  ASSERT_NE(r.display, nullptr);
  EXPECT_EQ(r.drawn(), "7st");
  AM_Rect dirty;
  const auto redrawn = [&] { return r.e.viewMan->takeInvalidRegion(dirty); };
  const auto push = [&](std::int32_t index, float value) {
    r.e.provider.value(index) = value;
    redrawn();
    r.e.viewInterface.extern_setParameter(index, r.e.viewInterface.getParameterValuePointer(index),
                                          false);
    return redrawn();
  };
  std::int32_t offset = r.otherTune - r.tune;
  r.display->receive(nullptr, AM_ViewMessage::kParameterOffset, r.tune, &offset);
  EXPECT_EQ(r.drawn(), "9st");
  EXPECT_TRUE(push(r.otherMode, 3));
  EXPECT_EQ(r.drawn(), "9.00Hz");
  EXPECT_FALSE(push(r.mode, 3));  // the first module's mode no longer counts
  EXPECT_FALSE(push(r.mode, 0));
  EXPECT_TRUE(push(r.otherMode, 0));
  EXPECT_EQ(r.drawn(), "9st");
}

// The texts a mode formatter wrote: a readout at rest must write none.
int gModeTexts = 0;

void countedModeText(std::int32_t mode, float value,
                     char (&out)[AM_ValueToStringObject::kTextSize]) {
  ++gModeTexts;
  std::snprintf(out, sizeof out, mode == 0 ? "%.0fst" : "%.2fHz", double(value));
}

TEST(ValueDisplay, AReadoutAtRestFormatsNoTextUntilItsModeMoves) {
  TuneReadout r("counted",
                new AM_ModeValueToStringObject("counted", "TMode", 0, countedModeText, nullptr));
  ASSERT_NE(r.display, nullptr);
  // The texts formatted over n of the editor's timer steps, as a running editor takes them.
  const auto textsOverSteps = [&](int n) {
    gModeTexts = 0;
    for (int i = 0; i < n; ++i) r.e.viewMan->onTimer();
    return gModeTexts;
  };
  r.display->setFlags(0);
  r.e.viewMan->requestTimerChainRebuild();
  EXPECT_EQ(r.drawn(), "7st");
  EXPECT_FALSE(r.tick());  // the first step compares the text once
  EXPECT_EQ(textsOverSteps(40), 0) << "a second of steps at rest formatted the text";
  // A mode that moves is seen on the next step, and the text redrawn.
  r.e.provider.value(r.mode) = 3;
  EXPECT_TRUE(r.tick());
  EXPECT_EQ(r.drawn(), "7.00Hz");
  EXPECT_EQ(textsOverSteps(40), 0);
  // A mode that moves and comes back before the display is drawn: it reads as drawn again.
  r.e.provider.value(r.mode) = 0;
  EXPECT_TRUE(r.tick());
  r.e.provider.value(r.mode) = 3;
  EXPECT_FALSE(r.tick());
  // The value moving still redraws.
  r.e.provider.value(r.tune) = 9;
  EXPECT_TRUE(r.tick());
  EXPECT_EQ(r.drawn(), "9.00Hz");
}

TEST(ValueDisplay, ATypedCopyOfTheShownTextKeepsThatText) {
  // Through the cube of the envelope times and the exponential of the filter's cutoff, across
  // the range: the shown text typed in again gives a value that shows the same.
  struct Case {
    const char* kind;
    float maximum, step;
  };
  for (const Case& c : {Case{"envtime", 100, 0.37f}, Case{"pitchhz", 150, 0.53f}}) {
    SCOPED_TRACE(c.kind);
    display_test::Editor e;
    const std::int32_t parameter =
        e.provider.addParameter(e.module, "P", "P", k_float, 0, c.maximum, 0, k_automatable);
    e.viewInterface.attachViewMan(e.viewMan.get());
    e.parse(std::string("CONTROL type='ValueDisplay' name='VD' bounds='10 10 56 12' parent='root'\n"
                        "PARAMETER control='VD' port='meter / parameter' module='Mod' "
                        "parameter='P' valuestring='") +
            c.kind + "'\nPROPERTY control='VD' name='Text Format' id='0' value='Parameter'\n");
    auto* display = dynamic_cast<AM_View_ValueDisplay*>(e.find("VD"));
    ASSERT_NE(display, nullptr);
    for (float v = 0; v <= c.maximum; v += c.step) {
      e.provider.value(parameter) = v;
      display->timer();
      const std::string shown = display->valueText();
      // Another value stands before the typed one replaces it.
      e.provider.value(parameter) = c.maximum - v;
      display->mouseDoubleClick({20, 15}, 0);
      ASSERT_TRUE(e.viewMan->setTextEntryText(shown.c_str()));
      e.viewMan->textEntryEnter();
      display->timer();
      // Where the text's steps are finer than the value's hundredths (the cutoff's top octave
      // reads in 10 Hz steps, a hundredth there is 11 Hz), the nearest hundredth.
      if (display->valueText() != shown) {
        EXPECT_NEAR(e.provider.value(parameter), v, 0.0101f) << shown;
        EXPECT_GT(v, 140.0f) << shown;
      }
    }
  }
}

TEST(ValueDisplay, EscapeOrAClosingEditorSetsNothing) {
  Typed t;
  t.display->mouseDoubleClick({20, 15}, 0);
  t.e.viewMan->setTextEntryText("9 s");
  t.e.viewMan->textEntryEscape();
  EXPECT_EQ(t.value(), 20.0f);
  EXPECT_TRUE(t.host().empty());
  // The display goes (the editor closes) while its entry is open: the entry ends first.
  t.display->mouseDoubleClick({20, 15}, 0);
  t.e.viewMan->setTextEntryText("9 s");
  t.e.viewMan->deleteSubtree(t.display);
  EXPECT_EQ(t.e.viewMan->textEntryOwner(), nullptr);
  EXPECT_FALSE(t.e.viewMan->setTextEntryText("late"));
  t.e.viewMan->textEntryEnter();
  EXPECT_EQ(t.value(), 20.0f);
  EXPECT_TRUE(t.host().empty());
}

TEST(ValueDisplay, OnlyAParameterReadoutTakesTypedValues) {
  // A number or seconds readout and a meter keep their double click as it was: no entry.
  Bound plain(k_float, 0, 10, 1);
  plain.display->mouseDoubleClick({20, 15}, 0);
  EXPECT_EQ(plain.e.viewMan->textEntryOwner(), nullptr);
  Bound meter(k_meter, 0, 10, 1);
  meter.display->setTextFormat(AM_View_ValueDisplay::kFormatParameter);
  meter.display->mouseDoubleClick({20, 15}, 0);
  EXPECT_EQ(meter.e.viewMan->textEntryOwner(), nullptr);
  EXPECT_FALSE(meter.display->takesTypedValue(meter.display->getParamInfo(0)));
  // The parameter readout takes its own parameter only.
  Typed t;
  EXPECT_TRUE(t.display->takesTypedValue(t.display->getParamInfo(0)));
  EXPECT_FALSE(t.display->takesTypedValue(plain.display->getParamInfo(0)));
  // A second entry does not open over one that is open.
  t.display->mouseDoubleClick({20, 15}, 0);
  EXPECT_FALSE(t.display->beginTypedValue());
  t.e.viewMan->textEntryEscape();
}

}  // namespace

}  // namespace
}  // namespace value_display_test_cpp
