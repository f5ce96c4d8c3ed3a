// The host names the format wrappers test: the whole name, the case of A to Z ignored and
// nothing else ("Cakewalk 2" or a look-alike with a Cyrillic letter is another host).
#include <gtest/gtest.h>

#include "AM_HostNames.h"

namespace host_names_test_cpp {
namespace {

TEST(HostNames, OnlyTheWholeNameInAnyAsciiCaseIsCakewalkOrCubase) {
  const struct {
    const char* name;
    bool cakewalk;
    bool cubase;
  } cases[] = {
      {"Cakewalk", true, false},
      {"cakewalk", true, false},
      {"CAKEWALK", true, false},
      {"CaKeWaLk", true, false},
      {"Cakewalk 2", false, false},
      {"Cakewal", false, false},
      {" Cakewalk", false, false},
      {"", false, false},
      {nullptr, false, false},
      {"C\xD0\xB0kewalk", false, false},  // a Cyrillic "а" for the "a"
      {"Cakewalk\xC3\xA9", false, false},
      {"Cubase", false, true},
      {"cUBASE", false, true},
      {"c", false, false},
      {"base", false, false},
      {"Cubase 12", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(AM_Formats::isCakewalkHostName(c.name), c.cakewalk);
    EXPECT_EQ(AM_Formats::isCubaseHostName(c.name), c.cubase);
  }
}

}  // namespace
}  // namespace host_names_test_cpp
