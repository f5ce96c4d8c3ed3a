// Hosts' titles of parameters: module first, every title its own, earlier titles kept when a later
// parameter collides, never longer than the host's field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AM_FieldText.h"
#include "AM_ParameterTitles.h"

namespace parameter_titles_test_cpp {
namespace {

using AM_Formats::ParameterTitleSource;
using AM_Formats::uniqueParameterTitles;

TEST(ParameterTitles, ModuleFirstAndEachItsOwn) {
  const struct {
    const char* what;
    std::vector<ParameterTitleSource> parameters;
    std::vector<std::string_view> reserved;
    std::size_t room;
    std::vector<std::string> titles;
  } cases[] = {
      {"two envelopes",
       {{"ENV1", "Attack", "Att"}, {"ENV2", "Attack", "Att"}, {"VCC", "Voices", "Voices"}},
       {"Program"},
       127,
       {"ENV1: Attack", "ENV2: Attack", "VCC: Voices"}},
      {"one module, one name twice: the later takes its short name, then a number",
       {{"OSC1", "Level", "LvlA"}, {"OSC1", "Level", "LvlB"}, {"OSC1", "Level", "LvlB"}},
       {},
       127,
       {"OSC1: Level", "OSC1: Level (LvlB)", "OSC1: Level 2"}},
      {"a reserved title is never taken",
       {{"CC 1", "CH 2", "x"}},
       {"CC 1: CH 2"},
       127,
       {"CC 1: CH 2 (x)"}},
      {"cuts that meet are told apart inside the room",
       {{"MOD", "Depth of the first source", "D1"}, {"MOD", "Depth of the first sink", "D2"}},
       {},
       16,
       {"MOD: Depth of th", "MOD: Depth (D2)"}},
      {"module names cut to 31 bytes, on a character boundary",
       {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\xC3\xA9", "Gain", "G"}},
       {},
       127,
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234: Gain"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> titles = uniqueParameterTitles(c.parameters, c.reserved, c.room);
    EXPECT_EQ(titles, c.titles);
    for (const std::string& t : titles) {
      EXPECT_LE(t.size(), c.room) << t;
      EXPECT_EQ(AM_STD::utf8CutLength(t, c.room), t.size()) << "cut inside a character";
    }
  }
}

TEST(ParameterTitles, ThousandsOfAlikeNamesStayDistinct) {
  // A module of the same name many times over (as a generated module may be): every title its own,
  // each still within the room.
  const std::vector<ParameterTitleSource> parameters(3000, {"SEQ", "Step", "St"});
  const std::vector<std::string> titles = uniqueParameterTitles(parameters, {}, 12);
  std::set<std::string> seen(titles.begin(), titles.end());
  EXPECT_EQ(seen.size(), titles.size());
  for (const std::string& t : titles) EXPECT_LE(t.size(), 12u) << t;
}

}  // namespace
}  // namespace parameter_titles_test_cpp
