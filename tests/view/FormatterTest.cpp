// The value-to-string formatters: every kind's texts for integer, continuous and other values,
// fine mode, modulation-source assignments, and their process-wide registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AM_ValueToStringObject.h"
#include "EditorBench.h"
#include "LogCapture.h"

namespace formatter_test_cpp {
namespace {

using view_test::Editor;

namespace {

// A control whose last press had the modifiers given.
class Pressed : public view_test::StandInControl {
 public:
  Pressed(AM_ViewMan* viewMan, std::int32_t modifiers)
      : StandInControl(viewMan, {0, 0, 10, 10}, "Knob", view_test::kKnobPorts) {
    // Sets the stored modifiers directly, without a real press. With value 1 and the focus on this
    // control, the formatters switch to fine mode.
    mPressModifiers = modifiers;
  }
};

}  // namespace

TEST(Formatters, EveryKindFormatsItsValues) {
  Editor e;
  // The name is longer than a text buffer holds. "Mod: " plus 26 of its characters makes 31, which
  // with the closing zero fills the 32 bytes exactly, as the assignment case below expects.
  const std::int32_t target = e.provider.addParameter(
      e.module, "Tgt", "A target whose long name is far too long to fit", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  Pressed shift(e.viewMan.get(), 1);
  struct Case {
    const char* kind;
    // The type changes the text as well as the kind does: continuous values get decimals by size,
    // integers get none below the kilo tier, and chunk or meter values read "unknown value".
    std::uint32_t type;
    float value;
    bool fine;
    const char* text;
  };
  // A continuous value picks its tier before it is rounded: 999.96 is below 1000, so it shows
  // "1000Hz", while 1000 shows "1.00kHz". An integer is rounded first, so 999.6 becomes 1000 and
  // shows "1.00kHz". Switches and generic integers cut the fraction instead: 0.9 is "Off" and -3.7
  // is "-3". For envtime the law is 20 s * (v / 100)^3, so 20 gives 0.16 s; for pitchhz it is 440
  // * 2^((v - 81) / 12), so 81 gives 440 Hz.
  const Case cases[] = {
      {"hertz", k_float, 999.96f, false, "1000Hz"},
      {"hertz", k_float, 1000.0f, false, "1.00kHz"},
      {"hertz", k_float, 9.999f, false, "10.00Hz"},
      {"hertz", k_float, 55.55f, false, "55.5Hz"},
      {"hertz", k_int, 999.6f, false, "1.00kHz"},
      {"hertz", k_int, 440.2f, false, "440Hz"},
      {"msec", k_float, 0.5f, false, "0.50ms"},
      {"msec", k_float, 1.0f, false, "1.0ms"},
      {"msec", k_float, 1500.0f, false, "1.50s"},
      {"msec", k_int, 12.0f, false, "12ms"},
      {"dbval", k_float, -100.0f, false, "-100dB"},
      {"dbval", k_float, -12.345f, false, "-12.3dB"},
      {"dbval", k_float, -0.5f, false, "-0.50dB"},
      {"dbval", k_int, -6.4f, false, "-6dB"},
      {"mix", k_float, 30.0f, false, "70 : 30"},
      {"mix", k_float, 30.3f, false, "69.70 : 30.30"},
      {"mix", k_float, 30.0f, true, "70.00 : 30.00"},
      {"mix", k_int, 40.0f, false, "60 : 40"},
      {"balance", k_float, 25.0f, false, "100 : 50"},
      {"balance", k_float, 75.0f, false, "50 : 100"},
      {"balance", k_float, 25.0f, true, "100.0 : 50.0"},
      {"ratio", k_float, 1.5f, false, "1.50 : 1"},
      {"ratio", k_float, 4.0f, false, "4.0 : 1"},
      {"ratio", k_float, 12.0f, false, "12 : 1"},
      {"ratio", k_int, 3.4f, false, "3:1"},
      {"percent", k_float, 12.4f, false, "12%"},
      {"percent", k_float, 5.3f, false, "5.3%"},
      {"percent", k_float, 12.5f, true, "12.50%"},
      {"percent", k_int, 49.6f, false, "50%"},
      {"ips", k_float, 55.0f, false, "55ips"},
      {"ips", k_float, -12.34f, false, "-12.3ips"},
      {"ips", k_float, 3.0f, false, "3.00ips"},
      {"onoff", k_int, 0.9f, false, "Off"},
      {"onoff", k_int, 1.0f, false, "On"},
      {"onetwo", k_int, 1.0f, false, "2"},
      {"bipolarUnipolar", k_int, 0.0f, false, "Bipolar"},
      {"onoff", k_float, 0.25f, false, "0.25"},
      {"empty", k_float, 3.0f, false, ""},
      {"generic", k_int, -3.7f, false, "-3"},
      {"generic", k_meta, 0.5f, false, "0.50"},
      {"generic", k_target, -1.0f, false, "none"},
      {"generic", k_target, float(target), false, "Mod: A target whose long name i"},
      {"generic", k_target, 99.0f, false, "untouched"},
      {"generic", k_target, -7.0f, false, "untouched"},
      {"semitones", k_float, 7.0f, false, "7st"},
      {"semitones", k_float, -0.5f, false, "-0.50st"},
      {"cents", k_float, -12.0f, false, "-12ct"},
      {"envtime", k_float, 20.0f, false, "160ms"},
      {"envtime", k_float, 50.0f, false, "2.50s"},
      {"envtime", k_float, 100.0f, false, "20.00s"},
      {"envtime", k_float, 0.0f, false, "0.00ms"},
      {"pitchhz", k_float, 81.0f, false, "440Hz"},
      {"pitchhz", k_float, 0.0f, false, "4.09Hz"},
      {"pitchhz", k_float, 150.0f, false, "23.68kHz"},
      {"sixteenths", k_float, 3.0f, false, "3/16"},
      {"sixteenths", k_float, 2.5f, false, "2.50/16"},
      {"hertz", k_chunk, 3.0f, false, "unknown value"},
      {"percent", k_meter, 3.0f, false, "unknown value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.type) + " " +
                 std::to_string(c.value));
    AM_ValueToStringObject* formatter = e.viewMan->findValueToString(c.kind);
    ASSERT_NE(formatter, nullptr);
    ParameterInfo record;
    // The range stays 0 to 100 for all rows, though some values lie outside it: 1500 still shows
    // "1.50s", so the text is not clamped to the record.
    makeParameterInfo(record, "X", "X", c.type, 0, 100, 0, "");
    // Fine mode is read from the focused control's press modifiers, so focus is set or cleared for
    // each row.
    e.viewMan->setFocusControl(c.fine ? static_cast<AM_ViewControl*>(&shift) : nullptr);
    // The filled buffer reveals a formatter that writes nothing. A target ID that matches no
    // parameter, such as 99 or -7, must leave it alone, which is different from writing an empty
    // text as "empty" does.
    char text[32] = "untouched";
    formatter->formatValue(e.viewMan.get(), &record, &c.value, text);
    EXPECT_STREQ(text, c.text);
  }
  // `shift` is declared after the editor and is destroyed before it, so the view manager must not
  // keep it as its focus.
  e.viewMan->setFocusControl(nullptr);
  // No record, no text.
  char text[32] = "untouched";
  const float value = 1;
  e.viewMan->findValueToString("hertz")->formatValue(e.viewMan.get(), nullptr, &value, text);
  EXPECT_STREQ(text, "untouched");
}

TEST(Formatters, TheKindsAreRegisteredOnceInTheirOrder) {
  trx_test::LogCapture log;
  Editor first;
  std::vector<std::string> names;
  // The formatters form a sibling list, walked here in registration order.
  for (AM_Tree* f = first.viewMan->getRegistrar()->firstValueToString(); f; f = f->nextSibling())
    names.push_back(f->getName());
  // The order is part of the check. A new kind must be added at its place here and in the count of
  // 23 warnings below.
  EXPECT_EQ(names, (std::vector<std::string>{"generic",
                                             "ratio",
                                             "hertz",
                                             "msec",
                                             "percent",
                                             "mix",
                                             "balance",
                                             "dbval",
                                             "ips",
                                             "onoff",
                                             "empty",
                                             "onetwo",
                                             "bipolarUnipolar",
                                             "semitones",
                                             "cents",
                                             "envtime",
                                             "pitchhz",
                                             "sixteenths",
                                             "tune",
                                             "finetune",
                                             "fmdepth",
                                             "lforate",
                                             "glide"}));
  // Drops what the first editor logged, so the warnings counted next come from the second one
  // alone.
  log.clear();
  Editor second;  // registers the same kinds again
  // One warning for each of the 23 kinds: the list belongs to the process, and a second
  // registration is turned away instead of adding duplicates.
  EXPECT_EQ(view_test::countOf(log.text(), "warning: ValueToStringObject already registered"), 23);
  // An unknown name gives null and a logged warning, not a fallback formatter; callers have to
  // handle the null.
  EXPECT_EQ(second.viewMan->findValueToString("nope"), nullptr);
  EXPECT_TRUE(log.contains("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: nope"));
  // A PARAMETER line's formatter survives the binding of a continuous parameter; an unknown name
  // leaves "generic".
  const std::int32_t cut =
      second.provider.addParameter(second.module, "Cut", "Cutoff", k_float, 0, 20000, 440);
  second.viewInterface.attachViewMan(second.viewMan.get());
  second.parse(
      "CONTROL type='Knob' name='A' parent='root'\n"
      "PARAMETER control='A' port='Value' module='Mod' parameter='Cut' valuestring='hertz'\n"
      "CONTROL type='Knob' name='B' parent='root'\n"
      "PARAMETER control='B' port='Value' module='Mod' parameter='Cut' valuestring='nope'\n");
  EXPECT_STREQ(second.find("A")->getPort(0)->valueToString->getName(), "hertz");
  // The lookup of "nope" fails, but the port still has a formatter and its binding to the
  // parameter.
  EXPECT_STREQ(second.find("B")->getPort(0)->valueToString->getName(), "generic");
  EXPECT_TRUE(second.viewInterface.isParameterConnected(cut));
}

TEST(Formatters, TypedTextsAreReadInTheKindsOwnUnits) {
  Editor e;
  struct Case {
    const char* kind;
    const char* text;
    bool read;
    float value;
  };
  // Reading inverts the shown law: "2.5 s" is 100 * cbrt(2.5 / 20) = 50, and 440 Hz is pitch 81.
  // Units ignore case and surrounding blanks, a second unit or one of another kind is refused, and
  // a fraction must come out in whole sixteenths: 1/4 is 4, but 1/3 would be 5.33. "nan" and the
  // overflowing "1e999" are refused as well.
  const Case cases[] = {
      {"envtime", "2.5 s", true, 50.0f},
      {"envtime", "2.5", true, 50.0f},  // a bare number is seconds
      {"envtime", "160ms", true, 20.0f},
      {"envtime", "  0.16 S  ", true, 20.0f},
      {"envtime", "2.5 Hz", false, 0.0f},
      {"envtime", "2.5 s s", false, 0.0f},
      {"hertz", "440 Hz", true, 440.0f},
      {"hertz", "1.2kHz", true, 1200.0f},
      {"hertz", "440 dB", false, 0.0f},
      {"pitchhz", "440 Hz", true, 81.0f},
      {"pitchhz", "0 Hz", false, 0.0f},  // no pitch sounds at 0 Hz
      {"pitchhz", "-5 Hz", false, 0.0f},
      {"dbval", "-6 dB", true, -6.0f},
      {"dbval", "+6dB", true, 6.0f},
      {"dbval", "--6 dB", false, 0.0f},
      {"msec", "1.5 s", true, 1500.0f},
      {"msec", "12", true, 12.0f},
      {"percent", "12.5 %", true, 12.5f},
      {"semitones", "-7 st", true, -7.0f},
      {"cents", "25 cents", true, 25.0f},
      {"sixteenths", "3/16", true, 3.0f},
      {"sixteenths", "1/4", true, 4.0f},
      {"sixteenths", "1/3", false, 0.0f},
      {"onoff", "On", true, 1.0f},  // read as k_int below
      {"generic", "0.25", true, 0.25f},
      {"generic", "0.25 Hz", false, 0.0f},
      {"generic", "", false, 0.0f},
      {"generic", "abc", false, 0.0f},
      {"generic", "nan", false, 0.0f},
      {"generic", "1e999", false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " '" + c.text + "'");
    AM_ValueToStringObject* formatter = e.viewMan->findValueToString(c.kind);
    ASSERT_NE(formatter, nullptr);
    ParameterInfo record;
    // The maximum of 200 does not limit the reading: "440 Hz" gives 440 and "1.5 s" gives 1500. A
    // caller that needs a value within the record's range has to clamp it.
    makeParameterInfo(record, "X", "X", std::string(c.kind) == "onoff" ? k_int : k_float, -100, 200,
                      0, "");
    // No row yields -1234, so finding it afterwards shows that a refused text did not touch the
    // output.
    float value = -1234.0f;
    EXPECT_EQ(formatter->parseValue(e.viewMan.get(), &record, c.text, value), c.read);
    if (c.read) {
      // The tolerance absorbs the float rounding of the cube root and the logarithm behind envtime
      // and pitchhz.
      EXPECT_NEAR(value, c.value, 1e-3f);
    } else {
      EXPECT_EQ(value, -1234.0f) << "a refused text leaves the value";
    }
  }
  // No record, no text, and a kind that shows no number read nothing.
  float value = 0.0f;
  ParameterInfo chunk;
  makeParameterInfo(chunk, "C", "C", k_chunk, 0, 32, 0, "");
  // A chunk parameter has no number to read, so even the plain "1" is refused for it, just as it
  // is without a record.
  AM_ValueToStringObject* hertz = e.viewMan->findValueToString("hertz");
  EXPECT_FALSE(hertz->parseValue(e.viewMan.get(), nullptr, "1", value));
  EXPECT_FALSE(hertz->parseValue(e.viewMan.get(), &chunk, "1", value));
  EXPECT_FALSE(hertz->parseValue(e.viewMan.get(), &chunk, nullptr, value));
  // A megabyte of typed blanks or digits is read once through, and refused when it is no value.
  ParameterInfo record;
  makeParameterInfo(record, "X", "X", k_float, 0, 100, 0, "");
  const std::string blanks = std::string(1 << 20, ' ') + "5 Hz";
  // The blanks are skipped however many there are, and the unit after the number is still
  // recognised.
  EXPECT_TRUE(hertz->parseValue(e.viewMan.get(), &record, blanks.c_str(), value));
  EXPECT_EQ(value, 5.0f);
  const std::string digits(1 << 20, '9');
  // A million nines is far above the largest float, so the text is refused as an overflow, not cut
  // to a part of its digits.
  EXPECT_FALSE(hertz->parseValue(e.viewMan.get(), &record, digits.c_str(), value));
}

TEST(Formatters, EveryShownTextReadsBackToAValueThatShowsTheSame) {
  // What a musician copies from a readout and types in again lands on a value with that text.
  // (The cube and exponential laws may land a float's rounding below a tier's edge, "100Hz"
  // reading back as "100.0Hz": the readout picks among the neighbouring values, and its test
  // sweeps those kinds.)
  Editor e;
  struct Range {
    const char* kind;
    float minimum, maximum;
  };
  // Kinds whose text is a plain scaling of the value. The ranges reach both signs where the kind
  // allows it and cross the points where the unit changes, such as 1000 Hz and 1000 ms.
  const Range ranges[] = {{"hertz", 0, 20000},   {"msec", 0, 5000},      {"percent", -100, 100},
                          {"dbval", -48, 48},    {"semitones", -24, 24}, {"cents", -100, 100},
                          {"sixteenths", 1, 16}, {"generic", -5, 5}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.kind);
    AM_ValueToStringObject* formatter = e.viewMan->findValueToString(r.kind);
    ParameterInfo record;
    makeParameterInfo(record, "X", "X", k_float, r.minimum, r.maximum, r.minimum, "");
    // 1001 values with both ends included; for percent the step is 0.2.
    for (int step = 0; step <= 1000; ++step) {
      const float v = r.minimum + (r.maximum - r.minimum) * float(step) / 1000.0f;
      char shown[32] = {};
      formatter->formatValue(e.viewMan.get(), &record, &v, shown);
      float read = 0.0f;
      // ASSERT ends the test at the first failure, which keeps a broken kind from reporting up to
      // a thousand values.
      ASSERT_TRUE(formatter->parseValue(e.viewMan.get(), &record, shown, read)) << shown;
      char again[32] = {};
      formatter->formatValue(e.viewMan.get(), &record, &read, again);
      // The texts are compared, not the numbers, because the display rounds: 12.4 percent shows
      // "12%", reads back as 12 and shows "12%" again.
      ASSERT_STREQ(again, shown) << v;
    }
  }
}

TEST(Formatters, AModesUnitIsShownAndReadWhateverModeIsChosen) {
  // The modules' own parameters: each readout's unit is chosen by another parameter of its module.
  Editor e;
  const std::int32_t osc = e.provider.addModule("Osc1");
  // The formatter finds this mode parameter through the module of the record it is given, so mode
  // and value parameters are added to the same module.
  const std::int32_t tMode = e.provider.addParameter(osc, "TMode", "TuneModus", k_int, 0, 4, 0);
  const std::int32_t tune = e.provider.addParameter(osc, "Tune", "Tune", k_float, 0, 24, 0);
  const std::int32_t fineTy =
      e.provider.addParameter(osc, "FineTy", "FineTuneType", k_int, 0, 3, 0);
  const std::int32_t fine = e.provider.addParameter(osc, "Fine", "FineTune", k_float, -50, 50, 0);
  const std::int32_t fmRes = e.provider.addParameter(osc, "FMRes", "FreqModRes", k_int, 0, 2, 2);
  const std::int32_t fmDpt =
      e.provider.addParameter(osc, "FMDpt", "FreqModDepth", k_float, -50, 50, 0);
  const std::int32_t lfo = e.provider.addModule("LFO1");
  const std::int32_t sync = e.provider.addParameter(lfo, "Sync", "Sync", k_int, -3, 23, 2);
  const std::int32_t rate = e.provider.addParameter(lfo, "Rate", "Rate", k_float, -5, 5, 0);
  const std::int32_t vcc = e.provider.addModule("VCC");
  const std::int32_t portaM = e.provider.addParameter(vcc, "PortaM", "GlideMode", k_int, 0, 1, 0);
  const std::int32_t porta = e.provider.addParameter(vcc, "Porta", "Glide", k_float, 0, 100, 0);
  // Comes after the parameters are added, since the records looked up below are those of the view
  // interface.
  e.viewInterface.attachViewMan(e.viewMan.get());
  struct Case {
    const char* kind;
    // Parameter IDs: the one whose text is shown, and the one of the same module that chooses the
    // unit.
    std::int32_t parameter, mode;
    float modeValue, value;
    const char* shown;
    const char* typed;  // read in the mode's unit
    float read;         // what it reads as (NaN: refused)
  };
  // NaN marks a refusal because no accepted text reads as NaN. It is unequal even to itself, so
  // the checks below use isnan and never compare with it.
  const float refused = std::numeric_limits<float>::quiet_NaN();
  // Tune modes 1 and 2 show value + 1 on one side of the ratio, so 7 is "8 : 1" and "1 : 4" reads
  // as 3; mode 4 shows an eighth of the value per beat, so 6 is 0.75. Finetune doubles the value
  // for cents, and in mode 3 its sign picks the side of the ratio. The lforate period is a base
  // times 2^-v: with base 1 s, 250 ms gives 2. Glide is 4 s * (v / 100)^3, so 50 gives 500 ms and
  // 32 ms gives 20.
  const Case cases[] = {
      {"tune", tune, tMode, 0, 7, "7st", "12 st", 12},
      {"tune", tune, tMode, 1, 7, "8 : 1", "3:1", 2},
      {"tune", tune, tMode, 2, 7, "1 : 8", "1 : 4", 3},
      {"tune", tune, tMode, 2, 0.5f, "1 : 1.50", "4", 3},
      {"tune", tune, tMode, 3, 7, "7.00Hz", "12 Hz", 12},
      {"tune", tune, tMode, 3, 7, "7.00Hz", "12 st", refused},
      {"tune", tune, tMode, 4, 6, "0.75/beat", "2/beat", 16},
      {"tune", tune, tMode, 9, 8, "1/beat", "0.5", 4},  // the module runs a larger mode as 4
      {"finetune", fine, fineTy, 0, 25, "50ct", "-30 ct", -15},
      {"finetune", fine, fineTy, 1, 25, "2.50Hz", "-1 Hz", -10},
      {"finetune", fine, fineTy, 1, 25, "2.50Hz", "-1 ct", refused},
      {"finetune", fine, fineTy, 2, -4, "-0.50/beat", "1/beat", 8},
      {"finetune", fine, fineTy, 3, 3, "3 : 1", "1 : 2", -2},
      {"finetune", fine, fineTy, 3, -4, "1 : 4", "5:1", 5},
      {"fmdepth", fmDpt, fmRes, 0, 50, "100ct", "50 ct", 25},
      {"fmdepth", fmDpt, fmRes, 1, 50, "5st", "2.5 st", 25},
      {"fmdepth", fmDpt, fmRes, 2, -12, "-12st", "7", 7},
      {"fmdepth", fmDpt, fmRes, 2, -12, "-12st", "7 ct", refused},
      {"lforate", rate, sync, -2, 0, "1.00s", "250ms", 2},
      {"lforate", rate, sync, -3, 1, "50.0ms", "0.2 s", -1},
      {"lforate", rate, sync, 4, 0, "1 beats", "4 beats", -2},
      {"lforate", rate, sync, 2, 0, "0.25 beats", "0.5 beats", -1},
      {"lforate", rate, sync, 4, 0, "1 beats", "0 beats", refused},
      {"lforate", rate, sync, 4, 0, "1 beats", "1 s", refused},
      {"glide", porta, portaM, 0, 50, "500ms", "4 s", 100},
      {"glide", porta, portaM, 1, 50, "500ms/oct", "32 ms/oct", 20},
      {"glide", porta, portaM, 1, 50, "500ms/oct", "-1 s/oct", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " mode " + std::to_string(c.modeValue) + " value " +
                 std::to_string(c.value) + " typed '" + c.typed + "'");
    AM_ValueToStringObject* formatter = e.viewMan->findValueToString(c.kind);
    ASSERT_NE(formatter, nullptr);
    // The mode is set before formatting and parsing, since both read its current value. It stays
    // set after the row, which the checks after the loop build on.
    e.provider.value(c.mode) = c.modeValue;
    // Uses the interface's record, not a handmade one, because its module ID leads to the mode
    // parameter.
    const ParameterInfo* record = e.viewInterface.getParameterInfo(c.parameter, false);
    ASSERT_NE(record, nullptr);
    // The text follows the mode: a readout watches that parameter.
    EXPECT_EQ(formatter->followedParameter(e.viewMan.get(), *record),
              e.viewInterface.getParameterInfo(c.mode, false));
    char text[32] = {};
    formatter->formatValue(e.viewMan.get(), record, &c.value, text);
    EXPECT_STREQ(text, c.shown);
    float read = -1234.0f;
    // A unit of another mode is refused even if it is valid for the kind: "12 st" while the mode
    // shows Hz. So is a period of "0 beats", for which no exponent exists.
    EXPECT_EQ(formatter->parseValue(e.viewMan.get(), record, c.typed, read), !std::isnan(c.read));
    if (!std::isnan(c.read)) {
      EXPECT_NEAR(read, c.read, 1e-4f);
    } else {
      EXPECT_EQ(read, -1234.0f);
    }
    // The shown text reads back to the value.
    if (!std::isnan(c.read)) {
      // `read` is overwritten with the value of the shown text, and formatting that again must
      // give the same text. Rows with a refused text skip this step.
      ASSERT_TRUE(formatter->parseValue(e.viewMan.get(), record, text, read)) << text;
      char again[32] = {};
      formatter->formatValue(e.viewMan.get(), record, &read, again);
      EXPECT_STREQ(again, text);
    }
  }
  // A record of a module without the mode parameter, or none at all, shows the kind's default
  // mode: semitones.
  ParameterInfo alone;
  makeParameterInfo(alone, "Tune", "Tune", k_float, 0, 24, 0, "");
  // This module lacks the mode parameter. The oscillator's mode still holds 9 from the last tune
  // row, so "7st" shows that the mode is not taken from another module.
  alone.moduleID = e.module;
  const float seven = 7;
  char text[32] = {};
  e.viewMan->findValueToString("tune")->formatValue(e.viewMan.get(), &alone, &seven, text);
  EXPECT_STREQ(text, "7st");
  // A mode value that is no number shows the default mode too.
  e.provider.value(tMode) = std::numeric_limits<float>::quiet_NaN();
  e.viewMan->findValueToString("tune")->formatValue(
      e.viewMan.get(), e.viewInterface.getParameterInfo(tune, false), &seven, text);
  EXPECT_STREQ(text, "7st");
}

}  // namespace
}  // namespace formatter_test_cpp
