// The value-to-string formatters: every kind's texts for integer, continuous and other values,
// fine mode, modulation-source assignments, and their process-wide registration.
#include <gtest/gtest.h>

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
    mPressModifiers = modifiers;
  }
};

}  // namespace

TEST(Formatters, EveryKindFormatsItsValues) {
  Editor e;
  const std::int32_t target = e.provider.addParameter(
      e.module, "Tgt", "A target whose long name is far too long to fit", k_float, 0, 1, 0);
  e.viewInterface.attachViewMan(e.viewMan.get());
  Pressed shift(e.viewMan.get(), 1);
  struct Case {
    const char* kind;
    std::uint32_t type;
    float value;
    bool fine;
    const char* text;
  };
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
      {"hertz", k_chunk, 3.0f, false, "unknown value"},
      {"percent", k_meter, 3.0f, false, "unknown value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.type) + " " +
                 std::to_string(c.value));
    AM_ValueToStringObject* formatter = e.viewMan->findValueToString(c.kind);
    ASSERT_NE(formatter, nullptr);
    ParameterInfo record;
    makeParameterInfo(record, "X", "X", c.type, 0, 100, 0, "");
    e.viewMan->setFocusControl(c.fine ? static_cast<AM_ViewControl*>(&shift) : nullptr);
    char text[32] = "untouched";
    formatter->formatValue(e.viewMan.get(), &record, &c.value, text);
    EXPECT_STREQ(text, c.text);
  }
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
  for (AM_Tree* f = first.viewMan->getRegistrar()->firstValueToString(); f; f = f->nextSibling())
    names.push_back(f->getName());
  EXPECT_EQ(names, (std::vector<std::string>{"generic", "ratio", "hertz", "msec", "percent", "mix",
                                             "balance", "dbval", "ips", "onoff", "empty", "onetwo",
                                             "bipolarUnipolar"}));
  log.clear();
  Editor second;  // registers the same kinds again
  EXPECT_EQ(view_test::countOf(log.text(), "warning: ValueToStringObject already registered"), 13);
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
  EXPECT_STREQ(second.find("B")->getPort(0)->valueToString->getName(), "generic");
  EXPECT_TRUE(second.viewInterface.isParameterConnected(cut));
}

}  // namespace
}  // namespace formatter_test_cpp
