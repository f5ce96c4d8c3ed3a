#include <gtest/gtest.h>

#include "AM_PresetVocabulary.h"

namespace vocabulary_test_cpp {
namespace {

using namespace AM_PresetVocabulary;

TEST(PresetVocabulary, NameTablesByCodeAndByText) {
  struct Case {
    const NameTable* table;
    std::vector<std::string_view> names;
  } cases[] = {
      {&kScrollTypes, {"vertical", "horizontal", "auto"}},
      {&kAlignments, {"none", "left", "right"}},
      {&kExpansionLevels,
       {"none", "top level only", "one down", "two down", "three down", "all levels"}},
  };
  for (const Case& c : cases) {
    const int count = int(c.names.size());
    for (int code = 0; code < count; ++code) {
      EXPECT_EQ(nameOfCode(*c.table, code), c.names[std::size_t(code)]);
      EXPECT_EQ(codeOfName(*c.table, c.names[std::size_t(code)]), code);
    }
    // The table ends at its empty field: codes beyond it, and the empty text, find nothing.
    EXPECT_EQ(nameOfCode(*c.table, count), std::nullopt);
    EXPECT_EQ(nameOfCode(*c.table, count + 1), std::nullopt);
    EXPECT_EQ(nameOfCode(*c.table, -1), std::nullopt);
    EXPECT_EQ(codeOfName(*c.table, ""), std::nullopt);
    EXPECT_EQ(codeOfName(*c.table, "Vertical"), std::nullopt);
  }
  // "none" is the first entry of both tables that hold it.
  EXPECT_EQ(codeOfName(kExpansionLevels, "none"), 0);
}

}  // namespace
}  // namespace vocabulary_test_cpp
