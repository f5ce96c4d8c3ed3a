// The in-song host test: the host's name equals "Cakewalk" up to the case of the ASCII letters,
// and nothing else does.
#include <gtest/gtest.h>

#include "AM_HostNames.h"

namespace host_names_test_cpp {
namespace {

TEST(HostNames, CakewalkMatchesTheWholeNameIgnoringOnlyAsciiCase) {
  struct Case {
    const char* name;
    bool cakewalk;
  };
  const Case cases[] = {
      {"Cakewalk", true},
      {"cakewalk", true},
      {"CAKEWALK", true},
      {"cAkEwAlK", true},
      {"Cakewalk 2", false},  // a longer name that begins with it
      {"Cakewalks", false},
      {"Cakewal", false},  // the last letter missing
      {"akewalk", false},
      {"", false},
      {nullptr, false},
      {"C\xd0\xb0kewalk", false},            // Cyrillic small a
      {"\xef\xbc\xa3" "akewalk", false},     // fullwidth C
      {"Cakewalk\0 2", true},                // the name ends at its NUL
      {"Cakewa\x4c" "k", true},              // 'L' folds to 'l'
  };
  for (const Case& c : cases)
    EXPECT_EQ(AM_Formats::isCakewalkHostName(c.name), c.cakewalk)
        << (c.name ? c.name : "(null)");
}

}  // namespace
}  // namespace host_names_test_cpp
