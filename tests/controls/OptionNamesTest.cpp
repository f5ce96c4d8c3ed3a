// The option-name tables: enumerated properties are written and read by these names, the
// alignments through the font part's own table, and the MIDI-assignment modes stay the engine's.
#include <gtest/gtest.h>

#include <cstring>

#include "AM_FontControl.h"
#include "AM_ViewProperty.h"
#include "AM_View_OptionNames.h"
#include "LabelTestSupport.h"
#include "MidiAssignMap.h"

namespace option_names_test_cpp {
namespace {

namespace {

namespace names = AM_View_OptionNames;

// Checks the mode table in both directions: an index gives its name, and that name gives the same
// index back. Refused indexes have no name, so they skip the reverse check.
TEST(OptionNames, TheMidiAssignmentModesAreIndexedOnlyWithinTheirFifteenEntries) {
  struct Case {
    std::int32_t mode;
    const char* name;  // null: refused
  };
  // The cases sit on both edges of the table: 0 and 14 are answered, -1 and 15 are refused. 1 <<
  // 30 would read far outside the table if the index were used unchecked.
  const Case cases[] = {{0, "none"},   {7, "fineSelected"}, {8, "page"},       {14, "pageDown"},
                        {15, nullptr}, {-1, nullptr},       {1 << 30, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const char* name = names::midiAssignModeName(c.mode);
    if (!c.name) {
      EXPECT_EQ(name, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(names::midiAssignModeOf(c.name), c.mode);
  }
  // The lookup minds upper and lower case: "fineSelected" is mode 7, while "fineselected" is
  // unknown and gives -1. A null name gives -1 as well.
  EXPECT_EQ(names::midiAssignModeOf("fineselected"), -1);
  EXPECT_EQ(names::midiAssignModeOf(nullptr), -1);
}

TEST(OptionNames, TheFirstEightModeNamesAreTheEnginesValueModes) {
  // This must stop the test on a mismatch, because the loop below indexes both tables up to this
  // count. Modes from 8 on, such as "page", lie beyond the engine's value modes.
  ASSERT_EQ(kMidiValueModeCount, 8);
  for (std::int32_t mode = 0; mode < kMidiValueModeCount; ++mode)
    EXPECT_STREQ(names::midiAssignModeNames[mode], MidiValueModeNames[mode].text) << mode;
}

TEST(OptionNames, EveryEntryFitsItsThirtyTwoBytes) {
  struct Table {
    // A pointer to rows of 32 bytes does not know how many rows there are, so each count is
    // written by hand and must be raised here when a table grows.
    const char (*entries)[32];
    std::int32_t count;
  };
  const Table tables[] = {{names::kTextFormat, 2},     {names::kTextTruncation, 2},
                          {names::kRenderStyle, 2},    {names::kTrianglePosition, 3},
                          {names::kDotShape, 2},       {names::midiAssignModeNames, 15},
                          {names::fontAlignment(), 3}, {names::fontVAlignment(), 3}};
  for (const Table& table : tables)
    for (std::int32_t i = 0; i < table.count; ++i) {
      // strnlen answers 32 when a row holds no terminating zero, so a result from 1 to 31 means
      // the name is neither empty nor cut off at the end of its row.
      EXPECT_GT(strnlen(table.entries[i], 32), 0u);
      EXPECT_LT(strnlen(table.entries[i], 32), 32u);
    }
  EXPECT_STREQ(names::kRenderStyle[1], "undeline");  // stored layouts use this spelling
}

TEST(OptionNames, ALabelWritesAndReadsItsEnumerationsByName) {
  label_test::LabelDesk desk;
  AM_View_Label* label = desk.add({0, 0, 80, 14});
  label->setName("L");
  // The alignments come from the one table of the font part.
  AM_View_Property* alignment = findProperty(*label, "FontAlignment");
  ASSERT_NE(alignment, nullptr);
  // These compare addresses, not texts: the property has to point at the very same table, so a
  // copy with equal names would fail.
  EXPECT_EQ(alignment->enumNames, AM_FontControl::alignmentNames());
  EXPECT_EQ(alignment->enumNames, names::fontAlignment());
  EXPECT_EQ(findProperty(*label, "FontVAlignment")->enumNames, names::fontVAlignment());
  EXPECT_EQ(findProperty(*label, "text truncation")->enumNames, names::kTextTruncation);
  struct Case {
    const char* property;
    const char* value;
    std::int32_t stored;
    const char* written;  // null: the default, no line
  };
  // A value may also be given as a number: "1" is stored as 1 and written back as "left". The
  // number 7 names no entry and ends as 0. Since "center" (1) is the default of FontAlignment, it
  // is stored but writes no line.
  const Case cases[] = {
      {"text truncation", "left", 1, "left"},    {"text truncation", "none", 0, nullptr},
      {"text truncation", "1", 1, "left"},       {"text truncation", "7", 0, nullptr},
      {"FontAlignment", "right", 2, "right"},    {"FontAlignment", "center", 1, nullptr},
      {"FontVAlignment", "bottom", 2, "bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.value);
    label->setProperty(c.property, 0, c.value);
    AM_View_Property* property = findProperty(*label, c.property);
    EXPECT_EQ(*static_cast<std::int32_t*>(property->value), c.stored);
    std::string out;
    label->outputProperties(&out);
    // The prefix ends before the value, so in the default case the search rules out a line for
    // this property with whatever value.
    const std::string prefix = "name='" + std::string(c.property) + "' id='0' value='";
    if (c.written)
      EXPECT_NE(out.find(prefix + c.written + "'"), std::string::npos) << out;
    else
      EXPECT_EQ(out.find(prefix), std::string::npos) << out;
    *static_cast<std::int32_t*>(property->value) = std::int32_t(property->defaultValue);
  }
}

}  // namespace

}  // namespace
}  // namespace option_names_test_cpp
