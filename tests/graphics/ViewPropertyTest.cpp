// Look properties as GR_PROPERTY lines: what each kind writes against its default and how each
// reads a value text back, including texts that are too long or name no enumeration entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AM_ViewProperty.h"
#include "LogCapture.h"

namespace view_property_test_cpp {
namespace {

namespace {

const char kModes[4][32] = {"off", "soft", "hard", ""};

// An object with one property of every kind.
struct Object : iView_PropertyInterface {
  float fine = 0.0f, coarse = 0.0f;
  std::int32_t count = 0, mode = 1;
  char label[8] = "abc";
  bool flag = true;
  AM_View_Property properties[6] = {
      AM_View_Property::makeFloat("fine", &fine, 0, 1, 0.5f, 0.001f),
      AM_View_Property::makeFloat("coarse", &coarse, 0, 10, 0, 1),
      AM_View_Property::makeInt("count", &count, -5, 5, 2),
      AM_View_Property::makeInt("mode", &mode, 0, 2, 1, kModes, 3),
      AM_View_Property::makeString("label", label, sizeof label),
      AM_View_Property::makeBool("flag", &flag, true),
  };
  std::int32_t propertyCount() const override { return 6; }
  AM_View_Property* propertyAt(std::int32_t i) override {
    return i >= 0 && i < 6 ? &properties[i] : nullptr;
  }
};

}  // namespace

TEST(ViewProperty, WritesWhatDiffersFromTheDefaults) {
  trx_test::LogCapture log;
  Object o;
  std::string out;
  writeGraphicPropertyLines(out, o, "Owner", 7);
  // fine (0 against 0.5) with five decimals, count (0 against 2), the string always; coarse,
  // mode and flag are at their defaults.
  EXPECT_EQ(out,
            "\nGR_PROPERTY graphic='Owner' name='fine' id='7' value='0.00000'"
            "\nGR_PROPERTY graphic='Owner' name='count' id='7' value='0'"
            "\nGR_PROPERTY graphic='Owner' name='label' id='7' value='abc'");
  EXPECT_TRUE(log.contains("5 Owner Property flag"));

  o.coarse = std::nanf("");  // never equal to a default: written
  o.mode = 2;
  o.flag = false;
  o.count = 2;
  out.clear();
  writeGraphicPropertyLines(out, o, "Owner", 0);
  EXPECT_NE(out.find("name='coarse' id='0' value='NaN'"), std::string::npos) << out;
  EXPECT_NE(out.find("name='mode' id='0' value='hard'"), std::string::npos);
  EXPECT_NE(out.find("name='flag' id='0' value='NO'"), std::string::npos);
  EXPECT_EQ(out.find("name='count'"), std::string::npos);
  o.mode = 9;  // beyond the names: its number
  out.clear();
  writeGraphicPropertyLines(out, o, "Owner", 0);
  EXPECT_NE(out.find("name='mode' id='0' value='9'"), std::string::npos);
}

TEST(ViewProperty, ReadsEachKindFromText) {
  trx_test::LogCapture log;
  struct Case {
    const char* name;
    const char* text;
    float fine;
    std::int32_t count, mode;
    std::string label;
    bool flag;
  };
  const Case cases[] = {
      {"fine", "0.25", 0.25f, 0, 1, "abc", true},
      {"fine", "42", 42, 0, 1, "abc", true},   // no range check for floats
      {"count", "-9", 0, -9, 1, "abc", true},  // nor for integers without names
      {"mode", "hard", 0, 0, 2, "abc", true},
      {"mode", "0", 0, 0, 0, "abc", true},   // a whole number
      {"mode", "7", 0, 0, 1, "abc", true},   // outside 0..2: the default
      {"mode", "2x", 0, 0, 1, "abc", true},  // neither name nor number: -1, the default
      {"mode", "", 0, 0, 1, "abc", true},
      {"label", "a far longer label", 0, 0, 1, "a far l", true},  // cut to its 8 bytes
      {"flag", "NO", 0, 0, 1, "abc", false},
      {"flag", "yes", 0, 0, 1, "abc", false},  // only "YES"
      {"flag", "YES", 0, 0, 1, "abc", true},
      {"unknown", "1", 0, 0, 1, "abc", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "=" << c.text);
    Object o;
    AM_View_Property::Property_string(o, c.name, c.text);
    EXPECT_EQ(o.fine, c.fine);
    EXPECT_EQ(o.count, c.count);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(std::string(o.label), c.label);
    EXPECT_EQ(o.flag, c.flag);
  }
  Object o;
  AM_View_Property::Property_string(o, "label", nullptr);
  EXPECT_STREQ(o.label, "");
  EXPECT_TRUE(log.contains("AM_View_Property::Property_string label - "));
}

}  // namespace
}  // namespace view_property_test_cpp
